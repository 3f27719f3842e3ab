#pragma once
// Process-wide physics values, shared by every engine, body, force and constraint.

#include <cstdint>

namespace Physics2D
{
class RigidBody;

// The largest finite float; minus infinity is its negation.
float GetPlusInfinity();
void SetPlusInfinity(float value);
float GetMinusInfinity();

// Length of the current or last half-step (after clamping) and its inverse (0 for a zero step).
float GetSimulationStep();
void SetSimulationStep(float value);
float GetSimulationInverseStep();
void SetSimulationInverseStep(float value);
float GetMaximumSimulationStep();
void SetMaximumSimulationStep(float value);

float GetWorldScale();
void SetWorldScale(float value);
float GetEpsilon();
void SetEpsilon(float value);

// Radians per second, before the world scale is applied.
float GetMaximumAngularVelocity();
void SetMaximumAngularVelocity(float value);

// The static body of the engine built or loaded last; "static" is pointer equality with it.
RigidBody* GetStaticBody();
void SetStaticBody(RigidBody* body);

// 1 while the second half of a step runs.
std::uint8_t GetPostCollisionFlag();
void SetPostCollisionFlag(std::uint8_t value);

// Back to the start-up values; test fixtures call it so no test sees another's settings.
void ResetGlobalValues();

} // namespace Physics2D
