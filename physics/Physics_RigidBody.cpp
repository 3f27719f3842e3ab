/*
 * Rigid body state for the 2D engine: velocity and pose live both in the body's own fields and in
 * two three-entry ODE integrators (x, y, angle), built by kind at construction or restored from a
 * file. Integrate steps velocity first, from the accumulated forces plus any constraint
 * acceleration. It then rounds tiny values to rest, clamps spin, steps the pose from the new
 * velocity, rebuilds the world matrices and runs a callback. Setters keep fields and integrator
 * states in step, and angles cross the interface in degrees while stored in radians. Load checks
 * the two integrators before wiring them back to the body.
 */
#include "physics/Physics_RigidBody.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_Globals.h"

#include <cmath>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(RigidBody, "Physics2D::RigidBody")

namespace
{
// Every integrator state holds three entries: x, y and angle, of velocity or of pose.
constexpr std::size_t kStateSize = 3;

// A fresh integrator from the file: three entries, and not yet claimed by another body
// (which would leave it pointing at whichever body was freed first).
bool IsUsableLoadedIntegrator(ODESolver* integrator)
{
    return integrator->GetState().size() == kStateSize && integrator->GetUserData() == nullptr;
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

void WriteMatrix(Core::File& file, const Math::Matrix3x3& matrix)
{
    // Elements go out in storage order; ReadMatrix reads the same count in the same order.
    for (float element : matrix.m)
        Core::WriteFloat(file, element);
}

void ReadMatrix(Core::File& file, Math::Matrix3x3& matrix)
{
    for (float& element : matrix.m)
        Core::ReadFloat(file, element);
}
} // namespace

RigidBody::RigidBody()
{
    // No integrators are built here, so Integrate does nothing for such a body until Load supplies
    // them.
    forces.SetOwnBody(this);
}

RigidBody::RigidBody(const MassProperties& massProperties_, std::int32_t solverKind_,
                     RigidBodyCallback updateCallback_, RigidBodyCallback postCollisionCallback_,
                     void* callbackData_)
    : massProperties(massProperties_), solverKind(solverKind_), updateCallback(updateCallback_),
      postCollisionCallback(postCollisionCallback_), callbackData(callbackData_)
{
    forces.SetOwnBody(this);
    // The integrators start from the member defaults of velocity and pose, as this constructor
    // sets neither.
    BuildIntegrators();
}

RigidBody::RigidBody(const RigidBody& other, void* callbackData_)
    : Core::Object(other), massProperties(other.massProperties), solverKind(other.solverKind),
      velocity(other.velocity), angularVelocity(other.angularVelocity), position(other.position),
      orientation(other.orientation), updateCallback(other.updateCallback),
      postCollisionCallback(other.postCollisionCallback), callbackData(callbackData_)
{
    // Built after velocity and pose are copied, so the clone's own integrators start from the
    // other body's current state.
    BuildIntegrators();
    forces.SetOwnBody(this);
    // Each filled force slot of the other body is replaced by a new force from its Create and
    // attached to this body; empty slots are skipped.
    for (const auto& force : other.forces.GetSlots())
        if (force)
            AttachForce(Core::ObjectHandle<Force>(force->Create()));
}

void RigidBody::BuildIntegrators()
{
    const FloatVector velocityState{velocity.x, velocity.y, angularVelocity};
    const FloatVector poseState{position.x, position.y, orientation};
    // SolverNone leaves both integrators null; any unlisted kind falls back to Euler.
    switch (solverKind)
    {
    case SolverNone:
        break;
    case SolverHeun:
        velocityIntegrator = CORE_NEW ODESolverHeun(&VelocityDerivative, velocityState, this);
        poseIntegrator = CORE_NEW ODESolverHeun(&PositionDerivative, poseState, this);
        break;
    case SolverRungeKuttaN4:
        velocityIntegrator = CORE_NEW ODESolverRungeKuttaN4(&VelocityDerivative, velocityState, this);
        poseIntegrator = CORE_NEW ODESolverRungeKuttaN4(&PositionDerivative, poseState, this);
        break;
    default:
        velocityIntegrator = CORE_NEW ODESolverEuler(&VelocityDerivative, velocityState, this);
        poseIntegrator = CORE_NEW ODESolverEuler(&PositionDerivative, poseState, this);
        break;
    }
}

void RigidBody::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "RigidBody");
}

void RigidBody::SetVelocityValue(const Math::Vector2D& value)
{
    velocity = value;
    if (velocityIntegrator)
    {
        // Integrate reads velocity back from the integrator state, so without this write the next
        // step would undo the set.
        velocityIntegrator->GetState()[0] = value.x;
        velocityIntegrator->GetState()[1] = value.y;
    }
}

void RigidBody::SetAngularVelocityValue(float degreesPerSecond)
{
    // Stored in radians; for example, 180 degrees per second becomes about 3.1416.
    angularVelocity = degreesPerSecond * Math::DegreesToRadians;
    if (velocityIntegrator)
        velocityIntegrator->GetState()[2] = angularVelocity;
}

float RigidBody::GetAngularVelocityValue() const
{
    return angularVelocity * Math::RadiansToDegrees;
}

void RigidBody::SetPositionValue(const Math::Vector2D& value)
{
    position = value;
    if (poseIntegrator)
    {
        poseIntegrator->GetState()[0] = value.x;
        poseIntegrator->GetState()[1] = value.y;
    }
    // The world matrices depend on position, so they are rebuilt at once rather than at the next
    // step.
    RebuildMatrices();
}

void RigidBody::SetOrientationValue(float degrees)
{
    orientation = degrees * Math::DegreesToRadians;
    if (poseIntegrator)
        poseIntegrator->GetState()[2] = orientation;
    RebuildMatrices();
}

float RigidBody::GetOrientationValue() const
{
    return orientation * Math::RadiansToDegrees;
}

std::int32_t RigidBody::AttachForce(const Core::ObjectHandle<Force>& force)
{
    if (!force)
        return -1;
    // Negative lifetimes are raised to zero before the force joins the slots.
    if (force->GetTimeToLiveValue() < 0.0f)
        force->SetTimeToLiveValue(0.0f);
    return forces.Add(force);
}

bool RigidBody::DetachForce(std::int32_t index)
{
    return forces.Remove(index);
}

bool RigidBody::DetachAllForces()
{
    return forces.RemoveAll();
}

void RigidBody::AccumulateForces(float dt)
{
    // The accumulators restart from zero on each call, so a force only acts in the step it was
    // gathered for.
    forceAccumulator = Math::Vector2D();
    torqueAccumulator = 0.0f;
    forces.Accumulate(dt, forceAccumulator, torqueAccumulator);
    // Force and torque are multiplied by the world scale; with scale 2, the same force gives twice
    // the acceleration.
    const float scale = GetWorldScale();
    forceAccumulator.x *= scale;
    forceAccumulator.y *= scale;
    torqueAccumulator *= scale;
}

void RigidBody::VelocityDerivative(float, FloatVector&, FloatVector& output, void* userData)
{
    const auto* body = static_cast<const RigidBody*>(userData);
    if (!body || output.size() < kStateSize)
        return;
    const MassProperties& mass = body->massProperties;
    // The product is taken in double and narrowed back to float.
    output[0] = static_cast<float>(static_cast<double>(mass.GetInverseMassValue()) * body->forceAccumulator.x);
    output[1] = static_cast<float>(static_cast<double>(mass.GetInverseMassValue()) * body->forceAccumulator.y);
    output[2] = static_cast<float>(static_cast<double>(mass.GetInverseInertiaValue()) * body->torqueAccumulator);
    // When a constraint acceleration row is wired to this body, its three entries add to the force
    // terms.
    if (const float* acceleration = body->constraintAcceleration)
    {
        output[0] += acceleration[0];
        output[1] += acceleration[1];
        output[2] += acceleration[2];
    }
}

void RigidBody::PositionDerivative(float, FloatVector&, FloatVector& output, void* userData)
{
    const auto* body = static_cast<const RigidBody*>(userData);
    if (!body || output.size() < kStateSize)
        return;
    // These are the velocity fields that Integrate has just refreshed from the velocity step.
    output[0] = body->velocity.x;
    output[1] = body->velocity.y;
    output[2] = body->angularVelocity;
}

void RigidBody::Integrate(float dt)
{
    if (!velocityIntegrator || !poseIntegrator)
        return;
    // Velocity is stepped before pose, so the pose step moves the body with the new velocity.
    velocityIntegrator->Step(dt);
    const FloatVector& v = velocityIntegrator->GetState();
    velocity.x = v[0];
    velocity.y = v[1];
    angularVelocity = v[2];

    // Tiny values read as rest; the integrator keeps them.
    const double epsilon = GetEpsilon();
    if (std::fabs(static_cast<double>(velocity.x)) <= epsilon)
        velocity.x = 0.0f;
    if (std::fabs(static_cast<double>(velocity.y)) <= epsilon)
        velocity.y = 0.0f;
    if (std::fabs(static_cast<double>(angularVelocity)) <= epsilon)
        angularVelocity = 0.0f;

    // The clamp goes through degrees and back, as the setter takes degrees.
    const float scale = GetWorldScale();
    const float maximum = GetMaximumAngularVelocity();
    // The limit is in radians per second. Passing scale times maximum times RadiansToDegrees to
    // the degree setter stores exactly scale times maximum, and it also writes that value into the
    // integrator state.
    const float limit = scale * maximum;
    if (angularVelocity < -limit)
        SetAngularVelocityValue(scale * -maximum * Math::RadiansToDegrees);
    else if (angularVelocity > limit)
        SetAngularVelocityValue(scale * maximum * Math::RadiansToDegrees);

    poseIntegrator->Step(dt);
    const FloatVector& pose = poseIntegrator->GetState();
    position.x = pose[0];
    position.y = pose[1];
    orientation = pose[2];

    // False selects the per-step update callback path.
    UpdateMatrices(false);
}

void RigidBody::RebuildMatrices()
{
    const Math::Vector2D& c = massProperties.GetCenterOfMassValue();
    // MakeRotation is given degrees here, hence the conversion back from radians.
    rotationMatrix.MakeRotation(orientation * Math::RadiansToDegrees);
    Math::Matrix3x3 t1;
    Math::Matrix3x3 t2;
    Math::Matrix3x3 t3;
    // The first two translations combine into one by position, so the product rotates about the
    // center of mass c and then places c at position. For example, c = (1, 0) and position = (5,
    // 5) put the world center of mass at (5, 5).
    t1.MakeTranslation(position.x - c.x, position.y - c.y);
    t2.MakeTranslation(c.x, c.y);
    t3.MakeTranslation(-c.x, -c.y);
    Math::Matrix3x3 product;
    t1.Multiply(t2, product);
    product.Multiply(rotationMatrix, product);
    product.Multiply(t3, worldMatrix);
    // A singular matrix leaves the old inverse.
    Math::Matrix3x3::Inverse(worldMatrix, inverseMatrix);
    worldCenterOfMass = worldMatrix.TransformPoint(c);
}

void RigidBody::UpdateMatrices(bool postCollision)
{
    RebuildMatrices();
    // Outside post-collision the update callback runs when it is set; in every other case the
    // post-collision callback runs if it is set.
    if (!postCollision && updateCallback)
        updateCallback(this, callbackData);
    else if (postCollisionCallback)
        postCollisionCallback(this, callbackData);
}

void RigidBody::Save(Core::File& file)
{
    Core::Object::Save(file);
    massProperties.Save(file);
    forces.Save(file);
    WriteVector(file, forceAccumulator);
    Core::WriteFloat(file, torqueAccumulator);
    WriteVector(file, velocity);
    Core::WriteFloat(file, angularVelocity);
    WriteVector(file, position);
    Core::WriteFloat(file, orientation);
    WriteMatrix(file, rotationMatrix);
    WriteMatrix(file, worldMatrix);
    WriteMatrix(file, inverseMatrix);
    WriteVector(file, worldCenterOfMass);
    // The process-wide maximum angular velocity is written with every body.
    Core::WriteFloat(file, GetMaximumAngularVelocity());
    Core::WriteInt32(file, solverKind);
    // Integrators are stored as handles, so Load restores them as separate objects.
    Core::WriteHandle(file, velocityIntegrator);
    Core::WriteHandle(file, poseIntegrator);
}

void RigidBody::Load(Core::File& file)
{
    Core::Object::Load(file);
    massProperties.Load(file);
    forces.Load(file);
    ReadVector(file, forceAccumulator);
    Core::ReadFloat(file, torqueAccumulator);
    ReadVector(file, velocity);
    Core::ReadFloat(file, angularVelocity);
    ReadVector(file, position);
    Core::ReadFloat(file, orientation);
    ReadMatrix(file, rotationMatrix);
    ReadMatrix(file, worldMatrix);
    ReadMatrix(file, inverseMatrix);
    ReadVector(file, worldCenterOfMass);
    float maximumAngularVelocity = GetMaximumAngularVelocity();
    Core::ReadFloat(file, maximumAngularVelocity);
    Core::ReadInt32(file, solverKind);
    // A failed read of the fixed fields returns before the process-wide limit is changed.
    if (file.HasFailed())
        return;
    // The saved value is the process-wide one.
    SetMaximumAngularVelocity(maximumAngularVelocity);
    Core::ReadHandle(file, velocityIntegrator);
    Core::ReadHandle(file, poseIntegrator);
    if (file.HasFailed())
        return;

    ODESolver* v = velocityIntegrator.Get();
    ODESolver* p = poseIntegrator.Get();
    const bool bothAbsent = !v && !p;
    // Both integrators must be present, distinct, and pass the usable check; only one present, or
    // a shared one, fails the load.
    const bool bothUsable = v && p && v != p && IsUsableLoadedIntegrator(v) && IsUsableLoadedIntegrator(p);
    if (!bothAbsent && !bothUsable)
    {
        velocityIntegrator = nullptr;
        poseIntegrator = nullptr;
        // Both handles are cleared, so the body keeps no half-restored integrator, and the file is
        // marked failed.
        file.MarkFailed();
        return;
    }
    if (v)
    {
        // Derivative callbacks and the body pointer are not read from the file, so they are set
        // again here.
        v->SetDerivativeCallback(&VelocityDerivative);
        v->SetUserData(this);
        p->SetDerivativeCallback(&PositionDerivative);
        p->SetUserData(this);
    }
    // The saved forces carry no body: link them back so they act on this one.
    forces.SetOwnBody(this);
    forces.RelinkLoadedForces();
}

} // namespace Physics2D
