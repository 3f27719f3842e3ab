/*
 * Tests the clipping helpers: out codes of a point against a rectangle, the clipping of a segment
 * to a rectangle with the side of each crossing, the angle of a direction from its cosine and
 * sine, and whether a circle reaches a rectangle. Each test runs a table of cases under
 * SCOPED_TRACE, so a failure names its case. The rectangle is always passed as xmin, xmax, ymin,
 * ymax.
 */
#include "collision/Collision_Clipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

using namespace Collision2D;

// Close enough to pi for the 1e-4 tolerance of the angle checks.
constexpr float kPi = 3.14159265f;

TEST(ClippingTest, OutCodes)
{
    struct Case
    {
        float x;
        float y;
        int code;
    };
    // With bounds 0 to 10 on both axes, the bits are 1 above, 2 below, 4 right and 8 left. Points
    // on an edge, such as (10, 10), count as inside, and points past a corner combine two bits:
    // (-1, 11) gives 1 + 8 = 9.
    const Case cases[] = {
        {-1, 11, 1 + 8}, {5, 10, 0}, {0, 0, 0}, {10, 10, 0}, {5, 5, 0},  {5, 11, 1},
        {5, -1, 2},      {11, 5, 4}, {-1, 5, 8}, {11, -1, 2 + 4}, {11, 11, 1 + 4}, {-1, -1, 2 + 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(ComputeOutCode(c.x, c.y, 0, 10, 0, 10), c.code);
    }
}

TEST(ClippingTest, SegmentCrossings)
{
    struct Case
    {
        const char* name;
        float x0, y0, x1, y1;
        float xmin, xmax, ymin, ymax;
        int count;
        ClipPoint points[2];
        std::uint8_t sides[2];
    };
    // Crossings come in the segment's direction: from (-5, 5) to (15, 5), the segment enters on
    // the left at (0, 5) and leaves on the right at (10, 5). One end inside gives one crossing,
    // and both ends inside or wholly on one side give none. Swapped bounds give the same result,
    // and a path through a corner reports (0, 10) twice, once for each side.
    const Case cases[] = {
        {"passes through", -5, 5, 15, 5, 0, 10, 0, 10, 2, {{0, 5}, {10, 5}}, {SideLeft, SideRight}},
        {"leaves", 5, 5, 15, 5, 0, 10, 0, 10, 1, {{10, 5}, {}}, {SideRight, 0}},
        {"enters from above", 5, 15, 5, 5, 0, 10, 0, 10, 1, {{5, 10}, {}}, {SideTop, 0}},
        {"passes upward", 5, -5, 5, 15, 0, 10, 0, 10, 2, {{5, 0}, {5, 10}}, {SideBottom, SideTop}},
        {"inside", 2, 2, 8, 8, 0, 10, 0, 10, 0, {}, {}},
        {"wholly left", -5, 2, -1, 8, 0, 10, 0, 10, 0, {}, {}},
        {"swapped bounds", -5, 5, 15, 5, 10, 0, 10, 0, 2, {{0, 5}, {10, 5}}, {SideLeft, SideRight}},
        {"through the top-left corner", -5, 5, 5, 15, 0, 10, 0, 10, 2, {{0, 10}, {0, 10}}, {SideLeft, SideTop}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Marker values make slots the function leaves unwritten easy to recognise.
        ClipPoint points[2] = {{-99, -99}, {-99, -99}};
        std::uint8_t sides[2] = {77, 77};
        const int count = ClipSegmentToRectangle(c.x0, c.y0, c.x1, c.y1, c.xmin, c.xmax, c.ymin, c.ymax, points, sides);
        ASSERT_EQ(count, c.count);
        for (int k = 0; k < count; ++k)
        {
            EXPECT_FLOAT_EQ(points[k].x, c.points[k].x);
            EXPECT_FLOAT_EQ(points[k].y, c.points[k].y);
            EXPECT_EQ(sides[k], c.sides[k]);
        }
    }
}

TEST(ClippingTest, MissedCrossingStillWritesItsSide)
{
    // Meets the left edge's line above the rectangle, then misses it.
    ClipPoint points[2] = {{-99, -99}, {-99, -99}};
    std::uint8_t sides[2] = {77, 77};
    // The segment from (-3, 8) to (4, 15) meets x = 0 at y = 11, above the top at 10. No point is
    // written, yet sides[0] already holds SideLeft and points[0] keeps its marker.
    EXPECT_EQ(ClipSegmentToRectangle(-3, 8, 4, 15, 0, 10, 0, 10, points, sides), 0);
    EXPECT_EQ(sides[0], SideLeft);
    EXPECT_EQ(points[0].x, -99.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For NaN or near-limit coordinates only the bound on the count is checked, so the result
    // never claims more than the two slots.
    EXPECT_LE(ClipSegmentToRectangle(nan, 20, nan, -20, 0, 10, 0, 10, points, sides), 2);
    EXPECT_LE(ClipSegmentToRectangle(-1e38f, 5, 1e38f, 5.0001f, 0, 10, 0, 10, points, sides), 2);
}

TEST(ClippingTest, AngleOfDirection)
{
    struct Case
    {
        float c;
        float s;
        float angle;
    };
    // Expected angles run from -pi/2 up to 3pi/2, so the third-quadrant direction (-0.7071,
    // -0.7071) gives 5pi/4 rather than -3pi/4, while (0.7071, -0.7071) gives -pi/4.
    const Case cases[] = {
        {1, 0, 0},
        {0, 1, kPi / 2},
        {-1, 0, kPi},
        {0, -1, -kPi / 2},
        {-0.7071f, -0.7071f, 5 * kPi / 4},
        {0.7071f, -0.7071f, -kPi / 4},
        {-0.7071f, 0.7071f, 3 * kPi / 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.c << ", " << c.s);
        EXPECT_NEAR(AngleOfDirection(c.c, c.s), c.angle, 1e-4f);
    }
    // A NaN sine takes the arc-sine branch.
    EXPECT_TRUE(std::isnan(AngleOfDirection(1.0f, std::numeric_limits<float>::quiet_NaN())));
}

TEST(ClippingTest, CircleReachesRectangle)
{
    struct Case
    {
        const char* name;
        float x, y, radius;
        bool reaches;
    };
    // Touching counts as reaching: radius 3 at (-3, 5) meets x = 0 exactly. The nearest corner to
    // (13, 14) is (10, 10), at sqrt(9 + 16) = 5, so radius 5 reaches it and 4.99 does not.
    const Case cases[] = {
        {"touching the left edge", -3, 5, 3, true},
        {"short of the left edge", -3, 5, 2.9f, false},
        {"centre inside", 5, 5, 0, true},
        {"centre on an edge, radius 0", 10, 5, 0, true},
        {"corner at distance 5", 13, 14, 5, true},
        {"corner beyond", 13, 14, 4.99f, false},
        {"below", 5, -2, 2, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CircleOverlapsRectangle(c.x, c.y, c.radius, 0, 10, 0, 10), c.reaches);
    }
}

} // namespace
