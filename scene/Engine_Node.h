#pragma once
// Base of every element of the scene graph, and the objects a node can carry along.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"
#include "core/Core_String.h"
#include "math/Math_Frustum.h"
#include "math/Math_Matrix4x4.h"
#include "renderer/Renderer_Effect.h"
#include "scene/Engine_BoundingVolume.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class Node;
class Group;
class SceneGraph;

// Node-type numbers (GetNodeType).
enum NodeType : std::int32_t
{
    NodeTypePlain = 0,
    NodeTypeCamera = 1,
    NodeTypeGroup = 3,
    NodeTypeTransformationGroup = 4,
    NodeTypeSceneGraph = 5
};

// Something that shares a node's time step. A node tells it when it becomes or stops being
// its owner, and hands it the time step at every update.
class AttachedObject : public Core::Object
{
public:
    // Told the new owner (null when the owner lets go).
    virtual void OnOwnerChanged(Node* owner) = 0;
    virtual Node* GetOwner() const { return owner; }
    virtual void Update(float dt) = 0;

    // Sets the owner and tells the object.
    void SetOwner(Node* node)
    {
        owner = node;
        OnOwnerChanged(node);
    }

protected:
    AttachedObject() = default;
    AttachedObject(const AttachedObject& other) : Core::Object(other) {}

private:
    Node* owner = nullptr;
};

using NodeHandle = Core::ObjectHandle<Node>;
using UpdateCallback = void (*)(const NodeHandle& node, float dt);

class Node : public Core::Object
{
    CORE_DECLARE_CLASS(Node)
public:
    Node();
    // Copies transform, boxes (cloning the debug mesh), name, flags, parent pointer and
    // callback; clones every attached object.
    Node(const Node& other);
    Node& operator=(const Node&) = delete;
    ~Node() override;

    Node* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    // Virtual operations after the object's eight, in this order.
    virtual std::int32_t GetNodeType() const { return NodeTypePlain; }
    virtual bool IsLeaf() const { return true; }
    virtual void SetSceneGraph(SceneGraph* sceneGraph);
    virtual Math::Matrix4x4 GetTransform() const { return worldTransform; }
    // Pre-order, this node first; exact, case-sensitive names.
    virtual NodeHandle FindByName(const Core::String& name);
    virtual void Refresh() {}
    virtual void Update(float dt);
    virtual void Render(const Math::Frustum& frustum);
    // Queues this node's own items.
    virtual void Draw();
    virtual void DrawAll() { Draw(); }
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void SetVisibleFlag(bool visible) { this->visible = visible; }
    virtual void SetShowBoundingVolume(bool show) { showBoundingVolume = show; }
    virtual void BroadcastToAttached(float dt);

    void SetVisible(bool visible, bool recursive);
    bool GetVisible() const { return visible; }
    void SetBoundingVolumeVisible(bool show, bool recursive);
    bool GetBoundingVolumeVisible() const { return showBoundingVolume; }
    bool GetMergeBounds() const { return mergeBounds; }
    void SetMergeBounds(bool merge) { mergeBounds = merge; }
    bool IsOverlay() const { return overlay; }
    void SetOverlay(bool overlay_) { overlay = overlay_; }
    bool GetReservedFlag() const { return reserved; }

    Core::String GetName() const { return name; }
    // Attaches `object` once; it learns its new owner.
    void Attach(AttachedObject* object);
    std::size_t GetAttachedCount() const { return attached.size(); }
    AttachedObject* GetAttached(std::size_t index) const { return attached[index].Get(); }

    Group* GetParent() const { return parent; }
    void SetParent(Group* group) { parent = group; }
    const Math::Matrix4x4& GetWorldTransform() const { return worldTransform; }
    void SetWorldTransform(const Math::Matrix4x4& matrix) { worldTransform = matrix; }
    BoundingVolume& GetBoundingVolume() { return boundingVolume; }
    const BoundingVolume& GetBoundingVolume() const { return boundingVolume; }

    void SetUpdateCallback(UpdateCallback callback) { updateCallback = callback ? callback : DefaultUpdateCallback; }
    UpdateCallback GetUpdateCallback() const { return updateCallback; }
    static void DefaultUpdateCallback(const NodeHandle& node, float dt);

protected:
    // The callback, then the attached objects.
    void RunCallbacks(float dt);
    // The callback alone.
    void RunUpdateCallback(float dt);
    // The parent's world transform, identity without a parent.
    Math::Matrix4x4 GetParentWorldTransform() const;
    // Enlarges the parent's current box by this node's, when merging is on.
    void MergeIntoParent();
    // Brings the debug mesh to the current box and queues it as triangles through `effect`.
    static void QueueBoundingVolume(BoundingVolume& volume, const Renderer::EffectHandle& effect);

    Math::Matrix4x4 worldTransform;
    Group* parent = nullptr;
    BoundingVolume boundingVolume;
    bool reserved = true;
    bool mergeBounds = true;
    bool showBoundingVolume = false;
    bool visible = true;
    bool overlay = false;
    UpdateCallback updateCallback = DefaultUpdateCallback;
    Core::String name;
    std::vector<Core::ObjectHandle<AttachedObject>, Core::PoolStdAllocator<Core::ObjectHandle<AttachedObject>>>
        attached;

    friend class Group;
};

} // namespace Engine
