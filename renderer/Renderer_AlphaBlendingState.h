#pragma once
// Blending of drawn fragments with the frame buffer.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class AlphaBlendingState : public State
{
    RENDERER_DECLARE_STATE(AlphaBlendingState)
public:
    AlphaBlendingState();

    void Reset() override;
    bool operator==(const AlphaBlendingState& other) const;

    std::int32_t sourceFactor;      // blend-factor code
    std::int32_t destinationFactor; // blend-factor code
    bool enabled;
};

} // namespace Renderer
