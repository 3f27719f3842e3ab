/*
 * Writes each result record's fields to a Core::File and reads them back in the same order, and
 * grows the entry lists of the dynamic-object and tile-map records. The list records save a buffer
 * size and a count before their entries; on load they check those numbers, the bytes the file
 * still holds and a shared LoadBudget before resizing anything. Trouble is reported through the
 * file's failed flag, and later steps stop once it is set. Loading a record that has a
 * partnerOwner sets it to null.
 */
#include "collision/Collision_ResultRecords.h"

#include "core/Core_File.h"

namespace Collision2D
{

namespace
{
// A vector is two floats, x then y, 8 bytes in all; ReadVector must keep the same order.
void WriteVector(Core::File& file, const Math::Vector2D& v)
{
    Core::WriteFloat(file, v.x);
    Core::WriteFloat(file, v.y);
}

void ReadVector(Core::File& file, Math::Vector2D& v)
{
    Core::ReadFloat(file, v.x);
    Core::ReadFloat(file, v.y);
}

// Stream bytes of the smallest record image: the base part, then four points of two vectors and
// two user ids, the point count and the user id.
constexpr std::size_t kBaseBytes = 20;
// Worked sizes: the base is id, position, orientation and penetration, 4+8+4+4 = 20; each point
// adds two vectors and two int32s, 16+8 = 24, so 20 + 4·24 + 8 = 124. A tile cell base is a
// one-byte id plus four int32s, 17; the placed cell adds two vectors and a float, 37.
constexpr std::size_t kShapeContactBytes = kBaseBytes + 4 * 24 + 8;
constexpr std::size_t kTileEntryBaseBytes = 17;
constexpr std::size_t kTileEntryBytes = kTileEntryBaseBytes + 20;

// Reads `count` entries in place after making room for `buffer` more default records at the end.
// The count must fit in what the file still holds before anything is reserved.
template <class T>
bool LoadEntries(Core::File& file, LoadBudget& budget, HeapVector<T>& array, std::int32_t& buffer,
                 std::int32_t& count)
{
    // Nothing in the array, buffer or count changes until all three checks pass, so a refused list
    // keeps its earlier size and numbers. The budget is charged for the buffer, the number of
    // records appended, not for the count.
    std::int32_t readBuffer = 0;
    std::int32_t readCount = 0;
    if (!ReadBufferAndCount(file, readBuffer, readCount) || !file.CheckLength(readCount, kShapeContactBytes) ||
        !budget.Take(readBuffer * BudgetEntriesOf<T>(), file))
        return false;
    // The array grows by the buffer rather than being set to it, and the loaded entries overwrite
    // it from index 0: a fresh five-record list that loads buffer 8 and count 3 ends with 13
    // records, the first 3 from the file.
    array.resize(array.size() + static_cast<std::size_t>(readBuffer));
    buffer = readBuffer;
    count = readCount;
    // The loop stops at the first failed read, and the result tells the caller whether to go on to
    // the next part.
    for (std::int32_t i = 0; i < readCount && !file.HasFailed(); ++i)
        array[static_cast<std::size_t>(i)].Load(file);
    return !file.HasFailed();
}

// Only entries below the count are written; records past it stay in memory but never reach the
// file, and Load appends default records in their place.
template <class T> void SaveEntries(Core::File& file, const HeapVector<T>& array, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        array[static_cast<std::size_t>(i)].Save(file);
}

// A failed read leaves `step` unchanged; a value IsValidGrowthStep refuses also marks the file
// failed, so a caller may ignore the result and watch the file instead.
bool ReadGrowthStep(Core::File& file, std::int32_t& step)
{
    std::int32_t readStep = 0;
    Core::ReadInt32(file, readStep);
    if (file.HasFailed())
        return false;
    if (!IsValidGrowthStep(readStep))
    {
        file.MarkFailed();
        return false;
    }
    step = readStep;
    return true;
}
} // namespace

void COLLISION_C::Save(Core::File& file) const
{
    // This order is the 20-byte base that kBaseBytes counts; Load reads the same order.
    Core::WriteInt32(file, id);
    WriteVector(file, contactPosition);
    Core::WriteFloat(file, contactOrientation);
    Core::WriteFloat(file, penetrationDistance);
}

void COLLISION_C::Load(Core::File& file)
{
    Core::ReadInt32(file, id);
    ReadVector(file, contactPosition);
    Core::ReadFloat(file, contactOrientation);
    Core::ReadFloat(file, penetrationDistance);
}

ShapeContactRecord::ShapeContactRecord()
{
    // Every own-shape user-id slot starts with the kNoUserId mark.
    for (int k = 0; k < kMaximumPoints; ++k)
    {
        myCircleUserId[k] = kNoUserId;
        myLineSegmentUserId[k] = kNoUserId;
    }
}

void ShapeContactRecord::Save(Core::File& file) const
{
    COLLISION_C::Save(file);
    for (int k = 0; k < kMaximumPoints; ++k)
    {
        WriteVector(file, contactPoint[k]);
        WriteVector(file, normal[k]);
        Core::WriteInt32(file, myCircleUserId[k]);
        Core::WriteInt32(file, myLineSegmentUserId[k]);
    }
    Core::WriteInt32(file, numberOfIntersectedPoints);
    Core::WriteUInt32(file, userId);
}

// The point count goes through a local and is stored only after the 0 to 4 check, so a refused
// value never reaches numberOfIntersectedPoints; the other fields have already been overwritten by
// then.
void ShapeContactRecord::Load(Core::File& file)
{
    COLLISION_C::Load(file);
    partnerOwner = nullptr;
    for (int k = 0; k < kMaximumPoints; ++k)
    {
        ReadVector(file, contactPoint[k]);
        ReadVector(file, normal[k]);
        Core::ReadInt32(file, myCircleUserId[k]);
        Core::ReadInt32(file, myLineSegmentUserId[k]);
    }
    std::int32_t points = 0;
    Core::ReadInt32(file, points);
    Core::ReadUInt32(file, userId);
    if (file.HasFailed())
        return;
    if (points < 0 || points > kMaximumPoints)
    {
        file.MarkFailed();
        return;
    }
    numberOfIntersectedPoints = points;
}

// Both lists start with five default records, matching the buffer sizes, so an entry at count 0
// exists before the first advance.
DGEO_C::DGEO_C() : lineSegments(kInitialEntries), circles(kInitialEntries)
{
}

void DGEO_C::AdvanceLineSegmentsNumber()
{
    // The reach is raised after the advance, to cover the entry at the new number, which is the
    // next to be written: number 2 becoming 3 makes the reach at least 4.
    AdvanceCount(lineSegments, currentLineSegmentsNumber, buffer_LineSegments, deltaBuffer);
    Reach(lineSegmentsReach, currentLineSegmentsNumber);
}

void DGEO_C::AdvanceCirclesNumber()
{
    AdvanceCount(circles, currentCirclesNumber, buffer_Circles, deltaBuffer);
    Reach(circlesReach, currentCirclesNumber);
}

void DGEO_C::Save(Core::File& file) const
{
    COLLISION_C::Save(file);
    Core::WriteInt32(file, buffer_LineSegments);
    Core::WriteInt32(file, currentLineSegmentsNumber);
    SaveEntries(file, lineSegments, currentLineSegmentsNumber);
    Core::WriteInt32(file, buffer_Circles);
    Core::WriteInt32(file, currentCirclesNumber);
    SaveEntries(file, circles, currentCirclesNumber);
    Core::WriteInt32(file, deltaBuffer);
}

void DGEO_C::Load(Core::File& file, LoadBudget& budget)
{
    COLLISION_C::Load(file);
    partnerOwner = nullptr;
    // Loaded entries were not written since the last reset, so both reaches go back to covering
    // every entry.
    lineSegmentsReach = kAllEntries;
    circlesReach = kAllEntries;
    if (file.HasFailed())
        return;
    // Load follows Save's order: base, segment list, circle list, growth step; a refused list
    // leaves the later parts as they were.
    if (!LoadEntries(file, budget, lineSegments, buffer_LineSegments, currentLineSegmentsNumber))
        return;
    if (!LoadEntries(file, budget, circles, buffer_Circles, currentCirclesNumber))
        return;
    // The result is not needed: a refusal shows in the file's failed flag.
    ReadGrowthStep(file, deltaBuffer);
}

void DGEO_C::Load(Core::File& file)
{
    LoadBudget budget;
    Load(file, budget);
}

void TMAP_DATA_BASE::Save(Core::File& file) const
{
    // The id is a single byte, which is why the tile entry base counts 17 bytes.
    file.Write8(id);
    Core::WriteInt32(file, cellX);
    Core::WriteInt32(file, cellY);
    Core::WriteInt32(file, collisionSide);
    Core::WriteInt32(file, hotSpotIndex);
}

void TMAP_DATA_BASE::Load(Core::File& file)
{
    file.Read8(id);
    Core::ReadInt32(file, cellX);
    Core::ReadInt32(file, cellY);
    Core::ReadInt32(file, collisionSide);
    Core::ReadInt32(file, hotSpotIndex);
}

void TMAP_DATA::Save(Core::File& file) const
{
    TMAP_DATA_BASE::Save(file);
    WriteVector(file, position);
    WriteVector(file, normal);
    Core::WriteFloat(file, zAngle);
}

void TMAP_DATA::Load(Core::File& file)
{
    TMAP_DATA_BASE::Load(file);
    ReadVector(file, position);
    ReadVector(file, normal);
    Core::ReadFloat(file, zAngle);
}

TMAP_C::TMAP_C() : newEntries(kInitialEntries), staticEntries(kInitialEntries)
{
}

void TMAP_C::AdvanceNewIdsNumber()
{
    // Tile records keep no reach, so advancing only counts and grows the list.
    AdvanceCount(newEntries, currentNewIdsNumber, buffer_NewIds, deltaBuffer);
}

void TMAP_C::AdvanceStaticIdsNumber()
{
    AdvanceCount(staticEntries, currentStaticIdsNumber, buffer_StaticIds, deltaBuffer);
}

void TMAP_C::AddNewEntry(TMAP_DATA entry)
{
    // Advancing first makes sure an entry exists at the new count, and the write goes to count −
    // 1, the old count: from 0 the entry lands at index 0.
    AdvanceNewIdsNumber();
    newEntries[static_cast<std::size_t>(currentNewIdsNumber - 1)] = entry;
}

void TMAP_C::AddStaticEntry(TMAP_DATA_BASE entry)
{
    AdvanceStaticIdsNumber();
    staticEntries[static_cast<std::size_t>(currentStaticIdsNumber - 1)] = entry;
}

void TMAP_C::Save(Core::File& file) const
{
    COLLISION_C::Save(file);
    // Tile records have their own layout: growth step, both counts, both buffers, then the new
    // entries and the static entries.
    Core::WriteInt32(file, deltaBuffer);
    Core::WriteInt32(file, currentNewIdsNumber);
    Core::WriteInt32(file, currentStaticIdsNumber);
    Core::WriteInt32(file, buffer_NewIds);
    Core::WriteInt32(file, buffer_StaticIds);
    SaveEntries(file, newEntries, currentNewIdsNumber);
    SaveEntries(file, staticEntries, currentStaticIdsNumber);
}

void TMAP_C::Load(Core::File& file, LoadBudget& budget)
{
    COLLISION_C::Load(file);
    partnerOwner = nullptr;
    std::int32_t step = 0;
    std::int32_t newCount = 0;
    std::int32_t staticCount = 0;
    std::int32_t newBuffer = 0;
    std::int32_t staticBuffer = 0;
    // All five header values are read before any is checked, so a refused header changes nothing
    // in the record.
    Core::ReadInt32(file, step);
    Core::ReadInt32(file, newCount);
    Core::ReadInt32(file, staticCount);
    Core::ReadInt32(file, newBuffer);
    Core::ReadInt32(file, staticBuffer);
    if (file.HasFailed())
        return;
    const auto validPair = [](std::int32_t buffer, std::int32_t count) {
        // The count must stay below the buffer, the same relation AdvanceCount keeps, so the entry
        // at the count exists after loading.
        return buffer >= 1 && buffer <= kMaximumLoadedBuffer && count >= 0 && count < buffer;
    };
    if (!IsValidGrowthStep(step) || !validPair(newBuffer, newCount) || !validPair(staticBuffer, staticCount))
    {
        file.MarkFailed();
        return;
    }
    // The new list is checked, grown and loaded before the static list is looked at; if the static
    // part is refused, the growth step and the new list have already changed.
    if (!file.CheckLength(newCount, kTileEntryBytes) || !budget.Take(newBuffer * BudgetEntriesOf<TMAP_DATA>(), file))
        return;
    newEntries.resize(newEntries.size() + static_cast<std::size_t>(newBuffer));
    deltaBuffer = step;
    buffer_NewIds = newBuffer;
    currentNewIdsNumber = newCount;
    for (std::int32_t i = 0; i < newCount && !file.HasFailed(); ++i)
        newEntries[static_cast<std::size_t>(i)].Load(file);
    if (file.HasFailed() || !file.CheckLength(staticCount, kTileEntryBaseBytes) ||
        !budget.Take(staticBuffer * BudgetEntriesOf<TMAP_DATA_BASE>(), file))
        return;
    staticEntries.resize(staticEntries.size() + static_cast<std::size_t>(staticBuffer));
    buffer_StaticIds = staticBuffer;
    currentStaticIdsNumber = staticCount;
    for (std::int32_t i = 0; i < staticCount && !file.HasFailed(); ++i)
        staticEntries[static_cast<std::size_t>(i)].Load(file);
}

void TMAP_C::Load(Core::File& file)
{
    LoadBudget budget;
    Load(file, budget);
}

void BRECT_C::Save(Core::File& file) const
{
    Core::WriteInt32(file, id);
    rectangleIntersection.Save(file);
    WriteVector(file, contactPosition);
    Core::WriteFloat(file, contactOrientation);
}

void BRECT_C::Load(Core::File& file)
{
    // Rectangle contacts store no penetration distance; the read order matches Save.
    partnerOwner = nullptr;
    Core::ReadInt32(file, id);
    rectangleIntersection.Load(file);
    ReadVector(file, contactPosition);
    Core::ReadFloat(file, contactOrientation);
}

} // namespace Collision2D
