/*
 * Runs the four shape tables through a live script host and checks three things: the order of each
 * table's methods, each method's rendered results and errors, and the lifetime of the owned copies
 * that classifications hand back. The fixture registers the tables, pushes nine engine shapes as
 * globals and sets up s, c, r and l for the rows. The last test deletes and rebuilds the host to
 * show that copies still held are freed with it.
 */
#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "math/script/Math_ScriptClasses.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>
#include <vector>

namespace
{

using Math::Vector2D;
using ScriptTesting::ResultRow;

// Walks the registered method table up to its null-named end; an unknown class gives an empty
// list.
std::vector<std::string> MethodNames(const char* className)
{
    std::vector<std::string> names;
    const ScriptClass* scriptClass = FindScriptClass(className);
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        names.push_back(method->name);
    return names;
}

class MathScriptTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        // Registration comes before the base SetUp, because the tables must exist before the host
        // starts.
        Math::RegisterMathScriptClasses();
        ScriptTesting::ScriptHostTest::SetUp();
        ScriptTesting::DefineCheckedCalls(Global());
        Set("segment", segment);
        Set("crossing", crossing);
        Set("collinear", collinear);
        Set("circle", circle);
        Set("upper", upper);
        Set("ray", ray);
        Set("down", down);
        Set("line", line);
        Set("vertical", vertical);
        // The rows call methods through s, c, r and l, which are set here from four of the
        // globals.
        RunShared("s = checked(segment) c = checked(circle) r = checked(ray) l = checked(line)");
    }

    // Pushes the shape with its own PushToScript and stores the top value as the named global.
    template <class Shape> void Set(const char* name, Shape& shape)
    {
        shape.PushToScript(Global());
        lua_setglobal(Global(), name);
    }

    void ExpectRows(const std::vector<ResultRow>& rows) { ScriptTesting::ExpectResults(Global(), rows); }

    // segment lies on the x axis from 0 to 10; crossing cuts it upright at (5, 0); collinear
    // shares its stretch from 5 to 10.
    Math::LineSegment2D segment{Vector2D(0, 0), Vector2D(10, 0)};
    Math::LineSegment2D crossing{Vector2D(5, -5), Vector2D(5, 5)};
    Math::LineSegment2D collinear{Vector2D(5, 0), Vector2D(15, 0)};
    // circle crosses the x axis at (3, 0) and (7, 0); upper rests on it, touching at (5, 0).
    Math::Circle2D circle{Vector2D(5, 0), 2};
    Math::Circle2D upper{Vector2D(5, 2), 2};
    // ray climbs from (5, -5) and down falls from (5, 10) along x = 5, so the two face each other.
    Math::Ray2D ray{Vector2D(5, -5), Vector2D(0, 1)};
    Math::Ray2D down{Vector2D(5, 10), Vector2D(0, -1)};
    // line is the x axis, and vertical is the line x = 5.
    Math::Line2D line{Vector2D(0, 0), Vector2D(1, 0)};
    Math::Line2D vertical{Vector2D(5, 0), Vector2D(0, 1)};
};

TEST_F(MathScriptTest, TablesListTheMethodsInOrder)
{
    // Order matters as well as membership: each list is the table's entries as written.
    EXPECT_EQ(MethodNames("LineSegment2D"),
              (std::vector<std::string>{"GetPointA", "SetPointA", "GetPointB", "SetPointB", "ClassifyToLineSegment",
                                        "Perpendicular", "Parallel", "Alligned", "AngleBetween", "ClassifyToCircle",
                                        "Tangent", "ClassifyToRay", "ClassifyToLine"}));
    EXPECT_EQ(MethodNames("Circle2D"), (std::vector<std::string>{"GetCenter", "SetCenter", "GetRadius", "SetRadius",
                                                                 "ClassifyToCircle", "ClassifyToLineSegment"}));
    EXPECT_EQ(MethodNames("Ray2D"),
              (std::vector<std::string>{"GetOrigin", "SetOrigin", "GetDirection", "SetDirection", "ClassifyToRay",
                                        "Perpendicular", "Parallel", "AngleBetween", "ClassifyToCircle", "Tangent",
                                        "ClassifyToLineSegment", "ClassifyToLine"}));
    EXPECT_EQ(MethodNames("Line2D"),
              (std::vector<std::string>{"GetPoint", "SetPoint", "GetDirection", "SetDirection", "ClassifyToLine",
                                        "Perpendicular", "Parallel", "AngleBetween", "ClassifyToCircle", "Tangent",
                                        "ClassifyToRay", "ClassifyToLineSegment"}));
}

TEST_F(MathScriptTest, SegmentMethods)
{
    // Each row pairs a chunk with the rendering of its results; an empty string means no results,
    // and an error: entry gives the expected message. Rows run in turn on one state, so later rows
    // see what earlier setters wrote.
    ExpectRows({
        {"return s:GetPointA(), s:GetPointB()", "(0, 0), (10, 0)"},
        {"return s:ClassifyToLineSegment(crossing)", "0, (5, 0), <LineSegment2D>"},
        {"return s:ClassifyToLineSegment({X = 5, Y = -5}, {X = 5, Y = 5})", "0, (5, 0), <LineSegment2D>"},
        {"local code, point, overlap = s:ClassifyToLineSegment(collinear) "
         "return code, overlap:GetPointA(), overlap:GetPointB()",
         "19, (10, 0), (5, 0)"},
        {"return s:ClassifyToLineSegment()", ""},
        {"return s:ClassifyToLineSegment(circle)", "error:LineSegment2D expected"},
        {"return s:ClassifyToLineSegment(5)", "error:LineSegment2D expected"},
        {"return s:ClassifyToLineSegment({X = 1, Y = 1})", "error:LineSegment2D expected"},
        {"return s:Perpendicular(crossing), s:Parallel(crossing), s:Alligned(collinear), s:Parallel(collinear)",
         "true, false, true, true"},
        {"return s:AngleBetween(crossing)", "1.5708"},
        {"return s:Perpendicular()", ""},
        {"return s:Alligned(ray)", "error:LineSegment2D expected"},
        {"return s:ClassifyToCircle(circle)", "15, (3, 0), (7, 0)"},
        {"return s:ClassifyToCircle(segment)", "error:Circle2D expected"},
        {"return s:Tangent(upper)", "true, (5, 0)"},
        {"return s:ClassifyToRay(ray)", "0, (5, 0), <LineSegment2D>"},
        {"return s:ClassifyToLine(vertical)", "0, (5, 0)"},
        {"return s:ClassifyToLine(line)", "19, (0, 0)"},
        {"return s:ClassifyToLine()", ""},
        {"return s:ClassifyToRay(line)", "error:Ray2D expected"},
        // Points are written only with a table; no argument changes nothing.
        {"s:SetPointA() return s:GetPointA()", "(0, 0)"},
        {"s:SetPointA({X = 1, Y = 2}) s:SetPointB({X = 3, Y = 4}) return s:GetPointA(), s:GetPointB()",
         "(1, 2), (3, 4)"},
        {"s:SetPointB(7) return s:GetPointB()", "(0, 0)"},
        {"s:SetPointA({X = 'a'})", "error:number expected"},
        {"return segment.GetPointA(circle)", "error:LineSegment2D expected"},
    });
}

TEST_F(MathScriptTest, CircleMethods)
{
    // The circle crossing rows follow from centres 2 apart with radius 2 each: the meeting points
    // lie at y = 1 and x = 5 ± √3, which is 3.26795 and 6.73205.
    ExpectRows({
        {"return c:GetCenter(), c:GetRadius()", "(5, 0), 2"},
        {"return c:ClassifyToCircle(upper)", "15, (3.26795, 1), (6.73205, 1)"},
        {"return c:ClassifyToCircle({X = 5, Y = 0}, 2)", "19, (0, 0), (0, 0)"},
        {"return c:ClassifyToCircle({X = 5, Y = 0})", ""},
        {"return c:ClassifyToCircle({X = 5, Y = 0}, 'big')", "error:bad argument #2"},
        {"return c:ClassifyToCircle()", ""},
        {"return c:ClassifyToCircle(ray)", "error:Circle2D expected"},
        {"return c:ClassifyToLineSegment(segment)", "15, (3, 0), (7, 0)"},
        {"return c:ClassifyToLineSegment(circle)", "error:LineSegment2D expected"},
        {"c:SetRadius() return c:GetRadius()", "2"},
        {"c:SetRadius(3.5) return c:GetRadius()", "3.5"},
        {"c:SetRadius('x')", "error:bad argument #1"},
        {"c:SetCenter({X = -1, Y = 4}) return c:GetCenter()", "(-1, 4)"},
        {"c:SetCenter() return c:GetCenter()", "(-1, 4)"},
    });
}

TEST_F(MathScriptTest, RayMethods)
{
    // Angles here read in degrees, 180 for the facing ray and 90 for the x axis; r passes through
    // circle's centre, so Tangent is false with (0, 0).
    ExpectRows({
        {"return r:GetOrigin(), r:GetDirection(), r:GetDirection().className", "(5, -5), (0, 1), \"Vector2D\""},
        {"local code, point, segment, ray = r:ClassifyToRay(down) "
         "return code, segment:GetPointA(), segment:GetPointB(), ray",
         "22, (5, -5), (5, 10), <Ray2D>"},
        {"return r:ClassifyToRay(crossing)", "error:Ray2D expected"},
        {"return r:ClassifyToRay()", ""},
        {"return r:Perpendicular(line), r:Perpendicular(down), r:Parallel(down), r:Parallel(vertical)",
         "true, false, true, true"},
        {"return r:AngleBetween(down), r:AngleBetween(line)", "180, 90"},
        {"return r:Parallel(segment)", "error:Ray2D expected"},
        {"return r:ClassifyToCircle(circle)", "15, (5, -2), (5, 2)"},
        {"return r:Tangent(circle)", "false, (0, 0)"},
        {"return r:ClassifyToLineSegment(segment)", "0, (5, 0), <LineSegment2D>"},
        {"return r:ClassifyToLine(line)", "0, (5, 0)"},
        {"return r:ClassifyToLine(ray)", "error:Line2D expected"},
        {"r:SetOrigin({X = 1, Y = 1}) return r:GetOrigin()", "(1, 1)"},
        {"r:SetDirection({X = 2, Y = 3}) return r:GetDirection()", "(2, 3)"},
        // A missing or non-table direction is (0, 0).
        {"r:SetDirection() return r:GetDirection()", "(0, 0)"},
        {"r:SetDirection(4) return r:GetDirection()", "(0, 0)"},
    });
}

TEST_F(MathScriptTest, LineMethods)
{
    // l:Perpendicular(ray) is true and l:Parallel(down) is false, because both rays run along x =
    // 5 across this x axis.
    ExpectRows({
        {"return l:GetPoint(), l:GetDirection()", "(0, 0), (1, 0)"},
        {"return l:ClassifyToLine(vertical)", "0, (5, 0)"},
        {"return l:ClassifyToLine(line)", "19, (0, 0)"},
        {"return l:ClassifyToLine(segment)", "error:Line2D expected"},
        {"return l:Perpendicular(vertical), l:Perpendicular(ray), l:Parallel(vertical), l:Parallel(down)",
         "true, true, false, false"},
        {"return l:AngleBetween(vertical), l:AngleBetween(ray)", "90, 90"},
        {"return l:Perpendicular(circle)", "error:Line2D expected"},
        {"return l:ClassifyToCircle(circle)", "0, (3, 0), (7, 0)"},
        {"return l:Tangent(upper)", "true, (5, 0)"},
        {"return l:ClassifyToRay(ray)", "0, (5, 0)"},
        {"return l:ClassifyToLineSegment(crossing)", "0, (5, 0)"},
        {"return l:ClassifyToLineSegment()", ""},
        {"l:SetDirection() return l:GetDirection()", "(1, 0)"},
        {"l:SetDirection({X = 0, Y = 2}) l:SetPoint({X = 1, Y = 1}) return l:GetPoint(), l:GetDirection()",
         "(1, 1), (0, 2)"},
    });
}

TEST_F(MathScriptTest, OverlapsAreCopiesTheirUserdataFree)
{
    // Counts owned values from here, whatever earlier setup left.
    const int before = GetOwnedScriptValueCount();
    EXPECT_EQ(ResultsShared("kept = {} for i = 1, 50 do local c, p, o = s:ClassifyToLineSegment(collinear) "
                            "kept[i] = o end return #kept"),
              "50");
    // Each of the 50 calls added one overlap copy, kept alive by the kept table.
    EXPECT_EQ(GetOwnedScriptValueCount(), before + 50);
    // The copies are the script's own: changing one leaves the engine's shapes alone.
    EXPECT_EQ(ResultsShared("kept[1]:SetPointA({X = 9, Y = 9}) return kept[1]:GetPointA(), kept[2]:GetPointA()"),
              "(9, 9), (10, 0)");
    // The engine's segment still starts at x = 0 after a copy was moved.
    EXPECT_EQ(segment.pointA.x, 0.0f);
    // After two collection passes, all 50 copies are counted as freed.
    RunShared("kept = nil collectgarbage() collectgarbage()");
    EXPECT_EQ(GetOwnedScriptValueCount(), before);
    // Copies still held when the host shuts down are freed with it.
    RunShared("kept = { r:ClassifyToRay(down) }");
    // The ray test yields a segment copy and a ray copy, hence two.
    EXPECT_EQ(GetOwnedScriptValueCount(), before + 2);
    delete host;
    host = nullptr;
    // With the host gone the count falls to zero, not just back to before.
    EXPECT_EQ(GetOwnedScriptValueCount(), 0);
    // A fresh host takes the deleted one's place in the fixture.
    host = new ScriptTesting::ScriptHost();
}

} // namespace
