// Input: a sequence of calls of four or more bytes each: the object, the method of its table,
// the argument count (the high bit: the method is called on another object, chosen by the next
// byte) and one byte per argument choosing among fixed values and the objects. Every call runs in
// a protected call; an error is a normal outcome, a crash or a sanitizer report is not.

#include "fuzz/bindings/Script_BindingsFuzzer.h"

#include "script/Script_Bindings.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace BindingsFuzz
{
namespace
{

std::vector<Part>& Parts()
{
    static std::vector<Part> parts;
    return parts;
}

const char* const Constructors = R"(
function CreatePoint() return { X = 0, Y = 0 } end
function CreateVector() return { X = 0, Y = 0 } end
function CreateColor() return { R = 0, G = 0, B = 0, A = 1 } end
function CreateSize() return { Width = 0, Height = 0 } end
)";

// The fixed values; the objects follow them in the argument alphabet.
const char* const Values[] = {
    "nil",
    "true",
    "false",
    "0",
    "1",
    "3",
    "-1",
    "2.5",
    "1e300",
    "-1e300",
    "0/0",
    "'3'",
    "''",
    "'Bo'",
    "'Main'",
    "'All_Players'",
    "{}",
    "{ X = 1, Y = 2 }",
    "{ Width = 3, Height = 4 }",
    "{ R = 1, G = 0.5, B = 0, A = 1 }",
    "{ X = 'a' }",
    "{ Width = {} }",
    "BeckGroup and BeckGroup()",
    "BeckPlayer and BeckPlayer()",
    "BeckBroadcast and BeckBroadcast()",
    "print",
};
constexpr int ValueCount = static_cast<int>(sizeof(Values) / sizeof(Values[0]));
constexpr int MaximumCalls = 96;

// Pushes every fixed value once; calls copy them from their slots.
void PushValues(lua_State* state)
{
    for (const char* value : Values)
    {
        const int top = lua_gettop(state);
        const std::string code = std::string("return ") + value;
        if (luaL_dostring(state, code.c_str()) != 0)
            lua_settop(state, top);
        // Exactly one value per slot (nil when the code failed).
        lua_settop(state, top + 1);
    }
    static int anything = 0;
    lua_pushlightuserdata(state, &anything);
}

} // namespace

bool AddPart(Part part)
{
    Parts().push_back(part);
    return true;
}

} // namespace BindingsFuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace BindingsFuzz;
    std::vector<Target> targets;
    std::vector<std::shared_ptr<void>> holders;
    for (Part part : Parts())
        holders.push_back(part(targets));
    if (targets.empty())
        return 0;

    ScriptEngine::Init();
    lua_State* state = ScriptEngine::GetLuaState();
    if (!state || luaL_dostring(state, Constructors) != 0)
        std::abort();
    const int count = static_cast<int>(targets.size());
    if (!lua_checkstack(state, count + ValueCount + 16))
        std::abort();
    const int first = lua_gettop(state) + 1;
    for (const Target& target : targets)
    {
        const int top = lua_gettop(state);
        target.push(state);
        lua_settop(state, top + 1);
    }
    // The argument alphabet: the objects, then the fixed values and a light userdata.
    PushValues(state);
    const int alphabet = lua_gettop(state) - first + 1;
    const int base = lua_gettop(state);

    std::size_t at = 0;
    for (int call = 0; call < MaximumCalls && at + 3 <= size; ++call)
    {
        const int object = data[at] % count;
        const ScriptClass* scriptClass =
            FindScriptClass(targets[static_cast<std::size_t>(object)].className.c_str());
        const int methods = scriptClass ? CountScriptMethods(*scriptClass) : 0;
        const std::uint8_t method = data[at + 1];
        const std::uint8_t shape = data[at + 2];
        at += 3;
        int self = object;
        if ((shape & 0x80) && at < size)
            self = data[at++] % count;
        const int arguments = shape & 0x7;
        if (methods == 0)
            continue;
        const char* name = scriptClass->methods[method % methods].name;
        lua_pushvalue(state, first + object);
        lua_getfield(state, -1, name);
        lua_remove(state, -2);
        lua_pushvalue(state, first + self);
        for (int i = 0; i < arguments; ++i)
            lua_pushvalue(state, first + (at < size ? data[at++] : 0) % alphabet);
        lua_pcall(state, arguments + 1, LUA_MULTRET, 0);
        if (lua_gettop(state) < base)
            std::abort();
        lua_settop(state, base);
    }
    ScriptEngine::Shutdown();
    return 0;
}
