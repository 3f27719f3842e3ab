// Circle pairs between two dynamic objects: each circle swept along the straight path of its centre
// within the sub-step against the other body's circles held still.

#include "collision/Collision_ContactRecording.h"
#include "collision/Collision_PairContacts.h"
#include "math/Math_Line2D.h"
#include "math/Math_Scalar.h"

#include <algorithm>
#include <cmath>

namespace Collision2D
{

using Detail::IsFinite;
using Detail::kSmallestLength;
using Detail::PairSide;
using Math::Vector2D;

namespace Detail
{

// Keeps only the earliest contact time on the side: an earlier x empties the record and restarts
// it, an equal x adds a further entry, a later x is dropped. E.g. with time 1.0, x 0.4 sets time
// 0.4 and fills entry 0; a second call at 0.4 moves to entry 1; a call at 0.7 writes nothing.
// Non-finite input is ignored entirely.
void RecordCircleContact(PairSide& side, float x, const Vector2D& point, const Vector2D& normal, float penetration,
                         std::uint32_t otherUserId, std::uint32_t ownUserId, OwnShape ownShape)
{
    if (!std::isfinite(x) || !std::isfinite(penetration) || !IsFinite(point) || !IsFinite(normal))
        return;
    side.contact = true;
    DGEO_C& record = side.record;
    if (side.time > x)
    {
        side.time = x;
        record.currentCirclesNumber = 0;
        record.currentLineSegmentsNumber = 0;
    }
    else if (side.time == x)
    {
        // Only an entry this call wrote is closed before the next one.
        if (side.wroteCircle)
            record.AdvanceCirclesNumber();
    }
    else
        return;
    CIR_C& entry = record.circles[static_cast<std::size_t>(record.currentCirclesNumber)];
    entry.numberOfIntersectedPoints = 1;
    entry.contactPoint[0] = point;
    entry.normal[0] = normal;
    entry.penetrationDistance = penetration < 0.0f ? 0.0f : penetration;
    entry.userId = otherUserId;
    if (ownShape == OwnShape::Circle)
        entry.myCircleUserId[0] = static_cast<std::int32_t>(ownUserId);
    else
        entry.myLineSegmentUserId[0] = static_cast<std::int32_t>(ownUserId);
    side.wroteCircle = true;
}

// Copies the current entry of `from` into the current slot of `to` as the other body sees it: same
// points and depth, normals reversed and the two user ids exchanged. The point count is clamped to
// the record's capacity so a bad count cannot run past the arrays. Neither record's counter is
// advanced here.
void MirrorCircleEntry(const DGEO_C& from, DGEO_C& to)
{
    const CIR_C& source = from.circles[static_cast<std::size_t>(from.currentCirclesNumber)];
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
    target.myCircleUserId[0] = static_cast<std::int32_t>(source.userId);
}

} // namespace Detail

namespace
{

// One circle moving from `start` to `end` against a circle standing at `still`.
struct CircleSweep
{
    PairSide& side;
    Vector2D start;
    Vector2D end;
    float radius;
    Vector2D still;
    float stillRadius;
    Vector2D sweptReference;  // penetration reference of a sweep contact
    Vector2D overlapReference; // penetration reference of an overlap at the start
    float ownDefinitionRadius;
    std::uint32_t otherUserId;
    std::uint32_t ownUserId;
    // When set, a sweep that gets past the direction test marks the side's gate.
    bool setsGate;
};

void RunCircleSweep(const CircleSweep& c)
{
    // Apart by more than the travel and both radii the circles never meet; the direction gate is
    // worked out in full when it still matters.
    if (!c.setsGate || c.side.gate)
    {
        const float reach = Detail::SpanOf(c.end.Subtract(c.start)) + std::fabs(c.radius) + std::fabs(c.stillRadius);
        if (Detail::BoxesApart(Detail::PointBox(c.start), Detail::PointBox(c.still), reach))
            return;
    }
    Vector2D g = c.still.Subtract(c.start);
    const float dist = g.Length();
    g.Normalize();
    Vector2D l = c.end.Subtract(c.start);
    const float travel = l.Length();
    l.Normalize();
    // A centre that does not move makes no sweep and gives no contact in this sub-step.
    if (travel < kSmallestLength || Math::DotProduct(g, l) < 0.0f)
        return;
    // Reaching here means the centre moves and heads toward the still centre (non-negative dot
    // product); a circle moving away is skipped even if the two overlap at the start.
    if (c.setsGate)
        c.side.gate = true;
    Vector2D h;
    // h is the foot of the still centre on the path line: along is the distance from start to h on
    // the path, cross the closest approach of the two centres.
    const float along = c.start.ClosestPointOnLine2D(Math::Line2D(c.still, Vector2D(-l.y, l.x)), h);
    const float cross = c.still.Subtract(h).Length();
    const float reach = c.radius + c.stillRadius;
    if (cross > reach)
        return;
    // j steps back from h to where the centres are exactly reach apart. E.g. reach 2, cross 1.2
    // and along 5 give j = 1.6 and s = 3.4; with travel 4 the contact lies at time 0.85, with
    // travel 3 it lies beyond this sub-step and is dropped.
    const float j = Math::Sqrt(reach * reach - cross * cross);
    const float s = along - j;
    // n points from the still centre to the moving centre at contact, and the contact point sits
    // on the still circle's rim along it.
    Vector2D n = h.Subtract(l * j).Subtract(c.still);
    n.Normalize();
    const Vector2D point = c.still.Add(n * c.stillRadius);
    // How far the reference centre's rim point facing the still circle lies past the contact
    // point, measured along -n.
    const auto penetration = [&](const Vector2D& reference) {
        return Math::DotProduct(-n, reference.Subtract(n * c.ownDefinitionRadius).Subtract(point));
    };
    if (s >= 0.0f)
    {
        if (s > travel)
            return;
        c.side.contact = true;
        Detail::RecordCircleContact(c.side, s / travel, point, n, penetration(c.sweptReference), c.otherUserId,
                                    c.ownUserId);
        return;
    }
    // s below zero means the circles already meet at the start; this is recorded at time 0 only
    // when its depth is below the side's threshold, which then falls to it, so the shallowest
    // start overlap is kept. A NaN depth fails the test.
    const float depth = reach - dist;
    if (!(c.side.threshold > depth))
        return;
    c.side.threshold = depth;
    c.side.contact = true;
    Detail::RecordCircleContact(c.side, 0.0f, point, n, penetration(c.overlapReference), c.otherUserId, c.ownUserId);
}

// Counts the leading circles whose index is valid in all four lists and whose definition is
// present, so callers may dereference any index below the result; no frame gives 0.
std::size_t UsableCircles(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    std::size_t count = std::min({frame->circles.size(), body.circleDefinitions.size(), body.oldCircles.size(),
                                  body.circlesAtTime.size()});
    for (std::size_t j = 0; j < count; ++j)
        if (!body.circleDefinitions[j])
            return j;
    return count;
}

std::uint32_t CircleUserId(const DynamicObject& body, std::size_t j)
{
    return body.GetCurrentCollisionFrame()->circles[j]->GetUserIdValue();
}

} // namespace

namespace Detail
{

void SweepBothCirclePairs(DynamicObject& self, const BodySteps& ownSteps, DynamicObject& partner, const BodySteps& partnerSteps,
                          float& ownTime, float& partnerTime, bool& ownContact, bool& partnerContact)
{
    PairSide own(self, ownTime, ownContact);
    PairSide other(partner, partnerTime, partnerContact);
    const std::size_t ownCount = ownSteps.circles.size();
    const std::size_t partnerCount = partnerSteps.circles.size();
    if (ownCount > 0)
        for (std::size_t l = 0; l < partnerCount; ++l)
            partner.circlesAtTime[l].center = partnerSteps.circles[l].end;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const Math::Circle2D& definition = *self.circleDefinitions[j];
        const CircleStep& mine = ownSteps.circles[j];
        self.circlesAtTime[j].center = mine.end;
        const float rEnd = self.circlesAtTime[j].radius;
        const std::uint32_t ownUser = CircleUserId(self, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const Math::Circle2D& theirs = *partner.circleDefinitions[l];
            const CircleStep& step = partnerSteps.circles[l];
            const std::uint32_t partnerUser = CircleUserId(partner, l);
            // Each own circle moves against the partner circle held at its start; the reverse
            // sweep holds the own circle at its end, with its radius at that time, and is skipped
            // for the remaining pairs once the own side has a contact.
            RunCircleSweep({own, mine.start, mine.end, definition.radius, step.start, theirs.radius, mine.placedStart,
                            self.oldCircles[j].center, definition.radius, partnerUser, ownUser, true});
            if (!ownContact)
                RunCircleSweep({other, step.start, step.end, theirs.radius, mine.end, rEnd, step.end,
                                partner.oldCircles[l].center, theirs.radius, ownUser, partnerUser, true});
        }
    }

    // As for the segment pairs: each side closes the entry it wrote, a side without one receives the
    // mirror of the other's (and time 1.0 with the flag when its sweeps were never gated through).
    CloseBothMovedEntries(
        own, other, own.wroteCircle, other.wroteCircle, MirrorCircleEntry, MirrorCircleEntry,
        [](DGEO_C& r) { r.AdvanceCirclesNumber(); }, [](DGEO_C& r) { r.AdvanceCirclesNumber(); });
}

} // namespace Detail

void DynamicObject::SweepBothCircleCircle(DynamicObject* partner, std::uint8_t, float stepFraction, float stepIndex,
                                          float& ownTime, float& partnerTime, bool& ownContact, bool& partnerContact)
{
    if (!partner)
        return;
    // Slots 0 and 1 keep the two bodies' prepared steps apart; both are filled before any sweep
    // reads them.
    Detail::BodySteps& mine = Detail::WorkingSteps(0);
    Detail::BodySteps& theirs = Detail::WorkingSteps(1);
    Detail::PrepareSteps(*this, mine, stepFraction, stepIndex, false);
    Detail::PrepareSteps(*partner, theirs, stepFraction, stepIndex, false);
    Detail::SweepBothCirclePairs(*this, mine, *partner, theirs, ownTime, partnerTime, ownContact, partnerContact);
}

// The partner stays at its stored old circles throughout and only this body moves; setsGate is
// false, so the box test always runs first.
bool DynamicObject::SweepOneCircleCircle(DynamicObject* partner, std::uint8_t, float stepFraction, float stepIndex,
                                         float& ownTime)
{
    bool contact = false;
    if (!partner)
        return false;
    PairSide own(*this, ownTime, contact);
    const float f = stepFraction;
    // Sub-step k of width f covers times (k-1)f to kf; e.g. f 0.25 and index 2 give 0.25 to 0.5.
    const float t0 = (stepIndex - 1.0f) * f;
    const float t1 = f * stepIndex;
    const bool firstStep = stepIndex == 1.0f;
    const std::size_t ownCount = UsableCircles(*this);
    const CollisionFrame* partnerFrame = partner->GetCurrentCollisionFrame();
    const std::size_t partnerCount =
        partnerFrame ? std::min(partnerFrame->circles.size(), partner->oldCircles.size()) : 0;
    for (std::size_t j = 0; j < ownCount; ++j)
    {
        const Math::Circle2D& definition = *circleDefinitions[j];
        // On the first sub-step the path starts from the stored old circle, radius included,
        // instead of the transform at t0.
        const Vector2D u = firstStep ? oldCircles[j].center : TransformPointAtTime(definition.center, t0);
        const float radius = firstStep ? oldCircles[j].radius : definition.radius;
        const Vector2D u1 = TransformPointAtTime(definition.center, t1);
        circlesAtTime[j].center = u1;
        const std::uint32_t ownUser = CircleUserId(*this, j);
        for (std::size_t l = 0; l < partnerCount; ++l)
        {
            const Math::Circle2D& standing = partner->oldCircles[l];
            RunCircleSweep({own, u, u1, radius, standing.center, standing.radius,
                            TransformPointAtTime(definition.center, 1.0f), oldCircles[j].center, definition.radius,
                            partnerFrame->circles[l]->GetUserIdValue(), ownUser, false});
        }
    }
    // An entry this call wrote is copied, mirrored, into the partner's current result record, and
    // both counters advance so the next call writes fresh slots.
    if (own.wroteCircle)
    {
        DGEO_C& partnerRecord =
            partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
        Detail::MirrorCircleEntry(own.record, partnerRecord);
        partnerRecord.AdvanceCirclesNumber();
        own.record.AdvanceCirclesNumber();
    }
    return contact;
}

} // namespace Collision2D
