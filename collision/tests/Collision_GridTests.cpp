/*
 * Unit tests for CollisionGrid, whose cells each hold three slot lists (dynamic, static circle,
 * static line segment) and four edge segments. They check how Build sizes the grid and bounds the
 * cell count. They check how GetCellOfPoint clamps points, including infinities and NaN, into the
 * grid, how static adds clamp coordinates and refuse duplicates while dynamic adds keep them, and
 * how lists grow by ten. Copying, Save and Load must keep entries and capacities, and a malformed
 * stream or an exhausted LoadBudget must mark the file failed and leave no cells.
 */
#include "collision/Collision_Grid.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using namespace Collision2D;

// The layer's default grid: origin (0, 0), 6 columns and 4 rows of 100 for 640 x 480.
CollisionGrid DefaultGrid()
{
    CollisionGrid grid;
    grid.Build(Math::Vector2D(0, 0), 640, 480, 4, 6, 100);
    return grid;
}

std::vector<std::int32_t> Entries(const SlotList& list)
{
    // Copies only the first count entries: storage is sized to the capacity, so after growth it
    // holds unused elements past count that would spoil a direct comparison.
    return std::vector<std::int32_t>(list.storage.begin(), list.storage.begin() + list.count);
}

TEST(CollisionGridTest, CellOfPoint)
{
    const CollisionGrid grid = DefaultGrid();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float x;
        float y;
        int column;
        int row;
    };
    // Columns are (x - origin.x) / 100 and rows (y - origin.y) / 100, clamped to 0..5 and 0..3. So
    // 599.9 gives 5, 600 would give 6 and clamps to 5, and -0.5 clamps to 0. Infinities clamp to
    // the far or near border, and NaN yields 0 in its own axis only, as (nan, 350) shows.
    const Case cases[] = {
        {-50, -50, 0, 0},   {599.9f, 399.9f, 5, 3}, {5000, 5000, 5, 3}, {100, 100, 1, 1},
        {99.99f, 0, 0, 0},  {0, 0, 0, 0},           {600, 400, 5, 3},   {-0.5f, 250, 0, 2},
        {1e30f, -1e30f, 5, 0}, {inf, -inf, 5, 0},   {nan, nan, 0, 0},   {nan, 350, 0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        int column = -9;
        int row = -9;
        grid.GetCellOfPoint(c.x, c.y, column, row);
        EXPECT_EQ(column, c.column);
        EXPECT_EQ(row, c.row);
    }

    CollisionGrid moved;
    moved.Build(Math::Vector2D(-1000, 50), 640, 480, 4, 6, 100);
    int column = -1;
    int row = -1;
    // Relative to origin (-1000, 50): (-750 + 1000) / 100 = 2.5 gives column 2, and (49 - 50) /
    // 100 = -0.01 lies below the grid and clamps to row 0.
    moved.GetCellOfPoint(-750, 49, column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 0);
}

TEST(CollisionGridTest, StaticSlotsAreClampedAndListedOnce)
{
    CollisionGrid grid = DefaultGrid();
    struct Case
    {
        int column;
        int row;
        int cellColumn;
        int cellRow;
    };
    // Coordinates clamp per axis: column 9 becomes 5, row 40 becomes 3, (-1, -1) becomes (0, 0).
    // Each case lands in a different cell, so every list checked holds only the slot just added.
    const Case cases[] = {{9, 1, 5, 1}, {-3, 2, 0, 2}, {2, 40, 2, 3}, {-1, -1, 0, 0}, {6, 4, 5, 3}};
    int slot = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        grid.AddStaticCircleId(c.column, c.row, slot);
        grid.AddStaticLineSegmentId(c.column, c.row, slot + 100);
        const GridCell* cell = grid.GetCell(c.cellColumn, c.cellRow);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(Entries(cell->staticCircleList), std::vector<std::int32_t>{slot});
        EXPECT_EQ(Entries(cell->staticLineSegmentList), std::vector<std::int32_t>{slot + 100});
        ++slot;
    }

    grid.AddStaticCircleId(3, 2, 7);
    grid.AddStaticCircleId(3, 2, 8);
    grid.AddStaticCircleId(3, 2, 7);
    grid.AddStaticLineSegmentId(3, 2, 7);
    grid.AddStaticLineSegmentId(3, 2, 7);
    // A repeated static id is dropped rather than stored twice, and first-insertion order is kept:
    // 7, 8, then the second 7 is refused.
    EXPECT_EQ(Entries(grid.GetCell(3, 2)->staticCircleList), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(Entries(grid.GetCell(3, 2)->staticLineSegmentList), (std::vector<std::int32_t>{7}));

    // Emptied, a list takes low slots again, and still once each in whatever order they come.
    grid.ClearStaticCircleIds(3, 2);
    for (int slot : {5, 5, 2, 5, 2, 9, 2})
        grid.AddStaticCircleId(3, 2, slot);
    EXPECT_EQ(Entries(grid.GetCell(3, 2)->staticCircleList), (std::vector<std::int32_t>{5, 2, 9}));
    // So does a list read back from a stream.
    Core::MemoryFile file;
    grid.Save(file);
    CollisionGrid loaded;
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    for (int slot : {2, 9, 5, 3})
        loaded.AddStaticCircleId(3, 2, slot);
    // Only 3 is new; 2, 9 and 5 came back from the stream and are refused, so the list grows from
    // 5, 2, 9 to 5, 2, 9, 3.
    EXPECT_EQ(Entries(loaded.GetCell(3, 2)->staticCircleList), (std::vector<std::int32_t>{5, 2, 9, 3}));
}

TEST(CollisionGridTest, ListsGrowByTenKeepingEntries)
{
    CollisionGrid grid = DefaultGrid();
    std::vector<std::int32_t> expected;
    for (int slot = 1; slot <= 10; ++slot)
    {
        grid.AddDynamicIndex(4, 1, slot);
        expected.push_back(slot);
    }
    // Bound before the growth and read after it, so the cell's SlotList object must stay in place
    // while its storage reallocates.
    const SlotList& list = grid.GetCell(4, 1)->dynamicList;
    EXPECT_EQ(list.capacity, 10);
    // The eleventh entry exceeds capacity 10, so the list grows by ten to 20 and keeps its first
    // ten entries.
    grid.AddDynamicIndex(4, 1, 11);
    expected.push_back(11);
    EXPECT_EQ(list.capacity, 20);
    EXPECT_EQ(list.storage.size(), 20u);
    EXPECT_EQ(Entries(list), expected);

    // Dynamic lists take duplicates; clearing keeps the storage.
    grid.AddDynamicIndex(4, 1, 11);
    EXPECT_EQ(list.count, 12);
    grid.ClearDynamicIndices(4, 1);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.capacity, 20);

    // Cells outside the grid and a grid without cells are left alone.
    grid.AddDynamicIndex(6, 0, 1);
    grid.ClearDynamicIndices(-1, 0);
    CollisionGrid empty;
    empty.AddDynamicIndex(0, 0, 1);
    empty.AddStaticCircleId(0, 0, 1);
    int column = -1;
    int row = -1;
    // A grid with no cells still reports (0, 0) here, so callers must check GetCell for null
    // rather than trust this answer.
    empty.GetCellOfPoint(10, 10, column, row);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(empty.GetCell(0, 0), nullptr);
}

TEST(CollisionGridTest, EdgesRunClockwiseRelativeToTheOrigin)
{
    CollisionGrid grid;
    grid.Build(Math::Vector2D(500, 500), 640, 480, 4, 6, 100);
    const GridCell* cell = grid.GetCell(2, 1);
    ASSERT_NE(cell, nullptr);
    using V = Math::Vector2D;
    // Each edge's pointB is the next edge's pointA. The top runs left to right at the larger y,
    // the right goes down, the bottom goes back left and the left goes up. The origin (500, 500)
    // is not added to these points.
    EXPECT_EQ(cell->topEdge.pointA, V(200, 200));
    EXPECT_EQ(cell->topEdge.pointB, V(300, 200));
    EXPECT_EQ(cell->rightEdge.pointA, V(300, 200));
    EXPECT_EQ(cell->rightEdge.pointB, V(300, 100));
    EXPECT_EQ(cell->bottomEdge.pointA, V(300, 100));
    EXPECT_EQ(cell->bottomEdge.pointB, V(200, 100));
    EXPECT_EQ(cell->leftEdge.pointA, V(200, 100));
    EXPECT_EQ(cell->leftEdge.pointB, V(200, 200));
}

TEST(CollisionGridTest, BuildKeepsAtLeastOneCellAndBoundsTheCount)
{
    CollisionGrid grid;
    grid.Build(Math::Vector2D(), 0, 0, 0, -5, 100);
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.columns, 1);
    EXPECT_EQ(grid.cells.size(), 1u);
    // 2^30 times 2^30 overflows 32-bit arithmetic. The count must be capped at kMaximumCells with
    // rows times columns still equal to the cell count, compared in 64 bits to avoid the same
    // overflow here.
    grid.Build(Math::Vector2D(), 0, 0, 1 << 30, 1 << 30, 1);
    EXPECT_LE(static_cast<std::int64_t>(grid.cells.size()), CollisionGrid::kMaximumCells);
    EXPECT_EQ(static_cast<std::int64_t>(grid.cells.size()), static_cast<std::int64_t>(grid.rows) * grid.columns);
    grid.Clear();
    EXPECT_TRUE(grid.cells.empty());
}

TEST(CollisionGridTest, CopyAndStreamKeepListsAndCapacities)
{
    CollisionGrid grid;
    grid.Build(Math::Vector2D(-10, 20), 300, 200, 2, 3, 100);
    for (int slot = 1; slot <= 12; ++slot)
        grid.AddDynamicIndex(1, 1, slot);
    grid.AddStaticCircleId(0, 1, 4);
    grid.AddStaticLineSegmentId(2, 0, 9);

    const CollisionGrid copy = grid;
    EXPECT_EQ(copy.GetCell(1, 1)->dynamicList.capacity, 20);
    EXPECT_EQ(Entries(copy.GetCell(1, 1)->dynamicList).size(), 12u);
    EXPECT_EQ(copy.GetCell(2, 1)->topEdge.pointB, grid.GetCell(2, 1)->topEdge.pointB);

    Core::MemoryFile file;
    grid.Save(file);
    // Header 28 bytes; every cell: three (capacity, count) pairs, entries, four edges of 16 bytes.
    EXPECT_EQ(file.GetBuffer().bytes.size(), 28u + 6u * (24u + 64u) + 4u * (12u + 1u + 1u));
    std::int32_t rows = 0;
    std::memcpy(&rows, file.GetBuffer().bytes.data() + 16, 4);
    EXPECT_EQ(rows, 2);

    CollisionGrid loaded;
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded.origin, Math::Vector2D(-10, 20));
    EXPECT_EQ(loaded.width, 300);
    EXPECT_EQ(loaded.height, 200);
    EXPECT_EQ(loaded.columns, 3);
    EXPECT_EQ(loaded.cellSize, 100.0f);
    EXPECT_EQ(loaded.GetCell(1, 1)->dynamicList.capacity, 20);
    EXPECT_EQ(Entries(loaded.GetCell(1, 1)->dynamicList), Entries(grid.GetCell(1, 1)->dynamicList));
    EXPECT_EQ(Entries(loaded.GetCell(0, 1)->staticCircleList), std::vector<std::int32_t>{4});
    EXPECT_EQ(Entries(loaded.GetCell(2, 0)->staticLineSegmentList), std::vector<std::int32_t>{9});
    // An untouched list loads back with capacity 0 and no storage, so capacity is restored as
    // written, not replaced by a default.
    EXPECT_EQ(loaded.GetCell(0, 0)->dynamicList.capacity, 0);
    EXPECT_TRUE(loaded.GetCell(0, 0)->dynamicList.storage.empty());
    EXPECT_EQ(loaded.GetCell(2, 1)->rightEdge.pointA, grid.GetCell(2, 1)->rightEdge.pointA);
}

// A one-cell grid stream with the given header numbers and first list.
std::vector<std::uint8_t> GridImage(std::int32_t rows, std::int32_t columns, float cellSize, std::int32_t capacity,
                                    std::int32_t count)
{
    // Writes one cell whatever rows and columns claim: header with origin (0, 0) and width and
    // height 100, then the dynamic list, two empty lists and sixteen floats for the four edges.
    Core::MemoryFile file;
    Core::WriteFloat(file, 0);
    Core::WriteFloat(file, 0);
    Core::WriteInt32(file, 100);
    Core::WriteInt32(file, 100);
    Core::WriteInt32(file, rows);
    Core::WriteInt32(file, columns);
    Core::WriteFloat(file, cellSize);
    Core::WriteInt32(file, capacity);
    Core::WriteInt32(file, count);
    for (std::int32_t i = 0; i < count && i < 4; ++i)
        Core::WriteInt32(file, i);
    for (int list = 0; list < 2; ++list)
    {
        Core::WriteInt32(file, 0);
        Core::WriteInt32(file, 0);
    }
    for (int i = 0; i < 16; ++i)
        Core::WriteFloat(file, 1);
    return file.GetBuffer().bytes;
}

std::vector<std::uint8_t> WithoutLastByte(std::vector<std::uint8_t> bytes)
{
    bytes.pop_back();
    return bytes;
}

TEST(CollisionGridTest, CorruptStreamsFailWithoutCells)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> image;
        bool fails;
    };
    // Each failing case changes one field from "valid": count above capacity, a negative count or
    // capacity, an oversized capacity, or a cell size that is zero, NaN or infinite. Others set
    // negative rows, 1000 x 1000 cells against one written cell, a rows-times-columns product that
    // overflows, or a stream one byte short.
    const Case cases[] = {
        {"valid", GridImage(1, 1, 100, 10, 3), false},
        {"count above capacity", GridImage(1, 1, 100, 2, 3), true},
        {"negative count", GridImage(1, 1, 100, 10, -1), true},
        {"negative capacity", GridImage(1, 1, 100, -10, 0), true},
        {"huge capacity", GridImage(1, 1, 100, 1 << 30, 0), true},
        {"zero cell size", GridImage(1, 1, 0, 10, 3), true},
        {"NaN cell size", GridImage(1, 1, nan, 10, 3), true},
        {"infinite cell size", GridImage(1, 1, std::numeric_limits<float>::infinity(), 10, 3), true},
        {"negative rows", GridImage(-1, 1, 100, 10, 3), true},
        {"more cells than bytes", GridImage(1000, 1000, 100, 10, 3), true},
        {"overflowing product", GridImage(1 << 30, 1 << 30, 100, 10, 3), true},
        {"cut short", WithoutLastByte(GridImage(1, 1, 100, 10, 3)), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Core::MemoryFile file(c.image.data(), c.image.size());
        // Starting from the 24-cell default grid checks that a failed Load discards the cells the
        // grid already had.
        CollisionGrid grid = DefaultGrid();
        grid.Load(file);
        EXPECT_EQ(file.HasFailed(), c.fails);
        if (c.fails)
        {
            EXPECT_TRUE(grid.cells.empty());
            EXPECT_EQ(grid.GetCell(0, 0), nullptr);
        }
        else
        {
            EXPECT_EQ(Entries(grid.GetCell(0, 0)->dynamicList), (std::vector<std::int32_t>{0, 1, 2}));
        }
    }
}

TEST(CollisionGridTest, LoadBudgetBoundsListCapacities)
{
    // Each cell claims the largest capacity with no entries: the budget stops the load.
    Core::MemoryFile file;
    Core::WriteFloat(file, 0);
    Core::WriteFloat(file, 0);
    Core::WriteInt32(file, 0);
    Core::WriteInt32(file, 0);
    Core::WriteInt32(file, 100);
    Core::WriteInt32(file, 1);
    Core::WriteFloat(file, 50);
    for (int cell = 0; cell < 100; ++cell)
    {
        for (int list = 0; list < 3; ++list)
        {
            Core::WriteInt32(file, kMaximumLoadedBuffer);
            Core::WriteInt32(file, 0);
        }
        for (int i = 0; i < 16; ++i)
            Core::WriteFloat(file, 0);
    }
    CollisionGrid grid;
    // Sized to exactly the sum of the 300 claimed capacities; the test still expects the load to
    // fail, so this amount must not be enough to finish it.
    LoadBudget budget(100 * 3 * kMaximumLoadedBuffer);
    grid.Load(file, budget);
    EXPECT_TRUE(file.HasFailed());
    EXPECT_TRUE(grid.cells.empty());
}

} // namespace
