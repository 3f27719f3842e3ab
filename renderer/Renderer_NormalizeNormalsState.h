#pragma once
// Renormalising normals after the model-view transform.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class NormalizeNormalsState : public State
{
    RENDERER_DECLARE_STATE(NormalizeNormalsState)
public:
    NormalizeNormalsState();

    void Reset() override;
    bool operator==(const NormalizeNormalsState& other) const;

    bool enabled;
};

} // namespace Renderer
