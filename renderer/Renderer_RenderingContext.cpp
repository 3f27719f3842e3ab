/*
 * Creates, switches and destroys the window's OpenGL context through the platform layer. Each
 * platform call sits inside a Win32CallCheck Begin/End pair that names the call and tells End
 * whether it failed. A null window reaches the platform as a null handle. The extension entry
 * points and extension lists are filled only after MakeCurrent succeeds, and the destructor
 * releases the context from its window before deleting it.
 */
#include "renderer/Renderer_RenderingContext.h"

#include "pal/PAL_Win32CallCheck.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_GLExtensions.h"

namespace Renderer
{
namespace
{

PAL::WindowHandle HandleOf(PAL::Window* window)
{
    return window ? window->GetHandle() : nullptr;
}

} // namespace

void OpenGLExtensions::Fill()
{
    // The window system offers no extension string on this platform: the list stays as it is.
}

// pixelFormat is read from the window before any context exists; without a window it stays 0.
RenderingContext::RenderingContext(PAL::Window* window_)
    : window(window_), pixelFormat(window_ ? window_->GetPixelFormat() : 0)
{
    PAL::Win32CallCheck::Begin("SDL_GL_CreateContext", "Renderer::RenderingContext::RenderingContext",
                               __LINE__, __FILE__);
    context = PAL::CreateGLContext(HandleOf(window));
    PAL::Win32CallCheck::End(context == nullptr);
}

RenderingContext::~RenderingContext()
{
    PAL::Win32CallCheck::Begin("SDL_GL_MakeCurrent", "Renderer::RenderingContext::~RenderingContext",
                               __LINE__, __FILE__);
    const bool released = PAL::MakeGLContextCurrent(HandleOf(window), nullptr);
    PAL::Win32CallCheck::End(!released);
    // The context is deleted even when the release above failed.
    PAL::DeleteGLContext(context);
}

bool RenderingContext::MakeCurrent(PAL::Window* newWindow)
{
    if (newWindow)
    {
        PAL::Win32CallCheck::Begin("SDL_GL_MakeCurrent", "Renderer::RenderingContext::MakeCurrent", __LINE__,
                                   __FILE__);
        // The context is released from the old window before `window` is replaced; a failed
        // release is reported but does not stop the switch.
        const bool released = PAL::MakeGLContextCurrent(HandleOf(window), nullptr);
        PAL::Win32CallCheck::End(!released);
        window = newWindow;
    }
    PAL::Win32CallCheck::Begin("SDL_GL_MakeCurrent", "Renderer::RenderingContext::MakeCurrent", __LINE__,
                               __FILE__);
    const bool current = PAL::MakeGLContextCurrent(HandleOf(window), context);
    PAL::Win32CallCheck::End(!current);
    // On failure nothing below runs, so the entry points and extension lists keep what they held
    // before.
    if (!current)
        return false;
    LoadExtensionEntryPoints();
    // Cleared here because Fill leaves the lists as they are; without this they would keep names
    // from an earlier context.
    extensions.first.clear();
    extensions.windowSystem.clear();
    extensions.Fill();
    return true;
}

} // namespace Renderer
