/*
 * Builds unit rotation quaternions from an axis and degrees, composes them with the Hamilton
 * product and writes the rotation part of a Matrix4x4.
 */
#include "math/Math_Quaternion.h"

#include "math/Math_Scalar.h"

namespace Math
{

void Quaternion::FromAxisAngle(Quaternion& output, Vector3D& axis, float degrees)
{
    output = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    // Half the angle in radians, at half of DegreesToRadians per degree: 90 degrees gives about
    // 0.785, so w and s are both about 0.707.
    const float half = degrees * 0.008726646f;
    const float s = Sin(half);
    axis.Normalize();
    output.x = s * axis.x;
    output.y = s * axis.y;
    output.z = s * axis.z;
    output.w = Cos(half);
    // Removes rounding drift so the result stays a unit quaternion.
    output.Normalize();
}

Quaternion& Quaternion::operator*=(const Quaternion& other)
{
    // The old components are copied first because every new component reads all four of them.
    const float w1 = w, x1 = x, y1 = y, z1 = z;
    const float w2 = other.w, x2 = other.x, y2 = other.y, z2 = other.z;
    w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    x = w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2;
    y = w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2;
    z = w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2;
    return *this;
}

void Quaternion::Normalize()
{
    const float length = Sqrt(w * w + x * x + y * y + z * z);
    if (length == 0.0f)
        return;
    const float scale = 1.0f / length;
    w *= scale;
    x *= scale;
    y *= scale;
    z *= scale;
}

void Quaternion::ToMatrix(const Quaternion& q, Matrix4x4& output)
{
    float* m = output.m;
    // Clearing all 16 entries leaves the translation and the bottom row zero; only m[15] is then
    // set to 1.
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    m[0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    m[1] = 2.0f * (q.x * q.y - q.w * q.z);
    m[2] = 2.0f * (q.x * q.z + q.w * q.y);
    m[4] = 2.0f * (q.x * q.y + q.w * q.z);
    m[5] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    m[6] = 2.0f * (q.y * q.z - q.w * q.x);
    m[8] = 2.0f * (q.x * q.z - q.w * q.y);
    m[9] = 2.0f * (q.y * q.z + q.w * q.x);
    m[10] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    m[15] = 1.0f;
}

} // namespace Math
