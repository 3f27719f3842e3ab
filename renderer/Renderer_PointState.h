/*
 * One render state whose single float field, size, is compared exactly by operator==.
 */
#pragma once
// Point size.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class PointState : public State
{
    RENDERER_DECLARE_STATE(PointState)
public:
    PointState();

    void Reset() override;
    bool operator==(const PointState& other) const;

    float size;
};

} // namespace Renderer
