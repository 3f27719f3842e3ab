// The Game state of a level of 1,000 sprites in four layers saved and loaded (goal: at most
// 100 ms each in Release). A real Game in a window: run under Xvfb.

#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "pal/PAL_Paths.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

// The sprites are split evenly over the layers by integer division: 1,000 / 4 gives 250 per layer,
// and any remainder would be dropped.
constexpr int kSprites = 1000;
constexpr int kLayers = 4;

// Builds the only level the Game asks for: one animation shared by every sprite, and four layers
// of sprites queued into them.
class SpriteLevelFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(SpriteLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 1; }
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t) override
    {
        // The sheet is looked up under the program directory. Setup points that directory at its
        // temp folder and writes walk.png there before the Game is made.
        const Core::String sheet = Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations\\walk.png";
        // Four columns by one row of frames, each shown for 0.1 s.
        Marrowbeck::SpriteAnimationHandle animation(
            new Marrowbeck::SpriteAnimation(sheet, 4, 1, std::vector<float>{0.1f, 0.1f, 0.1f, 0.1f}));
        animation->SetNameValue("walk");
        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        for (int l = 0; l < kLayers; ++l)
        {
            Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(static_cast<float>(l)));
            level->AppendLayer(layer.Get());
            for (int i = 0; i < kSprites / kLayers; ++i)
            {
                auto* sprite = new Marrowbeck::Sprite(animation);
                // Every tenth sprite is an "imp": i = 0, 10, …, 240 gives 25 per layer and 100 in
                // the level.
                sprite->SetNameValue(i % 10 == 0 ? "imp" : "tile");
                // x runs 0, 3, …, 747 within a layer; y is 0, 40, 80 or 120 by layer.
                sprite->SetPositionXY(static_cast<float>(i * 3), static_cast<float>(l * 40));
                sprite->PlayAnimation(true);
                layer->Add(sprite);
            }
        }
        return level;
    }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String&, std::uint32_t&) const override { return false; }
};

// Makes the temp program folder, its sprite sheet and a small windowed Game, then undoes them in
// reverse order on destruction.
struct Setup
{
    Setup()
    {
        // The process id in the folder name keeps runs that overlap from sharing one folder.
        folder = (std::filesystem::temp_directory_path() / ("eh_save_benchmark_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(folder + "/Resources/Animations");
        Tools::WriteSpriteSheet(folder + "/Resources/Animations/walk.png", Tools::SheetLayout{4, 1, 32, 32, 4});
        // This must come before the Game is constructed, since CreateLevel reads the program
        // directory.
        PAL::SetExecutableDirectoryOverride(folder.c_str());
        Engine::RenderingSettings settings(160, 120);
        settings.fullScreen = false;
        settings.verticalSync = false;
        game = new Marrowbeck::Game(new SpriteLevelFactory(), settings, 0);
        game->LockFrameRate(false);
        game->Update();
        // One frame takes the queued sprites into their layers.
        game->UpdateFrame(1.0f / 60.0f);
    }
    ~Setup()
    {
        // The Game is shut down before its handle is dropped. The override is cleared and the
        // folder removed only after that.
        game->Shutdown();
        game = nullptr;
        PAL::SetExecutableDirectoryOverride(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    Core::ObjectHandle<Marrowbeck::Game> game;
};

void SaveState(benchmark::State& state)
{
    Setup setup;
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        Core::MemoryFile file;
        setup.game->SaveState(file);
        // Only the last iteration's size survives the loop; it is reported as the "bytes" counter.
        bytes = file.GetBuffer().GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(SaveState)->Unit(benchmark::kMillisecond);

void LoadState(benchmark::State& state)
{
    Setup setup;
    Core::MemoryFile saved;
    setup.game->SaveState(saved);
    // The save is copied once, so every load reads the same state rather than what an earlier load
    // left behind.
    const std::vector<std::uint8_t> bytes = saved.GetBuffer().bytes;
    for (auto _ : state)
    {
        // As a load request does: the clean-up, then the state read into the Game.
        setup.game->ResetBeforeLoad();
        // A new file each iteration, so each read starts at the beginning of the copied bytes.
        Core::MemoryFile file(bytes.data(), bytes.size());
        setup.game->LoadState(file);
        // A failed read, or a Game left with no current level, marks the run as an error with the
        // Game's own load message.
        if (file.HasFailed() || !setup.game->GetCurrentLevelPtr())
            state.SkipWithError(setup.game->GetLoadError());
    }
}
BENCHMARK(LoadState)->Unit(benchmark::kMillisecond);

} // namespace
