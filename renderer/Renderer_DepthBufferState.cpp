/*
 * Gives the depth-buffer state its defaults and comparison, and passes SetDepthBuffer and
 * GetDepthBuffer to the state macro.
 */
#include "renderer/Renderer_DepthBufferState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

DepthBufferState::DepthBufferState()
{
    Reset();
}

void DepthBufferState::Reset()
{
    // By default testing and writing are both on, with CompareLess as the comparison.
    compare = CompareLess;
    enabled = true;
    write = true;
}

bool DepthBufferState::operator==(const DepthBufferState& other) const
{
    return compare == other.compare && enabled == other.enabled && write == other.write;
}

RENDERER_IMPLEMENT_STATE(DepthBufferState, SetDepthBuffer, GetDepthBuffer)

} // namespace Renderer
