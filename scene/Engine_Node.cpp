/*
 * Implements the scene-graph node base: copying with cloned attachments, saving and loading the
 * transform, flags and name, and the per-frame update. Update runs the node's callback and its
 * attached objects' updates, then takes the parent's world transform and, when merging is on,
 * grows the parent's bounding volume by this node's. An attached object learns its owner through
 * SetOwner when attached and gets null when the node is destroyed. Loading accepts no parent
 * object from the file and leaves the parent null.
 */
#include "scene/Engine_Node.h"

#include "core/Core_File.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"

namespace Engine
{

CORE_IMPLEMENT_CLASS(Node, "Engine::Node")

Node::Node() = default;

Node::Node(const Node& other)
    : Core::Object(other), worldTransform(other.worldTransform), parent(other.parent),
      boundingVolume(other.boundingVolume), reserved(other.reserved), mergeBounds(other.mergeBounds),
      showBoundingVolume(other.showBoundingVolume), visible(other.visible), overlay(other.overlay),
      updateCallback(other.updateCallback), name(other.name)
{
    // Each attached object is cloned through Create. A clone that is not an AttachedObject is
    // deleted, not attached, so the copy can carry fewer attachments than the original. Attach
    // makes the copy the owner of each clone.
    for (const auto& object : other.attached)
    {
        Core::Object* clone = object->Create();
        if (auto* attachable = dynamic_cast<AttachedObject*>(clone))
            Attach(attachable);
        else
            delete clone;
    }
}

// Clearing the owner tells each attached object, through OnOwnerChanged, that this node no longer
// holds it.
Node::~Node()
{
    for (auto& object : attached)
        object->SetOwner(nullptr);
}

Node* Node::Create()
{
    return CORE_NEW Node(*this);
}

void Node::Save(Core::File& file)
{
    Math::WriteMatrix4x4(file, worldTransform);
    // The parent is never written: a parent chain would drag the whole tree up to the root
    // into the file. Groups make themselves the parent of what they load.
    file.WriteObject(nullptr);
    // Five flags of one byte each, in the order Load reads them back.
    file.Write8(reserved);
    file.Write8(mergeBounds);
    file.Write8(showBoundingVolume);
    file.Write8(visible);
    file.Write8(overlay);
    file << name;
}

void Node::Load(Core::File& file)
{
    Math::ReadMatrix4x4(file, worldTransform);
    // Only a null parent is accepted; anything else is refused before it is built.
    file.ReadObject([](const Core::Object*) { return false; });
    // A failed read stops here, before the parent, flags and name are touched.
    if (file.HasFailed())
        return;
    parent = nullptr;
    // The five flags in Save's write order; any nonzero byte reads as true.
    bool* flags[5] = {&reserved, &mergeBounds, &showBoundingVolume, &visible, &overlay};
    for (bool* flag : flags)
    {
        std::uint8_t byte = *flag ? 1 : 0;
        file.Read8(byte);
        *flag = byte != 0;
    }
    file >> name;
}

void Node::SetSceneGraph(SceneGraph*) {}

// A plain node matches only itself; any other name gives an empty handle.
NodeHandle Node::FindByName(const Core::String& wanted)
{
    return name == wanted ? NodeHandle(this) : NodeHandle();
}

void Node::DefaultUpdateCallback(const NodeHandle&, float) {}

void Node::RunUpdateCallback(float dt)
{
    // The default does nothing: skip the counted handle it would need.
    if (updateCallback != DefaultUpdateCallback)
        updateCallback(NodeHandle(this), dt);
}

void Node::RunCallbacks(float dt)
{
    RunUpdateCallback(dt);
    BroadcastToAttached(dt);
}

Math::Matrix4x4 Node::GetParentWorldTransform() const
{
    return parent ? parent->worldTransform : Math::Matrix4x4();
}

void Node::MergeIntoParent()
{
    if (mergeBounds && parent)
        parent->boundingVolume.Merge(boundingVolume);
}

// The world transform is replaced by the parent's (identity at the root) after the callback and
// attached objects have run. This node's box is merged into the parent last.
void Node::Update(float dt)
{
    RunCallbacks(dt);
    worldTransform = GetParentWorldTransform();
    MergeIntoParent();
}

// The debug mesh is updated even when no render queue exists. The item is always batch 0 drawn as
// type 4.
void Node::QueueBoundingVolume(BoundingVolume& volume, const Renderer::EffectHandle& effect)
{
    volume.UpdateDebugMesh();
    RenderQueue* queue = RenderQueue::GetInstance();
    if (!queue)
        return;
    RenderItem item;
    item.effect = effect;
    item.mesh = volume.GetDebugMesh();
    item.batchIndex = 0;
    item.primitiveType = 4;
    queue->AddItem(item);
}

void Node::Render(const Math::Frustum&) {}

// Refreshes the debug mesh when it is shown but queues nothing itself.
void Node::Draw()
{
    if (showBoundingVolume)
        boundingVolume.UpdateDebugMesh();
}

// Every attached object gets the same dt, in attach order.
void Node::BroadcastToAttached(float dt)
{
    for (std::size_t i = 0; i < attached.size(); ++i)
        attached[i]->Update(dt);
}

// With `recursive` set, the virtual SetVisibleFlag is called, so a derived node can pass the flag
// on. Otherwise only this node's flag changes.
void Node::SetVisible(bool visible_, bool recursive)
{
    if (recursive)
        SetVisibleFlag(visible_);
    else
        visible = visible_;
}

void Node::SetBoundingVolumeVisible(bool show, bool recursive)
{
    if (recursive)
        SetShowBoundingVolume(show);
    else
        showBoundingVolume = show;
}

// Null and an object already attached (compared by pointer) are ignored, so an object is attached
// once and told its owner only then.
void Node::Attach(AttachedObject* object)
{
    if (!object)
        return;
    for (const auto& present : attached)
        if (present == object)
            return;
    attached.push_back(Core::ObjectHandle<AttachedObject>(object));
    object->SetOwner(this);
}

} // namespace Engine
