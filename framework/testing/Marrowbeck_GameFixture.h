#pragma once
// Test support for the framework and everything above it: a Game in a small window (windowed,
// frame-rate lock off) with the real collision, physics and sound engines (OpenAL Soft's null
// driver in tests), the recording GUI manager and network layer (or the idle stand-ins), a
// test level factory, a program folder of its own and a clock the test sets.
//
// Typical use:
//     class MyTest : public Marrowbeck::Testing::GameTest {};
//     TEST_F(MyTest, Something)
//     {
//         Marrowbeck::Game* game = BuildGame(19, 15);   // skipped earlier when no display
//         game->GoToLevelByIndex(3);
//         EXPECT_EQ(CallLog::Get().Names("net."), ...);
//     }

#include "core/Core_Clock.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/testing/Marrowbeck_CallLog.h"
#include "framework/testing/Marrowbeck_RecordingGUIManager.h"
#include "framework/testing/Marrowbeck_RecordingNetworkLayer.h"
#include "framework/testing/Marrowbeck_TestLevelFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Marrowbeck::Testing
{

// A fresh folder that the program's folder (PAL::GetExecutableDirectory) names while it lives;
// removed with everything in it.
class TempProgramFolder
{
public:
    TempProgramFolder();
    ~TempProgramFolder();
    TempProgramFolder(const TempProgramFolder&) = delete;
    TempProgramFolder& operator=(const TempProgramFolder&) = delete;

    const std::string& Path() const { return root; }
    // The native path of `relative` ("Saves/a") inside the folder.
    std::string Path(const std::string& relative) const { return root + "/" + relative; }

private:
    std::string root;
};

// The engine clock (Core::GetTimeMilliseconds and every stopwatch) reads the time this sets
// while it lives; the clock in use before comes back afterwards.
class ManualClock
{
public:
    explicit ManualClock(double startMilliseconds = 1000.0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Set(double milliseconds);
    void Advance(double milliseconds);
    double Now() const;

private:
    Core::ClockFunction previous;
};

// Whether a window with an OpenGL context can be opened (checked once per process).
bool IsDisplayAvailable();

class GameTest : public ::testing::Test
{
public:
    enum class StandIns
    {
        Recording, // the recording GUI manager and network layer
        Idle       // no hooks: the Game's own idle stand-ins
    };

protected:
    // One rendering-library reference, kept from the first suite to the end of the run, so
    // neither each Game nor each suite gathers the adapter's capabilities again.
    static void SetUpTestSuite();
    // Skips the test without a display; clears the call log.
    void SetUp() override;
    // Shuts the Game down and lets it go, restores the hooks.
    void TearDown() override;

    // 160 x 120, windowed, vertical sync off.
    static Engine::RenderingSettings SmallWindow();

    // A Game of class G (constructed with factory, settings and starting index) over a test
    // factory of `levelCount` levels.
    template <class G = Game> G* BuildGame(std::uint32_t levelCount = 19, std::uint32_t startingLevel = 0)
    {
        return BuildGameOver<G>(new TestLevelFactory(levelCount), startingLevel);
    }
    template <class G = Game> G* BuildGameOver(TestLevelFactory* levelFactory, std::uint32_t startingLevel = 0)
    {
        factory = levelFactory;
        return BuildGameWith<G>(levelFactory, startingLevel, windowSettings);
    }
    // The same over any level factory (the game's own, say) in any window; `factory` stays
    // empty.
    template <class G = Game>
    G* BuildGameWith(LevelFactory* levelFactory, std::uint32_t startingLevel = 0,
                     const Engine::RenderingSettings& settings = SmallWindow())
    {
        InstallStandIns();
        G* built = new G(levelFactory, settings, startingLevel);
        game = built;
        built->LockFrameRate(false);
        return built;
    }
    // Runs the Game's shut-down and lets the Game go (TearDown does it when the test did not).
    void DestroyGame();

    RecordingGUIManager* Gui() const { return RecordingGUIManager::GetLive(); }
    RecordingNetworkLayer* Network() const { return RecordingNetworkLayer::GetLive(); }
    CallLog& Log() const { return CallLog::Get(); }

    // The window BuildGame and BuildGameOver build the next Game with.
    Engine::RenderingSettings windowSettings = SmallWindow();
    StandIns standIns = StandIns::Recording;
    // When set, the Game is built through these hooks instead of the stand-ins (the real GUI
    // manager or network layer of the modules above the framework).
    GUIManagerFactory guiHook = nullptr;
    NetworkLayerFactory networkHook = nullptr;
    TempProgramFolder programFolder;
    Core::ObjectHandle<TestLevelFactory> factory;
    Core::ObjectHandle<Game> game;

private:
    void InstallStandIns();
    GUIManagerFactory previousGuiFactory = nullptr;
    NetworkLayerFactory previousNetworkFactory = nullptr;
    bool hooksInstalled = false;
};

} // namespace Marrowbeck::Testing
