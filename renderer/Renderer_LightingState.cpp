/*
 * Gives the lighting record its defaults on construction and reset, compares all three fields
 * exactly, and ties the type to the renderer's SetLighting and GetLighting.
 */
#include "renderer/Renderer_LightingState.h"

#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{

LightingState::LightingState()
{
    Reset();
}

void LightingState::Reset()
{
    ambient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    localViewer = true;
    enabled = false;
}

bool LightingState::operator==(const LightingState& other) const
{
    return ambient == other.ambient && localViewer == other.localViewer && enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(LightingState, SetLighting, GetLighting)

} // namespace Renderer
