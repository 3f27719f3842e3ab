/*
 * Fill mode state: Reset, which the constructor calls, selects FillSolid. Equality compares the
 * mode alone, and the macro binds SetFilling and GetFilling.
 */
#include "renderer/Renderer_FillingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

FillingState::FillingState()
{
    Reset();
}

void FillingState::Reset()
{
    mode = FillSolid;
}

bool FillingState::operator==(const FillingState& other) const
{
    return mode == other.mode;
}

RENDERER_IMPLEMENT_STATE(FillingState, SetFilling, GetFilling)

} // namespace Renderer
