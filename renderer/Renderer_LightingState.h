#pragma once
// Fixed-function lighting switch and light model.

#include "math/Math_Color.h"
#include "renderer/Renderer_State.h"

namespace Renderer
{

class LightingState : public State
{
    RENDERER_DECLARE_STATE(LightingState)
public:
    LightingState();

    void Reset() override;
    bool operator==(const LightingState& other) const;

    Color ambient; // light-model ambient colour
    bool localViewer;
    bool enabled;
};

} // namespace Renderer
