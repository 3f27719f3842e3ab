/*
 * Test helpers that compare built game objects with the level content rows they came from and
 * return gtest AssertionResults. LayerBuiltAsRows walks every row of a layer table, takes each
 * sprite's expected collision actor from the factory's actor slots, and passes the object stored
 * at that level, layer and k to BuiltAsRow. BuiltAsRow dispatches on the row variant to the text,
 * sprite or sound checks. These record every mismatch in a Differences collector rather than
 * stopping at the first, so one failure message lists them all under a location prefix. The sprite
 * checks also cover the animation grids, and they cover the collision and rigid bodies only when
 * the expectation asks for bodies.
 */
#include "game/levels/testing/Levels_BuiltObjectChecks.h"

#include "collision/Collision_DynamicObject.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/levels/Levels_Recipes.h"
#include "physics/Physics_MassProperties.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_Text.h"

#include <sstream>
#include <vector>

namespace Levels::Testing
{
namespace
{
// Collects the differences of one object, each as "what: expected X, got Y".
class Differences
{
public:
    // A line is recorded only on inequality. Both arguments share T, which is why callers cast
    // sizes and counts to the getter's type, for example int32_t.
    template <class T> void Check(const std::string& what, const T& expected, const T& got)
    {
        if (expected == got)
            return;
        std::ostringstream out;
        out << what << ": expected " << Text(expected) << ", got " << Text(got);
        lines.push_back(out.str());
    }
    void Note(const std::string& line) { lines.push_back(line); }
    bool Empty() const { return lines.empty(); }
    // Each difference is prefixed with a newline and two spaces, so the failure message shows one
    // indented difference per line.
    std::string Joined() const
    {
        std::string all;
        for (const std::string& line : lines)
            all += "\n  " + line;
        return all;
    }

private:
    // Vectors and colours print as tuples, booleans as words, and strings quoted. Everything else
    // goes through unary plus, which promotes char-sized integers such as uint8_t to int so they
    // print as numbers, not characters.
    template <class T> static std::string Text(const T& value)
    {
        std::ostringstream out;
        if constexpr (std::is_same_v<T, Math::Vector2D>)
            out << "(" << value.x << ", " << value.y << ")";
        else if constexpr (std::is_same_v<T, Color>)
            out << "(" << value.r << ", " << value.g << ", " << value.b << ", " << value.a << ")";
        else if constexpr (std::is_same_v<T, bool>)
            out << (value ? "true" : "false");
        else if constexpr (std::is_same_v<T, std::string>)
            out << '"' << value << '"';
        else
            out << +value;
        return out.str();
    }

    std::vector<std::string> lines;
};

Color ColourOf(const Rgba* colour)
{
    // A row without a colour expects a default-constructed Color.
    return colour ? Color(colour->r, colour->g, colour->b, colour->a) : Color();
}

// The settings a text and a sprite share.
template <class Row>
void CheckObject(Differences& d, const Marrowbeck::GameObject& object, const Row& row, bool hud, bool overlay)
{
    d.Check("class", std::string(row.className), std::string(object.GetClassName()));
    d.Check("name", std::string(row.name), object.GetNameValue().ToStd());
    d.Check("position", row.position, object.GetPositionValue());
    d.Check("visible", row.visible, object.GetVisibleValue());
    d.Check("rotation", row.rotation, object.GetRotationAngleValue());
    d.Check("scale", row.scale, Math::Vector2D(object.GetScaleXValue(), object.GetScaleYValue()));
    // The centre and the lifetime are expected at zero whatever the row says.
    d.Check("centre", Math::Vector2D(0, 0), object.GetCenterValue());
    d.Check("opacity", row.opacity, object.GetOpacityValue());
    d.Check("z order", row.zOrder, object.GetZOrderValue());
    d.Check("modulation colour", ColourOf(row.colour), object.GetModulationColorValue());
    d.Check("lifetime", 0.0f, object.GetLifeTimeValue());
    // Compares whether the row sits on layer 0 with the object's drawable-overlay state.
    d.Check("HUD flag", hud, overlay);
}

void CheckText(Differences& d, const Marrowbeck::GameObject& object, const TextRow& row, bool hud,
               const BuiltExpectation& expectation)
{
    // An object of the wrong type gets a single note, and none of its other properties are
    // checked.
    const auto* text = dynamic_cast<const Marrowbeck::Text*>(&object);
    if (!text)
    {
        d.Note("not a text");
        return;
    }
    CheckObject(d, object, row, hud, text->IsDrawableOverlay());
    d.Check("text", std::string(row.text), text->GetTextValue().ToStd());
    const Engine::TextHandle& node = text->GetEngineText();
    // A missing engine text node or font reads as "<no font>", which never equals the expected
    // path and so shows up as a difference.
    const std::string font = node && node->GetFont() ? node->GetFont()->GetPath().ToStd() : "<no font>";
    d.Check("font path", FontPath(Core::String(expectation.programDirectory), row.font).ToStd(), font);
}

void CheckAnimations(Differences& d, const Marrowbeck::Sprite& sprite, const SpriteRow& row,
                     const BuiltExpectation& expectation)
{
    // The count is compared first. The loop below still reports each wanted animation that the
    // sprite lacks.
    d.Check("animations", static_cast<std::int32_t>(row.animations.size()), sprite.GetAnimationsCountValue());
    const Engine::SpriteHandle& node = sprite.GetEngineSprite();
    if (!node)
    {
        d.Note("no drawable sprite");
        return;
    }
    for (std::size_t a = 0; a < row.animations.size(); ++a)
    {
        const AnimationRow& wanted = row.animations[a];
        const std::string at = "animation " + std::to_string(a) + " ";
        const Engine::SpriteAnimationHandle animation = node->GetAnimation(static_cast<std::uint32_t>(a));
        if (!animation)
        {
            d.Note(at + "missing");
            continue;
        }
        d.Check(at + "name", AnimationName(wanted.file).ToStd(), animation->GetName().ToStd());
        const Renderer::TextureHandle& texture = animation->GetTexture();
        if (!texture)
        {
            d.Note(at + "has no sheet");
            continue;
        }
        d.Check(at + "sheet", AnimationPath(Core::String(expectation.programDirectory), wanted.file).ToStd(),
                texture->GetFileName().ToStd());
        // The grid: cells of the sheet's size over columns and rows, run row by row.
        d.Check(at + "frame width", texture->GetWidth() / wanted.columns, animation->GetFrameWidth());
        // Frame sizes use integer division: a 256-wide sheet with 4 columns gives 64-pixel frames.
        d.Check(at + "frame height", texture->GetHeight() / wanted.rows, animation->GetFrameHeight());
        d.Check(at + "frames", static_cast<std::uint32_t>(wanted.durations.size()), animation->GetFramesCount());
        // Only frames present on both sides are compared, and the frames count check covers the
        // rest.
        for (std::uint32_t f = 0; f < wanted.durations.size() && f < animation->GetFramesCount(); ++f)
        {
            const Engine::SpriteFrame& frame = animation->GetFrame(f);
            const std::string cell = at + "frame " + std::to_string(f) + " ";
            d.Check(cell + "duration", wanted.durations[f], frame.delay);
            // Frame f sits at column f % columns and row f / columns. With 4 columns, frame 6 is
            // at column 2, row 1.
            d.Check(cell + "column", static_cast<std::uint32_t>(f % wanted.columns), frame.column);
            d.Check(cell + "row", static_cast<std::uint32_t>(f / wanted.columns), frame.row);
        }
    }
}

void CheckBody(Differences& d, const Marrowbeck::GameObject& object, const SpriteRow& row,
               const BuiltExpectation& expectation)
{
    // A body is expected only when the row has one and the expectation asks for bodies. With
    // bodies off, the object must have no collision body at all.
    const bool wanted = row.body && expectation.bodies;
    const Collision2D::DynamicObject* body = object.GetCollisionObjectPtr();
    d.Check("collision body", wanted, body != nullptr);
    if (!wanted || !body)
        return;
    const BodyRow& values = *row.body;
    // The actor is compared by identity with the factory's actor slot for the row's actor index.
    d.Check("collision actor", static_cast<const void*>(expectation.actor),
            static_cast<const void*>(body->GetCollisionActor()));
    d.Check("collision type", values.collisionType, body->GetCollisionTypeValue());
    d.Check("collision group", values.group, body->GetZCollisionValue());
    // The thickness of 4 and rectangle checking against tile maps are fixed, not taken from the
    // row.
    d.Check("collision thickness", 4.0f, body->GetCollisionThicknessValue());
    d.Check("tile maps by rectangle", true, body->GetBoundingRectangleCheckingTileMapValue());
    d.Check("update on idle", values.updateOnIdle != 0, body->GetUpdateOnIdleValue());
    // Checks all 256 group values: each listed group must be collidable and every other group must
    // not be.
    for (std::uint32_t group = 0; group < 256; ++group)
    {
        bool listed = false;
        for (const std::uint8_t g : values.collidedGroups)
            listed = listed || g == group;
        d.Check("collides with group " + std::to_string(group), listed,
                body->GetCanCollidValue(static_cast<std::uint8_t>(group)));
    }
    const Collision2D::CollisionId id = object.GetCollisionIdValue();
    // The collision id carries the group in bits 16 to 23 and the layer's collision id in bits 24
    // to 31. Group 3 on collision layer 2 sets those bits to 0x02030000.
    d.Check("collision id's group", static_cast<std::uint32_t>(values.group), (id >> 16) & 0xFFu);
    d.Check("collision id's layer", static_cast<std::uint32_t>(expectation.collisionLayer), (id >> 24) & 0xFFu);
}

void CheckRigidBody(Differences& d, const Marrowbeck::GameObject& object, const SpriteRow& row,
                    const BuiltExpectation& expectation)
{
    // The same gating applies to rigid bodies: the row must have physics and the expectation must
    // ask for bodies.
    const bool wanted = row.physics && expectation.bodies;
    Physics2D::MassProperties mass;
    const bool has = object.GetMassPropertiesValue(mass);
    d.Check("rigid body", wanted, has);
    if (!wanted || !has)
        return;
    d.Check("mass", row.physics->mass, mass.GetMassValue());
    // The inertia and the centre of mass are expected at zero, and only the mass and velocity come
    // from the row.
    d.Check("inertia", 0.0f, mass.GetInertiaValue());
    d.Check("centre of mass", Math::Vector2D(0, 0), mass.GetCenterOfMassValue());
    Math::Vector2D velocity;
    object.GetVelocityVector(velocity);
    d.Check("velocity", row.physics->velocity, velocity);
}

void CheckSprite(Differences& d, const Marrowbeck::GameObject& object, const SpriteRow& row, bool hud,
                 const BuiltExpectation& expectation)
{
    const auto* sprite = dynamic_cast<const Marrowbeck::Sprite*>(&object);
    if (!sprite)
    {
        d.Note("not a sprite");
        return;
    }
    CheckObject(d, object, row, hud, sprite->IsDrawableOverlay());
    d.Check("actor index", row.actorIndex, sprite->GetCollisionActorIndexValue());
    // Every built sprite is expected to be playing and looping on animation 0, starting at the
    // row's frame.
    d.Check("playing", true, sprite->IsPlayingValue());
    d.Check("loop", true, sprite->GetLoopValue());
    d.Check("animation speed", row.speed, sprite->GetAnimationSpeedValue());
    d.Check("flipped horizontally", row.flipHorizontal, sprite->GetFlipHorizontalValue());
    d.Check("flipped vertically", row.flipVertical, sprite->GetFlipVerticalValue());
    d.Check("current animation", 0, sprite->GetCurrentAnimationIndexValue());
    d.Check("start frame", row.startFrame, sprite->GetCurrentFrameIndexValue());
    CheckAnimations(d, *sprite, row, expectation);
    CheckBody(d, object, row, expectation);
    CheckRigidBody(d, object, row, expectation);
}

void CheckSound(Differences& d, const Marrowbeck::GameObject& object, const SoundRow& row,
                const BuiltExpectation& expectation)
{
    const auto* sound = dynamic_cast<const Marrowbeck::Sound*>(&object);
    if (!sound)
    {
        d.Note("not a sound");
        return;
    }
    // Sounds skip CheckObject because they carry no visual settings. Most sound properties are
    // expected at fixed defaults.
    d.Check("class", std::string(row.className), std::string(object.GetClassName()));
    d.Check("name", std::string(row.name), object.GetNameValue().ToStd());
    d.Check("position", row.position, object.GetPositionValue());
    d.Check("volume", row.volume, sound->GetVolumeValue());
    d.Check("pitch", row.pitch, sound->GetPitchValue());
    d.Check("lifetime", 0.0f, object.GetLifeTimeValue());
    d.Check("placement mode", 0, sound->GetPositionModeValue());
    d.Check("intensity", 10.0f, sound->GetIntensityValue());
    d.Check("looping", false, sound->GetLoopingValue());
    d.Check("loop point", 0.0f, sound->GetLoopStartValue());
    d.Check("loaded whole", false, sound->GetLoadWholeValue());
    d.Check("file", SoundPath(Core::String(expectation.programDirectory), row.file).ToStd(),
            sound->GetSoundDataPtr() ? sound->GetFileNameValue().ToStd() : std::string("<no sound data>"));
    // A built sound is expected to hold no sound source yet.
    d.Check("source", static_cast<const void*>(nullptr), static_cast<const void*>(sound->GetSoundSourcePtr()));
}
} // namespace

::testing::AssertionResult BuiltAsRow(const Marrowbeck::GameObject* object, const LayerTable& table, std::uint32_t k,
                                      const BuiltExpectation& expectation)
{
    const std::string where =
        "level " + std::to_string(table.level) + " layer " + std::to_string(table.layer) + " k " + std::to_string(k);
    // A missing row fails before the object is looked at, and so does an empty slot.
    const ObjectRow* found = table.RowAt(k);
    if (!found)
        return ::testing::AssertionFailure() << where << ": no such row";
    if (!object)
        return ::testing::AssertionFailure() << where << ": no object in its slot";
    const ObjectRow& row = *found;
    // Layer 0 is the HUD layer, so only its objects should be drawable overlays.
    const bool hud = table.layer == 0;
    Differences d;
    // Rows that are neither text nor sprite are handled as sounds.
    if (const auto* text = std::get_if<TextRow>(&row))
        CheckText(d, *object, *text, hud, expectation);
    else if (const auto* sprite = std::get_if<SpriteRow>(&row))
        CheckSprite(d, *object, *sprite, hud, expectation);
    else
        CheckSound(d, *object, std::get<SoundRow>(row), expectation);
    if (d.Empty())
        return ::testing::AssertionSuccess();
    // The object's own name follows the location, so a misplaced object is easy to spot.
    return ::testing::AssertionFailure() << where << " (\"" << object->GetNameValue().ToStd() << "\"):" << d.Joined();
}

::testing::AssertionResult LayerBuiltAsRows(const MyLevelFactory& factory, const LayerTable& table, bool bodies)
{
    // The factory's layer slots hold the layers of the most recently built level, so the table
    // must belong to that level.
    const Marrowbeck::Layer* layer = factory.GetLayerSlot(table.layer);
    if (!layer)
        return ::testing::AssertionFailure() << "level " << table.level << " layer " << table.layer
                                             << ": no layer in its slot";
    BuiltExpectation expectation;
    expectation.programDirectory = Marrowbeck::Game::GetProgramDirectory().ToStd();
    expectation.bodies = bodies;
    // Each body's collision id is expected to carry this layer's collision id in its top byte.
    expectation.collisionLayer = layer->GetCollisionIdValue();
    std::string failures;
    for (std::size_t i = 0; i < table.rows.size(); ++i)
    {
        // Rows are numbered from 1 in the object slots, so row i is stored at k = i + 1.
        const auto k = static_cast<std::uint32_t>(i + 1);
        // Cleared for every row, so text and sound rows expect no actor.
        expectation.actor = nullptr;
        if (const auto* sprite = std::get_if<SpriteRow>(&table.rows[i]))
            expectation.actor = factory.GetActorSlot(static_cast<std::uint32_t>(sprite->actorIndex));
        const ::testing::AssertionResult one =
            BuiltAsRow(factory.GetObjectSlots().Get(table.level, table.layer, k), table, k, expectation);
        if (!one)
            failures += std::string("\n") + one.message();
    }
    if (failures.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures;
}

} // namespace Levels::Testing
