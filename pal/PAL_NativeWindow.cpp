#include "pal/PAL_NativeWindow.h"

#include <SDL_syswm.h>

#include <atomic>

// Compiled on its own in unity builds: the X11 headers define macros such as None and Status.
#if defined(EMBERHOLD_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#define EMBERHOLD_ASK_X11 1
#endif

namespace PAL
{
namespace
{

// One window's rectangle per generation: the mouse asks several times a frame, and each
// question to the X server is a round trip. The generation moves on only when something may
// have moved or resized a window, so a frame in which nothing changed asks nothing.
struct CachedRect
{
    Uint32 windowId = 0;
    unsigned generation = 0;
    ClientRect rect;
};

// Events may be queued on any thread (the watch runs on the one that queues them).
std::atomic<unsigned> g_generation{1};
CachedRect g_cached;

void ReadSdlRect(SDL_Window* window, ClientRect& rect)
{
    SDL_GetWindowPosition(window, &rect.origin.x, &rect.origin.y);
    SDL_GetWindowSize(window, &rect.width, &rect.height);
}

#ifdef EMBERHOLD_ASK_X11
bool GetX11Window(SDL_Window* window, ::Display*& display, ::Window& xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display && xwindow;
}

bool ReadX11Rect(SDL_Window* window, ClientRect& rect)
{
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!GetX11Window(window, display, xwindow))
        return false;
    ::Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned borderWidth = 0;
    unsigned depth = 0;
    if (!XGetGeometry(display, xwindow, &root, &x, &y, &width, &height, &borderWidth, &depth))
        return false;
    ::Window child = 0;
    if (!XTranslateCoordinates(display, xwindow, root, 0, 0, &x, &y, &child))
        return false;
    rect.origin = Point{x, y};
    rect.width = static_cast<int>(width);
    rect.height = static_cast<int>(height);
    return true;
}

// What the X server tells a window of its own geometry: a move or resize (the window manager
// sends one for a move of its frame as well), a map or unmap, a new parent.
bool ChangesGeometry(const SDL_SysWMmsg& message)
{
    if (message.subsystem != SDL_SYSWM_X11)
        return false;
    switch (message.msg.x11.event.type)
    {
    case ConfigureNotify:
    case GravityNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
        return true;
    default:
        return false;
    }
}
#endif

int SDLCALL OnWindowSystemEvent(void*, SDL_Event* event)
{
    if (!event)
        return 0;
    // SDL drops its own move and resize events when its record already says so, which it
    // does from the moment it asks; the window system's events say what happened.
    if (event->type == SDL_WINDOWEVENT)
        NoteWindowChange();
#ifdef EMBERHOLD_ASK_X11
    // The message lives only while the event is being queued: read it here, never later.
    else if (event->type == SDL_SYSWMEVENT && event->syswm.msg && ChangesGeometry(*event->syswm.msg))
        NoteWindowChange();
#endif
    return 0;
}

} // namespace

void WatchWindowChanges()
{
#ifdef EMBERHOLD_ASK_X11
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#endif
    SDL_AddEventWatch(&OnWindowSystemEvent, nullptr);
}

void NoteWindowChange()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

bool GetRealClientRect(SDL_Window* window, ClientRect& rect)
{
    if (!window)
        return false;
    const Uint32 id = SDL_GetWindowID(window);
    const unsigned generation = g_generation.load(std::memory_order_relaxed);
    if (g_cached.windowId == id && g_cached.generation == generation)
    {
        rect = g_cached.rect;
        return true;
    }
#ifdef EMBERHOLD_ASK_X11
    if (!ReadX11Rect(window, rect))
        ReadSdlRect(window, rect);
#else
    ReadSdlRect(window, rect);
#endif
    g_cached = CachedRect{id, generation, rect};
    return true;
}

bool HasWindowManager(SDL_Window* window)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window xwindow = 0;
    if (!window || !GetX11Window(window, display, xwindow))
        return true;
    // A window manager that follows the desktop conventions names its check window on the root.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &remaining, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data)
        XFree(data);
    return found;
#else
    (void)window;
    return true;
#endif
}

} // namespace PAL
