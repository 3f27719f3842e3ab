#pragma once
// What the rendering library knows of the graphics adapter: its pixel formats, sample
// counts and display modes, the choice of the window's pixel format and the full-screen
// display switch; and the library's counted start-up, which builds that knowledge once.
//
// The window's framebuffer is fixed when the platform creates the window, so the pixel-format
// list is short and made up: one entry describing the framebuffer windows get.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "renderer/Renderer_DisplayModes.h"

#include <cstdint>
#include <vector>

namespace PAL
{
class Window;
}

namespace Renderer
{

enum SwapMethod : std::int32_t
{
    SwapMethodNone = 0,
    SwapMethodExchange = 1,
    SwapMethodCopy = 2,
    SwapMethodUndefined = 3,
};

// A listed pixel format, or the request for choosing one (index 0).
struct PixelFormatInfo
{
    std::int32_t index = 0; // 1-based
    std::int32_t colorBits = 0;
    std::int32_t redBits = 0;
    std::int32_t greenBits = 0;
    std::int32_t blueBits = 0;
    std::int32_t alphaBits = 0;
    std::int32_t depthBits = 0;
    std::int32_t stencilBits = 0;
    std::int32_t sampleCount = 0;
    bool multisample = false;
    std::int32_t swapMethod = SwapMethodNone;

    bool operator==(const PixelFormatInfo&) const = default;
};

class Adapter;
using AdapterHandle = Core::ObjectHandle<Adapter>;

class Adapter : public Core::Object
{
public:
    // A new adapter, now the current one (Create is taken by Core::Object).
    static AdapterHandle CreateAdapter();
    // The current adapter; empty when none lives.
    static AdapterHandle GetInstance();

    ~Adapter() override;
    std::size_t GetSize() const override { return sizeof(Adapter); }

    // The listed format that best meets the request: the first with at least the asked
    // colour, depth and stencil bits (and samples when multisampling is asked for), else the
    // first listed; 0 when nothing is listed.
    std::int32_t ChoosePixelFormat(const PixelFormatInfo& request) const;

    // Window-system extensions (none on this platform).
    bool HasWGLExtension(const char* name) const;
    bool HasPixelFormatExtension() const { return HasWGLExtension("WGL_ARB_pixel_format"); }
    bool HasSwapHint() const { return HasWGLExtension("GL_WIN_swap_hint"); }

    void SetDesiredDisplayMode(const DisplayMode& mode) { desiredMode = mode; }
    const DisplayMode& GetDesiredDisplayMode() const { return desiredMode; }
    // Whether the screen can take the listed mode closest to the desired one.
    bool TestDisplayMode() const;
    // Puts the window full screen in the listed mode closest to the given one.
    bool ChangeDisplayMode(const DisplayMode& mode, PAL::Window* window);
    // On: full screen in the desired mode, unless already switched. Off: back to the
    // desktop, only when switched. A refused switch leaves the flag as it was.
    void SetFullScreenMode(bool on, PAL::Window* window);
    bool IsDisplayChanged() const { return displayChanged; }

    bool HasSwapControl() const { return swapControl; }
    bool IsMultisample() const { return multisample; }
    const DisplayModes& GetDisplayModes() const { return displayModes; }
    const DisplayMode& GetStartMode() const { return startMode; }
    const std::vector<PixelFormatInfo>& GetPixelFormats() const { return pixelFormats; }
    const std::vector<std::int32_t>& GetSampleCounts() const { return sampleCounts; }
    const Core::StringList& GetWGLExtensions() const { return wglExtensions; }

private:
    Adapter();
    // Lists the framebuffer of the current (temporary) context.
    void FillPixelFormats();

    bool swapControl = false;
    bool displayChanged = false;
    bool multisample = false;
    DisplayModes displayModes;
    DisplayMode desiredMode{100, 100, 16, 60};
    DisplayMode startMode{100, 100, 16, 60};
    std::vector<PixelFormatInfo> pixelFormats;
    std::vector<std::int32_t> sampleCounts;
    Core::StringList wglExtensions;
};

// One reference on the rendering library. The first builds the adapter (SDL video must be
// available by then for it to learn anything: without a display its lists stay empty) and
// installs the OpenGL renderer as the renderer factory; the adapter goes with the last.
class RendererInit
{
public:
    RendererInit();
    ~RendererInit();
    RendererInit(const RendererInit&) = delete;
    RendererInit& operator=(const RendererInit&) = delete;

    const AdapterHandle& GetAdapter() const { return adapter; }
    // Live library references in the process.
    static std::int32_t GetReferenceCount();

private:
    AdapterHandle adapter;
};

} // namespace Renderer
