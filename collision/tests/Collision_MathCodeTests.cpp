// The math result codes every contact test branches on, one case per code and operation.

#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "math/Math_Vector2D.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using namespace Math;

// Builds the segment from (ax, ay) to (bx, by) so each table row fits on one line.
LineSegment2D Segment(float ax, float ay, float bx, float by)
{
    return LineSegment2D(Vector2D(ax, ay), Vector2D(bx, by));
}

// Two halves: the first block fixes each named code to its number, and the table then checks every
// operation's return value against those same bare numbers, so renumbering a constant breaks both
// halves rather than passing silently.
TEST(MathResultCodeTest, CodesTheContactTestsBranchOn)
{
    EXPECT_EQ(ClassifyIntersecting, 0);
    EXPECT_EQ(ClassifyNoIntersection, 1);
    EXPECT_EQ(ClassifyApart, 2);
    EXPECT_EQ(ClassifyInside, 3);
    EXPECT_EQ(ClassifyTangent, 13);
    EXPECT_EQ(ClassifyOnePoint, 14);
    EXPECT_EQ(ClassifyTwoPoints, 15);
    EXPECT_EQ(ClassifyOverlapping, 19);
    EXPECT_EQ(ClassifyParallel, 20);
    EXPECT_EQ(ClassifyCollinearApart, 21);
    EXPECT_EQ(ClassifyOtherInside, 26);
    EXPECT_EQ(ClassifyTouchInside, 27);
    EXPECT_EQ(ClassifyTouchOutside, 28);

    // The segment (0, 0)-(10, 0) on the x axis that the segment and ray rows, and several circle
    // rows, are measured against.
    const LineSegment2D unit = Segment(0, 0, 10, 0);
    // One row: a name for the failure trace, a closure that runs one operation and returns its
    // code as an int, and the code it must return.
    struct Case
    {
        const char* name;
        std::function<int()> call;
        int code;
    };
    // Output arguments shared by the capturing closures; only return codes are checked, so what
    // the calls leave in them is never examined. They live in this scope, so the references the
    // closures hold stay valid through the loop.
    Vector2D point;
    LineSegment2D overlap;
    Vector2D points[2];
    // Worked rows: a circle of radius 1 at (5, 1) touches y = 0 only at x = 5, giving 13; at (5,
    // 0) it cuts the unit segment at x = 4 and x = 6, giving 15, but the segment (0, 0)-(5, 0)
    // keeps only x = 4, giving 14. Circles of radius 4 and 2 with centres 2 apart touch inside (4
    // - 2 = 2, code 27), radius 2 and 2 four apart touch outside (28), and three apart cross (15).
    // The same tangent geometry gives 13 for a segment but 14 for a ray.
    const Case cases[] = {
        {"point outside circle", [] { return Vector2D(5, 0).ClassifyToCircle(Circle2D(Vector2D(), 2)); }, 2},
        {"point inside circle", [] { return Vector2D(1, 0).ClassifyToCircle(Circle2D(Vector2D(), 2)); }, 3},
        {"point on circle", [] { return Vector2D(2, 0).ClassifyToCircle(Circle2D(Vector2D(), 2)); }, 0},

        {"segments cross", [&] { return unit.IntersectLineSegment(Segment(5, -5, 5, 5), point, overlap); }, 0},
        {"segments meet outside", [&] { return unit.IntersectLineSegment(Segment(15, -5, 15, 5), point, overlap); }, 1},
        {"segments overlap", [&] { return unit.IntersectLineSegment(Segment(5, 0, 15, 0), point, overlap); }, 19},
        {"segments parallel", [&] { return unit.IntersectLineSegment(Segment(0, 5, 10, 5), point, overlap); }, 20},
        {"segments on one line apart", [&] { return unit.IntersectLineSegment(Segment(20, 0, 30, 0), point, overlap); }, 21},
        {"test: cross", [&] { return unit.TestLineSegment(Segment(5, -5, 5, 5)); }, 0},
        {"test: touching end to end", [&] { return unit.TestLineSegment(Segment(10, 0, 20, 0)); }, 19},
        {"test: parallel", [&] { return unit.TestLineSegment(Segment(0, 5, 10, 5)); }, 20},
        {"test: one line apart", [&] { return unit.TestLineSegment(Segment(20, 0, 30, 0)); }, 21},

        {"ray crosses segment", [&] { return unit.IntersectRay(Ray2D(Vector2D(5, -5), Vector2D(0, 1)), point, overlap); }, 0},
        {"ray misses segment", [&] { return unit.IntersectRay(Ray2D(Vector2D(5, -5), Vector2D(0, -1)), point, overlap); }, 1},
        {"ray along segment", [&] { return unit.IntersectRay(Ray2D(Vector2D(-5, 0), Vector2D(1, 0)), point, overlap); }, 19},
        {"ray parallel", [&] { return unit.IntersectRay(Ray2D(Vector2D(0, 5), Vector2D(1, 0)), point, overlap); }, 20},
        {"ray away on the line", [&] { return unit.IntersectRay(Ray2D(Vector2D(-5, 0), Vector2D(-1, 0)), point, overlap); }, 21},

        {"segment misses circle", [&] { return unit.IntersectCircle(Circle2D(Vector2D(5, 5), 1), points); }, 1},
        {"segment tangent", [&] { return unit.IntersectCircle(Circle2D(Vector2D(5, 1), 1), points); }, 13},
        {"segment ends inside", [&] { return Segment(0, 0, 5, 0).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 14},
        {"segment through circle", [&] { return unit.IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 15},
        {"circle against segment", [&] { return Circle2D(Vector2D(5, 0), 1).IntersectLineSegment(unit, points); }, 15},

        {"other inside", [&] { return Circle2D(Vector2D(), 5).IntersectCircle(Circle2D(Vector2D(1, 0), 1), points); }, 26},
        {"this inside", [&] { return Circle2D(Vector2D(1, 0), 1).IntersectCircle(Circle2D(Vector2D(), 5), points); }, 3},
        {"identical", [&] { return Circle2D(Vector2D(1, 1), 2).IntersectCircle(Circle2D(Vector2D(1, 1), 2), points); }, 19},
        {"touch inside", [&] { return Circle2D(Vector2D(), 4).IntersectCircle(Circle2D(Vector2D(2, 0), 2), points); }, 27},
        {"apart", [&] { return Circle2D(Vector2D(), 1).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 2},
        {"touch outside", [&] { return Circle2D(Vector2D(), 2).IntersectCircle(Circle2D(Vector2D(4, 0), 2), points); }, 28},
        {"circles cross", [&] { return Circle2D(Vector2D(), 2).IntersectCircle(Circle2D(Vector2D(3, 0), 2), points); }, 15},

        {"ray misses circle", [&] { return Ray2D(Vector2D(0, 5), Vector2D(1, 0)).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 1},
        {"ray tangent", [&] { return Ray2D(Vector2D(0, 1), Vector2D(1, 0)).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 14},
        {"ray from inside", [&] { return Ray2D(Vector2D(5, 0), Vector2D(1, 0)).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 14},
        {"ray through circle", [&] { return Ray2D(Vector2D(), Vector2D(1, 0)).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 15},
        {"ray behind circle", [&] { return Ray2D(Vector2D(10, 0), Vector2D(1, 0)).IntersectCircle(Circle2D(Vector2D(5, 0), 1), points); }, 1},
    };
    // Every row runs even after a mismatch, since EXPECT_EQ does not stop the test, and
    // SCOPED_TRACE tags each failure with the row's name.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.code);
    }
}

} // namespace
