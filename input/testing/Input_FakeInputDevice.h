/*
 * Implements the platform input device from public arrays and a map that tests set directly, and
 * installs itself as the current device while it lives. Hold sets a key's 0x80 bit and SetToggle
 * its 0x01 bit. Tap and TapButton set one-poll flags that only the Poll methods merge in and then
 * clear, so the Get methods see held state alone.
 */
#pragma once
// A scripted keyboard and mouse, installed as the platform's input device for a test.

#include "pal/PAL_InputDevice.h"

#include <cstring>
#include <map>

namespace InputTest
{

class FakeInputDevice : public PAL::InputDevice
{
public:
    FakeInputDevice() { previous = PAL::SetInputDevice(this); }
    // Puts back the device found at construction, so nested fakes unwind in reverse order.
    ~FakeInputDevice() override { PAL::SetInputDevice(previous == this ? nullptr : previous); }

    void GetKeyboardState(std::uint8_t state[256]) override { std::memcpy(state, keys, 256); }
    void PollKeyboardState(std::uint8_t state[256]) override
    {
        for (int code = 0; code < 256; ++code)
        {
            // A tapped key reads as held for this one poll and is then forgotten.
            state[code] = keys[code] | tapped[code];
            tapped[code] = 0;
        }
    }
    PAL::Point GetCursorPosition() override { return cursor; }
    void SetCursorPosition(PAL::Point screen) override { cursor = screen; }
    bool IsButtonDown(PAL::MouseButton button) override { return buttons[static_cast<int>(button)]; }
    void PollButtons(bool down[3]) override
    {
        for (int button = 0; button < 3; ++button)
        {
            down[button] = buttons[button] || tappedButtons[button];
            tappedButtons[button] = false;
        }
    }
    bool GetClientArea(PAL::WindowHandle window, PAL::ClientArea& area) override
    {
        // Windows missing from areas report no client area.
        auto found = areas.find(window);
        if (found == areas.end())
            return false;
        area = found->second;
        return true;
    }
    void ShowCursor(bool show) override { cursorVisible = show; }
    bool IsCursorVisible() override { return cursorVisible; }

    void Hold(int code) { keys[code] |= 0x80; }
    void Release(int code) { keys[code] &= ~0x80; }
    // Pressed and released again before the next poll.
    void Tap(int code) { tapped[code] = 0x80; }
    void TapButton(int button) { tappedButtons[button] = true; }
    void ReleaseAll()
    {
        // Only the held bits are cleared; toggles and pending taps stay.
        for (std::uint8_t& key : keys)
            key &= ~0x80;
    }
    void SetToggle(int code, bool on) { keys[code] = on ? (keys[code] | 0x01) : (keys[code] & ~0x01); }

    std::uint8_t keys[256] = {};
    std::uint8_t tapped[256] = {};
    PAL::Point cursor;
    bool buttons[3] = {};
    bool tappedButtons[3] = {};
    std::map<PAL::WindowHandle, PAL::ClientArea> areas;
    bool cursorVisible = true;

private:
    PAL::InputDevice* previous = nullptr;
};

} // namespace InputTest
