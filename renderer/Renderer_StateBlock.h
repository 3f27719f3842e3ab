#pragma once
// The renderer's record of the current value of every render-state class. Renderers keep
// one: their setters copy into it and their getters copy out of it.
//
// A new block holds the class defaults except the material, which starts with the graphics
// API's own material defaults (diffuse 0.8), and the fog colour, which starts white. These
// are records only: nothing is sent to the graphics API until a setter runs.

#include "core/Core_ObjectHandle.h"
#include "renderer/Renderer_States.h"

namespace Renderer
{

class StateBlock
{
public:
    StateBlock();
    // Copies are deep: a copy holds objects of its own with the same values.
    StateBlock(const StateBlock& other);
    // Copies the values into this block's own objects.
    StateBlock& operator=(const StateBlock& other);

    bool operator==(const StateBlock& other) const;

    // Units 0-7; any other unit answers null.
    TexturingState* GetTextureUnit(int unit) const;

    // In the order they are created.
    Core::ObjectHandle<Material> material;
    Core::ObjectHandle<ColorMaskState> colorMask;
    Core::ObjectHandle<ScissorState> scissor;
    Core::ObjectHandle<AlphaBlendingState> alphaBlending;
    Core::ObjectHandle<AlphaTestingState> alphaTesting;
    Core::ObjectHandle<CullingState> culling;
    Core::ObjectHandle<FogState> fog;
    Core::ObjectHandle<FillingState> filling;
    Core::ObjectHandle<ShadingState> shading;
    Core::ObjectHandle<DepthBufferState> depthBuffer;
    Core::ObjectHandle<StencilBufferState> stencilBuffer;
    Core::ObjectHandle<TriangleOffsetState> triangleOffset;
    Core::ObjectHandle<DitheringState> dithering;
    Core::ObjectHandle<PointState> point;
    Core::ObjectHandle<LineState> line;
    Core::ObjectHandle<TextureUnit0State> textureUnit0;
    Core::ObjectHandle<TextureUnit1State> textureUnit1;
    Core::ObjectHandle<TextureUnit2State> textureUnit2;
    Core::ObjectHandle<TextureUnit3State> textureUnit3;
    Core::ObjectHandle<TextureUnit4State> textureUnit4;
    Core::ObjectHandle<TextureUnit5State> textureUnit5;
    Core::ObjectHandle<TextureUnit6State> textureUnit6;
    Core::ObjectHandle<TextureUnit7State> textureUnit7;
    Core::ObjectHandle<LightingState> lighting;
    Core::ObjectHandle<NormalizeNormalsState> normalizeNormals;
};

} // namespace Renderer
