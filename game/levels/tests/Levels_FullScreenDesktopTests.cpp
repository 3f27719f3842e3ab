// The game full screen on a desktop: an X server of its own (Xvfb, 1024 x 768, a size the game's
// 800 x 600 picture does not have) with a window manager that grants full screen (openbox), both
// started by this program before anything opens the display. The real keyboard and mouse path:
// keys and buttons queued as SDL queues them, the pointer moved by the X server. Skipped when
// Xvfb or openbox is missing.

#include "game/levels/testing/Levels_ScreenFixture.h"

#include "app/Engine_RenderingApplication.h"
#include "input/Input_Keyboard.h"
#include "pal/PAL_GLContext.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_InputDevice.h"
#include "pal/PAL_Window.h"
#include "pal/testing/PAL_InputEvents.h"
#include "pal/testing/PAL_WindowSystem.h"
#include "renderer/Renderer_IRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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
        const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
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
        if (!PAL::Testing::WaitForWindowManager(20000))
        {
            why = "openbox did not start";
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
    // player sees it: full screen, the picture fills the screen (it has the screen's shape);
    // else it is the window's client area. The pointer is moved there by the X server.
    void ClickPicture(int x, int y)
    {
        int screenX = (2 * x + 1) * kScreenWidth / 1600;
        int screenY = (2 * y + 1) * kScreenHeight / 1200;
        if (!running->IsFullScreen())
        {
            PAL::PicturePlacement placement;
            ASSERT_TRUE(Window().GetPicturePlacement(placement));
            screenX = placement.clientOrigin.x + x;
            screenY = placement.clientOrigin.y + y;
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
    EXPECT_FALSE(windowed.IsScaled());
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
    ASSERT_TRUE(PAL::Testing::TakeFocusAway(Handle()));
    // SDL reports a lost focus a little later (in case it comes straight back): frames for a
    // while longer than that.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < until)
        Frames(1);
    Frames(5);
    EXPECT_FALSE(Hidden());
    EXPECT_TRUE(Window().IsFullScreen());
}

} // namespace
