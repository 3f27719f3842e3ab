/*
 * Holds one layer of a level's game objects: a scene group whose transform combines z order,
 * rotation and scale, a collision-engine layer for static shapes, and two indexes of objects, by
 * name and by id. Add and Remove only queue objects and update the name index; UpdateObjects
 * applies both queues at the start of a frame, then runs OnUpdate and each object's Update in id
 * order, and the later stage calls walk the same map. The destructor clears the layer pointer of
 * every object in pointedBy. Collision shapes and grid lines can be shown as Circle and Line
 * objects added like any game object.
 */
#include "framework/Marrowbeck_Layer.h"

#include "collision/Collision_GeometricCollision.h"
#include "collision/Collision_Layer.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Sprite.h"
#include "math/Math_Matrix4x4.h"

#include <algorithm>
#include <cmath>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Layer, "Marrowbeck::Layer")

namespace
{
constexpr std::uint32_t kDynamicBase = 9535;
// The partition display draws at most this many lines (a grid the engine would refuse, or a
// script's huge extent, draws nothing).
constexpr std::int64_t kMaximumPartitionLines = 8192;

// Returns null when there is no Game instance, and every caller checks for it.
Collision2D::CollisionEngine* CollisionEngine()
{
    Game* game = Game::GetInstance();
    return game ? game->GetCollisionEnginePtr() : nullptr;
}

INetworkLayer* NetworkLayer()
{
    Game* game = Game::GetInstance();
    return game ? game->GetNetworkEnginePtr() : nullptr;
}

void WriteColor(Core::File& file, const Color& c)
{
    for (float value : {c.r, c.g, c.b, c.a})
        Core::WriteFloat(file, value);
}

void ReadColor(Core::File& file, Color& c)
{
    Core::ReadFloat(file, c.r);
    Core::ReadFloat(file, c.g);
    Core::ReadFloat(file, c.b);
    Core::ReadFloat(file, c.a);
}

// Objects read from a file: counted and a game object, or nothing.
bool ReadObjectList(Core::File& file, std::vector<GameObjectHandle>& list)
{
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    // A failed read, or a count that CheckLength refuses, ends the list before any element is
    // read.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        GameObjectHandle object(file.ReadObjectAs<GameObject>());
        if (file.HasFailed())
            return false;
        if (object)
            list.push_back(object);
    }
    return true;
}

// The records of a file as static shapes of a layer.
class LayerSink : public StaticCollisionSink
{
public:
    // Passes each record's user id through unchanged.
    explicit LayerSink(Layer& layer_) : layer(layer_) {}
    void OnLineSegment(const StaticSegmentRecord& record) override
    {
        layer.AddStaticLineSegment(record.a, record.b, record.z, record.userId);
    }
    void OnCircle(const StaticCircleRecord& record) override
    {
        layer.AddStaticCircle(record.center, record.radius, record.z, record.userId);
    }

private:
    Layer& layer;
};

// Shifts every shape by the offset, records the shifted geometry in the caller's vectors and adds
// it with user id 0. Example: segment (1,2)-(3,4) with offset (10,0) becomes (11,2)-(13,4).
class OffsetSink : public StaticCollisionSink
{
public:
    OffsetSink(Layer& layer_, std::vector<Math::LineSegment2D>& segments_, std::vector<Math::Circle2D>& circles_,
               float x, float y)
        : layer(layer_), segments(segments_), circles(circles_), offset(x, y)
    {
    }
    void OnLineSegment(const StaticSegmentRecord& record) override
    {
        const Math::Vector2D a(record.a.x + offset.x, record.a.y + offset.y);
        const Math::Vector2D b(record.b.x + offset.x, record.b.y + offset.y);
        segments.emplace_back(a, b);
        layer.AddStaticLineSegment(a, b, record.z, 0);
    }
    void OnCircle(const StaticCircleRecord& record) override
    {
        const Math::Vector2D center(record.center.x + offset.x, record.center.y + offset.y);
        circles.emplace_back(center, record.radius);
        layer.AddStaticCircle(center, record.radius, record.z, 0);
    }

private:
    Layer& layer;
    std::vector<Math::LineSegment2D>& segments;
    std::vector<Math::Circle2D>& circles;
    Math::Vector2D offset;
};
} // namespace

// Construction.

Layer::Layer() : sceneGroup(CORE_NEW Engine::TransformationGroup())
{
    // No collision layer is requested here, so ownsCollisionLayer keeps its default and ReleaseAll
    // clears no statics.
    UpdateGroupTransform();
}

Layer::Layer(float zOrder_) : sceneGroup(CORE_NEW Engine::TransformationGroup()), zOrder(zOrder_)
{
    if (Collision2D::CollisionEngine* engine = CollisionEngine())
    {
        // The engine's layer index is narrowed to one byte, which is also how Save writes it.
        collisionLayerId = static_cast<std::uint8_t>(engine->AddLayer());
        ownsCollisionLayer = true;
    }
    UpdateGroupTransform();
}

Layer::~Layer()
{
    // Objects are released before their back pointers are cleared.
    Layer::ReleaseAll();
    // Objects still pointing here (queued, filed, or read from a file that named this layer)
    // must not call into a layer that is gone.
    const std::unordered_set<GameObject*> pointing = pointedBy;
    for (GameObject* object : pointing)
        object->SetLayerPtr(nullptr);
}

void Layer::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Layer");
}

void Layer::UpdateGroupTransform()
{
    // Combined in the order translation, rotation, scale. zOrder is the only translation, and
    // rotation turns about z.
    Math::Matrix4x4 translation, turn, scale, matrix;
    translation.MakeTranslation(0.0f, 0.0f, zOrder);
    turn.MakeRotationZ(rotation);
    scale.MakeScale(scaleX, scaleY, 1.0f);
    translation.Multiply(turn, matrix);
    matrix.Multiply(scale, matrix);
    sceneGroup->SetTransform(matrix);
}

// Objects.

GameObject* Layer::Add(GameObject* object, bool network, BeckPlayer* owner)
{
    if (!object)
        return nullptr;
    // An object already in a layer, or a destroyed one, is returned unchanged and not queued, so
    // adding twice files it only once.
    if (object->GetLayerPtr() || object->IsDestroyedValue())
        return object;
    Collision2D::CollisionEngine* engine = CollisionEngine();
    const Collision2D::CollisionId id = object->GetCollisionIdValue();
    if (engine)
    {
        // Position and rotation reach the collision engine at once, before the object joins the id
        // index.
        engine->SetObjectPosition(id, object->GetPositionValue());
        engine->SetObjectOrientation(id, object->GetRotationAngleValue());
        const std::uint32_t slotIndex = id & 0xFFFFu;
        // The low 16 bits are used as a slot, and only slots above kDynamicBase reset. Example:
        // slot kDynamicBase + 3 resets dynamic object 3.
        if (id != 0 && slotIndex >= kDynamicBase && slotIndex != kDynamicBase)
        {
            // The first collision update must not sweep the object from where it was before.
            if (Collision2D::CollisionLayer* collisionLayer = engine->GetLayer(collisionLayerId))
                if (Collision2D::DynamicObject* dynamic =
                        collisionLayer->GetDynamicObject(static_cast<int>(slotIndex - kDynamicBase)))
                    dynamic->ResetMotion();
        }
    }
    if (network)
    {
        INetworkLayer* networkLayer = NetworkLayer();
        // When the network layer refuses, the object is returned without a layer and nothing is
        // queued.
        if (!networkLayer || !networkLayer->AddNetObject(object, index, owner))
            return object;
    }
    QueueAdd(object);
    return object;
}

void Layer::QueueAdd(GameObject* object)
{
    if (!object)
        return;
    // The layer pointer is set at once, so a second Add returns early. Name lookups find the
    // object right away, while id lookups find it only after the next UpdateObjects.
    object->SetLayerPtr(this);
    pendingAdditions.emplace_back(object);
    objectsByName[object->GetNameValue()].emplace_back(object);
}

void Layer::Remove(GameObject* object)
{
    if (!object || object->GetLayerPtr() != this || object->IsDestroyedValue())
        return;
    // An object with a network id leaves only on a server, and only once the network layer lets it
    // go.
    if (object->HasNetworkId())
    {
        INetworkLayer* networkLayer = NetworkLayer();
        if (!networkLayer || !networkLayer->IsServer())
            return;
        if (!networkLayer->RemoveNetObject(object))
            return;
    }
    QueueRemove(object);
}

void Layer::UnfileHandle(std::vector<GameObjectHandle>& list, const GameObject* object)
{
    // Removes every handle to the object, duplicates included.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [object](const GameObjectHandle& handle) { return handle.Get() == object; }),
               list.end());
}

void Layer::QueueRemove(GameObject* object)
{
    if (!object)
        return;
    // Held by the queue before it leaves the name index: the index may hold its last count.
    pendingRemovals.emplace_back(object);
    // The id index still holds the object until UpdateObjects, and the layer pointer is not
    // cleared here.
    const auto found = objectsByName.find(object->GetNameValue());
    if (found != objectsByName.end())
        UnfileHandle(found->second, object);
}

GameObject* Layer::AddNetworkGameObjectByName(const Core::String& templateName, BeckPlayer* owner)
{
    INetworkLayer* networkLayer = NetworkLayer();
    // Only a server in a network game clones objects.
    if (!networkLayer || !networkLayer->IsNetworkGame() || !networkLayer->IsServer())
        return nullptr;
    GameObject* base = networkLayer->FindBaseNetObject(templateName);
    if (!base)
        return nullptr;
    // The handle keeps the clone alive until Add queues it.
    GameObjectHandle clone(base->Create());
    if (!clone)
        return nullptr;
    clone->SetNetworkTemplateName(base->GetNetworkTemplateName());
    Add(clone.Get(), true, owner);
    // Refused by the network layer, the clone is held by nobody and goes with the handle.
    return clone->GetLayerPtr() == this ? clone.Get() : nullptr;
}

void Layer::RenameGameObject(GameObject* object, const Core::String& oldName, const Core::String& newName)
{
    if (!object)
        return;
    // Held first, so dropping the old name's handle cannot free the object before it is filed
    // under the new name.
    GameObjectHandle keep(object);
    const auto found = objectsByName.find(oldName);
    if (found != objectsByName.end())
        UnfileHandle(found->second, object);
    // Appended even when the object was not filed under oldName.
    objectsByName[newName].push_back(keep);
}

// Lookups.

GameObject* Layer::FindGameObjectById(std::uint32_t id) const
{
    const auto found = objectsById.find(id);
    return found == objectsById.end() ? nullptr : found->second.Get();
}

Sprite* Layer::FindSpriteById(std::uint32_t id) const
{
    return dynamic_cast<Sprite*>(FindGameObjectById(id));
}

GameObject* Layer::FindGameObjectByName(const Core::String& objectName) const
{
    const auto found = objectsByName.find(objectName);
    if (found == objectsByName.end() || found->second.empty())
        return nullptr;
    // Returns the earliest-filed object with that name.
    return found->second.front().Get();
}

GameObject* Layer::FindGameObjectByNameAndType(const std::type_info& type, const Core::String& objectName) const
{
    const auto found = objectsByName.find(objectName);
    if (found == objectsByName.end())
        return nullptr;
    for (const GameObjectHandle& handle : found->second)
    {
        const GameObject& object = *handle;
        // Exact dynamic type only: a subclass of the type does not match. Every filed handle is
        // expected to be non-null.
        if (typeid(object) == type)
            return handle.Get();
    }
    return nullptr;
}

void Layer::CollectGameObjects(GameObjectList& list) const
{
    list.clear();
    // Filled in ascending id order; objects still in pendingAdditions are not included.
    list.reserve(objectsById.size());
    for (const auto& entry : objectsById)
        list.push_back(entry.second.Get());
}

void Layer::CollectGameObjectsByName(const Core::String& objectName, GameObjectList& list) const
{
    list = GetObjectsFiledUnder(objectName);
}

void Layer::CollectGameObjectsByNameAndType(const std::type_info& type, const Core::String& objectName,
                                            GameObjectList& list) const
{
    list.clear();
    const auto found = objectsByName.find(objectName);
    if (found == objectsByName.end())
        return;
    for (const GameObjectHandle& handle : found->second)
    {
        const GameObject& object = *handle;
        if (typeid(object) == type)
            list.push_back(handle.Get());
    }
}

GameObjectList Layer::GetObjectsFiledUnder(const Core::String& objectName) const
{
    GameObjectList list;
    const auto found = objectsByName.find(objectName);
    if (found != objectsByName.end())
        for (const GameObjectHandle& handle : found->second)
            list.push_back(handle.Get());
    return list;
}

// Per frame.

namespace
{
// Calls `call` on every object of the map in ascending id; each object is held while it runs,
// and the walk goes on from the next id whatever the call did to the map.
template <class Call> void WalkById(const std::map<std::uint32_t, GameObjectHandle>& map, Call call)
{
    auto it = map.begin();
    while (it != map.end())
    {
        const std::uint32_t id = it->first;
        const GameObjectHandle object = it->second;
        if (object)
            call(*object);
        // upper_bound instead of ++it keeps the walk valid when the call erases the current entry.
        // Example: ids 3, 7, 9; if the call at 7 erases 7 and adds 8, then 8 is visited next.
        it = map.upper_bound(id);
    }
}
} // namespace

void Layer::UpdateObjects(float dt)
{
    // The lengths are read again at every step: objects queued by an OnStart or a Release are
    // served in the same loop.
    for (std::size_t i = 0; i < pendingAdditions.size(); ++i)
    {
        const GameObjectHandle object = pendingAdditions[i];
        if (!object)
            continue;
        // Attached and filed by id before OnStart, so OnStart can already find the object by id.
        sceneGroup->AddChild(object->GetSceneGroup());
        // An object with an id already filed replaces the earlier one.
        objectsById[object->GetIDValue()] = object;
        object->OnStart();
    }
    pendingAdditions.clear();
    for (std::size_t j = 0; j < pendingRemovals.size(); ++j)
    {
        const GameObjectHandle object = pendingRemovals[j];
        if (!object)
            continue;
        sceneGroup->RemoveChild(object->GetSceneGroup());
        objectsById.erase(object->GetIDValue());
        // Release runs after the object leaves the scene and the id index.
        object->Release();
    }
    pendingRemovals.clear();
    // OnUpdate runs after both queues are applied and before any object's Update.
    OnUpdate(dt);
    WalkById(objectsById, [dt](GameObject& object) { object.Update(dt); });
}

void Layer::UpdateObjectsStage2(float dt)
{
    WalkById(objectsById, [dt](GameObject& object) {
        // Remote-controlled objects get Update but skip stages 2 and 3.
        if (!object.IsRemoteControlled())
            object.UpdateStage2(dt);
    });
}

void Layer::UpdateObjectsStage3(float dt)
{
    WalkById(objectsById, [dt](GameObject& object) {
        if (!object.IsRemoteControlled())
            object.UpdateStage3(dt);
    });
}

void Layer::UpdateTransforms()
{
    WalkById(objectsById, [](GameObject& object) { object.UpdateTransform(); });
}

void Layer::CallReservedHookA()
{
    WalkById(objectsById, [](GameObject& object) { object.ReservedHookA(); });
}

void Layer::CallReservedHookC()
{
    WalkById(objectsById, [](GameObject& object) { object.ReservedHookC(); });
}

// Empty by default; subclasses may add per-frame work here.
void Layer::OnUpdate(float)
{
}

void Layer::ReleaseAll()
{
    // The flag makes this run once; Save and Load keep it, so a loaded layer that was released
    // does not release again.
    if (released)
        return;
    released = true;
    WalkById(objectsById, [](GameObject& object) { object.Release(); });
    Collision2D::CollisionEngine* engine = CollisionEngine();
    // Statics are cleared only in a collision layer this Layer created or loaded.
    if (engine && ownsCollisionLayer)
        engine->ClearLayerStatics(collisionLayerId);
}

// Properties.

void Layer::SetZOrderValue(float value)
{
    // Each of these setters rebuilds the whole group transform.
    zOrder = value;
    UpdateGroupTransform();
}

void Layer::SetScaleXY(float x, float y)
{
    scaleX = x;
    scaleY = y;
    UpdateGroupTransform();
}

void Layer::GetScaleXY(float& x, float& y) const
{
    x = scaleX;
    y = scaleY;
}

void Layer::SetRotationValue(float degrees)
{
    rotation = degrees;
    UpdateGroupTransform();
}

Collision2D::CollisionLayer* Layer::GetCollisionLayerObject() const
{
    Collision2D::CollisionEngine* engine = CollisionEngine();
    // Null without an engine, or when the engine has no layer with that id.
    return engine ? engine->GetLayer(collisionLayerId) : nullptr;
}

// Collision data.

Collision2D::CollisionId Layer::AddStaticLineSegmentTo(Collision2D::CollisionEngine& engine, std::uint8_t layerIndex,
                                                       const Math::Vector2D& a, const Math::Vector2D& b,
                                                       std::uint8_t z, std::uint32_t userId)
{
    auto* segment = new Collision2D::StaticCollisionLineSegment();
    segment->SetLineSegmentValue(new Math::LineSegment2D(a, b));
    segment->SetZCollisionValue(z);
    segment->SetUserIdValue(userId);
    const Collision2D::CollisionId id = engine.AddObject(segment, layerIndex, Math::Vector2D(0.0f, 0.0f));
    // A nonzero id means the engine took the shape; id 0 means refusal, and the shape is freed
    // here.
    if (id == 0)
        delete segment;
    return id;
}

Collision2D::CollisionId Layer::AddStaticCircleTo(Collision2D::CollisionEngine& engine, std::uint8_t layerIndex,
                                                  const Math::Vector2D& center, float radius, std::uint8_t z,
                                                  std::uint32_t userId)
{
    auto* circle = new Collision2D::StaticCollisionCircle();
    circle->SetCircleValue(new Math::Circle2D(center, radius));
    circle->SetZCollisionValue(z);
    circle->SetUserIdValue(userId);
    const Collision2D::CollisionId id = engine.AddObject(circle, layerIndex, Math::Vector2D(0.0f, 0.0f));
    if (id == 0)
        delete circle;
    return id;
}

Collision2D::CollisionId Layer::AddStaticLineSegment(const Math::Vector2D& a, const Math::Vector2D& b, std::uint8_t z,
                                                     std::uint32_t userId)
{
    Collision2D::CollisionEngine* engine = CollisionEngine();
    // Returns 0 without an engine, the same as a refusal.
    return engine ? AddStaticLineSegmentTo(*engine, collisionLayerId, a, b, z, userId) : 0;
}

Collision2D::CollisionId Layer::AddStaticCircle(const Math::Vector2D& center, float radius, std::uint8_t z,
                                                std::uint32_t userId)
{
    Collision2D::CollisionEngine* engine = CollisionEngine();
    return engine ? AddStaticCircleTo(*engine, collisionLayerId, center, radius, z, userId) : 0;
}

void Layer::SetCollisionGrid(const Math::Vector2D& origin, std::int32_t width, std::int32_t height,
                             std::int32_t cellSize)
{
    if (Collision2D::CollisionEngine* engine = CollisionEngine())
        engine->SetLayerGrid(collisionLayerId, origin, width, height, cellSize);
    // Stored even without an engine, so the partition display and Save use the same values.
    gridOrigin = origin;
    gridWidth = width;
    gridHeight = height;
    gridCellSize = cellSize;
}

void Layer::ReadStaticCollisionFile(const Core::String& path)
{
    LayerSink sink(*this);
    // The two readers differ in format: this one keeps the file's user ids, while the offset
    // reader gives 0.
    Marrowbeck::ReadStaticCollisionFile(path, StaticCollisionFormat::WithUserIds, sink);
}

void Layer::ReadStaticCollisionFileWithOffset(std::vector<Math::LineSegment2D>& segments,
                                              std::vector<Math::Circle2D>& circles, float offsetX, float offsetY,
                                              const Core::String& path)
{
    OffsetSink sink(*this, segments, circles, offsetX, offsetY);
    Marrowbeck::ReadStaticCollisionFile(path, StaticCollisionFormat::WithoutUserIds, sink);
}

// Displays.

void Layer::SetVisibleCollisionDataValue(bool visible)
{
    collisionDataVisible = visible;
    // Hiding destroys every display object, so showing again rebuilds them from slot 1.
    if (!visible)
    {
        for (const auto& circle : debugCircles)
            if (circle)
                circle->RequestDestroy();
        debugCircles.clear();
        for (const auto& line : debugLines)
            if (line)
                line->RequestDestroy();
        debugLines.clear();
        return;
    }
    Collision2D::CollisionLayer* collisionLayer = GetCollisionLayerObject();
    if (!collisionLayer)
        return;
    // Slot 0 is never used: display object i shows slot i + 1, and a slot emptied since keeps
    // its place with no object.
    for (std::int32_t slot = static_cast<std::int32_t>(debugCircles.size()) + 1;
         slot < collisionLayer->GetStaticCirclesNumber(); ++slot)
    {
        const Collision2D::StaticCollisionCircle* shape = collisionLayer->GetStaticCircle(slot);
        const Math::Circle2D* geometry = shape ? shape->GetCircleValue() : nullptr;
        if (!geometry)
        {
            // An empty handle keeps debugCircles[i] aligned with slot i + 1.
            debugCircles.emplace_back();
            continue;
        }
        Core::ObjectHandle<Circle> circle(CORE_NEW Circle(geometry->radius));
        debugCircles.push_back(circle);
        circle->SetPositionPoint(geometry->center);
        circle->SetVisibleValue(true);
        circle->SetModulationColorValue(collisionDataColor);
        // Display objects go through Add, so they appear only after the next UpdateObjects.
        Add(circle.Get());
    }
    for (std::int32_t slot = static_cast<std::int32_t>(debugLines.size()) + 1;
         slot < collisionLayer->GetStaticLineSegmentsNumber(); ++slot)
    {
        const Collision2D::StaticCollisionLineSegment* shape = collisionLayer->GetStaticLineSegment(slot);
        const Math::LineSegment2D* geometry = shape ? shape->GetLineSegmentValue() : nullptr;
        if (!geometry)
        {
            debugLines.emplace_back();
            continue;
        }
        Core::ObjectHandle<Line> line(CORE_NEW Line(geometry->pointA, geometry->pointB));
        debugLines.push_back(line);
        line->SetVisibleValue(true);
        line->SetModulationColorValue(collisionDataColor);
        Add(line.Get());
    }
}

void Layer::SetCollisionDataColorValue(const Color& color)
{
    collisionDataColor = color;
    // Empty placeholder handles are skipped.
    for (const auto& circle : debugCircles)
        if (circle)
            circle->SetModulationColorValue(color);
    for (const auto& line : debugLines)
        if (line)
            line->SetModulationColorValue(color);
}

void Layer::SetVisibleLayerPartitionValue(bool visible)
{
    partitionVisible = visible;
    if (!visible)
    {
        for (const auto& line : partitionLines)
            if (line)
                line->RequestDestroy();
        partitionLines.clear();
        return;
    }
    // Shown already: nothing to build.
    if (!partitionLines.empty())
        return;
    // The engine's own cell size: below 50 counts as 50 (a stored 0 cannot divide by zero).
    const std::int64_t size = std::max<std::int64_t>(gridCellSize, Collision2D::CollisionEngine::kSmallestCellSize);
    const std::int64_t rows = gridHeight / size + 1;
    const std::int64_t columns = gridWidth / size + 1;
    if (rows < 0 || columns < 0 || rows + columns + 2 > kMaximumPartitionLines)
        return;
    // Clamping before the int64 conversion keeps it defined. A NaN becomes 0, and 12.7 truncates
    // to 12.
    const float x0 = std::isnan(gridOrigin.x) ? 0.0f : static_cast<float>(static_cast<std::int64_t>(
                                                           std::clamp(gridOrigin.x, -1.0e9f, 1.0e9f)));
    const float y0 = std::isnan(gridOrigin.y) ? 0.0f : static_cast<float>(static_cast<std::int64_t>(
                                                           std::clamp(gridOrigin.y, -1.0e9f, 1.0e9f)));
    const float step = static_cast<float>(size);
    auto addLine = [this](const Math::Vector2D& a, const Math::Vector2D& b) {
        Core::ObjectHandle<Line> line(CORE_NEW Line(a, b));
        partitionLines.push_back(line);
        line->SetVisibleValue(true);
        line->SetModulationColorValue(partitionColor);
        Add(line.Get());
    };
    for (std::int64_t i = 0; i <= rows; ++i)
        addLine(Math::Vector2D(x0, y0 + static_cast<float>(i) * step),
                Math::Vector2D(x0 + static_cast<float>(columns) * step, y0 + static_cast<float>(i) * step));
    for (std::int64_t j = 0; j <= columns; ++j)
        addLine(Math::Vector2D(x0 + static_cast<float>(j) * step, y0),
                Math::Vector2D(x0 + static_cast<float>(j) * step, y0 + static_cast<float>(rows) * step));
}

void Layer::SetLayerPartitionColorValue(const Color& color)
{
    partitionColor = color;
    for (const auto& line : partitionLines)
        if (line)
            line->SetModulationColorValue(color);
}

// Saved form.

void Layer::Save(Core::File& file)
{
    // Load reads the fields back in exactly this order.
    file << name;
    for (float value : {zOrder, scaleX, scaleY, rotation})
        Core::WriteFloat(file, value);
    Core::WriteUInt32(file, index);
    Core::WriteBool(file, released);
    file.Write8(collisionLayerId);
    Core::WriteUInt32(file, static_cast<std::uint32_t>(objectsByName.size()));
    for (const auto& entry : objectsByName)
    {
        file << entry.first;
        Core::WriteUInt32(file, static_cast<std::uint32_t>(entry.second.size()));
        for (const GameObjectHandle& object : entry.second)
            Core::WriteObjectReference(file, object.Get());
    }
    Core::WriteUInt32(file, static_cast<std::uint32_t>(objectsById.size()));
    for (const auto& entry : objectsById)
    {
        Core::WriteUInt32(file, entry.first);
        Core::WriteObjectReference(file, entry.second.Get());
    }
    // Objects still waiting in either queue are written too, so the next UpdateObjects after a
    // load serves them.
    for (const auto* queue : {&pendingAdditions, &pendingRemovals})
    {
        Core::WriteUInt32(file, static_cast<std::uint32_t>(queue->size()));
        for (const GameObjectHandle& object : *queue)
            Core::WriteObjectReference(file, object.Get());
    }
    Core::WriteBool(file, collisionDataVisible);
    Core::WriteBool(file, partitionVisible);
    WriteColor(file, collisionDataColor);
    WriteColor(file, partitionColor);
    Core::WriteFloat(file, gridOrigin.x);
    Core::WriteFloat(file, gridOrigin.y);
    Core::WriteInt32(file, gridWidth);
    Core::WriteInt32(file, gridHeight);
    Core::WriteInt32(file, gridCellSize);
}

void Layer::Load(Core::File& file)
{
    file >> name;
    Core::ReadFloat(file, zOrder);
    Core::ReadFloat(file, scaleX);
    Core::ReadFloat(file, scaleY);
    Core::ReadFloat(file, rotation);
    Core::ReadUInt32(file, index);
    Core::ReadBool(file, released);
    file.Read8(collisionLayerId);
    // A failed header returns with the fields read so far kept and the transform not rebuilt.
    if (file.HasFailed())
        return;
    // A loaded layer counts its collision layer as its own, so ReleaseAll clears its statics.
    ownsCollisionLayer = true;
    UpdateGroupTransform();

    std::uint32_t names = 0;
    Core::ReadUInt32(file, names);
    if (file.HasFailed() || !file.CheckLength(names, 8))
        return;
    for (std::uint32_t i = 0; i < names; ++i)
    {
        Core::String key;
        file >> key;
        // The key is created even when its list fails to read, and a key seen twice appends to the
        // same list.
        std::vector<GameObjectHandle>& list = objectsByName[key];
        if (!ReadObjectList(file, list))
            return;
    }
    std::uint32_t ids = 0;
    Core::ReadUInt32(file, ids);
    if (file.HasFailed() || !file.CheckLength(ids, 5))
        return;
    for (std::uint32_t i = 0; i < ids; ++i)
    {
        std::uint32_t id = 0;
        Core::ReadUInt32(file, id);
        GameObjectHandle object(file.ReadObjectAs<GameObject>());
        if (file.HasFailed())
            return;
        if (!object)
            continue;
        // Attached without OnStart, and filed under the saved id rather than GetIDValue.
        sceneGroup->AddChild(object->GetSceneGroup());
        objectsById[id] = object;
    }
    // Appended to whatever the queues already hold.
    if (!ReadObjectList(file, pendingAdditions) || !ReadObjectList(file, pendingRemovals))
        return;
    // These are only stored: neither the displays nor the engine's grid are rebuilt here.
    Core::ReadBool(file, collisionDataVisible);
    Core::ReadBool(file, partitionVisible);
    ReadColor(file, collisionDataColor);
    ReadColor(file, partitionColor);
    Core::ReadFloat(file, gridOrigin.x);
    Core::ReadFloat(file, gridOrigin.y);
    Core::ReadInt32(file, gridWidth);
    Core::ReadInt32(file, gridHeight);
    Core::ReadInt32(file, gridCellSize);
}

} // namespace Marrowbeck
