#include "pal/PAL_InputDevice.h"

#include "pal/PAL_KeyMap.h"
#include "pal/PAL_NativeWindow.h"
#include "pal/PAL_Video.h"
#include "pal/PAL_Window.h"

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
        case SDL_MOUSEBUTTONDOWN:
            // Each poll takes its own copy: the keyboard reads the buttons as keys too.
            if (event.button.button >= SDL_BUTTON_LEFT && event.button.button <= SDL_BUTTON_X2)
            {
                buttonsSinceKeyboardPoll |= SDL_BUTTON(event.button.button);
                buttonsSinceMousePoll |= SDL_BUTTON(event.button.button);
            }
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

    // The SDL button mask of the buttons pressed since the last call for the keyboard's poll
    // or the mouse's, and forgets them.
    Uint32 TakeButtonPresses(bool forKeyboard)
    {
        std::lock_guard<std::mutex> guard(lock);
        Uint32& taken = forKeyboard ? buttonsSinceKeyboardPoll : buttonsSinceMousePoll;
        const Uint32 buttons = taken;
        taken = 0;
        return buttons;
    }

    // Where a warp put the pointer, until the window system's own motion event says so: in
    // that window at that position, or outside every window (0).
    void PlacePointer(Uint32 window, Point position)
    {
        std::lock_guard<std::mutex> guard(lock);
        pointerWindow = window;
        pointer = position;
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
    Uint32 buttonsSinceKeyboardPoll = 0;
    Uint32 buttonsSinceMousePoll = 0;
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
        ReadKeyboard(scancodes, count, state, 0);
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
        ReadKeyboard(scancodes, SDL_NUM_SCANCODES, state, GetEventWatch().TakeButtonPresses(true));
    }

    Point GetCursorPosition() override
    {
        Point position;
        if (SDL_WasInit(SDL_INIT_VIDEO))
        {
            Point inWindow;
            const Uint32 id = GetEventWatch().GetPointer(inWindow);
            ClientRect client;
            if (GetRealClientRect(id ? SDL_GetWindowFromID(id) : nullptr, client))
                return Point{client.origin.x + inWindow.x, client.origin.y + inWindow.y};
        }
        SDL_GetGlobalMouseState(&position.x, &position.y);
        return position;
    }

    void SetCursorPosition(Point screen) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
            return;
        SDL_WarpMouseGlobal(screen.x, screen.y);
        // The warp's motion event comes with a later pump; until then the pointer reads where
        // it was put. Outside the window it was in (or the focused one), the system's pointer,
        // which the warp refreshed, answers.
        Point inWindow;
        Uint32 id = GetEventWatch().GetPointer(inWindow);
        if (id == 0)
            id = SDL_GetMouseFocus() ? SDL_GetWindowID(SDL_GetMouseFocus()) : 0;
        ClientRect client;
        if (id != 0 && GetRealClientRect(SDL_GetWindowFromID(id), client))
        {
            const Point relative{screen.x - client.origin.x, screen.y - client.origin.y};
            if (relative.x >= 0 && relative.y >= 0 && relative.x < client.width && relative.y < client.height)
            {
                GetEventWatch().PlacePointer(id, relative);
                return;
            }
        }
        GetEventWatch().PlacePointer(0, screen);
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

    void PollButtons(bool down[3]) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO))
        {
            down[0] = down[1] = down[2] = false;
            return;
        }
        const Uint32 buttons = SDL_GetGlobalMouseState(nullptr, nullptr) | GetEventWatch().TakeButtonPresses(false);
        down[static_cast<int>(MouseButton::Left)] = (buttons & SDL_BUTTON_LMASK) != 0;
        down[static_cast<int>(MouseButton::Middle)] = (buttons & SDL_BUTTON_MMASK) != 0;
        down[static_cast<int>(MouseButton::Right)] = (buttons & SDL_BUTTON_RMASK) != 0;
    }

    // The window system's own rectangle, not SDL's record of what it asked for, and the
    // picture's place and scale in it.
    bool GetClientArea(WindowHandle handle, ClientArea& area) override
    {
        area = ClientArea{};
        PicturePlacement placement;
        const Window* window = Window::FromHandle(handle);
        if (window && window->GetPicturePlacement(placement) && !placement.IsAsDrawn())
        {
            area.origin = Point{placement.clientOrigin.x + placement.x, placement.clientOrigin.y + placement.y};
            area.width = placement.pictureWidth;
            area.height = placement.pictureHeight;
            area.shownWidth = placement.width;
            area.shownHeight = placement.height;
            return true;
        }
        ClientRect client;
        if (!GetRealClientRect(ToSdlWindow(handle), client))
            return false;
        area.origin = client.origin;
        area.width = client.width;
        area.height = client.height;
        return true;
    }

    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    bool IsCursorVisible() override { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

private:
    // `pressedButtons`: an SDL button mask read as held besides the buttons held now.
    static void ReadKeyboard(const Uint8* scancodes, int count, std::uint8_t state[256], Uint32 pressedButtons)
    {
        PhysicalKeyState physical;
        physical.scancodes = scancodes;
        physical.scancodeCount = count;
        const SDL_Keymod modifiers = SDL_GetModState();
        physical.capsLock = (modifiers & KMOD_CAPS) != 0;
        physical.numLock = (modifiers & KMOD_NUM) != 0;
        physical.scrollLock = (modifiers & KMOD_SCROLL) != 0;
        // Buttons as the window saw them, like the keys.
        const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr) | pressedButtons;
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
