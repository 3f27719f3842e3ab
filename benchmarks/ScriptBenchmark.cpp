// The script host's per-frame work: "Update" called on 1,000 scripts that define it, and the host's
// own update of those scripts (goal: at most 1 ms per frame in Release).

#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

void BM_UpdateHookOnScripts(benchmark::State& benchmarkState)
{
    ScriptTesting::ScriptHost host;
    const std::string path = host.WriteScript("object.lua", "x, y, speed = 0, 0, 30\n"
                                                            "function Update(dt)\n"
                                                            "  x = x + speed * dt\n"
                                                            "  if x > 800 then x = 0; y = y + 1 end\n"
                                                            "end\n");
    std::vector<LuaScript*> scripts;
    const int count = static_cast<int>(benchmarkState.range(0));
    for (int i = 0; i < count; ++i)
    {
        scripts.push_back(ScriptEngine::CreateScript());
        scripts.back()->LoadFile(path.c_str());
    }
    for (auto _ : benchmarkState)
    {
        ScriptEngine::UpdateAll(0.016f);
        for (LuaScript* script : scripts)
            script->CallHook("Update", 0.016);
    }
    benchmarkState.SetItemsProcessed(benchmarkState.iterations() * count);
}
BENCHMARK(BM_UpdateHookOnScripts)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
