#pragma once
// Nodes with ordered children, and groups with a local transform of their own.

#include "renderer/Renderer_Effect.h"
#include "scene/Engine_Node.h"

namespace Engine
{

class Group : public Node
{
    CORE_DECLARE_CLASS(Group)
public:
    Group() = default;
    // The node part, then a copy of every child that names this copy as its parent.
    Group(const Group& other);
    ~Group() override;

    Group* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    std::int32_t GetNodeType() const override { return NodeTypeGroup; }
    bool IsLeaf() const override { return false; }
    void SetSceneGraph(SceneGraph* sceneGraph) override;
    NodeHandle FindByName(const Core::String& name) override;
    void Refresh() override;
    void Update(float dt) override;
    void Render(const Math::Frustum& frustum) override;
    void Draw() override {}
    void DrawAll() override;
    void SetVisibleFlag(bool visible) override;
    void SetShowBoundingVolume(bool show) override;

    // Null is ignored; the same node may be added twice.
    void AddChild(const NodeHandle& child);
    // Erases the first entry that is `child`; its parent pointer stays.
    void RemoveChild(const NodeHandle& child);
    // Tells every child, then lets them all go.
    void DetachAllChildren();

    std::size_t GetChildCount() const { return children.size(); }
    const NodeHandle& GetChild(std::size_t index) const { return children[index]; }

protected:
    void UpdateChildren(float dt);
    // Current box := local box moved by the world transform.
    void UpdateOwnBox() { boundingVolume.Transform(worldTransform); }
    // Shows the bounding volume through `effect` when the flag is set.
    void DrawBoundingVolume(const Renderer::EffectHandle& effect);

    std::vector<NodeHandle, Core::PoolStdAllocator<NodeHandle>> children;
};

class TransformationGroup : public Group
{
    CORE_DECLARE_CLASS(TransformationGroup)
public:
    TransformationGroup();
    // The group part and the local transform; further matrices identity, a fresh default effect.
    TransformationGroup(const TransformationGroup& other);

    TransformationGroup* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    std::int32_t GetNodeType() const override { return NodeTypeTransformationGroup; }
    // Parent world x local, from the parent's present world transform; local without a parent.
    Math::Matrix4x4 GetTransform() const override;
    void Update(float dt) override;
    void Draw() override;

    void SetTransform(const Math::Matrix4x4& matrix) { localTransform = matrix; }
    Math::Matrix4x4* GetTransformMatrix() { return &localTransform; }
    const Math::Matrix4x4& GetFurtherMatrix(int index) const { return furtherMatrices[index & 1]; }
    const Renderer::EffectHandle& GetEffect() const { return effect; }

private:
    Math::Matrix4x4 localTransform;
    // Saved and loaded with the group; nothing reads them.
    Math::Matrix4x4 furtherMatrices[2];
    Renderer::EffectHandle effect;
};

} // namespace Engine
