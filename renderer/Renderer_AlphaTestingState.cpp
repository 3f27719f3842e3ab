/*
 * Gives the alpha-test state its defaults and comparison, and passes SetAlphaTesting and
 * GetAlphaTesting to the state macro.
 */
#include "renderer/Renderer_AlphaTestingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

AlphaTestingState::AlphaTestingState()
{
    Reset();
}

void AlphaTestingState::Reset()
{
    compare = CompareAlways;
    reference = 0.0f;
    enabled = false;
}

bool AlphaTestingState::operator==(const AlphaTestingState& other) const
{
    // The reference value is compared as an exact float.
    return compare == other.compare && reference == other.reference && enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(AlphaTestingState, SetAlphaTesting, GetAlphaTesting)

} // namespace Renderer
