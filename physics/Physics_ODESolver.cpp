/*
 * Advances a float vector through time with a user derivative callback, using explicit Euler,
 * Heun's predictor-corrector or fourth-order Runge-Kutta. The base class owns the state, a second
 * vector of the same size, the time and opaque user data that is passed back to every callback;
 * the subclasses add scratch vectors of that size. Each Step checks the callback and the sizes,
 * evaluates slopes into scratch vectors, builds the new state in the derivative vector and then
 * copies it into the state. Save and Load handle the base fields first and then each subclass's
 * scratch vectors, and a load whose sizes disagree fails the file.
 */
#include "physics/Physics_ODESolver.h"

#include "core/Core_File.h"
#include "physics/Physics_ScriptPush.h"

#include <cstdint>

namespace Physics2D
{

CORE_IMPLEMENT_CLASS(ODESolverEuler, "Physics2D::ODESolverEuler")
CORE_IMPLEMENT_CLASS(ODESolverHeun, "Physics2D::ODESolverHeun")
CORE_IMPLEMENT_CLASS(ODESolverRungeKuttaN4, "Physics2D::ODESolverRungeKuttaN4")

void WriteFloatVector(Core::File& file, const FloatVector& values)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(values.size()));
    for (float value : values)
        Core::WriteFloat(file, value);
}

void ReadFloatVector(Core::File& file, FloatVector& values)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // On a failed or too-short read the vector keeps its previous contents.
    if (file.HasFailed() || !file.CheckLength(count, 4))
        return;
    values.assign(static_cast<std::size_t>(count), 0.0f);
    for (float& value : values)
        Core::ReadFloat(file, value);
}

// ---- ODESolver ----

ODESolver::ODESolver(DerivativeCallback callback_, const FloatVector& initialState, void* userData_)
    : callback(callback_), state(initialState), derivative(initialState), userData(userData_)
{
}

void ODESolver::PushToScript(lua_State* luaState)
{
    // Scripts see the solver under the short form of its registered class name.
    PushPointerToScript(luaState, this, ShortClassName(GetClassName()));
}

void ODESolver::Save(Core::File& file)
{
    Core::Object::Save(file);
    WriteFloatVector(file, state);
    WriteFloatVector(file, derivative);
    Core::WriteFloat(file, time);
}

void ODESolver::Load(Core::File& file)
{
    Core::Object::Load(file);
    ReadFloatVector(file, state);
    ReadFloatVector(file, derivative);
    Core::ReadFloat(file, time);
    // The two base vectors must match in length; the subclass loads extend this check to their
    // scratch vectors.
    if (derivative.size() != state.size())
        file.MarkFailed();
}

// ---- Euler ----

ODESolverEuler::ODESolverEuler(DerivativeCallback callback_, const FloatVector& initialState, void* userData_)
    : ODESolver(callback_, initialState, userData_)
{
}

void ODESolverEuler::Step(float h)
{
    // A solver whose vectors disagree in size also leaves its state and time untouched.
    if (!callback || !HasConsistentSizes())
        return;
    callback(time, state, derivative, userData);
    // The new state is built in `derivative`, so after the step that vector holds the new state
    // rather than a slope: with state 1, slope 2 and h 0.1, both vectors end at 1.2.
    for (std::size_t i = 0; i < derivative.size(); ++i)
        derivative[i] = static_cast<float>(static_cast<double>(state[i]) + static_cast<double>(h) * derivative[i]);
    state = derivative;
    time += h;
}

// ---- Heun ----

ODESolverHeun::ODESolverHeun(DerivativeCallback callback_, const FloatVector& initialState, void* userData_)
    : ODESolver(callback_, initialState, userData_), predicted(initialState)
{
}

bool ODESolverHeun::HasConsistentSizes() const
{
    return ODESolver::HasConsistentSizes() && predicted.size() == state.size();
}

void ODESolverHeun::Save(Core::File& file)
{
    ODESolver::Save(file);
    WriteFloatVector(file, predicted);
}

void ODESolverHeun::Load(Core::File& file)
{
    ODESolver::Load(file);
    ReadFloatVector(file, predicted);
    if (!HasConsistentSizes())
        file.MarkFailed();
}

void ODESolverHeun::Step(float h)
{
    if (!callback || !HasConsistentSizes())
        return;
    const std::size_t n = derivative.size();
    // The first slope goes into `derivative`, and `predicted` becomes the full Euler step from it.
    callback(time, state, derivative, userData);
    for (std::size_t i = 0; i < n; ++i)
        predicted[i] = static_cast<float>(static_cast<double>(state[i]) + static_cast<double>(h) * derivative[i]);
    // The slope at the end of the step overwrites the predicted state in place.
    callback(time + h, predicted, predicted, userData);
    const double halfStep = static_cast<double>(h) * 0.5;
    // Averages the two slopes. For dx/dt = x from 1 with h 0.1: the first slope is 1, the
    // prediction 1.1 and the second slope 1.1, so the new state is 1 + 2.1 * 0.05 = 1.105.
    for (std::size_t i = 0; i < n; ++i)
        derivative[i] = static_cast<float>(
            static_cast<double>(state[i]) +
            (static_cast<double>(derivative[i]) + static_cast<double>(predicted[i])) * halfStep);
    state = derivative;
    time += h;
}

// ---- Runge-Kutta ----

ODESolverRungeKuttaN4::ODESolverRungeKuttaN4(DerivativeCallback callback_, const FloatVector& initialState,
                                             void* userData_)
    : ODESolver(callback_, initialState, userData_), k1(initialState), y2(initialState), y3(initialState),
      y4(initialState)
{
}

bool ODESolverRungeKuttaN4::HasConsistentSizes() const
{
    const std::size_t n = state.size();
    return ODESolver::HasConsistentSizes() && k1.size() == n && y2.size() == n && y3.size() == n &&
           y4.size() == n;
}

void ODESolverRungeKuttaN4::Save(Core::File& file)
{
    ODESolver::Save(file);
    WriteFloatVector(file, k1);
    WriteFloatVector(file, y2);
    WriteFloatVector(file, y3);
    WriteFloatVector(file, y4);
}

void ODESolverRungeKuttaN4::Load(Core::File& file)
{
    ODESolver::Load(file);
    ReadFloatVector(file, k1);
    ReadFloatVector(file, y2);
    ReadFloatVector(file, y3);
    ReadFloatVector(file, y4);
    if (!HasConsistentSizes())
        file.MarkFailed();
}

void ODESolverRungeKuttaN4::Step(float h)
{
    if (!callback || !HasConsistentSizes())
        return;
    const std::size_t n = derivative.size();
    const float halfStep = h / 2.0f;
    const double half = halfStep;
    const double full = h;
    // k1 is the slope at the start; y2 = state + h/2 * k1 is the first trial state.
    callback(time, state, k1, userData);
    for (std::size_t i = 0; i < n; ++i)
        y2[i] = static_cast<float>(static_cast<double>(state[i]) + half * k1[i]);
    // Each callback replaces its trial state with the slope there. So y2 then holds k2 and feeds
    // y3 over a half step, and y3 holds k3 and feeds y4 over a full step; the times passed are t,
    // t + h/2, t + h/2 and t + h.
    callback(time + halfStep, y2, y2, userData);
    for (std::size_t i = 0; i < n; ++i)
        y3[i] = static_cast<float>(static_cast<double>(state[i]) + half * y2[i]);
    callback(time + halfStep, y3, y3, userData);
    for (std::size_t i = 0; i < n; ++i)
        y4[i] = static_cast<float>(static_cast<double>(state[i]) + full * y3[i]);
    callback(time + h, y4, y4, userData);
    // The weight is the single-precision 0.166667, not an exact sixth.
    const double weight = full * static_cast<double>(0.166667f);
    // Forms state + h/6 * (k1 + 2 k2 + 2 k3 + k4), with y2, y3 and y4 now holding k2, k3 and k4.
    for (std::size_t i = 0; i < n; ++i)
        derivative[i] = static_cast<float>(
            static_cast<double>(state[i]) +
            (static_cast<double>(y4[i]) +
             (2.0 * static_cast<double>(y3[i]) + (2.0 * static_cast<double>(y2[i]) + static_cast<double>(k1[i])))) *
                weight);
    state = derivative;
    time += h;
}

} // namespace Physics2D
