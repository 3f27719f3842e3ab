/*
 * Gives the blending state its defaults and its field-by-field comparison, and passes
 * SetAlphaBlending and GetAlphaBlending to the state macro.
 */
#include "renderer/Renderer_AlphaBlendingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

AlphaBlendingState::AlphaBlendingState()
{
    Reset();
}

void AlphaBlendingState::Reset()
{
    sourceFactor = BlendSourceAlpha;
    // Blending starts switched off, with source alpha and one-minus-source-alpha as its factors.
    destinationFactor = BlendOneMinusSourceAlpha;
    enabled = false;
}

bool AlphaBlendingState::operator==(const AlphaBlendingState& other) const
{
    // The factors are compared even when blending is off.
    return sourceFactor == other.sourceFactor && destinationFactor == other.destinationFactor &&
           enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(AlphaBlendingState, SetAlphaBlending, GetAlphaBlending)

} // namespace Renderer
