#pragma once
// Engine codes stored in the render states; Renderer_GLCodes turns them into OpenGL values.

#include <cstdint>

namespace Renderer
{

// Comparison functions (depth, stencil and alpha tests).
inline constexpr std::int32_t CompareNever = 0;
inline constexpr std::int32_t CompareLess = 1;
inline constexpr std::int32_t CompareEqual = 2;
inline constexpr std::int32_t CompareLessOrEqual = 3;
inline constexpr std::int32_t CompareGreater = 4;
inline constexpr std::int32_t CompareGreaterOrEqual = 5;
inline constexpr std::int32_t CompareNotEqual = 6;
inline constexpr std::int32_t CompareAlways = 7;

// Blend factors.
inline constexpr std::int32_t BlendZero = 0;
inline constexpr std::int32_t BlendOne = 1;
inline constexpr std::int32_t BlendSourceColor = 2;
inline constexpr std::int32_t BlendOneMinusSourceColor = 3;
inline constexpr std::int32_t BlendDestinationColor = 4;
inline constexpr std::int32_t BlendOneMinusDestinationColor = 5;
inline constexpr std::int32_t BlendSourceAlpha = 6;
inline constexpr std::int32_t BlendOneMinusSourceAlpha = 7;
inline constexpr std::int32_t BlendDestinationAlpha = 8;
inline constexpr std::int32_t BlendOneMinusDestinationAlpha = 9;
inline constexpr std::int32_t BlendSourceAlphaSaturate = 10;

// Stencil operations (fail, depth-fail and pass alike).
inline constexpr std::int32_t StencilKeep = 0;
inline constexpr std::int32_t StencilZero = 1;
inline constexpr std::int32_t StencilReplace = 2;
inline constexpr std::int32_t StencilIncrement = 3;
inline constexpr std::int32_t StencilDecrement = 4;
inline constexpr std::int32_t StencilInvert = 5;

// Texture environment modes.
inline constexpr std::int32_t TextureEnvironmentReplace = 0;
inline constexpr std::int32_t TextureEnvironmentDecal = 1;
inline constexpr std::int32_t TextureEnvironmentModulate = 2;
inline constexpr std::int32_t TextureEnvironmentBlend = 3;

// Texture filters; each becomes its mipmap variant when the bound texture has mipmaps.
inline constexpr std::int32_t TextureFilterNearest = 0;
inline constexpr std::int32_t TextureFilterLinear = 1;

// Texture wrapping (S and T alike).
inline constexpr std::int32_t TextureWrapRepeat = 0;
inline constexpr std::int32_t TextureWrapClamp = 1;
inline constexpr std::int32_t TextureWrapClampToEdge = 2;
inline constexpr std::int32_t TextureWrapClampToBorder = 3;

// Fog modes.
inline constexpr std::int32_t FogLinear = 0;
inline constexpr std::int32_t FogExponential = 1;
inline constexpr std::int32_t FogExponentialSquared = 2;

// Polygon filling.
inline constexpr std::int32_t FillPoints = 0;
inline constexpr std::int32_t FillLines = 1;
inline constexpr std::int32_t FillSolid = 2;

// Shading.
inline constexpr std::int32_t ShadingFlat = 0;
inline constexpr std::int32_t ShadingSmooth = 1;

// Culled face.
inline constexpr std::int32_t CullBack = 0;
inline constexpr std::int32_t CullFront = 1;

} // namespace Renderer
