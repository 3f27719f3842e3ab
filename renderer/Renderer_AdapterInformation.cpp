/*
 * Builds and shares the library's picture of the graphics adapter. Each RendererInit bumps a
 * process-wide counter. The first one installs the platform hooks and creates an Adapter, which
 * records itself as current; later ones take that same adapter through GetInstance. The Adapter
 * constructor records the starting display mode, then opens a DummyRenderContext so a GL context
 * is current while it asks for swap-interval support and reads the framebuffer into its one pixel
 * format. Full-screen switching picks the listed mode closest to the one asked for and hands it to
 * the platform.
 */
#include "renderer/Renderer_AdapterInformation.h"

#include "pal/PAL_GLContext.h"
#include "pal/PAL_Win32CallCheck.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_RenderingContextSettings.h"

#include <algorithm>

namespace Renderer
{
namespace
{

// Set by CreateAdapter and cleared by the destructor of the adapter it points to; GetInstance
// wraps whatever it holds, so null gives an empty handle.
Adapter* g_currentAdapter = nullptr;
// Number of live RendererInit objects; the constructor increments it and the destructor decrements
// it.
std::int32_t g_libraryReferences = 0;

PAL::DisplayModeRecord ToRecord(const DisplayMode& mode)
{
    return PAL::DisplayModeRecord{mode.width, mode.height, mode.colorBits, mode.refreshRate};
}

// When the query fails, both outputs keep whatever values the caller passed in.
void QueryCurrentDisplayMode(std::int32_t& refreshRate, std::int32_t& colorBits)
{
    DisplayMode mode;
    if (DisplayModes::GetCurrentDisplayMode(mode))
    {
        refreshRate = mode.refreshRate;
        colorBits = mode.colorBits;
    }
}

// Installs the OpenGL renderer and the display-mode query unless others are installed.
void InstallPlatformHooks()
{
    // Each setter returns the hook it replaced; a non-null one is put straight back, so the new
    // hook only stays when the slot was empty.
    if (const RendererFactory previous = SetRendererFactory(&CreateOGLRenderer))
        SetRendererFactory(previous);
    if (const CurrentDisplayModeQuery previous = SetCurrentDisplayModeQuery(&QueryCurrentDisplayMode))
        SetCurrentDisplayModeQuery(previous);
}

} // namespace

// A hidden 100 x 100 window with a context of its own, current while it lives: what the
// adapter learns of the framebuffer and the swap interval it learns through it. Without a
// display there is no window and no context.
class DummyRenderContext
{
public:
    // With no window handle this returns with a null context, so IsCurrent is false and the
    // destructor does nothing.
    DummyRenderContext() : window(100, 100)
    {
        if (!window.GetHandle())
            return;
        PAL::Win32CallCheck::Begin("SDL_GL_CreateContext", "Renderer::DummyRenderContext::DummyRenderContext",
                                   __LINE__, __FILE__);
        context = PAL::CreateGLContext(window.GetHandle());
        PAL::Win32CallCheck::End(context == nullptr);
        PAL::Win32CallCheck::Begin("SDL_GL_MakeCurrent", "Renderer::DummyRenderContext::DummyRenderContext",
                                   __LINE__, __FILE__);
        const bool current = PAL::MakeGLContextCurrent(window.GetHandle(), context);
        PAL::Win32CallCheck::End(!current);
        // Runs after the new context has been made current on the hidden window.
        LoadExtensionEntryPoints();
    }

    ~DummyRenderContext()
    {
        if (!context)
            return;
        PAL::Win32CallCheck::Begin("SDL_GL_MakeCurrent", "Renderer::DummyRenderContext::~DummyRenderContext",
                                   __LINE__, __FILE__);
        // The context is released from being current before it is deleted.
        const bool released = PAL::MakeGLContextCurrent(window.GetHandle(), nullptr);
        PAL::Win32CallCheck::End(!released);
        PAL::DeleteGLContext(context);
    }

    DummyRenderContext(const DummyRenderContext&) = delete;
    DummyRenderContext& operator=(const DummyRenderContext&) = delete;

    // Reports only that a context was created, not whether making it current succeeded.
    bool IsCurrent() const { return context != nullptr; }

private:
    PAL::Window window;
    PAL::GLContextHandle context = nullptr;
};

AdapterHandle Adapter::CreateAdapter()
{
    Adapter* adapter = CORE_NEW Adapter();
    // The newest adapter replaces any earlier one as current; the earlier object is left alone.
    g_currentAdapter = adapter;
    return AdapterHandle(adapter);
}

AdapterHandle Adapter::GetInstance()
{
    return AdapterHandle(g_currentAdapter);
}

Adapter::Adapter()
{
    // If the query fails, startMode keeps its default of 100 x 100, 16 bits, 60 Hz.
    DisplayModes::GetCurrentDisplayMode(startMode);

    // The dummy lives until the constructor returns, so its context is current for the queries
    // below and is released afterwards.
    DummyRenderContext dummy;
    swapControl = false;
    displayChanged = false;
    multisample = false;
    // The window system lists no extensions of its own here (wglExtensions stays empty);
    // what the platform can do is asked of it directly.
    if (dummy.IsCurrent())
    {
        swapControl = PAL::CanSetGLSwapInterval();
        FillPixelFormats();
    }
}

Adapter::~Adapter()
{
    // Cleared only while this is still the current adapter, so destroying a replaced one does not
    // drop its successor.
    if (g_currentAdapter == this)
        g_currentAdapter = nullptr;
}

void Adapter::FillPixelFormats()
{
    PAL::GLFramebufferInfo framebuffer;
    // On failure, or with a single-buffered framebuffer, the list stays empty and
    // ChoosePixelFormat returns 0.
    if (!PAL::GetGLFramebufferInfo(framebuffer) || !framebuffer.doubleBuffered)
        return;
    PixelFormatInfo format;
    format.index = 1;
    format.redBits = framebuffer.redBits;
    format.greenBits = framebuffer.greenBits;
    format.blueBits = framebuffer.blueBits;
    format.alphaBits = framebuffer.alphaBits;
    // For example, 8+8+8+8 gives 32, and 8+8+8+0 gives 24.
    format.colorBits = format.redBits + format.greenBits + format.blueBits + format.alphaBits;
    format.depthBits = framebuffer.depthBits;
    format.stencilBits = framebuffer.stencilBits;
    format.sampleCount = framebuffer.samples;
    format.multisample = framebuffer.samples > 0;
    format.swapMethod = SwapMethodExchange;
    pixelFormats.push_back(format);

    // The flag and sampleCounts follow the single entry; 4 samples give multisample true and
    // sampleCounts {4}.
    multisample = format.multisample;
    if (format.multisample)
        sampleCounts.push_back(format.sampleCount);
}

std::int32_t Adapter::ChoosePixelFormat(const PixelFormatInfo& request) const
{
    if (pixelFormats.empty())
        return 0;
    for (const PixelFormatInfo& format : pixelFormats)
    {
        // Samples only count when the request asks for multisampling. A request for 32 colour bits
        // against a 24-bit entry fails here and falls back to the front entry.
        const bool samplesMet = !request.multisample || format.sampleCount >= request.sampleCount;
        if (format.colorBits >= request.colorBits && format.depthBits >= request.depthBits &&
            format.stencilBits >= request.stencilBits && samplesMet)
            return format.index;
    }
    return pixelFormats.front().index;
}

bool Adapter::HasWGLExtension(const char* name) const
{
    // A null name or an empty list gives false.
    return name && std::find(wglExtensions.begin(), wglExtensions.end(), name) != wglExtensions.end();
}

bool Adapter::TestDisplayMode() const
{
    // With no listed modes the platform is never asked.
    if (displayModes.GetModes().empty())
        return false;
    return PAL::CanSetDisplayMode(ToRecord(displayModes.FindClosestMode(desiredMode)));
}

bool Adapter::ChangeDisplayMode(const DisplayMode& mode, PAL::Window* window)
{
    if (!window || displayModes.GetModes().empty())
        return false;
    PAL::DisplayModeRecord closest = ToRecord(displayModes.FindClosestMode(mode));
    if (!PAL::CanSetDisplayMode(closest))
        return false;
    // A listed mode of another size would show the picture small in a corner: the platform is
    // asked for the picture's own size, which it covers the screen with in its current mode.
    if (closest.width != mode.width || closest.height != mode.height)
    {
        closest.width = mode.width;
        closest.height = mode.height;
    }
    // The result is whatever the platform's full-screen call reports.
    return PAL::SetWindowFullScreen(window->GetHandle(), &closest);
}

void Adapter::SetFullScreenMode(bool on, PAL::Window* window)
{
    if (on)
    {
        // The flag is set only when the switch to desiredMode succeeds.
        if (!displayChanged && ChangeDisplayMode(desiredMode, window))
            displayChanged = true;
    }
    else if (displayChanged && window && PAL::SetWindowFullScreen(window->GetHandle(), nullptr))
    {
        // Cleared only once the platform accepts returning the window to the desktop.
        displayChanged = false;
    }
}

RendererInit::RendererInit()
{
    // The post-increment makes this true only for the reference taken while the count is zero.
    if (g_libraryReferences++ == 0)
    {
        // The hooks go in before the adapter is built.
        InstallPlatformHooks();
        adapter = Adapter::CreateAdapter();
    }
    else
    {
        adapter = Adapter::GetInstance();
    }
}

RendererInit::~RendererInit()
{
    // The count drops before this reference's adapter handle is released.
    --g_libraryReferences;
    adapter = AdapterHandle();
}

std::int32_t RendererInit::GetReferenceCount()
{
    return g_libraryReferences;
}

} // namespace Renderer
