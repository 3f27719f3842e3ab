// The mouse over a real window and the SDL device (Xvfb in the test script); skipped
// without a display.

#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_InputEvents.h"
#include "pal/testing/PAL_WindowSystem.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Pumps the window's events and updates the mouse until `settled` holds: the X server's events
// come in their own time.
void PumpUntil(Input::MouseImp& mouse, const std::function<bool()>& settled, const char* what)
{
    PAL::Testing::PumpUntil(
        [&] {
            mouse.Update();
            return settled();
        },
        what);
}

// Updates until the mouse's wait for a still cursor is over (a few frames).
void UpdateUntilStill(Input::MouseImp& mouse)
{
    for (int frame = 0; frame < 10 && (frame < 2 || mouse.IsWaitingUntilStill()); ++frame)
        mouse.Update();
    EXPECT_FALSE(mouse.IsWaitingUntilStill());
}

TEST(MouseWindowTest, SetPositionPutsTheCursorOnTheClientPixel)
{
    PAL::Window window(320, 200);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    window.SetPosition(30, 40);
    window.SetVisible(true);
    PAL::PumpMessages();

    PAL::ClientArea area;
    ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window.GetHandle(), area));
    EXPECT_EQ(area.width, 320);
    EXPECT_EQ(area.height, 200);

    Input::MouseImp mouse(Input::PollingMode);
    mouse.SetWindow(window.GetHandle());
    mouse.SetPosition(0, 0);
    PAL::PumpMessages();
    EXPECT_EQ(PAL::GetInputDevice().GetCursorPosition(), (PAL::Point{area.origin.x, area.origin.y + 199}));

    mouse.SetPosition(50, 60);
    PAL::PumpMessages();
    for (int i = 0; i < 3; ++i)
        mouse.Update();
    EXPECT_FALSE(mouse.IsWaitingUntilStill());
    EXPECT_EQ(mouse.GetCursorX(), 50);
    EXPECT_EQ(mouse.GetCursorY(), 60);
    EXPECT_TRUE(mouse.IsCursorInWindow());

    // Once the window is gone the mouse reports no window.
    window.Destory();
    EXPECT_FALSE(mouse.IsCursorInWindow());
    EXPECT_EQ(mouse.GetCursorX(), 0);
}

TEST(MouseWindowTest, TheCursorFollowsTheWindowsMotionWithoutAnyButton)
{
    PAL::Window window(320, 200);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    window.SetPosition(30, 40);
    window.SetVisible(true);
    PAL::PumpMessages();
    Input::MouseImp mouse(Input::PollingMode);
    mouse.SetWindow(window.GetHandle());

    // The pointer is put in the window first, so the server's own events are over.
    mouse.SetPosition(5, 5);
    PumpUntil(mouse, [&] { return mouse.GetCursorX() == 5 && mouse.GetCursorY() == 5; },
              "the pointer to reach the window");
    UpdateUntilStill(mouse);

    // Motion events carry client pixels with y from the top; the mouse counts y from the bottom.
    struct Case
    {
        int eventX, eventY;
        int x, y;
    };
    const Case cases[] = {{10, 0, 10, 199}, {0, 199, 0, 0}, {319, 100, 319, 99}, {160, 50, 160, 149}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.eventX << ", " << c.eventY);
        ASSERT_TRUE(PAL::Testing::QueuePointerMotion(window.GetHandle(), c.eventX, c.eventY));
        PAL::PumpMessages();
        mouse.Update();
        EXPECT_TRUE(mouse.HasCursorMoved());
        EXPECT_EQ(mouse.GetCursorX(), c.x);
        EXPECT_EQ(mouse.GetCursorY(), c.y);
        EXPECT_TRUE(mouse.IsCursorInWindow());
        EXPECT_FALSE(mouse.IsButtonPressed(Input::LeftButton));
    }
    PAL::PumpMessages();
    mouse.Update();
    EXPECT_FALSE(mouse.HasCursorMoved());
}

// Shows the window with the pointer settled in it at client (5, 5), so the X server's own
// crossing and motion events are over before a test queues its own.
void SettlePointerIn(PAL::Window& window, Input::MouseImp& mouse)
{
    window.SetPosition(30, 40);
    window.SetVisible(true);
    PAL::PumpMessages();
    mouse.SetWindow(window.GetHandle());
    mouse.SetPosition(5, 5);
    PumpUntil(
        mouse, [&] { return !mouse.IsWaitingUntilStill() && mouse.GetCursorX() == 5 && mouse.GetCursorY() == 5; },
        "the pointer to settle in the window");
    UpdateUntilStill(mouse);
}

// Pressed and released between two polls (a touchpad tap): pressed for one frame, for the
// mouse and for the keyboard's button keys alike, each poll seeing it once.
TEST(MouseWindowTest, AButtonTappedBetweenTwoPollsIsPressedForOneFrame)
{
    PAL::Window window(320, 200);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    Input::MouseImp mouse(Input::PollingMode);
    ASSERT_NO_FATAL_FAILURE(SettlePointerIn(window, mouse));
    Input::KeyboardImp keyboard(Input::PollingMode);
    keyboard.Update(); // ends the first wait for release
    ASSERT_FALSE(keyboard.IsWaitingForRelease());

    struct Case
    {
        int button;
        int keyIndex; // the button's key index on the keyboard
    };
    const Case cases[] = {{Input::LeftButton, 0}, {Input::MiddleButton, 3}, {Input::RightButton, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(PAL::Testing::QueueButtonTap(window.GetHandle(), c.button));
        PAL::PumpMessages();
        mouse.Update();
        keyboard.Update();
        EXPECT_TRUE(mouse.IsButtonPressed(c.button));
        EXPECT_TRUE(mouse.IsButtonTriggered(c.button));
        EXPECT_TRUE(keyboard.IsKeyPressed(c.keyIndex));
        EXPECT_TRUE(keyboard.IsKeyTriggered(c.keyIndex));
        Input::MouseReplayRecord record;
        Input::ButtonList buttons;
        Input::ButtonStateList states;
        ASSERT_TRUE(mouse.GetRecording(record, buttons, states));
        ASSERT_FALSE(buttons.empty());
        EXPECT_EQ(buttons.front(), c.button);
        EXPECT_EQ(states.front().pressed, 1);

        PAL::PumpMessages();
        mouse.Update();
        keyboard.Update();
        EXPECT_FALSE(mouse.IsButtonPressed(c.button));
        EXPECT_TRUE(mouse.IsButtonUp(c.button));
        EXPECT_FALSE(keyboard.IsKeyPressed(c.keyIndex));
        EXPECT_TRUE(keyboard.IsKeyUp(c.keyIndex));
    }
}

// The position a SetPosition put the cursor at reads back before the window system's motion
// event for it has been pumped, from the mouse's own poll too.
TEST(MouseWindowTest, ASetPositionReadsBackBeforeTheNextPump)
{
    PAL::Window window(320, 200);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    Input::MouseImp mouse(Input::PollingMode);
    ASSERT_NO_FATAL_FAILURE(SettlePointerIn(window, mouse));

    const PAL::Point points[] = {{50, 60}, {0, 0}, {319, 199}, {200, 20}};
    for (const PAL::Point& point : points)
    {
        SCOPED_TRACE(testing::Message() << point.x << ", " << point.y);
        mouse.SetPosition(point.x, point.y);
        EXPECT_EQ(mouse.GetCursorX(), point.x);
        EXPECT_EQ(mouse.GetCursorY(), point.y);
        mouse.Update();
        EXPECT_TRUE(mouse.HasCursorMoved());
        EXPECT_EQ(mouse.GetCursorX(), point.x);
        EXPECT_EQ(mouse.GetCursorY(), point.y);
        EXPECT_TRUE(mouse.IsCursorInWindow());
    }
    // The window system's own event for the last warp says the same.
    PAL::PumpMessages();
    mouse.Update();
    EXPECT_EQ(mouse.GetCursorX(), 200);
    EXPECT_EQ(mouse.GetCursorY(), 20);
}

TEST(KeyboardWindowTest, AKeyTappedBetweenTwoPollsIsDownForOneFrame)
{
    PAL::Window window(64, 64);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    Input::KeyboardImp keyboard(Input::PollingMode);
    PAL::PumpMessages();
    keyboard.Update(); // ends the first wait for release
    ASSERT_FALSE(keyboard.IsWaitingForRelease());

    constexpr int kIndexA = 53;
    ASSERT_TRUE(PAL::Testing::QueueKeyTap(Input::GetVirtualKey(kIndexA)));
    PAL::PumpMessages();
    keyboard.Update();
    EXPECT_TRUE(keyboard.IsKeyPressed(kIndexA));
    EXPECT_TRUE(keyboard.IsKeyTriggered(kIndexA));
    EXPECT_TRUE(keyboard.IsKeyDown(kIndexA));
    EXPECT_EQ(keyboard.KeyToChar(kIndexA), 'a');

    PAL::PumpMessages();
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsKeyPressed(kIndexA));
    EXPECT_TRUE(keyboard.IsKeyUp(kIndexA));

    PAL::PumpMessages();
    keyboard.Update();
    EXPECT_FALSE(keyboard.IsKeyUp(kIndexA));
}

TEST(KeyboardWindowTest, NothingIsHeldOnAFreshDisplay)
{
    PAL::Window window(64, 64);
    if (!window.GetHandle())
        GTEST_SKIP() << "no display";
    std::uint8_t state[256];
    PAL::PumpMessages();
    PAL::GetInputDevice().GetKeyboardState(state);
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(state[code] & 0x80, 0) << code;
}

} // namespace
