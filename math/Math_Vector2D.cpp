/*
 * Vector2D methods that need the circle, line or file types: normalised copies, point-to-circle
 * classification, perpendicular feet on lines, and raw four-byte float serialisation.
 */
#include "math/Math_Vector2D.h"

#include "core/Core_File.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_Scalar.h"

#include <bit>

namespace Math
{

// File forms write floats in memory order, which must be little-endian.
static_assert(std::endian::native == std::endian::little);

Vector2D Vector2D::Normalized() const
{
    const float length = Length();
    // Only an exact zero is caught here, unlike the tolerance test in Normalize.
    if (length == 0.0f)
        return Vector2D();
    return Vector2D(x / length, y / length);
}

ClassifyResult Vector2D::ClassifyToCircle(const Circle2D& circle) const
{
    const float distance = Subtract(circle.center).Length();
    // The point (3, 4) against a circle of radius 5 at the origin gives distance 5 and
    // ClassifyIntersecting.
    if (circle.radius < distance)
        return ClassifyApart;
    if (circle.radius > distance)
        return ClassifyInside;
    return ClassifyIntersecting;
}

float Vector2D::ClosestPointOnLine(const Vector2D& point, const Vector2D& direction, Vector2D& foot) const
{
    const float d = direction.x * direction.x + direction.y * direction.y;
    const float t = direction.x * (x - point.x) + direction.y * (y - point.y);
    // t / d is the projection parameter: with point (0, 0), direction (2, 0) and this (3, 4), d =
    // 4 and t = 6, giving foot (3, 0) and distance 4.
    foot.x = point.x + direction.x * t / d;
    foot.y = point.y + direction.y * t / d;
    return Sqrt((x - foot.x) * (x - foot.x) + (y - foot.y) * (y - foot.y));
}

float Vector2D::ClosestPointOnLine2D(const Line2D& line, Vector2D& foot) const
{
    const Vector2D& a = line.point;
    const Vector2D& u = line.direction;
    const float d = u.x * u.x + u.y * u.y;
    if (d != 0.0f)
    {
        const float t = u.x * (x - a.x) + u.y * (y - a.y);
        foot.x = a.x + u.x * t / d;
        foot.y = a.y + u.y * t / d;
    }
    return Sqrt((x - foot.x) * (x - foot.x) + (y - foot.y) * (y - foot.y));
}

void Vector2D::Write(Core::File& file) const
{
    file.Write(&x, 4);
    file.Write(&y, 4);
}

void Vector2D::Read(Core::File& file)
{
    // Reads into a copy so that a short file, even after x has arrived, leaves this vector
    // untouched.
    Vector2D value = *this;
    file.Read(&value.x, 4);
    file.Read(&value.y, 4);
    if (!file.HasFailed())
        *this = value;
}

Core::File& WriteVector2D(Core::File& file, const Vector2D& v)
{
    // Returns the file so that writes can be chained.
    v.Write(file);
    return file;
}

Core::File& ReadVector2D(Core::File& file, Vector2D& v)
{
    v.Read(file);
    return file;
}

} // namespace Math
