#include "pal/PAL_Video.h"

#include "pal/PAL_NativeWindow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace PAL
{
namespace
{

void SetProcessHints()
{
    // Closing the last window must go through the window's close callback only.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Ctrl+C keeps its ordinary meaning instead of turning into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Windows go to a desktop's display server, never straight to the console's screen;
    // SDL_VIDEODRIVER in the environment still decides when it is set.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,wayland");
    // SDL minimises a full-screen window that loses the focus. The full-screen switch hides
    // the window and shows it again, and the focus it loses on the way is reported after the
    // window is full screen: the switch would iconify the game it just showed.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

} // namespace

void ReportSdlFailure(const char* what, const char* call)
{
    const char* reason = SDL_GetError();
    std::fprintf(stderr, "%s: %s failed: %s\n", what, call, reason && *reason ? reason : "SDL gave no reason");
    std::fflush(stderr);
}

bool InitializeEvents()
{
    if (SDL_WasInit(SDL_INIT_EVENTS))
        return true;
    SetProcessHints();
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) == 0)
        return true;
    // Tried again at every pump: told once.
    static bool reported = false;
    if (!reported)
        ReportSdlFailure("events", "SDL_InitSubSystem(SDL_INIT_EVENTS)");
    reported = true;
    return false;
}

bool InitializeVideo()
{
    static int state = 0; // 0 not tried, 1 running, -1 failed
    if (state == 0)
    {
        SetProcessHints();
        state = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? 1 : -1;
        if (state == -1)
        {
            // SDL's reason seldom names the display it could not reach.
            const char* display = std::getenv("DISPLAY");
            const std::string what = std::string("video on DISPLAY=") + (display ? display : "(unset)");
            ReportSdlFailure(what.c_str(), "SDL_InitSubSystem(SDL_INIT_VIDEO)");
        }
        // Before SDL_Quit is registered, so the watch outlives SDL at exit.
        if (state == 1)
        {
            WatchInputEvents();
            WatchWindowChanges();
        }
        // Windows still open at exit are gone by then: their destructors run before this.
        if (state == 1)
            std::atexit(&SDL_Quit);
        // Keys are read as states; no text-input events are generated.
        if (state == 1)
            SDL_StopTextInput();
    }
    return state == 1;
}

SDL_Window* ToSdlWindow(WindowHandle handle)
{
    if (!handle || !SDL_WasInit(SDL_INIT_VIDEO))
        return nullptr;
    return SDL_GetWindowFromID(static_cast<Uint32>(reinterpret_cast<std::uintptr_t>(handle)));
}

WindowHandle ToWindowHandle(SDL_Window* window)
{
    return window ? HandleFromWindowId(SDL_GetWindowID(window)) : nullptr;
}

WindowHandle HandleFromWindowId(Uint32 id)
{
    return reinterpret_cast<WindowHandle>(static_cast<std::uintptr_t>(id));
}

} // namespace PAL
