/*
 * Declares the stencil state as eight public values that the renderer's stencil setter reads and
 * its getter fills. Reset gives the defaults, and equality compares every field.
 */
#pragma once
// Stencil test and stencil writes.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class StencilBufferState : public State
{
    RENDERER_DECLARE_STATE(StencilBufferState)
public:
    StencilBufferState();

    void Reset() override;
    bool operator==(const StencilBufferState& other) const;

    std::int32_t compare;       // comparison code
    std::int32_t failOperation; // stencil-operation codes
    std::int32_t depthFailOperation;
    std::int32_t passOperation;
    std::int32_t reference;
    std::int32_t compareMask;
    std::int32_t writeMask;
    bool enabled;
};

} // namespace Renderer
