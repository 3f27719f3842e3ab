#pragma once
// Fixed-step integrators over a vector of floats: explicit Euler, Heun and classic
// fourth-order Runge-Kutta. Each element of a step is formed in double and stored as float.

#include "core/Core_Object.h"

#include <vector>

namespace Physics2D
{

using FloatVector = std::vector<float>;

// Writes the derivative of `state` at `time` into `output`. In the Heun and Runge-Kutta
// steps both may be the same vector, so a callback must not read the state after writing.
using DerivativeCallback = void (*)(float time, FloatVector& state, FloatVector& output, void* userData);

class ODESolver : public Core::Object
{
public:
    ODESolver() = default;
    ODESolver(DerivativeCallback callback, const FloatVector& initialState, void* userData);

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Advances the state and the time by h. Without a callback nothing moves.
    virtual void Step(float h) = 0;

    void SetTime(float value) { time = value; }
    float GetTime() const { return time; }
    void SetUserData(void* data) { userData = data; }
    void* GetUserData() const { return userData; }
    void SetDerivativeCallback(DerivativeCallback value) { callback = value; }
    DerivativeCallback GetDerivativeCallback() const { return callback; }
    FloatVector& GetState() { return state; }
    const FloatVector& GetDerivative() const { return derivative; }

protected:
    // True when every added vector has the state's size; a loaded solver that fails this
    // would index past its vectors in `Step`.
    virtual bool HasConsistentSizes() const { return derivative.size() == state.size(); }

    DerivativeCallback callback = nullptr;
    FloatVector state;
    FloatVector derivative;
    float time = 0.0f;
    void* userData = nullptr;
};

class ODESolverEuler : public ODESolver
{
    CORE_DECLARE_CLASS(ODESolverEuler)
public:
    ODESolverEuler() = default;
    ODESolverEuler(DerivativeCallback callback, const FloatVector& initialState, void* userData);

    void Step(float h) override;
};

class ODESolverHeun : public ODESolver
{
    CORE_DECLARE_CLASS(ODESolverHeun)
public:
    ODESolverHeun() = default;
    ODESolverHeun(DerivativeCallback callback, const FloatVector& initialState, void* userData);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Step(float h) override;

protected:
    bool HasConsistentSizes() const override;

private:
    // The predicted state, then the second slope.
    FloatVector predicted;
};

class ODESolverRungeKuttaN4 : public ODESolver
{
    CORE_DECLARE_CLASS(ODESolverRungeKuttaN4)
public:
    ODESolverRungeKuttaN4() = default;
    ODESolverRungeKuttaN4(DerivativeCallback callback, const FloatVector& initialState, void* userData);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void Step(float h) override;

protected:
    bool HasConsistentSizes() const override;

private:
    // k1 and the trial states that become k2, k3 and k4.
    FloatVector k1;
    FloatVector y2;
    FloatVector y3;
    FloatVector y4;
};

// A 32-bit count, then each element as a 4-byte float. Reading checks the count against
// the bytes left before resizing and fails the file when they cannot hold it.
void WriteFloatVector(Core::File& file, const FloatVector& values);
void ReadFloatVector(Core::File& file, FloatVector& values);

} // namespace Physics2D
