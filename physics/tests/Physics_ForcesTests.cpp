/*
 * Exercises the force types and the slot list in which a body keeps them. ConstantForce
 * constructors are checked against a table, including what Create copies. A body's list hands out
 * the most recently freed slot first and keeps that order through a save and load. Forces
 * accumulate each step until their time reaches a positive time to live, are scaled by the world
 * scale, and evaluate with or without a body. Further tests save and load each kind, create kinds
 * by class name, and check that a force kept outside its body's list reads the body as gone once
 * the body is released.
 */
#include "core/Core_File.h"
#include "core/Core_FollowedPointer.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

class ForcesTest : public testing::Test
{
protected:
    void SetUp() override { ResetGlobalValues(); }
    void TearDown() override { ResetGlobalValues(); }

    // Defaults to mass 1 and inertia 1; the evaluation table passes mass 3 so that gravity shows
    // its product with the mass.
    static Core::ObjectHandle<RigidBody> MakeBody(float mass = 1.0f, float inertia = 1.0f)
    {
        return Core::ObjectHandle<RigidBody>(
            new RigidBody(MassProperties(mass, inertia, Vector2D()), SolverEuler, nullptr, nullptr, nullptr));
    }
};

// One constructor form, with the position, vector, time to live and mode it must give.
struct ConstructorCase
{
    const char* name;
    std::function<ConstantForce*()> make;
    Vector2D position;
    Vector2D vector;
    float timeToLive;
    ConstantForceMode mode;
};

class ConstantForceConstructorTest : public testing::TestWithParam<ConstructorCase>
{
};

TEST_P(ConstantForceConstructorTest, SetsPositionVectorTimeToLiveAndMode)
{
    const ConstructorCase& c = GetParam();
    Core::ObjectHandle<ConstantForce> force(c.make());
    EXPECT_EQ(force->GetPositionValue(), c.position);
    EXPECT_NEAR(force->GetVectorValue().x, c.vector.x, 1e-5f);
    EXPECT_NEAR(force->GetVectorValue().y, c.vector.y, 1e-5f);
    EXPECT_EQ(force->GetTimeToLiveValue(), c.timeToLive);
    EXPECT_EQ(force->GetMode(), c.mode);
    EXPECT_EQ(force->GetKind(), ForceKindConstant);
    EXPECT_EQ(force->GetBodyValue(), nullptr);
    EXPECT_EQ(force->GetTimeValue(), 0.0f);

    // The copy keeps what defines the force, not its body or evaluation.
    force->Evaluate(0.0f);
    Core::ObjectHandle<ConstantForce> copy(force->Create());
    EXPECT_EQ(copy->GetPositionValue(), force->GetPositionValue());
    EXPECT_EQ(copy->GetVectorValue(), force->GetVectorValue());
    EXPECT_EQ(copy->GetMode(), force->GetMode());
    EXPECT_EQ(copy->GetEvaluatedForceValue(), Vector2D());
}

const Vector2D kPoint(3.0f, 4.0f);

// Worked values: direction (0, 2) normalised and scaled by 3 gives (0, 3); 90 degrees at magnitude
// 2 gives (0, 2); (3, 4) has length 5, so magnitude 10 gives (6, 8); 180 degrees at 2 gives (−2,
// 0). A time to live of −1 reads back unchanged on a loose force, and the torque form reads back 7
// in both vector components.
INSTANTIATE_TEST_SUITE_P(
    Table, ConstantForceConstructorTest,
    testing::Values(
        ConstructorCase{"Default", [] { return new ConstantForce(); }, {}, {}, 0.0f, ConstantForceThroughCenter},
        ConstructorCase{"PointVector", [] { return new ConstantForce(kPoint, Vector2D(1, 2), 5.0f); }, kPoint,
                        {1, 2}, 5.0f, ConstantForceAtPoint},
        ConstructorCase{"PointDirectionMagnitude",
                        [] { return new ConstantForce(kPoint, Vector2D(0, 2), 3.0f, 5.0f); }, kPoint, {0, 3}, 5.0f,
                        ConstantForceAtPoint},
        ConstructorCase{"PointAngleMagnitude", [] { return new ConstantForce(kPoint, 90.0f, 2.0f, 1.0f); }, kPoint,
                        {0, 2}, 1.0f, ConstantForceAtPoint},
        ConstructorCase{"Vector", [] { return new ConstantForce(Vector2D(1, 2), 5.0f); }, {}, {1, 2}, 5.0f,
                        ConstantForceThroughCenter},
        ConstructorCase{"DirectionMagnitude", [] { return new ConstantForce(Vector2D(3, 4), 10.0f, -1.0f); }, {},
                        {6, 8}, -1.0f, ConstantForceThroughCenter},
        // A direction shorter than the tolerance is left as it is.
        ConstructorCase{"TinyDirection", [] { return new ConstantForce(Vector2D(0.0001f, 0), 10.0f, 0.0f); }, {},
                        {0.001f, 0}, 0.0f, ConstantForceThroughCenter},
        ConstructorCase{"AngleMagnitude", [] { return new ConstantForce(180.0f, 2.0f, 0.5f); }, {}, {-2, 0}, 0.5f,
                        ConstantForceThroughCenter},
        ConstructorCase{"Torque", [] { return new ConstantForce(7.0f, 0.5f); }, {}, {7, 7}, 0.5f,
                        ConstantForceTorque}),
    [](const testing::TestParamInfo<ConstructorCase>& info) { return info.param.name; });

// Freed slots are handed out last-freed first. DetachAllForces frees 0, 1 and 2 in that order, so
// the next adds take 2, 1, 0 and only then grow to 3. Detaching an empty, out-of-range or negative
// slot returns false, and a null force is refused with −1.
TEST_F(ForcesTest, MostRecentlyFreedSlotIsReusedFirst)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    auto add = [&] { return body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1, 0), 0.0f))); };
    EXPECT_EQ(add(), 0);
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(add(), 2);
    EXPECT_TRUE(body->DetachForce(1));
    EXPECT_FALSE(body->DetachForce(1)); // already empty
    EXPECT_FALSE(body->DetachForce(3)); // out of range
    EXPECT_FALSE(body->DetachForce(-1));
    EXPECT_EQ(add(), 1);
    EXPECT_TRUE(body->DetachAllForces());
    EXPECT_EQ(add(), 2);
    EXPECT_EQ(add(), 1);
    EXPECT_EQ(add(), 0);
    EXPECT_EQ(add(), 3);
    EXPECT_EQ(body->AttachForce(Core::ObjectHandle<Force>()), -1);
}

// With a time to live of 0.5 and steps of 0.25, the first step brings the time to 0.25 and the
// force stays. The second brings it to 0.5, still adds (2, 0) and empties the slot. The third adds
// nothing.
TEST_F(ForcesTest, ExpiresInTheStepItsTimeReachesTheTimeToLiveAndStillCountsThere)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    Core::ObjectHandle<Force> force(new ConstantForce(Vector2D(2, 0), 0.5f));
    Force* weak = force.Get();
    body->AttachForce(force);
    // Dropping the test's handle leaves the list as the only owner, so weak is read only while the
    // slot still holds the force.
    force = nullptr;

    body->AccumulateForces(0.25f);
    EXPECT_EQ(body->GetForceAccumulator(), Vector2D(2, 0));
    ASSERT_TRUE(body->GetForces().GetSlots()[0]);
    EXPECT_EQ(weak->GetTimeValue(), 0.25f);

    body->AccumulateForces(0.25f);
    EXPECT_EQ(body->GetForceAccumulator(), Vector2D(2, 0));
    EXPECT_FALSE(body->GetForces().GetSlots()[0]);

    body->AccumulateForces(0.25f);
    EXPECT_EQ(body->GetForceAccumulator(), Vector2D());
}

// A time to live of zero or below never ends the force: after 100 steps of 0.5 both forces still
// add up to (1, 0) + (0, 1). Attaching reads the negative value back as 0, and AdvanceTime keeps
// returning true.
TEST_F(ForcesTest, ZeroOrNegativeTimeToLiveNeverExpires)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    Core::ObjectHandle<Force> zero(new ConstantForce(Vector2D(1, 0), 0.0f));
    Core::ObjectHandle<Force> negative(new ConstantForce(Vector2D(0, 1), -1.0f));
    body->AttachForce(zero);
    body->AttachForce(negative);
    EXPECT_EQ(negative->GetTimeToLiveValue(), 0.0f);
    for (int i = 0; i < 100; ++i)
        body->AccumulateForces(0.5f);
    EXPECT_EQ(body->GetForceAccumulator(), Vector2D(1, 1));
    EXPECT_TRUE(negative->AdvanceTime(1.0f));
    // Straight on the force, a negative time to live also lives on.
    Core::ObjectHandle<Force> loose(new ConstantForce(Vector2D(0, 1), -1.0f));
    EXPECT_TRUE(loose->AdvanceTime(100.0f));
}

// The sums are multiplied by the world scale 15: force (1, 2) gives (15, 30) and torque 3 gives
// 45. The torque form adds nothing to the linear sum.
TEST_F(ForcesTest, WorldScaleMultipliesTheSums)
{
    SetWorldScale(15.0f);
    Core::ObjectHandle<RigidBody> body = MakeBody();
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1, 2), 0.0f)));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(3.0f, 0.0f)));
    body->AccumulateForces(0.1f);
    EXPECT_EQ(body->GetForceAccumulator(), Vector2D(15, 30));
    EXPECT_EQ(body->GetTorqueAccumulator(), 45.0f);
}

// A force maker, whether the force is attached to the body, and the evaluated force and torque it
// must give.
struct EvaluationCase
{
    const char* name;
    std::function<Force*()> make;
    bool withBody;
    Vector2D force;
    float torque;
};

class ForceEvaluationTest : public ForcesTest, public testing::WithParamInterface<EvaluationCase>
{
};

TEST_P(ForceEvaluationTest, EvaluatesWithAndWithoutABody)
{
    const EvaluationCase& c = GetParam();
    // Mass 3, turning at 1 radian per second, moving at (2, -4).
    Core::ObjectHandle<RigidBody> body = MakeBody(3.0f, 1.0f);
    body->SetAngularVelocityValue(Math::RadiansToDegrees);
    body->SetVelocityValue(Vector2D(2, -4));
    Core::ObjectHandle<Force> force(c.make());
    // A force that is not attached is evaluated with no body, so every part that depends on the
    // body comes out zero in the table.
    if (c.withBody)
        body->AttachForce(force);
    // AdvanceTime returns true while the force lives on; with a time to live of 0 every case here
    // does.
    EXPECT_TRUE(force->AdvanceTime(0.1f));
    EXPECT_FLOAT_EQ(force->GetEvaluatedForceValue().x, c.force.x);
    EXPECT_FLOAT_EQ(force->GetEvaluatedForceValue().y, c.force.y);
    EXPECT_FLOAT_EQ(force->GetEvaluatedTorqueValue(), c.torque);
}

// Lever (2, 0) crossed with (0, 10) gives 2 × 10 − 0 × 0 = 20, and lever (0, 2) gives 0. Gravity
// 9.8 on mass 3 gives 29.4 downward. Drag gives −0.5 × velocity (2, −4) = (−1, 2).
INSTANTIATE_TEST_SUITE_P(
    Kinds, ForceEvaluationTest,
    testing::Values(
        EvaluationCase{"ThroughCenter", [] { return new ConstantForce(Vector2D(1, 2), 0.0f); }, true, {1, 2}, 0},
        EvaluationCase{"Torque", [] { return new ConstantForce(5.0f, 0.0f); }, true, {0, 0}, 5},
        EvaluationCase{"AtPointLeverAlongX", [] { return new ConstantForce(Vector2D(2, 0), Vector2D(0, 10), 0.0f); },
                       true, {0, 10}, 20},
        EvaluationCase{"AtPointLeverAlongY", [] { return new ConstantForce(Vector2D(0, 2), Vector2D(0, 10), 0.0f); },
                       true, {0, 10}, 0},
        // Without a body the lever stays (0, 0).
        EvaluationCase{"AtPointWithoutBody",
                       [] { return new ConstantForce(Vector2D(2, 0), Vector2D(0, 10), 0.0f); }, false, {0, 10}, 0},
        // The direction (0, -2) is normalised first.
        EvaluationCase{"Gravity", [] { return new GravityForce(Vector2D(0, -2), 9.8f); }, true, {0, -29.4f}, 0},
        EvaluationCase{"GravityWithoutBody", [] { return new GravityForce(Vector2D(0, -2), 9.8f); }, false, {0, 0}, 0},
        // The torque comes from degrees per second: -57.29578 x 0.1.
        EvaluationCase{"Drag", [] { return new DragForce(0.5f, 0.1f); }, true, {-1, 2}, -5.729578f},
        EvaluationCase{"DragWithoutBody", [] { return new DragForce(0.5f, 0.1f); }, false, {0, 0}, 0}),
    [](const testing::TestParamInfo<EvaluationCase>& info) { return info.param.name; });

// The point (12, 0) on a body at (10, 0) is stored as local (2, 0). After the body moves to (0, 5)
// and turns 90 degrees, AdvanceTime with zero time refreshes the world point: (2, 0) turned is (0,
// 2), so the point is (0, 7) and the lever is (0, 2).
TEST_F(ForcesTest, ApplicationPointFollowsTheBody)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    body->SetPositionValue(Vector2D(10, 0));
    Core::ObjectHandle<Force> force(new ConstantForce(Vector2D(12, 0), Vector2D(0, 1), 0.0f));
    body->AttachForce(force);
    EXPECT_EQ(force->GetLocalPointValue(), Vector2D(2, 0));
    body->SetPositionValue(Vector2D(0, 5));
    body->SetOrientationValue(90.0f);
    force->AdvanceTime(0.0f);
    EXPECT_NEAR(force->GetPositionValue().x, 0.0f, 1e-5f);
    EXPECT_NEAR(force->GetPositionValue().y, 7.0f, 1e-5f);
    EXPECT_NEAR(force->GetLeverArmValue().y, 2.0f, 1e-5f);
}

TEST_F(ForcesTest, EachKindSavesAndLoadsItsFields)
{
    Core::ObjectHandle<Force> kinds[] = {
        Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1, 2), Vector2D(3, 4), 5.0f)),
        Core::ObjectHandle<Force>(new GravityForce(Vector2D(1, 0), 4.5f)),
        Core::ObjectHandle<Force>(new DragForce(0.25f, 0.75f)),
    };
    Core::ObjectHandle<RigidBody> body = MakeBody();
    body->SetPositionValue(Vector2D(1, 1));
    // Each force is attached and advanced before saving, so its time, lever and evaluated values
    // are set. The loaded copy matches in all of them but has no body.
    for (auto& force : kinds)
    {
        body->AttachForce(force);
        force->AdvanceTime(0.5f);
        Core::MemoryFile file;
        file.WriteObject(force.Get());
        Core::ObjectHandle<Force> loaded(file.ReadObjectAs<Force>());
        ASSERT_FALSE(file.HasFailed());
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->GetClassName(), force->GetClassName());
        EXPECT_EQ(loaded->GetPositionValue(), force->GetPositionValue());
        EXPECT_EQ(loaded->GetVectorValue(), force->GetVectorValue());
        EXPECT_EQ(loaded->GetLocalPointValue(), force->GetLocalPointValue());
        EXPECT_EQ(loaded->GetLeverArmValue(), force->GetLeverArmValue());
        EXPECT_EQ(loaded->GetTimeValue(), force->GetTimeValue());
        EXPECT_EQ(loaded->GetTimeToLiveValue(), force->GetTimeToLiveValue());
        EXPECT_EQ(loaded->GetEvaluatedForceValue(), force->GetEvaluatedForceValue());
        EXPECT_EQ(loaded->GetEvaluatedTorqueValue(), force->GetEvaluatedTorqueValue());
        EXPECT_EQ(loaded->GetBodyValue(), nullptr);
        if (auto* gravity = dynamic_cast<GravityForce*>(loaded.Get()))
        {
            EXPECT_EQ(gravity->GetDirectionValue(), Vector2D(1, 0));
            EXPECT_EQ(gravity->GetMagnitudeValue(), 4.5f);
        }
        if (auto* drag = dynamic_cast<DragForce*>(loaded.Get()))
        {
            EXPECT_EQ(drag->GetLinearCoefficientValue(), 0.25f);
            EXPECT_EQ(drag->GetAngularCoefficientValue(), 0.75f);
        }
    }
}

// Objects made by class name start with defaults: gravity points along (0, −1) at 9.8, and a
// constant force acts through the centre.
TEST_F(ForcesTest, ByClassNameKindsStartAsTheGameUsesThem)
{
    Core::ObjectHandle<Core::Object> gravity(Core::ClassRegistry::CreateObject("Physics2D::GravityForce"));
    Core::ObjectHandle<Core::Object> constant(Core::ClassRegistry::CreateObject("Physics2D::ConstantForce"));
    Core::ObjectHandle<Core::Object> drag(Core::ClassRegistry::CreateObject("Physics2D::DragForce"));
    ASSERT_TRUE(gravity && constant && drag);
    auto* g = dynamic_cast<GravityForce*>(gravity.Get());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetDirectionValue(), Vector2D(0, -1));
    EXPECT_EQ(g->GetMagnitudeValue(), 9.8f);
    EXPECT_EQ(g->GetKind(), ForceKindGravity);
    auto* c = dynamic_cast<ConstantForce*>(constant.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetMode(), ConstantForceThroughCenter);
    auto* d = dynamic_cast<DragForce*>(drag.Get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetKind(), ForceKindDrag);
}

// A body's own list holds its forces' pointers to the body without following it: a force kept
// elsewhere must still read its body as gone once the body goes, however it left the list, and
// a force only the list held ends with it.
TEST_F(ForcesTest, ForceKeptPastItsBodyReadsItAsGoneHoweverItLeftTheList)
{
    struct Case
    {
        const char* name;
        // The force attached to `body` at slot 0; makes it leave the list, or not.
        std::function<void(RigidBody& body)> leave;
        bool stillListed;
    };
    const Case cases[] = {
        {"StillListed", [](RigidBody&) {}, true},
        {"Detached", [](RigidBody& body) { EXPECT_TRUE(body.DetachForce(0)); }, false},
        {"AllDetached", [](RigidBody& body) { EXPECT_TRUE(body.DetachAllForces()); }, false},
        {"Expired",
         [](RigidBody& body) {
             // A time to live of 0.05 is reached within the single 0.1 step, so this accumulate
             // removes the force.
             body.GetForces().GetSlots()[0]->SetTimeToLiveValue(0.05f);
             body.AccumulateForces(0.1f);
         },
         false},
        {"LoadedOver",
         [](RigidBody& body) {
             Core::MemoryFile file;
             // Loading a body saved with no forces replaces the list, which counts as leaving it.
             MakeBody(2.0f)->Save(file);
             body.Load(file);
             EXPECT_FALSE(file.HasFailed());
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Core::ObjectHandle<RigidBody> body = MakeBody(2.0f);
        Core::ObjectHandle<Force> kept(new GravityForce(Vector2D(0, -1), 1.0f));
        ASSERT_EQ(body->AttachForce(kept), 0);
        // Listed, it acts on its body and nothing follows the body for it.
        EXPECT_EQ(Core::FollowedPointer<RigidBody>::CountFollowing(body.Get()), 0);
        c.leave(*body);
        EXPECT_EQ(kept->IsListed(), c.stillListed);
        // Leaving the list does not clear the force's body; mass 2 under magnitude 1 still
        // evaluates to (0, −2).
        EXPECT_EQ(kept->GetBodyValue(), body.Get());
        kept->AdvanceTime(0.1f);
        EXPECT_EQ(kept->GetEvaluatedForceValue(), Vector2D(0, -2));
        // Out of the list it follows the body, which may go first.
        EXPECT_EQ(Core::FollowedPointer<RigidBody>::CountFollowing(body.Get()), c.stillListed ? 0 : 1);

        // One only the list held goes with the list's count.
        Core::ObjectHandle<Force> onlyListed(new GravityForce());
        body->AttachForce(onlyListed);
        // The live count is taken while the list holds the only handle, so detaching all destroys
        // exactly that force.
        const int live = Core::Object::GetLiveObjectCount();
        onlyListed = nullptr;
        body->DetachAllForces();
        EXPECT_EQ(Core::Object::GetLiveObjectCount(), live - 1);
        // DetachAllForces also removed kept, so the still-listed case attaches it again before the
        // body goes.
        if (c.stillListed)
        {
            ASSERT_GE(body->AttachForce(kept), 0);
        }

        // Releasing the body ends its list and, through the followed pointer, clears the body of
        // any force outside that list.
        body = nullptr;
        EXPECT_FALSE(kept->IsListed());
        EXPECT_EQ(kept->GetBodyValue(), nullptr);
        // Advancing with no body must still run.
        kept->AdvanceTime(0.1f);
        // Another body's list takes it again.
        Core::ObjectHandle<RigidBody> next = MakeBody(3.0f);
        // A fresh body's list gives slot 0 again.
        EXPECT_EQ(next->AttachForce(kept), 0);
        EXPECT_EQ(kept->GetBodyValue(), next.Get());
        next = nullptr;
        EXPECT_EQ(kept->GetBodyValue(), nullptr);
    }
}

// Five forces fill slots 0 to 4; removing 1, 3 and 0 leaves the free order 0, 3, 1. Both the
// original and the loaded list hand out 0, 3, 1 and then a new slot 5, and slot 2 keeps its force
// (2, 0) through the load.
TEST_F(ForcesTest, SavedListWithFreeSlotsGivesTheSameNextSlots)
{
    Forces original;
    for (int i = 0; i < 5; ++i)
        original.Add(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(float(i), 0), 0.0f)));
    original.Remove(1);
    original.Remove(3);
    original.Remove(0);

    Core::MemoryFile file;
    original.Save(file);
    Forces loaded;
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    ASSERT_EQ(loaded.GetSlots().size(), 5u);
    EXPECT_EQ(loaded.GetSlots()[2]->GetVectorValue(), Vector2D(2, 0));
    for (int expected : {0, 3, 1, 5})
    {
        EXPECT_EQ(original.Add(Core::ObjectHandle<Force>(new ConstantForce())), expected);
        EXPECT_EQ(loaded.Add(Core::ObjectHandle<Force>(new ConstantForce())), expected);
    }
}

} // namespace
