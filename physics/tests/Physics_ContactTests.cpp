/*
 * Drives the contact joint through its rows in a constraint solver. Each test makes bodies with
 * MakeBody and joins them with MakeContact, which sets both bodies and then attaches. Most tests
 * then call Fill, which prepares the contact's rows, sizes the solver for them, assigns row bodies
 * and fills targets, bounds and Jacobians. The checks read the solver's arrays: the normal row's
 * target from restitution or depth, the friction row's link and bounds, and the friction
 * multiplier after a solve. Other tests check anchors against the static world, depth recomputed
 * after a body moves, and a save and load that gives back the same bytes. Globals are reset around
 * each test so the step settings and the post-collision flag carry over from none to the next.
 */
#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

class ContactTest : public testing::Test
{
protected:
    // The step 0.02 and inverse step 50 are set as a matching pair, and the expected targets below
    // are worked with both. The world body of mass 0 is made the static body and its matrices are
    // updated before any contact refers to it.
    void SetUp() override
    {
        ResetGlobalValues();
        SetSimulationStep(0.02f);
        SetSimulationInverseStep(50.0f);
        SetStaticBody(world.Get());
        world->UpdateMatrices(false);
    }
    void TearDown() override { ResetGlobalValues(); }

    // Mass 1, inertia 1 and the Euler integrator; only the position differs between bodies made
    // here.
    static Core::ObjectHandle<RigidBody> MakeBody(Vector2D position)
    {
        Core::ObjectHandle<RigidBody> body(
            new RigidBody(MassProperties(1, 1, Vector2D()), SolverEuler, nullptr, nullptr, nullptr));
        body->SetPositionValue(position);
        return body;
    }

    // The final true makes the contact a pair, which the save test reads back through IsPair. Both
    // bodies are set before Attach, so attaching sees both of them.
    static Core::ObjectHandle<Contact> MakeContact(const Core::ObjectHandle<RigidBody>& a,
                                                   const Core::ObjectHandle<RigidBody>& b, Vector2D point,
                                                   Vector2D normal, Vector2D reference1, Vector2D reference2,
                                                   float depth, float restitution, float friction)
    {
        Core::ObjectHandle<Contact> contact(
            new Contact(point, normal, reference1, reference2, depth, restitution, friction, true));
        contact->SetBody1(a);
        contact->SetBody2(b);
        contact->Attach();
        return contact;
    }

    // Fills the contact's rows at row base `base`.
    void Fill(Contact& contact, std::uint32_t base = 0)
    {
        contact.PrepareRows();
        // The active row count is read after PrepareRows, and the solver is sized to cover the
        // rows before `base` too: a base of 2 with two active rows allocates four rows for two
        // bodies.
        solver.Allocate(base + contact.GetActiveRowCount(), 2);
        AssignRowBodies(solver, contact, base);
        FillConstraintRows(solver, contact, base);
    }

    // Mass 0 and inertia 0 make this the static body that SetUp registers; contacts with the
    // ground pass it as body 2.
    Core::ObjectHandle<RigidBody> world{
        new RigidBody(MassProperties(0, 0, Vector2D()), SolverEuler, nullptr, nullptr, nullptr)};
    ConstraintSolver solver;
};

// A normal of (0, 2) is scaled to (0, 1), and the tangent is the normal turned a quarter turn
// counter-clockwise, (−y, x) = (−1, 0). The false last argument gives a contact that is not a
// pair.
TEST_F(ContactTest, ConstructionNormalisesTheNormalAndTakesItsTangent)
{
    Contact contact(Vector2D(1, 2), Vector2D(0, 2), Vector2D(3, 4), Vector2D(5, 6), 0.1f, 0.3f, 0.5f, false);
    EXPECT_EQ(contact.GetNormal(), Vector2D(0, 1));
    EXPECT_EQ(contact.GetTangent(), Vector2D(-1, 0));
    EXPECT_EQ(contact.GetType(), JointTypeContact);
    EXPECT_EQ(contact.GetRowCount(), 2u);
    EXPECT_TRUE(contact.IsContact());
    EXPECT_FALSE(contact.IsPair());
    EXPECT_EQ(contact.GetDepth(), 0.1f);
}

TEST_F(ContactTest, NormalTargetByHalf)
{
    struct Case
    {
        const char* name;
        bool postCollision;
        float restitution;
        float target;
    };
    // Restitution times closing speed gives 0.3 × 4 = 1.2 and 0 × 4 = 0. In the post-collision
    // half the target comes from depth instead: 0.1 × the inverse step 50 = 5. The friction row's
    // target stays 0 in every case.
    for (const Case& c : {Case{"update, restitution 0.3", false, 0.3f, 1.2f}, Case{"update, restitution 0", false, 0.0f, 0.0f},
                          Case{"post-collision, depth 0.1", true, 0.3f, 5.0f}})
    {
        // Body 1 falls at 4 onto the ground (normal up): closing velocity -4.
        Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(0, 1));
        body->SetVelocityValue(Vector2D(0, -4));
        Core::ObjectHandle<Contact> contact = MakeContact(body, world, Vector2D(0, 0.5f), Vector2D(0, 1),
                                                          Vector2D(0, 1), Vector2D(), 0.1f, c.restitution, 0.5f);
        // The flag is global, so it is set on every pass before Fill reads it.
        SetPostCollisionFlag(c.postCollision ? 1 : 0);
        Fill(*contact);
        EXPECT_FLOAT_EQ(solver.GetTarget()[0], c.target) << c.name;
        EXPECT_EQ(solver.GetTarget()[1], 0.0f);
    }
}

// A body resting under its weight meets its contact again at the speed one step of its gravity
// gave it; giving that back would lift it clear every other frame. Within two steps' pull of its
// gravity nothing is given back, on the ground or on another body that its weight presses. A
// faster approach, a body pulled away or pulled by nothing, a parting body, and a body pressed on
// by a push of the same size (a step toward a wall) keep restitution.
TEST_F(ContactTest, ARestingClosingSpeedWithinTwoStepsOfGravityIsNotGivenBack)
{
    struct Case
    {
        const char* name;
        float gravity; // downward, onto the ground; negative pulls away
        float push;    // a constant force downward that lasts a second
        float velocity;
        bool onBody; // the ground is a body of mass 1 pinned by nothing
        // Two steps' pull is 0.4, so approaches of −0.2 and −0.39 give 0, while −0.5 keeps 0.3 ×
        // 0.5 = 0.15. With no downward pull the same −0.2 gives 0.3 × 0.2 = 0.06, and parting at
        // +0.2 gives −0.06.
        float target;
    };
    // Gravity 10 over a step of 0.02 gives a pull of 0.2.
    for (const Case& c : {Case{"one step's fall", 10.0f, 0.0f, -0.2f, false, 0.0f},
                          Case{"nearly two steps' fall", 10.0f, 0.0f, -0.39f, false, 0.0f},
                          Case{"one step's fall onto a body", 10.0f, 0.0f, -0.2f, true, 0.0f},
                          Case{"a faster fall", 10.0f, 0.0f, -0.5f, false, 0.15f},
                          Case{"no pull", 0.0f, 0.0f, -0.2f, false, 0.06f},
                          Case{"pulled away", -10.0f, 0.0f, -0.2f, false, 0.06f},
                          Case{"parting", 10.0f, 0.0f, 0.2f, false, -0.06f},
                          Case{"pushed, not weighed", 0.0f, 10.0f, -0.2f, false, 0.06f}})
    {
        Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(0, 1));
        body->SetVelocityValue(Vector2D(0, c.velocity));
        if (c.gravity != 0.0f)
            body->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), c.gravity)));
        if (c.push != 0.0f)
            body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(0, -c.push), 1.0f)));
        // Forces are accumulated over one 0.02 step before Fill; the expected targets show that
        // the contact reads this step's pull when it judges the approach.
        body->AccumulateForces(0.02f);
        // With onBody the ground is a fresh body of mass 1 at the origin instead of the static
        // world.
        Core::ObjectHandle<RigidBody> ground = c.onBody ? MakeBody(Vector2D(0, 0)) : world;
        Core::ObjectHandle<Contact> contact = MakeContact(body, ground, Vector2D(0, 0.5f), Vector2D(0, 1),
                                                          Vector2D(0, 1), Vector2D(), 0.0f, 0.3f, 0.5f);
        SetPostCollisionFlag(0);
        Fill(*contact);
        EXPECT_NEAR(solver.GetTarget()[0], c.target, 1e-6f) << c.name;
    }
}

TEST_F(ContactTest, RowsBoundsAndTheFrictionLink)
{
    Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(1, 1));
    // Friction is passed as −0.5 here.
    Core::ObjectHandle<Contact> contact =
        MakeContact(body, world, Vector2D(1.5f, 0.5f), Vector2D(0, 1), Vector2D(1, 1), Vector2D(), 0.1f, 0.0f, -0.5f);
    // Before the link is made global it names the contact's own row 0.
    solver.Allocate(4, 2);
    contact->PrepareRows();
    // SetRowViews places the contact's two rows at 2 and 3 of the four allocated.
    contact->SetRowViews(solver, 2);
    contact->FillRows();
    EXPECT_EQ(solver.GetRowInfo()[3].frictionLink, 0);
    EXPECT_EQ(solver.GetRowInfo()[3].frictionCoefficient, 0.5f);

    // Fill at the same base turns the link into index 2, the normal row's global index; the normal
    // row itself links to nothing, −1.
    Fill(*contact, 2);
    EXPECT_EQ(solver.GetRowInfo()[3].frictionLink, 2);
    EXPECT_EQ(solver.GetRowInfo()[2].frictionLink, -1);
    const float infinity = GetPlusInfinity();
    // The normal row can only push: its bounds run from 0 to infinity.
    EXPECT_EQ(solver.GetLowerBound()[2], 0.0f);
    EXPECT_EQ(solver.GetUpperBound()[2], infinity);
    EXPECT_EQ(solver.GetLowerBound()[3], 0.5f); // -friction, friction as given
    EXPECT_EQ(solver.GetUpperBound()[3], -0.5f);
    // Lever 1 = anchor (1.5, 0.5) - centre (1, 1) = (0.5, -0.5).
    const float* normalRow = solver.GetJacobianRow(2);
    EXPECT_EQ(normalRow[2], Math::CrossProduct(Vector2D(0.5f, -0.5f), Vector2D(0, 1)));
    const float* frictionRow = solver.GetJacobianRow(3);
    // Entries 0 and 3 are the x terms of the two bodies: the tangent's −1 for body 1 and its
    // opposite for the world.
    EXPECT_EQ(frictionRow[0], -1.0f);
    EXPECT_EQ(frictionRow[3], 1.0f);
}

TEST_F(ContactTest, FrictionStaysWithinCoefficientTimesTheNormalMultiplier)
{
    // A body pressed into the ground in the post-collision half while sliding sideways.
    Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(0, 1));
    // The sideways speed stays at 100 for both passes; only the friction coefficient changes.
    body->SetVelocityValue(Vector2D(100, 0));
    for (float friction : {0.5f, 0.0f})
    {
        Core::ObjectHandle<Contact> contact = MakeContact(body, world, Vector2D(0, 0.5f), Vector2D(0, 1),
                                                          Vector2D(0, 1), Vector2D(), 0.16f, 0.0f, friction);
        // Post-collision mode is set before Fill and cleared at the end of the pass, so the next
        // pass starts the same way.
        solver.SetPostCollisionMode(true);
        Fill(*contact);
        solver.GetTarget()[1] = 1000.0f; // the friction row asks for far more
        // Each body takes three consecutive accelerations in the solver's array, the body from 0
        // and the world from 3, matching the two bodies allocated in Fill.
        body->SetConstraintAcceleration(solver.GetAccelerations());
        world->SetConstraintAcceleration(solver.GetAccelerations() + 3);
        solver.Solve();
        const float normal = solver.GetMultipliers()[0];
        EXPECT_GT(normal, 0.0f);
        // The friction multiplier is capped at friction × normal multiplier, with a 1e-4
        // tolerance; at zero friction the cap is 0 and the result must be exactly 0.
        EXPECT_LE(std::fabs(solver.GetMultipliers()[1]), friction * normal + 1e-4f) << friction;
        if (friction == 0.0f)
        {
            EXPECT_EQ(solver.GetMultipliers()[1], 0.0f);
        }
        solver.SetPostCollisionMode(false);
    }
}

TEST_F(ContactTest, AgainstStaticGeometryTheSecondAnchorIsThePoint)
{
    Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(3, 2));
    Core::ObjectHandle<Contact> contact =
        MakeContact(body, world, Vector2D(3, 1), Vector2D(0, 1), Vector2D(3, 1.9f), Vector2D(), 0.1f, 0.3f, 0.5f);
    // With the world as body 2, the second offset is (0, 0). After Fill, the anchor and the lever
    // both equal the contact point (3, 1).
    EXPECT_EQ(contact->GetOffset2(), Vector2D(0, 0));
    EXPECT_NEAR(contact->GetOffset1().y, 0.1f, 1e-6f);
    Fill(*contact);
    EXPECT_EQ(contact->GetAnchor2(), Vector2D(3, 1));
    EXPECT_EQ(contact->GetLever2(), Vector2D(3, 1));
}

TEST_F(ContactTest, RecomputedDepthFollowsTheMovedAnchors)
{
    struct Case
    {
        const char* name;
        Vector2D offset2; // where body 2 sits at attach time, from its reference
        Vector2D move2;   // how body 2 moves afterwards
        float depth;
    };
    for (const Case& c : {Case{"shallower", {0, 0.1f}, {0, -0.05f}, 0.05f}, Case{"passed through", {0, 0.1f}, {0, -0.15f}, 0.0f},
                          Case{"no separation", {0, 0}, {0, 0.3f}, 0.0f}})
    {
        Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
        Core::ObjectHandle<RigidBody> b = MakeBody(c.offset2);
        Core::ObjectHandle<Contact> contact =
            MakeContact(a, b, Vector2D(0, 0), Vector2D(0, 1), Vector2D(0, 0), Vector2D(0, 0), 0.1f, 0.0f, 0.5f);
        Fill(*contact);
        // Body 2 moves only after Fill. The recomputed depth then differs from the 0.1 given at
        // construction and comes out as 0 in the last two cases.
        b->SetPositionValue(c.offset2.Add(c.move2));
        EXPECT_NEAR(contact->RecomputeDepth(), c.depth, 1e-6f) << c.name;
    }
}

TEST_F(ContactTest, SaveAndLoadRestoreEveryFieldWithTheReservedOnesZero)
{
    Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(1, 1));
    Core::ObjectHandle<Contact> contact =
        MakeContact(body, world, Vector2D(1, 0.5f), Vector2D(0, 1), Vector2D(1, 1.1f), Vector2D(), 0.1f, 0.3f, 0.5f);
    Fill(*contact);
    // The depth is replaced by RecomputeDepth before saving, so what is written is the depth after
    // Fill.
    contact->SetDepth(contact->RecomputeDepth());

    Core::MemoryFile file;
    file.WriteObject(contact.Get());
    Core::ObjectHandle<Contact> loaded(file.ReadObjectAs<Contact>());
    ASSERT_FALSE(file.HasFailed());
    ASSERT_TRUE(loaded);
    // The reserved fields load as zero.
    EXPECT_EQ(loaded->GetReservedVector(), Vector2D());
    EXPECT_EQ(loaded->GetReservedValue(0), 0.0f);
    EXPECT_EQ(loaded->GetReservedValue(1), 0.0f);
    EXPECT_EQ(loaded->GetAnchor1(), contact->GetAnchor1());
    EXPECT_EQ(loaded->GetLocalAnchor1(), contact->GetLocalAnchor1());
    EXPECT_EQ(loaded->GetFriction(), 0.5f);
    EXPECT_TRUE(loaded->IsPair());
    // The original and the loaded contact are each written to a fresh file; equal bytes show that
    // the load restored everything the save writes.
    Core::MemoryFile original;
    original.WriteObject(contact.Get());
    Core::MemoryFile again;
    again.WriteObject(loaded.Get());
    EXPECT_EQ(again.GetBuffer().bytes, original.GetBuffer().bytes);
}

} // namespace
