/*
 * Zeroes and disables the polygon depth offset on Reset, and compares all three fields.
 */
#include "renderer/Renderer_TriangleOffsetState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

TriangleOffsetState::TriangleOffsetState()
{
    Reset();
}

void TriangleOffsetState::Reset()
{
    factor = 0.0f;
    units = 0.0f;
    enabled = false;
}

bool TriangleOffsetState::operator==(const TriangleOffsetState& other) const
{
    // Floats are compared exactly.
    return factor == other.factor && units == other.units && enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(TriangleOffsetState, SetTriangleOffset, GetTriangleOffset)

} // namespace Renderer
