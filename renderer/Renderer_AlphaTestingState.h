#pragma once
// Discarding fragments by their alpha.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class AlphaTestingState : public State
{
    RENDERER_DECLARE_STATE(AlphaTestingState)
public:
    AlphaTestingState();

    void Reset() override;
    bool operator==(const AlphaTestingState& other) const;

    std::int32_t compare; // comparison code
    float reference;
    bool enabled;
};

} // namespace Renderer
