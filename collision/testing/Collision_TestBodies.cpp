/*
 * Builds collision actor trees and configured dynamic objects from the plain spec structs, and
 * prints a body's result buffers as text. The OwnedActor constructor walks animations, then
 * frames, appending each new part to its parent before filling it, and adds every shape and hot
 * spot with mirroring on. MakeBody attaches an actor at animation 0, frame 0, then copies the
 * spec's collision settings onto the body. DescribeResults reads the count of each result buffer
 * and prints only that many records of each kind. A local helper prints the shape-contact records
 * shared by segment, circle and dgeo results.
 */
#include "collision/testing/Collision_TestBodies.h"

#include <sstream>

namespace Collision2D::Testing
{

// The actor exists before the loop, so each animation can join it as soon as it is created. The
// destructor frees the whole tree with DeleteCollisionActorTree unless Release has handed it over.
OwnedActor::OwnedActor(const std::vector<std::vector<FrameSpec>>& animations) : actor(new CollisionActor())
{
    for (const auto& frames : animations)
    {
        auto* animation = new CollisionAnimation();
        // Appended before its frames are filled, so the tree's animation order follows the outer
        // vector and frame order follows each inner vector.
        actor->AppendCollisionAnimation(animation);
        for (const FrameSpec& spec : frames)
        {
            auto* frame = new CollisionFrame();
            animation->AppendCollisionFrame(frame);
            // The trailing true turns mirroring on, so every flip variant of the rectangle and of
            // each shape below is derived from the given values.
            frame->SetBoundingRectangleValue(spec.rectangle, true);
            for (const SegmentSpec& segment : spec.segments)
                frame->AddLineSegmentData(segment.a, segment.b, segment.userId, true);
            for (const CircleSpec& circle : spec.circles)
                frame->AddCircleData(circle.center, circle.radius, circle.userId, true);
            for (const Math::Vector2D& point : spec.hotSpots)
                frame->AddHotSpotData(point, true);
        }
    }
}

// With a null actor the body gets no collision data, but every setting from the spec is still
// applied.
BodyPointer MakeBody(CollisionActor* actor, const BodySpec& spec)
{
    BodyPointer body(new DynamicObject());
    if (actor)
        body->AttachCollisionData(actor, 0, 0);
    body->SetCollisionTypeValue(spec.collisionType);
    body->SetZCollisionValue(spec.z);
    // Each listed group is switched on; unlisted groups keep whatever a new DynamicObject starts
    // with, and a repeated group just sets the same flag again.
    for (std::uint8_t group : spec.collidesWith)
        body->SetCanCollidValue(group, true);
    body->SetCollisionThicknessValue(spec.thickness);
    body->SetUpdateOnIdleValue(spec.updateOnIdle);
    body->SetBoundingRectangleCheckingTileMapValue(spec.boundingRectangleCheckingTileMap);
    return body;
}

namespace
{
// If numberOfIntersectedPoints is larger than kMaximumPoints, the loop stops at the array's end,
// while the printed count still shows the larger number.
void Describe(std::ostream& out, const ShapeContactRecord& record)
{
    out << " id " << record.id << " user " << record.userId << " points " << record.numberOfIntersectedPoints;
    for (int k = 0; k < record.numberOfIntersectedPoints && k < ShapeContactRecord::kMaximumPoints; ++k)
        out << " (" << record.contactPoint[k].x << ", " << record.contactPoint[k].y << " n " << record.normal[k].x
            << ", " << record.normal[k].y << " own c" << record.myCircleUserId[k] << " s"
            << record.myLineSegmentUserId[k] << ")";
    out << " at (" << record.contactPosition.x << ", " << record.contactPosition.y << ") "
        << record.contactOrientation << " deg, depth " << record.penetrationDistance << "\n";
}
} // namespace

std::string DescribeResults(const DynamicObject& body)
{
    const CollisionResultBuffers& results = body.GetResultBuffers();
    std::ostringstream out;
    // The header line gives all five counts, so an empty buffer still shows up as a 0 in a failure
    // message.
    out << "body slot " << body.GetSlotIndex() << ": rect " << results.boundingRectangleCount << ", dgeo "
        << results.dgeoCount << ", cir " << results.cirCount << ", lns " << results.lnsCount << ", tmap "
        << results.tmapCount << "\n";
    // Only the first count records of each buffer are read. The int32 index is cast to size_t for
    // the array access.
    for (std::int32_t i = 0; i < results.boundingRectangleCount; ++i)
    {
        const BRECT_C& record = results.boundingRectangleResults[static_cast<std::size_t>(i)];
        const BeckRect& r = record.rectangleIntersection;
        out << "  rect id " << record.id << " (" << r.top << ", " << r.left << ", " << r.right << ", " << r.bottom
            << ")\n";
    }
    for (std::int32_t i = 0; i < results.dgeoCount; ++i)
    {
        const DGEO_C& record = results.dgeoResults[static_cast<std::size_t>(i)];
        out << "  dgeo id " << record.id << " segments " << record.currentLineSegmentsNumber << " circles "
            << record.currentCirclesNumber << "\n";
        // A dgeo record nests its own segment and circle counts, and these are printed with deeper
        // indentation under their record.
        for (std::int32_t k = 0; k < record.currentLineSegmentsNumber; ++k)
        {
            out << "    lns";
            Describe(out, record.lineSegments[static_cast<std::size_t>(k)]);
        }
        for (std::int32_t k = 0; k < record.currentCirclesNumber; ++k)
        {
            out << "    cir";
            Describe(out, record.circles[static_cast<std::size_t>(k)]);
        }
    }
    for (std::int32_t i = 0; i < results.cirCount; ++i)
    {
        out << "  cir";
        Describe(out, results.cirResults[static_cast<std::size_t>(i)]);
    }
    for (std::int32_t i = 0; i < results.lnsCount; ++i)
    {
        out << "  lns";
        Describe(out, results.lnsResults[static_cast<std::size_t>(i)]);
    }
    for (std::int32_t i = 0; i < results.tmapCount; ++i)
    {
        const TMAP_C& record = results.tmapResults[static_cast<std::size_t>(i)];
        out << "  tmap id " << record.id << " new " << record.currentNewIdsNumber << " static "
            << record.currentStaticIdsNumber << "\n";
        for (std::int32_t k = 0; k < record.currentNewIdsNumber; ++k)
        {
            const TMAP_DATA& entry = record.newEntries[static_cast<std::size_t>(k)];
            // The cast makes the id print as a number even if its field is a character-sized type.
            out << "    new id " << int(entry.id) << " cell (" << entry.cellX << ", " << entry.cellY << ") side "
                << entry.collisionSide << " spot " << entry.hotSpotIndex << " at (" << entry.position.x << ", "
                << entry.position.y << ") n (" << entry.normal.x << ", " << entry.normal.y << ") angle "
                << entry.zAngle << "\n";
        }
        for (std::int32_t k = 0; k < record.currentStaticIdsNumber; ++k)
        {
            const TMAP_DATA_BASE& entry = record.staticEntries[static_cast<std::size_t>(k)];
            out << "    static id " << int(entry.id) << " cell (" << entry.cellX << ", " << entry.cellY << ") side "
                << entry.collisionSide << " spot " << entry.hotSpotIndex << "\n";
        }
    }
    return out.str();
}

} // namespace Collision2D::Testing
