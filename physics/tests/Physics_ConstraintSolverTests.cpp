/*
 * Tests for the constraint solver. A fixture registers a static body, fixes the step at 0.02, and
 * creates one dynamic body and one static body. Each test follows the same call order: Allocate,
 * point every body's constraint acceleration into the solver's shared acceleration array (three
 * floats per body), fill the rows, then Solve. The first tests work through single rows by hand:
 * right-hand side, bounds, friction links, warm start, softness and saving. The last two replay a
 * plain row-by-row Gauss-Seidel sweep from the arrays the solve left, and require the solver to
 * match it bit for bit.
 */
#include "core/Core_File.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace Physics2D;
using Math::Vector2D;
using Row = std::array<float, 6>;

// One dynamic body of mass and inertia 1 and one static body, at step 0.02.
class ConstraintSolverTest : public testing::Test
{
protected:
    // The step and its inverse are set separately and must agree (1 / 0.02 = 50). The hand
    // computations below multiply targets by 50.
    void SetUp() override
    {
        ResetGlobalValues();
        SetSimulationStep(0.02f);
        SetSimulationInverseStep(50.0f);
        // The world body is registered as the static body. A test below shows that a row side with
        // no body solves exactly as if it were this body.
        SetStaticBody(world.Get());
    }
    // Globals are reset on both sides of each test, so no step, flag or static body leaks into the
    // next test.
    void TearDown() override { ResetGlobalValues(); }

    // Allocates `rows` rows over the two bodies and points their accelerations at the solver.
    void Prepare(std::uint32_t rows)
    {
        // Body 0 (the dynamic one) owns accelerations 0 to 2 and the world owns 3 to 5. Prepare
        // must be called again after any Allocate that could renew the arrays, or the bodies would
        // point into the old ones.
        solver.Allocate(rows, 2);
        body->SetConstraintAcceleration(solver.GetAccelerations());
        world->SetConstraintAcceleration(solver.GetAccelerations() + 3);
    }

    // The first three Jacobian entries act on body1 and the last three on body2. Every row made
    // here joins the dynamic body to the world.
    void SetRow(std::uint32_t i, const Row& jacobian, float target, float lower, float upper, float softness = 0.0f)
    {
        for (int k = 0; k < 6; ++k)
            solver.GetJacobianRow(i)[k] = jacobian[static_cast<std::size_t>(k)];
        solver.GetTarget()[i] = target;
        solver.GetSoftness()[i] = softness;
        solver.GetLowerBound()[i] = lower;
        solver.GetUpperBound()[i] = upper;
        solver.GetRowInfo()[i].body1 = body;
        solver.GetRowInfo()[i].body2 = world;
    }

    // The infinity value is used as the bound of a row that is unbounded on that side.
    const float infinity = GetPlusInfinity();
    Core::ObjectHandle<RigidBody> body{new RigidBody(MassProperties(1, 1, Vector2D()), SolverEuler, nullptr, nullptr, nullptr)};
    // Mass and inertia 0 give this body an inverse mass of 0, so rows cannot move it.
    Core::ObjectHandle<RigidBody> world{new RigidBody(MassProperties(0, 0, Vector2D()), SolverEuler, nullptr, nullptr, nullptr)};
    ConstraintSolver solver;
};

// This row measures the dynamic body's x relative to the world's x: +1 on body1, -1 on body2. The
// next constant does the same along y.
const Row kAlongX = {1, 0, 0, -1, 0, 0};
const Row kAlongY = {0, 1, 0, 0, -1, 0};

TEST_F(ConstraintSolverTest, StartsWithTheEngineDefaults)
{
    // A fresh solver runs 75 sweeps without warm start and with relaxation 1, and owns no rows
    // until Allocate is called.
    EXPECT_EQ(solver.GetIterations(), 75u);
    EXPECT_FALSE(solver.IsWarmStart());
    EXPECT_EQ(solver.GetRelaxation(), 1.0f);
    EXPECT_EQ(solver.GetRowCapacity(), 0u);
}

TEST_F(ConstraintSolverTest, CapacityOnlyGrowsAndKeepsMultipliersUntilRenewed)
{
    // The sentinel values written next show what a later Allocate within capacity keeps and what
    // it clears.
    solver.Allocate(4, 2);
    EXPECT_EQ(solver.GetRowCapacity(), 4u);
    for (int i = 0; i < 4; ++i)
        solver.GetMultipliers()[i] = float(i + 1);
    solver.GetAccelerations()[5] = 7.0f;
    solver.GetRowInfo()[1].frictionLink = 0;
    solver.GetTarget()[2] = 3.0f;

    // Shrinking to 3 rows within a capacity of 4 keeps the arrays. Multipliers survive, but
    // targets, friction links (back to -1) and accelerations are reset.
    solver.Allocate(3, 2);
    EXPECT_EQ(solver.GetRowCapacity(), 4u);
    EXPECT_EQ(solver.GetRowCount(), 3u);
    EXPECT_EQ(solver.GetMultipliers()[0], 1.0f);
    EXPECT_EQ(solver.GetMultipliers()[2], 3.0f);
    EXPECT_EQ(solver.GetTarget()[2], 0.0f);
    EXPECT_EQ(solver.GetRowInfo()[1].frictionLink, -1);
    EXPECT_EQ(solver.GetAccelerations()[5], 0.0f);

    const float* before = solver.GetMultipliers();
    solver.Allocate(3, 1);
    // A request that fits in capacity must not reallocate. The pointer compare proves that the
    // multiplier array is the same one.
    EXPECT_EQ(solver.GetMultipliers(), before); // nothing allocated in steady play
    EXPECT_EQ(solver.GetBodyCapacity(), 2u);

    // Growing past capacity renews the arrays. Every multiplier starts again from 0.
    solver.Allocate(6, 3);
    EXPECT_EQ(solver.GetRowCapacity(), 6u);
    EXPECT_EQ(solver.GetBodyCapacity(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(solver.GetMultipliers()[i], 0.0f);
    // Jacobian rows are stored contiguously, six floats each, so row 5 begins 5 × 6 = 30 floats
    // after row 0.
    EXPECT_EQ(solver.GetJacobianRow(5), solver.GetJacobianRow(0) + 30);
}

TEST_F(ConstraintSolverTest, EmptySolveLeavesAccelerationsAlone)
{
    Prepare(1);
    solver.GetAccelerations()[0] = 4.0f;
    // With zero rows and zero bodies, the reset clears no accelerations and the sweep has nothing
    // to do, so the 4 written above survives.
    solver.Allocate(0, 0);
    solver.Solve();
    EXPECT_EQ(solver.GetAccelerations()[0], 4.0f);
}

TEST_F(ConstraintSolverTest, RigidRowMatchesItsHandComputation)
{
    Prepare(1);
    SetRow(0, kAlongX, 0.04f, -infinity, infinity);
    solver.SetIterations(1);
    solver.Solve();
    // The diagonal is 1 × 1 × 1 for the body plus (-1) × 0 × (-1) for the world, which gives 1.
    // The right-hand side is therefore 50 × 0.04 = 2.
    EXPECT_EQ(solver.GetRightHandSide()[0], 2.0f); // 50 x 0.04, diagonal 1
    EXPECT_EQ(solver.GetMultipliers()[0], 2.0f);
    // The update moves the body's x acceleration by the multiplier times the mass-weighted row: 2
    // × 1 = 2. The y and third entries have zero Jacobian and stay 0.
    EXPECT_EQ(solver.GetAccelerations()[0], 2.0f);
    EXPECT_EQ(solver.GetAccelerations()[1], 0.0f);
    EXPECT_EQ(solver.GetAccelerations()[2], 0.0f);
    // The static body's triple does not move (inverse mass 0).
    EXPECT_EQ(solver.GetAccelerations()[3], 0.0f);

    // Calling Prepare again resets the row before solving with 75 sweeps. The first sweep already
    // satisfies the row, so later sweeps add nothing and the answer is still 2.
    Prepare(1);
    SetRow(0, kAlongX, 0.04f, -infinity, infinity);
    solver.SetIterations(75);
    solver.Solve();
    EXPECT_EQ(solver.GetMultipliers()[0], 2.0f);
    EXPECT_EQ(solver.GetAccelerations()[0], 2.0f);
}

TEST_F(ConstraintSolverTest, RightHandSideByMode)
{
    // Moving at 5 along x under a force of 10 (mass 1): u = 50 x 5 + 10.
    body->SetVelocityValue(Vector2D(5, 0));
    body->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(10, 0), 0.0f)));
    // The force is accumulated once before the loop. Both cases then see the same velocity 5 and
    // force 10.
    body->AccumulateForces(0.02f);
    struct Case
    {
        bool postCollision;
        float rhs;
    };
    // Without post-collision mode the right-hand side subtracts 50 × 5 + 10 = 260 from the target
    // term 2. In post-collision mode only the 2 remains.
    for (const Case& c : {Case{false, 2.0f - 260.0f}, Case{true, 2.0f}})
    {
        Prepare(1);
        solver.SetPostCollisionMode(c.postCollision);
        // Setting the mode on the solver is mirrored in the global post-collision flag.
        EXPECT_EQ(GetPostCollisionFlag(), c.postCollision ? 1 : 0);
        SetRow(0, kAlongX, 0.04f, -infinity, infinity);
        solver.Solve();
        EXPECT_EQ(solver.GetRightHandSide()[0], c.rhs);
    }
}

TEST_F(ConstraintSolverTest, FrictionFollowsItsNormalRowWithinTheSweep)
{
    struct Case
    {
        const char* name;
        bool normalFirst;
        std::uint32_t iterations;
        float friction;
    };
    // The expected friction multiplier depends on whether the normal row's multiplier is already 4
    // when the friction row is visited. Friction first with one sweep sees the normal at 0, so its
    // bound is 0; a second sweep sees 4 and gets 0.5 × 4 = 2.
    for (const Case& c : {Case{"normal first", true, 1, 2.0f}, Case{"friction first, one sweep", false, 1, 0.0f},
                          Case{"friction first, two sweeps", false, 2, 2.0f}, Case{"many sweeps", true, 150, 2.0f}})
    {
        Prepare(2);
        const std::uint32_t normal = c.normalFirst ? 0 : 1;
        // The friction row is whichever of rows 0 and 1 is not the normal row.
        const std::uint32_t friction = 1 - normal;
        // The normal row settles at 4; the friction row asks for far more than 0.5 x 4.
        SetRow(normal, kAlongY, 0.08f, 0.0f, infinity);
        // A target of 1000 gives a right-hand side of 50000, so the friction row always ends
        // clamped at its bound. The bounds of ±0.5 written here are overwritten from the link.
        SetRow(friction, kAlongX, 1000.0f, -0.5f, 0.5f);
        solver.GetRowInfo()[friction].frictionLink = static_cast<std::int32_t>(normal);
        solver.GetRowInfo()[friction].frictionCoefficient = 0.5f;
        solver.SetIterations(c.iterations);
        solver.Solve();
        EXPECT_EQ(solver.GetMultipliers()[normal], 4.0f) << c.name;
        EXPECT_EQ(solver.GetMultipliers()[friction], c.friction) << c.name;
        // The solver writes the bound it derived from the link back into the upper-bound array.
        EXPECT_EQ(solver.GetUpperBound()[friction], c.friction) << c.name;
    }
}

TEST_F(ConstraintSolverTest, LowerBoundKeepsAPushingRowFromPulling)
{
    Prepare(1);
    // A target of -0.04 gives a right-hand side of -2. The lower bound of 0 clamps the multiplier
    // there, so nothing is applied to the body.
    SetRow(0, kAlongX, -0.04f, 0.0f, infinity);
    solver.Solve();
    EXPECT_EQ(solver.GetMultipliers()[0], 0.0f);
    EXPECT_EQ(solver.GetAccelerations()[0], 0.0f);
}

TEST_F(ConstraintSolverTest, WarmStartBeginsFromNineTenthsOfTheLastMultiplier)
{
    for (bool warm : {true, false})
    {
        solver.SetWarmStart(warm);
        // Zero sweeps isolate the warm start: whatever multiplier and acceleration remain come
        // only from the scaled previous multiplier.
        solver.SetIterations(0);
        Prepare(1);
        solver.GetMultipliers()[0] = 10.0f;
        // The second Prepare fits the existing capacity, so the 10 written above is kept as the
        // previous multiplier.
        Prepare(1); // same size: the multiplier stays
        SetRow(0, kAlongX, 0.0f, -infinity, infinity);
        solver.Solve();
        // With warm start the multiplier begins at 0.9 × 10 = 9, and 9 × 1 is added to the body's
        // x acceleration. Without warm start it begins at 0.
        EXPECT_EQ(solver.GetMultipliers()[0], warm ? 9.0f : 0.0f);
        EXPECT_EQ(solver.GetAccelerations()[0], warm ? 9.0f : 0.0f);
    }
}

TEST_F(ConstraintSolverTest, RowSideWithoutABodyActsAsTheWorld)
{
    Prepare(1);
    SetRow(0, kAlongX, 0.04f, -infinity, infinity);
    // A null body2 must give the same multiplier and acceleration as the world body in the first
    // rigid row.
    solver.GetRowInfo()[0].body2 = nullptr;
    solver.Solve();
    EXPECT_EQ(solver.GetMultipliers()[0], 2.0f);
    EXPECT_EQ(solver.GetAccelerations()[0], 2.0f);
}

TEST_F(ConstraintSolverTest, ZeroDiagonalRowNeverMoves)
{
    Prepare(1);
    SetRow(0, kAlongX, 0.04f, -infinity, infinity);
    // With inverse mass 0 on both sides, the diagonal is 0 and the multiplier must stay 0 rather
    // than be driven by the right-hand side.
    solver.GetRowInfo()[0].body1 = world; // both sides of infinite mass
    solver.Solve();
    EXPECT_EQ(solver.GetDiagonal()[0], 0.0f);
    EXPECT_EQ(solver.GetMultipliers()[0], 0.0f);
    EXPECT_EQ(solver.GetAccelerations()[3], 0.0f);
}

TEST_F(ConstraintSolverTest, SoftRowGivesWay)
{
    Prepare(1);
    // Softness 0.02 becomes 1 at step 0.02: diagonal 1 / (1 + 1), the multiplier settles at rhs / 2.
    SetRow(0, kAlongX, 0.04f, -infinity, infinity, 0.02f);
    solver.Solve();
    // This check is near-equal rather than exact, unlike the rigid rows above.
    EXPECT_FLOAT_EQ(solver.GetMultipliers()[0], 1.0f);
}

TEST_F(ConstraintSolverTest, SweepsMatchThePlainRowOrderExactly)
{
    // Many bodies, rows in a scattered order, friction rows linked to their normal rows and
    // rows against the static body: whatever order the solver sweeps in, every multiplier and
    // acceleration must equal the plain row-by-row Gauss-Seidel result bit for bit.
    std::vector<Core::ObjectHandle<RigidBody>> bodies;
    // Masses cycle through 1, 2 and 3, and inertias alternate between 0.5 and 1.5, so no two
    // neighbouring rows share scaling. The world is appended last.
    for (int i = 0; i < 12; ++i)
        bodies.emplace_back(new RigidBody(MassProperties(1.0f + float(i % 3), 0.5f + float(i % 2), Vector2D()),
                                          SolverEuler, nullptr, nullptr, nullptr));
    bodies.push_back(world);
    const std::uint32_t rows = 60;
    solver.Allocate(rows, static_cast<std::uint32_t>(bodies.size()));
    for (std::size_t k = 0; k < bodies.size(); ++k)
        bodies[k]->SetConstraintAcceleration(solver.GetAccelerations() + 3 * k);
    // A fixed-seed linear congruential generator makes the rows the same on every run. Each draw
    // keeps bits 8 to 23 of the state.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffu;
    };
    // Rows come in pairs over the same two bodies: an even normal row bounded to [0, ∞) and the
    // next odd row as its friction.
    for (std::uint32_t i = 0; i < rows; i += 2)
    {
        const std::size_t a = next() % bodies.size();
        std::size_t b = next() % bodies.size();
        // If both draws pick the same body, body2 becomes the world, or body 0 when body1 is
        // already the world.
        if (b == a)
            b = bodies.size() - 1 == a ? 0 : bodies.size() - 1;
        for (std::uint32_t r = i; r < i + 2; ++r)
        {
            float* J = solver.GetJacobianRow(r);
            for (int e = 0; e < 6; ++e)
                J[e] = float(int(next() % 200) - 100) / 37.0f;
            solver.GetTarget()[r] = float(int(next() % 200) - 100) / 500.0f;
            solver.GetRowInfo()[r].body1 = bodies[a];
            solver.GetRowInfo()[r].body2 = bodies[b];
        }
        solver.GetLowerBound()[i] = 0.0f;
        solver.GetUpperBound()[i] = infinity;
        // Odd rows get no explicit bounds: the link overwrites them from their normal's multiplier
        // before each clamp.
        solver.GetRowInfo()[i + 1].frictionLink = static_cast<std::int32_t>(i);
        solver.GetRowInfo()[i + 1].frictionCoefficient = 0.5f;
    }
    solver.SetIterations(20);
    solver.Solve();

    // The plain order, replayed from the scaled rows the solve left behind.
    std::vector<float> lambda(rows, 0.0f);
    std::vector<float> acceleration(3 * bodies.size(), 0.0f);
    std::vector<float> lower(solver.GetLowerBound(), solver.GetLowerBound() + rows);
    std::vector<float> upper(solver.GetUpperBound(), solver.GetUpperBound() + rows);
    auto tripleOf = [&](const Core::ObjectHandle<RigidBody>& body) {
        // The body's offset into the solver's array locates its triple in the replay's own array.
        return acceleration.data() + (body->GetConstraintAcceleration() - solver.GetAccelerations());
    };
    for (std::uint32_t sweep = 0; sweep < 20; ++sweep)
        for (std::uint32_t i = 0; i < rows; ++i)
        {
            const float* J = solver.GetJacobianRow(i);
            const float* B = solver.GetMassWeightedRow(i);
            float* a1 = tripleOf(solver.GetRowInfo()[i].body1);
            float* a2 = tripleOf(solver.GetRowInfo()[i].body2);
            // The change is formed from the stored right-hand side, diagonal, Jacobian and current
            // accelerations, with no division. Bit-for-bit equality holds only if the solver sums
            // these terms in this same order.
            float delta = solver.GetRightHandSide()[i] - lambda[i] * solver.GetDiagonal()[i] -
                          (J[0] * a1[0] + J[1] * a1[1] + J[2] * a1[2]) - (J[3] * a2[0] + J[4] * a2[1] + J[5] * a2[2]);
            const std::int32_t link = solver.GetRowInfo()[i].frictionLink;
            // A friction row's bounds are recomputed before every clamp from its normal's current
            // multiplier, so a normal visited earlier in the same sweep already counts.
            if (link >= 0)
            {
                upper[i] = solver.GetRowInfo()[i].frictionCoefficient * lambda[static_cast<std::size_t>(link)];
                lower[i] = -upper[i];
            }
            const float t = lambda[i] + delta;
            // On clamping, delta becomes the change actually applied, so the accelerations stay
            // consistent with the clamped multiplier.
            if (lower[i] > t)
            {
                delta = lower[i] - lambda[i];
                lambda[i] = lower[i];
            }
            else if (t > upper[i])
            {
                delta = upper[i] - lambda[i];
                lambda[i] = upper[i];
            }
            else
                lambda[i] = t;
            for (int e = 0; e < 3; ++e)
            {
                // The change is spread to both bodies through the mass-weighted row. The world's
                // entries are scaled by its inverse mass of 0.
                a1[e] += delta * B[e];
                a2[e] += delta * B[3 + e];
            }
        }
    for (std::uint32_t i = 0; i < rows; ++i)
        EXPECT_EQ(solver.GetMultipliers()[i], lambda[i]) << i;
    for (std::size_t e = 0; e < acceleration.size(); ++e)
        EXPECT_EQ(solver.GetAccelerations()[e], acceleration[e]) << e;
    // Each body is detached so that none keeps a pointer into this solver's arrays after the test.
    for (const auto& body : bodies)
        body->SetConstraintAcceleration(nullptr);
}

// The plain row-by-row sweeps of a solve, replayed from the scaled rows it left behind and from
// the multipliers and accelerations the sweeps started with.
struct PlainResult
{
    // These are the multipliers after the replayed sweeps, indexed by row.
    std::vector<float> multipliers;
    // These are the accelerations after the replay, laid out like the solver's array, three per
    // body.
    std::vector<float> accelerations;
    // These are the bounds after the replay, starting from the solver's final bounds. Linked rows
    // are overwritten during each sweep.
    std::vector<float> lower;
    std::vector<float> upper;
};

// The starting multipliers and accelerations are taken by value and become the result. The replay
// runs as many sweeps as the solver is set to.
PlainResult PlainSweeps(ConstraintSolver& solver, std::vector<float> multipliers, std::vector<float> accelerations)
{
    const std::uint32_t rows = solver.GetRowCount();
    PlainResult plain{std::move(multipliers), std::move(accelerations),
                      std::vector<float>(solver.GetLowerBound(), solver.GetLowerBound() + rows),
                      std::vector<float>(solver.GetUpperBound(), solver.GetUpperBound() + rows)};
    // A row side with no body reads and writes this zeroed scratch triple instead of the
    // acceleration array.
    float scratch[3] = {0.0f, 0.0f, 0.0f};
    auto tripleOf = [&](const Core::ObjectHandle<RigidBody>& body) {
        return body ? plain.accelerations.data() + (body->GetConstraintAcceleration() - solver.GetAccelerations())
                    : scratch;
    };
    for (std::uint32_t sweep = 0; sweep < solver.GetIterations(); ++sweep)
        for (std::uint32_t i = 0; i < rows; ++i)
        {
            const float* J = solver.GetJacobianRow(i);
            const float* B = solver.GetMassWeightedRow(i);
            float* a1 = tripleOf(solver.GetRowInfo()[i].body1);
            float* a2 = tripleOf(solver.GetRowInfo()[i].body2);
            float& lambda = plain.multipliers[i];
            float delta = solver.GetRightHandSide()[i] - lambda * solver.GetDiagonal()[i] -
                          (J[0] * a1[0] + J[1] * a1[1] + J[2] * a1[2]) - (J[3] * a2[0] + J[4] * a2[1] + J[5] * a2[2]);
            const std::int32_t link = solver.GetRowInfo()[i].frictionLink;
            if (link >= 0)
            {
                plain.upper[i] = solver.GetRowInfo()[i].frictionCoefficient * plain.multipliers[std::size_t(link)];
                plain.lower[i] = -plain.upper[i];
            }
            const float t = lambda + delta;
            if (plain.lower[i] > t)
            {
                delta = plain.lower[i] - lambda;
                lambda = plain.lower[i];
            }
            else if (t > plain.upper[i])
            {
                delta = plain.upper[i] - lambda;
                lambda = plain.upper[i];
            }
            else
                lambda = t;
            for (int e = 0; e < 3; ++e)
            {
                a1[e] += delta * B[e];
                a2[e] += delta * B[3 + e];
            }
        }
    return plain;
}

// NaN is treated as equal to NaN, so the overflowing case, whose sweeps reach non-finite values,
// can still be compared element by element.
bool SameValue(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

TEST_F(ConstraintSolverTest, BoxRowsMatchThePlainRowOrderExactly)
{
    // Bodies of inertia 0 (every body of the game) in chains of contacts, each a normal row and
    // a friction row bounded by it, against each other and the static body, then the same pairs
    // again as carried-over contacts, plus bounded joint-like rows. Whatever way the solver
    // sweeps such rows, every multiplier, bound and acceleration must equal the plain order's.
    struct Case
    {
        const char* name;
        bool warmStart;
        float relaxation;       // 4 makes the sweeps overflow
        bool sameBodyBothSides; // one row moving one body from both sides
        bool presetFixedBody;   // a body of infinite mass with a non-zero acceleration
        bool oddRows;
        int solves; // later solves keep the rows' bodies and change their values
        std::uint32_t iterations;
    };
    // Each case toggles one feature against the same body layout and the same row-generation
    // scheme.
    const Case cases[] = {
        {"chains, 150 sweeps", false, 1.0f, false, false, false, 1, 150},
        {"warm start", true, 1.0f, false, false, false, 2, 150},
        {"odd row count, 3 sweeps", false, 1.0f, false, false, true, 1, 3},
        {"fixed body with an acceleration", false, 1.0f, false, true, false, 1, 40},
        {"same body on both sides", false, 1.0f, true, false, false, 1, 40},
        {"overflowing sweeps", false, 4.0f, false, false, false, 1, 400},
        {"same rows solved again", true, 1.0f, false, false, false, 3, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A local solver starts with no capacity in each case. This makes the first solve's
        // previous multipliers all zero.
        ConstraintSolver solver;
        std::vector<Core::ObjectHandle<RigidBody>> bodies;
        const int moving = 16;
        // The moving bodies have inertia 0 and masses cycling through 1, 2 and 3.
        for (int i = 0; i < moving; ++i)
            bodies.emplace_back(new RigidBody(MassProperties(1.0f + float(i % 3), 0.0f, Vector2D()), SolverEuler,
                                              nullptr, nullptr, nullptr));
        bodies.emplace_back(new RigidBody(MassProperties(0.0f, 0.0f, Vector2D()), SolverEuler, nullptr, nullptr,
                                          nullptr));
        // The extra body of mass 0 sits at index 16 and the fixture's world at index 17.
        const std::size_t fixed = bodies.size() - 1;
        bodies.push_back(world);
        const std::size_t still = bodies.size() - 1;

        struct Pair
        {
            std::size_t body1;
            std::size_t body2;
            bool contact; // a normal and a friction row; else one bounded row
        };
        std::vector<Pair> pairs;
        for (int k = 0; k + 1 < moving; ++k)
            pairs.push_back({std::size_t(k), std::size_t(k + 1), true});
        for (int k = 0; k < moving; ++k)
            pairs.push_back({std::size_t(k), k % 5 == 0 ? fixed : still, true});
        // The step alternates between 1 and 2, repeating the pairs (0,1), (1,2), (3,4), (5,6) and
        // so on up to (13,14). These are the carried-over contacts.
        for (int k = 0; k + 1 < moving; k += 1 + k % 2)
            pairs.push_back({std::size_t(k), std::size_t(k + 1), true});
        // The pairs are (3,0), (6,3), (9,6), (12,9) and (15,12), each with one row bounded to [-3,
        // 3].
        for (int k = 0; k + 3 < moving; k += 3)
            pairs.push_back({std::size_t(k + 3), std::size_t(k), false});
        if (c.sameBodyBothSides)
            pairs.push_back({3, 3, false});
        if (c.oddRows)
            pairs.push_back({2, still, false});
        // Without the optional pairs this gives 39 contacts and 5 bounded rows, 83 rows in all.
        std::uint32_t rows = 0;
        for (const Pair& pair : pairs)
            rows += pair.contact ? 2 : 1;

        solver.SetWarmStart(c.warmStart);
        solver.SetRelaxation(c.relaxation);
        solver.SetIterations(c.iterations);
        std::uint32_t seed = 777;
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xffffu;
        };
        for (int solve = 0; solve < c.solves; ++solve)
        {
            // Renewed arrays start from zero multipliers.
            std::vector<float> previous(rows, 0.0f);
            // Allocate keeps multipliers when the rows fit in capacity, so those are what a warm
            // start will scale. Otherwise they are zero.
            if (solver.GetRowCapacity() >= rows)
                previous.assign(solver.GetMultipliers(), solver.GetMultipliers() + rows);
            solver.Allocate(rows, static_cast<std::uint32_t>(bodies.size()));
            for (std::size_t k = 0; k < bodies.size(); ++k)
                bodies[k]->SetConstraintAcceleration(solver.GetAccelerations() + 3 * k);
            // These values are written after Allocate, which clears accelerations. They give the
            // mass-0 body a non-zero starting triple.
            if (c.presetFixedBody)
            {
                solver.GetAccelerations()[3 * fixed] = 0.25f;
                solver.GetAccelerations()[3 * fixed + 1] = -0.5f;
            }
            std::uint32_t r = 0;
            for (const Pair& pair : pairs)
            {
                const std::uint32_t normal = r;
                for (int side = 0; side < (pair.contact ? 2 : 1); ++side, ++r)
                {
                    float* J = solver.GetJacobianRow(r);
                    for (int e = 0; e < 6; ++e)
                        J[e] = float(int(next() % 200) - 100) / 37.0f;
                    // The generator state carries over between solves, so each solve draws new
                    // Jacobians and targets for the same pairs.
                    solver.GetTarget()[r] = float(int(next() % 200) - 100) / 500.0f;
                    solver.GetRowInfo()[r].body1 = bodies[pair.body1];
                    solver.GetRowInfo()[r].body2 = bodies[pair.body2];
                    solver.GetLowerBound()[r] = pair.contact ? 0.0f : -3.0f;
                    solver.GetUpperBound()[r] = pair.contact ? infinity : 3.0f;
                }
                if (pair.contact)
                {
                    solver.GetRowInfo()[normal + 1].frictionLink = static_cast<std::int32_t>(normal);
                    solver.GetRowInfo()[normal + 1].frictionCoefficient = 0.5f;
                }
            }
            // The snapshot is taken just before Solve, so the replay starts from the same
            // accelerations, including any preset.
            std::vector<float> start(solver.GetAccelerations(), solver.GetAccelerations() + 3 * bodies.size());
            solver.Solve();

            // The sweeps' starting point: no multipliers, or nine tenths of the previous ones
            // with their contributions added to the accelerations in row order.
            std::vector<float> multipliers(rows, 0.0f);
            if (c.warmStart)
                for (std::uint32_t i = 0; i < rows; ++i)
                {
                    multipliers[i] = previous[i] * 0.9f;
                    const float* B = solver.GetMassWeightedRow(i);
                    // Every row here has both bodies set, so neither side goes through the null
                    // path.
                    float* a1 = start.data() + (solver.GetRowInfo()[i].body1->GetConstraintAcceleration() -
                                                solver.GetAccelerations());
                    float* a2 = start.data() + (solver.GetRowInfo()[i].body2->GetConstraintAcceleration() -
                                                solver.GetAccelerations());
                    for (int e = 0; e < 3; ++e)
                    {
                        a1[e] += B[e] * multipliers[i];
                        a2[e] += B[3 + e] * multipliers[i];
                    }
                }
            // The replay uses the solver's own iteration count and its final rows, right-hand
            // sides and diagonals.
            const PlainResult plain = PlainSweeps(solver, multipliers, start);
            for (std::uint32_t i = 0; i < rows; ++i)
            {
                EXPECT_TRUE(SameValue(solver.GetMultipliers()[i], plain.multipliers[i]))
                    << "solve " << solve << " row " << i << ": " << solver.GetMultipliers()[i] << " vs "
                    << plain.multipliers[i];
                EXPECT_TRUE(SameValue(solver.GetLowerBound()[i], plain.lower[i])) << "row " << i;
                EXPECT_TRUE(SameValue(solver.GetUpperBound()[i], plain.upper[i])) << "row " << i;
            }
            for (std::size_t e = 0; e < plain.accelerations.size(); ++e)
                EXPECT_TRUE(SameValue(solver.GetAccelerations()[e], plain.accelerations[e]))
                    << "solve " << solve << " element " << e << ": " << solver.GetAccelerations()[e] << " vs "
                    << plain.accelerations[e];
        }
        // Only the overflow case checks that non-finite values really appeared. This shows that
        // the NaN-aware comparison was exercised.
        if (c.relaxation > 2.0f)
        {
            EXPECT_FALSE(std::isfinite(solver.GetAccelerations()[0])); // the case did overflow
        }
        // The bodies include the fixture's world, so each one is detached before this local solver
        // is destroyed.
        for (const auto& b : bodies)
            b->SetConstraintAcceleration(nullptr);
    }
}

TEST_F(ConstraintSolverTest, SaveAndLoadKeepTheSettings)
{
    solver.SetIterations(150);
    solver.SetRelaxation(1.0f);
    Core::MemoryFile file;
    solver.Save(file);
    // The file holds the iteration count, the warm-start flag and the relaxation: 4 + 1 + 4 = 9
    // bytes. This matches the layout written for the corrupt file below.
    EXPECT_EQ(file.GetBuffer().GetSize(), 9u);
    ConstraintSolver loaded;
    loaded.SetWarmStart(true);
    loaded.Load(file);
    EXPECT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded.GetIterations(), 150u);
    // The saved solver had warm start off, so loading overrides the true set on the receiving
    // solver.
    EXPECT_FALSE(loaded.IsWarmStart());
    EXPECT_EQ(loaded.GetRelaxation(), 1.0f);

    // A corrupt count must not hang the game.
    Core::MemoryFile corrupt;
    // A count of four billion sweeps is rejected. The load fails and the earlier 150 iterations
    // are kept.
    Core::WriteUInt32(corrupt, 4000000000u);
    Core::WriteBool(corrupt, false);
    Core::WriteFloat(corrupt, 1.0f);
    loaded.Load(corrupt);
    EXPECT_TRUE(corrupt.HasFailed());
    EXPECT_EQ(loaded.GetIterations(), 150u);
}

} // namespace
