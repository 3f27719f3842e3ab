/*
 * Builds, deep-copies, assigns and compares the renderer's record of 25 state objects, and maps
 * texture unit numbers to their members. Both constructors fill every handle, so the other methods
 * dereference members without null checks. Copy construction clones each object with Create.
 * Assignment instead writes values into the objects the block already holds, so anything pointing
 * at those objects sees the new values.
 */
#include "renderer/Renderer_StateBlock.h"

namespace Renderer
{

// Material gets explicit values instead of its class defaults; the other 24 states start from
// their own defaults.
StateBlock::StateBlock()
    : material(CORE_NEW Material(0.2f, 0.2f, 0.2f, 1.0f, 0.8f, 0.8f, 0.8f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f,
                                 0.0f, 0.0f, 1.0f, 0.0f)),
      colorMask(CORE_NEW ColorMaskState()), scissor(CORE_NEW ScissorState()),
      alphaBlending(CORE_NEW AlphaBlendingState()), alphaTesting(CORE_NEW AlphaTestingState()),
      culling(CORE_NEW CullingState()), fog(CORE_NEW FogState()), filling(CORE_NEW FillingState()),
      shading(CORE_NEW ShadingState()), depthBuffer(CORE_NEW DepthBufferState()),
      stencilBuffer(CORE_NEW StencilBufferState()), triangleOffset(CORE_NEW TriangleOffsetState()),
      dithering(CORE_NEW DitheringState()), point(CORE_NEW PointState()), line(CORE_NEW LineState()),
      textureUnit0(CORE_NEW TextureUnit0State()), textureUnit1(CORE_NEW TextureUnit1State()),
      textureUnit2(CORE_NEW TextureUnit2State()), textureUnit3(CORE_NEW TextureUnit3State()),
      textureUnit4(CORE_NEW TextureUnit4State()), textureUnit5(CORE_NEW TextureUnit5State()),
      textureUnit6(CORE_NEW TextureUnit6State()), textureUnit7(CORE_NEW TextureUnit7State()),
      lighting(CORE_NEW LightingState()), normalizeNormals(CORE_NEW NormalizeNormalsState())
{
    // Only the fog colour is changed; the rest of the fog state keeps its defaults.
    fog->color = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

// The initializers run in member declaration order, which this list follows. Each clone needs the
// other block's object to be non-null, which both constructors ensure. Create returns a new object
// with the same values, so the two blocks share no object.
StateBlock::StateBlock(const StateBlock& other)
    : material(other.material->Create()), colorMask(other.colorMask->Create()),
      scissor(other.scissor->Create()), alphaBlending(other.alphaBlending->Create()),
      alphaTesting(other.alphaTesting->Create()), culling(other.culling->Create()), fog(other.fog->Create()),
      filling(other.filling->Create()), shading(other.shading->Create()),
      depthBuffer(other.depthBuffer->Create()), stencilBuffer(other.stencilBuffer->Create()),
      triangleOffset(other.triangleOffset->Create()), dithering(other.dithering->Create()),
      point(other.point->Create()), line(other.line->Create()), textureUnit0(other.textureUnit0->Create()),
      textureUnit1(other.textureUnit1->Create()), textureUnit2(other.textureUnit2->Create()),
      textureUnit3(other.textureUnit3->Create()), textureUnit4(other.textureUnit4->Create()),
      textureUnit5(other.textureUnit5->Create()), textureUnit6(other.textureUnit6->Create()),
      textureUnit7(other.textureUnit7->Create()), lighting(other.lighting->Create()),
      normalizeNormals(other.normalizeNormals->Create())
{
}

// Copies values, not handles: each member keeps its own object, so a TexturingState pointer from
// GetTextureUnit stays valid and shows the new values. Self-assignment copies each object onto
// itself.
StateBlock& StateBlock::operator=(const StateBlock& other)
{
    *material = *other.material;
    *colorMask = *other.colorMask;
    *scissor = *other.scissor;
    *alphaBlending = *other.alphaBlending;
    *alphaTesting = *other.alphaTesting;
    *culling = *other.culling;
    *fog = *other.fog;
    *filling = *other.filling;
    *shading = *other.shading;
    *depthBuffer = *other.depthBuffer;
    *stencilBuffer = *other.stencilBuffer;
    *triangleOffset = *other.triangleOffset;
    *dithering = *other.dithering;
    *point = *other.point;
    *line = *other.line;
    *textureUnit0 = *other.textureUnit0;
    *textureUnit1 = *other.textureUnit1;
    *textureUnit2 = *other.textureUnit2;
    *textureUnit3 = *other.textureUnit3;
    *textureUnit4 = *other.textureUnit4;
    *textureUnit5 = *other.textureUnit5;
    *textureUnit6 = *other.textureUnit6;
    *textureUnit7 = *other.textureUnit7;
    *lighting = *other.lighting;
    *normalizeNormals = *other.normalizeNormals;
    return *this;
}

// Compares class by class through each state's operator==, stopping at the first difference. Two
// blocks with distinct objects but equal values compare equal.
bool StateBlock::operator==(const StateBlock& other) const
{
    return *material == *other.material && *colorMask == *other.colorMask && *scissor == *other.scissor &&
           *alphaBlending == *other.alphaBlending && *alphaTesting == *other.alphaTesting &&
           *culling == *other.culling && *fog == *other.fog && *filling == *other.filling &&
           *shading == *other.shading && *depthBuffer == *other.depthBuffer &&
           *stencilBuffer == *other.stencilBuffer && *triangleOffset == *other.triangleOffset &&
           *dithering == *other.dithering && *point == *other.point && *line == *other.line &&
           *textureUnit0 == *other.textureUnit0 && *textureUnit1 == *other.textureUnit1 &&
           *textureUnit2 == *other.textureUnit2 && *textureUnit3 == *other.textureUnit3 &&
           *textureUnit4 == *other.textureUnit4 && *textureUnit5 == *other.textureUnit5 &&
           *textureUnit6 == *other.textureUnit6 && *textureUnit7 == *other.textureUnit7 &&
           *lighting == *other.lighting && *normalizeNormals == *other.normalizeNormals;
}

// Maps a unit number to its member, and each of the eight unit classes converts to
// TexturingState*. The pointer is owned by the block's handle and stays valid while the block
// lives, because assignment never replaces the objects.
TexturingState* StateBlock::GetTextureUnit(int unit) const
{
    switch (unit)
    {
    case 0:
        return textureUnit0.Get();
    case 1:
        return textureUnit1.Get();
    case 2:
        return textureUnit2.Get();
    case 3:
        return textureUnit3.Get();
    case 4:
        return textureUnit4.Get();
    case 5:
        return textureUnit5.Get();
    case 6:
        return textureUnit6.Get();
    case 7:
        return textureUnit7.Get();
    // Negative numbers and numbers from 8 up land here, so callers must check for null.
    default:
        return nullptr;
    }
}

} // namespace Renderer
