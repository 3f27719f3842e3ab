// Line-segment pairs between two dynamic objects: both moving, or only self moving. One half-test,
// driven by a roles record, serves both halves of the swept test and the single-mover test.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_PairContacts.h"
#include "math/Math_Ray2D.h"
#include "math/Math_Scalar.h"

#include <algorithm>
#include <cmath>

namespace Collision2D
{

using Detail::IsFinite;
using Detail::kSmallestLength;
using Detail::NormalOf;
using Detail::Normalized;
using Detail::PairSide;
using Detail::PointBox;
using Detail::ProximityReach;
using Detail::SpanOf;
using Math::Vector2D;

namespace Detail
{

// Writes one line-segment entry of count points into the side's record and keeps only the earliest
// contact time. A time earlier than side.time resets both the segment and circle counts and writes
// at index 0. An equal time, or any edge entry while side.time is at most 1.0, appends after
// closing the entry this side last wrote. A later non-edge time writes nothing.
void RecordSegmentContact(PairSide& side, bool edge, float x, const Vector2D* points, const Vector2D* normals,
                          int count, float penetration, std::uint32_t otherUserId, std::uint32_t ownUserId,
                          OwnShape ownShape)
{
    // Any non-finite time, depth, point or normal drops the whole entry before anything is
    // changed, so side.contact keeps its old value.
    if (!std::isfinite(x) || !std::isfinite(penetration))
        return;
    for (int i = 0; i < count; ++i)
        if (!IsFinite(points[i]) || !IsFinite(normals[i]))
            return;
    // The flag is raised before the time check, so a contact later than the kept one still counts
    // as a contact although its entry is not written.
    side.contact = true;
    DGEO_C& record = side.record;
    // Edge entries stand at time 1.0 whatever x is. Example: edge with x 0.3 gives 1.0; non-edge
    // with x 0.3 gives 0.3.
    const float at = edge ? 1.0f : x;
    // Example: side.time 0.5 and at 0.3 sets the time to 0.3 and overwrites slot 0, discarding the
    // entries kept for 0.5.
    if (side.time > at)
    {
        side.time = at;
        record.currentLineSegmentsNumber = 0;
        record.currentCirclesNumber = 0;
    }
    else if (side.time == at || edge)
    {
        // Only an entry this call wrote is closed before the next one.
        if (side.wroteSegment)
            record.AdvanceLineSegmentsNumber();
    }
    else
        return;
    // The slot at the current count is the open entry. The count moves on only when a further
    // write closes it, or when the caller closes it after the walk.
    LNS_C& entry = record.lineSegments[static_cast<std::size_t>(record.currentLineSegmentsNumber)];
    entry.numberOfIntersectedPoints = count;
    for (int i = 0; i < count; ++i)
    {
        entry.contactPoint[i] = points[i];
        entry.normal[i] = normals[i];
    }
    // A negative depth is stored as 0.
    entry.penetrationDistance = penetration < 0.0f ? 0.0f : penetration;
    entry.userId = otherUserId;
    // The own user id goes to the line-segment slot or the circle slot, depending on the shape
    // that ownShape names.
    if (ownShape == OwnShape::LineSegment)
        entry.myLineSegmentUserId[0] = static_cast<std::int32_t>(ownUserId);
    else
        entry.myCircleUserId[0] = static_cast<std::int32_t>(ownUserId);
    // Marks an open entry on this side. Later writes close it first, and the closing step after
    // the walk reads this flag.
    side.wroteSegment = true;
}

// Copies from's open entry into to's open slot as seen from the other body: the same points and
// depth, negated normals, and the two user ids swapped. Neither record's count advances here; the
// caller advances both.
void MirrorSegmentEntry(const DGEO_C& from, DGEO_C& to)
{
    const LNS_C& source = from.lineSegments[static_cast<std::size_t>(from.currentLineSegmentsNumber)];
    LNS_C& target = to.lineSegments[static_cast<std::size_t>(to.currentLineSegmentsNumber)];
    // Clamping keeps a bad count from indexing past the point and normal arrays.
    const int count = std::clamp(source.numberOfIntersectedPoints, 0, ShapeContactRecord::kMaximumPoints);
    target.numberOfIntersectedPoints = count;
    for (int k = 0; k < count; ++k)
    {
        target.contactPoint[k] = source.contactPoint[k];
        target.normal[k] = -source.normal[k];
    }
    target.penetrationDistance = source.penetrationDistance;
    target.userId = static_cast<std::uint32_t>(source.myLineSegmentUserId[0]);
    target.myLineSegmentUserId[0] = static_cast<std::int32_t>(source.userId);
}

} // namespace Detail

namespace
{

// The roles of one run of the half-test: the mover's segment through the sub-step, the obstacle
// segment held still with its end points' motion relative to the mover.
struct HalfTest
{
    // The body receiving contacts. Its own motion is side.body's, and its threshold narrows as
    // proximity contacts are found.
    PairSide& side;
    const Detail::SegmentStep& mover;
    const Vector2D& oa;
    const Vector2D& ob;
    const Vector2D& nO;     // the obstacle's normal
    bool obstacleHasLength;
    const Detail::ReachBox& obstacleBox;
    const Detail::ReachBox& obstacleA; // the boxes of oa and ob
    const Detail::ReachBox& obstacleB;
    const Detail::StepPath& relativeA; // oa's motion relative to the mover
    const Detail::StepPath& relativeB;
    Vector2D m0;            // the mover's position at the sub-step's start
    // The sub-step fraction. carry uses it to place an edge hit where the mover holds it at that
    // time.
    float f;
    float sEnd;             // the rest of the frame after the sub-step's start
    std::uint32_t otherUserId;
    std::uint32_t ownUserId;
    bool inReach = false; // the caller found the boxes within reach with the current limit
};

// A pending sweep hit: the distance from the point's start to the hit along a path of the given
// length. distance / length becomes the entry's time; 2 over 8 gives 0.25.
struct Sweep
{
    bool set = false;
    float distance = 0.0f;
    float length = 0.0f;
    Vector2D hit;
};

// Casts a ray from origin along direction at segment and stores the classification in code when
// one is given. The result is true only for a single crossing point; the overlap segment is
// discarded.
bool RayHits(const Math::LineSegment2D& segment, const Vector2D& origin, const Vector2D& direction, Vector2D& point,
             Math::ClassifyResult* code = nullptr)
{
    Math::LineSegment2D overlap;
    const Math::ClassifyResult result = segment.IntersectRay(Math::Ray2D(origin, direction), point, overlap);
    if (code)
        *code = result;
    return result == Math::ClassifyIntersecting;
}

// Passes when direction does not point along the obstacle's normal and does not point against the
// mover's normal. Example: nO (0,1), nM (0,-1), direction (0,-1) gives dots -1 and 1, so it
// passes. A zero direction passes both tests.
bool DirectGate(const Vector2D& nO, const Vector2D& nM, const Vector2D& direction)
{
    return Math::DotProduct(nO, direction) <= 0.0f && Math::DotProduct(nM, direction) >= 0.0f;
}

// Out of reach of each other (every contact needs a start point of one segment within a motion or
// the proximity limit of the other) a half finds nothing; only its direction gates open.
inline bool HalfApart(float proximity, const Detail::SegmentStep& m, const Detail::ReachBox& obstacleBox,
                      const Detail::StepPath& relativeA, const Detail::StepPath& relativeB)
{
    // Growing the box test by the largest motion or limit keeps it conservative for every traced
    // point at once.
    const float reach = Detail::LargestOf(proximity, m.pathA.span, m.pathB.span, relativeA.span, relativeB.span);
    return Detail::BoxesApart(m.box0, obstacleBox, reach);
}

// Within reach as segments, a half still finds nothing when each of the four points it traces (the
// mover's start points along their motion, the obstacle's end points along their motion relative
// to the mover) is beyond its motion and the proximity limit of the other segment.
inline bool HalfPointsApart(float proximity, const Detail::SegmentStep& m, const Detail::ReachBox& obstacleBox,
                            const Detail::ReachBox& obstacleA, const Detail::ReachBox& obstacleB,
                            const Detail::StepPath& relativeA, const Detail::StepPath& relativeB)
{
    // Each point is grown by the larger of its own span and the proximity limit, and all four must
    // be apart for the half to be skipped.
    return Detail::BoxesApart(m.pointA0, obstacleBox, std::max(m.pathA.span, proximity)) &&
           Detail::BoxesApart(m.pointB0, obstacleBox, std::max(m.pathB.span, proximity)) &&
           Detail::BoxesApart(obstacleB, m.box0, std::max(relativeB.span, proximity)) &&
           Detail::BoxesApart(obstacleA, m.box0, std::max(relativeA.span, proximity));
}

// The direction gates of a half out of reach.
inline void OpenHalfGate(PairSide& side, const Detail::SegmentStep& m, const Vector2D& nO, bool obstacleHasLength,
                         const Detail::StepPath& relativeA, const Detail::StepPath& relativeB)
{
    // A gate once open stays open for the side, so there is nothing more to test.
    if (side.gate)
        return;
    // Opens when the obstacle has length and either mover point's direction passes DirectGate, or
    // when the mover has length and either obstacle end moves, relative to the mover, toward the
    // side nO faces.
    if ((obstacleHasLength && (DirectGate(nO, m.n0, m.pathA.direction) || DirectGate(nO, m.n0, m.pathB.direction))) ||
        (m.long0 && (Math::DotProduct(nO, relativeB.direction) >= 0.0f ||
                     Math::DotProduct(nO, relativeA.direction) >= 0.0f)))
        side.gate = true;
}

// Sweeps the mover's two start points along their paths against the obstacle, then the obstacle's
// end points along their relative paths against the mover's start segment. Each sweep either
// records a proximity or edge contact at once or leaves a Sweep. The nearest Sweeps are then
// resolved into one entry of one or two points. Each proximity contact narrows side.threshold to
// its distance, so a later one must be as near or nearer.
void RunHalfTest(const HalfTest& h)
{
    PairSide& side = h.side;
    DynamicObject& mover = side.body;
    const Detail::SegmentStep& m = h.mover;
    const Vector2D& nM = m.n0;
    const bool obstacleHasLength = h.obstacleHasLength;
    const bool moverHasLength = m.long0;
    // Maps world point w by the mover's motion at time s, taken as an offset from the sub-step's
    // start position m0.
    const auto carry = [&](const Vector2D& w, float s) { return h.m0.Add(mover.MovePointByMotionAtTime(w.Subtract(h.m0), s)); };
    const float proximity = ProximityReach(side.threshold);
    // Unless the caller has already checked reach, a half out of reach does nothing more than try
    // its direction gate.
    if (!h.inReach && HalfApart(ProximityReach(side.threshold), m, h.obstacleBox, h.relativeA, h.relativeB))
    {
        OpenHalfGate(side, m, h.nO, obstacleHasLength, h.relativeA, h.relativeB);
        return;
    }
    const Math::LineSegment2D obstacle(h.oa, h.ob);
    const Math::LineSegment2D moverStart(m.a0, m.b0);
    const auto record = [&](bool edge, float x, const Vector2D* points, const Vector2D* normals, int count,
                            float penetration) {
        Detail::RecordSegmentContact(side, edge, x, points, normals, count, penetration, h.otherUserId, h.ownUserId);
    };
    const auto recordOne = [&](bool edge, float x, const Vector2D& point, const Vector2D& normal, float penetration) {
        record(edge, x, &point, &normal, 1, penetration);
    };
    // A single point out of reach of the other segment (beyond its motion and the proximity limit)
    // gives nothing but its gate.
    const auto pointApart = [&](const Detail::ReachBox& point, const Detail::ReachBox& box, float span) {
        return Detail::BoxesApart(point, box, std::max(span, proximity));
    };

    // The mover's own end points sweeping against the obstacle.
    Sweep a;
    Sweep b;
    const auto direct = [&](const Vector2D& start, const Detail::ReachBox& startBox, const Vector2D& end,
                            const Detail::StepPath& path, const Vector2D& frameEnd, const Vector2D& edgeEnd,
                            Sweep& sweep) {
        // A zero-length obstacle gives the ray nothing to cross.
        if (!obstacleHasLength)
            return;
        const Vector2D& v = path.direction;
        const float length = path.length;
        // A point moving outside the gate neither sweeps nor opens the gate.
        if (!DirectGate(h.nO, nM, v))
            return;
        if (side.gate == false)
            side.gate = true;
        // The gate is already open at this point, so a point out of reach still leaves the gate
        // open even though it finds no contact.
        if (pointApart(startBox, h.obstacleBox, path.span))
            return;
        // Starting as parallel sends a point too short to move straight to the proximity branch
        // below.
        Math::ClassifyResult code = Math::ClassifyParallel;
        Vector2D hit;
        // A point that does not move makes no sweep: the proximity test decides.
        if (length >= kSmallestLength)
            RayHits(obstacle, start, v, hit, &code);
        if (code == Math::ClassifyIntersecting)
        {
            const float distance = hit.Subtract(start).Length();
            // A hit counts only within the path's length: a hit 3 away on a path of 2.5 is
            // ignored.
            if (length >= distance)
            {
                side.contact = true;
                sweep = {true, distance, length, hit};
            }
        }
        else if (code == Math::ClassifyOverlapping)
        {
            // On an overlap, the dot product is negative only when start lies between oa and ob.
            // That gives an edge entry at the point's sub-step end, with depth along nO from
            // edgeEnd to frameEnd.
            if (Math::DotProduct(h.oa.Subtract(start), h.ob.Subtract(start)) < 0.0f)
                recordOne(true, 1.0f, end, h.nO, -Math::DotProduct(h.nO, frameEnd.Subtract(edgeEnd)));
        }
        else
        {
            Vector2D foot;
            // Neither crossing nor overlapping: the foot of start along nO on the obstacle gives a
            // time-0 proximity contact if it is within the threshold.
            if (RayHits(obstacle, start, h.nO, foot))
            {
                const float distance = start.Subtract(foot).Length();
                if (side.threshold >= distance)
                {
                    side.threshold = distance;
                    recordOne(false, 0.0f, foot, h.nO, -Math::DotProduct(h.nO, frameEnd.Subtract(foot)));
                }
            }
        }
    };
    // Start point A pairs with the obstacle end oa, and B with ob, for the overlap depth.
    direct(m.a0, m.pointA0, m.a1, m.pathA, m.aEnd, h.oa, a);
    direct(m.b0, m.pointB0, m.b1, m.pathB, m.bEnd, h.ob, b);

    // The obstacle's end points moving relative to the mover, against its start segment: ob only
    // when A is clear, oa only when B is clear.
    Sweep r;
    Sweep s;
    const auto relative = [&](const Vector2D& point, const Detail::ReachBox& pointBox, const Detail::StepPath& path,
                              const Vector2D& partnerEnd, bool positiveSide, Sweep& sweep) {
        // The mover's start segment must have length to be swept against.
        if (!moverHasLength)
            return;
        const Vector2D& v = path.direction;
        const float length = path.length;
        const float along = Math::DotProduct(nM, v);
        const float facing = Math::DotProduct(h.nO, v);
        // Out of reach, an end point only opens the gate, and only when it moves toward nO's side.
        if (pointApart(pointBox, m.box0, path.span))
        {
            if (facing >= 0.0f)
                side.gate = true;
            return;
        }
        // The sweep needs motion toward nO's side and not along the mover's normal.
        if (facing >= 0.0f && along <= 0.0f)
        {
            side.gate = true;
            Vector2D hit;
            if (length >= kSmallestLength && RayHits(moverStart, point, v, hit) &&
                length >= hit.Subtract(point).Length())
            {
                side.contact = true;
                // A facing of exactly 1 or -1 is recorded at once as an edge entry, placed at the
                // hit carried to time f, with normal -nM. Any other facing is kept as a Sweep for
                // resolution.
                if (facing == 1.0f || facing == -1.0f)
                    recordOne(true, 1.0f, carry(hit, h.f), -nM,
                              Math::DotProduct(nM, carry(hit, h.sEnd).Subtract(point)));
                else
                    sweep = {true, hit.Subtract(point).Length(), length, hit};
            }
        }
        // A pending sweep, or motion against nO, ends the run; otherwise the end point gets the
        // proximity test.
        if (sweep.set || !(facing >= 0.0f))
            return;
        side.gate = true;
        const Vector2D w = partnerEnd.Subtract(point);
        // cross is the 2D cross product of nO and w, and its sign picks which side of the line
        // through point the partner start lies on. Example: nO (0,1), w (2,0) gives -2, which
        // passes only for oa, whose positiveSide is false.
        const float cross = h.nO.x * w.y - w.x * h.nO.y;
        Vector2D foot;
        // The foot is cast from the obstacle end along nM onto the mover's start segment.
        if ((positiveSide ? cross > 0.0f : cross < 0.0f) && RayHits(moverStart, point, nM, foot))
        {
            const float distance = foot.Subtract(point).Length();
            if (side.threshold >= distance)
            {
                side.threshold = distance;
                recordOne(false, 0.0f, point, -nM, Math::DotProduct(nM, carry(foot, h.sEnd).Subtract(point)));
            }
        }
    };
    // ob is traced only when start point A made no sweep, and oa only when B made none.
    if (!a.set)
        relative(h.ob, h.obstacleB, h.relativeB, m.b0, true, s);
    if (!b.set)
        relative(h.oa, h.obstacleA, h.relativeA, m.a0, false, r);

    // Resolution in the order A, B, R, S.
    const auto ownDepth = [&](const Vector2D& frameEnd, const Vector2D& hit) {
        return -Math::DotProduct(h.nO, frameEnd.Subtract(hit));
    };
    // Both points share nO and the lead sweep's time.
    const auto twoPoints = [&](const Sweep& lead, const Vector2D& first, const Vector2D& second, float penetration) {
        const Vector2D points[2] = {first, second};
        const Vector2D normals[2] = {h.nO, h.nO};
        record(false, lead.distance / lead.length, points, normals, 2, penetration);
    };
    const auto aAlone = [&] { recordOne(false, a.distance / a.length, a.hit, h.nO, ownDepth(m.aEnd, a.hit)); };
    const auto bAlone = [&] { recordOne(false, b.distance / b.length, b.hit, h.nO, ownDepth(m.bEnd, b.hit)); };
    const auto rAlone = [&] {
        recordOne(false, r.distance / r.length, h.oa, -nM, Math::DotProduct(nM, carry(r.hit, h.sEnd).Subtract(h.oa)));
    };
    const auto sAlone = [&] {
        recordOne(false, s.distance / s.length, h.ob, -nM, Math::DotProduct(nM, carry(s.hit, h.sEnd).Subtract(h.ob)));
    };
    // Distances within 0.0005 count as one moment, so 1.0002 and 1.0006 give one two-point entry.
    const auto near = [](const Sweep& x, const Sweep& y) { return Math::IsNearlyEqual(x.distance, y.distance, 0.0005f); };
    // Sweeps are resolved by priority: A with B, A with R, A alone, B with S, B alone, R with S, R
    // alone, S alone. Within a pair, the nearer one is recorded alone unless the two are near each
    // other.
    if (a.set && b.set)
    {
        if (near(a, b))
            twoPoints(a, a.hit, b.hit, ownDepth(m.aEnd, a.hit));
        else if (b.distance > a.distance)
            aAlone();
        else
            bAlone();
    }
    else if (a.set && r.set)
    {
        if (near(a, r))
            twoPoints(a, a.hit, h.oa, ownDepth(m.aEnd, a.hit));
        else if (r.distance > a.distance)
            aAlone();
        else
            rAlone();
    }
    else if (a.set)
        aAlone();
    else if (b.set && s.set)
    {
        if (near(b, s))
            twoPoints(b, b.hit, h.ob, ownDepth(m.bEnd, b.hit));
        else if (s.distance > b.distance)
            bAlone();
        else
            sAlone();
    }
    else if (b.set)
        bAlone();
    else if (r.set && s.set)
    {
        // Both obstacle ends make one entry at r's time, with normals nO and depth taken from r's
        // carried hit.
        if (near(r, s))
            twoPoints(r, h.oa, h.ob, -Math::DotProduct(h.nO, carry(r.hit, h.sEnd).Subtract(h.oa)));
        else if (s.distance > r.distance)
            rAlone();
        else
            sAlone();
    }
    else if (r.set)
        rAlone();
    else if (s.set)
        sAlone();
}

// Segments the walk may use: the frame's list, with definitions and working entries to match.
std::size_t UsableSegments(const DynamicObject& body)
{
    // Without a current frame there are no usable segments.
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    // The count is the shortest of the four lists, so every index below it is valid in each list.
    std::size_t count = std::min({frame->lineSegments.size(), body.lineSegmentDefinitions.size(),
                                  body.oldLineSegments.size(), body.lineSegmentsAtTime.size()});
    // The walk stops at the first missing definition; segments after it are not used.
    for (std::size_t j = 0; j < count; ++j)
        if (!body.lineSegmentDefinitions[j])
            return j;
    return count;
}

std::uint32_t SegmentUserId(const DynamicObject& body, std::size_t j)
{
    // Relies on the caller keeping j below UsableSegments, which also guarantees a current frame.
    return body.GetCurrentCollisionFrame()->lineSegments[j]->GetUserIdValue();
}

} // namespace

namespace Detail
{

// Both bodies move. For each pair of own segment j and partner segment l, the own half sweeps self
// against the partner's start segment, and the partner half sweeps the partner against self's end
// segment. Relative paths are finished only for pairs found within reach, and out-of-reach gates
// are worked out only after some entry was written.
void SweepBothSegmentPairs(DynamicObject& self, BodySteps& mine, DynamicObject& partner, BodySteps& theirs,
                           float f, float stepIndex, float& ownTime, float& partnerTime, std::int32_t steps,
                           bool& ownContact, bool& partnerContact)
{
    PairSide own(self, ownTime, ownContact);
    PairSide other(partner, partnerTime, partnerContact);
    // Example: steps 4, stepIndex 2, f 0.25 gives (4 - 2 + 1) * 0.25 = 0.75.
    const float sEnd = (static_cast<float>(steps) - stepIndex + 1.0f) * f;
    self.positionAtTime = mine.endPosition;
    partner.positionAtTime = theirs.endPosition;
    const Vector2D x0 = mine.startPosition;
    const Vector2D y0 = theirs.startPosition;

    const std::size_t ownCount = mine.usableSegments;
    const std::size_t partnerCount = theirs.usableSegments;
    // The partner's end segments are filled in only when self has segments to pair them with.
    if (ownCount > 0)
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const SegmentStep& p = theirs.segments[l];
            partner.lineSegmentsAtTime[l] = Math::LineSegment2D(p.a1, p.b1);
        }
    // Most pairs of segments are out of reach: they find nothing, and their direction gates are read
    // only when closing after an entry, so they are worked out then, if at all. The partner's halves
    // run for the pairs before self's first contact (in the order of the walk).
    const auto ownApart = [&](const SegmentStep& s, const SegmentStep& p) {
        const float proximity = ProximityReach(own.threshold);
        return HalfApart(proximity, s, p.box0, p.startRelativeA, p.startRelativeB) ||
               HalfPointsApart(proximity, s, p.box0, p.pointA0, p.pointB0, p.startRelativeA, p.startRelativeB);
    };
    const auto partnerApart = [&](const SegmentStep& s, const SegmentStep& p) {
        const float proximity = ProximityReach(other.threshold);
        return HalfApart(proximity, p, s.box1, s.endRelativeA, s.endRelativeB) ||
               HalfPointsApart(proximity, p, s.box1, s.pointA1, s.pointB1, s.endRelativeA, s.endRelativeB);
    };
    const std::size_t pairCount = ownCount * partnerCount;
    // Stays at pairCount when every partner half ran. Otherwise it holds the first pair index at
    // which self had contact.
    std::size_t partnerHalvesRun = pairCount;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        SegmentStep& s = mine.segments[j];
        self.lineSegmentsAtTime[j] = Math::LineSegment2D(s.a1, s.b1);
        const std::uint32_t ownUser = SegmentUserId(self, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            SegmentStep& p = theirs.segments[l];
            if (!ownApart(s, p))
            {
                FinishStartRelative(p);
                FinishPaths(s);
                // inReach is passed as true because ownApart has just failed.
                RunHalfTest({own, s, p.a0, p.b0, p.n0, p.long0, p.box0, p.pointA0, p.pointB0, p.startRelativeA, p.startRelativeB, x0, f, sEnd,
                             SegmentUserId(partner, l), ownUser, true});
            }
            // Once self has contact, the partner half is skipped for this pair and all later ones.
            // Example: partnerCount 3 and contact at j 1, l 2 gives 5, so only pairs 0 to 4 ran
            // partner halves.
            if (ownContact)
            {
                if (partnerHalvesRun == pairCount)
                    partnerHalvesRun = j * partnerCount + l;
                continue;
            }
            if (!partnerApart(s, p))
            {
                FinishEndRelative(s);
                FinishPaths(p);
                RunHalfTest({other, p, s.a1, s.b1, s.end.n, s.end.usable, s.box1, s.pointA1, s.pointB1, s.endRelativeA, s.endRelativeB, y0, f,
                             sEnd, ownUser, SegmentUserId(partner, l), true});
            }
        }
    }
    // k walks every pair, row by row: k / partnerCount picks the own segment and k % partnerCount
    // the partner's.
    if (own.wroteSegment || other.wroteSegment)
        for (std::size_t k = 0; k < pairCount; ++k)
        {
            SegmentStep& s = mine.segments[k / partnerCount];
            SegmentStep& p = theirs.segments[k % partnerCount];
            // Only a pair found apart gets its gate worked out here. A pair in reach set its gate
            // during its half test.
            if (!own.gate && ownApart(s, p))
            {
                FinishStartRelative(p);
                FinishPaths(s);
                OpenHalfGate(own, s, p.n0, p.long0, p.startRelativeA, p.startRelativeB);
            }
            // A partner gate is worked out only for pairs whose partner half the walk reached.
            if (k < partnerHalvesRun && !other.gate && partnerApart(s, p))
            {
                FinishEndRelative(s);
                FinishPaths(p);
                OpenHalfGate(other, p, s.end.n, s.end.usable, s.endRelativeA, s.endRelativeB);
            }
        }

    // Each side closes the entry it wrote; a side without one receives the mirror of the other's, and
    // when its half never passed a direction gate, also the time 1.0 and the contact flag.
    CloseBothMovedEntries(
        own, other, own.wroteSegment, other.wroteSegment, MirrorSegmentEntry, MirrorSegmentEntry,
        [](DGEO_C& r) { r.AdvanceLineSegmentsNumber(); }, [](DGEO_C& r) { r.AdvanceLineSegmentsNumber(); });
}

} // namespace Detail

// Fills working buffers 0 and 1 with both bodies' steps before either relative motion, since each
// relative motion reads the other body's steps. A null partner changes nothing, and the unnamed
// byte parameter is not read.
void DynamicObject::SweepBothLineSegmentLineSegment(DynamicObject* partner, std::uint8_t, float stepFraction,
                                                    float stepIndex, float& ownTime, float& partnerTime,
                                                    std::int32_t steps, bool& ownContact, bool& partnerContact)
{
    if (!partner)
        return;
    Detail::BodySteps& mine = Detail::WorkingSteps(0);
    Detail::BodySteps& theirs = Detail::WorkingSteps(1);
    Detail::PrepareSteps(*this, mine, stepFraction, stepIndex, false);
    Detail::PrepareSteps(*partner, theirs, stepFraction, stepIndex, false);
    Detail::PrepareRelative(theirs, *this, mine, stepFraction, true);
    Detail::PrepareRelative(mine, *partner, theirs, stepFraction, false);
    Detail::SweepBothSegmentPairs(*this, mine, *partner, theirs, stepFraction, stepIndex, ownTime, partnerTime, steps,
                                  ownContact, partnerContact);
}

// Only self moves: the partner's old segments stand still for the whole step. Returns whether this
// call found a contact; ownTime is narrowed through the side as in the swept test.
bool DynamicObject::SweepOneLineSegmentLineSegment(DynamicObject* partner, std::uint8_t, float stepFraction,
                                                   float stepIndex, float& ownTime)
{
    bool contact = false;
    if (!partner)
        return false;
    PairSide own(*this, ownTime, contact);
    const float f = stepFraction;
    // Uses self's stepCount member where the swept test takes steps as a parameter.
    const float sEnd = (static_cast<float>(stepCount) - stepIndex + 1.0f) * f;
    Detail::BodySteps& mine = Detail::WorkingSteps(0);
    Detail::PrepareSteps(*this, mine, f, stepIndex, false);
    positionAtTime = mine.endPosition;
    const Vector2D x0 = mine.startPosition;
    const Vector2D x1 = positionAtTime;

    const std::size_t ownCount = UsableSegments(*this);
    const CollisionFrame* partnerFrame = partner->GetCurrentCollisionFrame();
    // The partner count is the shorter of its frame's list and its old segments.
    const std::size_t partnerCount =
        partnerFrame ? std::min(partnerFrame->lineSegments.size(), partner->oldLineSegments.size()) : 0;
    // The still partner's segments, the same for every own segment.
    struct Standing
    {
        Vector2D normal;
        bool hasLength;
        Detail::ReachBox box;
        Detail::ReachBox pointA;
        Detail::ReachBox pointB;
        Detail::StepPath relativeA;
        Detail::StepPath relativeB;
    };
    // Each still segment's normal, boxes and relative paths are worked out once here, not once for
    // each own segment, and only when there are own segments.
    HeapVector<Standing> standing(ownCount > 0 ? partnerCount : 0);
    for (std::size_t l = 0; l < standing.size(); ++l)
    {
        const Math::LineSegment2D& segment = partner->oldLineSegments[l];
        PointBox box(segment.pointA);
        box.Add(segment.pointB);
        // hasLength means the segment is at least kSmallestLength long.
        standing[l] = {NormalOf(segment.pointA, segment.pointB),
                       segment.pointB.Subtract(segment.pointA).Length() >= kSmallestLength, Detail::ReachBox(box),
                       Detail::ReachBox(PointBox(segment.pointA)), Detail::ReachBox(PointBox(segment.pointB)),
                       Detail::PathOf(Detail::RelativeMotion(*this, x1, f, segment.pointA)),
                       Detail::PathOf(Detail::RelativeMotion(*this, x1, f, segment.pointB))};
    }
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        Detail::SegmentStep& s = mine.segments[j];
        // With no reach prefilter here, every own segment's paths are finished. inReach stays
        // false, so RunHalfTest makes its own reach check.
        Detail::FinishPaths(s);
        lineSegmentsAtTime[j] = Math::LineSegment2D(s.a1, s.b1);
        const std::uint32_t ownUser = SegmentUserId(*this, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const Math::LineSegment2D& segment = partner->oldLineSegments[l];
            const Standing& still = standing[l];
            RunHalfTest({own, s, segment.pointA, segment.pointB, still.normal, still.hasLength, still.box, still.pointA,
                         still.pointB,
                         still.relativeA, still.relativeB, x0, f, sEnd,
                         partnerFrame->lineSegments[l]->GetUserIdValue(), ownUser});
        }
    }
    // The open own entry is mirrored into the partner's record at its dgeoCount result, and both
    // records then advance. The partner's time and contact flag are not touched.
    if (own.wroteSegment)
    {
        DGEO_C& partnerRecord =
            partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
        Detail::MirrorSegmentEntry(own.record, partnerRecord);
        partnerRecord.AdvanceLineSegmentsNumber();
        own.record.AdvanceLineSegmentsNumber();
    }
    return contact;
}

} // namespace Collision2D
