#pragma once
// What the application asks of the rendering context: size, display mode, buffers,
// window and the two switches.

#include <cstdint>

namespace PAL
{
class Window;
}

struct RenderingContextSettings
{
    RenderingContextSettings() = default;
    // Refresh rate and colour bits from the display's current mode; depth 24, stencil 8,
    // no multisampling, no window, windowed without vertical sync.
    RenderingContextSettings(std::int32_t width, std::int32_t height);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t refreshRate = 0;
    std::int32_t sampleCount = 0; // 0: no multisampling
    std::int32_t colorBits = 32;
    std::int32_t depthBits = 24;
    std::int32_t stencilBits = 8;
    PAL::Window* window = nullptr; // not owned
    bool fullScreen = false;
    bool verticalSync = false;
};

namespace Renderer
{

// Supplies the display's current refresh rate and colour bits. The adapter installs one;
// until it does, the settings keep 60 Hz and 32 bits.
using CurrentDisplayModeQuery = void (*)(std::int32_t& refreshRate, std::int32_t& colorBits);
CurrentDisplayModeQuery SetCurrentDisplayModeQuery(CurrentDisplayModeQuery query);

} // namespace Renderer
