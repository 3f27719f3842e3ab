/*
 * Carries out each recipe step on the running Game's own classes: texts, sounds and sprites come
 * from makers looked up by class name, and collision bodies, forces and joints are built here and
 * handed to their objects or engines. Animations gather in the member list through MakeAnimation
 * and NameAnimation, and the next MakeSprite hands that list to its maker and then empties it, so
 * a sprite's animations must be made just before the sprite itself. Setters that only suit one
 * kind of object use dynamic_cast and do nothing on another kind. Engine lookups go through
 * Game::GetInstance and fall back to false, zero or no action when there is no game or engine.
 */
#include "game/levels/Levels_EngineSteps.h"

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_Recipes.h"
#include "physics/Physics_Forces.h"
#include "renderer/Renderer_PreparedTextures.h"

#include <string>

namespace Levels
{
namespace
{
// Null when no Game instance exists; callers test the result before using it.
Marrowbeck::INetworkLayer* NetworkLayer()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    return game ? game->GetNetworkEnginePtr() : nullptr;
}

// A pointer dynamic_cast gives null for an object that is not a Sprite, which is how the
// sprite-only setters below skip texts and sounds.
Marrowbeck::Sprite* AsSprite(Marrowbeck::GameObject& object)
{
    return dynamic_cast<Marrowbeck::Sprite*>(&object);
}

// Null for anything that is not a Sound; the volume and pitch steps rely on this.
Marrowbeck::Sound* AsSound(Marrowbeck::GameObject& object)
{
    return dynamic_cast<Marrowbeck::Sound*>(&object);
}
} // namespace

Core::String EngineSteps::GetProgramDirectory()
{
    return Marrowbeck::Game::GetProgramDirectory();
}

// False both when there is no game or network layer and when the layer reports a local game.
bool EngineSteps::IsNetworkGame()
{
    Marrowbeck::INetworkLayer* layer = NetworkLayer();
    return layer && layer->IsNetworkGame();
}

bool EngineSteps::IsServer()
{
    Marrowbeck::INetworkLayer* layer = NetworkLayer();
    return layer && layer->IsServer();
}

// A class name with no registered text maker gives a null maker and so a null object, which the
// caller must handle.
Marrowbeck::GameObject* EngineSteps::MakeText(std::string_view className, const Core::String& text,
                                              const Core::String& fontPath)
{
    const TextMaker maker = FindTextMaker(className);
    return maker ? maker(text, fontPath) : nullptr;
}

// As with texts, an unknown class name yields null; every sound argument is passed through
// unchanged.
Marrowbeck::GameObject* EngineSteps::MakeSound(std::string_view className, const Core::String& path,
                                               std::int32_t positionMode, float intensity, bool looping,
                                               float loopPoint, bool loadWhole)
{
    const SoundMaker maker = FindSoundMaker(className);
    return maker ? maker(path, positionMode, intensity, looping, loopPoint, loadWhole) : nullptr;
}

// The new animation waits in the pending list until the next MakeSprite takes the whole list.
void EngineSteps::MakeAnimation(const Core::String& path, std::int32_t columns, std::int32_t rows,
                                const std::vector<float>& durations)
{
    animations.emplace_back(new Marrowbeck::SpriteAnimation(path, columns, rows, durations));
}

// Paired with EndPreparedSheets, which drops whatever textures this prepared.
void EngineSteps::PrepareSheets(const std::vector<Core::String>& paths)
{
    // The sprite animations ask for mipmapped textures.
    Renderer::PrepareTextures(paths, true);
}

void EngineSteps::EndPreparedSheets()
{
    Renderer::DropPreparedTextures();
}

// Names only the most recently made animation; with nothing pending the name is dropped.
void EngineSteps::NameAnimation(const Core::String& name)
{
    if (!animations.empty())
        animations.back()->SetNameValue(name);
}

// The list is cleared after the maker runs, even when the class name is unknown and no sprite is
// made, so animations never carry over to a later sprite.
Marrowbeck::GameObject* EngineSteps::MakeSprite(std::string_view className)
{
    const SpriteMaker maker = FindSpriteMaker(className);
    Marrowbeck::GameObject* sprite = maker ? maker(animations) : nullptr;
    animations.clear();
    return sprite;
}

// The BodyPointer owns the new body until AddCollisionObject gives it to the collision engine.
BodyPointer EngineSteps::MakeBody()
{
    return BodyPointer(new Collision2D::DynamicObject());
}

void EngineSteps::AttachCollisionData(Collision2D::DynamicObject& body, Collision2D::CollisionActor* actor,
                                      std::uint32_t animation, std::uint32_t frame)
{
    body.AttachCollisionData(actor, animation, frame);
}

void EngineSteps::SetCollisionType(Collision2D::DynamicObject& body, std::uint8_t type)
{
    body.SetCollisionTypeValue(type);
}

void EngineSteps::SetCollisionThickness(Collision2D::DynamicObject& body, float thickness)
{
    body.SetCollisionThicknessValue(thickness);
}

// Any nonzero mode turns the tile-map check on; only zero turns it off.
void EngineSteps::SetBoundingRectangleCheckingTileMap(Collision2D::DynamicObject& body, std::uint8_t mode)
{
    body.SetBoundingRectangleCheckingTileMapValue(mode != 0);
}

void EngineSteps::SetZCollision(Collision2D::DynamicObject& body, std::uint8_t group)
{
    body.SetZCollisionValue(group);
}

// The flag byte becomes a bool: 0 disables collision with the group, any other value enables it.
void EngineSteps::SetCanCollid(Collision2D::DynamicObject& body, std::uint8_t group, std::uint8_t flag)
{
    body.SetCanCollidValue(group, flag != 0);
}

void EngineSteps::SetUpdateOnIdle(Collision2D::DynamicObject& body, std::uint8_t flag)
{
    body.SetUpdateOnIdleValue(flag != 0);
}

std::uint8_t EngineSteps::GetCollisionId(Marrowbeck::Layer& layer)
{
    return layer.GetCollisionIdValue();
}

// A nonzero return means the object took the body, so the pointer is released to stop BodyPointer
// deleting it; on zero the body stays owned here and is destroyed on return.
void EngineSteps::AddCollisionObject(Marrowbeck::GameObject& object, BodyPointer body, std::uint8_t collisionLayer)
{
    if (object.AddCollisionObject(body.get(), collisionLayer) != 0)
        body.release(); // the collision engine owns it now
    else
    {
        // Appended, not "literal" + string: gcc 12 warns of an overlapping copy in that operator
        // (a false -Wrestrict).
        std::string message = "\"";
        message += object.GetNameValue().ToStd();
        // For an object named wall refused by layer 3 the message reads: "wall" gets no collision
        // body: collision layer 3 refused it.
        message += "\" gets no collision body: collision layer " + std::to_string(collisionLayer) + " refused it";
        ReportLevelError(message);
    }
}

void EngineSteps::SetName(Marrowbeck::GameObject& object, const Core::String& name)
{
    object.SetNameValue(name);
}

void EngineSteps::SetCollisionActorIndex(Marrowbeck::GameObject& object, std::int32_t index)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetCollisionActorIndexValue(index);
}

void EngineSteps::SetOpacity(Marrowbeck::GameObject& object, float opacity)
{
    object.SetOpacityValue(opacity);
}

void EngineSteps::PlayAnimation(Marrowbeck::GameObject& object, bool play)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->PlayAnimation(play);
}

void EngineSteps::SetPosition(Marrowbeck::GameObject& object, const Math::Vector2D& position)
{
    object.SetPositionPoint(position);
}

void EngineSteps::SetCurrentAnimationIndex(Marrowbeck::GameObject& object, std::int32_t index, bool restart)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetCurrentAnimationIndexValue(index, restart);
}

void EngineSteps::SetCurrentFrameIndex(Marrowbeck::GameObject& object, std::int32_t index, bool force)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetCurrentFrameIndexValue(index, force);
}

void EngineSteps::SetLoop(Marrowbeck::GameObject& object, bool loop)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetLoopValue(loop);
}

void EngineSteps::SetAnimationSpeed(Marrowbeck::GameObject& object, float speed)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetAnimationSpeedValue(speed);
}

void EngineSteps::SetFlipHorizontal(Marrowbeck::GameObject& object, bool flip)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetFlipHorizontalValue(flip);
}

void EngineSteps::SetFlipVertical(Marrowbeck::GameObject& object, bool flip)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetFlipVerticalValue(flip);
}

void EngineSteps::SetLifeTime(Marrowbeck::GameObject& object, float seconds)
{
    object.SetLifeTimeValue(seconds);
}

void EngineSteps::SetVisible(Marrowbeck::GameObject& object, bool visible)
{
    object.SetVisibleValue(visible);
}

void EngineSteps::SetRotationAngle(Marrowbeck::GameObject& object, float degrees)
{
    object.SetRotationAngleValue(degrees);
}

void EngineSteps::SetScale(Marrowbeck::GameObject& object, float x, float y)
{
    object.SetScaleXY(x, y);
}

void EngineSteps::SetCenter(Marrowbeck::GameObject& object, const Math::Vector2D& center)
{
    object.SetCenterPoint(center);
}

void EngineSteps::SetZOrder(Marrowbeck::GameObject& object, float z)
{
    object.SetZOrderValue(z);
}

// Both sprites and texts can be drawn as an overlay; any other kind, such as a sound, is left as
// it was.
void EngineSteps::SetHUDObject(Marrowbeck::GameObject& object, bool hud)
{
    if (Marrowbeck::Sprite* sprite = AsSprite(object))
        sprite->SetDrawableOverlay(hud);
    else if (auto* text = dynamic_cast<Marrowbeck::Text*>(&object))
        text->SetDrawableOverlay(hud);
}

void EngineSteps::SetModulationColor(Marrowbeck::GameObject& object, const Color& colour)
{
    object.SetModulationColorValue(colour);
}

void EngineSteps::SetVolume(Marrowbeck::GameObject& object, float volume)
{
    if (Marrowbeck::Sound* sound = AsSound(object))
        sound->SetVolumeValue(volume);
}

void EngineSteps::SetPitch(Marrowbeck::GameObject& object, float pitch)
{
    if (Marrowbeck::Sound* sound = AsSound(object))
        sound->SetPitchValue(pitch);
}

void EngineSteps::CreateRigidBody(Marrowbeck::GameObject& object, const Physics2D::MassProperties& properties,
                                  std::int32_t solverKind)
{
    object.CreateRigidBody(properties, solverKind);
}

void EngineSteps::AddGravityForce(Marrowbeck::GameObject& object, const Math::Vector2D& direction, float magnitude)
{
    // Held here too: a force the body refuses goes with this handle.
    const Core::ObjectHandle<Physics2D::Force> force(new Physics2D::GravityForce(direction, magnitude));
    // Only the raw pointer goes to the object; this handle's own hold ends when the function
    // returns.
    object.AddForceObject(force.Get());
}

void EngineSteps::SetVelocity(Marrowbeck::GameObject& object, const Math::Vector2D& velocity)
{
    object.SetVelocityVector(velocity);
}

void EngineSteps::SetAngularVelocity(Marrowbeck::GameObject& object, float velocity)
{
    object.SetAngularVelocityValue(velocity);
}

void EngineSteps::AddToLayer(Marrowbeck::Layer& layer, Marrowbeck::GameObject& object, bool network,
                             std::uint32_t owner)
{
    // Owner 0: no player; it is read only for a network add, which the levels never make.
    (void)owner;
    // The network flag is passed through, with no third argument.
    layer.Add(&object, network, nullptr);
}

// The JointHandle owns the joint; AttachJoint receives it as a raw pointer.
JointHandle EngineSteps::MakeFixedJoint(float correctionFactor)
{
    return JointHandle(new Physics2D::JointFixed(correctionFactor));
}

// A null object gives id 0 instead of a lookup.
std::uint32_t EngineSteps::GetPhysicsId(Marrowbeck::GameObject* object)
{
    return object ? object->GetPhysicsIdValue() : 0;
}

// Without a game or a physics engine the joint is left unattached.
void EngineSteps::AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint)
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    if (Physics2D::PhysicsEngine* physics = game ? game->GetPhysicsEnginePtr() : nullptr)
        physics->AttachJoint(firstBody, secondBody, joint);
}

void EngineSteps::ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path)
{
    layer.ReadStaticCollisionFile(path);
}

} // namespace Levels
