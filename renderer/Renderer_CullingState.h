#pragma once
// Face culling.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class CullingState : public State
{
    RENDERER_DECLARE_STATE(CullingState)
public:
    CullingState();

    void Reset() override;
    bool operator==(const CullingState& other) const;

    std::int32_t face; // CullBack (0) or any other value for the front face
    bool enabled;
};

} // namespace Renderer
