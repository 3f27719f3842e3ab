#pragma once
// The current vertex colour as a state, so a pass can set it and a technique restore it.
// The renderer keeps the colour as a plain value, not in its state block.

#include "math/Math_Color.h"
#include "renderer/Renderer_State.h"

namespace Renderer
{

class CurrentColorState : public State
{
    RENDERER_DECLARE_STATE(CurrentColorState)
public:
    CurrentColorState();
    explicit CurrentColorState(const Color& color);

    void Reset() override;
    bool operator==(const CurrentColorState& other) const { return color == other.color; }

    Color color;
};

} // namespace Renderer
