#pragma once
// Two-component float vector: positions, velocities, sizes and collision geometry.

#include "math/Math_ClassifyResult.h"
#include "math/Math_Scalar.h"

namespace Core
{
class File;
}

namespace Math
{
class Circle2D;
class Line2D;

class Vector2D
{
public:
    constexpr Vector2D() : x(0.0f), y(0.0f) {}
    constexpr Vector2D(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vector2D(const Vector2D&) = default;
    constexpr Vector2D& operator=(const Vector2D&) = default;

    constexpr Vector2D Add(const Vector2D& v) const { return Vector2D(x + v.x, y + v.y); }
    constexpr Vector2D Subtract(const Vector2D& v) const { return Vector2D(x - v.x, y - v.y); }
    constexpr Vector2D operator-() const { return Vector2D(-x, -y); }
    constexpr Vector2D operator*(float s) const { return Vector2D(x * s, y * s); }

    constexpr Vector2D& operator+=(const Vector2D& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    constexpr Vector2D& operator-=(const Vector2D& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }

    // Exact comparison; a NaN component compares unequal.
    constexpr bool operator==(const Vector2D& v) const { return x == v.x && y == v.y; }
    constexpr bool operator!=(const Vector2D& v) const { return x != v.x || y != v.y; }

    constexpr float Dot(const Vector2D& v) const { return x * v.x + y * v.y; }
    float Length() const { return Sqrt(x * x + y * y); }

    // In place; a vector shorter than the tolerance is left as it is.
    void Normalize()
    {
        const float length = Length();
        if (IsWithinOpenTolerance(length))
            return;
        x /= length;
        y /= length;
    }
    // A copy divided by the length; only an exactly zero vector stays (0, 0).
    Vector2D Normalized() const;

    ClassifyResult ClassifyToCircle(const Circle2D& circle) const;
    // Projects this point on the line through `point` along `direction` (not zero) and
    // answers the distance to the foot.
    float ClosestPointOnLine(const Vector2D& point, const Vector2D& direction, Vector2D& foot) const;
    // The same for a line; a zero direction leaves `foot` as it was.
    float ClosestPointOnLine2D(const Line2D& line, Vector2D& foot) const;

    void Write(Core::File& file) const;
    // Keeps the old value when the file runs short.
    void Read(Core::File& file);

    float x;
    float y;
};

constexpr Vector2D Difference(const Vector2D& a, const Vector2D& b)
{
    return Vector2D(a.x - b.x, a.y - b.y);
}
constexpr Vector2D MakeDifference(const Vector2D& a, const Vector2D& b)
{
    return Vector2D(a.x - b.x, a.y - b.y);
}
constexpr Vector2D Scale(const Vector2D& v, float s)
{
    return Vector2D(v.x * s, v.y * s);
}
constexpr Vector2D ScaleBy(float s, const Vector2D& v)
{
    return Vector2D(s * v.x, s * v.y);
}
// No check of s.
constexpr Vector2D Divide(const Vector2D& v, float s)
{
    return Vector2D(v.x / s, v.y / s);
}
constexpr bool NotEqual(const Vector2D& a, const Vector2D& b)
{
    return a != b;
}
constexpr float DotProduct(const Vector2D& a, const Vector2D& b)
{
    return a.x * b.x + a.y * b.y;
}
// 2D cross product a.x b.y - a.y b.x.
constexpr float CrossProduct(const Vector2D& a, const Vector2D& b)
{
    return a.x * b.y - a.y * b.x;
}

Core::File& WriteVector2D(Core::File& file, const Vector2D& v);
Core::File& ReadVector2D(Core::File& file, Vector2D& v);

} // namespace Math
