// Headless: the recording renderer stands in for OpenGL, installed after the test's own
// library reference so that the library's first reference does not replace it.

#include "TestApplicationFactory.h"

#include "app/Engine_RenderingApplication.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_Sprite.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using Renderer::Testing::RecordingRenderer;

// Installed by the fixture, so every RenderingApplication built in these tests gets a
// RecordingRenderer.
Renderer::IRenderer* MakeRecordingRenderer(const RenderingContextSettings& settings)
{
    return CORE_NEW RecordingRenderer(settings);
}

class RenderingApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AppTesting::DrainEvents();
        // Keeps the previous factory so TearDown can restore it.
        previousFactory = Renderer::SetRendererFactory(&MakeRecordingRenderer);
    }
    void TearDown() override
    {
        Renderer::SetRendererFactory(previousFactory);
        AppTesting::DrainEvents();
    }

    static RecordingRenderer& RecorderOf(Engine::RenderingApplication& application)
    {
        // The static_cast is unchecked, so this holds only while the recording factory made the
        // renderer.
        return static_cast<RecordingRenderer&>(*application.GetRenderer());
    }

    static Engine::RenderingSettings SmallWindow()
    {
        Engine::RenderingSettings settings(320, 240);
        // Vertical sync is off, so the context does not ask the renderer to wait for the display.
        settings.verticalSync = false;
        return settings;
    }

    // Holds a renderer library reference for the fixture's life; the construction test expects the
    // application to add exactly one more on top of it.
    Renderer::RendererInit library;
    Renderer::RendererFactory previousFactory = nullptr;
};

// Counts its idle calls; may deliver a close to its window at a chosen frame.
class CountingApplication : public Engine::RenderingApplication
{
public:
    explicit CountingApplication(const Engine::RenderingSettings& settings) : RenderingApplication(settings) {}
    std::size_t GetSize() const override { return sizeof(CountingApplication); }

    void Idle() override
    {
        // Counts the call, then still yields through the base, so a locked frame keeps waiting as
        // usual.
        ++idleCalls;
        RenderingApplication::Idle();
    }
    void FrameUpdate() override
    {
        ++frames;
        // A closeAtFrame of 0 never matches, because frames is 1 by the first update.
        if (frames == closeAtFrame)
        {
            SDL_Event event{};
            event.type = SDL_WINDOWEVENT;
            event.window.event = SDL_WINDOWEVENT_CLOSE;
            // Feeds a window-close event straight into the window, which runs the close callback
            // and so Exit.
            GetWindow().WindowProcedure(event);
        }
    }
    void Shutdown() override { ++shutdowns; }

    int idleCalls = 0;
    int frames = 0;
    int closeAtFrame = 0;
    int shutdowns = 0;
};

TEST(RenderingSettingsTest, Defaults)
{
    const Engine::RenderingSettings settings(640, 480);
    EXPECT_EQ(settings.width, 640);
    EXPECT_EQ(settings.height, 480);
    EXPECT_EQ(settings.refreshRate, 85);
    EXPECT_EQ(settings.samples, 0);
    EXPECT_FALSE(settings.fullScreen);
    EXPECT_TRUE(settings.verticalSync);
}

TEST_F(RenderingApplicationTest, ConstructionBuildsEverythingAndDestructionTakesItAway)
{
    // A baseline, since the fixture's own reference is already counted.
    const int references = Renderer::RendererInit::GetReferenceCount();
    Engine::RenderingSettings settings(320, 240);
    settings.refreshRate = 75;
    settings.samples = 2;
    settings.verticalSync = true;
    auto application = std::make_unique<Engine::RenderingApplication>(settings);

    EXPECT_EQ(Renderer::RendererInit::GetReferenceCount(), references + 1);
    EXPECT_EQ(Engine::Application::GetInstance(), application.get());
    EXPECT_EQ(Engine::RenderingApplication::GetInstance(), application.get());
    // Constructing the application also registers its font cache, mouse and keyboard as the global
    // instances.
    EXPECT_EQ(Engine::FontCache::GetInstance(), &application->GetFontCache());
    EXPECT_EQ(Input::GetMouse(), application->GetMouse().Get());
    EXPECT_EQ(Input::GetKeyboard(), application->GetKeyboard().Get());

    // The defaults until the game sets its own.
    EXPECT_EQ(application->GetDesiredFrameRate(), 1000.0);
    EXPECT_EQ(application->GetFrameTime(), 1.0);
    EXPECT_EQ(application->GetCurrentFrameRate(), 0.0);
    EXPECT_FALSE(application->IsFrameRateLocked());
    EXPECT_TRUE(application->GetTextureFolder().empty());
    EXPECT_TRUE(Engine::GetTextureFolder().empty());

    // The renderer gets the settings and the window.
    ASSERT_TRUE(application->GetRenderer());
    EXPECT_EQ(Renderer::GetRenderer().Get(), application->GetRenderer().Get());
    const RenderingContextSettings context = application->GetRenderer()->GetContextSettings();
    EXPECT_EQ(context.width, 320);
    EXPECT_EQ(context.height, 240);
    EXPECT_EQ(context.refreshRate, 75);
    EXPECT_EQ(context.sampleCount, 2);
    EXPECT_FALSE(context.fullScreen);
    EXPECT_TRUE(context.verticalSync);
    // Depth and stencil bits are not set by the constructor, so these are
    // RenderingContextSettings' own defaults.
    EXPECT_EQ(context.depthBits, 24);
    EXPECT_EQ(context.stencilBits, 8);
    EXPECT_EQ(context.window, &application->GetWindow());

    // The window's close ends the loop.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    application->GetWindow().WindowProcedure(close);
    // Exit's quit request shows up as an SDL_QUIT event in the queue.
    EXPECT_TRUE(SDL_HasEvent(SDL_QUIT));

    // Set before destruction, so the check below shows the destructor clearing the scene's folder.
    application->SetTextureFolder("Data\\Sheets");
    application.reset();
    EXPECT_EQ(Renderer::RendererInit::GetReferenceCount(), references);
    EXPECT_EQ(Engine::Application::GetInstance(), nullptr);
    EXPECT_EQ(Engine::RenderingApplication::GetInstance(), nullptr);
    // Destruction removes every global the constructor registered.
    EXPECT_EQ(Engine::FontCache::GetInstance(), nullptr);
    EXPECT_FALSE(Renderer::GetRenderer());
    EXPECT_EQ(Input::GetMouse(), nullptr);
    EXPECT_EQ(Input::GetKeyboard(), nullptr);
    EXPECT_TRUE(Engine::GetTextureFolder().empty());
}

TEST_F(RenderingApplicationTest, TextureFolderIsTheScenesToo)
{
    Engine::RenderingApplication application(SmallWindow());
    application.SetTextureFolder("Resources\\Animations");
    EXPECT_EQ(application.GetTextureFolder(), Core::String("Resources\\Animations"));
    EXPECT_EQ(Engine::GetTextureFolder(), Core::String("Resources\\Animations"));
}

TEST_F(RenderingApplicationTest, LockedFramesLastTheFrameTimeAndIdleWhileWaiting)
{
    CountingApplication application(SmallWindow());
    application.SetDesiredFrameRate(60.0);
    application.LockFrameRate(true);
    // 1000 / 60 gives about 16.67 ms.
    EXPECT_NEAR(application.GetFrameTime(), 1000.0 / 60.0, 1e-9);
    for (int frame = 0; frame < 3; ++frame)
    {
        const auto start = std::chrono::steady_clock::now();
        application.BeginFrame();
        application.FrameUpdate();
        application.EndFrame();
        const std::chrono::duration<double, std::milli> lasted = std::chrono::steady_clock::now() - start;
        // Each locked frame lasts at least the frame time, with 0.01 ms of slack.
        EXPECT_GE(lasted.count(), 1000.0 / 60.0 - 0.01);
        // Since the frame waited at least the frame time, the measured rate cannot exceed 60
        // beyond rounding.
        EXPECT_LE(application.GetCurrentFrameRate(), 60.0 * (1.0 + 1e-9));
        EXPECT_GT(application.GetCurrentFrameRate(), 0.0);
    }
    // At least one wait happened across the three frames.
    EXPECT_GT(application.idleCalls, 0);
    // Each of the three EndFrame calls presents once.
    EXPECT_EQ(RecorderOf(application).CountCalls("Present"), 3u);
}

TEST_F(RenderingApplicationTest, UnlockedFramesNeverIdle)
{
    CountingApplication application(SmallWindow());
    // A rate is set but never locked, so EndFrame presents and measures without waiting.
    application.SetDesiredFrameRate(10.0);
    for (int frame = 0; frame < 3; ++frame)
    {
        application.BeginFrame();
        application.FrameUpdate();
        application.EndFrame();
        EXPECT_GT(application.GetCurrentFrameRate(), 0.0);
    }
    // Unlocked frames never enter the wait loop.
    EXPECT_EQ(application.idleCalls, 0);
}

TEST_F(RenderingApplicationTest, RatesThatCouldNeverEndAFrameAreIgnored)
{
    Engine::RenderingApplication application(SmallWindow());
    application.SetDesiredFrameRate(30.0);
    // Zero, a negative, infinity and NaN each leave the earlier 30 Hz and its frame time of 33.33
    // ms in place.
    for (const double rate : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")})
    {
        application.SetDesiredFrameRate(rate);
        EXPECT_EQ(application.GetDesiredFrameRate(), 30.0) << rate;
        EXPECT_NEAR(application.GetFrameTime(), 1000.0 / 30.0, 1e-9) << rate;
    }
}

// Main destroys the application: it hands its counts out as it goes.
class ReportingApplication : public CountingApplication
{
public:
    ReportingApplication(const Engine::RenderingSettings& settings, int& frames_, int& shutdowns_)
        : CountingApplication(settings), reportedFrames(frames_), reportedShutdowns(shutdowns_)
    {
    }
    // Reports from the destructor, since Main destroys the application before the test can read
    // its counts.
    ~ReportingApplication() override
    {
        reportedFrames = frames;
        reportedShutdowns = shutdowns;
    }
    std::size_t GetSize() const override { return sizeof(ReportingApplication); }

private:
    int& reportedFrames;
    int& reportedShutdowns;
};

TEST_F(RenderingApplicationTest, CloseEndsTheLoopAfterTheCurrentPassAndShutdownStillRuns)
{
    int frames = 0;
    int shutdowns = 0;
    AppTesting::ScopedFactory factory([&](const char*) {
        auto* application = new ReportingApplication(SmallWindow(), frames, shutdowns);
        // The close is delivered during the second frame's update.
        application->closeAtFrame = 2;
        return Engine::ApplicationHandle(application);
    });
    EXPECT_EQ(Engine::Main(""), 0);
    // The close in frame 2 ends the loop at the next pump, so no third frame runs, and Shutdown
    // still runs once.
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(shutdowns, 1);
}

TEST_F(RenderingApplicationTest, FullScreenTogglesActOnlyOnAChangeUnlessAutomatic)
{
    Engine::RenderingApplication application(SmallWindow());
    RecordingRenderer& renderer = RecorderOf(application);
    struct Step
    {
        const char* what;
        void (*act)(Engine::RenderingApplication&);
        std::size_t switches;
        bool fullScreenAfter;
    };
    // Toggle calls SetFullScreen only when the state changes, while automatic calls it every time,
    // and the recorder flips the state on each call, which gives the expected false, true, true,
    // false, true, false sequence.
    const Step steps[] = {
        {"to windowed while windowed", [](Engine::RenderingApplication& a) { a.ToggleFullScreen(false); }, 0, false},
        {"to full screen", [](Engine::RenderingApplication& a) { a.ToggleFullScreen(true); }, 1, true},
        {"to full screen again", [](Engine::RenderingApplication& a) { a.ToggleFullScreen(true); }, 0, true},
        {"automatic", [](Engine::RenderingApplication& a) { a.AutoToggleFullScreen(); }, 1, false},
        {"automatic again", [](Engine::RenderingApplication& a) { a.AutoToggleFullScreen(); }, 1, true},
        {"to windowed", [](Engine::RenderingApplication& a) { a.ToggleFullScreen(false); }, 1, false},
    };
    for (const Step& step : steps)
    {
        renderer.ClearLog();
        step.act(application);
        EXPECT_EQ(renderer.CountCalls("SetFullScreen"), step.switches) << step.what;
        // The printed label names the failing step.
        EXPECT_EQ(application.IsFullScreen(), step.fullScreenAfter) << step.what;
    }
}

TEST_F(RenderingApplicationTest, VerticalSyncGoesToTheRenderer)
{
    Engine::RenderingApplication application(SmallWindow());
    RecordingRenderer& renderer = RecorderOf(application);
    for (const bool enable : {true, false})
    {
        application.SetVSync(enable);
        ASSERT_NE(renderer.FindLastCall("EnableVSync"), nullptr);
        // The recorder stores the flag as a double, 1.0 or 0.0.
        EXPECT_EQ(renderer.FindLastCall("EnableVSync")->values, std::vector<double>{double(enable)});
        EXPECT_EQ(application.IsVSync(), enable);
    }
}

TEST_F(RenderingApplicationTest, WithoutARendererEverythingIsQuiet)
{
    // With no factory no renderer is made; TearDown restores the earlier factory afterwards.
    Renderer::SetRendererFactory(nullptr);
    CountingApplication application(SmallWindow());
    EXPECT_FALSE(application.GetRenderer());
    application.SetVSync(true);
    application.ToggleFullScreen(true);
    application.AutoToggleFullScreen();
    EXPECT_FALSE(application.IsVSync());
    EXPECT_FALSE(application.IsFullScreen());
    // A full frame without a renderer: EndFrame skips Present and only measures.
    application.BeginFrame();
    application.EndFrame();
}

} // namespace
