/*
 * Gives the stencil state its defaults and field-by-field equality, and wires Apply and ReadBack
 * to SetStencilBuffer and GetStencilBuffer.
 */
#include "renderer/Renderer_StencilBufferState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

StencilBufferState::StencilBufferState()
{
    Reset();
}

void StencilBufferState::Reset()
{
    // By default the test is disabled and always passes, every outcome keeps the buffer, and the
    // reference is 0.
    compare = CompareAlways;
    failOperation = StencilKeep;
    depthFailOperation = StencilKeep;
    passOperation = StencilKeep;
    reference = 0;
    // -1 sets every bit, so by default all 32 bits are compared and all may be written.
    compareMask = -1;
    writeMask = -1;
    enabled = false;
}

bool StencilBufferState::operator==(const StencilBufferState& other) const
{
    return compare == other.compare && failOperation == other.failOperation &&
           depthFailOperation == other.depthFailOperation && passOperation == other.passOperation &&
           reference == other.reference && compareMask == other.compareMask && writeMask == other.writeMask &&
           enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(StencilBufferState, SetStencilBuffer, GetStencilBuffer)

} // namespace Renderer
