#pragma once
// Depth test and depth writes.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class DepthBufferState : public State
{
    RENDERER_DECLARE_STATE(DepthBufferState)
public:
    DepthBufferState();

    void Reset() override;
    bool operator==(const DepthBufferState& other) const;

    std::int32_t compare; // comparison code
    bool enabled;
    bool write;
};

} // namespace Renderer
