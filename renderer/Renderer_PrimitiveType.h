#pragma once
// Primitive type codes used by render items, meshes and the renderer's draw calls.
// There is no code 3: it, like any other unknown code, draws nothing.

#include <cstdint>

namespace Renderer
{

inline constexpr std::int32_t PrimitivePoints = 0;
inline constexpr std::int32_t PrimitiveLines = 1;
inline constexpr std::int32_t PrimitiveLineStrip = 2;
inline constexpr std::int32_t PrimitiveTriangles = 4;
inline constexpr std::int32_t PrimitiveTriangleStrip = 5;
inline constexpr std::int32_t PrimitiveTriangleFan = 6;

constexpr bool IsDrawablePrimitiveType(std::int32_t type)
{
    return type == PrimitivePoints || type == PrimitiveLines || type == PrimitiveLineStrip ||
           type == PrimitiveTriangles || type == PrimitiveTriangleStrip || type == PrimitiveTriangleFan;
}

// Vertices that `primitiveCount` primitives of the type take; 0 for a type that draws nothing.
constexpr std::int64_t GetPrimitiveVertexCount(std::int32_t type, std::int64_t primitiveCount)
{
    switch (type)
    {
    case PrimitivePoints:
        return primitiveCount;
    case PrimitiveLines:
        return 2 * primitiveCount;
    case PrimitiveLineStrip:
        return primitiveCount + 1;
    case PrimitiveTriangles:
        return 3 * primitiveCount;
    case PrimitiveTriangleStrip:
    case PrimitiveTriangleFan:
        return primitiveCount + 2;
    default:
        return 0;
    }
}

} // namespace Renderer
