#pragma once
// Rotation quaternion (w scalar part, then x, y, z). Angles are degrees.

#include "math/Math_Matrix4x4.h"
#include "math/Math_Vector3D.h"

namespace Math
{

class Quaternion
{
public:
    constexpr Quaternion() : w(1.0f), x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Quaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    constexpr Quaternion(const Quaternion&) = default;
    constexpr Quaternion& operator=(const Quaternion&) = default;

    // The rotation of `degrees` about `axis`; the axis is normalised in place.
    static void FromAxisAngle(Quaternion& output, Vector3D& axis, float degrees);

    // this := this x other.
    Quaternion& operator*=(const Quaternion& other);

    // Divides by the length; a length of exactly 0 leaves the values.
    void Normalize();

    // The engine's rotation layout (m1 = 2 (x y - w z), m4 = 2 (x y + w z), ...).
    static void ToMatrix(const Quaternion& quaternion, Matrix4x4& output);

    float w;
    float x;
    float y;
    float z;
};

} // namespace Math
