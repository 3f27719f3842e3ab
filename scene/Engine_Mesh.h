#pragma once
// Geometry in client-side lists split into batches (index ranges drawn one at a time).

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"
#include "math/Math_BoundingBox.h"
#include "math/Math_Color.h"
#include "math/Math_Vector3D.h"
#include "math/Math_Vector4D.h"
#include "renderer/Renderer_IBufferObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Renderer
{
class IRenderer;
}

namespace Engine
{

struct MeshBatch
{
    std::int32_t firstIndex = 0;
    std::int32_t lastIndex = 0; // included
    std::int32_t reserved = -1;
    std::uint8_t transparent = 0;

    bool operator==(const MeshBatch&) const = default;
};

struct TexCoord
{
    float u = 0.0f;
    float v = 0.0f;

    bool operator==(const TexCoord&) const = default;
};

template <class T> using MeshList = std::vector<T, Core::PoolStdAllocator<T>>;

class Mesh : public Core::Object
{
public:
    Mesh() = default;
    // Lists and values copied; objects cloned; buffer objects shared.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh&) = delete;

    Mesh* Create() override;
    std::size_t GetSize() const override { return sizeof(Mesh); }

    void AddBatch(const MeshBatch& batch) { batches.push_back(batch); }
    void AddVertex(const Math::Vector3D& vertex) { vertices.push_back(vertex); }
    void AddColor(const Color& color) { colors.push_back(color); }
    void AddTexCoord(float u, float v) { texCoords.push_back(TexCoord{u, v}); }
    void AddIndex(std::uint32_t index) { indices.push_back(index); }
    void AddObject(const Core::ObjectHandle<Core::Object>& object) { objects.push_back(object); }

    void ReserveVertices(std::size_t count) { vertices.reserve(count); }
    void ReserveTexCoords(std::size_t count) { texCoords.reserve(count); }

    // Empties every list; the box, the four-float value, the buffers and the primitive type stay.
    void Clear();

    // Null for an index beyond the batches.
    const MeshBatch* GetBatch(std::size_t index) const;
    std::size_t GetBatchCount() const { return batches.size(); }

    // Hands the lists to the renderer: alternate lists win, empty ones are switched off.
    void BindArrays(Renderer::IRenderer& renderer) const;
    void UnbindArrays(Renderer::IRenderer& renderer) const;
    // Draws the batch's indices first to last; an unknown batch draws nothing.
    void DrawBatch(Renderer::IRenderer& renderer, std::size_t batchIndex) const;
    void BindBuffers(Renderer::IRenderer& renderer) const;
    void UnbindBuffers(Renderer::IRenderer& renderer) const;
    void DrawBatchFromBuffers(Renderer::IRenderer& renderer, std::size_t batchIndex) const;

    // Out-of-range indices are ignored.
    void SetVertex(std::size_t index, float x, float y, float z);
    void SetVertexColor(std::size_t index, float r, float g, float b, float a);

    const Renderer::BufferObjectHandle& GetVertexBuffer() const { return vertexBuffer; }
    const Renderer::BufferObjectHandle& GetIndexBuffer() const { return indexBuffer; }
    void SetVertexBuffer(const Renderer::BufferObjectHandle& buffer) { vertexBuffer = buffer; }
    void SetIndexBuffer(const Renderer::BufferObjectHandle& buffer) { indexBuffer = buffer; }

    std::int32_t GetPrimitiveType() const { return primitiveType; }
    void SetPrimitiveType(std::int32_t type) { primitiveType = type; }

    Math::BoundingBox boundingBox;
    Math::Vector4D value{0.0f, 0.0f, 0.0f, 1.0f};
    MeshList<MeshBatch> batches;
    MeshList<Math::Vector3D> vertices;
    MeshList<Math::Vector3D> alternateVertices;
    MeshList<Math::Vector3D> normals;
    MeshList<Math::Vector3D> alternateNormals;
    MeshList<Color> colors;
    MeshList<Color> secondaryColors;
    MeshList<TexCoord> texCoords;
    MeshList<std::uint32_t> indices;
    MeshList<Core::ObjectHandle<Core::Object>> objects;

private:
    Renderer::BufferObjectHandle vertexBuffer;
    Renderer::BufferObjectHandle indexBuffer;
    std::int32_t primitiveType = 4; // triangles
};

using MeshHandle = Core::ObjectHandle<Mesh>;

} // namespace Engine
