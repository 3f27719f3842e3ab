#pragma once
// Float wrappers of the runtime's math functions and the engine-wide tolerance.

#include <cmath>

namespace Math
{

// Magnitudes strictly between -Tolerance and Tolerance count as zero in normalisation,
// inversion and the parallel and perpendicular tests.
inline constexpr float Tolerance = 0.0005f;

// Degrees to radians, as the rotation builders use it (float precision on purpose).
inline constexpr float DegreesToRadians = 0.017453292f;
inline constexpr float RadiansToDegrees = 57.29578f;

// True when value lies strictly inside (-Tolerance, Tolerance).
inline constexpr bool IsWithinOpenTolerance(float value)
{
    return value > -Tolerance && value < Tolerance;
}

// True when value lies in [-Tolerance, Tolerance], bounds included.
inline constexpr bool IsWithinTolerance(float value)
{
    return value >= -Tolerance && value <= Tolerance;
}

// Each computes in double precision and rounds to float. Angles are radians.
float Cos(float radians);
float Sin(float radians);
// Inline: the collision tests take square roots in their innermost loops.
inline float Sqrt(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}
float ArcCos(float value);
float ArcSin(float value);
// Remainder of a / b with the sign of a, in single precision.
float FMod(float a, float b);

// a when b < a, else b (so equal values give the second).
inline constexpr float Max(float a, float b)
{
    return b < a ? a : b;
}

// Both bounds inclusive.
inline constexpr bool IsNearlyEqual(float a, float b, float epsilon)
{
    return b - epsilon <= a && a <= b + epsilon;
}

} // namespace Math
