#pragma once
// Smooth or flat shading.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class ShadingState : public State
{
    RENDERER_DECLARE_STATE(ShadingState)
public:
    ShadingState();

    void Reset() override;
    bool operator==(const ShadingState& other) const;

    std::int32_t mode; // ShadingSmooth (1); any other value is flat
};

} // namespace Renderer
