#pragma once
// Forces with a time to live and the per-body force list whose slot indices stay valid
// while other forces come and go.

#include "core/Core_FollowedPointer.h"
#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <vector>

namespace Physics2D
{
class RigidBody;

enum ForceKind : std::int32_t
{
    ForceKindConstant = 0,
    ForceKindGravity = 1,
    ForceKindDrag = 2,
};

enum ConstantForceMode : std::int32_t
{
    // Through the centre of mass.
    ConstantForceThroughCenter = 0,
    // A pure torque: the torque is the vector's x.
    ConstantForceTorque = 1,
    // At the application point.
    ConstantForceAtPoint = 2,
};

class Force : public Core::Object
{
public:
    Force() = default;
    Force(const Math::Vector2D& position, const Math::Vector2D& vector, float timeToLive);
    Force(const Force& other);
    Force& operator=(const Force&) = delete;

    void PushToScript(lua_State* state) override;
    Force* Create() override = 0;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    virtual void Evaluate(float dt) = 0;

    // The local point follows from the body's inverse matrix, or is the position itself.
    void SetBody(RigidBody* body);
    // Ages the force, moves its point with the body and evaluates; false once its time is up.
    bool AdvanceTime(float dt);

    void SetPositionValue(const Math::Vector2D& value) { position = value; }
    const Math::Vector2D& GetPositionValue() const { return position; }
    const Math::Vector2D& GetVectorValue() const { return vector; }
    RigidBody* GetBodyValue() const { return body; }
    const Math::Vector2D& GetLocalPointValue() const { return localPoint; }
    const Math::Vector2D& GetLeverArmValue() const { return leverArm; }
    float GetTimeValue() const { return time; }
    void SetTimeToLiveValue(float value) { timeToLive = value; }
    float GetTimeToLiveValue() const { return timeToLive; }
    const Math::Vector2D& GetEvaluatedForceValue() const { return evaluatedForce; }
    float GetEvaluatedTorqueValue() const { return evaluatedTorque; }
    ForceKind GetKind() const { return kind; }
    // Whether a body's list holds the force: one list at a time.
    bool IsListed() const { return listed; }

protected:
    Math::Vector2D position;
    Math::Vector2D vector;
    // Scripts may point a force at any body and keep the force past it: null once the body goes.
    // In its own body's list the force holds the body kept (the body outlives its list), and the
    // list hands it over when the force leaves (Forces::LetGo).
    Core::FollowedPointer<RigidBody> body;
    Math::Vector2D localPoint;
    Math::Vector2D leverArm;
    float time = 0.0f;
    // 0 or less: forever.
    float timeToLive = 0.0f;
    Math::Vector2D evaluatedForce;
    float evaluatedTorque = 0.0f;
    ForceKind kind = ForceKindConstant;

private:
    friend class Forces;
    // As SetBody, for a force its body's own list holds: kept, not followed.
    void HoldOwnBody(RigidBody* owner);
    // The body held kept is followed from now on.
    void FollowKeptBody();

    bool listed = false;
};

class ConstantForce : public Force
{
    CORE_DECLARE_CLASS(ConstantForce)
public:
    // Mode 0, like every constant force the game builds.
    ConstantForce();
    // At a point (mode 2).
    ConstantForce(const Math::Vector2D& position, const Math::Vector2D& vector, float timeToLive);
    ConstantForce(const Math::Vector2D& position, const Math::Vector2D& direction, float magnitude, float timeToLive);
    ConstantForce(const Math::Vector2D& position, float angleDegrees, float magnitude, float timeToLive);
    // Through the centre of mass (mode 0).
    ConstantForce(const Math::Vector2D& vector, float timeToLive);
    ConstantForce(const Math::Vector2D& direction, float magnitude, float timeToLive);
    ConstantForce(float angleDegrees, float magnitude, float timeToLive);
    // A pure torque (mode 1); the vector is (torque, torque).
    ConstantForce(float torque, float timeToLive);
    ConstantForce(const ConstantForce& other);

    void PushToScript(lua_State* state) override;
    ConstantForce* Create() override;
    void Evaluate(float dt) override;

    ConstantForceMode GetMode() const { return mode; }

private:
    ConstantForceMode mode = ConstantForceThroughCenter;
};

class GravityForce : public Force
{
    CORE_DECLARE_CLASS(GravityForce)
public:
    // Straight down at 9.8, as made by class name.
    GravityForce();
    GravityForce(const Math::Vector2D& direction, float magnitude);
    GravityForce(const GravityForce& other);

    void PushToScript(lua_State* state) override;
    GravityForce* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Evaluate(float dt) override;

    const Math::Vector2D& GetDirectionValue() const { return direction; }
    float GetMagnitudeValue() const { return magnitude; }

private:
    Math::Vector2D direction;
    float magnitude = 0.0f;
};

class DragForce : public Force
{
    CORE_DECLARE_CLASS(DragForce)
public:
    DragForce();
    DragForce(float linearCoefficient, float angularCoefficient);
    DragForce(const DragForce& other);

    void PushToScript(lua_State* state) override;
    DragForce* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Evaluate(float dt) override;

    float GetLinearCoefficientValue() const { return linearCoefficient; }
    float GetAngularCoefficientValue() const { return angularCoefficient; }

private:
    float linearCoefficient = 0.0f;
    float angularCoefficient = 0.0f;
};

// A body owns its forces list: a followed value, so a handle to it reads as gone with the body.
class Forces : public Core::ScriptFollowedValue
{
public:
    using Slots = std::vector<Core::ObjectHandle<Force>>;

    Forces() = default;
    Forces(const Forces&) = delete;
    Forces& operator=(const Forces&) = delete;
    // Its forces may live on in scripts: they are free to join another list.
    ~Forces();

    virtual LuaScript* GetScript();
    virtual void PushToScript(lua_State* state);

    // The most recently freed slot first, else a new one; -1 for no force or one that a list
    // (this one or another body's) holds already: a force acts on one body, once a step.
    std::int32_t Add(const Core::ObjectHandle<Force>& force);
    // False for an index out of range or an empty slot.
    bool Remove(std::int32_t index);
    bool RemoveAll();
    // Adds every live force's evaluation to the sums and drops the forces whose time is up.
    void Accumulate(float dt, Math::Vector2D& forceSum, float& torqueSum);

    void SetBodyValue(RigidBody* value);
    // The body this list is a member of: the two go together, so nothing is followed, neither by
    // the list nor by the forces it holds for that body.
    void SetOwnBody(RigidBody* owner) { body.SetKept(owner); }
    // Points loaded forces at the owner again, keeping their saved local points (their saved
    // world positions may predate the body's last step).
    void RelinkLoadedForces();
    RigidBody* GetBodyValue() const { return body; }
    const Slots& GetSlots() const { return slots; }
    // Free slots, the next one to be reused last.
    const std::vector<std::int32_t>& GetFreeSlots() const { return freeSlots; }

    void Save(Core::File& file) const;
    // Fails the file when a free index does not name a distinct empty slot.
    void Load(Core::File& file);

private:
    // A force leaves the list. Held kept, it follows its body from now on if anything but the
    // list's count keeps it (a count elsewhere, or a script's handle: its last count may be
    // handed to the script host and outlive the body); else it ends with the list's count.
    static void LetGo(Force& force)
    {
        force.listed = false;
        if ((force.GetReferenceCount() > 1 || force.IsFollowedByScripts()) && force.body.IsKept()) [[unlikely]]
            force.FollowKeptBody();
    }

    Slots slots;
    std::vector<std::int32_t> freeSlots;
    // The owning body (kept); a script may name another, which may go first (followed).
    Core::FollowedPointer<RigidBody> body;
};

} // namespace Physics2D
