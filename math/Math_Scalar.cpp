/*
 * Widens each argument to double for the runtime function and rounds the result back to float;
 * FMod calls the float overload directly.
 */
#include "math/Math_Scalar.h"

#include <cmath>

namespace Math
{

float Cos(float radians)
{
    return static_cast<float>(std::cos(static_cast<double>(radians)));
}

float Sin(float radians)
{
    return static_cast<float>(std::sin(static_cast<double>(radians)));
}

float ArcCos(float value)
{
    return static_cast<float>(std::acos(static_cast<double>(value)));
}

float ArcSin(float value)
{
    return static_cast<float>(std::asin(static_cast<double>(value)));
}

float FMod(float a, float b)
{
    return std::fmod(a, b);
}

} // namespace Math
