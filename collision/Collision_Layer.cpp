/*
 * Owns four slot arrays of raw pointers, holding dynamic bodies, static circles, static line
 * segments and tile maps, together with a collision grid. Adding an object stores it in a slot and
 * returns an id encoding the slot, the layer number and the object's z collision value. Static
 * shapes are entered into the grid once, when added, while Update re-sorts the dynamic bodies into
 * cells on every call. Update runs in a fixed order: prepare bodies and maps, sort bodies into
 * cells, gather candidate pairs, resolve body pairs, test static shapes and tile maps, then end
 * each body's update. Every lookup and loop skips slot 0, and removal nulls a slot without
 * lowering the count.
 */
#include "collision/Collision_Layer.h"

#include "core/Core_Object.h"
#include "collision/Collision_TileMap.h"
#include "core/Core_File.h"
#include "math/Math_Scalar.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Collision2D
{

namespace
{
// Makes room so that `count` stays below the capacity (a released array starts again at `step`).
template <class T> void GrowForCount(HeapVector<T*>& array, std::uint32_t& capacity, std::int32_t count, std::int32_t step)
{
    // Loops until the count is below the capacity and the array holds capacity entries: capacity
    // 10, count 10 and step 10 give 20. A released array with capacity 0 and count 1 grows by one
    // step, and new entries are null.
    while (static_cast<std::uint32_t>(count) >= capacity || array.size() < capacity)
    {
        if (static_cast<std::uint32_t>(count) >= capacity)
            capacity += static_cast<std::uint32_t>(step);
        array.resize(capacity, nullptr);
    }
}

template <class T> T* SlotOf(const HeapVector<T*>& array, std::int32_t count, int slot)
{
    // Valid slots run from 1 to count - 1 and must lie inside the array. Slot 0, slots past the
    // count and emptied slots give null.
    if (slot <= 0 || slot >= count || static_cast<std::size_t>(slot) >= array.size())
        return nullptr;
    return array[static_cast<std::size_t>(slot)];
}

// Whether the segment a-b meets the closed box [left, right] x [bottom, top], whose bounds may be
// infinite: the segment's parameter range is clipped against each axis in turn.
bool SegmentMeetsBox(const Math::Vector2D& a, const Math::Vector2D& b, double left, double right, double bottom,
                     double top)
{
    // Non-finite ends are refused first, since their differences would be infinite or NaN. Deltas
    // are taken in double.
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
        return false;
    double t0 = 0.0;
    double t1 = 1.0;
    // Narrows [t0, t1] to the parameters where the segment lies between low and high on one axis.
    // An axis the segment does not move along passes only if it starts inside. Example: a = (-50,
    // 50), b = (50, 50) against the box 0..100 by 0..100 clip t to 0.5..1 on x and pass on y, so
    // they meet. An infinite bound gives an infinite parameter that never narrows the range.
    const auto clip = [&t0, &t1](double start, double delta, double low, double high) {
        if (delta == 0.0)
            return low <= start && start <= high;
        double enter = (low - start) / delta;
        double leave = (high - start) / delta;
        if (enter > leave)
            std::swap(enter, leave);
        t0 = std::max(t0, enter);
        t1 = std::min(t1, leave);
        return t0 <= t1;
    };
    return clip(a.x, static_cast<double>(b.x) - a.x, left, right) &&
           clip(a.y, static_cast<double>(b.y) - a.y, bottom, top);
}

// Truncation toward zero after clamping in float, so no conversion overflows; NaN gives 0.
int TruncateClamped(float value)
{
    // value == value is false only for NaN.
    if (!(value == value))
        return 0;
    // Clamps to plus or minus 2^30, which fits in int. For example, 3.7 gives 3 and -3.7 gives -3.
    constexpr float kLimit = 1073741824.0f;
    if (value > kLimit)
        return static_cast<int>(kLimit);
    if (value < -kLimit)
        return -static_cast<int>(kLimit);
    return static_cast<int>(value);
}
} // namespace

// Each layer takes the next number from the shared counter. The arrays start at one growth step of
// null pointers and the grid at a default size, which SetGrid replaces.
CollisionLayer::CollisionLayer() : layerNumber(s_layerCounter++)
{
    dynamicObjectCapacity = kDynamicGrowth;
    staticCircleCapacity = kStaticGrowth;
    staticLineSegmentCapacity = kStaticGrowth;
    tileMapCapacity = kStaticGrowth;
    dynamicObjects.resize(dynamicObjectCapacity, nullptr);
    staticCircles.resize(staticCircleCapacity, nullptr);
    staticLineSegments.resize(staticLineSegmentCapacity, nullptr);
    tileMaps.resize(tileMapCapacity, nullptr);
    grid.Build(Math::Vector2D(0, 0), 640, 480, 4, 6, 100);
}

// Leaves every member at its default and takes no layer number; Load fills in the layer.
CollisionLayer::CollisionLayer(LoadTimeTag) {}

CollisionLayer::~CollisionLayer()
{
    // The layer owns every object its arrays hold and deletes whatever each slot still holds;
    // emptied slots are null.
    for (DynamicObject*& object : dynamicObjects)
    {
        delete object;
        object = nullptr;
    }
    for (StaticCollisionCircle*& circle : staticCircles)
    {
        delete circle;
        circle = nullptr;
    }
    for (StaticCollisionLineSegment*& segment : staticLineSegments)
    {
        delete segment;
        segment = nullptr;
    }
    for (TileMap*& map : tileMaps)
    {
        delete map;
        map = nullptr;
    }
}

LuaScript* CollisionLayer::GetScript()
{
    return nullptr;
}

int CollisionLayer::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionLayer");
}

DynamicObject* CollisionLayer::GetDynamicObject(int slot) const
{
    return SlotOf(dynamicObjects, dynamicObjectCount, slot);
}

StaticCollisionCircle* CollisionLayer::GetStaticCircle(int slot) const
{
    return SlotOf(staticCircles, staticCircleCount, slot);
}

StaticCollisionLineSegment* CollisionLayer::GetStaticLineSegment(int slot) const
{
    return SlotOf(staticLineSegments, staticLineSegmentCount, slot);
}

TileMap* CollisionLayer::GetTileMap(int slot) const
{
    return SlotOf(tileMaps, tileMapCount, slot);
}

StaticCollisionLineSegment* const* CollisionLayer::GetStaticLineSegmentArray() const
{
    // Raw array for callers that index by slot. It is null once a RemoveAll call has released the
    // array.
    return staticLineSegments.empty() ? nullptr : staticLineSegments.data();
}

StaticCollisionCircle* const* CollisionLayer::GetStaticCircleArray() const
{
    return staticCircles.empty() ? nullptr : staticCircles.data();
}

CollisionId CollisionLayer::AddObject(MainCollisionObject* object, const Math::Vector2D& position)
{
    // A returned 0 means nothing was stored and the caller still owns the object.
    if (!object)
        return 0;
    switch (object->kind)
    {
    case KindDynamicObject:
    {
        auto* body = static_cast<DynamicObject*>(object);
        int slot;
        // Freed dynamic slots are reused oldest first. Only when none is free does the count grow,
        // and it is refused once it passes kUsableDynamicSlots.
        if (!freeDynamicSlots.empty())
        {
            slot = freeDynamicSlots.front();
            freeDynamicSlots.erase(freeDynamicSlots.begin());
        }
        else
        {
            if (dynamicObjectCount > kUsableDynamicSlots)
                return 0;
            slot = dynamicObjectCount++;
            // Growing after the increment keeps the count below the capacity, so the next new slot
            // already has room.
            GrowForCount(dynamicObjects, dynamicObjectCapacity, dynamicObjectCount, kDynamicGrowth);
        }
        dynamicObjects[static_cast<std::size_t>(slot)] = body;
        body->SetSlotIndex(slot);
        body->SetPositionValue(position);
        // The slot is offset by the kind's base before encoding with the layer number and the
        // body's z collision value.
        return EncodeCollisionId(slot + kDynamicObjectBase, layerNumber, body->GetZCollisionValue());
    }
    case KindStaticCircle:
    {
        auto* circle = static_cast<StaticCollisionCircle*>(object);
        // A circle without its shape is refused. Static shapes never reuse freed slots: each add
        // takes the slot at the count.
        if (!circle->GetCircleValue() || staticCircleCount > kUsableStaticSlots)
            return 0;
        // Room is made before storing, because a released array has no entries.
        GrowForCount(staticCircles, staticCircleCapacity, staticCircleCount, kStaticGrowth);
        const int slot = staticCircleCount;
        staticCircles[static_cast<std::size_t>(slot)] = circle;
        // This must run before the count is raised, since it reads staticCircleCount as the slot
        // the grid lists record.
        AddStaticCircleToGrid(circle);
        ++staticCircleCount;
        GrowForCount(staticCircles, staticCircleCapacity, staticCircleCount, kStaticGrowth);
        return EncodeCollisionId(slot + kStaticCircleBase, layerNumber, circle->GetZCollisionValue());
    }
    case KindStaticLineSegment:
    {
        auto* segment = static_cast<StaticCollisionLineSegment*>(object);
        if (!segment->GetLineSegmentValue() || staticLineSegmentCount > kUsableStaticSlots)
            return 0;
        GrowForCount(staticLineSegments, staticLineSegmentCapacity, staticLineSegmentCount, kStaticGrowth);
        const int slot = staticLineSegmentCount;
        staticLineSegments[static_cast<std::size_t>(slot)] = segment;
        // Same order as for circles: the grid reads staticLineSegmentCount as this segment's slot.
        AddStaticLineSegmentToGrid(segment);
        ++staticLineSegmentCount;
        GrowForCount(staticLineSegments, staticLineSegmentCapacity, staticLineSegmentCount, kStaticGrowth);
        return EncodeCollisionId(slot + kStaticLineSegmentBase, layerNumber, segment->GetZCollisionValue());
    }
    case KindTileMap:
    {
        auto* map = static_cast<TileMap*>(object);
        // Tile maps are not entered into the grid; Update tests them against each body's swept
        // rectangle.
        if (tileMapCount > kUsableTileMapSlots)
            return 0;
        GrowForCount(tileMaps, tileMapCapacity, tileMapCount, kStaticGrowth);
        const int slot = tileMapCount;
        tileMaps[static_cast<std::size_t>(slot)] = map;
        map->SetPositionValue(position);
        ++tileMapCount;
        GrowForCount(tileMaps, tileMapCapacity, tileMapCount, kStaticGrowth);
        return EncodeCollisionId(slot + kTileMapBase, layerNumber, map->GetZCollisionValue());
    }
    default:
        // Kinds 1, 4, 5 and others store nothing.
        return 0;
    }
}

CollisionId CollisionLayer::CloneObject(int index, const Math::Vector2D& position, void* owner)
{
    // Decodes the kind and slot from the index. An index that names no object gives 0.
    const CollisionSlot named = ClassifyCollisionIndex(index);
    if (!named.NamesObject())
        return 0;
    switch (named.kind)
    {
    case KindStaticCircle:
    {
        const StaticCollisionCircle* source = GetStaticCircle(named.slot);
        // Capacity is checked before cloning, so no copy is made only to be refused. If AddObject
        // still refuses it, the copy is deleted here.
        if (!source || staticCircleCount > kUsableStaticSlots)
            return 0;
        StaticCollisionCircle* copy = source->Clone();
        const CollisionId id = AddObject(copy, position);
        if (!id)
            delete copy;
        return id;
    }
    case KindStaticLineSegment:
    {
        const StaticCollisionLineSegment* source = GetStaticLineSegment(named.slot);
        if (!source || staticLineSegmentCount > kUsableStaticSlots)
            return 0;
        StaticCollisionLineSegment* copy = source->Clone();
        const CollisionId id = AddObject(copy, position);
        if (!id)
            delete copy;
        return id;
    }
    case KindTileMap:
    {
        const TileMap* source = GetTileMap(named.slot);
        if (!source || tileMapCount > kUsableTileMapSlots)
            return 0;
        TileMap* copy = source->Clone();
        const CollisionId id = AddObject(copy, position);
        if (!id)
        {
            delete copy;
            return 0;
        }
        // The owner is set only once the copy is stored.
        copy->SetOwner(owner);
        return id;
    }
    case KindDynamicObject:
    {
        const DynamicObject* source = GetDynamicObject(named.slot);
        // Same capacity rule as AddObject: a free slot, or room up to kUsableDynamicSlots.
        if (!source || (freeDynamicSlots.empty() && dynamicObjectCount > kUsableDynamicSlots))
            return 0;
        DynamicObject* copy = source->Clone();
        int slot;
        // The slot choice repeats AddObject's, with the group flag set only on the new-slot path.
        if (!freeDynamicSlots.empty())
        {
            slot = freeDynamicSlots.front();
            freeDynamicSlots.erase(freeDynamicSlots.begin());
        }
        else
        {
            slot = dynamicObjectCount++;
            // Only a copy in a new slot may meet its own group.
            copy->SetCanCollidValue(copy->GetZCollisionValue(), true);
            GrowForCount(dynamicObjects, dynamicObjectCapacity, dynamicObjectCount, kDynamicGrowth);
        }
        dynamicObjects[static_cast<std::size_t>(slot)] = copy;
        copy->SetSlotIndex(slot);
        copy->SetPositionValue(position);
        copy->SetOwner(owner);
        return EncodeCollisionId(slot + kDynamicObjectBase, layerNumber, copy->GetZCollisionValue());
    }
    default:
        return 0;
    }
}

void CollisionLayer::RemoveDynamicObject(int slot)
{
    DynamicObject* object = GetDynamicObject(slot);
    if (!object)
        return;
    // The count is not lowered. The slot waits in the free list, and loops skip its null entry
    // until AddObject or CloneObject reuses it.
    delete object;
    dynamicObjects[static_cast<std::size_t>(slot)] = nullptr;
    freeDynamicSlots.push_back(slot);
}

void CollisionLayer::RemoveStaticCircle(int slot)
{
    // The shape frees its own circle.
    if (StaticCollisionCircle* circle = GetStaticCircle(slot))
    {
        delete circle;
        staticCircles[static_cast<std::size_t>(slot)] = nullptr;
    }
}

void CollisionLayer::RemoveStaticLineSegment(int slot)
{
    if (StaticCollisionLineSegment* segment = GetStaticLineSegment(slot))
    {
        delete segment;
        staticLineSegments[static_cast<std::size_t>(slot)] = nullptr;
    }
}

void CollisionLayer::RemoveTileMap(int slot)
{
    if (TileMap* map = GetTileMap(slot))
    {
        delete map;
        tileMaps[static_cast<std::size_t>(slot)] = nullptr;
    }
}

void CollisionLayer::RemoveAllStaticCircles()
{
    // Every shape is deleted and the array released with capacity 0 and count 1, so the next add
    // grows it from scratch. Cell lists are emptied but keep their storage.
    for (int slot = 1; slot < staticCircleCount; ++slot)
        RemoveStaticCircle(slot);
    HeapVector<StaticCollisionCircle*>().swap(staticCircles);
    staticCircleCapacity = 0;
    staticCircleCount = 1;
    freeStaticCircleSlots.clear();
    for (GridCell& cell : grid.cells)
        cell.staticCircleList.count = 0;
}

void CollisionLayer::RemoveAllStaticLineSegments()
{
    for (int slot = 1; slot < staticLineSegmentCount; ++slot)
        RemoveStaticLineSegment(slot);
    HeapVector<StaticCollisionLineSegment*>().swap(staticLineSegments);
    staticLineSegmentCapacity = 0;
    staticLineSegmentCount = 1;
    freeStaticLineSegmentSlots.clear();
    for (GridCell& cell : grid.cells)
        cell.staticLineSegmentList.count = 0;
}

void CollisionLayer::SetGrid(const Math::Vector2D& origin, int width, int height, int rows, int columns, int cellSize)
{
    // Rebuilding the grid drops every cell list, static ones included; nothing here re-enters the
    // shapes already stored.
    grid.Build(origin, width, height, rows, columns, cellSize);
}

void CollisionLayer::AddStaticCircleToGrid(const StaticCollisionCircle* circle)
{
    const Math::Circle2D* shape = circle ? circle->GetCircleValue() : nullptr;
    if (!shape)
        return;
    // Works relative to the grid origin, like the cell edges.
    const Math::Vector2D c = shape->center.Subtract(grid.origin);
    const float r = shape->radius;
    const float s = grid.cellSize;
    const int slot = staticCircleCount;
    int previousColumn = -1;
    int previousRow = -1;
    // 361 outline samples, the angle accumulated in float.
    for (float a = 0.0f; static_cast<double>(a) < 2.0 * 3.141592653589793; a += Math::DegreesToRadians)
    {
        // Each outline point is rounded by adding 0.5 and truncating, then divided by the cell
        // size. Example: center (150, 150) relative to the origin, radius 60 and cell size 100
        // give, at angle 0, x 210 in column 2 and y 150 in row 1. Only cells the outline passes
        // through are listed, and AddStaticCircleId clamps out-of-grid cells to the border.
        const int x = TruncateClamped(c.x + Math::Cos(a) * r + 0.5f);
        const int column = TruncateClamped(static_cast<float>(x) / s);
        const int y = TruncateClamped(c.y + Math::Sin(a) * r + 0.5f);
        const int row = TruncateClamped(static_cast<float>(y) / s);
        // Consecutive samples in the same cell are skipped; a cell met again later is filtered out
        // by Contains.
        if (column != previousColumn || row != previousRow)
        {
            previousColumn = column;
            previousRow = row;
            grid.AddStaticCircleId(column, row, slot);
        }
    }
}

void CollisionLayer::AddStaticLineSegmentToGrid(const StaticCollisionLineSegment* segment)
{
    const Math::LineSegment2D* shape = segment ? segment->GetLineSegmentValue() : nullptr;
    // The clamps below need at least one row and one column.
    if (!shape || grid.columns <= 0 || grid.rows <= 0)
        return;
    const Math::Vector2D p1 = shape->pointA.Subtract(grid.origin);
    const Math::Vector2D p2 = shape->pointB.Subtract(grid.origin);
    const Math::LineSegment2D relative(p1, p2);
    const float s = grid.cellSize;
    // The endpoint cells bound the cells tested. Truncation toward zero puts -0.5 in column 0, not
    // -1.
    const int c1 = TruncateClamped(p1.x / s);
    const int r1 = TruncateClamped(p1.y / s);
    const int c2 = TruncateClamped(p2.x / s);
    const int r2 = TruncateClamped(p2.y / s);
    // Both ends of each range are clamped: a segment beside the grid still reaches the border
    // cells, into which bodies beyond the grid are sorted.
    const int firstColumn = std::clamp(std::min(c1, c2), 0, grid.columns - 1);
    const int lastColumn = std::clamp(std::max(c1, c2), 0, grid.columns - 1);
    const int firstRow = std::clamp(std::min(r1, r2), 0, grid.rows - 1);
    const int lastRow = std::clamp(std::max(r1, r2), 0, grid.rows - 1);
    const int slot = staticLineSegmentCount;
    const auto inside = [](const Math::Vector2D& p, float left, float right, float bottom, float top) {
        return left <= p.x && p.x <= right && bottom <= p.y && p.y <= top;
    };
    const float gridRight = static_cast<float>(grid.columns) * s;
    const float gridTop = static_cast<float>(grid.rows) * s;
    // Only a segment that leaves the grid is tested against the space beyond the border cells, so
    // segments within the grid are placed by the cell tests alone.
    const bool leavesGrid = !inside(p1, 0.0f, gridRight, 0.0f, gridTop) || !inside(p2, 0.0f, gridRight, 0.0f, gridTop);
    constexpr double kBeyond = std::numeric_limits<double>::infinity();
    const auto meets = [&](const Math::LineSegment2D& edge) {
        const Math::ClassifyResult result = relative.TestLineSegment(edge);
        // Touching or overlapping an edge both count.
        return result == Math::ClassifyIntersecting || result == Math::ClassifyOverlapping;
    };
    for (int column = firstColumn; column <= lastColumn; ++column)
        for (int row = firstRow; row <= lastRow; ++row)
        {
            const GridCell* cell = grid.GetCell(column, row);
            if (!cell)
                continue;
            const float left = static_cast<float>(column) * s;
            const float right = static_cast<float>(column + 1) * s;
            const float bottom = static_cast<float>(row) * s;
            const float top = static_cast<float>(row + 1) * s;
            // A cell takes the segment when an end lies in it or the segment meets one of its
            // edges. Otherwise a border cell stretched to infinity catches a segment outside the
            // grid. Example: (-50, 50) to (-10, 250) with cell size 100 tests column 0, rows 0 to
            // 2. It meets no edge, yet it is listed in all three because column 0 reaches to minus
            // infinity.
            if (inside(p1, left, right, bottom, top) || inside(p2, left, right, bottom, top) || meets(cell->topEdge) ||
                meets(cell->leftEdge) || meets(cell->rightEdge) || meets(cell->bottomEdge))
                grid.AddStaticLineSegmentId(column, row, slot);
            else if (leavesGrid &&
                     SegmentMeetsBox(p1, p2, column == 0 ? -kBeyond : left, column == grid.columns - 1 ? kBeyond : right,
                                     row == 0 ? -kBeyond : bottom, row == grid.rows - 1 ? kBeyond : top))
                grid.AddStaticLineSegmentId(column, row, slot);
        }
}

void CollisionLayer::Update(float dt)
{
    // Every body is prepared and every tile map updated before any sorting or testing.
    for (int slot = 1; slot < dynamicObjectCount; ++slot)
        if (DynamicObject* body = dynamicObjects[static_cast<std::size_t>(slot)])
            body->PrepareUpdate();

    for (int slot = 1; slot < tileMapCount; ++slot)
        if (TileMap* map = tileMaps[static_cast<std::size_t>(slot)])
            map->Update(dt);

    // Dynamic lists are rebuilt from nothing on each call; their storage is kept.
    for (GridCell& cell : grid.cells)
        cell.dynamicList.count = 0;

    occupiedCells.clear();
    for (int slot = 1; slot < dynamicObjectCount; ++slot)
    {
        DynamicObject* body = dynamicObjects[static_cast<std::size_t>(slot)];
        // Bodies without a current collision frame are not sorted, so they meet nothing this call.
        if (!body || !body->GetCurrentCollisionFrame())
            continue;
        const BeckRect& swept = body->sweptBoundingRectangle;
        // The clamped cell range is stored on the body and reused by RunStaticTests. Clamping
        // keeps a body beyond the grid in the border cells.
        grid.GetCellOfPoint(swept.left, swept.bottom, body->firstColumn, body->firstRow);
        grid.GetCellOfPoint(swept.right, swept.top, body->lastColumn, body->lastRow);
        for (int column = body->firstColumn; column <= body->lastColumn; ++column)
            for (int row = body->firstRow; row <= body->lastRow; ++row)
                if (GridCell* cell = grid.GetCell(column, row))
                {
                    // The first append to a cell records that cell once in occupiedCells.
                    if (cell->dynamicList.count == 0)
                        occupiedCells.push_back(static_cast<std::size_t>(cell - grid.cells.data()));
                    // Bodies go in by rising slot, so within each cell list the earlier entry has
                    // the lower slot.
                    cell->dynamicList.Append(slot);
                }
    }

    // Pairs come from the occupied cells in the grid's order; the others hold no pair. When most
    // cells are occupied, walking the grid costs less than sorting the occupied cells.
    const auto pairsOf = [&](std::size_t index) {
        const SlotList& list = grid.cells[index].dynamicList;
        for (std::int32_t k = 0; k + 1 < list.count; ++k)
        {
            DynamicObject* a = dynamicObjects[static_cast<std::size_t>(list.storage[static_cast<std::size_t>(k)])];
            for (std::int32_t l = k + 1; l < list.count; ++l)
            {
                DynamicObject* b =
                    dynamicObjects[static_cast<std::size_t>(list.storage[static_cast<std::size_t>(l)])];
                // Only the lower slot's table decides.
                if (!a->GetCanCollidValue(b->GetZCollisionValue()))
                    continue;
                if (!RectanglesOverlap(a->sweptBoundingRectangle, b->sweptBoundingRectangle))
                    continue;
                // The candidate goes to a body that moved, a first. If neither moved, it goes to
                // one that updates on idle; if neither does, the pair is dropped. A pair sharing
                // several cells is met in each of them.
                if (a->HasMoved())
                    a->AddCandidate(b->GetSlotIndex());
                else if (b->HasMoved())
                    b->AddCandidate(a->GetSlotIndex());
                else if (a->GetUpdateOnIdleValue())
                    a->AddCandidate(b->GetSlotIndex());
                else if (b->GetUpdateOnIdleValue())
                    b->AddCandidate(a->GetSlotIndex());
            }
        }
    };
    // Example: with 24 cells, 3 occupied cells give 24 >= 24 and the whole grid is walked, while 2
    // occupied cells are sorted instead. Either way cells are visited in index order, and a cell
    // with fewer than two bodies yields nothing.
    if (occupiedCells.size() * 8 >= grid.cells.size())
    {
        for (std::size_t index = 0; index < grid.cells.size(); ++index)
            if (grid.cells[index].dynamicList.count > 1)
                pairsOf(index);
    }
    else
    {
        std::sort(occupiedCells.begin(), occupiedCells.end());
        for (const std::size_t index : occupiedCells)
            pairsOf(index);
    }

    for (int slot = 1; slot < dynamicObjectCount; ++slot)
    {
        DynamicObject* a = dynamicObjects[static_cast<std::size_t>(slot)];
        if (!a || !a->GetCurrentCollisionFrame())
            continue;
        for (std::int32_t i = 0; i < a->GetCandidateCount(); ++i)
        {
            // GetDynamicObject refuses an emptied or out-of-range candidate slot.
            DynamicObject* b = GetDynamicObject(a->GetCandidate(i));
            if (!b)
                continue;
            // Type 0 bodies use rectangles against every body. Type 1 uses rectangles only against
            // a type 0 body. Other types resolve nothing here.
            if (a->GetCollisionTypeValue() == 0)
                a->CollideBoundingRectangles(b, layerNumber);
            else if (a->GetCollisionTypeValue() == 1)
            {
                if (b->GetCollisionTypeValue() == 0)
                    a->CollideBoundingRectangles(b, layerNumber);
                else
                    a->CollideWithDynamicObject(b, layerNumber);
            }
        }
    }

    // Only the first static run clears every touched flag; later runs clear just the flags the
    // previous run set.
    bool firstStaticRun = true;
    for (int slot = 1; slot < dynamicObjectCount; ++slot)
    {
        DynamicObject* a = dynamicObjects[static_cast<std::size_t>(slot)];
        if (!a || !a->GetCurrentCollisionFrame())
            continue;
        // Static shapes are tested only for bodies that moved or update on idle.
        if (a->HasMoved() || a->GetUpdateOnIdleValue())
        {
            RunStaticTests(*a, firstStaticRun);
            firstStaticRun = false;
        }
        // Every body with a frame meets the maps, moved or not.
        for (int mapSlot = 1; mapSlot < tileMapCount; ++mapSlot)
        {
            TileMap* map = tileMaps[static_cast<std::size_t>(mapSlot)];
            if (map && a->GetCanCollidValue(map->GetZCollisionValue()) &&
                RectanglesOverlap(a->sweptBoundingRectangle, map->GetCurrentBoundingRectangleValue()))
                map->CollideWithDynamicObject(*a, layerNumber);
        }
    }

    for (int slot = 1; slot < dynamicObjectCount; ++slot)
    {
        DynamicObject* body = dynamicObjects[static_cast<std::size_t>(slot)];
        // EndUpdate runs after all tests, for each body that had a frame.
        if (body && body->GetCurrentCollisionFrame())
            body->EndUpdate();
    }
}

void CollisionLayer::RunStaticTests(DynamicObject& a, bool firstOfUpdate)
{
    // A body that moved uses the swept tests, and a still body the plain tests.
    const bool swept = a.HasMoved();
    if (firstOfUpdate)
    {
        for (int slot = 1; slot < staticCircleCount; ++slot)
            if (StaticCollisionCircle* circle = staticCircles[static_cast<std::size_t>(slot)])
                circle->touched = false;
        for (int slot = 1; slot < staticLineSegmentCount; ++slot)
            if (StaticCollisionLineSegment* segment = staticLineSegments[static_cast<std::size_t>(slot)])
                segment->touched = false;
    }
    else
        for (bool* flag : touchedFlags)
            *flag = false;
    touchedFlags.clear();
    for (int column = a.firstColumn; column <= a.lastColumn; ++column)
        for (int row = a.firstRow; row <= a.lastRow; ++row)
        {
            const GridCell* cell = grid.GetCell(column, row);
            if (!cell)
                continue;
            for (std::int32_t i = 0; i < cell->staticCircleList.count; ++i)
            {
                StaticCollisionCircle* circle = GetStaticCircle(cell->staticCircleList.storage[static_cast<std::size_t>(i)]);
                // The touched flag stops a shape that lies in several of this body's cells from
                // being tested twice for it.
                if (!circle || circle->touched || !a.GetCanCollidValue(circle->GetZCollisionValue()))
                    continue;
                // A type 0 body marks shapes touched but collides with none of them.
                if (a.GetCollisionTypeValue() != 0)
                {
                    if (swept)
                        a.CollideSweptWithStaticCircle(circle, layerNumber);
                    else
                        a.CollideWithStaticCircle(circle, layerNumber);
                }
                circle->touched = true;
                touchedFlags.push_back(&circle->touched);
            }
            for (std::int32_t i = 0; i < cell->staticLineSegmentList.count; ++i)
            {
                StaticCollisionLineSegment* segment =
                    GetStaticLineSegment(cell->staticLineSegmentList.storage[static_cast<std::size_t>(i)]);
                if (!segment || segment->touched || !a.GetCanCollidValue(segment->GetZCollisionValue()))
                    continue;
                if (a.GetCollisionTypeValue() != 0)
                {
                    if (swept)
                        a.CollideSweptWithStaticLineSegment(segment, layerNumber);
                    else
                        a.CollideWithStaticLineSegment(segment, layerNumber);
                }
                segment->touched = true;
                touchedFlags.push_back(&segment->touched);
            }
        }
}

namespace
{
void WriteList(Core::File& file, const HeapVector<std::int32_t>& list)
{
    // The size goes first, then the slots.
    Core::WriteInt32(file, static_cast<std::int32_t>(list.size()));
    for (std::int32_t slot : list)
        Core::WriteInt32(file, slot);
}

// The empty slots of a static array below its count, which the stream cannot hold otherwise.
template <class T> HeapVector<std::int32_t> EmptySlots(const HeapVector<T*>& array, std::int32_t count)
{
    HeapVector<std::int32_t> slots;
    for (std::int32_t slot = 1; slot < count && static_cast<std::size_t>(slot) < array.size(); ++slot)
        if (!array[static_cast<std::size_t>(slot)])
            slots.push_back(slot);
    return slots;
}

bool ReadList(Core::File& file, HeapVector<std::int32_t>& list, std::int32_t largest)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return false;
    // The count is bounded by the slot limit and by the bytes left before anything is read. The
    // slot values are checked later by FreeSlotsFit.
    if (count < 0 || count > largest || !file.CheckLength(count, 4))
    {
        file.MarkFailed();
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::int32_t slot = 0;
        Core::ReadInt32(file, slot);
        list.push_back(slot);
    }
    return !file.HasFailed();
}

// Every free slot lies in 1 .. count - 1 and is listed once.
bool FreeSlotsFit(const HeapVector<std::int32_t>& list, std::int32_t count)
{
    // Sorting a copy brings duplicates together. With count 5, {3, 1} is accepted, while {2, 2}
    // and {0} are refused.
    HeapVector<std::int32_t> sorted(list);
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return false;
    return sorted.empty() || (sorted.front() >= 1 && sorted.back() < count);
}

// Capacity and count of one kind: 1 <= count < capacity <= usable slots + 1 + one growth step.
bool ReadCapacityAndCount(Core::File& file, LoadBudget& budget, std::int32_t usable, std::int32_t step,
                          std::uint32_t& capacity, std::int32_t& count)
{
    std::int32_t readCapacity = 0;
    std::int32_t readCount = 0;
    Core::ReadInt32(file, readCapacity);
    Core::ReadInt32(file, readCount);
    if (file.HasFailed())
        return false;
    // The count includes slot 0, so it is at least 1, and the capacity must exceed it, as
    // GrowForCount keeps it. The capacity is charged to the budget before any array is sized.
    if (readCount < 1 || readCount > usable + 1 || readCapacity <= readCount || readCapacity > usable + 1 + step ||
        !budget.Take(readCapacity, file))
    {
        file.MarkFailed();
        return false;
    }
    capacity = static_cast<std::uint32_t>(readCapacity);
    count = readCount;
    return true;
}

// Marks of the listed slots below `count` (the list has been checked to fit), for lookups in
// constant time: a file may list tens of thousands of free slots.
HeapVector<bool> ListedSlots(const HeapVector<std::int32_t>& list, std::int32_t count)
{
    HeapVector<bool> listed(static_cast<std::size_t>(count), false);
    for (std::int32_t slot : list)
        listed[static_cast<std::size_t>(slot)] = true;
    return listed;
}
} // namespace

void CollisionLayer::Save(Core::File& file) const
{
    // The four free lists go first so Load can mark empty slots before reading any object.
    WriteList(file, freeDynamicSlots);
    WriteList(file, EmptySlots(staticCircles, staticCircleCount));
    WriteList(file, EmptySlots(staticLineSegments, staticLineSegmentCount));
    WriteList(file, EmptySlots(tileMaps, tileMapCount));
    Core::WriteInt32(file, static_cast<std::int32_t>(dynamicObjectCapacity));
    Core::WriteInt32(file, dynamicObjectCount);
    // Only non-null slots are written, and Load skips the listed free slots, so the two must agree
    // slot for slot.
    for (int slot = 1; slot < dynamicObjectCount; ++slot)
        if (const DynamicObject* body = dynamicObjects[static_cast<std::size_t>(slot)])
            body->Save(file);
    // A released static array is written as an empty one.
    Core::WriteInt32(file, static_cast<std::int32_t>(std::max<std::uint32_t>(staticCircleCapacity, kStaticGrowth)));
    Core::WriteInt32(file, staticCircleCount);
    for (int slot = 1; slot < staticCircleCount; ++slot)
        if (const StaticCollisionCircle* circle = staticCircles[static_cast<std::size_t>(slot)])
            circle->Save(file);
    Core::WriteInt32(file,
                     static_cast<std::int32_t>(std::max<std::uint32_t>(staticLineSegmentCapacity, kStaticGrowth)));
    Core::WriteInt32(file, staticLineSegmentCount);
    for (int slot = 1; slot < staticLineSegmentCount; ++slot)
        if (const StaticCollisionLineSegment* segment = staticLineSegments[static_cast<std::size_t>(slot)])
            segment->Save(file);
    Core::WriteInt32(file, static_cast<std::int32_t>(std::max<std::uint32_t>(tileMapCapacity, kStaticGrowth)));
    Core::WriteInt32(file, tileMapCount);
    for (int slot = 1; slot < tileMapCount; ++slot)
        if (const TileMap* map = tileMaps[static_cast<std::size_t>(slot)])
            map->Save(file);
    // The counter and the layer number are written as single bytes.
    file.Write8(s_layerCounter);
    file.Write8(layerNumber);
    reservedRectangle.Save(file);
    reservedVector.Write(file);
    grid.Save(file);
}

void CollisionLayer::Load(Core::File& file, LoadBudget& budget)
{
    HeapVector<std::int32_t> freeDynamic;
    HeapVector<std::int32_t> freeCircles;
    HeapVector<std::int32_t> freeSegments;
    HeapVector<std::int32_t> freeTileMaps;
    // All four lists are read before any object, in Save's order.
    if (!ReadList(file, freeDynamic, kUsableDynamicSlots) || !ReadList(file, freeCircles, kUsableStaticSlots) ||
        !ReadList(file, freeSegments, kUsableStaticSlots) || !ReadList(file, freeTileMaps, kUsableTileMapSlots))
        return;

    std::uint32_t capacity = 0;
    std::int32_t count = 0;
    if (!ReadCapacityAndCount(file, budget, kUsableDynamicSlots, kDynamicGrowth, capacity, count) ||
        !FreeSlotsFit(freeDynamic, count))
    {
        file.MarkFailed();
        return;
    }
    // The array is sized from the checked capacity before any body is loaded. A failure part way
    // leaves the bodies loaded so far in the array, where the destructor deletes them.
    dynamicObjects.assign(capacity, nullptr);
    dynamicObjectCapacity = capacity;
    dynamicObjectCount = count;
    freeDynamicSlots = freeDynamic;
    const HeapVector<bool> emptyDynamic = ListedSlots(freeDynamic, count);
    // The loop stops at the first failure, and listed free slots stay null.
    for (int slot = 1; slot < count && !file.HasFailed(); ++slot)
    {
        if (emptyDynamic[static_cast<std::size_t>(slot)])
            continue;
        auto* body = new DynamicObject(DynamicObject::LoadTimeTag());
        dynamicObjects[static_cast<std::size_t>(slot)] = body;
        body->Load(file, budget);
        // The slot the array holds it in is the one its ids name.
        body->SetSlotIndex(slot);
    }
    if (file.HasFailed())
        return;

    if (!ReadCapacityAndCount(file, budget, kUsableStaticSlots, kStaticGrowth, capacity, count) ||
        !FreeSlotsFit(freeCircles, count))
    {
        file.MarkFailed();
        return;
    }
    // Same steps as for bodies; each listed empty slot stays null, and the next add takes the slot
    // at the count.
    staticCircles.assign(capacity, nullptr);
    staticCircleCapacity = capacity;
    staticCircleCount = count;
    const HeapVector<bool> emptyCircles = ListedSlots(freeCircles, count);
    for (int slot = 1; slot < count && !file.HasFailed(); ++slot)
    {
        if (emptyCircles[static_cast<std::size_t>(slot)])
            continue;
        auto* circle = new StaticCollisionCircle();
        staticCircles[static_cast<std::size_t>(slot)] = circle;
        circle->Load(file);
    }
    if (file.HasFailed())
        return;

    if (!ReadCapacityAndCount(file, budget, kUsableStaticSlots, kStaticGrowth, capacity, count) ||
        !FreeSlotsFit(freeSegments, count))
    {
        file.MarkFailed();
        return;
    }
    staticLineSegments.assign(capacity, nullptr);
    staticLineSegmentCapacity = capacity;
    staticLineSegmentCount = count;
    const HeapVector<bool> emptySegments = ListedSlots(freeSegments, count);
    for (int slot = 1; slot < count && !file.HasFailed(); ++slot)
    {
        if (emptySegments[static_cast<std::size_t>(slot)])
            continue;
        auto* segment = new StaticCollisionLineSegment();
        staticLineSegments[static_cast<std::size_t>(slot)] = segment;
        segment->Load(file);
    }
    if (file.HasFailed())
        return;

    if (!ReadCapacityAndCount(file, budget, kUsableTileMapSlots, kStaticGrowth, capacity, count) ||
        !FreeSlotsFit(freeTileMaps, count))
    {
        file.MarkFailed();
        return;
    }
    tileMaps.assign(capacity, nullptr);
    tileMapCapacity = capacity;
    tileMapCount = count;
    freeTileMapSlots = freeTileMaps;
    const HeapVector<bool> emptyMaps = ListedSlots(freeTileMaps, count);
    for (int slot = 1; slot < count && !file.HasFailed(); ++slot)
    {
        if (emptyMaps[static_cast<std::size_t>(slot)])
            continue;
        auto* map = new TileMap();
        tileMaps[static_cast<std::size_t>(slot)] = map;
        map->Load(file, budget);
    }
    if (file.HasFailed())
        return;

    // The counter is committed only after these reads succeed. The grid is read last, matching
    // Save.
    std::uint8_t counter = 0;
    file.Read8(counter);
    file.Read8(layerNumber);
    reservedRectangle.Load(file);
    reservedVector.Read(file);
    if (file.HasFailed())
        return;
    s_layerCounter = counter;
    grid.Load(file, budget);
}

} // namespace Collision2D
