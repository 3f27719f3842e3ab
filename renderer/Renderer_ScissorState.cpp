/*
 * Gives the scissor state its defaults and field-by-field equality, and binds Apply and ReadBack
 * to the renderer's SetScissor and GetScissor.
 */
#include "renderer/Renderer_ScissorState.h"

#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{

ScissorState::ScissorState()
{
    Reset();
}

ScissorState::ScissorState(std::int32_t x_, std::int32_t y_, std::int32_t width_, std::int32_t height_,
                           bool enabled_)
    : x(x_), y(y_), width(width_), height(height_), enabled(enabled_)
{
}

// Defaults are a 640 by 480 rectangle at the origin, disabled; the default constructor relies on
// this.
void ScissorState::Reset()
{
    x = 0;
    y = 0;
    width = 640;
    height = 480;
    enabled = false;
}

bool ScissorState::operator==(const ScissorState& other) const
{
    return x == other.x && y == other.y && width == other.width && height == other.height &&
           enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(ScissorState, SetScissor, GetScissor)

} // namespace Renderer
