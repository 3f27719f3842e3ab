/*
 * Builds SDL input events by hand and pushes them onto SDL's queue, so the message pump takes them
 * as if the platform had queued them. Keys are found by scanning every scancode for one whose
 * virtual-key mapping matches. Pointer events are addressed to the window by its SDL window id,
 * and every pointer helper refuses a handle without an SDL window (id 0). Each tap pushes a press
 * and then a release; when the press cannot be pushed, no release follows.
 */
#include "pal/testing/PAL_InputEvents.h"

#include "pal/PAL_KeyMap.h"
#include "pal/PAL_Video.h"

namespace PAL::Testing
{
namespace
{

Uint32 WindowId(WindowHandle window)
{
    SDL_Window* sdl = ToSdlWindow(window);
    return sdl ? SDL_GetWindowID(sdl) : 0;
}

} // namespace

bool QueueKeyTap(int virtualKey)
{
    if (!InitializeEvents())
        return false;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
    {
        // The first scancode that maps to the code is used and the loop ends there, so a virtual
        // key shared by several scancodes is always tapped through the lowest one.
        if (ScancodeToVirtualKey(scancode, true) != virtualKey)
            continue;
        SDL_Event event{};
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        if (SDL_PushEvent(&event) != 1)
            return false;
        // The press event is reused for the release, so both carry the same scancode and key.
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        return SDL_PushEvent(&event) == 1;
    }
    return false;
}

bool QueuePointerMotion(WindowHandle window, int x, int y)
{
    const Uint32 id = WindowId(window);
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = id;
    event.motion.x = x;
    event.motion.y = y;
    return SDL_PushEvent(&event) == 1;
}

bool QueueButtonTap(WindowHandle window, int button)
{
    const Uint32 id = WindowId(window);
    constexpr Uint8 kSdlButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
    if (id == 0 || button < 0 || button > 2)
        return false;
    SDL_Event event{};
    event.button.windowID = id;
    // The button index picks from kSdlButtons: 0 left, 1 middle, 2 right; any other index was
    // refused above.
    event.button.button = kSdlButtons[button];
    event.button.clicks = 1;
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.state = SDL_PRESSED;
    if (SDL_PushEvent(&event) != 1)
        return false;
    event.type = SDL_MOUSEBUTTONUP;
    event.button.state = SDL_RELEASED;
    return SDL_PushEvent(&event) == 1;
}

bool QueuePointerLeave(WindowHandle window)
{
    const Uint32 id = WindowId(window);
    if (id == 0)
        return false;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_LEAVE;
    event.window.windowID = id;
    return SDL_PushEvent(&event) == 1;
}

} // namespace PAL::Testing
