/*
 * Declares the scissor state as five public values, filled by Reset, the constructors and the
 * renderer's scissor getter.
 */
#pragma once
// Scissor rectangle in window pixels.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class ScissorState : public State
{
    RENDERER_DECLARE_STATE(ScissorState)
public:
    ScissorState();
    // Takes the values exactly as given, with none of the Reset defaults.
    ScissorState(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, bool enabled);

    void Reset() override;
    bool operator==(const ScissorState& other) const;

    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    bool enabled;
};

} // namespace Renderer
