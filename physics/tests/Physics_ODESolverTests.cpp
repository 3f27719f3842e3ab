/*
 * Tests the Euler, Heun and fourth-order Runge-Kutta integrators: the exact float result of one
 * step on small equations, the times at which the derivative callback is called, and save and
 * load. A loaded solver keeps its state, derivative and time but has no callback, so it does not
 * step until one is set; once set, it steps exactly like the original. Corrupt saves are built by
 * hand and must fail the load.
 */
#include "core/Core_File.h"
#include "physics/Physics_ODESolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
using namespace Physics2D;

// y' = 2 whatever y is.
void ConstantTwo(float, FloatVector&, FloatVector& output, void*)
{
    // The derivative ignores the state, so Euler from 1 over h = 0.5 gives 1 + 0.5 x 2 = 2.
    for (float& value : output)
        value = 2.0f;
}

// y' = y: writes the trial value it is given (state and output may be one vector).
void Growth(float, FloatVector& state, FloatVector& output, void*)
{
    output[0] = state[0];
}

struct StepCase
{
    const char* name;
    std::function<ODESolver*()> make;
    float h;
    float expected;
};

class ODESolverStepTest : public testing::TestWithParam<StepCase>
{
};

// Each case takes one step from time 0 on a one-element state. Heun on y' = y with h = 0.1 gives 1
// + 0.1 x (1 + 1.1) / 2 = 1.105. Every result is checked with exact float equality, and the time
// must advance by exactly h.
TEST_P(ODESolverStepTest, OneStepIsExactInSinglePrecisionAndAdvancesTime)
{
    const StepCase& c = GetParam();
    Core::ObjectHandle<ODESolver> solver(c.make());
    solver->Step(c.h);
    ASSERT_EQ(solver->GetState().size(), 1u);
    EXPECT_EQ(solver->GetState()[0], c.expected);
    EXPECT_EQ(solver->GetTime(), c.h);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ODESolverStepTest,
    testing::Values(
        StepCase{"Euler", [] { return new ODESolverEuler(&ConstantTwo, {1.0f}, nullptr); }, 0.5f, 2.0f},
        StepCase{"Heun", [] { return new ODESolverHeun(&Growth, {1.0f}, nullptr); }, 0.1f, 1.105f},
        // The weight 0.166667 is not an exact sixth: that would give 1.1051708.
        StepCase{"RungeKutta", [] { return new ODESolverRungeKuttaN4(&Growth, {1.0f}, nullptr); }, 0.1f,
                 1.1051711f}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(ODESolverTest, StepsOnTheSameTimeAsItAdvances)
{
    std::vector<float> times;
    // The user pointer carries the vector; the output is zeroed so the state stays at 0 while only
    // the call times are recorded.
    auto record = [](float time, FloatVector&, FloatVector& output, void* user) {
        static_cast<std::vector<float>*>(user)->push_back(time);
        output[0] = 0.0f;
    };
    Core::ObjectHandle<ODESolver> solver(new ODESolverRungeKuttaN4(record, {0.0f}, &times));
    solver->SetTime(1.0f);
    solver->Step(0.5f);
    // Runge-Kutta samples at t, twice at t + h/2 and at t + h: 1, 1.25, 1.25 and 1.5.
    EXPECT_EQ(times, (std::vector<float>{1.0f, 1.25f, 1.25f, 1.5f}));
    EXPECT_EQ(solver->GetTime(), 1.5f);
}

class ODESolverSaveTest : public testing::TestWithParam<StepCase>
{
};

// Saves each solver after one step of 0.25 on a three-element state, checks that the load restores
// it field for field, and then compares stepping with and without a callback.
TEST_P(ODESolverSaveTest, LoadedSolverKeepsStateAndTimeAndStepsOnceItHasACallback)
{
    const StepCase& c = GetParam();
    Core::ObjectHandle<ODESolver> original(c.make());
    original->Step(c.h);

    Core::MemoryFile file;
    file.WriteObject(original.Get());
    Core::ObjectHandle<ODESolver> loaded(file.ReadObjectAs<ODESolver>());
    ASSERT_FALSE(file.HasFailed());
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(loaded->GetClassName(), original->GetClassName());
    EXPECT_EQ(loaded->GetState(), original->GetState());
    EXPECT_EQ(loaded->GetDerivative(), original->GetDerivative());
    EXPECT_EQ(loaded->GetTime(), original->GetTime());

    // Stepping without a callback leaves both state and time unchanged, rather than advancing time
    // alone.
    loaded->Step(c.h); // no callback yet: nothing moves
    EXPECT_EQ(loaded->GetState(), original->GetState());
    EXPECT_EQ(loaded->GetTime(), original->GetTime());

    // Once the loaded solver shares the original's callback, one more step of each must give
    // identical state and time.
    loaded->SetDerivativeCallback(original->GetDerivativeCallback());
    loaded->Step(c.h);
    original->Step(c.h);
    EXPECT_EQ(loaded->GetState(), original->GetState());
    EXPECT_EQ(loaded->GetTime(), original->GetTime());
}

INSTANTIATE_TEST_SUITE_P(
    Methods, ODESolverSaveTest,
    testing::Values(
        StepCase{"Euler", [] { return new ODESolverEuler(&Growth, {1.0f, 2.0f, 3.0f}, nullptr); }, 0.25f, 0},
        StepCase{"Heun", [] { return new ODESolverHeun(&Growth, {1.0f, 2.0f, 3.0f}, nullptr); }, 0.25f, 0},
        StepCase{"RungeKutta", [] { return new ODESolverRungeKuttaN4(&Growth, {1.0f, 2.0f, 3.0f}, nullptr); },
                 0.25f, 0}),
    [](const testing::TestParamInfo<StepCase>& info) { return info.param.name; });

TEST(ODESolverTest, SavedFormIsCountedFloatVectorsAndTheTime)
{
    Core::ObjectHandle<ODESolver> solver(new ODESolverHeun(&Growth, {1.0f, 2.0f}, nullptr));
    Core::MemoryFile file;
    // Save writes the bare fields without an object header, and Heun adds its predicted vector
    // after the time.
    solver->Save(file);
    // state, derivative, time, predicted: (4 + 2 x 4) + (4 + 2 x 4) + 4 + (4 + 2 x 4)
    EXPECT_EQ(file.GetBuffer().GetSize(), 40u);
}

// One integrator reference written by hand: class name, id, then the vectors.
struct CorruptSolver
{
    const char* name;
    const char* className;
    std::vector<std::int32_t> counts; // one count per vector, each followed by that many floats
    bool truncateLastVector = false;
};

class ODESolverCorruptTest : public testing::TestWithParam<CorruptSolver>
{
};

// Writing stops after 64 floats per vector, so a huge count is followed by far fewer floats than
// it claims.
TEST_P(ODESolverCorruptTest, FailsTheLoadWithoutACrash)
{
    const CorruptSolver& c = GetParam();
    Core::MemoryFile file;
    file.Write8(1);
    Core::String name(c.className);
    file << name;
    file.Write32(1);
    for (std::size_t v = 0; v < c.counts.size(); ++v)
    {
        Core::WriteInt32(file, c.counts[v]);
        if (v == 2)
            Core::WriteFloat(file, 0.0f); // the time, after state and derivative
        const bool last = v + 1 == c.counts.size();
        // A negative count writes no floats, and a truncated last vector keeps its count but none
        // of its values.
        const std::int32_t written = last && c.truncateLastVector ? 0 : std::max(c.counts[v], 0);
        for (std::int32_t i = 0; i < written && i < 64; ++i)
            Core::WriteFloat(file, 1.0f);
    }
    Core::ObjectHandle<ODESolver> loaded(file.ReadObjectAs<ODESolver>());
    EXPECT_TRUE(file.HasFailed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ODESolverCorruptTest,
    testing::Values(CorruptSolver{"HugeStateCount", "Physics2D::ODESolverEuler", {0x7fffffff, 3}, true},
                    CorruptSolver{"NegativeCount", "Physics2D::ODESolverEuler", {-1, 3}},
                    CorruptSolver{"DerivativeShorter", "Physics2D::ODESolverEuler", {3, 2}},
                    CorruptSolver{"HeunPredictedShorter", "Physics2D::ODESolverHeun", {3, 3, 1}},
                    CorruptSolver{"RungeKuttaTrialLonger", "Physics2D::ODESolverRungeKuttaN4", {3, 3, 3, 3, 4, 3}},
                    CorruptSolver{"RungeKuttaMissingVectors", "Physics2D::ODESolverRungeKuttaN4", {3, 3, 3}},
                    CorruptSolver{"TruncatedVector", "Physics2D::ODESolverHeun", {3, 3, 3}, true}),
    [](const testing::TestParamInfo<CorruptSolver>& info) { return info.param.name; });

} // namespace
