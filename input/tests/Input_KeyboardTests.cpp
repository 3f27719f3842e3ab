/*
 * Tests KeyboardImp against a FakeInputDevice: the key index table, the per-frame flags of held
 * and tapped keys, the wait for release, and character conversion under Shift, Caps Lock and Num
 * Lock. They also cover the 12-byte change entries sent to fed keyboards, replay, and the process
 * keyboard's lifetime. Most tests call Update once before holding keys, because a new keyboard
 * first waits until nothing is held and reports no keys during that wait.
 */
#include "input/Input_Keyboard.h"

#include "input/testing/Input_FakeInputDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Input::KeyboardImp;
using Input::KeyState;

constexpr int kA = 0x41;
constexpr int kIndexA = 53;

// Arguments follow KeyState's field order: pressed, triggered, held, down, up.
KeyState Flags(int pressed, int triggered, int held, int down, int up)
{
    return KeyState{static_cast<std::uint8_t>(pressed), static_cast<std::uint8_t>(triggered),
                    static_cast<std::uint8_t>(held), static_cast<std::uint8_t>(down),
                    static_cast<std::uint8_t>(up)};
}

// Builds one change entry as the keyboard sends it: bytes 0-4 hold the flags, 5-7 are zero, and
// 8-11 hold the key code little-endian, so code 256 gives bytes 8-11 of 00 01 00 00.
std::vector<std::uint8_t> ChangeEntry(KeyState flags, std::uint32_t code)
{
    std::vector<std::uint8_t> entry(12, 0);
    entry[0] = flags.pressed;
    entry[1] = flags.triggered;
    entry[2] = flags.held;
    entry[3] = flags.down;
    entry[4] = flags.up;
    for (int i = 0; i < 4; ++i)
        entry[8 + i] = static_cast<std::uint8_t>(code >> (8 * i));
    return entry;
}

class KeyboardTest : public ::testing::Test
{
protected:
    InputTest::FakeInputDevice device;
    KeyboardImp keyboard{Input::PollingMode};
};

TEST(KeyIndexTableTest, MapsTheGameKeysAndTheTableRuns)
{
    struct Case
    {
        int index;
        int code;
    };
    // Neighbouring indices may share a code, as 15 to 17 and 125 to 126 do.
    const Case cases[] = {
        {0, 0x01},   {5, 0x06},   {6, 0x08},   {9, 0x0D},   {14, 0x14},  {15, 0x15},  {17, 0x15},
        {18, 0x17},  {20, 0x19},  {21, 0x19},  {22, 0x1B},  {27, 0x20},  {32, 0x25},  {33, 0x26},
        {34, 0x27},  {35, 0x28},  {43, 0x30},  {52, 0x39},  {53, 0x41},  {78, 0x5A},  {82, 0x5F},
        {83, 0x60},  {98, 0x6F},  {99, 0x70},  {110, 0x7B}, {122, 0x87}, {123, 0x90}, {125, 0x92},
        {126, 0x92}, {130, 0x96}, {131, 0xA0}, {154, 0xB7}, {155, 0xBA}, {161, 0xC0}, {162, 0xDB},
        {166, 0xDF}, {167, 0xE1}, {173, 0xE7}, {174, 0xE9}, {195, 0xFE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Input::GetVirtualKey(c.index), c.code) << "key index " << c.index;

    // Codes never go down along the table, and the table has exactly 196 keys.
    for (int index = 1; index < Input::kKeyIndexCount; ++index)
        EXPECT_LE(Input::GetVirtualKey(index - 1), Input::GetVirtualKey(index)) << index;
    // Indices outside 0-195 map to code 0.
    EXPECT_EQ(Input::GetVirtualKey(-1), 0);
    EXPECT_EQ(Input::GetVirtualKey(196), 0);
}

TEST_F(KeyboardTest, HeldKeyIsListedEveryFrameAndReleasedKeyOnce)
{
    Input::KeyCodeList codes;
    Input::KeyStateList states;
    // Frame 0 is the press, frames 1 and 2 keep the key held, and frame 3 is the release with only
    // up set.
    const KeyState expected[] = {Flags(1, 1, 1, 1, 0), Flags(1, 0, 1, 0, 0), Flags(1, 0, 1, 0, 0),
                                 Flags(0, 0, 0, 0, 1)};
    keyboard.Update(); // a new keyboard first waits until no key is held
    device.Hold(kA);
    for (int frame = 0; frame < 4; ++frame)
    {
        if (frame == 3)
            device.Release(kA);
        keyboard.Update();
        SCOPED_TRACE(frame);
        EXPECT_EQ(keyboard.GetRecord(kA), expected[frame]);
        EXPECT_EQ(keyboard.IsKeyPressed(kIndexA), frame < 3);
        EXPECT_EQ(keyboard.IsKeyTriggered(kIndexA), frame == 0);
        EXPECT_EQ(keyboard.IsKeyDown(kIndexA), frame == 0);
        EXPECT_EQ(keyboard.IsKeyUp(kIndexA), frame == 3);
        // GetRecording lists the key in every frame that has a flag, the release frame included.
        ASSERT_TRUE(keyboard.GetRecording(codes, states));
        ASSERT_EQ(codes.size(), 1u);
        EXPECT_EQ(codes[0], kA);
        EXPECT_EQ(states[0], expected[frame]);
    }
    keyboard.Update();
    EXPECT_EQ(keyboard.GetRecord(kA), KeyState());
    // The frame after the release has no flags, so there is nothing to record.
    EXPECT_FALSE(keyboard.GetRecording(codes, states));
}

TEST_F(KeyboardTest, AKeyTappedBetweenTwoPollsIsDownForOneFrameAndUpTheNext)
{
    keyboard.Update();
    device.Tap(kA); // pressed and released again before the poll
    // A tap seen by one poll gives a full press in frame 0 and a release in frame 1, like a key
    // held for exactly one frame.
    const KeyState expected[] = {Flags(1, 1, 1, 1, 0), Flags(0, 0, 0, 0, 1)};
    for (int frame = 0; frame < 2; ++frame)
    {
        SCOPED_TRACE(frame);
        keyboard.Update();
        EXPECT_EQ(keyboard.GetRecord(kA), expected[frame]);
        EXPECT_EQ(keyboard.IsKeyTriggered(kIndexA), frame == 0);
        EXPECT_EQ(keyboard.IsKeyUp(kIndexA), frame == 1);
        // Recorded and sent like any other key of the frame.
        Input::KeyCodeList codes;
        Input::KeyStateList states;
        ASSERT_TRUE(keyboard.GetRecording(codes, states));
        EXPECT_EQ(codes, Input::KeyCodeList{kA});
        EXPECT_EQ(states[0], expected[frame]);
        const std::uint8_t* entries = nullptr;
        std::size_t size = 0;
        keyboard.GetChanges(entries, size);
        // One key makes one 12-byte entry.
        ASSERT_EQ(size, 12u);
        EXPECT_EQ(std::vector<std::uint8_t>(entries, entries + 12), ChangeEntry(expected[frame], kA));
    }
    keyboard.Update();
    EXPECT_EQ(keyboard.GetRecord(kA), KeyState());

    // A tap while the keyboard waits for release is not kept for later.
    device.Hold(0x42);
    keyboard.ClearAndWaitForRelease();
    keyboard.Update();
    device.Tap(kA);
    // The tap falls inside the wait, which started with 0x42 held, so it never shows as triggered,
    // even once ReleaseAll ends the wait.
    keyboard.Update();
    device.ReleaseAll();
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    EXPECT_FALSE(keyboard.IsKeyTriggered(kIndexA));
}

TEST_F(KeyboardTest, WaitForReleaseSkipsAtMost120UpdatesAndIsNotRestarted)
{
    keyboard.Update(); // nothing held: the initial wait ends at once
    EXPECT_FALSE(keyboard.IsWaitingForRelease());

    device.Hold(kA);
    keyboard.ClearAndWaitForRelease();
    // The held key stays hidden for 120 updates and appears as pressed and triggered at the 121st,
    // even though it never went up.
    for (int update = 1; update <= 120; ++update)
    {
        if (update == 60)
            keyboard.ClearAndWaitForRelease(); // a second request does not lengthen the wait
        keyboard.Update();
        ASSERT_FALSE(keyboard.IsKeyPressed(kIndexA)) << "update " << update;
    }
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsKeyPressed(kIndexA));
    EXPECT_TRUE(keyboard.IsKeyTriggered(kIndexA));
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
}

TEST_F(KeyboardTest, WaitEndsWhenEverythingIsReleasedAndMouseButtonsCount)
{
    device.Hold(0x01); // left mouse button
    for (int update = 0; update < 5; ++update)
        keyboard.Update();
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    device.Release(0x01);
    device.Hold(kA);
    // The wait goes on while kA is held, though the mouse button was released; it ends only when
    // nothing at all is held.
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsWaitingForRelease());
    device.ReleaseAll();
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsWaitingForRelease());
    device.Hold(kA);
    keyboard.Update();
    // Once the wait is over, a new hold is triggered at once.
    EXPECT_TRUE(keyboard.IsKeyTriggered(kIndexA));

    // StopWaitingForRelease makes held keys count at the next update.
    keyboard.ClearAndWaitForRelease();
    keyboard.StopWaitingForRelease();
    keyboard.Update();
    // kA was triggered before, but the clear makes it count as newly down again.
    EXPECT_TRUE(keyboard.IsKeyTriggered(kIndexA));
}

TEST_F(KeyboardTest, FirstPressedAndTriggeredKeysSkipMouseButtons)
{
    keyboard.Update();
    int key = -1;
    device.Hold(0x01);
    keyboard.Update();
    // Code 0x01 is a mouse button, so with only it held no key is found and key stays -1.
    EXPECT_FALSE(keyboard.GetPressedKey(key));
    EXPECT_FALSE(keyboard.GetTriggeredKey(key));
    EXPECT_FALSE(keyboard.IsAnyKeyPressed());
    EXPECT_EQ(key, -1);

    device.Hold(kA);
    device.Hold(0x08); // Backspace
    keyboard.Update();
    // Key 53 (kA) and key 6 (0x08) are both held, and the lowest index, 6, is returned.
    EXPECT_TRUE(keyboard.GetPressedKey(key));
    EXPECT_EQ(key, 6);
    EXPECT_TRUE(keyboard.IsAnyKeyPressed());

    device.Release(0x08);
    device.Hold(0x20); // Space, newly down; A is held from before
    keyboard.Update();
    // Index 27 is newly down and below 53, so it is both the first triggered and the first pressed
    // key.
    EXPECT_TRUE(keyboard.GetTriggeredKey(key));
    EXPECT_EQ(key, 27);
    EXPECT_TRUE(keyboard.GetPressedKey(key));
    EXPECT_EQ(key, 27);
}

TEST_F(KeyboardTest, KeyIndicesOutsideTheTableReadAsClear)
{
    keyboard.Update();
    // Even with codes 0 to 254 all held, the indices below read as clear and give no character.
    for (int code = 0; code < 255; ++code)
        device.Hold(code);
    keyboard.Update();
    for (int index : {-1, 196, 100000})
    {
        EXPECT_FALSE(keyboard.IsKeyPressed(index));
        EXPECT_FALSE(keyboard.IsKeyTriggered(index));
        EXPECT_FALSE(keyboard.IsKeyDown(index));
        EXPECT_FALSE(keyboard.IsKeyUp(index));
        EXPECT_EQ(keyboard.KeyToChar(index), 0);
    }
}

TEST_F(KeyboardTest, KeyToCharFollowsShiftCapsLockAndNumLock)
{
    struct Case
    {
        int index;
        bool shift;
        bool caps;
        bool num;
        int expected;
    };
    // Shift and Caps Lock cancel out for letters (53 with both gives 'a'). Keypad keys such as 83,
    // 92 and 97 give characters with Num Lock, while 84 and 97 give 0 without it. 93, 94, 96 and
    // 98 give their characters with no lock set, and 95 gives 0 even with Num Lock. 166 and 32
    // give 0.
    const Case cases[] = {
        {7, false, false, false, '\t'}, {9, false, false, false, '\n'},   {27, true, false, false, ' '},
        {43, false, false, false, '0'}, {43, true, false, false, ')'},    {45, true, false, false, '@'},
        {52, true, false, false, '('},  {53, false, false, false, 'a'},   {53, true, false, false, 'A'},
        {53, false, true, false, 'A'},  {53, true, true, false, 'a'},     {78, false, true, false, 'Z'},
        {83, false, false, true, '0'},  {84, false, false, false, 0},     {92, false, false, true, '9'},
        {97, false, false, true, '.'},  {97, false, false, false, 0},     {93, false, false, false, '*'},
        {94, false, false, false, '+'}, {95, false, false, true, 0},      {96, false, false, false, '-'},
        {98, false, false, false, '/'}, {155, false, false, false, ';'},  {155, true, false, false, ':'},
        {158, true, false, false, '_'}, {161, true, false, false, '~'},   {163, false, false, false, '\\'},
        {163, true, false, false, '|'}, {165, false, false, false, '\''}, {165, true, false, false, '"'},
        {166, false, false, false, 0},  {32, false, false, false, 0},
    };
    keyboard.Update();
    for (const Case& c : cases)
    {
        // Each case starts from no held keys and sets both toggles, so nothing carries over from
        // the previous case.
        device.ReleaseAll();
        if (c.shift)
            device.Hold(0xA1); // right Shift
        device.SetToggle(0x14, c.caps);
        device.SetToggle(0x90, c.num);
        keyboard.Update();
        EXPECT_EQ(keyboard.KeyToChar(c.index), c.expected)
            << "index " << c.index << " shift " << c.shift << " caps " << c.caps << " num " << c.num;
    }
}

TEST_F(KeyboardTest, ChangeEntriesListEveryKeyWithAFlag)
{
    keyboard.Update();
    device.Hold(0x42);
    keyboard.Update();
    device.Hold(kA);
    device.Release(0x42);
    // B was held last frame and is released now while kA goes down, so this frame has two entries.
    keyboard.Update();

    const std::uint8_t* entries = nullptr;
    std::size_t size = 0;
    keyboard.GetChanges(entries, size);
    ASSERT_NE(entries, nullptr);
    // Two keys with flags make 2 × 12 bytes.
    ASSERT_EQ(size, 24u);
    const std::vector<std::uint8_t> expected[] = {ChangeEntry(Flags(1, 1, 1, 1, 0), kA),
                                                  ChangeEntry(Flags(0, 0, 0, 0, 1), 0x42)};
    EXPECT_EQ(std::vector<std::uint8_t>(entries, entries + 12), expected[0]);
    EXPECT_EQ(std::vector<std::uint8_t>(entries + 12, entries + 24), expected[1]);

    // Fed to a remote player's keyboard they give the same keys.
    auto remote = Input::CreateVirtualKeyboard();
    remote->ApplyChanges(entries, size);
    EXPECT_TRUE(remote->IsKeyTriggered(kIndexA));
    EXPECT_TRUE(remote->IsKeyUp(54));

    // Nothing held and nothing released: no table.
    device.ReleaseAll();
    // The first update still reports kA as up; only the second has no flags at all.
    keyboard.Update();
    keyboard.Update();
    keyboard.GetChanges(entries, size);
    EXPECT_EQ(entries, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(FedKeyboardTest, AppliesOnlyTheGivenEntriesAndSkipsBadCodes)
{
    InputTest::FakeInputDevice device;
    KeyboardImp keyboard(Input::FedMode);
    std::vector<std::uint8_t> entries;
    // Codes 256 and 0xFFFFFFFF lie beyond code 255 and are skipped; every other code stays clear.
    for (auto entry : {ChangeEntry(Flags(1, 1, 1, 1, 0), kA), ChangeEntry(Flags(1, 0, 1, 0, 0), 0x20),
                       ChangeEntry(Flags(0, 0, 0, 0, 1), 0x1B), ChangeEntry(Flags(1, 1, 1, 1, 1), 256),
                       ChangeEntry(Flags(1, 1, 1, 1, 1), 0xFFFFFFFFu)})
        entries.insert(entries.end(), entry.begin(), entry.end());
    entries.push_back(0xFF); // a trailing partial entry is not read

    keyboard.ApplyChanges(entries.data(), entries.size());
    for (int code = 0; code < 256; ++code)
    {
        const KeyState& record = keyboard.GetRecord(code);
        if (code == kA)
            EXPECT_EQ(record, Flags(1, 1, 1, 1, 0));
        else if (code == 0x20)
            EXPECT_EQ(record, Flags(1, 0, 1, 0, 0));
        else if (code == 0x1B)
            EXPECT_EQ(record, Flags(0, 0, 0, 0, 1));
        else
            EXPECT_EQ(record, KeyState()) << code;
    }

    // Its own polling does nothing; it has no changes to send.
    device.Hold(0x42);
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsKeyPressed(54));
    // Preset to non-zero values so the test shows GetChanges overwriting both with null and zero.
    const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(1);
    std::size_t size = 1;
    keyboard.GetChanges(table, size);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(size, 0u);

    // A new set replaces the old one; an empty one clears everything.
    keyboard.ApplyChanges(nullptr, 0);
    EXPECT_FALSE(keyboard.IsKeyPressed(kIndexA));
}

TEST_F(KeyboardTest, PollingKeyboardIgnoresChanges)
{
    const auto entry = ChangeEntry(Flags(1, 1, 1, 1, 0), kA);
    // A polling keyboard takes its flags only from the device, so the applied entry has no effect.
    keyboard.ApplyChanges(entry.data(), entry.size());
    EXPECT_FALSE(keyboard.IsKeyPressed(kIndexA));
}

TEST_F(KeyboardTest, SetFromRecordingReplacesAllKeysAndUsesTheShorterList)
{
    device.Hold(0x42);
    keyboard.Update();
    Input::KeyCodeList codes = {kA, 0x20, 0x1B};
    Input::KeyStateList states = {Flags(1, 1, 1, 1, 0), Flags(0, 0, 0, 0, 1)};
    // Three codes but two states: two entries are applied, and 0x1B (index 22) is not.
    EXPECT_EQ(keyboard.SetFromRecording(codes, states), 2u);
    EXPECT_TRUE(keyboard.IsKeyTriggered(kIndexA));
    // The second state, a release, goes to 0x20, so index 27 reads as up.
    EXPECT_TRUE(keyboard.IsKeyUp(27));
    EXPECT_FALSE(keyboard.IsKeyPressed(22));
    EXPECT_FALSE(keyboard.IsKeyPressed(54)); // B, held before, is cleared
}

TEST(KeyboardLifetimeTest, ProcessKeyboardIsForgottenWhenReleased)
{
    InputTest::FakeInputDevice device;
    {
        auto keyboard = Input::CreateKeyboard();
        // CreateKeyboard makes GetKeyboard answer it, and a virtual keyboard created later does
        // not replace it.
        EXPECT_EQ(Input::GetKeyboard(), keyboard.Get());
        EXPECT_EQ(keyboard->GetUserValue(), 22);
        auto remote = Input::CreateVirtualKeyboard();
        EXPECT_EQ(Input::GetKeyboard(), keyboard.Get());
    }
    // Once the handle's scope ends, GetKeyboard gives null.
    EXPECT_EQ(Input::GetKeyboard(), nullptr);
}

} // namespace
