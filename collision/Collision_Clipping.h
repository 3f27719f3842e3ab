#pragma once
// Plain-float routines for axis-aligned rectangles (y grows upward): outcodes, segment clipping
// with the side of each crossing, the angle of a direction and the circle reach test.

#include <cstdint>

namespace Collision2D
{

// Outcode bits; a point on an edge is inside.
enum OutCode : int
{
    OutCodeAbove = 1,
    OutCodeBelow = 2, // only when not above
    OutCodeRight = 4,
    OutCodeLeft = 8   // only when not right
};

// Side codes of the edges a clipped segment crosses.
enum RectangleSide : std::uint8_t
{
    SideTop = 0,
    SideLeft = 1,
    SideBottom = 2,
    SideRight = 3
};

struct ClipPoint
{
    float x = 0.0f;
    float y = 0.0f;
};

int ComputeOutCode(float x, float y, float xmin, float xmax, float ymin, float ymax);

// Number of crossings recorded (0 to 2); points[k] and sides[k] below it are the k-th crossing and
// the side it lies on. Swapped bounds are put in order first.
int ClipSegmentToRectangle(float x0, float y0, float x1, float y1, float xmin, float xmax, float ymin,
                           float ymax, ClipPoint points[2], std::uint8_t sides[2]);

// Radians of the direction with cosine c and sine s, in [-pi/2, 3 pi/2].
float AngleOfDirection(float c, float s);

// Touching counts.
bool CircleOverlapsRectangle(float x, float y, float radius, float xmin, float xmax, float ymin, float ymax);

} // namespace Collision2D
