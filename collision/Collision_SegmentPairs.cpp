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
using Detail::Normalized;
using Detail::PairSide;
using Detail::PointBox;
using Detail::ProximityReach;
using Detail::SpanOf;
using Math::Vector2D;

namespace Detail
{

void RecordSegmentContact(PairSide& side, bool edge, float x, const Vector2D* points, const Vector2D* normals,
                          int count, float penetration, std::uint32_t otherUserId, std::uint32_t ownUserId,
                          OwnShape ownShape)
{
    if (!std::isfinite(x) || !std::isfinite(penetration))
        return;
    for (int i = 0; i < count; ++i)
        if (!IsFinite(points[i]) || !IsFinite(normals[i]))
            return;
    side.contact = true;
    DGEO_C& record = side.record;
    const float at = edge ? 1.0f : x;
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
    LNS_C& entry = record.lineSegments[static_cast<std::size_t>(record.currentLineSegmentsNumber)];
    entry.numberOfIntersectedPoints = count;
    for (int i = 0; i < count; ++i)
    {
        entry.contactPoint[i] = points[i];
        entry.normal[i] = normals[i];
    }
    entry.penetrationDistance = penetration < 0.0f ? 0.0f : penetration;
    entry.userId = otherUserId;
    if (ownShape == OwnShape::LineSegment)
        entry.myLineSegmentUserId[0] = static_cast<std::int32_t>(ownUserId);
    else
        entry.myCircleUserId[0] = static_cast<std::int32_t>(ownUserId);
    side.wroteSegment = true;
}

void MirrorSegmentEntry(const DGEO_C& from, DGEO_C& to)
{
    const LNS_C& source = from.lineSegments[static_cast<std::size_t>(from.currentLineSegmentsNumber)];
    LNS_C& target = to.lineSegments[static_cast<std::size_t>(to.currentLineSegmentsNumber)];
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

// The roles of one run of the half-test.
struct HalfTest
{
    PairSide& side;
    Vector2D ma0, mb0, ma1, mb1, maEnd, mbEnd;
    Vector2D nM;             // normal of the mover's start segment ma0 -> mb0
    Vector2D oa, ob, nO;     // the obstacle segment and its normal
    Vector2D m0, m1;         // the mover's positions at the sub-step's start and end
    float f;
    float sEnd;              // the rest of the frame after the sub-step's start
    std::uint32_t otherUserId;
    std::uint32_t ownUserId;
};

struct Sweep
{
    bool set = false;
    float distance = 0.0f;
    float length = 0.0f;
    Vector2D hit;
};

bool RayHits(const Math::LineSegment2D& segment, const Vector2D& origin, const Vector2D& direction, Vector2D& point,
             Math::ClassifyResult* code = nullptr)
{
    Math::LineSegment2D overlap;
    const Math::ClassifyResult result = segment.IntersectRay(Math::Ray2D(origin, direction), point, overlap);
    if (code)
        *code = result;
    return result == Math::ClassifyIntersecting;
}

void RunHalfTest(const HalfTest& h)
{
    PairSide& side = h.side;
    DynamicObject& mover = side.body;
    const Math::LineSegment2D obstacle(h.oa, h.ob);
    const Math::LineSegment2D moverStart(h.ma0, h.mb0);
    const bool obstacleHasLength = h.ob.Subtract(h.oa).Length() >= kSmallestLength;
    const bool moverHasLength = h.mb0.Subtract(h.ma0).Length() >= kSmallestLength;
    const auto carry = [&](const Vector2D& w, float s) { return h.m0.Add(mover.MovePointByMotionAtTime(w.Subtract(h.m0), s)); };
    const auto rel = [&](const Vector2D& w) {
        const Vector2D local = w.Subtract(h.m1);
        return mover.MovePointBackByMotionAtTime(local, h.f).Subtract(local);
    };
    // Out of reach of each other (every contact needs a start point of one segment within a motion
    // or the proximity limit of the other) the half finds nothing; only its direction gates open.
    {
        const Vector2D va = rel(h.oa);
        const Vector2D vb = rel(h.ob);
        const float reach = std::max({ProximityReach(side.threshold), SpanOf(h.ma1.Subtract(h.ma0)),
                                      SpanOf(h.mb1.Subtract(h.mb0)), SpanOf(va), SpanOf(vb)});
        PointBox moverBox(h.ma0);
        moverBox.Add(h.mb0);
        PointBox obstacleBox(h.oa);
        obstacleBox.Add(h.ob);
        if (Detail::BoxesApart(moverBox, obstacleBox, reach))
        {
            if (side.gate)
                return;
            const auto directGate = [&](const Vector2D& start, const Vector2D& end) {
                Vector2D v = end.Subtract(start);
                v.Normalize();
                return Math::DotProduct(h.nO, v) <= 0.0f && Math::DotProduct(h.nM, v) >= 0.0f;
            };
            const auto relativeGate = [&](Vector2D v) {
                v.Normalize();
                return Math::DotProduct(h.nO, v) >= 0.0f;
            };
            if ((obstacleHasLength && (directGate(h.ma0, h.ma1) || directGate(h.mb0, h.mb1))) ||
                (moverHasLength && (relativeGate(vb) || relativeGate(va))))
                side.gate = true;
            return;
        }
    }
    const auto record = [&](bool edge, float x, const Vector2D* points, const Vector2D* normals, int count,
                            float penetration) {
        Detail::RecordSegmentContact(side, edge, x, points, normals, count, penetration, h.otherUserId, h.ownUserId);
    };
    const auto recordOne = [&](bool edge, float x, const Vector2D& point, const Vector2D& normal, float penetration) {
        record(edge, x, &point, &normal, 1, penetration);
    };

    // The mover's own end points sweeping against the obstacle.
    Sweep a;
    Sweep b;
    const auto direct = [&](const Vector2D& start, const Vector2D& end, const Vector2D& frameEnd,
                            const Vector2D& edgeEnd, Sweep& sweep) {
        if (!obstacleHasLength)
            return;
        Vector2D v = end.Subtract(start);
        const float length = v.Length();
        v.Normalize();
        if (!(Math::DotProduct(h.nO, v) <= 0.0f && Math::DotProduct(h.nM, v) >= 0.0f))
            return;
        if (side.gate == false)
            side.gate = true;
        Math::ClassifyResult code = Math::ClassifyParallel;
        Vector2D hit;
        // A point that does not move makes no sweep: the proximity test decides.
        if (length >= kSmallestLength)
            RayHits(obstacle, start, v, hit, &code);
        if (code == Math::ClassifyIntersecting)
        {
            const float distance = hit.Subtract(start).Length();
            if (length >= distance)
            {
                side.contact = true;
                sweep = {true, distance, length, hit};
            }
        }
        else if (code == Math::ClassifyOverlapping)
        {
            if (Math::DotProduct(h.oa.Subtract(start), h.ob.Subtract(start)) < 0.0f)
                recordOne(true, 1.0f, end, h.nO, -Math::DotProduct(h.nO, frameEnd.Subtract(edgeEnd)));
        }
        else
        {
            Vector2D foot;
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
    direct(h.ma0, h.ma1, h.maEnd, h.oa, a);
    direct(h.mb0, h.mb1, h.mbEnd, h.ob, b);

    // The obstacle's end points moving relative to the mover, against its start segment: ob only
    // when A is clear, oa only when B is clear.
    Sweep r;
    Sweep s;
    const auto relative = [&](const Vector2D& point, const Vector2D& partnerEnd, bool positiveSide, Sweep& sweep) {
        if (!moverHasLength)
            return;
        Vector2D v = rel(point);
        const float length = v.Length();
        v.Normalize();
        const float along = Math::DotProduct(h.nM, v);
        const float facing = Math::DotProduct(h.nO, v);
        if (facing >= 0.0f && along <= 0.0f)
        {
            side.gate = true;
            Vector2D hit;
            if (length >= kSmallestLength && RayHits(moverStart, point, v, hit) &&
                length >= hit.Subtract(point).Length())
            {
                side.contact = true;
                if (facing == 1.0f || facing == -1.0f)
                    recordOne(true, 1.0f, carry(hit, h.f), -h.nM,
                              Math::DotProduct(h.nM, carry(hit, h.sEnd).Subtract(point)));
                else
                    sweep = {true, hit.Subtract(point).Length(), length, hit};
            }
        }
        if (sweep.set || !(facing >= 0.0f))
            return;
        side.gate = true;
        const Vector2D w = partnerEnd.Subtract(point);
        const float cross = h.nO.x * w.y - w.x * h.nO.y;
        Vector2D foot;
        if ((positiveSide ? cross > 0.0f : cross < 0.0f) && RayHits(moverStart, point, h.nM, foot))
        {
            const float distance = foot.Subtract(point).Length();
            if (side.threshold >= distance)
            {
                side.threshold = distance;
                recordOne(false, 0.0f, point, -h.nM, Math::DotProduct(h.nM, carry(foot, h.sEnd).Subtract(point)));
            }
        }
    };
    if (!a.set)
        relative(h.ob, h.mb0, true, s);
    if (!b.set)
        relative(h.oa, h.ma0, false, r);

    // Resolution in the order A, B, R, S.
    const auto ownDepth = [&](const Vector2D& frameEnd, const Vector2D& hit) {
        return -Math::DotProduct(h.nO, frameEnd.Subtract(hit));
    };
    const auto twoPoints = [&](const Sweep& lead, const Vector2D& first, const Vector2D& second, float penetration) {
        const Vector2D points[2] = {first, second};
        const Vector2D normals[2] = {h.nO, h.nO};
        record(false, lead.distance / lead.length, points, normals, 2, penetration);
    };
    const auto aAlone = [&] { recordOne(false, a.distance / a.length, a.hit, h.nO, ownDepth(h.maEnd, a.hit)); };
    const auto bAlone = [&] { recordOne(false, b.distance / b.length, b.hit, h.nO, ownDepth(h.mbEnd, b.hit)); };
    const auto rAlone = [&] {
        recordOne(false, r.distance / r.length, h.oa, -h.nM, Math::DotProduct(h.nM, carry(r.hit, h.sEnd).Subtract(h.oa)));
    };
    const auto sAlone = [&] {
        recordOne(false, s.distance / s.length, h.ob, -h.nM, Math::DotProduct(h.nM, carry(s.hit, h.sEnd).Subtract(h.ob)));
    };
    const auto near = [](const Sweep& x, const Sweep& y) { return Math::IsNearlyEqual(x.distance, y.distance, 0.0005f); };
    if (a.set && b.set)
    {
        if (near(a, b))
            twoPoints(a, a.hit, b.hit, ownDepth(h.maEnd, a.hit));
        else if (b.distance > a.distance)
            aAlone();
        else
            bAlone();
    }
    else if (a.set && r.set)
    {
        if (near(a, r))
            twoPoints(a, a.hit, h.oa, ownDepth(h.maEnd, a.hit));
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
            twoPoints(b, b.hit, h.ob, ownDepth(h.mbEnd, b.hit));
        else if (s.distance > b.distance)
            bAlone();
        else
            sAlone();
    }
    else if (b.set)
        bAlone();
    else if (r.set && s.set)
    {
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

Vector2D NormalOf(const Vector2D& from, const Vector2D& to)
{
    const Vector2D d = Normalized(to.Subtract(from));
    return Vector2D(-d.y, d.x);
}

// Start and end points of one segment of `body` in sub-step i, the end ones written to its
// segments at time t.
struct SegmentPose
{
    Vector2D a0, b0, a1, b1, aEnd, bEnd;
};

SegmentPose PoseOf(DynamicObject& body, std::size_t j, bool firstStep, float t0, float t1)
{
    const Math::LineSegment2D& definition = *body.lineSegmentDefinitions[j];
    SegmentPose pose;
    pose.a0 = firstStep ? body.oldLineSegments[j].pointA : body.TransformPointAtTime(definition.pointA, t0);
    pose.b0 = firstStep ? body.oldLineSegments[j].pointB : body.TransformPointAtTime(definition.pointB, t0);
    pose.a1 = body.TransformPointAtTime(definition.pointA, t1);
    pose.b1 = body.TransformPointAtTime(definition.pointB, t1);
    pose.aEnd = body.TransformPointAtTime(definition.pointA, 1.0f);
    pose.bEnd = body.TransformPointAtTime(definition.pointB, 1.0f);
    body.lineSegmentsAtTime[j] = Math::LineSegment2D(pose.a1, pose.b1);
    return pose;
}

// Segments the walk may use: the frame's list, with definitions and working entries to match.
std::size_t UsableSegments(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    std::size_t count = std::min({frame->lineSegments.size(), body.lineSegmentDefinitions.size(),
                                  body.oldLineSegments.size(), body.lineSegmentsAtTime.size()});
    for (std::size_t j = 0; j < count; ++j)
        if (!body.lineSegmentDefinitions[j])
            return j;
    return count;
}

std::uint32_t SegmentUserId(const DynamicObject& body, std::size_t j)
{
    return body.GetCurrentCollisionFrame()->lineSegments[j]->GetUserIdValue();
}

} // namespace

void DynamicObject::SweepBothLineSegmentLineSegment(DynamicObject* partner, std::uint8_t, float stepFraction,
                                                    float stepIndex, float& ownTime, float& partnerTime,
                                                    std::int32_t steps, bool& ownContact, bool& partnerContact)
{
    if (!partner)
        return;
    PairSide own(*this, ownTime, ownContact);
    PairSide other(*partner, partnerTime, partnerContact);
    const float f = stepFraction;
    const float t0 = (stepIndex - 1.0f) * f;
    const float t1 = f * stepIndex;
    const bool firstStep = stepIndex == 1.0f;
    const float sEnd = (static_cast<float>(steps) - stepIndex + 1.0f) * f;
    const Vector2D x0 = TransformPointAtTime(Vector2D(), t0);
    const Vector2D y0 = partner->TransformPointAtTime(Vector2D(), t0);
    positionAtTime = TransformPointAtTime(Vector2D(), t1);
    partner->positionAtTime = partner->TransformPointAtTime(Vector2D(), t1);
    const Vector2D x1 = positionAtTime;
    const Vector2D y1 = partner->positionAtTime;

    const std::size_t ownCount = UsableSegments(*this);
    const std::size_t partnerCount = UsableSegments(*partner);
    // The partner's poses are the same for every own segment: worked out once for small frames.
    constexpr std::size_t kKeptPoses = 16;
    SegmentPose partnerPoses[kKeptPoses];
    Vector2D partnerNormals[kKeptPoses];
    const bool keepPoses = partnerCount <= kKeptPoses;
    if (keepPoses && ownCount > 0)
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            partnerPoses[l] = PoseOf(*partner, l, firstStep, t0, t1);
            partnerNormals[l] = NormalOf(partnerPoses[l].a0, partnerPoses[l].b0);
        }
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const SegmentPose s = PoseOf(*this, j, firstStep, t0, t1);
        const Vector2D ns0 = NormalOf(s.a0, s.b0);
        const Vector2D ns1 = NormalOf(s.a1, s.b1);
        const std::uint32_t ownUser = SegmentUserId(*this, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const SegmentPose p = keepPoses ? partnerPoses[l] : PoseOf(*partner, l, firstStep, t0, t1);
            const Vector2D np0 = keepPoses ? partnerNormals[l] : NormalOf(p.a0, p.b0);
            const std::uint32_t partnerUser = SegmentUserId(*partner, l);
            RunHalfTest({own, s.a0, s.b0, s.a1, s.b1, s.aEnd, s.bEnd, ns0, p.a0, p.b0, np0, x0, x1, f, sEnd,
                         partnerUser, ownUser});
            if (!ownContact)
                RunHalfTest({other, p.a0, p.b0, p.a1, p.b1, p.aEnd, p.bEnd, np0, s.a1, s.b1, ns1, y0, y1, f, sEnd,
                             ownUser, partnerUser});
        }
    }

    // Each side closes the entry it wrote; a side without one receives the mirror of the other's, and
    // when its half never passed a direction gate, also the time 1.0 and the contact flag.
    CloseBothMovedEntries(
        own, other, own.wroteSegment, other.wroteSegment, Detail::MirrorSegmentEntry,
        Detail::MirrorSegmentEntry, [](DGEO_C& r) { r.AdvanceLineSegmentsNumber(); },
        [](DGEO_C& r) { r.AdvanceLineSegmentsNumber(); });
}

bool DynamicObject::SweepOneLineSegmentLineSegment(DynamicObject* partner, std::uint8_t, float stepFraction,
                                                   float stepIndex, float& ownTime)
{
    bool contact = false;
    if (!partner)
        return false;
    PairSide own(*this, ownTime, contact);
    const float f = stepFraction;
    const float t0 = (stepIndex - 1.0f) * f;
    const float t1 = f * stepIndex;
    const bool firstStep = stepIndex == 1.0f;
    const float sEnd = (static_cast<float>(stepCount) - stepIndex + 1.0f) * f;
    const Vector2D x0 = TransformPointAtTime(Vector2D(), t0);
    positionAtTime = TransformPointAtTime(Vector2D(), t1);
    const Vector2D x1 = positionAtTime;

    const std::size_t ownCount = UsableSegments(*this);
    const CollisionFrame* partnerFrame = partner->GetCurrentCollisionFrame();
    const std::size_t partnerCount =
        partnerFrame ? std::min(partnerFrame->lineSegments.size(), partner->oldLineSegments.size()) : 0;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const SegmentPose s = PoseOf(*this, j, firstStep, t0, t1);
        const Vector2D ns0 = NormalOf(s.a0, s.b0);
        const std::uint32_t ownUser = SegmentUserId(*this, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const Math::LineSegment2D& standing = partner->oldLineSegments[l];
            RunHalfTest({own, s.a0, s.b0, s.a1, s.b1, s.aEnd, s.bEnd, ns0, standing.pointA, standing.pointB,
                         NormalOf(standing.pointA, standing.pointB), x0, x1, f, sEnd,
                         partnerFrame->lineSegments[l]->GetUserIdValue(), ownUser});
        }
    }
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
