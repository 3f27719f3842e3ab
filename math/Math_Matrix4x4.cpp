/*
 * Column-major 4x4 float matrix operations: element (row r, column c) is m[4c + r], points are
 * column vectors, and the translation sits in m[12] to m[14]. Builders clear or reset the matrix
 * before writing their entries, and products compute into a local array. Inversion divides the
 * adjugate by the determinant. Frustum relies on Invert, Transpose, TransformVector4D and the
 * perspective layout. The file form is the 64 raw bytes of m.
 */
#include "math/Math_Matrix4x4.h"

#include "core/Core_File.h"
#include "math/Math_Scalar.h"

#include <cmath>
#include <utility>

namespace Math
{

void Matrix4x4::SetIdentity()
{
    *this = Matrix4x4();
}

void Matrix4x4::Multiply(const Matrix4x4& other, Matrix4x4& output) const
{
    const float* o = other.m;
    float r[16];
    // r[4c + row] is row `row` of this times column c of other, so output = this × other and
    // applying output applies other first; the local array lets output alias either operand.
    r[0] = m[0] * o[0] + m[4] * o[1] + m[8] * o[2] + m[12] * o[3];
    r[1] = m[1] * o[0] + m[5] * o[1] + m[9] * o[2] + m[13] * o[3];
    r[2] = m[2] * o[0] + m[6] * o[1] + m[10] * o[2] + m[14] * o[3];
    r[3] = m[3] * o[0] + m[7] * o[1] + m[11] * o[2] + m[15] * o[3];
    r[4] = m[0] * o[4] + m[4] * o[5] + m[8] * o[6] + m[12] * o[7];
    r[5] = m[1] * o[4] + m[5] * o[5] + m[9] * o[6] + m[13] * o[7];
    r[6] = m[2] * o[4] + m[6] * o[5] + m[10] * o[6] + m[14] * o[7];
    r[7] = m[3] * o[4] + m[7] * o[5] + m[11] * o[6] + m[15] * o[7];
    r[8] = m[0] * o[8] + m[4] * o[9] + m[8] * o[10] + m[12] * o[11];
    r[9] = m[1] * o[8] + m[5] * o[9] + m[9] * o[10] + m[13] * o[11];
    r[10] = m[2] * o[8] + m[6] * o[9] + m[10] * o[10] + m[14] * o[11];
    r[11] = m[3] * o[8] + m[7] * o[9] + m[11] * o[10] + m[15] * o[11];
    r[12] = m[0] * o[12] + m[4] * o[13] + m[8] * o[14] + m[12] * o[15];
    r[13] = m[1] * o[12] + m[5] * o[13] + m[9] * o[14] + m[13] * o[15];
    r[14] = m[2] * o[12] + m[6] * o[13] + m[10] * o[14] + m[14] * o[15];
    r[15] = m[3] * o[12] + m[7] * o[13] + m[11] * o[14] + m[15] * o[15];
    for (int i = 0; i < 16; ++i)
        output.m[i] = r[i];
}

void Matrix4x4::Transpose()
{
    // Swapping the six pairs above the diagonal with their mirror entries transposes in place; the
    // diagonal stays.
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
}

// Example: diag(2, 3, 4, 1) gives m23 = 4 and m13 = m12 = 0, so the result is 2 × 3 × 4 = 24.
float Matrix4x4::Determinant() const
{
    // 2x2 minors of rows 2 and 3, named by their two columns.
    const float m01 = m[2] * m[7] - m[6] * m[3];
    const float m02 = m[2] * m[11] - m[10] * m[3];
    const float m03 = m[2] * m[15] - m[14] * m[3];
    const float m12 = m[6] * m[11] - m[10] * m[7];
    const float m13 = m[6] * m[15] - m[14] * m[7];
    const float m23 = m[10] * m[15] - m[14] * m[11];
    // Expansion along row 0; row 1 is m[1], m[5], m[9], m[13].
    return m[0] * (m[5] * m23 - m[9] * m13 + m[13] * m12) - m[4] * (m[1] * m23 - m[9] * m03 + m[13] * m02) +
           m[8] * (m[1] * m13 - m[5] * m03 + m[13] * m01) - m[12] * (m[1] * m12 - m[5] * m02 + m[9] * m01);
}

Matrix4x4 Matrix4x4::MultiplyScalar(const Matrix4x4& matrix, float factor)
{
    Matrix4x4 result;
    for (int i = 0; i < 16; ++i)
        result.m[i] = matrix.m[i] * factor;
    return result;
}

// Fills the transposed cofactor matrix in the same column-major order and returns the determinant,
// which Determinant recomputes rather than taking from these entries. For diag(2, 3, 4, 1),
// adjugate[0] is 3 × 4 × 1 = 12, and 12 / 24 gives the inverse's 0.5.
float Matrix4x4::Adjugate(float adjugate[16]) const
{
    adjugate[0] = (m[5] * (m[10] * m[15] - m[14] * m[11]) - m[9] * (m[6] * m[15] - m[14] * m[7]) +
                   m[13] * (m[6] * m[11] - m[10] * m[7]));
    adjugate[1] = -(m[1] * (m[10] * m[15] - m[14] * m[11]) - m[9] * (m[2] * m[15] - m[14] * m[3]) +
                    m[13] * (m[2] * m[11] - m[10] * m[3]));
    adjugate[2] = (m[1] * (m[6] * m[15] - m[14] * m[7]) - m[5] * (m[2] * m[15] - m[14] * m[3]) +
                   m[13] * (m[2] * m[7] - m[6] * m[3]));
    adjugate[3] = -(m[1] * (m[6] * m[11] - m[10] * m[7]) - m[5] * (m[2] * m[11] - m[10] * m[3]) +
                    m[9] * (m[2] * m[7] - m[6] * m[3]));
    adjugate[4] = -(m[4] * (m[10] * m[15] - m[14] * m[11]) - m[8] * (m[6] * m[15] - m[14] * m[7]) +
                    m[12] * (m[6] * m[11] - m[10] * m[7]));
    adjugate[5] = (m[0] * (m[10] * m[15] - m[14] * m[11]) - m[8] * (m[2] * m[15] - m[14] * m[3]) +
                   m[12] * (m[2] * m[11] - m[10] * m[3]));
    adjugate[6] = -(m[0] * (m[6] * m[15] - m[14] * m[7]) - m[4] * (m[2] * m[15] - m[14] * m[3]) +
                    m[12] * (m[2] * m[7] - m[6] * m[3]));
    adjugate[7] = (m[0] * (m[6] * m[11] - m[10] * m[7]) - m[4] * (m[2] * m[11] - m[10] * m[3]) +
                   m[8] * (m[2] * m[7] - m[6] * m[3]));
    adjugate[8] = (m[4] * (m[9] * m[15] - m[13] * m[11]) - m[8] * (m[5] * m[15] - m[13] * m[7]) +
                   m[12] * (m[5] * m[11] - m[9] * m[7]));
    adjugate[9] = -(m[0] * (m[9] * m[15] - m[13] * m[11]) - m[8] * (m[1] * m[15] - m[13] * m[3]) +
                    m[12] * (m[1] * m[11] - m[9] * m[3]));
    adjugate[10] = (m[0] * (m[5] * m[15] - m[13] * m[7]) - m[4] * (m[1] * m[15] - m[13] * m[3]) +
                    m[12] * (m[1] * m[7] - m[5] * m[3]));
    adjugate[11] = -(m[0] * (m[5] * m[11] - m[9] * m[7]) - m[4] * (m[1] * m[11] - m[9] * m[3]) +
                     m[8] * (m[1] * m[7] - m[5] * m[3]));
    adjugate[12] = -(m[4] * (m[9] * m[14] - m[13] * m[10]) - m[8] * (m[5] * m[14] - m[13] * m[6]) +
                     m[12] * (m[5] * m[10] - m[9] * m[6]));
    adjugate[13] = (m[0] * (m[9] * m[14] - m[13] * m[10]) - m[8] * (m[1] * m[14] - m[13] * m[2]) +
                    m[12] * (m[1] * m[10] - m[9] * m[2]));
    adjugate[14] = -(m[0] * (m[5] * m[14] - m[13] * m[6]) - m[4] * (m[1] * m[14] - m[13] * m[2]) +
                     m[12] * (m[1] * m[6] - m[5] * m[2]));
    adjugate[15] = (m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                    m[8] * (m[1] * m[6] - m[5] * m[2]));
    return Determinant();
}

void Matrix4x4::Invert()
{
    float adjugate[16];
    const float determinant = Adjugate(adjugate);
    // Invert tests for an exactly zero determinant and then leaves the matrix unchanged, whereas
    // Inverse uses the open tolerance and copies the input to the output.
    if (determinant == 0.0f)
        return;
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        m[i] = adjugate[i] * scale;
}

void Matrix4x4::Inverse(const Matrix4x4& input, Matrix4x4& output)
{
    float adjugate[16];
    const float determinant = input.Adjugate(adjugate);
    if (IsWithinOpenTolerance(determinant))
    {
        output = input;
        return;
    }
    const float scale = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        output.m[i] = adjugate[i] * scale;
}

void Matrix4x4::MakeScale(float sx, float sy, float sz)
{
    SetIdentity();
    m[0] = sx;
    m[5] = sy;
    m[10] = sz;
}

void Matrix4x4::MakeTranslation(float x, float y, float z)
{
    SetIdentity();
    // The translation fills column 3, where TransformPoint adds it.
    m[12] = x;
    m[13] = y;
    m[14] = z;
}

void Matrix4x4::MakeRotationZ(float degrees)
{
    const float angle = degrees * DegreesToRadians;
    const float c = Cos(angle);
    const float s = Sin(angle);
    for (float& element : m)
        element = 0.0f;
    m[0] = c;
    // At 90 degrees c is 0 and s is 1, so TransformPoint takes (1,0,0) to (0,1,0), a
    // counter-clockwise turn about z.
    m[1] = s;
    m[4] = -s;
    m[5] = c;
    m[10] = 1.0f;
    m[15] = 1.0f;
}

void Matrix4x4::MakePerspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane)
{
    // f is the cotangent of half the field of view, computed in double; a 90-degree field gives f
    // = 1.
    const double f = 1.0 / std::tan(static_cast<double>(fieldOfViewDegrees) * 0.017453292519943295 / 2.0);
    for (float& element : m)
        element = 0.0f;
    m[0] = static_cast<float>(f / aspect);
    m[5] = static_cast<float>(f);
    // m[10] and m[14] encode near and far so that Frustum::SetFromMatrix can recover them; near 1
    // and far 100 give about -1.0202 and -2.0202.
    m[10] = (nearPlane + farPlane) / (nearPlane - farPlane);
    // With m[11] at -1 and m[15] left at 0, the output w is -z, ready for perspective division.
    m[11] = -1.0f;
    m[14] = 2.0f * nearPlane * farPlane / (nearPlane - farPlane);
}

void Matrix4x4::MakeOrthographic(float left, float right, float bottom, float top)
{
    for (float& element : m)
        element = 0.0f;
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    // Depth is only negated; this projection builds in no near or far plane.
    m[10] = -1.0f;
    // Left 0 and right 800 give m[0] = 0.0025 and m[12] = -1, so x = 0 maps to -1 and x = 800 maps
    // to 1.
    m[12] = (right + left) / (left - right);
    m[13] = (top + bottom) / (bottom - top);
    m[15] = 1.0f;
}

Vector3D TransformPoint(const Matrix4x4& matrix, const Vector3D& point)
{
    const float* m = matrix.m;
    // Uses only the top three rows and adds the translation; w is dropped, with no perspective
    // division.
    return Vector3D(m[0] * point.x + m[4] * point.y + m[8] * point.z + m[12],
                    m[1] * point.x + m[5] * point.y + m[9] * point.z + m[13],
                    m[2] * point.x + m[6] * point.y + m[10] * point.z + m[14]);
}

Vector4D TransformVector4D(const Matrix4x4& matrix, const Vector4D& v)
{
    const float* m = matrix.m;
    // Uses all four rows; Frustum::Transform moves plane coefficients through this.
    return Vector4D(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                    m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                    m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
                    m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w);
}

Core::File& WriteMatrix4x4(Core::File& file, const Matrix4x4& matrix)
{
    // Sixteen 4-byte floats written in memory order, that is, column by column.
    static_assert(sizeof(matrix.m) == 64);
    file.Write(matrix.m, sizeof(matrix.m));
    return file;
}

Core::File& ReadMatrix4x4(Core::File& file, Matrix4x4& matrix)
{
    // A short read leaves the destination untouched.
    file.Read(matrix.m, sizeof(matrix.m));
    // Returns the file so that reads can be chained.
    return file;
}

} // namespace Math
