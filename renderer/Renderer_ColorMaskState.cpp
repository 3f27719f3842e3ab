/*
 * Gives the colour mask its defaults and comparison, and passes SetColorMask and GetColorMask to
 * the state macro.
 */
#include "renderer/Renderer_ColorMaskState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

ColorMaskState::ColorMaskState()
{
    Reset();
}

void ColorMaskState::Reset()
{
    // By default every channel is set to true.
    red = true;
    green = true;
    blue = true;
    alpha = true;
}

bool ColorMaskState::operator==(const ColorMaskState& other) const
{
    return red == other.red && green == other.green && blue == other.blue && alpha == other.alpha;
}

RENDERER_IMPLEMENT_STATE(ColorMaskState, SetColorMask, GetColorMask)

} // namespace Renderer
