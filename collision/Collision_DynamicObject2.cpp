// The contact tests between two dynamic objects: the bounding-rectangle test and the pair dispatcher.

#include "collision/Collision_DynamicObject.h"

namespace Collision2D
{

void DynamicObject::CollideBoundingRectangles(DynamicObject* partner, std::uint8_t layerNumber)
{
    if (!partner)
        return;
    // Each rectangle follows its own body's pose at t = i / N (turned about the body, not the world
    // origin, and never carried past the body's end pose).
    const std::int32_t steps = stepCount > partner->stepCount ? stepCount : partner->stepCount;
    const float f = 1.0f / static_cast<float>(steps);
    boundingRectangleAtTime = oldBoundingRectangle;
    partner->boundingRectangleAtTime = partner->oldBoundingRectangle;
    for (std::int32_t i = 1; i <= steps; ++i)
    {
        const float t = static_cast<float>(i) * f;
        positionAtTime = TransformPointAtTime(Math::Vector2D(), t);
        partner->positionAtTime = partner->TransformPointAtTime(Math::Vector2D(), t);
        const float angle = oldOrientation + angleChange * t;
        const float partnerAngle = partner->oldOrientation + partner->angleChange * t;
        BeckRect own;
        BeckRect other;
        TransformRectangle(boundingRectangle, own, positionAtTime.x, positionAtTime.y, angle);
        TransformRectangle(partner->boundingRectangle, other, partner->positionAtTime.x, partner->positionAtTime.y,
                           partnerAngle);
        BeckRect overlap;
        if (IntersectRectangles(own, other, overlap))
        {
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
            return;
        }
        boundingRectangleAtTime = own;
        partner->boundingRectangleAtTime = other;
    }
}

void DynamicObject::CollideWithDynamicObject(DynamicObject*, std::uint8_t) {}


} // namespace Collision2D
