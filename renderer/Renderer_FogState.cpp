/*
 * Fog state: the default constructor sets a white colour once. Reset then puts the other fields to
 * linear fog from 0 to 100, switched off.
 */
#include "renderer/Renderer_FogState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

FogState::FogState() : color(1.0f, 1.0f, 1.0f, 1.0f)
{
    Reset();
}

// Takes every field as given and does not call Reset.
FogState::FogState(std::int32_t mode_, float red, float green, float blue, float alpha, float start_,
                   float end_, float density_, bool enabled_)
    : mode(mode_), color(red, green, blue, alpha), start(start_), end(end_), density(density_),
      enabled(enabled_)
{
}

void FogState::Reset()
{
    mode = FogLinear;
    start = 0.0f;
    end = 100.0f;
    density = 0.0f;
    enabled = false;
}

bool FogState::operator==(const FogState& other) const
{
    // Exact comparison, float fields and colour included.
    return mode == other.mode && color == other.color && start == other.start && end == other.end &&
           density == other.density && enabled == other.enabled;
}

RENDERER_IMPLEMENT_STATE(FogState, SetFog, GetFog)

} // namespace Renderer
