// Segment-against-circle pairs between two dynamic objects. One half traces a segment of one body
// back over the sub-step into a circle held still; the other moves a circle onto a segment held
// still and then traces the segment's end points against the circle body's motion. The swept test
// runs both halves, the single-mover tests run one each.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_PairContacts.h"
#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Ray2D.h"
#include "math/Math_Scalar.h"

#include <algorithm>
#include <cmath>

namespace Collision2D
{

using Detail::CircleStep;
using Detail::EndSegment;
using Detail::kSmallestLength;
using Detail::MakeSegment;
using Detail::MotionOf;
using Detail::Normalized;
using Detail::PointMotion;
using Detail::ReachBox;
using Detail::OwnShape;
using Detail::PairSide;
using Detail::PointBox;
using Detail::ProximityReach;
using Detail::SpanOf;
using Math::Vector2D;

namespace Detail
{

// Copies the circle entry the owner is writing, the one at its current circle number, into the
// partner's segment entry at the partner's current segment number; neither number is advanced
// here, so the caller advances both afterwards. Contact points stay as they are, normals are
// negated to face the partner's way, and the two user ids swap roles, in slot 0 only.
void MirrorCircleEntryToSegmentEntry(const DGEO_C& from, DGEO_C& to)
{
    const CIR_C& source = from.circles[static_cast<std::size_t>(from.currentCirclesNumber)];
    LNS_C& target = to.lineSegments[static_cast<std::size_t>(to.currentLineSegmentsNumber)];
    // Clamping keeps the copy inside the four point slots whatever count the source holds.
    const int count = std::clamp(source.numberOfIntersectedPoints, 0, ShapeContactRecord::kMaximumPoints);
    target.numberOfIntersectedPoints = count;
    for (int k = 0; k < count; ++k)
    {
        target.contactPoint[k] = source.contactPoint[k];
        target.normal[k] = -source.normal[k];
    }
    target.penetrationDistance = source.penetrationDistance;
    target.userId = static_cast<std::uint32_t>(source.myLineSegmentUserId[0]);
    target.myCircleUserId[0] = static_cast<std::int32_t>(source.userId);
}

// The same copy the other way: a segment entry becomes the partner's circle entry.
void MirrorSegmentEntryToCircleEntry(const DGEO_C& from, DGEO_C& to)
{
    const LNS_C& source = from.lineSegments[static_cast<std::size_t>(from.currentLineSegmentsNumber)];
    CIR_C& target = to.circles[static_cast<std::size_t>(to.currentCirclesNumber)];
    const int count = std::clamp(source.numberOfIntersectedPoints, 0, ShapeContactRecord::kMaximumPoints);
    target.numberOfIntersectedPoints = count;
    for (int k = 0; k < count; ++k)
    {
        target.contactPoint[k] = source.contactPoint[k];
        target.normal[k] = -source.normal[k];
    }
    target.penetrationDistance = source.penetrationDistance;
    target.userId = static_cast<std::uint32_t>(source.myCircleUserId[0]);
    target.myLineSegmentUserId[0] = static_cast<std::int32_t>(source.userId);
}

} // namespace Detail

namespace
{

// Distance given to an end that found no crossing; compared by equality to tell that no end
// crossed.
constexpr float kNoCrossing = 2000000.0f;

// The segment side: the segment's body traced back into a circle held still.
struct SegmentIntoCircle
{
    PairSide& side;
    const DynamicObject& body;
    Vector2D position; // the segment body's position at the sub-step's end
    float f;           // sub-step fraction
    float rest;        // the rest of the frame after the sub-step
    // Only the swept test, with both bodies moving, lets this half open the side's direction gate.
    bool setsGate;
    // The partner circle's and the own segment's user ids, passed to each recorded contact.
    std::uint32_t circleUserId;
    std::uint32_t segmentUserId;
};

// `inReach`: the caller found the segment's box within the radius of the centre.
void RunSegmentIntoCircle(SegmentIntoCircle& t, const EndSegment& s, const ReachBox& segmentBox, const Vector2D& k,
                          float r, bool inReach = false)
{
    // Every case needs the segment within the radius of the centre.
    if (!inReach && Detail::BoxesApart(segmentBox, ReachBox(PointBox(k)), std::fabs(r)))
        return;
    // The circle stays where the centre k puts it; only the segment's points move, by the body's
    // traced-back motion.
    const Math::Circle2D c0(k, r);
    // Carries a point, taken relative to the segment body's position, over the rest of the frame;
    // penetrations are measured against where that point will stand at the frame's end.
    const auto forward = [&](const Vector2D& p) {
        return t.position.Add(t.body.MovePointByMotionAtTime(p.Subtract(t.position), t.rest));
    };
    const auto record = [&](float x, const Vector2D& point, const Vector2D& normal, const Vector2D& from) {
        Detail::RecordCircleContact(t.side, x, point, normal, Math::DotProduct(point.Subtract(forward(from)), normal),
                                    t.circleUserId, t.segmentUserId, OwnShape::LineSegment);
    };
    // Marks that a motion facing the circle was found, even when no contact follows.
    const auto gate = [&] {
        if (t.setsGate)
            t.side.gate = true;
    };
    Vector2D o;
    // o is the foot of the perpendicular from the centre to the segment's line and d the distance
    // to it; `between` is negative only when o lies strictly between the end points, as a−o and
    // b−o then point opposite ways.
    const float d = k.ClosestPointOnLine(s.a, s.h, o);
    const float between = Math::DotProduct(s.a.Subtract(o), s.b.Subtract(o));
    // First case: the line cuts the circle and the foot lies inside the segment, so the foot is
    // inside the circle.
    if (r > d && between < 0.0f)
    {
        const PointMotion m = MotionOf(t.body, t.position, t.f, o);
        // A still foot, or one moving with a positive part along the segment's normal, gives
        // nothing here.
        if (!m.moves || Math::DotProduct(s.n, m.direction) > 0.0f)
            return;
        gate();
        Vector2D points[2];
        // From inside the circle the ray leaves it once; any other result records nothing.
        if (Math::Ray2D(o, m.direction).IntersectCircle(c0, points) != Math::ClassifyOnePoint)
            return;
        const Vector2D p = points[0];
        const float reach = o.Subtract(p).Length();
        const Vector2D e = Normalized(p.Subtract(k));
        // A motion at least as long as the way out crossed during the sub-step, at time (length −
        // reach)/length: length 4 and reach 1 give 0.75.
        if (m.length >= reach)
        {
            record((m.length - reach) / m.length, p, e, o);
            return;
        }
        // Otherwise the foot was already inside at the start: a resting contact at time 0, kept
        // only if shallower than the side's threshold, which then drops to it so deeper resting
        // contacts are refused.
        const float depth = std::max(0.0f, Math::DotProduct(p.Subtract(o), e));
        if (t.side.threshold > depth)
        {
            t.side.threshold = depth;
            record(0.0f, p, e, o);
        }
    }
    else if (r > d)
    {
        // Second case: the line cuts the circle but the foot is off the segment, so only an end
        // point can be inside; each end is tried and the nearer crossing wins.
        struct End
        {
            Vector2D p;
            PointMotion m;
            float distance = kNoCrossing;
            Vector2D crossing;
        };
        End ends[2];
        ends[0].p = s.a;
        ends[1].p = s.b;
        for (End& end : ends)
        {
            const Math::ClassifyResult where = end.p.ClassifyToCircle(c0);
            if (where != Math::ClassifyInside && where != Math::ClassifyIntersecting)
                continue;
            end.m = MotionOf(t.body, t.position, t.f, end.p);
            if (!end.m.moves || Math::DotProduct(s.n, end.m.direction) > 0.0f)
                continue;
            gate();
            // An end on the circle crosses where it stands, with its distance set to the motion
            // length, which later gives time 1.
            if (where == Math::ClassifyIntersecting)
            {
                end.distance = end.m.length;
                end.crossing = end.p;
                continue;
            }
            Vector2D points[2];
            if (Math::Ray2D(end.p, end.m.direction).IntersectCircle(c0, points) == Math::ClassifyOnePoint)
            {
                // An end inside the circle uses the distance from its traced-back point to where
                // its motion leaves the circle.
                end.distance = end.m.back.Subtract(points[0]).Length();
                end.crossing = points[0];
            }
        }
        // Equal distances choose the second end.
        const End& used = ends[1].distance > ends[0].distance ? ends[0] : ends[1];
        // Neither end was inside or on the circle while moving the accepted way.
        if (used.distance == kNoCrossing)
            return;
        const Vector2D e = Normalized(used.crossing.Subtract(k));
        // A crossing within the motion gives time distance/length; a longer one means the end was
        // inside at the start, kept as a resting contact under the same threshold rule.
        if (used.distance <= used.m.length)
        {
            record(used.distance / used.m.length, used.crossing, e, used.p);
            return;
        }
        const float depth = Math::DotProduct(used.crossing.Subtract(used.p), e);
        if (t.side.threshold > depth)
        {
            t.side.threshold = depth;
            record(0.0f, used.crossing, e, used.p);
        }
    }
    else if (r == d && between <= 0.0f)
    {
        // Third case: the line just touches the circle with the foot on the segment or at an end;
        // a moving foot records a touch at time 1 with no further test.
        const PointMotion m = MotionOf(t.body, t.position, t.f, o);
        if (!m.moves || Math::DotProduct(s.n, m.direction) > 0.0f)
            return;
        gate();
        record(1.0f, o, Normalized(o.Subtract(k)), o);
    }
}

// The circle side: a circle moving from k to k1 onto a segment held still, then the segment's end
// points traced against the circle body's motion.
struct CircleOntoSegment
{
    PairSide& side;
    const DynamicObject& body;
    Vector2D position; // the circle body's position at the sub-step's end
    float f;
    bool setsGate;
    std::uint32_t segmentUserId;
    std::uint32_t circleUserId;
};

// The segment held still, with its end points traced back over the circle body's motion (the
// position `t.position` and the fraction `t.f`) and how far that motion's turn and shift move them.
struct StillSegment
{
    // End points already traced back.
    StillSegment(const EndSegment& s_, const ReachBox& box_, const PointMotion& backA_, const PointMotion& backB_,
                 float endMotion_)
        : s(s_), box(box_), endMotion(endMotion_), traced(true), backA(backA_), backB(backB_)
    {
    }
    // End points traced back over the motion `undo` about `position` when first asked for: most
    // segments stay out of every circle's reach and never need them.
    StillSegment(const EndSegment& s_, const ReachBox& box_, float endMotion_, const Detail::Placement& undo_,
                 const Vector2D& position_)
        : s(s_), box(box_), endMotion(endMotion_), undo(&undo_), position(position_)
    {
    }

    // The first call of either getter traces both end points; later calls return the stored
    // motions.
    const PointMotion& BackA() const
    {
        Trace();
        return backA;
    }
    const PointMotion& BackB() const
    {
        Trace();
        return backB;
    }

    // Held by reference: the caller's segment and box must outlive this object.
    const EndSegment& s;
    const ReachBox& box;
    float endMotion;

private:
    // Const with mutable fields so a const StillSegment can fill its cache on demand; the eagerly
    // built kind returns at once, as traced is already set.
    void Trace() const
    {
        if (traced)
            return;
        backA = MotionOf(*undo, position, s.a);
        backB = MotionOf(*undo, position, s.b);
        traced = true;
    }

    const Detail::Placement* undo = nullptr;
    Vector2D position;
    mutable bool traced = false;
    mutable PointMotion backA;
    mutable PointMotion backB;
};

// Every case needs the segment within the radius and a motion or the proximity limit of the
// centre; out of that reach only the direction gates can open.
inline bool CircleApart(const PairSide& side, const StillSegment& still, const CircleStep& circle, float r)
{
    // Worked reach: radius 1 with travel span 0.5, proximity reach 0.2 and end motion 0.3 gives
    // 1.5; boxes farther apart than that cannot meet in any case of RunCircleOntoSegment.
    const float reach =
        std::fabs(r) + Detail::LargestOf(circle.travelSpan, ProximityReach(side.threshold), still.endMotion);
    return Detail::BoxesApart(still.box, circle.startBox, reach);
}

// Sets the side's gate when the centre travels against or along the normal (a part ≤ 0), or an end
// point's traced motion moves with a normal part that is not negative: the openings
// RunCircleOntoSegment finds within reach, worked out without distances.
inline void OpenCircleGate(PairSide& side, const StillSegment& still, const CircleStep& circle)
{
    if (side.gate)
        return;
    const EndSegment& s = still.s;
    bool open = false;
    if (circle.travel >= kSmallestLength && Math::DotProduct(s.n, circle.direction) <= 0.0f)
        open = true;
    // Building the list calls both getters, so both ends are traced before the loop can break.
    for (const PointMotion* m : {&still.BackA(), &still.BackB()})
    {
        if (open)
            break;
        open = m->moves && !(Math::DotProduct(s.n, m->direction) < 0.0f);
    }
    if (open)
        side.gate = true;
}

// The circle's centre moves from c.start to c.end; r is the start circle's radius; at the end of
// the frame (c.frameEnd) the circle has its definition radius, and the resting cases use the
// radius it holds at time t.
void RunCircleOntoSegment(CircleOntoSegment& t, const StillSegment& still, const CircleStep& circle, float r,
                          float definitionRadius, float radiusAtTime)
{
    const EndSegment& s = still.s;
    const Vector2D& k = circle.start;
    const Vector2D& frameEnd = circle.frameEnd;
    // Out of reach no contact is possible, but the gate may still open, since its tests ignore
    // distance.
    if (CircleApart(t.side, still, circle, r))
    {
        if (t.setsGate)
            OpenCircleGate(t.side, still, circle);
        return;
    }
    const Math::Circle2D c0(k, r);
    const Math::LineSegment2D segment(s.a, s.b);
    const auto record = [&](float x, const Vector2D& point, const Vector2D& normal, float penetration) {
        Detail::RecordSegmentContact(t.side, false, x, &point, &normal, 1, penetration, t.segmentUserId,
                                     t.circleUserId, OwnShape::Circle);
    };
    const auto gate = [&] {
        if (t.setsGate)
            t.side.gate = true;
    };
    // c is the circle's point that leads towards the segment's face, one radius against the normal
    // from the start centre.
    const Vector2D c = k.Subtract(s.n * r);
    const float travel = circle.travel;
    Math::ClassifyResult code = Math::ClassifyNoIntersection;
    // A centre that does not move makes no sweep; the end points may still move by the turn.
    if (travel >= kSmallestLength)
    {
        const Vector2D& w = circle.direction;
        // Only a centre moving against or along the normal can reach the face.
        if (Math::DotProduct(s.n, w) <= 0.0f)
        {
            gate();
            Vector2D x;
            Math::LineSegment2D overlap;
            code = segment.IntersectRay(Math::Ray2D(c, w), x, overlap);
            // The ray runs along the segment, so the circle meets the nearer end first, at time
            // reach/travel with no penetration: travel 2 with the nearer end 0.5 away gives 0.25.
            // Equal distances take b's.
            if (code == Math::ClassifyOverlapping)
            {
                float reach = s.a.Subtract(c).Length();
                const float toB = s.b.Subtract(c).Length();
                if (!(toB > reach))
                    reach = toB;
                if (travel >= reach)
                    record(reach / travel, c, Normalized(k.Subtract(c)), 0.0f);
            }
            else if (code == Math::ClassifyIntersecting)
            {
                // The leading point's path hits the segment at x: time reach/travel, the segment's
                // normal, and as penetration how far the frame-end leading point lies beyond x.
                const float reach = x.Subtract(c).Length();
                if (travel >= reach)
                {
                    // The circle's deepest point towards the segment at the end of the frame.
                    const Vector2D g = frameEnd.Subtract(s.n * definitionRadius);
                    record(reach / travel, x, s.n, Math::DotProduct(g.Subtract(x), -s.n));
                }
            }
            else
            {
                Vector2D y;
                // No hit forwards, but a hit along the normal means the leading point is already
                // behind the face: a resting contact at time 0, kept only if shallower than the
                // threshold, with penetration the distance from the frame-end leading point at the
                // current radius to the line.
                if (segment.IntersectRay(Math::Ray2D(c, s.n), y, overlap) == Math::ClassifyIntersecting)
                {
                    const float depth = c.Subtract(y).Length();
                    if (t.side.threshold > depth)
                    {
                        t.side.threshold = depth;
                        Vector2D foot;
                        const float penetration =
                            frameEnd.Subtract(s.n * radiusAtTime).ClosestPointOnLine(s.a, s.h, foot);
                        record(0.0f, c, s.n, penetration);
                    }
                }
            }
        }
    }
    // Any result other than no intersection ends the pair here; with none, the segment's end
    // points are tested next.
    if (code != Math::ClassifyNoIntersection)
        return;

    struct End
    {
        Vector2D p;
        PointMotion m;
        bool gated = false;
        float distance = kNoCrossing;
    };
    End ends[2];
    ends[0].p = s.a;
    ends[0].m = still.BackA();
    ends[1].p = s.b;
    ends[1].m = still.BackB();
    for (End& end : ends)
    {
        // The end points move as traced back over the circle body's motion, so the accepted sign
        // is the reverse of the centre's: a normal part that is not negative.
        if (!end.m.moves || Math::DotProduct(s.n, end.m.direction) < 0.0f)
            continue;
        end.gated = true;
        gate();
        Vector2D points[2];
        // Any meeting counts; the distance runs to the first point the intersection returns.
        if (Math::Ray2D(end.p, end.m.direction).IntersectCircle(c0, points) != Math::ClassifyNoIntersection)
            end.distance = points[0].Subtract(end.p).Length();
    }
    // The nearer end is used, the second on ties; with neither gated both distances hold the
    // sentinel, the second is chosen and the test below stops.
    const End& used = ends[1].distance > ends[0].distance ? ends[0] : ends[1];
    if (!used.gated)
        return;
    // The end meets the circle within its motion at fraction x; the centre at that moment is k
    // moved by x of its travel, and the normal points from the end point to it. Penetration is how
    // far the end point lies inside the frame-end circle of definition radius.
    if (used.distance <= used.m.length)
    {
        const float x = used.distance / used.m.length;
        const Vector2D kx = k.Add(circle.travelled * x);
        const Vector2D e = Normalized(kx.Subtract(used.p));
        record(x, used.p, e, Math::DotProduct(used.p.Subtract(frameEnd.Subtract(e * definitionRadius)), e));
        return;
    }
    Vector2D points[2];
    // Otherwise the end point may already sit inside the start circle: looking back along its
    // motion then finds exactly one exit point, and the depth to it is kept as a resting contact
    // under the threshold rule, with the radius held at time t.
    if (Math::Ray2D(used.p, -used.m.direction).IntersectCircle(c0, points) != Math::ClassifyOnePoint)
        return;
    const float depth = points[0].Subtract(used.p).Length();
    if (!(t.side.threshold > depth))
        return;
    t.side.threshold = depth;
    const Vector2D e = Normalized(k.Subtract(used.p));
    record(0.0f, used.p, e, Math::DotProduct(used.p.Subtract(frameEnd.Subtract(e * radiusAtTime)), e));
}

// Counts the leading segments that can be tested: the shortest of the three lists, cut at the
// first segment without a definition. Sizes 4, 4, 4 with definition 2 null give 2; no current
// frame gives 0.
std::size_t MovingSegments(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    const std::size_t count =
        std::min({frame->lineSegments.size(), body.lineSegmentDefinitions.size(), body.lineSegmentsAtTime.size()});
    for (std::size_t j = 0; j < count; ++j)
        if (!body.lineSegmentDefinitions[j])
            return j;
    return count;
}

// As MovingSegments, over the four circle lists.
std::size_t MovingCircles(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    const std::size_t count = std::min(
        {frame->circles.size(), body.circleDefinitions.size(), body.oldCircles.size(), body.circlesAtTime.size()});
    for (std::size_t j = 0; j < count; ++j)
        if (!body.circleDefinitions[j])
            return j;
    return count;
}

// The segment body's segments at the sub-step's end, stored as its segments at time t.
EndSegment SegmentAtEnd(DynamicObject& body, std::size_t j, float t1)
{
    // Places the definition at time t1 and, as a side effect, stores it as the segment at time t.
    const Math::LineSegment2D& definition = *body.lineSegmentDefinitions[j];
    const Vector2D a = body.TransformPointAtTime(definition.pointA, t1);
    const Vector2D b = body.TransformPointAtTime(definition.pointB, t1);
    body.lineSegmentsAtTime[j] = Math::LineSegment2D(a, b);
    return MakeSegment(a, b);
}

} // namespace

namespace Detail
{

// Runs both halves for each own segment against each partner circle over one sub-step, then closes
// each side's entry. Each side collects into its own PairSide; the bodies' positions at time t are
// set first because the halves use them as the sub-step end positions.
void SweepBothSegmentCircles(DynamicObject& self, const BodySteps& mine, DynamicObject& partner,
                             const BodySteps& theirs, float f, float stepIndex, float& ownTime, float& partnerTime,
                             std::int32_t steps, bool& ownContact, bool& partnerContact)
{
    PairSide own(self, ownTime, ownContact);
    PairSide other(partner, partnerTime, partnerContact);
    self.positionAtTime = mine.endPosition;
    partner.positionAtTime = theirs.endPosition;
    // rest is what remains of the frame after this sub-step: 4 steps of 0.25 at step 1 give 0.75.
    const float rest = (static_cast<float>(steps) - stepIndex) * f;
    const std::size_t ownCount = mine.segments.size();
    const std::size_t partnerCount = theirs.circles.size();
    const CollisionFrame* ownFrame = self.GetCurrentCollisionFrame();
    const CollisionFrame* partnerFrame = partner.GetCurrentCollisionFrame();
    // The partner's circles at time t are moved to the sub-step's end only when there is an own
    // segment to test them against.
    if (ownCount > 0)
        for (std::size_t l = 0; l < partnerCount; ++l)
            partner.circlesAtTime[l].center = theirs.circles[l].end;
    // The circle halves run for the pairs of shapes before the first own contact (in the order of
    // the walk). The direction gates of those out of reach are read only when closing after an own
    // entry, so they are worked out then, if at all.
    const std::size_t pairCount = ownCount * partnerCount;
    // Index, in walk order j·partnerCount + l, of the first pair met with an own contact;
    // pairCount means none was. With 3 circles, a contact first seen at segment 1 and circle 2
    // gives 5, so pairs 0 to 4 had their circle halves considered.
    std::size_t circleHalvesRun = pairCount;
    const auto stillAt = [&](std::size_t j) {
        const SegmentStep& step = mine.segments[j];
        return StillSegment(step.end, step.box1, step.endMotion, mine.backUndo, mine.backPosition);
    };
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const SegmentStep& step = mine.segments[j];
        // Every own segment's time-t copy is updated, including those then skipped as unusable.
        self.lineSegmentsAtTime[j] = Math::LineSegment2D(step.a1, step.b1);
        const EndSegment& s = step.end;
        if (!s.usable)
            continue;
        const StillSegment still = stillAt(j);
        const std::uint32_t segmentUser = ownFrame->lineSegments[j]->GetUserIdValue();
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const Math::Circle2D& definition = *partner.circleDefinitions[l];
            const CircleStep& circle = theirs.circles[l];
            // Most segments are out of the circle's reach: the exact tests run only within it.
            if (!Detail::BoxesApart(step.box1, circle.startBox, std::fabs(definition.radius)))
            {
                // The box test was just done, so inReach spares RunSegmentIntoCircle its own.
                SegmentIntoCircle segmentSide{own,  self, self.positionAtTime, f, rest, true,
                                              partnerFrame->circles[l]->GetUserIdValue(), segmentUser};
                RunSegmentIntoCircle(segmentSide, s, step.box1, circle.start, definition.radius, true);
            }
            // Once the own side has a contact the circle halves stop; the first pair where that is
            // seen is remembered for the gate pass below.
            if (ownContact)
            {
                if (circleHalvesRun == pairCount)
                    circleHalvesRun = j * partnerCount + l;
                continue;
            }
            // Pairs out of reach skip the circle half without opening the gate; that work is done
            // below, only when it will be read.
            if (CircleApart(other, still, circle, definition.radius))
                continue;
            CircleOntoSegment circleSide{other, partner, partner.positionAtTime, f, true, segmentUser,
                                         partnerFrame->circles[l]->GetUserIdValue()};
            RunCircleOntoSegment(circleSide, still, circle, definition.radius, definition.radius,
                                 partner.circlesAtTime[l].radius);
        }
    }

    // Only when the own side wrote a circle entry and the partner has neither gate nor contact are
    // the pairs before the first own contact revisited, in walk order, until one opens the gate;
    // only those out of reach call OpenCircleGate.
    if (own.wroteCircle && !other.gate && !other.contact)
        for (std::size_t k = 0; k < circleHalvesRun && !other.gate; ++k)
        {
            // Walk index back to segment and circle: with 3 circles, index 5 is segment 1, circle
            // 2.
            const std::size_t j = k / partnerCount;
            const std::size_t l = k % partnerCount;
            if (!mine.segments[j].end.usable)
                continue;
            const StillSegment still = stillAt(j);
            const CircleStep& circle = theirs.circles[l];
            if (CircleApart(other, still, circle, partner.circleDefinitions[l]->radius))
                OpenCircleGate(other, still, circle);
        }

    // As for the other pairs: each side closes the entry it wrote, a side without one receives the
    // mirror of the other's (and time 1.0 with the flag when its half was never gated through).
    CloseBothMovedEntries(
        own, other, own.wroteCircle, other.wroteSegment, MirrorCircleEntryToSegmentEntry,
        MirrorSegmentEntryToCircleEntry, [](DGEO_C& r) { r.AdvanceCirclesNumber(); },
        [](DGEO_C& r) { r.AdvanceLineSegmentsNumber(); });
}

} // namespace Detail

// The two bodies' steps go into the shared working sets 0 and 1, overwritten by each call; both
// are prepared before PrepareBack, which reads them together. A null partner leaves times and
// flags untouched.
void DynamicObject::SweepBothLineSegmentCircle(DynamicObject* partner, std::uint8_t, float stepFraction,
                                               float stepIndex, float& ownTime, float& partnerTime,
                                               std::int32_t steps, bool& ownContact, bool& partnerContact)
{
    if (!partner)
        return;
    Detail::BodySteps& mine = Detail::WorkingSteps(0);
    Detail::BodySteps& theirs = Detail::WorkingSteps(1);
    Detail::PrepareSteps(*this, mine, stepFraction, stepIndex, false);
    Detail::PrepareSteps(*partner, theirs, stepFraction, stepIndex, false);
    Detail::PrepareBack(mine, *partner, theirs, stepFraction);
    Detail::SweepBothSegmentCircles(*this, mine, *partner, theirs, stepFraction, stepIndex, ownTime, partnerTime,
                                    steps, ownContact, partnerContact);
}

// Only this body's segments move; the partner's circles stand still, so no gate is set and the
// result is whether this side made a contact.
bool DynamicObject::SweepOneLineSegmentCircle(DynamicObject* partner, std::uint8_t, float stepFraction,
                                              float stepIndex, float& ownTime)
{
    bool contact = false;
    if (!partner)
        return false;
    PairSide own(*this, ownTime, contact);
    const float f = stepFraction;
    const float t1 = f * stepIndex;
    // The body's origin at the sub-step's end is the position the segment points are carried
    // about.
    positionAtTime = TransformPointAtTime(Vector2D(), t1);
    const float rest = (static_cast<float>(stepCount) - stepIndex) * f;
    const std::size_t ownCount = MovingSegments(*this);
    const CollisionFrame* ownFrame = GetCurrentCollisionFrame();
    const CollisionFrame* partnerFrame = partner->GetCurrentCollisionFrame();
    // Without a partner frame there are no circles to test.
    const std::size_t partnerCount =
        partnerFrame ? std::min(partnerFrame->circles.size(), partner->oldCircles.size()) : 0;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const EndSegment s = SegmentAtEnd(*this, j, t1);
        if (!s.usable)
            continue;
        PointBox box(s.a);
        box.Add(s.b);
        const ReachBox segmentBox(box);
        // The circle user id is set per partner circle below; setsGate is false as no partner half
        // follows.
        SegmentIntoCircle segmentSide{own, *this, positionAtTime, f, rest, false, 0, ownFrame->lineSegments[j]->GetUserIdValue()};
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            // The still partner's circles stand where this frame put them.
            const Math::Circle2D& standing = partner->oldCircles[l];
            segmentSide.circleUserId = partnerFrame->circles[l]->GetUserIdValue();
            RunSegmentIntoCircle(segmentSide, s, segmentBox, standing.center, standing.radius);
        }
    }
    // Mirror before advancing: the copy reads and writes the entries at the current numbers. The
    // partner's dgeo count itself is not advanced here.
    if (own.wroteCircle)
    {
        DGEO_C& partnerRecord =
            partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
        Detail::MirrorCircleEntryToSegmentEntry(own.record, partnerRecord);
        partnerRecord.AdvanceLineSegmentsNumber();
        own.record.AdvanceCirclesNumber();
    }
    return contact;
}

bool DynamicObject::SweepOneCircleLineSegment(DynamicObject* partner, std::uint8_t, float stepFraction,
                                              float stepIndex, float& ownTime)
{
    bool contact = false;
    if (!partner)
        return false;
    PairSide own(*this, ownTime, contact);
    const float f = stepFraction;
    // t0 and t1 bound the sub-step; on the first step the start circle is the one oldCircles
    // holds, on later steps the definition placed at t0 with the definition radius.
    const float t0 = (stepIndex - 1.0f) * f;
    const float t1 = f * stepIndex;
    const bool firstStep = stepIndex == 1.0f;
    const std::size_t ownCount = MovingCircles(*this);
    const CollisionFrame* ownFrame = GetCurrentCollisionFrame();
    const CollisionFrame* partnerFrame = partner->GetCurrentCollisionFrame();
    const std::size_t partnerCount =
        partnerFrame ? std::min(partnerFrame->lineSegments.size(), partner->oldLineSegments.size()) : 0;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const Math::Circle2D& definition = *circleDefinitions[j];
        const Vector2D k = firstStep ? oldCircles[j].center : TransformPointAtTime(definition.center, t0);
        const float r = firstStep ? oldCircles[j].radius : definition.radius;
        const Vector2D k1 = TransformPointAtTime(definition.center, t1);
        // The end-of-sub-step centre is stored as the circle at time t.
        circlesAtTime[j].center = k1;
        CircleStep circle;
        circle.start = k;
        circle.end = k1;
        circle.frameEnd = TransformPointAtTime(definition.center, 1.0f);
        circle.travelled = k1.Subtract(k);
        circle.travel = circle.travelled.Length();
        circle.direction = Normalized(circle.travelled);
        circle.travelSpan = SpanOf(circle.travelled);
        circle.startBox = ReachBox(PointBox(k));
        // The end points are traced about the position the segment test of this sub-step stored.
        CircleOntoSegment circleSide{own, *this, positionAtTime, f, false, 0, ownFrame->circles[j]->GetUserIdValue()};
        // turn is the sub-step's rotation in radians and shift its displacement span; an end point
        // 2 from the position, with turn 0.1 and shift 0.5, may move up to 2·0.1 + 0.5 = 0.7, the
        // end motion used in the reach test.
        const float turn = std::fabs(angleChange * f) * Math::DegreesToRadians;
        const float shift = SpanOf(displacement) * f;
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const EndSegment s = MakeSegment(partner->oldLineSegments[l].pointA, partner->oldLineSegments[l].pointB);
            if (!s.usable)
                continue;
            circleSide.segmentUserId = partnerFrame->lineSegments[l]->GetUserIdValue();
            PointBox box(s.a);
            box.Add(s.b);
            // The partner's segment ends are traced at once, so the eagerly traced StillSegment is
            // built.
            const PointMotion backA = MotionOf(*this, positionAtTime, f, s.a);
            const PointMotion backB = MotionOf(*this, positionAtTime, f, s.b);
            const float endMotion =
                std::max(SpanOf(s.a.Subtract(positionAtTime)), SpanOf(s.b.Subtract(positionAtTime))) * turn + shift;
            RunCircleOntoSegment(circleSide, {s, ReachBox(box), backA, backB, endMotion}, circle, r, definition.radius,
                                 circlesAtTime[j].radius);
        }
    }
    // As in the segment test: mirror into the partner's current record, then advance both lists.
    if (own.wroteSegment)
    {
        DGEO_C& partnerRecord =
            partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
        Detail::MirrorSegmentEntryToCircleEntry(own.record, partnerRecord);
        partnerRecord.AdvanceCirclesNumber();
        own.record.AdvanceLineSegmentsNumber();
    }
    return contact;
}

} // namespace Collision2D
