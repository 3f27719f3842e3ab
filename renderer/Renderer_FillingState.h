#pragma once
// How polygons are rasterised, both faces.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class FillingState : public State
{
    RENDERER_DECLARE_STATE(FillingState)
public:
    FillingState();

    void Reset() override;
    bool operator==(const FillingState& other) const;

    std::int32_t mode; // FillPoints, FillLines, any other value filled
};

} // namespace Renderer
