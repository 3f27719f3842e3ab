/*
 * Tests a mesh's lists, batches and buffers against a recording renderer. It covers what Clear
 * keeps, what a copy shares, how BindArrays picks alternate or base lists and switches empty ones
 * off, and how batches are drawn from arrays or from buffers. It also checks that vertex and
 * colour setters ignore indices out of range. FullMesh builds the shared six-vertex, two-batch
 * mesh holding two fake buffers that the tests start from.
 */
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_Mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Engine;

// A buffer that does nothing, so meshes can hold vertex and index buffers without a real device;
// it reports 32-bit indices and no data address.
class FakeBuffer : public Renderer::IBufferObject
{
public:
    std::size_t GetSize() const override { return sizeof(FakeBuffer); }
    void Bind() override {}
    void Unbind() override {}
    bool HasIndices32() override { return true; }
    const void* GetDataAddress() override { return nullptr; }
};

// Six vertices along x with matching colours, texture coordinates and indices 0 to 5, split into
// batches 0-2 and 3-5. It also holds one attached object, both buffers, primitive type 5 and the
// value (1, 2, 3, 4).
Core::ObjectHandle<Mesh> FullMesh()
{
    Core::ObjectHandle<Mesh> mesh(new Mesh());
    mesh->AddBatch(MeshBatch{0, 2, -1, 0});
    mesh->AddBatch(MeshBatch{3, 5, -1, 1});
    for (int i = 0; i < 6; ++i)
    {
        mesh->AddVertex(Math::Vector3D(float(i), 0.0f, 0.0f));
        mesh->AddColor(Color(0.1f * i, 0.0f, 0.0f, 1.0f));
        mesh->AddTexCoord(0.0f, 0.1f * i);
        mesh->AddIndex(static_cast<std::uint32_t>(i));
    }
    mesh->AddObject(Core::ObjectHandle<Core::Object>(new Core::Object()));
    mesh->SetVertexBuffer(Renderer::BufferObjectHandle(new FakeBuffer()));
    mesh->SetIndexBuffer(Renderer::BufferObjectHandle(new FakeBuffer()));
    mesh->SetPrimitiveType(5);
    mesh->value = Math::Vector4D(1, 2, 3, 4);
    return mesh;
}

TEST(MeshTest, FreshMeshDrawsTrianglesAndHasNoBatch)
{
    Mesh mesh;
    // A fresh mesh uses primitive type 4 and returns null for a batch number that does not exist.
    EXPECT_EQ(mesh.GetPrimitiveType(), 4);
    EXPECT_EQ(mesh.GetBatchCount(), 0u);
    EXPECT_EQ(mesh.GetBatch(0), nullptr);
}

TEST(MeshTest, ClearEmptiesTheListsAndKeepsTheRest)
{
    auto mesh = FullMesh();
    mesh->normals.push_back({0, 0, 1});
    mesh->alternateVertices.push_back({1, 1, 1});
    mesh->secondaryColors.push_back(Color());
    Core::ObjectHandle<Core::Object> object = mesh->objects[0];
    const auto vertexBuffer = mesh->GetVertexBuffer();
    // Clear empties every list, the objects included, but keeps both buffers, the primitive type
    // and the value.
    mesh->Clear();
    EXPECT_TRUE(mesh->batches.empty() && mesh->vertices.empty() && mesh->alternateVertices.empty() &&
                mesh->normals.empty() && mesh->alternateNormals.empty() && mesh->colors.empty() &&
                mesh->secondaryColors.empty() && mesh->texCoords.empty() && mesh->indices.empty() &&
                mesh->objects.empty());
    // The test's handle is now the object's only reference, so Clear released the mesh's hold on
    // it.
    EXPECT_EQ(object->GetReferenceCount(), 1);
    EXPECT_EQ(mesh->GetVertexBuffer(), vertexBuffer);
    EXPECT_TRUE(mesh->GetIndexBuffer());
    EXPECT_EQ(mesh->GetPrimitiveType(), 5);
    EXPECT_EQ(mesh->value.w, 4.0f);
}

TEST(MeshTest, CopyClonesObjectsAndSharesBuffers)
{
    auto mesh = FullMesh();
    Core::ObjectHandle<Mesh> copy(mesh->Create());
    ASSERT_EQ(copy->objects.size(), 1u);
    // The attached object is cloned, while both buffers are the same objects, now held by both
    // meshes: a count of 2.
    EXPECT_NE(copy->objects[0].Get(), mesh->objects[0].Get());
    EXPECT_EQ(copy->GetVertexBuffer().Get(), mesh->GetVertexBuffer().Get());
    EXPECT_EQ(copy->GetIndexBuffer().Get(), mesh->GetIndexBuffer().Get());
    EXPECT_EQ(mesh->GetVertexBuffer()->GetReferenceCount(), 2);
    EXPECT_EQ(copy->vertices, mesh->vertices);
    EXPECT_EQ(copy->texCoords, mesh->texCoords);
    EXPECT_EQ(copy->batches, mesh->batches);
    EXPECT_EQ(copy->GetPrimitiveType(), 5);
    // Equal lists, held in separate storage.
    EXPECT_NE(copy->vertices.data(), mesh->vertices.data());
}

TEST(MeshTest, BindArraysPrefersAlternateListsAndSwitchesEmptyOnesOff)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    auto mesh = FullMesh();
    mesh->alternateVertices.assign(6, Math::Vector3D(9, 9, 9));
    mesh->normals.assign(6, Math::Vector3D(0, 0, 1));
    mesh->alternateNormals.assign(6, Math::Vector3D(0, 1, 0));
    mesh->secondaryColors.assign(6, Color(0.5f, 0.5f, 0.5f, 1.0f));
    // Alternate vertices and normals take priority over the base lists when they are filled.
    // Colours, secondary colours, texture coordinates and 32-bit indices come from their single
    // lists, and the mesh's primitive type is set.
    mesh->BindArrays(*renderer);
    EXPECT_EQ(renderer->GetVertexArray(), &mesh->alternateVertices[0].x);
    EXPECT_EQ(renderer->GetNormalArray(), &mesh->alternateNormals[0].x);
    EXPECT_EQ(renderer->GetColorArray(), &mesh->colors[0].r);
    EXPECT_EQ(renderer->GetSecondaryColorArray(), &mesh->secondaryColors[0].r);
    EXPECT_EQ(renderer->GetTexCoordArray(0), &mesh->texCoords[0].u);
    EXPECT_EQ(renderer->GetIndexArray32(), mesh->indices.data());
    EXPECT_EQ(renderer->GetPrimitiveType(), 5);

    // Emptied lists: base lists take over, lists with nothing switch off, and without any
    // vertex or index the arrays set before are left alone.
    const float* earlierVertices = renderer->GetVertexArray();
    // With the alternates cleared, the next bind falls back to the base vertices and normals.
    mesh->alternateVertices.clear();
    mesh->alternateNormals.clear();
    mesh->BindArrays(*renderer);
    EXPECT_EQ(renderer->GetVertexArray(), &mesh->vertices[0].x);
    EXPECT_EQ(renderer->GetNormalArray(), &mesh->normals[0].x);

    Mesh empty;
    // A vertex array is set beforehand so the empty mesh can be seen to leave it in place.
    renderer->SetVertexArray(earlierVertices);
    renderer->ClearLog();
    // An empty mesh sets no vertex or index array. It still switches the normal, colour, secondary
    // colour and texture coordinate arrays off with null, and resets the primitive type to 4.
    empty.BindArrays(*renderer);
    EXPECT_EQ(renderer->CountCalls("SetVertexArray"), 0u);
    EXPECT_EQ(renderer->CountCalls("SetIndexArray32"), 0u);
    EXPECT_EQ(renderer->GetVertexArray(), earlierVertices);
    for (const char* name : {"SetNormalArray", "SetColorArray", "SetSecondaryColorArray", "SetTexCoordArray"})
    {
        const auto* call = renderer->FindLastCall(name);
        ASSERT_NE(call, nullptr) << name;
        EXPECT_EQ(call->object, nullptr) << name;
    }
    EXPECT_EQ(renderer->GetPrimitiveType(), 4);
}

TEST(MeshTest, DrawBatchDrawsFirstToLastAndUnbindSwitchesEverythingOff)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    auto mesh = FullMesh();
    mesh->BindArrays(*renderer);
    renderer->ClearLog();
    // Batch 1 draws its range 3 to 5 once; a batch number past the end adds no DrawRange call.
    mesh->DrawBatch(*renderer, 1);
    mesh->DrawBatch(*renderer, 7); // no such batch
    ASSERT_EQ(renderer->CountCalls("DrawRange"), 1u);
    EXPECT_EQ(renderer->FindCall("DrawRange")->values, (std::vector<double>{3, 5}));

    // From buffers, batch 0 logs DrawIndexBuffer with 4, 0, 2, the last two being the batch's
    // range 0 to 2.
    mesh->DrawBatchFromBuffers(*renderer, 0);
    EXPECT_EQ(renderer->FindCall("DrawIndexBuffer")->values, (std::vector<double>{4, 0, 2}));

    // UnbindArrays resets every array to null, the 32-bit index array included.
    mesh->UnbindArrays(*renderer);
    EXPECT_EQ(renderer->GetVertexArray(), nullptr);
    EXPECT_EQ(renderer->GetIndexArray32(), nullptr);
    EXPECT_EQ(renderer->GetNormalArray(), nullptr);
    EXPECT_EQ(renderer->GetColorArray(), nullptr);
    EXPECT_EQ(renderer->GetSecondaryColorArray(), nullptr);
    EXPECT_EQ(renderer->GetTexCoordArray(0), nullptr);
}

TEST(MeshTest, BuffersBindAndUnbindOnStreamZero)
{
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    auto mesh = FullMesh();
    // The vertex buffer goes to stream 0 and the index buffer to the index slot; unbinding empties
    // both.
    mesh->BindBuffers(*renderer);
    EXPECT_EQ(renderer->GetStreamBuffer(0), mesh->GetVertexBuffer());
    EXPECT_EQ(renderer->GetIndexBuffer(), mesh->GetIndexBuffer());
    mesh->UnbindBuffers(*renderer);
    EXPECT_FALSE(renderer->GetStreamBuffer(0));
    EXPECT_FALSE(renderer->GetIndexBuffer());
}

TEST(MeshTest, SetVertexAndColorIgnoreIndicesOutOfRange)
{
    auto mesh = FullMesh();
    // Indices 2 and 5 are in range and change; 6 and 99 are past the six vertices and are skipped
    // without growing the lists.
    mesh->SetVertex(2, 7, 8, 9);
    mesh->SetVertex(6, 1, 1, 1);
    mesh->SetVertexColor(5, 0.25f, 0.5f, 0.75f, 1.0f);
    mesh->SetVertexColor(99, 0, 0, 0, 0);
    EXPECT_EQ(mesh->vertices[2], Math::Vector3D(7, 8, 9));
    EXPECT_EQ(mesh->vertices.size(), 6u);
    EXPECT_EQ(mesh->colors[5], Color(0.25f, 0.5f, 0.75f, 1.0f));
}

} // namespace
