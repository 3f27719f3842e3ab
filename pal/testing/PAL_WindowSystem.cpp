/*
 * Answers tests' questions about the X server straight through Xlib, beside SDL. Each helper first
 * reaches the X display and window behind the program's SDL window through GetX11Window, sharing
 * the program's own connection to the server. Built without X11 support, or with the window on
 * another video subsystem, every helper answers false, 0 or an empty list. Helpers that change the
 * server's state end with XSync, so the change is done before they return. WaitForWindowManager
 * opens a connection of its own, and PumpUntil drives the program's message pump between checks.
 */
#include "pal/testing/PAL_WindowSystem.h"

#include "pal/PAL_Video.h"
#include "pal/PAL_Window.h"

#include <SDL_syswm.h>

#include <cstdio>

// Compiled on its own in unity builds: the X11 headers define macros such as None and Status.
#if defined(EMBERHOLD_HAVE_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define EMBERHOLD_ASK_X11 1
#endif

namespace PAL::Testing
{
namespace
{

#ifdef EMBERHOLD_ASK_X11
// SDL_GetWindowWMInfo needs info.version filled by SDL_VERSION first. Fails for a null handle, a
// failed query, a window not on X11, or a null display or window.
bool GetX11Window(WindowHandle handle, ::Display*& display, ::Window& window)
{
    SDL_Window* sdl = ToSdlWindow(handle);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdl || !SDL_GetWindowWMInfo(sdl, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    window = info.info.x11.window;
    return display && window;
}
#endif

} // namespace

bool HasWindowSystem(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    return GetX11Window(handle, display, window);
#else
    (void)handle;
    return false;
#endif
}

unsigned long CountWindowSystemRequests(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return 0;
    // The sequence number the next request will get.
    return NextRequest(display);
#else
    (void)handle;
    return 0;
#endif
}

bool MoveWindowBehindTheProgram(WindowHandle handle, int x, int y)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    XMoveWindow(display, window, x, y);
    // XSync waits until the server has carried out the move; False keeps queued events, so SDL, on
    // the same connection, still sees the resulting notification.
    XSync(display, False);
    return true;
#else
    (void)handle;
    (void)x;
    (void)y;
    return false;
#endif
}

bool ReadScreen(WindowHandle handle, Bitmap& picture)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    XWindowAttributes root;
    // The whole root window is read, not just the program's window, so the picture is what the
    // screen shows, windows of other programs included.
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root))
        return false;
    XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(root.width),
                              static_cast<unsigned>(root.height), AllPlanes, ZPixmap);
    if (!image)
        return false;
    picture.width = root.width;
    picture.height = root.height;
    // The buffer starts at 255 so each pixel's fourth byte, the alpha, is opaque; the loop writes
    // only the first three.
    picture.pixels.assign(static_cast<std::size_t>(root.width) * root.height * 4, 255);
    for (int y = 0; y < root.height; ++y)
    {
        for (int x = 0; x < root.width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            std::uint8_t* out = picture.Pixel(x, y);
            // A channel is masked out and shifted down by its mask's trailing zeros: with a red
            // mask of 0xFF0000 the shift is 16, so a pixel 0x00AB1234 gives red 0xAB.
            out[0] = static_cast<std::uint8_t>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<std::uint8_t>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<std::uint8_t>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    }
    XDestroyImage(image);
    return true;
#else
    (void)handle;
    (void)picture;
    return false;
#endif
}

std::vector<std::string> GetWindowStates(WindowHandle handle)
{
    std::vector<std::string> states;
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return states;
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 64 atoms of _NET_WM_STATE without deleting the property; only a list of 32-bit
    // atoms is used, and the data is freed either way below.
    if (XGetWindowProperty(display, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &remaining,
                           &data) == Success &&
        type == XA_ATOM && format == 32)
    {
        const Atom* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i)
        {
            if (char* name = XGetAtomName(display, atoms[i]))
            {
                // The atom's name is copied into the string before Xlib's copy is freed.
                states.emplace_back(name);
                XFree(name);
            }
        }
    }
    if (data)
        XFree(data);
#else
    (void)handle;
#endif
    return states;
}

bool IsWindowViewable(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    XWindowAttributes attributes;
    // The && chain reads the attributes only once the X window is known; IsViewable means the
    // window and every ancestor are mapped.
    return GetX11Window(handle, display, window) && XGetWindowAttributes(display, window, &attributes) &&
           attributes.map_state == IsViewable;
#else
    (void)handle;
    return false;
#endif
}

bool WarpPointer(WindowHandle handle, int x, int y)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    // With no source window and the root as destination, (x, y) are absolute screen coordinates,
    // whatever the pointer's current position.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, x, y);
    XSync(display, False);
    return true;
#else
    (void)handle;
    (void)x;
    (void)y;
    return false;
#endif
}

bool TakeFocusAway(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    // Another program's window, off the screen and unmanaged: a window manager gives a focus
    // taken to the root straight back to its last window, before SDL would report it lost.
    static ::Display* helperDisplay = nullptr;
    static ::Window helper = 0;
    // The helper is made once per display and kept for the rest of the process; override_redirect
    // keeps any window manager from managing it, and at (-10, -10) with a size of 1 it lies off
    // the screen.
    if (helperDisplay != display)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        helper = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(display, helper);
        helperDisplay = display;
    }
    // The sync lets the server map the helper first: Xlib refuses the focus for a window that is
    // not yet viewable.
    XSync(display, False);
    XSetInputFocus(display, helper, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return true;
#else
    (void)handle;
    return false;
#endif
}

bool GiveFocus(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    return true;
#else
    (void)handle;
    return false;
#endif
}

bool AskWindowManagerToClose(WindowHandle handle)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = nullptr;
    ::Window window = 0;
    if (!GetX11Window(handle, display, window))
        return false;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = CurrentTime;
    message.xclient.data.l[1] = 2; // from a pager or a tool, as wmctrl -c sends it
    // EWMH requests go to the root window with these substructure masks, where the window manager
    // listens; a nonzero status only means the event was sent, not that the manager acted on it.
    const Status sent = XSendEvent(display, DefaultRootWindow(display), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XSync(display, False);
    return sent != 0;
#else
    (void)handle;
    return false;
#endif
}

bool WaitForWindowManager(const std::function<bool()>& starting)
{
#ifdef EMBERHOLD_ASK_X11
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool found = false;
    // One last look after the program ended: it may have claimed the screen just before.
    for (bool last = false; !found; )
    {
        // With only_if_exists set, the atom is None while no program has created it; it is asked
        // again on each round, since the manager may create it later.
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        found = check != None &&
                XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                   &format, &count, &remaining, &data) == Success &&
                type == XA_WINDOW && count == 1;
        if (data)
            XFree(data);
        if (found || last)
            break;
        // When `starting` turns false, the loop makes one last check before stopping; otherwise it
        // sleeps 20 ms and looks again.
        last = !starting();
        if (!last)
            SDL_Delay(20);
    }
    XCloseDisplay(display);
    return found;
#else
    (void)starting;
    return false;
#endif
}

void PumpUntil(const std::function<bool()>& arrived, const char* what)
{
    // At 5 ms a pump, the note comes after roughly 10 seconds of waiting plus the pumps' own time,
    // and it is printed once only.
    constexpr long kPumpsBeforeNote = 2000;
    for (long pumps = 1;; ++pumps)
    {
        PumpMessages();
        // The condition is checked after each pump, so events the pump just dispatched count at
        // once.
        if (arrived())
            return;
        if (pumps == kPumpsBeforeNote)
        {
            std::fprintf(stderr, "still waiting for %s after %ld pumps\n", what, pumps);
            std::fflush(stderr);
        }
        // Rarer pumps after the note keep a wait that never ends under the runner's idle rule
        // (a test thread under 1 % of a processor), so it is stopped in minutes, not half an hour.
        SDL_Delay(pumps < kPumpsBeforeNote ? 5 : 100);
    }
}

} // namespace PAL::Testing
