/*
 * Keeps a uniform grid of cells, each holding three slot lists and the four edges of its square.
 * Build sizes the grid and sets the edges. GetCellOfPoint maps a point to a clamped cell, and the
 * Add and Clear calls fill or empty one list of one cell. Cells are stored column-major, and every
 * access goes through GetCell, which also refuses a cell once Clear has emptied the array while
 * rows and columns keep their values. Save writes the header and then each cell; Load checks each
 * number against the file length and a budget before committing anything.
 */
#include "collision/Collision_Grid.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"

#include <algorithm>
#include <cmath>

namespace Collision2D
{

// Grows by kGrowth entries only when full, so with capacity 10 and count 10 the eleventh append
// resizes storage to 20. The first append sets `greatest` whatever its value, because the old
// value means nothing on an empty list.
void SlotList::Append(std::int32_t slot)
{
    if (count >= capacity)
    {
        capacity += kGrowth;
        storage.resize(static_cast<std::size_t>(capacity));
    }
    if (count == 0 || slot > greatest)
        greatest = slot;
    storage[static_cast<std::size_t>(count++)] = slot;
}

bool SlotList::Contains(std::int32_t slot) const
{
    // A slot above `greatest` cannot be listed, which answers most calls at once when shapes take
    // rising slots. Otherwise the last entry is checked before a linear search of the `count`
    // entries; entries past `count` are never looked at.
    if (count == 0 || slot > greatest)
        return false;
    // The shape being added, met again in the same cell.
    if (storage[static_cast<std::size_t>(count - 1)] == slot)
        return true;
    return std::find(storage.begin(), storage.begin() + count, slot) != storage.begin() + count;
}

LuaScript* GridCell::GetScript()
{
    return nullptr;
}

int GridCell::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "GridCell");
}

void GridCell::SetEdges(int column, int row, float s)
{
    // Example with s = 100, column 2, row 1: x runs from 200 to 300 and y from 100 to 200, so the
    // top edge goes from (200, 200) to (300, 200).
    const float x0 = static_cast<float>(column) * s;
    const float x1 = static_cast<float>(column + 1) * s;
    const float y0 = static_cast<float>(row) * s;
    const float y1 = static_cast<float>(row + 1) * s;
    topEdge = Math::LineSegment2D(Math::Vector2D(x0, y1), Math::Vector2D(x1, y1));
    leftEdge = Math::LineSegment2D(Math::Vector2D(x0, y0), Math::Vector2D(x0, y1));
    rightEdge = Math::LineSegment2D(Math::Vector2D(x1, y1), Math::Vector2D(x1, y0));
    bottomEdge = Math::LineSegment2D(Math::Vector2D(x1, y0), Math::Vector2D(x0, y0));
}

namespace
{
void SaveList(Core::File& file, const SlotList& list)
{
    // Writes capacity, then count, then only the `count` live entries; the unused tail of storage
    // is not written.
    Core::WriteInt32(file, list.capacity);
    Core::WriteInt32(file, list.count);
    for (std::int32_t i = 0; i < list.count; ++i)
        Core::WriteInt32(file, list.storage[static_cast<std::size_t>(i)]);
}

void LoadList(Core::File& file, SlotList& list, LoadBudget& budget)
{
    // Validates before allocating: capacity within 0..kMaximumLoadedBuffer, count within
    // 0..capacity, four bytes per entry left in the file, and the capacity charged to the budget.
    // A refusal marks the file failed and leaves the list as it was.
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    Core::ReadInt32(file, capacity);
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return;
    if (capacity < 0 || capacity > kMaximumLoadedBuffer || count < 0 || count > capacity ||
        !file.CheckLength(count, 4) || !budget.Take(capacity, file))
    {
        file.MarkFailed();
        return;
    }
    // Fresh storage is filled and `greatest` rebuilt from the read entries, 0 for an empty list,
    // so Contains works on the loaded list.
    HeapVector<std::int32_t> storage(static_cast<std::size_t>(capacity));
    std::int32_t greatest = 0;
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t& entry = storage[static_cast<std::size_t>(i)];
        Core::ReadInt32(file, entry);
        if (i == 0 || entry > greatest)
            greatest = entry;
    }
    list.capacity = capacity;
    list.storage = std::move(storage);
    list.count = count;
    list.greatest = greatest;
}

// Smallest stream of one cell: three empty lists and four edges.
constexpr std::int64_t kSmallestCellBytes = 3 * 8 + 4 * 16;
} // namespace

void GridCell::Save(Core::File& file) const
{
    // The order must match Load: the three lists, then the top, left, right and bottom edges.
    SaveList(file, dynamicList);
    SaveList(file, staticCircleList);
    SaveList(file, staticLineSegmentList);
    topEdge.Write(file);
    leftEdge.Write(file);
    rightEdge.Write(file);
    bottomEdge.Write(file);
}

void GridCell::Load(Core::File& file, LoadBudget& budget)
{
    LoadList(file, dynamicList, budget);
    LoadList(file, staticCircleList, budget);
    LoadList(file, staticLineSegmentList, budget);
    // A refused list stops here, so no edge is read from a stream already marked failed.
    if (file.HasFailed())
        return;
    topEdge.Read(file);
    leftEdge.Read(file);
    rightEdge.Read(file);
    bottomEdge.Read(file);
}

void CollisionGrid::Build(const Math::Vector2D& origin_, int width_, int height_, int rows_, int columns_,
                          int cellSize_)
{
    Clear();
    origin = origin_;
    width = width_;
    height = height_;
    // Columns are clamped first and rows are then bounded by kMaximumCells / columns, so the
    // product never exceeds kMaximumCells. For example, 2000 columns and 1000 rows give 524 rows
    // and 1,048,000 cells. Width and height are kept as given and play no part in the cell layout.
    columns = std::clamp(columns_, 1, static_cast<int>(kMaximumCells));
    rows = std::clamp(rows_, 1, static_cast<int>(kMaximumCells / columns));
    cellSize = static_cast<float>(cellSize_);
    cells.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    // The index must agree with GetCell: column * rows + row.
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < rows; ++row)
            cells[static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row)]
                .SetEdges(column, row, cellSize);
}

void CollisionGrid::Clear()
{
    // Swapping with an empty vector releases the memory as well as the cells. Rows and columns
    // keep their values.
    HeapVector<GridCell>().swap(cells);
}

namespace
{
// Truncation toward zero, clamped in float first so the conversion cannot overflow; NaN gives 0.
int CellCoordinate(float offset, float cellSize, int count)
{
    // Example with cellSize 100 and count 4: offset 250 gives 2, offset 950 gives 3 and offset -30
    // gives 0. A zero cellSize gives an infinite quotient, which clamps to the last or first cell,
    // or NaN for a zero offset, which gives 0.
    const float value = offset / cellSize;
    if (!(value >= 0.0f))
        return 0;
    if (value >= static_cast<float>(count))
        return count > 0 ? count - 1 : 0;
    return static_cast<int>(value);
}
} // namespace

void CollisionGrid::GetCellOfPoint(float x, float y, int& column, int& row) const
{
    column = CellCoordinate(x - origin.x, cellSize, columns);
    row = CellCoordinate(y - origin.y, cellSize, rows);
}

GridCell* CollisionGrid::GetCell(int column, int row)
{
    // Outside the grid gives null. The size test also gives null after Clear or a refused Load,
    // when rows and columns may still name cells that no longer exist.
    if (column < 0 || row < 0 || column >= columns || row >= rows)
        return nullptr;
    const std::size_t index =
        static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
    return index < cells.size() ? &cells[index] : nullptr;
}

const GridCell* CollisionGrid::GetCell(int column, int row) const
{
    // The non-const overload changes nothing, so the cast only shares its checks.
    return const_cast<CollisionGrid*>(this)->GetCell(column, row);
}

void CollisionGrid::ClearDynamicIndices(int column, int row)
{
    // Setting count to 0 keeps the storage for later appends.
    if (GridCell* cell = GetCell(column, row))
        cell->dynamicList.count = 0;
}

void CollisionGrid::ClearStaticCircleIds(int column, int row)
{
    if (GridCell* cell = GetCell(column, row))
        cell->staticCircleList.count = 0;
}

void CollisionGrid::ClearStaticLineSegmentIds(int column, int row)
{
    if (GridCell* cell = GetCell(column, row))
        cell->staticLineSegmentList.count = 0;
}

void CollisionGrid::AddDynamicIndex(int column, int row, int slot)
{
    // Unlike the static adds, this appends without clamping or a duplicate check.
    if (GridCell* cell = GetCell(column, row))
        cell->dynamicList.Append(slot);
}

void CollisionGrid::ClampStaticCell(int& column, int& row) const
{
    // Too-large values are clamped first and negative ones second, so a grid with zero columns
    // ends at 0 rather than -1; GetCell still refuses that cell.
    if (column >= columns)
        column = columns - 1;
    if (row >= rows)
        row = rows - 1;
    if (column < 0)
        column = 0;
    if (row < 0)
        row = 0;
}

void CollisionGrid::AddStaticCircleId(int column, int row, int slot)
{
    // Clamping sends shapes beyond the border into the border cells, and Contains stops a slot
    // entering the same cell twice.
    ClampStaticCell(column, row);
    GridCell* cell = GetCell(column, row);
    if (cell && !cell->staticCircleList.Contains(slot))
        cell->staticCircleList.Append(slot);
}

void CollisionGrid::AddStaticLineSegmentId(int column, int row, int slot)
{
    ClampStaticCell(column, row);
    GridCell* cell = GetCell(column, row);
    if (cell && !cell->staticLineSegmentList.Contains(slot))
        cell->staticLineSegmentList.Append(slot);
}

void CollisionGrid::Save(Core::File& file) const
{
    origin.Write(file);
    Core::WriteInt32(file, width);
    Core::WriteInt32(file, height);
    Core::WriteInt32(file, rows);
    Core::WriteInt32(file, columns);
    Core::WriteFloat(file, cellSize);
    // Cells follow in storage order, column-major, which Load reads back in the same order.
    for (const GridCell& cell : cells)
        cell.Save(file);
}

void CollisionGrid::Load(Core::File& file, LoadBudget& budget)
{
    Clear();
    Math::Vector2D readOrigin;
    std::int32_t readWidth = 0;
    std::int32_t readHeight = 0;
    std::int32_t readRows = 0;
    std::int32_t readColumns = 0;
    float readCellSize = 0.0f;
    readOrigin.Read(file);
    Core::ReadInt32(file, readWidth);
    Core::ReadInt32(file, readHeight);
    Core::ReadInt32(file, readRows);
    Core::ReadInt32(file, readColumns);
    Core::ReadFloat(file, readCellSize);
    if (file.HasFailed())
        return;
    // Computed in 64 bits, so a file with 70000 rows and 70000 columns cannot wrap to a small
    // count.
    const std::int64_t cellCount = static_cast<std::int64_t>(readRows) * readColumns;
    // Each cell needs at least kSmallestCellBytes (88) bytes, so CheckLength refuses a count the
    // rest of the file cannot hold before any cell is allocated. A cell size that is zero,
    // negative, infinite or NaN is refused too.
    if (readRows < 1 || readColumns < 1 || cellCount > kMaximumCells || !(readCellSize > 0.0f) ||
        !std::isfinite(readCellSize) || !file.CheckLength(cellCount, kSmallestCellBytes) ||
        !budget.Take(cellCount, file))
    {
        file.MarkFailed();
        return;
    }
    // Cells load into a separate array. A failure returns with the grid still cleared, and nothing
    // is committed until every cell has loaded.
    HeapVector<GridCell> readCells(static_cast<std::size_t>(cellCount));
    for (GridCell& cell : readCells)
    {
        cell.Load(file, budget);
        if (file.HasFailed())
            return;
    }
    origin = readOrigin;
    width = readWidth;
    height = readHeight;
    rows = readRows;
    columns = readColumns;
    cellSize = readCellSize;
    cells = std::move(readCells);
}

void CollisionGrid::Load(Core::File& file)
{
    // Each call gets a fresh budget, so only this grid's allocations count against it.
    LoadBudget budget;
    Load(file, budget);
}

} // namespace Collision2D
