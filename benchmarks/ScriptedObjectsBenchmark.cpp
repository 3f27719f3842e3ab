// Level pass 1 over 1,000 scripted game objects, each script's "Update" called with the frame
// time (goal: at most 1 ms per frame in Release). No Game: the script host started by hand over
// a temp program folder; the objects share one compiled chunk.

#include "framework/Marrowbeck_Level.h"
#include "pal/PAL_Paths.h"
#include "script/Script_ScriptEngine.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

void ScriptedUpdate(benchmark::State& state)
{
    const int objects = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("eh_scripted_benchmark_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Resources/Scripts");
    std::ofstream(folder / "Resources/Scripts/walker.lua") << "x = 0\nfunction Update(dt) x = x + dt end\n";
    PAL::SetExecutableDirectoryOverride(folder.string().c_str());
    ScriptEngine::Init();
    {
        Core::ObjectHandle<Marrowbeck::Level> level(new Marrowbeck::Level());
        for (int l = 0; l < 4; ++l)
        {
            Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(static_cast<float>(l)));
            level->AppendLayer(layer.Get());
            for (int i = 0; i < objects / 4; ++i)
            {
                Marrowbeck::GameObjectHandle object(new Marrowbeck::GameObject(nullptr));
                object->SetScriptName("walker.lua");
                object->StartScript(false);
                layer->Add(object.Get());
            }
        }
        level->UpdateObjects(0.016f); // takes the queued objects in
        for (auto _ : state)
        {
            ScriptEngine::UpdateAll(0.016f);
            level->UpdateObjects(0.016f);
        }
        state.SetItemsProcessed(state.iterations() * objects);
        level->End();
    }
    ScriptEngine::Shutdown();
    PAL::SetExecutableDirectoryOverride(nullptr);
    std::filesystem::remove_all(folder);
}
BENCHMARK(ScriptedUpdate)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
