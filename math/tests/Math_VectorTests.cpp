/*
 * Unit tests that pin the exact behaviour of the math helpers: scalar comparison and tie rules,
 * the zero thresholds of 2D and 3D normalisation, vector arithmetic and exact comparison,
 * point-to-circle and point-to-line queries, and binary vector reading and writing through an
 * in-memory file. Each test states its expected numbers directly, so any change to a tolerance or
 * a tie rule fails here. The file tests write into one MemoryFile, then read a second one built
 * over the same buffer, in the order the values were written.
 */
#include "core/Core_File.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Color.h"
#include "math/Math_Line2D.h"
#include "math/Math_Scalar.h"
#include "math/Math_Vector2D.h"
#include "math/Math_Vector3D.h"
#include "math/Math_Vector4D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using Math::Vector2D;
using Math::Vector3D;
using Math::Vector4D;

// Returns the written bytes by value as a vector, so that EXPECT_EQ can compare them with a
// literal list.
std::vector<std::uint8_t> Bytes(const Core::MemoryFile& file)
{
    return file.GetBuffer().bytes;
}

TEST(ScalarTest, NearlyEqualBoundsAreInclusiveAndMaxPrefersTheSecond)
{
    // The tolerance bound is inclusive: |2 - 1| = 1 passes, while |2.5 - 1| = 1.5 fails.
    EXPECT_TRUE(Math::IsNearlyEqual(2.0f, 1.0f, 1.0f));
    EXPECT_TRUE(Math::IsNearlyEqual(0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(Math::IsNearlyEqual(2.5f, 1.0f, 1.0f));
    // -0 and +0 compare equal, so only the sign bit tells which argument came back.
    EXPECT_TRUE(std::signbit(Math::Max(0.0f, -0.0f)));
    EXPECT_FALSE(std::signbit(Math::Max(-0.0f, 0.0f)));
    EXPECT_EQ(Math::Max(3.0f, 2.0f), 3.0f);
    // The result keeps the sign of the dividend: -7.5 = -3 * 2 - 1.5.
    EXPECT_EQ(Math::FMod(-7.5f, 2.0f), -1.5f);
    EXPECT_NEAR(Math::ArcCos(0.0f), 1.5707964f, 1e-6f);
}

TEST(Vector2DTest, NormalisationThresholds)
{
    struct Case
    {
        Vector2D input;
        Vector2D inPlace;
        Vector2D copy;
    };
    // Normalize leaves vectors shorter than 0.0005 unchanged, while Normalized still divides them;
    // only the zero vector stays zero in both.
    const Case cases[] = {
        {{0.0004f, 0.0f}, {0.0004f, 0.0f}, {1.0f, 0.0f}}, // short: kept in place, copy still divided
        {{0.0006f, 0.0f}, {1.0f, 0.0f}, {1.0f, 0.0f}},    {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
        {{0.0f, -0.0005f}, {0.0f, -1.0f}, {0.0f, -1.0f}}, // exactly the tolerance is long enough
        {{3.0f, 4.0f}, {0.6f, 0.8f}, {0.6f, 0.8f}},
    };
    for (const Case& c : cases)
    {
        Vector2D v = c.input;
        v.Normalize();
        EXPECT_FLOAT_EQ(v.x, c.inPlace.x) << c.input.x << "," << c.input.y;
        EXPECT_FLOAT_EQ(v.y, c.inPlace.y) << c.input.x << "," << c.input.y;
        const Vector2D n = c.input.Normalized();
        EXPECT_FLOAT_EQ(n.x, c.copy.x) << c.input.x << "," << c.input.y;
        EXPECT_FLOAT_EQ(n.y, c.copy.y) << c.input.x << "," << c.input.y;
    }
}

TEST(Vector3DTest, OnlyAnExactZeroSkipsNormalisation)
{
    Vector3D tiny(0.0001f, 0.0f, 0.0f);
    tiny.Normalize();
    // Unlike the 2D version, a length of 0.0001 is still divided out.
    EXPECT_FLOAT_EQ(tiny.x, 1.0f);
    Vector3D zero;
    zero.Normalize();
    EXPECT_EQ(zero, Vector3D());

    Vector3D cross;
    Vector3D::Cross(1, 0, 0, 0, 1, 0, cross);
    EXPECT_EQ(cross, Vector3D(0, 0, 1));
    // Swapping the operands flips the sign of the product: x cross y is +z, and y cross x is -z.
    Vector3D::Cross(0, 1, 0, 1, 0, 0, cross);
    EXPECT_EQ(cross, Vector3D(0, 0, -1));
}

TEST(Vector2DTest, ArithmeticAndExactComparison)
{
    const Vector2D a(1.0f, 2.0f);
    const Vector2D b(0.5f, -1.0f);
    EXPECT_EQ(a.Add(b), Vector2D(1.5f, 1.0f));
    EXPECT_EQ(a.Subtract(b), Math::Difference(a, b));
    // (1 - 0.5, 2 - (-1)) = (0.5, 3).
    EXPECT_EQ(Math::MakeDifference(a, b), Vector2D(0.5f, 3.0f));
    EXPECT_EQ(Math::ScaleBy(2.0f, a), Math::Scale(a, 2.0f));
    EXPECT_EQ(Math::Divide(a, 2.0f), Vector2D(0.5f, 1.0f));
    EXPECT_EQ(-a, Vector2D(-1.0f, -2.0f));
    // 1 * 0.5 + 2 * -1 = -1.5.
    EXPECT_FLOAT_EQ(Math::DotProduct(a, b), -1.5f);
    // No tolerance applies: a difference of 1e-6 already counts as unequal.
    EXPECT_TRUE(Math::NotEqual(a, Vector2D(1.0f, 2.0f + 1e-6f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Vector2D(nan, 0.0f) != Vector2D(nan, 0.0f));
}

TEST(Vector2DTest, ClassifyToCircleIsExact)
{
    const Math::Circle2D circle(Vector2D(1.0f, 1.0f), 5.0f);
    // The offset from the centre is (3, 4), so the distance is exactly 5, the radius; a change of
    // 0.01 either way moves the point outside or inside.
    EXPECT_EQ(Vector2D(4.0f, 5.0f).ClassifyToCircle(circle), Math::ClassifyIntersecting);
    EXPECT_EQ(Vector2D(4.0f, 5.01f).ClassifyToCircle(circle), Math::ClassifyApart);
    EXPECT_EQ(Vector2D(4.0f, 4.99f).ClassifyToCircle(circle), Math::ClassifyInside);
}

TEST(Vector2DTest, ClosestPointOnLines)
{
    Vector2D foot;
    // The direction (2, 0) need not be of unit length: the foot is (3, 1) and the distance is 3.
    EXPECT_FLOAT_EQ(Vector2D(3.0f, 4.0f).ClosestPointOnLine(Vector2D(0, 1), Vector2D(2, 0), foot), 3.0f);
    EXPECT_EQ(foot, Vector2D(3.0f, 1.0f));

    const Math::Line2D diagonal(Vector2D(0, 0), Vector2D(1, 1));
    EXPECT_FLOAT_EQ(Vector2D(2.0f, 0.0f).ClosestPointOnLine2D(diagonal, foot), Math::Sqrt(2.0f));
    EXPECT_FLOAT_EQ(foot.x, 1.0f);
    EXPECT_FLOAT_EQ(foot.y, 1.0f);

    // A zero direction leaves the foot and measures to it.
    foot = Vector2D(5.0f, 0.0f);
    const Math::Line2D degenerate(Vector2D(9, 9), Vector2D(0, 0));
    // Distance from (2, 4) to the untouched foot (5, 0) is sqrt(9 + 16) = 5; the line's origin (9,
    // 9) plays no part.
    EXPECT_FLOAT_EQ(Vector2D(2.0f, 4.0f).ClosestPointOnLine2D(degenerate, foot), 5.0f);
    EXPECT_EQ(foot, Vector2D(5.0f, 0.0f));
}

TEST(VectorFileTest, BytesAndRoundTrip)
{
    Core::MemoryFile file;
    Math::WriteVector2D(file, Vector2D(1.0f, 2.0f));
    EXPECT_EQ(Bytes(file), (std::vector<std::uint8_t>{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40}));

    Math::WriteVector4D(file, Vector4D(1.0f, 2.0f, 3.0f, 4.0f));
    // Color goes through the Vector4D writer and reader, so it takes 16 bytes like any
    // four-component vector.
    Math::WriteVector4D(file, Color(0.25f, 0.5f, 0.75f, 1.0f));
    ASSERT_EQ(Bytes(file).size(), 8u + 16u + 16u);

    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    Vector2D v;
    Vector4D four;
    Color color(0, 0, 0, 0);
    // Each reader returns the file, which lets the reads chain in write order: Vector2D, then
    // Vector4D, then Color.
    Math::ReadVector4D(Math::ReadVector4D(Math::ReadVector2D(reader, v), four), color);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(v, Vector2D(1.0f, 2.0f));
    EXPECT_EQ(four.w, 4.0f);
    EXPECT_EQ(color, Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST(VectorFileTest, ShortFilesLeaveTheValueWhole)
{
    const std::uint8_t sixBytes[6] = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00};
    Core::MemoryFile reader(sixBytes, sizeof(sixBytes));
    Vector2D v(7.0f, 8.0f);
    // Six bytes are fewer than a Vector2D needs, so the read fails and neither component is
    // overwritten.
    v.Read(reader);
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_EQ(v, Vector2D(7.0f, 8.0f));

    Core::MemoryFile twelve(sixBytes, sizeof(sixBytes));
    Color color(0.1f, 0.2f, 0.3f, 0.4f);
    Math::ReadVector4D(twelve, color);
    EXPECT_EQ(color, Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(ColorTest, DefaultsToWhite)
{
    EXPECT_EQ(Color(), Color::White);
    EXPECT_EQ(Color::White, Color(1, 1, 1, 1));
    Vector4D point(5, 5, 5, 5);
    // On (5, 5, 5, 5) SetPoint gives w 1 and x 0, so it does not keep the earlier coordinates.
    point.SetPoint();
    EXPECT_EQ(point.w, 1.0f);
    EXPECT_EQ(point.x, 0.0f);
}

} // namespace
