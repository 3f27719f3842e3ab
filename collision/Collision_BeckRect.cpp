/*
 * Gives BeckRect, a y-up rectangle kept as top, left, right and bottom floats, its script, file
 * and geometry code. A script builds one from four numeric arguments and gets it back as a pointer
 * userdata. Save and Load stream the same four fields in one fixed order. The free functions
 * compare, intersect, unite and move rectangles by their edges alone, with no check that left lies
 * below right or bottom below top.
 */
#include "collision/Collision_BeckRect.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"
#include "math/Math_Scalar.h"

#include <lua.hpp>

namespace Collision2D
{

BeckRect::BeckRect(lua_State* state)
{
    // With fewer than four arguments the members keep their zero defaults; lua_tonumber gives 0
    // for any argument that is neither a number nor a numeric string.
    if (lua_gettop(state) < 4)
        return;
    top = static_cast<float>(lua_tonumber(state, 1));
    left = static_cast<float>(lua_tonumber(state, 2));
    right = static_cast<float>(lua_tonumber(state, 3));
    bottom = static_cast<float>(lua_tonumber(state, 4));
}

LuaScript* BeckRect::GetScript()
{
    return nullptr;
}

int BeckRect::PushToScript(lua_State* state)
{
    // Scripts get rectangles only as copies their userdata own.
    return Core::PushUnfollowedPointerToScript(state, this, "BeckRect");
}

void BeckRect::Save(Core::File& file) const
{
    // Load reads the fields in this same order, so the two lists must change together.
    Core::WriteFloat(file, top);
    Core::WriteFloat(file, left);
    Core::WriteFloat(file, right);
    Core::WriteFloat(file, bottom);
}

void BeckRect::Load(Core::File& file)
{
    Core::ReadFloat(file, top);
    Core::ReadFloat(file, left);
    Core::ReadFloat(file, right);
    Core::ReadFloat(file, bottom);
}

namespace
{
bool Within(float value, float low, float high)
{
    // Both ends are inclusive; with low above high no value is within.
    return value >= low && value <= high;
}
} // namespace

bool RectanglesOverlap(const BeckRect& a, const BeckRect& b)
{
    // Along x, b meets a when either of b's edges lies in a's span or b spans all of a; e.g. a
    // from 0 to 10 and b from -5 to 15 meet only by the third test.
    const bool horizontal = Within(b.right, a.left, a.right) || Within(b.left, a.left, a.right) ||
                            (b.left <= a.left && b.right >= a.right);
    if (!horizontal)
        return false;
    // The same three tests on y, with bottom as the low end since y grows upward.
    return Within(b.bottom, a.bottom, a.top) || Within(b.top, a.bottom, a.top) ||
           (b.top >= a.top && b.bottom <= a.bottom);
}

bool IntersectRectangles(const BeckRect& a, const BeckRect& b, BeckRect& out)
{
    out.right = a.right < b.right ? a.right : b.right;
    out.bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    out.left = a.left > b.left ? a.left : b.left;
    out.top = a.top < b.top ? a.top : b.top;
    // A value truncated toward zero is at least 1 exactly when the value is; comparing the float
    // avoids converting a huge or NaN extent to an integer.
    return out.right - out.left >= 1.0f && out.top - out.bottom >= 1.0f;
}

bool RectangleContains(const BeckRect& a, const BeckRect& b)
{
    return b.top >= a.top && b.bottom <= a.bottom && b.left <= a.left && b.right >= a.right;
}

void UniteRectangles(const BeckRect& a, const BeckRect& b, BeckRect& out)
{
    out.top = a.top > b.top ? a.top : b.top;
    out.bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
    out.left = a.left < b.left ? a.left : b.left;
    out.right = a.right > b.right ? a.right : b.right;
}

void TransformRectangle(const BeckRect& src, BeckRect& out, float dx, float dy, float angle)
{
    if (angle == 0.0f || angle == 360.0f)
    {
        TransformRectangle(src, out, dx, dy, angle, 1.0f, 0.0f);
        return;
    }
    const float radians = angle * Math::DegreesToRadians;
    TransformRectangle(src, out, dx, dy, angle, Math::Cos(radians), Math::Sin(radians));
}

void TransformRectangle(const BeckRect& src, BeckRect& out, float dx, float dy, float angle, float c, float s)
{
    if (angle == 0.0f || angle == 360.0f)
    {
        out = src;
    }
    else
    {
        // For 90 degrees (c 0, s 1), src top 2, left 0, right 4, bottom 0 has corners (4,2),
        // (0,2), (0,0), (4,0) turned to (-2,4), (-2,0), (0,0), (0,4), so out becomes top 4, left
        // -2, right 0, bottom 0 before the shift.
        const float corners[4][2] = {
            {src.right, src.top}, {src.left, src.top}, {src.left, src.bottom}, {src.right, src.bottom}};
        float minX = 99999.0f;
        float minY = 99999.0f;
        float maxX = -99999.0f;
        float maxY = -99999.0f;
        for (const auto& corner : corners)
        {
            const float x = c * corner[0] - s * corner[1];
            const float y = s * corner[0] + c * corner[1];
            if (x < minX)
                minX = x;
            if (y < minY)
                minY = y;
            if (x > maxX)
                maxX = x;
            if (y > maxY)
                maxY = y;
        }
        out.top = maxY;
        out.right = maxX;
        out.left = minX;
        out.bottom = minY;
    }
    // The shift is applied whether or not a rotation ran.
    out.left += dx;
    out.right += dx;
    out.top += dy;
    out.bottom += dy;
}

} // namespace Collision2D
