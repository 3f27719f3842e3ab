/*
 * Offset factor, units and switch kept as one state, which Reset zeroes and disables.
 */
#pragma once
// Depth offset of filled polygons.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class TriangleOffsetState : public State
{
    RENDERER_DECLARE_STATE(TriangleOffsetState)
public:
    TriangleOffsetState();

    void Reset() override;
    bool operator==(const TriangleOffsetState& other) const;

    float factor;
    float units;
    bool enabled;
};

} // namespace Renderer
