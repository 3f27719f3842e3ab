#pragma once
// The collision world: numbered layers, objects addressed by collision id, the per-frame update,
// and saving and loading of the whole collision state.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Layer.h"
#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_MainObject.h"
#include "collision/Collision_TileMap.h"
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

class CollisionEngine final : public PooledBase
{
public:
    static constexpr std::int32_t kMaximumLayers = 256;
    static constexpr int kSmallestCellSize = 50;

    CollisionEngine() = default;
    explicit CollisionEngine(lua_State*) {}
    CollisionEngine(const CollisionEngine&) = delete;
    CollisionEngine& operator=(const CollisionEngine&) = delete;
    ~CollisionEngine() { Clear(); }

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "CollisionEngine" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // Deletes every layer; the layer counter goes to 0, the static and tile-map id counters to 1.
    void Clear();
    int AddLayer();
    // A cell size below 50 is raised to 50; width / size + 1 columns, height / size + 1 rows.
    void SetLayerGrid(int layerIndex, const Math::Vector2D& origin, int width, int height, int cellSize);
    // Null for an index that names no layer.
    const CollisionGrid* GetLayerGrid(std::uint8_t layerIndex) const;
    void Update(float dt);

    const HeapVector<CollisionLayer*>& GetLayers() const { return layers; }
    CollisionLayer* GetLayer(std::uint32_t layerIndex) const
    {
        return layerIndex < layers.size() ? layers[layerIndex] : nullptr;
    }

    // 0 (the object staying the caller's) for a layer index that names no layer or an object the
    // layer refuses.
    CollisionId AddObject(MainCollisionObject* object, std::uint8_t layerIndex, const Math::Vector2D& position);
    CollisionId CloneObject(CollisionId id, const Math::Vector2D& position, void* owner);
    void RemoveObject(CollisionId id);
    void ClearLayerStatics(int layerIndex);

    // Id-addressed operations: ids that name nothing give the empty result.
    MainCollisionObject* GetCollisionObject(CollisionId id) const;
    DynamicObject* GetDynamicObject(CollisionId id) const;
    TileMap* GetTileMap(CollisionId id) const;
    CollisionResultBuffers* GetResultBuffers(CollisionId id) const;
    bool IsObjectInCollision(CollisionId id) const;
    void ClearObjectResults(CollisionId id);
    void SetObjectPosition(CollisionId id, const Math::Vector2D& p);
    void SetObjectPositionXY(CollisionId id, float x, float y);
    void SetObjectOldPosition(CollisionId id, const Math::Vector2D& p);
    void SetObjectOrientation(CollisionId id, float degrees);
    void SetObjectOldOrientation(CollisionId id, float degrees);
    void SetObjectCenter(CollisionId id, const Math::Vector2D& c);
    // The object's id with the new z, or 0.
    CollisionId SetObjectZCollisionValue(CollisionId id, std::uint8_t z);
    static std::uint8_t GetObjectZCollisionValue(CollisionId id) { return static_cast<std::uint8_t>(id >> 16); }
    static std::uint8_t GetObjectLayerValue(CollisionId id) { return static_cast<std::uint8_t>(id >> 24); }
    static int SetObjectLayerValue(CollisionId, std::uint8_t) { return 0; }
    void SetDynamicObjectCanCollidValue(CollisionId id, std::uint8_t z, bool flag);
    bool GetDynamicObjectCanCollidValue(CollisionId id, std::uint8_t z) const;
    void SetDynamicObjectCollisionTypeValue(CollisionId id, std::uint8_t type);
    std::uint8_t GetDynamicObjectCollisionTypeValue(CollisionId id) const;
    void SetDynamicObjectUpdateOnIdleValue(CollisionId id, bool value);
    bool GetDynamicObjectUpdateOnIdleValue(CollisionId id) const;
    void SetDynamicObjectCollisionThicknessValue(CollisionId id, float value);
    float GetDynamicObjectCollisionThicknessValue(CollisionId id) const;
    void SetDynamicObjectBoundingRectangleCheckingTileMapValue(CollisionId id, bool value);
    bool GetDynamicObjectBoundingRectangleCheckingTileMapValue(CollisionId id) const;
    void SetDynamicObjectCollisionActor(CollisionId id, CollisionActor* actor);
    // The current frame's own lists; null without a current frame.
    const HeapVector<std::unique_ptr<DynamicCollisionLineSegment>>* GetDynamicObjectLineSegmentList(CollisionId id) const;
    const HeapVector<std::unique_ptr<DynamicCollisionCircle>>* GetDynamicObjectCircleList(CollisionId id) const;
    const HeapVector<std::unique_ptr<DynamicCollisionHotSpot>>* GetDynamicObjectHotSpotList(CollisionId id) const;
    const HeapVector<Math::LineSegment2D>* GetOldDynamicObjectLineSegmentList(CollisionId id) const;
    const HeapVector<Math::Circle2D>* GetOldDynamicObjectCircleList(CollisionId id) const;
    const HeapVector<Math::Vector2D>* GetOldDynamicObjectHotSpotList(CollisionId id) const;
    const HeapVector<Math::LineSegment2D>* GetCurrentDynamicObjectLineSegmentList(CollisionId id) const;
    const HeapVector<Math::Circle2D>* GetCurrentDynamicObjectCircleList(CollisionId id) const;
    const HeapVector<Math::Vector2D>* GetCurrentDynamicObjectHotSpotList(CollisionId id) const;
    void SetObjectBoundingRectangleValue(CollisionId id, const BeckRect& rectangle);
    // A zero rectangle for ids naming no dynamic object or tile map.
    BeckRect GetObjectBoundingRectangleValue(CollisionId id) const;
    BeckRect GetCurrentObjectBoundingRectangleValue(CollisionId id) const;

    // Layer-indexed; null or 0 for an index that names no layer.
    StaticCollisionLineSegment* const* GetStaticLineSegmentList(std::uint8_t layerIndex) const;
    StaticCollisionCircle* const* GetStaticCircleList(std::uint8_t layerIndex) const;
    std::int32_t CountStaticLineSegments(std::uint8_t layerIndex) const;
    std::int32_t CountStaticCircles(std::uint8_t layerIndex) const;

    // Values below 2 or above kMaximumLoadedInterpolationSteps are ignored.
    static void SetMaximumInterpolationSteps(int steps);
    static int GetMaximumInterpolationSteps() { return maximumInterpolationSteps; }

    void Save(Core::File& file) const;
    // Appends the file's layers; refuses more than 256 layers or a layer whose number is not its
    // index. A refused layer is not kept.
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

private:
    HeapVector<CollisionLayer*> layers;
};

} // namespace Collision2D
