/*
 * Dithering state: on after construction and after Reset. Equality compares its one flag, and the
 * macro is given SetDithering and GetDithering.
 */
#include "renderer/Renderer_DitheringState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

DitheringState::DitheringState()
{
    Reset();
}

void DitheringState::Reset()
{
    enabled = true;
}

bool DitheringState::operator==(const DitheringState& other) const
{
    return enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(DitheringState, SetDithering, GetDithering)

} // namespace Renderer
