/*
 * Answers queries about the last collision pass from the result buffers the object points to:
 * counts, records by index, the game objects that own the collided objects, yes-or-no tests on
 * names and user ids, and lists of matching tile map entries. Every query treats a null buffer
 * pointer as no collision at all. Each scan reads a record array only up to the smaller of its
 * recorded count and its real size, and owners are found by id through the current Game instance's
 * collision engine.
 */
#include "framework/Marrowbeck_CollisionResults.h"

#include "collision/Collision_MainObject.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_GameObject.h"

namespace Marrowbeck
{
namespace
{
// The game object that owns the collision object an id names (a dynamic object or a tile map).
GameObject* OwnerOf(std::int32_t id)
{
    // A missing game, collision engine or collision object each yield null instead of an owner.
    Game* game = Game::GetInstance();
    Collision2D::CollisionEngine* collision = game ? game->GetCollisionEnginePtr() : nullptr;
    if (!collision)
        return nullptr;
    const Collision2D::MainCollisionObject* object =
        collision->GetCollisionObject(static_cast<Collision2D::CollisionId>(id));
    return object ? static_cast<GameObject*>(object->GetOwner()) : nullptr;
}

template <class T> const T* RecordAt(const Collision2D::HeapVector<T>& records, std::int32_t index)
{
    // Negative indexes and indexes at or past the array's size both give null instead of reading
    // out of bounds.
    return index >= 0 && static_cast<std::size_t>(index) < records.size() ? &records[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

// The first `count` records, never more than the buffers hold.
template <class T, class Test> bool AnyCounted(const Collision2D::HeapVector<T>& records, std::int32_t count, Test test)
{
    // A count larger than the array is cut to its size: count 5 over 3 records tests 3, and a zero
    // or negative count tests none.
    for (std::int32_t i = 0; i < count && static_cast<std::size_t>(i) < records.size(); ++i)
    {
        if (test(records[static_cast<std::size_t>(i)]))
            return true;
    }
    return false;
}

bool HasOwnMark(const std::int32_t (&marks)[Collision2D::ShapeContactRecord::kMaximumPoints], std::int32_t points,
                std::int32_t userId)
{
    // The point count is capped at the array's fixed size, so a larger count cannot read past the
    // marks.
    for (std::int32_t k = 0; k < points && k < Collision2D::ShapeContactRecord::kMaximumPoints; ++k)
    {
        if (marks[k] == userId)
            return true;
    }
    return false;
}

// The own-shape test over shape records (all intersected points) and the contacts of the
// dynamic-geometry records (their first mark).
template <class Marks>
bool AnyOwnShape(const Collision2D::CollisionResultBuffers& buffers, std::int32_t userId, bool withPartner,
                 std::uint32_t partnerUserId, Marks marks)
{
    // Shape records carry a mark for each intersected point and any of them may match; without a
    // partner every record qualifies.
    auto shape = [&](const Collision2D::ShapeContactRecord& record) {
        return (!withPartner || record.userId == partnerUserId) &&
               HasOwnMark(marks(record), record.numberOfIntersectedPoints, userId);
    };
    auto contact = [&](const Collision2D::ShapeContactRecord& record) {
        // A contact inside a dynamic-geometry record is tested on its first mark only.
        return (!withPartner || record.userId == partnerUserId) && marks(record)[0] == userId;
    };
    if (AnyCounted(buffers.cirResults, buffers.cirCount, shape) ||
        AnyCounted(buffers.lnsResults, buffers.lnsCount, shape))
        return true;
    return AnyCounted(buffers.dgeoResults, buffers.dgeoCount, [&](const Collision2D::DGEO_C& record) {
        return AnyCounted(record.lineSegments, record.currentLineSegmentsNumber, contact) ||
               AnyCounted(record.circles, record.currentCirclesNumber, contact);
    });
}

bool EntryMatches(std::int32_t id, std::int32_t hotSpotIndex, std::int32_t cellX, std::int32_t cellY,
                  std::int32_t collisionSide, const Collision2D::TMAP_DATA_BASE& entry)
{
    // The id is compared after truncation to a byte, so 257 matches an entry with id 1; kAnyId and
    // negative hot spot, cell values, as well as kAnySide, each match anything.
    if (id != CollisionResults::kAnyId && static_cast<std::uint8_t>(id) != entry.id)
        return false;
    if (hotSpotIndex >= 0 && hotSpotIndex != entry.hotSpotIndex)
        return false;
    if (cellX >= 0 && cellX != entry.cellX)
        return false;
    if (cellY >= 0 && cellY != entry.cellY)
        return false;
    if (collisionSide != CollisionResults::kAnySide && collisionSide != entry.collisionSide)
        return false;
    return true;
}

template <class Entry>
bool CollectEntries(const Collision2D::HeapVector<Entry>& entries, std::int32_t count, std::int32_t id,
                    std::int32_t hotSpotIndex, std::int32_t cellX, std::int32_t cellY, std::int32_t collisionSide,
                    std::vector<std::uint8_t>& list, std::int32_t startIndex)
{
    // The list is emptied first, so a call that finds nothing never leaves earlier indexes behind.
    list.clear();
    // A negative start counts as zero, and the scan stops at the smaller of the count and the
    // array size.
    for (std::int32_t i = startIndex < 0 ? 0 : startIndex; i < count && static_cast<std::size_t>(i) < entries.size(); ++i)
    {
        if (EntryMatches(id, hotSpotIndex, cellX, cellY, collisionSide, entries[static_cast<std::size_t>(i)]))
            list.push_back(static_cast<std::uint8_t>(i));
    }
    return !list.empty();
}
} // namespace

std::int32_t CollisionResults::GetNumberOfCollidedSprites(bool useGeometry) const
{
    if (!buffers)
        return 0;
    // With geometry the count is that of the dynamic-geometry records, otherwise that of the
    // bounding-rectangle records, matching the arrays GetCollidedSprite reads.
    return useGeometry ? buffers->dgeoCount : buffers->boundingRectangleCount;
}

std::int32_t CollisionResults::GetNumberOfCollidedCircles() const
{
    return buffers ? buffers->cirCount : 0;
}

std::int32_t CollisionResults::GetNumberOfCollidedLineSegments() const
{
    return buffers ? buffers->lnsCount : 0;
}

std::int32_t CollisionResults::GetNumberOfCollidedTileMaps() const
{
    return buffers ? buffers->tmapCount : 0;
}

GameObject* CollisionResults::GetCollidedSprite(std::int32_t index, bool useGeometry) const
{
    // The flag chooses which record array the index refers to, so it must be the one used for the
    // count.
    if (useGeometry)
    {
        const Collision2D::DGEO_C* record = GetCollidedSpriteRecord(index);
        return record ? OwnerOf(record->id) : nullptr;
    }
    const Collision2D::BRECT_C* record = GetCollidedBoundingRectangleRecord(index);
    return record ? OwnerOf(record->id) : nullptr;
}

GameObject* CollisionResults::GetCollidedTileMap(std::int32_t index) const
{
    const Collision2D::TMAP_C* record = GetCollidedTileMapRecord(index);
    return record ? OwnerOf(record->id) : nullptr;
}

const Collision2D::BRECT_C* CollisionResults::GetCollidedBoundingRectangleRecord(std::int32_t index) const
{
    return buffers ? RecordAt(buffers->boundingRectangleResults, index) : nullptr;
}

const Collision2D::DGEO_C* CollisionResults::GetCollidedSpriteRecord(std::int32_t index) const
{
    return buffers ? RecordAt(buffers->dgeoResults, index) : nullptr;
}

const Collision2D::CIR_C* CollisionResults::GetCollidedCircleRecord(std::int32_t index) const
{
    return buffers ? RecordAt(buffers->cirResults, index) : nullptr;
}

const Collision2D::LNS_C* CollisionResults::GetCollidedLineSegmentRecord(std::int32_t index) const
{
    return buffers ? RecordAt(buffers->lnsResults, index) : nullptr;
}

const Collision2D::TMAP_C* CollisionResults::GetCollidedTileMapRecord(std::int32_t index) const
{
    return buffers ? RecordAt(buffers->tmapResults, index) : nullptr;
}

bool CollisionResults::IsCollidedWithSprite(const Core::String& name, bool useGeometry) const
{
    if (!buffers)
        return false;
    // An id without a live owner never matches, even when the name is empty.
    auto named = [&](std::int32_t id) {
        const GameObject* owner = OwnerOf(id);
        return owner && owner->GetNameValue() == name;
    };
    if (useGeometry)
        return AnyCounted(buffers->dgeoResults, buffers->dgeoCount,
                          [&](const Collision2D::DGEO_C& record) { return named(record.id); });
    return AnyCounted(buffers->boundingRectangleResults, buffers->boundingRectangleCount,
                      [&](const Collision2D::BRECT_C& record) { return named(record.id); });
}

bool CollisionResults::IsCollidedWithSpriteLineSegment(std::uint32_t userId) const
{
    if (!buffers)
        return false;
    // Searches the line-segment contacts kept inside each dynamic-geometry record, not the
    // stand-alone line-segment results.
    return AnyCounted(buffers->dgeoResults, buffers->dgeoCount, [&](const Collision2D::DGEO_C& record) {
        return AnyCounted(record.lineSegments, record.currentLineSegmentsNumber,
                          [&](const Collision2D::LNS_C& contact) { return contact.userId == userId; });
    });
}

bool CollisionResults::IsCollidedWithSpriteCircle(std::uint32_t userId) const
{
    if (!buffers)
        return false;
    // The same search over the circle contacts kept inside each dynamic-geometry record.
    return AnyCounted(buffers->dgeoResults, buffers->dgeoCount, [&](const Collision2D::DGEO_C& record) {
        return AnyCounted(record.circles, record.currentCirclesNumber,
                          [&](const Collision2D::CIR_C& contact) { return contact.userId == userId; });
    });
}

bool CollisionResults::IsCollidedWithLineSegment(std::uint32_t userId) const
{
    return buffers && AnyCounted(buffers->lnsResults, buffers->lnsCount,
                                 [&](const Collision2D::LNS_C& record) { return record.userId == userId; });
}

bool CollisionResults::IsCollidedWithCircle(std::uint32_t userId) const
{
    return buffers && AnyCounted(buffers->cirResults, buffers->cirCount,
                                 [&](const Collision2D::CIR_C& record) { return record.userId == userId; });
}

bool CollisionResults::IsCollidedWithTileMap(const Core::String& name) const
{
    return buffers && AnyCounted(buffers->tmapResults, buffers->tmapCount, [&](const Collision2D::TMAP_C& record) {
               const GameObject* owner = OwnerOf(record.id);
               return owner && owner->GetNameValue() == name;
           });
}

bool CollisionResults::IsMyLineSegmentCollided(std::int32_t userId) const
{
    // Returning the mark array by reference keeps its fixed size, which HasOwnMark needs to bind
    // it.
    return buffers && AnyOwnShape(*buffers, userId, false, 0, [](const Collision2D::ShapeContactRecord& record) -> const auto& {
               return record.myLineSegmentUserId;
           });
}

bool CollisionResults::IsMyLineSegmentCollided(std::int32_t userId, std::uint32_t partnerUserId) const
{
    // Only records whose partner user id matches are tested for the own mark.
    return buffers && AnyOwnShape(*buffers, userId, true, partnerUserId,
                                  [](const Collision2D::ShapeContactRecord& record) -> const auto& {
                                      return record.myLineSegmentUserId;
                                  });
}

bool CollisionResults::IsMyCircleCollided(std::int32_t userId) const
{
    return buffers && AnyOwnShape(*buffers, userId, false, 0, [](const Collision2D::ShapeContactRecord& record) -> const auto& {
               return record.myCircleUserId;
           });
}

bool CollisionResults::IsMyCircleCollided(std::int32_t userId, std::uint32_t partnerUserId) const
{
    // The partner user id filters the records before the circle marks are checked.
    return buffers && AnyOwnShape(*buffers, userId, true, partnerUserId,
                                  [](const Collision2D::ShapeContactRecord& record) -> const auto& {
                                      return record.myCircleUserId;
                                  });
}

bool CollisionResults::GetTileMapNewEntriesUsingBoundingRectangle(std::int32_t id, std::int32_t cellX,
                                                                  std::int32_t cellY, std::int32_t collisionSide,
                                                                  std::int32_t recordIndex,
                                                                  std::vector<std::uint8_t>& list,
                                                                  std::int32_t startIndex) const
{
    // Cleared here as well because a missing record returns before CollectEntries can clear it.
    list.clear();
    const Collision2D::TMAP_C* record = GetCollidedTileMapRecord(recordIndex);
    // kAnyHotSpot makes the hot spot irrelevant, so only id, cell and side decide a match.
    return record && CollectEntries(record->newEntries, record->currentNewIdsNumber, id, kAnyHotSpot, cellX, cellY,
                                    collisionSide, list, startIndex);
}

bool CollisionResults::GetTileMapStaticEntriesUsingBoundingRectangle(std::int32_t id, std::int32_t cellX,
                                                                     std::int32_t cellY, std::int32_t collisionSide,
                                                                     std::int32_t recordIndex,
                                                                     std::vector<std::uint8_t>& list,
                                                                     std::int32_t startIndex) const
{
    list.clear();
    const Collision2D::TMAP_C* record = GetCollidedTileMapRecord(recordIndex);
    // The same search over the static entries instead of the new ones.
    return record && CollectEntries(record->staticEntries, record->currentStaticIdsNumber, id, kAnyHotSpot, cellX,
                                    cellY, collisionSide, list, startIndex);
}

bool CollisionResults::GetTileMapNewEntriesUsingHotSpot(std::int32_t id, std::int32_t hotSpotIndex,
                                                        std::int32_t cellX, std::int32_t cellY,
                                                        std::int32_t collisionSide, std::int32_t recordIndex,
                                                        std::vector<std::uint8_t>& list, std::int32_t startIndex) const
{
    list.clear();
    const Collision2D::TMAP_C* record = GetCollidedTileMapRecord(recordIndex);
    // The given hot spot index is matched unless it is negative.
    return record && CollectEntries(record->newEntries, record->currentNewIdsNumber, id, hotSpotIndex, cellX, cellY,
                                    collisionSide, list, startIndex);
}

bool CollisionResults::GetTileMapStaticEntriesUsingHotSpot(std::int32_t id, std::int32_t hotSpotIndex,
                                                           std::int32_t cellX, std::int32_t cellY,
                                                           std::int32_t recordIndex, std::vector<std::uint8_t>& list,
                                                           std::int32_t startIndex) const
{
    list.clear();
    const Collision2D::TMAP_C* record = GetCollidedTileMapRecord(recordIndex);
    // No side is taken here, so kAnySide lets every collision side match.
    return record && CollectEntries(record->staticEntries, record->currentStaticIdsNumber, id, hotSpotIndex, cellX,
                                    cellY, kAnySide, list, startIndex);
}

} // namespace Marrowbeck
