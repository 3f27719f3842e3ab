/*
 * Checks the mapping from SDL scancodes to the engine's one-byte key codes, and the 256-byte key
 * state built from a keyboard and mouse snapshot. Single keys go through ScancodeToVirtualKey,
 * whose second argument is the Num Lock state. Whole states go through StateOf into
 * BuildVirtualKeyState, where 0x80 marks held and 0x01 marks toggled on.
 */
#include "pal/PAL_KeyMap.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Held scancodes are added to any buttons and toggles already set in physical. Every output byte
// starts at 0xEE, so a byte BuildVirtualKeyState leaves unwritten reads as nonzero and breaks the
// held count below.
std::vector<std::uint8_t> StateOf(std::initializer_list<SDL_Scancode> held,
                                  PAL::PhysicalKeyState physical = {})
{
    // The array is cleared on each call, so keys held in one call do not carry into the next.
    static std::uint8_t scancodes[SDL_NUM_SCANCODES];
    std::fill(std::begin(scancodes), std::end(scancodes), 0);
    for (SDL_Scancode scancode : held)
        scancodes[scancode] = 1;
    physical.scancodes = scancodes;
    physical.scancodeCount = SDL_NUM_SCANCODES;
    std::vector<std::uint8_t> state(256, 0xEE);
    PAL::BuildVirtualKeyState(physical, state.data());
    return state;
}

TEST(KeyMapTest, ScancodesMapToUsLayoutCodes)
{
    struct Case
    {
        SDL_Scancode scancode;
        int code;
    };
    // Function keys run in one line: F1 gives 0x70, so F24 gives 0x70 + 23 = 0x87. Unknown and
    // Power have no code and give 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x41},         {SDL_SCANCODE_Z, 0x5A},          {SDL_SCANCODE_1, 0x31},
        {SDL_SCANCODE_0, 0x30},         {SDL_SCANCODE_F1, 0x70},         {SDL_SCANCODE_F12, 0x7B},
        {SDL_SCANCODE_F24, 0x87},       {SDL_SCANCODE_ESCAPE, 0x1B},     {SDL_SCANCODE_SPACE, 0x20},
        {SDL_SCANCODE_BACKSPACE, 0x08}, {SDL_SCANCODE_LEFT, 0x25},       {SDL_SCANCODE_UP, 0x26},
        {SDL_SCANCODE_RIGHT, 0x27},     {SDL_SCANCODE_DOWN, 0x28},       {SDL_SCANCODE_SEMICOLON, 0xBA},
        {SDL_SCANCODE_GRAVE, 0xC0},     {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_LSHIFT, 0xA0},
        {SDL_SCANCODE_RALT, 0xA5},      {SDL_SCANCODE_KP_ENTER, 0x0D},   {SDL_SCANCODE_KP_DIVIDE, 0x6F},
        {SDL_SCANCODE_UNKNOWN, 0},      {SDL_SCANCODE_POWER, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PAL::ScancodeToVirtualKey(c.scancode, true), c.code) << SDL_GetScancodeName(c.scancode);
}

TEST(KeyMapTest, KeypadFollowsNumLock)
{
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_0, true), 0x60);
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_9, true), 0x69);
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_PERIOD, true), 0x6E);
    // With Num Lock off, keypad digits and the period give navigation codes instead, as the
    // trailing comments name.
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_8, false), 0x26); // up
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_0, false), 0x2D); // insert
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_PERIOD, false), 0x2E);
    // Operators do not depend on it.
    EXPECT_EQ(PAL::ScancodeToVirtualKey(SDL_SCANCODE_KP_MULTIPLY, false), 0x6A);
}

TEST(KeyMapTest, EitherSideHoldsTheGenericModifier)
{
    auto state = StateOf({SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_B});
    EXPECT_EQ(state[0xA1], 0x80);
    EXPECT_EQ(state[0x10], 0x80);
    EXPECT_EQ(state[0xA2], 0x80);
    EXPECT_EQ(state[0x11], 0x80);
    EXPECT_EQ(state[0x12], 0);
    EXPECT_EQ(state[0x42], 0x80);
    // Right Shift, left Ctrl and B light their own bytes plus the generic Shift and Ctrl bytes,
    // five in all. The byte LALT lights below stays 0 here.
    int held = 0;
    for (std::uint8_t byte : state)
        held += byte != 0;
    EXPECT_EQ(held, 5);

    state = StateOf({SDL_SCANCODE_LALT});
    EXPECT_EQ(state[0x12], 0x80);
}

TEST(KeyMapTest, ButtonsAndToggles)
{
    PAL::PhysicalKeyState physical;
    physical.leftButton = true;
    physical.middleButton = true;
    physical.extraButton2 = true;
    physical.capsLock = true;
    physical.numLock = true;
    auto state = StateOf({SDL_SCANCODE_CAPSLOCK}, physical);
    EXPECT_EQ(state[0x01], 0x80);
    EXPECT_EQ(state[0x02], 0);
    EXPECT_EQ(state[0x04], 0x80);
    EXPECT_EQ(state[0x05], 0);
    EXPECT_EQ(state[0x06], 0x80);
    EXPECT_EQ(state[0x14], 0x81); // held and on
    EXPECT_EQ(state[0x90], 0x01); // on, not held
    EXPECT_EQ(state[0x91], 0);
}

} // namespace
