/*
 * Implements the screen fixture's resource setup, level building and input forwarding. SetUp links
 * the generated Resources into the program folder. Most folders get a single link, but the
 * static-collision and sound folders are linked file by file, so single files can be replaced or
 * removed. BuildLevel ends any running game, makes a new factory, builds MyGame in an 800 x 600
 * window, applies the network mode, runs BeforeStart and starts the stepper. Step, MoveMouse and
 * TapKey act only while `running` is set. TearDown clears `running` before the base class tears
 * the game down.
 */
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "framework/testing/Marrowbeck_RecordingNetworkLayer.h"

#include <filesystem>
#include <fstream>

namespace Levels::Testing
{
namespace
{
constexpr const char* kStaticCollisionFolder = "Layers Collisions";
// Folders linked file by file, so a test can replace or remove one file.
bool LinkedFileByFile(const std::filesystem::path& name)
{
    // Only these two folder names are recreated as real directories holding per-file links.
    return name == kStaticCollisionFolder || name == "Sounds";
}
}

void ScreenTest::SetUp()
{
    MyGameTest::SetUp();
    // A skipped test returns before touching the filesystem.
    if (IsSkipped())
        return;
    namespace fs = std::filesystem;
    const fs::path generated = fs::path(EMBERHOLD_GENERATED_FOLDER) / "Resources";
    const fs::path resources = programFolder.Path("Resources");
    fs::create_directories(resources);
    // These filesystem overloads throw on error, so a missing generated folder or an already
    // existing link name fails SetUp.
    for (const fs::directory_entry& entry : fs::directory_iterator(generated))
    {
        const fs::path name = entry.path().filename();
        if (!LinkedFileByFile(name))
        {
            // Every other entry becomes one link to the generated folder or file.
            fs::create_symlink(entry.path(), resources / name);
            continue;
        }
        fs::create_directory(resources / name);
        for (const fs::directory_entry& file : fs::directory_iterator(entry.path()))
            fs::create_symlink(file.path(), resources / name / file.path().filename());
    }
}

void ScreenTest::WriteStaticCollisionFile(std::uint32_t level, std::uint32_t layer, const std::string& text)
{
    // The existing entry is a link into the generated resources. Removing it first makes the
    // stream create a new file in the program folder instead of writing through the link.
    RemoveStaticCollisionFile(level, layer);
    std::ofstream(StaticCollisionFile(level, layer), std::ios::binary) << text;
}

void ScreenTest::RemoveStaticCollisionFile(std::uint32_t level, std::uint32_t layer)
{
    std::error_code ignored;
    // The error_code overload makes a missing file a silent no-op.
    std::filesystem::remove(StaticCollisionFile(level, layer), ignored);
}

void ScreenTest::RemoveResource(const std::string& relative)
{
    std::error_code ignored;
    std::filesystem::remove(programFolder.Path("Resources/" + relative), ignored);
}

std::string ScreenTest::StaticCollisionFile(std::uint32_t level, std::uint32_t layer) const
{
    // For example, level 12, layer 1 gives "Resources/Layers Collisions/level12_layer1.txt".
    return programFolder.Path(std::string("Resources/") + kStaticCollisionFolder + "/level" + std::to_string(level) +
                              "_layer" + std::to_string(layer) + ".txt");
}

void ScreenTest::TearDown()
{
    // `running` is cleared before the base tear-down destroys the game, and the factory handle is
    // released only after the game is gone.
    running = nullptr;
    MyGameTest::TearDown();
    levelFactory = nullptr;
}

MyGame* ScreenTest::BuildLevel(std::uint32_t level, std::span<const LayerTable> tables,
                               std::unique_ptr<RecipeSteps> steps)
{
    // Only one game exists at a time, and each build gets a new factory over the given tables and
    // steps.
    EndGame();
    levelFactory = new MyLevelFactory(tables, std::move(steps));
    Engine::RenderingSettings settings(800, 600);
    settings.fullScreen = false;
    settings.verticalSync = false;
    running = BuildGameWith<MyGame>(levelFactory.Get(), level, settings);
    // This comes after construction because ApplyNetworkMode needs `running`. It comes before
    // Start so the network layer already answers for the chosen mode when the start-up update
    // runs.
    ApplyNetworkMode();
    BeforeStart(*running);
    // Start runs the start-up update. The objects it builds are taken in by the first Step.
    stepper->Start(*running);
    return running;
}

void ScreenTest::EndGame()
{
    DestroyGame();
    running = nullptr;
}

void ScreenTest::Step(int frames)
{
    if (running)
        stepper->Steps(*running, frames, kFrame);
}

void ScreenTest::MoveMouse(float x, float y)
{
    // The offset maps layer to window coordinates, and the cast truncates toward zero. For
    // example, MoveMouse(20, -80) puts the mouse at window (320, 320).
    if (running)
        stepper->SetMouse(*running, static_cast<int>(x + 300.0f), static_cast<int>(y + 400.0f));
}

void ScreenTest::Click(int button)
{
    // The button is held through exactly one frame and released after it. Any request the click
    // makes is therefore still pending when Click returns.
    PressButton(button);
    Step();
    ReleaseButton(button);
}

void ScreenTest::TapKey(int keyIndex)
{
    if (running)
        stepper->Tap(*running, keyIndex, kFrame);
}

std::optional<std::uint32_t> ScreenTest::RequestedLevel() const
{
    // The result is empty with no game or no pending change. Otherwise it is the index the next
    // frame will switch to.
    if (!running || !running->IsLevelChangePending())
        return std::nullopt;
    return running->GetRequestedLevelIndexValue();
}

std::uint32_t ScreenTest::CurrentLevel() const
{
    // The result is 0 without a running game.
    return running ? running->GetCurrentLevelIndexValue() : 0;
}

void ScreenTest::SetNetworkMode(NetworkMode mode)
{
    networkMode = mode;
    ApplyNetworkMode();
}

void ScreenTest::ApplyNetworkMode()
{
    Marrowbeck::Testing::RecordingNetworkLayer* network = Network();
    // Without a running game or a network layer, the mode is only stored, and BuildLevel applies
    // it later.
    if (!running || !network)
        return;
    // Client and Server both count as a network game, and only Server answers as the server.
    network->networkGame = networkMode != NetworkMode::NoNetworkGame;
    network->server = networkMode == NetworkMode::Server;
}

} // namespace Levels::Testing
