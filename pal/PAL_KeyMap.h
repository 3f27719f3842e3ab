#pragma once
// Turns the device's physical key state into the 256-byte virtual-key state the input
// classes read. Pure functions, so every rule can be checked without a display.

#include <cstdint>

namespace PAL
{

// Bit 7 of a virtual-key byte: the key is held; bit 0: the key's toggle is on.
constexpr std::uint8_t kKeyDownBit = 0x80;
constexpr std::uint8_t kKeyToggleBit = 0x01;

struct PhysicalKeyState
{
    const std::uint8_t* scancodes = nullptr; // one byte per scancode, non-zero = held
    int scancodeCount = 0;
    bool capsLock = false;
    bool numLock = false;
    bool scrollLock = false;
    bool leftButton = false;
    bool rightButton = false;
    bool middleButton = false;
    bool extraButton1 = false;
    bool extraButton2 = false;
};

// Virtual-key code of a scancode by its place on a US keyboard, 0 for none. With Num Lock
// off the keypad digits and period act as the navigation keys printed on them.
int ScancodeToVirtualKey(int scancode, bool numLock);

// Fills all 256 bytes: every held key, the generic Shift/Control/Alt codes from either
// side, the mouse buttons as their codes, and the Caps/Num/Scroll Lock toggle bits.
void BuildVirtualKeyState(const PhysicalKeyState& physical, std::uint8_t state[256]);

} // namespace PAL
