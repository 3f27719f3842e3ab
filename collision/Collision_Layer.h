#pragma once
// One numbered collision layer: slot arrays of dynamic objects, static circles, static line
// segments and tile maps, its grid, and the per-frame update.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_GeometricCollision.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_MainObject.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

class TileMap;

class CollisionLayer final : public PooledBase
{
public:
    static constexpr std::int32_t kDynamicGrowth = 25;
    static constexpr std::int32_t kStaticGrowth = 10;
    // Slots an id can name per kind (slot 0 never holds an object).
    static constexpr std::int32_t kUsableDynamicSlots = kLargestIndex - kDynamicObjectBase;
    static constexpr std::int32_t kUsableStaticSlots = kReservedABase - kStaticLineSegmentBase - 1;
    static constexpr std::int32_t kUsableTileMapSlots = kDynamicObjectBase - kTileMapBase - 1;

    struct LoadTimeTag
    {
    };

    // Takes the next layer number; the default grid is 6 x 4 cells of 100.
    CollisionLayer();
    explicit CollisionLayer(lua_State*) : CollisionLayer(LoadTimeTag()) {}
    // Members empty and no number taken, ready for Load.
    explicit CollisionLayer(LoadTimeTag);
    CollisionLayer(const CollisionLayer&) = delete;
    CollisionLayer& operator=(const CollisionLayer&) = delete;
    ~CollisionLayer();

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "CollisionLayer" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // Takes ownership and answers the object's id; 0 (and the object stays the caller's) for kinds
    // that cannot be stored, a static without its geometry, or a kind whose usable slots are full.
    CollisionId AddObject(MainCollisionObject* object, const Math::Vector2D& position);
    // Adds a copy of the object `index` names; 0 when it names nothing.
    CollisionId CloneObject(int index, const Math::Vector2D& position, void* owner);

    void RemoveDynamicObject(int slot);
    void RemoveStaticCircle(int slot);
    void RemoveStaticLineSegment(int slot);
    void RemoveTileMap(int slot);
    // Leaves no statics of the kind: array released, count back to 1, the kind's grid lists emptied.
    void RemoveAllStaticCircles();
    void RemoveAllStaticLineSegments();

    void SetGrid(const Math::Vector2D& origin, int width, int height, int rows, int columns, int cellSize);
    const CollisionGrid& GetGrid() const { return grid; }
    CollisionGrid& GetGrid() { return grid; }
    // Enter a static under the slot equal to the kind's current count.
    void AddStaticCircleToGrid(const StaticCollisionCircle* circle);
    void AddStaticLineSegmentToGrid(const StaticCollisionLineSegment* segment);

    // Read-only views of the slot arrays (slot 0 never used, empty slots null; null when released).
    StaticCollisionLineSegment* const* GetStaticLineSegmentArray() const;
    StaticCollisionCircle* const* GetStaticCircleArray() const;
    DynamicObject* const* GetDynamicObjectArray() const { return dynamicObjects.data(); }
    TileMap* const* GetTileMapArray() const { return tileMaps.data(); }
    std::int32_t GetStaticLineSegmentsNumber() const { return staticLineSegmentCount; }
    std::int32_t GetStaticCirclesNumber() const { return staticCircleCount; }
    std::int32_t GetDynamicObjectsNumber() const { return dynamicObjectCount; }
    std::int32_t GetTileMapsNumber() const { return tileMapCount; }
    std::uint32_t GetDynamicObjectCapacity() const { return dynamicObjectCapacity; }
    std::uint32_t GetStaticCircleCapacity() const { return staticCircleCapacity; }
    const HeapVector<std::int32_t>& GetFreeDynamicSlots() const { return freeDynamicSlots; }
    std::uint8_t GetLayerNumber() const { return layerNumber; }

    // The object in a slot, or null for slot 0, a slot beyond the count or an empty slot.
    DynamicObject* GetDynamicObject(int slot) const;
    StaticCollisionCircle* GetStaticCircle(int slot) const;
    StaticCollisionLineSegment* GetStaticLineSegment(int slot) const;
    TileMap* GetTileMap(int slot) const;

    static void ResetLayerCounter() { s_layerCounter = 0; }
    static std::uint8_t GetLayerCounter() { return s_layerCounter; }

    void Update(float dt);

    void Save(Core::File& file) const;
    // On a layer made for loading; checks every count, capacity and free slot before use.
    void Load(Core::File& file, LoadBudget& budget);

private:
    // The first run of an update clears every static's touched flag; later runs clear the flags the
    // run before them set, the only ones that can be set by then.
    void RunStaticTests(DynamicObject& body, bool firstOfUpdate);

    // Working lists of one update: the touched flags the last static run set, and the grid cells
    // that received a dynamic object.
    HeapVector<bool*> touchedFlags;
    HeapVector<std::size_t> occupiedCells;
    HeapVector<DynamicObject*> dynamicObjects;
    HeapVector<StaticCollisionCircle*> staticCircles;
    HeapVector<StaticCollisionLineSegment*> staticLineSegments;
    HeapVector<TileMap*> tileMaps;
    std::int32_t dynamicObjectCount = 1;
    std::int32_t staticCircleCount = 1;
    std::int32_t staticLineSegmentCount = 1;
    std::int32_t tileMapCount = 1;
    std::uint8_t layerNumber = 0;
    BeckRect reservedRectangle;
    Math::Vector2D reservedVector;
    HeapVector<std::int32_t> freeDynamicSlots;
    HeapVector<std::int32_t> freeStaticCircleSlots;
    HeapVector<std::int32_t> freeStaticLineSegmentSlots;
    HeapVector<std::int32_t> freeTileMapSlots;
    std::uint32_t dynamicObjectCapacity = 0;
    std::uint32_t staticCircleCapacity = 0;
    std::uint32_t staticLineSegmentCapacity = 0;
    std::uint32_t tileMapCapacity = 0;
    CollisionGrid grid;

    static inline std::uint8_t s_layerCounter = 0;
};

} // namespace Collision2D
