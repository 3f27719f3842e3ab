/*
 * Tests the script engine on a host fixture that owns one global Lua state. Each script gets its
 * own thread and its own globals table, whose lookups fall back to the shared globals. The tests
 * check that Script.Run and GetScriptPath only reach files in the scripts folder, and that
 * Script.WaitFrame, WaitSeconds and WaitTime suspend a script's body until the Update they name.
 * They also cover hooks, which refuse to run while the body waits, and runtime and syntax errors,
 * which are reported on stderr as one line. The rest covers stripped chunks reused by ReloadChunk,
 * CompileFile, deferred deletion, and whether stacks, registry and memory stay flat over many
 * cycles.
 */
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"
#include "script/testing/Script_HostFixture.h"

#include "core/Core_Object.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using ScriptTesting::Evaluate;
using ScriptTesting::RunChunk;

class ScriptHostTest : public ScriptTesting::ScriptHostTest
{
protected:
    // Evaluates in the script's own state, so its private globals win and shared ones show through
    // where it has none.
    std::string Get(LuaScript* script, const char* expression) { return Evaluate(script->GetLuaState(), expression); }
};

// Before any host exists, every engine entry point answers null, false or zero, and the update and
// teardown calls must simply return.
TEST(ScriptHostWithoutHost, CallersGetNothing)
{
    ASSERT_EQ(ScriptEngine::GetLuaState(), nullptr);
    EXPECT_EQ(ScriptEngine::CreateScript(), nullptr);
    EXPECT_FALSE(ScriptEngine::CompileFile("a.lua", "b.luac"));
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 0);
    ScriptEngine::UpdateAll(0.1f);
    ScriptEngine::DestroyAll();
    ScriptEngine::Shutdown();
}

TEST_F(ScriptHostTest, InitInstallsThePushFunctionAndShutdownPutsBackThePreviousOne)
{
    Core::Object object;
    lua_State* state = Global();
    // The pushed value is full userdata holding only the object's pointer, with the metatable
    // registered under the type name.
    ASSERT_EQ(Core::PushPointerToScript(state, &object, "Thing"), 1);
    ASSERT_EQ(lua_type(state, -1), LUA_TUSERDATA);
    EXPECT_EQ(lua_objlen(state, -1), sizeof(void*));
    EXPECT_EQ(*static_cast<void**>(lua_touserdata(state, -1)), &object);
    ASSERT_TRUE(lua_getmetatable(state, -1));
    luaL_getmetatable(state, "Thing");
    EXPECT_TRUE(lua_rawequal(state, -1, -2));
    lua_settop(state, 0);

    // The push function can only be read by swapping, so null goes in and the previous one is put
    // straight back.
    Core::ScriptPushFunction mine = Core::SetScriptPushFunction(nullptr);
    Core::SetScriptPushFunction(mine);
    ScriptEngine::Init(); // running already: nothing changes
    EXPECT_EQ(ScriptEngine::GetLuaState(), state);
    // Deleting the host shuts the engine down; the push function installed afterwards must no
    // longer be the engine's.
    delete host;
    host = nullptr;
    Core::ScriptPushFunction current = Core::SetScriptPushFunction(nullptr);
    Core::SetScriptPushFunction(current);
    EXPECT_NE(current, mine);
}

TEST_F(ScriptHostTest, ScriptLibraryHasItsSixFunctions)
{
    // ObjectFunction given a file handle instead of an object must not raise an error, since
    // RunShared has to come back empty.
    EXPECT_EQ(RunShared("local names = {}\n"
                        "for _, n in ipairs({'WaitFrame', 'WaitTime', 'WaitSeconds', 'Compile', 'Run', 'ObjectFunction'}) do\n"
                        "  assert(type(Script[n]) == 'function', n)\n"
                        "end\n"
                        "assert(string and table and math and io and os and coroutine and debug)\n"
                        "Script.ObjectFunction(io.stdout, 'x')"),
              "");
}

TEST_F(ScriptHostTest, GlobalsArePrivateAndFallBackToTheSharedOnes)
{
    ASSERT_EQ(RunShared("shared = 'everyone'; function Greet() return 'hello' end"), "");
    LuaScript* a = LoadScript("a.lua", "mine = 'a'; shared = 'shadowed by a'; greeting = Greet()");
    LuaScript* b = LoadScript("b.lua", "seenMine = tostring(mine); seenShared = shared");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(Get(a, "mine"), "a");
    EXPECT_EQ(Get(a, "greeting"), "hello");
    EXPECT_EQ(Get(a, "shared"), "shadowed by a");
    EXPECT_EQ(Get(b, "seenMine"), "nil");
    EXPECT_EQ(Get(b, "seenShared"), "everyone");
    EXPECT_EQ(Evaluate(Global(), "shared"), "everyone");
    EXPECT_EQ(Evaluate(Global(), "mine"), "nil");

    // A shared global set later (through Run) is seen by every script that has not shadowed it.
    host->WriteScript("later.lua", "late = 'ran'; shared = 'changed'");
    // Script.Run executes in the shared globals even when called from a script. So b, which never
    // shadowed shared, sees the new value, while a keeps its own.
    ASSERT_EQ(RunChunk(a->GetLuaState(), "Script.Run('later.lua')"), "");
    EXPECT_EQ(Get(b, "late"), "ran");
    EXPECT_EQ(Get(b, "shared"), "changed");
    EXPECT_EQ(Get(a, "shared"), "shadowed by a");
    EXPECT_EQ(lua_gettop(Global()), 0);
}

// Every name below either climbs out of the folder, names a folder, is empty or goes into a
// subfolder, so none may run. Stderr is captured only to keep their messages out of the test
// output.
TEST_F(ScriptHostTest, RunTakesOnlyBareNamesUnderTheScriptsFolder)
{
    std::ofstream(host->ProgramFolder() + "/outside.lua") << "escaped = true";
    std::filesystem::create_directories(host->ScriptsFolder() + "/sub");
    std::ofstream(host->ScriptsFolder() + "/sub/inner.lua") << "escaped = true";
    host->WriteScript("inside.lua", "inside = (inside or 0) + 1");
    const char* names[] = {"..\\outside.lua", "../outside.lua", "..", ".", "", "sub", "sub/..",
                           "sub\\inner.lua"};
    testing::internal::CaptureStderr();
    for (const char* name : names)
        EXPECT_EQ(RunShared(std::string("Script.Run('") + name + "')"), "") << name;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Evaluate(Global(), "escaped"), "nil");
    // Folders in front of a name are dropped: the name is looked up in the scripts folder.
    EXPECT_EQ(RunShared("Script.Run('C:\\\\elsewhere\\\\inside.lua') Script.Run('/etc/inside.lua')"), "");
    // inside.lua started at nil, so the two runs through foreign folder prefixes bring it to 2.
    EXPECT_EQ(Evaluate(Global(), "inside"), "2");
    // Nothing without an argument, a missing file is ignored, and nothing stays on the stack.
    EXPECT_EQ(RunShared("Script.Run() Script.Run('missing.lua')"), "");
    EXPECT_EQ(lua_gettop(Global()), 0);
}

// Only the text after the last '/' or '\\' counts and is joined to the executable's
// Resources\Scripts folder. A last component that is empty, "." or ".." gives an empty path.
TEST_F(ScriptHostTest, ScriptPathsJoinTheLastComponentToTheScriptsFolder)
{
    const std::string folder = std::string(PAL::GetExecutableDirectory()) + "\\Resources\\Scripts\\";
    struct Case
    {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"level.lua", folder + "level.lua"},
        {"..\\..\\level.lua", folder + "level.lua"},
        {"/etc/passwd", folder + "passwd"},
        {"C:\\Windows\\x.lua", folder + "x.lua"},
        {"a/b\\c.lua", folder + "c.lua"},
        {"..", ""},
        {"a\\..", ""},
        {".", ""},
        {"", ""},
        {"folder/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptEngine::GetScriptPath(c.name), Core::String(c.path)) << c.name;
}

TEST_F(ScriptHostTest, ScriptsAreFoundByTheFileTheyCameFrom)
{
    LuaScript* a = LoadScript("a.lua", "");
    LuaScript* b = LoadScript("b.lua", "");
    // Scripts are found by the full path they were loaded from, never by the bare name.
    EXPECT_EQ(ScriptEngine::FindScript(host->ScriptPath("b.lua").c_str()), b);
    EXPECT_EQ(ScriptEngine::FindScript(host->ScriptPath("a.lua").c_str()), a);
    EXPECT_EQ(ScriptEngine::FindScript("a.lua"), nullptr);
    ScriptEngine::DestroyScript(a);
    EXPECT_EQ(ScriptEngine::FindScript(host->ScriptPath("a.lua").c_str()), nullptr);
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 1);
    // The pointer is dangling by now; the test expects the engine to ignore a script it no longer
    // holds rather than touch it.
    ScriptEngine::DestroyScript(a); // no longer held: nothing
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 1);
}

// One wait expression, the dt passed to every Update, and the number of the Update during which
// the body gets past the wait.
struct WaitCase
{
    const char* wait;
    float dt;
    int resumedAtUpdate;
};

TEST_F(ScriptHostTest, WaitsResumeTheBodyInTheUpdateTheyName)
{
    const WaitCase cases[] = {
        {"Script.WaitFrame(0)", 0.1f, 1},   {"Script.WaitFrame(1)", 0.1f, 1},
        {"Script.WaitFrame(3)", 0.1f, 3},   {"Script.WaitFrame(2.9)", 0.1f, 2},
        {"Script.WaitFrame(-5)", 0.1f, 1},  {"Script.WaitFrame(0/0)", 0.1f, 1},
        {"Script.WaitSeconds(0.5)", 0.2f, 3}, {"Script.WaitSeconds(0)", 0.2f, 1},
        {"Script.WaitTime(1)", 0.25f, 4},   {"Script.WaitTime(0)", 0.25f, 1},
    };
    for (const WaitCase& c : cases)
    {
        LuaScript* script = LoadScript("wait.lua", std::string("step = 1\n") + c.wait + "\nstep = 2\n");
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->IsSuspended()) << c.wait;
        int update = 0;
        while (Get(script, "step") == "1" && update < 10)
        {
            ++update;
            script->Update(c.dt);
        }
        EXPECT_EQ(update, c.resumedAtUpdate) << c.wait;
        EXPECT_EQ(script->GetState(), LuaScript::Running) << c.wait;
        EXPECT_EQ(lua_gettop(script->GetLuaState()), 0) << c.wait;
        ScriptEngine::DestroyScript(script);
    }
}

TEST_F(ScriptHostTest, WaitSecondsCountsFromTheScriptsOwnClock)
{
    // The script's clock starts at 0. Update(1.0) moves it to 1.0 and resumes the body, so
    // WaitSeconds(0.5) sets the target to 1.0 + 0.5 = 1.5, which the two 0.25 updates then reach.
    LuaScript* script = LoadScript("clock.lua", "Script.WaitFrame(1)\nScript.WaitSeconds(0.5)\ndone = true");
    script->Update(1.0f); // resumes, then waits until 1.5
    EXPECT_EQ(script->GetState(), LuaScript::WaitingForTime);
    EXPECT_FLOAT_EQ(script->GetWaitUntil(), 1.5f);
    script->Update(0.25f);
    EXPECT_EQ(Get(script, "done"), "nil");
    script->Update(0.25f);
    EXPECT_EQ(Get(script, "done"), "true");
    EXPECT_FLOAT_EQ(script->GetElapsed(), 1.5f);
}

TEST_F(ScriptHostTest, HooksWaitWhileTheBodyWaits)
{
    LuaScript* script = LoadScript("hooks.lua", "calls = 0\n"
                                                "function Update(dt) calls = calls + 1; lastDt = dt end\n"
                                                "function OnStart() started = true end\n"
                                                "Script.WaitFrame(2)\n"
                                                "afterWait = true\n");
    // CallHook answers false and calls nothing while the body is suspended; WaitFrame(2) still
    // holds after the first Update.
    EXPECT_FALSE(script->CallHook("OnStart"));
    EXPECT_FALSE(script->CallHook("Update", 0.5));
    script->Update(0.1f);
    EXPECT_FALSE(script->CallHook("Update", 0.5));
    EXPECT_EQ(Get(script, "calls"), "0");
    EXPECT_EQ(Get(script, "started"), "nil");
    // A direct call (ObjectFunction's way) runs while the body waits and leaves the wait alone.
    EXPECT_TRUE(script->CallFunction("Update", 0.25));
    EXPECT_EQ(Get(script, "calls"), "1");
    EXPECT_EQ(script->GetState(), LuaScript::WaitingForFrames);
    script->Update(0.1f);
    EXPECT_EQ(Get(script, "afterWait"), "true");
    EXPECT_TRUE(script->CallHook("OnStart"));
    EXPECT_TRUE(script->CallHook("Update", 0.5));
    EXPECT_EQ(Get(script, "calls"), "2");
    EXPECT_EQ(Get(script, "lastDt"), "0.5");
    EXPECT_EQ(Get(script, "started"), "true");
    // A missing function is no error and answers false.
    EXPECT_FALSE(script->CallHook("Destroy"));
}

// A wait inside a hook hits Lua's own yield-across-C-call error. A wait inside a coroutine made by
// the script gets the engine's message. Either way the script stays Running, and the shared state
// refuses waits too.
TEST_F(ScriptHostTest, WaitsOutsideTheBodyAreErrorsThatChangeNothing)
{
    LuaScript* script = LoadScript("hookwait.lua", "function Update() Script.WaitFrame(3) end\n"
                                                   "function Nested() coroutine.wrap(function() Script.WaitSeconds(1) end)() end");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(script->CallHook("Update"));
    EXPECT_FALSE(script->CallHook("Nested"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("yield across"), std::string::npos) << errors;
    EXPECT_NE(errors.find("only a script's body can wait"), std::string::npos) << errors;
    EXPECT_EQ(script->GetState(), LuaScript::Running);
    EXPECT_EQ(RunShared("Script.WaitFrame(1)").find("only a script's body can wait") != std::string::npos, true);
}

TEST_F(ScriptHostTest, ABareYieldWaitsForTheNextUpdate)
{
    // A yield without a Script wait counts as waiting one frame.
    LuaScript* script = LoadScript("yield.lua", "coroutine.yield() done = true");
    EXPECT_EQ(script->GetState(), LuaScript::WaitingForFrames);
    script->Update(0.1f);
    EXPECT_EQ(Get(script, "done"), "true");
}

TEST_F(ScriptHostTest, ASyntaxErrorShowsTheBoxAndAsksToQuit)
{
    // Drains pending messages until PumpMessages answers true, so the false after loading can come
    // only from the quit request the error posts.
    while (!PAL::PumpMessages())
    {
    }
    testing::internal::CaptureStderr();
    LuaScript* script = LoadScript("broken.lua", "x = = 1");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Script Error"), std::string::npos) << errors;
    EXPECT_NE(errors.find("broken.lua:1:"), std::string::npos) << errors;
    EXPECT_FALSE(PAL::PumpMessages());
    // A script that did not compile keeps no chunk, and later Updates and hooks do nothing.
    EXPECT_TRUE(script->GetChunk().empty());
    EXPECT_EQ(script->GetChunkSize(), 0);
    // The script never runs.
    script->Update(1.0f);
    EXPECT_FALSE(script->CallHook("Update"));
    EXPECT_EQ(lua_gettop(script->GetLuaState()), 0);
}

TEST_F(ScriptHostTest, RuntimeErrorsGiveOneLineAndLaterFramesRun)
{
    LuaScript* other = LoadScript("other.lua", "frames = 0\nfunction Update() frames = frames + 1 end");
    testing::internal::CaptureStderr();
    // The body sets ok, then waits, then fails on resuming, so loading itself prints nothing. The
    // Update hook fails only when dt is above 1, and its message contains a newline.
    LuaScript* script = LoadScript("fails.lua", "function Update(dt) updates = (updates or 0) + 1; if dt > 1 then error('bad\\nframe') end end\n"
                                                "ok = true\n"
                                                "Script.WaitFrame(1)\n"
                                                "local x = nil + 1\n"
                                                "never = true\n");
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "");
    testing::internal::CaptureStderr();
    ScriptEngine::UpdateAll(0.1f); // the body resumes and fails
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("fails.lua"), std::string::npos) << errors;
    EXPECT_NE(errors.find("arithmetic"), std::string::npos) << errors;
    // The script's file is named as the system names it.
    EXPECT_NE(errors.find("Script \"" + host->ScriptsFolder() + "/fails.lua\""), std::string::npos) << errors;
    EXPECT_EQ(errors.find('\\'), std::string::npos) << errors;
    EXPECT_EQ(Get(script, "never"), "nil");
    EXPECT_EQ(Get(script, "ok"), "true");

    // The functions the body defined still answer, on a thread that is not dead.
    testing::internal::CaptureStderr();
    // The embedded newline of 'bad\nframe' comes out as a space, so the report stays one line.
    EXPECT_FALSE(script->CallHook("Update", 2.0));
    errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("bad frame"), std::string::npos) << errors;
    for (int frame = 0; frame < 3; ++frame)
    {
        ScriptEngine::UpdateAll(0.1f);
        EXPECT_TRUE(script->CallHook("Update", 0.1));
        EXPECT_TRUE(other->CallHook("Update"));
    }
    // One failed call with dt 2.0 plus three good ones gives 4; the other script's hook ran on
    // each of the 3 frames.
    EXPECT_EQ(Get(script, "updates"), "4");
    EXPECT_EQ(Get(other, "frames"), "3");
    EXPECT_EQ(lua_gettop(script->GetLuaState()), 0);
}

TEST_F(ScriptHostTest, AStrippedChunkReloadsInAFreshScriptWithItsOwnGlobals)
{
    const char* source = "count = (count or 0) + 1\n"
                         "function Whoami() return self end\n"
                         "function Fail()\n"
                         "  error('boom')\n"
                         "end\n";
    LuaScript* first = LoadScript("shared.lua", source);
    ASSERT_GT(first->GetChunkSize(), 0);
    EXPECT_EQ(first->GetChunk().size(), static_cast<std::size_t>(first->GetChunkSize()));

    // Smaller than Lua's own dump of the same file.
    lua_State* global = Global();
    ASSERT_EQ(luaL_loadfile(global, (host->ScriptsFolder() + "/shared.lua").c_str()), 0);
    std::vector<unsigned char> plain;
    // Same writer as in the chunk tests: append every block and return 0 to continue.
    lua_dump(global, [](lua_State*, const void* p, std::size_t n, void* out) {
        auto* bytes = static_cast<std::vector<unsigned char>*>(out);
        bytes->insert(bytes->end(), static_cast<const unsigned char*>(p), static_cast<const unsigned char*>(p) + n);
        return 0;
    }, &plain);
    lua_settop(global, 0);
    EXPECT_LT(first->GetChunk().size(), plain.size());

    LuaScript* second = ScriptEngine::CreateScript();
    Core::Object one;
    Core::Object two;
    first->SetGlobalObject("self", &one);
    second->SetGlobalObject("self", &two);
    // The second script runs the first's stripped chunk in its own globals, so both counts are 1
    // and each Whoami returns its own self.
    second->ReloadChunk(first);
    EXPECT_EQ(second->GetChunk(), first->GetChunk());
    EXPECT_EQ(second->GetState(), LuaScript::Running);
    EXPECT_EQ(Get(first, "count"), "1");
    EXPECT_EQ(Get(second, "count"), "1");
    EXPECT_EQ(RunChunk(first->GetLuaState(), "assert(Whoami() == self)"), "");
    EXPECT_EQ(RunChunk(second->GetLuaState(), "assert(Whoami() == self)"), "");
    EXPECT_NE(Get(first, "self"), Get(second, "self"));

    // The reloaded code carries no file and no line.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(first->CallFunction("Fail"));
    EXPECT_FALSE(second->CallFunction("Fail"));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("shared.lua:4: boom"), std::string::npos) << errors;
    EXPECT_NE(errors.find("\"(no file)\": boom\n"), std::string::npos) << errors;

    // A source without a chunk loads nothing.
    LuaScript* empty = ScriptEngine::CreateScript();
    LuaScript* third = ScriptEngine::CreateScript();
    third->ReloadChunk(empty);
    EXPECT_TRUE(third->GetChunk().empty());
    EXPECT_EQ(Get(third, "count"), "nil");
}

TEST_F(ScriptHostTest, CompileFileWritesALoadableChunkOrNothing)
{
    host->WriteScript("source.lua", "compiled = (compiled or 0) + 20 + 1");
    const std::string source = host->ScriptPath("source.lua");
    const std::string output = host->ScriptPath("source.luac");
    ASSERT_TRUE(ScriptEngine::CompileFile(source.c_str(), output.c_str()));
    EXPECT_EQ(lua_gettop(Global()), 0);
    // ScriptPath and ScriptsFolder can spell the folder differently, so the file is checked under
    // the folder's own spelling.
    const std::string native = host->ScriptsFolder() + "/source.luac";
    ASSERT_TRUE(std::filesystem::exists(native));
    EXPECT_EQ(RunShared("Script.Run('source.luac')"), "");
    EXPECT_EQ(Evaluate(Global(), "compiled"), "21");

    // From a script, and loaded as a script's body.
    EXPECT_EQ(RunShared("Script.Compile([[" + source + "]], [[" + host->ScriptPath("again.luac") + "]])"), "");
    LuaScript* script = ScriptEngine::CreateScript();
    // compiled resolves to the shared 21 through the fallback, and 21 more is stored privately as
    // 42.
    script->LoadFile(host->ScriptPath("again.luac").c_str());
    EXPECT_EQ(Get(script, "compiled"), "42"); // 21 more than the shared value

    // Nothing when the output cannot be made, the source is missing or does not compile.
    host->WriteScript("bad.lua", "x = = 1");
    // CompileFile must not create missing folders or write over a folder, and a failed compile
    // leaves no output file.
    const std::string missingFolder = host->ScriptPath("none\\out.luac");
    EXPECT_FALSE(ScriptEngine::CompileFile(source.c_str(), missingFolder.c_str()));
    EXPECT_FALSE(ScriptEngine::CompileFile(source.c_str(), host->ProgramFolder().c_str()));
    EXPECT_FALSE(ScriptEngine::CompileFile(host->ScriptPath("missing.lua").c_str(), host->ScriptPath("m.luac").c_str()));
    EXPECT_FALSE(ScriptEngine::CompileFile(host->ScriptPath("bad.lua").c_str(), host->ScriptPath("bad.luac").c_str()));
    EXPECT_FALSE(ScriptEngine::CompileFile(nullptr, output.c_str()));
    EXPECT_FALSE(ScriptEngine::CompileFile(source.c_str(), nullptr));
    EXPECT_FALSE(std::filesystem::exists(host->ScriptsFolder() + "/m.luac"));
    EXPECT_FALSE(std::filesystem::exists(host->ScriptsFolder() + "/bad.luac"));
    EXPECT_FALSE(std::filesystem::exists(host->ScriptsFolder() + "/none"));
    // Script.Compile with one argument is not an error, and nothing is left on the global stack.
    EXPECT_EQ(RunShared("Script.Compile('only one')"), "");
    EXPECT_EQ(lua_gettop(Global()), 0);
}

TEST_F(ScriptHostTest, UpdateAllDeletesMarkedScriptsAfterTheirUpdate)
{
    LuaScript* a = LoadScript("a.lua", "Script.WaitFrame(1) resumed = true");
    LuaScript* b = LoadScript("b.lua", "");
    LuaScript* c = LoadScript("c.lua", "Script.WaitFrame(1) resumed = true");
    // A marked script is removed inside UpdateAll, while the other two still resume their bodies
    // in the same call.
    b->MarkForDeletion();
    ScriptEngine::UpdateAll(0.1f);
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 2);
    EXPECT_EQ(Get(a, "resumed"), "true");
    EXPECT_EQ(Get(c, "resumed"), "true");
    ScriptEngine::DestroyAll();
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 0);
}

// A script that destroys scripts (its own among them) while it runs: the deletion waits until
// the engine's call has returned.
int DestroyEveryScript(lua_State*)
{
    // DestroyAll runs here from inside a call the engine is making.
    ScriptEngine::DestroyAll();
    return 0;
}

TEST_F(ScriptHostTest, ScriptsDestroyedWhileTheyRunGoWhenTheCallReturns)
{
    lua_register(Global(), "DestroyEveryScript", &DestroyEveryScript);
    // After DestroyAll the hook keeps running and forces a collection, which must not free its own
    // thread while the call is still in progress.
    LuaScript* hook = LoadScript("hook.lua", "function Update() DestroyEveryScript(); local t = {} for i = 1, 100 do t[i] = {i} end collectgarbage() end");
    EXPECT_TRUE(hook->CallHook("Update"));
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 0);

    LoadScript("body.lua", "Script.WaitFrame(1) DestroyEveryScript() collectgarbage() after = true");
    LoadScript("next.lua", "Script.WaitFrame(1) alsoRan = true");
    // The body destroys every script, next.lua included, during UpdateAll; afterwards none may be
    // left, and a full collection must find nothing on the stack.
    ScriptEngine::UpdateAll(0.1f);
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 0);
    lua_State* global = Global();
    lua_gc(global, LUA_GCCOLLECT, 0);
    EXPECT_EQ(lua_gettop(global), 0);
}

TEST_F(ScriptHostTest, ThreadsSurviveCollectionsWhileTheyWait)
{
    // A waiting thread must stay referenced between frames; a full collection before each Update
    // must not lose it or its table.
    LuaScript* script = LoadScript("gc.lua", "local t = {} for i = 1, 3 do Script.WaitFrame(1) t[i] = i end total = #t");
    for (int i = 0; i < 3; ++i)
    {
        RunShared("collectgarbage('collect')");
        script->Update(0.1f);
    }
    EXPECT_EQ(Get(script, "total"), "3");
}

TEST_F(ScriptHostTest, TenThousandScriptsAndFramesLeaveEveryStackAndTheRegistryFlat)
{
    lua_State* global = Global();
    host->WriteScript("many.lua", "local n = 0\nfunction Update(dt) n = n + dt end\nfunction Save() error('no') end\nScript.WaitFrame(1)");
    const std::string path = host->ScriptPath("many.lua");
    // One create, load and destroy cycle; each run of many.lua leaves its body waiting on
    // WaitFrame(1).
    auto cycle = [&] {
        LuaScript* script = ScriptEngine::CreateScript();
        script->LoadFile(path.c_str());
        ScriptEngine::DestroyScript(script);
    };
    // The first cycle runs before the baseline is taken, so one-time allocations are not counted
    // as growth.
    cycle();
    lua_gc(global, LUA_GCCOLLECT, 0);
    const int registry = ScriptTesting::CountRegistryEntries(global);
    const int memory = lua_gc(global, LUA_GCCOUNT, 0);
    for (int i = 0; i < 10000; ++i)
        cycle();
    lua_gc(global, LUA_GCCOLLECT, 0);
    EXPECT_EQ(ScriptTesting::CountRegistryEntries(global), registry);
    // LUA_GCCOUNT is in kilobytes, so 10000 cycles may add at most 64 KB.
    EXPECT_LE(lua_gc(global, LUA_GCCOUNT, 0), memory + 64); // kilobytes
    EXPECT_EQ(lua_gettop(global), 0);
    EXPECT_EQ(ScriptEngine::GetScriptCount(), 0);

    std::vector<LuaScript*> scripts;
    for (int i = 0; i < 4; ++i)
    {
        scripts.push_back(ScriptEngine::CreateScript());
        scripts.back()->LoadFile(path.c_str());
    }
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 10000; ++frame)
    {
        // On frame 0 UpdateAll lets every body pass its WaitFrame(1), so the hooks called
        // afterwards all run.
        ScriptEngine::UpdateAll(0.016f);
        for (LuaScript* script : scripts)
        {
            script->CallHook("Update", 0.016);
            script->CallHook("OnStart");
            if (frame % 1000 == 0)
                script->CallHook("Save");
        }
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    // Save fails on frames 0, 1000 and so on up to 9000, 10 times for each of 4 scripts, one line
    // each, which makes 40.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 40);
    lua_gc(global, LUA_GCCOLLECT, 0);
    for (LuaScript* script : scripts)
        EXPECT_EQ(lua_gettop(script->GetLuaState()), 0);
    EXPECT_EQ(lua_gettop(global), 0);
    // Each live script holds one thread and one globals table in the registry.
    EXPECT_EQ(ScriptTesting::CountRegistryEntries(global), registry + 2 * 4); // a thread and a globals table each
}

} // namespace
