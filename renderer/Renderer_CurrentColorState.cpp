/*
 * Here the renderer calls are written out: Apply sends the colour with SetCurrentColor, and
 * ReadBack fetches it with GetCurrentColor.
 */
#include "renderer/Renderer_CurrentColorState.h"

#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{

CurrentColorState::CurrentColorState()
{
    Reset();
}

// This constructor takes the given colour without calling Reset.
CurrentColorState::CurrentColorState(const Color& color_) : color(color_) {}

void CurrentColorState::Reset()
{
    // The default colour is opaque white.
    color = Color(1.0f, 1.0f, 1.0f, 1.0f);
}

void CurrentColorState::Apply(IRenderer& renderer)
{
    renderer.SetCurrentColor(color);
}

void CurrentColorState::ReadBack(IRenderer& renderer)
{
    color = renderer.GetCurrentColor();
}

} // namespace Renderer
