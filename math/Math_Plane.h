#pragma once
// Plane a x + b y + c z + d = 0 with a reference point and a normal.

#include "math/Math_Vector3D.h"

namespace Math
{

class Plane
{
public:
    constexpr Plane() : a(0.0f), b(0.0f), c(0.0f), d(0.0f) {}
    // (a, b, c) = normal, d = -dot(point, normal).
    Plane(const Vector3D& point_, const Vector3D& normal_);

    // Sets the normal to (a, b, c) and derives a reference point on the plane from the first of
    // c, b, a that lies outside the tolerance; when none does the reference point stays.
    void SetCoefficients(float a_, float b_, float c_, float d_);

    Vector3D point;
    Vector3D normal;
    float a;
    float b;
    float c;
    float d;
};

} // namespace Math
