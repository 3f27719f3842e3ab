// Runs under a real X server (Xvfb in the test script); skipped without a display.

#include "pal/PAL_GLContext.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_NativeWindow.h"
#include "pal/PAL_Video.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_WindowSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

SDL_Rect UsableArea()
{
    SDL_Rect area{};
    SDL_GetDisplayUsableBounds(0, &area);
    return area;
}

std::unique_ptr<PAL::Window> OpenWindow(int width, int height)
{
    auto window = std::make_unique<PAL::Window>(width, height);
    return window->GetHandle() ? std::move(window) : nullptr;
}

#define OPEN_OR_SKIP(name, width, height)                                                                    \
    auto name = OpenWindow(width, height);                                                                   \
    if (!name)                                                                                               \
        GTEST_SKIP() << "no display";

Uint32 g_userEvent = 0;

void PushUserEvent(int code)
{
    if (g_userEvent == 0)
        g_userEvent = SDL_RegisterEvents(1);
    SDL_Event event{};
    event.type = g_userEvent;
    event.user.code = code;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void PushWindowEvent(PAL::Window& window, SDL_WindowEventID id)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = id;
    event.window.windowID = SDL_GetWindowID(PAL::ToSdlWindow(window.GetHandle()));
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// Empties the queue of whatever the X server sent so far.
void Drain()
{
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A display number no X server on this machine has taken (no socket, no lock file).
std::string UnusedDisplay()
{
    for (int number = 917;; ++number)
    {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        if (access(socket.c_str(), F_OK) != 0 && access(lock.c_str(), F_OK) != 0)
            return ":" + std::to_string(number);
    }
}

// A program that gets no window says which SDL call refused and SDL's reason, in one line.
TEST(WindowStartDeathTest, AWindowOnADisplayThatDoesNotExistPrintsSdlsReason)
{
    // A process of its own: SDL video starts once per process, and this one may have it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string display = UnusedDisplay();
    EXPECT_EXIT(
        {
            setenv("DISPLAY", display.c_str(), 1);
            unsetenv("WAYLAND_DISPLAY");
            PAL::Window window(64, 64);
            std::exit(window.GetHandle() ? 1 : 0);
        },
        testing::ExitedWithCode(0),
        "video on DISPLAY=" + display + ": SDL_InitSubSystem\\(SDL_INIT_VIDEO\\) failed: [^\n]*[a-z]");
}

TEST(WindowTest, OpensHiddenAndCentredInTheUsableArea)
{
    OPEN_OR_SKIP(window, 800, 600);
    SDL_Window* sdl = PAL::ToSdlWindow(window->GetHandle());
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_OPENGL);

    const SDL_Rect area = UsableArea();
    ASSERT_GT(area.w, 800);
    ASSERT_GT(area.h, 600);
    int x = -1;
    int y = -1;
    SDL_GetWindowPosition(sdl, &x, &y);
    EXPECT_EQ(x, area.x + (area.w - 800) / 2);
    EXPECT_EQ(y, area.y + (area.h - 600) / 2);
    EXPECT_EQ(window->GetPixelFormat(), 0);
    EXPECT_EQ(PAL::Window::FromHandle(window->GetHandle()), window.get());
}

TEST(WindowTest, WindowAsLargeAsTheAreaStartsAtTheOrigin)
{
    if (!PAL::InitializeVideo())
        GTEST_SKIP() << "no display";
    const SDL_Rect area = UsableArea();
    const int sizes[][2] = {{area.w, 100}, {100, area.h}, {area.w + 10, area.h + 10}};
    for (const auto& size : sizes)
    {
        PAL::Window window(size[0], size[1]);
        ASSERT_NE(window.GetHandle(), nullptr);
        int x = -1;
        int y = -1;
        SDL_GetWindowPosition(PAL::ToSdlWindow(window.GetHandle()), &x, &y);
        EXPECT_EQ(x, 0) << size[0] << " x " << size[1];
        EXPECT_EQ(y, 0) << size[0] << " x " << size[1];
    }
}

TEST(WindowTest, SwitchingTheBorderKeepsTheClientSize)
{
    OPEN_OR_SKIP(window, 800, 600);
    window->SetVisible(true);
    window->SetResizable(false);
    window->SetMaximizeBox(false);
    SDL_Window* sdl = PAL::ToSdlWindow(window->GetHandle());
    for (bool border : {false, true, false})
    {
        window->SetBorder(border);
        PAL::PumpMessages();
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(sdl, &width, &height);
        EXPECT_EQ(width, 800) << "border " << border;
        EXPECT_EQ(height, 600) << "border " << border;
        EXPECT_EQ((SDL_GetWindowFlags(sdl) & SDL_WINDOW_BORDERLESS) != 0, !border);
    }
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_RESIZABLE);
}

// With no window manager to carry a full-screen request out, SDL takes it, sets its flag and
// reports the display's size, while the window keeps its own. What the window got is what
// counts: for the window's full-screen answer, for the client area the mouse maps over, for
// a border switch that keeps the client size, and for the position.
TEST(WindowTest, AFullScreenRequestNobodyCarriesOutLeavesTheWindowAsItWas)
{
    OPEN_OR_SKIP(window, 320, 200);
    window->SetBorder(false);
    window->SetPosition(30, 40);
    window->SetVisible(true);
    PAL::PumpMessages();
    SDL_Window* sdl = PAL::ToSdlWindow(window->GetHandle());
    if (PAL::HasWindowManager(sdl))
        GTEST_SKIP() << "a window manager runs";
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0);
    ASSERT_TRUE(display.w > 320 && display.h > 200) << "the display is the window's size";
    PAL::ClientArea before;
    ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window->GetHandle(), before));
    EXPECT_EQ(before.width, 320);
    EXPECT_EQ(before.height, 200);
    EXPECT_FALSE(window->IsFullScreen());

    PAL::DisplayModeRecord mode;
    ASSERT_TRUE(PAL::GetCurrentDisplayMode(mode));
    ASSERT_TRUE(PAL::SetWindowFullScreen(window->GetHandle(), &mode)) << "the request is taken";
    EXPECT_NE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_FALSE(window->IsFullScreen());
    EXPECT_FALSE(window->WaitUntilFullScreen());
    struct Step
    {
        const char* what;
        void (*act)(PAL::Window&);
    };
    const Step steps[] = {
        {"after the request", [](PAL::Window&) {}},
        {"after a border switch", [](PAL::Window& w) { w.SetBorder(true); }},
        {"after a pump", [](PAL::Window&) { PAL::PumpMessages(); }},
        {"after the return to the desktop",
         [](PAL::Window& w) { EXPECT_TRUE(PAL::SetWindowFullScreen(w.GetHandle(), nullptr)); }},
        {"after a border switch out of full screen", [](PAL::Window& w) { w.SetBorder(false); }},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act(*window);
        PAL::ClientArea area;
        ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window->GetHandle(), area));
        EXPECT_EQ(area.width, 320);
        EXPECT_EQ(area.height, 200);
        EXPECT_EQ(area.origin, before.origin);
        EXPECT_EQ(window->GetPosition(), (PAL::Point{30, 40}));
        EXPECT_FALSE(window->IsFullScreen());
    }
    PAL::PumpMessages();
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 320) << "SDL's record agrees again";
    EXPECT_EQ(height, 200);
}

// The picture drawn at the lower-left corner, as the window shows it: as drawn until a size is
// set, then the largest size of its shape that fits, centred.
TEST(WindowTest, ThePictureIsPlacedScaledToTheClientAreaKeepingItsShape)
{
    OPEN_OR_SKIP(window, 320, 200);
    window->SetPosition(30, 40);
    window->SetVisible(true);
    PAL::PumpMessages();
    if (PAL::HasWindowManager(PAL::ToSdlWindow(window->GetHandle())))
        GTEST_SKIP() << "a window manager runs";
    struct Case
    {
        int pictureWidth;
        int pictureHeight;
        int x;
        int y;
        int width;
        int height;
        bool scaled;
        bool asDrawn;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 320, 200, false, true},     {320, 200, 0, 0, 320, 200, false, true},
        {160, 100, 0, 0, 320, 200, true, false}, {160, 120, 26, 0, 267, 200, true, false},
        {400, 100, 0, 60, 320, 80, true, false}, {800, 600, 26, 0, 267, 200, true, false},
        {-5, 10, 0, 0, 320, 200, false, true},
        // The client area's width: not scaled, but drawn at the bottom and shown in the middle.
        {320, 100, 0, 50, 320, 100, false, false}, {200, 200, 60, 0, 200, 200, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pictureWidth << " x " << c.pictureHeight);
        window->SetPictureSize(c.pictureWidth, c.pictureHeight);
        PAL::PicturePlacement placement;
        ASSERT_TRUE(window->GetPicturePlacement(placement));
        EXPECT_EQ(placement.clientWidth, 320);
        EXPECT_EQ(placement.clientHeight, 200);
        EXPECT_EQ(placement.clientOrigin, window->GetPosition());
        EXPECT_EQ(placement.x, c.x);
        EXPECT_EQ(placement.y, c.y);
        EXPECT_EQ(placement.width, c.width);
        EXPECT_EQ(placement.height, c.height);
        EXPECT_EQ(placement.IsScaled(), c.scaled);
        EXPECT_EQ(placement.IsAsDrawn(), c.asDrawn);
        // The mouse reads the pointer over the picture as shown.
        PAL::ClientArea area;
        ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window->GetHandle(), area));
        EXPECT_EQ(area.origin, (PAL::Point{placement.clientOrigin.x + c.x, placement.clientOrigin.y + c.y}));
        EXPECT_EQ(area.width, c.asDrawn ? 320 : c.pictureWidth);
        EXPECT_EQ(area.height, c.asDrawn ? 200 : c.pictureHeight);
        EXPECT_EQ(area.shownWidth, c.asDrawn ? 0 : c.width);
        EXPECT_EQ(area.shownHeight, c.asDrawn ? 0 : c.height);
    }
}

// One frame's work of the platform layer: the pump, the mouse's poll and the window's answers.
void PlatformFrame(PAL::Window& window)
{
    PAL::PumpMessages();
    PAL::InputDevice& device = PAL::GetInputDevice();
    bool buttons[3] = {};
    device.PollButtons(buttons);
    device.GetCursorPosition();
    PAL::ClientArea area;
    device.GetClientArea(window.GetHandle(), area);
    window.IsFullScreen();
    window.GetPosition();
    PAL::PicturePlacement placement;
    window.GetPicturePlacement(placement);
}

// Over a remote display every question to the X server costs a round trip; a frame in which
// nothing happened to the window asks none, and a change made behind the program's back (a
// window manager's) is read again once its event comes.
TEST(WindowTest, FramesInWhichNothingChangedAskTheWindowSystemNothing)
{
    OPEN_OR_SKIP(window, 320, 200);
    if (!PAL::Testing::HasWindowSystem(window->GetHandle()))
        GTEST_SKIP() << "not on an X server";
    // SDL keeps the screen saver off by resetting its clock twice a minute, a request of its own.
    SDL_EnableScreenSaver();
    window->SetPosition(30, 40);
    window->SetVisible(true);
    for (int frame = 0; frame < 5; ++frame)
        PlatformFrame(*window);
    const unsigned long before = PAL::Testing::CountWindowSystemRequests(window->GetHandle());
    for (int frame = 0; frame < 20; ++frame)
        PlatformFrame(*window);
    EXPECT_EQ(PAL::Testing::CountWindowSystemRequests(window->GetHandle()), before);

    if (!PAL::HasWindowManager(PAL::ToSdlWindow(window->GetHandle())))
    {
        ASSERT_TRUE(PAL::Testing::MoveWindowBehindTheProgram(window->GetHandle(), 90, 70));
        PlatformFrame(*window);
        EXPECT_EQ(window->GetPosition(), (PAL::Point{90, 70}));
        PAL::ClientArea area;
        ASSERT_TRUE(PAL::GetInputDevice().GetClientArea(window->GetHandle(), area));
        EXPECT_EQ(area.origin, (PAL::Point{90, 70}));
    }
    SDL_DisableScreenSaver();
}

TEST(WindowTest, PositionSizeTitleAndIcon)
{
    OPEN_OR_SKIP(window, 320, 200);
    window->SetPosition(0, 0);
    window->SetClientSize(400, 300);
    window->SetTopMost(true);
    EXPECT_EQ(window->GetPosition(), (PAL::Point{0, 0}));
    window->SetPosition(37, 21);
    EXPECT_EQ(window->GetPosition(), (PAL::Point{37, 21}));
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(PAL::ToSdlWindow(window->GetHandle()), &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);

    window->SetTitle("Emberhold");
    EXPECT_EQ(window->GetTitle(), Core::String("Emberhold"));
    EXPECT_STREQ(SDL_GetWindowTitle(PAL::ToSdlWindow(window->GetHandle())), "Emberhold");

    // A missing or broken icon file leaves the window as it is but keeps the name.
    window->SetIcon("/nonexistent\\GameIcon.ico");
    EXPECT_EQ(window->GetIconFile(), Core::String("/nonexistent\\GameIcon.ico"));
    char path[] = "/tmp/eh_icon_XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
    std::ofstream(path, std::ios::binary) << "not an icon";
    window->SetIcon(path);
    EXPECT_EQ(window->GetIconFile(), Core::String(path));
    unlink(path);

    window->SetPixelFormat(3);
    EXPECT_EQ(window->GetPixelFormat(), 3);
}

TEST(WindowTest, QuitStopsThePumpAndLeavesLaterEventsQueued)
{
    OPEN_OR_SKIP(window, 320, 200);
    Drain();
    PushUserEvent(1);
    PAL::RequestQuit();
    PAL::RequestQuit(); // still one quit
    PushUserEvent(2);
    EXPECT_FALSE(PAL::PumpMessages());
    SDL_Event event;
    ASSERT_EQ(SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, g_userEvent, g_userEvent), 1);
    EXPECT_EQ(event.user.code, 2);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0);
    EXPECT_TRUE(PAL::PumpMessages());
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, g_userEvent, g_userEvent), 0);
}

TEST(WindowTest, AQuitAfterAnAnsweredQuitIsAnsweredToo)
{
    OPEN_OR_SKIP(window, 320, 200);
    Drain();
    for (int round = 0; round < 3; ++round)
    {
        PAL::RequestQuit();
        EXPECT_FALSE(PAL::PumpMessages()) << round;
    }
    PushUserEvent(3);
    PAL::RequestQuit();
    EXPECT_FALSE(PAL::PumpMessages()) << "behind another event";
    EXPECT_TRUE(PAL::PumpMessages());
}

struct CloseRecord
{
    int calls = 0;
    bool cancel = false;
    PAL::Window* window = nullptr;
};
CloseRecord g_close;

void OnClose(PAL::Window* window, bool& cancel)
{
    ++g_close.calls;
    g_close.window = window;
    cancel = g_close.cancel;
}

TEST(WindowTest, CloseGoesThroughTheCallbackAndItsCancelFlag)
{
    OPEN_OR_SKIP(window, 320, 200);
    Drain();
    g_close = CloseRecord{};
    window->SetCloseCallback(&OnClose);

    g_close.cancel = true;
    PushWindowEvent(*window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_TRUE(PAL::PumpMessages());
    EXPECT_EQ(g_close.calls, 1);
    EXPECT_EQ(g_close.window, window.get());
    EXPECT_NE(window->GetHandle(), nullptr); // the window stays

    // The quit the close posts ends the same pump: no frame runs between a close and the
    // loop's end (a level switch's frame can take seconds).
    g_close.cancel = false;
    PushWindowEvent(*window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(PAL::PumpMessages());
    EXPECT_EQ(g_close.calls, 2);
    EXPECT_NE(window->GetHandle(), nullptr);
    EXPECT_TRUE(PAL::PumpMessages());

    // Without a callback a close still quits.
    window->SetCloseCallback(nullptr);
    PushWindowEvent(*window, SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(PAL::PumpMessages());
    EXPECT_TRUE(PAL::PumpMessages());
}

TEST(WindowTest, DestroyedWindowLeavesNothingBehind)
{
    OPEN_OR_SKIP(window, 320, 200);
    const PAL::WindowHandle handle = window->GetHandle();
    const Uint32 id = SDL_GetWindowID(PAL::ToSdlWindow(handle));
    window->Destory();
    EXPECT_EQ(window->GetHandle(), nullptr);
    EXPECT_EQ(PAL::Window::FromHandle(handle), nullptr);
    EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
    // Everything on a destroyed window is a no-op, and events for it are dropped.
    window->SetVisible(true);
    window->SetBorder(false);
    EXPECT_EQ(window->GetPosition(), (PAL::Point{0, 0}));
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = id;
    SDL_PushEvent(&event);
    EXPECT_TRUE(PAL::PumpMessages());
    window->Destory();
}

TEST(WindowTest, DestroyingTheCurrentContextsWindowReleasesTheContext)
{
    OPEN_OR_SKIP(window, 320, 200);
    SDL_Window* sdl = PAL::ToSdlWindow(window->GetHandle());
    SDL_GLContext context = SDL_GL_CreateContext(sdl);
    if (!context)
        GTEST_SKIP() << "no display with OpenGL: " << SDL_GetError();
    ASSERT_EQ(SDL_GL_GetCurrentWindow(), sdl);
    int depth = 0;
    int stencil = 0;
    int doubleBuffer = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    SDL_GL_GetAttribute(SDL_GL_STENCIL_SIZE, &stencil);
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
    EXPECT_GE(depth, 24);
    EXPECT_GE(stencil, 8);
    EXPECT_EQ(doubleBuffer, 1);
    window->Destory();
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), nullptr);
    SDL_GL_DeleteContext(context);
}

} // namespace
