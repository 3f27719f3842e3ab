#pragma once
// The physics world: rigid bodies by 1-based id over a static world body (id 0), joints, the
// frame's contacts and one constraint solver, stepped in two halves around collision detection.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Vector2D.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_RigidBody.h"

#include <cstdint>
#include <vector>

namespace Physics2D
{
class PhysicsEngine;

// Creates the frame's contacts (through AttachContact) inside the second half of a step.
using ContactListUpdateCallback = void (*)(PhysicsEngine* engine, void* data);

class PhysicsEngine : public Core::Object
{
    CORE_DECLARE_CLASS(PhysicsEngine)
public:
    using BodyVector = std::vector<Core::ObjectHandle<RigidBody>>;
    using JointList = std::vector<Core::ObjectHandle<Joint>>;
    using ContactList = std::vector<Core::ObjectHandle<Contact>>;

    PhysicsEngine();
    // Clears the process-wide static-body pointer when it names this engine's static body.
    ~PhysicsEngine() override;
    PhysicsEngine(const PhysicsEngine&) = delete;
    PhysicsEngine& operator=(const PhysicsEngine&) = delete;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // A missing static body, a bad free id or a listed joint without bodies fails the file.
    void Load(Core::File& file) override;

    // Bodies. Ids are 1-based; the most recently freed id is reused first. 0 for no body or one
    // listed already.
    std::int32_t RegisterRigidBody(const Core::ObjectHandle<RigidBody>& body);
    std::int32_t CloneRigidBodyById(std::int32_t id, void* callbackData);
    bool RemoveRigidBodyById(std::int32_t id);
    Core::ObjectHandle<RigidBody> GetRigidBodyHandle(std::int32_t id) const;
    // Read only: the bodies' listing marks follow every change made here.
    const BodyVector& GetRigidBodyVector() const { return bodies; }

    // Per id: false without effect when no body has the id.
    bool SetMassPropertiesValue(std::int32_t id, const MassProperties& value);
    bool GetMassPropertiesValue(std::int32_t id, MassProperties& value) const;
    bool SetRigidBodyPosition(std::int32_t id, const Math::Vector2D& value);
    bool GetRigidBodyPositionValue(std::int32_t id, Math::Vector2D& value) const;
    bool SetRigidBodyOrientationValue(std::int32_t id, float degrees);
    bool GetRigidBodyOrientationValue(std::int32_t id, float& degrees) const;
    // Velocities cross this interface in units of the world scale.
    bool SetRigidBodyVelocityValue(std::int32_t id, const Math::Vector2D& value);
    bool GetRigidBodyVelocityValue(std::int32_t id, Math::Vector2D& value) const;
    bool SetRigidBodyAngularVelocityValue(std::int32_t id, float degreesPerSecond);
    bool GetRigidBodyAngularVelocityValue(std::int32_t id, float& degreesPerSecond) const;
    bool GetRigidBodyCenterOfMassValue(std::int32_t id, Math::Vector2D& value) const;
    bool AttachRigidBodyForce(std::int32_t id, const Core::ObjectHandle<Force>& force, std::int32_t& index);
    bool DetachRigidBodyForce(std::int32_t id, std::int32_t index);
    bool DetachAllRigidBodyForces(std::int32_t id);

    // A side whose id names no body gets the static body; with both sides substituted the
    // constraint is refused (null) and the engine keeps no reference to it.
    Joint* AttachJoint(std::int32_t id1, std::int32_t id2, Joint* joint);
    void DetachJoint(Joint* joint);
    Contact* AttachContact(std::int32_t id1, std::int32_t id2, Contact* contact);
    void DetachContact(Contact* contact);

    // Forces, joints and the last frame's contacts, then integration of every body.
    void UpdateStep(float dt);
    // The frame's contacts from the callback, old ones carried over, depths removed by moving
    // the bodies directly.
    void PostCollisionUpdateStep(float dt);
    // Empties bodies, ids and every list; the static body, the solver, the callback and the
    // process-wide values stay.
    void ResetWorld();

    void SetAccuracyValue(std::uint32_t iterations);
    std::uint32_t GetAccuracyValue() const { return solver.GetIterations(); }
    void SetScaleValue(float scale);
    float GetScaleValue() const;
    float GetEpsilonValue() const;
    void SetMaximumSimulationStepValue(float step);
    float GetMaximumSimulationStepValue() const;
    float GetSimulationStepValue() const;
    float GetSimulationInverseStepValue() const;
    float GetPlusInfinityValue() const;
    float GetMinusInfinityValue() const;
    RigidBody* GetStaticBodyPtr() const { return staticBody.Get(); }
    void SetContactListUpdateCallback(ContactListUpdateCallback value) { callback = value; }
    ContactListUpdateCallback GetContactListUpdateCallback() const { return callback; }
    void SetContactListUpdateDataPtr(void* value) { callbackData = value; }
    void* GetContactListUpdateDataPtr() const { return callbackData; }

    const JointList& GetJoints() const { return joints; }
    const ContactList& GetContacts() const { return contacts; }
    const std::vector<Core::ObjectHandle<Joint>>& GetActiveConstraints() const { return active; }
    const BodyVector& GetStepBodies() const { return stepBodies; }
    const std::vector<std::int32_t>& GetFreeIds() const { return freeIds; }
    ConstraintSolver& GetSolver() { return solver; }
    std::int32_t GetMaximumCarriedContacts() const { return maximumCarried; }
    std::int32_t GetMaximumCarriedPerContact() const { return maximumCarriedPerContact; }

private:
    float SetStep(float dt);
    void CollectActiveConstraints(int mode);
    std::uint32_t CollectConstraintBodies();
    // A body's listing marks (RigidBody::listings): whether this engine lists it, in O(1) unless
    // another engine lists it as well; and the marks kept as this engine lists and lets go.
    bool Lists(RigidBody* body) const;
    void MarkListed(RigidBody* body) const;
    static void MarkUnlisted(RigidBody* body);
    void UnlistAll();
    void WireRows();
    void FillRows();
    void ClearStepAccelerations();
    bool IsInIsland(RigidBody* body) const;
    void AddToIsland(RigidBody* body);
    void AddActiveOnce(Joint* joint);

    ContactListUpdateCallback callback = nullptr;
    void* callbackData = nullptr;
    Core::ObjectHandle<RigidBody> staticBody;
    BodyVector bodies;
    std::vector<std::int32_t> freeIds;
    BodyVector stepBodies;
    JointList joints;
    ContactList contacts;
    ContactList oldContacts;
    std::vector<Core::ObjectHandle<Joint>> active;
    std::vector<RigidBody*> islandBodies;
    ContactList carriedContacts;
    ConstraintSolver solver;
    std::int32_t maximumCarried = 500;
    std::int32_t maximumCarriedPerContact = 25;
    // Marks of the current list pass on bodies (island) and joints (active list).
    std::uint64_t islandPass = 0;
};

} // namespace Physics2D
