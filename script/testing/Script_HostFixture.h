#pragma once
// Test support for the script host and the modules whose classes scripts see: a running host
// over a program folder of its own (scripts in its "Resources/Scripts"), with the value
// constructors "CreatePoint", "CreateVector" and "CreateColor" defined in the shared globals.
//
// Typical use:
//     class MyTest : public ScriptTesting::ScriptHostTest {};
//     TEST_F(MyTest, Something)
//     {
//         LuaScript* script = LoadScript("a.lua", "x = 1 + 1");
//         EXPECT_EQ(Evaluate(script->GetLuaState(), "x"), "2");
//     }

#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScriptTesting
{

// The constructors every script environment needs for engine values, as Lua source.
extern const char* const ValueConstructors;

// Starts the host over a fresh program folder; shuts it down and removes the folder at the end.
class ScriptHost
{
public:
    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // The native path of the program folder and of the scripts folder.
    const std::string& ProgramFolder() const { return root; }
    std::string ScriptsFolder() const { return root + "/Resources/Scripts"; }
    // Writes a script file into the scripts folder; answers its engine path (backslashes).
    std::string WriteScript(const std::string& name, const std::string& text) const;
    // The engine path of a file in the scripts folder.
    std::string ScriptPath(const std::string& name) const;

private:
    std::string root;
};

// Runs `code` in `state` (its globals: a script's thread sees its private globals) with a
// protected call; answers Lua's message, or "" when it ran. The stack is left as found.
std::string RunChunk(lua_State* state, const std::string& code);
// The value of `expression` in `state`, as Lua's tostring writes it ("nil", "true", "2.5"), or
// "error: <message>". The stack is left as found.
std::string Evaluate(lua_State* state, const std::string& expression);
// Runs the chunk `code` and describes all its results, joined by ", ": nil, true, false, numbers
// as %.6g, strings in double quotes, point and vector tables as (x, y), other tables as {...}
// (array part first, then the other keys sorted), engine userdata as <ClassName> (<ClassName:null>
// when it holds null). A failing chunk gives "error: <message>". The stack is left as found.
std::string Results(lua_State* state, const std::string& code);
// A row of a table-driven script test: a chunk and the Results it must give. An expectation
// starting "error:" passes when the chunk fails with a message containing the rest.
struct ResultRow
{
    std::string code;
    std::string expected;
};
void ExpectResults(lua_State* state, const std::vector<ResultRow>& rows);
// Defines the global function `checked(object)` in `state`: a proxy whose methods call the
// object's bindings directly and raise "unbalanced stack" when a binding leaves more or fewer
// values than its result count above the arguments; and `same(a, b)`, true when two userdata
// hold one object (every push makes a new userdata).
void DefineCheckedCalls(lua_State* state);
// Walks every registered script class: a userdata of the class that holds no object is called
// through each of its methods and read through each of its properties. Each must reach its
// object through the host's one dispatch (the same C function for every method, and for every
// record's "__index" and "__newindex", each holding a script method call scope), which answers
// "object no longer exists". Answers the "Class.name: what" entries that do not.
std::vector<std::string> EntriesOutsideTheDispatch(lua_State* state);
// The number of registry entries that hold a value (what a leak of anchors would grow).
int CountRegistryEntries(lua_State* state);

class ScriptHostTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    lua_State* Global() const { return ScriptEngine::GetLuaState(); }
    // Writes the file and makes a script that loads it.
    LuaScript* LoadScript(const std::string& name, const std::string& text);
    std::string RunShared(const std::string& code) { return RunChunk(Global(), code); }
    std::string ResultsShared(const std::string& code) { return Results(Global(), code); }

    ScriptHost* host = nullptr;
};

} // namespace ScriptTesting
