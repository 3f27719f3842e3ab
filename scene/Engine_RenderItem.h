#pragma once
// What a scene node asks the render queue to draw: filled on the node's stack, copied into
// the queue.

#include "math/Math_Color.h"
#include "math/Math_Matrix4x4.h"
#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_ITexture.h"
#include "renderer/Renderer_StateCodes.h"
#include "scene/Engine_Mesh.h"

#include <cstdint>

namespace Engine
{

struct RenderItem
{
    Math::Matrix4x4 worldMatrix;
    Math::Matrix4x4 textureMatrix; // texture unit 0
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    Renderer::EffectHandle effect;
    MeshHandle mesh;
    // Read for quad and particle items only: goes to texture slot 1 of the effect.
    Renderer::TextureHandle texture;
    std::int32_t primitiveType = 4;
    // Four floats a vertex; read by the point bucket only.
    const float* vertexColors = nullptr;
    // Three floats a vertex; items without a mesh draw these.
    const float* vertices = nullptr;
    // The z of the item's origin in world space, written by the depth sorts.
    float depth = 0.0f;
    std::int32_t batchIndex = -1;
    std::int32_t vertexCount = 0;
    std::int32_t sourceBlendFactor = Renderer::BlendSourceAlpha;
    std::int32_t destinationBlendFactor = Renderer::BlendOneMinusSourceAlpha;
    bool identityView = false;
    bool quad = false;
    bool overlay = false;
    bool particle = false;
    // The item's local units are texels of its effect's texture, with a texel corner at the origin
    // (a text's glyph quads): drawn on the pixel grid as quads are (Engine_PixelGrid.h).
    bool texelUnits = false;
};

} // namespace Engine
