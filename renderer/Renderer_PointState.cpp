/*
 * Holds one point size that starts at 1, goes back to 1 on Reset, and compares equal only when the
 * two sizes are exactly equal.
 */
#include "renderer/Renderer_PointState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

PointState::PointState()
{
    Reset();
}

void PointState::Reset()
{
    size = 1.0f;
}

bool PointState::operator==(const PointState& other) const
{
    return size == other.size;
}

RENDERER_IMPLEMENT_STATE(PointState, SetPoint, GetPoint)

} // namespace Renderer
