/*
 * Checks the free functions that turn the renderer's integer codes into OpenGL enum values, plus
 * the primitive helpers. ExpectTable runs one converter over a band of codes and the two int32
 * extremes, and compares each answer with a listed table or a single fallback. The primitive test
 * checks three things for each type: the success flag, that the output is written only on success,
 * and that drawability agrees with the mapping. It also checks vertex counts for three primitives.
 */
#include "renderer/Renderer_GLCodes.h"
#include "renderer/Renderer_PrimitiveType.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>

namespace
{

// Checks a table from -2 to 15: listed codes map as listed, every other code to the fallback.
void ExpectTable(const std::function<unsigned int(std::int32_t)>& convert,
                 const std::map<int, unsigned int>& table, unsigned int fallback)
{
    // The band covers negative codes, every listed code (the largest is 10) and several codes past
    // the end, so a gap at either edge of a table shows up.
    for (int code = -2; code <= 15; ++code)
    {
        // Each failure then names the code being checked, instead of only reporting a failure
        // inside the loop.
        SCOPED_TRACE(code);
        auto entry = table.find(code);
        // Any code missing from the table must give the fallback; for example, -1 and 11 both give
        // GL_ZERO for blend factors.
        EXPECT_EQ(convert(code), entry != table.end() ? entry->second : fallback);
    }
    // The extremes check that range tests still hold far outside the swept band.
    EXPECT_EQ(convert(INT32_MIN), fallback);
    EXPECT_EQ(convert(INT32_MAX), fallback);
}

TEST(GLCodesTest, CompareFunctionsFallBackToNever)
{
    ExpectTable(Renderer::ToGLCompareFunction,
                {{0, GL_NEVER},
                 {1, GL_LESS},
                 {2, GL_EQUAL},
                 {3, GL_LEQUAL},
                 {4, GL_GREATER},
                 {5, GL_GEQUAL},
                 {6, GL_NOTEQUAL},
                 {7, GL_ALWAYS}},
                GL_NEVER);
}

TEST(GLCodesTest, BlendFactorsFallBackToZero)
{
    ExpectTable(Renderer::ToGLBlendFactor,
                {{0, GL_ZERO},
                 {1, GL_ONE},
                 {2, GL_SRC_COLOR},
                 {3, GL_ONE_MINUS_SRC_COLOR},
                 {4, GL_DST_COLOR},
                 {5, GL_ONE_MINUS_DST_COLOR},
                 {6, GL_SRC_ALPHA},
                 {7, GL_ONE_MINUS_SRC_ALPHA},
                 {8, GL_DST_ALPHA},
                 {9, GL_ONE_MINUS_DST_ALPHA},
                 {10, GL_SRC_ALPHA_SATURATE}},
                GL_ZERO);
}

TEST(GLCodesTest, StencilOperationsKeepForZeroAndUnknownCodes)
{
    // Code 0 is left out of the table on purpose, so 0 must give GL_KEEP just as unknown codes do.
    ExpectTable(Renderer::ToGLStencilOperation,
                {{1, GL_ZERO}, {2, GL_REPLACE}, {3, GL_INCR}, {4, GL_DECR}, {5, GL_INVERT}}, GL_KEEP);
}

TEST(GLCodesTest, TextureEnvironmentFogFillingAndShading)
{
    ExpectTable(Renderer::ToGLTextureEnvironmentMode, {{0, GL_REPLACE}, {1, GL_DECAL}, {2, GL_MODULATE}},
                GL_BLEND);
    ExpectTable(Renderer::ToGLFogMode, {{0, GL_LINEAR}, {1, GL_EXP}}, GL_EXP2);
    ExpectTable(Renderer::ToGLPolygonMode, {{0, GL_POINT}, {1, GL_LINE}}, GL_FILL);
    // Only code 1 is listed, so 0 and every unknown code give GL_FLAT.
    ExpectTable(Renderer::ToGLShadeModel, {{1, GL_SMOOTH}}, GL_FLAT);
    // Code 0 alone gives GL_BACK; 1 and every other code give GL_FRONT.
    ExpectTable(Renderer::ToGLCullFace, {{0, GL_BACK}}, GL_FRONT);
}

TEST(GLCodesTest, TextureWrapFallsBackToClamp)
{
    // Code 1 and the unknown codes share the same answer, GL_CLAMP.
    ExpectTable(Renderer::ToGLTextureWrap,
                {{0, GL_REPEAT}, {1, GL_CLAMP}, {2, GL_CLAMP_TO_EDGE}, {3, GL_CLAMP_TO_BORDER}}, GL_CLAMP);
}

TEST(GLCodesTest, FiltersTakeTheirMipmapVariantsOnlyForKnownCodes)
{
    ExpectTable(Renderer::ToGLMagnificationFilter, {{1, GL_LINEAR}}, GL_NEAREST);
    // ExpectTable takes one-argument converters, so the lambda fixes the mipmap flag.
    ExpectTable([](std::int32_t code) { return Renderer::ToGLMinificationFilter(code, false); },
                {{0, GL_NEAREST}, {1, GL_LINEAR}}, GL_NEAREST);
    // Unknown codes fall back to plain GL_NEAREST even when mipmaps are on, not to a mipmap
    // variant.
    ExpectTable([](std::int32_t code) { return Renderer::ToGLMinificationFilter(code, true); },
                {{0, GL_NEAREST_MIPMAP_NEAREST}, {1, GL_LINEAR_MIPMAP_LINEAR}}, GL_NEAREST);
    EXPECT_EQ(Renderer::ToGLTextureTarget(true), static_cast<unsigned int>(GL_TEXTURE_1D));
    EXPECT_EQ(Renderer::ToGLTextureTarget(false), static_cast<unsigned int>(GL_TEXTURE_2D));
}

TEST(GLCodesTest, PrimitiveModesAndVertexCounts)
{
    const std::map<int, unsigned int> modes{{0, GL_POINTS},    {1, GL_LINES},          {2, GL_LINE_STRIP},
                                            {4, GL_TRIANGLES}, {5, GL_TRIANGLE_STRIP}, {6, GL_TRIANGLE_FAN}};
    for (int type = -1; type <= 8; ++type)
    {
        SCOPED_TRACE(type);
        // The output is preloaded with a value outside the table, so the check below can see that
        // a failed mapping leaves it untouched.
        unsigned int mode = 12345;
        auto entry = modes.find(type);
        EXPECT_EQ(Renderer::ToGLPrimitiveMode(type, mode), entry != modes.end());
        EXPECT_EQ(mode, entry != modes.end() ? entry->second : 12345u);
        // Types 3, 7, 8 and -1 must be both unmappable and not drawable.
        EXPECT_EQ(Renderer::IsDrawablePrimitiveType(type), entry != modes.end());
    }

    // Vertices for three primitives of each type; type 3 draws nothing.
    const std::map<int, std::int64_t> vertices{{0, 3}, {1, 6}, {2, 4}, {3, 0},
                                               {4, 9}, {5, 5}, {6, 5}, {7, 0}};
    for (auto [type, count] : vertices)
        EXPECT_EQ(Renderer::GetPrimitiveVertexCount(type, 3), count) << "type " << type;
}

} // namespace
