/*
 * Holds parallel vertex attribute lists, indices, index-range batches and owned sub-objects.
 * Drawing goes one of two ways: BindArrays, DrawBatch and UnbindArrays hand the renderer pointers
 * into the lists, while BindBuffers, DrawBatchFromBuffers and UnbindBuffers use the buffer
 * objects. The alternate vertex and normal lists, when non-empty, are bound in place of the main
 * ones.
 */
#include "scene/Engine_Mesh.h"

#include "renderer/Renderer_IRenderer.h"

namespace Engine
{

Mesh::Mesh(const Mesh& other)
    : Core::Object(other), boundingBox(other.boundingBox), value(other.value), batches(other.batches),
      vertices(other.vertices), alternateVertices(other.alternateVertices), normals(other.normals),
      alternateNormals(other.alternateNormals), colors(other.colors), secondaryColors(other.secondaryColors),
      texCoords(other.texCoords), indices(other.indices), vertexBuffer(other.vertexBuffer),
      indexBuffer(other.indexBuffer), primitiveType(other.primitiveType)
{
    objects.reserve(other.objects.size());
    // Each sub-object is cloned through Create and null entries are dropped, so positions in the
    // copy can shift.
    for (const auto& object : other.objects)
        if (object)
            objects.push_back(Core::ObjectHandle<Core::Object>(object->Create()));
}

Mesh* Mesh::Create()
{
    return CORE_NEW Mesh(*this);
}

void Mesh::Clear()
{
    // Buffers, bounding box and primitive type are kept.
    batches.clear();
    vertices.clear();
    alternateVertices.clear();
    normals.clear();
    alternateNormals.clear();
    colors.clear();
    secondaryColors.clear();
    texCoords.clear();
    indices.clear();
    objects.clear();
}

const MeshBatch* Mesh::GetBatch(std::size_t index) const
{
    return index < batches.size() ? &batches[index] : nullptr;
}

namespace
{
const float* Floats(const MeshList<Math::Vector3D>& list)
{
    // Callers must check that the list is non-empty; the pointer starts at the first vertex's x.
    return &list.front().x;
}
} // namespace

void Mesh::BindArrays(Renderer::IRenderer& renderer) const
{
    // With both vertex lists empty no call is made and the renderer keeps its previous vertex
    // array, and likewise for the index array, whereas normals, colours and texture coordinates
    // are set to null when empty.
    if (!alternateVertices.empty())
        renderer.SetVertexArray(Floats(alternateVertices));
    else if (!vertices.empty())
        renderer.SetVertexArray(Floats(vertices));
    if (!indices.empty())
        renderer.SetIndexArray32(indices.data());
    if (!alternateNormals.empty())
        renderer.SetNormalArray(Floats(alternateNormals));
    else if (!normals.empty())
        renderer.SetNormalArray(Floats(normals));
    else
        renderer.SetNormalArray(nullptr);
    renderer.SetColorArray(colors.empty() ? nullptr : &colors.front().r);
    renderer.SetSecondaryColorArray(secondaryColors.empty() ? nullptr : &secondaryColors.front().r);
    renderer.SetTexCoordArray(0, texCoords.empty() ? nullptr : &texCoords.front().u);
    renderer.SetPrimitiveType(primitiveType);
}

void Mesh::UnbindArrays(Renderer::IRenderer& renderer) const
{
    renderer.SetVertexArray(nullptr);
    renderer.SetIndexArray32(nullptr);
    renderer.SetNormalArray(nullptr);
    renderer.SetColorArray(nullptr);
    renderer.SetSecondaryColorArray(nullptr);
    renderer.SetTexCoordArray(0, nullptr);
}

void Mesh::DrawBatch(Renderer::IRenderer& renderer, std::size_t batchIndex) const
{
    // An index past the batches draws nothing.
    if (const MeshBatch* batch = GetBatch(batchIndex))
        renderer.DrawRange(batch->firstIndex, batch->lastIndex);
}

void Mesh::BindBuffers(Renderer::IRenderer& renderer) const
{
    renderer.SetStreamBuffer(0, vertexBuffer);
    renderer.SetIndexBuffer(indexBuffer);
}

void Mesh::UnbindBuffers(Renderer::IRenderer& renderer) const
{
    renderer.SetStreamBuffer(0, Renderer::BufferObjectHandle());
    renderer.SetIndexBuffer(Renderer::BufferObjectHandle());
}

void Mesh::DrawBatchFromBuffers(Renderer::IRenderer& renderer, std::size_t batchIndex) const
{
    if (const MeshBatch* batch = GetBatch(batchIndex))
        renderer.DrawIndexBuffer(4, batch->firstIndex, batch->lastIndex);
}

void Mesh::SetVertex(std::size_t index, float x, float y, float z)
{
    // Out-of-range indices are ignored, so an eight-corner update on an empty mesh does nothing.
    if (index < vertices.size())
        vertices[index].Set(x, y, z);
}

void Mesh::SetVertexColor(std::size_t index, float r, float g, float b, float a)
{
    if (index < colors.size())
        colors[index] = Color(r, g, b, a);
}

} // namespace Engine
