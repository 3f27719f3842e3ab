/*
 * Tests the scene tree: one update computing world transforms and boxes, and the scene graph's
 * identity world. It covers name search order, the bookkeeping of adding and removing children,
 * flags set on one node or down a subtree, attached objects, and what copies of nodes, groups,
 * transformation groups and scene graphs hold. Named<T> nodes carry a name and attach and detach
 * counts. The random-seeding tests pin the debug mesh colours.
 */
#include "SceneTestSupport.h"

#include "math/Math_Random.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_SceneGraph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

using NamedNode = Named<Node>;
using NamedGroup = Named<Group>;

class SceneTreeTest : public ::testing::Test
{
protected:
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
};

// The level-shaped tree: root -> layer group -> object group -> leaf.
TEST_F(SceneTreeTest, OneUpdateComputesWorldTransformsAndBoxes)
{
    Core::ObjectHandle<SceneGraph> root(new SceneGraph(renderer.Get()));
    Core::ObjectHandle<TransformationGroup> layer(new TransformationGroup());
    Core::ObjectHandle<TransformationGroup> object(new TransformationGroup());
    NodeHandle leaf(new Node());
    NodeHandle loner(new Node());
    root->AddChild(layer);
    layer->AddChild(object);
    object->AddChild(leaf);
    layer->AddChild(loner);

    Math::Matrix4x4 rotation;
    rotation.MakeRotationZ(30.0f);
    layer->SetTransform(Translation(10.0f, 20.0f, 0.0f));
    // The object group adds a 30 degree rotation about z to its (200, -40, 0) translation.
    object->SetTransform(Product(Translation(200.0f, -40.0f, 0.0f), rotation));
    // The leaf's box sits far outside the groups' own boxes; the loner does not merge.
    const Math::BoundingBox leafBox = Box({300.0f, 300.0f, -1.0f}, {310.0f, 320.0f, 1.0f});
    leaf->GetBoundingVolume().SetBox(leafBox);
    loner->GetBoundingVolume().SetBox(Box({-900.0f, -900.0f, 0.0f}, {-800.0f, -800.0f, 0.0f}));
    // With merging off, the loner's box stays outside the layer's box.
    loner->SetMergeBounds(false);
    // The root's world is set directly and kept through the update; the children compose from it.
    root->SetWorldTransform(Translation(1.0f, 2.0f, 3.0f));

    // Clearing the current scene graph first shows that UpdateAsCurrent makes the root current.
    SetCurrentSceneGraph(nullptr);
    root->UpdateAsCurrent(0.016f);

    EXPECT_EQ(GetCurrentSceneGraph(), root.Get());
    ExpectMatrixNear(Translation(1.0f, 2.0f, 3.0f), root->GetWorldTransform());
    // Each transformation group's world is its parent's world times its own transform; the plain
    // leaf takes its parent's world unchanged.
    ExpectMatrixNear(Product(root->GetWorldTransform(), *layer->GetTransformMatrix()), layer->GetWorldTransform());
    ExpectMatrixNear(Product(layer->GetWorldTransform(), *object->GetTransformMatrix()), object->GetWorldTransform());
    ExpectMatrixNear(object->GetWorldTransform(), leaf->GetWorldTransform());
    // GetTransform answers the world transform, not the local one set above.
    ExpectMatrixNear(object->GetTransform(), object->GetWorldTransform());

    // A plain node keeps its own box; groups enclose what merges into them.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(leaf->GetBoundingVolume().currentBox.corners[i], leafBox.corners[i]);
    EXPECT_TRUE(Encloses(object->GetBoundingVolume().currentBox, leafBox));
    EXPECT_TRUE(Encloses(layer->GetBoundingVolume().currentBox, object->GetBoundingVolume().currentBox));
    EXPECT_TRUE(Encloses(root->GetBoundingVolume().currentBox, layer->GetBoundingVolume().currentBox));
    EXPECT_FALSE(Encloses(layer->GetBoundingVolume().currentBox, loner->GetBoundingVolume().currentBox));
}

TEST_F(SceneTreeTest, TheSceneGraphWorldStaysIdentity)
{
    Core::ObjectHandle<SceneGraph> root(new SceneGraph(renderer.Get()));
    Core::ObjectHandle<TransformationGroup> layer(new TransformationGroup());
    root->AddChild(layer);
    layer->SetTransform(Translation(5.0f, 0.0f, 0.0f));
    root->UpdateAsCurrent(0.0f);
    // When nothing sets it, the scene graph's world stays identity, and the layer's world is just
    // its own translation.
    ExpectMatrixNear(Math::Matrix4x4(), root->GetWorldTransform());
    ExpectMatrixNear(Translation(5.0f, 0.0f, 0.0f), layer->GetWorldTransform());
}

TEST(NodeTest, FindByNameSearchesPreOrderGroupFirst)
{
    Core::ObjectHandle<NamedGroup> top(new NamedGroup("a"));
    Core::ObjectHandle<NamedGroup> first(new NamedGroup("b"));
    Core::ObjectHandle<NamedNode> deep(new NamedNode("x"));
    Core::ObjectHandle<NamedNode> shallow(new NamedNode("x"));
    Core::ObjectHandle<NamedNode> sameAsTop(new NamedNode("a"));
    // Tree: a -> [a, b -> [x], x]. The search checks a group before its children and goes depth
    // first, so "a" finds top, not the child named "a", and "x" finds the deep node before the
    // later shallow one.
    top->AddChild(sameAsTop);
    top->AddChild(first);
    first->AddChild(deep);
    top->AddChild(shallow);

    EXPECT_EQ(top->FindByName("a").Get(), top.Get());
    EXPECT_EQ(top->FindByName("x").Get(), deep.Get());
    EXPECT_EQ(top->FindByName("b").Get(), first.Get());
    // Names match case-sensitively.
    EXPECT_FALSE(top->FindByName("X"));
    EXPECT_FALSE(top->FindByName("missing"));
}

TEST(NodeTest, ChildrenAddedTwiceRemovedOnceAndNullIgnored)
{
    Core::ObjectHandle<Group> group(new Group());
    Core::ObjectHandle<NamedNode> child(new NamedNode());
    int updates = 0;
    // The callback lambda captures nothing, so it reaches the counter through a static pointer.
    static int* s_updates;
    s_updates = &updates;
    child->SetUpdateCallback([](const NodeHandle&, float) { ++*s_updates; });

    // Adding twice keeps both entries and counts two attaches, giving three references with the
    // test's own; the null child is dropped.
    group->AddChild(child);
    group->AddChild(child);
    group->AddChild(NodeHandle());
    EXPECT_EQ(group->GetChildCount(), 2u);
    EXPECT_EQ(child->attachCount, 2);
    EXPECT_EQ(child->GetReferenceCount(), 3);
    // Update runs the callback once per entry, so twice.
    group->Update(0.0f);
    EXPECT_EQ(updates, 2);

    // RemoveChild drops one entry, leaves the parent pointer set and counts no detach.
    group->RemoveChild(child);
    EXPECT_EQ(group->GetChildCount(), 1u);
    EXPECT_EQ(child->GetParent(), group.Get()); // the parent pointer stays
    EXPECT_EQ(child->detachCount, 0);
    group->RemoveChild(NodeHandle(new Node())); // not a child: ignored
    EXPECT_EQ(group->GetChildCount(), 1u);
}

TEST(NodeTest, DetachAllChildrenTellsEachChild)
{
    Core::ObjectHandle<Group> group(new Group());
    std::vector<Core::ObjectHandle<NamedNode>> children;
    for (int i = 0; i < 3; ++i)
    {
        children.emplace_back(new NamedNode());
        group->AddChild(children.back());
    }
    // DetachAllChildren empties the list, tells each child once and releases the group's
    // references, leaving each child held only by the vector.
    group->DetachAllChildren();
    EXPECT_EQ(group->GetChildCount(), 0u);
    for (const auto& child : children)
    {
        EXPECT_EQ(child->detachCount, 1);
        EXPECT_EQ(child->GetReferenceCount(), 1);
    }
}

TEST(NodeTest, FlagsSetAloneOrRecursively)
{
    struct Case
    {
        void (Node::*set)(bool, bool);
        bool (Node::*get)() const;
    };
    // Member pointers run the same checks for visibility and for bounding volume visibility.
    const Case cases[] = {{&Node::SetVisible, &Node::GetVisible},
                          {&Node::SetBoundingVolumeVisible, &Node::GetBoundingVolumeVisible}};
    for (const Case& c : cases)
    {
        Core::ObjectHandle<Group> top(new Group());
        Core::ObjectHandle<TransformationGroup> middle(new TransformationGroup());
        NodeHandle leaf(new Node());
        top->AddChild(middle);
        middle->AddChild(leaf);
        // The starting value is read from the leaf, so the checks hold whatever the default is.
        const bool initial = (leaf.Get()->*c.get)();

        ((*top).*c.set)(!initial, false);
        // With the second argument false, only top changed; middle and leaf keep the old value.
        EXPECT_EQ(((*top).*c.get)(), !initial);
        EXPECT_EQ(((*middle).*c.get)(), initial);
        EXPECT_EQ((leaf.Get()->*c.get)(), initial);

        ((*top).*c.set)(!initial, true);
        // With true the new value reaches every node below.
        EXPECT_EQ(((*middle).*c.get)(), !initial);
        EXPECT_EQ((leaf.Get()->*c.get)(), !initial);
    }
}

// Records each owner change and update step, and points a clone at its source so copying can be
// traced.
class CountingAttachment : public AttachedObject
{
public:
    CountingAttachment() = default;
    // Used by Create; remembers which attachment it was copied from.
    CountingAttachment(const CountingAttachment& other) : AttachedObject(other), cloneOf(&other) {}
    CountingAttachment* Create() override { return new CountingAttachment(*this); }
    std::size_t GetSize() const override { return sizeof(CountingAttachment); }
    void OnOwnerChanged(Node* owner) override { owners.push_back(owner); }
    void Update(float dt) override { steps.push_back(dt); }

    std::vector<Node*> owners;
    std::vector<float> steps;
    const CountingAttachment* cloneOf = nullptr;
};

TEST(NodeTest, AttachedObjectsAreNotifiedStepedAndCloned)
{
    Core::ObjectHandle<CountingAttachment> attachment(new CountingAttachment());
    Core::ObjectHandle<Group> parent(new Group());
    Core::ObjectHandle<Node> node(new Node());
    parent->AddChild(node);
    // Attaching the same object twice keeps one entry and one owner notification.
    node->Attach(attachment.Get());
    node->Attach(attachment.Get());
    ASSERT_EQ(node->GetAttachedCount(), 1u);
    EXPECT_EQ(attachment->owners, std::vector<Node*>{node.Get()});
    EXPECT_EQ(attachment->GetOwner(), node.Get());

    // Updating the parent steps the attachment once with the same dt.
    parent->Update(0.25f);
    EXPECT_EQ(attachment->steps, std::vector<float>{0.25f});

    {
        // A node copy clones its attachment through Create and makes the copy the clone's owner;
        // the original attachment is not notified.
        NodeHandle copy(node->Create());
        ASSERT_EQ(copy->GetAttachedCount(), 1u);
        auto* clone = dynamic_cast<CountingAttachment*>(copy->GetAttached(0));
        ASSERT_NE(clone, nullptr);
        EXPECT_NE(clone, attachment.Get());
        EXPECT_EQ(clone->cloneOf, attachment.Get());
        EXPECT_EQ(clone->GetOwner(), copy.Get());
    }
    EXPECT_EQ(attachment->owners.size(), 1u); // the copy's attachment was its own

    parent->DetachAllChildren();
    // Once the node is released, the attachment is told its owner is null and GetOwner returns
    // null.
    node = nullptr;
    EXPECT_EQ(attachment->owners.back(), nullptr);
    EXPECT_EQ(attachment->GetOwner(), nullptr);
}

TEST(NodeCopyTest, CopiedGroupOwnsCopiedChildrenButKeepsTheSourceParent)
{
    Core::ObjectHandle<Group> parent(new Group());
    Core::ObjectHandle<NamedGroup> source(new NamedGroup("source"));
    parent->AddChild(source);
    Core::ObjectHandle<NamedGroup> inner(new NamedGroup("inner"));
    source->AddChild(inner);
    inner->AddChild(NodeHandle(new NamedNode("leaf")));

    // The copy keeps the source's parent pointer, but the parent does not list it: it still has
    // one child.
    Core::ObjectHandle<Group> copy(source->Create());
    EXPECT_EQ(copy->GetParent(), parent.Get());
    EXPECT_EQ(parent->GetChildCount(), 1u);
    ASSERT_EQ(copy->GetChildCount(), 1u);
    // Children are copied deeply, each copy pointing at its copied parent.
    Node* copiedInner = copy->GetChild(0).Get();
    EXPECT_NE(copiedInner, inner.Get());
    EXPECT_EQ(copiedInner->GetParent(), copy.Get());
    EXPECT_EQ(copiedInner->GetName(), "inner");
    NodeHandle copiedLeaf = copy->FindByName("leaf");
    ASSERT_TRUE(copiedLeaf);
    EXPECT_EQ(copiedLeaf->GetParent(), copiedInner);
    EXPECT_EQ(copy->GetName(), "source");
}

TEST(NodeCopyTest, CopiedNodeClonesTheDebugMeshWithoutDrawingNumbers)
{
    Core::ObjectHandle<Node> node(new Node());
    node->GetBoundingVolume().SetBox(Box({1, 2, 3}, {4, 5, 6}));
    // Seeding before and after shows that Create draws no random numbers: the next value matches
    // the first value after the same seed.
    Math::SeedRandomGenerator(77);
    NodeHandle copy(node->Create());
    const int next = Math::NextRandomValue();
    Math::SeedRandomGenerator(77);
    EXPECT_EQ(next, Math::NextRandomValue());

    const Mesh& original = *node->GetBoundingVolume().GetDebugMesh();
    const Mesh& cloned = *copy->GetBoundingVolume().GetDebugMesh();
    // The copy's debug mesh is a separate object with equal vertices and colours.
    EXPECT_NE(&original, &cloned);
    EXPECT_EQ(original.vertices, cloned.vertices);
    EXPECT_EQ(original.colors, cloned.colors);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(copy->GetBoundingVolume().localBox.corners[i], node->GetBoundingVolume().localBox.corners[i]);
}

TEST(NodeCopyTest, TransformationGroupCopyGetsItsOwnDefaultEffect)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<TransformationGroup> source(new TransformationGroup());
    source->SetTransform(Translation(3.0f, 4.0f, 5.0f));
    Core::ObjectHandle<TransformationGroup> copy(source->Create());
    ExpectMatrixNear(Translation(3.0f, 4.0f, 5.0f), *copy->GetTransformMatrix());
    ExpectMatrixNear(Math::Matrix4x4(), copy->GetFurtherMatrix(0));
    ExpectMatrixNear(Math::Matrix4x4(), copy->GetFurtherMatrix(1));
    ASSERT_TRUE(copy->GetEffect());
    // The copy builds its own effect rather than sharing the source's, with the same technique
    // count.
    EXPECT_NE(copy->GetEffect().Get(), source->GetEffect().Get());
    EXPECT_EQ(copy->GetEffect()->GetTechniqueCount(), source->GetEffect()->GetTechniqueCount());
}

TEST(NodeCopyTest, SceneGraphCopyBecomesCurrentAndDestroyedOneIsForgotten)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<SceneGraph> root(new SceneGraph(renderer.Get()));
    // Constructing a scene graph makes it current.
    EXPECT_EQ(GetCurrentSceneGraph(), root.Get());
    root->AddChild(NodeHandle(new Group()));
    root->SetViewportsCount(2);
    {
        // A copy becomes current too, keeps the viewport count and renderer, and reparents its
        // copied children to itself.
        Core::ObjectHandle<SceneGraph> copy(root->Create());
        EXPECT_EQ(GetCurrentSceneGraph(), copy.Get());
        EXPECT_EQ(copy->GetViewportsCount(), 2);
        EXPECT_EQ(copy->GetRenderer(), renderer.Get());
        EXPECT_EQ(copy->GetChild(0)->GetParent(), copy.Get());
    }
    // Destroying the current copy leaves no current scene graph instead of going back to the root.
    EXPECT_EQ(GetCurrentSceneGraph(), nullptr);
    root->UpdateAsCurrent(0.0f);
    EXPECT_EQ(GetCurrentSceneGraph(), root.Get());
    // Releasing the root while it is current clears the current pointer in the same way.
    root = nullptr;
    EXPECT_EQ(GetCurrentSceneGraph(), nullptr);
}

TEST(NodeTest, FreshNodeDebugMeshIsAColouredCube)
{
    // The colour is the next three random values each divided by 32767; reseeding to the same
    // value makes the node draw those same three.
    Math::SeedRandomGenerator(1234);
    const float r = Math::NextRandomValue() / 32767.0f;
    const float g = Math::NextRandomValue() / 32767.0f;
    const float b = Math::NextRandomValue() / 32767.0f;
    Math::SeedRandomGenerator(1234);
    Core::ObjectHandle<Node> node(new Node());

    const Mesh& mesh = *node->GetBoundingVolume().GetDebugMesh();
    ASSERT_EQ(mesh.batches.size(), 1u);
    EXPECT_EQ(mesh.batches[0], (MeshBatch{0, 35, -1, 1}));
    // Twelve triangles over the 8 box corners.
    const std::vector<std::uint32_t> expectedIndices = {0, 1, 5, 0, 5, 4, 3, 2, 1, 3, 1, 0, 3, 6, 2, 3, 7, 6,
                                                        5, 6, 4, 4, 6, 7, 0, 7, 3, 0, 4, 7, 2, 6, 1, 6, 5, 1};
    EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin(), mesh.indices.end()), expectedIndices);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    ASSERT_EQ(mesh.colors.size(), 8u);
    for (const Color& color : mesh.colors)
        EXPECT_EQ(color, Color(r, g, b, 0.5f));
    for (const auto& vertex : mesh.vertices)
        EXPECT_EQ(vertex, Math::Vector3D(0, 0, 0)); // until the mesh is updated

    // The default box is a cube of half-size 5 around the origin.
    const Math::Vector3D corners[8] = {{5, 5, 5},   {-5, 5, 5},   {-5, 5, -5},   {5, 5, -5},
                                       {5, -5, 5}, {-5, -5, 5}, {-5, -5, -5}, {5, -5, -5}};
    node->SetBoundingVolumeVisible(true, false);
    // Drawing with the bounding volume visible fills the debug mesh's vertices from the box
    // corners.
    node->Draw();
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(node->GetBoundingVolume().localBox.corners[i], corners[i]);
        EXPECT_EQ(node->GetBoundingVolume().currentBox.corners[i], corners[i]);
        EXPECT_EQ(mesh.vertices[i], corners[i]);
    }
}

TEST(NodeTest, NodeTypesAndLeaves)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    // Node 0, camera 1, group 3, transformation group 4 and scene graph 5; only the group kinds
    // are not leaves.
    const struct
    {
        NodeHandle node;
        std::int32_t type;
        bool leaf;
    } cases[] = {{NodeHandle(new Node()), 0, true},
                 {NodeHandle(new Camera(45.0f, 0.1f, 100.0f)), 1, true},
                 {NodeHandle(new Group()), 3, false},
                 {NodeHandle(new TransformationGroup()), 4, false},
                 {NodeHandle(new SceneGraph(renderer.Get())), 5, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.node->GetNodeType(), c.type);
        EXPECT_EQ(c.node->IsLeaf(), c.leaf);
    }
}

} // namespace
