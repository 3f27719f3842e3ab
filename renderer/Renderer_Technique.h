#pragma once
// Passes of one way of drawing, plus the states that put back what the passes change.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"
#include "renderer/Renderer_Pass.h"
#include "renderer/Renderer_State.h"

#include <cstddef>
#include <vector>

namespace Renderer
{

class Technique : public Core::Object
{
public:
    Technique() = default;
    // Passes copied through Pass::Create and restore states through State::Create, in order.
    Technique(const Technique& other);
    Technique& operator=(const Technique&) = delete;

    Technique* Create() override;
    std::size_t GetSize() const override { return sizeof(Technique); }

    // An empty reference is not added.
    void AddPass(const PassHandle& pass);
    // Empty for an index at or beyond the count.
    PassHandle GetPass(unsigned int index) const;
    unsigned int GetPassCount() const { return static_cast<unsigned int>(passes.size()); }

    // Adds one default-valued state for every class the passes set and the list lacks.
    // The list is not emptied first, and passes added later are not covered.
    void BuildRestoreStates();
    // Reads the current renderer's recorded value of each restore state's class.
    void SaveStates();
    // Applies the restore states through the current renderer.
    void RestoreStates();

    unsigned int GetRestoreStateCount() const { return static_cast<unsigned int>(restoreStates.size()); }
    StateHandle GetRestoreState(unsigned int index) const;

private:
    std::vector<PassHandle, Core::PoolStdAllocator<PassHandle>> passes;
    std::vector<StateHandle, Core::PoolStdAllocator<StateHandle>> restoreStates;
};

using TechniqueHandle = Core::ObjectHandle<Technique>;

} // namespace Renderer
