#pragma once
// Fixed-function fog.

#include "math/Math_Color.h"
#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class FogState : public State
{
    RENDERER_DECLARE_STATE(FogState)
public:
    FogState();
    FogState(std::int32_t mode, float red, float green, float blue, float alpha, float start, float end,
             float density, bool enabled);

    // Keeps the colour.
    void Reset() override;
    bool operator==(const FogState& other) const;

    std::int32_t mode; // FogLinear, FogExponential, any other value exponential squared
    Color color;
    float start;
    float end;
    float density;
    bool enabled;
};

} // namespace Renderer
