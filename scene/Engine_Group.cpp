/*
 * Groups own their children through counted handles and pass most calls down the tree depth-first,
 * each group before its children. Update runs the group's callbacks, takes the world transform,
 * places its own box, updates the children and merges into the parent last. Loading reads children
 * recursively and fails the file when a child record is one of the groups still being read.
 */
#include "scene/Engine_Group.h"

#include "core/Core_File.h"
#include "scene/Engine_RenderQueue.h"

#include <algorithm>

namespace Engine
{

CORE_IMPLEMENT_CLASS(Group, "Engine::Group")
CORE_IMPLEMENT_CLASS(TransformationGroup, "Engine::TransformationGroup")

namespace
{
// Groups whose records are being read: a child reference back to one of them would make
// the tree hold itself.
thread_local std::vector<const Group*> t_groupsBeingLoaded;
} // namespace

Group::Group(const Group& other) : Node(other)
{
    children.reserve(other.children.size());
    for (const auto& child : other.children)
    {
        // Each child is cloned through its own Create, so the copy is a deep copy of the whole
        // subtree.
        NodeHandle copy(child->Create());
        copy->parent = this;
        children.push_back(copy);
    }
}

Group::~Group()
{
    // Children that outlive the group (held elsewhere) must not point at it.
    for (auto& child : children)
        if (child->parent == this)
            child->parent = nullptr;
}

Group* Group::Create()
{
    return CORE_NEW Group(*this);
}

void Group::Save(Core::File& file)
{
    Node::Save(file);
    Core::WriteInt32(file, static_cast<std::int32_t>(children.size()));
    for (const auto& child : children)
        file.WriteObject(child.Get());
}

void Group::Load(Core::File& file)
{
    Node::Load(file);
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // Returning before the push keeps the stack of groups being loaded balanced.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    t_groupsBeingLoaded.push_back(this);
    for (std::int32_t i = 0; i < count && !file.HasFailed(); ++i)
    {
        Node* child = file.ReadObjectAs<Node>();
        if (!child)
            continue;
        // A child that is an enclosing group still being read would make a cycle, so the file is
        // marked failed and the loop stops.
        if (std::find(t_groupsBeingLoaded.begin(), t_groupsBeingLoaded.end(), child) != t_groupsBeingLoaded.end())
        {
            file.MarkFailed();
            break;
        }
        child->parent = this;
        children.push_back(NodeHandle(child));
    }
    // Reached after the break too, so each push is matched by exactly one pop.
    t_groupsBeingLoaded.pop_back();
}

void Group::SetSceneGraph(SceneGraph* sceneGraph)
{
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetSceneGraph(sceneGraph);
}

NodeHandle Group::FindByName(const Core::String& wanted)
{
    // Depth-first, this group before its children; the first match wins, so a duplicate name
    // deeper or later in the tree is never returned.
    if (name == wanted)
        return NodeHandle(this);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (NodeHandle found = children[i]->FindByName(wanted))
            return found;
    return NodeHandle();
}

void Group::Refresh()
{
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->Refresh();
}

void Group::UpdateChildren(float dt)
{
    // By index: a callback may add children while the tree updates.
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        // The handle copy keeps the child alive through its own Update even if a callback removes
        // it from the list.
        NodeHandle child = children[i];
        child->Update(dt);
    }
}

void Group::Update(float dt)
{
    RunCallbacks(dt);
    worldTransform = GetParentWorldTransform();
    UpdateOwnBox();
    UpdateChildren(dt);
    MergeIntoParent();
}

void Group::Render(const Math::Frustum&)
{
    DrawAll();
}

void Group::DrawAll()
{
    Draw();
    // Drawing only queues items and never changes the tree, so no reference is taken here.
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->DrawAll();
}

void Group::SetVisibleFlag(bool visible_)
{
    visible = visible_;
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetVisibleFlag(visible_);
}

void Group::SetShowBoundingVolume(bool show)
{
    showBoundingVolume = show;
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->SetShowBoundingVolume(show);
}

void Group::AddChild(const NodeHandle& child)
{
    if (!child)
        return;
    child->parent = this;
    children.push_back(child);
    // OnAttach runs only after the parent pointer is set and the child is in the list.
    child->OnAttach();
}

void Group::RemoveChild(const NodeHandle& child)
{
    // Handles are compared, so only that exact node matches, and only its first occurrence is
    // erased.
    auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
}

void Group::DetachAllChildren()
{
    for (std::size_t i = 0; i < children.size(); ++i)
        children[i]->OnDetach();
    // Released after the list is empty, so a child's destructor never sees a half-cleared list.
    auto released = std::move(children);
    // Leaves the list in a known empty state; a moved-from vector is only guaranteed valid, not
    // empty.
    children.clear();
}

void Group::DrawBoundingVolume(const Renderer::EffectHandle& effect)
{
    if (!showBoundingVolume)
        return;
    QueueBoundingVolume(boundingVolume, effect);
}

TransformationGroup::TransformationGroup() : effect(Renderer::CreateDefaultEffect()) {}

TransformationGroup::TransformationGroup(const TransformationGroup& other)
    : Group(other), localTransform(other.localTransform), effect(Renderer::CreateDefaultEffect())
{
}

TransformationGroup* TransformationGroup::Create()
{
    return CORE_NEW TransformationGroup(*this);
}

void TransformationGroup::Save(Core::File& file)
{
    Group::Save(file);
    Math::WriteMatrix4x4(file, localTransform);
    Math::WriteMatrix4x4(file, furtherMatrices[0]);
    Math::WriteMatrix4x4(file, furtherMatrices[1]);
}

void TransformationGroup::Load(Core::File& file)
{
    // The matrices follow the children in the record, so nothing more is read once the group part
    // has failed.
    Group::Load(file);
    if (file.HasFailed())
        return;
    Math::ReadMatrix4x4(file, localTransform);
    Math::ReadMatrix4x4(file, furtherMatrices[0]);
    Math::ReadMatrix4x4(file, furtherMatrices[1]);
}

Math::Matrix4x4 TransformationGroup::GetTransform() const
{
    if (!parent)
        return localTransform;
    Math::Matrix4x4 result;
    parent->GetWorldTransform().Multiply(localTransform, result);
    return result;
}

void TransformationGroup::Update(float dt)
{
    RunCallbacks(dt);
    // The same product GetTransform computes, written straight into the world transform.
    if (parent)
        parent->GetWorldTransform().Multiply(localTransform, worldTransform);
    else
        worldTransform = localTransform;
    UpdateOwnBox();
    UpdateChildren(dt);
    MergeIntoParent();
}

void TransformationGroup::Draw()
{
    DrawBoundingVolume(effect);
}

} // namespace Engine
