/*
 * Keeps one process-wide display-mode query, through which the two-size settings constructor
 * overwrites its 60 Hz, 32-bit starting values.
 */
#include "renderer/Renderer_RenderingContextSettings.h"

namespace Renderer
{
namespace
{
CurrentDisplayModeQuery g_currentDisplayModeQuery = nullptr;
}

CurrentDisplayModeQuery SetCurrentDisplayModeQuery(CurrentDisplayModeQuery query)
{
    CurrentDisplayModeQuery previous = g_currentDisplayModeQuery;
    g_currentDisplayModeQuery = query;
    // The previous query is returned so that a caller can restore it.
    return previous;
}

} // namespace Renderer

RenderingContextSettings::RenderingContextSettings(std::int32_t width_, std::int32_t height_)
    : width(width_), height(height_), refreshRate(60), colorBits(32)
{
    if (Renderer::g_currentDisplayModeQuery)
        Renderer::g_currentDisplayModeQuery(refreshRate, colorBits);
}
