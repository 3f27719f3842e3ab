/*
 * Implements the platform's OpenGL and display-mode calls on SDL: listing and querying modes of
 * display 0, switching a window to full screen, and creating, binding, swapping and inspecting GL
 * contexts. Windows arrive as opaque handles turned into SDL windows by ToSdlWindow, and failures
 * go to ReportSdlFailure with SDL's error text. The first successful context creation also pins
 * any loaded graphics driver module for the rest of the process.
 */
#include "pal/PAL_GLContext.h"

#include "pal/PAL_NativeWindow.h"
#include "pal/PAL_Video.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace PAL
{
namespace
{

// Callback for dl_iterate_phdr, run for each loaded module. A name ending in "_dri.so" is opened
// again with RTLD_NOLOAD, which succeeds only for a module already loaded, and RTLD_NODELETE,
// which keeps it mapped past its last dlclose. Returning 0 lets the walk continue over every
// module.
int PinDriverModule(dl_phdr_info* info, std::size_t, void*)
{
    const char* name = info->dlpi_name;
    const std::size_t length = name ? std::strlen(name) : 0;
    constexpr const char* kSuffix = "_dri.so";
    // The length of kSuffix; length must be strictly greater, so a name that is only the suffix is
    // not taken.
    constexpr std::size_t kSuffixLength = 7;
    if (length > kSuffixLength && std::strcmp(name + length - kSuffixLength, kSuffix) == 0)
        dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

// The graphics driver stays loaded until the process ends. Unloaded when the display closes
// at exit, it would strand the caches it still holds, which leak checkers then report.
void PinGraphicsDriver()
{
    // The walk runs once per process; later contexts skip it.
    static bool pinned = false;
    if (!pinned)
    {
        pinned = true;
        dl_iterate_phdr(&PinDriverModule, nullptr);
    }
}

DisplayModeRecord ToRecord(const SDL_DisplayMode& mode)
{
    // Bits per pixel come from SDL's pixel format code; the format itself is not kept.
    return DisplayModeRecord{mode.w, mode.h, static_cast<int>(SDL_BITSPERPIXEL(mode.format)),
                             mode.refresh_rate};
}

int GetAttribute(SDL_GLattr attribute)
{
    int value = 0;
    // A failed query reads as 0, the same as an absent feature.
    return SDL_GL_GetAttribute(attribute, &value) == 0 ? value : 0;
}

} // namespace

std::vector<DisplayModeRecord> ListDisplayModes()
{
    std::vector<DisplayModeRecord> modes;
    if (!InitializeVideo())
        return modes;
    // Display 0 only. A negative count on error makes the loop run zero times, and a failing index
    // ends the list there rather than being skipped.
    const int count = SDL_GetNumDisplayModes(0);
    for (int index = 0; index < count; ++index)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, index, &mode) != 0)
            break;
        modes.push_back(ToRecord(mode));
    }
    return modes;
}

bool GetCurrentDisplayMode(DisplayModeRecord& mode)
{
    SDL_DisplayMode current;
    if (!InitializeVideo() || SDL_GetCurrentDisplayMode(0, &current) != 0)
        return false;
    mode = ToRecord(current);
    return true;
}

bool CanSetDisplayMode(const DisplayModeRecord& mode)
{
    if (!InitializeVideo())
        return false;
    // Format 0 and the record's size and refresh rate. SDL answers null when the display has no
    // mode at least this large.
    SDL_DisplayMode wanted{0, mode.width, mode.height, mode.refreshRate, nullptr};
    SDL_DisplayMode closest;
    return SDL_GetClosestDisplayMode(0, &wanted, &closest) != nullptr;
}

bool SetWindowFullScreen(WindowHandle handle, const DisplayModeRecord* mode)
{
    SDL_Window* window = ToSdlWindow(handle);
    if (!window)
        return false;
    NoteWindowChange();
    const auto fullScreen = [window](Uint32 flags) {
        if (SDL_SetWindowFullscreen(window, flags) == 0)
            return true;
        ReportSdlFailure(flags ? "full screen" : "leaving full screen", "SDL_SetWindowFullscreen");
        return false;
    };
    if (!mode)
        return fullScreen(0);

    // The screen the window is on; when SDL cannot tell, the main screen is used.
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0)
        display = 0;
    SDL_DisplayMode wanted{0, mode->width, mode->height, mode->refreshRate, nullptr};
    SDL_DisplayMode closest;
    if (!SDL_GetClosestDisplayMode(display, &wanted, &closest))
    {
        ReportSdlFailure("full screen", "SDL_GetClosestDisplayMode");
        return false;
    }
    // A mode of the picture's own size is set; any other would only make the picture small in a
    // corner of a larger screen, so the display keeps its mode and the window covers it (the
    // picture is then shown scaled, see Window::SetPictureSize).
    if (closest.w != mode->width || closest.h != mode->height)
        return fullScreen(SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Only an exact size match gets here, e.g. 640x480 requested and 640x480 found at another
    // refresh rate: the mode is set on the window first, then it goes exclusive full screen in it.
    if (SDL_SetWindowDisplayMode(window, &closest) != 0)
    {
        ReportSdlFailure("full screen", "SDL_SetWindowDisplayMode");
        return false;
    }
    return fullScreen(SDL_WINDOW_FULLSCREEN);
}

GLContextHandle CreateGLContext(WindowHandle handle)
{
    SDL_Window* window = ToSdlWindow(handle);
    if (!window)
    {
        // The error text is set first so that ReportSdlFailure carries a reason, as it does for
        // SDL's own failures.
        SDL_SetError("The window does not exist.");
        ReportSdlFailure("OpenGL context", "SDL_GL_CreateContext");
        return nullptr;
    }
    // The renderer draws with the fixed-function pipeline, which core profiles lack.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    // SDL reads the attributes set before this call, so the profile mask has to come first; it
    // also stays set for later contexts.
    SDL_GLContext context = SDL_GL_CreateContext(window);
    // Pinning happens only after a context was created.
    if (context)
        PinGraphicsDriver();
    else
        ReportSdlFailure("OpenGL context", "SDL_GL_CreateContext");
    return static_cast<GLContextHandle>(context);
}

bool MakeGLContextCurrent(WindowHandle handle, GLContextHandle context)
{
    SDL_Window* window = ToSdlWindow(handle);
    // A missing window is an error only when there is a context; a null window with a null context
    // goes to SDL_GL_MakeCurrent, which releases the current context.
    if (!window && context)
    {
        SDL_SetError("The window does not exist.");
        ReportSdlFailure("OpenGL context", "SDL_GL_MakeCurrent");
        return false;
    }
    if (SDL_GL_MakeCurrent(window, static_cast<SDL_GLContext>(context)) == 0)
        return true;
    ReportSdlFailure("OpenGL context", "SDL_GL_MakeCurrent");
    return false;
}

void DeleteGLContext(GLContextHandle context)
{
    if (context)
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

void SwapGLBuffers(WindowHandle handle)
{
    if (SDL_Window* window = ToSdlWindow(handle))
        SDL_GL_SwapWindow(window);
}

void* GetGLProcAddress(const char* name)
{
    // SDL_GL_GetProcAddress needs the video subsystem, so the answer is null until it is started.
    return SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GL_GetProcAddress(name) : nullptr;
}

bool CanSetGLSwapInterval()
{
    // The swap interval belongs to the current context, so both swap-interval calls refuse without
    // one.
    if (!SDL_GL_GetCurrentContext())
        return false;
    // Setting the interval it already has tells whether the system takes one at all.
    return SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
}

bool SetGLSwapInterval(int interval)
{
    return SDL_GL_GetCurrentContext() && SDL_GL_SetSwapInterval(interval) == 0;
}

bool GetGLFramebufferInfo(GLFramebufferInfo& info)
{
    if (!SDL_GL_GetCurrentContext())
        return false;
    info.redBits = GetAttribute(SDL_GL_RED_SIZE);
    info.greenBits = GetAttribute(SDL_GL_GREEN_SIZE);
    info.blueBits = GetAttribute(SDL_GL_BLUE_SIZE);
    info.alphaBits = GetAttribute(SDL_GL_ALPHA_SIZE);
    info.depthBits = GetAttribute(SDL_GL_DEPTH_SIZE);
    info.stencilBits = GetAttribute(SDL_GL_STENCIL_SIZE);
    // The sample count is asked only when multisample buffers exist; otherwise samples stays 0.
    info.samples = GetAttribute(SDL_GL_MULTISAMPLEBUFFERS) != 0 ? GetAttribute(SDL_GL_MULTISAMPLESAMPLES) : 0;
    info.doubleBuffered = GetAttribute(SDL_GL_DOUBLEBUFFER) != 0;
    return true;
}

} // namespace PAL
