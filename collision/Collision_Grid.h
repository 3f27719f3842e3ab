#pragma once
// The uniform grid of a collision layer: per cell, the slots of the dynamic objects whose swept
// rectangles cover it this frame and of the static circles and segments that touch it.

#include "collision/Collision_LoadLimits.h"
#include "core/Core_Object.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <vector>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

// Growable arrays on the engine heap (the program's global operators). Not the pool: arrays take
// many different sizes, and every size class of the pool keeps whole blocks of its size.
template <class T> using HeapVector = std::vector<T>;

// A list of slots whose storage grows by 10 entries when an append finds it full and never shrinks.
// Emptied by setting `count` to 0.
struct SlotList
{
    static constexpr std::int32_t kGrowth = 10;

    void Append(std::int32_t slot);
    bool Contains(std::int32_t slot) const;

    std::int32_t capacity = 0;
    HeapVector<std::int32_t> storage; // `capacity` entries
    std::int32_t count = 0;
    // The greatest of the `count` entries. Shapes take rising slots, so the slot a new shape
    // brings is above it, or the last entry when the shape meets the cell again, and the search
    // of a cell many shapes share is skipped.
    std::int32_t greatest = 0;
};

// A followed value: a handle to a cell reads as gone once the grid lets it go.
class GridCell final : public Core::ScriptFollowedValue
{
public:
    GridCell() = default;
    GridCell(const GridCell&) = default;
    GridCell& operator=(const GridCell&) = default;

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "GridCell" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // Edges relative to the grid origin, clockwise from the top-left corner.
    void SetEdges(int column, int row, float cellSize);

    void Save(Core::File& file) const;
    // Refuses a count above its capacity or a capacity above the load limit.
    void Load(Core::File& file, LoadBudget& budget);

    SlotList dynamicList;
    SlotList staticCircleList;
    SlotList staticLineSegmentList;
    Math::LineSegment2D topEdge;
    Math::LineSegment2D leftEdge;
    Math::LineSegment2D rightEdge;
    Math::LineSegment2D bottomEdge;
};

class CollisionGrid
{
public:
    // Bound on rows x columns of one grid, so a script or a file cannot ask for gigabytes of cells.
    static constexpr std::int64_t kMaximumCells = 1 << 20;

    CollisionGrid() = default;
    CollisionGrid(const CollisionGrid&) = default;
    CollisionGrid& operator=(const CollisionGrid&) = default;
    ~CollisionGrid() { Clear(); }

    // At least one row and one column, at most kMaximumCells cells.
    void Build(const Math::Vector2D& origin_, int width_, int height_, int rows_, int columns_, int cellSize_);
    void Clear();

    // Truncates toward zero, then clamps into the grid; a NaN coordinate gives 0.
    void GetCellOfPoint(float x, float y, int& column, int& row) const;

    // Cells outside the grid are ignored.
    void ClearDynamicIndices(int column, int row);
    void ClearStaticCircleIds(int column, int row);
    void ClearStaticLineSegmentIds(int column, int row);
    void AddDynamicIndex(int column, int row, int slot);
    // Clamped into the grid (too large first, then negative); a slot already listed is not added.
    void AddStaticCircleId(int column, int row, int slot);
    void AddStaticLineSegmentId(int column, int row, int slot);

    GridCell* GetCell(int column, int row);
    const GridCell* GetCell(int column, int row) const;

    void Save(Core::File& file) const;
    // Checks every number before use (at least one row and column); a refused file leaves the grid
    // without cells.
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

    Math::Vector2D origin;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    float cellSize = 0.0f;
    // Column-major: cell (column, row) at column * rows + row.
    HeapVector<GridCell> cells;

private:
    void ClampStaticCell(int& column, int& row) const;
};

} // namespace Collision2D
