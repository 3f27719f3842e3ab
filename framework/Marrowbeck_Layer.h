#pragma once
// One plane of a level: holds its game objects for drawing, updating and looking up, carries
// their transformation group (z order, scale, rotation) and owns one collision layer for its
// static shapes. Additions and removals are queued and applied at the layer's next update.

#include "collision/Collision_Engine.h"
#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_StaticCollisionFile.h"
#include "math/Math_Circle2D.h"
#include "math/Math_Color.h"
#include "math/Math_LineSegment2D.h"
#include "math/Math_Vector2D.h"
#include "scene/Engine_Group.h"

#include <cstdint>
#include <map>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace Marrowbeck
{

class BeckPlayer;
class Sprite;

using GameObjectList = std::vector<GameObject*>;

class Layer : public Core::Object
{
    CORE_DECLARE_CLASS(Layer)

public:
    // z order 0 and no collision layer of its own: the form a saved game re-creates.
    Layer();
    // Asks the Game's collision engine for a collision layer of its own.
    explicit Layer(float zOrder);
    ~Layer() override;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    void PushToScript(lua_State* state) override;
    void Save(Core::File& file) override;
    // Into a layer made by the default constructor; no collision layer is made and no display
    // object built again.
    void Load(Core::File& file) override;

    // The layer's own per-frame hook, after the queues are applied and before the objects update.
    virtual void OnUpdate(float dt);
    // Once: every object (not those still pending) released and the collision layer's statics
    // removed.
    virtual void ReleaseAll();

    // Queues the object (placing its collision object first); null for null, the object unchanged
    // when it already has a layer or is destroyed, or when the network layer refuses it.
    GameObject* Add(GameObject* object, bool network = false, BeckPlayer* owner = nullptr);
    void QueueAdd(GameObject* object);
    // Queues the removal of an object of this layer (on the hosting side only for networked ones).
    void Remove(GameObject* object);
    void QueueRemove(GameObject* object);
    // A clone of the network template of that name, added as networked; only on the host.
    GameObject* AddNetworkGameObjectByName(const Core::String& templateName, BeckPlayer* owner);
    void RenameGameObject(GameObject* object, const Core::String& oldName, const Core::String& newName);

    // Lookups.
    GameObject* FindGameObjectById(std::uint32_t id) const;
    // The object filed under the id when it is a sprite (or derives from one).
    Sprite* FindSpriteById(std::uint32_t id) const;
    // The first object filed under the name.
    GameObject* FindGameObjectByName(const Core::String& name) const;
    // The first object filed under the name whose dynamic type is exactly `type`.
    GameObject* FindGameObjectByNameAndType(const std::type_info& type, const Core::String& name) const;
    // The first object filed under the name that is a T (or derives from it).
    template <class T> T* FindGameObjectOfClass(const Core::String& name) const
    {
        const auto found = objectsByName.find(name);
        if (found == objectsByName.end())
            return nullptr;
        for (const GameObjectHandle& handle : found->second)
            if (T* object = dynamic_cast<T*>(handle.Get()))
                return object;
        return nullptr;
    }
    // Empties the list, then every object in ascending id.
    void CollectGameObjects(GameObjectList& list) const;
    // Empties the list, then the objects filed under the name in filing order.
    void CollectGameObjectsByName(const Core::String& name, GameObjectList& list) const;
    void CollectGameObjectsByNameAndType(const std::type_info& type, const Core::String& name,
                                         GameObjectList& list) const;
    std::uint32_t GetGameObjectsCountValue() const { return static_cast<std::uint32_t>(objectsById.size()); }

    // The level passes.
    // Pass 1: pending additions (group, id map, OnStart), pending removals (group, id map,
    // Release), OnUpdate, then every object's Update in ascending id.
    void UpdateObjects(float dt);
    // Passes 2 and 3: objects not remote-controlled, ascending id.
    void UpdateObjectsStage2(float dt);
    void UpdateObjectsStage3(float dt);
    // Pass 4: every object's matrix.
    void UpdateTransforms();
    void CallReservedHookA();
    void CallReservedHookC();

    // Properties.
    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }
    void SetZOrderValue(float value);
    float GetZOrderValue() const { return zOrder; }
    void SetScaleXY(float x, float y);
    void GetScaleXY(float& x, float& y) const;
    void SetRotationValue(float degrees);
    float GetRotationValue() const { return rotation; }
    void SetIndexValue(std::uint32_t value) { index = value; }
    std::uint32_t GetIndexValue() const { return index; }
    std::uint8_t GetCollisionIdValue() const { return collisionLayerId; }
    // Null without a Game or when the engine has no layer of that index.
    Collision2D::CollisionLayer* GetCollisionLayerObject() const;
    const Core::ObjectHandle<Engine::TransformationGroup>& GetSceneGroup() const { return sceneGroup; }
    bool IsReleased() const { return released; }

    // Static collision shapes of the layer's collision layer; each answers its collision id (0
    // when the engine refused it).
    Collision2D::CollisionId AddStaticLineSegment(const Math::Vector2D& a, const Math::Vector2D& b, std::uint8_t z,
                                                  std::uint32_t userId);
    Collision2D::CollisionId AddStaticCircle(const Math::Vector2D& center, float radius, std::uint8_t z,
                                             std::uint32_t userId);
    // The same into layer `layerIndex` of any collision engine (the engine owns the shape, or it
    // is freed when refused).
    static Collision2D::CollisionId AddStaticLineSegmentTo(Collision2D::CollisionEngine& engine, std::uint8_t layerIndex,
                                                           const Math::Vector2D& a, const Math::Vector2D& b,
                                                           std::uint8_t z, std::uint32_t userId);
    static Collision2D::CollisionId AddStaticCircleTo(Collision2D::CollisionEngine& engine, std::uint8_t layerIndex,
                                                      const Math::Vector2D& center, float radius, std::uint8_t z,
                                                      std::uint32_t userId);
    // The collision layer's broad-phase grid (the engine raises a cell size below 50 to 50); the
    // values are kept as given.
    void SetCollisionGrid(const Math::Vector2D& origin, std::int32_t width, std::int32_t height, std::int32_t cellSize);
    const Math::Vector2D& GetGridOrigin() const { return gridOrigin; }
    std::int32_t GetGridWidth() const { return gridWidth; }
    std::int32_t GetGridHeight() const { return gridHeight; }
    std::int32_t GetGridCellSize() const { return gridCellSize; }
    // Every record of the file becomes a static shape, segments first, in file order.
    void ReadStaticCollisionFile(const Core::String& path);
    // The older records (no user ids), each point moved by the offset, also appended to the arrays.
    void ReadStaticCollisionFileWithOffset(std::vector<Math::LineSegment2D>& segments,
                                           std::vector<Math::Circle2D>& circles, float offsetX, float offsetY,
                                           const Core::String& path);

    // Display objects of the static shapes and of the grid, added to this layer.
    void SetVisibleCollisionDataValue(bool visible);
    bool GetVisibleCollisionDataValue() const { return collisionDataVisible; }
    void SetCollisionDataColorValue(const Color& color);
    const Color& GetCollisionDataColorValue() const { return collisionDataColor; }
    void SetVisibleLayerPartitionValue(bool visible);
    bool GetVisibleLayerPartitionValue() const { return partitionVisible; }
    void SetLayerPartitionColorValue(const Color& color);
    const Color& GetLayerPartitionColorValue() const { return partitionColor; }
    const std::vector<Core::ObjectHandle<Line>>& GetDebugLines() const { return debugLines; }
    const std::vector<Core::ObjectHandle<Circle>>& GetDebugCircles() const { return debugCircles; }
    const std::vector<Core::ObjectHandle<Line>>& GetPartitionLines() const { return partitionLines; }

    // The queues and maps, for the frame's users and tests.
    std::size_t GetPendingAdditionsCount() const { return pendingAdditions.size(); }
    std::size_t GetPendingRemovalsCount() const { return pendingRemovals.size(); }
    // The objects filed under the name (none: an empty list).
    GameObjectList GetObjectsFiledUnder(const Core::String& name) const;
    bool HasNameEntry(const Core::String& name) const { return objectsByName.count(name) != 0; }

    // Kept by GameObject::SetLayerPtr: the objects whose layer pointer names this layer.
    void RememberPointer(GameObject* object) { pointedBy.insert(object); }
    void ForgetPointer(GameObject* object) { pointedBy.erase(object); }

private:
    void UpdateGroupTransform();
    static void UnfileHandle(std::vector<GameObjectHandle>& list, const GameObject* object);

    Core::ObjectHandle<Engine::TransformationGroup> sceneGroup;
    std::vector<GameObjectHandle> pendingAdditions;
    std::vector<GameObjectHandle> pendingRemovals;
    std::map<std::uint32_t, GameObjectHandle> objectsById;
    std::map<Core::String, std::vector<GameObjectHandle>> objectsByName;
    Core::String name;
    float zOrder = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float rotation = 0.0f;
    std::uint32_t index = 0;
    bool released = false;
    std::uint8_t collisionLayerId = 0;
    // Whether collisionLayerId names this layer's own collision layer (made by the constructor
    // or read from a saved game): a bare default layer must not clear layer 0's shapes.
    bool ownsCollisionLayer = false;
    std::vector<Core::ObjectHandle<Line>> debugLines;
    std::vector<Core::ObjectHandle<Circle>> debugCircles;
    std::vector<Core::ObjectHandle<Line>> partitionLines;
    bool collisionDataVisible = false;
    bool partitionVisible = false;
    Color collisionDataColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color partitionColor{0.0f, 0.0f, 0.0f, 1.0f};
    Math::Vector2D gridOrigin;
    std::int32_t gridWidth = 1;
    std::int32_t gridHeight = 1;
    std::int32_t gridCellSize = 1;
    std::unordered_set<GameObject*> pointedBy;
};

using LayerHandle = Core::ObjectHandle<Layer>;

} // namespace Marrowbeck
