#pragma once
// The moving collision body of a game object: its pose, its frame of a collision actor, the world
// shapes at the old and current pose, the broad-phase candidates and the result buffers.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_MainObject.h"
#include "collision/Collision_ResultBuffers.h"
#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"

#include <array>
#include <bit>
#include <cstdint>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

// Cosine and sine of the last few angles (degrees) a body turned through; a hit gives bit for bit
// what working them out again gives.
class TurnCache
{
public:
    void Find(float degrees, float& cosine, float& sine)
    {
        const std::uint32_t key = std::bit_cast<std::uint32_t>(degrees);
        for (int i = 0; i < filled; ++i)
            if (keys[static_cast<std::size_t>(i)] == key)
            {
                cosine = cosines[static_cast<std::size_t>(i)];
                sine = sines[static_cast<std::size_t>(i)];
                return;
            }
        Add(degrees, key, cosine, sine);
    }

private:
    void Add(float degrees, std::uint32_t key, float& cosine, float& sine);

    static constexpr int kSize = 4;
    std::array<std::uint32_t, kSize> keys{};
    std::array<float, kSize> cosines{};
    std::array<float, kSize> sines{};
    int filled = 0;
    int next = 0;
};

class DynamicObject final : public MainCollisionObject
{
public:
    static constexpr std::uint8_t kLargestZ = 254;
    static constexpr std::int32_t kCandidateGrowth = 5;

    struct LoadTimeTag
    {
    };

    DynamicObject();
    // Scripts construct through this one; the state is not read.
    explicit DynamicObject(lua_State* state);
    // Members empty, ready for Load.
    explicit DynamicObject(LoadTimeTag);
    // Takes the owner, motion, settings and the actor (attached at animation 0, frame 0); slot 0
    // and fresh results.
    DynamicObject(const DynamicObject& other);
    DynamicObject& operator=(const DynamicObject& other);
    ~DynamicObject();

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "DynamicObject" metatable; one result.
    virtual int PushToScript(lua_State* state);

    DynamicObject* Clone() const;

    // Collision data. An animation or frame outside the actor selects no frame.
    void AttachCollisionData(CollisionActor* actor, std::uint32_t animationIndex, std::uint32_t frameIndex);
    // Empties the working and definition lists first.
    void AttachCollisionActor(CollisionActor* actor, std::uint32_t animationIndex, std::uint32_t frameIndex);
    void DetachCollisionData();
    void SelectCollisionFrame(std::int32_t animation, std::int32_t frame, bool horizontalFlip, bool verticalFlip);

    CollisionActor* GetCollisionActor() const { return collisionActor; }
    CollisionFrame* GetCurrentCollisionFrame() const { return currentCollisionFrame; }
    CollisionResultBuffers& GetResultBuffers() { return resultBuffers; }
    const CollisionResultBuffers& GetResultBuffers() const { return resultBuffers; }

    // The current frame's own shape lists; null without a current frame.
    const HeapVector<std::unique_ptr<DynamicCollisionLineSegment>>* GetLineSegmentList() const;
    const HeapVector<std::unique_ptr<DynamicCollisionCircle>>* GetCircleList() const;
    const HeapVector<std::unique_ptr<DynamicCollisionHotSpot>>* GetHotSpotList() const;
    const HeapVector<Math::LineSegment2D>& GetOldLineSegmentList() const { return oldLineSegments; }
    const HeapVector<Math::Circle2D>& GetOldCircleList() const { return oldCircles; }
    const HeapVector<Math::Vector2D>& GetOldHotSpotList() const { return oldHotSpots; }
    const HeapVector<Math::LineSegment2D>& GetCurrentLineSegmentList() const { return currentLineSegments; }
    const HeapVector<Math::Circle2D>& GetCurrentCircleList() const { return currentCircles; }
    const HeapVector<Math::Vector2D>& GetCurrentHotSpotList() const { return currentHotSpots; }
    // (0, 0) when the index is not below the list's length.
    Math::Vector2D GetCurrentHotSpotAt(std::uint8_t index) const;
    // Changes the shared frame; nothing without a current frame.
    void SetBoundingRectangleValue(const BeckRect& rectangle, bool flip);

    // Accessors.
    std::int32_t GetSlotIndex() const { return slotIndex; }
    void SetSlotIndex(std::int32_t slot) { slotIndex = slot; }
    // Values above 254 are stored as 254.
    void SetZCollisionValue(std::uint32_t z);
    std::uint8_t GetZCollisionValue() const { return zCollision; }
    // The stored positions are the given ones minus the centre offset.
    void SetPositionValue(const Math::Vector2D& p) { position = p.Subtract(centerOffset); }
    void SetOldPositionValue(const Math::Vector2D& p) { oldPosition = p.Subtract(centerOffset); }
    Math::Vector2D GetPositionValue() const { return position; }
    Math::Vector2D GetOldPositionValue() const { return oldPosition; }
    void SetOrientationValue(float degrees) { orientation = degrees; }
    void SetOldOrientationValue(float degrees) { oldOrientation = degrees; }
    float GetOrientationValue() const { return orientation; }
    float GetOldOrientationValue() const { return oldOrientation; }
    // Keeps the given position; the old position is not re-based.
    void SetCenter(const Math::Vector2D& c);
    Math::Vector2D GetCenter() const { return centerOffset; }
    void SetUpdateOnIdleValue(bool value) { updateOnIdle = value; }
    bool GetUpdateOnIdleValue() const { return updateOnIdle; }
    void SetCollisionTypeValue(std::uint8_t value) { collisionType = value; }
    std::uint8_t GetCollisionTypeValue() const { return collisionType; }
    void SetCollisionThicknessValue(float value) { collisionThickness = value; }
    float GetCollisionThicknessValue() const { return collisionThickness; }
    void SetCanCollidValue(std::uint8_t group, bool value) { canCollide[group] = value; }
    bool GetCanCollidValue(std::uint8_t group) const { return canCollide[group]; }
    void SetBoundingRectangleCheckingTileMapValue(bool value) { boundingRectangleCheckingTileMap = value; }
    bool GetBoundingRectangleCheckingTileMapValue() const { return boundingRectangleCheckingTileMap; }
    BeckRect GetBoundingRectangleValue() const { return boundingRectangle; }
    BeckRect GetOldBoundingRectangleValue() const { return oldBoundingRectangle; }
    BeckRect GetCurrentBoundingRectangleValue() const { return currentBoundingRectangle; }
    BeckRect GetSweptBoundingRectangleValue() const { return sweptBoundingRectangle; }
    bool HasMoved() const { return moved; }
    // Whether the frame this update placed brought in shapes the previous update's frame did not
    // have (another frame or flip whose shapes differ); such shapes may already lie over a partner.
    bool HasFreshShapes() const { return freshShapes; }
    std::int32_t GetStepCount() const { return stepCount; }
    Math::Vector2D GetDisplacement() const { return displacement; }
    float GetAngleChange() const { return angleChange; }
    Math::Vector2D GetPerStepDisplacement() const { return perStepDisplacement; }
    float GetPerStepAngle() const { return perStepAngle; }
    std::int32_t GetCandidateCount() const { return candidateCount; }
    std::int32_t GetCandidateCapacity() const { return candidateCapacity; }
    std::int32_t GetCandidate(std::int32_t index) const { return candidates[static_cast<std::size_t>(index)]; }

    // Per-frame motion.
    void PrepareUpdate();
    void AddCandidate(std::int32_t slot);
    void EndUpdate();
    void ResetMotion();
    // P(t) + rotation by a(t) of p; no centre offset.
    Math::Vector2D TransformPointAtTime(const Math::Vector2D& p, float t) const
    {
        const Math::Vector2D at = oldPosition.Add(displacement * t);
        return at.Add(Turned(p, oldOrientation + angleChange * t));
    }
    Math::Vector2D MovePointByMotionAtTime(const Math::Vector2D& v, float t) const
    {
        return Turned(v, angleChange * t).Add(displacement * t);
    }
    Math::Vector2D MovePointBackByMotionAtTime(const Math::Vector2D& v, float t) const
    {
        return Turned(v, -(angleChange * t)).Subtract(displacement * t);
    }
    // Cosine and sine of `degrees` turned to radians, the same values Math::Cos and Math::Sin give.
    void FindTurn(float degrees, float& cosine, float& sine) const { turnCache.Find(degrees, cosine, sine); }

    // Contact tests; each writes into this object's results and, for a partner, into the partner's.
    // The overlap of the two bounding rectangles, swept together through the frame's sub-steps.
    void CollideBoundingRectangles(DynamicObject* partner, std::uint8_t layerNumber);
    void CollideWithDynamicObject(DynamicObject* partner, std::uint8_t layerNumber);
    // Segment pairs in sub-step `stepIndex` (1 .. stepCount) when both moved: self sweeps against the
    // partner at the sub-step's start, then the partner against self at its end. Times are fractions
    // of the sub-step (2.0: none yet), shared with the sub-step's other shape tests.
    void SweepBothLineSegmentLineSegment(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction,
                                         float stepIndex, float& ownTime, float& partnerTime, std::int32_t stepCount,
                                         bool& ownContact, bool& partnerContact);
    // Segment pairs when only self moved; true when self found a contact.
    bool SweepOneLineSegmentLineSegment(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction,
                                        float stepIndex, float& ownTime);
    // Segment-circle and circle-circle sweeps between moving bodies, with the same shared times as the
    // segment pairs; the single-mover forms return true when self found a contact.
    void SweepBothLineSegmentCircle(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction,
                                    float stepIndex, float& ownTime, float& partnerTime, std::int32_t stepCount,
                                    bool& ownContact, bool& partnerContact);
    void SweepBothCircleCircle(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction, float stepIndex,
                               float& ownTime, float& partnerTime, bool& ownContact, bool& partnerContact);
    bool SweepOneLineSegmentCircle(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction,
                                   float stepIndex, float& ownTime);
    bool SweepOneCircleLineSegment(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction,
                                   float stepIndex, float& ownTime);
    bool SweepOneCircleCircle(DynamicObject* partner, std::uint8_t layerNumber, float stepFraction, float stepIndex,
                              float& ownTime);
    // Rest tests: every intersecting pair of the old-pose shapes gives one entry in each record.
    bool IdleLineSegmentLineSegment(DynamicObject* partner, std::uint8_t layerNumber);
    bool IdleLineSegmentCircle(DynamicObject* partner, std::uint8_t layerNumber);
    bool IdleCircleLineSegment(DynamicObject* partner, std::uint8_t layerNumber);
    bool IdleCircleCircle(DynamicObject* partner, std::uint8_t layerNumber);
    void CollideSweptWithStaticCircle(StaticCollisionCircle* circle, std::uint8_t layerNumber);
    void CollideSweptWithStaticLineSegment(StaticCollisionLineSegment* segment, std::uint8_t layerNumber);
    void CollideWithStaticCircle(StaticCollisionCircle* circle, std::uint8_t layerNumber);
    void CollideWithStaticLineSegment(StaticCollisionLineSegment* segment, std::uint8_t layerNumber);

    void Save(Core::File& file) const;
    // Checks every count, the kind and the candidate capacity before use; a refused file leaves
    // an object that is safe to destroy.
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

    // Fields in the order of the design; public for the layer, the contact tests and scripts.
    std::int32_t slotIndex = 0;
    std::uint8_t zCollision = 0;
    Math::Vector2D oldPosition;
    Math::Vector2D position;
    Math::Vector2D positionAtTime;
    Math::Vector2D centerOffset;
    float oldOrientation = 0.0f;
    float orientation = 0.0f;
    Math::Vector2D reservedPoint;
    float reservedAngle = 0.0f;
    Math::Vector2D displacement;
    float angleChange = 0.0f;
    Math::Vector2D perStepDisplacement;
    float perStepAngle = 0.0f;
    bool updateOnIdle = false;
    CollisionActor* collisionActor = nullptr;
    CollisionFrame* currentCollisionFrame = nullptr;
    HeapVector<const Math::LineSegment2D*> lineSegmentDefinitions;
    HeapVector<const Math::Circle2D*> circleDefinitions;
    HeapVector<const Math::Vector2D*> hotSpotDefinitions;
    BeckRect boundingRectangle;
    std::int32_t animationIndex = 0;
    std::int32_t frameIndex = 0;
    bool horizontalFlip = false;
    bool verticalFlip = false;
    BeckRect oldBoundingRectangle;
    BeckRect currentBoundingRectangle;
    BeckRect sweptBoundingRectangle;
    BeckRect boundingRectangleAtTime;
    HeapVector<Math::LineSegment2D> oldLineSegments;
    HeapVector<Math::LineSegment2D> currentLineSegments;
    HeapVector<Math::LineSegment2D> lineSegmentsAtTime;
    HeapVector<Math::Circle2D> oldCircles;
    HeapVector<Math::Circle2D> currentCircles;
    HeapVector<Math::Circle2D> circlesAtTime;
    HeapVector<Math::Vector2D> oldHotSpots;
    HeapVector<Math::Vector2D> currentHotSpots;
    HeapVector<Math::Vector2D> hotSpotsAtTime;
    bool moved = false;
    std::int32_t stepCount = 10;
    std::array<bool, 256> canCollide{};
    std::int32_t firstColumn = 0;
    std::int32_t lastColumn = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    HeapVector<std::int32_t> candidates;
    std::int32_t candidateCapacity = 0;
    std::int32_t candidateCount = 0;
    std::uint8_t collisionType = 0;
    float collisionThickness = 0.0f;
    CollisionResultBuffers resultBuffers;
    bool boundingRectangleCheckingTileMap = true;

private:
    // Which pairs a rest test visits: all, or only those with a fresh shape on either side.
    enum class RestPairs
    {
        All,
        Fresh
    };
    bool IdleLineSegmentLineSegment(DynamicObject* partner, RestPairs pairs);
    bool IdleLineSegmentCircle(DynamicObject* partner, RestPairs pairs);
    bool IdleCircleLineSegment(DynamicObject* partner, RestPairs pairs);
    bool IdleCircleCircle(DynamicObject* partner, RestPairs pairs);
    bool CollideAtRest(DynamicObject* partner, RestPairs pairs);
    // Flags the shapes of the frame about to be placed that the last placed frame did not have.
    void MarkFreshShapes(const CollisionFrame& frame, FlipVariant variant);
    bool IsFreshLineSegment(std::size_t index) const
    {
        return freshShapes && index < freshLineSegments.size() && freshLineSegments[index];
    }
    bool IsFreshCircle(std::size_t index) const
    {
        return freshShapes && index < freshCircles.size() && freshCircles[index];
    }

    // Working values only: never saved or copied.
    mutable TurnCache turnCache;
    // The frame and flip variant the last update placed (none after an attach or detach), and the
    // shapes of this update's frame that it did not have.
    const CollisionFrame* placedFrame = nullptr;
    FlipVariant placedVariant = VariantNoFlip;
    HeapVector<std::uint8_t> freshLineSegments;
    HeapVector<std::uint8_t> freshCircles;
    bool freshShapes = false;

    // v turned counter-clockwise by `degrees` (y up).
    Math::Vector2D Turned(const Math::Vector2D& v, float degrees) const
    {
        float c = 1.0f;
        float s = 0.0f;
        turnCache.Find(degrees, c, s);
        return Math::Vector2D(c * v.x - s * v.y, s * v.x + c * v.y);
    }

    void CopySettingsFrom(const DynamicObject& other);
    void ClearWorkingShapes();
};

} // namespace Collision2D
