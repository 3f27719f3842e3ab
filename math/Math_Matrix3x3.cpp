/*
 * Row-major 3x3 matrix operations for 2D transforms: products, translation and rotation builders,
 * scaling, inversion, point transforms and the file form. The builders either write every element
 * themselves or start from SetIdentity. Products and inverses compute into a local array before
 * writing the output.
 */
#include "math/Math_Matrix3x3.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"

namespace Math
{

void Matrix3x3::SetIdentity()
{
    *this = Matrix3x3();
}

void Matrix3x3::Multiply(const Matrix3x3& other, Matrix3x3& output) const
{
    const float* o = other.m;
    // r[3i + j] is row i of this times column j of other; holding the result in a local array lets
    // output alias either operand.
    const float r[9] = {
        m[0] * o[0] + m[1] * o[3] + m[2] * o[6], m[0] * o[1] + m[1] * o[4] + m[2] * o[7],
        m[0] * o[2] + m[1] * o[5] + m[2] * o[8], m[3] * o[0] + m[4] * o[3] + m[5] * o[6],
        m[3] * o[1] + m[4] * o[4] + m[5] * o[7], m[3] * o[2] + m[4] * o[5] + m[5] * o[8],
        m[6] * o[0] + m[7] * o[3] + m[8] * o[6], m[6] * o[1] + m[7] * o[4] + m[8] * o[7],
        m[6] * o[2] + m[7] * o[5] + m[8] * o[8],
    };
    for (int i = 0; i < 9; ++i)
        output.m[i] = r[i];
}

void Matrix3x3::MakeTranslation(float x, float y)
{
    SetIdentity();
    m[2] = x;
    m[5] = y;
}

void Matrix3x3::MakeTranslationFromVector(const Vector2D& v)
{
    MakeTranslation(v.x, v.y);
}

void Matrix3x3::MakeRotation(float degrees)
{
    // At 90 degrees c is 0 and s is 1, so TransformPoint takes (1,0) to (0,1).
    const float angle = degrees * DegreesToRadians;
    const float c = Cos(angle);
    const float s = Sin(angle);
    m[0] = c;
    m[1] = -s;
    m[2] = 0.0f;
    m[3] = s;
    m[4] = c;
    m[5] = 0.0f;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 1.0f;
}

void Matrix3x3::MultiplyScalar(Matrix3x3& output, const Matrix3x3& matrix, float factor)
{
    for (int i = 0; i < 9; ++i)
        output.m[i] = matrix.m[i] * factor;
}

Matrix3x3 Matrix3x3::Scaled(float factor, const Matrix3x3& matrix)
{
    Matrix3x3 result;
    MultiplyScalar(result, matrix, factor);
    return result;
}

void Matrix3x3::Inverse(const Matrix3x3& input, Matrix3x3& output)
{
    const float* m = input.m;
    const float determinant = m[0] * (m[4] * m[8] - m[7] * m[5]) - m[1] * (m[8] * m[3] - m[5] * m[6]) +
                              m[2] * (m[7] * m[3] - m[4] * m[6]);
    if (IsWithinOpenTolerance(determinant))
        return;
    // The adjugate: each entry is the cofactor at the transposed position. For diag(2, 4, 1) the
    // diagonal cofactors are 4, 2 and 8 over a determinant of 8, giving 0.5, 0.25 and 1.
    const float r[9] = {
        m[4] * m[8] - m[7] * m[5], m[2] * m[7] - m[8] * m[1], m[5] * m[1] - m[2] * m[4],
        m[6] * m[5] - m[8] * m[3], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[5] * m[0],
        m[7] * m[3] - m[6] * m[4], m[6] * m[1] - m[7] * m[0], m[0] * m[4] - m[3] * m[1],
    };
    // Written only after every element is read, so the output may be the input.
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 9; ++i)
        output.m[i] = r[i] * scale;
}

Vector2D Matrix3x3::TransformPointTranslated(const Vector2D& vector) const
{
    return Vector2D(m[0] * vector.x + m[1] * vector.y + m[6], m[3] * vector.x + m[4] * vector.y + m[7]);
}

void Matrix3x3::Write(Core::File& file) const
{
    for (const float& element : m)
        file.Write(&element, 4);
}

void Matrix3x3::Read(Core::File& file)
{
    float read[9];
    for (int i = 0; i < 9; ++i)
    {
        // Each slot starts as the current element, and all nine reads finish before the single
        // failure check, so the matrix changes only when every read succeeds.
        read[i] = m[i];
        file.Read(&read[i], 4);
    }
    if (file.HasFailed())
        return;
    for (int i = 0; i < 9; ++i)
        m[i] = read[i];
}

} // namespace Math
