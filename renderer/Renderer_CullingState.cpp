/*
 * Gives the culling state its defaults and comparison, and passes SetCulling and GetCulling to the
 * state macro.
 */
#include "renderer/Renderer_CullingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

CullingState::CullingState()
{
    Reset();
}

void CullingState::Reset()
{
    // By default culling is on, with face set to CullBack.
    face = CullBack;
    enabled = true;
}

bool CullingState::operator==(const CullingState& other) const
{
    return face == other.face && enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(CullingState, SetCulling, GetCulling)

} // namespace Renderer
