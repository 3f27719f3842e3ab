#include "pal/PAL_InputDevice.h"

#include "pal/PAL_KeyMap.h"
#include "pal/PAL_Video.h"

#include <cstring>

namespace PAL
{
namespace
{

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
        PhysicalKeyState physical;
        physical.scancodes = SDL_GetKeyboardState(&physical.scancodeCount);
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

    Point GetCursorPosition() override
    {
        Point position;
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
};

SdlInputDevice& GetSdlDevice()
{
    static SdlInputDevice device;
    return device;
}

InputDevice* g_device = nullptr;

} // namespace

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
