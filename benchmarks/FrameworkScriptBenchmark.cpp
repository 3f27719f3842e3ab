// One million GetPositionX calls from a script on a real game object and on a sprite (whose
// table repeats the game object's binding), through the framework's tables (goal: at most 0.5 s
// in Release).

#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace
{

template <class T> void MillionGetPositionX(benchmark::State& benchmarkState)
{
    Marrowbeck::RegisterFrameworkScriptClasses();
    ScriptTesting::ScriptHost host;
    Core::ObjectHandle<T> object(new T());
    object->SetPositionXY(3.0f, 4.0f);
    SetSharedGlobalObject("object", object.Get());
    lua_State* state = ScriptEngine::GetLuaState();
    const char* code =
        "local o = object local sum = 0 for i = 1, 1000000 do sum = sum + o:GetPositionX() end return sum";
    for (auto _ : benchmarkState)
    {
        luaL_loadstring(state, code);
        if (lua_pcall(state, 0, 1, 0) != 0 || lua_tonumber(state, -1) != 3000000.0)
            benchmarkState.SkipWithError("the calls did not run");
        lua_settop(state, 0);
    }
    SetSharedGlobalObject("object", nullptr);
}

void BM_MillionGetPositionXOnGameObject(benchmark::State& benchmarkState)
{
    MillionGetPositionX<Marrowbeck::GameObject>(benchmarkState);
}
BENCHMARK(BM_MillionGetPositionXOnGameObject)->Unit(benchmark::kMillisecond);

void BM_MillionGetPositionXOnSprite(benchmark::State& benchmarkState)
{
    MillionGetPositionX<Marrowbeck::Sprite>(benchmarkState);
}
BENCHMARK(BM_MillionGetPositionXOnSprite)->Unit(benchmark::kMillisecond);

} // namespace
