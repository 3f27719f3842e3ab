/*
 * Turns a level's table rows into engine objects, and does so only through RecipeSteps. BuildLayer
 * is the entry point: it creates each row's object into a slot of context.objects, numbered from
 * 1. Under the network guard it then attaches the layer's fixed joints to objects found by those
 * same numbers, and last it reads the layer's static collision file. Each row kind has its own
 * recipe that makes the object, sets it up and queues it in the layer. SheetPaths lists the
 * animation sheets of a table so they can be handed to PrepareSheets before the build.
 */
#include "game/levels/Levels_Recipes.h"

#include "physics/Physics_MassProperties.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace Levels
{
namespace
{
// The directory has no trailing separator, so place starts with a backslash. For example,
// directory "Game" with AnimationPath's file "hero.png" gives
// "Game\Resources\Animations\hero.png".
Core::String Join(const Core::String& directory, std::string_view place, std::string_view file)
{
    return Core::String::Concatenate(directory, Core::String(std::string(place) + std::string(file)));
}

// For example, Describe("no object", 2, 1, 5) gives "no object of level 2 layer 1 row 5".
std::string Describe(std::string_view what, std::uint32_t level, std::uint32_t layer, std::uint32_t k)
{
    return std::string(what) + " of level " + std::to_string(level) + " layer " + std::to_string(layer) + " row " +
           std::to_string(k);
}

Color ColourOf(const Rgba& value)
{
    return Color(value.r, value.g, value.b, value.a);
}

// The collision body block: only under the guard, which is asked for this block alone.
void RunBodyBlock(const SpriteRow& row, const BodyRow& body, Marrowbeck::Layer& layer, BuildContext& context,
                  RecipeSteps& steps, Marrowbeck::GameObject& object)
{
    // On a network client the sprite is still made and set up, but it gets no collision body.
    if (!NetworkGuard(steps))
        return;
    // An empty actor slot is reported, and the sprite goes on without a body.
    Collision2D::CollisionActor* actor = context.ActorSlot(row.actorIndex);
    if (!actor)
    {
        ReportLevelError("sprite \"" + std::string(row.name) + "\" gets no collision body: collision actor slot " +
                         std::to_string(row.actorIndex) + " is empty");
        return;
    }
    BodyPointer dynamic = steps.MakeBody();
    // A failed body is dropped without a report.
    if (!dynamic)
        return;
    steps.AttachCollisionData(*dynamic, actor, 0, 0);
    steps.SetCollisionType(*dynamic, body.collisionType);
    steps.SetCollisionThickness(*dynamic, kCollisionThickness);
    steps.SetBoundingRectangleCheckingTileMap(*dynamic, kTileMapByRectangle);
    steps.SetZCollision(*dynamic, body.group);
    // Only the groups listed in the row are set; no step here clears a group.
    for (const std::uint8_t group : body.collidedGroups)
        steps.SetCanCollid(*dynamic, group, 1);
    steps.SetUpdateOnIdle(*dynamic, body.updateOnIdle);
    // The id is taken from the layer only after the body is fully set up; after the move the body
    // belongs to the object.
    const std::uint8_t collisionLayer = steps.GetCollisionId(layer);
    steps.AddCollisionObject(object, std::move(dynamic), collisionLayer);
}

// The physical properties block, under the guard asked afresh.
void RunPhysicsBlock(const PhysicsRow& physics, RecipeSteps& steps, Marrowbeck::GameObject& object)
{
    // The guard is asked again rather than reusing the body block's answer, so the two blocks are
    // independent.
    if (!NetworkGuard(steps))
        return;
    // The center is reset before the rigid body is created, so the body is built around the reset
    // center.
    steps.SetCenter(object, Math::Vector2D(0.0f, 0.0f));
    const Physics2D::MassProperties properties(physics.mass, 0.0f, Math::Vector2D(0.0f, 0.0f));
    steps.CreateRigidBody(object, properties, 0);
    // Gravity is optional per row; without it no force is added.
    if (physics.gravity)
        steps.AddGravityForce(object, physics.gravity->direction, physics.gravity->magnitude);
    steps.SetVelocity(object, physics.velocity);
    steps.SetAngularVelocity(object, 0.0f);
}
} // namespace

void ReportLevelError(std::string_view message)
{
    // The precision argument bounds the print, because a string_view need not end in a null.
    std::fprintf(stderr, "Levels: %.*s\n", static_cast<int>(message.size()), message.data());
}

Core::String FontPath(const Core::String& programDirectory, std::string_view font)
{
    // The font name is both folder and file, with no extension added: "Arial" gives
    // "...\Resources\Fonts\Arial\Arial".
    return Join(programDirectory, "\\Resources\\Fonts\\", std::string(font) + "\\" + std::string(font));
}

Core::String AnimationPath(const Core::String& programDirectory, std::string_view file)
{
    return Join(programDirectory, "\\Resources\\Animations\\", file);
}

Core::String SoundPath(const Core::String& programDirectory, std::string_view file)
{
    return Join(programDirectory, "\\Resources\\Sounds\\", file);
}

Core::String StaticCollisionPath(const Core::String& programDirectory, std::uint32_t level, std::uint32_t layer)
{
    // For example, level 2 layer 1 gives "...\Resources\Layers Collisions\level2_layer1.txt".
    return Join(programDirectory, "\\Resources\\Layers Collisions\\",
                "level" + std::to_string(level) + "_layer" + std::to_string(layer) + ".txt");
}

Core::String AnimationName(std::string_view file)
{
    constexpr std::string_view extension = ".png";
    // The match is case-sensitive and strips one suffix only: "hero.png" gives "hero", "hero.PNG"
    // stays as it is, and "x.png.png" gives "x.png".
    if (file.size() >= extension.size() && file.substr(file.size() - extension.size()) == extension)
        file.remove_suffix(extension.size());
    return Core::String(file);
}

bool NetworkGuard(RecipeSteps& steps)
{
    // True in a single-player game or on the server, false on a network client.
    return !steps.IsNetworkGame() || steps.IsServer();
}

void RunTextRecipe(const TextRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                   Marrowbeck::GameObject*& slot)
{
    // A null layer still lets the object be made and set up; it is just never queued.
    Marrowbeck::Layer* layer = context.LayerSlot(layerSlot);
    const Core::String fontPath = FontPath(steps.GetProgramDirectory(), row.font);
    // slot refers into context.objects, so a failure stores null there, and a later joint pinned
    // to this row sees no object.
    slot = steps.MakeText(row.className, Core::String(row.text), fontPath);
    if (!slot)
    {
        ReportLevelError("text \"" + std::string(row.name) + "\" is not made: class \"" + std::string(row.className) +
                         "\" has no text maker");
        return;
    }
    steps.SetName(*slot, Core::String(row.name));
    steps.SetPosition(*slot, row.position);
    steps.SetLifeTime(*slot, 0.0f);
    steps.SetVisible(*slot, row.visible);
    steps.SetRotationAngle(*slot, row.rotation);
    steps.SetScale(*slot, row.scale.x, row.scale.y);
    steps.SetCenter(*slot, Math::Vector2D(0.0f, 0.0f));
    steps.SetOpacity(*slot, row.opacity);
    steps.SetZOrder(*slot, row.zOrder);
    // Layer slot 0 is the HUD layer.
    if (layerSlot == 0)
        steps.SetHUDObject(*slot, true);
    if (row.colour)
        steps.SetModulationColor(*slot, ColourOf(*row.colour));
    if (layer)
        steps.AddToLayer(*layer, *slot, false, 0);
}

void RunSpriteRecipe(const SpriteRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                     Marrowbeck::GameObject*& slot)
{
    Marrowbeck::Layer* layer = context.LayerSlot(layerSlot);
    // One duration list for the creator, filled for one animation and emptied before the next.
    std::vector<float> durations;
    // Each MakeAnimation must be followed at once by its NameAnimation, because NameAnimation
    // names the last animation made.
    for (const AnimationRow& animation : row.animations)
    {
        durations.assign(animation.durations.begin(), animation.durations.end());
        steps.MakeAnimation(AnimationPath(steps.GetProgramDirectory(), animation.file), animation.columns,
                            animation.rows, durations);
        steps.NameAnimation(AnimationName(animation.file));
        durations.clear();
    }
    // MakeSprite takes the whole animation list and empties it even on failure, so no animation
    // leaks into the next sprite.
    slot = steps.MakeSprite(row.className);
    if (!slot)
    {
        ReportLevelError("sprite \"" + std::string(row.name) + "\" is not made: class \"" +
                         std::string(row.className) + "\" has no sprite maker");
        return;
    }
    // The body block runs before the name and the other settings, and only when there is a layer
    // to take the collision id from.
    if (row.body && layer)
        RunBodyBlock(row, *row.body, *layer, context, steps, *slot);
    steps.SetName(*slot, Core::String(row.name));
    steps.SetCollisionActorIndex(*slot, row.actorIndex);
    steps.SetOpacity(*slot, row.opacity);
    steps.PlayAnimation(*slot, true);
    steps.SetPosition(*slot, row.position);
    // Index 0 is the first animation made in the loop above.
    steps.SetCurrentAnimationIndex(*slot, 0, false);
    steps.SetCurrentFrameIndex(*slot, row.startFrame, false);
    steps.SetLoop(*slot, true);
    steps.SetAnimationSpeed(*slot, row.speed);
    steps.SetFlipHorizontal(*slot, row.flipHorizontal);
    steps.SetFlipVertical(*slot, row.flipVertical);
    steps.SetLifeTime(*slot, 0.0f);
    steps.SetVisible(*slot, row.visible);
    steps.SetRotationAngle(*slot, row.rotation);
    steps.SetScale(*slot, row.scale.x, row.scale.y);
    steps.SetCenter(*slot, Math::Vector2D(0.0f, 0.0f));
    steps.SetZOrder(*slot, row.zOrder);
    if (layerSlot == 0)
        steps.SetHUDObject(*slot, true);
    if (row.colour)
        steps.SetModulationColor(*slot, ColourOf(*row.colour));
    // Physics is set up last, after placement, scale and center.
    if (row.physics)
        RunPhysicsBlock(*row.physics, steps, *slot);
    if (layer)
        steps.AddToLayer(*layer, *slot, false, 0);
}

void RunSoundRecipe(const SoundRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                    Marrowbeck::GameObject*& slot)
{
    Marrowbeck::Layer* layer = context.LayerSlot(layerSlot);
    const Core::String path = SoundPath(steps.GetProgramDirectory(), row.file);
    // Every sound is made non-looping, with loop point 0 and without loading the whole file.
    slot = steps.MakeSound(row.className, path, kSoundPositionMode, kSoundIntensity, false, 0.0f, false);
    if (!slot)
    {
        ReportLevelError("sound \"" + std::string(row.name) + "\" is not made: class \"" + std::string(row.className) +
                         "\" has no sound maker");
        return;
    }
    steps.SetName(*slot, Core::String(row.name));
    steps.SetPosition(*slot, row.position);
    steps.SetVolume(*slot, row.volume);
    steps.SetPitch(*slot, row.pitch);
    steps.SetLifeTime(*slot, 0.0f);
    if (layer)
        steps.AddToLayer(*layer, *slot, false, 0);
}

void CreateObject(const LayerTable& table, std::uint32_t k, BuildContext& context, RecipeSteps& steps)
{
    // k counts from 1, as BuildLayer passes i + 1; a missing row is reported and leaves its slot
    // untouched.
    const ObjectRow* found = table.RowAt(k);
    if (!found)
    {
        ReportLevelError(Describe("no object", table.level, table.layer, k));
        return;
    }
    // The slot is fetched before the recipe runs, and the recipe writes the made object, or null,
    // into it.
    Marrowbeck::GameObject*& slot = context.objects.Slot(table.level, table.layer, k);
    const ObjectRow& row = *found;
    // A row that is neither text nor sprite is taken to be a sound.
    if (const auto* text = std::get_if<TextRow>(&row))
        RunTextRecipe(*text, table.layer, context, steps, slot);
    else if (const auto* sprite = std::get_if<SpriteRow>(&row))
        RunSpriteRecipe(*sprite, table.layer, context, steps, slot);
    else
        RunSoundRecipe(std::get<SoundRow>(row), table.layer, context, steps, slot);
}

void CreateJoint(const LayerTable& table, std::uint32_t pinnedK, BuildContext& context, RecipeSteps& steps)
{
    // Held across the attachment: a refused joint goes with this handle.
    const JointHandle joint = steps.MakeFixedJoint(kJointCorrectionFactor);
    // pinned is null when its row failed or was never built, and GetPhysicsId then gives 0.
    Marrowbeck::GameObject* pinned = context.objects.Get(table.level, table.layer, pinnedK);
    const std::uint32_t physicsId = steps.GetPhysicsId(pinned);
    // The joint ties the pinned object's body to body 0.
    steps.AttachJoint(static_cast<std::int32_t>(physicsId), 0, joint.Get());
}

void LoadLayerCollision(std::uint32_t level, std::uint32_t layer, BuildContext& context, RecipeSteps& steps)
{
    Marrowbeck::Layer* target = context.LayerSlot(layer);
    // Without a layer there is nothing to load statics into, so nothing is read.
    if (!target)
        return;
    steps.ReadStaticCollisionFile(*target, StaticCollisionPath(steps.GetProgramDirectory(), level, layer));
}

std::vector<Core::String> SheetPaths(const LayerTable& table, const Core::String& programDirectory)
{
    // Paths are kept in order of first appearance, with duplicates dropped by a linear search; two
    // sprites sharing "a.png" yield one path.
    std::vector<Core::String> paths;
    for (const ObjectRow& row : table.rows)
        if (const auto* sprite = std::get_if<SpriteRow>(&row))
            for (const AnimationRow& animation : sprite->animations)
            {
                Core::String path = AnimationPath(programDirectory, animation.file);
                if (std::find(paths.begin(), paths.end(), path) == paths.end())
                    paths.push_back(std::move(path));
            }
    return paths;
}

void BuildLayer(const LayerTable& table, BuildContext& context, RecipeSteps& steps)
{
    // With an empty layer slot nothing is built, not even the statics.
    if (!context.LayerSlot(table.layer))
    {
        ReportLevelError("level " + std::to_string(table.level) + " layer " + std::to_string(table.layer) +
                         " is not built: its layer slot is empty");
        return;
    }
    // Every object is created before any joint, so a joint can find its pinned object by row
    // number.
    for (std::size_t i = 0; i < table.rows.size(); ++i)
        CreateObject(table, static_cast<std::uint32_t>(i + 1), context, steps);
    // The guard is asked once for all joints; clients make none.
    if (NetworkGuard(steps))
        for (const std::uint32_t pinned : table.joints)
            CreateJoint(table, pinned, context, steps);
    // The statics are loaded whatever the guard answers.
    LoadLayerCollision(table.level, table.layer, context, steps);
}

} // namespace Levels
