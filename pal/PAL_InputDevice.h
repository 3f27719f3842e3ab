#pragma once
// The keyboard and mouse state the input classes poll. The default device reads SDL;
// tests install their own to drive every input rule without real hardware.

#include "pal/PAL_Handles.h"
#include "pal/PAL_PictureSpan.h"

#include <cstdint>

namespace PAL
{

enum class MouseButton
{
    Left = 0,
    Middle = 1,
    Right = 2
};

// The picture the program draws as the pointer is read over it. Shown as drawn, it is the
// client area; shown elsewhere (full screen on a display without the picture's size), it is the
// part of the screen the picture covers, each picture pixel shownWidth / width screen pixels wide.
struct ClientArea
{
    Point origin; // screen position of the top-left pixel
    int width = 0; // picture pixels
    int height = 0;
    int shownWidth = 0; // screen pixels the picture covers; 0: as drawn
    int shownHeight = 0;

    PictureSpan Horizontal() const { return PictureSpan{width, shownWidth}; }
    PictureSpan Vertical() const { return PictureSpan{height, shownHeight}; }
};

class InputDevice
{
public:
    virtual ~InputDevice() = default;

    // 256 virtual-key bytes as of the last message pump: bit 7 held, bit 0 toggled on.
    virtual void GetKeyboardState(std::uint8_t state[256]) = 0;
    // The same for the keyboard's once-a-frame poll, where a key that went down since the
    // previous poll reads as held even when it is up again: a tap shorter than a frame counts.
    virtual void PollKeyboardState(std::uint8_t state[256]) { GetKeyboardState(state); }
    // Cursor position in screen pixels: where the pointer's last motion in one of our windows
    // put it, or the system's pointer while it is outside them.
    virtual Point GetCursorPosition() = 0;
    virtual void SetCursorPosition(Point screen) = 0;
    // Button state read now, not as of the last message pump.
    virtual bool IsButtonDown(MouseButton button) = 0;
    // The buttons for the mouse's once-a-frame poll, indexed by MouseButton: a button that went
    // down since the previous poll reads as down even when it is up again, so a click shorter
    // than a frame (a touchpad tap) counts, as PollKeyboardState does for keys.
    virtual void PollButtons(bool down[3])
    {
        for (int button = 0; button < 3; ++button)
            down[button] = IsButtonDown(static_cast<MouseButton>(button));
    }
    // False when the handle names no window.
    virtual bool GetClientArea(WindowHandle window, ClientArea& area) = 0;
    virtual void ShowCursor(bool show) = 0;
    virtual bool IsCursorVisible() = 0;
};

// The device in use: the SDL device unless another was installed.
InputDevice& GetInputDevice();
// Installs a device (null: back to the SDL device) and returns the one it replaces.
InputDevice* SetInputDevice(InputDevice* device);

} // namespace PAL
