/*
 * Pins the byte layout Save writes for nodes and transformation groups. It checks that a written
 * tree reads back with its records, its shared child and its parent links, and that each node kind
 * reads back as the class it names. Malformed streams must fail the read. The helpers save a
 * single record, write and re-read an object through memory files, and decode little-endian 32-bit
 * integers and floats at a byte offset.
 */
#include "SceneTestSupport.h"

#include "core/Core_File.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_SceneGraph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

// A 4x4 matrix of 32-bit floats: 16 * 4 = 64 bytes.
constexpr std::size_t kMatrixBytes = 64;

// Only the object's own record as Save writes it, without the class-name header WriteObject puts
// in front.
std::vector<std::uint8_t> SaveRecord(Core::Object& object)
{
    Core::MemoryFile file;
    object.Save(file);
    return file.GetBuffer().bytes;
}

// Writes with WriteObject, reads back with ReadHandle, and expects the whole stream consumed with
// no failure.
template <class T> Core::ObjectHandle<T> ReadBack(Core::Object* object)
{
    Core::MemoryFile out;
    out.WriteObject(object);
    Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
    Core::ObjectHandle<T> result;
    Core::ReadHandle(in, result);
    EXPECT_FALSE(in.HasFailed());
    EXPECT_EQ(in.GetBytesLeft(), 0u);
    return result;
}

std::uint32_t Read32At(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // Little-endian, so the byte at the offset is the lowest. The top byte is widened to uint32
    // before its shift, so a value of 128 or more cannot overflow a promoted int.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    // memcpy moves the bits into a float without breaking aliasing rules.
    std::uint32_t raw = Read32At(bytes, at);
    float value;
    std::memcpy(&value, &raw, 4);
    return value;
}

TEST(NodeSaveTest, NodeRecordLayout)
{
    Core::ObjectHandle<Named<Node>> node(new Named<Node>("hero"));
    Core::ObjectHandle<Group> parent(new Group());
    parent->AddChild(node); // never written
    node->SetWorldTransform(Translation(7.0f, 8.0f, 9.0f));
    node->SetVisible(false, false);
    node->SetOverlay(true);

    const auto bytes = SaveRecord(*node);
    // 64 matrix bytes, 1 parent byte, 5 flag bytes, a 4-byte name length and the 4 name
    // characters: 78 in all.
    ASSERT_EQ(bytes.size(), kMatrixBytes + 1 + 5 + 4 + 4);
    // Offsets 48 and 56 are matrix elements 12 and 14 (12 * 4, 14 * 4), where the translation's x
    // and z are stored.
    EXPECT_EQ(FloatAt(bytes, 48), 7.0f);
    EXPECT_EQ(FloatAt(bytes, 56), 9.0f);
    EXPECT_EQ(bytes[64], 0); // null parent reference
    // reserved, merge bounds, show bounding volume, visible, overlay
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 65, bytes.begin() + 70),
              (std::vector<std::uint8_t>{1, 1, 0, 0, 1}));
    // Name length 4, then the four characters with no terminator, up to the end of the record.
    EXPECT_EQ(Read32At(bytes, 70), 4u);
    EXPECT_EQ(std::string(bytes.begin() + 74, bytes.end()), "hero");
}

TEST(NodeSaveTest, TransformationGroupRecordLayout)
{
    Core::ObjectHandle<TransformationGroup> group(new TransformationGroup());
    group->AddChild(NodeHandle(new Node()));
    group->AddChild(NodeHandle(new Node()));
    group->SetTransform(Translation(1.0f, 2.0f, 3.0f));
    const auto bytes = SaveRecord(*group);

    // A nameless node record: 64 + 1 + 5 + 4 = 74 bytes, the name length being zero.
    const std::size_t nodeRecord = kMatrixBytes + 1 + 5 + 4;
    // Each child reference is a marker byte, the class name's length and characters, and a 4-byte
    // id: 1 + 4 + 12 + 4 = 21 bytes.
    const std::size_t childReference = 1 + 4 + std::strlen("Engine::Node") + 4;
    // The group's record, a 4-byte child count, two child references each followed by the child's
    // record, then three matrices: 74 + 4 + 2 * (21 + 74) + 192 = 460 bytes.
    ASSERT_EQ(bytes.size(), nodeRecord + 4 + 2 * (childReference + nodeRecord) + 3 * kMatrixBytes);
    EXPECT_EQ(Read32At(bytes, nodeRecord), 2u);
    // The first child reference opens with the marker byte 1.
    EXPECT_EQ(bytes[nodeRecord + 4], 1);
    // The three matrices close the record, the transform first.
    const std::size_t matrices = bytes.size() - 3 * kMatrixBytes;
    EXPECT_EQ(FloatAt(bytes, matrices + 48), 1.0f);
    EXPECT_EQ(FloatAt(bytes, matrices + 56), 3.0f);
    EXPECT_EQ(FloatAt(bytes, matrices + kMatrixBytes), 1.0f); // identity further matrices
    EXPECT_EQ(FloatAt(bytes, matrices + kMatrixBytes + 48), 0.0f);
}

TEST(NodeSaveTest, TreeRoundTripRestoresRecordsAndParents)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    Core::ObjectHandle<Named<TransformationGroup>> layer(new Named<TransformationGroup>("layer"));
    Core::ObjectHandle<Named<Group>> object(new Named<Group>("object"));
    Core::ObjectHandle<Named<Node>> leaf(new Named<Node>("leaf"));
    layer->AddChild(object);
    object->AddChild(leaf);
    object->AddChild(leaf); // the second entry is a back reference to the same node
    layer->SetTransform(Translation(-4.0f, 6.0f, 0.0f));
    leaf->SetOverlay(true);
    leaf->SetMergeBounds(false);
    leaf->SetBoundingVolumeVisible(true, false);
    object->SetWorldTransform(Translation(0.0f, 0.0f, 2.0f));

    // Only the tree below the layer is written, so the loaded layer has no parent.
    auto loaded = ReadBack<TransformationGroup>(layer.Get());
    ASSERT_TRUE(loaded);
    const Node& loadedNode = *loaded;
    EXPECT_EQ(typeid(loadedNode), typeid(TransformationGroup));
    EXPECT_EQ(loaded->GetName(), "layer");
    EXPECT_EQ(loaded->GetParent(), nullptr);
    ExpectMatrixNear(Translation(-4.0f, 6.0f, 0.0f), *loaded->GetTransformMatrix());
    ASSERT_EQ(loaded->GetChildCount(), 1u);
    auto* loadedObject = dynamic_cast<Group*>(loaded->GetChild(0).Get());
    ASSERT_NE(loadedObject, nullptr);
    EXPECT_EQ(loadedObject->GetParent(), loaded.Get());
    ExpectMatrixNear(Translation(0.0f, 0.0f, 2.0f), loadedObject->GetWorldTransform());
    ASSERT_EQ(loadedObject->GetChildCount(), 2u);
    // Both entries resolve to one loaded node, so the sharing survives the round trip.
    EXPECT_EQ(loadedObject->GetChild(0).Get(), loadedObject->GetChild(1).Get());
    Node* loadedLeaf = loadedObject->GetChild(0).Get();
    EXPECT_EQ(loadedLeaf->GetParent(), loadedObject);
    EXPECT_EQ(loadedLeaf->GetName(), "leaf");
    EXPECT_TRUE(loadedLeaf->IsOverlay());
    EXPECT_FALSE(loadedLeaf->GetMergeBounds());
    EXPECT_TRUE(loadedLeaf->GetBoundingVolumeVisible());
    EXPECT_TRUE(loadedLeaf->GetVisible());
    // The reserved flag was never set, yet reads back true, matching the 1 the layout test saw
    // written.
    EXPECT_TRUE(loadedLeaf->GetReservedFlag());
}

TEST(NodeSaveTest, EachKindAnswersItsClassNameAndReadsBackAsIt)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    struct Case
    {
        Core::ObjectHandle<Node> node;
        const char* className;
        const std::type_info& readBackAs;
    };
    // A camera saves as a plain node and a scene graph as a plain group, so each reads back as
    // that base class.
    const Case cases[] = {
        {Core::ObjectHandle<Node>(new Node()), "Engine::Node", typeid(Node)},
        {Core::ObjectHandle<Node>(new Group()), "Engine::Group", typeid(Group)},
        {Core::ObjectHandle<Node>(new TransformationGroup()), "Engine::TransformationGroup",
         typeid(TransformationGroup)},
        {Core::ObjectHandle<Node>(new Camera(60.0f, 0.1f, 10000.0f)), "Engine::Node", typeid(Node)},
        {Core::ObjectHandle<Node>(new SceneGraph(renderer.Get())), "Engine::Group", typeid(Group)},
    };
    for (const Case& c : cases)
    {
        const Node& node = *c.node;
        SCOPED_TRACE(typeid(node).name());
        EXPECT_STREQ(c.node->GetClassName(), c.className);
        auto loaded = ReadBack<Node>(c.node.Get());
        ASSERT_TRUE(loaded);
        const Node& loadedNode = *loaded;
        EXPECT_EQ(typeid(loadedNode), c.readBackAs);
    }
}

// Each input must fail the read without a crash or a leak.
TEST(NodeSaveTest, MalformedRecordsFailTheRead)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    // Writes what WriteObject puts before a record: marker byte 1, class name and an id that a
    // later header can reuse.
    auto objectHeader = [](Core::MemoryFile& file, const char* className, std::uint32_t id) {
        file.Write8(1);
        file << Core::String(className);
        file.Write32(id);
    };
    // Only the matrix; each input then writes its own parent byte.
    auto nodeRecordUpToParent = [](Core::MemoryFile& file) {
        Math::WriteMatrix4x4(file, Math::Matrix4x4());
    };
    // The five flag bytes and a zero name length.
    auto nodeRecordAfterParent = [](Core::MemoryFile& file) {
        for (int i = 0; i < 5; ++i)
            file.Write8(1);
        Core::WriteInt32(file, 0);
    };

    std::vector<std::pair<std::string, Core::MemoryFile*>> inputs;
    Core::MemoryFile parentNotNull, childIsItself, childIsAncestor, hugeCount, negativeCount, truncated;

    // Node 2 is written where node 1's parent byte belongs, giving a non-null parent reference.
    objectHeader(parentNotNull, "Engine::Node", 1);
    nodeRecordUpToParent(parentNotNull);
    objectHeader(parentNotNull, "Engine::Node", 2);
    nodeRecordUpToParent(parentNotNull);
    parentNotNull.Write8(0);
    nodeRecordAfterParent(parentNotNull);
    nodeRecordAfterParent(parentNotNull);
    inputs.emplace_back("parent reference", &parentNotNull);

    // Group 1 lists one child whose header reuses id 1, so the group names itself as its child.
    objectHeader(childIsItself, "Engine::Group", 1);
    nodeRecordUpToParent(childIsItself);
    childIsItself.Write8(0);
    nodeRecordAfterParent(childIsItself);
    Core::WriteInt32(childIsItself, 1);
    objectHeader(childIsItself, "Engine::Group", 1);
    inputs.emplace_back("group holding itself", &childIsItself);

    // Group 1 holds transformation group 2, which names group 1 as its child: a cycle through an
    // ancestor.
    objectHeader(childIsAncestor, "Engine::Group", 1);
    nodeRecordUpToParent(childIsAncestor);
    childIsAncestor.Write8(0);
    nodeRecordAfterParent(childIsAncestor);
    Core::WriteInt32(childIsAncestor, 1);
    objectHeader(childIsAncestor, "Engine::TransformationGroup", 2);
    nodeRecordUpToParent(childIsAncestor);
    childIsAncestor.Write8(0);
    nodeRecordAfterParent(childIsAncestor);
    Core::WriteInt32(childIsAncestor, 1);
    objectHeader(childIsAncestor, "Engine::Group", 1);
    inputs.emplace_back("group holding its ancestor", &childIsAncestor);

    // A child count far beyond the bytes that follow, and a negative one.
    for (std::int32_t count : {1000000, -1})
    {
        Core::MemoryFile& file = count > 0 ? hugeCount : negativeCount;
        objectHeader(file, "Engine::Group", 1);
        nodeRecordUpToParent(file);
        file.Write8(0);
        nodeRecordAfterParent(file);
        Core::WriteInt32(file, count);
        inputs.emplace_back("child count " + std::to_string(count), &file);
    }

    // A transformation group with no children and only one of its three matrices.
    objectHeader(truncated, "Engine::TransformationGroup", 1);
    nodeRecordUpToParent(truncated);
    truncated.Write8(0);
    nodeRecordAfterParent(truncated);
    Core::WriteInt32(truncated, 0);
    Math::WriteMatrix4x4(truncated, Math::Matrix4x4());
    inputs.emplace_back("missing matrices", &truncated);

    for (auto& [what, written] : inputs)
    {
        SCOPED_TRACE(what);
        // Each read gets a fresh reader over the bytes written above.
        Core::MemoryFile file(written->GetBuffer().GetData(), written->GetBuffer().GetSize());
        Core::ObjectHandle<Node> node;
        Core::ReadHandle(file, node);
        EXPECT_TRUE(file.HasFailed());
    }
}

} // namespace
