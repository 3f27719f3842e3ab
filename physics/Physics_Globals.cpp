/*
 * Holds every process-wide physics value in one file-local struct whose member initializers are
 * the start-up values. Each getter and setter reads or writes a single field. ResetGlobalValues
 * restores them all by assigning a freshly built struct.
 */
#include "physics/Physics_Globals.h"

#include <limits>

namespace Physics2D
{

namespace
{
struct GlobalValues
{
    // A finite value, not a true infinity.
    float plusInfinity = std::numeric_limits<float>::max();
    // Both step values stay zero until they are set.
    float simulationStep = 0.0f;
    float simulationInverseStep = 0.0f;
    float maximumSimulationStep = 0.02f;
    float worldScale = 1.0f;
    float epsilon = 1e-10f;
    // One full turn per second.
    float maximumAngularVelocity = static_cast<float>(2.0 * 3.141592653589793);
    RigidBody* staticBody = nullptr;
    std::uint8_t postCollision = 0;
};

GlobalValues g_values;
} // namespace

float GetPlusInfinity() { return g_values.plusInfinity; }
void SetPlusInfinity(float value) { g_values.plusInfinity = value; }
// Derived from plus infinity on every call, so setting that value moves both.
float GetMinusInfinity() { return -g_values.plusInfinity; }

float GetSimulationStep() { return g_values.simulationStep; }
void SetSimulationStep(float value) { g_values.simulationStep = value; }
float GetSimulationInverseStep() { return g_values.simulationInverseStep; }
void SetSimulationInverseStep(float value) { g_values.simulationInverseStep = value; }
float GetMaximumSimulationStep() { return g_values.maximumSimulationStep; }
void SetMaximumSimulationStep(float value) { g_values.maximumSimulationStep = value; }

float GetWorldScale() { return g_values.worldScale; }
void SetWorldScale(float value) { g_values.worldScale = value; }
float GetEpsilon() { return g_values.epsilon; }
void SetEpsilon(float value) { g_values.epsilon = value; }

float GetMaximumAngularVelocity() { return g_values.maximumAngularVelocity; }
void SetMaximumAngularVelocity(float value) { g_values.maximumAngularVelocity = value; }

RigidBody* GetStaticBody() { return g_values.staticBody; }
void SetStaticBody(RigidBody* body) { g_values.staticBody = body; }

std::uint8_t GetPostCollisionFlag() { return g_values.postCollision; }
void SetPostCollisionFlag(std::uint8_t value) { g_values.postCollision = value; }

void ResetGlobalValues()
{
    // Overwrites every field at once, including the static body pointer and the post-collision
    // flag.
    g_values = GlobalValues();
}

} // namespace Physics2D
