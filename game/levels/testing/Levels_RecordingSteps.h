#pragma once
// The recipes' steps logged instead of carried out, for tests of their order and arguments.
// Objects are plain game objects the recorder keeps (none for a class without a maker of the
// recipe, as with the real steps), named "object1", "object2" ... in the order
// made, bodies "body1" ...; each step is logged with its arguments as text (numbers as an
// ostream writes them, flags as "true"/"false", the durations as "[1,0.5]"). Not logged: the
// program folder, which every path starts with. The answers are the test's to set.

#include "framework/Marrowbeck_GameObject.h"
#include "game/levels/Levels_RecipeSteps.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Levels::Testing
{

struct RecordedStep
{
    std::string name;
    std::vector<std::string> arguments;
};

class RecordingSteps final : public RecipeSteps
{
public:
    // Answers.
    std::string programDirectory = "C:\\Program";
    bool networkGame = false;
    bool server = false;
    std::uint8_t collisionLayerId = 3;

    const std::vector<RecordedStep>& Steps() const { return steps; }
    // The step names in order, from `from` on.
    std::vector<std::string> Names(std::size_t from = 0) const;
    // The first step of that name at or after `from`, or null.
    const RecordedStep* Find(const std::string& name, std::size_t from = 0) const;
    std::size_t Count(const std::string& name) const;
    void Clear() { steps.clear(); }
    // The label of an object the recorder made ("object2"), or "null".
    std::string Label(const Marrowbeck::GameObject* object) const;
    // The text a pointer argument is logged as (an actor, a joint).
    static std::string PointerText(const void* pointer);

    Core::String GetProgramDirectory() override { return Core::String(programDirectory); }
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
    // 1, 2 ... for the objects given a rigid body here, in that order; 0 for any other.
    std::uint32_t GetPhysicsId(Marrowbeck::GameObject* object) override;
    void AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint) override;

    void ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path) override;

private:
    void Log(std::string name, std::vector<std::string> arguments = {});
    Marrowbeck::GameObject* Keep(bool hasMaker, std::string name, std::vector<std::string> arguments);
    std::string BodyLabel(const Collision2D::DynamicObject& body) const;

    std::vector<RecordedStep> steps;
    std::vector<Marrowbeck::GameObjectHandle> objects;
    std::map<const Collision2D::DynamicObject*, std::string> bodies;
    std::map<const Marrowbeck::GameObject*, std::uint32_t> physicsIds;
    std::uint32_t animationsMade = 0;
};

} // namespace Levels::Testing
