/*
 * Tests PhysicsEngine: the static body it installs, id handing and reuse, how bodies are listed
 * across engines, per-id accessors, step clamping, attaching joints and contacts, and removing
 * bodies. It also tests simulation results, contact carry-over, island building, save and load,
 * and corrupt saves. The fixture installs AttachScripted as the contact-list callback, fed from
 * the scripted vector, so each PostCollisionUpdateStep attaches the contacts a test queued. Frame
 * runs UpdateStep and then PostCollisionUpdateStep, one frame of the engine's two halves. TearDown
 * drops the engine before resetting the globals, because the engine's destruction clears the
 * global static body.
 */
#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_PhysicsEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

// Inertia defaults to 0 here, and the centre of mass sits at the body origin.
Core::ObjectHandle<RigidBody> MakeBody(Vector2D position, float mass = 1.0f, float inertia = 0.0f)
{
    Core::ObjectHandle<RigidBody> body(
        new RigidBody(MassProperties(mass, inertia, Vector2D()), SolverEuler, nullptr, nullptr, nullptr));
    body->SetPositionValue(position);
    return body;
}

// Contacts the test callback attaches in the second half: (id1, id2, contact).
struct ScriptedContact
{
    std::int32_t id1;
    std::int32_t id2;
    std::function<Contact*()> make;
};

// Each contact is made, attached between the queued ids, and its local handle released; a contact
// the engine accepts lives on through the engine's own list.
void AttachScripted(PhysicsEngine* engine, void* data)
{
    for (const ScriptedContact& c : *static_cast<std::vector<ScriptedContact>*>(data))
    {
        Core::ObjectHandle<Contact> contact(c.make());
        engine->AttachContact(c.id1, c.id2, contact.Get());
    }
}

class PhysicsEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetGlobalValues();
        engine = new PhysicsEngine();
        engine->SetContactListUpdateCallback(&AttachScripted);
        engine->SetContactListUpdateDataPtr(&scripted);
    }
    void TearDown() override
    {
        engine = nullptr;
        ResetGlobalValues();
    }

    void Frame(float dt = 1.0f / 60.0f)
    {
        engine->UpdateStep(dt);
        engine->PostCollisionUpdateStep(dt);
    }

    // The contact point sits half a unit below the reference point, with a normal pointing up and
    // a zero second reference position.
    static Contact* Ground(float depth, float restitution = 0.0f, Vector2D reference = Vector2D(0, 1))
    {
        return new Contact(Vector2D(reference.x, reference.y - 0.5f), Vector2D(0, 1), reference, Vector2D(), depth,
                           restitution, 0.5f, false);
    }

    std::vector<ScriptedContact> scripted;
    Core::ObjectHandle<PhysicsEngine> engine;
};

TEST_F(PhysicsEngineTest, ConstructionSetsTheStaticBodyAndDefaults)
{
    // Constructing an engine sets it as the global static body, with zero inverse mass.
    EXPECT_EQ(GetStaticBody(), engine->GetStaticBodyPtr());
    EXPECT_EQ(engine->GetStaticBodyPtr()->GetMassPropertiesValue().GetInverseMassValue(), 0.0f);
    EXPECT_EQ(engine->GetAccuracyValue(), 75u);
    EXPECT_EQ(engine->GetMaximumCarriedContacts(), 500);
    EXPECT_EQ(engine->GetMaximumCarriedPerContact(), 25);
    // Both infinities are the largest finite float, with opposite signs.
    EXPECT_EQ(engine->GetPlusInfinityValue(), 3.4028235e38f);
    EXPECT_EQ(engine->GetMinusInfinityValue(), -3.4028235e38f);
    EXPECT_STREQ(engine->GetClassName(), "Physics2D::PhysicsEngine");
    RigidBody* world = engine->GetStaticBodyPtr();
    // Releasing the engine clears the global static body rather than leaving it dangling.
    engine = nullptr;
    EXPECT_NE(GetStaticBody(), world);
    EXPECT_EQ(GetStaticBody(), nullptr);
}

// Ids start at 1, and 0 is the refusal value. A null handle is refused, and so is a body this
// engine already lists, which is why the update callback runs only on the first registration.
// After removing 2 and then 3, new bodies receive 3, then 2, then a fresh 4. Ids 0 and -1, the
// already-freed 2, and the never-issued 4 all fail to remove. ResetWorld empties the list and
// makes ids start again at 1.
TEST_F(PhysicsEngineTest, IdsAreReusedMostRecentlyFreedFirstAndRestartAfterReset)
{
    int updates = 0;
    Core::ObjectHandle<RigidBody> counted(new RigidBody(
        MassProperties(1, 0, Vector2D()), SolverEuler, [](RigidBody*, void* data) { ++*static_cast<int*>(data); },
        nullptr, &updates));
    EXPECT_EQ(engine->RegisterRigidBody(counted), 1);
    EXPECT_EQ(updates, 1); // registering runs the update callback at once
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 2);
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 3);
    EXPECT_EQ(engine->RegisterRigidBody(Core::ObjectHandle<RigidBody>()), 0);
    // A body is listed once.
    EXPECT_EQ(engine->RegisterRigidBody(counted), 0);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(engine->RemoveRigidBodyById(2));
    EXPECT_TRUE(engine->RemoveRigidBodyById(3));
    for (std::int32_t id : {0, 2, 4, -1})
        EXPECT_FALSE(engine->RemoveRigidBodyById(id)) << id;
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 3);
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 2);
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 4);
    EXPECT_EQ(engine->GetRigidBodyVector().size(), 4u);

    engine->ResetWorld();
    EXPECT_TRUE(engine->GetRigidBodyVector().empty());
    EXPECT_EQ(engine->RegisterRigidBody(MakeBody({})), 1);
}

// Each engine lists a body once, however the body came and went: registered, removed, reset,
// loaded, or listed by a second engine as well (the engines' marks on the body say which).
TEST_F(PhysicsEngineTest, EachEngineListsABodyOnceThroughEveryWayItIsListedAndLetGo)
{
    // The body keeps a count of the engines that list it, so that each engine can tell whether it
    // already lists the body.
    Core::ObjectHandle<PhysicsEngine> second(new PhysicsEngine());
    Core::ObjectHandle<RigidBody> body = MakeBody({});
    EXPECT_EQ(engine->RegisterRigidBody(body), 1);
    EXPECT_EQ(second->RegisterRigidBody(body), 1);
    EXPECT_EQ(engine->RegisterRigidBody(body), 0);
    EXPECT_EQ(second->RegisterRigidBody(body), 0);
    EXPECT_TRUE(engine->RemoveRigidBodyById(1));
    // The second engine still lists the body after the first removes it, so it refuses it again,
    // while the first can take it back under id 1.
    EXPECT_EQ(second->RegisterRigidBody(body), 0);
    EXPECT_EQ(engine->RegisterRigidBody(body), 1);
    EXPECT_EQ(engine->RegisterRigidBody(body), 0);
    second->ResetWorld();
    EXPECT_EQ(engine->RegisterRigidBody(body), 0);
    EXPECT_EQ(second->RegisterRigidBody(body), 1);
    // Releasing the second engine lets go of its listing as well.
    second = nullptr;
    EXPECT_EQ(engine->RegisterRigidBody(body), 0);
    engine->ResetWorld();
    EXPECT_EQ(engine->RegisterRigidBody(body), 1);
    // After ResetWorld and one re-registration, exactly one engine lists the body.
    EXPECT_EQ(body->listings, 1);

    // A loaded world lists its own bodies; the world it replaced lets go of its.
    Core::ObjectHandle<RigidBody> other = MakeBody({});
    EXPECT_EQ(engine->RegisterRigidBody(other), 2);
    Core::ObjectHandle<PhysicsEngine> loaded;
    {
        Core::MemoryFile file;
        file.WriteObject(engine.Get());
        loaded = file.ReadObjectAs<PhysicsEngine>();
        ASSERT_FALSE(file.HasFailed());
    }
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetRigidBodyVector().size(), 2u);
    for (const auto& listed : loaded->GetRigidBodyVector())
    {
        ASSERT_NE(listed, nullptr);
        // Each loaded body is already listed by the loaded engine, and it is listed nowhere else.
        EXPECT_EQ(loaded->RegisterRigidBody(listed), 0);
        EXPECT_EQ(listed->listings, 1);
    }
    // Ids 1 and 2 are taken by the loaded bodies, so the old body gets 3 there.
    EXPECT_EQ(loaded->RegisterRigidBody(body), 3);
    loaded = nullptr;
    // Releasing the loaded engine removes its listing, leaving only the first engine's.
    EXPECT_EQ(body->listings, 1);
    EXPECT_EQ(engine->RegisterRigidBody(body), 0);
}

TEST_F(PhysicsEngineTest, OperationsOnMissingIdsDoNothing)
{
    engine->RegisterRigidBody(MakeBody({}));
    engine->RegisterRigidBody(MakeBody({}));
    // Id 2 is now freed, 0 never names a body, and 3 was never issued.
    engine->RemoveRigidBodyById(2);
    for (std::int32_t id : {0, 2, 3})
    {
        MassProperties mass;
        Vector2D v;
        float f = 0;
        std::int32_t index = 0;
        EXPECT_FALSE(engine->GetRigidBodyHandle(id)) << id;
        EXPECT_FALSE(engine->SetMassPropertiesValue(id, MassProperties(1, 1, Vector2D())));
        EXPECT_FALSE(engine->GetMassPropertiesValue(id, mass));
        EXPECT_FALSE(engine->SetRigidBodyPosition(id, Vector2D(1, 1)));
        EXPECT_FALSE(engine->GetRigidBodyPositionValue(id, v));
        EXPECT_FALSE(engine->SetRigidBodyOrientationValue(id, 1));
        EXPECT_FALSE(engine->GetRigidBodyOrientationValue(id, f));
        EXPECT_FALSE(engine->SetRigidBodyVelocityValue(id, Vector2D(1, 1)));
        EXPECT_FALSE(engine->GetRigidBodyVelocityValue(id, v));
        EXPECT_FALSE(engine->SetRigidBodyAngularVelocityValue(id, 1));
        EXPECT_FALSE(engine->GetRigidBodyAngularVelocityValue(id, f));
        EXPECT_FALSE(engine->GetRigidBodyCenterOfMassValue(id, v));
        EXPECT_FALSE(engine->AttachRigidBodyForce(id, Core::ObjectHandle<Force>(new ConstantForce()), index));
        EXPECT_FALSE(engine->DetachRigidBodyForce(id, 0));
        EXPECT_FALSE(engine->DetachAllRigidBodyForces(id));
        // Cloning a missing id yields 0, the refusal id.
        EXPECT_EQ(engine->CloneRigidBodyById(id, nullptr), 0);
    }
    // Id 0 never reaches the static body, so it stays at the origin.
    EXPECT_EQ(engine->GetStaticBodyPtr()->GetPositionValue(), Vector2D());
}

// With scale 15, linear velocities are multiplied by the scale when set through an id and divided
// back when read. Angular velocity is not scaled, and orientation is in degrees. The clone
// receives the next id and the new callback data, and it copies the position.
TEST_F(PhysicsEngineTest, PerIdOperationsScaleVelocitiesAndUseDegrees)
{
    engine->SetScaleValue(15.0f);
    const std::int32_t id = engine->RegisterRigidBody(MakeBody({}));
    ASSERT_TRUE(engine->SetRigidBodyVelocityValue(id, Vector2D(1, 0)));
    EXPECT_EQ(engine->GetRigidBodyHandle(id)->GetVelocityValue(), Vector2D(15, 0));
    Vector2D v;
    ASSERT_TRUE(engine->GetRigidBodyVelocityValue(id, v));
    EXPECT_EQ(v, Vector2D(1, 0));
    ASSERT_TRUE(engine->SetRigidBodyAngularVelocityValue(id, 90.0f));
    float w = 0;
    engine->GetRigidBodyAngularVelocityValue(id, w);
    EXPECT_FLOAT_EQ(w, 90.0f); // not scaled
    engine->SetRigidBodyOrientationValue(id, 45.0f);
    float degrees = 0;
    engine->GetRigidBodyOrientationValue(id, degrees);
    EXPECT_FLOAT_EQ(degrees, 45.0f);
    engine->SetRigidBodyPosition(id, Vector2D(3, 4));
    Vector2D centre;
    engine->GetRigidBodyCenterOfMassValue(id, centre);
    // Setting the position moves the centre of mass with it, because the offset is zero.
    EXPECT_EQ(centre, Vector2D(3, 4));
    std::int32_t index = -1;
    ASSERT_TRUE(engine->AttachRigidBodyForce(id, Core::ObjectHandle<Force>(new GravityForce()), index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(engine->DetachRigidBodyForce(id, 0));
    // The force at index 0 is gone, so a second detach fails, while detaching all forces succeeds
    // even with none left.
    EXPECT_FALSE(engine->DetachRigidBodyForce(id, 0));
    EXPECT_TRUE(engine->DetachAllRigidBodyForces(id));

    int data = 0;
    const std::int32_t clone = engine->CloneRigidBodyById(id, &data);
    EXPECT_EQ(clone, 2);
    EXPECT_EQ(engine->GetRigidBodyHandle(clone)->GetCallbackData(), &data);
    EXPECT_EQ(engine->GetRigidBodyHandle(clone)->GetPositionValue(), Vector2D(3, 4));
}

TEST_F(PhysicsEngineTest, StepClampAndSettings)
{
    struct Case
    {
        float dt;
        float step;
        float inverse;
    };
    // A dt of 0.05 is clamped to the 0.02 maximum, giving an inverse of 50. A dt of 0.01 is kept,
    // giving 100. A dt of 0 gives a step of 0 and an inverse of 0, not a division by zero.
    for (const Case& c : {Case{0.05f, 0.02f, 50.0f}, Case{0.01f, 0.01f, 100.0f}, Case{0.0f, 0.0f, 0.0f}})
    {
        const std::int32_t id = engine->RegisterRigidBody(MakeBody({}));
        engine->SetRigidBodyVelocityValue(id, Vector2D(1, 0));
        engine->UpdateStep(c.dt);
        EXPECT_EQ(engine->GetSimulationStepValue(), c.step);
        EXPECT_EQ(engine->GetSimulationInverseStepValue(), c.inverse);
        // At velocity 1, one step moves the body by exactly the clamped step.
        EXPECT_EQ(engine->GetRigidBodyHandle(id)->GetPositionValue().x, c.step);
        engine->PostCollisionUpdateStep(c.dt);
        // The post-collision half leaves the inverse step as UpdateStep set it.
        EXPECT_EQ(engine->GetSimulationInverseStepValue(), c.inverse);
        engine->ResetWorld();
    }
    // Accuracy has a floor of 10, so 5 becomes 10.
    engine->SetAccuracyValue(5);
    EXPECT_EQ(engine->GetAccuracyValue(), 10u);
    engine->SetAccuracyValue(150);
    EXPECT_EQ(engine->GetAccuracyValue(), 150u);
    engine->SetScaleValue(15.0f);
    // A scale of 0 is ignored, and so are maximum steps of 0 and -1, which leave the default 0.02.
    engine->SetScaleValue(0.0f);
    EXPECT_EQ(engine->GetScaleValue(), 15.0f);
    engine->SetMaximumSimulationStepValue(0.0f);
    engine->SetMaximumSimulationStepValue(-1.0f);
    EXPECT_EQ(engine->GetMaximumSimulationStepValue(), 0.02f);
    engine->SetMaximumSimulationStepValue(0.05f);
    EXPECT_EQ(engine->GetMaximumSimulationStepValue(), 0.05f);
    EXPECT_EQ(engine->GetEpsilonValue(), 1e-10f);
}

TEST_F(PhysicsEngineTest, AttachSubstitutesTheStaticBodyAndRefusesBothMissing)
{
    const std::int32_t id = engine->RegisterRigidBody(MakeBody(Vector2D(2, 0)));
    Core::ObjectHandle<Joint> refused(new JointFixed(0.3f));
    // Id 0 stands for the static body, but 7 names nothing; with neither side a registered body
    // the joint is refused. It is left pointing at the static body on both sides.
    EXPECT_EQ(engine->AttachJoint(0, 7, refused.Get()), nullptr);
    EXPECT_TRUE(engine->GetJoints().empty());
    EXPECT_EQ(refused->GetBody1Ptr(), engine->GetStaticBodyPtr());
    EXPECT_EQ(refused->GetBody2Ptr(), engine->GetStaticBodyPtr());
    EXPECT_EQ(refused->GetReferenceCount(), 1); // the engine keeps none

    Core::ObjectHandle<Joint> fixed(new JointFixed(0.3f));
    // A missing second id is replaced by the static body, and Attach runs, as the recorded offset
    // of (0, 0) - (2, 0) shows.
    EXPECT_EQ(engine->AttachJoint(id, 0, fixed.Get()), fixed.Get());
    EXPECT_EQ(fixed->GetBody1Ptr(), engine->GetRigidBodyHandle(id).Get());
    EXPECT_EQ(fixed->GetBody2Ptr(), engine->GetStaticBodyPtr());
    EXPECT_EQ(static_cast<JointFixed*>(fixed.Get())->GetLocalOffset(), Vector2D(-2, 0)); // attached

    Core::ObjectHandle<Contact> contact(new Contact(Vector2D(2, -0.5f), Vector2D(0, 1), Vector2D(2, 0),
                                                    Vector2D(9, 9), 0.1f, 0, 0.5f, false));
    // The unknown id 5 is replaced by the static body, and that side's reference position and
    // offset are zeroed.
    EXPECT_EQ(engine->AttachContact(id, 5, contact.Get()), contact.Get());
    EXPECT_EQ(contact->GetReferencePosition2(), Vector2D()); // the substituted side's reference
    EXPECT_EQ(contact->GetOffset2(), Vector2D());
    Core::ObjectHandle<Contact> lost(new Contact(Vector2D(), Vector2D(0, 1), Vector2D(1, 1), Vector2D(), 0, 0, 0, false));
    EXPECT_EQ(engine->AttachContact(0, 0, lost.Get()), nullptr);
    EXPECT_EQ(engine->GetContacts().size(), 1u);

    // The same contact attached again takes a second entry, and DetachContact removes both
    // entries. For joints, DetachJoint removes only the first entry.
    engine->AttachContact(id, 0, contact.Get());
    EXPECT_EQ(engine->GetContacts().size(), 2u);
    engine->DetachContact(contact.Get());
    EXPECT_TRUE(engine->GetContacts().empty());
    engine->AttachJoint(id, 0, fixed.Get());
    engine->DetachJoint(fixed.Get());
    EXPECT_EQ(engine->GetJoints().size(), 1u); // only the first entry goes
}

// Removing a points every joint end at a to the static body. Contacts involving a are dropped
// while joints stay listed, so pin ends up joining the static body to itself, and link joins b to
// the world.
TEST_F(PhysicsEngineTest, RemovingABodyRepointsItsJointsAndDropsItsContacts)
{
    const std::int32_t a = engine->RegisterRigidBody(MakeBody(Vector2D(0, 0)));
    const std::int32_t b = engine->RegisterRigidBody(MakeBody(Vector2D(2, 0)));
    Core::ObjectHandle<Joint> pin(new JointFixed(0.3f));
    Core::ObjectHandle<Joint> link(new JointNail(Vector2D(1, 0), 0.3f));
    Core::ObjectHandle<Joint> other(new JointFixed(0.3f));
    engine->AttachJoint(a, 0, pin.Get());
    engine->AttachJoint(b, a, link.Get());
    engine->AttachJoint(b, 0, other.Get());
    Core::ObjectHandle<Contact> onA(new Contact(Vector2D(), Vector2D(0, 1), Vector2D(), Vector2D(), 0, 0, 0, false));
    Core::ObjectHandle<Contact> onB(new Contact(Vector2D(), Vector2D(0, 1), Vector2D(), Vector2D(), 0, 0, 0, false));
    engine->AttachContact(a, 0, onA.Get());
    engine->AttachContact(b, 0, onB.Get());

    RigidBody* removed = engine->GetRigidBodyHandle(a).Get();
    ASSERT_TRUE(engine->RemoveRigidBodyById(a));
    RigidBody* world = engine->GetStaticBodyPtr();
    EXPECT_EQ(pin->GetBody1Ptr(), world);
    EXPECT_EQ(pin->GetBody2Ptr(), world);
    EXPECT_EQ(link->GetBody2Ptr(), world);
    EXPECT_EQ(link->GetBody1Ptr(), engine->GetRigidBodyHandle(b).Get());
    EXPECT_NE(other->GetBody1Ptr(), removed);
    ASSERT_EQ(engine->GetContacts().size(), 1u);
    EXPECT_EQ(engine->GetContacts()[0], onB.Get());
    EXPECT_EQ(engine->GetJoints().size(), 3u);
    // A joint between the static body and itself has no effect.
    Frame();
    // b is still pinned to the world by other, so one frame leaves it at x = 2.
    EXPECT_NEAR(engine->GetRigidBodyHandle(b)->GetPositionValue().x, 2.0f, 1e-5f);
}

// A body stepped by the engine must match a lone body given the same accumulate-and-integrate
// calls, bit for bit.
TEST_F(PhysicsEngineTest, FreeFallMatchesAPlainBodyStepAtTheGamesScale)
{
    engine->SetScaleValue(15.0f);
    engine->SetAccuracyValue(150);
    Core::ObjectHandle<RigidBody> alone = MakeBody(Vector2D(0, 100));
    alone->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)));
    const std::int32_t id = engine->RegisterRigidBody(MakeBody(Vector2D(0, 100)));
    std::int32_t index = 0;
    engine->AttachRigidBodyForce(id, Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)), index);
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i)
    {
        Frame(dt);
        alone->AccumulateForces(dt);
        alone->Integrate(dt);
    }
    const RigidBody& body = *engine->GetRigidBodyHandle(id);
    EXPECT_EQ(body.GetPositionValue(), alone->GetPositionValue());
    EXPECT_EQ(body.GetVelocityValue(), alone->GetVelocityValue());
    // About one second of fall at 9.8 x 15.
    EXPECT_NEAR(body.GetVelocityValue().y, -147.0f, 0.5f);
    Vector2D v;
    engine->GetRigidBodyVelocityValue(id, v);
    // Read through its id, the velocity is divided by the scale of 15, giving about 9.8.
    EXPECT_NEAR(v.y, -9.8f, 0.05f);
}

TEST_F(PhysicsEngineTest, FixedJointHoldsAGravityLoadedBodyNearItsPin)
{
    engine->SetScaleValue(15.0f);
    engine->SetAccuracyValue(150);
    const std::int32_t id = engine->RegisterRigidBody(MakeBody(Vector2D(5, 8)));
    std::int32_t index = 0;
    engine->AttachRigidBodyForce(id, Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)), index);
    Core::ObjectHandle<Joint> pin(new JointFixed(0.3f));
    ASSERT_TRUE(engine->AttachJoint(id, 0, pin.Get()));
    for (int frame = 0; frame < 600; ++frame)
    {
        Frame();
        const Vector2D p = engine->GetRigidBodyHandle(id)->GetPositionValue();
        ASSERT_NEAR(p.x, 5.0f, 0.01f) << frame;
        ASSERT_NEAR(p.y, 8.0f, 0.05f) << frame;
    }
}

TEST_F(PhysicsEngineTest, PostCollisionHalfRemovesTheDepthAndTheNextUpdateRestitutes)
{
    const std::int32_t id = engine->RegisterRigidBody(MakeBody(Vector2D(0, 1)));
    engine->SetRigidBodyVelocityValue(id, Vector2D(0, -4));
    scripted.push_back({id, 0, [] { return Ground(0.1f, 0.3f); }});
    const float dt = 0.02f;
    // Only the post-collision half runs. It pushes the body out along the normal by the 0.1 depth
    // and leaves the velocities alone. The constraint accelerations of both bodies are left unset
    // afterwards.
    engine->PostCollisionUpdateStep(dt);
    const RigidBody& body = *engine->GetRigidBodyHandle(id);
    EXPECT_NEAR(body.GetPositionValue().y, 1.1f, 1e-4f); // pushed out by the depth
    ASSERT_EQ(engine->GetContacts().size(), 1u);
    EXPECT_NEAR(engine->GetContacts()[0]->GetDepth(), 0.0f, 1e-4f);
    EXPECT_EQ(body.GetVelocityValue(), Vector2D(0, -4)); // velocities untouched
    EXPECT_EQ(body.GetConstraintAcceleration(), nullptr);
    EXPECT_EQ(engine->GetStaticBodyPtr()->GetConstraintAcceleration(), nullptr);

    // With nothing new queued, the next UpdateStep still uses the carried contact. It turns the
    // closing speed of 4 into 0.3 x 4 = 1.2 upward.
    scripted.clear();
    engine->UpdateStep(dt);
    EXPECT_NEAR(body.GetVelocityValue().y, 1.2f, 1e-4f); // 0.3 of the closing speed back
    EXPECT_EQ(body.GetConstraintAcceleration(), nullptr);
}

TEST_F(PhysicsEngineTest, OldContactsAreCarriedOverWithinTheLimits)
{
    const std::int32_t a = engine->RegisterRigidBody(MakeBody(Vector2D(0, 1)));
    const std::int32_t b = engine->RegisterRigidBody(MakeBody(Vector2D(5, 1)));
    // Thirty contacts on a and one on b, all against the world.
    for (int i = 0; i < 30; ++i)
        scripted.push_back({a, 0, [] { return Ground(0.0f); }});
    scripted.push_back({b, 0, [] { return Ground(0.0f, 0.0f, Vector2D(5, 1)); }});
    engine->PostCollisionUpdateStep(0.02f);
    ASSERT_EQ(engine->GetContacts().size(), 31u);

    // One new contact on a: 25 of a's 30 old contacts come along, b's shares only the world.
    scripted = {{a, 0, [] { return Ground(0.0f); }}};
    engine->PostCollisionUpdateStep(0.02f);
    const auto& contacts = engine->GetContacts();
    // Twenty-six contacts remain: the new one plus 25 of a's old ones, up to the per-contact
    // limit; b's old contact is not among them.
    ASSERT_EQ(contacts.size(), 26u);
    for (const auto& contact : contacts)
        EXPECT_EQ(contact->GetBody1Ptr(), engine->GetRigidBodyHandle(a).Get());

    // A new contact on b alone carries nothing of a's.
    scripted = {{b, 0, [] { return Ground(0.0f, 0.0f, Vector2D(5, 1)); }}};
    engine->PostCollisionUpdateStep(0.02f);
    // Only b's new contact remains.
    EXPECT_EQ(engine->GetContacts().size(), 1u);
}

// A contact on a seeds the island. Joint ab brings in b, and bc then brings in c; cd is inactive,
// so d and e are never reached. The active constraints come out as the contact, then ab, then bc,
// in the order the walk found them.
TEST_F(PhysicsEngineTest, PostCollisionIslandGrowsThroughJoints)
{
    const std::int32_t a = engine->RegisterRigidBody(MakeBody(Vector2D(0, 1)));
    const std::int32_t b = engine->RegisterRigidBody(MakeBody(Vector2D(2, 1)));
    const std::int32_t c = engine->RegisterRigidBody(MakeBody(Vector2D(4, 1)));
    const std::int32_t d = engine->RegisterRigidBody(MakeBody(Vector2D(6, 1)));
    const std::int32_t e = engine->RegisterRigidBody(MakeBody(Vector2D(8, 1)));
    // Listed so that the walk must restart to reach c: b-c comes before a-b.
    Core::ObjectHandle<Joint> bc(new JointNail(Vector2D(3, 1), 0.3f));
    Core::ObjectHandle<Joint> de(new JointNail(Vector2D(7, 1), 0.3f));
    Core::ObjectHandle<Joint> ab(new JointNail(Vector2D(1, 1), 0.3f));
    Core::ObjectHandle<Joint> inactive(new JointNail(Vector2D(5, 1), 0.3f));
    engine->AttachJoint(b, c, bc.Get());
    engine->AttachJoint(d, e, de.Get());
    engine->AttachJoint(a, b, ab.Get());
    engine->AttachJoint(c, d, inactive.Get());
    inactive->SetActiveFlag(false);
    scripted.push_back({a, 0, [] { return Ground(0.01f); }});
    engine->PostCollisionUpdateStep(0.02f);
    const auto& active = engine->GetActiveConstraints();
    ASSERT_EQ(active.size(), 3u);
    EXPECT_TRUE(active[0]->IsContact());
    EXPECT_EQ(active[1], ab.Get());
    EXPECT_EQ(active[2], bc.Get());
    // Step bodies: the contact's two, then the island's joint partners.
    const auto& stepBodies = engine->GetStepBodies();
    ASSERT_EQ(stepBodies.size(), 4u);
    // The step bodies are the contact's pair, a and the static body, followed by b and c as the
    // island grew.
    EXPECT_EQ(stepBodies[1].Get(), engine->GetStaticBodyPtr());
    EXPECT_EQ(stepBodies[3], engine->GetRigidBodyHandle(c));

    // In the update half every active joint takes part.
    scripted.clear();
    engine->UpdateStep(0.02f);
}

// The island walk as first written: every joint against every island body, the walk starting
// again whenever a body joins. The engine must list the same constraints in the same order (the
// order they are solved in).
std::vector<const Joint*> ReferenceIsland(const PhysicsEngine& engine)
{
    std::vector<const Joint*> listed;
    std::vector<const RigidBody*> island;
    // A linear search is enough here, since the test world holds at most 40 bodies.
    auto inIsland = [&island](const RigidBody* body) {
        return std::find(island.begin(), island.end(), body) != island.end();
    };
    for (const auto& contact : engine.GetContacts())
    {
        if (!contact->GetActiveFlag())
            continue;
        // Contacts seed the island with both of their bodies, each added once, and are listed
        // first.
        for (const RigidBody* body : {contact->GetBody1Ptr(), contact->GetBody2Ptr()})
            if (body && !inIsland(body))
                island.push_back(body);
        listed.push_back(contact.Get());
    }
    const auto& joints = engine.GetJoints();
    std::size_t j = 0;
    while (j < joints.size())
    {
        const Joint* joint = joints[j].Get();
        const RigidBody* b1 = joint->GetBody1Ptr();
        const RigidBody* b2 = joint->GetBody2Ptr();
        bool restart = false;
        if (joint->GetActiveFlag() && b1 && b2)
            for (std::size_t k = 0; k < island.size(); ++k)
            {
                // other is the joint's far end when this island body is one of its ends. A joint
                // between a body and itself has no far end outside the island, so it is listed but
                // adds nothing.
                const RigidBody* other = island[k] == b1 ? b2 : (island[k] == b2 ? b1 : nullptr);
                if (!other)
                    continue;
                // A joint can reach the island through both ends, or sit twice in the joint list,
                // but it is listed only once.
                if (std::find(listed.begin(), listed.end(), joint) == listed.end())
                    listed.push_back(joint);
                if (!inIsland(other))
                {
                    island.push_back(other);
                    restart = true;
                    break;
                }
            }
        // Starting again from the first joint lets joints listed earlier connect to the newly
        // added body.
        j = restart ? 0 : j + 1;
    }
    return listed;
}

TEST_F(PhysicsEngineTest, PostCollisionIslandKeepsTheWalksOrderOnManyJoints)
{
    // Random joints among 40 bodies (some inactive, some a body to itself, some listed twice),
    // contacts on a few; the engine's marks must list what the searching walk listed, in order.
    std::uint32_t seed = 7;
    // Fixed-seed linear congruential step, so every run builds the same world; 15 bits of the
    // state are taken and reduced modulo below.
    auto next = [&seed](std::uint32_t below) {
        seed = seed * 214013u + 2531011u;
        return ((seed >> 16) & 0x7fffu) % below;
    };
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 40; ++i)
        ids.push_back(engine->RegisterRigidBody(MakeBody(Vector2D(static_cast<float>(2 * i), 1))));
    std::vector<Core::ObjectHandle<Joint>> joints;
    for (int i = 0; i < 90; ++i)
    {
        Core::ObjectHandle<Joint> joint(new JointNail(Vector2D(static_cast<float>(i), 1), 0.3f));
        const std::int32_t first = ids[next(40)];
        const std::int32_t second = ids[next(40)];
        engine->AttachJoint(first, second, joint.Get());
        // About one joint in five is made inactive.
        joint->SetActiveFlag(next(5) != 0);
        joints.push_back(joint);
        // About one joint in ten is attached a second time, putting duplicate entries in the joint
        // list.
        if (next(10) == 0)
            engine->AttachJoint(first, second, joint.Get());
    }
    for (int round = 0; round < 3; ++round)
    {
        scripted.clear();
        for (int c = 0; c <= round; ++c)
            scripted.push_back({ids[next(40)], 0, [] { return Ground(0.01f); }});
        engine->PostCollisionUpdateStep(0.02f);
        const std::vector<const Joint*> expected = ReferenceIsland(*engine);
        std::vector<const Joint*> listed;
        for (const auto& constraint : engine->GetActiveConstraints())
            listed.push_back(constraint.Get());
        EXPECT_EQ(listed, expected) << "round " << round;
        // Each round seeds round + 1 contacts, so a longer list shows that joints were reached as
        // well.
        EXPECT_GT(listed.size(), static_cast<std::size_t>(round + 1)) << "round " << round;
        scripted.clear();
        // The update half runs between rounds, so the next round also carries contacts over from
        // earlier ones.
        engine->UpdateStep(0.02f);
    }
}

// The saved world has scale 15, accuracy 150, a maximum step of 0.03, live ids 1, 3 and 5 with
// gravity, and a pin and hinge between them. The globals are changed before the load to show that
// the load restores them from the file.
TEST_F(PhysicsEngineTest, SaveAndLoadRestoreTheWorldWhichStepsOnAlike)
{
    engine->SetScaleValue(15.0f);
    engine->SetAccuracyValue(150);
    engine->SetMaximumSimulationStepValue(0.03f);
    std::vector<std::int32_t> ids;
    for (int i = 0; i < 5; ++i)
    {
        ids.push_back(engine->RegisterRigidBody(MakeBody(Vector2D(float(i) * 2, 5), 1.0f, 0.5f)));
        std::int32_t index = 0;
        engine->AttachRigidBodyForce(ids.back(), Core::ObjectHandle<Force>(new GravityForce()), index);
    }
    engine->RemoveRigidBodyById(2);
    engine->RemoveRigidBodyById(4);
    Core::ObjectHandle<Joint> pin(new JointFixed(0.3f));
    Core::ObjectHandle<Joint> link(new JointHinge(Vector2D(1, 5), 30.0f, 0.3f));
    engine->AttachJoint(1, 0, pin.Get());
    engine->AttachJoint(3, 1, link.Get());
    for (int i = 0; i < 10; ++i)
        Frame();

    Core::MemoryFile file;
    file.WriteObject(engine.Get());
    const float step = GetSimulationStep();
    SetWorldScale(1.0f);
    SetMaximumSimulationStep(0.02f);
    Core::ObjectHandle<PhysicsEngine> loaded(file.ReadObjectAs<PhysicsEngine>());
    ASSERT_FALSE(file.HasFailed());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(GetStaticBody(), loaded->GetStaticBodyPtr());
    EXPECT_EQ(GetWorldScale(), 15.0f);
    EXPECT_EQ(GetMaximumSimulationStep(), 0.03f);
    EXPECT_EQ(GetSimulationStep(), step);
    EXPECT_EQ(loaded->GetAccuracyValue(), 150u);
    // The body vector keeps 5 slots, including the removed ids' empty ones.
    EXPECT_EQ(loaded->GetRigidBodyVector().size(), 5u);
    EXPECT_EQ(loaded->GetFreeIds(), (std::vector<std::int32_t>{4, 2})); // reversed
    ASSERT_EQ(loaded->GetJoints().size(), 2u);
    // The loaded joints point at the loaded engine's own bodies, not the original's.
    EXPECT_EQ(loaded->GetJoints()[0]->GetBody2Ptr(), loaded->GetStaticBodyPtr());
    EXPECT_EQ(loaded->GetJoints()[1]->GetBody2Ptr(), loaded->GetRigidBodyHandle(1).Get());
    EXPECT_EQ(loaded->GetContactListUpdateCallback(), nullptr);

    // The original world carries on beside its copy: without contacts both step alike.
    for (int i = 0; i < 30; ++i)
    {
        // Joints use the global static body, so it is switched to each world's own before that
        // world steps.
        SetStaticBody(engine->GetStaticBodyPtr());
        Frame();
        SetStaticBody(loaded->GetStaticBodyPtr());
        loaded->UpdateStep(1.0f / 60.0f);
        loaded->PostCollisionUpdateStep(1.0f / 60.0f);
    }
    for (std::int32_t id : {1, 3, 5})
    {
        EXPECT_EQ(loaded->GetRigidBodyHandle(id)->GetPositionValue(), engine->GetRigidBodyHandle(id)->GetPositionValue());
        EXPECT_EQ(loaded->GetRigidBodyHandle(id)->GetOrientationValue(),
                  engine->GetRigidBodyHandle(id)->GetOrientationValue());
    }
    // The loaded free list is {4, 2}, and the id handed out next is 2.
    EXPECT_EQ(loaded->RegisterRigidBody(MakeBody({})), 2);
}

TEST_F(PhysicsEngineTest, CorruptSavedWorldsFailTheLoad)
{
    const std::int32_t id = engine->RegisterRigidBody(MakeBody(Vector2D(1, 1)));
    engine->RegisterRigidBody(MakeBody(Vector2D(2, 1)));
    engine->RemoveRigidBodyById(2);
    Core::ObjectHandle<Joint> pin(new JointFixed(0.3f));
    engine->AttachJoint(id, 0, pin.Get());
    Core::MemoryFile whole;
    whole.WriteObject(engine.Get());
    const auto bytes = whole.GetBuffer().bytes;
    // Every shortened save fails.
    for (std::size_t length = 0; length < bytes.size(); length += 7)
    {
        // Cuts of 0, 7, 14 and so on bytes must each fail or yield nothing.
        Core::MemoryFile file(bytes.data(), length);
        Core::ObjectHandle<PhysicsEngine> loaded(file.ReadObjectAs<PhysicsEngine>());
        EXPECT_TRUE(file.HasFailed() || !loaded) << length;
    }
    // Hand-made worlds: (free ids, body count with one body at element 0, iterations).
    struct Case
    {
        const char* name;
        bool staticBody;
        std::vector<std::int32_t> freeIds;
        std::uint32_t iterations;
        bool jointWithoutBody;
        bool fails = true;
        // Element 1 names element 0's body again.
        bool bodyTwice = false;
    };
    // Only "valid" loads: free id 2 names the empty second slot. Free ids 0, 3, 1 (the body at
    // slot 0) or 2 listed twice are refused, as are a missing static body, an iteration count of
    // 4000000000, a joint without its bodies, and the same body in both slots.
    for (const Case& c : {Case{"valid", true, {2}, 75, false, false}, Case{"no static body", false, {}, 75, false}, Case{"free id 0", true, {0}, 75, false},
                          Case{"free id out of range", true, {3}, 75, false},
                          Case{"free id names a body", true, {1}, 75, false},
                          Case{"free id repeated", true, {2, 2}, 75, false},
                          Case{"endless iterations", true, {2}, 4000000000u, false},
                          Case{"joint without body", true, {2}, 75, true},
                          Case{"one body under two ids", true, {}, 75, false, true, true}})
    {
        // keep holds every written object alive until the load is done.
        std::vector<Core::ObjectHandle<Core::Object>> keep;
        Core::MemoryFile file;
        file.Write8(1);
        Core::String name("Physics2D::PhysicsEngine");
        file << name;
        file.Write32(1000); // clear of the ids the writer gives the objects below
        Core::WriteInt32(file, 245);
        keep.emplace_back(MakeBody({}).Get());
        file.WriteObject(c.staticBody ? keep.back().Get() : nullptr);
        Core::WriteUInt32(file, static_cast<std::uint32_t>(c.freeIds.size()));
        for (std::int32_t freeId : c.freeIds)
            Core::WriteInt32(file, freeId);
        // Two body slots follow: the body in slot 0 and, in slot 1, either nothing or that same
        // body again.
        Core::WriteUInt32(file, 2);
        keep.emplace_back(MakeBody({}).Get());
        file.WriteObject(keep.back().Get());
        file.WriteObject(c.bodyTwice ? keep.back().Get() : nullptr);
        Core::WriteUInt32(file, 0);
        Core::WriteUInt32(file, c.jointWithoutBody ? 1 : 0);
        if (c.jointWithoutBody)
        {
            Core::ObjectHandle<Joint> loose(new JointFixed(0.3f));
            keep.emplace_back(loose.Get());
            file.WriteObject(loose.Get());
        }
        Core::WriteUInt32(file, c.iterations);
        file.Write8(0);
        Core::WriteFloat(file, 1.0f);
        Core::WriteUInt32(file, 500);
        Core::WriteUInt32(file, 25);
        for (float value : {3.4028235e38f, 0.0f, 0.0f, 0.02f, 1.0f, 1e-10f})
            Core::WriteFloat(file, value);
        Core::ObjectHandle<PhysicsEngine> loaded(file.ReadObjectAs<PhysicsEngine>());
        EXPECT_EQ(file.HasFailed(), c.fails) << c.name;
    }
}

} // namespace
