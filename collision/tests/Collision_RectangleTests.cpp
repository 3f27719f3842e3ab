/*
 * Tests BeckRect, a rectangle kept as top, left, right and bottom floats with top above bottom,
 * and the free functions that test and combine such rectangles. Each test builds rectangles
 * through Rect and checks several things: construction from a Lua stack, overlap, intersection,
 * union, containment, rotation with a move, and the 16-byte stream form. Results are compared with
 * EXPECT_EQ, so BeckRect equality and the PrintTo overload carry every failure message.
 */
#include "collision/Collision_BeckRect.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace Collision2D
{
// Sits in the Collision2D namespace so googletest finds it by argument-dependent lookup and prints
// a failing rectangle by its four sides instead of raw bytes.
void PrintTo(const BeckRect& r, std::ostream* os)
{
    *os << "(top " << r.top << ", left " << r.left << ", right " << r.right << ", bottom " << r.bottom << ")";
}
} // namespace Collision2D

namespace
{

using namespace Collision2D;

// Top, left, right, bottom.
BeckRect Rect(float top, float left, float right, float bottom)
{
    return BeckRect(top, left, right, bottom);
}

// Compares each side with one tolerance, for results that pass through sine and cosine and so miss
// exact values by rounding.
void ExpectNear(const BeckRect& actual, const BeckRect& expected, float tolerance)
{
    EXPECT_NEAR(actual.top, expected.top, tolerance);
    EXPECT_NEAR(actual.left, expected.left, tolerance);
    EXPECT_NEAR(actual.right, expected.right, tolerance);
    EXPECT_NEAR(actual.bottom, expected.bottom, tolerance);
}

TEST(BeckRectTest, DefaultIsZeroAndScriptConstructorNeedsFourArguments)
{
    // With three numbers pushed, the script constructor gives the all-zero rectangle and leaves
    // them on the stack. Pushing a fourth completes the set, read bottom to top as top 4, left 1,
    // right 3, bottom 2.
    EXPECT_EQ(BeckRect(), Rect(0, 0, 0, 0));

    lua_State* state = luaL_newstate();
    lua_pushnumber(state, 4);
    lua_pushnumber(state, 1);
    lua_pushnumber(state, 3);
    EXPECT_EQ(BeckRect(state), Rect(0, 0, 0, 0));
    lua_pushnumber(state, 2);
    EXPECT_EQ(BeckRect(state), Rect(4, 1, 3, 2));

    BeckRect rect = Rect(1, 2, 3, 4);
    EXPECT_EQ(rect.GetScript(), nullptr);
    lua_newtable(state);
    // PushToScript needs a table under "BeckRect" in the registry; it pushes one userdata holding
    // the rectangle's address and gives it a metatable.
    lua_setfield(state, LUA_REGISTRYINDEX, "BeckRect");
    EXPECT_EQ(rect.PushToScript(state), 1);
    ASSERT_TRUE(lua_isuserdata(state, -1));
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), &rect);
    EXPECT_TRUE(lua_getmetatable(state, -1));
    lua_close(state);
}

TEST(BeckRectTest, OverlapInBothArgumentOrders)
{
    struct Case
    {
        const char* name;
        BeckRect a;
        BeckRect b;
        bool overlap;
    };
    // Touching sides count as overlap. In "corner contact", a spans x 0..10, y 0..10 and b spans x
    // 10..20, y 10..20, so they share only the point (10, 10). Moving b's left edge to 10.001
    // makes the answer false.
    const Case cases[] = {
        {"corner contact", Rect(10, 0, 10, 0), Rect(20, 10, 20, 10), true},
        {"corner moved apart", Rect(10, 0, 10, 0), Rect(20, 10.001f, 20.001f, 10), false},
        {"edge contact", Rect(10, 0, 10, 0), Rect(10, 10, 20, 0), true},
        {"edge contact above", Rect(10, 0, 10, 0), Rect(20, 0, 10, 10), true},
        {"gap above", Rect(10, 0, 10, 0), Rect(20, 0, 10, 10.5f), false},
        {"containment", Rect(100, -100, 100, -100), Rect(1, -1, 1, -1), true},
        {"crossing bars", Rect(2, -10, 10, -2), Rect(10, -2, 2, -10), true},
        {"partial", Rect(10, 0, 10, 0), Rect(15, 5, 15, 5), true},
        {"apart", Rect(10, 0, 10, 0), Rect(10, 30, 40, 0), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RectanglesOverlap(c.a, c.b), c.overlap);
        EXPECT_EQ(RectanglesOverlap(c.b, c.a), c.overlap);
    }
}

TEST(BeckRectTest, IntersectionTruncatesItsExtentsTowardZero)
{
    struct Case
    {
        const char* name;
        BeckRect a;
        BeckRect b;
        BeckRect out;
        bool result;
    };
    // Out is written whether or not the call succeeds. Success needs width and height of at least
    // 1 once truncated toward zero: "0.9 wide" runs x 9.1..10 and fails, while "1.9 by 1.9"
    // truncates to 1 and passes. Disjoint inputs leave an inverted out, left 20 past right 10.
    const Case cases[] = {
        {"0.9 wide", Rect(10, 0, 10, 0), Rect(10, 9.1f, 20, 5), Rect(10, 9.1f, 10, 5), false},
        {"1.0 wide", Rect(10, 0, 10, 0), Rect(10, 9, 20, 5), Rect(10, 9, 10, 5), true},
        {"1.0 high", Rect(10, 0, 10, 0), Rect(11, 0, 10, 9), Rect(10, 0, 10, 9), true},
        {"1.9 by 1.9", Rect(10, 0, 10, 0), Rect(11, 8.1f, 20, 8.1f), Rect(10, 8.1f, 10, 8.1f), true},
        {"disjoint is inverted", Rect(10, 0, 10, 0), Rect(40, 20, 30, 30), Rect(10, 20, 10, 30), false},
        {"containment", Rect(100, -100, 100, -100), Rect(3, -2, 2, -3), Rect(3, -2, 2, -3), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const bool swapped : {false, true})
        {
            // Filled with -7 so a call that left out untouched fails the comparison.
            BeckRect out = Rect(-7, -7, -7, -7);
            EXPECT_EQ(swapped ? IntersectRectangles(c.b, c.a, out) : IntersectRectangles(c.a, c.b, out), c.result);
            EXPECT_EQ(out, c.out);
        }
    }
    // An infinite rectangle intersected with itself succeeds; all-NaN sides fail.
    const float huge = std::numeric_limits<float>::infinity();
    BeckRect out;
    EXPECT_TRUE(IntersectRectangles(Rect(huge, -huge, huge, -huge), Rect(huge, -huge, huge, -huge), out));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(IntersectRectangles(Rect(nan, nan, nan, nan), Rect(nan, nan, nan, nan), out));
}

TEST(BeckRectTest, UnionAndContainment)
{
    BeckRect out;
    UniteRectangles(Rect(10, 0, 10, 0), Rect(5, -3, 4, -8), out);
    EXPECT_EQ(out, Rect(10, -3, 10, -8));
    UniteRectangles(Rect(5, -3, 4, -8), Rect(10, 0, 10, 0), out);
    EXPECT_EQ(out, Rect(10, -3, 10, -8));

    // The first argument is the one tested for lying inside the second. Equal rectangles count as
    // contained; a top of 11 over 10 does not.
    EXPECT_TRUE(RectangleContains(Rect(5, 1, 5, 1), Rect(10, 0, 10, 0)));
    EXPECT_TRUE(RectangleContains(Rect(10, 0, 10, 0), Rect(10, 0, 10, 0)));
    EXPECT_FALSE(RectangleContains(Rect(10, 0, 10, 0), Rect(5, 1, 5, 1)));
    EXPECT_FALSE(RectangleContains(Rect(11, 0, 10, 0), Rect(10, 0, 10, 0)));
}

TEST(BeckRectTest, TransformRotatesAboutTheOriginThenMoves)
{
    const BeckRect src = Rect(1, -2, 2, -1);
    struct Case
    {
        float angle;
        BeckRect expected;
        bool exact;
    };
    // src has corners (±2, ±1). At 45 degrees the corner (2, 1) maps to y = (2 + 1)·0.7071 =
    // 2.1213, so each side of the box sits at ±2.1213. Only 0 and 360 come back exact.
    const Case cases[] = {
        {0.0f, Rect(1, -2, 2, -1), true},
        {360.0f, Rect(1, -2, 2, -1), true},
        {90.0f, Rect(2, -1, 1, -2), false},
        {-90.0f, Rect(2, -1, 1, -2), false},
        {180.0f, Rect(1, -2, 2, -1), false},
        {-360.0f, Rect(1, -2, 2, -1), false},
        {720.0f, Rect(1, -2, 2, -1), false},
        {45.0f, Rect(2.1213203f, -2.1213203f, 2.1213203f, -2.1213203f), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.angle);
        BeckRect out;
        TransformRectangle(src, out, 0.0f, 0.0f, c.angle);
        if (c.exact)
            EXPECT_EQ(out, c.expected);
        else
            ExpectNear(out, c.expected, 1e-4f);
        BeckRect moved;
        TransformRectangle(src, moved, 10.0f, -5.0f, c.angle);
        // The move adds x to left and right and y to top and bottom after rotating, with no
        // further rounding.
        EXPECT_EQ(moved, Rect(out.top - 5.0f, out.left + 10.0f, out.right + 10.0f, out.bottom - 5.0f));
    }

    // Other multiples of 360 go through the rotation, so rounding shows.
    BeckRect rotated;
    TransformRectangle(Rect(1000, 1, 1000, 1), rotated, 0, 0, -360.0f);
    EXPECT_NE(rotated, Rect(1000, 1, 1000, 1));
}

TEST(BeckRectTest, TransformBoundsStartAtNinetyNineThousandNineHundredNinetyNine)
{
    BeckRect out;
    // Every corner ends far beyond the start bounds on the positive side: the minima keep their start.
    TransformRectangle(Rect(300000, 200000, 300000, 200000), out, 0.0f, 0.0f, 1e-3f);
    EXPECT_EQ(out.left, 99999.0f);
    EXPECT_EQ(out.bottom, 99999.0f);
    EXPECT_GT(out.right, 200000.0f);
    // With every corner negative, the maxima keep their start of -99999 instead.
    TransformRectangle(Rect(-200000, -300000, -200000, -300000), out, 0.0f, 0.0f, 1e-3f);
    EXPECT_EQ(out.right, -99999.0f);
    EXPECT_EQ(out.top, -99999.0f);
}

TEST(BeckRectTest, StreamIsTopLeftRightBottom)
{
    Core::MemoryFile file;
    // Save writes four floats, 16 bytes, top first, so the first four bytes read back as 1.5.
    Rect(1.5f, -2.0f, 3.0f, -4.25f).Save(file);
    ASSERT_EQ(file.GetBuffer().bytes.size(), 16u);
    BeckRect loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded, Rect(1.5f, -2.0f, 3.0f, -4.25f));
    float top = 0;
    std::memcpy(&top, file.GetBuffer().bytes.data(), 4);
    EXPECT_EQ(top, 1.5f);
}

} // namespace
