#pragma once
// One simulated 2D body: mass properties, forces, motion, pose and the matrices derived
// from it, two integrators and the callbacks that tell its owner where it now is.
// Interfaces take degrees; the body keeps radians.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Matrix3x3.h"
#include "math/Math_Vector2D.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_MassProperties.h"
#include "physics/Physics_ODESolver.h"

#include <cstdint>

namespace Physics2D
{
class RigidBody;

using RigidBodyCallback = void (*)(RigidBody* body, void* callbackData);

enum SolverType : std::int32_t
{
    SolverEuler = 0,
    SolverHeun = 1,
    SolverRungeKuttaN4 = 2,
    // A body without integrators: stepping leaves it where it is.
    SolverNone = 3,
};

class RigidBody : public Core::Object
{
    CORE_DECLARE_CLASS(RigidBody)
public:
    RigidBody();
    RigidBody(const MassProperties& massProperties, std::int32_t solverKind, RigidBodyCallback updateCallback,
              RigidBodyCallback postCollisionCallback, void* callbackData);
    // Copies state and callbacks, takes new callback data, builds fresh integrators and
    // clones the other body's forces into slots 0, 1, 2 and so on.
    RigidBody(const RigidBody& other, void* callbackData);
    RigidBody(const RigidBody&) = delete;
    RigidBody& operator=(const RigidBody&) = delete;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // Fails the file for integrators that are not both present (or both absent), the same
    // object, or not of three entries.
    void Load(Core::File& file) override;
    virtual void Integrate(float dt);

    void SetMassPropertiesValue(const MassProperties& value) { massProperties = value; }
    MassProperties& GetMassPropertiesValue() { return massProperties; }
    const MassProperties& GetMassPropertiesValue() const { return massProperties; }
    std::int32_t GetSolverKind() const { return solverKind; }

    void SetVelocityValue(const Math::Vector2D& value);
    const Math::Vector2D& GetVelocityValue() const { return velocity; }
    void SetAngularVelocityValue(float degreesPerSecond);
    float GetAngularVelocityValue() const;
    float GetAngularVelocityRadians() const { return angularVelocity; }
    void SetPositionValue(const Math::Vector2D& value);
    const Math::Vector2D& GetPositionValue() const { return position; }
    void SetOrientationValue(float degrees);
    float GetOrientationValue() const;

    const Math::Matrix3x3& GetRotationMatrixValue() const { return rotationMatrix; }
    const Math::Matrix3x3& GetMatrixValue() const { return worldMatrix; }
    const Math::Matrix3x3& GetInverseMatrixValue() const { return inverseMatrix; }
    // The centre of mass in world coordinates.
    const Math::Vector2D& GetCenterOfMassValue() const { return worldCenterOfMass; }

    void SetUpdateCallback(RigidBodyCallback value) { updateCallback = value; }
    void SetPostCollisionUpdateCallback(RigidBodyCallback value) { postCollisionCallback = value; }
    RigidBodyCallback GetUpdateCallback() const { return updateCallback; }
    RigidBodyCallback GetPostCollisionUpdateCallback() const { return postCollisionCallback; }
    void SetCallbackData(void* value) { callbackData = value; }
    void* GetCallbackData() const { return callbackData; }

    // A negative time to live becomes 0 (forever). Answers the slot index.
    std::int32_t AttachForce(const Core::ObjectHandle<Force>& force);
    bool DetachForce(std::int32_t index);
    bool DetachAllForces();
    Forces& GetForces() { return forces; }

    void AccumulateForces(float dt);
    // Rebuilds rotation, world and inverse matrices and the world centre of mass, then
    // calls the update callback (flag false) or else the post-collision callback.
    void UpdateMatrices(bool postCollision);

    void ClearAccumulators()
    {
        forceAccumulator = Math::Vector2D();
        torqueAccumulator = 0.0f;
    }
    const Math::Vector2D& GetForceAccumulator() const { return forceAccumulator; }
    float GetTorqueAccumulator() const { return torqueAccumulator; }
    // Three floats (x, y, angular) the solver adds to the velocity derivative; null outside a solve.
    void SetConstraintAcceleration(float* value) { constraintAcceleration = value; }
    float* GetConstraintAcceleration() const { return constraintAcceleration; }
    ODESolver* GetVelocityIntegrator() const { return velocityIntegrator.Get(); }
    ODESolver* GetPoseIntegrator() const { return poseIntegrator.Get(); }

    // The position and orientation (radians) fields themselves, integrators untouched: the
    // engine's post-collision correction writes them.
    Math::Vector2D& PositionField() { return position; }
    float& OrientationField() { return orientation; }

    // Scratch of the engine's per-step list building: a pass number and a list index, so
    // membership tests cost nothing and need no allocation. Not part of the body's state.
    std::uint64_t collectPass = 0;
    std::uint32_t collectIndex = 0;
    // Kept by the engines that list the body: how many do, and the one that does when that is
    // known to be exactly one (else null), so a second listing is refused without a search.
    std::int32_t listings = 0;
    const void* listedBy = nullptr;

    static void VelocityDerivative(float time, FloatVector& state, FloatVector& output, void* body);
    static void PositionDerivative(float time, FloatVector& state, FloatVector& output, void* body);

private:
    void BuildIntegrators();
    void RebuildMatrices();

    Core::ObjectHandle<ODESolver> velocityIntegrator;
    Core::ObjectHandle<ODESolver> poseIntegrator;
    MassProperties massProperties;
    std::int32_t solverKind = SolverEuler;
    Forces forces;
    Math::Vector2D forceAccumulator;
    float torqueAccumulator = 0.0f;
    float* constraintAcceleration = nullptr;
    Math::Vector2D velocity;
    float angularVelocity = 0.0f;
    Math::Vector2D position;
    float orientation = 0.0f;
    Math::Matrix3x3 rotationMatrix;
    Math::Matrix3x3 worldMatrix;
    Math::Matrix3x3 inverseMatrix;
    Math::Vector2D worldCenterOfMass;
    RigidBodyCallback updateCallback = nullptr;
    RigidBodyCallback postCollisionCallback = nullptr;
    void* callbackData = nullptr;
};

} // namespace Physics2D
