/*
 * Line width state: one pixel by default on construction and reset, equal only when the widths
 * match, and tied to the renderer's SetLine and GetLine.
 */
#include "renderer/Renderer_LineState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

LineState::LineState()
{
    Reset();
}

void LineState::Reset()
{
    width = 1.0f;
}

bool LineState::operator==(const LineState& other) const
{
    return width == other.width;
}

RENDERER_IMPLEMENT_STATE(LineState, SetLine, GetLine)

} // namespace Renderer
