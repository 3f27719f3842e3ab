#pragma once
// What a game object touched in the last collision update: a view over the result buffers of
// its dynamic collision object. Without buffers every count is 0, every record or object null
// and every test false.

#include "collision/Collision_ResultBuffers.h"

#include <cstdint>
#include <vector>

namespace Core
{
class String;
}

namespace Marrowbeck
{

class GameObject;

class CollisionResults
{
public:
    // The tile-map entry queries' any-values.
    static constexpr std::int32_t kAnyId = -1;
    static constexpr std::int32_t kAnyCell = -1;
    static constexpr std::int32_t kAnyHotSpot = -1;
    static constexpr std::int32_t kAnySide = 0;

    CollisionResults() = default;
    explicit CollisionResults(Collision2D::CollisionResultBuffers* buffers_) : buffers(buffers_) {}

    Collision2D::CollisionResultBuffers* GetBuffers() const { return buffers; }

    // Counts of this frame's records (dynamic-geometry records with `useGeometry`, else
    // bounding-rectangle records).
    std::int32_t GetNumberOfCollidedSprites(bool useGeometry) const;
    std::int32_t GetNumberOfCollidedCircles() const;
    std::int32_t GetNumberOfCollidedLineSegments() const;
    std::int32_t GetNumberOfCollidedTileMaps() const;

    // The game object that owns the partner of record `index`; null when the slot is empty or
    // the index lies beyond the records the buffers hold.
    GameObject* GetCollidedSprite(std::int32_t index, bool useGeometry) const;
    GameObject* GetCollidedTileMap(std::int32_t index) const;

    // The records themselves; null beyond the records the buffers hold (indexes from the
    // frame's count up give records of earlier frames).
    const Collision2D::BRECT_C* GetCollidedBoundingRectangleRecord(std::int32_t index) const;
    const Collision2D::DGEO_C* GetCollidedSpriteRecord(std::int32_t index) const;
    const Collision2D::CIR_C* GetCollidedCircleRecord(std::int32_t index) const;
    const Collision2D::LNS_C* GetCollidedLineSegmentRecord(std::int32_t index) const;
    const Collision2D::TMAP_C* GetCollidedTileMapRecord(std::int32_t index) const;

    bool IsCollidedWithSprite(const Core::String& name, bool useGeometry) const;
    bool IsCollidedWithSpriteLineSegment(std::uint32_t userId) const;
    bool IsCollidedWithSpriteCircle(std::uint32_t userId) const;
    bool IsCollidedWithLineSegment(std::uint32_t userId) const;
    bool IsCollidedWithCircle(std::uint32_t userId) const;
    bool IsCollidedWithTileMap(const Core::String& name) const;

    // Whether one of this object's own segments (circles) with that user id touched something
    // this frame; the second forms also ask the partner's user id.
    bool IsMyLineSegmentCollided(std::int32_t userId) const;
    bool IsMyLineSegmentCollided(std::int32_t userId, std::uint32_t partnerUserId) const;
    bool IsMyCircleCollided(std::int32_t userId) const;
    bool IsMyCircleCollided(std::int32_t userId, std::uint32_t partnerUserId) const;

    // Fill `list` (emptied first) with the indexes, from `startIndex` on, of the new (static)
    // entries of tile-map record `recordIndex` that match every given criterion; true when
    // the list is not empty.
    bool GetTileMapNewEntriesUsingBoundingRectangle(std::int32_t id, std::int32_t cellX, std::int32_t cellY,
                                                    std::int32_t collisionSide, std::int32_t recordIndex,
                                                    std::vector<std::uint8_t>& list, std::int32_t startIndex) const;
    bool GetTileMapStaticEntriesUsingBoundingRectangle(std::int32_t id, std::int32_t cellX, std::int32_t cellY,
                                                       std::int32_t collisionSide, std::int32_t recordIndex,
                                                       std::vector<std::uint8_t>& list, std::int32_t startIndex) const;
    bool GetTileMapNewEntriesUsingHotSpot(std::int32_t id, std::int32_t hotSpotIndex, std::int32_t cellX,
                                          std::int32_t cellY, std::int32_t collisionSide, std::int32_t recordIndex,
                                          std::vector<std::uint8_t>& list, std::int32_t startIndex) const;
    bool GetTileMapStaticEntriesUsingHotSpot(std::int32_t id, std::int32_t hotSpotIndex, std::int32_t cellX,
                                             std::int32_t cellY, std::int32_t recordIndex,
                                             std::vector<std::uint8_t>& list, std::int32_t startIndex) const;

private:
    Collision2D::CollisionResultBuffers* buffers = nullptr;
};

} // namespace Marrowbeck
