// Where the shapes of a moving body stand in one sub-step of a pair test, worked out once for all
// the pair tests of the sub-step.

#include "collision/Collision_PairContacts.h"

#include <algorithm>
#include <cmath>

namespace Collision2D::Detail
{

using Math::Vector2D;

BodySteps& WorkingSteps(int which)
{
    // Each thread has its own two areas, returned on every call. A caller that fills area 0 for
    // one pair and then for another overwrites the first. `which` must be 0 or 1; nothing checks
    // it.
    thread_local BodySteps areas[2];
    return areas[which];
}

// The sub-step runs from t0 = (stepIndex - 1) * f to t1 = stepIndex * f. For example, f = 0.25 and
// stepIndex 3 give t0 = 0.5 and t1 = 0.75. With `carried`, the start and frame-end placements stay
// default and are never read: start values come from the previous end values, and aEnd, bEnd and
// frameEnd keep what the previous call stored, as do the counts.
void PrepareSteps(const DynamicObject& body, BodySteps& steps, float f, float stepIndex, bool carried)
{
    const float t0 = (stepIndex - 1.0f) * f;
    const float t1 = f * stepIndex;
    const bool firstStep = stepIndex == 1.0f;
    const Placement start = carried ? Placement() : PlacementAt(body, t0);
    const Placement end = PlacementAt(body, t1);
    const Placement frameEnd = carried ? Placement() : PlacementAt(body, 1.0f);
    // This must come before endPosition is overwritten on the next line, since carried starts
    // reuse the old end.
    steps.startPosition = carried ? steps.endPosition : start.Of(Vector2D());
    steps.endPosition = end.Of(Vector2D());
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();

    // The counts stay as they are within a pair's call.
    if (!carried)
    {
        // The count is the smallest of the three sizes, or zero without a frame.
        std::size_t count = frame ? std::min({frame->lineSegments.size(), body.lineSegmentDefinitions.size(),
                                              body.lineSegmentsAtTime.size()})
                                  : 0;
        // Setting count to j at the first missing definition also ends the loop, so later
        // definitions are never looked at.
        for (std::size_t j = 0; j < count; ++j)
            if (!body.lineSegmentDefinitions[j])
                count = j;
        steps.segments.resize(count);
        steps.usableSegments = std::min(count, body.oldLineSegments.size());
    }
    const std::size_t segments = steps.segments.size();
    for (std::size_t j = 0; j < segments; ++j)
    {
        SegmentStep& s = steps.segments[j];
        const Math::LineSegment2D& definition = *body.lineSegmentDefinitions[j];
        if (carried)
        {
            // The previous sub-step's end values become this sub-step's start. This must happen
            // before a1 and b1 are replaced below.
            s.a0 = s.a1;
            s.b0 = s.b1;
            s.n0 = s.end.n;
            s.long0 = s.end.usable;
            s.box0 = s.box1;
            s.pointA0 = s.pointA1;
            s.pointB0 = s.pointB1;
        }
        else
        {
            // In the first sub-step, segments that have an old copy start from its stored end
            // points rather than from the definition placed at t0.
            if (firstStep && j < body.oldLineSegments.size())
            {
                s.a0 = body.oldLineSegments[j].pointA;
                s.b0 = body.oldLineSegments[j].pointB;
            }
            else
            {
                s.a0 = start.Of(definition.pointA);
                s.b0 = start.Of(definition.pointB);
            }
            s.aEnd = frameEnd.Of(definition.pointA);
            s.bEnd = frameEnd.Of(definition.pointB);
            s.n0 = NormalOf(s.a0, s.b0);
            s.long0 = s.b0.Subtract(s.a0).Length() >= kSmallestLength;
            PointBox box(s.a0);
            box.Add(s.b0);
            s.box0 = ReachBox(box);
            s.pointA0 = ReachBox(PointBox(s.a0));
            s.pointB0 = ReachBox(PointBox(s.b0));
        }
        s.a1 = end.Of(definition.pointA);
        s.b1 = end.Of(definition.pointB);
        s.end = MakeSegment(s.a1, s.b1);
        // Only the vector and span are set here. pathsFinished is cleared so that a flag left from
        // the previous sub-step does not stand for lengths that no longer match.
        s.pathA = VectorPathOf(s.a1.Subtract(s.a0));
        s.pathB = VectorPathOf(s.b1.Subtract(s.b0));
        s.pathsFinished = false;
        PointBox box(s.a1);
        box.Add(s.b1);
        s.box1 = ReachBox(box);
        s.pointA1 = ReachBox(PointBox(s.a1));
        s.pointB1 = ReachBox(PointBox(s.b1));
    }

    if (!carried)
    {
        std::size_t count = frame ? std::min({frame->circles.size(), body.circleDefinitions.size(),
                                              body.oldCircles.size(), body.circlesAtTime.size()})
                                  : 0;
        for (std::size_t l = 0; l < count; ++l)
            if (!body.circleDefinitions[l])
                count = l;
        steps.circles.resize(count);
    }
    const std::size_t circles = steps.circles.size();
    for (std::size_t l = 0; l < circles; ++l)
    {
        CircleStep& c = steps.circles[l];
        const Math::Circle2D& definition = *body.circleDefinitions[l];
        if (carried)
            c.placedStart = c.end;
        else
        {
            c.placedStart = start.Of(definition.center);
            c.frameEnd = frameEnd.Of(definition.center);
        }
        // oldCircles bounds the circle count above, so this index stays in range.
        c.start = firstStep ? body.oldCircles[l].center : c.placedStart;
        c.end = end.Of(definition.center);
        c.travelled = c.end.Subtract(c.start);
        c.travel = c.travelled.Length();
        c.direction = DividedBy(c.travelled, c.travel);
        c.travelSpan = SpanOf(c.travelled);
        c.startBox = ReachBox(PointBox(c.start));
    }
}

// Running this more than once per sub-step changes nothing: the flag keeps lengths from being
// worked out twice.
void FinishPaths(SegmentStep& s)
{
    if (s.pathsFinished)
        return;
    FinishPath(s.pathA);
    FinishPath(s.pathB);
    s.pathsFinished = true;
}

void FinishStartRelative(SegmentStep& s)
{
    if (s.startRelativeFinished)
        return;
    FinishPath(s.startRelativeA);
    FinishPath(s.startRelativeB);
    s.startRelativeFinished = true;
}

void FinishEndRelative(SegmentStep& s)
{
    if (s.endRelativeFinished)
        return;
    FinishPath(s.endRelativeA);
    FinishPath(s.endRelativeB);
    s.endRelativeFinished = true;
}

// The mover's undo placement is looked up once for all segments. `start` chooses between tracing
// a0/b0 and tracing a1/b1, and clears only the matching finished flag.
void PrepareRelative(BodySteps& steps, const DynamicObject& mover, const BodySteps& moverSteps, float f, bool start)
{
    const Vector2D moverEnd = moverSteps.endPosition;
    const Placement undo = MotionUndone(mover, f);
    for (SegmentStep& s : steps.segments)
    {
        if (start)
        {
            s.startRelativeA = VectorPathOf(RelativeMotion(undo, moverEnd, s.a0));
            s.startRelativeB = VectorPathOf(RelativeMotion(undo, moverEnd, s.b0));
            s.startRelativeFinished = false;
        }
        else
        {
            s.endRelativeA = VectorPathOf(RelativeMotion(undo, moverEnd, s.a1));
            s.endRelativeB = VectorPathOf(RelativeMotion(undo, moverEnd, s.b1));
            s.endRelativeFinished = false;
        }
    }
}

// endMotion is the larger span of the two end points' offsets from the circle body's end position,
// times the turn in radians, plus the shift's span over the fraction. Because a span is never
// below a length, this is never below how far that turn and shift move either end point. For
// example, an offset span of 2, a turn of 90 degrees (about 1.571) and a shift span of 0.5 give
// about 3.64.
void PrepareBack(BodySteps& steps, const DynamicObject& circleBody, const BodySteps& circleSteps, float f)
{
    const Vector2D position = circleSteps.endPosition;
    const float turn = std::fabs(circleBody.angleChange * f) * Math::DegreesToRadians;
    const float shift = SpanOf(circleBody.displacement) * f;
    steps.backUndo = MotionUndone(circleBody, f);
    steps.backPosition = position;
    for (SegmentStep& s : steps.segments)
    {
        s.endMotion = std::max(SpanOf(s.a1.Subtract(position)), SpanOf(s.b1.Subtract(position))) * turn + shift;
    }
}

} // namespace Collision2D::Detail
