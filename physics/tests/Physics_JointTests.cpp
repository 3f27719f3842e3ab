/*
 * Checks each 2D joint kind's construction defaults, the constraint rows it writes into a
 * ConstraintSolver, its save and load, its rejection of corrupt saves, and its Lua userdata. The
 * fixture resets the globals, sets a 0.02 step with a matching inverse of 50, and installs a
 * massless world body as the static body. A test places the bodies first and then attaches the
 * joint, which records anchors, offsets and rest angles from those poses. It then moves a body so
 * that the joint has an error. Fill prepares and writes the rows from solver row 1, and the
 * readers add that same offset of 1 when reading back.
 */
#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <array>
#include <functional>
#include <vector>

namespace
{
using namespace Physics2D;
using Math::Vector2D;
using Row = std::array<float, 6>;

// Baumgarte-style correction factor used by most joints here; kK is the gain on a position error:
// a 0.1 slip gives a target of 0.1 x 15 = 1.5.
constexpr float kFactor = 0.3f;
constexpr float kK = 50.0f * kFactor; // inverse step x factor, about 15
// Radians per degree: angle errors kept in degrees are converted before being scaled by kK.
constexpr float kDeg = 0.017453292f;

// Attaches joints between bodies at step 0.02 and reads back the rows they write.
class JointTest : public testing::Test
{
protected:
    // Globals are reset first so a step, scale or static body left by another test cannot leak in;
    // step and inverse step are set as a consistent pair because kK assumes the inverse is 50.
    void SetUp() override
    {
        ResetGlobalValues();
        SetSimulationStep(0.02f);
        SetSimulationInverseStep(50.0f);
        SetStaticBody(world.Get());
        world->UpdateMatrices(false);
    }
    void TearDown() override { ResetGlobalValues(); }

    // Unit mass and inertia with the centre of mass at the body origin, so positions and centres
    // of mass coincide; the orientation is in degrees.
    static Core::ObjectHandle<RigidBody> MakeBody(Vector2D position, float degrees = 0.0f)
    {
        Core::ObjectHandle<RigidBody> body(
            new RigidBody(MassProperties(1, 1, Vector2D()), SolverEuler, nullptr, nullptr, nullptr));
        body->SetPositionValue(position);
        body->SetOrientationValue(degrees);
        return body;
    }

    // Attach reads the bodies' current poses to record the joint's local data, so callers place
    // bodies before this call and move them only afterwards.
    static void AttachBetween(Joint& joint, const Core::ObjectHandle<RigidBody>& a,
                              const Core::ObjectHandle<RigidBody>& b)
    {
        joint.SetBody1(a);
        joint.SetBody2(b);
        joint.Attach();
    }

    // Prepares and fills the joint's rows at row base 1 (after one unused row).
    void Fill(Joint& joint)
    {
        // PrepareRows settles the active row count (a limit row appears only past its limit)
        // before the solver is sized; one extra row is allocated because row 0 is left unused by
        // the base of 1.
        joint.PrepareRows();
        solver.Allocate(joint.GetActiveRowCount() + 1, 2);
        AssignRowBodies(solver, joint, 1);
        FillConstraintRows(solver, joint, 1);
    }

    // Each row holds six entries: body 1's linear x, y and angular term, then body 2's, as the
    // expected rows below are laid out.
    Row RowAt(std::uint32_t r)
    {
        Row row;
        for (int k = 0; k < 6; ++k)
            row[static_cast<std::size_t>(k)] = solver.GetJacobianRow(1 + r)[k];
        return row;
    }
    // Target, softness and both bounds are read at 1 + r to match the row base used by Fill.
    float Target(std::uint32_t r) { return solver.GetTarget()[1 + r]; }
    float Softness(std::uint32_t r) { return solver.GetSoftness()[1 + r]; }
    float Lower(std::uint32_t r) { return solver.GetLowerBound()[1 + r]; }
    float Upper(std::uint32_t r) { return solver.GetUpperBound()[1 + r]; }

    void ExpectRow(std::uint32_t r, const Row& expected)
    {
        const Row row = RowAt(r);
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_NEAR(row[k], expected[k], 1e-5f) << "row " << r << " entry " << k;
    }

    // Unbounded rows carry these two values as their lower and upper bounds.
    const float infinity = GetPlusInfinity();
    // Zero mass and inertia make this the immovable body that SetUp installs as the static body.
    Core::ObjectHandle<RigidBody> world{
        new RigidBody(MassProperties(0, 0, Vector2D()), SolverEuler, nullptr, nullptr, nullptr)};
    ConstraintSolver solver;
};

TEST_F(JointTest, ConstructorsSetTypeRowsAndClampTheFactor)
{
    struct Case
    {
        std::function<Joint*()> make;
        std::int32_t type;
        std::uint32_t rows;
        float factor;
    };
    const std::vector<Case> cases = {
        {[] { return new JointFixed(1.5f); }, JointTypeFixed, 3, 1.0f},
        {[] { return new JointFixed(-0.2f); }, JointTypeFixed, 3, 0.0f},
        {[] { return new JointNail(Vector2D(1, 2), 0.3f); }, JointTypeNail, 2, 0.3f},
        {[] { return new JointHinge(Vector2D(1, 2), 45.0f, 2.0f); }, JointTypeHinge, 2, 1.0f},
        {[] { return new JointSpring(Vector2D(), Vector2D(0, 1), 1, 1, 0.5f); }, JointTypeSpring, 2, 0.5f},
        {[] { return new JointSlider(Vector2D(1, 0), -1.0f); }, JointTypeSlider, 2, 0.0f},
        {[] { return new JointAngularMotor(90.0f, 5.0f); }, JointTypeAngularMotor, 1, 0.0f},
        {[] { return new Contact(Vector2D(), Vector2D(0, 1), Vector2D(), Vector2D(), 0, 0, 0, true); },
         JointTypeContact, 2, 0.0f},
        {[] { return static_cast<Joint*>(Core::ClassRegistry::CreateObject("Physics2D::JointFixed")); },
         JointTypeFixed, 3, 0.7f},
    };
    for (const Case& c : cases)
    {
        // The handle takes ownership of the newly created joint, so each case's joint is released
        // at the end of its loop pass.
        Core::ObjectHandle<Joint> joint(c.make());
        EXPECT_EQ(joint->GetType(), c.type);
        EXPECT_EQ(joint->GetRowCount(), c.rows);
        EXPECT_EQ(joint->GetCorrectionFactor(), c.factor) << c.type;
        EXPECT_TRUE(joint->GetActiveFlag());
        EXPECT_EQ(joint->IsContact(), c.type == JointTypeContact);
    }
    // Before Attach, a nail's world anchor 2 is the anchor it was given, its axis is (1, 0) and
    // its angle limit is a full 360 degrees.
    Core::ObjectHandle<JointNail> nail(new JointNail(Vector2D(1, 2), 0.3f));
    EXPECT_EQ(nail->GetWorldAxis(), Vector2D(1, 0));
    EXPECT_EQ(nail->GetMaximumAngle(), 360.0f);
    EXPECT_EQ(nail->GetWorldAnchor2(), Vector2D(1, 2));
}

TEST_F(JointTest, FixedJointAgainstTheWorld)
{
    Core::ObjectHandle<RigidBody> body = MakeBody(Vector2D(2, 3));
    JointFixed joint(kFactor);
    // The joint lives on the stack; this extra reference keeps its count above zero while handles
    // to it come and go.
    joint.AddReference();
    AttachBetween(joint, body, world);
    // The offset is body 2's position minus body 1's: (0, 0) - (2, 3).
    EXPECT_EQ(joint.GetLocalOffset(), Vector2D(-2, -3));
    EXPECT_EQ(joint.GetRestAngle(), 0.0f);
    // A 0.1 slip along x after Attach becomes the error: row 0's target is 15 x -0.1 = -1.5, while
    // y and the angle stay at 0.
    body->SetPositionValue(Vector2D(2.1f, 3));
    Fill(joint);
    ASSERT_EQ(joint.GetActiveRowCount(), 3u);
    // r = (-2, -3): body 2's angular entries -r.y and r.x, as the rows are written.
    ExpectRow(0, {1, 0, 0, -1, 0, 3});
    ExpectRow(1, {0, 1, 0, 0, -1, -2});
    ExpectRow(2, {0, 0, 1, 0, 0, -1});
    EXPECT_NEAR(Target(0), -1.5f, 1e-5f);
    EXPECT_NEAR(Target(1), 0.0f, 1e-5f);
    // With no turn, the angular target comes out as exactly zero rather than merely near it.
    EXPECT_EQ(Target(2), 0.0f);
    for (std::uint32_t r = 0; r < 3; ++r)
    {
        EXPECT_EQ(Softness(r), 0.0f);
        EXPECT_EQ(Lower(r), -infinity);
        EXPECT_EQ(Upper(r), infinity);
        // Every row lists the moving body as body 1, and no row is linked to a friction row.
        EXPECT_EQ(solver.GetRowInfo()[1 + r].body1, body);
        EXPECT_EQ(solver.GetRowInfo()[1 + r].frictionLink, -1);
    }
}

// The rest angle is b's turn minus a's, 30 - 0; turning b to 40 leaves a 10 degree error, so row
// 2's target is 15 x 10 x kDeg, about 2.618.
TEST_F(JointTest, FixedJointBetweenBodiesCorrectsTheTurn)
{
    Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
    Core::ObjectHandle<RigidBody> b = MakeBody(Vector2D(1, 0), 30.0f);
    JointFixed joint(kFactor);
    joint.AddReference();
    AttachBetween(joint, a, b);
    EXPECT_FLOAT_EQ(joint.GetRestAngle(), 30.0f);
    b->SetOrientationValue(40.0f);
    Fill(joint);
    EXPECT_NEAR(Target(2), kK * (b->GetOrientationValue() - 30.0f) * kDeg, 1e-6f);
    // Turning b does not move the stored offset, so the x row stays at zero.
    EXPECT_NEAR(Target(0), 0.0f, 1e-6f);
}

TEST_F(JointTest, NailKeepsItsAnchorsTogether)
{
    struct Case
    {
        const char* name;
        bool toWorld;
    };
    // The same nail is checked against the static world and against a second moving body.
    for (const Case& c : {Case{"to the world", true}, Case{"between bodies", false}})
    {
        Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
        // The world body sits at the origin, so here r2 becomes the anchor itself, (1, 0); b at
        // (2, 0) gives r2 = (-1, 0).
        Core::ObjectHandle<RigidBody> b = c.toWorld ? world : MakeBody(Vector2D(2, 0));
        JointNail joint(Vector2D(1, 0), kFactor);
        joint.AddReference();
        AttachBetween(joint, a, b);
        // The anchor (1, 0) is in world space, and a sits at the origin unturned, so the local
        // anchor equals it.
        EXPECT_EQ(joint.GetLocalAnchor1(), Vector2D(1, 0));
        // Body 1 turns by 90 degrees: its anchor moves to (0, 1).
        a->SetOrientationValue(90.0f);
        Fill(joint);
        EXPECT_EQ(joint.GetActiveRowCount(), 2u) << c.name;
        // The axis stays in the world against the static body, and turns with body 1 otherwise.
        const Vector2D u = c.toWorld ? Vector2D(1, 0) : Vector2D(0, 1);
        EXPECT_NEAR(joint.GetWorldAxis().x, u.x, 1e-6f) << c.name;
        EXPECT_NEAR(joint.GetWorldAxis().y, u.y, 1e-6f) << c.name;
        // v is u turned by 90 degrees, so the two rows hold the anchors together along two
        // perpendicular directions.
        const Vector2D v(-u.y, u.x);
        const Vector2D r1(0, 1);
        const Vector2D r2 = Math::Difference(Vector2D(1, 0), b->GetCenterOfMassValue());
        const Vector2D d(1, -1); // anchor 2 (1, 0) minus anchor 1 (0, 1)
        ExpectRow(0, {u.x, u.y, Math::CrossProduct(r1, u), -u.x, -u.y, -Math::CrossProduct(r2, u)});
        ExpectRow(1, {v.x, v.y, Math::CrossProduct(r1, v), -v.x, -v.y, -Math::CrossProduct(r2, v)});
        // Against the world, u = (1, 0) gives 1 x 15 = 15 and v = (0, 1) gives -15; between
        // bodies, u = (0, 1) gives -15 and v = (-1, 0) gives -15.
        EXPECT_NEAR(Target(0), d.Dot(u) * kK, 1e-4f) << c.name;
        EXPECT_NEAR(Target(1), d.Dot(v) * kK, 1e-4f) << c.name;
        EXPECT_EQ(Softness(0), 0.0f);
    }
}

// b starts at 10 degrees, so the rest relative angle is 10 and c.turn is the turn away from rest.
// A hinge with a 45 degree limit turned 50 degrees is 5 past its upper side, and turned -50 it is
// 5 past its lower side. A nail turned 359.98 degrees is 0.02 short of its 360 limit and keeps 2
// rows, while at 359.995 it is 0.005 short and already gains the limit row.
TEST_F(JointTest, LimitRowOnEitherSideOnlyPastTheLimit)
{
    struct Case
    {
        const char* name;
        std::function<Joint*()> make;
        float turn;
        std::uint32_t rows;
        float error;
        bool upper;
    };
    const std::vector<Case> cases = {
        {"hinge above", [] { return new JointHinge(Vector2D(), 45.0f, kFactor); }, 50.0f, 3, 5.0f, true},
        {"hinge below", [] { return new JointHinge(Vector2D(), 45.0f, kFactor); }, -50.0f, 3, -5.0f, false},
        {"hinge within", [] { return new JointHinge(Vector2D(), 45.0f, kFactor); }, 44.0f, 2, 0, false},
        {"nail within", [] { return new JointNail(Vector2D(), kFactor); }, 359.98f, 2, 0, false},
        {"nail past", [] { return new JointNail(Vector2D(), kFactor); }, 359.995f, 3, -0.005f, true},
        {"nail past below", [] { return new JointNail(Vector2D(), kFactor); }, -359.995f, 3, 0.005f, false},
    };
    for (const Case& c : cases)
    {
        Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
        Core::ObjectHandle<RigidBody> b = MakeBody(Vector2D(1, 0), 10.0f);
        Core::ObjectHandle<Joint> joint(c.make());
        AttachBetween(*joint, a, b);
        b->SetOrientationValue(10.0f + c.turn);
        Fill(*joint);
        ASSERT_EQ(joint->GetActiveRowCount(), c.rows) << c.name;
        if (c.rows == 3)
        {
            // The error is computed from the bodies' stored orientations, in the same way the
            // joint computes it, so the target check below can demand exact equality.
            const float a_ = Math::FMod((b->GetOrientationValue() - a->GetOrientationValue()) - 10.0f, 360.0f);
            const float maximum = static_cast<JointNail*>(joint.Get())->GetMaximumAngle();
            const float e = c.upper ? a_ - maximum : a_ + maximum;
            EXPECT_NEAR(e, c.error, 1e-3f) << c.name;
            ExpectRow(2, {0, 0, 1, 0, 0, -1});
            // The limit row's target is the angle error in radians times kK, e.g. 15 x 5 x kDeg
            // for "hinge above".
            EXPECT_EQ(Target(2), kK * e * kDeg) << c.name;
            // The limit row can only push back toward the limit: past the upper side its impulse
            // is bounded to [0, inf), and past the lower side to (-inf, 0].
            EXPECT_EQ(Lower(2), c.upper ? 0.0f : -infinity) << c.name;
            EXPECT_EQ(Upper(2), c.upper ? infinity : 0.0f) << c.name;
        }
    }
}

TEST_F(JointTest, SpringSoftensItsFirstRowAndWithoutStiffnessIsANail)
{
    Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
    // The axis (0, 2) is stored normalised, with stiffness 100 and damping 10.
    JointSpring spring(Vector2D(0, 0), Vector2D(0, 2), 100.0f, 10.0f, kFactor);
    spring.AddReference();
    AttachBetween(spring, a, world);
    EXPECT_EQ(spring.GetLocalAxis(), Vector2D(0, 1));
    a->SetPositionValue(Vector2D(0.5f, 0.25f));
    Fill(spring);
    // The numbers fit 0.02 x 100 + 10 = 12: softness is 1 / 12, and the first row's gain becomes
    // 50 x 2 / 12, about 8.33, in place of kK.
    EXPECT_FLOAT_EQ(Softness(0), 1.0f / 12.0f);
    // d = (0, 0) - (0.5, 0.25); along u = (0, 1): -0.25, times 50 x 2 / 12.
    EXPECT_FLOAT_EQ(Target(0), -0.25f * (50.0f * 2.0f / 12.0f));
    // Only the first row is softened; the cross row keeps the plain gain, 0.5 x 15 = 7.5.
    EXPECT_FLOAT_EQ(Target(1), 0.5f * kK); // d . v with v = (-1, 0)

    struct Rows
    {
        std::vector<float> values;
    };
    // Flattens each active row into its six Jacobian entries followed by target, softness, lower
    // and upper, so that two joints can be compared value for value.
    auto rowsOf = [&](Joint& joint) {
        std::vector<float> values;
        for (std::uint32_t r = 0; r < joint.GetActiveRowCount(); ++r)
        {
            const Row row = RowAt(r);
            values.insert(values.end(), row.begin(), row.end());
            values.insert(values.end(), {Target(r), Softness(r), Lower(r), Upper(r)});
        }
        return values;
    };
    Core::ObjectHandle<RigidBody> b = MakeBody(Vector2D(0, 0));
    // With zero stiffness the spring must write exactly what a nail at the same anchor writes, bit
    // for bit.
    JointSpring slack(Vector2D(0, 0), Vector2D(1, 0), 0.0f, 10.0f, kFactor);
    JointNail nail(Vector2D(0, 0), kFactor);
    slack.AddReference();
    nail.AddReference();
    AttachBetween(slack, b, world);
    AttachBetween(nail, b, world);
    b->SetPositionValue(Vector2D(0.5f, 0.25f));
    Fill(slack);
    const std::vector<float> springRows = rowsOf(slack);
    Fill(nail);
    EXPECT_EQ(rowsOf(nail), springRows);
}

TEST_F(JointTest, SliderHoldsTheOffsetAcrossItsAxis)
{
    struct Case
    {
        const char* name;
        Vector2D move;
        float target1;
    };
    // Moving b along the axis leaves no error; moving it 0.1 across the axis gives 0.1 x 15 = 1.5
    // on the second row.
    for (const Case& c : {Case{"along", {0.5f, 0}, 0.0f}, Case{"across", {0, 0.1f}, 1.5f}})
    {
        Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
        Core::ObjectHandle<RigidBody> b = MakeBody(Vector2D(2, 0));
        JointSlider joint(Vector2D(3, 0), kFactor);
        joint.AddReference();
        AttachBetween(joint, a, b);
        // The axis (3, 0) is stored normalised, and the offset is b - a = (2, 0).
        EXPECT_EQ(joint.GetLocalAxis(), Vector2D(1, 0));
        EXPECT_EQ(joint.GetLocalOffset(), Vector2D(2, 0));
        b->SetPositionValue(Math::Vector2D(2, 0).Add(c.move));
        Fill(joint);
        // The across row's angular entry is the cross product of half the current offset with the
        // normal, and it appears with the same sign on both bodies.
        const Vector2D half = Math::Vector2D(2, 0).Add(c.move) * 0.5f;
        const Vector2D n(0, 1);
        const float angular = Math::CrossProduct(half, n);
        // Row 0 locks the relative turn, so the slider allows translation only.
        ExpectRow(0, {0, 0, 1, 0, 0, -1});
        ExpectRow(1, {n.x, n.y, angular, -n.x, -n.y, angular});
        EXPECT_EQ(Target(0), 0.0f) << c.name;
        EXPECT_NEAR(Target(1), c.target1, 1e-5f) << c.name;
    }
}

TEST_F(JointTest, AngularMotorDrivesTheRelativeTurnWithABoundedTorque)
{
    Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0));
    // Speed 90 and maximum torque 5.
    JointAngularMotor motor(90.0f, 5.0f);
    motor.AddReference();
    AttachBetween(motor, a, world);
    Fill(motor);
    ExpectRow(0, {0, 0, 1, 0, 0, -1});
    // The motor's target is its speed as given, without kK or any degree conversion, and its
    // impulse is bounded by plus and minus the maximum torque.
    EXPECT_EQ(Target(0), 90.0f);
    EXPECT_EQ(Lower(0), -5.0f);
    EXPECT_EQ(Upper(0), 5.0f);
    motor.SetSpeed(-2.0f);
    motor.SetMaxTorque(1.0f);
    EXPECT_EQ(motor.GetSpeed(), -2.0f);
    EXPECT_EQ(motor.GetMaxTorque(), 1.0f);
}

// Each kind is saved after being made inactive and filled, and it must load with its class, its
// inactive flag and both bodies. Re-saving the loaded joint must give the same bytes as saving the
// original again.
TEST_F(JointTest, EveryKindSavesAndLoadsWithItsBodies)
{
    const std::vector<std::function<Joint*()>> kinds = {
        [] { return new JointNail(Vector2D(1, 1), 0.2f); },
        [] { return new JointHinge(Vector2D(1, 1), 30.0f, 0.2f); },
        [] { return new JointSpring(Vector2D(1, 1), Vector2D(0, 1), 5.0f, 1.0f, 0.2f); },
        [] { return new JointSlider(Vector2D(1, 1), 0.2f); },
        [] { return new JointFixed(0.2f); },
        [] { return new JointAngularMotor(3.0f, 4.0f); },
    };
    for (const auto& make : kinds)
    {
        Core::ObjectHandle<RigidBody> a = MakeBody(Vector2D(0, 0), 10.0f);
        Core::ObjectHandle<RigidBody> b = MakeBody(Vector2D(2, 1), 20.0f);
        Core::ObjectHandle<Joint> joint(make());
        AttachBetween(*joint, a, b);
        joint->SetActiveFlag(false);
        Fill(*joint);
        // The post-collision flag is 1 at write time and 0 at read time, so a loaded value of 1
        // can only have come from the file.
        SetPostCollisionFlag(1);

        Core::MemoryFile file;
        file.WriteObject(joint.Get());
        Core::MemoryFile again;
        SetPostCollisionFlag(0);
        Core::ObjectHandle<Joint> loaded(file.ReadObjectAs<Joint>());
        ASSERT_FALSE(file.HasFailed()) << joint->GetClassName();
        EXPECT_EQ(GetPostCollisionFlag(), 1); // the saved byte wins
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->GetClassName(), joint->GetClassName());
        EXPECT_FALSE(loaded->GetActiveFlag());
        ASSERT_TRUE(loaded->GetBody1Ptr() && loaded->GetBody2Ptr());
        EXPECT_EQ(loaded->GetBody2Ptr()->GetPositionValue(), Vector2D(2, 1));
        // Every field comes back: the loaded joint saves to the same bytes.
        Core::MemoryFile original;
        original.WriteObject(joint.Get());
        again.WriteObject(loaded.Get());
        EXPECT_EQ(again.GetBuffer().bytes, original.GetBuffer().bytes) << joint->GetClassName();
    }
}

// Each save is built by hand: the object header, a type, a row count and an active row count, and
// then 400 zero bytes. The padding means a failure comes from the loader refusing the values, not
// from running out of data. Every combination listed is one the loader must refuse, from a type
// that does not match the class to row counts like 0x7fffffff or 9 active rows.
TEST_F(JointTest, CorruptTypeOrRowCountFailsTheLoad)
{
    struct Case
    {
        const char* className;
        std::int32_t type;
        std::uint32_t rows;
        std::uint32_t activeRows;
    };
    for (const Case& c : {Case{"Physics2D::JointNail", 2, 2, 2}, Case{"Physics2D::JointNail", 1, 1, 1},
                          Case{"Physics2D::JointHinge", 1, 2, 2}, Case{"Physics2D::JointFixed", 5, 2, 2},
                          Case{"Physics2D::JointFixed", 5, 0x7fffffff, 3}, Case{"Physics2D::JointSlider", 4, 3, 3},
                          Case{"Physics2D::JointAngularMotor", 6, 2, 1}, Case{"Physics2D::Contact", 5, 2, 2},
                          Case{"Physics2D::Contact", 7, 1, 1}, Case{"Physics2D::Contact", 7, 2, 9}})
    {
        Core::MemoryFile file;
        file.Write8(1);
        Core::String name(c.className);
        file << name;
        file.Write32(1);
        Core::WriteInt32(file, c.type);
        Core::WriteUInt32(file, c.rows);
        Core::WriteUInt32(file, c.activeRows);
        for (int i = 0; i < 400; ++i)
            file.Write8(0);
        Core::ObjectHandle<Joint> loaded(file.ReadObjectAs<Joint>());
        EXPECT_TRUE(file.HasFailed()) << c.className << " " << c.type << " " << c.rows;
    }
}

// Each joint kind must push a full userdata holding its own object pointer, with the metatable
// registered under that kind's name attached to it.
TEST_F(JointTest, ScriptUserdataUsesTheKindsMetatable)
{
    lua_State* lua = luaL_newstate();
    const std::vector<std::pair<Core::ObjectHandle<Joint>, const char*>> cases = {
        {Core::ObjectHandle<Joint>(new JointNail(Vector2D(), 0)), "JointNail"},
        {Core::ObjectHandle<Joint>(new JointHinge(Vector2D(), 10, 0)), "JointHinge"},
        {Core::ObjectHandle<Joint>(new JointSpring(Vector2D(), Vector2D(1, 0), 1, 1, 0)), "JointSpring"},
        {Core::ObjectHandle<Joint>(new JointSlider(Vector2D(1, 0), 0)), "JointSlider"},
        {Core::ObjectHandle<Joint>(new JointFixed(0)), "JointFixed"},
        {Core::ObjectHandle<Joint>(new JointAngularMotor(1, 1)), "JointAngularMotor"},
        {Core::ObjectHandle<Joint>(new Contact()), "Contact"},
    };
    for (const auto& [joint, metatable] : cases)
    {
        // The metatable is registered and popped first so that the push can find it in the
        // registry.
        luaL_newmetatable(lua, metatable);
        lua_pop(lua, 1);
        joint->PushToScript(lua);
        EXPECT_EQ(*static_cast<void**>(lua_touserdata(lua, -1)), joint.Get());
        // The stack now holds the userdata and its metatable; the registered table is pushed on
        // top and compared raw, and all three are popped.
        ASSERT_TRUE(lua_getmetatable(lua, -1));
        luaL_getmetatable(lua, metatable);
        EXPECT_TRUE(lua_rawequal(lua, -1, -2)) << metatable;
        lua_pop(lua, 3);
    }
    lua_close(lua);
}

} // namespace
