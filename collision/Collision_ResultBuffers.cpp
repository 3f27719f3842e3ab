/*
 * Holds one object's collision results: five kinds of records (bounding rectangles, DGEO_C, CIR_C,
 * LNS_C, TMAP_C), each in a vector sized by a buffer count, with a count of records in use. Each
 * Advance call grows its kind through AdvanceCount by deltaBuffer; every kind but the bounding
 * rectangles also updates a reach from the new count. Reset clears records only up to the reach or
 * count. Save writes each kind's buffer, count and used records, then the two growth steps; Load
 * reads them in the same order under a LoadBudget.
 */
#include "collision/Collision_ResultBuffers.h"

#include "core/Core_File.h"

namespace Collision2D
{

// Four kinds start with deltaBuffer records and TMAP_C with tmapInitialBuffer, so each buffer
// count matches its vector's size.
CollisionResultBuffers::CollisionResultBuffers()
{
    boundingRectangleBuffer = deltaBuffer;
    dgeoBuffer = deltaBuffer;
    cirBuffer = deltaBuffer;
    lnsBuffer = deltaBuffer;
    tmapBuffer = tmapInitialBuffer;
    boundingRectangleResults.resize(static_cast<std::size_t>(boundingRectangleBuffer));
    dgeoResults.resize(static_cast<std::size_t>(dgeoBuffer));
    cirResults.resize(static_cast<std::size_t>(cirBuffer));
    lnsResults.resize(static_cast<std::size_t>(lnsBuffer));
    tmapResults.resize(static_cast<std::size_t>(tmapBuffer));
}

// Bounding rectangles keep no reach; Reset only zeroes their count.
void CollisionResultBuffers::AdvanceBoundingRectangleCount()
{
    AdvanceCount(boundingRectangleResults, boundingRectangleCount, boundingRectangleBuffer, deltaBuffer);
}

void CollisionResultBuffers::AdvanceDGEOCount()
{
    AdvanceCount(dgeoResults, dgeoCount, dgeoBuffer, deltaBuffer);
    Reach(dgeoReach, dgeoCount);
}

void CollisionResultBuffers::AdvanceCIRCount()
{
    AdvanceCount(cirResults, cirCount, cirBuffer, deltaBuffer);
    Reach(cirReach, cirCount);
}

void CollisionResultBuffers::AdvanceLNSCount()
{
    AdvanceCount(lnsResults, lnsCount, lnsBuffer, deltaBuffer);
    Reach(lnsReach, lnsCount);
}

void CollisionResultBuffers::AdvanceTMAPCount()
{
    AdvanceCount(tmapResults, tmapCount, tmapBuffer, deltaBuffer);
    Reach(tmapReach, tmapCount);
}

namespace
{
// Pair entries carry the own shape's user id in entry 0 only.
template <class T> void ResetPairEntries(HeapVector<T>& entries, std::int32_t buffer)
{
    for (std::int32_t i = 0; i < buffer; ++i)
    {
        entries[static_cast<std::size_t>(i)].myLineSegmentUserId[0] = kNoUserId;
        entries[static_cast<std::size_t>(i)].myCircleUserId[0] = kNoUserId;
    }
}

// The records a reset visits: those up to the reach or the count, within the buffer.
std::int32_t Reached(std::int32_t reach, std::int32_t count, std::int32_t buffer, std::size_t size)
{
    // The top is the larger of the reach and count + 1, so that the record at index count, the one
    // being written, is included. It is then capped by the buffer and the size and never goes
    // below zero. For example, reach 3, count 5, buffer 8 and size 10 give 6. 64-bit arithmetic
    // keeps count + 1 from overflowing, and a negative count is ignored.
    std::int64_t top = reach;
    if (count >= 0 && static_cast<std::int64_t>(count) + 1 > top)
        top = static_cast<std::int64_t>(count) + 1;
    if (top > buffer)
        top = buffer;
    if (top > static_cast<std::int64_t>(size))
        top = static_cast<std::int64_t>(size);
    return top < 0 ? 0 : static_cast<std::int32_t>(top);
}

// Unlike pair entries, these clear the user ids at every point and the point count.
template <class T> void ResetStaticRecords(HeapVector<T>& records, std::int32_t buffer)
{
    for (std::int32_t i = 0; i < buffer; ++i)
    {
        T& record = records[static_cast<std::size_t>(i)];
        for (int k = 0; k < ShapeContactRecord::kMaximumPoints; ++k)
        {
            record.myLineSegmentUserId[k] = kNoUserId;
            record.myCircleUserId[k] = kNoUserId;
        }
        record.numberOfIntersectedPoints = 0;
    }
}

// Records past the count are not written, and Load leaves them default.
template <class T> void SaveKind(Core::File& file, const HeapVector<T>& records, std::int32_t buffer, std::int32_t count)
{
    Core::WriteInt32(file, buffer);
    Core::WriteInt32(file, count);
    for (std::int32_t i = 0; i < count; ++i)
        records[static_cast<std::size_t>(i)].Save(file);
}

template <class T> void LoadRecord(T& record, Core::File& file, LoadBudget&)
{
    record.Load(file);
}
// DGEO_C and TMAP_C hold entries of their own, so they take the budget; these overloads are chosen
// over the template.
void LoadRecord(DGEO_C& record, Core::File& file, LoadBudget& budget)
{
    record.Load(file, budget);
}
void LoadRecord(TMAP_C& record, Core::File& file, LoadBudget& budget)
{
    record.Load(file, budget);
}

// Budget entries one default record of the kind takes, with the entries it holds from the start.
template <class T> constexpr std::int64_t kEntriesPerRecord = BudgetEntriesOf<T>();
// A DGEO_C counts its initial line-segment and circle entries as well as itself.
template <>
constexpr std::int64_t kEntriesPerRecord<DGEO_C> =
    BudgetEntriesOf<DGEO_C>() + DGEO_C::kInitialEntries * (BudgetEntriesOf<LNS_C>() + BudgetEntriesOf<CIR_C>());
template <>
constexpr std::int64_t kEntriesPerRecord<TMAP_C> =
    BudgetEntriesOf<TMAP_C>() +
    TMAP_C::kInitialEntries * (BudgetEntriesOf<TMAP_DATA>() + BudgetEntriesOf<TMAP_DATA_BASE>());

// Stream bytes of the smallest image of a record: a DGEO_C or TMAP_C without entries.
template <class T> constexpr std::size_t kSmallestRecordBytes = 0;
template <> constexpr std::size_t kSmallestRecordBytes<BRECT_C> = 4 + 16 + 8 + 4;
template <> constexpr std::size_t kSmallestRecordBytes<DGEO_C> = 20 + 8 + 8 + 4;
template <> constexpr std::size_t kSmallestRecordBytes<CIR_C> = 20 + 4 * 24 + 8;
template <> constexpr std::size_t kSmallestRecordBytes<LNS_C> = 20 + 4 * 24 + 8;
template <> constexpr std::size_t kSmallestRecordBytes<TMAP_C> = 20 + 5 * 4;

// The count must fit in what the file still holds before the buffer is reserved.
template <class T>
bool LoadKind(Core::File& file, LoadBudget& budget, HeapVector<T>& records, std::int32_t& buffer,
              std::int32_t& count)
{
    // Every kind that is loaded must have a nonzero smallest size, or the length check below would
    // pass for any count.
    static_assert(kSmallestRecordBytes<T> > 0);
    std::int32_t readBuffer = 0;
    std::int32_t readCount = 0;
    // The count is checked against the bytes left and the budget is taken for the whole buffer
    // before anything is allocated. If any of these fails, the kind's records stay as they were.
    if (!ReadBufferAndCount(file, readBuffer, readCount) || !file.CheckLength(readCount, kSmallestRecordBytes<T>) ||
        !budget.Take(readBuffer * kEntriesPerRecord<T>, file))
        return false;
    HeapVector<T> fresh(static_cast<std::size_t>(readBuffer));
    for (std::int32_t i = 0; i < readCount && !file.HasFailed(); ++i)
        LoadRecord(fresh[static_cast<std::size_t>(i)], file, budget);
    // The records are replaced even when a record failed to load; the return value reports the
    // failure.
    records = std::move(fresh);
    buffer = readBuffer;
    count = readCount;
    return !file.HasFailed();
}
} // namespace

void CollisionResultBuffers::Reset()
{
    boundingRectangleCount = 0;
    const std::int32_t dgeoTop = Reached(dgeoReach, dgeoCount, dgeoBuffer, dgeoResults.size());
    for (std::int32_t i = 0; i < dgeoTop; ++i)
    {
        DGEO_C& record = dgeoResults[static_cast<std::size_t>(i)];
        ResetPairEntries(record.circles,
                         Reached(record.circlesReach, record.currentCirclesNumber, record.buffer_Circles,
                                 record.circles.size()));
        ResetPairEntries(record.lineSegments,
                         Reached(record.lineSegmentsReach, record.currentLineSegmentsNumber,
                                 record.buffer_LineSegments, record.lineSegments.size()));
        record.currentCirclesNumber = 0;
        record.currentLineSegmentsNumber = 0;
        record.circlesReach = 0;
        record.lineSegmentsReach = 0;
    }
    dgeoCount = 0;
    dgeoReach = 0;
    ResetStaticRecords(cirResults, Reached(cirReach, cirCount, cirBuffer, cirResults.size()));
    cirCount = 0;
    cirReach = 0;
    ResetStaticRecords(lnsResults, Reached(lnsReach, lnsCount, lnsBuffer, lnsResults.size()));
    lnsCount = 0;
    lnsReach = 0;
    // TMAP_C records are capped by kAllEntries rather than a buffer count, and only their two id
    // counts are cleared.
    const std::int32_t tmapTop = Reached(tmapReach, tmapCount, static_cast<std::int32_t>(kAllEntries), tmapResults.size());
    for (std::int32_t i = 0; i < tmapTop; ++i)
    {
        TMAP_C& record = tmapResults[static_cast<std::size_t>(i)];
        record.currentStaticIdsNumber = 0;
        record.currentNewIdsNumber = 0;
    }
    tmapCount = 0;
    tmapReach = 0;
}

// The order here must match Load's exactly.
void CollisionResultBuffers::Save(Core::File& file) const
{
    SaveKind(file, boundingRectangleResults, boundingRectangleBuffer, boundingRectangleCount);
    SaveKind(file, dgeoResults, dgeoBuffer, dgeoCount);
    SaveKind(file, cirResults, cirBuffer, cirCount);
    SaveKind(file, lnsResults, lnsBuffer, lnsCount);
    SaveKind(file, tmapResults, tmapBuffer, tmapCount);
    Core::WriteInt32(file, deltaBuffer);
    Core::WriteInt32(file, tmapInitialBuffer);
}

void CollisionResultBuffers::Load(Core::File& file, LoadBudget& budget)
{
    // The reaches are set before loading, so the next Reset visits every record within the
    // buffers, even after a failed load.
    dgeoReach = kAllEntries;
    cirReach = kAllEntries;
    lnsReach = kAllEntries;
    tmapReach = kAllEntries;
    if (!LoadKind(file, budget, boundingRectangleResults, boundingRectangleBuffer, boundingRectangleCount) ||
        !LoadKind(file, budget, dgeoResults, dgeoBuffer, dgeoCount) ||
        !LoadKind(file, budget, cirResults, cirBuffer, cirCount) ||
        !LoadKind(file, budget, lnsResults, lnsBuffer, lnsCount) ||
        !LoadKind(file, budget, tmapResults, tmapBuffer, tmapCount))
        return;
    std::int32_t step = 0;
    std::int32_t initial = 0;
    Core::ReadInt32(file, step);
    Core::ReadInt32(file, initial);
    if (file.HasFailed())
        return;
    // Invalid growth steps mark the file failed and leave the old steps in place.
    if (!IsValidGrowthStep(step) || !IsValidGrowthStep(initial))
    {
        file.MarkFailed();
        return;
    }
    deltaBuffer = step;
    tmapInitialBuffer = initial;
}

// Each call starts from a fresh budget.
void CollisionResultBuffers::Load(Core::File& file)
{
    LoadBudget budget;
    Load(file, budget);
}

} // namespace Collision2D
