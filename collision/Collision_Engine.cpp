/*
 * Owns the collision layers as a vector of heap pointers, where a layer's index is the layer
 * number that ids carry. An id-addressed call goes through Name, which decodes the id into index,
 * layer number and z, splits the index into a kind and a slot, and resolves the layer. The call
 * then dispatches on the kind, or goes through GetDynamicObject or GetTileMap, which also check
 * the kind. An id that names nothing gets a null, zero, false or empty result. Clear restarts the
 * id counters, and Load appends layers whose numbers must match the index they land at.
 */
#include "collision/Collision_Engine.h"

#include "core/Core_Object.h"
#include "collision/Collision_TileMap.h"
#include "core/Core_File.h"

namespace Collision2D
{

namespace
{
// What an id names: its layer and classified slot.
struct Named
{
    // Null when the id's index names no object or its layer number is past the last layer, so
    // every caller can stop on this alone.
    CollisionLayer* layer = nullptr;
    // The kind and the slot within that kind, as ClassifyCollisionIndex splits the id's index.
    CollisionSlot slot;
};
} // namespace

LuaScript* CollisionEngine::GetScript()
{
    return nullptr;
}

int CollisionEngine::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionEngine");
}

// Each entry is deleted and nulled before the vector empties. The layer, static circle, static
// segment and tile-map counters then restart, so ids issued after a Clear repeat earlier ones; ids
// held from before must not be used.
void CollisionEngine::Clear()
{
    for (CollisionLayer*& layer : layers)
    {
        delete layer;
        layer = nullptr;
    }
    layers.clear();
    CollisionLayer::ResetLayerCounter();
    StaticCollisionCircle::ResetIdCounter();
    StaticCollisionLineSegment::ResetIdCounter();
    TileMap::ResetIdCounter();
}

// Returns the vector index of the new layer: the first call gives 0, the second 1.
int CollisionEngine::AddLayer()
{
    layers.push_back(new CollisionLayer());
    return static_cast<int>(layers.size()) - 1;
}

void CollisionEngine::SetLayerGrid(int layerIndex, const Math::Vector2D& origin, int width, int height, int cellSize)
{
    // A negative index turns into a huge unsigned value, so GetLayer returns null and the call
    // does nothing.
    CollisionLayer* layer = GetLayer(static_cast<std::uint32_t>(layerIndex));
    if (!layer)
        return;
    if (cellSize < kSmallestCellSize)
        cellSize = kSmallestCellSize;
    // Passes rows and then columns, each with one extra cell for a remainder. For example, width
    // 1000, height 600 and cellSize 30 make cellSize 50, rows 600 / 50 + 1 = 13 and columns 1000 /
    // 50 + 1 = 21.
    layer->SetGrid(origin, width, height, height / cellSize + 1, width / cellSize + 1, cellSize);
}

const CollisionGrid* CollisionEngine::GetLayerGrid(std::uint8_t layerIndex) const
{
    const CollisionLayer* layer = GetLayer(layerIndex);
    return layer ? &layer->GetGrid() : nullptr;
}

// Layers update in index order with the same dt.
void CollisionEngine::Update(float dt)
{
    for (CollisionLayer* layer : layers)
        layer->Update(dt);
}

CollisionId CollisionEngine::AddObject(MainCollisionObject* object, std::uint8_t layerIndex,
                                       const Math::Vector2D& position)
{
    CollisionLayer* layer = GetLayer(layerIndex);
    // 0 is the failure id when no layer has that number; the object then stays with the caller.
    return layer ? layer->AddObject(object, position) : 0;
}

// Only the layer number and raw index of the id are used, and its z is dropped. The layer gets the
// unclassified index and decides whether it names something cloneable. Returns 0 when the layer
// number is past the last layer.
CollisionId CollisionEngine::CloneObject(CollisionId id, const Math::Vector2D& position, void* owner)
{
    int index = 0;
    std::uint8_t layerNumber = 0;
    std::uint8_t z = 0;
    DecodeCollisionId(id, index, layerNumber, z);
    CollisionLayer* layer = GetLayer(layerNumber);
    return layer ? layer->CloneObject(index, position, owner) : 0;
}

namespace
{
// Resolves the layer only when the classified slot names an object and the layer number is in
// range. Out-of-range numbers and non-object indices leave layer null.
Named Name(const HeapVector<CollisionLayer*>& layers, CollisionId id)
{
    int index = 0;
    std::uint8_t layerNumber = 0;
    std::uint8_t z = 0;
    DecodeCollisionId(id, index, layerNumber, z);
    Named named;
    named.slot = ClassifyCollisionIndex(index);
    if (named.slot.NamesObject() && layerNumber < layers.size())
        named.layer = layers[layerNumber];
    return named;
}
} // namespace

// Removes through the layer's per-kind remover. A kind outside the four listed is ignored.
void CollisionEngine::RemoveObject(CollisionId id)
{
    const Named named = Name(layers, id);
    if (!named.layer)
        return;
    switch (named.slot.kind)
    {
    case KindStaticCircle:
        named.layer->RemoveStaticCircle(named.slot.slot);
        break;
    case KindStaticLineSegment:
        named.layer->RemoveStaticLineSegment(named.slot.slot);
        break;
    case KindTileMap:
        named.layer->RemoveTileMap(named.slot.slot);
        break;
    case KindDynamicObject:
        named.layer->RemoveDynamicObject(named.slot.slot);
        break;
    default:
        break;
    }
}

// Only static circles and segments go. Tile maps and dynamic objects stay, and a negative index is
// a no-op as in SetLayerGrid.
void CollisionEngine::ClearLayerStatics(int layerIndex)
{
    if (CollisionLayer* layer = GetLayer(static_cast<std::uint32_t>(layerIndex)))
    {
        layer->RemoveAllStaticCircles();
        layer->RemoveAllStaticLineSegments();
    }
}

// Returns the object through the layer getter of its kind, so a slot of one kind is never looked
// up in another kind's store.
MainCollisionObject* CollisionEngine::GetCollisionObject(CollisionId id) const
{
    const Named named = Name(layers, id);
    if (!named.layer)
        return nullptr;
    switch (named.slot.kind)
    {
    case KindStaticCircle:
        return named.layer->GetStaticCircle(named.slot.slot);
    case KindStaticLineSegment:
        return named.layer->GetStaticLineSegment(named.slot.slot);
    case KindTileMap:
        return named.layer->GetTileMap(named.slot.slot);
    case KindDynamicObject:
        return named.layer->GetDynamicObject(named.slot.slot);
    default:
        return nullptr;
    }
}

// The kind check comes first, so an id of another kind with the same slot number gives null rather
// than an unrelated tile map.
TileMap* CollisionEngine::GetTileMap(CollisionId id) const
{
    const Named named = Name(layers, id);
    if (!named.layer || named.slot.kind != KindTileMap)
        return nullptr;
    return named.layer->GetTileMap(named.slot.slot);
}

// Most dynamic-object accessors below rely on this kind check, so passing them a static or
// tile-map id does nothing.
DynamicObject* CollisionEngine::GetDynamicObject(CollisionId id) const
{
    const Named named = Name(layers, id);
    if (!named.layer || named.slot.kind != KindDynamicObject)
        return nullptr;
    return named.layer->GetDynamicObject(named.slot.slot);
}

CollisionResultBuffers* CollisionEngine::GetResultBuffers(CollisionId id) const
{
    DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetResultBuffers() : nullptr;
}

// True when any of the five result counts is nonzero. False for ids naming no dynamic object,
// whose results cannot be read.
bool CollisionEngine::IsObjectInCollision(CollisionId id) const
{
    const CollisionResultBuffers* results = GetResultBuffers(id);
    return results && (results->boundingRectangleCount != 0 || results->dgeoCount != 0 || results->cirCount != 0 ||
                       results->lnsCount != 0 || results->tmapCount != 0);
}

// Resets the result buffers, so IsObjectInCollision stays false until new results arrive.
void CollisionEngine::ClearObjectResults(CollisionId id)
{
    if (CollisionResultBuffers* results = GetResultBuffers(id))
        results->Reset();
}

// A dynamic object is tried first and a tile map second. Static shapes are left where they are.
void CollisionEngine::SetObjectPosition(CollisionId id, const Math::Vector2D& p)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetPositionValue(p);
    else if (TileMap* map = GetTileMap(id))
        map->SetPositionValue(p);
}

void CollisionEngine::SetObjectPositionXY(CollisionId id, float x, float y)
{
    // The same lookup order as SetObjectPosition, with the vector built from x and y.
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetPositionValue(Math::Vector2D(x, y));
    else if (TileMap* map = GetTileMap(id))
        map->position = Math::Vector2D(x, y);
}

void CollisionEngine::SetObjectOldPosition(CollisionId id, const Math::Vector2D& p)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetOldPositionValue(p);
}

void CollisionEngine::SetObjectOrientation(CollisionId id, float degrees)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetOrientationValue(degrees);
}

void CollisionEngine::SetObjectOldOrientation(CollisionId id, float degrees)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetOldOrientationValue(degrees);
}

// Recenters a dynamic object or a tile map; other kinds are ignored.
void CollisionEngine::SetObjectCenter(CollisionId id, const Math::Vector2D& c)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetCenter(c);
    else if (TileMap* map = GetTileMap(id))
        map->SetCenter(c);
}

// z is part of the id (bits 16 to 23, as GetObjectZCollisionValue reads them), so a caller must
// switch to the returned id after this call. Each case sets z on the object and records the base
// of its kind. Returns 0 when the slot is empty or the kind is unknown.
CollisionId CollisionEngine::SetObjectZCollisionValue(CollisionId id, std::uint8_t z)
{
    const Named named = Name(layers, id);
    if (!named.layer)
        return 0;
    std::uint8_t stored = 0;
    int base = 0;
    switch (named.slot.kind)
    {
    case KindStaticCircle:
    {
        StaticCollisionCircle* circle = named.layer->GetStaticCircle(named.slot.slot);
        if (!circle)
            return 0;
        circle->SetZCollisionValue(z);
        stored = z;
        base = kStaticCircleBase;
        break;
    }
    case KindStaticLineSegment:
    {
        StaticCollisionLineSegment* segment = named.layer->GetStaticLineSegment(named.slot.slot);
        if (!segment)
            return 0;
        segment->SetZCollisionValue(z);
        stored = z;
        base = kStaticLineSegmentBase;
        break;
    }
    case KindTileMap:
    {
        TileMap* map = named.layer->GetTileMap(named.slot.slot);
        if (!map)
            return 0;
        map->SetZCollisionValue(z);
        stored = z;
        base = kTileMapBase;
        break;
    }
    case KindDynamicObject:
    {
        DynamicObject* body = named.layer->GetDynamicObject(named.slot.slot);
        if (!body)
            return 0;
        body->SetZCollisionValue(z);
        // The id takes the z the body reports after setting, not the requested one, so id and body
        // agree.
        stored = body->GetZCollisionValue();
        base = kDynamicObjectBase;
        break;
    }
    default:
        return 0;
    }
    // The slot plus its kind's base rebuilds the index that ClassifyCollisionIndex split. The
    // layer number comes from the layer itself.
    return EncodeCollisionId(named.slot.slot + base, named.layer->GetLayerNumber(), stored);
}

// z selects which z-level the flag applies to for this body.
void CollisionEngine::SetDynamicObjectCanCollidValue(CollisionId id, std::uint8_t z, bool flag)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetCanCollidValue(z, flag);
}

bool CollisionEngine::GetDynamicObjectCanCollidValue(CollisionId id, std::uint8_t z) const
{
    // False both when the body lacks the flag and when the id names no dynamic object.
    const DynamicObject* body = GetDynamicObject(id);
    return body && body->GetCanCollidValue(z);
}

void CollisionEngine::SetDynamicObjectCollisionTypeValue(CollisionId id, std::uint8_t type)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetCollisionTypeValue(type);
}

std::uint8_t CollisionEngine::GetDynamicObjectCollisionTypeValue(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? body->GetCollisionTypeValue() : 0;
}

void CollisionEngine::SetDynamicObjectUpdateOnIdleValue(CollisionId id, bool value)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetUpdateOnIdleValue(value);
}

bool CollisionEngine::GetDynamicObjectUpdateOnIdleValue(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body && body->GetUpdateOnIdleValue();
}

void CollisionEngine::SetDynamicObjectCollisionThicknessValue(CollisionId id, float value)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetCollisionThicknessValue(value);
}

float CollisionEngine::GetDynamicObjectCollisionThicknessValue(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? body->GetCollisionThicknessValue() : 0.0f;
}

void CollisionEngine::SetDynamicObjectBoundingRectangleCheckingTileMapValue(CollisionId id, bool value)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->SetBoundingRectangleCheckingTileMapValue(value);
}

bool CollisionEngine::GetDynamicObjectBoundingRectangleCheckingTileMapValue(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body && body->GetBoundingRectangleCheckingTileMapValue();
}

// Attaches the actor to the body; ids naming other kinds are ignored.
void CollisionEngine::SetDynamicObjectCollisionActor(CollisionId id, CollisionActor* actor)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->AttachCollisionData(actor, 0, 0);
}

// Null either when the id names no dynamic object or when the body reports no list.
const HeapVector<std::unique_ptr<DynamicCollisionLineSegment>>*
CollisionEngine::GetDynamicObjectLineSegmentList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? body->GetLineSegmentList() : nullptr;
}

const HeapVector<std::unique_ptr<DynamicCollisionCircle>>* CollisionEngine::GetDynamicObjectCircleList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? body->GetCircleList() : nullptr;
}

const HeapVector<std::unique_ptr<DynamicCollisionHotSpot>>*
CollisionEngine::GetDynamicObjectHotSpotList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? body->GetHotSpotList() : nullptr;
}

// The old and current getters below return the address of the body's own list, so it is valid only
// while the body exists.
const HeapVector<Math::LineSegment2D>* CollisionEngine::GetOldDynamicObjectLineSegmentList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetOldLineSegmentList() : nullptr;
}

const HeapVector<Math::Circle2D>* CollisionEngine::GetOldDynamicObjectCircleList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetOldCircleList() : nullptr;
}

const HeapVector<Math::Vector2D>* CollisionEngine::GetOldDynamicObjectHotSpotList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetOldHotSpotList() : nullptr;
}

const HeapVector<Math::LineSegment2D>* CollisionEngine::GetCurrentDynamicObjectLineSegmentList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetCurrentLineSegmentList() : nullptr;
}

const HeapVector<Math::Circle2D>* CollisionEngine::GetCurrentDynamicObjectCircleList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetCurrentCircleList() : nullptr;
}

const HeapVector<Math::Vector2D>* CollisionEngine::GetCurrentDynamicObjectHotSpotList(CollisionId id) const
{
    const DynamicObject* body = GetDynamicObject(id);
    return body ? &body->GetCurrentHotSpotList() : nullptr;
}

// A dynamic object gets its field assigned; a tile map gets its current bounding rectangle set.
void CollisionEngine::SetObjectBoundingRectangleValue(CollisionId id, const BeckRect& rectangle)
{
    if (DynamicObject* body = GetDynamicObject(id))
        body->boundingRectangle = rectangle;
    else if (TileMap* map = GetTileMap(id))
        map->SetCurrentBoundingRectangleValue(rectangle);
}

// A default BeckRect when the id names neither a dynamic object nor a tile map.
BeckRect CollisionEngine::GetObjectBoundingRectangleValue(CollisionId id) const
{
    if (const DynamicObject* body = GetDynamicObject(id))
        return body->GetBoundingRectangleValue();
    const TileMap* map = GetTileMap(id);
    return map ? map->GetBoundingRectangleValue() : BeckRect();
}

BeckRect CollisionEngine::GetCurrentObjectBoundingRectangleValue(CollisionId id) const
{
    if (const DynamicObject* body = GetDynamicObject(id))
        return body->GetCurrentBoundingRectangleValue();
    const TileMap* map = GetTileMap(id);
    return map ? map->GetCurrentBoundingRectangleValue() : BeckRect();
}

// A raw array with no length; its count comes from CountStaticLineSegments for the same layer.
StaticCollisionLineSegment* const* CollisionEngine::GetStaticLineSegmentList(std::uint8_t layerIndex) const
{
    const CollisionLayer* layer = GetLayer(layerIndex);
    return layer ? layer->GetStaticLineSegmentArray() : nullptr;
}

StaticCollisionCircle* const* CollisionEngine::GetStaticCircleList(std::uint8_t layerIndex) const
{
    const CollisionLayer* layer = GetLayer(layerIndex);
    return layer ? layer->GetStaticCircleArray() : nullptr;
}

std::int32_t CollisionEngine::CountStaticLineSegments(std::uint8_t layerIndex) const
{
    const CollisionLayer* layer = GetLayer(layerIndex);
    return layer ? layer->GetStaticLineSegmentsNumber() : 0;
}

std::int32_t CollisionEngine::CountStaticCircles(std::uint8_t layerIndex) const
{
    const CollisionLayer* layer = GetLayer(layerIndex);
    return layer ? layer->GetStaticCirclesNumber() : 0;
}

// The value is a static, so it is shared by every engine.
void CollisionEngine::SetMaximumInterpolationSteps(int steps)
{
    // The bound loads keep to: a script or caller asking for more would stall every fast body.
    if (steps >= 2 && steps <= kMaximumLoadedInterpolationSteps)
        maximumInterpolationSteps = steps;
}

// Layout: the layer count as int32, then each layer in index order. Load reads this same layout
// back.
void CollisionEngine::Save(Core::File& file) const
{
    Core::WriteInt32(file, static_cast<std::int32_t>(layers.size()));
    for (const CollisionLayer* layer : layers)
        layer->Save(file);
}

void CollisionEngine::Load(Core::File& file, LoadBudget& budget)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    if (file.HasFailed())
        return;
    // Counts the layers already present. For example, with 250 layers, a count of 10 fails because
    // only 256 - 250 = 6 fit.
    if (count < 0 || count > kMaximumLayers - static_cast<std::int32_t>(layers.size()))
    {
        file.MarkFailed();
        return;
    }
    for (std::int32_t i = 0; i < count; ++i)
    {
        // The same budget is passed to every layer, so the limits hold across the whole file
        // rather than per layer.
        auto* layer = new CollisionLayer(CollisionLayer::LoadTimeTag());
        layer->Load(file, budget);
        // A layer's stored number must equal the index it would take, since ids find layers by
        // index.
        if (!file.HasFailed() && layer->GetLayerNumber() != layers.size())
            file.MarkFailed();
        if (file.HasFailed())
        {
            delete layer;
            // Layers appended before the failing one stay, so a failed load can leave the engine
            // partly filled.
            return;
        }
        layers.push_back(layer);
    }
}

void CollisionEngine::Load(Core::File& file)
{
    // Each call gets a fresh budget of its own.
    LoadBudget budget;
    Load(file, budget);
}

} // namespace Collision2D
