// The game full screen on a desktop: an X server of its own (Xvfb, 1024 x 768, a size the game's
// 800 x 600 picture does not have) with a window manager that grants full screen (openbox), both
// started by this program before anything opens the display. The real keyboard and mouse path:
// keys and buttons queued as SDL queues them, the pointer moved by the X server. Skipped when
// Xvfb or openbox is missing. A case that needs a screen of another shape runs again in a
// program of its own, on a desktop of that size (EMBERHOLD_DESKTOP_SIZE=<width>x<height>).

#include "game/levels/testing/Levels_ScreenFixture.h"

#include "app/Engine_RenderingApplication.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "pal/PAL_GLContext.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_InputEvents.h"
#include "pal/testing/PAL_WindowSystem.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_Surface.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr const char* kSizeVariable = "EMBERHOLD_DESKTOP_SIZE";

// The desktop's size: as the variable gives it, else 1024 x 768.
PAL::Point DesktopSize()
{
    PAL::Point size{kScreenWidth, kScreenHeight};
    const char* text = std::getenv(kSizeVariable);
    int width = 0;
    int height = 0;
    if (text && std::sscanf(text, "%dx%d", &width, &height) == 2 && width > 0 && height > 0)
        size = PAL::Point{width, height};
    return size;
}

std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate.string();
        start = end + 1;
    }
    return std::string();
}

pid_t Spawn(const std::vector<std::string>& arguments)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Quiet: the server's and the window manager's chatter is not the test's output.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0)
        {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t& pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// The X server and the window manager, for the whole program: started before anything opens the
// display, stopped after SDL closed its connection at exit (a server gone under an open
// connection ends the program with an error).
class Desktop : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (started)
            return;
        started = true;
        std::atexit(&StopAll);
        const std::string xvfb = FindProgram("Xvfb");
        const std::string openbox = FindProgram("openbox");
        if (xvfb.empty() || openbox.empty())
        {
            why = "Xvfb or openbox is not installed";
            return;
        }
        // The server names a free display itself and writes its number down this pipe.
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return;
        const PAL::Point screen = DesktopSize();
        const std::string size = std::to_string(screen.x) + "x" + std::to_string(screen.y) + "x24";
        server = fork();
        if (server == 0)
        {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(pipeEnds[0]);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0)
            {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            const std::string descriptor = std::to_string(pipeEnds[1]);
            execl(xvfb.c_str(), xvfb.c_str(), "-displayfd", descriptor.c_str(), "-screen", "0", size.c_str(),
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        std::string number;
        char c = 0;
        while (read(pipeEnds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeEnds[0]);
        if (number.empty())
        {
            why = "Xvfb did not start";
            Stop(server);
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
        windowManager = Spawn({openbox, "--sm-disable"});
        // As long as openbox runs: it claims the screen late only on a loaded machine.
        if (!PAL::Testing::WaitForWindowManager([] { return waitpid(windowManager, nullptr, WNOHANG) == 0; }))
        {
            why = "openbox ended before it managed the screen";
            return;
        }
        ready = true;
    }
    static inline bool ready = false;
    static inline std::string why;

private:
    // Registered before SDL registers its own shut-down, so it runs after it.
    static void StopAll()
    {
        Stop(windowManager);
        Stop(server);
    }

    static inline bool started = false;
    static inline pid_t server = -1;
    static inline pid_t windowManager = -1;
};

const auto* const g_desktop = ::testing::AddGlobalTestEnvironment(new Desktop);

// Window events of one kind (SDL_WINDOWEVENT_CLOSE, ...), counted as SDL queues them.
class WindowEventWatch
{
public:
    explicit WindowEventWatch(SDL_WindowEventID kind) : kind(kind) { SDL_AddEventWatch(&Count, this); }
    ~WindowEventWatch() { SDL_DelEventWatch(&Count, this); }
    WindowEventWatch(const WindowEventWatch&) = delete;
    WindowEventWatch& operator=(const WindowEventWatch&) = delete;

    int count = 0;

private:
    static int SDLCALL Count(void* self, SDL_Event* event)
    {
        auto* watch = static_cast<WindowEventWatch*>(self);
        if (event->type == SDL_WINDOWEVENT && event->window.event == watch->kind)
            ++watch->count;
        return 0;
    }

    SDL_WindowEventID kind;
};

class FullScreenDesktopTest : public Levels::Testing::ScreenTest
{
protected:
    void SetUp() override
    {
        if (!Desktop::ready)
            GTEST_SKIP() << Desktop::why;
        ScreenTest::SetUp();
        if (IsSkipped())
            return;
        // The real keyboard and mouse, not the stepper's scripted ones.
        PAL::SetInputDevice(nullptr);
    }

    // The game as the program makes it: 800 x 600, full screen.
    void Start(std::uint32_t level)
    {
        EndGame();
        levelFactory = new MyLevelFactory();
        Engine::RenderingSettings settings(800, 600);
        settings.fullScreen = true;
        settings.verticalSync = false;
        running = BuildGameWith<MyGame>(levelFactory.Get(), level, settings);
        stepper->Start(*running);
        Frames(5);
    }

    // Whole frames as the program's loop runs them: the pump, the update, the picture shown.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            PAL::PumpMessages();
            stepper->clock.Advance(1000.0 / 60.0);
            running->UpdateFrame(kFrame);
            running->EndFrame();
        }
    }

    PAL::Window& Window() { return running->GetWindow(); }
    PAL::WindowHandle Handle() { return running->GetWindow().GetHandle(); }

    // The picture the game drew this frame, before it is shown (rows from the bottom).
    std::vector<std::uint8_t> DrawnPicture()
    {
        PAL::PumpMessages();
        stepper->clock.Advance(1000.0 / 60.0);
        running->UpdateFrame(kFrame);
        std::vector<std::uint8_t> pixels;
        running->GetRenderer()->ReadPixels(pixels);
        running->EndFrame();
        return pixels;
    }

    // A click at the point of the 800 x 600 picture (x right, y down from its top) where the
    // player sees it: full screen, the screen pixel the placement's mapping shows that picture
    // pixel at; else the point of the window's client area. The pointer is moved there by the
    // X server.
    void ClickPicture(int x, int y)
    {
        PAL::PicturePlacement placement;
        ASSERT_TRUE(Window().GetPicturePlacement(placement));
        int screenX = placement.clientOrigin.x + x;
        int screenY = placement.clientOrigin.y + y;
        if (running->IsFullScreen())
        {
            screenX = placement.clientOrigin.x + placement.x + placement.Horizontal().ScreenPixel(x);
            screenY = placement.clientOrigin.y + placement.y + placement.Vertical().ScreenPixel(y);
        }
        ASSERT_TRUE(PAL::Testing::WarpPointer(Handle(), screenX, screenY));
        Frames(3);
        ASSERT_TRUE(PAL::Testing::QueueButtonTap(Handle(), 0));
        Frames(1);
    }

    void SaveScreen(const std::string& name)
    {
        PAL::Bitmap screen;
        if (PAL::Testing::ReadScreen(Handle(), screen))
            PAL::SavePng(std::string(EMBERHOLD_PICTURE_FOLDER) + "/" + name, screen);
    }

    bool Hidden()
    {
        const std::vector<std::string> states = PAL::Testing::GetWindowStates(Handle());
        return !PAL::Testing::IsWindowViewable(Handle()) ||
               std::find(states.begin(), states.end(), "_NET_WM_STATE_HIDDEN") != states.end();
    }
};

// The shown screen against the drawn picture, scaled: near (the filtering blends neighbours)
// at most sample points, which an unscaled picture in a corner is not.
double ShareShownAsDrawn(const PAL::Bitmap& screen, const std::vector<std::uint8_t>& drawn,
                         const PAL::PicturePlacement& placement)
{
    int near = 0;
    int samples = 0;
    for (int y = placement.y + 4; y < placement.y + placement.height - 4; y += 12)
    {
        for (int x = placement.x + 4; x < placement.x + placement.width - 4; x += 12)
        {
            const int px = (x - placement.x) * 800 / placement.width;
            const int py = 599 - (y - placement.y) * 600 / placement.height;
            const std::uint8_t* shown = screen.Pixel(placement.clientOrigin.x + x, placement.clientOrigin.y + y);
            const std::uint8_t* want = drawn.data() + (static_cast<std::size_t>(py) * 800 + px) * 3;
            bool close = true;
            for (int channel = 0; channel < 3; ++channel)
                close = close && std::abs(int(shown[channel]) - int(want[channel])) <= 48;
            near += close ? 1 : 0;
            ++samples;
        }
    }
    return samples ? static_cast<double>(near) / samples : 0.0;
}

TEST_F(FullScreenDesktopTest, ThePictureFillsTheScreenAndThePointerReachesEveryButton)
{
    Start(MyGame::kOptionMenuLevel);
    if (IsSkipped())
        return;
    ASSERT_TRUE(running->IsFullScreen()) << "the window manager grants full screen";
    ASSERT_TRUE(Window().IsFullScreen());
    PAL::PicturePlacement placement;
    ASSERT_TRUE(Window().GetPicturePlacement(placement));
    EXPECT_EQ(placement.clientWidth, kScreenWidth);
    EXPECT_EQ(placement.clientHeight, kScreenHeight);
    // 1024 x 768 has the picture's shape: no bars at all.
    EXPECT_EQ(placement.x, 0);
    EXPECT_EQ(placement.y, 0);
    EXPECT_EQ(placement.width, kScreenWidth);
    EXPECT_EQ(placement.height, kScreenHeight);

    Frames(10);
    const std::vector<std::uint8_t> drawn = DrawnPicture();
    PAL::Bitmap screen;
    ASSERT_TRUE(PAL::Testing::ReadScreen(Handle(), screen));
    ASSERT_EQ(screen.width, kScreenWidth);
    EXPECT_GE(ShareShownAsDrawn(screen, drawn, placement), 0.9);
    SaveScreen("window-fullscreen-options.png");

    // The tick, as the player clicks it: the game leaves full screen for its window.
    ClickPicture(504, 152);
    Frames(5);
    EXPECT_FALSE(running->IsFullScreen());
    EXPECT_FALSE(running->fullScreen);
    EXPECT_FALSE(Hidden());

    // And back; the high scores' Back, under the pointer where the player sees it.
    ClickPicture(504, 152);
    Frames(5);
    ASSERT_TRUE(running->IsFullScreen());
    running->GoToLevelByIndex(MyGame::kHighscoreLevel);
    Frames(10);
    ASSERT_EQ(CurrentLevel(), MyGame::kHighscoreLevel);
    SaveScreen("window-fullscreen-highscores.png");
    ClickPicture(550, 469);
    Frames(2);
    EXPECT_EQ(CurrentLevel(), MyGame::kStartMenuLevel);
}

TEST_F(FullScreenDesktopTest, TwentySwitchesNeverHideTheGameAndLeavingGivesTheWindowBack)
{
    Start(MyGame::kOptionMenuLevel);
    if (IsSkipped())
        return;
    ASSERT_TRUE(running->IsFullScreen());
    // Out of full screen: the window the game had, at its place.
    PAL::Testing::QueueKeyTap(Input::GetVirtualKey(MyGame::kKeyF12));
    Frames(5);
    ASSERT_FALSE(running->IsFullScreen());
    PAL::PicturePlacement windowed;
    ASSERT_TRUE(Window().GetPicturePlacement(windowed));
    EXPECT_EQ(windowed.clientWidth, 800);
    EXPECT_EQ(windowed.clientHeight, 600);
    EXPECT_TRUE(windowed.IsAsDrawn());
    const PAL::Point place = Window().GetPosition();

    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // F12 and the tick by turns; every third one quick, with no frame between the switch
        // and the next one's input.
        if (round % 2 == 0)
            PAL::Testing::QueueKeyTap(Input::GetVirtualKey(MyGame::kKeyF12));
        else
            ClickPicture(504, 152);
        Frames(round % 3 == 0 ? 1 : 4);
        EXPECT_EQ(running->fullScreen, running->IsFullScreen());
        EXPECT_FALSE(Hidden());
    }
    // Twenty switches from the window: the window again, where it was, as large as it was.
    Frames(30);
    EXPECT_FALSE(Hidden());
    EXPECT_FALSE(running->IsFullScreen());
    PAL::PicturePlacement after;
    ASSERT_TRUE(Window().GetPicturePlacement(after));
    EXPECT_EQ(after.clientWidth, 800);
    EXPECT_EQ(after.clientHeight, 600);
    EXPECT_EQ(Window().GetPosition(), place);
    SaveScreen("window-windowed-options.png");
}

// The switch hides the window and shows it again; the focus it loses on the way is reported
// once the window is full screen again. Told of a lost focus while full screen in a display mode
// of its own, SDL iconifies the window unless asked not to.
TEST_F(FullScreenDesktopTest, AFullScreenWindowThatLosesTheFocusStaysShown)
{
    Start(MyGame::kOptionMenuLevel);
    if (IsSkipped())
        return;
    // Full screen in a mode of the display (its current one), as a display with an 800 x 600
    // mode gives the game.
    PAL::DisplayModeRecord mode;
    ASSERT_TRUE(PAL::GetCurrentDisplayMode(mode));
    ASSERT_TRUE(PAL::SetWindowFullScreen(Handle(), &mode));
    ASSERT_TRUE(Window().WaitUntilFullScreen());
    Frames(5);
    ASSERT_FALSE(Hidden());
    // The window has the focus to lose (a window manager need not give it to a new window).
    ASSERT_TRUE(PAL::Testing::GiveFocus(Handle()));
    while (SDL_GetKeyboardFocus() == nullptr)
    {
        Frames(1);
        SDL_Delay(1);
    }
    WindowEventWatch focusLost(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(PAL::Testing::TakeFocusAway(Handle()));
    // SDL reports a lost focus a little later (in case it comes straight back): frames until it
    // has, and a few more for what it does then.
    while (focusLost.count == 0)
    {
        Frames(1);
        SDL_Delay(1);
    }
    Frames(5);
    EXPECT_FALSE(Hidden());
    EXPECT_TRUE(Window().IsFullScreen());
}

// A screen shape the game's picture may meet, and where the picture goes on it: the largest size
// of its shape that fits, centred.
struct ScreenShape
{
    int width;
    int height;
    int x;
    int y;
    int shownWidth;
    int shownHeight;
};

std::string ShapeName(const ::testing::TestParamInfo<ScreenShape>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// Runs the current case again in a program of its own on a desktop of the given size, and
// answers whether it passed there; its report goes to this program's output.
bool PassesOnDesktopOfSize(int width, int height)
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string size = std::string(kSizeVariable) + "=" + std::to_string(width) + "x" + std::to_string(height);
    // Made before the fork: the child only replaces itself.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
    {
        if (std::string(*variable).rfind(std::string(kSizeVariable) + "=", 0) != 0)
            environment.emplace_back(*variable);
    }
    environment.push_back(size);
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    char program[] = "/proc/self/exe";
    std::string filterArgument = filter;
    char* argv[] = {program, filterArgument.data(), nullptr};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        execve(program, argv, envp.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class ScreenShapeTest : public FullScreenDesktopTest, public ::testing::WithParamInterface<ScreenShape>
{
protected:
    void SetUp() override
    {
        const PAL::Point size = DesktopSize();
        onOwnDesktop = size.x == GetParam().width && size.y == GetParam().height;
        if (onOwnDesktop)
            FullScreenDesktopTest::SetUp();
    }

    void TearDown() override
    {
        if (onOwnDesktop)
            FullScreenDesktopTest::TearDown();
    }

    // Moves the pointer to a screen point and answers the picture pixel the mouse reads there
    // (y from the bottom) and whether it is over the picture. The X server queues the motion
    // before it answers the warp, so one pump takes it.
    void PointAt(int x, int y, int& pictureX, int& pictureY, bool& inside)
    {
        ASSERT_TRUE(PAL::Testing::WarpPointer(Handle(), x, y));
        PAL::PumpMessages();
        ASSERT_EQ(PAL::GetInputDevice().GetCursorPosition(), (PAL::Point{x, y}));
        Input::Mouse* mouse = Input::GetMouse();
        ASSERT_NE(mouse, nullptr);
        mouse->Update();
        mouse->GetPositionXY(pictureX, pictureY);
        inside = mouse->IsCursorInWindow();
    }

    bool onOwnDesktop = false;
};

// The test picture: blue climbs 4 a column and green 4 a row (from the bottom), each again from
// 0 every 64 pixels, red full. A colour read off the screen says which picture pixel is shown
// there and, between two, how far towards the next.
constexpr int kRamp = 64;

std::uint8_t RampValue(int position)
{
    return static_cast<std::uint8_t>((position % kRamp) * 4);
}

Core::ObjectHandle<Renderer::Surface> RampPicture()
{
    Core::ObjectHandle<Renderer::Surface> surface(CORE_NEW Renderer::Surface(800, 600));
    for (int row = 0; row < 600; ++row)
    {
        for (int column = 0; column < 800; ++column)
        {
            std::uint8_t* pixel = surface->GetPixels() + (static_cast<std::size_t>(row) * 800 + column) * 4;
            pixel[0] = 255;
            pixel[1] = RampValue(row);
            pixel[2] = RampValue(column);
            pixel[3] = 255;
        }
    }
    return surface;
}

// Full screen on every shape: the picture scaled to the largest size of its shape that fits and
// centred (a screen of the picture's width or height included), and at every screen point the
// mouse reads the picture pixel the screen shows there: the one shown, when the picture is only
// moved; the one that weighs most in the blend, when it is scaled.
TEST_P(ScreenShapeTest, ThePictureIsCentredAndThePointerReadsThePixelShownUnderIt)
{
    const ScreenShape shape = GetParam();
    if (!onOwnDesktop)
    {
        EXPECT_TRUE(PassesOnDesktopOfSize(shape.width, shape.height));
        return;
    }
    Start(MyGame::kOptionMenuLevel);
    if (IsSkipped())
        return;
    ASSERT_TRUE(running->IsFullScreen()) << "the window manager grants full screen";
    PAL::PicturePlacement placement;
    ASSERT_TRUE(Window().GetPicturePlacement(placement));
    EXPECT_EQ(placement.clientOrigin, (PAL::Point{0, 0}));
    EXPECT_EQ(placement.clientWidth, shape.width);
    EXPECT_EQ(placement.clientHeight, shape.height);
    EXPECT_EQ(placement.x, shape.x);
    EXPECT_EQ(placement.y, shape.y);
    EXPECT_EQ(placement.width, shape.shownWidth);
    EXPECT_EQ(placement.height, shape.shownHeight);
    Frames(10);
    SaveScreen("window-fullscreen-" + std::to_string(shape.width) + "x" + std::to_string(shape.height) + ".png");

    // One frame with the test picture over the game's.
    PAL::PumpMessages();
    stepper->clock.Advance(1000.0 / 60.0);
    running->UpdateFrame(kFrame);
    running->GetRenderer()->DrawSurface(RampPicture(), 0, 0, 0, 0, 800, 600, false, false);
    running->EndFrame();
    PAL::Bitmap screen;
    ASSERT_TRUE(PAL::Testing::ReadScreen(Handle(), screen));
    ASSERT_EQ(screen.width, shape.width);
    ASSERT_EQ(screen.height, shape.height);

    const bool scaled = placement.IsScaled();
    // Every 7th pixel over the whole screen, and the shown picture's first and last.
    std::vector<int> columns;
    std::vector<int> rows;
    for (int x = 0; x < shape.width; x += 7)
        columns.push_back(x);
    for (int y = 0; y < shape.height; y += 7)
        rows.push_back(y);
    for (const int edge : {shape.x, shape.x + shape.shownWidth - 1})
        columns.push_back(edge);
    for (const int edge : {shape.y, shape.y + shape.shownHeight - 1})
        rows.push_back(edge);
    int checked = 0;
    int wrong = 0;
    for (std::size_t i = 0; i < rows.size() && wrong < 10; ++i)
    {
        // A diagonal walk: every row and every column are met without the whole grid.
        for (std::size_t j = i % 5; j < columns.size() && wrong < 10; j += 5)
        {
            const int x = columns[j];
            const int y = rows[i];
            int pictureX = -1;
            int pictureY = -1;
            bool inside = false;
            ASSERT_NO_FATAL_FAILURE(PointAt(x, y, pictureX, pictureY, inside));
            const std::uint8_t* shown = screen.Pixel(x, y);
            const bool overPicture = x >= shape.x && x < shape.x + shape.shownWidth && y >= shape.y &&
                                     y < shape.y + shape.shownHeight;
            EXPECT_EQ(inside, overPicture) << x << ", " << y;
            if (!overPicture)
            {
                const bool black = shown[0] == 0 && shown[1] == 0 && shown[2] == 0;
                EXPECT_TRUE(black) << "the bar at " << x << ", " << y;
                wrong += black ? 0 : 1;
                continue;
            }
            // Between two ramps the blend says nothing.
            if (scaled && (pictureX % kRamp == 0 || pictureX % kRamp == kRamp - 1 || pictureY % kRamp == 0 ||
                           pictureY % kRamp == kRamp - 1))
                continue;
            // Scaled, the pixel that weighs most lies within half a pixel (2 steps) of the blend.
            const int tolerance = scaled ? 2 : 0;
            const bool right = shown[0] == 255 && std::abs(int(shown[2]) - RampValue(pictureX)) <= tolerance &&
                               std::abs(int(shown[1]) - RampValue(pictureY)) <= tolerance;
            EXPECT_TRUE(right) << "screen " << x << ", " << y << " shows " << int(shown[0]) << " "
                               << int(shown[1]) << " " << int(shown[2]) << "; the mouse reads picture pixel "
                               << pictureX << ", " << pictureY;
            wrong += right ? 0 : 1;
            ++checked;
        }
    }
    EXPECT_GT(checked, 200);

    // The game's own button, clicked where the player sees it: the options' tick leaves full
    // screen.
    Frames(2);
    ClickPicture(504, 152);
    Frames(5);
    EXPECT_FALSE(running->IsFullScreen());
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenShapeTest,
                         ::testing::Values(ScreenShape{1024, 768, 0, 0, 1024, 768},
                                           ScreenShape{1366, 768, 171, 0, 1024, 768},
                                           ScreenShape{1920, 1080, 240, 0, 1440, 1080},
                                           ScreenShape{1024, 600, 112, 0, 800, 600},
                                           ScreenShape{800, 1280, 0, 340, 800, 600}),
                         ShapeName);

class CloseRequestTest : public FullScreenDesktopTest
{
protected:
    // One pass of the program's main loop: false when the pump took the quit, as the loop ends.
    bool Pass()
    {
        if (!PAL::PumpMessages())
            return false;
        stepper->clock.Advance(1000.0 / 60.0);
        running->UpdateFrame(kFrame);
        running->EndFrame();
        return true;
    }

    // Asks the window manager to close the game's window and runs the main loop on until it
    // ends: answers the whole frames that ran after the request reached the program (-1: the
    // loop never ended, or ended without the request).
    int FramesAfterCloseRequest()
    {
        WindowEventWatch watch(SDL_WINDOWEVENT_CLOSE);
        if (!PAL::Testing::AskWindowManagerToClose(Handle()))
            return -1;
        // The manager passes the request on in its own time.
        int frames = 0;
        for (int pass = 0; pass < 5000; ++pass)
        {
            const bool arrived = watch.count > 0;
            if (!Pass())
                return watch.count > 0 ? frames : -1;
            if (arrived || watch.count > 0)
                ++frames;
            if (frames > 10)
                return -1;
            if (watch.count == 0)
                SDL_Delay(1);
        }
        return -1;
    }

    // Settles on `level`, with every key up. A tap is taken in one pump, so a few frames do: each
    // request reopens a level, and a long settle made the case minutes long.
    void Open(std::uint32_t level)
    {
        running->GoToLevelByIndex(level);
        for (int frame = 0; frame < 200 && CurrentLevel() != level; ++frame)
            Frames(1);
        ASSERT_EQ(CurrentLevel(), level);
        Frames(10);
    }
};

// The close button or Alt+F4 at any frame of a level switch ends the game as promptly as on a
// level that stays: the pump that takes the request ends the loop, before the frame that would
// build the next level (seconds on a busy machine, in which a player closes again).
TEST_F(CloseRequestTest, ACloseRequestAtAnyFrameOfALevelSwitchEndsTheGame)
{
    Start(MyGame::kStartMenuLevel);
    if (IsSkipped())
        return;
    ASSERT_TRUE(running->IsFullScreen());
    Open(MyGame::kStartMenuLevel);
    EXPECT_EQ(FramesAfterCloseRequest(), 0) << "a close request on the menu ends the game at once";

    struct Switch
    {
        const char* what;
        std::uint32_t from;
        int keyIndex;
        std::uint32_t to;
    };
    const Switch switches[] = {
        {"game over -> menu", MyGame::kGameOverLevel, MyGame::kKeyReturn, MyGame::kStartMenuLevel},
        {"menu -> level", MyGame::kGameModeLevel, MyGame::kKeyQ, MyGame::kCampaignPartIILevel},
        {"level -> level", MyGame::kStageClearLevel, MyGame::kKeyReturn, MyGame::kCampaignPartIILevel},
    };
    for (const Switch& change : switches)
    {
        SCOPED_TRACE(change.what);
        // The passes the switch takes, from the key's tap to the new level's first frame.
        Open(change.from);
        ASSERT_TRUE(PAL::Testing::QueueKeyTap(Input::GetVirtualKey(change.keyIndex)));
        int length = 0;
        while (CurrentLevel() != change.to && length < 100)
        {
            ASSERT_TRUE(Pass());
            ++length;
        }
        ASSERT_EQ(CurrentLevel(), change.to);
        // A request at each of them, and two more.
        for (int at = 0; at <= length + 2; ++at)
        {
            SCOPED_TRACE(at);
            Open(change.from);
            ASSERT_TRUE(PAL::Testing::QueueKeyTap(Input::GetVirtualKey(change.keyIndex)));
            for (int pass = 0; pass < at; ++pass)
                ASSERT_TRUE(Pass());
            // No frame after it: not the switch's, which builds a level.
            EXPECT_EQ(FramesAfterCloseRequest(), 0) << "-1: the close request was lost";
        }
    }
}

} // namespace
