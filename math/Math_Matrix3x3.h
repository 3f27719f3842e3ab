#pragma once
// 3x3 float matrix of 2D affine transforms in row order: element (row r, column c) is m[3r + c],
// the translation sits in m[2] (x) and m[5] (y). Angles are degrees.

#include "math/Math_Vector2D.h"

namespace Core
{
class File;
}

namespace Math
{

class Matrix3x3
{
public:
    constexpr Matrix3x3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

    void SetIdentity();

    // output = this x other: applying output applies other first. output may be this or other.
    void Multiply(const Matrix3x3& other, Matrix3x3& output) const;

    void MakeTranslation(float x, float y);
    void MakeTranslationFromVector(const Vector2D& v);
    // Counter-clockwise.
    void MakeRotation(float degrees);

    static void MultiplyScalar(Matrix3x3& output, const Matrix3x3& matrix, float factor);
    static Matrix3x3 Scaled(float factor, const Matrix3x3& matrix);

    // A determinant within the tolerance leaves the output untouched.
    static void Inverse(const Matrix3x3& input, Matrix3x3& output);

    // (m0 x + m1 y + m2, m3 x + m4 y + m5). Inline: a force's point is turned by it each time
    // the force is attached.
    Vector2D TransformPoint(const Vector2D& point) const
    {
        return Vector2D(m[0] * point.x + m[1] * point.y + m[2], m[3] * point.x + m[4] * point.y + m[5]);
    }
    static Vector2D TransformPoint(const Matrix3x3& matrix, const Vector2D& point)
    {
        return matrix.TransformPoint(point);
    }
    // (m0 x + m1 y + m6, m3 x + m4 y + m7): the bottom row, not the translation, is added, so
    // on affine matrices this turns a direction without moving it.
    Vector2D TransformPointTranslated(const Vector2D& vector) const;
    static Vector2D TransformPointTranslated(const Matrix3x3& matrix, const Vector2D& vector)
    {
        return matrix.TransformPointTranslated(vector);
    }

    // Nine 4-byte floats in element order. Read keeps the old value when the file runs short.
    void Write(Core::File& file) const;
    void Read(Core::File& file);

    float m[9];
};

} // namespace Math
