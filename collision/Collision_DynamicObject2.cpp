// The contact tests between two dynamic objects: the bounding-rectangle test, the pair dispatcher and
// the rest tests.

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_PairContacts.h"

#include <algorithm>

namespace Collision2D
{

// Checks whether the two bodies' bounding rectangles meet anywhere along the frame's motion. It
// sub-steps over the larger of the two step counts and places both rectangles at t = i / steps. At
// the first overlap it writes a mirrored BRECT_C record into each body's buffer. Example:
// stepCount 3 and partner stepCount 5 give steps = 5, so t = 0.2, 0.4, 0.6, 0.8 and 1.0, and at
// most one record per call.
void DynamicObject::CollideBoundingRectangles(DynamicObject* partner, std::uint8_t layerNumber)
{
    if (!partner)
        return;
    // Each rectangle follows its own body's pose at t = i / N (turned about the body, not the world
    // origin, and never carried past the body's end pose).
    const std::int32_t steps = stepCount > partner->stepCount ? stepCount : partner->stepCount;
    const float f = 1.0f / static_cast<float>(steps);
    // Seeds the at-time rectangles with the start-pose rectangles. Each sub-step without overlap
    // then replaces them, so after the loop they hold the last rectangles that did not overlap:
    // the end pose if there was no contact.
    boundingRectangleAtTime = oldBoundingRectangle;
    partner->boundingRectangleAtTime = partner->oldBoundingRectangle;
    for (std::int32_t i = 1; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) * f;
        // Transforming the local origin at fraction t gives the body's position at t, which the
        // rectangle is placed at and which is stored as the contact position.
        positionAtTime = TransformPointAtTime(Math::Vector2D(), t);
        partner->positionAtTime = partner->TransformPointAtTime(Math::Vector2D(), t);
        const float angle = oldOrientation + angleChange * t;
        const float partnerAngle = partner->oldOrientation + partner->angleChange * t;
        BeckRect own;
        BeckRect other;
        // FindTurn fills c and s for the angle. The same two variables are reused for the partner
        // because this body's rectangle is placed before they are overwritten.
        float c = 1.0f;
        float s = 0.0f;
        FindTurn(angle, c, s);
        TransformRectangle(boundingRectangle, own, positionAtTime.x, positionAtTime.y, angle, c, s);
        partner->FindTurn(partnerAngle, c, s);
        TransformRectangle(partner->boundingRectangle, other, partner->positionAtTime.x, partner->positionAtTime.y,
                           partnerAngle, c, s);
        BeckRect overlap;
        if (IntersectRectangles(own, other, overlap))
        {
            // Both records are written at each buffer's current count slot, and the counts advance
            // only after both are filled. Each record names the other body: its id encodes the
            // partner's slot offset by kDynamicObjectBase, the layer and the partner's zCollision,
            // together with the overlap rectangle and the recording body's own pose at that
            // sub-step.
            BRECT_C& mine = resultBuffers.boundingRectangleResults[static_cast<std::size_t>(
                resultBuffers.boundingRectangleCount)];
            mine.partnerOwner = partner->owner;
            mine.id = static_cast<std::int32_t>(EncodeCollisionId(partner->slotIndex + kDynamicObjectBase, layerNumber,
                                                                  partner->zCollision));
            mine.rectangleIntersection = overlap;
            mine.contactPosition = positionAtTime;
            mine.contactOrientation = angle;
            CollisionResultBuffers& partnerResults = partner->resultBuffers;
            BRECT_C& theirs =
                partnerResults.boundingRectangleResults[static_cast<std::size_t>(partnerResults.boundingRectangleCount)];
            theirs.partnerOwner = owner;
            theirs.id = static_cast<std::int32_t>(EncodeCollisionId(slotIndex + kDynamicObjectBase, layerNumber,
                                                                    zCollision));
            theirs.rectangleIntersection = overlap;
            theirs.contactPosition = partner->positionAtTime;
            theirs.contactOrientation = partnerAngle;
            resultBuffers.AdvanceBoundingRectangleCount();
            partnerResults.AdvanceBoundingRectangleCount();
            // Stops at the first overlapping sub-step, so the at-time rectangles are not updated
            // for it and still hold the previous sub-step's rectangles.
            return;
        }
        boundingRectangleAtTime = own;
        partner->boundingRectangleAtTime = other;
    }
}

// Chooses one contact search by motion. If both bodies moved, it runs joint sub-step sweeps
// through the Detail helpers. If only this body moved, it runs one-sided sweeps against the
// partner at rest. If this body did not move and updateOnIdle is set, it runs the rest tests. When
// a contact is found, both bodies' DGEO_C slots are completed with ids and owners and both counts
// advance.
void DynamicObject::CollideWithDynamicObject(DynamicObject* partner, std::uint8_t layerNumber)
{
    if (!partner)
        return;
    // References the next free DGEO_C slot of each buffer. The tests write shape entries into
    // these slots, but the counts advance only when a contact is reported, so a pair without
    // contact leaves the slot to be reused by the next pair.
    DGEO_C& mine = resultBuffers.dgeoResults[static_cast<std::size_t>(resultBuffers.dgeoCount)];
    DGEO_C& theirs =
        partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
    // poseAt records a body's pose at frame fraction tc, and oldPose its pose at the start of the
    // frame.
    const auto poseAt = [](DynamicObject& body, DGEO_C& record, float tc) {
        record.contactPosition = body.TransformPointAtTime(Math::Vector2D(), tc);
        record.contactOrientation = body.angleChange * tc + body.oldOrientation;
    };
    const auto oldPose = [](DynamicObject& body, DGEO_C& record) {
        record.contactPosition = body.oldPosition;
        record.contactOrientation = body.oldOrientation;
    };
    bool contact = false;
    bool restTested = false;
    if (moved && partner->moved)
    {
        const std::int32_t steps = stepCount > partner->stepCount ? stepCount : partner->stepCount;
        // Same step rule as the bounding-rectangle test: both bodies share one grid of sub-steps
        // of length f.
        const float f = 1.0f / static_cast<float>(steps);
        Detail::BodySteps& mySteps = Detail::WorkingSteps(0);
        Detail::BodySteps& theirSteps = Detail::WorkingSteps(1);
        for (std::int32_t i = 1; i <= steps && !contact; ++i)
        {
            const float index = static_cast<float>(i);
            // The per-sub-step times start at 2, outside the 0..1 range that the contact-time
            // formula below scales by f.
            float ownTime = 2.0f;
            float partnerTime = 2.0f;
            bool ownCollected = false;
            bool partnerCollected = false;
            bool ownFlag = false;
            bool partnerFlag = false;
            // Folds the flags raised by the last test into the collected results and clears them,
            // so each of the four tests starts with its flags cleared.
            const auto collect = [&] {
                ownCollected = ownCollected || ownFlag;
                partnerCollected = partnerCollected || partnerFlag;
                ownFlag = false;
                partnerFlag = false;
            };
            // Each body's shapes are placed once per sub-step for the four tests, the start poses
            // carried over from the previous sub-step's end poses.
            Detail::PrepareSteps(*this, mySteps, f, index, i > 1);
            Detail::PrepareSteps(*partner, theirSteps, f, index, i > 1);
            // The shapes are placed relative to the other body in both directions, then back,
            // before any sweep reads the working steps.
            Detail::PrepareRelative(theirSteps, *this, mySteps, f, true);
            Detail::PrepareRelative(mySteps, *partner, theirSteps, f, false);
            Detail::PrepareBack(mySteps, *partner, theirSteps, f);
            Detail::PrepareBack(theirSteps, *this, mySteps, f);
            Detail::SweepBothSegmentPairs(*this, mySteps, *partner, theirSteps, f, index, ownTime, partnerTime, steps,
                                          ownFlag, partnerFlag);
            collect();
            Detail::SweepBothSegmentCircles(*this, mySteps, *partner, theirSteps, f, index, ownTime, partnerTime, steps,
                                            ownFlag, partnerFlag);
            collect();
            // Arguments swapped so the partner's segments are swept against this body's circles,
            // with the times and flags swapped to match.
            Detail::SweepBothSegmentCircles(*partner, theirSteps, *this, mySteps, f, index, partnerTime, ownTime, steps,
                                            partnerFlag, ownFlag);
            collect();
            Detail::SweepBothCirclePairs(*this, mySteps, *partner, theirSteps, ownTime, partnerTime, ownFlag,
                                         partnerFlag);
            collect();
            if (ownCollected)
            {
                // Turns the in-step time into a frame fraction. Example: steps 4 gives f = 0.25,
                // and i = 3 with ownTime 0.5 gives tc = 2 × 0.25 + 0.125 = 0.625.
                const float tc = (index - 1.0f) * f + f * ownTime;
                poseAt(*this, mine, tc);
                // If only one side found a contact, the other body is posed at that same time; if
                // both did, each body is posed at its own time.
                if (!partnerCollected)
                    poseAt(*partner, theirs, tc);
            }
            if (partnerCollected)
            {
                const float tc = (index - 1.0f) * f + f * partnerTime;
                poseAt(*partner, theirs, tc);
                if (!ownCollected)
                    poseAt(*this, mine, tc);
            }
            // The loop ends after the first sub-step that finds any contact.
            contact = ownCollected || partnerCollected;
        }
    }
    else if (moved)
    {
        // Clamped to at least one so that f stays finite.
        const std::int32_t steps = stepCount < 1 ? 1 : stepCount;
        const float f = 1.0f / static_cast<float>(steps);
        for (std::int32_t i = 1; i <= steps && !contact; ++i)
        {
            const float index = static_cast<float>(i);
            float time = 2.0f;
            // Each later test is called before the OR, so all four shape-pair tests run in every
            // sub-step and can each add entries; they share the single time value.
            bool found = SweepOneLineSegmentLineSegment(partner, layerNumber, f, index, time);
            found = SweepOneLineSegmentCircle(partner, layerNumber, f, index, time) || found;
            found = SweepOneCircleLineSegment(partner, layerNumber, f, index, time) || found;
            found = SweepOneCircleCircle(partner, layerNumber, f, index, time) || found;
            if (found)
            {
                poseAt(*this, mine, (index - 1.0f) * f + f * time);
                // In this branch the partner did not move, so its contact pose is its start pose.
                oldPose(*partner, theirs);
                contact = true;
            }
        }
    }
    else if (updateOnIdle)
    {
        // This body did not move: the pair is tested as it stands at the start of the frame, with
        // every shape pair.
        contact = CollideAtRest(partner, RestPairs::All);
        restTested = true;
        if (contact)
        {
            oldPose(*this, mine);
            oldPose(*partner, theirs);
        }
    }
    // The sweeps meet only shapes that move into each other: a shape that a new frame brings in
    // over the partner is found by the rest tests at the start of the frame.
    if (!restTested && (freshShapes || partner->freshShapes) && CollideAtRest(partner, RestPairs::Fresh) &&
        !contact)
    {
        // Reached only when neither the sweeps nor the full rest test found a contact; both bodies
        // then report their start poses.
        oldPose(*this, mine);
        oldPose(*partner, theirs);
        contact = true;
    }
    // No contact: the counts stay, so this slot is overwritten by the next pair.
    if (!contact)
        return;
    // Each record's id and owner name the other body, in the same encoding as the
    // bounding-rectangle records.
    mine.id = static_cast<std::int32_t>(
        EncodeCollisionId(partner->slotIndex + kDynamicObjectBase, layerNumber, partner->zCollision));
    mine.partnerOwner = partner->owner;
    theirs.id = static_cast<std::int32_t>(EncodeCollisionId(slotIndex + kDynamicObjectBase, layerNumber, zCollision));
    theirs.partnerOwner = owner;
    resultBuffers.AdvanceDGEOCount();
    partner->resultBuffers.AdvanceDGEOCount();
}

namespace
{
// Which entry array of a DGEO_C a contact goes to: the kind of the other body's shape.
enum class EntryKind
{
    LineSegment,
    Circle
};

// Returns the next free entry of the array chosen by kind. It stays free until CloseEntry advances
// that array's count.
ShapeContactRecord& OpenEntry(DGEO_C& record, EntryKind kind)
{
    if (kind == EntryKind::LineSegment)
        return record.lineSegments[static_cast<std::size_t>(record.currentLineSegmentsNumber)];
    return record.circles[static_cast<std::size_t>(record.currentCirclesNumber)];
}

void CloseEntry(DGEO_C& record, EntryKind kind)
{
    if (kind == EntryKind::LineSegment)
        record.AdvanceLineSegmentsNumber();
    else
        record.AdvanceCirclesNumber();
}

// One intersecting pair at rest: self's entry and its mirror in the partner's record.
void WriteRestPair(DGEO_C& mine, DGEO_C& theirs, EntryKind myEntry, EntryKind theirEntry, bool selfIsSegment,
                   bool partnerIsSegment, const Math::Vector2D* points, int count, const Math::Vector2D& normal,
                   std::uint32_t selfUser, std::uint32_t partnerUser)
{
    // Self's entry lists the contact points with the given normal at every point. The mirror entry
    // in the partner's record gets the same points with the normal negated. Penetration is zero
    // because the shapes are at rest.
    ShapeContactRecord& e = OpenEntry(mine, myEntry);
    e.numberOfIntersectedPoints = count;
    for (int k = 0; k < count; ++k)
    {
        e.contactPoint[k] = points[k];
        e.normal[k] = normal;
    }
    e.penetrationDistance = 0.0f;
    e.userId = partnerUser;
    (selfIsSegment ? e.myLineSegmentUserId : e.myCircleUserId)[0] = static_cast<std::int32_t>(selfUser);
    ShapeContactRecord& m = OpenEntry(theirs, theirEntry);
    m.numberOfIntersectedPoints = count;
    for (int k = 0; k < count; ++k)
    {
        m.contactPoint[k] = points[k];
        m.normal[k] = -normal;
    }
    m.penetrationDistance = 0.0f;
    m.userId = selfUser;
    (partnerIsSegment ? m.myLineSegmentUserId : m.myCircleUserId)[0] = static_cast<std::int32_t>(partnerUser);
    // Both counts advance only after both entries are written. When both records use the same
    // kind, each record's own count is advanced.
    CloseEntry(mine, myEntry);
    CloseEntry(theirs, theirEntry);
}

// Number of segments usable by the rest tests. It is the least of the frame's, the world-shape and
// the definition array sizes, cut at the first null definition. Example: all three arrays hold 5,
// but definition 2 is null, so the count is 2 and segments 3 and 4 are not tested.
std::size_t RestSegments(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    std::size_t count = std::min({frame->lineSegments.size(), body.oldLineSegments.size(),
                                  body.lineSegmentDefinitions.size()});
    for (std::size_t j = 0; j < count; ++j)
        if (!body.lineSegmentDefinitions[j])
            return j;
    return count;
}

// Same bound for circles, without a cut at null definitions.
std::size_t RestCircles(const DynamicObject& body)
{
    const CollisionFrame* frame = body.GetCurrentCollisionFrame();
    if (!frame)
        return 0;
    return std::min({frame->circles.size(), body.oldCircles.size(), body.circleDefinitions.size()});
}

// Unit normal of the definition's A→B direction: left turns it counter-clockwise, otherwise
// clockwise. Example: A(0,0), B(2,0) gives d = (1,0), left (0,1), right (0,−1). It is taken from
// the definition, not from the body's turned world segment.
Math::Vector2D DefinitionNormal(const Math::LineSegment2D* definition, bool left)
{
    Math::Vector2D d = definition->pointB.Subtract(definition->pointA);
    d.Normalize();
    return left ? Math::Vector2D(-d.y, d.x) : Math::Vector2D(d.y, -d.x);
}
} // namespace

// The layer argument is unused: this overload tests every pair.
bool DynamicObject::IdleLineSegmentLineSegment(DynamicObject* partner, std::uint8_t)
{
    return IdleLineSegmentLineSegment(partner, RestPairs::All);
}

bool DynamicObject::IdleLineSegmentLineSegment(DynamicObject* partner, RestPairs pairs)
{
    if (!partner)
        return false;
    DGEO_C& mine = resultBuffers.dgeoResults[static_cast<std::size_t>(resultBuffers.dgeoCount)];
    DGEO_C& theirs =
        partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
    bool found = false;
    const std::size_t own = RestSegments(*this);
    const std::size_t other = RestSegments(*partner);
    for (std::size_t j = 0; j < own; ++j)
        for (std::size_t l = 0; l < other; ++l)
        {
            // In Fresh mode a pair is tested only if at least one of its two segments is fresh.
            if (pairs == RestPairs::Fresh && !IsFreshLineSegment(j) && !partner->IsFreshLineSegment(l))
                continue;
            Math::Vector2D points[2];
            Math::LineSegment2D overlap;
            // A single crossing point is written into points[0]; an overlap comes back as a
            // segment whose two ends become the contact points.
            const Math::ClassifyResult code = oldLineSegments[j].IntersectLineSegment(partner->oldLineSegments[l],
                                                                                      points[0], overlap);
            int count = 0;
            if (code == Math::ClassifyIntersecting)
                count = 1;
            else if (code == Math::ClassifyOverlapping)
            {
                points[0] = overlap.pointA;
                points[1] = overlap.pointB;
                count = 2;
            }
            if (!count)
                continue;
            // The normal is the partner segment's left normal, so the partner's mirror entry gets
            // the opposite direction.
            WriteRestPair(mine, theirs, EntryKind::LineSegment, EntryKind::LineSegment, true, true, points, count,
                          DefinitionNormal(partner->lineSegmentDefinitions[l], true),
                          currentCollisionFrame->lineSegments[j]->GetUserIdValue(),
                          partner->currentCollisionFrame->lineSegments[l]->GetUserIdValue());
            found = true;
        }
    return found;
}

bool DynamicObject::IdleLineSegmentCircle(DynamicObject* partner, std::uint8_t)
{
    return IdleLineSegmentCircle(partner, RestPairs::All);
}

bool DynamicObject::IdleLineSegmentCircle(DynamicObject* partner, RestPairs pairs)
{
    if (!partner)
        return false;
    DGEO_C& mine = resultBuffers.dgeoResults[static_cast<std::size_t>(resultBuffers.dgeoCount)];
    DGEO_C& theirs =
        partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
    bool found = false;
    const std::size_t own = RestSegments(*this);
    const std::size_t other = RestCircles(*partner);
    for (std::size_t j = 0; j < own; ++j)
        for (std::size_t l = 0; l < other; ++l)
        {
            if (pairs == RestPairs::Fresh && !IsFreshLineSegment(j) && !partner->IsFreshCircle(l))
                continue;
            Math::Vector2D points[2];
            const Math::ClassifyResult code =
                Detail::RestingCircleSegment(partner->oldCircles[l], oldLineSegments[j], points);
            // Two crossing points count as 2, a tangent or a single point as 1, and anything else
            // counts as no contact.
            const int count = code == Math::ClassifyTwoPoints
                                  ? 2
                                  : (code == Math::ClassifyTangent || code == Math::ClassifyOnePoint ? 1 : 0);
            if (!count)
                continue;
            // The normal is this segment's right normal, so the mirror entry gets its left normal.
            WriteRestPair(mine, theirs, EntryKind::Circle, EntryKind::LineSegment, true, false, points, count,
                          DefinitionNormal(lineSegmentDefinitions[j], false),
                          currentCollisionFrame->lineSegments[j]->GetUserIdValue(),
                          partner->currentCollisionFrame->circles[l]->GetUserIdValue());
            found = true;
        }
    return found;
}

bool DynamicObject::IdleCircleLineSegment(DynamicObject* partner, std::uint8_t)
{
    return IdleCircleLineSegment(partner, RestPairs::All);
}

bool DynamicObject::IdleCircleLineSegment(DynamicObject* partner, RestPairs pairs)
{
    if (!partner)
        return false;
    DGEO_C& mine = resultBuffers.dgeoResults[static_cast<std::size_t>(resultBuffers.dgeoCount)];
    DGEO_C& theirs =
        partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
    bool found = false;
    const std::size_t own = RestCircles(*this);
    const std::size_t other = RestSegments(*partner);
    for (std::size_t j = 0; j < own; ++j)
        for (std::size_t l = 0; l < other; ++l)
        {
            if (pairs == RestPairs::Fresh && !IsFreshCircle(j) && !partner->IsFreshLineSegment(l))
                continue;
            Math::Vector2D points[2];
            const Math::ClassifyResult code =
                Detail::RestingCircleSegment(oldCircles[j], partner->oldLineSegments[l], points);
            const int count = code == Math::ClassifyTwoPoints
                                  ? 2
                                  : (code == Math::ClassifyTangent || code == Math::ClassifyOnePoint ? 1 : 0);
            if (!count)
                continue;
            // The normal is the partner segment's left normal, as in the segment pair.
            WriteRestPair(mine, theirs, EntryKind::LineSegment, EntryKind::Circle, false, true, points, count,
                          DefinitionNormal(partner->lineSegmentDefinitions[l], true),
                          currentCollisionFrame->circles[j]->GetUserIdValue(),
                          partner->currentCollisionFrame->lineSegments[l]->GetUserIdValue());
            found = true;
        }
    return found;
}

bool DynamicObject::IdleCircleCircle(DynamicObject* partner, std::uint8_t)
{
    return IdleCircleCircle(partner, RestPairs::All);
}

bool DynamicObject::IdleCircleCircle(DynamicObject* partner, RestPairs pairs)
{
    if (!partner)
        return false;
    DGEO_C& mine = resultBuffers.dgeoResults[static_cast<std::size_t>(resultBuffers.dgeoCount)];
    DGEO_C& theirs =
        partner->resultBuffers.dgeoResults[static_cast<std::size_t>(partner->resultBuffers.dgeoCount)];
    bool found = false;
    const std::size_t own = RestCircles(*this);
    const std::size_t other = RestCircles(*partner);
    for (std::size_t j = 0; j < own; ++j)
        for (std::size_t l = 0; l < other; ++l)
        {
            if (pairs == RestPairs::Fresh && !IsFreshCircle(j) && !partner->IsFreshCircle(l))
                continue;
            // The normal comes from the circles being intersected, the old-pose world circles.
            Math::Vector2D normal = oldCircles[j].center.Subtract(partner->oldCircles[l].center);
            normal.Normalize();
            Math::Vector2D points[2];
            const Math::ClassifyResult code = Detail::RestingCircles(oldCircles[j], partner->oldCircles[l], points);
            // Two crossing points count as 2, and a touch from inside or outside as 1.
            const int count = code == Math::ClassifyTwoPoints
                                  ? 2
                                  : (code == Math::ClassifyTouchInside || code == Math::ClassifyTouchOutside ? 1 : 0);
            if (!count)
                continue;
            WriteRestPair(mine, theirs, EntryKind::Circle, EntryKind::Circle, false, false, points, count, normal,
                          currentCollisionFrame->circles[j]->GetUserIdValue(),
                          partner->currentCollisionFrame->circles[l]->GetUserIdValue());
            found = true;
        }
    return found;
}


// Every one of the four tests is called before its OR, so each contacting pair of any shape kinds
// writes entries. The result is true if any test found a contact.
bool DynamicObject::CollideAtRest(DynamicObject* partner, RestPairs pairs)
{
    bool contact = IdleLineSegmentLineSegment(partner, pairs);
    contact = IdleLineSegmentCircle(partner, pairs) || contact;
    contact = IdleCircleLineSegment(partner, pairs) || contact;
    return IdleCircleCircle(partner, pairs) || contact;
}

} // namespace Collision2D
