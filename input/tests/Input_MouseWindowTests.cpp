// The mouse over a real window and the SDL device (Xvfb in the test script); skipped
// without a display.

#include "input/Input_Mouse.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Window.h"

#include <gtest/gtest.h>

namespace
{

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
