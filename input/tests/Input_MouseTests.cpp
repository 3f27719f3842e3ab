/*
 * Tests the polling mouse against a fake input device, and the fed and virtual mice against byte
 * records. The fixture gives the fake device one window whose client area starts at screen (100,
 * 50) and is 800 by 600, parks the cursor at (500, 300) and updates until the mouse's wait for a
 * still cursor is over, so each fixture test begins polling. Tests set the fake device's cursor,
 * buttons or areas and then call Update, which is when the mouse reads them; the accessors report
 * what the last Update saw. Positions come back in client pixels with y counted up from the bottom
 * row.
 */
#include "input/Input_Mouse.h"

#include "input/testing/Input_FakeInputDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using Input::KeyState;
using Input::MouseImp;

// The fixture files its client area under this handle in the fake device's area map.
const PAL::WindowHandle kWindow = reinterpret_cast<PAL::WindowHandle>(7);

// Builds a KeyState in field order pressed, triggered, held, down, up, so tables of expected flags
// read as rows of five.
KeyState Flags(int pressed, int triggered, int held, int down, int up)
{
    return KeyState{static_cast<std::uint8_t>(pressed), static_cast<std::uint8_t>(triggered),
                    static_cast<std::uint8_t>(held), static_cast<std::uint8_t>(down),
                    static_cast<std::uint8_t>(up)};
}

class MouseTest : public ::testing::Test
{
protected:
    // The area is filed before SetWindow so the mouse can find it; Settle then runs the updates
    // that end the wait for a still cursor.
    void SetUp() override
    {
        device.areas[kWindow] = PAL::ClientArea{PAL::Point{100, 50}, 800, 600};
        device.cursor = PAL::Point{500, 300};
        mouse.SetWindow(kWindow);
        Settle();
    }

    // Ends the still-wait: the cursor is not moved and no button is held.
    void Settle()
    {
        // The loop stops as soon as the wait is over and gives up after three updates, after which
        // the assertion marks the test failed.
        for (int i = 0; i < 3 && mouse.IsWaitingUntilStill(); ++i)
            mouse.Update();
        ASSERT_FALSE(mouse.IsWaitingUntilStill());
    }

    // Moves the cursor to client pixel (x, y) counted from the top left.
    void MoveToClient(int x, int y) { device.cursor = PAL::Point{100 + x, 50 + y}; }

    // Keeps only the button numbers GetRecording lists for the last Update; the record and the
    // states are dropped.
    std::vector<std::uint8_t> ListedButtons()
    {
        Input::MouseReplayRecord record;
        Input::ButtonList buttons;
        Input::ButtonStateList states;
        mouse.GetRecording(record, buttons, states);
        return std::vector<std::uint8_t>(buttons.begin(), buttons.end());
    }

    InputTest::FakeInputDevice device;
    // Polling mode reads the fake device on each Update, unlike the fed mouse further down.
    MouseImp mouse{Input::PollingMode};
};

TEST_F(MouseTest, PositionIsFlippedAndClampedToTheClientArea)
{
    struct Case
    {
        int clientX;
        int clientY; // from the top
        int x;
        int y;
        bool inside;
    };
    // Each row gives client x and y from the top, the expected x and y from the bottom, and
    // whether the cursor is inside. (10, 0) is the top row, so y = 599 - 0 = 599; (-40, 300) lies
    // left of the area, clamps to x 0 with y = 599 - 300 = 299 and reads as outside; (10, 650)
    // lies below and clamps to y 0.
    const Case cases[] = {
        {10, 0, 10, 599, true},    {0, 599, 0, 0, true},        {799, 300, 799, 299, true},
        {-40, 300, 0, 299, false}, {900, 300, 799, 299, false}, {10, 650, 10, 0, false},
        {10, -5, 10, 599, false},  {-1, -1, 0, 599, false},
    };
    for (const Case& c : cases)
    {
        MoveToClient(c.clientX, c.clientY);
        mouse.Update();
        int x = -1;
        int y = -1;
        mouse.GetPositionXY(x, y);
        SCOPED_TRACE(testing::Message() << c.clientX << ", " << c.clientY);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mouse.GetCursorX(), c.x);
        EXPECT_EQ(mouse.GetCursorY(), c.y);
        // The float position carries the same whole pixels.
        EXPECT_EQ(mouse.GetCursorPosition().x, static_cast<float>(c.x));
        EXPECT_EQ(mouse.GetCursorPosition().y, static_cast<float>(c.y));
        EXPECT_EQ(mouse.IsCursorInWindow(), c.inside);
    }
}

TEST_F(MouseTest, SetPositionCountsFromTheBottomLeftPixel)
{
    // Client (0, 0) is the bottom-left pixel, so the cursor goes to screen (100, 50 + 599); (25,
    // 100) goes to (125, 50 + 599 - 100).
    mouse.SetPosition(0, 0);
    EXPECT_EQ(device.cursor, (PAL::Point{100, 50 + 599}));
    // The read position follows SetPosition at once, without an Update.
    EXPECT_EQ(mouse.GetCursorX(), 0);
    EXPECT_EQ(mouse.GetCursorY(), 0);
    mouse.SetPosition(25, 100);
    EXPECT_EQ(device.cursor, (PAL::Point{125, 50 + 499}));
}

// A picture shown scaled (full screen on a display of another size): the pointer is read through
// the scale, so the arrow drawn at the mouse's position sits under the pointer, and a position
// set goes back through it.
TEST_F(MouseTest, AScaledPictureIsReadThroughItsScale)
{
    struct Case
    {
        const char* what;
        PAL::ClientArea area;
        PAL::Point screen;
        int x;
        int y;
        bool inside;
    };
    // After the origin come the client width and height, then the size the picture is shown at.
    // Filled stretches 800 by 600 over 1024 by 768, so screen column 256 reads 256.5 * 800 / 1024
    // = 200.4, picture column 200, and column 255 reads 199.6, column 199.
    const PAL::ClientArea filled{PAL::Point{0, 0}, 800, 600, 1024, 768};
    // The picture is shown 1440 wide from screen x 240, so screen x 1900 lies past 240 + 1440 =
    // 1680, in the right bar, and clamps to column 799 as outside.
    const PAL::ClientArea barred{PAL::Point{240, 0}, 800, 600, 1440, 1080}; // 1920 x 1080
    const PAL::ClientArea wide{PAL::Point{171, 0}, 800, 600, 1024, 768};     // 1366 x 768
    const PAL::ClientArea moved{PAL::Point{112, 0}, 800, 600, 800, 600};     // 1024 x 600
    const PAL::ClientArea tall{PAL::Point{0, 340}, 800, 600, 800, 600};      // 800 x 1280
    const Case cases[] = {
        {"top left", filled, {0, 0}, 0, 599, true},
        {"bottom right", filled, {1023, 767}, 799, 0, true},
        {"middle", filled, {512, 384}, 400, 299, true},
        {"first screen pixel of picture column 200", filled, {256, 0}, 200, 599, true},
        {"last screen pixel of picture column 199", filled, {255, 0}, 199, 599, true},
        {"left bar", barred, {100, 540}, 0, 299, false},
        {"right edge of the picture", barred, {240 + 1439, 1079}, 799, 0, true},
        {"right bar", barred, {1900, 540}, 799, 299, false},
        {"middle of the barred screen", barred, {960, 540}, 400, 299, true},
        // A screen pixel reads the picture pixel under its centre: 600.5 * 800 / 1024 = 469.1.
        {"screen column 600 of the picture", wide, {171 + 600, 0}, 469, 599, true},
        {"left of the picture on a wide screen", wide, {170, 0}, 0, 599, false},
        {"first column moved to the middle", moved, {112, 0}, 0, 599, true},
        {"last column moved to the middle", moved, {911, 599}, 799, 0, true},
        {"right of the moved picture", moved, {912, 300}, 799, 299, false},
        {"top row of the picture on a tall screen", tall, {5, 340}, 5, 599, true},
        {"above the picture on a tall screen", tall, {5, 339}, 5, 599, false},
        {"bottom row of the picture on a tall screen", tall, {5, 939}, 5, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        device.areas[kWindow] = c.area;
        device.cursor = c.screen;
        mouse.Update();
        int x = -1;
        int y = -1;
        mouse.GetPositionXY(x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(mouse.IsCursorInWindow(), c.inside);
    }
    // For every scale, a pixel given to SetPosition must come back after going to the screen and
    // being read again.
    for (const PAL::ClientArea& area : {filled, barred, wide, moved, tall})
    {
        device.areas[kWindow] = area;
        for (const PAL::Point& at : {PAL::Point{0, 0}, PAL::Point{799, 599}, PAL::Point{400, 300}, PAL::Point{123, 457}})
        {
            mouse.SetPosition(at.x, at.y);
            mouse.Update();
            EXPECT_EQ(mouse.GetCursorX(), at.x) << area.shownWidth;
            EXPECT_EQ(mouse.GetCursorY(), at.y) << area.shownWidth;
            EXPECT_TRUE(mouse.IsCursorInWindow());
        }
    }
}

// Without SetWindow there is no client area: the position reads (0, 0), outside, and SetPosition
// leaves the device cursor alone.
TEST(MouseWithoutWindowTest, ReportsOriginOutsideTheWindowAndIgnoresSetPosition)
{
    InputTest::FakeInputDevice device;
    device.cursor = PAL::Point{40, 40};
    MouseImp mouse(Input::PollingMode);
    mouse.Update();
    mouse.Update();
    int x = -1;
    int y = -1;
    mouse.GetPositionXY(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_FALSE(mouse.IsCursorInWindow());
    mouse.SetPosition(5, 5);
    EXPECT_EQ(device.cursor, (PAL::Point{40, 40}));

    // A handle whose window is gone reads like no window.
    mouse.SetWindow(reinterpret_cast<PAL::WindowHandle>(99));
    mouse.GetPositionXY(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(mouse.IsCursorInWindow());
}

TEST_F(MouseTest, ButtonFlagsOverFrames)
{
    // Button 0 is held for frames 0 and 1 and released at frame 2: triggered and down only on the
    // first frame, up only on the release frame, and nothing on frame 3.
    const KeyState expected[] = {Flags(1, 1, 1, 1, 0), Flags(1, 0, 1, 0, 0), Flags(0, 0, 0, 0, 1),
                                 Flags(0, 0, 0, 0, 0)};
    device.buttons[0] = true;
    for (int frame = 0; frame < 4; ++frame)
    {
        if (frame == 2)
            device.buttons[0] = false;
        mouse.Update();
        SCOPED_TRACE(frame);
        EXPECT_EQ(mouse.IsButtonPressed(0), expected[frame].pressed != 0);
        EXPECT_EQ(mouse.IsButtonTriggered(0), expected[frame].triggered != 0);
        EXPECT_EQ(mouse.IsButtonDown(0), expected[frame].down != 0);
        EXPECT_EQ(mouse.IsButtonUp(0), expected[frame].up != 0);
    }
    // Only buttons 0 to 2 exist; numbers outside that range read as not pressed.
    for (int button : {-1, 3, 1000})
        EXPECT_FALSE(mouse.IsButtonPressed(button));
}

// A press and release between two polls (a touchpad tap) reads as a click of one frame, and
// the frame's lists, which a replay keeps, hold it.
TEST_F(MouseTest, AButtonTappedBetweenTwoPollsIsPressedForOneFrame)
{
    for (int button = 0; button < 3; ++button)
    {
        SCOPED_TRACE(button);
        device.TapButton(button);
        mouse.Update();
        EXPECT_TRUE(mouse.IsButtonPressed(button));
        EXPECT_TRUE(mouse.IsButtonTriggered(button));
        EXPECT_TRUE(mouse.IsButtonDown(button));
        EXPECT_FALSE(mouse.IsButtonUp(button));
        const std::vector<std::uint8_t> listed = ListedButtons();
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front(), button);

        // The next frame reports the release, and the one after clears it and lists no button.
        mouse.Update();
        EXPECT_FALSE(mouse.IsButtonPressed(button));
        EXPECT_TRUE(mouse.IsButtonUp(button));
        mouse.Update();
        EXPECT_FALSE(mouse.IsButtonUp(button));
        EXPECT_TRUE(ListedButtons().empty());
    }
}

// A tap while the mouse waits for a still cursor keeps it waiting and is not kept for later.
TEST_F(MouseTest, ATapDuringTheWaitIsNotReadAfterIt)
{
    // ResetState starts a new wait; the tap arrives during it, keeps it going, and is dropped
    // rather than reported once the wait ends.
    mouse.ResetState();
    device.TapButton(0);
    mouse.Update();
    EXPECT_TRUE(mouse.IsWaitingUntilStill());
    Settle();
    EXPECT_FALSE(mouse.IsButtonPressed(0));
    EXPECT_FALSE(mouse.IsButtonTriggered(0));
}

TEST_F(MouseTest, OnceAButtonIsListedTheLaterButtonsAreListedToo)
{
    // The list runs from the lowest button with any state up to button 2, so the left press lists
    // 0, 1 and 2.
    device.buttons[0] = true; // left
    mouse.Update();
    EXPECT_EQ(ListedButtons(), (std::vector<std::uint8_t>{0, 1, 2}));

    device.buttons[0] = false;
    // The left button's release still gives it state this frame, so the list still starts at 0.
    device.buttons[2] = true; // right alone; left is released this frame
    mouse.Update();
    EXPECT_EQ(ListedButtons(), (std::vector<std::uint8_t>{0, 1, 2}));
    mouse.Update();
    // Only the right button is held now, so the list starts at 2.
    EXPECT_EQ(ListedButtons(), (std::vector<std::uint8_t>{2}));

    device.buttons[1] = true; // middle
    mouse.Update();
    // The middle button joins, so the list starts at 1.
    EXPECT_EQ(ListedButtons(), (std::vector<std::uint8_t>{1, 2}));
}

TEST_F(MouseTest, RecordingWithoutButtonsAnswersTheMovedFlag)
{
    Input::MouseReplayRecord record;
    Input::ButtonList buttons = {9};
    Input::ButtonStateList states;
    mouse.Update();
    // With no movement and no listed button GetRecording returns false and leaves the caller's
    // lists as they were.
    EXPECT_FALSE(mouse.GetRecording(record, buttons, states));
    EXPECT_EQ(buttons.size(), 1u); // left untouched

    device.cursor = PAL::Point{510, 320};
    mouse.Update();
    EXPECT_TRUE(mouse.HasCursorMoved());
    // Movement alone makes it return true; with no buttons to list, the caller's single entry
    // stays.
    EXPECT_TRUE(mouse.GetRecording(record, buttons, states));
    EXPECT_EQ(buttons.size(), 1u);
    // The record holds the device's screen coordinates (510, 320), not client ones.
    EXPECT_EQ(record.lastX, 510);
    EXPECT_EQ(record.lastY, 320);
    EXPECT_EQ(record.moved, 1);
    EXPECT_EQ(record.currentX, 510);
    EXPECT_EQ(record.currentY, 320);
}

TEST_F(MouseTest, ResetWaitsWhileTheCursorMovesOrAButtonIsHeld)
{
    device.buttons[0] = true;
    mouse.Update();
    // ResetState clears the button state read before it, even with the button still down.
    mouse.ResetState();
    EXPECT_FALSE(mouse.IsButtonPressed(0));

    // Held button: skipped, however often.
    for (int i = 0; i < 5; ++i)
    {
        mouse.Update();
        EXPECT_TRUE(mouse.IsWaitingUntilStill());
        EXPECT_FALSE(mouse.IsButtonPressed(0));
    }
    // A moving cursor keeps the wait going, even with the button released.
    device.buttons[0] = false;
    // Each frame moves the cursor 3 pixels, so it is never still for a frame.
    for (int i = 0; i < 5; ++i)
    {
        device.cursor.x += 3;
        mouse.Update();
        EXPECT_TRUE(mouse.IsWaitingUntilStill()) << i;
    }
    // Still and no button: this update polls.
    mouse.Update();
    EXPECT_FALSE(mouse.IsWaitingUntilStill());
    // The movement is measured against the position at the reset, 5 * 3 = 15 pixels to the left.
    EXPECT_TRUE(mouse.HasCursorMoved()); // against the position at the reset
}

TEST_F(MouseTest, StateRecordLayout)
{
    device.buttons[1] = true;
    MoveToClient(10, 0);
    mouse.Update();
    device.cursorVisible = false;

    const std::uint8_t* record = nullptr;
    std::size_t size = 0;
    mouse.GetChanges(record, size);
    ASSERT_NE(record, nullptr);
    // 28 bytes: three five-byte button states, a padding byte, x and y as four-byte little-endian
    // integers at bytes 16 and 20, then flag bytes from 24.
    ASSERT_EQ(size, 28u);
    // The middle button's 1, 1, 1, 1, 0 in Flags order is pressed, triggered, held and down on its
    // first frame; x is client 10 and y is 599 for the top row.
    const std::vector<std::uint8_t> expected = {
        0,    0,    0, 0, 0, // left
        1,    1,    1, 1, 0, // middle
        0,    0,    0, 0, 0, // right (listed, nothing set)
        0,                   // padding
        10,   0,    0, 0,    // x
        0x57, 0x02, 0, 0,    // y = 599
        1,    1,    0, 0,    // in window, moved, cursor hidden, padding
    };
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + 28), expected);

    // A remote player's mouse reports what the record says.
    auto remote = Input::CreateVirtualMouse();
    // The virtual mouse takes its state from the record, so it reports the same values without
    // reading a device.
    remote->ApplyState(record, size);
    EXPECT_EQ(remote->GetCursorX(), 10);
    EXPECT_EQ(remote->GetCursorY(), 599);
    EXPECT_TRUE(remote->IsCursorInWindow());
    EXPECT_TRUE(remote->HasCursorMoved());
    EXPECT_TRUE(remote->IsButtonTriggered(1));
    EXPECT_FALSE(remote->IsSystemCursorVisible());
}

TEST(FedMouseTest, FollowsTheRecordWhateverTheCursorDoes)
{
    InputTest::FakeInputDevice device;
    MouseImp mouse(Input::FedMode);
    std::uint8_t record[28] = {};
    // Byte 16 is x = 100, byte 20 is y = 50, byte 24 sets the in-window flag and byte 26 the one
    // IsSystemCursorVisible reads back.
    record[16] = 100;
    record[20] = 50;
    record[24] = 1;
    record[26] = 1;

    // A record one byte short and a null pointer are both ignored: the mouse stays outside.
    mouse.ApplyState(record, 27); // not a whole record
    EXPECT_FALSE(mouse.IsCursorInWindow());
    mouse.ApplyState(nullptr, 28);
    EXPECT_FALSE(mouse.IsCursorInWindow());

    mouse.ApplyState(record, 28);
    device.cursor = PAL::Point{3, 3};
    device.buttons[0] = true;
    // A fed mouse ignores the device's cursor and buttons on Update, so the record's values stay.
    mouse.Update();
    int x = 0;
    int y = 0;
    mouse.GetPositionXY(x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    EXPECT_TRUE(mouse.IsCursorInWindow());
    EXPECT_TRUE(mouse.IsSystemCursorVisible());
    EXPECT_FALSE(mouse.IsButtonPressed(0));

    // Negative coordinates travel as signed values.
    record[16] = 0xFF;
    record[17] = 0xFF;
    record[18] = 0xFF;
    record[19] = 0xFF;
    mouse.ApplyState(record, 28);
    EXPECT_EQ(mouse.GetCursorX(), -1);

    // It has no window, sends nothing and does not touch the system cursor.
    mouse.SetWindow(reinterpret_cast<PAL::WindowHandle>(7));
    // In fed mode SetWindow is ignored, GetChanges hands back a null pointer and size 0 over the
    // caller's values, and ShowCursor leaves the device cursor as it was.
    EXPECT_EQ(mouse.GetWindow(), nullptr);
    const std::uint8_t* changes = record;
    std::size_t size = 5;
    mouse.GetChanges(changes, size);
    EXPECT_EQ(changes, nullptr);
    EXPECT_EQ(size, 0u);
    mouse.ShowCursor(false);
    EXPECT_TRUE(device.cursorVisible);
}

TEST_F(MouseTest, PollingMouseIgnoresStateRecords)
{
    std::uint8_t record[28] = {};
    record[0] = 1;
    record[24] = 1;
    // Client (-10, -10) is outside the area, so the in-window flag must stay false after the
    // record.
    MoveToClient(-10, -10);
    mouse.Update();
    mouse.ApplyState(record, 28);
    EXPECT_FALSE(mouse.IsButtonPressed(0));
    EXPECT_FALSE(mouse.IsCursorInWindow());
}

TEST_F(MouseTest, SetFromRecordingSkipsBadButtonNumbers)
{
    Input::MouseReplayRecord record;
    record.currentX = 200;
    record.currentY = 250;
    // Button 2 takes states[0]; 7 and 255 are beyond the three buttons and skipped; 0 is fourth in
    // a list whose states hold only three entries, so it gets none.
    Input::ButtonList buttons = {2, 7, 255, 0};
    Input::ButtonStateList states = {Flags(1, 1, 1, 1, 0), Flags(1, 1, 1, 1, 1), Flags(1, 1, 1, 1, 1)};
    mouse.SetFromRecording(record, buttons, states);
    EXPECT_TRUE(mouse.HasCursorMoved());
    EXPECT_TRUE(mouse.IsButtonTriggered(2));
    EXPECT_FALSE(mouse.IsButtonPressed(0)); // its state lies past the shorter list
    EXPECT_FALSE(mouse.IsButtonPressed(1));
    int x = 0;
    int y = 0;
    mouse.GetPositionXY(x, y);
    // The record holds screen coordinates: x = 200 - 100 = 100, and y from the top is 250 - 50 =
    // 200, so from the bottom 599 - 200 = 399.
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 599 - 200);

    // The same position again is no movement.
    mouse.SetFromRecording(record, Input::ButtonList(), Input::ButtonStateList());
    EXPECT_FALSE(mouse.HasCursorMoved());
    EXPECT_FALSE(mouse.IsButtonPressed(2));
}

TEST(MouseLifetimeTest, ProcessMouseIsForgottenWhenReleased)
{
    InputTest::FakeInputDevice device;
    {
        auto mouse = Input::CreateMouse();
        // CreateMouse makes the process mouse that GetMouse returns while the handle lives;
        // releasing the handle clears GetMouse.
        EXPECT_EQ(Input::GetMouse(), mouse.Get());
        mouse->ShowCursor(false);
        EXPECT_FALSE(mouse->IsSystemCursorVisible());
        mouse->ShowCursor(true);
        EXPECT_TRUE(mouse->IsSystemCursorVisible());
    }
    EXPECT_EQ(Input::GetMouse(), nullptr);
}

} // namespace
