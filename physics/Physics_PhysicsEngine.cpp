/*
 * Owns a 2D world of rigid bodies addressed by 1-based ids, the joints and contacts between them,
 * and a constraint solver. UpdateStep gathers every active joint and contact, wires their rows,
 * accumulates forces, solves and integrates each body. PostCollisionUpdateStep lets a callback
 * rebuild the contacts, carries over old ones that share a body, gathers only the island reached
 * from the contacts and moves bodies by the solver's accelerations times the step squared. Bodies
 * count the engines listing them, and per-pass numbers stand in for set lookups.
 */
#include "physics/Physics_PhysicsEngine.h"

#include "core/Core_File.h"
#include "physics/Physics_Globals.h"

#include <algorithm>
#include <limits>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(PhysicsEngine, "Physics2D::PhysicsEngine")

namespace
{
// Save writes it ahead of the object data, and Load reads it back first.
constexpr std::int32_t kSaveMarker = 245;

// Every list pass takes a fresh number, so a body's mark from an earlier pass never matches.
std::uint64_t g_pass = 0;

// Compares with whatever body is published process-wide at the time of the call.
bool IsStatic(const RigidBody* body)
{
    return body == GetStaticBody();
}
} // namespace

PhysicsEngine::PhysicsEngine()
{
    // Plus infinity is the largest finite float, not the IEEE infinity.
    SetPlusInfinity(std::numeric_limits<float>::max());
    // Zero mass and inertia mark the static body as immovable. It never gets an id, so UpdateStep
    // never integrates it, and it can stand in for missing bodies.
    staticBody = CORE_NEW RigidBody(MassProperties(0.0f, 0.0f, Math::Vector2D()), SolverEuler, nullptr, nullptr,
                                    nullptr);
    SetStaticBody(staticBody.Get());
}

PhysicsEngine::~PhysicsEngine()
{
    UnlistAll();
    // The global is cleared only while it still points at this engine's static body, so a body
    // published by another engine survives.
    if (GetStaticBody() == staticBody.Get())
        SetStaticBody(nullptr);
}

void PhysicsEngine::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "PhysicsEngine");
}

// ---- Bodies ----

std::int32_t PhysicsEngine::RegisterRigidBody(const Core::ObjectHandle<RigidBody>& body)
{
    // Listed twice, a body would live on under one id after its owner removed the other and
    // step with the owner's freed memory as its callback data.
    if (!body || Lists(body.Get()))
        return 0;
    body->UpdateMatrices(false);
    // A callback above may have listed it already.
    if (Lists(body.Get()))
        return 0;
    // Ids are 1-based slots in `bodies`, and freed ids are reused last-freed first. With three
    // bodies, after removing id 2 and then id 3, the next registration returns 3 and the one after
    // returns 2.
    if (freeIds.empty())
    {
        bodies.push_back(body);
        MarkListed(body.Get());
        return static_cast<std::int32_t>(bodies.size());
    }
    MarkListed(body.Get());
    const std::int32_t id = freeIds.back();
    bodies[static_cast<std::size_t>(id - 1)] = body;
    freeIds.pop_back();
    return id;
}

std::int32_t PhysicsEngine::CloneRigidBodyById(std::int32_t id, void* data)
{
    Core::ObjectHandle<RigidBody> source = GetRigidBodyHandle(id);
    if (!source)
        return 0;
    // The copy is built from the source body and `data` and gets its own new id; an unknown id
    // returns 0.
    return RegisterRigidBody(Core::ObjectHandle<RigidBody>(CORE_NEW RigidBody(*source, data)));
}

bool PhysicsEngine::RemoveRigidBodyById(std::int32_t id)
{
    Core::ObjectHandle<RigidBody> body = GetRigidBodyHandle(id);
    if (!body)
        return false;
    // The slot is emptied rather than erased, so the other ids keep their positions.
    bodies[static_cast<std::size_t>(id - 1)] = nullptr;
    MarkUnlisted(body.Get());
    // Joints on the removed body are re-pointed to the static body and re-attached. Body 1 is
    // checked first, and only one side is replaced.
    for (const auto& joint : joints)
    {
        if (joint->GetBody1() == body)
            joint->SetBody1(staticBody);
        else if (joint->GetBody2() == body)
            joint->SetBody2(staticBody);
        else
            continue;
        joint->Attach();
    }
    // Contacts that touch the body are dropped rather than re-pointed.
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                  [&](const Core::ObjectHandle<Contact>& contact) {
                                      return contact->GetBody1() == body || contact->GetBody2() == body;
                                  }),
                   contacts.end());
    freeIds.push_back(id);
    return true;
}

bool PhysicsEngine::Lists(RigidBody* body) const
{
    // `listings` counts the engines that list the body, and `listedBy` caches this engine when it
    // is known to be the only one, so the usual test costs no search.
    if (body->listings == 0)
        return false;
    if (body->listedBy == this)
        return true;
    // Listed by another engine too: only then is this engine's list searched.
    if (std::find(bodies.begin(), bodies.end(), body) == bodies.end())
        return false;
    // A lone listing found by the search is cached, so later tests skip the search.
    if (body->listings == 1)
        body->listedBy = this;
    return true;
}

void PhysicsEngine::MarkListed(RigidBody* body) const
{
    ++body->listings;
    // A second engine's listing clears the cache, because it can no longer name a single owner.
    body->listedBy = body->listings == 1 ? this : nullptr;
}

void PhysicsEngine::MarkUnlisted(RigidBody* body)
{
    --body->listings;
    // With one engine left the mark does not know which: its next test searches once.
    body->listedBy = nullptr;
}

void PhysicsEngine::UnlistAll()
{
    // Called before the bodies are dropped or replaced, so that every body's engine count stays
    // right.
    for (const auto& body : bodies)
        if (body)
            MarkUnlisted(body.Get());
}

Core::ObjectHandle<RigidBody> PhysicsEngine::GetRigidBodyHandle(std::int32_t id) const
{
    // Ids outside 1..size give an empty handle, and so does a removed id, whose slot was emptied.
    if (id <= 0 || static_cast<std::size_t>(id) > bodies.size())
        return Core::ObjectHandle<RigidBody>();
    return bodies[static_cast<std::size_t>(id - 1)];
}

// ---- Per-id operations ----

bool PhysicsEngine::SetMassPropertiesValue(std::int32_t id, const MassProperties& value)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    body->SetMassPropertiesValue(value);
    return true;
}

bool PhysicsEngine::GetMassPropertiesValue(std::int32_t id, MassProperties& value) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    value = body->GetMassPropertiesValue();
    return true;
}

bool PhysicsEngine::SetRigidBodyPosition(std::int32_t id, const Math::Vector2D& value)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    body->SetPositionValue(value);
    return true;
}

bool PhysicsEngine::GetRigidBodyPositionValue(std::int32_t id, Math::Vector2D& value) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    value = body->GetPositionValue();
    return true;
}

bool PhysicsEngine::SetRigidBodyOrientationValue(std::int32_t id, float degrees)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    body->SetOrientationValue(degrees);
    return true;
}

bool PhysicsEngine::GetRigidBodyOrientationValue(std::int32_t id, float& degrees) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    degrees = body->GetOrientationValue();
    return true;
}

bool PhysicsEngine::SetRigidBodyVelocityValue(std::int32_t id, const Math::Vector2D& value)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    // Velocities are stored multiplied by the world scale and read back divided by it: with scale
    // 2, setting (1, 3) stores (2, 6) and reading returns (1, 3). SetScaleValue refuses a zero
    // scale.
    const float scale = GetWorldScale();
    body->SetVelocityValue(Math::Vector2D(value.x * scale, value.y * scale));
    return true;
}

bool PhysicsEngine::GetRigidBodyVelocityValue(std::int32_t id, Math::Vector2D& value) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    const float scale = GetWorldScale();
    value = Math::Vector2D(body->GetVelocityValue().x / scale, body->GetVelocityValue().y / scale);
    return true;
}

bool PhysicsEngine::SetRigidBodyAngularVelocityValue(std::int32_t id, float degreesPerSecond)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    body->SetAngularVelocityValue(degreesPerSecond);
    return true;
}

bool PhysicsEngine::GetRigidBodyAngularVelocityValue(std::int32_t id, float& degreesPerSecond) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    degreesPerSecond = body->GetAngularVelocityValue();
    return true;
}

bool PhysicsEngine::GetRigidBodyCenterOfMassValue(std::int32_t id, Math::Vector2D& value) const
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    value = body->GetCenterOfMassValue();
    return true;
}

bool PhysicsEngine::AttachRigidBodyForce(std::int32_t id, const Core::ObjectHandle<Force>& force,
                                         std::int32_t& index)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    if (!body)
        return false;
    index = body->AttachForce(force);
    return true;
}

bool PhysicsEngine::DetachRigidBodyForce(std::int32_t id, std::int32_t index)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    // Returns false for an unknown id and also when the body's own detach returns false.
    return body && body->DetachForce(index);
}

bool PhysicsEngine::DetachAllRigidBodyForces(std::int32_t id)
{
    RigidBody* body = GetRigidBodyHandle(id).Get();
    return body && body->DetachAllForces();
}

// ---- Joints and contacts ----

Joint* PhysicsEngine::AttachJoint(std::int32_t id1, std::int32_t id2, Joint* joint)
{
    if (!joint)
        return nullptr;
    Core::ObjectHandle<RigidBody> body1 = GetRigidBodyHandle(id1);
    Core::ObjectHandle<RigidBody> body2 = GetRigidBodyHandle(id2);
    // An id that names no body is replaced by the static body. If both ids are missing, the joint
    // keeps the static body on both sides, is not listed, and nullptr is returned.
    const bool substituted1 = !body1;
    const bool substituted2 = !body2;
    joint->SetBody1(substituted1 ? staticBody : body1);
    joint->SetBody2(substituted2 ? staticBody : body2);
    if (substituted1 && substituted2)
        return nullptr;
    joint->GetBody1Ptr()->UpdateMatrices(false);
    joint->GetBody2Ptr()->UpdateMatrices(false);
    joint->Attach();
    joints.emplace_back(joint);
    return joint;
}

void PhysicsEngine::DetachJoint(Joint* joint)
{
    // Removes only the first occurrence of the joint.
    auto found = std::find(joints.begin(), joints.end(), joint);
    if (found != joints.end())
        joints.erase(found);
}

Contact* PhysicsEngine::AttachContact(std::int32_t id1, std::int32_t id2, Contact* contact)
{
    if (!contact)
        return nullptr;
    Core::ObjectHandle<RigidBody> body1 = GetRigidBodyHandle(id1);
    Core::ObjectHandle<RigidBody> body2 = GetRigidBodyHandle(id2);
    const bool substituted1 = !body1;
    const bool substituted2 = !body2;
    contact->SetBody1(substituted1 ? staticBody : body1);
    contact->SetBody2(substituted2 ? staticBody : body2);
    // A side replaced by the static body gets a zero reference position.
    if (substituted1)
        contact->SetReferencePosition1(Math::Vector2D());
    if (substituted2)
        contact->SetReferencePosition2(Math::Vector2D());
    if (substituted1 && substituted2)
        return nullptr;
    contact->Attach();
    contacts.emplace_back(contact);
    return contact;
}

void PhysicsEngine::DetachContact(Contact* contact)
{
    // Removes every occurrence of the contact, unlike DetachJoint.
    contacts.erase(std::remove(contacts.begin(), contacts.end(), contact), contacts.end());
}

// ---- Stepping ----

float PhysicsEngine::SetStep(float dt)
{
    // The step is dt clamped to the maximum: dt 0.05 with maximum 0.02 gives step 0.02 and inverse
    // 50.
    float step = dt;
    if (GetMaximumSimulationStep() < step)
        step = GetMaximumSimulationStep();
    SetSimulationStep(step);
    // A zero dt gives an inverse of 0 instead of a division by zero.
    SetSimulationInverseStep(dt == 0.0f ? 0.0f : 1.0f / step);
    return step;
}

bool PhysicsEngine::IsInIsland(RigidBody* body) const
{
    // A body is in the island only if its mark equals the current island pass; older marks never
    // match because every pass takes a new number.
    return body->collectPass == islandPass;
}

void PhysicsEngine::AddToIsland(RigidBody* body)
{
    body->collectPass = islandPass;
    islandBodies.push_back(body);
}

void PhysicsEngine::AddActiveOnce(Joint* joint)
{
    // The walk restarts from the first joint whenever a body joins, so joints are visited more
    // than once; the pass mark keeps each joint in `active` only once.
    if (joint->activePass == islandPass)
        return;
    joint->activePass = islandPass;
    active.emplace_back(joint);
}

void PhysicsEngine::CollectActiveConstraints(int mode)
{
    active.clear();
    // Mode 0 takes every active joint and contact, without building an island.
    if (mode == 0)
    {
        for (const auto& joint : joints)
            if (joint->GetActiveFlag())
                active.push_back(joint);
        for (const auto& contact : contacts)
            if (contact->GetActiveFlag())
                active.emplace_back(contact.Get());
        return;
    }

    islandBodies.clear();
    // A fresh global number replaces clearing the marks of every body.
    islandPass = ++g_pass;
    for (const auto& contact : contacts)
    {
        if (!contact->GetActiveFlag())
            continue;
        // The static body joins the island like any other body, so active joints anchored to it
        // are gathered too, along with their other bodies.
        for (RigidBody* body : {contact->GetBody1Ptr(), contact->GetBody2Ptr()})
            if (body && !IsInIsland(body))
                AddToIsland(body);
        active.emplace_back(contact.Get());
    }
    // Grow the island through the joints, starting the walk again whenever a body joins.
    std::size_t j = 0;
    while (j < joints.size())
    {
        Joint* joint = joints[j].Get();
        RigidBody* b1 = joint->GetBody1Ptr();
        RigidBody* b2 = joint->GetBody2Ptr();
        bool restart = false;
        // The island's marks answer what a search of its bodies would: a joint touching it is
        // listed, and brings in its other body.
        if (joint->GetActiveFlag() && b1 && b2)
        {
            const bool in1 = IsInIsland(b1);
            const bool in2 = IsInIsland(b2);
            if (in1 || in2)
            {
                AddActiveOnce(joint);
                if (!in1 || !in2)
                {
                    AddToIsland(in1 ? b2 : b1);
                    restart = true;
                }
            }
        }
        // A newly joined body can link joints already passed over, so the scan starts again at the
        // first joint.
        j = restart ? 0 : j + 1;
    }
}

std::uint32_t PhysicsEngine::CollectConstraintBodies()
{
    stepBodies.clear();
    // Both this and the island walk use `collectPass`; the fresh number also retires the island
    // marks.
    const std::uint64_t pass = ++g_pass;
    for (const auto& constraint : active)
        for (const Core::ObjectHandle<RigidBody>* body : {&constraint->GetBody1(), &constraint->GetBody2()})
        {
            RigidBody* b = body->Get();
            if (!b || b->collectPass == pass)
                continue;
            b->collectPass = pass;
            // `collectIndex` is the body's slot in `stepBodies` and picks its three solver
            // accelerations: the third body collected gets index 2, which is entries 6 to 8.
            b->collectIndex = static_cast<std::uint32_t>(stepBodies.size());
            stepBodies.push_back(*body);
        }
    return static_cast<std::uint32_t>(stepBodies.size());
}

// Row wiring steps 1 to 3.
void PhysicsEngine::WireRows()
{
    const std::uint32_t bodyCount = CollectConstraintBodies();
    std::uint32_t rows = 0;
    for (const auto& constraint : active)
    {
        // PrepareRows must run first, because it sets the active row count that sizes the solver.
        constraint->PrepareRows();
        rows += constraint->GetActiveRowCount();
    }
    solver.Allocate(rows, bodyCount);
    // Row bases are running sums of the active counts: counts 3, 1 and 2 give bases 0, 3 and 4 and
    // a total of 6 rows.
    std::uint32_t base = 0;
    for (const auto& constraint : active)
    {
        AssignRowBodies(solver, *constraint, base);
        base += constraint->GetActiveRowCount();
    }
}

// Row wiring steps 4 and 5.
void PhysicsEngine::FillRows()
{
    // FillRows must walk `active` in the same order as WireRows, or the rows would be filled at
    // the wrong bases.
    std::uint32_t base = 0;
    for (const auto& constraint : active)
    {
        FillConstraintRows(solver, *constraint, base);
        base += constraint->GetActiveRowCount();
    }
    float* accelerations = solver.GetAccelerations();
    for (std::size_t k = 0; k < stepBodies.size(); ++k)
        if (stepBodies[k])
            stepBodies[k]->SetConstraintAcceleration(accelerations + 3 * k);
}

void PhysicsEngine::ClearStepAccelerations()
{
    for (const auto& body : stepBodies)
        if (body)
            body->SetConstraintAcceleration(nullptr);
    // The acceleration pointers point into solver storage. The static body is cleared separately,
    // since it may have been wired through a constraint.
    staticBody->SetConstraintAcceleration(nullptr);
}

void PhysicsEngine::UpdateStep(float dt)
{
    dt = SetStep(dt);
    // The full step uses mode 0: every active constraint, with no island.
    CollectActiveConstraints(0);
    WireRows();
    for (const auto& body : bodies)
        if (body)
            body->AccumulateForces(dt);
    FillRows();
    solver.Solve();
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        // A callback may change the vector: hold the body while it integrates.
        Core::ObjectHandle<RigidBody> body = bodies[i];
        if (!body)
            continue;
        body->Integrate(dt);
        // The pointer into solver memory is dropped as soon as the body has integrated.
        body->SetConstraintAcceleration(nullptr);
    }
    // This also covers step bodies that hold no id here, such as the static body.
    ClearStepAccelerations();
    stepBodies.clear();
}

void PhysicsEngine::PostCollisionUpdateStep(float dt)
{
    SetStep(dt);
    solver.SetPostCollisionMode(true);
    // The old contacts are set aside, and the callback is the only source of new ones. With no new
    // contacts nothing carries over, and the list ends empty.
    oldContacts.swap(contacts);
    contacts.clear();
    if (callback)
        callback(this, callbackData);

    // Carry old contacts over that share a non-static body, side for side, with a new one.
    carriedContacts.clear();
    std::int32_t total = 0;
    for (std::size_t n = 0; n < contacts.size() && total < maximumCarried; ++n)
    {
        const RigidBody* body1 = contacts[n]->GetBody1Ptr();
        const RigidBody* body2 = contacts[n]->GetBody2Ptr();
        // Static sides never match, so sharing only the static body does not carry a contact over.
        const bool match1 = !IsStatic(body1);
        const bool match2 = !IsStatic(body2);
        std::int32_t carried = 0;
        for (std::size_t o = 0; o < oldContacts.size() && carried < maximumCarriedPerContact; ++o)
        {
            Contact* old = oldContacts[o].Get();
            if (!old)
                continue; // carried already
            // An old contact carries over if its body 1 equals the new contact's body 1 or its
            // body 2 equals its body 2. Swapped sides do not match. The total cap is checked only
            // before each new contact.
            if (!((match1 && old->GetBody1Ptr() == body1) || (match2 && old->GetBody2Ptr() == body2)))
                continue;
            old->Attach();
            carriedContacts.push_back(oldContacts[o]);
            // Emptied so that a later new contact cannot carry it a second time.
            oldContacts[o] = nullptr;
            ++carried;
            ++total;
        }
    }
    contacts.insert(contacts.end(), carriedContacts.begin(), carriedContacts.end());
    carriedContacts.clear();
    oldContacts.clear();

    // Mode 1 limits the solve to the island reached from the contacts.
    CollectActiveConstraints(1);
    WireRows();
    for (const auto& body : bodies)
        if (body)
            body->ClearAccumulators();
    FillRows();
    solver.Solve();

    const float step = GetSimulationStep();
    // Positions move by h² times the acceleration: with step 0.01 and a[0] = 50, x moves by 0.005.
    const float h2 = step * step;
    // By index with the body held: a post-collision callback may reach back into the engine.
    for (std::size_t k = 0; k < stepBodies.size(); ++k)
    {
        Core::ObjectHandle<RigidBody> body = stepBodies[k];
        if (!body || !body->GetConstraintAcceleration())
            continue;
        const float* a = body->GetConstraintAcceleration();
        Math::Vector2D& position = body->PositionField();
        position.x += h2 * a[0];
        position.y += h2 * a[1];
        body->OrientationField() += h2 * a[2];
        body->UpdateMatrices(true);
        body->SetConstraintAcceleration(nullptr);
    }
    ClearStepAccelerations();

    for (std::size_t i = 0; i < contacts.size(); ++i)
    {
        Core::ObjectHandle<Contact> contact = contacts[i];
        // Each contact is re-attached, and its depth is recomputed from the moved bodies.
        contact->Attach();
        contact->SetDepth(contact->RecomputeDepth());
    }
    solver.SetPostCollisionMode(false);
}

void PhysicsEngine::ResetWorld()
{
    // Runs while `stepBodies` still holds the bodies whose pointers must be dropped.
    ClearStepAccelerations();
    // Lowers the engine counts before the handles are released.
    UnlistAll();
    bodies.clear();
    freeIds.clear();
    stepBodies.clear();
    joints.clear();
    contacts.clear();
    oldContacts.clear();
    islandBodies.clear();
    carriedContacts.clear();
    active.clear();
}

// ---- Settings ----

void PhysicsEngine::SetAccuracyValue(std::uint32_t iterations)
{
    // Fewer than 10 iterations are raised to 10: 3 becomes 10, and 25 stays 25.
    solver.SetIterations(iterations < 10 ? 10 : iterations);
}

void PhysicsEngine::SetScaleValue(float scale)
{
    // A zero scale is ignored, which keeps the velocity getters from dividing by zero.
    if (scale != 0.0f)
        SetWorldScale(scale);
}

float PhysicsEngine::GetScaleValue() const { return GetWorldScale(); }
float PhysicsEngine::GetEpsilonValue() const { return GetEpsilon(); }

void PhysicsEngine::SetMaximumSimulationStepValue(float step)
{
    // A non-positive maximum is ignored, which keeps SetStep's clamp positive.
    if (step > 0.0f)
        SetMaximumSimulationStep(step);
}

float PhysicsEngine::GetMaximumSimulationStepValue() const { return GetMaximumSimulationStep(); }
float PhysicsEngine::GetSimulationStepValue() const { return GetSimulationStep(); }
float PhysicsEngine::GetSimulationInverseStepValue() const { return GetSimulationInverseStep(); }
float PhysicsEngine::GetPlusInfinityValue() const { return GetPlusInfinity(); }
float PhysicsEngine::GetMinusInfinityValue() const { return GetMinusInfinity(); }

// ---- Save and load ----

void PhysicsEngine::Save(Core::File& file)
{
    Core::WriteInt32(file, kSaveMarker);
    Core::Object::Save(file);
    Core::WriteHandle(file, staticBody);
    Core::WriteUInt32(file, static_cast<std::uint32_t>(freeIds.size()));
    // The free-id stack is written from top to bottom.
    for (auto id = freeIds.rbegin(); id != freeIds.rend(); ++id)
        Core::WriteInt32(file, *id);
    Core::WriteHandleVector(file, bodies);
    Core::WriteHandleVector(file, stepBodies);
    Core::WriteHandleVector(file, joints);
    solver.Save(file);
    Core::WriteInt32(file, maximumCarried);
    Core::WriteInt32(file, maximumCarriedPerContact);
    Core::WriteFloat(file, GetPlusInfinity());
    Core::WriteFloat(file, GetSimulationStep());
    Core::WriteFloat(file, GetSimulationInverseStep());
    Core::WriteFloat(file, GetMaximumSimulationStep());
    Core::WriteFloat(file, GetWorldScale());
    Core::WriteFloat(file, GetEpsilon());
}

void PhysicsEngine::Load(Core::File& file)
{
    std::int32_t marker = 0;
    Core::ReadInt32(file, marker);
    Core::Object::Load(file);
    Core::ObjectHandle<RigidBody> loadedStatic;
    Core::ReadHandle(file, loadedStatic);
    // If the read fails this early, the engine is left unchanged.
    if (file.HasFailed())
        return;
    if (!loadedStatic)
    {
        file.MarkFailed();
        return;
    }
    // The static body is replaced and published before the rest is read, so it stays even if a
    // later check fails the file.
    if (GetStaticBody() == staticBody.Get())
        SetStaticBody(nullptr);
    staticBody = loadedStatic;
    SetStaticBody(staticBody.Get());

    std::int32_t freeCount = 0;
    Core::ReadInt32(file, freeCount);
    // A count that the remaining bytes cannot hold fails before any allocation is made.
    if (file.HasFailed() || !file.CheckLength(freeCount, 4))
        return;
    std::vector<std::int32_t> loadedIds(static_cast<std::size_t>(freeCount));
    for (std::int32_t& id : loadedIds)
        Core::ReadInt32(file, id);
    BodyVector loadedBodies;
    Core::ReadHandleVector(file, loadedBodies);
    BodyVector loadedStepBodies;
    Core::ReadHandleVector(file, loadedStepBodies);
    JointList loadedJoints;
    Core::ReadHandleVector(file, loadedJoints);
    if (file.HasFailed())
        return;

    // Each body is listed once (see RegisterRigidBody); each free id names a distinct empty
    // element; every listed joint has both bodies.
    std::vector<const RigidBody*> distinct;
    for (const auto& body : loadedBodies)
        if (body)
            distinct.push_back(body.Get());
    // After sorting, any body listed twice shows up as adjacent equal pointers.
    std::sort(distinct.begin(), distinct.end());
    if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end())
    {
        file.MarkFailed();
        return;
    }
    // Each free id must name an empty slot that no other free id already names.
    std::vector<bool> listed(loadedBodies.size(), false);
    for (std::int32_t id : loadedIds)
    {
        if (id <= 0 || static_cast<std::size_t>(id) > loadedBodies.size() ||
            loadedBodies[static_cast<std::size_t>(id - 1)] || listed[static_cast<std::size_t>(id - 1)])
        {
            file.MarkFailed();
            return;
        }
        listed[static_cast<std::size_t>(id - 1)] = true;
    }
    for (const auto& joint : loadedJoints)
        if (!joint || !joint->GetBody1Ptr() || !joint->GetBody2Ptr())
        {
            file.MarkFailed();
            return;
        }

    // Everything after the handle vectors is read before the engine commits any of it.
    solver.Load(file);
    std::int32_t carried = maximumCarried;
    std::int32_t perContact = maximumCarriedPerContact;
    Core::ReadInt32(file, carried);
    Core::ReadInt32(file, perContact);
    // The order matches Save: infinity, step, inverse step, maximum step, scale, epsilon.
    float values[6] = {GetPlusInfinity(),         GetSimulationStep(), GetSimulationInverseStep(),
                       GetMaximumSimulationStep(), GetWorldScale(),     GetEpsilon()};
    for (float& value : values)
        Core::ReadFloat(file, value);
    if (file.HasFailed())
        return;

    // Pushed in the order read: the id at the bottom of the saved stack ends up on top.
    freeIds.insert(freeIds.end(), loadedIds.begin(), loadedIds.end());
    // The old bodies are unlisted before being replaced, and the loaded ones are then counted for
    // this engine.
    UnlistAll();
    bodies = std::move(loadedBodies);
    for (const auto& body : bodies)
        if (body)
            MarkListed(body.Get());
    stepBodies.insert(stepBodies.end(), loadedStepBodies.begin(), loadedStepBodies.end());
    joints.insert(joints.end(), loadedJoints.begin(), loadedJoints.end());
    maximumCarried = carried;
    maximumCarriedPerContact = perContact;
    SetPlusInfinity(values[0]);
    SetSimulationStep(values[1]);
    SetSimulationInverseStep(values[2]);
    SetMaximumSimulationStep(values[3]);
    SetWorldScale(values[4]);
    SetEpsilon(values[5]);
}

} // namespace Physics2D
