#include "framework/testing/Marrowbeck_GameFixture.h"

#include "core/Core_Clock.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace Marrowbeck::Testing
{
namespace
{
// The time ManualTime reports, in milliseconds, written only through ManualClock.
std::atomic<double> g_manualTime{0.0};

double ManualTime()
{
    return g_manualTime.load();
}

// One reference to the renderer's library for the whole run, let go after the last suite: the
// adapter it makes opens a window and an OpenGL context of its own to read what the platform
// offers, which costs as much as a Game's start (most of a case's time under ThreadSanitizer),
// and every suite made it afresh.
std::unique_ptr<Renderer::RendererInit> g_suiteLibrary;

class SuiteLibraryRelease : public testing::Environment
{
public:
    void TearDown() override { g_suiteLibrary.reset(); }
};

// Registered during static initialisation, so gtest runs its TearDown once, after the last suite.
[[maybe_unused]] testing::Environment* const g_suiteLibraryRelease =
    testing::AddGlobalTestEnvironment(new SuiteLibraryRelease);
} // namespace

TempProgramFolder::TempProgramFolder()
{
    const std::string pattern = (std::filesystem::temp_directory_path() / "eh_program_XXXXXX").string();
    std::string buffer = pattern;
    // mkdtemp fills in the XXXXXX in place. On failure root stays empty, and the destructor then
    // removes nothing.
    if (mkdtemp(buffer.data()))
        root = buffer;
    PAL::SetExecutableDirectoryOverride(root.c_str());
}

TempProgramFolder::~TempProgramFolder()
{
    PAL::SetExecutableDirectoryOverride(nullptr);
    std::error_code ignored;
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

ManualClock::ManualClock(double startMilliseconds)
{
    g_manualTime.store(startMilliseconds);
    // The previous clock function is kept so the destructor can put it back.
    previous = Core::SetClockFunction(&ManualTime);
}

ManualClock::~ManualClock()
{
    Core::SetClockFunction(previous);
}

void ManualClock::Set(double milliseconds)
{
    g_manualTime.store(milliseconds);
}

void ManualClock::Advance(double milliseconds)
{
    g_manualTime.store(g_manualTime.load() + milliseconds);
}

double ManualClock::Now() const
{
    return g_manualTime.load();
}

bool IsDisplayAvailable()
{
    // Probed once per process with a tiny window; every later call reuses the answer.
    static const bool available = [] {
        PAL::Window probe(16, 16);
        return probe.GetHandle() != nullptr;
    }();
    return available;
}

void GameTest::SetUpTestSuite()
{
    if (IsDisplayAvailable() && !g_suiteLibrary)
        g_suiteLibrary = std::make_unique<Renderer::RendererInit>();
}

void GameTest::SetUp()
{
    CallLog::Get().Clear();
    if (!IsDisplayAvailable())
        GTEST_SKIP() << "no display";
}

void GameTest::TearDown()
{
    DestroyGame();
    if (hooksInstalled)
    {
        SetGUIManagerFactory(previousGuiFactory);
        SetNetworkLayerFactory(previousNetworkFactory);
        hooksInstalled = false;
    }
    CallLog::Get().observer = nullptr;
}

Engine::RenderingSettings GameTest::SmallWindow()
{
    Engine::RenderingSettings settings(160, 120);
    settings.fullScreen = false;
    settings.verticalSync = false;
    return settings;
}

void GameTest::DestroyGame()
{
    if (game)
    {
        game->Shutdown();
        game = nullptr;
    }
    factory = nullptr;
}

void GameTest::InstallStandIns()
{
    const bool recording = standIns == StandIns::Recording;
    GUIManagerFactory gui =
        SetGUIManagerFactory(guiHook ? guiHook : recording ? &CreateRecordingGUIManager : nullptr);
    NetworkLayerFactory network =
        SetNetworkLayerFactory(networkHook ? networkHook : recording ? &CreateRecordingNetworkLayer : nullptr);
    if (!hooksInstalled)
    {
        previousGuiFactory = gui;
        previousNetworkFactory = network;
        hooksInstalled = true;
    }
}

} // namespace Marrowbeck::Testing
