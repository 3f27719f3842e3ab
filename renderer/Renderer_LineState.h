/*
 * Line width state, one float that the renderer passes to glLineWidth.
 */
#pragma once
// Line width.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class LineState : public State
{
    RENDERER_DECLARE_STATE(LineState)
public:
    LineState();

    void Reset() override;
    bool operator==(const LineState& other) const;

    float width;
};

} // namespace Renderer
