/*
 * Runs table-driven checks of 2D segment, ray, line and circle intersections, their direction
 * tests and angles, their binary file form and the push of a shape into a Lua state. Every output
 * slot starts as kUntouched and every case names the value expected in every slot. A test
 * therefore fails both on a wrong result code and on an output written when the code names none.
 * PrintTo lets Google Test print vectors in failures, and a default Circle2D is the unit circle at
 * the origin that several tables use.
 */
#include "core/Core_File.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <ostream>

namespace Math
{
// Readable failures for the shape tables.
void PrintTo(const Vector2D& v, std::ostream* os)
{
    *os << "(" << v.x << ", " << v.y << ")";
}
} // namespace Math

namespace
{

using namespace Math;

// Outputs a code does not name must keep this marker.
const Vector2D kUntouched(-777.0f, -777.0f);

// Takes the case name so a failing comparison says which row broke.
void ExpectNear(const Vector2D& actual, const Vector2D& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

LineSegment2D Segment(float ax, float ay, float bx, float by)
{
    return LineSegment2D(Vector2D(ax, ay), Vector2D(bx, by));
}

TEST(LineSegment2DTest, SegmentAgainstSegment)
{
    struct Case
    {
        const char* name;
        LineSegment2D self;
        LineSegment2D other;
        ClassifyResult expected;
        Vector2D point;        // for 0
        LineSegment2D overlap; // for 19
        ClassifyResult tested; // the output-free test
    };
    const Vector2D u = kUntouched;
    const LineSegment2D none(u, u);
    // The overlap does not depend on the other segment's direction: pointA is the other's endpoint
    // lying inside self and pointB is the end of self it covers, so (8,0)–(12,0) and (12,0)–(8,0)
    // both give (8,0)–(10,0), and (-3,0)–(2,0) gives (2,0)–(0,0). When one segment holds the
    // other, the shorter one comes back whole.
    const Case cases[] = {
        {"crossing",
         Segment(0, 0, 10, 0),
         Segment(5, -5, 5, 5),
         ClassifyIntersecting,
         {5, 0},
         none,
         ClassifyIntersecting},
        {"end on end",
         Segment(0, 0, 10, 0),
         Segment(10, 0, 10, 5),
         ClassifyIntersecting,
         {10, 0},
         none,
         ClassifyIntersecting},
        {"lines meet outside", Segment(0, 0, 10, 0), Segment(11, -5, 11, 5), ClassifyNoIntersection, u, none,
         ClassifyNoIntersection},
        {"parallel apart", Segment(0, 0, 10, 0), Segment(0, 0.5f, 10, 0.5f), ClassifyParallel, u, none,
         ClassifyParallel},
        // Within the coarse collinearity tolerance, though the exact test sees two lines.
        {"nearly one line", Segment(0, 0, 10, 0), Segment(0, 0.05f, 10, 0.05f), ClassifyOverlapping, u,
         Segment(0, 0, 10, 0), ClassifyParallel},
        {"contained", Segment(0, 0, 10, 0), Segment(2, 0, 5, 0), ClassifyOverlapping, u, Segment(2, 0, 5, 0),
         ClassifyOverlapping},
        {"container", Segment(2, 0, 5, 0), Segment(0, 0, 10, 0), ClassifyOverlapping, u, Segment(2, 0, 5, 0),
         ClassifyOverlapping},
        {"overlap at the end", Segment(0, 0, 10, 0), Segment(8, 0, 12, 0), ClassifyOverlapping, u,
         Segment(8, 0, 10, 0), ClassifyOverlapping},
        {"reversed overlap at the end", Segment(0, 0, 10, 0), Segment(12, 0, 8, 0), ClassifyOverlapping, u,
         Segment(8, 0, 10, 0), ClassifyOverlapping},
        {"overlap at the start", Segment(0, 0, 10, 0), Segment(-3, 0, 2, 0), ClassifyOverlapping, u,
         Segment(2, 0, 0, 0), ClassifyOverlapping},
        {"reversed overlap at the start", Segment(0, 0, 10, 0), Segment(2, 0, -3, 0), ClassifyOverlapping, u,
         Segment(2, 0, 0, 0), ClassifyOverlapping},
        {"vertical overlap", Segment(0, 0, 0, 10), Segment(0, 8, 0, 12), ClassifyOverlapping, u,
         Segment(0, 8, 0, 10), ClassifyOverlapping},
        {"collinear apart", Segment(0, 0, 10, 0), Segment(12, 0, 15, 0), ClassifyCollinearApart, u, none,
         ClassifyCollinearApart},
    };
    for (const Case& c : cases)
    {
        Vector2D point = kUntouched;
        LineSegment2D overlap(kUntouched, kUntouched);
        // Only the output named by the result is written, a point for intersecting and the overlap
        // for overlapping; every other slot must still hold the marker.
        EXPECT_EQ(c.self.IntersectLineSegment(c.other, point, overlap), c.expected) << c.name;
        ExpectNear(point, c.point, c.name);
        ExpectNear(overlap.pointA, c.overlap.pointA, c.name);
        ExpectNear(overlap.pointB, c.overlap.pointB, c.name);
        // The static and member forms of TestLineSegment must agree, and they differ from
        // IntersectLineSegment only on the nearly collinear row.
        EXPECT_EQ(LineSegment2D::TestLineSegment(c.self, c.other), c.tested) << c.name;
        EXPECT_EQ(c.self.TestLineSegment(c.other), c.tested) << c.name;
    }
}

TEST(LineSegment2DTest, SegmentAgainstRay)
{
    struct Case
    {
        const char* name;
        LineSegment2D segment;
        Ray2D ray;
        ClassifyResult expected;
        Vector2D point;
        LineSegment2D overlap;
    };
    const Vector2D u = kUntouched;
    const LineSegment2D none(u, u);
    // The ray runs from (0, 0) along +x. For a partial overlap pointA is the segment's endpoint
    // ahead of the origin and pointB is the origin itself, so (-2,0)–(5,0) gives (5,0)–(0,0). An
    // endpoint exactly at the origin with the rest behind counts as one intersecting point, not an
    // overlap.
    const Case cases[] = {
        {"crossing", Segment(5, -5, 5, 5), Ray2D({0, 0}, {1, 0}), ClassifyIntersecting, {5, 0}, none},
        {"behind the origin", Segment(-5, -5, -5, 5), Ray2D({0, 0}, {1, 0}), ClassifyNoIntersection, u, none},
        {"parallel apart", Segment(0, 1, 5, 1), Ray2D({0, 0}, {1, 0}), ClassifyParallel, u, none},
        {"segment ahead", Segment(2, 0, 5, 0), Ray2D({0, 0}, {1, 0}), ClassifyOverlapping, u,
         Segment(2, 0, 5, 0)},
        {"A ahead, B behind", Segment(2, 0, -5, 0), Ray2D({0, 0}, {1, 0}), ClassifyOverlapping, u,
         Segment(2, 0, 0, 0)},
        {"A behind, B ahead", Segment(-2, 0, 5, 0), Ray2D({0, 0}, {1, 0}), ClassifyOverlapping, u,
         Segment(5, 0, 0, 0)},
        {"A at the origin", Segment(0, 0, -5, 0), Ray2D({0, 0}, {1, 0}), ClassifyIntersecting, {0, 0}, none},
        {"B at the origin", Segment(-5, 0, 0, 0), Ray2D({0, 0}, {1, 0}), ClassifyIntersecting, {0, 0}, none},
        {"behind on the line", Segment(-5, 0, -2, 0), Ray2D({0, 0}, {1, 0}), ClassifyCollinearApart, u, none},
        {"vertical ray", Segment(0, 3, 0, 6), Ray2D({0, 0}, {0, 2}), ClassifyOverlapping, u,
         Segment(0, 3, 0, 6)},
    };
    for (const Case& c : cases)
    {
        Vector2D point = kUntouched;
        LineSegment2D overlap(kUntouched, kUntouched);
        EXPECT_EQ(c.segment.IntersectRay(c.ray, point, overlap), c.expected) << c.name;
        ExpectNear(point, c.point, c.name);
        ExpectNear(overlap.pointA, c.overlap.pointA, c.name);
        ExpectNear(overlap.pointB, c.overlap.pointB, c.name);
    }
}

TEST(LineSegment2DTest, SegmentAgainstLine)
{
    struct Case
    {
        const char* name;
        LineSegment2D segment;
        Line2D line;
        ClassifyResult expected;
        Vector2D point;
    };
    // Line2D takes a point and a direction; reversing the direction on the overlapping row still
    // names the same line, and no point is written for it.
    const Case cases[] = {
        {"crossing", Segment(0, -1, 0, 1), Line2D({-3, 0}, {1, 0}), ClassifyIntersecting, {0, 0}},
        {"short of the line", Segment(0, 1, 0, 2), Line2D({-3, 0}, {1, 0}), ClassifyNoIntersection,
         kUntouched},
        {"on the line", Segment(1, 0, 2, 0), Line2D({-3, 0}, {-1, 0}), ClassifyOverlapping, kUntouched},
        {"parallel apart", Segment(1, 1, 2, 1), Line2D({-3, 0}, {1, 0}), ClassifyParallel, kUntouched},
    };
    for (const Case& c : cases)
    {
        Vector2D point = kUntouched;
        EXPECT_EQ(c.segment.IntersectLine(c.line, point), c.expected) << c.name;
        ExpectNear(point, c.point, c.name);
    }
}

TEST(LineSegment2DTest, SegmentAgainstCircle)
{
    const Circle2D unit;
    struct Case
    {
        const char* name;
        LineSegment2D segment;
        ClassifyResult expected;
        Vector2D first;
        Vector2D second;
    };
    const Vector2D u = kUntouched;
    // Two points come back in order from pointA to pointB. A tangent point or crossing beyond the
    // segment's ends does not count, a segment starting inside yields one point on its way out,
    // and one lying wholly inside yields none.
    const Case cases[] = {
        {"through", Segment(-10, 0, 10, 0), ClassifyTwoPoints, {-1, 0}, {1, 0}},
        {"tangent", Segment(-10, 1, 10, 1), ClassifyTangent, {0, 1}, u},
        {"tangent beyond the end", Segment(1, 1, 10, 1), ClassifyNoIntersection, u, u},
        {"outside", Segment(2, 0, 10, 0), ClassifyNoIntersection, u, u},
        {"miss", Segment(-10, 2, 10, 2), ClassifyNoIntersection, u, u},
        {"leaving", Segment(0, 0, 10, 0), ClassifyOnePoint, {1, 0}, u},
        {"entering", Segment(-10, 0, 0, 0), ClassifyOnePoint, {-1, 0}, u},
        {"inside", Segment(-0.5f, 0, 0.5f, 0), ClassifyNoIntersection, u, u},
        {"zero length", Segment(0, 1, 0, 1), ClassifyNoIntersection, u, u},
    };
    for (const Case& c : cases)
    {
        Vector2D points[2] = {kUntouched, kUntouched};
        EXPECT_EQ(c.segment.IntersectCircle(unit, points), c.expected) << c.name;
        ExpectNear(points[0], c.first, c.name);
        ExpectNear(points[1], c.second, c.name);
        // The circle asks the segment.
        Vector2D mirrored[2] = {kUntouched, kUntouched};
        // Circle2D::IntersectLineSegment must give the same code and the same first point as
        // asking the segment.
        EXPECT_EQ(unit.IntersectLineSegment(c.segment, mirrored), c.expected) << c.name;
        EXPECT_EQ(mirrored[0], points[0]) << c.name;
    }

    Vector2D touch = kUntouched;
    // A touch just beyond the radius still passes as tangent within TangentToCircle's tolerance; a
    // touch past the segment's end or a real crossing fails and leaves touch as it was.
    EXPECT_TRUE(Segment(-10, 1.0000001f, 10, 1.0000001f).TangentToCircle(unit, touch));
    ExpectNear(touch, Vector2D(0, 1), "tangent within tolerance");
    touch = kUntouched;
    EXPECT_FALSE(Segment(1, 1, 10, 1).TangentToCircle(unit, touch));
    EXPECT_FALSE(Segment(-10, 0, 10, 0).TangentToCircle(unit, touch));
    EXPECT_EQ(touch, kUntouched);
}

TEST(LineSegment2DTest, DirectionTestsAndAngles)
{
    const LineSegment2D along = Segment(0, 0, 1, 0);
    EXPECT_TRUE(along.IsPerpendicular(Segment(3, 3, 3, 7)));
    EXPECT_FALSE(along.IsPerpendicular(Segment(0, 0, 1, 1)));
    // IsParallel accepts a reversed direction on another line, while IsAligned also demands the
    // same line, so only (7,0)–(9,0) qualifies.
    EXPECT_TRUE(along.IsParallel(Segment(0, 5, -4, 5)));
    EXPECT_FALSE(along.IsAligned(Segment(0, 5, -4, 5)));
    EXPECT_TRUE(along.IsAligned(Segment(7, 0, 9, 0)));

    // Segment angles are in radians and ignore position: a quarter turn is about 1.5708, opposite
    // directions give π, and a zero-length segment gives 0.
    EXPECT_NEAR(along.AngleTo(Segment(0, 0, 0, 1)), 1.5708f, 1e-4f);
    EXPECT_NEAR(along.AngleTo(Segment(0, 0, -3, 0)), 3.14159f, 1e-4f);
    // Rounding pushes the cosine of these directions past 1; the angle must stay a number.
    const LineSegment2D slanted = Segment(0, 0, 0.37f, 1.13f);
    EXPECT_EQ(slanted.AngleTo(slanted), 0.0f);
    EXPECT_NEAR(slanted.AngleTo(Segment(0, 0, -0.37f, -1.13f)), 3.14159f, 1e-4f);
    EXPECT_EQ(along.AngleTo(Segment(2, 2, 2, 2)), 0.0f);
    EXPECT_FALSE(std::isnan(Segment(0, 0, 0.0001f, 0).AngleTo(along)));
}

TEST(LineSegment2DTest, FileFormAndCopies)
{
    const LineSegment2D segment = Segment(1, 2, 3, 4);
    Core::MemoryFile out;
    segment.Write(out);
    // Two points of two floats each make 16 bytes; a 12-byte file leaves both points as they were,
    // pointA included, although its bytes were present.
    ASSERT_EQ(out.GetBuffer().GetSize(), 16u);
    Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
    LineSegment2D read;
    read.Read(in);
    EXPECT_EQ(read.pointA, Vector2D(1, 2));
    EXPECT_EQ(read.pointB, Vector2D(3, 4));

    Core::MemoryFile shortFile(out.GetBuffer().GetData(), 12);
    LineSegment2D untouched = Segment(9, 9, 9, 9);
    untouched.Read(shortFile);
    EXPECT_EQ(untouched.pointB, Vector2D(9, 9));
    EXPECT_EQ(untouched.pointA, Vector2D(9, 9));

    const Circle2D circle(Vector2D(5, 6), 7);
    Core::MemoryFile circleOut;
    circle.Write(circleOut);
    // A circle writes its centre and radius in 12 bytes; a default circle has radius 1 until the
    // read replaces it.
    ASSERT_EQ(circleOut.GetBuffer().GetSize(), 12u);
    Core::MemoryFile circleIn(circleOut.GetBuffer().GetData(), circleOut.GetBuffer().GetSize());
    Circle2D readCircle;
    EXPECT_EQ(readCircle.radius, 1.0f);
    readCircle.Read(circleIn);
    EXPECT_EQ(readCircle.center, Vector2D(5, 6));
    EXPECT_EQ(readCircle.radius, 7.0f);
}

TEST(Circle2DTest, CircleAgainstCircle)
{
    struct Case
    {
        const char* name;
        Circle2D self;
        Circle2D other;
        ClassifyResult expected;
        Vector2D first;
        Vector2D second;
    };
    const Vector2D u = kUntouched;
    // The codes tell which circle holds the other and on which side they touch. A touch returns
    // its one point: centres 3 apart with radii 5 and 2 touch at (5, 0). Crossing circles 8 apart
    // with radius 5 meet 4 along and √(25 − 16) = 3 to each side. The first point lies left of the
    // direction from this centre to the other: (4, 3) for +x, (-3, 4) for +y.
    const Case cases[] = {
        {"other inside", Circle2D({0, 0}, 5), Circle2D({1, 0}, 1), ClassifyOtherInside, u, u},
        {"this inside", Circle2D({0, 0}, 1), Circle2D({0, 0}, 5), ClassifyInside, u, u},
        {"identical", Circle2D({2, 3}, 4), Circle2D({2, 3}, 4), ClassifyOverlapping, u, u},
        {"touching inside", Circle2D({0, 0}, 5), Circle2D({3, 0}, 2), ClassifyTouchInside, {5, 0}, u},
        {"apart", Circle2D({0, 0}, 1), Circle2D({3, 0}, 1), ClassifyApart, u, u},
        {"touching outside", Circle2D({0, 0}, 1), Circle2D({2, 0}, 1), ClassifyTouchOutside, {1, 0}, u},
        {"crossing", Circle2D({0, 0}, 5), Circle2D({8, 0}, 5), ClassifyTwoPoints, {4, 3}, {4, -3}},
        {"crossing upward", Circle2D({0, 0}, 5), Circle2D({0, 8}, 5), ClassifyTwoPoints, {-3, 4}, {3, 4}},
    };
    for (const Case& c : cases)
    {
        Vector2D points[2] = {kUntouched, kUntouched};
        EXPECT_EQ(c.self.IntersectCircle(c.other, points), c.expected) << c.name;
        ExpectNear(points[0], c.first, c.name);
        ExpectNear(points[1], c.second, c.name);
    }

    // Just inside a tangency the crossing height would be the root of a negative number.
    Vector2D points[2];
    // The centres lie about 0.479 apart, within float rounding of the radius difference 12.990 −
    // 12.511.
    const ClassifyResult nearlyTouching =
        Circle2D({0, 0}, 12.5110769f)
            .IntersectCircle(Circle2D({-0.377274096f, 0.295357466f}, 12.9902134f), points);
    EXPECT_EQ(nearlyTouching, ClassifyTwoPoints);
    EXPECT_FALSE(std::isnan(points[0].y));
    EXPECT_FALSE(std::isnan(points[1].y));
}

TEST(Ray2DTest, RayAgainstRay)
{
    struct Case
    {
        const char* name;
        Ray2D self;
        Ray2D other;
        ClassifyResult expected;
        Vector2D point;
        LineSegment2D segment;
        Ray2D ray;
    };
    const Vector2D u = kUntouched;
    const LineSegment2D noSegment(u, u);
    const Ray2D noRay(u, u);
    // Collinear rays pick their output by direction. Going the same way they share the ray that
    // starts further ahead, returned with its own direction as in ((5,0), (2,0)). Facing each
    // other they share the segment between the origins. Turned away they share nothing, unless
    // both start at one origin, which is then the single intersection.
    const Case cases[] = {
        {"crossing",
         Ray2D({0, 0}, {1, 1}),
         Ray2D({4, 0}, {-1, 1}),
         ClassifyIntersecting,
         {2, 2},
         noSegment,
         noRay},
        {"crossing behind", Ray2D({0, 0}, {-1, -1}), Ray2D({4, 0}, {-1, 1}), ClassifyNoIntersection, u,
         noSegment, noRay},
        {"parallel apart", Ray2D({0, 0}, {1, 0}), Ray2D({0, 1}, {1, 0}), ClassifyParallel, u, noSegment,
         noRay},
        {"same way", Ray2D({0, 0}, {1, 0}), Ray2D({5, 0}, {1, 0}), ClassifyRaysOverlapRay, u, noSegment,
         Ray2D({5, 0}, {1, 0})},
        {"same way, this ahead", Ray2D({5, 0}, {2, 0}), Ray2D({0, 0}, {1, 0}), ClassifyRaysOverlapRay, u,
         noSegment, Ray2D({5, 0}, {2, 0})},
        {"facing", Ray2D({0, 0}, {1, 0}), Ray2D({5, 0}, {-1, 0}), ClassifyRaysOverlapSegment, u,
         Segment(0, 0, 5, 0), noRay},
        {"turned away", Ray2D({0, 0}, {-1, 0}), Ray2D({5, 0}, {1, 0}), ClassifyCollinearApart, u, noSegment,
         noRay},
        {"back to back at one origin",
         Ray2D({0, 0}, {-1, 0}),
         Ray2D({0, 0}, {1, 0}),
         ClassifyIntersecting,
         {0, 0},
         noSegment,
         noRay},
        {"vertical facing", Ray2D({0, 0}, {0, 1}), Ray2D({0, 5}, {0, -1}), ClassifyRaysOverlapSegment, u,
         Segment(0, 0, 0, 5), noRay},
    };
    for (const Case& c : cases)
    {
        Vector2D point = kUntouched;
        LineSegment2D segment(kUntouched, kUntouched);
        Ray2D ray(kUntouched, kUntouched);
        // For the crossing row, (0,0) + t(1,1) and (4,0) + s(-1,1) meet at t = s = 2, the point
        // (2, 2); with the first ray reversed, the same point lies behind it.
        EXPECT_EQ(c.self.IntersectRay(c.other, point, segment, ray), c.expected) << c.name;
        ExpectNear(point, c.point, c.name);
        ExpectNear(segment.pointA, c.segment.pointA, c.name);
        ExpectNear(segment.pointB, c.segment.pointB, c.name);
        ExpectNear(ray.origin, c.ray.origin, c.name);
        ExpectNear(ray.direction, c.ray.direction, c.name);
    }
}

TEST(Ray2DTest, RayAgainstCircle)
{
    const Circle2D unit;
    struct Case
    {
        const char* name;
        Ray2D ray;
        ClassifyResult expected;
        Vector2D first;
        Vector2D second;
    };
    const Vector2D u = kUntouched;
    // Points come back in order along the ray. A ray starting inside meets the circle once and a
    // tangent ahead counts as one point, while a tangent point behind the origin or a zero
    // direction gives none.
    const Case cases[] = {
        {"through", Ray2D({-5, 0}, {1, 0}), ClassifyTwoPoints, {-1, 0}, {1, 0}},
        {"from inside", Ray2D({0, 0}, {1, 0}), ClassifyOnePoint, {1, 0}, u},
        {"tangent", Ray2D({-5, 1}, {1, 0}), ClassifyOnePoint, {0, 1}, u}, // 14, not 13
        {"tangent behind", Ray2D({5, 1}, {1, 0}), ClassifyNoIntersection, u, u},
        {"pointing away", Ray2D({5, 0}, {1, 0}), ClassifyNoIntersection, u, u},
        {"miss", Ray2D({-5, 3}, {1, 0}), ClassifyNoIntersection, u, u},
        {"zero direction", Ray2D({0, 1}, {0, 0}), ClassifyNoIntersection, u, u},
    };
    for (const Case& c : cases)
    {
        Vector2D points[2] = {kUntouched, kUntouched};
        EXPECT_EQ(c.ray.IntersectCircle(unit, points), c.expected) << c.name;
        ExpectNear(points[0], c.first, c.name);
        ExpectNear(points[1], c.second, c.name);
    }

    Vector2D touch = kUntouched;
    EXPECT_TRUE(Ray2D({-5, 1}, {1, 0}).TangentToCircle(unit, touch));
    ExpectNear(touch, Vector2D(0, 1), "ray tangent");
    // The touch point (0, 1) lies behind the origin (5, 1), so this ray is not tangent.
    EXPECT_FALSE(Ray2D({5, 1}, {1, 0}).TangentToCircle(unit, touch));
}

TEST(Line2DTest, LinesAgainstLinesRaysAndCircles)
{
    const Line2D axis({0, 0}, {1, 0});
    Vector2D point = kUntouched;
    // A line through (-9, 0) with the direction reversed is the same line and overlaps; a parallel
    // line writes no point.
    EXPECT_EQ(axis.IntersectLine(Line2D({3, -2}, {0, 1}), point), ClassifyIntersecting);
    ExpectNear(point, Vector2D(3, 0), "lines cross");
    point = kUntouched;
    EXPECT_EQ(axis.IntersectLine(Line2D({-9, 0}, {-2, 0}), point), ClassifyOverlapping);
    EXPECT_EQ(axis.IntersectLine(Line2D({0, 1}, {2, 0}), point), ClassifyParallel);
    EXPECT_EQ(point, kUntouched);

    // A ray counts only if it reaches the line going forward: from (3, -2) heading down it never
    // does.
    EXPECT_EQ(axis.IntersectRay(Ray2D({3, -2}, {0, 1}), point), ClassifyIntersecting);
    ExpectNear(point, Vector2D(3, 0), "ray reaches the line");
    point = kUntouched;
    EXPECT_EQ(axis.IntersectRay(Ray2D({3, -2}, {0, -1}), point), ClassifyNoIntersection);
    EXPECT_EQ(axis.IntersectRay(Ray2D({3, 0}, {1, 0}), point), ClassifyOverlapping);
    EXPECT_EQ(axis.IntersectRay(Ray2D({3, 1}, {1, 0}), point), ClassifyParallel);
    EXPECT_EQ(point, kUntouched);

    const Circle2D unit;
    Vector2D points[2] = {kUntouched, kUntouched};
    // Unlike the segment and ray, a line crossing the circle reports ClassifyIntersecting, with
    // the points in direction order. A tangent fills only the first slot, however far away the
    // line's point is.
    EXPECT_EQ(axis.IntersectCircle(unit, points), ClassifyIntersecting);
    ExpectNear(points[0], Vector2D(-1, 0), "first crossing");
    ExpectNear(points[1], Vector2D(1, 0), "second crossing");
    points[0] = points[1] = kUntouched;
    EXPECT_EQ(Line2D({50, 1}, {1, 0}).IntersectCircle(unit, points), ClassifyTangent);
    ExpectNear(points[0], Vector2D(0, 1), "tangent, no range limit");
    EXPECT_EQ(points[1], kUntouched);
    points[0] = kUntouched;
    EXPECT_EQ(Line2D({0, 2}, {1, 0}).IntersectCircle(unit, points), ClassifyNoIntersection);
    // A zero direction is no line: no undefined point comes back as a tangent.
    EXPECT_EQ(Line2D({0, 1}, {0, 0}).IntersectCircle(unit, points), ClassifyNoIntersection);
    EXPECT_FALSE(Line2D({0, 1}, {0, 0}).TangentToCircle(unit, point));
    EXPECT_EQ(points[0], kUntouched);

    EXPECT_TRUE(Line2D({50, -1}, {-1, 0}).TangentToCircle(unit, point));
    ExpectNear(point, Vector2D(0, -1), "line tangent");
}

TEST(Line2DTest, DirectionTestsAndAnglesInDegrees)
{
    const Line2D axis({0, 0}, {1, 0});
    const Ray2D up({5, 5}, {0, 3});
    // Direction tests work across lines and rays and ignore the length and sign of the direction.
    EXPECT_TRUE(axis.IsPerpendicular(up));
    EXPECT_TRUE(axis.IsPerpendicular(Line2D({0, 0}, {0, -1})));
    EXPECT_TRUE(axis.IsParallel(Line2D({0, 4}, {-2, 0})));
    EXPECT_TRUE(up.IsParallel(Ray2D({0, 0}, {0, -1})));
    EXPECT_TRUE(up.IsPerpendicular(axis));
    EXPECT_FALSE(up.IsParallel(axis));

    // Line and ray angles are in degrees: a quarter turn gives 90, the diagonal against straight
    // up 45, and a zero direction 0.
    EXPECT_NEAR(axis.AngleTo(Line2D({0, 0}, {0, 1})), 90.0f, 1e-3f);
    EXPECT_NEAR(axis.AngleTo(up), 90.0f, 1e-3f);
    EXPECT_NEAR(up.AngleTo(Ray2D({0, 0}, {1, 1})), 45.0f, 1e-3f);
    EXPECT_NEAR(up.AngleTo(axis), 90.0f, 1e-3f);
    const Line2D slanted({0, 0}, {0.37f, 1.13f});
    EXPECT_EQ(slanted.AngleTo(slanted), 0.0f);
    EXPECT_EQ(axis.AngleTo(Line2D({0, 0}, {0, 0})), 0.0f);
}

TEST(ShapeScriptTest, PushesAPointerUserdataWithTheShapesMetatable)
{
    lua_State* state = luaL_newstate();
    ASSERT_NE(state, nullptr);
    // The metatable must be registered under the shape's name before pushing, since the pushed
    // userdata is checked against it.
    luaL_newmetatable(state, "Circle2D");
    lua_pop(state, 1);

    Circle2D circle;
    EXPECT_EQ(circle.GetScript(), nullptr);
    EXPECT_EQ(circle.PushToScript(state), 1);
    ASSERT_TRUE(lua_isuserdata(state, -1));
    // The userdata block holds the circle's address, not a copy, so the circle must outlive the
    // script's use of it; PushToScript returns 1 for the one value pushed.
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), &circle);
    ASSERT_TRUE(lua_getmetatable(state, -1));
    luaL_getmetatable(state, "Circle2D");
    // lua_rawequal compares the userdata's metatable with the registered one without invoking
    // metamethods.
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_close(state);
}

} // namespace
