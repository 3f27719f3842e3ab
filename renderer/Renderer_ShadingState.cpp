/*
 * Shading starts smooth, compares by mode alone, and is applied and read back through SetShading
 * and GetShading.
 */
#include "renderer/Renderer_ShadingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

ShadingState::ShadingState()
{
    Reset();
}

void ShadingState::Reset()
{
    mode = ShadingSmooth;
}

bool ShadingState::operator==(const ShadingState& other) const
{
    return mode == other.mode;
}

RENDERER_IMPLEMENT_STATE(ShadingState, SetShading, GetShading)

} // namespace Renderer
