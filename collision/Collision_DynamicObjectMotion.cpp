// Per-frame motion of a dynamic object: frame selection, step count, world shapes, candidates
// and the pose at a frame fraction.

#include "collision/Collision_DynamicObject.h"

#include "math/Math_Scalar.h"

#include <cmath>

namespace Collision2D
{

namespace
{
// Rotation by `degrees`, counter-clockwise with y up.
struct Rotation
{
    // The cosine and sine come from the body's FindTurn. Example: 90° gives c = 0 and s = 1, so
    // Apply maps (1,0) to (0,1).
    Rotation(const DynamicObject& body, float degrees) { body.FindTurn(degrees, c, s); }
    Math::Vector2D Apply(const Math::Vector2D& v) const { return Math::Vector2D(c * v.x - s * v.y, s * v.x + c * v.y); }
    float c;
    float s;
};

// Grows the definition array to the number of shapes, never shrinking it, and stores each shape's
// geometry for the chosen flip variant. Entries past the shape count keep their earlier values.
template <class T, class Shape>
void FillDefinitions(HeapVector<const T*>& definitions, const HeapVector<std::unique_ptr<Shape>>& shapes,
                     FlipVariant variant)
{
    if (definitions.size() < shapes.size())
        definitions.resize(shapes.size(), nullptr);
    for (std::size_t i = 0; i < shapes.size(); ++i)
        definitions[i] = shapes[i]->GetVariant(variant);
}
} // namespace

namespace
{
// W(P, a, q): q turned by a about the centre offset, then moved so the offset lands on P + c; the
// rotation is worked out once per pose.
struct Placement
{
    // Place(q) = stored + centerOffset + R(q − centerOffset). Example: offset (1,0), q (2,0), 90°
    // and stored (5,5): q − offset = (1,0) turns to (0,1), origin is (6,5), and the result is
    // (6,6).
    Placement(const DynamicObject& body, const Math::Vector2D& stored, float degrees,
              const Math::Vector2D& centerOffset_)
        : rotation(body, degrees), origin(stored.Add(centerOffset_)), centerOffset(centerOffset_)
    {
    }
    Math::Vector2D Place(const Math::Vector2D& q) const { return origin.Add(rotation.Apply(q.Subtract(centerOffset))); }

    Rotation rotation;
    Math::Vector2D origin;
    Math::Vector2D centerOffset;
};
} // namespace

// Computes the cosine and sine and stores them under key in a ring of kSize slots. next wraps, so
// the oldest slot is overwritten once the ring is full, while filled stops at kSize.
void TurnCache::Add(float degrees, std::uint32_t key, float& cosine, float& sine)
{
    const float radians = degrees * Math::DegreesToRadians;
    cosine = Math::Cos(radians);
    sine = Math::Sin(radians);
    const std::size_t slot = static_cast<std::size_t>(next);
    keys[slot] = key;
    cosines[slot] = cosine;
    sines[slot] = sine;
    next = (next + 1) % kSize;
    if (filled < kSize)
        ++filled;
}

namespace
{
bool SameShape(const Math::LineSegment2D* a, const Math::LineSegment2D* b)
{
    // Equal if they are the same pointer, or both non-null with equal geometry; a null and a
    // non-null shape differ.
    return a == b || (a && b && a->pointA == b->pointA && a->pointB == b->pointB);
}

bool SameShape(const Math::Circle2D* a, const Math::Circle2D* b)
{
    return a == b || (a && b && a->center == b->center && a->radius == b->radius);
}

// Flags each shape of `now` that no shape of `before` matches in place, size and user id.
template <class Shape>
bool FlagFreshShapes(HeapVector<std::uint8_t>& fresh, const HeapVector<std::unique_ptr<Shape>>& now,
                     FlipVariant variant, const HeapVector<std::unique_ptr<Shape>>& before, FlipVariant beforeVariant)
{
    if (fresh.size() < now.size())
        fresh.resize(now.size());
    bool any = false;
    for (std::size_t i = 0; i < now.size(); ++i)
    {
        // A shape with no geometry counts as matched and is never flagged. Any other shape must
        // match a previous shape in both user id and geometry.
        const auto* shape = now[i] ? now[i]->GetVariant(variant) : nullptr;
        bool matched = !shape;
        for (std::size_t k = 0; k < before.size() && !matched; ++k)
            matched = before[k] && before[k]->GetUserIdValue() == now[i]->GetUserIdValue() &&
                      SameShape(before[k]->GetVariant(beforeVariant), shape);
        fresh[i] = matched ? 0 : 1;
        any = any || !matched;
    }
    return any;
}
} // namespace

void DynamicObject::MarkFreshShapes(const CollisionFrame& frame, FlipVariant variant)
{
    // Remembers this frame and variant as the placed ones. Nothing is flagged on the first frame
    // or when the frame and variant are unchanged, so freshShapes keeps the false set by
    // PrepareUpdate.
    const CollisionFrame* before = placedFrame;
    const FlipVariant beforeVariant = placedVariant;
    placedFrame = &frame;
    placedVariant = variant;
    if (!before || (before == &frame && beforeVariant == variant))
        return;
    const bool segments =
        FlagFreshShapes(freshLineSegments, frame.lineSegments, variant, before->lineSegments, beforeVariant);
    const bool circles = FlagFreshShapes(freshCircles, frame.circles, variant, before->circles, beforeVariant);
    freshShapes = segments || circles;
}

// Prepares one frame's collision state in a fixed order. It finds the frame, clears the result
// buffers, derives the motion and step count, then the definitions, rectangles and world shapes,
// and finally clears the candidates. It returns early without an actor or frame, leaving earlier
// shapes in place.
void DynamicObject::PrepareUpdate()
{
    freshShapes = false;
    if (!collisionActor)
        return;
    currentCollisionFrame = collisionActor->FindFrame(static_cast<std::uint32_t>(animationIndex),
                                                      static_cast<std::uint32_t>(frameIndex));
    if (!currentCollisionFrame)
        return;
    const CollisionFrame& frame = *currentCollisionFrame;

    resultBuffers.Reset();

    // Exact comparison: any change at all counts as movement.
    moved = position != oldPosition || orientation != oldOrientation;
    displacement = position.Subtract(oldPosition);
    angleChange = orientation - oldOrientation;

    // One sub-step per unit of distance or per degree, whichever is more, rounded; at least one, at
    // most the engine-wide cap. Compared in float so a huge or NaN motion converts safely.
    const float larger = Math::Max(std::fabs(angleChange) + 0.5f, displacement.Length() + 0.5f);
    // Example: displacement length 3.2 and an angle change of 1° give max(1.5, 3.7) = 3.7, which
    // truncates to 3 steps. A NaN fails the first test and gives 1 step.
    if (!(larger >= 1.0f))
        stepCount = 1;
    else if (larger >= static_cast<float>(maximumInterpolationSteps))
        stepCount = maximumInterpolationSteps;
    else
        stepCount = static_cast<std::int32_t>(larger);
    const float fraction = 1.0f / static_cast<float>(stepCount);
    perStepDisplacement = displacement * fraction;
    perStepAngle = angleChange * fraction;

    const FlipVariant variant = SelectFlipVariant(horizontalFlip, verticalFlip);
    MarkFreshShapes(frame, variant);
    FillDefinitions(lineSegmentDefinitions, frame.lineSegments, variant);
    FillDefinitions(circleDefinitions, frame.circles, variant);
    FillDefinitions(hotSpotDefinitions, frame.hotSpots, variant);

    boundingRectangle = frame.GetBoundingRectangle(variant);
    const Placement oldPose(*this, oldPosition, oldOrientation, centerOffset);
    const Placement currentPose(*this, position, orientation, centerOffset);
    // The old-pose and current-pose rectangles are united into one swept rectangle that covers
    // both ends of the motion.
    TransformRectangle(boundingRectangle, oldBoundingRectangle, oldPosition.x, oldPosition.y, oldOrientation,
                       oldPose.rotation.c, oldPose.rotation.s);
    TransformRectangle(boundingRectangle, currentBoundingRectangle, position.x, position.y, orientation,
                       currentPose.rotation.c, currentPose.rotation.s);
    UniteRectangles(oldBoundingRectangle, currentBoundingRectangle, sweptBoundingRectangle);
    // Bounded by both arrays. A null definition leaves that slot's world shapes as they were.
    for (std::size_t i = 0; i < lineSegmentDefinitions.size() && i < currentLineSegments.size(); ++i)
    {
        const Math::LineSegment2D* definition = lineSegmentDefinitions[i];
        if (!definition)
            continue;
        oldLineSegments[i].pointA = oldPose.Place(definition->pointA);
        oldLineSegments[i].pointB = oldPose.Place(definition->pointB);
        currentLineSegments[i].pointA = currentPose.Place(definition->pointA);
        currentLineSegments[i].pointB = currentPose.Place(definition->pointB);
    }
    for (std::size_t i = 0; i < circleDefinitions.size() && i < currentCircles.size(); ++i)
    {
        const Math::Circle2D* definition = circleDefinitions[i];
        if (!definition)
            continue;
        oldCircles[i].center = oldPose.Place(definition->center);
        // Placement only moves the centre; the radius is copied.
        oldCircles[i].radius = definition->radius;
        currentCircles[i].center = currentPose.Place(definition->center);
        currentCircles[i].radius = definition->radius;
    }
    if (!hotSpotDefinitions.empty())
    {
        // The current hot spots come from the old pose moved by the motion (equal to the current
        // pose up to rounding, kept as designed).
        const Placement movedPose(*this, oldPosition.Add(displacement), oldOrientation + angleChange, centerOffset);
        for (std::size_t i = 0; i < hotSpotDefinitions.size() && i < currentHotSpots.size(); ++i)
        {
            const Math::Vector2D* definition = hotSpotDefinitions[i];
            if (!definition)
                continue;
            oldHotSpots[i] = oldPose.Place(*definition);
            currentHotSpots[i] = movedPose.Place(*definition);
        }
    }

    // The candidate list is emptied each update and refilled through AddCandidate.
    candidateCount = 0;
}

void DynamicObject::AddCandidate(std::int32_t slot)
{
    // A linear scan drops duplicate slots.
    for (std::int32_t i = 0; i < candidateCount; ++i)
        if (candidates[static_cast<std::size_t>(i)] == slot)
            return;
    // A load-time object that was never loaded has no array yet.
    if (static_cast<std::size_t>(candidateCount) >= candidates.size())
    {
        candidateCapacity = candidateCount + kCandidateGrowth;
        candidates.resize(static_cast<std::size_t>(candidateCapacity));
    }
    candidates[static_cast<std::size_t>(candidateCount++)] = slot;
    // After each insert the array is kept larger than the count, so the next insert has room
    // without the first resize.
    if (candidateCount >= candidateCapacity)
    {
        candidateCapacity += kCandidateGrowth;
        candidates.resize(static_cast<std::size_t>(candidateCapacity));
    }
}

// Makes the end pose the start pose for the next frame.
void DynamicObject::EndUpdate()
{
    oldPosition = position;
    oldOrientation = orientation;
}

// Collapses the motion. Old and current poses become equal, so displacement and angleChange come
// out zero, and the current rectangle is placed from the no-flip variant.
void DynamicObject::ResetMotion()
{
    oldPosition = position;
    oldOrientation = orientation;
    if (currentCollisionFrame)
        TransformRectangle(currentCollisionFrame->GetBoundingRectangle(VariantNoFlip), currentBoundingRectangle,
                           position.x, position.y, orientation);
    displacement = position.Subtract(oldPosition);
    angleChange = orientation - oldOrientation;
}

} // namespace Collision2D
