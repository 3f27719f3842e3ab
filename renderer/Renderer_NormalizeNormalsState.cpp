/*
 * Normalisation switch: off by default on construction and reset, equal only when the flags match,
 * and tied to SetNormalizeNormals and GetNormalizeNormals, which toggle GL_NORMALIZE.
 */
#include "renderer/Renderer_NormalizeNormalsState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

NormalizeNormalsState::NormalizeNormalsState()
{
    Reset();
}

void NormalizeNormalsState::Reset()
{
    enabled = false;
}

bool NormalizeNormalsState::operator==(const NormalizeNormalsState& other) const
{
    return enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(NormalizeNormalsState, SetNormalizeNormals, GetNormalizeNormals)

} // namespace Renderer
