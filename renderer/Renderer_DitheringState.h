/*
 * Dithering state holding one flag; the class joins the state machinery through its declaration
 * macro.
 */
#pragma once
// Colour dithering.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class DitheringState : public State
{
    RENDERER_DECLARE_STATE(DitheringState)
public:
    DitheringState();

    void Reset() override;
    bool operator==(const DitheringState& other) const;

    bool enabled;
};

} // namespace Renderer
