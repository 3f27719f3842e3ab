#pragma once
// The one conversion from the engine's state and primitive codes to OpenGL enumerants.
// Results are GLenum values; codes outside a table take the table's fallback.

#include <cstdint>

namespace Renderer
{

// 0 never ... 7 always; otherwise GL_NEVER.
unsigned int ToGLCompareFunction(std::int32_t code);
// 0 zero ... 10 source alpha saturate; otherwise GL_ZERO.
unsigned int ToGLBlendFactor(std::int32_t code);
// 1 zero, 2 replace, 3 increment, 4 decrement, 5 invert; 0 and anything else GL_KEEP.
unsigned int ToGLStencilOperation(std::int32_t code);
// 0 replace, 1 decal, 2 modulate; otherwise GL_BLEND.
unsigned int ToGLTextureEnvironmentMode(std::int32_t code);
// 1 linear; 0 and anything else nearest.
unsigned int ToGLMagnificationFilter(std::int32_t code);
// 1 linear (linear-mipmap-linear with mipmaps), 0 nearest (nearest-mipmap-nearest with
// mipmaps); anything else GL_NEAREST, mipmaps or not.
unsigned int ToGLMinificationFilter(std::int32_t code, bool hasMipmaps);
// 0 repeat, 1 clamp, 2 clamp to edge, 3 clamp to border; otherwise GL_CLAMP.
unsigned int ToGLTextureWrap(std::int32_t code);
// 0 linear, 1 exponential; otherwise GL_EXP2.
unsigned int ToGLFogMode(std::int32_t code);
// 0 points, 1 lines; otherwise GL_FILL.
unsigned int ToGLPolygonMode(std::int32_t code);
// 1 smooth; otherwise GL_FLAT.
unsigned int ToGLShadeModel(std::int32_t code);
// 0 back; otherwise GL_FRONT.
unsigned int ToGLCullFace(std::int32_t face);
// GL_TEXTURE_1D for a one-dimensional unit, else GL_TEXTURE_2D.
unsigned int ToGLTextureTarget(bool oneDimensional);
// The drawing mode of a primitive type code; false for a code that draws nothing (3 among them).
bool ToGLPrimitiveMode(std::int32_t type, unsigned int& mode);

} // namespace Renderer
