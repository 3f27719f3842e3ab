/*
 * Starts a script host over a temporary program folder and gives tests helpers that run Lua chunks
 * and turn their results into text that can be compared. ScriptHost makes the folder, points the
 * executable directory at it, starts the engine and defines the value constructors; its destructor
 * undoes these in reverse order. RunChunk, Evaluate and Results each put the stack back to the top
 * they found. Describe renders values recursively, CheckedCall and Same back the checked proxy,
 * and WalkTheDispatch runs inside a protected call to probe every registered class through a
 * userdata that holds no object. ScriptHostTest makes a new host in SetUp and deletes it in
 * TearDown.
 */
#include "script/testing/Script_HostFixture.h"

#include "pal/PAL_Paths.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>
#include <filesystem>
#include <fstream>

namespace ScriptTesting
{

// The className strings and the X/Y and R/G/B/A fields match what the value copier looks for, so
// tables made here cross between scripts as engine values.
const char* const ValueConstructors =
    "function CreatePoint() return { className = 'Point2D', X = 0, Y = 0 } end\n"
    "function CreateVector() return { className = 'Vector2D', X = 0, Y = 0 } end\n"
    "function CreateColor() return { className = 'Color', R = 0, G = 0, B = 0, A = 1 } end\n";

ScriptHost::ScriptHost()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "eh_scripts_XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, which is why it gets the string's own
    // writable buffer; on failure root stays empty.
    if (mkdtemp(pattern.data()))
        root = pattern;
    // The error_code overload keeps a failure to create the folder from throwing out of the
    // constructor.
    std::error_code ignored;
    std::filesystem::create_directories(ScriptsFolder(), ignored);
    // Set before Init, so whatever the engine reads of the executable directory during start-up
    // already sees the temporary folder.
    PAL::SetExecutableDirectoryOverride(root.c_str());
    ScriptEngine::Init();
    // The constructors are defined only when a global state exists, and RunChunk's error text is
    // discarded.
    if (lua_State* state = ScriptEngine::GetLuaState())
        RunChunk(state, ValueConstructors);
}

ScriptHost::~ScriptHost()
{
    // Shutdown comes before the override is cleared and the folder is removed, the reverse of the
    // constructor's order.
    ScriptEngine::Shutdown();
    PAL::SetExecutableDirectoryOverride(nullptr);
    std::error_code ignored;
    if (!root.empty())
        std::filesystem::remove_all(root, ignored);
}

std::string ScriptHost::WriteScript(const std::string& name, const std::string& text) const
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the path is returned; write errors are not reported.
    std::ofstream(ScriptsFolder() + "/" + name, std::ios::binary) << text;
    return ScriptPath(name);
}

std::string ScriptHost::ScriptPath(const std::string& name) const
{
    // Backslashes, unlike ScriptsFolder: root "/tmp/eh_scripts_ab12cd" and "a.lua" give
    // "/tmp/eh_scripts_ab12cd\Resources\Scripts\a.lua".
    return root + "\\Resources\\Scripts\\" + name;
}

std::string RunChunk(lua_State* state, const std::string& code)
{
    const int top = lua_gettop(state);
    std::string error;
    // The "=" prefix makes Lua use "test" as the chunk name as it stands in messages. A load error
    // and a runtime error both leave their message on top.
    if (luaL_loadbuffer(state, code.data(), code.size(), "=test") != 0 || lua_pcall(state, 0, 0, 0) != 0)
    {
        const char* message = lua_tostring(state, -1);
        error = message ? message : "(no message)";
    }
    // Drops the message, or nothing when the chunk ran.
    lua_settop(state, top);
    return error;
}

std::string Evaluate(lua_State* state, const std::string& expression)
{
    const int top = lua_gettop(state);
    // Wrapping the expression in tostring turns any value into a string: "1+1" becomes "return
    // tostring(1+1)" and gives "2". A malformed expression fails at load.
    const std::string code = "return tostring(" + expression + ")";
    std::string result;
    if (luaL_loadbuffer(state, code.data(), code.size(), "=test") != 0 || lua_pcall(state, 0, 1, 0) != 0)
        result = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "");
    else
        result = lua_tostring(state, -1) ? lua_tostring(state, -1) : "?";
    lua_settop(state, top);
    return result;
}

namespace
{

// The engine's script name of the userdata at `index`, or "".
std::string EngineClassName(lua_State* state, int index)
{
    std::string name;
    // Without a metatable nothing was pushed, so there is nothing to pop.
    if (!lua_getmetatable(state, index))
        return name;
    // Maps each engine metatable to its class name. The stack then holds the metatable and this
    // field, and both are popped below whatever the field holds.
    lua_getfield(state, LUA_REGISTRYINDEX, "Emberhold.EngineMetatables");
    if (lua_istable(state, -1))
    {
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING)
            name = lua_tostring(state, -1);
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return name;
}

std::string Number(lua_Number value)
{
    char text[64];
    // With %.6g, 2 prints as "2", 0.1 as "0.1" and 1234567 as "1.23457e+06".
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
}

std::string Describe(lua_State* state, int index, int depth)
{
    // Made absolute because the code below pushes values: with top 5, index -1 becomes 5.
    index = index < 0 ? lua_gettop(state) + index + 1 : index;
    lua_checkstack(state, 6);
    switch (lua_type(state, index))
    {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(state, index) ? "true" : "false";
    case LUA_TNUMBER:
        return Number(lua_tonumber(state, index));
    case LUA_TSTRING:
        return std::string("\"") + lua_tostring(state, index) + "\"";
    case LUA_TUSERDATA:
    {
        const std::string name = EngineClassName(state, index);
        // Only a userdata of pointer size whose metatable has a registered name is shown as an
        // engine object.
        if (name.empty() || lua_objlen(state, index) != sizeof(void*))
            return "userdata";
        const bool null = *static_cast<void**>(lua_touserdata(state, index)) == nullptr;
        return "<" + name + (null ? ":null>" : ">");
    }
    case LUA_TTABLE:
    {
        // Tables nested deeper than depth 3, cycles included, print as "{...}".
        if (depth > 3)
            return "{...}";
        // Any table with numeric X and Y, a Vector2D as well as a Point2D, prints as a pair.
        // Colors have no X/Y and take the general path.
        lua_getfield(state, index, "X");
        lua_getfield(state, index, "Y");
        const bool point = lua_type(state, -2) == LUA_TNUMBER && lua_type(state, -1) == LUA_TNUMBER;
        std::string text;
        if (point)
            text = "(" + Number(lua_tonumber(state, -2)) + ", " + Number(lua_tonumber(state, -1)) + ")";
        lua_pop(state, 2);
        if (point)
            return text;
        std::vector<std::string> parts;
        const int length = static_cast<int>(lua_objlen(state, index));
        for (int i = 1; i <= length; ++i)
        {
            lua_rawgeti(state, index, i);
            parts.push_back(Describe(state, -1, depth + 1));
            lua_pop(state, 1);
        }
        std::vector<std::string> named;
        lua_pushnil(state);
        while (lua_next(state, index) != 0)
        {
            // Integer keys 1..length were already described in order above; skipping them here
            // keeps them from being listed twice.
            const bool arrayKey = lua_type(state, -2) == LUA_TNUMBER && lua_tonumber(state, -2) >= 1 &&
                                  lua_tonumber(state, -2) <= length &&
                                  lua_tonumber(state, -2) == static_cast<int>(lua_tonumber(state, -2));
            if (!arrayKey)
            {
                // A copy of the key is converted, because lua_tostring on a number key would
                // change it in place and break lua_next.
                lua_pushvalue(state, -2);
                const std::string key = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1)
                                                                          : "[" + Describe(state, -1, depth + 1) + "]";
                lua_pop(state, 1);
                named.push_back(key + "=" + Describe(state, -1, depth + 1));
            }
            lua_pop(state, 1);
        }
        // lua_next visits keys in no fixed order; sorting keeps the output stable.
        std::sort(named.begin(), named.end());
        parts.insert(parts.end(), named.begin(), named.end());
        for (std::size_t i = 0; i < parts.size(); ++i)
            text += (i ? ", " : "") + parts[i];
        return "{" + text + "}";
    }
    default:
        return luaL_typename(state, index);
    }
}

// checkedcall(object, name, ...): the binding `name` of the object's class, called directly.
int CheckedCall(lua_State* state)
{
    const std::string className = EngineClassName(state, 1);
    const ScriptClass* scriptClass = FindScriptClass(className.c_str());
    const char* name = luaL_checkstring(state, 2);
    const ScriptMethod* found = nullptr;
    // A null class leaves the loop empty. With duplicate names, the last match wins.
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        if (std::strcmp(method->name, name) == 0)
            found = method;
    if (!found)
        return luaL_error(state, "%s has no method %s", className.c_str(), name);
    // The scope lasts until this function returns, covering the binding call as the dispatch
    // would.
    const ScriptMethodCallScope call;
    void* object = LuaCheckObject(state, 1, className.c_str());
    // Removing the object and the name leaves only the extra arguments, so base is their count.
    lua_remove(state, 1);
    lua_remove(state, 1);
    const int base = lua_gettop(state);
    const int results = found->function(object, state);
    // The binding must have pushed exactly the count it returns: with base 2, pushing one value
    // and returning 1 gives top 3 and passes.
    if (results < 0 || lua_gettop(state) != base + results)
        return luaL_error(state, "unbalanced stack: %s left %d values, answered %d", name, lua_gettop(state) - base,
                          results);
    return results;
}

// same(a, b): both engine userdata holding one object (each push makes a new userdata).
int Same(lua_State* state)
{
    // A non-userdata, or one of another size, counts as holding null.
    const auto held = [state](int index) -> void* {
        return lua_type(state, index) == LUA_TUSERDATA && lua_objlen(state, index) == sizeof(void*)
                   ? *static_cast<void**>(lua_touserdata(state, index))
                   : nullptr;
    };
    // held(1) must be non-null, so two null holders or two nils compare false.
    lua_pushboolean(state, held(1) && held(1) == held(2));
    return 1;
}

// Each field lookup makes a closure that ignores self, so checked(o):Name(x) calls checkedcall(o,
// "Name", x).
const char* const CheckedProxy =
    "function checked(object)\n"
    "  return setmetatable({}, { __index = function(_, name)\n"
    "    return function(self, ...) return checkedcall(object, name, ...) end\n"
    "  end })\n"
    "end\n";

} // namespace

std::string Results(lua_State* state, const std::string& code)
{
    const int top = lua_gettop(state);
    std::string result;
    if (luaL_loadbuffer(state, code.data(), code.size(), "=test") != 0 || lua_pcall(state, 0, LUA_MULTRET, 0) != 0)
        result = std::string("error: ") + (lua_tostring(state, -1) ? lua_tostring(state, -1) : "");
    else
        for (int i = top + 1; i <= lua_gettop(state); ++i)
            result += (i > top + 1 ? ", " : "") + Describe(state, i, 0);
    lua_settop(state, top);
    return result;
}

void ExpectResults(lua_State* state, const std::vector<ResultRow>& rows)
{
    for (const ResultRow& row : rows)
    {
        const std::string got = Results(state, row.code);
        const std::string& expected = row.expected;
        if (expected.rfind("error:", 0) == 0)
        {
            EXPECT_EQ(got.rfind("error:", 0), 0u) << row.code << " -> " << got;
            EXPECT_NE(got.find(expected.substr(6)), std::string::npos) << row.code << " -> " << got;
        }
        else
            EXPECT_EQ(got, expected) << row.code;
    }
}

void DefineCheckedCalls(lua_State* state)
{
    lua_register(state, "checkedcall", &CheckedCall);
    lua_register(state, "same", &Same);
    RunChunk(state, CheckedProxy);
}

namespace
{

struct DispatchWalk
{
    std::vector<std::string> outside;
    lua_CFunction method = nullptr;
    lua_CFunction index = nullptr;
    lua_CFunction newIndex = nullptr;
};

// True when `found` is the C function every entry of its kind shares (the first one seen).
bool SameDispatch(lua_CFunction& shared, lua_CFunction found)
{
    // The first entry seen sets the shared function. A null function never matches, and it leaves
    // the slot unset for the next entry.
    if (!shared)
        shared = found;
    return found && found == shared;
}

// Calls the function below the `arguments` values on top; true when it failed as a call on a
// gone object does. Pops all of it.
bool CallsAsGone(lua_State* state, int arguments)
{
    // With zero results the stack afterwards holds either nothing or the message.
    const bool failed = lua_pcall(state, arguments, 0, 0) != 0;
    const char* message = failed ? lua_tostring(state, -1) : nullptr;
    const bool gone = message && std::strstr(message, ObjectGoneMessage);
    lua_settop(state, lua_gettop(state) - (failed ? 1 : 0));
    return gone;
}

int WalkTheDispatch(lua_State* state)
{
    auto& walk = *static_cast<DispatchWalk*>(lua_touserdata(state, 1));
    // Clears the light userdata argument, so the class's userdata lands at index 1 and its
    // metatable at 2.
    lua_settop(state, 0);
    for (const ScriptClass* scriptClass : GetScriptClasses())
    {
        const std::string name = scriptClass->name;
        lua_settop(state, 0);
        luaL_checkstack(state, 8, "walk");
        if (Core::PushUnfollowedPointerToScript(state, nullptr, scriptClass->name) == 0 ||
            lua_type(state, 1) != LUA_TUSERDATA || !lua_getmetatable(state, 1))
        {
            walk.outside.push_back(name + ": no metatable");
            continue;
        }
        for (const ScriptMethod* method = scriptClass->methods; method && method->name; ++method)
        {
            const std::string entry = name + "." + method->name;
            // The lookup goes through the userdata's metamethods, so it finds what a script's
            // obj:name would call.
            lua_getfield(state, 1, method->name);
            if (!SameDispatch(walk.method, lua_tocfunction(state, -1)))
                walk.outside.push_back(entry + ": another function");
            lua_pushvalue(state, 1);
            // CallsAsGone pops the function and its argument, leaving indexes 1 and 2 as they
            // were.
            if (!CallsAsGone(state, 1))
                walk.outside.push_back(entry + ": reached no gone object");
        }
        if (!scriptClass->properties)
            continue;
        // __index lands at 3 and __newindex at 4, copied for each property call below.
        lua_getfield(state, 2, "__index");
        lua_getfield(state, 2, "__newindex");
        if (!SameDispatch(walk.index, lua_tocfunction(state, 3)))
            walk.outside.push_back(name + ".__index: another function");
        if (!SameDispatch(walk.newIndex, lua_tocfunction(state, 4)))
            walk.outside.push_back(name + ".__newindex: another function");
        // The property list ends at an entry with a null name.
        for (const ScriptProperty* property = scriptClass->properties; property->name; ++property)
        {
            const std::string entry = name + "." + property->name;
            if (property->getter)
            {
                lua_pushvalue(state, 3);
                lua_pushvalue(state, 1);
                lua_pushstring(state, property->name);
                if (!CallsAsGone(state, 2))
                    walk.outside.push_back(entry + ": read reached no gone object");
            }
            if (property->setter)
            {
                lua_pushvalue(state, 4);
                lua_pushvalue(state, 1);
                lua_pushstring(state, property->name);
                // A number 0 stands as the written value.
                lua_pushnumber(state, 0);
                if (!CallsAsGone(state, 3))
                    walk.outside.push_back(entry + ": write reached no gone object");
            }
        }
    }
    lua_settop(state, 0);
    return 0;
}

} // namespace

std::vector<std::string> EntriesOutsideTheDispatch(lua_State* state)
{
    DispatchWalk walk;
    // A protected call keeps Lua errors raised during the walk, such as luaL_checkstack's, from
    // escaping; entries gathered before the failure are kept.
    if (lua_cpcall(state, &WalkTheDispatch, &walk) != 0)
    {
        walk.outside.push_back(std::string("walk failed: ") + lua_tostring(state, -1));
        lua_pop(state, 1);
    }
    if (GetScriptClasses().empty())
        walk.outside.push_back("no class registered");
    return walk.outside;
}

int CountRegistryEntries(lua_State* state)
{
    int count = 0;
    lua_pushnil(state);
    // Counts entries whose value is not a number, so slots freed by released references are not
    // counted.
    while (lua_next(state, LUA_REGISTRYINDEX) != 0)
    {
        // Released references leave numbers (the free list) behind.
        if (lua_type(state, -1) != LUA_TNUMBER)
            ++count;
        lua_pop(state, 1);
    }
    return count;
}

void ScriptHostTest::SetUp()
{
    host = new ScriptHost();
    // ASSERT here stops the test before its body runs when the host has no global state.
    ASSERT_NE(Global(), nullptr);
}

void ScriptHostTest::TearDown()
{
    // Deleting the host shuts the engine down and removes the temporary folder.
    delete host;
    host = nullptr;
}

LuaScript* ScriptHostTest::LoadScript(const std::string& name, const std::string& text)
{
    // The file is written even when CreateScript then returns null. LoadFile's outcome is not
    // checked here.
    const std::string path = host->WriteScript(name, text);
    LuaScript* script = ScriptEngine::CreateScript();
    if (script)
        script->LoadFile(path.c_str());
    return script;
}

} // namespace ScriptTesting
