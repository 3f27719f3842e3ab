#pragma once
// The screen-space record of one string: any number of glyph quads with their texture
// coordinates and 16-bit indices, one colour, an order value and the effect and texture to
// draw them with. The GUI's drawing context fills it.

#include "scene/Engine_ScreenObject.h"

#include <cstdint>
#include <vector>

namespace Engine
{

class StringRenderContext : public ScreenObject
{
public:
    StringRenderContext() = default;
    StringRenderContext(const StringRenderContext&) = delete;
    StringRenderContext& operator=(const StringRenderContext&) = delete;
    ~StringRenderContext() override = default;

    std::size_t GetSize() const override { return sizeof(StringRenderContext); }

    std::int32_t GetKind() const override { return KindString; }
    Renderer::EffectHandle GetEffect() const override { return effect; }
    Renderer::TextureHandle GetTexture() const override { return texture; }
    const Math::Matrix4x4* GetWorldMatrix() const override { return &worldMatrix; }
    const Math::Matrix4x4* GetTextureMatrix() const override { return &textureMatrix; }
    // Null while the lists are empty.
    const float* GetVertices() const override { return vertices.empty() ? nullptr : &vertices[0].x; }
    const float* GetTexCoords() const override { return texCoords.empty() ? nullptr : &texCoords[0].u; }
    Color GetColor() const override { return color; }
    const std::uint16_t* GetIndices() const override { return indices.empty() ? nullptr : indices.data(); }
    std::int32_t GetIndexCount() const override { return static_cast<std::int32_t>(indices.size()); }
    float GetOrder() const override { return order; }
    // Empties the lists (keeping their room), drops effect and texture, restores the defaults.
    void Reset() override;
    bool IsVisible() const override { return visible; }
    // Ready to draw: both an effect and a texture.
    bool HasEffect() const override { return effect.IsValid() && texture.IsValid(); }
    void Prepare() override {}
    std::int32_t GetPrimitiveType() const override { return 4; }

    Renderer::EffectHandle effect;
    Renderer::TextureHandle texture;
    Math::Matrix4x4 worldMatrix;
    Math::Matrix4x4 textureMatrix;
    std::vector<Math::Vector3D> vertices;
    std::vector<TexCoord2> texCoords;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<std::uint16_t> indices;
    float order = 0.0f;
    bool visible = true;
};

using StringRenderContextHandle = Core::ObjectHandle<StringRenderContext>;

} // namespace Engine
