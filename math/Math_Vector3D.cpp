/*
 * Length, in-place normalising, a six-component cross product and a point-to-plane test; the test
 * classifies by the offset from the plane's reference point, then by the sign of that offset along
 * the normal.
 */
#include "math/Math_Vector3D.h"

#include "math/Math_Plane.h"
#include "math/Math_Scalar.h"

namespace Math
{

float Vector3D::Length() const
{
    return Sqrt(x * x + y * y + z * z);
}

void Vector3D::Normalize()
{
    const float length = Length();
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
}

void Vector3D::Cross(float a, float b, float c, float d, float e, float f, Vector3D& output)
{
    // (1, 0, 0) with (0, 1, 0) gives (0, 0, 1).
    output.Set(b * f - c * e, c * d - f * a, e * a - b * d);
}

ClassifyResult Vector3D::ClassifyToPlane(const Plane& plane) const
{
    const Vector3D offset = Subtract(plane.point);
    if (offset.Length() < 0.05f)
        return ClassifyIntersecting;
    const float side = offset.Dot(plane.normal);
    if (side > 0.0f)
        return ClassifyInFront;
    if (side < 0.0f)
        return ClassifyBehind;
    return ClassifyIntersecting;
}

} // namespace Math
