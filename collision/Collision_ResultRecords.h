#pragma once
// Result records: what one contact of a dynamic object with one partner looked like. They are
// values held by type in the result buffers; only Save and Load are virtual.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

namespace Core
{
class File;
}

namespace Collision2D
{

// Marks an own-shape user-id slot that holds no user id.
inline constexpr std::int32_t kNoUserId = 192038273;

// A written-entries reach that covers every entry.
inline constexpr std::int32_t kAllEntries = 0x7fffffff;

// Raises a reach to cover the entry at `count`.
inline void Reach(std::int32_t& reach, std::int32_t count)
{
    if (count >= 0 && count + 1 > reach)
        reach = count + 1;
}

// Count one more valid entry: when the count reaches the buffer size, `step` default records are
// appended, so the entry at the count always exists.
template <class T> void AdvanceCount(HeapVector<T>& array, std::int32_t& count, std::int32_t& buffer, std::int32_t step)
{
    ++count;
    if (count >= buffer)
    {
        array.resize(array.size() + static_cast<std::size_t>(step));
        buffer += step;
    }
}

class COLLISION_C
{
public:
    COLLISION_C() = default;
    COLLISION_C(const COLLISION_C&) = default;
    COLLISION_C& operator=(const COLLISION_C&) = default;

    virtual void Save(Core::File& file) const;
    virtual void Load(Core::File& file);

    std::int32_t id = 0;
    Math::Vector2D contactPosition;
    float contactOrientation = 0.0f;
    float penetrationDistance = 0.0f;
};

// The shared layout of the circle and line-segment contact records.
class ShapeContactRecord : public COLLISION_C
{
public:
    static constexpr int kMaximumPoints = 4;

    ShapeContactRecord();
    ShapeContactRecord(const ShapeContactRecord&) = default;
    ShapeContactRecord& operator=(const ShapeContactRecord&) = default;

    void Save(Core::File& file) const override;
    // Refuses a point count outside 0 to 4.
    void Load(Core::File& file) override;

    void* partnerOwner = nullptr;
    Math::Vector2D contactPoint[kMaximumPoints];
    Math::Vector2D normal[kMaximumPoints];
    std::int32_t numberOfIntersectedPoints = 0;
    std::uint32_t userId = 0;
    std::int32_t myCircleUserId[kMaximumPoints];
    std::int32_t myLineSegmentUserId[kMaximumPoints];
};

// Contact with a circle (a static circle or a partner's frame circle).
class CIR_C final : public ShapeContactRecord
{
};

// Contact with a line segment (a static segment or a partner's frame segment).
class LNS_C final : public ShapeContactRecord
{
};

// Contact with another dynamic object: one entry per pair of touching shapes.
class DGEO_C final : public COLLISION_C
{
public:
    static constexpr std::int32_t kInitialEntries = 5;

    DGEO_C();
    DGEO_C(const DGEO_C&) = default;
    DGEO_C& operator=(const DGEO_C&) = default;

    void AdvanceLineSegmentsNumber();
    void AdvanceCirclesNumber();

    void Save(Core::File& file) const override;
    void Load(Core::File& file) override;
    void Load(Core::File& file, LoadBudget& budget);

    void* partnerOwner = nullptr;
    HeapVector<LNS_C> lineSegments;
    HeapVector<CIR_C> circles;
    std::int32_t currentLineSegmentsNumber = 0;
    std::int32_t currentCirclesNumber = 0;
    std::int32_t deltaBuffer = kInitialEntries;
    std::int32_t buffer_LineSegments = kInitialEntries;
    std::int32_t buffer_Circles = kInitialEntries;
    // How many leading entries of each list may hold values written since the store's last reset
    // (entries are only written at the current number); a new or loaded record counts as all.
    std::int32_t lineSegmentsReach = kAllEntries;
    std::int32_t circlesReach = kAllEntries;
};

// A touched tile-map cell.
struct TMAP_DATA_BASE
{
    void Save(Core::File& file) const;
    void Load(Core::File& file);

    std::uint8_t id = 0;
    std::int32_t cellX = 0;
    std::int32_t cellY = 0;
    std::int32_t collisionSide = 0;
    std::int32_t hotSpotIndex = 0;
};

// A touched cell with the placement geometry.
struct TMAP_DATA : TMAP_DATA_BASE
{
    void Save(Core::File& file) const;
    void Load(Core::File& file);

    Math::Vector2D position;
    Math::Vector2D normal;
    float zAngle = 0.0f;
};

// Contact with a tile map: the cells met.
class TMAP_C final : public COLLISION_C
{
public:
    static constexpr std::int32_t kInitialEntries = 20;

    TMAP_C();
    TMAP_C(const TMAP_C&) = default;
    TMAP_C& operator=(const TMAP_C&) = default;

    void AdvanceNewIdsNumber();
    void AdvanceStaticIdsNumber();
    void AddNewEntry(TMAP_DATA entry);
    void AddStaticEntry(TMAP_DATA_BASE entry);

    void Save(Core::File& file) const override;
    void Load(Core::File& file) override;
    void Load(Core::File& file, LoadBudget& budget);

    void* partnerOwner = nullptr;
    std::int32_t deltaBuffer = 5;
    std::int32_t currentNewIdsNumber = 0;
    std::int32_t currentStaticIdsNumber = 0;
    std::int32_t buffer_NewIds = kInitialEntries;
    std::int32_t buffer_StaticIds = kInitialEntries;
    HeapVector<TMAP_DATA> newEntries;
    HeapVector<TMAP_DATA_BASE> staticEntries;
};

// Bounding-rectangle contact between two dynamic objects; no virtual operations of its own.
struct BRECT_C
{
    void Save(Core::File& file) const;
    void Load(Core::File& file);

    void* partnerOwner = nullptr;
    std::int32_t id = 0;
    BeckRect rectangleIntersection;
    Math::Vector2D contactPosition;
    float contactOrientation = 0.0f;
};

} // namespace Collision2D
