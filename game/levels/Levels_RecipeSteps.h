#pragma once
// The one narrow interface through which the recipes make and set up level objects. The
// engine's implementation calls the real classes; the recorder of game/levels/testing logs each
// step with its arguments. The recipes never touch an object except through these steps, so
// the order of the steps is the recipes' alone.

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Layer.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_MassProperties.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace Levels
{

struct DeleteBody
{
    void operator()(Collision2D::DynamicObject* body) const { delete body; }
};
using BodyPointer = std::unique_ptr<Collision2D::DynamicObject, DeleteBody>;
using JointHandle = Core::ObjectHandle<Physics2D::Joint>;

class RecipeSteps
{
public:
    virtual ~RecipeSteps() = default;

    // The program's folder without a trailing separator.
    virtual Core::String GetProgramDirectory() = 0;
    // The network guard's two questions.
    virtual bool IsNetworkGame() = 0;
    virtual bool IsServer() = 0;

    // Construction through the class makers; null when the class has no maker of that recipe.
    virtual Marrowbeck::GameObject* MakeText(std::string_view className, const Core::String& text,
                                             const Core::String& fontPath) = 0;
    virtual Marrowbeck::GameObject* MakeSound(std::string_view className, const Core::String& path,
                                              std::int32_t positionMode, float intensity, bool looping,
                                              float loopPoint, bool loadWhole) = 0;
    // Appends a new animation to the animation list; names the last one made.
    virtual void MakeAnimation(const Core::String& path, std::int32_t columns, std::int32_t rows,
                               const std::vector<float>& durations) = 0;
    virtual void NameAnimation(const Core::String& name) = 0;
    // The sprite from the animation list, which is emptied whatever happens.
    virtual Marrowbeck::GameObject* MakeSprite(std::string_view className) = 0;

    // The collision body.
    virtual BodyPointer MakeBody() = 0;
    virtual void AttachCollisionData(Collision2D::DynamicObject& body, Collision2D::CollisionActor* actor,
                                     std::uint32_t animation, std::uint32_t frame) = 0;
    virtual void SetCollisionType(Collision2D::DynamicObject& body, std::uint8_t type) = 0;
    virtual void SetCollisionThickness(Collision2D::DynamicObject& body, float thickness) = 0;
    virtual void SetBoundingRectangleCheckingTileMap(Collision2D::DynamicObject& body, std::uint8_t mode) = 0;
    virtual void SetZCollision(Collision2D::DynamicObject& body, std::uint8_t group) = 0;
    virtual void SetCanCollid(Collision2D::DynamicObject& body, std::uint8_t group, std::uint8_t flag) = 0;
    virtual void SetUpdateOnIdle(Collision2D::DynamicObject& body, std::uint8_t flag) = 0;
    virtual std::uint8_t GetCollisionId(Marrowbeck::Layer& layer) = 0;
    // Hands the body to the object (the collision engine keeps it; a refused body is freed).
    virtual void AddCollisionObject(Marrowbeck::GameObject& object, BodyPointer body, std::uint8_t collisionLayer) = 0;

    // The object's settings.
    virtual void SetName(Marrowbeck::GameObject& object, const Core::String& name) = 0;
    virtual void SetCollisionActorIndex(Marrowbeck::GameObject& object, std::int32_t index) = 0;
    virtual void SetOpacity(Marrowbeck::GameObject& object, float opacity) = 0;
    virtual void PlayAnimation(Marrowbeck::GameObject& object, bool play) = 0;
    virtual void SetPosition(Marrowbeck::GameObject& object, const Math::Vector2D& position) = 0;
    virtual void SetCurrentAnimationIndex(Marrowbeck::GameObject& object, std::int32_t index, bool restart) = 0;
    virtual void SetCurrentFrameIndex(Marrowbeck::GameObject& object, std::int32_t index, bool force) = 0;
    virtual void SetLoop(Marrowbeck::GameObject& object, bool loop) = 0;
    virtual void SetAnimationSpeed(Marrowbeck::GameObject& object, float speed) = 0;
    virtual void SetFlipHorizontal(Marrowbeck::GameObject& object, bool flip) = 0;
    virtual void SetFlipVertical(Marrowbeck::GameObject& object, bool flip) = 0;
    virtual void SetLifeTime(Marrowbeck::GameObject& object, float seconds) = 0;
    virtual void SetVisible(Marrowbeck::GameObject& object, bool visible) = 0;
    virtual void SetRotationAngle(Marrowbeck::GameObject& object, float degrees) = 0;
    virtual void SetScale(Marrowbeck::GameObject& object, float x, float y) = 0;
    virtual void SetCenter(Marrowbeck::GameObject& object, const Math::Vector2D& center) = 0;
    virtual void SetZOrder(Marrowbeck::GameObject& object, float z) = 0;
    virtual void SetHUDObject(Marrowbeck::GameObject& object, bool hud) = 0;
    virtual void SetModulationColor(Marrowbeck::GameObject& object, const Color& colour) = 0;
    virtual void SetVolume(Marrowbeck::GameObject& object, float volume) = 0;
    virtual void SetPitch(Marrowbeck::GameObject& object, float pitch) = 0;

    // The rigid body.
    virtual void CreateRigidBody(Marrowbeck::GameObject& object, const Physics2D::MassProperties& properties,
                                 std::int32_t solverKind) = 0;
    virtual void AddGravityForce(Marrowbeck::GameObject& object, const Math::Vector2D& direction,
                                 float magnitude) = 0;
    virtual void SetVelocity(Marrowbeck::GameObject& object, const Math::Vector2D& velocity) = 0;
    virtual void SetAngularVelocity(Marrowbeck::GameObject& object, float velocity) = 0;

    // Queues the object in the layer.
    virtual void AddToLayer(Marrowbeck::Layer& layer, Marrowbeck::GameObject& object, bool network,
                            std::uint32_t owner) = 0;

    // Fixed joints: a new joint, the physics id of an object (0 for none), the attachment.
    virtual JointHandle MakeFixedJoint(float correctionFactor) = 0;
    virtual std::uint32_t GetPhysicsId(Marrowbeck::GameObject* object) = 0;
    virtual void AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint) = 0;

    // The layer's statics.
    virtual void ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path) = 0;

    // Not steps of any recipe: before a level's layers are built, the sheets its sprites will
    // load, which the engine reads ahead on worker threads; after the build, the end of that
    // (what no sprite took is freed). Recorders ignore both.
    virtual void PrepareSheets(const std::vector<Core::String>& paths) { (void)paths; }
    virtual void EndPreparedSheets() {}
};

} // namespace Levels

// The declarations of every step, for a class that carries all of them out:
//     class MySteps : public RecipeSteps { public: LEVELS_RECIPE_STEPS_OVERRIDES };
#define LEVELS_RECIPE_STEPS_OVERRIDES \
    Core::String GetProgramDirectory() override; \
    bool IsNetworkGame() override; \
    bool IsServer() override; \
    Marrowbeck::GameObject* MakeText(std::string_view className, const Core::String& text, \
        const Core::String& fontPath) override; \
    Marrowbeck::GameObject* MakeSound(std::string_view className, const Core::String& path, \
        std::int32_t positionMode, float intensity, bool looping, float loopPoint, bool loadWhole) override; \
    void MakeAnimation(const Core::String& path, std::int32_t columns, std::int32_t rows, \
        const std::vector<float>& durations) override; \
    void NameAnimation(const Core::String& name) override; \
    Marrowbeck::GameObject* MakeSprite(std::string_view className) override; \
    BodyPointer MakeBody() override; \
    void AttachCollisionData(Collision2D::DynamicObject& body, Collision2D::CollisionActor* actor, \
        std::uint32_t animation, std::uint32_t frame) override; \
    void SetCollisionType(Collision2D::DynamicObject& body, std::uint8_t type) override; \
    void SetCollisionThickness(Collision2D::DynamicObject& body, float thickness) override; \
    void SetBoundingRectangleCheckingTileMap(Collision2D::DynamicObject& body, std::uint8_t mode) override; \
    void SetZCollision(Collision2D::DynamicObject& body, std::uint8_t group) override; \
    void SetCanCollid(Collision2D::DynamicObject& body, std::uint8_t group, std::uint8_t flag) override; \
    void SetUpdateOnIdle(Collision2D::DynamicObject& body, std::uint8_t flag) override; \
    std::uint8_t GetCollisionId(Marrowbeck::Layer& layer) override; \
    void AddCollisionObject(Marrowbeck::GameObject& object, BodyPointer body, std::uint8_t collisionLayer) override; \
    void SetName(Marrowbeck::GameObject& object, const Core::String& name) override; \
    void SetCollisionActorIndex(Marrowbeck::GameObject& object, std::int32_t index) override; \
    void SetOpacity(Marrowbeck::GameObject& object, float opacity) override; \
    void PlayAnimation(Marrowbeck::GameObject& object, bool play) override; \
    void SetPosition(Marrowbeck::GameObject& object, const Math::Vector2D& position) override; \
    void SetCurrentAnimationIndex(Marrowbeck::GameObject& object, std::int32_t index, bool restart) override; \
    void SetCurrentFrameIndex(Marrowbeck::GameObject& object, std::int32_t index, bool force) override; \
    void SetLoop(Marrowbeck::GameObject& object, bool loop) override; \
    void SetAnimationSpeed(Marrowbeck::GameObject& object, float speed) override; \
    void SetFlipHorizontal(Marrowbeck::GameObject& object, bool flip) override; \
    void SetFlipVertical(Marrowbeck::GameObject& object, bool flip) override; \
    void SetLifeTime(Marrowbeck::GameObject& object, float seconds) override; \
    void SetVisible(Marrowbeck::GameObject& object, bool visible) override; \
    void SetRotationAngle(Marrowbeck::GameObject& object, float degrees) override; \
    void SetScale(Marrowbeck::GameObject& object, float x, float y) override; \
    void SetCenter(Marrowbeck::GameObject& object, const Math::Vector2D& center) override; \
    void SetZOrder(Marrowbeck::GameObject& object, float z) override; \
    void SetHUDObject(Marrowbeck::GameObject& object, bool hud) override; \
    void SetModulationColor(Marrowbeck::GameObject& object, const Color& colour) override; \
    void SetVolume(Marrowbeck::GameObject& object, float volume) override; \
    void SetPitch(Marrowbeck::GameObject& object, float pitch) override; \
    void CreateRigidBody(Marrowbeck::GameObject& object, const Physics2D::MassProperties& properties, \
        std::int32_t solverKind) override; \
    void AddGravityForce(Marrowbeck::GameObject& object, const Math::Vector2D& direction, float magnitude) override; \
    void SetVelocity(Marrowbeck::GameObject& object, const Math::Vector2D& velocity) override; \
    void SetAngularVelocity(Marrowbeck::GameObject& object, float velocity) override; \
    void AddToLayer(Marrowbeck::Layer& layer, Marrowbeck::GameObject& object, bool network, \
        std::uint32_t owner) override; \
    JointHandle MakeFixedJoint(float correctionFactor) override; \
    std::uint32_t GetPhysicsId(Marrowbeck::GameObject* object) override; \
    void AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint) override; \
    void ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path) override;
