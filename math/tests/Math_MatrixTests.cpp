/*
 * Checks the 4x4 and 3x3 matrix builders, products, inverses and binary file form. The tests read
 * storage directly: a default matrix is the identity, ExpectSame compares the raw floats bit for
 * bit, and FromColumns writes its values into m in storage order. Products write into a separate
 * output that may alias an input. Serialisation goes through in-memory files, including short ones
 * whose read must leave the target unchanged.
 */
#include "core/Core_File.h"
#include "math/Math_Matrix3x3.h"
#include "math/Math_Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{

using Math::Matrix3x3;
using Math::Matrix4x4;
using Math::Vector2D;
using Math::Vector3D;

void ExpectNear(const Vector3D& actual, const Vector3D& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectSame(const Matrix4x4& a, const Matrix4x4& b)
{
    EXPECT_EQ(std::memcmp(a.m, b.m, sizeof(a.m)), 0);
}

// Values fill m from index 0 onward; elements past the end of the list keep the identity's values.
Matrix4x4 FromColumns(std::initializer_list<float> values)
{
    Matrix4x4 m;
    int i = 0;
    for (float v : values)
        m.m[i++] = v;
    return m;
}

TEST(Matrix4x4Test, BuildersMapPoints)
{
    Matrix4x4 rotation;
    rotation.MakeRotationZ(90.0f);
    ExpectNear(Math::TransformPoint(rotation, Vector3D(1, 0, 0)), Vector3D(0, 1, 0));
    EXPECT_EQ(rotation.m[15], 1.0f);
    EXPECT_EQ(rotation.m[12], 0.0f);

    Matrix4x4 translation;
    translation.MakeTranslation(1, 2, 3);
    Matrix4x4 scale;
    scale.MakeScale(2, 2, 2);
    Matrix4x4 product;
    // The product translation × scale maps (1, 1, 1) first to (2, 2, 2) and then to (3, 4, 5).
    translation.Multiply(scale, product); // scale first, then translate
    ExpectNear(Math::TransformPoint(product, Vector3D(1, 1, 1)), Vector3D(3, 4, 5));
    // The output may be one of the inputs.
    translation.Multiply(scale, translation);
    ExpectSame(translation, product);

    Matrix4x4 ortho;
    // The orthographic builder maps the rectangle 0..800 by 0..600 onto -1..1 in both axes.
    ortho.MakeOrthographic(0, 800, 0, 600);
    ExpectNear(Math::TransformPoint(ortho, Vector3D(800, 600, 0)), Vector3D(1, 1, 0));
    ExpectNear(Math::TransformPoint(ortho, Vector3D(0, 0, 0)), Vector3D(-1, -1, 0));
    EXPECT_EQ(ortho.m[10], -1.0f);
    EXPECT_EQ(ortho.m[15], 1.0f);
}

TEST(Matrix4x4Test, PerspectiveBuilder)
{
    Matrix4x4 p;
    // Half of 90 degrees has cotangent 1, so m[0] = 1 / aspect 2 = 0.5, m[10] = −(far + near) /
    // (far − near) = −101/99 and m[14] = −2·far·near / (far − near) = −200/99.
    p.MakePerspective(90.0f, 2.0f, 1.0f, 100.0f);
    EXPECT_NEAR(p.m[0], 0.5f, 1e-6f);
    EXPECT_NEAR(p.m[5], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.m[10], -101.0f / 99.0f);
    EXPECT_EQ(p.m[11], -1.0f);
    EXPECT_FLOAT_EQ(p.m[14], -200.0f / 99.0f);
    EXPECT_EQ(p.m[15], 0.0f);
    // The near-plane point (0, 0, -1, 1) gives z = 101/99 − 200/99 = −1 and w = 1.
    const Math::Vector4D clip = Math::TransformVector4D(p, Math::Vector4D(0, 0, -1, 1));
    EXPECT_FLOAT_EQ(clip.z / clip.w, -1.0f); // the near plane maps to -1
}

TEST(Matrix4x4Test, InverseToleranceAgainstInvertExactZero)
{
    // Diagonal 0.1 0.1 0.2 0.2 has determinant 0.0004.
    const Matrix4x4 nearlySingular =
        FromColumns({0.1f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 0.2f, 0, 0, 0, 0, 0.2f});
    EXPECT_NEAR(nearlySingular.Determinant(), 0.0004f, 1e-9f);

    Matrix4x4 output;
    output.MakeTranslation(9, 9, 9);
    // Inverse treats this determinant as too small: instead of inverting, it copies the input into
    // the output, replacing the preset translation.
    Matrix4x4::Inverse(nearlySingular, output);
    ExpectSame(output, nearlySingular);

    Matrix4x4 inverted = nearlySingular;
    // Invert still inverts this matrix, to a diagonal of 10 and 5; only the all-zero matrix below
    // is left as it was.
    inverted.Invert();
    EXPECT_FLOAT_EQ(inverted.m[0], 10.0f);
    EXPECT_FLOAT_EQ(inverted.m[15], 5.0f);

    Matrix4x4 zero = Matrix4x4::MultiplyScalar(Matrix4x4(), 0.0f);
    Matrix4x4 stillZero = zero;
    stillZero.Invert();
    ExpectSame(stillZero, zero);
}

TEST(Matrix4x4Test, InverseUndoesAGeneralMatrix)
{
    Matrix4x4 rotation, translation, scale, m, tmp;
    rotation.MakeRotationZ(30.0f);
    translation.MakeTranslation(4, -2, 7);
    scale.MakeScale(2, 3, 0.5f);
    translation.Multiply(rotation, tmp);
    tmp.Multiply(scale, m);
    m.m[3] = 0.25f; // not affine, so every cofactor matters

    Matrix4x4 inverse;
    Matrix4x4::Inverse(m, inverse);
    Matrix4x4 product;
    // m times its inverse must give the identity to 1e-5, and the in-place Invert must agree with
    // Inverse.
    m.Multiply(inverse, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product.m[i], Matrix4x4().m[i], 1e-5f) << i;

    Matrix4x4 inPlace = m;
    inPlace.Invert();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inPlace.m[i], inverse.m[i], 1e-6f) << i;

    Matrix4x4 transposed = m;
    transposed.Transpose();
    // m[1] and m[4] trade places, as do m[3] and m[12], and the determinant survives
    // transposition.
    EXPECT_EQ(transposed.m[1], m.m[4]);
    EXPECT_EQ(transposed.m[3], m.m[12]);
    EXPECT_NEAR(transposed.Determinant(), m.Determinant(), 1e-4f);
}

TEST(Matrix4x4Test, FileFormIsOneBlockOfSixteenFloats)
{
    Core::MemoryFile file;
    Math::WriteMatrix4x4(file, Matrix4x4::Identity());
    const auto& bytes = file.GetBuffer().bytes;
    // Sixteen floats of 4 bytes each, written as one block with nothing around it.
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4)),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 16, bytes.begin() + 20)),
              (std::vector<std::uint8_t>{0, 0, 0, 0}));

    Matrix4x4 translation;
    translation.MakeTranslation(1, 2, 3);
    Core::MemoryFile out;
    Math::WriteMatrix4x4(out, translation);
    Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
    Matrix4x4 read;
    Math::ReadMatrix4x4(in, read);
    ExpectSame(read, translation);

    // Sixty bytes hold only 15 floats: the read fails and the matrix keeps its identity instead of
    // taking a partial copy.
    Core::MemoryFile shortFile(out.GetBuffer().GetData(), 60);
    Matrix4x4 untouched;
    Math::ReadMatrix4x4(shortFile, untouched);
    EXPECT_TRUE(shortFile.HasFailed());
    ExpectSame(untouched, Matrix4x4());
}

TEST(Matrix3x3Test, RotationTranslationAndProducts)
{
    Matrix3x3 rotation;
    rotation.MakeRotation(90.0f);
    const Vector2D turned = rotation.TransformPoint(Vector2D(1, 0));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);

    Matrix3x3 translation;
    translation.MakeTranslationFromVector(Vector2D(5, 6));
    Matrix3x3 pose;
    // pose = translation × rotation, so (1, 0) first turns to (0, 1) and then moves to (5, 7).
    translation.Multiply(rotation, pose); // rotate, then move
    const Vector2D moved = Matrix3x3::TransformPoint(pose, Vector2D(1, 0));
    EXPECT_NEAR(moved.x, 5.0f, 1e-6f);
    EXPECT_NEAR(moved.y, 7.0f, 1e-6f);

    // Scaled multiplies every element: the x offset stored at m[2] becomes 10 and m[8], 1 in the
    // translation, becomes 2.
    const Matrix3x3 doubled = Matrix3x3::Scaled(2.0f, translation);
    EXPECT_EQ(doubled.m[2], 10.0f);
    EXPECT_EQ(doubled.m[8], 2.0f);
}

TEST(Matrix3x3Test, TransformPointTranslatedAddsTheBottomRow)
{
    Matrix3x3 translation;
    translation.MakeTranslation(3, 4);
    // TransformPointTranslated adds m[6] and m[7], the bottom row, while MakeTranslation stores
    // its offset elsewhere, so only TransformPoint moves (1, 2) to (4, 6).
    EXPECT_EQ(translation.TransformPointTranslated(Vector2D(1, 2)), Vector2D(1, 2));
    EXPECT_EQ(translation.TransformPoint(Vector2D(1, 2)), Vector2D(4, 6));

    Matrix3x3 odd;
    odd.m[6] = 10.0f;
    odd.m[7] = 20.0f;
    EXPECT_EQ(Matrix3x3::TransformPointTranslated(odd, Vector2D(1, 2)), Vector2D(11, 22));
}

TEST(Matrix3x3Test, InverseLeavesTheOutputOnNearlySingularInput)
{
    struct Case
    {
        float scale;
        bool inverted;
    };
    // The diagonal scale has determinant scale²: 0.0001 and 0.0004 are refused, 0.0009 and 16
    // invert. A refused inverse leaves the output as preset, with m[0] = 1 and the 7 at m[2].
    const Case cases[] = {{0.01f, false}, {0.02f, false}, {0.03f, true}, {4.0f, true}};
    for (const Case& c : cases)
    {
        Matrix3x3 scale;
        scale.m[0] = c.scale;
        scale.m[4] = c.scale;
        Matrix3x3 output;
        output.MakeTranslation(7, 7);
        Matrix3x3::Inverse(scale, output);
        if (c.inverted)
        {
            EXPECT_FLOAT_EQ(output.m[0], 1.0f / c.scale) << c.scale;
            EXPECT_EQ(output.m[2], 0.0f) << c.scale;
        }
        else
        {
            EXPECT_EQ(output.m[0], 1.0f) << c.scale;
            EXPECT_EQ(output.m[2], 7.0f) << c.scale;
        }
    }

    Matrix3x3 rotation, translation, pose, inverse, identity;
    rotation.MakeRotation(33.0f);
    translation.MakeTranslation(-2, 9);
    translation.Multiply(rotation, pose);
    Matrix3x3::Inverse(pose, inverse);
    pose.Multiply(inverse, identity);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(identity.m[i], Matrix3x3().m[i], 1e-5f) << i;
    // In place gives the same answer.
    Matrix3x3::Inverse(pose, pose);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(pose.m[i], inverse.m[i]) << i;
}

TEST(Matrix3x3Test, FileFormRoundTrip)
{
    Matrix3x3 rotation;
    rotation.MakeRotation(45.0f);
    Core::MemoryFile out;
    rotation.Write(out);
    // Nine floats of 4 bytes; a 20-byte file holds only five, so the read leaves the default
    // matrix.
    ASSERT_EQ(out.GetBuffer().GetSize(), 36u);
    Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
    Matrix3x3 read;
    read.Read(in);
    EXPECT_EQ(std::memcmp(read.m, rotation.m, sizeof(read.m)), 0);

    Core::MemoryFile shortFile(out.GetBuffer().GetData(), 20);
    Matrix3x3 untouched;
    untouched.Read(shortFile);
    EXPECT_EQ(std::memcmp(untouched.m, Matrix3x3().m, sizeof(untouched.m)), 0);
}

} // namespace
