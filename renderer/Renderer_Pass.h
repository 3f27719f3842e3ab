#pragma once
// The render states one drawing pass sets: at most one state of each class, in the
// order in which their classes were first set.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"
#include "renderer/Renderer_State.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Renderer
{

class Pass : public Core::Object
{
public:
    Pass() = default;
    // Each state copied through its Create, in order.
    Pass(const Pass& other);
    Pass& operator=(const Pass&) = delete;

    Pass* Create() override;
    std::size_t GetSize() const override { return sizeof(Pass); }

    // Replaces the state of the same class in place, else appends; answers its index.
    // An empty reference changes nothing and answers -1.
    std::int32_t SetState(const StateHandle& state);
    // Empty for an index at or beyond the count.
    StateHandle GetState(unsigned int index) const;
    unsigned int GetStateCount() const { return static_cast<unsigned int>(states.size()); }

    // Applies every state, in order, through the current renderer.
    void Apply();

private:
    std::vector<StateHandle, Core::PoolStdAllocator<StateHandle>> states;
};

using PassHandle = Core::ObjectHandle<Pass>;

} // namespace Renderer
