#pragma once
// Three-component float vector: camera, frustum, boxes and quaternion axes.

#include "math/Math_ClassifyResult.h"

namespace Math
{
class Plane;

class Vector3D
{
public:
    constexpr Vector3D() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vector3D(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr Vector3D(const Vector3D&) = default;
    constexpr Vector3D& operator=(const Vector3D&) = default;

    constexpr void Set(float x_, float y_, float z_)
    {
        x = x_;
        y = y_;
        z = z_;
    }
    constexpr void Clear() { Set(0.0f, 0.0f, 0.0f); }

    constexpr Vector3D Subtract(const Vector3D& v) const { return Vector3D(x - v.x, y - v.y, z - v.z); }
    constexpr Vector3D& operator+=(const Vector3D& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr Vector3D operator*(float s) const { return Vector3D(x * s, y * s, z * s); }
    constexpr bool operator==(const Vector3D& v) const { return x == v.x && y == v.y && z == v.z; }

    constexpr float Dot(const Vector3D& v) const { return x * v.x + y * v.y + z * v.z; }
    float Length() const;

    // In place; only an exactly zero vector is left as it is.
    void Normalize();

    // Cross product of (a, b, c) and (d, e, f).
    static void Cross(float a, float b, float c, float d, float e, float f, Vector3D& output);

    // 0 within 0.05 of the plane's reference point, else 8 in front or 9 behind.
    ClassifyResult ClassifyToPlane(const Plane& plane) const;

    float x;
    float y;
    float z;
};

} // namespace Math
