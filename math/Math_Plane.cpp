/*
 * Builds a plane from a point and a normal or from raw coefficients, keeping both forms filled.
 */
#include "math/Math_Plane.h"

#include "math/Math_Scalar.h"

namespace Math
{

Plane::Plane(const Vector3D& point_, const Vector3D& normal_)
    : point(point_), normal(normal_), a(normal_.x), b(normal_.y), c(normal_.z), d(-point_.Dot(normal_))
{
}

void Plane::SetCoefficients(float a_, float b_, float c_, float d_)
{
    a = a_;
    b = b_;
    c = c_;
    d = d_;
    normal.Set(a, b, c);
    // Takes the axis crossing on z first, then y, then x: a = 0, b = 0, c = 2, d = -4 gives the
    // point (0, 0, 2).
    if (!IsWithinOpenTolerance(c))
        point.Set(0.0f, 0.0f, -d / c);
    else if (!IsWithinOpenTolerance(b))
        point.Set(0.0f, -d / b, 0.0f);
    else if (!IsWithinOpenTolerance(a))
        point.Set(-d / a, 0.0f, 0.0f);
}

} // namespace Math
