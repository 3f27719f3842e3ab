/*
 * Checks plane, bounding-box, frustum and quaternion math with Google Test, mostly through case
 * tables that pair an input with its exact or near expected value. Boxes come from the Box helper,
 * so their centre, corners and face planes are always derived together by SetExtents. Fixture
 * tests wrap each body in creation and destruction of the global box scratch list. One plain test
 * checks merging with no list and the list's own create and destroy calls. The frustum tests share
 * one view-space perspective frustum and check its corners, planes and box classification before
 * and after a transform.
 */
#include "math/Math_BoundingBox.h"
#include "math/Math_Frustum.h"
#include "math/Math_Plane.h"
#include "math/Math_Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using Math::BoundingBox;
using Math::Frustum;
using Math::Matrix4x4;
using Math::Plane;
using Math::Quaternion;
using Math::Vector3D;

void ExpectNear(const Vector3D& actual, const Vector3D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Goes through SetExtents instead of filling fields, so the centre, eight corners and six face
// planes are all recomputed from the two extents, which every box test below relies on.
BoundingBox Box(const Vector3D& minimum, const Vector3D& maximum)
{
    BoundingBox box;
    box.SetExtents(minimum, maximum);
    return box;
}

// Every box test leaves the engine's scratch list as it found it.
class ScratchListTest : public ::testing::Test
{
protected:
    // The plain test MergeWithoutTheScratchListAndEmptyLists asserts the list pointer is null on
    // entry, which depends on each TearDown undoing its SetUp.
    void SetUp() override { Math::CreateBoxScratchList(); }
    void TearDown() override { Math::DestroyBoxScratchList(); }
};

TEST(PlaneTest, CoefficientsDeriveAReferencePoint)
{
    struct Case
    {
        float a, b, c, d;
        Vector3D point;
    };
    // SetCoefficients takes the normal as (a, b, c) and places the reference point at -d over the
    // first coefficient, checked in the order z, y, x, that is not within its tolerance of zero:
    // (0, 0, 2, -4) gives z = 4 / 2 = 2. In the third row b = 0.0001 is too small, so a = 2
    // decides and gives (2, 0, 0).
    const Case cases[] = {
        {0, 0, 2, -4, {0, 0, 2}},
        {0, 2, 0.0004f, -4, {0, 2, 0}}, // c inside the tolerance: b decides
        {2, 0.0001f, 0, -4, {2, 0, 0}},
        {0.0001f, 0, 0, -4, {7, 8, 9}}, // none outside: the point stays
    };
    for (const Case& c : cases)
    {
        Plane plane;
        plane.point = Vector3D(7, 8, 9);
        plane.SetCoefficients(c.a, c.b, c.c, c.d);
        EXPECT_EQ(plane.point, c.point) << c.a << " " << c.b << " " << c.c;
        EXPECT_EQ(plane.normal, Vector3D(c.a, c.b, c.c));
    }

    // The point-and-normal constructor derives d as minus their dot product, -(2 · 3) = -6, and b
    // copies the normal's y.
    const Plane fromPoint(Vector3D(0, 3, 0), Vector3D(0, 2, 0));
    EXPECT_EQ(fromPoint.d, -6.0f);
    EXPECT_EQ(fromPoint.b, 2.0f);
}

TEST(PlaneTest, ClassifyPointsAgainstAPlane)
{
    const Plane plane(Vector3D(0, 0, 0), Vector3D(0, 1, 0));
    struct Case
    {
        Vector3D point;
        Math::ClassifyResult expected;
    };
    // With the normal (0, 1, 0), a point 0.04 below still counts as intersecting, while 0.06 off
    // on either side is classified by its sign along the normal.
    const Case cases[] = {
        {{0, -0.04f, 0}, Math::ClassifyIntersecting}, // near the reference point, though off the plane
        {{0, -0.06f, 0}, Math::ClassifyBehind},
        {{0, 0.06f, 0}, Math::ClassifyInFront},
        {{5, 0, 3}, Math::ClassifyIntersecting}, // on the plane, far from the reference point
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.point.ClassifyToPlane(plane), c.expected) << c.point.y;
}

TEST(BoundingBoxTest, CornersAndOutwardFacePlanes)
{
    const BoundingBox box = Box(Vector3D(0, 0, 0), Vector3D(2, 3, 4));
    ExpectNear(box.center, Vector3D(1, 1.5f, 2));
    EXPECT_EQ(box.corners[0], Vector3D(2, 3, 4));
    EXPECT_EQ(box.corners[2], Vector3D(0, 3, 0));
    EXPECT_EQ(box.corners[6], Vector3D(0, 0, 0));
    EXPECT_EQ(box.corners[7], Vector3D(2, 0, 0));

    // Top, bottom, front, back, right, left; normals are unnormalised face areas.
    const Vector3D normals[6] = {{0, 8, 0}, {0, -8, 0}, {0, 0, 6}, {0, 0, -6}, {12, 0, 0}, {-12, 0, 0}};
    // Index of the corner each face plane uses as its reference point: the top face passes through
    // the maximum corner 0, the back face through the minimum corner 6.
    const int through[6] = {0, 4, 4, 6, 4, 5};
    for (int i = 0; i < 6; ++i)
    {
        // The normal lengths follow the face sizes of the 2 by 3 by 4 box: top 2 × 4 = 8, front 2
        // × 3 = 6, right 3 × 4 = 12.
        EXPECT_EQ(box.planes[i].normal, normals[i]) << i;
        EXPECT_EQ(box.planes[i].point, box.corners[through[i]]) << i;
        // The centre lies behind every face.
        EXPECT_EQ(box.center.ClassifyToPlane(box.planes[i]), Math::ClassifyBehind) << i;
    }
}

TEST_F(ScratchListTest, MergeWithMargins)
{
    const BoundingBox first = Box(Vector3D(0, 0, 0), Vector3D(1, 1, 1));
    const BoundingBox second = Box(Vector3D(2, -1, 0), Vector3D(3, 0, 5));
    struct Case
    {
        float margin;
        float grow;
    };
    // grow is the expected push outward per side: margin 0.5 widens every face by 0.5, while the
    // negative margin -1 leaves the plain union rather than shrinking it.
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {-1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        BoundingBox merged;
        BoundingBox::Merge(merged, first, second, c.margin);
        // The union runs from (0, -1, 0) to (3, 1, 5), so its centre is (1.5, 0, 2.5) whatever the
        // margin, since a margin grows both sides alike.
        ExpectNear(merged.center, Vector3D(1.5f, 0, 2.5f));
        ExpectNear(merged.corners[6], Vector3D(0 - c.grow, -1 - c.grow, 0 - c.grow));
        ExpectNear(merged.corners[0], Vector3D(3 + c.grow, 1 + c.grow, 5 + c.grow));
    }

    // The output may be one of the inputs, as a node merges a child's box into its own.
    BoundingBox grown = first;
    // The expected maximum (3, 1, 5) takes y = 1 from grown and x and z from second, so grown's
    // old extents must be read before the result overwrites them.
    BoundingBox::Merge(grown, grown, second, 0.0f);
    ExpectNear(grown.corners[0], Vector3D(3, 1, 5));
}

TEST(BoundingBoxTest, MergeWithoutTheScratchListAndEmptyLists)
{
    ASSERT_EQ(Math::GetBoxScratchList(), nullptr);
    BoundingBox merged;
    BoundingBox::Merge(merged, Box(Vector3D(0, 0, 0), Vector3D(1, 1, 1)),
                       Box(Vector3D(-1, 0, 0), Vector3D(0, 2, 0)), 0.0f);
    ExpectNear(merged.corners[0], Vector3D(1, 2, 1));
    ExpectNear(merged.corners[6], Vector3D(-1, 0, 0));

    // A list of zero boxes yields a zero corner and a zero centre, with the margin of 1 not
    // applied to them.
    const Math::BoundingBoxList empty(0);
    BoundingBox::FromBoxes(merged, empty, 1.0f);
    EXPECT_EQ(merged.corners[0], Vector3D());
    EXPECT_EQ(merged.center, Vector3D());

    Math::CreateBoxScratchList();
    Math::CreateBoxScratchList(); // a second creation keeps the one list
    ASSERT_NE(Math::GetBoxScratchList(), nullptr);
    EXPECT_EQ(Math::GetBoxScratchList()->GetCount(), 2u);
    Math::DestroyBoxScratchList();
    Math::DestroyBoxScratchList();
    EXPECT_EQ(Math::GetBoxScratchList(), nullptr);
}

// Field of view 90, aspect 1, near 1 and far 100: the half-width at any distance equals that
// distance, so the near face spans ±1 at z = -1 and the far face ±100 at z = -100, looking down
// -z.
Frustum NinetyDegreeFrustum()
{
    Matrix4x4 projection;
    projection.MakePerspective(90.0f, 1.0f, 1.0f, 100.0f);
    Frustum frustum;
    frustum.SetFromMatrix(projection);
    return frustum;
}

TEST(FrustumTest, CornersAndPlanesFromAPerspective)
{
    const Frustum frustum = NinetyDegreeFrustum();
    const Vector3D corners[8] = {{1, 1, -1},  {-1, 1, -1},  {-100, 100, -100},  {100, 100, -100},
                                 {1, -1, -1}, {-1, -1, -1}, {-100, -100, -100}, {100, -100, -100}};
    for (int i = 0; i < 8; ++i)
        ExpectNear(frustum.corners[i], corners[i], 1e-3f);

    // Near plane z = -1 facing into the view; far plane z = -100 facing back.
    const Plane& nearPlane = frustum.planes[Frustum::NearPlane];
    ExpectNear(nearPlane.normal, Vector3D(0, 0, -1), 1e-6f);
    ExpectNear(nearPlane.point, Vector3D(0, 0, -1));
    ExpectNear(frustum.planes[Frustum::FarPlane].point, Vector3D(0, 0, -100), 1e-2f);
    const float s = std::sqrt(0.5f);
    // Side normals have length 1 and point into the view: the left one leans to +x and -z at 45
    // degrees, the top one to -y and -z.
    ExpectNear(frustum.planes[Frustum::LeftPlane].normal, Vector3D(s, 0, -s), 1e-6f);
    ExpectNear(frustum.planes[Frustum::TopPlane].normal, Vector3D(0, -s, -s), 1e-6f);
}

TEST(FrustumTest, ClassifyBoxes)
{
    const Frustum frustum = NinetyDegreeFrustum();
    struct Case
    {
        const char* name;
        Vector3D minimum;
        Vector3D maximum;
        Math::ClassifyResult expected;
    };
    // At z = -10 the side planes pass through x = ±10, so a box spanning x = -12 to -8 straddles
    // the left plane while one spanning -50 to -40 lies wholly outside it; a box enclosing the
    // whole frustum reports intersecting, not inside.
    const Case cases[] = {
        {"in front", {-1, -1, -10}, {1, 1, -5}, Math::ClassifyInside},
        {"across the left plane", {-12, -1, -11}, {-8, 1, -9}, Math::ClassifyIntersecting},
        {"behind the camera", {-1, -1, 1}, {1, 1, 3}, Math::ClassifyApart},
        {"beyond far", {-1, -1, -300}, {1, 1, -200}, Math::ClassifyApart},
        {"left of the view", {-50, -1, -11}, {-40, 1, -9}, Math::ClassifyApart},
        {"around the frustum", {-500, -500, -500}, {500, 500, 500}, Math::ClassifyIntersecting},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frustum.ClassifyBox(Box(c.minimum, c.maximum)), c.expected) << c.name;
}

TEST(FrustumTest, TransformMovesPlanesAndCorners)
{
    Frustum frustum = NinetyDegreeFrustum();
    Matrix4x4 move;
    move.MakeTranslation(5, 0, 0);
    frustum.Transform(move);
    ExpectNear(frustum.corners[0], Vector3D(6, 1, -1), 1e-3f);
    for (const Plane& plane : frustum.planes)
        EXPECT_NEAR(plane.normal.Length(), 1.0f, 1e-5f);

    EXPECT_EQ(frustum.ClassifyBox(Box(Vector3D(4, -1, -10), Vector3D(6, 1, -5))), Math::ClassifyInside);
    // After moving 5 along x the left plane crosses z = -10 at x = -5, so the box from -6 to -4
    // now straddles it.
    EXPECT_EQ(frustum.ClassifyBox(Box(Vector3D(-6, -1, -11), Vector3D(-4, 1, -9))),
              Math::ClassifyIntersecting);
    EXPECT_EQ(frustum.ClassifyBox(Box(Vector3D(-1, -1, 1), Vector3D(1, 1, 3))), Math::ClassifyApart);

    Matrix4x4 turn;
    turn.MakeRotationZ(90.0f);
    Frustum turned = NinetyDegreeFrustum();
    turned.Transform(turn);
    ExpectNear(turned.corners[0], Vector3D(-1, 1, -1), 1e-3f);
}

TEST(QuaternionTest, FromAxisAngleNormalisesTheCallersAxis)
{
    // FromAxisAngle normalises the axis through the caller's reference, so axis ends as (0, 0, 1);
    // 90 degrees gives w = cos 45° and z = sin 45°, both √0.5.
    Vector3D axis(0, 0, 2);
    Quaternion q;
    Quaternion::FromAxisAngle(q, axis, 90.0f);
    const float half = std::sqrt(0.5f);
    EXPECT_NEAR(q.w, half, 1e-6f);
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.y, 0.0f);
    EXPECT_NEAR(q.z, half, 1e-6f);
    EXPECT_EQ(axis, Vector3D(0, 0, 1));

    Quaternion half180;
    Quaternion::FromAxisAngle(half180, axis, 180.0f);
    Quaternion twice = q;
    twice *= q;
    EXPECT_NEAR(twice.w, half180.w, 1e-6f);
    EXPECT_NEAR(twice.z, half180.z, 1e-6f);

    // The product takes every factor from before the call, also when multiplied by itself.
    Quaternion a(1, 2, 3, 4);
    // The constructor takes (w, x, y, z): w = 1·5 − (2·6 + 3·7 + 4·8) = −60, and the vector part
    // 1·(6,7,8) + 5·(2,3,4) + (2,3,4)×(6,7,8) = (12, 30, 24).
    a *= Quaternion(5, 6, 7, 8);
    EXPECT_EQ(a.w, -60.0f);
    EXPECT_EQ(a.x, 12.0f);
    EXPECT_EQ(a.y, 30.0f);
    EXPECT_EQ(a.z, 24.0f);

    Quaternion zero(0, 0, 0, 0);
    zero.Normalize();
    EXPECT_EQ(zero.w, 0.0f);
}

TEST(QuaternionTest, ToMatrixKeepsTheEngineLayout)
{
    Matrix4x4 m;
    m.m[3] = 9.0f;
    // The identity quaternion must overwrite all 16 elements, m[3] preset to 9 included, so the
    // result equals a fresh matrix.
    Quaternion::ToMatrix(Quaternion(1, 0, 0, 0), m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m.m[i], Matrix4x4().m[i]) << i;

    // A quarter turn about z lands as the transpose of the rotation builder's matrix.
    Vector3D axis(0, 0, 1);
    Quaternion q;
    Quaternion::FromAxisAngle(q, axis, 90.0f);
    Quaternion::ToMatrix(q, m);
    Matrix4x4 rotation;
    rotation.MakeRotationZ(90.0f);
    rotation.Transpose();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], rotation.m[i], 1e-6f) << i;
    EXPECT_NEAR(m.m[1], -1.0f, 1e-6f);

    // Every off-diagonal element against the written formulas.
    const float n = 1.0f / std::sqrt(30.0f);
    Quaternion::ToMatrix(Quaternion(1 * n, 2 * n, 3 * n, 4 * n), m);
    const float expected[16] = {1 - 2 * 25 / 30.0f,
                                2 * (6 - 4) / 30.0f,
                                2 * (8 + 3) / 30.0f,
                                0,
                                2 * (6 + 4) / 30.0f,
                                1 - 2 * 20 / 30.0f,
                                2 * (12 - 2) / 30.0f,
                                0,
                                2 * (8 - 3) / 30.0f,
                                2 * (12 + 2) / 30.0f,
                                1 - 2 * 13 / 30.0f,
                                0,
                                0,
                                0,
                                0,
                                1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.m[i], expected[i], 1e-6f) << i;
}

} // namespace
