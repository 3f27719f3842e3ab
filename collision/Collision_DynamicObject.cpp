/*
 * Builds, copies, attaches and serialises the moving collision body. The constructors set the kind
 * and seed the four pose rectangles. Copying goes through CopySettingsFrom and then re-attaches
 * the other object's actor at animation 0, frame 0. AttachCollisionData points the object at one
 * frame of an actor and sizes the working shape lists from the actor's largest frames. Save and
 * Load must handle the same fields in the same order. Load refuses a record before allocating when
 * a count breaks the file's length, the load limits or the budget.
 */
#include "collision/Collision_DynamicObject.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"

namespace Collision2D
{

namespace
{
// A unit rectangle used as the pose of all four rectangles until a frame is attached.
const BeckRect kInitialPoseRectangle(0.0f, 0.0f, 1.0f, 1.0f);
} // namespace

DynamicObject::DynamicObject()
{
    kind = KindDynamicObject;
    oldBoundingRectangle = kInitialPoseRectangle;
    currentBoundingRectangle = kInitialPoseRectangle;
    sweptBoundingRectangle = kInitialPoseRectangle;
    boundingRectangleAtTime = kInitialPoseRectangle;
    // The candidate vector's size is kept equal to candidateCapacity; Load and CopySettingsFrom
    // replace both together.
    candidateCapacity = kCandidateGrowth;
    candidates.resize(static_cast<std::size_t>(candidateCapacity));
}

DynamicObject::DynamicObject(lua_State*) : DynamicObject() {}

// Leaves everything at member defaults, with no candidate storage. Load sets the kind, the
// candidates and their capacity.
DynamicObject::DynamicObject(LoadTimeTag) {}

// The base is default-constructed here rather than copied. The slot index and the result buffers
// therefore start fresh.
DynamicObject::DynamicObject(const DynamicObject& other) : MainCollisionObject()
{
    kind = KindDynamicObject;
    owner = other.owner;
    CopySettingsFrom(other);
    // The working lists are empty in a new object, so the attach fills them exactly once. The
    // frame it selects is animation 0, frame 0, while the indices copied below keep the other
    // object's values.
    if (other.collisionActor)
        AttachCollisionData(other.collisionActor, 0, 0);
    animationIndex = other.animationIndex;
    frameIndex = other.frameIndex;
    horizontalFlip = other.horizontalFlip;
    verticalFlip = other.verticalFlip;
}

// Keeps this object's own slot index.
DynamicObject& DynamicObject::operator=(const DynamicObject& other)
{
    if (this == &other)
        return *this;
    kind = other.kind;
    owner = other.owner;
    // The detach must come first. AttachCollisionData appends to the working lists without
    // clearing them, so without it each assignment would lengthen them.
    DetachCollisionData();
    CopySettingsFrom(other);
    // Results are emptied, not copied from the other object.
    resultBuffers = CollisionResultBuffers();
    if (other.collisionActor)
        AttachCollisionData(other.collisionActor, 0, 0);
    animationIndex = other.animationIndex;
    frameIndex = other.frameIndex;
    horizontalFlip = other.horizontalFlip;
    verticalFlip = other.verticalFlip;
    return *this;
}

DynamicObject::~DynamicObject()
{
    DetachCollisionData();
}

// Copies the motion, pose, grid range, candidates and flags. It leaves out the actor, the frame,
// the working and definition lists, the results, the slot and the pose rectangles.
void DynamicObject::CopySettingsFrom(const DynamicObject& other)
{
    canCollide = other.canCollide;
    candidateCapacity = other.candidateCapacity;
    candidateCount = other.candidateCount;
    candidates = other.candidates;
    displacement = other.displacement;
    angleChange = other.angleChange;
    perStepDisplacement = other.perStepDisplacement;
    perStepAngle = other.perStepAngle;
    zCollision = other.zCollision;
    oldPosition = other.oldPosition;
    position = other.position;
    positionAtTime = other.positionAtTime;
    centerOffset = other.centerOffset;
    oldOrientation = other.oldOrientation;
    orientation = other.orientation;
    updateOnIdle = other.updateOnIdle;
    reservedPoint = other.reservedPoint;
    reservedAngle = other.reservedAngle;
    moved = other.moved;
    stepCount = other.stepCount;
    firstColumn = other.firstColumn;
    lastColumn = other.lastColumn;
    firstRow = other.firstRow;
    lastRow = other.lastRow;
    collisionType = other.collisionType;
    collisionThickness = other.collisionThickness;
    boundingRectangleCheckingTileMap = other.boundingRectangleCheckingTileMap;
}

LuaScript* DynamicObject::GetScript()
{
    return nullptr;
}

int DynamicObject::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "DynamicObject");
}

DynamicObject* DynamicObject::Clone() const
{
    return new (__FILE__, __LINE__) DynamicObject(*this);
}

// Appends to the working lists; callers that re-attach empty them first. The pose rectangles come
// from the frame's NoFlip variant and stay unchanged when no frame is found. placedFrame is reset
// so the next update has no previous frame to compare with.
void DynamicObject::AttachCollisionData(CollisionActor* actor, std::uint32_t animation, std::uint32_t frame)
{
    collisionActor = actor;
    currentCollisionFrame = actor ? actor->FindFrame(animation, frame) : nullptr;
    placedFrame = nullptr;
    freshShapes = false;
    if (currentCollisionFrame)
    {
        const BeckRect& rectangle = currentCollisionFrame->GetBoundingRectangle(VariantNoFlip);
        oldBoundingRectangle = rectangle;
        currentBoundingRectangle = rectangle;
        sweptBoundingRectangle = rectangle;
        boundingRectangleAtTime = rectangle;
    }
    if (!actor)
        return;
    // The largest frame of each kind, the first among equals; it fixes the working lists' sizes.
    const CollisionFrame* mostSegments = nullptr;
    const CollisionFrame* mostCircles = nullptr;
    const CollisionFrame* mostHotSpots = nullptr;
    std::size_t segments = 0;
    std::size_t circles = 0;
    std::size_t hotSpots = 0;
    for (const CollisionAnimation* each : actor->animations)
    {
        if (!each)
            continue;
        for (const CollisionFrame* candidate : each->frames)
        {
            if (!candidate)
                continue;
            // The strict comparison keeps the first of several equally large frames. Example:
            // frames with 3, 5 and 5 segments give 5 entries in each segment list, copied from the
            // second frame.
            if (candidate->lineSegments.size() > segments)
            {
                segments = candidate->lineSegments.size();
                mostSegments = candidate;
            }
            if (candidate->circles.size() > circles)
            {
                circles = candidate->circles.size();
                mostCircles = candidate;
            }
            if (candidate->hotSpots.size() > hotSpots)
            {
                hotSpots = candidate->hotSpots.size();
                mostHotSpots = candidate;
            }
        }
    }
    if (mostSegments)
        for (const auto& shape : mostSegments->lineSegments)
        {
            const Math::LineSegment2D* source = shape->GetVariant(VariantNoFlip);
            // A missing variant contributes a default-constructed shape, so the list length still
            // matches the frame's count.
            const Math::LineSegment2D value = source ? *source : Math::LineSegment2D();
            oldLineSegments.push_back(value);
            currentLineSegments.push_back(value);
            lineSegmentsAtTime.push_back(value);
        }
    if (mostCircles)
        for (const auto& shape : mostCircles->circles)
        {
            const Math::Circle2D* source = shape->GetVariant(VariantNoFlip);
            const Math::Circle2D value = source ? *source : Math::Circle2D();
            oldCircles.push_back(value);
            currentCircles.push_back(value);
            circlesAtTime.push_back(value);
        }
    if (mostHotSpots)
        for (const auto& shape : mostHotSpots->hotSpots)
        {
            const Math::Vector2D* source = shape->GetVariant(VariantNoFlip);
            const Math::Vector2D value = source ? *source : Math::Vector2D();
            oldHotSpots.push_back(value);
            currentHotSpots.push_back(value);
            hotSpotsAtTime.push_back(value);
        }
}

void DynamicObject::ClearWorkingShapes()
{
    oldLineSegments.clear();
    currentLineSegments.clear();
    lineSegmentsAtTime.clear();
    oldCircles.clear();
    currentCircles.clear();
    circlesAtTime.clear();
    oldHotSpots.clear();
    currentHotSpots.clear();
    hotSpotsAtTime.clear();
}

void DynamicObject::AttachCollisionActor(CollisionActor* actor, std::uint32_t animation, std::uint32_t frame)
{
    // Without this the new actor's shapes would be appended after the old actor's.
    ClearWorkingShapes();
    // Entries left from the old actor would point into it, beyond the new working lists.
    lineSegmentDefinitions.clear();
    circleDefinitions.clear();
    hotSpotDefinitions.clear();
    AttachCollisionData(actor, animation, frame);
}

// The pose rectangles, the flips and the animation and frame indices keep their values.
void DynamicObject::DetachCollisionData()
{
    ClearWorkingShapes();
    lineSegmentDefinitions.clear();
    circleDefinitions.clear();
    hotSpotDefinitions.clear();
    collisionActor = nullptr;
    currentCollisionFrame = nullptr;
    placedFrame = nullptr;
    freshShapes = false;
}

// Only records the choice; the current frame and working shapes are not changed here.
void DynamicObject::SelectCollisionFrame(std::int32_t animation, std::int32_t frame, bool horizontal, bool vertical)
{
    animationIndex = animation;
    frameIndex = frame;
    horizontalFlip = horizontal;
    verticalFlip = vertical;
}

const HeapVector<std::unique_ptr<DynamicCollisionLineSegment>>* DynamicObject::GetLineSegmentList() const
{
    return currentCollisionFrame ? &currentCollisionFrame->lineSegments : nullptr;
}

const HeapVector<std::unique_ptr<DynamicCollisionCircle>>* DynamicObject::GetCircleList() const
{
    return currentCollisionFrame ? &currentCollisionFrame->circles : nullptr;
}

const HeapVector<std::unique_ptr<DynamicCollisionHotSpot>>* DynamicObject::GetHotSpotList() const
{
    return currentCollisionFrame ? &currentCollisionFrame->hotSpots : nullptr;
}

Math::Vector2D DynamicObject::GetCurrentHotSpotAt(std::uint8_t index) const
{
    // The index is 8 bits wide, so at most the first 256 hot spots can be reached.
    if (index >= currentHotSpots.size())
        return Math::Vector2D();
    return currentHotSpots[index];
}

void DynamicObject::SetBoundingRectangleValue(const BeckRect& rectangle, bool flip)
{
    if (currentCollisionFrame)
        currentCollisionFrame->SetBoundingRectangleValue(rectangle, flip);
}

void DynamicObject::SetZCollisionValue(std::uint32_t z)
{
    // Clamping before the cast keeps large values from wrapping. Example: 300 becomes 254, whereas
    // casting 300 straight to 8 bits would give 44.
    zCollision = static_cast<std::uint8_t>(z > kLargestZ ? kLargestZ : z);
}

void DynamicObject::SetCenter(const Math::Vector2D& c)
{
    // Keeps position plus offset unchanged. Example: position (10, 0) with offset (2, 0) and new
    // centre (5, 0) gives position (7, 0), and 10 + 2 = 7 + 5.
    position = position.Add(centerOffset).Subtract(c);
    centerOffset = c;
}

void DynamicObject::Save(Core::File& file) const
{
    MainCollisionObject::Save(file);
    Core::WriteInt32(file, animationIndex);
    Core::WriteInt32(file, frameIndex);
    Core::WriteInt32(file, maximumInterpolationSteps);
    Core::WriteInt32(file, slotIndex);
    file.Write8(zCollision);
    oldPosition.Write(file);
    position.Write(file);
    positionAtTime.Write(file);
    Core::WriteFloat(file, oldOrientation);
    Core::WriteFloat(file, orientation);
    reservedPoint.Write(file);
    Core::WriteFloat(file, reservedAngle);
    displacement.Write(file);
    Core::WriteFloat(file, angleChange);
    perStepDisplacement.Write(file);
    Core::WriteFloat(file, perStepAngle);
    file.Write8(updateOnIdle ? 1 : 0);
    // Only the definition counts are written, not the pointers. Load appends that many null
    // entries.
    Core::WriteInt32(file, static_cast<std::int32_t>(lineSegmentDefinitions.size()));
    Core::WriteInt32(file, static_cast<std::int32_t>(circleDefinitions.size()));
    Core::WriteInt32(file, static_cast<std::int32_t>(hotSpotDefinitions.size()));
    boundingRectangle.Save(file);
    file.Write8(horizontalFlip ? 1 : 0);
    file.Write8(verticalFlip ? 1 : 0);
    file.Write8(moved ? 1 : 0);
    Core::WriteInt32(file, stepCount);
    // Group 255 is not written; Load sets it to false.
    for (int group = 0; group < 255; ++group)
        file.Write8(canCollide[static_cast<std::size_t>(group)] ? 1 : 0);
    Core::WriteInt32(file, firstColumn);
    Core::WriteInt32(file, lastColumn);
    Core::WriteInt32(file, firstRow);
    Core::WriteInt32(file, lastRow);
    Core::WriteInt32(file, candidateCapacity);
    Core::WriteInt32(file, candidateCount);
    // Only the used entries are written. The capacity written just above lets Load rebuild a
    // vector of the same size.
    for (std::int32_t i = 0; i < candidateCount; ++i)
        Core::WriteInt32(file, candidates[static_cast<std::size_t>(i)]);
    file.Write8(collisionType);
    Core::WriteFloat(file, collisionThickness);
    resultBuffers.Save(file);
    file.Write8(boundingRectangleCheckingTileMap ? 1 : 0);
}

namespace
{
// Reads one definition count and refuses it when the read failed, the count is negative or above
// kMaximumLoadedBuffer, or the budget will not take it. A refusal marks the file failed so the
// caller can stop.
bool ReadDefinitionCount(Core::File& file, LoadBudget& budget, std::int32_t& count)
{
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return false;
    if (count < 0 || count > kMaximumLoadedBuffer || !budget.Take(count, file))
    {
        file.MarkFailed();
        return false;
    }
    return true;
}
} // namespace

void DynamicObject::Load(Core::File& file, LoadBudget& budget)
{
    MainCollisionObject::Load(file);
    if (file.HasFailed())
        return;
    // A record of another kind is refused, and the kind is set back to a dynamic object.
    if (kind != KindDynamicObject)
    {
        kind = KindDynamicObject;
        file.MarkFailed();
        return;
    }
    std::int32_t steps = 0;
    std::int32_t slot = 0;
    Core::ReadInt32(file, animationIndex);
    Core::ReadInt32(file, frameIndex);
    Core::ReadInt32(file, steps);
    Core::ReadInt32(file, slot);
    if (file.HasFailed())
        return;
    // The slot must lie in 0 .. kLargestIndex - kDynamicObjectBase. Negative step counts pass this
    // check but are then ignored by the rule below.
    if (slot < 0 || slot > kLargestIndex - kDynamicObjectBase || steps > kMaximumLoadedInterpolationSteps)
    {
        file.MarkFailed();
        return;
    }
    slotIndex = slot;
    // The setter's rule: values below 2 are ignored.
    if (steps >= 2)
        maximumInterpolationSteps = steps;
    file.Read8(zCollision);
    // The same ceiling as SetZCollisionValue.
    if (zCollision > kLargestZ)
        zCollision = kLargestZ;
    oldPosition.Read(file);
    position.Read(file);
    positionAtTime.Read(file);
    Core::ReadFloat(file, oldOrientation);
    Core::ReadFloat(file, orientation);
    reservedPoint.Read(file);
    Core::ReadFloat(file, reservedAngle);
    displacement.Read(file);
    Core::ReadFloat(file, angleChange);
    perStepDisplacement.Read(file);
    Core::ReadFloat(file, perStepAngle);
    updateOnIdle = Core::ReadFlag(file);
    std::int32_t segmentCount = 0;
    std::int32_t circleCount = 0;
    std::int32_t hotSpotCount = 0;
    // Evaluation stops at the first refused count, and the definition lists are then left
    // untouched.
    if (!ReadDefinitionCount(file, budget, segmentCount) || !ReadDefinitionCount(file, budget, circleCount) ||
        !ReadDefinitionCount(file, budget, hotSpotCount))
        return;
    // Appended to whatever entries the lists already hold; the pointers are not saved, so the new
    // entries are null.
    lineSegmentDefinitions.resize(lineSegmentDefinitions.size() + static_cast<std::size_t>(segmentCount), nullptr);
    circleDefinitions.resize(circleDefinitions.size() + static_cast<std::size_t>(circleCount), nullptr);
    hotSpotDefinitions.resize(hotSpotDefinitions.size() + static_cast<std::size_t>(hotSpotCount), nullptr);
    boundingRectangle.Load(file);
    horizontalFlip = Core::ReadFlag(file);
    verticalFlip = Core::ReadFlag(file);
    moved = Core::ReadFlag(file);
    Core::ReadInt32(file, stepCount);
    for (int group = 0; group < 255; ++group)
        canCollide[static_cast<std::size_t>(group)] = Core::ReadFlag(file);
    canCollide[255] = false;
    Core::ReadInt32(file, firstColumn);
    Core::ReadInt32(file, lastColumn);
    Core::ReadInt32(file, firstRow);
    Core::ReadInt32(file, lastRow);
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Core::ReadInt32(file, capacity);
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return;
    // The capacity must be 1 .. kMaximumLoadedBuffer and the count strictly below it. The file
    // must also hold count four-byte entries. Example: capacity 5 with count 5 is refused, and
    // count 4 is accepted. The budget is charged for the whole capacity, since that much is
    // allocated.
    if (capacity < 1 || capacity > kMaximumLoadedBuffer || count < 0 || count >= capacity ||
        !file.CheckLength(count, 4) || !budget.Take(capacity, file))
    {
        file.MarkFailed();
        return;
    }
    HeapVector<std::int32_t> readCandidates(static_cast<std::size_t>(capacity));
    for (std::int32_t i = 0; i < count; ++i)
        Core::ReadInt32(file, readCandidates[static_cast<std::size_t>(i)]);
    // The object's candidates are replaced only after every check has passed, so a refusal keeps
    // the old vector and capacity paired.
    candidates = std::move(readCandidates);
    candidateCapacity = capacity;
    candidateCount = count;
    file.Read8(collisionType);
    Core::ReadFloat(file, collisionThickness);
    // Stops before the result buffers so they are not loaded from a stream that has already
    // failed.
    if (file.HasFailed())
        return;
    resultBuffers.Load(file, budget);
    boundingRectangleCheckingTileMap = Core::ReadFlag(file);
}

// For loading a single object on its own: each call gets a new budget that no other load shares.
void DynamicObject::Load(Core::File& file)
{
    LoadBudget budget;
    Load(file, budget);
}

} // namespace Collision2D
