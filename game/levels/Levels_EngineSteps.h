#pragma once
// The recipes' steps on the real classes, in the Game that is running (its program folder,
// network layer, collision and physics engines). A step meant for another kind of object (a
// sprite setter on a text, say) does nothing.

#include "framework/Marrowbeck_SpriteAnimation.h"
#include "game/levels/Levels_RecipeSteps.h"

namespace Levels
{

class EngineSteps : public RecipeSteps
{
public:
    Core::String GetProgramDirectory() override;
    bool IsNetworkGame() override;
    bool IsServer() override;

    Marrowbeck::GameObject* MakeText(std::string_view className, const Core::String& text,
                                     const Core::String& fontPath) override;
    Marrowbeck::GameObject* MakeSound(std::string_view className, const Core::String& path, std::int32_t positionMode,
                                      float intensity, bool looping, float loopPoint, bool loadWhole) override;
    void MakeAnimation(const Core::String& path, std::int32_t columns, std::int32_t rows,
                       const std::vector<float>& durations) override;
    void NameAnimation(const Core::String& name) override;
    Marrowbeck::GameObject* MakeSprite(std::string_view className) override;

    BodyPointer MakeBody() override;
    void AttachCollisionData(Collision2D::DynamicObject& body, Collision2D::CollisionActor* actor,
                             std::uint32_t animation, std::uint32_t frame) override;
    void SetCollisionType(Collision2D::DynamicObject& body, std::uint8_t type) override;
    void SetCollisionThickness(Collision2D::DynamicObject& body, float thickness) override;
    void SetBoundingRectangleCheckingTileMap(Collision2D::DynamicObject& body, std::uint8_t mode) override;
    void SetZCollision(Collision2D::DynamicObject& body, std::uint8_t group) override;
    void SetCanCollid(Collision2D::DynamicObject& body, std::uint8_t group, std::uint8_t flag) override;
    void SetUpdateOnIdle(Collision2D::DynamicObject& body, std::uint8_t flag) override;
    std::uint8_t GetCollisionId(Marrowbeck::Layer& layer) override;
    void AddCollisionObject(Marrowbeck::GameObject& object, BodyPointer body, std::uint8_t collisionLayer) override;

    void SetName(Marrowbeck::GameObject& object, const Core::String& name) override;
    void SetCollisionActorIndex(Marrowbeck::GameObject& object, std::int32_t index) override;
    void SetOpacity(Marrowbeck::GameObject& object, float opacity) override;
    void PlayAnimation(Marrowbeck::GameObject& object, bool play) override;
    void SetPosition(Marrowbeck::GameObject& object, const Math::Vector2D& position) override;
    void SetCurrentAnimationIndex(Marrowbeck::GameObject& object, std::int32_t index, bool restart) override;
    void SetCurrentFrameIndex(Marrowbeck::GameObject& object, std::int32_t index, bool force) override;
    void SetLoop(Marrowbeck::GameObject& object, bool loop) override;
    void SetAnimationSpeed(Marrowbeck::GameObject& object, float speed) override;
    void SetFlipHorizontal(Marrowbeck::GameObject& object, bool flip) override;
    void SetFlipVertical(Marrowbeck::GameObject& object, bool flip) override;
    void SetLifeTime(Marrowbeck::GameObject& object, float seconds) override;
    void SetVisible(Marrowbeck::GameObject& object, bool visible) override;
    void SetRotationAngle(Marrowbeck::GameObject& object, float degrees) override;
    void SetScale(Marrowbeck::GameObject& object, float x, float y) override;
    void SetCenter(Marrowbeck::GameObject& object, const Math::Vector2D& center) override;
    void SetZOrder(Marrowbeck::GameObject& object, float z) override;
    void SetHUDObject(Marrowbeck::GameObject& object, bool hud) override;
    void SetModulationColor(Marrowbeck::GameObject& object, const Color& colour) override;
    void SetVolume(Marrowbeck::GameObject& object, float volume) override;
    void SetPitch(Marrowbeck::GameObject& object, float pitch) override;

    void CreateRigidBody(Marrowbeck::GameObject& object, const Physics2D::MassProperties& properties,
                         std::int32_t solverKind) override;
    void AddGravityForce(Marrowbeck::GameObject& object, const Math::Vector2D& direction, float magnitude) override;
    void SetVelocity(Marrowbeck::GameObject& object, const Math::Vector2D& velocity) override;
    void SetAngularVelocity(Marrowbeck::GameObject& object, float velocity) override;

    void AddToLayer(Marrowbeck::Layer& layer, Marrowbeck::GameObject& object, bool network,
                    std::uint32_t owner) override;

    JointHandle MakeFixedJoint(float correctionFactor) override;
    std::uint32_t GetPhysicsId(Marrowbeck::GameObject* object) override;
    void AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint) override;

    void ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path) override;

private:
    // The creator's animation list, handed to the next sprite.
    Marrowbeck::SpriteAnimationList animations;
};

} // namespace Levels
