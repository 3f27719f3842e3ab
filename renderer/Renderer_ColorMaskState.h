/*
 * Declares the colour-mask state: a State holding four per-channel flags, with its Reset and
 * equality.
 */
#pragma once
// Which colour channels drawing writes.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class ColorMaskState : public State
{
    RENDERER_DECLARE_STATE(ColorMaskState)
public:
    ColorMaskState();

    void Reset() override;
    bool operator==(const ColorMaskState& other) const;

    bool red;
    bool green;
    bool blue;
    bool alpha;
};

} // namespace Renderer
