/*
 * Translates the engine's integer codes into OpenGL enumerants through switch tables, with no
 * state and no side effects. Codes without a case take each table's default, so odd input never
 * fails. The one exception is the primitive-type table, which reports a miss.
 */
#include "renderer/Renderer_GLCodes.h"

#include "renderer/Renderer_PrimitiveType.h"

#include <GL/gl.h>

namespace Renderer
{

unsigned int ToGLCompareFunction(std::int32_t code)
{
    switch (code)
    {
    // Code 0 has no case and reaches GL_NEVER through the default.
    case 1:
        return GL_LESS;
    case 2:
        return GL_EQUAL;
    case 3:
        return GL_LEQUAL;
    case 4:
        return GL_GREATER;
    case 5:
        return GL_GEQUAL;
    case 6:
        return GL_NOTEQUAL;
    case 7:
        return GL_ALWAYS;
    default:
        return GL_NEVER;
    }
}

unsigned int ToGLBlendFactor(std::int32_t code)
{
    switch (code)
    {
    // Code 0 reaches GL_ZERO through the default; 6 and 7 give the source-alpha pair.
    case 1:
        return GL_ONE;
    case 2:
        return GL_SRC_COLOR;
    case 3:
        return GL_ONE_MINUS_SRC_COLOR;
    case 4:
        return GL_DST_COLOR;
    case 5:
        return GL_ONE_MINUS_DST_COLOR;
    case 6:
        return GL_SRC_ALPHA;
    case 7:
        return GL_ONE_MINUS_SRC_ALPHA;
    case 8:
        return GL_DST_ALPHA;
    case 9:
        return GL_ONE_MINUS_DST_ALPHA;
    case 10:
        return GL_SRC_ALPHA_SATURATE;
    default:
        return GL_ZERO;
    }
}

unsigned int ToGLStencilOperation(std::int32_t code)
{
    switch (code)
    {
    // Code 0 has no case and keeps the value, like any unknown code.
    case 1:
        return GL_ZERO;
    case 2:
        return GL_REPLACE;
    case 3:
        return GL_INCR;
    case 4:
        return GL_DECR;
    case 5:
        return GL_INVERT;
    default:
        return GL_KEEP;
    }
}

unsigned int ToGLTextureEnvironmentMode(std::int32_t code)
{
    switch (code)
    {
    case 0:
        return GL_REPLACE;
    case 1:
        return GL_DECAL;
    case 2:
        return GL_MODULATE;
    // Codes 3 and above, and negative codes, blend.
    default:
        return GL_BLEND;
    }
}

unsigned int ToGLMagnificationFilter(std::int32_t code)
{
    // Only code 1 is linear.
    return code == 1 ? GL_LINEAR : GL_NEAREST;
}

unsigned int ToGLMinificationFilter(std::int32_t code, bool hasMipmaps)
{
    // hasMipmaps matters only for codes 0 and 1. Code 1 with mipmaps gives
    // GL_LINEAR_MIPMAP_LINEAR, while code 2 with mipmaps gives plain GL_NEAREST.
    switch (code)
    {
    case 1:
        return hasMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR;
    case 0:
        return hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
    default:
        return GL_NEAREST;
    }
}

unsigned int ToGLTextureWrap(std::int32_t code)
{
    // Code 1 has no case, so it shares GL_CLAMP with every unknown code.
    switch (code)
    {
    case 0:
        return GL_REPEAT;
    case 2:
        return GL_CLAMP_TO_EDGE;
    case 3:
        return GL_CLAMP_TO_BORDER;
    default:
        return GL_CLAMP;
    }
}

unsigned int ToGLFogMode(std::int32_t code)
{
    switch (code)
    {
    case 0:
        return GL_LINEAR;
    case 1:
        return GL_EXP;
    default:
        return GL_EXP2;
    }
}

unsigned int ToGLPolygonMode(std::int32_t code)
{
    switch (code)
    {
    case 0:
        return GL_POINT;
    case 1:
        return GL_LINE;
    default:
        return GL_FILL;
    }
}

unsigned int ToGLShadeModel(std::int32_t code)
{
    return code == 1 ? GL_SMOOTH : GL_FLAT;
}

unsigned int ToGLCullFace(std::int32_t face)
{
    // Any nonzero face, negative ones too, selects the front.
    return face != 0 ? GL_FRONT : GL_BACK;
}

unsigned int ToGLTextureTarget(bool oneDimensional)
{
    return oneDimensional ? GL_TEXTURE_1D : GL_TEXTURE_2D;
}

bool ToGLPrimitiveMode(std::int32_t type, unsigned int& mode)
{
    // mode is written only on success; after false it keeps the caller's value.
    switch (type)
    {
    case PrimitivePoints:
        mode = GL_POINTS;
        return true;
    case PrimitiveLines:
        mode = GL_LINES;
        return true;
    case PrimitiveLineStrip:
        mode = GL_LINE_STRIP;
        return true;
    case PrimitiveTriangles:
        mode = GL_TRIANGLES;
        return true;
    case PrimitiveTriangleStrip:
        mode = GL_TRIANGLE_STRIP;
        return true;
    case PrimitiveTriangleFan:
        mode = GL_TRIANGLE_FAN;
        return true;
    default:
        return false;
    }
}

} // namespace Renderer
