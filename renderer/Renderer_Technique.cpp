/*
 * Holds a technique's passes and a list of restore states with one state per class used by those
 * passes. BuildRestoreStates fills that list with reset copies. SaveStates and RestoreStates read
 * that list back from, and apply it to, the current renderer, and both do nothing when there is
 * none.
 */
#include "renderer/Renderer_Technique.h"

#include "renderer/Renderer_IRenderer.h"

#include <algorithm>

namespace Renderer
{

Technique::Technique(const Technique& other) : Core::Object(other)
{
    // The copy holds its own pass and state objects made through Create, so changing one
    // technique's passes leaves the other unchanged.
    passes.reserve(other.passes.size());
    for (const PassHandle& pass : other.passes)
        passes.push_back(PassHandle(pass->Create()));
    restoreStates.reserve(other.restoreStates.size());
    for (const StateHandle& state : other.restoreStates)
        restoreStates.push_back(StateHandle(state->Create()));
}

Technique* Technique::Create()
{
    return CORE_NEW Technique(*this);
}

void Technique::AddPass(const PassHandle& pass)
{
    if (pass)
        passes.push_back(pass);
}

PassHandle Technique::GetPass(unsigned int index) const
{
    if (index >= passes.size())
        return PassHandle();
    return passes[index];
}

StateHandle Technique::GetRestoreState(unsigned int index) const
{
    if (index >= restoreStates.size())
        return StateHandle();
    return restoreStates[index];
}

void Technique::BuildRestoreStates()
{
    for (const PassHandle& pass : passes)
    {
        for (unsigned int i = 0; i < pass->GetStateCount(); ++i)
        {
            StateHandle copy(pass->GetState(i)->Create());
            // Reset turns the copy into the class's default values, so RestoreStates puts these
            // defaults back unless SaveStates has overwritten them with the renderer's values.
            copy->Reset();
            restoreStates.push_back(copy);
            // Stable, so an entry already in the list wins over the new copy of its class.
            std::stable_sort(restoreStates.begin(), restoreStates.end(), CompareStatesByType);
            restoreStates.erase(std::unique(restoreStates.begin(), restoreStates.end(), IsSameStateType),
                                restoreStates.end());
        }
    }
}

void Technique::SaveStates()
{
    RendererHandle renderer = GetRenderer();
    if (!renderer)
        return;
    for (const StateHandle& state : restoreStates)
        state->ReadBack(*renderer);
}

void Technique::RestoreStates()
{
    RendererHandle renderer = GetRenderer();
    if (!renderer)
        return;
    // States are applied in the list's sorted order, not in the order the passes set them.
    for (const StateHandle& state : restoreStates)
        state->Apply(*renderer);
}

} // namespace Renderer
