/*
 * Tests for rigid bodies, their mass properties, forces, saving and script binding. Each test
 * builds bodies through the fixture helpers and drives them with AccumulateForces then Integrate.
 * The velocity and pose integrators each hold a state of x, y and an angle in radians, while the
 * body's getters and setters use degrees. Saved bodies go through a MemoryFile, and script pushes
 * through a fresh Lua state.
 */
#include "core/Core_File.h"
#include "math/Math_Scalar.h"
#include "physics/Physics_Forces.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

class RigidBodyTest : public testing::Test
{
protected:
    // Global values are reset before and after every test, so a world scale or maximum angular
    // velocity set by one test cannot leak into the next.
    void SetUp() override { ResetGlobalValues(); }
    void TearDown() override { ResetGlobalValues(); }

    // Builds a body with no callbacks and no callback data, using the given mass record and solver
    // kind.
    static Core::ObjectHandle<RigidBody> MakeBody(const MassProperties& mass, std::int32_t kind = SolverEuler)
    {
        return Core::ObjectHandle<RigidBody>(new RigidBody(mass, kind, nullptr, nullptr, nullptr));
    }
    // Defaults give mass 2 (inverse 0.5) and inertia 4 (inverse 0.25), with the centre of mass at
    // the local origin.
    static Core::ObjectHandle<RigidBody> MakeBody(float mass = 2.0f, float inertia = 4.0f,
                                                  std::int32_t kind = SolverEuler)
    {
        return MakeBody(MassProperties(mass, inertia, Vector2D()), kind);
    }
};

TEST_F(RigidBodyTest, MassPropertiesCopyRecomputesInversesAndAssignmentCopiesAll)
{
    // Mass 4 gives inverse 0.25, while inertia 0 gives inverse 0 rather than a division by zero,
    // so zero stands for an immovable axis.
    MassProperties mass(4.0f, 0.0f, Vector2D(1, 2));
    EXPECT_EQ(mass.GetInverseMassValue(), 0.25f);
    EXPECT_EQ(mass.GetInverseInertiaValue(), 0.0f);

    // A loaded record whose inverses disagree with its values shows the difference.
    Core::MemoryFile file;
    // Read in order as mass 2, inverse mass 7, inertia 5, inverse inertia 9 and centre (1, 1). The
    // copy below confirms the mapping, since 1/2 = 0.5 and 1/5 = 0.2.
    for (float value : {2.0f, 7.0f, 5.0f, 9.0f, 1.0f, 1.0f})
        Core::WriteFloat(file, value);
    MassProperties loaded;
    loaded.Load(file);
    ASSERT_EQ(loaded.GetInverseMassValue(), 7.0f);

    // The copy constructor rebuilds both inverses from the values.
    const MassProperties copied(loaded);
    EXPECT_EQ(copied.GetInverseMassValue(), 0.5f);
    EXPECT_EQ(copied.GetInverseInertiaValue(), 0.2f);
    MassProperties assigned;
    // Assignment keeps the stored inverses, 7 and 9, unchanged.
    assigned = loaded;
    EXPECT_EQ(assigned.GetInverseMassValue(), 7.0f);
    EXPECT_EQ(assigned.GetInverseInertiaValue(), 9.0f);

    // Each setter refreshes its own inverse: mass 0 gives 0, and inertia 8 gives 0.125.
    assigned.SetMassValue(0.0f);
    assigned.SetInertiaValue(8.0f);
    EXPECT_EQ(assigned.GetInverseMassValue(), 0.0f);
    EXPECT_EQ(assigned.GetInverseInertiaValue(), 0.125f);

    // Building a body copies (and so recomputes) but keeps the centre.
    Core::ObjectHandle<RigidBody> body = MakeBody(loaded);
    EXPECT_EQ(body->GetMassPropertiesValue().GetInverseMassValue(), 0.5f);
    EXPECT_EQ(body->GetMassPropertiesValue().GetCenterOfMassValue(), Vector2D(1, 1));
}

TEST_F(RigidBodyTest, AnglesRoundTripThroughDegrees)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    // The pose state stores the angle in radians, so 90 degrees is 1.5707964 at index 2.
    body->SetOrientationValue(90.0f);
    EXPECT_FLOAT_EQ(body->GetOrientationValue(), 90.0f);
    EXPECT_EQ(body->GetPoseIntegrator()->GetState()[2], 1.5707964f);
    body->SetAngularVelocityValue(-180.0f);
    EXPECT_FLOAT_EQ(body->GetAngularVelocityValue(), -180.0f);
    // Angular velocity is stored in radians too: -180 degrees times 0.017453292.
    EXPECT_EQ(body->GetVelocityIntegrator()->GetState()[2], -180.0f * 0.017453292f);
    body->SetVelocityValue(Vector2D(3, 4));
    body->SetPositionValue(Vector2D(5, 6));
    // Both states are laid out as {x, y, angle}.
    EXPECT_EQ(body->GetVelocityIntegrator()->GetState(), (FloatVector{3, 4, -180.0f * 0.017453292f}));
    EXPECT_EQ(body->GetPoseIntegrator()->GetState(), (FloatVector{5, 6, 1.5707964f}));
}

TEST_F(RigidBodyTest, MatricesMapLocalPointsAroundTheCentreOfMass)
{
    // The local centre of mass is (2, 0), so rotation happens about that point before it is moved
    // onto the position (10, 5).
    Core::ObjectHandle<RigidBody> body = MakeBody(MassProperties(1.0f, 1.0f, Vector2D(2, 0)));
    body->SetPositionValue(Vector2D(10, 5));
    body->SetOrientationValue(90.0f);
    struct Case
    {
        Vector2D local;
        Vector2D world;
    };
    // Traced at 90 degrees: (3, 0) lies 1 to the right of the centre, turns to 1 above it and
    // lands at (10, 6). (2, 1) lands at (9, 5), and (0, 0), 2 to the left, lands at (10, 3).
    for (const Case& c : {Case{{2, 0}, {10, 5}}, Case{{3, 0}, {10, 6}}, Case{{2, 1}, {9, 5}}, Case{{0, 0}, {10, 3}}})
    {
        const Vector2D world = body->GetMatrixValue().TransformPoint(c.local);
        EXPECT_NEAR(world.x, c.world.x, 1e-5f);
        EXPECT_NEAR(world.y, c.world.y, 1e-5f);
        const Vector2D back = body->GetInverseMatrixValue().TransformPoint(world);
        EXPECT_NEAR(back.x, c.local.x, 1e-5f);
        EXPECT_NEAR(back.y, c.local.y, 1e-5f);
    }
    // The world centre of mass equals the set position.
    EXPECT_NEAR(body->GetCenterOfMassValue().x, 10.0f, 1e-5f);
    EXPECT_NEAR(body->GetCenterOfMassValue().y, 5.0f, 1e-5f);
    // At a quarter turn the cosine terms vanish, and entry 3 carries the unit sine term.
    EXPECT_NEAR(body->GetRotationMatrixValue().m[3], 1.0f, 1e-6f);
}

TEST_F(RigidBodyTest, SingularMatrixKeepsTheOldInverse)
{
    // A body's world matrix is a rigid motion (determinant 1); the inverse it relies on
    // leaves its output alone for a determinant inside the tolerance.
    Math::Matrix3x3 singular;
    // Only entry 0 is set, so the determinant stays within the tolerance.
    singular.m[0] = 0.0004f;
    Math::Matrix3x3 inverse;
    // A marker value, so any write to the output would be seen.
    inverse.m[1] = 7.0f;
    const Math::Matrix3x3 before = inverse;
    Math::Matrix3x3::Inverse(singular, inverse);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(inverse.m[i], before.m[i]);
}

// These counters, and the last data pointer, record which callback UpdateMatrices invoked.
int g_updateCalls = 0;
int g_postCalls = 0;
void* g_lastData = nullptr;
void CountUpdate(RigidBody*, void* data)
{
    ++g_updateCalls;
    g_lastData = data;
}
void CountPost(RigidBody*, void* data)
{
    ++g_postCalls;
    g_lastData = data;
}

TEST_F(RigidBodyTest, UpdateMatricesChoosesItsCallback)
{
    struct Case
    {
        bool flag;
        bool update;
        bool post;
        int expectedUpdate;
        int expectedPost;
    };
    int data = 0;
    // With the flag false, the update callback is preferred and the post-collision callback is the
    // fallback. With the flag true, only the post-collision callback is considered, so an
    // update-only body calls nothing.
    for (const Case& c : {Case{false, true, true, 1, 0}, Case{false, false, true, 0, 1}, Case{true, true, true, 0, 1},
                          Case{true, true, false, 0, 0}, Case{false, false, false, 0, 0}})
    {
        g_updateCalls = g_postCalls = 0;
        RigidBody body(MassProperties(1, 1, Vector2D()), SolverEuler, c.update ? &CountUpdate : nullptr,
                       c.post ? &CountPost : nullptr, &data);
        body.AddReference();
        body.UpdateMatrices(c.flag);
        EXPECT_EQ(g_updateCalls, c.expectedUpdate) << c.flag << c.update << c.post;
        EXPECT_EQ(g_postCalls, c.expectedPost) << c.flag << c.update << c.post;
        // g_lastData is not reset per case, so it is checked only when this case made a call.
        if (c.expectedUpdate + c.expectedPost)
        {
            EXPECT_EQ(g_lastData, &data);
        }
        // The pose setters rebuild the matrices but call nobody.
        body.SetPositionValue(Vector2D(1, 1));
        body.SetOrientationValue(30.0f);
        EXPECT_EQ(g_updateCalls + g_postCalls, c.expectedUpdate + c.expectedPost);
    }
}

TEST_F(RigidBodyTest, IntegrateScalesForcesAndMovesThePoseWithTheNewVelocity)
{
    // World scale 15 multiplies each force before it is divided by the mass.
    SetWorldScale(15.0f);
    Core::ObjectHandle<RigidBody> body = MakeBody(2.0f, 4.0f);
    body->SetPositionValue(Vector2D(1, 0));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(10, -2), 0.0f)));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(1.0f, 0.0f)));
    // Constraint acceleration (x, y, angular) is added after the scaled force terms and is not
    // itself scaled.
    float constraint[3] = {1.0f, 0.0f, 0.5f};
    body->SetConstraintAcceleration(constraint);
    body->AccumulateForces(0.1f);
    body->Integrate(0.1f);
    // velocity = 0.1 x (force x 15 / mass + constraint), then the pose moves with it
    const float vx = float(0.1 * double(float(0.5 * 150.0) + 1.0f));
    const float vy = float(0.1 * double(float(0.5 * -30.0)));
    const float w = float(0.1 * double(float(0.25 * 15.0) + 0.5f));
    EXPECT_EQ(body->GetVelocityValue(), Vector2D(vx, vy));
    EXPECT_EQ(body->GetAngularVelocityValue(), w * Math::RadiansToDegrees);
    EXPECT_EQ(body->GetPositionValue(), Vector2D(float(1.0 + 0.1 * vx), float(0.1 * vy)));
    EXPECT_EQ(body->GetOrientationValue(), float(0.1 * w) * Math::RadiansToDegrees);
    // Integrate advances the integrator clock by the step.
    EXPECT_EQ(body->GetVelocityIntegrator()->GetTime(), 0.1f);
}

TEST_F(RigidBodyTest, TinyVelocitiesReadAsRestWhileTheIntegratorKeepsThem)
{
    Core::ObjectHandle<RigidBody> body = MakeBody();
    body->SetVelocityValue(Vector2D(1e-11f, -1e-10f));
    body->SetAngularVelocityValue(1e-11f * Math::RadiansToDegrees);
    // The pose step uses the zeroed velocity: 0.5 × -1e-10 would otherwise have moved the position
    // off the origin.
    body->Integrate(0.5f);
    EXPECT_EQ(body->GetVelocityValue(), Vector2D());
    EXPECT_EQ(body->GetAngularVelocityValue(), 0.0f);
    // Only the getters round to rest, and the raw state keeps the tiny values.
    EXPECT_EQ(body->GetVelocityIntegrator()->GetState()[0], 1e-11f);
    EXPECT_EQ(body->GetVelocityIntegrator()->GetState()[1], -1e-10f);
    EXPECT_EQ(body->GetPositionValue(), Vector2D());
}

TEST_F(RigidBodyTest, AngularVelocityIsClampedThroughDegreesOnBothSides)
{
    SetWorldScale(15.0f);
    // After the reset, the default maximum is 2π rad/s.
    const float maximum = GetMaximumAngularVelocity();
    EXPECT_EQ(maximum, 6.2831855f);
    for (float sign : {1.0f, -1.0f})
    {
        Core::ObjectHandle<RigidBody> body = MakeBody();
        // 10000 degrees per second is far beyond the limit, which is applied with both signs.
        body->SetAngularVelocityValue(sign * 10000.0f);
        body->Integrate(0.01f);
        // The limit is world scale times the maximum: 15 × 2π ≈ 94.24778 rad/s. It passes through
        // degrees and back so the float matches the stored value exactly.
        const float expected = (sign > 0 ? 15.0f * maximum : 15.0f * -maximum) * Math::RadiansToDegrees *
                               Math::DegreesToRadians;
        EXPECT_NEAR(expected, sign * 94.24778f, 1e-4f);
        EXPECT_EQ(body->GetVelocityIntegrator()->GetState()[2], expected);
        EXPECT_EQ(body->GetAngularVelocityValue(), expected * Math::RadiansToDegrees);
        // The pose turned with the clamped value.
        EXPECT_EQ(body->GetPoseIntegrator()->GetState()[2], float(double(0.01f) * expected));
    }
}

TEST_F(RigidBodyTest, InfiniteMassAndInertiaKeepTheirVelocity)
{
    // Zero mass and inertia give zero inverses, so constant force, torque and gravity all leave
    // both velocities unchanged across ten steps.
    Core::ObjectHandle<RigidBody> body = MakeBody(0.0f, 0.0f);
    body->SetVelocityValue(Vector2D(1, 2));
    body->SetAngularVelocityValue(30.0f);
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(100, 100), 0.0f)));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(50.0f, 0.0f)));
    body->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)));
    for (int i = 0; i < 10; ++i)
    {
        body->AccumulateForces(0.1f);
        body->Integrate(0.1f);
    }
    EXPECT_EQ(body->GetVelocityValue(), Vector2D(1, 2));
    EXPECT_FLOAT_EQ(body->GetAngularVelocityValue(), 30.0f);
}

TEST_F(RigidBodyTest, HigherOrderKindsStepConstantAcceleration)
{
    // Runge-Kutta's weight 0.166667 shows: six slopes of 2 give 1.000002, not 1.
    const double weight = 0.5 * double(0.166667f);
    // Constant acceleration 2 gives slopes weighted 1 + 2 + 2 + 1 = 6, so 12 × weight ≈ 1.000002.
    const float rungeKuttaVelocity = float(12.0 * weight);
    struct Case
    {
        std::int32_t kind;
        const char* integrator;
        float velocity;
        float position;
    };
    // Heun gives v = 2 × 0.5 = 1 and x = 0.5 × 1 = 0.5. With Runge-Kutta, six samples of the fixed
    // new velocity give x = 6 × v × weight.
    for (const Case& c : {Case{SolverHeun, "Physics2D::ODESolverHeun", 1.0f, 0.5f},
                          Case{SolverRungeKuttaN4, "Physics2D::ODESolverRungeKuttaN4", rungeKuttaVelocity,
                               float(6.0 * double(rungeKuttaVelocity) * weight)}})
    {
        Core::ObjectHandle<RigidBody> body = MakeBody(1.0f, 1.0f, c.kind);
        EXPECT_STREQ(body->GetVelocityIntegrator()->GetClassName(), c.integrator);
        body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(2, 0), 0.0f)));
        body->AccumulateForces(0.5f);
        body->Integrate(0.5f);
        EXPECT_EQ(body->GetVelocityValue().x, c.velocity);
        // The pose derivative reads the body's new velocity, fixed during the step.
        EXPECT_EQ(body->GetPositionValue().x, c.position);
    }
}

TEST_F(RigidBodyTest, BodyWithoutIntegratorsStaysAndItsSettersWriteOnlyFields)
{
    int calls = 0;
    RigidBodyCallback count = [](RigidBody*, void* data) { ++*static_cast<int*>(data); };
    Core::ObjectHandle<RigidBody> body(
        new RigidBody(MassProperties(1, 1, Vector2D()), SolverNone, count, nullptr, &calls));
    EXPECT_EQ(body->GetVelocityIntegrator(), nullptr);
    EXPECT_EQ(body->GetPoseIntegrator(), nullptr);
    body->SetVelocityValue(Vector2D(1, 2));
    body->SetAngularVelocityValue(45.0f);
    body->SetPositionValue(Vector2D(3, 4));
    body->SetOrientationValue(90.0f);
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1, 0), 0.0f)));
    body->AccumulateForces(0.1f);
    body->Integrate(0.1f);
    EXPECT_EQ(body->GetVelocityValue(), Vector2D(1, 2));
    EXPECT_EQ(body->GetPositionValue(), Vector2D(3, 4));
    EXPECT_FLOAT_EQ(body->GetOrientationValue(), 90.0f);
    EXPECT_EQ(calls, 0);

    Core::MemoryFile file;
    file.WriteObject(body.Get());
    // The none kind survives a save and load without gaining integrators.
    Core::ObjectHandle<RigidBody> loaded(file.ReadObjectAs<RigidBody>());
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded->GetSolverKind(), SolverNone);
    EXPECT_EQ(loaded->GetVelocityIntegrator(), nullptr);
    EXPECT_EQ(loaded->GetPositionValue(), Vector2D(3, 4));
}

TEST_F(RigidBodyTest, CopyClonesForcesIntoTheFirstSlotsAndTakesNewData)
{
    int data = 0;
    Core::ObjectHandle<RigidBody> original(
        new RigidBody(MassProperties(2, 3, Vector2D(1, 0)), SolverHeun, &CountUpdate, &CountPost, nullptr));
    original->SetPositionValue(Vector2D(4, 5));
    original->SetVelocityValue(Vector2D(6, 7));
    original->SetAngularVelocityValue(90.0f);
    original->SetOrientationValue(45.0f);
    original->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)));
    original->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1, 0), 0.0f)));
    original->AttachForce(Core::ObjectHandle<Force>(new DragForce(0.5f, 0.0f)));
    // Removing slot 1 drops the constant force and leaves gravity and drag.
    original->DetachForce(1);

    // The copy gets fresh integrators whose state equals the original's, but whose clock restarts
    // at zero.
    Core::ObjectHandle<RigidBody> copy(new RigidBody(*original, &data));
    EXPECT_EQ(copy->GetCallbackData(), &data);
    EXPECT_EQ(copy->GetUpdateCallback(), &CountUpdate);
    EXPECT_EQ(copy->GetPostCollisionUpdateCallback(), &CountPost);
    EXPECT_EQ(copy->GetSolverKind(), SolverHeun);
    EXPECT_EQ(copy->GetPositionValue(), Vector2D(4, 5));
    EXPECT_EQ(copy->GetVelocityValue(), Vector2D(6, 7));
    EXPECT_EQ(copy->GetOrientationValue(), original->GetOrientationValue());
    EXPECT_NE(copy->GetVelocityIntegrator(), original->GetVelocityIntegrator());
    EXPECT_EQ(copy->GetVelocityIntegrator()->GetState(), original->GetVelocityIntegrator()->GetState());
    EXPECT_EQ(copy->GetPoseIntegrator()->GetState(), original->GetPoseIntegrator()->GetState());
    EXPECT_EQ(copy->GetVelocityIntegrator()->GetTime(), 0.0f);
    // Identity until the first matrix update.
    EXPECT_EQ(copy->GetMatrixValue().m[2], 0.0f);

    const auto& slots = copy->GetForces().GetSlots();
    // The clones fill slots 0 and 1 in order, so no gap is left where the removed force was.
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_STREQ(slots[0]->GetClassName(), "Physics2D::GravityForce");
    EXPECT_STREQ(slots[1]->GetClassName(), "Physics2D::DragForce");
    // Each cloned force, and the force list itself, point at the copy rather than the original.
    EXPECT_EQ(slots[0]->GetBodyValue(), copy.Get());
    EXPECT_NE(slots[0].Get(), original->GetForces().GetSlots()[0].Get());
    EXPECT_EQ(copy->GetForces().GetBodyValue(), copy.Get());
}

// Everything a save restores, compared field by field.
void ExpectSameBody(RigidBody& loaded, RigidBody& original)
{
    EXPECT_EQ(loaded.GetPositionValue(), original.GetPositionValue());
    EXPECT_EQ(loaded.GetOrientationValue(), original.GetOrientationValue());
    EXPECT_EQ(loaded.GetVelocityValue(), original.GetVelocityValue());
    EXPECT_EQ(loaded.GetAngularVelocityValue(), original.GetAngularVelocityValue());
    EXPECT_EQ(loaded.GetForceAccumulator(), original.GetForceAccumulator());
    EXPECT_EQ(loaded.GetTorqueAccumulator(), original.GetTorqueAccumulator());
    EXPECT_EQ(loaded.GetCenterOfMassValue(), original.GetCenterOfMassValue());
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(loaded.GetRotationMatrixValue().m[i], original.GetRotationMatrixValue().m[i]);
        EXPECT_EQ(loaded.GetMatrixValue().m[i], original.GetMatrixValue().m[i]);
        EXPECT_EQ(loaded.GetInverseMatrixValue().m[i], original.GetInverseMatrixValue().m[i]);
    }
    EXPECT_EQ(loaded.GetMassPropertiesValue().GetMassValue(), original.GetMassPropertiesValue().GetMassValue());
    EXPECT_EQ(loaded.GetMassPropertiesValue().GetCenterOfMassValue(),
              original.GetMassPropertiesValue().GetCenterOfMassValue());
    EXPECT_EQ(loaded.GetSolverKind(), original.GetSolverKind());
    // Dereferences both integrators, so it only suits bodies built with a solver.
    EXPECT_EQ(loaded.GetVelocityIntegrator()->GetState(), original.GetVelocityIntegrator()->GetState());
    EXPECT_EQ(loaded.GetPoseIntegrator()->GetState(), original.GetPoseIntegrator()->GetState());
    EXPECT_EQ(loaded.GetPoseIntegrator()->GetTime(), original.GetPoseIntegrator()->GetTime());
}

TEST_F(RigidBodyTest, SaveAndLoadRestoreTheBodyAndItsForcesActOnIt)
{
    SetWorldScale(15.0f);
    for (std::int32_t kind : {SolverEuler, SolverHeun, SolverRungeKuttaN4})
    {
        int data = 0;
        Core::ObjectHandle<RigidBody> original(
            new RigidBody(MassProperties(2, 3, Vector2D(0.5f, 0)), kind, &CountUpdate, nullptr, &data));
        original->SetPositionValue(Vector2D(4, 5));
        original->SetVelocityValue(Vector2D(1, 0));
        original->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0, -1), 9.8f)));
        // Through the centre: the saved form holds no mode, so a loaded constant force acts so.
        original->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(0, 1), 0.0f)));
        original->AttachForce(Core::ObjectHandle<Force>(new DragForce(0.1f, 0.01f)));
        original->SetAngularVelocityValue(30.0f);
        // Three steps first, so the saved state includes motion, accumulated forces and integrator
        // time.
        for (int i = 0; i < 3; ++i)
        {
            original->AccumulateForces(1.0f / 60);
            original->Integrate(1.0f / 60);
        }

        Core::MemoryFile file;
        file.WriteObject(original.Get());
        // Changed before loading to show that loading restores the saved maximum.
        SetMaximumAngularVelocity(1.0f);
        Core::ObjectHandle<RigidBody> loaded(file.ReadObjectAs<RigidBody>());
        ASSERT_FALSE(file.HasFailed());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(GetMaximumAngularVelocity(), 6.2831855f); // the saved value wins
        ExpectSameBody(*loaded, *original);
        // Callbacks and their data are not saved, so a loaded body has none.
        EXPECT_EQ(loaded->GetUpdateCallback(), nullptr);
        EXPECT_EQ(loaded->GetCallbackData(), nullptr);
        ASSERT_EQ(loaded->GetForces().GetSlots().size(), 3u);
        EXPECT_EQ(loaded->GetForces().GetSlots()[0]->GetBodyValue(), loaded.Get());

        // Loaded forces act: both bodies step on alike.
        for (int i = 0; i < 3; ++i)
        {
            original->AccumulateForces(1.0f / 60);
            original->Integrate(1.0f / 60);
            loaded->AccumulateForces(1.0f / 60);
            loaded->Integrate(1.0f / 60);
        }
        // A nonzero accumulator shows that the loaded forces were applied.
        EXPECT_NE(loaded->GetForceAccumulator(), Vector2D());
        ExpectSameBody(*loaded, *original);
    }
}

TEST_F(RigidBodyTest, SavedLengthFollowsTheFieldList)
{
    // mass properties 24, free slots 4 + slots 4, accumulators 12, velocities 12, pose 12,
    // three matrices 108, world centre 8, maximum angular velocity 4, solver kind 4.
    const std::size_t fixed = 24 + 8 + 12 + 12 + 12 + 108 + 8 + 4 + 4;
    // Reference byte, name (4 + 25), id 4, state and derivative (4 + 12 each), time 4.
    const std::size_t euler = 1 + 4 + 25 + 4 + 16 + 16 + 4;
    struct Case
    {
        std::int32_t kind;
        std::size_t bytes;
    };
    // An absent integrator still writes its one reference byte, so SolverNone gives 194 bytes and
    // Euler gives 192 + 140 = 332.
    for (const Case& c : {Case{SolverNone, fixed + 2}, Case{SolverEuler, fixed + 2 * euler}})
    {
        Core::ObjectHandle<RigidBody> body = MakeBody(1.0f, 1.0f, c.kind);
        Core::MemoryFile file;
        body->Save(file);
        EXPECT_EQ(file.GetBuffer().GetSize(), c.bytes);
    }
}

TEST_F(RigidBodyTest, ScriptUserdataCarriesThePointerAndTheClassMetatable)
{
    lua_State* lua = luaL_newstate();
    Core::ObjectHandle<RigidBody> body = MakeBody();
    Core::ObjectHandle<Force> constant(new ConstantForce());
    Core::ObjectHandle<Force> gravity(new GravityForce());
    Core::ObjectHandle<Force> drag(new DragForce());
    MassProperties mass;
    struct Case
    {
        std::function<void()> push;
        void* pointer;
        const char* metatable;
    };
    // Each push should leave a pointer-sized userdata holding the object's address, with the
    // metatable registered under the class name.
    const std::vector<Case> cases = {
        {[&] { body->PushToScript(lua); }, body.Get(), "RigidBody"},
        {[&] { constant->PushToScript(lua); }, constant.Get(), "ConstantForce"},
        {[&] { gravity->PushToScript(lua); }, gravity.Get(), "GravityForce"},
        {[&] { drag->PushToScript(lua); }, drag.Get(), "DragForce"},
        {[&] { mass.PushToScript(lua); }, &mass, "MassProperties"},
        {[&] { body->GetForces().PushToScript(lua); }, &body->GetForces(), "Forces"},
        {[&] { body->GetVelocityIntegrator()->PushToScript(lua); }, body->GetVelocityIntegrator(), "ODESolverEuler"},
    };
    for (const Case& c : cases)
    {
        // The metatable is registered first, so the push has one to attach.
        luaL_newmetatable(lua, c.metatable);
        lua_pop(lua, 1);
        c.push();
        ASSERT_TRUE(lua_isuserdata(lua, -1));
        // lua_objlen is the Lua 5.1 length call, here giving the userdata's byte size.
        EXPECT_EQ(lua_objlen(lua, -1), sizeof(void*));
        EXPECT_EQ(*static_cast<void**>(lua_touserdata(lua, -1)), c.pointer);
        ASSERT_TRUE(lua_getmetatable(lua, -1));
        luaL_getmetatable(lua, c.metatable);
        EXPECT_TRUE(lua_rawequal(lua, -1, -2)) << c.metatable;
        // Pops the userdata, its metatable and the registry copy, which leaves the stack empty for
        // the next case.
        lua_pop(lua, 3);
    }
    lua_close(lua);
}

} // namespace
