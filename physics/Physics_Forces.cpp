/*
 * Implements forces that age every step and report a force and a torque, and the per-body list
 * that owns them. Accumulate calls AdvanceTime on each held force. That call moves the application
 * point with the body from its local point, runs the kind's Evaluate and tells whether the force
 * lives on. The list then sums the evaluations and frees the slots of expired forces for Add to
 * reuse. A listed flag keeps a force in at most one list. Its body pointer is either kept (the
 * list's own body) or followed (a body a script named).
 */
#include "physics/Physics_Forces.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_RigidBody.h"
#include "physics/Physics_ScriptPush.h"

#include <algorithm>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(ConstantForce, "Physics2D::ConstantForce")
CORE_IMPLEMENT_CLASS(GravityForce, "Physics2D::GravityForce")
CORE_IMPLEMENT_CLASS(DragForce, "Physics2D::DragForce")

namespace
{
Math::Vector2D Normalized(Math::Vector2D direction)
{
    direction.Normalize();
    return direction;
}

// Turns degrees into a unit vector from +x: 90 gives about (0, 1).
Math::Vector2D DirectionOfAngle(float degrees)
{
    const float radians = degrees * Math::DegreesToRadians;
    return Math::Vector2D(Math::Cos(radians), Math::Sin(radians));
}

void WriteVector(Core::File& file, const Math::Vector2D& v)
{
    Core::WriteFloat(file, v.x);
    Core::WriteFloat(file, v.y);
}

void ReadVector(Core::File& file, Math::Vector2D& v)
{
    Core::ReadFloat(file, v.x);
    Core::ReadFloat(file, v.y);
}
} // namespace

// ---- Force ----

Force::Force(const Math::Vector2D& position_, const Math::Vector2D& vector_, float timeToLive_)
    : position(position_), vector(vector_), timeToLive(timeToLive_)
{
}

// Copies the force's shape and age only. The body, local point, lever arm, evaluations and listed
// flag take their defaults, so a clone made by Create can join any list.
Force::Force(const Force& other)
    : Core::Object(other), position(other.position), vector(other.vector), time(other.time),
      timeToLive(other.timeToLive), kind(other.kind)
{
}

void Force::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Force");
}

void Force::SetBody(RigidBody* body_)
{
    body = body_;
    // With no body the local point is the world position itself. AdvanceTime only transforms it
    // back when a body is set, so the position stays put.
    localPoint = body ? body->GetInverseMatrixValue().TransformPoint(position) : position;
}

void Force::HoldOwnBody(RigidBody* owner)
{
    body.SetKept(owner);
    localPoint = owner ? owner->GetInverseMatrixValue().TransformPoint(position) : position;
}

void Force::FollowKeptBody()
{
    body.Set(body.Get());
}

bool Force::AdvanceTime(float dt)
{
    // Time is added before the check. With a time to live of 0.5 and dt 0.25, the first call (time
    // 0.25) keeps the force and the second (0.5 is not above 0.5) ends it, after its evaluation
    // has already been made.
    time += dt;
    if (body)
    {
        // Without a body the position and lever arm keep their last values, so an at-point
        // constant force keeps its old lever arm.
        position = body->GetMatrixValue().TransformPoint(localPoint);
        leverArm = Math::Difference(position, body->GetCenterOfMassValue());
    }
    Evaluate(dt);
    return timeToLive <= 0.0f || timeToLive > time;
}

// The field order here is the file layout, and Load and every subclass's Save and Load follow it.
// The body is not written; RelinkLoadedForces gives loaded forces their body again.
void Force::Save(Core::File& file)
{
    Core::Object::Save(file);
    WriteVector(file, position);
    WriteVector(file, vector);
    WriteVector(file, localPoint);
    WriteVector(file, leverArm);
    Core::WriteFloat(file, time);
    Core::WriteFloat(file, timeToLive);
    WriteVector(file, evaluatedForce);
    Core::WriteFloat(file, evaluatedTorque);
}

void Force::Load(Core::File& file)
{
    Core::Object::Load(file);
    ReadVector(file, position);
    ReadVector(file, vector);
    ReadVector(file, localPoint);
    ReadVector(file, leverArm);
    Core::ReadFloat(file, time);
    Core::ReadFloat(file, timeToLive);
    ReadVector(file, evaluatedForce);
    Core::ReadFloat(file, evaluatedTorque);
}

// ---- ConstantForce ----

ConstantForce::ConstantForce() = default;

ConstantForce::ConstantForce(const Math::Vector2D& position_, const Math::Vector2D& vector_, float timeToLive_)
    : Force(position_, vector_, timeToLive_), mode(ConstantForceAtPoint)
{
}

// The direction is normalized first, so only the magnitude sets the length: direction (3, 4) with
// magnitude 10 gives (6, 8).
ConstantForce::ConstantForce(const Math::Vector2D& position_, const Math::Vector2D& direction, float magnitude,
                             float timeToLive_)
    : ConstantForce(position_, Math::ScaleBy(magnitude, Normalized(direction)), timeToLive_)
{
}

ConstantForce::ConstantForce(const Math::Vector2D& position_, float angleDegrees, float magnitude, float timeToLive_)
    : ConstantForce(position_, Math::ScaleBy(magnitude, DirectionOfAngle(angleDegrees)), timeToLive_)
{
}

ConstantForce::ConstantForce(const Math::Vector2D& vector_, float timeToLive_)
    : Force(Math::Vector2D(), vector_, timeToLive_), mode(ConstantForceThroughCenter)
{
}

ConstantForce::ConstantForce(const Math::Vector2D& direction, float magnitude, float timeToLive_)
    : ConstantForce(Math::ScaleBy(magnitude, Normalized(direction)), timeToLive_)
{
}

ConstantForce::ConstantForce(float angleDegrees, float magnitude, float timeToLive_)
    : ConstantForce(Math::ScaleBy(magnitude, DirectionOfAngle(angleDegrees)), timeToLive_)
{
}

ConstantForce::ConstantForce(float torque, float timeToLive_)
    : Force(Math::Vector2D(), Math::Vector2D(torque, torque), timeToLive_), mode(ConstantForceTorque)
{
}

ConstantForce::ConstantForce(const ConstantForce& other) : Force(other), mode(other.mode) {}

void ConstantForce::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "ConstantForce");
}

// Clones through the copy constructor, so the clone has no body and is not listed.
ConstantForce* ConstantForce::Create()
{
    return CORE_NEW ConstantForce(*this);
}

void ConstantForce::Evaluate(float)
{
    switch (mode)
    {
    case ConstantForceThroughCenter:
        evaluatedForce = vector;
        evaluatedTorque = 0.0f;
        break;
    case ConstantForceTorque:
        evaluatedForce = Math::Vector2D();
        evaluatedTorque = vector.x;
        break;
    case ConstantForceAtPoint:
        evaluatedForce = vector;
        // The 2D cross product of lever arm and force: lever arm (1, 0) with force (0, 2) gives a
        // torque of 2.
        evaluatedTorque = leverArm.x * vector.y - leverArm.y * vector.x;
        break;
    }
}

// ---- GravityForce ----

GravityForce::GravityForce() : GravityForce(Math::Vector2D(0.0f, -1.0f), 9.8f) {}

GravityForce::GravityForce(const Math::Vector2D& direction_, float magnitude_)
    : Force(Math::Vector2D(), Math::Vector2D(), 0.0f), direction(Normalized(direction_)), magnitude(magnitude_)
{
    // Set here because the base constructor leaves kind at ForceKindConstant. The time to live of
    // 0 makes gravity last forever.
    kind = ForceKindGravity;
}

GravityForce::GravityForce(const GravityForce& other)
    : Force(other), direction(other.direction), magnitude(other.magnitude)
{
}

void GravityForce::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "GravityForce");
}

GravityForce* GravityForce::Create()
{
    return CORE_NEW GravityForce(*this);
}

void GravityForce::Save(Core::File& file)
{
    Force::Save(file);
    WriteVector(file, direction);
    Core::WriteFloat(file, magnitude);
}

void GravityForce::Load(Core::File& file)
{
    Force::Load(file);
    ReadVector(file, direction);
    Core::ReadFloat(file, magnitude);
}

void GravityForce::Evaluate(float)
{
    // Without a body the previous evaluation stays as it is, and Accumulate still adds it.
    if (!body)
        return;
    const float mass = body->GetMassPropertiesValue().GetMassValue();
    // Weight scales with the body's mass: mass 2, direction (0, -1) and magnitude 9.8 give (0,
    // -19.6).
    evaluatedForce = Math::Vector2D(mass * direction.x * magnitude, mass * direction.y * magnitude);
    evaluatedTorque = 0.0f;
}

// ---- DragForce ----

DragForce::DragForce() : DragForce(0.0f, 0.0f) {}

DragForce::DragForce(float linearCoefficient_, float angularCoefficient_)
    : Force(Math::Vector2D(), Math::Vector2D(), 0.0f), linearCoefficient(linearCoefficient_),
      angularCoefficient(angularCoefficient_)
{
    kind = ForceKindDrag;
}

DragForce::DragForce(const DragForce& other)
    : Force(other), linearCoefficient(other.linearCoefficient), angularCoefficient(other.angularCoefficient)
{
}

void DragForce::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "DragForce");
}

DragForce* DragForce::Create()
{
    return CORE_NEW DragForce(*this);
}

void DragForce::Save(Core::File& file)
{
    Force::Save(file);
    Core::WriteFloat(file, linearCoefficient);
    Core::WriteFloat(file, angularCoefficient);
}

void DragForce::Load(Core::File& file)
{
    Force::Load(file);
    Core::ReadFloat(file, linearCoefficient);
    Core::ReadFloat(file, angularCoefficient);
}

void DragForce::Evaluate(float)
{
    if (!body)
        return;
    const Math::Vector2D& velocity = body->GetVelocityValue();
    // Opposes the velocity: velocity (3, 0) with coefficient 0.5 gives (-1.5, 0).
    evaluatedForce = Math::Vector2D(-velocity.x * linearCoefficient, -velocity.y * linearCoefficient);
    // Degrees per second, as the body reports them.
    evaluatedTorque = -body->GetAngularVelocityValue() * angularCoefficient;
}

// ---- Forces ----

LuaScript* Forces::GetScript()
{
    return nullptr;
}

void Forces::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "Forces");
}

Forces::~Forces()
{
    // The owner is going: a force that lives on reads it as gone.
    for (const auto& force : slots)
        if (force)
        {
            force->listed = false;
            // Dropping the kept body, rather than following it, leaves the force with no body
            // instead of one that is about to go.
            if (force->body.IsKept())
                force->body.SetKept(nullptr);
        }
}

void Forces::RelinkLoadedForces()
{
    for (const auto& force : slots)
        if (force)
            force->body.SetKept(body.Get());
}

void Forces::SetBodyValue(RigidBody* value)
{
    body = value;
}

std::int32_t Forces::Add(const Core::ObjectHandle<Force>& force)
{
    if (!force || force->listed)
        return -1;
    force->listed = true;
    // The list's own body (or none) is kept; one a script named may go first and is followed.
    if (body.IsFollowing())
        force->SetBody(body);
    else
        force->HoldOwnBody(body);
    // Free slots form a stack: with freeSlots [1, 0] the force goes into slot 0, and slot 1 is
    // next.
    if (freeSlots.empty())
    {
        const auto index = static_cast<std::int32_t>(slots.size());
        slots.push_back(force);
        return index;
    }
    const std::int32_t index = freeSlots.back();
    slots[static_cast<std::size_t>(index)] = force;
    freeSlots.pop_back();
    return index;
}

bool Forces::Remove(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= slots.size() || !slots[static_cast<std::size_t>(index)])
        return false;
    // LetGo runs while the slot still holds the force, so the list's count is still included and
    // only a count beyond it makes the force follow its body. Clearing the slot first could end
    // the force before LetGo reads it.
    LetGo(*slots[static_cast<std::size_t>(index)]);
    slots[static_cast<std::size_t>(index)] = nullptr;
    freeSlots.push_back(index);
    return true;
}

bool Forces::RemoveAll()
{
    // Slots are freed in ascending order, so the highest freed index is reused first. The slot
    // vector never shrinks.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (slots[i])
        {
            LetGo(*slots[i]);
            slots[i] = nullptr;
            freeSlots.push_back(static_cast<std::int32_t>(i));
        }
    return true;
}

void Forces::Accumulate(float dt, Math::Vector2D& forceSum, float& torqueSum)
{
    // Loops by index because Remove only clears a slot and pushes its index, never resizing the
    // vector, so the loop stays valid while expired forces go.
    for (std::size_t i = 0; i < slots.size(); ++i)
    {
        Force* force = slots[i].Get();
        if (!force)
            continue;
        // An expiring force's last evaluation is still added to the sums before the force is
        // removed.
        const bool alive = force->AdvanceTime(dt);
        forceSum += force->GetEvaluatedForceValue();
        torqueSum += force->GetEvaluatedTorqueValue();
        if (!alive)
            Remove(static_cast<std::int32_t>(i));
    }
}

void Forces::Save(Core::File& file) const
{
    // Writes the count, then the indices, then the slot handles; Load reads them in this order.
    Core::WriteInt32(file, static_cast<std::int32_t>(freeSlots.size()));
    for (auto index = freeSlots.rbegin(); index != freeSlots.rend(); ++index)
        Core::WriteInt32(file, *index);
    Core::WriteHandleVector(file, slots);
}

void Forces::Load(Core::File& file)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // A failed read, or a count the file rejects, stops here before a vector is sized by it, and
    // the list is left as it was.
    if (file.HasFailed() || !file.CheckLength(count, 4))
        return;
    // Written from the top of the stack down.
    std::vector<std::int32_t> indices(static_cast<std::size_t>(count));
    for (std::int32_t& index : indices)
        Core::ReadInt32(file, index);
    // Restores stack order: saved 5, 2 becomes [2, 5], so 5 is again the index reused first.
    std::reverse(indices.begin(), indices.end());
    Slots loaded;
    Core::ReadHandleVector(file, loaded);
    if (file.HasFailed())
        return;
    // A force already acting on another body of the file, or named by two slots, would act
    // twice a step.
    std::vector<const Force*> seen;
    for (const auto& force : loaded)
        if (force)
        {
            // A loaded force must have no body and be in no list yet; RelinkLoadedForces gives it
            // its body afterwards.
            if (force->GetBodyValue() || force->listed)
            {
                file.MarkFailed();
                return;
            }
            seen.push_back(force.Get());
        }
    // Sorting the pointers puts repeats side by side, so adjacent_find finds a force named by two
    // slots.
    std::sort(seen.begin(), seen.end());
    if (std::adjacent_find(seen.begin(), seen.end()) != seen.end())
    {
        file.MarkFailed();
        return;
    }
    // A later Add writes the slot a free index names: each must be a distinct empty slot.
    std::vector<bool> listed(loaded.size(), false);
    for (std::int32_t index : indices)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= loaded.size() || loaded[static_cast<std::size_t>(index)] ||
            listed[static_cast<std::size_t>(index)])
        {
            file.MarkFailed();
            return;
        }
        listed[static_cast<std::size_t>(index)] = true;
    }
    // The old forces are let go only after every check has passed, so any failure above leaves the
    // list unchanged.
    for (const auto& force : slots)
        if (force)
            LetGo(*force);
    for (const auto& force : loaded)
        if (force)
            force->listed = true;
    freeSlots = std::move(indices);
    slots = std::move(loaded);
}

} // namespace Physics2D
