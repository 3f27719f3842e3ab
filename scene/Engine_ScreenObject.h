#pragma once
// Screen-space drawing records (window pixels) that the render queue draws, and the one-quad
// record used for viewport backgrounds and the GUI's pictures.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "math/Math_Color.h"
#include "math/Math_Matrix4x4.h"
#include "math/Math_Vector3D.h"
#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_ITexture.h"

#include <cstdint>

namespace Engine
{

class ScreenObject : public Core::Object
{
public:
    // Record kinds (GetKind).
    static constexpr std::int32_t KindTexturedQuad = 0;
    static constexpr std::int32_t KindString = 1;
    static constexpr std::int32_t KindLines = 2;

    virtual std::int32_t GetKind() const = 0;
    virtual Renderer::EffectHandle GetEffect() const = 0;
    virtual Renderer::TextureHandle GetTexture() const = 0;
    virtual const Math::Matrix4x4* GetWorldMatrix() const = 0;
    virtual const Math::Matrix4x4* GetTextureMatrix() const = 0;
    // Three floats a corner.
    virtual const float* GetVertices() const = 0;
    // Two floats a corner.
    virtual const float* GetTexCoords() const = 0;
    virtual Color GetColor() const = 0;
    virtual const std::uint16_t* GetIndices() const = 0;
    virtual std::int32_t GetIndexCount() const = 0;
    // Records are drawn in ascending order.
    virtual float GetOrder() const = 0;
    virtual void Reset() = 0;
    virtual bool IsVisible() const = 0;
    virtual bool HasEffect() const = 0;
    // Called just before the record is drawn.
    virtual void Prepare() = 0;
    virtual std::int32_t GetPrimitiveType() const = 0;

    // Line records (kind 2) only: whether and how their lines are stippled.
    virtual bool IsStippled() const { return false; }
    virtual std::uint16_t GetStipplePattern() const { return 0xFFFF; }
    virtual std::int32_t GetStippleFactor() const { return 1; }
};

using ScreenObjectHandle = Core::ObjectHandle<ScreenObject>;

struct TexCoord2
{
    float u = 0.0f;
    float v = 0.0f;

    bool operator==(const TexCoord2&) const = default;
};

// One textured quad: corners bottom-left, bottom-right, top-right, top-left.
class TextRenderContext : public ScreenObject
{
public:
    TextRenderContext() = default;
    TextRenderContext(const TextRenderContext& other) = default;
    TextRenderContext& operator=(const TextRenderContext& other) = default;

    std::size_t GetSize() const override { return sizeof(TextRenderContext); }

    std::int32_t GetKind() const override { return KindTexturedQuad; }
    Renderer::EffectHandle GetEffect() const override { return effect; }
    Renderer::TextureHandle GetTexture() const override { return texture; }
    const Math::Matrix4x4* GetWorldMatrix() const override { return &worldMatrix; }
    const Math::Matrix4x4* GetTextureMatrix() const override { return &textureMatrix; }
    const float* GetVertices() const override { return &corners[0].x; }
    const float* GetTexCoords() const override { return &texCoords[0].u; }
    Color GetColor() const override { return color; }
    const std::uint16_t* GetIndices() const override { return indices; }
    std::int32_t GetIndexCount() const override { return 6; }
    float GetOrder() const override { return order; }
    // Every field back to its constructed value.
    void Reset() override;
    bool IsVisible() const override { return visible; }
    bool HasEffect() const override { return effect.IsValid(); }
    void Prepare() override {}
    std::int32_t GetPrimitiveType() const override { return primitiveType; }

    Renderer::EffectHandle effect;
    Renderer::TextureHandle texture;
    Math::Matrix4x4 worldMatrix;
    Math::Matrix4x4 textureMatrix;
    Math::Vector3D corners[4];
    TexCoord2 texCoords[4];
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    float order = 0.0f;
    bool visible = true;
    std::int32_t primitiveType = 4;
};

} // namespace Engine
