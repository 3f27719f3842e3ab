// Tile-map collision tests: a body's bounding rectangle or hot spots against the used cells, and the
// cell queries scripts use. Every test writes the body's current tile-map record.

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_TileMap.h"

#include <algorithm>
#include <cmath>

namespace Collision2D
{

namespace
{
// Tests a body against the used cells of a tile map and answers cell queries for scripts.
// CollideWithDynamicObject chooses a bounding-rectangle test or a hot-spot test from the body's
// flag. Each test compares the cells the body covered at its old and current positions. A newly
// entered cell gets an entry with a side code, a normal and a corrected body position; a cell only
// touched gets a static entry. The result count advances only after a hit, so a test that finds
// nothing leaves the next test writing the same record. Cell indices come from CellIndexOf
// relative to the map position, and are clipped or clamped to the grid before any cell is read.
enum Side : std::int32_t
{
    // Used only by the hot-spot test, for a cell the hot spot sits in without having crossed into
    // it.
    SideResting = 0,
    SideRight = 1,
    SideLeft = 2,
    SideTop = 3,
    // A horizontal code (1 right, 2 left) plus a vertical code (3 top, 6 bottom) gives each
    // combination its own value; for example, right 1 plus top 3 is 4, this corner.
    SideCornerRightUp = 4,
    SideCornerLeftUp = 5,
    SideBottom = 6,
    SideCornerRightDown = 7,
    SideCornerLeftDown = 8
};

// Normal of the crossed boundary by side code, pointing back where the body came from.
Math::Vector2D NormalOf(std::int32_t side)
{
    // Each corner normal is the unnormalised sum of its two side normals, e.g. SideCornerRightUp
    // gives (-1, -1); SideResting and any unknown code give the default vector.
    switch (side)
    {
    case SideRight:
        return Math::Vector2D(-1, 0);
    case SideLeft:
        return Math::Vector2D(1, 0);
    case SideTop:
        return Math::Vector2D(0, -1);
    case SideBottom:
        return Math::Vector2D(0, 1);
    case SideCornerRightUp:
        return Math::Vector2D(-1, -1);
    case SideCornerLeftUp:
        return Math::Vector2D(1, -1);
    case SideCornerRightDown:
        return Math::Vector2D(-1, 1);
    case SideCornerLeftDown:
        return Math::Vector2D(1, 1);
    default:
        return Math::Vector2D();
    }
}

// Cells of a rectangle's sides relative to the map (not clamped).
struct CellBox
{
    std::int32_t left;
    std::int32_t right;
    std::int32_t top;
    std::int32_t bottom;
};

// Each edge is mapped on its own, so a rectangle reaching past the map yields indices below 0 or
// at or beyond the counts; WalkColumn and WalkRow clip them.
CellBox CellsOf(const TileMap& map, const BeckRect& rectangle)
{
    return {map.CellIndexOf(rectangle.left - map.position.x), map.CellIndexOf(rectangle.right - map.position.x),
            map.CellIndexOf(rectangle.top - map.position.y), map.CellIndexOf(rectangle.bottom - map.position.y)};
}

// Clamps into 0..count-1; with 10 columns, -3 gives 0 and 15 gives 9, and a count of 0 gives 0.
std::int32_t ClampInto(std::int32_t value, std::int32_t count)
{
    return std::max(std::min(value, count - 1), 0);
}

// The record the tests of this map write: the one at the buffers' tile-map count.
TMAP_C& CurrentRecord(DynamicObject& object)
{
    CollisionResultBuffers& buffers = object.GetResultBuffers();
    // A negative count is reset to 0, and the vector grows with default records until the index
    // exists; e.g. count 2 with two records grows it to three.
    if (buffers.tmapCount < 0)
        buffers.tmapCount = 0;
    if (buffers.tmapResults.size() <= static_cast<std::size_t>(buffers.tmapCount))
        buffers.tmapResults.resize(static_cast<std::size_t>(buffers.tmapCount) + 1);
    return buffers.tmapResults[static_cast<std::size_t>(buffers.tmapCount)];
}

// Calls visit(column, row, cell) for the used cells of one column between two rows, inside the grid.
template <class Visit>
void WalkColumn(const TileMap& map, std::int32_t column, std::int32_t firstRow, std::int32_t lastRow, Visit visit)
{
    // A column outside the grid visits nothing; rows are clipped to 0..numberOfRows-1, and a range
    // whose first row is above its last after clipping visits nothing. Callers pass the box's
    // bottom index as firstRow and its top index as lastRow.
    if (column < 0 || column >= map.numberOfColumns)
        return;
    const std::int32_t from = std::max(firstRow, 0);
    const std::int32_t to = std::min(lastRow, map.numberOfRows - 1);
    for (std::int32_t row = from; row <= to; ++row)
    {
        const Cell* cell = map.GetCellAt(column, row);
        if (cell && cell->isUsed)
            visit(column, row, *cell);
    }
}

template <class Visit>
void WalkRow(const TileMap& map, std::int32_t row, std::int32_t firstColumn, std::int32_t lastColumn, Visit visit)
{
    // Same as WalkColumn with rows and columns swapped.
    if (row < 0 || row >= map.numberOfRows)
        return;
    const std::int32_t from = std::max(firstColumn, 0);
    const std::int32_t to = std::min(lastColumn, map.numberOfColumns - 1);
    for (std::int32_t column = from; column <= to; ++column)
    {
        const Cell* cell = map.GetCellAt(column, row);
        if (cell && cell->isUsed)
            visit(column, row, *cell);
    }
}

// The normal is always derived from the side code, so callers never set it themselves.
TMAP_DATA NewEntry(const Cell& cell, std::int32_t column, std::int32_t row, std::int32_t side,
                   std::int32_t hotSpotIndex, const Math::Vector2D& position, float zAngle)
{
    TMAP_DATA entry;
    entry.id = cell.GetId();
    entry.cellX = column;
    entry.cellY = row;
    entry.collisionSide = side;
    entry.hotSpotIndex = hotSpotIndex;
    entry.position = position;
    entry.normal = NormalOf(side);
    entry.zAngle = zAngle;
    return entry;
}

// Where along a hot spot's path from `from` to `to` (one coordinate) it meets `boundary`, kept in
// [0, 1]; a path that does not move in that coordinate gives its end.
float FractionAt(float from, float to, float boundary)
{
    // Example: from 2 to 6 with the boundary at 3 gives 0.25; a boundary behind the start gives 0,
    // one past the end gives 1, and a NaN quotient fails the >= test and also gives 0.
    const float span = to - from;
    if (span == 0.0f || !std::isfinite(span))
        return 1.0f;
    const float fraction = (boundary - from) / span;
    if (!(fraction >= 0.0f))
        return 0.0f;
    return fraction > 1.0f ? 1.0f : fraction;
}

// The hot spot's cell crossings and their corrected positions for one hot spot.
struct HotSpotPass
{
    // Shared state for one hot spot's test; hit refers to the caller's flag, so any entry added
    // through Enter sets it.
    TileMap& map;
    DynamicObject& object;
    TMAP_C& record;
    std::int32_t index;
    Math::Vector2D oldHotSpot;
    Math::Vector2D hotSpot;
    // The hot spot minus the body position; subtracting it turns a hot-spot point on a boundary
    // back into a body position.
    Math::Vector2D offset;
    // The hot spot's clamped current cell, from which PositionFor measures its boundaries.
    std::int32_t newColumn;
    std::int32_t newRow;
    bool& hit;

    // World coordinate of a grid line: the map origin plus CellEdge of the index; index + 1 gives
    // the cell's other edge.
    float ColumnEdge(std::int32_t column) const { return map.position.x + map.CellEdge(column); }
    float RowEdge(std::int32_t row) const { return map.position.y + map.CellEdge(row); }

    // The body's position for an entry of `side`: the crossed coordinate puts the hot spot on the
    // boundary; the other is the body's at the fraction where the hot spot's path meets it.
    Math::Vector2D PositionFor(std::int32_t side) const
    {
        const Math::Vector2D a = object.oldPosition;
        const Math::Vector2D b = object.position;
        switch (side)
        {
        case SideRight:
        case SideLeft:
        {
            // A move to a higher column (SideRight) meets newColumn's own edge, a move to a lower
            // one meets the edge at newColumn + 1. Example: hot spot from x 2 to x 6 over a
            // boundary at 3 with offset.x 1 gives body x 2, and y a quarter of the way from the
            // old to the new body y.
            const float boundary = ColumnEdge(side == SideRight ? newColumn : newColumn + 1);
            const float f = FractionAt(oldHotSpot.x, hotSpot.x, boundary);
            return Math::Vector2D(boundary - offset.x, a.y + (b.y - a.y) * f);
        }
        case SideTop:
        case SideBottom:
        {
            const float boundary = RowEdge(side == SideTop ? newRow : newRow + 1);
            const float f = FractionAt(oldHotSpot.y, hotSpot.y, boundary);
            return Math::Vector2D(a.x + (b.x - a.x) * f, boundary - offset.y);
        }
        // Corner codes fall here; EnterSide is only called with the four single sides.
        default:
            return Math::Vector2D();
        }
    }

    void Enter(std::int32_t column, std::int32_t row, std::int32_t side, const Math::Vector2D& position)
    {
        const Cell* cell = map.GetCellAt(column, row);
        // An unused cell adds nothing and leaves hit unchanged; the entry carries the body's old
        // orientation as its angle.
        if (!cell || !cell->isUsed)
            return;
        record.AddNewEntry(NewEntry(*cell, column, row, side, index, position, object.oldOrientation));
        hit = true;
    }

    void EnterSide(std::int32_t column, std::int32_t row, std::int32_t side) { Enter(column, row, side, PositionFor(side)); }
};
} // namespace

bool TileMap::CollideWithDynamicObject(DynamicObject& object, std::uint8_t layerNumber)
{
    // An empty map reports no hit and touches no record.
    if (!HasCells())
        return false;
    const bool hit =
        object.GetBoundingRectangleCheckingTileMapValue() ? CollideBoundingRectangle(object) : CollideHotSpots(object);
    if (hit)
    {
        // The index keeps to its 16 bits so the layer and z stay intact.
        CurrentRecord(object).id = static_cast<std::int32_t>(
            EncodeCollisionId((id + kResultIdBase) & 0xFFFF, layerNumber, zCollision));
        // Advancing after the id is written moves later tests to a new record index; without a hit
        // the index stays, and the next test writes this same record.
        object.GetResultBuffers().AdvanceTMAPCount();
    }
    return hit;
}

// Records each used cell along one edge of the current bounding rectangle as a static entry with
// hot-spot index 0; corner codes and SideResting match no case and add nothing. It writes the
// caller's record, because the count is not advanced in between.
void TileMap::CollideRectangleSide(DynamicObject& object, std::int32_t side, bool& hit)
{
    if (!HasCells())
        return;
    TMAP_C& record = CurrentRecord(object);
    const CellBox box = CellsOf(*this, object.currentBoundingRectangle);
    const auto add = [&](std::int32_t column, std::int32_t row, const Cell& cell) {
        TMAP_DATA_BASE entry;
        entry.id = cell.GetId();
        entry.cellX = column;
        entry.cellY = row;
        entry.collisionSide = side;
        entry.hotSpotIndex = 0;
        record.AddStaticEntry(entry);
        hit = true;
    };
    switch (side)
    {
    case SideRight:
        // Columns are walked from the bottom index up to the top index, covering
        // box.bottom..box.top.
        WalkColumn(*this, box.right, box.bottom, box.top, add);
        break;
    case SideLeft:
        WalkColumn(*this, box.left, box.bottom, box.top, add);
        break;
    case SideTop:
        WalkRow(*this, box.top, box.left, box.right, add);
        break;
    case SideBottom:
        WalkRow(*this, box.bottom, box.left, box.right, add);
        break;
    default:
        break;
    }
}

// Compares the cell boxes of the old and current bounding rectangles. Cells in a newly reached
// column or row are entered with a corrected position, and the sides not entered get static checks
// through CollideRectangleSide.
bool TileMap::CollideBoundingRectangle(DynamicObject& object)
{
    TMAP_C& record = CurrentRecord(object);
    // partnerOwner is set even when the map then turns out to be empty.
    record.partnerOwner = owner;
    bool hit = false;
    if (!HasCells())
        return false;
    const CellBox o = CellsOf(*this, object.oldBoundingRectangle);
    const CellBox n = CellsOf(*this, object.currentBoundingRectangle);
    const Math::Vector2D p = object.position;
    const BeckRect& current = object.currentBoundingRectangle;
    // Offsets of the current edges from the body position, so a corrected position puts the
    // matching edge exactly on a cell boundary.
    const float dL = current.left - p.x;
    const float dR = current.right - p.x;
    const float dT = current.top - p.y;
    const float dB = current.bottom - p.y;
    // Right or left growth gives 1 or 2, top or bottom growth gives 3 or 6, matching the Side
    // codes; e.g. the right index growing from 4 to 5 and the top from 2 to 3 gives 1 + 3 = 4. If
    // the box grows on both sides, right wins over left and top over bottom.
    const std::int32_t code = (o.right < n.right ? 1 : o.left > n.left ? 2 : 0) + (o.top < n.top ? 3 : o.bottom > n.bottom ? 6 : 0);

    // Makes a visitor that copies side and position by value and shares record and hit by
    // reference; every entry gets angle 0.
    const auto entering = [&](std::int32_t side, const Math::Vector2D& at) {
        return [&, side, at](std::int32_t column, std::int32_t row, const Cell& cell) {
            record.AddNewEntry(NewEntry(cell, column, row, side, 0, at, 0.0f));
            hit = true;
        };
    };
    const auto e1 = [&](std::int32_t first, std::int32_t last) {
        // x puts the right edge on the entered column's edge (map x plus CellEdge(n.right) minus
        // dR); y stays the body's own.
        const Math::Vector2D at(position.x + CellEdge(n.right) - dR, p.y);
        WalkColumn(*this, n.right, first, last, entering(SideRight, at));
    };
    const auto e2 = [&](std::int32_t first, std::int32_t last) {
        // The left edge goes to the far edge of n.left, index n.left + 1, computed in 64 bits so
        // the increment cannot overflow.
        const Math::Vector2D at(position.x + CellEdge(std::int64_t{n.left} + 1) - dL, p.y);
        WalkColumn(*this, n.left, first, last, entering(SideLeft, at));
    };
    const auto e3 = [&](std::int32_t first, std::int32_t last) {
        const Math::Vector2D at(p.x, position.y + CellEdge(n.top) - dT);
        WalkRow(*this, n.top, first, last, entering(SideTop, at));
    };
    const auto e6 = [&](std::int32_t first, std::int32_t last) {
        const Math::Vector2D at(p.x, position.y + CellEdge(std::int64_t{n.bottom} + 1) - dB);
        WalkRow(*this, n.bottom, first, last, entering(SideBottom, at));
    };
    const auto sides = [&](std::initializer_list<std::int32_t> list) {
        for (std::int32_t side : list)
            CollideRectangleSide(object, side, hit);
    };

    // Single-axis codes walk the whole entered column or row of the new box. Corner codes walk
    // each entered line only across the old box's rows or columns, then check statically the two
    // sides not entered.
    switch (code)
    {
    case 0:
        // No cell line crossed, so all four sides are checked as touched only.
        sides({SideBottom, SideTop, SideLeft, SideRight});
        break;
    case 1:
        e1(n.bottom, n.top);
        sides({SideTop, SideLeft, SideBottom});
        break;
    case 2:
        e2(n.bottom, n.top);
        sides({SideTop, SideRight, SideBottom});
        break;
    case 3:
        e3(n.left, n.right);
        sides({SideRight, SideLeft, SideBottom});
        break;
    case 6:
        e6(n.left, n.right);
        sides({SideTop, SideLeft, SideRight});
        break;
    case 4:
        // With the old box's ranges, the column walk stops at o.top and the row walk at o.right,
        // so the diagonal cell (n.right, n.top) lies in neither walk.
        e1(o.bottom, o.top);
        e3(o.left, o.right);
        sides({SideLeft, SideBottom});
        break;
    case 5:
        e2(o.bottom, o.top);
        e3(o.left, o.right);
        sides({SideRight, SideBottom});
        break;
    case 7:
        e1(o.bottom, o.top);
        e6(o.left, o.right);
        sides({SideTop, SideLeft});
        break;
    case 8:
        e2(o.bottom, o.top);
        e6(o.left, o.right);
        sides({SideTop, SideRight});
        break;
    default:
        break;
    }
    return hit;
}

// Records the cell under one hot spot as a resting entry. The index must exist in both the frame's
// hot spots and the body's current ones. A hot spot off the map is clamped to the nearest edge
// cell and can still report that cell.
void TileMap::CollideHotSpot(DynamicObject& object, std::int32_t index, bool& hit)
{
    const CollisionFrame* frame = object.GetCurrentCollisionFrame();
    if (!frame || !HasCells() || index < 0 || static_cast<std::size_t>(index) >= frame->hotSpots.size() ||
        static_cast<std::size_t>(index) >= object.currentHotSpots.size())
        return;
    const Math::Vector2D& spot = object.currentHotSpots[static_cast<std::size_t>(index)];
    const std::int32_t column = ClampInto(CellIndexOf(spot.x - position.x), numberOfColumns);
    const std::int32_t row = ClampInto(CellIndexOf(spot.y - position.y), numberOfRows);
    const Cell* cell = GetCellAt(column, row);
    if (!cell || !cell->isUsed)
        return;
    TMAP_DATA_BASE entry;
    entry.id = cell->GetId();
    entry.cellX = column;
    entry.cellY = row;
    entry.collisionSide = SideResting;
    entry.hotSpotIndex = index;
    CurrentRecord(object).AddStaticEntry(entry);
    hit = true;
}

bool TileMap::CollideHotSpots(DynamicObject& object)
{
    TMAP_C& record = CurrentRecord(object);
    record.partnerOwner = owner;
    bool hit = false;
    const CollisionFrame* frame = object.GetCurrentCollisionFrame();
    if (!frame || !HasCells())
        return false;
    // Only indices present in all three lists are tested.
    const std::size_t count =
        std::min({frame->hotSpots.size(), object.oldHotSpots.size(), object.currentHotSpots.size()});
    for (std::size_t i = 0; i < count; ++i)
    {
        const Math::Vector2D oldSpot = object.oldHotSpots[i];
        const Math::Vector2D spot = object.currentHotSpots[i];
        // Because of clamping, a hot spot moving beyond the map keeps the edge index, so its move
        // along that axis counts as no crossing.
        const std::int32_t oldColumn = ClampInto(CellIndexOf(oldSpot.x - position.x), numberOfColumns);
        const std::int32_t oldRow = ClampInto(CellIndexOf(oldSpot.y - position.y), numberOfRows);
        const std::int32_t column = ClampInto(CellIndexOf(spot.x - position.x), numberOfColumns);
        const std::int32_t row = ClampInto(CellIndexOf(spot.y - position.y), numberOfRows);
        // Only the final cell counts: a hot spot jumping from column 2 to 5 is tested against
        // column 5 alone.
        const std::int32_t code = (oldColumn < column ? 1 : oldColumn > column ? 2 : 0) +
                                  (oldRow < row ? 3 : oldRow > row ? 6 : 0);
        // A hot spot still in the same cell gets a resting test of that cell.
        if (code == 0)
        {
            CollideHotSpot(object, static_cast<std::int32_t>(i), hit);
            continue;
        }
        HotSpotPass pass{*this,  object, record, static_cast<std::int32_t>(i), oldSpot, spot, spot.Subtract(object.position),
                         column, row,    hit};
        switch (code)
        {
        case SideRight:
        case SideLeft:
        case SideTop:
        case SideBottom:
        {
            // One boundary crossed: its coordinate corrected, the other the body's own.
            const Math::Vector2D p = object.position;
            Math::Vector2D at;
            // Example: moving right into column 3 places the body so the hot spot sits on
            // ColumnEdge(3). Unlike PositionFor, the other coordinate is the body's current one,
            // not interpolated.
            if (code == SideRight)
                at = Math::Vector2D(pass.ColumnEdge(column) - pass.offset.x, p.y);
            else if (code == SideLeft)
                at = Math::Vector2D(pass.ColumnEdge(column + 1) - pass.offset.x, p.y);
            else if (code == SideTop)
                at = Math::Vector2D(p.x, pass.RowEdge(row) - pass.offset.y);
            else
                at = Math::Vector2D(p.x, pass.RowEdge(row + 1) - pass.offset.y);
            pass.Enter(column, row, code, at);
            break;
        }
        default:
        {
            // Column and row changed: the side of the entered cell's corner the hot spot passed.
            const bool right = code == SideCornerRightUp || code == SideCornerRightDown;
            const bool up = code == SideCornerRightUp || code == SideCornerLeftUp;
            const std::int32_t cornerColumn = right ? column : column + 1;
            const std::int32_t cornerRow = up ? row : row + 1;
            const Math::Vector2D corner(pass.ColumnEdge(cornerColumn), pass.RowEdge(cornerRow));
            // 2D cross product of the corner and the path, both taken from the old hot spot.
            // Example: path (0,0) to (2,2) with the corner at (1, 0.5) gives 1*2 - 2*0.5 = 1, so
            // for a move right and up the row boundary came first; the path reaches y 0.5 at x
            // 0.5, before x 1.
            const float cross =
                (corner.x - oldSpot.x) * (spot.y - oldSpot.y) - (spot.x - oldSpot.x) * (corner.y - oldSpot.y);
            const std::int32_t horizontal = right ? SideRight : SideLeft;
            const std::int32_t vertical = up ? SideTop : SideBottom;
            // Below the corner's diagonal for a move right and up: the column boundary came first.
            const bool columnFirst = (code == SideCornerRightUp || code == SideCornerLeftDown) ? cross < 0.0f : cross > 0.0f;
            // A path exactly through the corner gives a single entry with the corner code, placing
            // the hot spot on the corner.
            if (cross == 0.0f)
                pass.Enter(column, row, code,
                           Math::Vector2D(corner.x - pass.offset.x, corner.y - pass.offset.y));
            else if (columnFirst)
            {
                // The cell beside the old row is entered with the horizontal side, then the final
                // cell with the vertical side; either entry is skipped if its cell is unused.
                pass.EnterSide(column, oldRow, horizontal);
                pass.EnterSide(column, row, vertical);
            }
            else
            {
                pass.EnterSide(oldColumn, row, vertical);
                pass.EnterSide(column, row, horizontal);
            }
            break;
        }
        }
    }
    return hit;
}

// Samples the move at t = step, 2*step and so on up to 1, interpolating position and orientation.
// Each column or row the box reaches beyond the furthest reached so far is entered once. Sides
// never entered get static checks against the current rectangle at the end.
bool TileMap::CollideSweptBoundingRectangle(DynamicObject& object, float step)
{
    TMAP_C& record = CurrentRecord(object);
    record.partnerOwner = owner;
    bool hit = false;
    // A zero, negative or NaN step returns no hit; such a step would keep t from ever passing 1.
    if (!(step > 0.0f) || !HasCells())
        return false;
    bool rightFlag = false;
    bool leftFlag = false;
    bool topFlag = false;
    bool bottomFlag = false;
    const Math::Vector2D a = object.oldPosition;
    const Math::Vector2D d = object.position.Subtract(a);
    const float da = object.orientation - object.oldOrientation;
    // Furthest cell indices reached so far, starting from the old box; they only extend outward,
    // so each new column or row is scanned once.
    CellBox last = CellsOf(*this, object.oldBoundingRectangle);
    const BeckRect& old = object.oldBoundingRectangle;
    // The old rectangle relative to the old position, so it can be passed through
    // TransformRectangle with each sample's angle and then moved to that sample's point.
    const BeckRect local(old.top - a.y, old.left - a.x, old.right - a.x, old.bottom - a.y);
    const Math::Vector2D p = object.position;
    for (std::int32_t k = 1;; ++k)
    {
        // Example: step 0.25 samples 0.25, 0.5, 0.75 and 1; step 0.3 samples 0.3, 0.6 and about
        // 0.9, then stops because 1.2 exceeds 1.
        const float t = static_cast<float>(k) * step;
        if (!(t <= 1.0f))
            break;
        const float angle = da * t;
        const Math::Vector2D at = a.Add(d * t);
        BeckRect rotated;
        TransformRectangle(local, rotated, 0.0f, 0.0f, angle);
        const BeckRect moved(rotated.top + at.y, rotated.left + at.x, rotated.right + at.x, rotated.bottom + at.y);
        const CellBox n = CellsOf(*this, moved);
        // Visitor sharing record, hit and the side's flag by reference; each entry carries the
        // sample's angle.
        const auto scan = [&](std::int32_t side, const Math::Vector2D& position_, bool& flag) {
            return [&, side, position_](std::int32_t column, std::int32_t row, const Cell& cell) {
                record.AddNewEntry(NewEntry(cell, column, row, side, 0, position_, angle));
                hit = true;
                flag = true;
            };
        };
        if (last.left > n.left)
        {
            last.left = n.left;
            // x comes from the rotated edge's offset; y stays the body's final y, not the
            // sample's.
            const Math::Vector2D to(position.x + CellEdge(std::int64_t{n.left} + 1) - rotated.left, p.y);
            WalkColumn(*this, n.left, n.bottom, n.top, scan(SideLeft, to, leftFlag));
        }
        if (last.right < n.right)
        {
            last.right = n.right;
            const Math::Vector2D to(position.x + CellEdge(n.right) - rotated.right, p.y);
            WalkColumn(*this, n.right, n.bottom, n.top, scan(SideRight, to, rightFlag));
        }
        if (last.bottom > n.bottom)
        {
            last.bottom = n.bottom;
            const Math::Vector2D to(p.x, position.y + CellEdge(std::int64_t{n.bottom} + 1) - rotated.bottom);
            WalkRow(*this, n.bottom, n.left, n.right, scan(SideBottom, to, bottomFlag));
        }
        if (last.top < n.top)
        {
            last.top = n.top;
            const Math::Vector2D to(p.x, position.y + CellEdge(n.top) - rotated.top);
            WalkRow(*this, n.top, n.left, n.right, scan(SideTop, to, topFlag));
        }
    }
    // Sides entered during the sweep skip the static check; the rest are checked against the
    // current rectangle.
    if (!rightFlag)
        CollideRectangleSide(object, SideRight, hit);
    if (!topFlag)
        CollideRectangleSide(object, SideTop, hit);
    if (!bottomFlag)
        CollideRectangleSide(object, SideBottom, hit);
    if (!leftFlag)
        CollideRectangleSide(object, SideLeft, hit);
    return hit;
}

// Returns the id of a neighbour of the point's cell, not of that cell: 1 and 2 move the row up and
// down by one, 3 and 4 move the column down and up, and 5 to 8 move both. Any other direction, or
// an unused cell, gives kNoId.
std::uint8_t TileMap::GetCellIdAtPoint(const Math::Vector2D& point, std::int32_t direction) const
{
    if (!HasCells())
        return Tile::kNoId;
    std::int32_t column = CellIndexOf(point.x - position.x);
    std::int32_t row = CellIndexOf(point.y - position.y);
    switch (direction)
    {
    case 1:
        ++row;
        break;
    case 2:
        --row;
        break;
    case 3:
        --column;
        break;
    case 4:
        ++column;
        break;
    case 5:
        ++column, ++row;
        break;
    case 6:
        ++column, --row;
        break;
    case 7:
        --column, ++row;
        break;
    case 8:
        --column, --row;
        break;
    default:
        return Tile::kNoId;
    }
    const Cell* cell = GetCellAt(column, row);
    return cell && cell->isUsed ? cell->GetId() : Tile::kNoId;
}

void TileMap::CollectCellsWithBoundingRectangle(const DynamicObject& object, std::int32_t direction,
                                                HeapVector<std::uint8_t>& list) const
{
    // Cleared first, so an empty map or a direction outside 1 to 8 leaves the list empty.
    list.clear();
    if (!HasCells())
        return;
    const CellBox box = CellsOf(*this, object.currentBoundingRectangle);
    const auto add = [&](std::int32_t, std::int32_t, const Cell& cell) { list.push_back(cell.GetId()); };
    // 1 scans the top row, 2 the bottom row, 3 the left column and 4 the right column; 5 to 8 scan
    // one row and one column.
    const bool up = direction == 1 || direction == 5 || direction == 7;
    const bool down = direction == 2 || direction == 6 || direction == 8;
    const bool leftSide = direction == 3 || direction == 7 || direction == 8;
    const bool rightSide = direction == 4 || direction == 5 || direction == 6;
    if (up)
        WalkRow(*this, box.top, box.left, box.right, add);
    if (down)
        WalkRow(*this, box.bottom, box.left, box.right, add);
    if (leftSide)
        WalkColumn(*this, box.left, box.bottom, box.top, add);
    if (rightSide)
        WalkColumn(*this, box.right, box.bottom, box.top, add);
    // The diagonal directions list their corner cell once more.
    if (direction >= 5 && direction <= 8)
    {
        // Example for direction 5: a used cell at (box.right, box.top) inside the grid is pushed
        // by the top-row walk, by the right-column walk and here, three times in all.
        const Cell* corner = GetCellAt(rightSide ? box.right : box.left, up ? box.top : box.bottom);
        if (corner && corner->isUsed)
            list.push_back(corner->GetId());
    }
}

void TileMap::CollectCellsWithHotSpots(const DynamicObject& object, std::int32_t direction,
                                       HeapVector<std::uint8_t>& list) const
{
    // Appends without clearing, so a body with no frame leaves the list as it was. Each hot spot
    // adds the neighbour id GetCellIdAtPoint gives for the direction, and duplicates are kept.
    const CollisionFrame* frame = object.GetCurrentCollisionFrame();
    if (!frame)
        return;
    const std::size_t count = std::min(frame->hotSpots.size(), object.currentHotSpots.size());
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t cellId = GetCellIdAtPoint(object.currentHotSpots[i], direction);
        if (cellId != Tile::kNoId)
            list.push_back(cellId);
    }
}

} // namespace Collision2D
