/*
 * Works out integer outcodes and does Cohen-Sutherland style clipping against an axis-aligned
 * rectangle, recording where a segment crosses the border and on which side. It also turns a
 * cosine and sine pair into an angle and tests whether a circle reaches a rectangle.
 */
#include "collision/Collision_Clipping.h"

#include "math/Math_Scalar.h"

#include <utility>

namespace Collision2D
{

int ComputeOutCode(float x, float y, float xmin, float xmax, float ymin, float ymax)
{
    int code = 0;
    if (y > ymax)
        code |= OutCodeAbove;
    else if (y < ymin)
        code |= OutCodeBelow;
    if (x > xmax)
        code |= OutCodeRight;
    else if (x < xmin)
        code |= OutCodeLeft;
    return code;
}

int ClipSegmentToRectangle(float x0, float y0, float x1, float y1, float xmin, float xmax, float ymin,
                           float ymax, ClipPoint points[2], std::uint8_t sides[2])
{
    if (xmax < xmin)
        std::swap(xmin, xmax);
    if (ymax < ymin)
        std::swap(ymin, ymax);
    int c0 = ComputeOutCode(x0, y0, xmin, xmax, ymin, ymax);
    int c1 = ComputeOutCode(x1, y1, xmin, xmax, ymin, ymax);
    int count = 0;
    // Each pass moves one end onto an edge line, which clears that bit for good; a NaN end point
    // has outcode 0, so the loop ends after at most four passes. The bound guards the indices.
    for (int pass = 0; pass < 8 && count < 2; ++pass)
    {
        // Both ends inside need no crossing and return what was found; ends sharing an outside bit
        // miss the rectangle.
        if ((c0 == 0 && c1 == 0) || (c0 & c1) != 0)
            return count;
        const int c = c0 != 0 ? c0 : c1;
        float x;
        float y;
        std::uint8_t side;
        if (c & OutCodeAbove)
        {
            y = ymax;
            x = x0 + (x1 - x0) * (ymax - y0) / (y1 - y0);
            side = SideTop;
        }
        else if (c & OutCodeBelow)
        {
            y = ymin;
            x = x0 + (x1 - x0) * (ymin - y0) / (y1 - y0);
            side = SideBottom;
        }
        else if (c & OutCodeRight)
        {
            x = xmax;
            y = y0 + (y1 - y0) * (xmax - x0) / (x1 - x0);
            side = SideRight;
        }
        else
        {
            x = xmin;
            y = y0 + (y1 - y0) * (xmin - x0) / (x1 - x0);
            side = SideLeft;
        }
        // The side is written before the moved end is known to be inside; if it is not, the next
        // pass overwrites it. E.g. (-5,5) to (15,5) against the 0..10 square gives (0,5) on the
        // left, then (10,5) on the right.
        sides[count] = side;
        if (c == c0)
        {
            x0 = x;
            y0 = y;
            c0 = ComputeOutCode(x0, y0, xmin, xmax, ymin, ymax);
            if (c0 == 0)
                points[count++] = {x, y};
        }
        else
        {
            x1 = x;
            y1 = y;
            c1 = ComputeOutCode(x1, y1, xmin, xmax, ymin, ymax);
            if (c1 == 0)
                points[count++] = {x, y};
        }
    }
    return count;
}

float AngleOfDirection(float c, float s)
{
    constexpr double kPi = 3.141592653589793;
    // Non-negative sine gives arccos in [0, pi]; negative sine uses arcsin, reflected about pi
    // when cosine is negative, e.g. c and s both -0.707 give 5 pi / 4.
    if (s >= 0.0f)
        return Math::ArcCos(c);
    const float r = Math::ArcSin(s);
    if (c < 0.0f)
        return static_cast<float>(kPi - r);
    return r;
}

bool CircleOverlapsRectangle(float x, float y, float radius, float xmin, float xmax, float ymin, float ymax)
{
    // A centre strictly inside counts at once; otherwise the centre is clamped to the nearest
    // rectangle point and that distance is compared with the radius.
    if (xmin < x && x < xmax && ymin < y && y < ymax)
        return true;
    const float px = x <= xmin ? xmin : (x >= xmax ? xmax : x);
    const float py = y <= ymin ? ymin : (y >= ymax ? ymax : y);
    const float dx = x - px;
    const float dy = y - py;
    return radius >= Math::Sqrt(dx * dx + dy * dy);
}

} // namespace Collision2D
