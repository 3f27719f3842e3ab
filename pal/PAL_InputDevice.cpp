#include "pal/PAL_InputDevice.h"

#include "pal/PAL_KeyMap.h"
#include "pal/PAL_Video.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace PAL
{
namespace
{

// What the event queue saw between two polls. SDL calls the watch as each event is queued, on
// the thread that queues it: the message pump's, or any thread that pushes one.
class EventWatch
{
public:
    void OnEvent(const SDL_Event& event)
    {
        std::lock_guard<std::mutex> guard(lock);
        switch (event.type)
        {
        case SDL_KEYDOWN:
            // Repeats come while the key is held, so the state has it already.
            if (!event.key.repeat && event.key.keysym.scancode > SDL_SCANCODE_UNKNOWN &&
                event.key.keysym.scancode < SDL_NUM_SCANCODES)
                pressedSincePoll[event.key.keysym.scancode] = 1;
            break;
        case SDL_MOUSEMOTION:
            // The window's own motion events: the global pointer state is refreshed only from
            // raw input, which Xvfb, remote desktops and XWayland may not deliver.
            if (event.motion.windowID != 0)
            {
                pointerWindow = event.motion.windowID;
                pointer = Point{event.motion.x, event.motion.y};
            }
            break;
        case SDL_WINDOWEVENT:
            // SDL keeps one pointer position; it moves on in the window entered.
            if (event.window.event == SDL_WINDOWEVENT_ENTER)
                pointerWindow = event.window.windowID;
            else if (event.window.event == SDL_WINDOWEVENT_LEAVE && event.window.windowID == pointerWindow)
                pointerWindow = 0;
            break;
        default:
            break;
        }
    }

    // Marks every key pressed since the last call as held, and forgets them.
    void TakePresses(std::uint8_t scancodes[SDL_NUM_SCANCODES])
    {
        std::lock_guard<std::mutex> guard(lock);
        for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode)
        {
            scancodes[scancode] |= pressedSincePoll[scancode];
            pressedSincePoll[scancode] = 0;
        }
    }

    // The window the pointer is in (0 for none) and its position there.
    Uint32 GetPointer(Point& position)
    {
        std::lock_guard<std::mutex> guard(lock);
        position = pointer;
        return pointerWindow;
    }

private:
    std::mutex lock;
    std::uint8_t pressedSincePoll[SDL_NUM_SCANCODES] = {};
    Uint32 pointerWindow = 0;
    Point pointer;
};

EventWatch& GetEventWatch()
{
    static EventWatch watch;
    return watch;
}

int SDLCALL OnQueuedEvent(void*, SDL_Event* event)
{
    if (event)
        GetEventWatch().OnEvent(*event);
    return 0;
}

class SdlInputDevice final : public InputDevice
{
public:
    void GetKeyboardState(std::uint8_t state[256]) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
        {
            std::memset(state, 0, 256);
            return;
        }
        int count = 0;
        const Uint8* scancodes = SDL_GetKeyboardState(&count);
        ReadKeyboard(scancodes, count, state);
    }

    void PollKeyboardState(std::uint8_t state[256]) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
        {
            std::memset(state, 0, 256);
            return;
        }
        int count = 0;
        const Uint8* live = SDL_GetKeyboardState(&count);
        std::uint8_t scancodes[SDL_NUM_SCANCODES] = {};
        std::memcpy(scancodes, live, static_cast<std::size_t>(std::clamp(count, 0, int(SDL_NUM_SCANCODES))));
        GetEventWatch().TakePresses(scancodes);
        ReadKeyboard(scancodes, SDL_NUM_SCANCODES, state);
    }

    Point GetCursorPosition() override
    {
        Point position;
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            Point inWindow;
            const Uint32 id = GetEventWatch().GetPointer(inWindow);
            if (SDL_Window* window = id ? SDL_GetWindowFromID(id) : nullptr)
            {
                SDL_GetWindowPosition(window, &position.x, &position.y);
                return Point{position.x + inWindow.x, position.y + inWindow.y};
            }
        }
        SDL_GetGlobalMouseState(&position.x, &position.y);
        return position;
    }

    void SetCursorPosition(Point screen) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO))
            SDL_WarpMouseGlobal(screen.x, screen.y);
    }

    bool IsButtonDown(MouseButton button) override
    {
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr);
        switch (button)
        {
        case MouseButton::Left:
            return (buttons & SDL_BUTTON_LMASK) != 0;
        case MouseButton::Middle:
            return (buttons & SDL_BUTTON_MMASK) != 0;
        case MouseButton::Right:
            return (buttons & SDL_BUTTON_RMASK) != 0;
        }
        return false;
    }

    bool GetClientArea(WindowHandle handle, ClientArea& area) override
    {
        SDL_Window* window = ToSdlWindow(handle);
        if (!window)
            return false;
        SDL_GetWindowPosition(window, &area.origin.x, &area.origin.y);
        SDL_GetWindowSize(window, &area.width, &area.height);
        return true;
    }

    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    bool IsCursorVisible() override { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

private:
    static void ReadKeyboard(const Uint8* scancodes, int count, std::uint8_t state[256])
    {
        PhysicalKeyState physical;
        physical.scancodes = scancodes;
        physical.scancodeCount = count;
        const SDL_Keymod modifiers = SDL_GetModState();
        physical.capsLock = (modifiers & KMOD_CAPS) != 0;
        physical.numLock = (modifiers & KMOD_NUM) != 0;
        physical.scrollLock = (modifiers & KMOD_SCROLL) != 0;
        // Buttons as the window saw them, like the keys.
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
        physical.leftButton = (buttons & SDL_BUTTON_LMASK) != 0;
        physical.middleButton = (buttons & SDL_BUTTON_MMASK) != 0;
        physical.rightButton = (buttons & SDL_BUTTON_RMASK) != 0;
        physical.extraButton1 = (buttons & SDL_BUTTON_X1MASK) != 0;
        physical.extraButton2 = (buttons & SDL_BUTTON_X2MASK) != 0;
        BuildVirtualKeyState(physical, state);
    }
};

SdlInputDevice& GetSdlDevice()
{
    static SdlInputDevice device;
    return device;
}

InputDevice* g_device = nullptr;

} // namespace

void WatchInputEvents()
{
    GetEventWatch();
    SDL_AddEventWatch(&OnQueuedEvent, nullptr);
}

InputDevice& GetInputDevice()
{
    return g_device ? *g_device : GetSdlDevice();
}

InputDevice* SetInputDevice(InputDevice* device)
{
    InputDevice* previous = &GetInputDevice();
    g_device = device;
    return previous;
}

} // namespace PAL
