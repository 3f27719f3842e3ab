#pragma once
// Result codes of the classification tests between points, planes and 2D shapes.

namespace Math
{

enum ClassifyResult : int
{
    // One intersection point written (a line against a circle: two points written);
    // also "on the circle", "on the plane" and "intersecting the frustum".
    ClassifyIntersecting = 0,
    ClassifyNoIntersection = 1,
    // The circles do not touch, the point lies outside the circle, the box lies outside the frustum.
    ClassifyApart = 2,
    // The point lies inside the circle, this circle inside the other, the box inside the frustum.
    ClassifyInside = 3,
    ClassifyInFront = 8,
    ClassifyBehind = 9,
    ClassifyTangent = 13,
    ClassifyOnePoint = 14,
    ClassifyTwoPoints = 15,
    // Same line, identical circles, or a collinear overlap written to the output segment.
    ClassifyOverlapping = 19,
    ClassifyParallel = 20,
    ClassifyCollinearApart = 21,
    // Two rays overlap between their origins (written as a segment).
    ClassifyRaysOverlapSegment = 22,
    // Two rays overlap in a ray (written as a ray).
    ClassifyRaysOverlapRay = 23,
    ClassifyOtherInside = 26,
    ClassifyTouchInside = 27,
    ClassifyTouchOutside = 28
};

} // namespace Math
