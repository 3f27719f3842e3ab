#pragma once
// 4x4 float matrix in OpenGL column order: element (row r, column c) is m[4c + r],
// the translation of an affine matrix sits in m[12], m[13], m[14]. Angles are degrees.

#include "math/Math_Vector3D.h"
#include "math/Math_Vector4D.h"

namespace Core
{
class File;
}

namespace Math
{

class Matrix4x4
{
public:
    constexpr Matrix4x4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

    void SetIdentity();
    static Matrix4x4 Identity() { return Matrix4x4(); }

    // output = this x other: applying output applies other first. output may be this or other.
    void Multiply(const Matrix4x4& other, Matrix4x4& output) const;
    void Transpose();
    float Determinant() const;
    static Matrix4x4 MultiplyScalar(const Matrix4x4& matrix, float factor);

    // In place; a determinant of exactly 0 leaves the matrix as it is.
    void Invert();
    // A determinant within the tolerance copies the input to the output.
    static void Inverse(const Matrix4x4& input, Matrix4x4& output);

    void MakeScale(float sx, float sy, float sz);
    void MakeTranslation(float x, float y, float z);
    // Counter-clockwise about z.
    void MakeRotationZ(float degrees);
    void MakePerspective(float fieldOfViewDegrees, float aspect, float nearPlane, float farPlane);
    // Depth range fixed at -1 to 1.
    void MakeOrthographic(float left, float right, float bottom, float top);

    float m[16];

private:
    // Adjugate (transposed cofactors) into `adjugate`; answers the determinant.
    float Adjugate(float adjugate[16]) const;
};

// The point taken with w = 1, no division.
Vector3D TransformPoint(const Matrix4x4& matrix, const Vector3D& point);
Vector4D TransformVector4D(const Matrix4x4& matrix, const Vector4D& vector);

// One 64-byte block of m[0] to m[15]. Reads keep the old value when the file runs short.
Core::File& WriteMatrix4x4(Core::File& file, const Matrix4x4& matrix);
Core::File& ReadMatrix4x4(Core::File& file, Matrix4x4& matrix);

} // namespace Math
