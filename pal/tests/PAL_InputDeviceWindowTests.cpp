// The SDL input device over a real window (Xvfb in the test script), fed with queued events;
// skipped without a display.

#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Video.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_InputEvents.h"
#include "pal/testing/PAL_WindowSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace
{

std::unique_ptr<PAL::Window> OpenShownWindow(int width, int height)
{
    auto window = std::make_unique<PAL::Window>(width, height);
    if (!window->GetHandle())
        return nullptr;
    window->SetPosition(30, 40);
    window->SetVisible(true);
    PAL::PumpMessages();
    return window;
}

// Puts the pointer in the window and pumps until the device reports it there, so the X
// server's own crossing and motion events are over before a test queues its own.
void SettlePointer(PAL::Window& window, PAL::Point client)
{
    PAL::InputDevice& device = PAL::GetInputDevice();
    PAL::ClientArea area;
    ASSERT_TRUE(device.GetClientArea(window.GetHandle(), area));
    const PAL::Point target{area.origin.x + client.x, area.origin.y + client.y};
    device.SetCursorPosition(target);
    PAL::Testing::PumpUntil([&] { return device.GetCursorPosition() == target; },
                            "the pointer to reach the window");
}

TEST(InputDeviceWindowTest, AKeyTappedBetweenPollsReadsHeldForOnePoll)
{
    auto window = OpenShownWindow(64, 64);
    if (!window)
        GTEST_SKIP() << "no display";
    struct Case
    {
        const char* what;
        int code;     // the key tapped
        int alsoHeld; // a code that reads held with it (0: none)
    };
    const Case cases[] = {
        {"letter A", 0x41, 0},
        {"Space", 0x20, 0},
        {"left Shift, with the generic Shift", 0xA0, 0x10},
    };
    PAL::InputDevice& device = PAL::GetInputDevice();
    std::uint8_t state[256];
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PAL::PumpMessages();
        device.PollKeyboardState(state); // forgets earlier presses
        ASSERT_TRUE(PAL::Testing::QueueKeyTap(c.code));
        PAL::PumpMessages();
        // The state as of the pump has the key up again, and reading it keeps the press.
        device.GetKeyboardState(state);
        EXPECT_EQ(state[c.code] & 0x80, 0);
        device.PollKeyboardState(state);
        EXPECT_EQ(state[c.code] & 0x80, 0x80);
        if (c.alsoHeld)
        {
            EXPECT_EQ(state[c.alsoHeld] & 0x80, 0x80);
        }
        device.PollKeyboardState(state);
        EXPECT_EQ(state[c.code] & 0x80, 0);
    }
}

TEST(InputDeviceWindowTest, TheCursorFollowsTheWindowsMotionEventsUntilItLeaves)
{
    auto window = OpenShownWindow(320, 200);
    if (!window)
        GTEST_SKIP() << "no display";
    ASSERT_NO_FATAL_FAILURE(SettlePointer(*window, PAL::Point{5, 5}));
    PAL::InputDevice& device = PAL::GetInputDevice();
    PAL::ClientArea area;
    ASSERT_TRUE(device.GetClientArea(window->GetHandle(), area));

    // Client pixels, y from the top, as the window's motion events carry them.
    const PAL::Point points[] = {{10, 20}, {0, 0}, {319, 199}, {160, 100}};
    for (const PAL::Point& point : points)
    {
        ASSERT_TRUE(PAL::Testing::QueuePointerMotion(window->GetHandle(), point.x, point.y));
        PAL::PumpMessages();
        EXPECT_EQ(device.GetCursorPosition(), (PAL::Point{area.origin.x + point.x, area.origin.y + point.y}))
            << point.x << ", " << point.y;
    }

    // Outside every window the system's pointer is all there is.
    ASSERT_TRUE(PAL::Testing::QueuePointerLeave(window->GetHandle()));
    PAL::PumpMessages();
    PAL::Point global;
    SDL_GetGlobalMouseState(&global.x, &global.y);
    EXPECT_EQ(device.GetCursorPosition(), global);
}

} // namespace
