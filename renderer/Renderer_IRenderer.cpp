/*
 * Holds the current-renderer pointer and the installed factory. CreateRenderer makes each renderer
 * the factory gives the current one, replacing the previous pointer without touching that
 * renderer. Destruction clears the pointer only if it names the dying renderer.
 */
#include "renderer/Renderer_IRenderer.h"

namespace Renderer
{
namespace
{
IRenderer* g_currentRenderer = nullptr;
RendererFactory g_rendererFactory = nullptr;
} // namespace

IRenderer::~IRenderer()
{
    // Nobody may reach a renderer that is gone through the current-renderer pointer.
    StopBeingCurrent();
}

void IRenderer::StopBeingCurrent()
{
    if (g_currentRenderer == this)
        g_currentRenderer = nullptr;
}

RendererFactory SetRendererFactory(RendererFactory factory)
{
    RendererFactory previous = g_rendererFactory;
    g_rendererFactory = factory;
    return previous;
}

RendererHandle CreateRenderer(const RenderingContextSettings& settings)
{
    if (!g_rendererFactory)
        return RendererHandle();
    RendererHandle renderer(g_rendererFactory(settings));
    // An empty result leaves the current renderer as it was.
    if (renderer)
        g_currentRenderer = renderer.Get();
    return renderer;
}

RendererHandle GetRenderer()
{
    return RendererHandle(g_currentRenderer);
}

} // namespace Renderer
