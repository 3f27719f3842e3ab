// Saved games and replay data read by one Game (a window with OpenGL: run under Xvfb). The first
// byte chooses: odd, the rest is a whole Game state file, written into the program folder's
// "Saves" and loaded through a load request, then a frame runs; even, the rest is replay data
// read through ReadReplayData. Whatever is read, the Game must keep a level and a physics
// engine, run its frame and let everything go without a fault or a leak.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "gui/Gui_HUD.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// D-Bus keeps process-wide data that only its own shutdown call frees, and SDL never makes
// that call.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace
{

// Two plain levels, each with one layer.
class FuzzLevelFactory : public Marrowbeck::LevelFactory
{
public:
    std::size_t GetSize() const override { return sizeof(FuzzLevelFactory); }
    std::uint32_t GetLevelsCount() const override { return 2; }
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override
    {
        if (index >= 2)
            return Marrowbeck::LevelHandle();
        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        level->AppendLayer(new Marrowbeck::Layer(0.0f));
        return level;
    }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String&, std::uint32_t&) const override { return false; }
};

std::string g_folder;
Marrowbeck::Game* g_game = nullptr;

Marrowbeck::Game& TheGame()
{
    if (g_game)
        return *g_game;
    {
        PAL::Window probe(16, 16);
        if (!probe.GetHandle())
        {
            std::fprintf(stderr, "framework_save_fuzzer needs a display (run it under xvfb-run)\n");
            std::abort();
        }
    }
    g_folder = (std::filesystem::temp_directory_path() / ("eh_save_fuzzer_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(g_folder + "/Saves");
    // The script that the scripted seeds' level and object run.
    std::filesystem::create_directories(g_folder + "/Resources/Scripts");
    std::ofstream(g_folder + "/Resources/Scripts/seed.lua")
        << "t = 0\nfunction Constructor() t = 1 end\nfunction Update(dt) t = t + dt end\n";
    PAL::SetExecutableDirectoryOverride(g_folder.c_str());
    GUI::HUD::InstallGameHook();
    Engine::RenderingSettings settings(160, 120);
    settings.fullScreen = false;
    settings.verticalSync = false;
    // Held for the whole run: the Game lives as long as the process.
    g_game = new Marrowbeck::Game(new FuzzLevelFactory(), settings, 0);
    g_game->AddReference();
    g_game->LockFrameRate(false);
    g_game->Update();
    // Let go before the allocator's clean-up at exit, so the leak check sees only real leaks.
    std::atexit([] {
        g_game->Shutdown();
        g_game->Release();
        g_game = nullptr;
        PAL::SetExecutableDirectoryOverride(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(g_folder, ignored);
    });
    return *g_game;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Marrowbeck::Game& game = TheGame();
    if (data[0] & 1)
    {
        std::ofstream(g_folder + "/Saves/input", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
        game.RequestLoadGame("input");
        game.RunSaveLoadRequest();
        if (!game.GetCurrentLevelPtr() || !game.GetPhysicsEnginePtr())
            std::abort();
        game.UpdateFrame(1.0f / 60.0f);
    }
    else
    {
        Core::MemoryFile file(data + 1, size - 1);
        game.ReadReplayData(file);
        game.ClearReplayFrames();
    }
    return 0;
}
