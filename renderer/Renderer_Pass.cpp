/*
 * Copies, extends and applies a pass's list of states. Apply sends each state, in list order, to
 * the renderer that GetRenderer returns, and does nothing when there is none.
 */
#include "renderer/Renderer_Pass.h"

#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{

Pass::Pass(const Pass& other) : Core::Object(other)
{
    states.reserve(other.states.size());
    for (const StateHandle& state : other.states)
        states.push_back(StateHandle(state->Create()));
}

Pass* Pass::Create()
{
    return CORE_NEW Pass(*this);
}

std::int32_t Pass::SetState(const StateHandle& state)
{
    if (!state)
        return -1;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        // A match is replaced at the same index, so the order in which classes were first set
        // stays fixed and the returned index keeps pointing at that class.
        if (IsSameStateType(states[i], state))
        {
            states[i] = state;
            return static_cast<std::int32_t>(i);
        }
    }
    states.push_back(state);
    return static_cast<std::int32_t>(states.size() - 1);
}

StateHandle Pass::GetState(unsigned int index) const
{
    if (index >= states.size())
        return StateHandle();
    return states[index];
}

void Pass::Apply()
{
    RendererHandle renderer = GetRenderer();
    if (!renderer)
        return;
    for (const StateHandle& state : states)
        state->Apply(*renderer);
}

} // namespace Renderer
