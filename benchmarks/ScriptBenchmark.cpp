// The script host's per-frame work: "Update" called on 1,000 scripts that define it, and the host's
// own update of those scripts (goal: at most 1 ms per frame in Release); and method calls from a
// script through the dispatch.

#include "script/Script_Bindings.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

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

// A getter called from a script through the dispatch, one million times per iteration (goal for
// the framework's GetPositionX: at most 0.5 s in Release).
class Counter : public Core::Object
{
public:
    void PushToScript(lua_State* state) override { PushPointerToScript(state, this, "BenchCounter"); }

    int GetPositionX(lua_State* state)
    {
        lua_pushnumber(state, x);
        return 1;
    }

    float x = 3.0f;
};

const ScriptMethod CounterMethods[] = {SCRIPT_METHOD(Counter, GetPositionX), SCRIPT_METHODS_END};
const ScriptClass CounterClass{"BenchCounter", CounterMethods};

void BM_MillionMethodCalls(benchmark::State& benchmarkState)
{
    RegisterScriptClasses({&CounterClass});
    ScriptTesting::ScriptHost host;
    Counter counter;
    SetSharedGlobalObject("counter", &counter);
    lua_State* state = ScriptEngine::GetLuaState();
    const char* code = "local c = counter local sum = 0 for i = 1, 1000000 do sum = sum + c:GetPositionX() end return sum";
    for (auto _ : benchmarkState)
    {
        luaL_loadstring(state, code);
        lua_pcall(state, 0, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(state, -1));
        lua_settop(state, 0);
    }
}
BENCHMARK(BM_MillionMethodCalls)->Unit(benchmark::kMillisecond);

// The same calls inside an engine call into Lua (a script's function called by the engine, as every
// frame's script update is), the game's own path.
void BM_MillionMethodCallsInEngineCall(benchmark::State& benchmarkState)
{
    RegisterScriptClasses({&CounterClass});
    ScriptTesting::ScriptHost host;
    Counter counter;
    SetSharedGlobalObject("counter", &counter);
    const std::string path = host.WriteScript(
        "calls.lua", "function Calls() local c = counter local sum = 0 for i = 1, 1000000 do "
                     "sum = sum + c:GetPositionX() end calls = sum end\n");
    LuaScript* script = ScriptEngine::CreateScript();
    script->LoadFile(path.c_str());
    for (auto _ : benchmarkState)
        if (!script->CallFunction("Calls"))
            benchmarkState.SkipWithError("the calls did not run");
    SetSharedGlobalObject("counter", nullptr);
}
BENCHMARK(BM_MillionMethodCallsInEngineCall)->Unit(benchmark::kMillisecond);

} // namespace
