/*
 * Turns SDL scancodes into a 256-byte virtual-key state. ScancodeToVirtualKey handles a scancode
 * in four tiers: arithmetic runs (letters, digits, function keys), then the keypad (where Num Lock
 * picks a digit code or a navigation code), then a linear table search, then 0 for no mapping.
 * BuildVirtualKeyState applies that mapping to every held scancode. It then adds the generic
 * Shift/Control/Alt codes, the mouse buttons as key codes, and the lock toggle bits. Nothing here
 * keeps state, so the same input always yields the same bytes.
 */
#include "pal/PAL_KeyMap.h"

#include <SDL_scancode.h>

#include <cstring>

namespace PAL
{
namespace
{

// One row of the lookup table. The search returns the first row whose scancode matches, and
// several scancodes may share a code: BACKSLASH and NONUSHASH both give 0xDC.
struct ScancodeEntry
{
    SDL_Scancode scancode;
    std::uint8_t virtualKey;
};

// Keys whose code does not follow from a simple run.
constexpr ScancodeEntry kScancodeTable[] = {
    {SDL_SCANCODE_RETURN, 0x0D},
    {SDL_SCANCODE_ESCAPE, 0x1B},
    {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_EQUALS, 0xBB},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},
    {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},
    {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},
    {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},
    {SDL_SCANCODE_PAUSE, 0x13},
    {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_DELETE, 0x2E},
    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_RIGHT, 0x27},
    {SDL_SCANCODE_LEFT, 0x25},
    {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_MINUS, 0x6D},
    {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_KP_COMMA, 0x6C},
    {SDL_SCANCODE_SEPARATOR, 0x6C},
    {SDL_SCANCODE_KP_EQUALS, 0x92},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
    {SDL_SCANCODE_APPLICATION, 0x5D},
    {SDL_SCANCODE_EXECUTE, 0x2B},
    {SDL_SCANCODE_HELP, 0x2F},
    {SDL_SCANCODE_SELECT, 0x29},
    {SDL_SCANCODE_CANCEL, 0x03},
    {SDL_SCANCODE_CLEAR, 0x0C},
    {SDL_SCANCODE_CRSEL, 0xF7},
    {SDL_SCANCODE_EXSEL, 0xF8},
    {SDL_SCANCODE_LSHIFT, 0xA0},
    {SDL_SCANCODE_RSHIFT, 0xA1},
    {SDL_SCANCODE_LCTRL, 0xA2},
    {SDL_SCANCODE_RCTRL, 0xA3},
    {SDL_SCANCODE_LALT, 0xA4},
    {SDL_SCANCODE_RALT, 0xA5},
    {SDL_SCANCODE_LGUI, 0x5B},
    {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_SLEEP, 0x5F},
    {SDL_SCANCODE_MUTE, 0xAD},
    {SDL_SCANCODE_AUDIOMUTE, 0xAD},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xAF},
    {SDL_SCANCODE_AUDIONEXT, 0xB0},
    {SDL_SCANCODE_AUDIOPREV, 0xB1},
    {SDL_SCANCODE_AUDIOSTOP, 0xB2},
    {SDL_SCANCODE_AUDIOPLAY, 0xB3},
    {SDL_SCANCODE_MAIL, 0xB4},
    {SDL_SCANCODE_MEDIASELECT, 0xB5},
    {SDL_SCANCODE_COMPUTER, 0xB6},
    {SDL_SCANCODE_CALCULATOR, 0xB7},
    {SDL_SCANCODE_AC_BACK, 0xA6},
    {SDL_SCANCODE_AC_FORWARD, 0xA7},
    {SDL_SCANCODE_AC_REFRESH, 0xA8},
    {SDL_SCANCODE_AC_STOP, 0xA9},
    {SDL_SCANCODE_AC_SEARCH, 0xAA},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xAB},
    {SDL_SCANCODE_AC_HOME, 0xAC},
    {SDL_SCANCODE_LANG1, 0x15},
    {SDL_SCANCODE_LANG2, 0x19},
    {SDL_SCANCODE_INTERNATIONAL4, 0x1C},
    {SDL_SCANCODE_INTERNATIONAL5, 0x1D},
};

// Keypad keys in the order 0..9 and period: the navigation code each gives with Num Lock off.
constexpr std::uint8_t kKeypadNavigation[11] = {0x2D, 0x23, 0x28, 0x22, 0x25, 0x0C,
                                                0x27, 0x24, 0x26, 0x21, 0x2E};

// Index into kKeypadNavigation, or -1 for a scancode that is not one of those eleven keys.
// KP_1..KP_9 are a contiguous run in SDL's enum, so KP_4 gives 4. KP_0 and KP_PERIOD sit apart and
// are checked one by one.
int KeypadIndex(int scancode)
{
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return scancode - SDL_SCANCODE_KP_1 + 1;
    if (scancode == SDL_SCANCODE_KP_0)
        return 0;
    if (scancode == SDL_SCANCODE_KP_PERIOD)
        return 10;
    return -1;
}

} // namespace

// Ranges come first because they are cheapest; only keys that fall through them pay for the table
// scan.
int ScancodeToVirtualKey(int scancode, bool numLock)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 0x41 + (scancode - SDL_SCANCODE_A);
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return 0x31 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return 0x30;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 0x70 + (scancode - SDL_SCANCODE_F1);
    // SDL numbers F13..F24 apart from F1..F12, hence a second range. The codes carry on where F12
    // (0x70 + 11 = 0x7B) stopped: F13 gives 0x7C and F24 gives 0x87.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24)
        return 0x7C + (scancode - SDL_SCANCODE_F13);
    int keypad = KeypadIndex(scancode);
    if (keypad >= 0)
    {
        // With Num Lock off, KP_8 has index 8 and gives kKeypadNavigation[8] = 0x26, the same code
        // the table gives SDL_SCANCODE_UP.
        if (!numLock)
            return kKeypadNavigation[keypad];
        // With Num Lock on, KP_8 gives 0x60 + 8 = 0x68, and the period gives 0x6E.
        return keypad == 10 ? 0x6E : 0x60 + keypad;
    }
    for (const ScancodeEntry& entry : kScancodeTable)
    {
        if (entry.scancode == scancode)
            return entry.virtualKey;
    }
    // 0 marks an unmapped scancode. BuildVirtualKeyState drops these, so they never set a bit.
    return 0;
}

void BuildVirtualKeyState(const PhysicalKeyState& physical, std::uint8_t state[256])
{
    // Cleared first so that keys not held read 0. The caller must give scancodes with at least
    // scancodeCount bytes; a count of 0 leaves only buttons and toggles.
    std::memset(state, 0, 256);
    for (int scancode = 0; scancode < physical.scancodeCount; ++scancode)
    {
        if (!physical.scancodes[scancode])
            continue;
        int code = ScancodeToVirtualKey(scancode, physical.numLock);
        // Several held scancodes with one code OR into the same byte, which stays held while any
        // of them is.
        if (code > 0)
            state[code] |= kKeyDownBit;
    }
    // Either side also holds the generic code.
    if ((state[0xA0] | state[0xA1]) & kKeyDownBit)
        state[0x10] |= kKeyDownBit;
    // Control comes from the left/right codes 0xA2/0xA3 in the table, in the same way as Shift
    // above.
    if ((state[0xA2] | state[0xA3]) & kKeyDownBit)
        state[0x11] |= kKeyDownBit;
    if ((state[0xA4] | state[0xA5]) & kKeyDownBit)
        state[0x12] |= kKeyDownBit;

    // The order pairs with buttonCodes below: left→0x01, right→0x02, middle→0x04, extra1→0x05,
    // extra2→0x06. Right comes before middle here.
    const bool buttons[5] = {physical.leftButton, physical.rightButton, physical.middleButton,
                             physical.extraButton1, physical.extraButton2};
    const int buttonCodes[5] = {0x01, 0x02, 0x04, 0x05, 0x06};
    for (int i = 0; i < 5; ++i)
    {
        if (buttons[i])
            state[buttonCodes[i]] |= kKeyDownBit;
    }

    // Toggle bits are independent of the down bit, so a Caps Lock that is held and switched on
    // reads 0x81.
    if (physical.capsLock)
        state[0x14] |= kKeyToggleBit;
    if (physical.numLock)
        state[0x90] |= kKeyToggleBit;
    if (physical.scrollLock)
        state[0x91] |= kKeyToggleBit;
}

} // namespace PAL
