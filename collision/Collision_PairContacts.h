#pragma once
// Shared pieces of the contact tests between two dynamic objects: one side's state within a call
// and the recording rules into its current DGEO_C record.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_ResultRecords.h"
#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Collision2D::Detail
{

// The box of a few points, for telling shapes apart before the exact tests.
struct PointBox
{
    PointBox() : left(0.0f), bottom(0.0f), right(0.0f), top(0.0f) {}
    explicit PointBox(const Math::Vector2D& p) : left(p.x), bottom(p.y), right(p.x), top(p.y) {}
    void Add(const Math::Vector2D& p)
    {
        left = p.x < left ? p.x : left;
        right = p.x > right ? p.x : right;
        bottom = p.y < bottom ? p.y : bottom;
        top = p.y > top ? p.y : top;
    }
    float Largest() const
    {
        const float a = std::fabs(left) > std::fabs(right) ? std::fabs(left) : std::fabs(right);
        const float b = std::fabs(bottom) > std::fabs(top) ? std::fabs(bottom) : std::fabs(top);
        return a > b ? a : b;
    }

    float left;
    float bottom;
    float right;
    float top;
};

// A box with its largest coordinate worked out once.
struct ReachBox
{
    ReachBox() = default;
    explicit ReachBox(const PointBox& box_) : box(box_), largest(box_.Largest()) {}

    PointBox box;
    float largest = 0.0f;
};

// True when no point of one box lies within `reach` (never negative) of a point of the other, with
// room for the rounding of the exact tests (a unit plus a ten-thousandth of the coordinates). Never
// true for a reach or coordinate that is not finite.
inline bool BoxesApart(const ReachBox& a, const ReachBox& b, float reach)
{
    const float largest = a.largest > b.largest ? a.largest : b.largest;
    const float limit = reach + 1.0f + largest * 1.0e-4f;
#if defined(__SSE2__)
    // A limit that is not finite is NaN or +infinity (reach and largest are never negative), which
    // no gap exceeds: no separate check.
    // The four gaps at once: (a.left, a.bottom, b.left, b.bottom) - (b.right, b.top, a.right, a.top),
    // the same float subtractions and comparisons as one by one.
    static_assert(sizeof(PointBox) == 4 * sizeof(float));
    const __m128 x = _mm_loadu_ps(&a.box.left);
    const __m128 y = _mm_loadu_ps(&b.box.left);
    const __m128 gaps = _mm_sub_ps(_mm_movelh_ps(x, y), _mm_movehl_ps(x, y));
    return _mm_movemask_ps(_mm_cmpgt_ps(gaps, _mm_set1_ps(limit))) != 0;
#else
    if (!std::isfinite(limit))
        return false;
    return a.box.left - b.box.right > limit || b.box.left - a.box.right > limit || a.box.bottom - b.box.top > limit ||
           b.box.bottom - a.box.top > limit;
#endif
}

inline bool BoxesApart(const PointBox& a, const PointBox& b, float reach)
{
    return BoxesApart(ReachBox(a), ReachBox(b), reach);
}

// std::max of a list, written out: the first of the largest values (a NaN is kept only when first).
template <typename... Rest> inline float LargestOf(float first, Rest... rest)
{
    float largest = first;
    ((largest = largest < rest ? rest : largest), ...);
    return largest;
}

// Sum of the absolute components: never below the length.
inline float SpanOf(const Math::Vector2D& v)
{
    return std::fabs(v.x) + std::fabs(v.y);
}

// A proximity limit as a distance: a limit that is not positive admits nothing beyond zero.
inline float ProximityReach(float threshold)
{
    return threshold > 0.0f ? threshold : 0.0f;
}

// The left-hand normal of the segment from -> to.
inline Math::Vector2D NormalOf(const Math::Vector2D& from, const Math::Vector2D& to)
{
    const Math::Vector2D d = Normalized(to.Subtract(from));
    return Math::Vector2D(-d.y, d.x);
}

// A point's path through one sub-step: the vector, its direction normalised the engine's way, its
// length and the sum of its absolute components.
struct StepPath
{
    Math::Vector2D vector;
    Math::Vector2D direction;
    float length = 0.0f;
    float span = 0.0f;
};

// v divided by its length (as Normalize does it): left as it is when shorter than the tolerance.
inline Math::Vector2D DividedBy(const Math::Vector2D& v, float length)
{
    return Math::IsWithinOpenTolerance(length) ? v : Math::Vector2D(v.x / length, v.y / length);
}

// A path with only its vector and span worked out: FinishPath adds the length and direction, the
// same values PathOf gives.
inline StepPath VectorPathOf(const Math::Vector2D& v)
{
    StepPath path;
    path.vector = v;
    path.span = SpanOf(v);
    return path;
}

inline void FinishPath(StepPath& path)
{
    path.length = path.vector.Length();
    path.direction = DividedBy(path.vector, path.length);
}

inline StepPath PathOf(const Math::Vector2D& v)
{
    StepPath path;
    path.vector = v;
    path.length = v.Length();
    path.direction = DividedBy(v, path.length);
    path.span = SpanOf(v);
    return path;
}

// A segment at the end of the sub-step: end points, direction and collision-side normal.
struct EndSegment
{
    Math::Vector2D a;
    Math::Vector2D b;
    Math::Vector2D h;
    Math::Vector2D n;
    bool usable = false; // long enough to have a direction
};

inline EndSegment MakeSegment(const Math::Vector2D& a, const Math::Vector2D& b)
{
    const Math::Vector2D d = b.Subtract(a);
    const float length = d.Length();
    EndSegment s{a, b, DividedBy(d, length), Math::Vector2D(), length >= kSmallestLength};
    s.n = Math::Vector2D(-s.h.y, s.h.x);
    return s;
}

// A body point's motion over the sub-step, from where it is at the sub-step's end back to its start.
struct PointMotion
{
    Math::Vector2D back;
    float length = 0.0f;
    Math::Vector2D direction;
    bool moves = false;
};

inline PointMotion MotionOf(const DynamicObject& body, const Math::Vector2D& position, float f, const Math::Vector2D& p)
{
    PointMotion m;
    m.back = position.Add(body.MovePointBackByMotionAtTime(p.Subtract(position), f));
    const Math::Vector2D v = m.back.Subtract(p);
    m.length = v.Length();
    // A point that does not move makes no sweep.
    m.moves = m.length >= kSmallestLength;
    m.direction = DividedBy(v, m.length);
    return m;
}

// A body's placement at one time of the frame (position and turn), or its motion undone over a
// fraction of the frame: the same values TransformPointAtTime and MovePointBackByMotionAtTime give,
// with the turn looked up once for many points.
struct Placement
{
    Math::Vector2D at;
    float cosine = 1.0f;
    float sine = 0.0f;

    Math::Vector2D Turned(const Math::Vector2D& v) const
    {
        return Math::Vector2D(cosine * v.x - sine * v.y, sine * v.x + cosine * v.y);
    }
    // TransformPointAtTime
    Math::Vector2D Of(const Math::Vector2D& p) const { return at.Add(Turned(p)); }
    // MovePointBackByMotionAtTime (`at` holding the shift)
    Math::Vector2D Back(const Math::Vector2D& v) const { return Turned(v).Subtract(at); }
};

inline Placement PlacementAt(const DynamicObject& body, float t)
{
    Placement p;
    p.at = body.oldPosition.Add(body.displacement * t);
    body.FindTurn(body.oldOrientation + body.angleChange * t, p.cosine, p.sine);
    return p;
}

inline Placement MotionUndone(const DynamicObject& body, float t)
{
    Placement p;
    p.at = body.displacement * t;
    body.FindTurn(-(body.angleChange * t), p.cosine, p.sine);
    return p;
}

inline PointMotion MotionOf(const Placement& undo, const Math::Vector2D& position, const Math::Vector2D& p)
{
    PointMotion m;
    m.back = position.Add(undo.Back(p.Subtract(position)));
    const Math::Vector2D v = m.back.Subtract(p);
    m.length = v.Length();
    m.moves = m.length >= kSmallestLength;
    m.direction = DividedBy(v, m.length);
    return m;
}

// A point of the obstacle moving relative to a segment's body: where the body's motion over the
// sub-step, undone about its position at the sub-step's end, takes it.
inline Math::Vector2D RelativeMotion(const DynamicObject& mover, const Math::Vector2D& moverEnd, float f,
                                     const Math::Vector2D& w)
{
    const Math::Vector2D local = w.Subtract(moverEnd);
    return mover.MovePointBackByMotionAtTime(local, f).Subtract(local);
}

inline Math::Vector2D RelativeMotion(const Placement& undo, const Math::Vector2D& moverEnd, const Math::Vector2D& w)
{
    const Math::Vector2D local = w.Subtract(moverEnd);
    return undo.Back(local).Subtract(local);
}

// Where one segment of a moving body stands in the sub-step being tested, with what every pair
// test of the sub-step shares.
struct SegmentStep
{
    Math::Vector2D a0, b0, a1, b1, aEnd, bEnd; // start, end of the sub-step, end of the frame
    Math::Vector2D n0;                         // normal of a0 -> b0
    bool long0 = false;                        // a0 -> b0 long enough to have a direction
    EndSegment end;                            // a1 -> b1
    StepPath pathA, pathB;                     // a0 -> a1, b0 -> b1 (lengths and directions once finished)
    bool pathsFinished = false;
    ReachBox box0, box1;
    ReachBox pointA0, pointB0, pointA1, pointB1; // the end points' own boxes
    // Against the other body of the pair: the start and end points moving relative to it (their
    // lengths and directions only once finished) and how far its turn and shift move the end points.
    StepPath startRelativeA, startRelativeB, endRelativeA, endRelativeB;
    bool startRelativeFinished = false;
    bool endRelativeFinished = false;
    float endMotion = 0.0f;
};

// Where one circle of a moving body stands in the sub-step being tested.
struct CircleStep
{
    Math::Vector2D start;       // the old circle's centre in the first sub-step, else placed at t0
    Math::Vector2D placedStart; // the definition centre placed at t0
    Math::Vector2D end;         // at t1
    Math::Vector2D frameEnd;    // at the end of the frame
    Math::Vector2D travelled;   // end - start
    float travel = 0.0f;
    Math::Vector2D direction;   // of travelled, normalised the engine's way
    float travelSpan = 0.0f;    // sum of travelled's absolute components
    ReachBox startBox;          // the box of the start centre
};

// Where one body's shapes stand in the sub-step being tested, with its positions at the sub-step's
// start and end.
struct BodySteps
{
    Math::Vector2D startPosition;
    Math::Vector2D endPosition;
    // The other body's motion over the sub-step undone, and its position at the sub-step's end, for
    // tracing this body's end points back (PrepareBack).
    Placement backUndo;
    Math::Vector2D backPosition;
    // The segments and circles a pair test walks (as many as the frame, the definitions and the
    // working shapes allow, up to the first missing definition); usableSegments also within the old
    // segments.
    HeapVector<SegmentStep> segments;
    HeapVector<CircleStep> circles;
    std::size_t usableSegments = 0;
};

// The working areas of this thread for the two bodies of the pair being tested (0 and 1): shared by
// all pairs, so they stay in the cache.
BodySteps& WorkingSteps(int which);

// Fills `steps` for sub-step `stepIndex` (1 .. N) of fraction f of `body`. With `carried` the start
// poses are taken from the previous sub-step's end poses (the same body's), which equal them bit for
// bit.
void PrepareSteps(const DynamicObject& body, BodySteps& steps, float f, float stepIndex, bool carried);
// The obstacle points of a body (its start points with `start`, else its end points) moving
// relative to `mover` (RelativeMotion about the mover's position at the sub-step's end): vectors and
// spans; FinishStartRelative / FinishEndRelative add lengths and directions where a test needs them.
void FinishStartRelative(SegmentStep& s);
// Adds the lengths and directions of the segment's own end-point paths where a test needs them.
void FinishPaths(SegmentStep& s);
void FinishEndRelative(SegmentStep& s);
void PrepareRelative(BodySteps& steps, const DynamicObject& mover, const BodySteps& moverSteps, float f, bool start);
// How far `circleBody`'s motion over the sub-step (turn and shift) moves the end points of a body's
// segments, with that motion kept for tracing the end points back where a test needs them.
void PrepareBack(BodySteps& steps, const DynamicObject& circleBody, const BodySteps& circleSteps, float f);

// The both-moved pair tests on prepared steps: both bodies' steps must be for this sub-step, with
// PrepareRelative(partner, self, start) and PrepareRelative(self, partner, end) for the segment
// pairs and PrepareBack(segment body, circle body) for the segment-circle pairs.
void SweepBothSegmentPairs(DynamicObject& self, BodySteps& own, DynamicObject& partner, BodySteps& theirs,
                           float f, float stepIndex, float& ownTime, float& partnerTime, std::int32_t steps,
                           bool& ownContact, bool& partnerContact);
void SweepBothSegmentCircles(DynamicObject& self, const BodySteps& own, DynamicObject& partner,
                             const BodySteps& theirs, float f, float stepIndex, float& ownTime, float& partnerTime,
                             std::int32_t steps, bool& ownContact, bool& partnerContact);
void SweepBothCirclePairs(DynamicObject& self, const BodySteps& own, DynamicObject& partner, const BodySteps& theirs,
                          float& ownTime, float& partnerTime, bool& ownContact, bool& partnerContact);

// One object's side of a pair test during one call.
struct PairSide
{
    PairSide(DynamicObject& body_, float& time_, bool& contact_)
        : body(body_), record(body_.resultBuffers.dgeoResults[static_cast<std::size_t>(body_.resultBuffers.dgeoCount)]),
          threshold(body_.collisionThickness), time(time_), contact(contact_)
    {
    }

    DynamicObject& body;
    DGEO_C& record;
    float threshold;
    float& time;
    bool& contact;
    bool gate = false;
    // The current line-segment or circle entry holds data this call wrote.
    bool wroteSegment = false;
    bool wroteCircle = false;
};

// Writes a line-segment contact by the general rule at time x (or the edge rule at time 1 with
// `edge`). Earlier times drop the record's entries, equal times open a new entry only after one this
// call wrote, later ones only set the contact flag. Non-finite values never reach the record.
void RecordSegmentContact(PairSide& side, bool edge, float x, const Math::Vector2D* points,
                          const Math::Vector2D* normals, int count, float penetration, std::uint32_t otherUserId,
                          std::uint32_t ownUserId, OwnShape ownShape = OwnShape::LineSegment);

// The same for a contact with the other body's circle (one point), into the record's circle entries.
void RecordCircleContact(PairSide& side, float x, const Math::Vector2D& point, const Math::Vector2D& normal,
                         float penetration, std::uint32_t otherUserId, std::uint32_t ownUserId,
                         OwnShape ownShape = OwnShape::Circle);
void MirrorCircleEntry(const DGEO_C& from, DGEO_C& to);

// Copies `from`'s current segment entry into `to`'s current entry: points, negated normals,
// penetration, user ids exchanged.
void MirrorSegmentEntry(const DGEO_C& from, DGEO_C& to);

// Between a segment-against-circle entry and a circle-against-segment entry of the other record.
void MirrorCircleEntryToSegmentEntry(const DGEO_C& from, DGEO_C& to);
void MirrorSegmentEntryToCircleEntry(const DGEO_C& from, DGEO_C& to);

// Ends a call in which both bodies moved: each side closes the entry it wrote; a side without one
// receives the mirror of the other's, and when its half never passed a direction gate, also the time
// 1.0 and the contact flag. The pair kind supplies how entries are mirrored and closed.
template <typename MirrorToPartner, typename MirrorToOwn, typename CloseOwn, typename ClosePartner>
void CloseBothMovedEntries(PairSide& own, PairSide& other, bool ownHas, bool partnerHas,
                           MirrorToPartner mirrorToPartner, MirrorToOwn mirrorToOwn, CloseOwn closeOwn,
                           ClosePartner closePartner)
{
    if (ownHas && !other.gate && !other.contact)
    {
        other.time = 1.0f;
        other.contact = true;
        mirrorToPartner(own.record, other.record);
        partnerHas = true;
    }
    if (partnerHas && !own.gate && !own.contact)
    {
        own.time = 1.0f;
        own.contact = true;
        mirrorToOwn(other.record, own.record);
        ownHas = true;
    }
    bool ownClosed = false;
    if (partnerHas)
    {
        if (!ownHas)
        {
            mirrorToOwn(other.record, own.record);
            closeOwn(own.record);
            ownClosed = true;
        }
        closePartner(other.record);
    }
    if (ownHas && !ownClosed)
    {
        if (!partnerHas)
        {
            mirrorToPartner(own.record, other.record);
            closePartner(other.record);
        }
        closeOwn(own.record);
    }
}

// Shapes at rest touch when they meet within this. A circle standing on a segment or beside
// another circle is tangent to it only up to rounding, and the exact tests, whose terms grow with
// the square of the coordinates, then answer either way from one place to the next: a body at
// rest would lose its support every other frame.
inline constexpr float kRestingTouch = 0.001f;

// A circle and a segment at rest: the exact test's answer, or, when it finds nothing while the
// circle's edge lies within kRestingTouch of the segment, the foot of the centre on the segment
// as a tangent point.
inline Math::ClassifyResult RestingCircleSegment(const Math::Circle2D& circle, const Math::LineSegment2D& segment,
                                                 Math::Vector2D points[2])
{
    const Math::ClassifyResult code = segment.IntersectCircle(circle, points);
    if (code != Math::ClassifyNoIntersection)
        return code;
    const Math::Vector2D d = segment.pointB.Subtract(segment.pointA);
    const float lengthSquared = Math::DotProduct(d, d);
    if (!(lengthSquared > 0.0f))
        return code;
    const float t = Math::DotProduct(circle.center.Subtract(segment.pointA), d) / lengthSquared;
    if (!(t >= 0.0f && t <= 1.0f))
        return code;
    const Math::Vector2D foot = segment.pointA.Add(d * t);
    if (!(std::fabs(circle.center.Subtract(foot).Length() - circle.radius) <= kRestingTouch))
        return code;
    points[0] = foot;
    return Math::ClassifyTangent;
}

// Two circles at rest: the exact test's answer, or, when it finds them apart by no more than
// kRestingTouch, the point between them on the line of the centres as an outside touch.
inline Math::ClassifyResult RestingCircles(const Math::Circle2D& own, const Math::Circle2D& other,
                                           Math::Vector2D points[2])
{
    const Math::ClassifyResult code = own.IntersectCircle(other, points);
    if (code != Math::ClassifyApart)
        return code;
    const Math::Vector2D between = other.center.Subtract(own.center);
    const float distance = between.Length();
    if (!(distance > 0.0f) || !(distance - (own.radius + other.radius) <= kRestingTouch))
        return code;
    points[0] = own.center.Add(between * (own.radius / distance));
    return Math::ClassifyTouchOutside;
}

} // namespace Collision2D::Detail
