// Copies of values from one Lua stack to another.

#include "script/Script_Host.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace ScriptEngine::Detail
{
namespace
{

enum class Kind
{
    Nil,
    Boolean,
    LightUserdata,
    Number,
    String,
    Point,
    Vector,
    Color,
    // The same userdata, followed: it reads as gone in every script once what it names goes.
    Shared,
    // A new owned copy of the value the userdata owns.
    OwnedCopy
};

struct CopiedValue
{
    Kind kind = Kind::Nil;
    bool boolean = false;
    void* pointer = nullptr;
    lua_Number number = 0;
    std::string text;
    lua_Number components[4] = {};
    // Shared and OwnedCopy: the userdata's key in the table that keeps it during the copy.
    int slot = 0;
};

struct ValueClass
{
    const char* className;
    const char* constructor;
    Kind kind;
    int count;
    const char* fields[4];
};

const ValueClass ValueClasses[] = {
    {"Point2D", "CreatePoint", Kind::Point, 2, {"X", "Y"}},
    {"Vector2D", "CreateVector", Kind::Vector, 2, {"X", "Y"}},
    {"Color", "CreateColor", Kind::Color, 4, {"R", "G", "B", "A"}},
};

const ValueClass* FindValueClass(Kind kind)
{
    for (const ValueClass& valueClass : ValueClasses)
        if (valueClass.kind == kind)
            return &valueClass;
    return nullptr;
}

struct ReadRequest
{
    std::vector<CopiedValue>* values;
    // Source and destination share one Lua host (their registry): only then can a userdata cross.
    bool sameHost;
};

struct WriteRequest
{
    const std::vector<CopiedValue>* values;
};

// Reads a table's "className" and the fields of an engine value; other tables stay nil.
void ReadTable(lua_State* state, int index, CopiedValue& value)
{
    lua_getfield(state, index, "className");
    const char* className = lua_type(state, -1) == LUA_TSTRING ? lua_tostring(state, -1) : nullptr;
    const ValueClass* found = nullptr;
    for (const ValueClass& valueClass : ValueClasses)
        if (className && std::strcmp(className, valueClass.className) == 0)
            found = &valueClass;
    lua_pop(state, 1);
    if (!found)
        return;
    for (int i = 0; i < found->count; ++i)
    {
        lua_getfield(state, index, found->fields[i]);
        value.components[i] = luaL_checknumber(state, -1);
        lua_pop(state, 1);
    }
    value.kind = found->kind;
}

// The script name of the engine userdata at `index`, or "?".
const char* ClassNameOf(lua_State* state, int index)
{
    const char* name = nullptr;
    luaL_checkstack(state, 3, "no room for a class name");
    if (lua_getmetatable(state, index))
    {
        lua_getfield(state, LUA_REGISTRYINDEX, "Emberhold.EngineMetatables");
        if (lua_istable(state, -1))
        {
            lua_pushvalue(state, -2);
            lua_rawget(state, -2);
            // The registry keeps the string alive.
            name = lua_tostring(state, -1);
            lua_pop(state, 1);
        }
        lua_pop(state, 2);
    }
    return name ? name : "?";
}

// An engine userdata crosses as what it is: a followed handle as itself, an owned value as a new
// copy; anything else (a value the engine lends without following it, an owned value with no copy)
// is refused. Raises the refusal; else keeps the userdata in the table at `keep` (made on first
// use) for the destination.
void ReadUserdata(lua_State* state, int index, int position, bool sameHost, int& keep, CopiedValue& value)
{
    if (!*static_cast<void**>(lua_touserdata(state, index)))
        return; // gone: nil
    if (!sameHost)
        luaL_error(state, "a %s cannot cross to another Lua host (value %d)", ClassNameOf(state, index), position);
    if (IsFollowedHandle(state, index))
        value.kind = Kind::Shared;
    else
        switch (GetOwnedKind(state, index))
        {
        case OwnedKind::Copyable:
            value.kind = Kind::OwnedCopy;
            break;
        case OwnedKind::NotCopyable:
            luaL_error(state, "a %s cannot be copied for another script (value %d)", ClassNameOf(state, index),
                       position);
            break;
        case OwnedKind::NotOwned:
            luaL_error(state, "a %s lent by the engine cannot be passed to another script (value %d)",
                       ClassNameOf(state, index), position);
            break;
        }
    if (keep == 0)
    {
        lua_newtable(state);
        keep = lua_gettop(state);
    }
    value.slot = static_cast<int>(lua_objlen(state, keep)) + 1;
    lua_pushvalue(state, index);
    lua_rawseti(state, keep, value.slot);
}

} // namespace

// Arguments: the request, then the values to read. Result: the table keeping the userdata that
// cross, or nothing.
int ReadValuesHelper(lua_State* state)
{
    auto* request = static_cast<ReadRequest*>(lua_touserdata(state, 1));
    const int top = lua_gettop(state);
    int keep = 0;
    for (int index = 2; index <= top; ++index)
    {
        CopiedValue value;
        switch (lua_type(state, index))
        {
        case LUA_TNIL:
            break;
        case LUA_TBOOLEAN:
            value.kind = Kind::Boolean;
            value.boolean = lua_toboolean(state, index) != 0;
            break;
        case LUA_TLIGHTUSERDATA:
            value.kind = Kind::LightUserdata;
            value.pointer = lua_touserdata(state, index);
            break;
        case LUA_TNUMBER:
            value.kind = Kind::Number;
            value.number = lua_tonumber(state, index);
            break;
        case LUA_TSTRING:
            // Up to the first zero byte.
            value.kind = Kind::String;
            value.text = lua_tostring(state, index);
            break;
        case LUA_TTABLE:
            ReadTable(state, index, value);
            break;
        case LUA_TUSERDATA:
            // Other userdata (a file, say) arrive as nil.
            if (IsEngineObject(state, index))
                ReadUserdata(state, index, index - 1, request->sameHost, keep, value);
            break;
        default:
            // Functions and threads are not copied and not counted.
            continue;
        }
        request->values->push_back(std::move(value));
    }
    return keep != 0 ? 1 : 0;
}

// Makes one engine value through the destination's constructor global; one result.
int MakeValueHelper(lua_State* state)
{
    const auto* value = static_cast<const CopiedValue*>(lua_touserdata(state, 1));
    const ValueClass* valueClass = FindValueClass(value->kind);
    lua_getfield(state, LUA_GLOBALSINDEX, valueClass->constructor);
    lua_call(state, 0, 1);
    if (!lua_istable(state, -1))
        return luaL_error(state, "%s did not make a table", valueClass->constructor);
    for (int i = 0; i < valueClass->count; ++i)
    {
        lua_pushnumber(state, value->components[i]);
        lua_setfield(state, -2, valueClass->fields[i]);
    }
    return 1;
}

// Arguments: the request and the table keeping the userdata that cross (or nil). Pushes every
// value; the results stay on the stack.
int WriteValuesHelper(lua_State* state)
{
    const auto* request = static_cast<const WriteRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 2);
    lua_remove(state, 1);
    const int keep = 1;
    if (!lua_checkstack(state, static_cast<int>(request->values->size()) + 4))
        return luaL_error(state, "no room for %d values", static_cast<int>(request->values->size()));
    for (const CopiedValue& value : *request->values)
    {
        switch (value.kind)
        {
        case Kind::Nil:
            lua_pushnil(state);
            break;
        case Kind::Boolean:
            lua_pushboolean(state, value.boolean);
            break;
        case Kind::LightUserdata:
            lua_pushlightuserdata(state, value.pointer);
            break;
        case Kind::Number:
            lua_pushnumber(state, value.number);
            break;
        case Kind::String:
            lua_pushlstring(state, value.text.data(), value.text.size());
            break;
        case Kind::Point:
        case Kind::Vector:
        case Kind::Color:
        {
            // A missing or failing constructor gives nil in the value's place.
            const int top = lua_gettop(state);
            PushHelper(state, HelperMakeValue, const_cast<CopiedValue*>(&value));
            if (lua_pcall(state, 1, 1, 0) != 0)
            {
                lua_settop(state, top);
                lua_pushnil(state);
            }
            break;
        }
        case Kind::Shared:
            lua_rawgeti(state, keep, value.slot);
            break;
        case Kind::OwnedCopy:
            lua_rawgeti(state, keep, value.slot);
            PushOwnedCopy(state, lua_gettop(state));
            lua_remove(state, -2);
            break;
        }
    }
    return lua_gettop(state) - keep;
}

namespace
{

std::string ErrorText(lua_State* state)
{
    const char* text = lua_tostring(state, -1);
    return text ? text : "the copy failed";
}

// Copies the source positions first..last (clipped to the stack) onto the destination.
int CopyRange(lua_State* source, lua_State* destination, int first, int last, std::string& error)
{
    Host& host = GetHost();
    if (!source || !destination || !host.state)
        return 0;
    const int top = lua_gettop(source);
    if (first < 1)
        first = 1;
    if (last > top)
        last = top;
    if (first > last)
        return 0;
    const int count = last - first + 1;
    std::vector<CopiedValue> values;
    values.reserve(static_cast<std::size_t>(count));
    {
        ReadRequest request{&values,
                            lua_topointer(source, LUA_REGISTRYINDEX) == lua_topointer(destination, LUA_REGISTRYINDEX)};
        if (!PushHelper(source, HelperReadValues, &request, count))
            return 0;
        for (int index = first; index <= last; ++index)
            lua_pushvalue(source, index);
        if (lua_pcall(source, count + 1, 1, 0) != 0)
        {
            error = ErrorText(source);
            lua_settop(source, top);
            return 0;
        }
    }
    // The userdata that cross stay in the table on top of the source until the destination has them.
    const int keep = top + 1;
    if (values.empty())
    {
        lua_settop(source, top);
        return 0;
    }
    const int destinationTop = lua_gettop(destination);
    WriteRequest request{&values};
    if (!PushHelper(destination, HelperWriteValues, &request, 1))
    {
        lua_settop(source, top);
        return 0;
    }
    // Both threads of one host (a table crosses only then), or the same stack.
    lua_pushvalue(source, keep);
    if (source != destination)
    {
        if (lua_istable(source, -1))
            lua_xmove(source, destination, 1);
        else
        {
            lua_pop(source, 1);
            lua_pushnil(destination);
        }
    }
    if (lua_pcall(destination, 2, LUA_MULTRET, 0) != 0)
    {
        error = ErrorText(destination);
        lua_settop(destination, destinationTop);
        lua_remove(source, keep);
        return 0;
    }
    const int copied = lua_gettop(destination) - destinationTop;
    lua_remove(source, keep);
    return copied;
}

} // namespace

} // namespace ScriptEngine::Detail

namespace ScriptEngine
{

int Detail::CopyValuesChecked(lua_State* source, lua_State* destination, int a, int b, std::string& error)
{
    if (!source || !destination)
        return 0;
    const int count = lua_gettop(source);
    if (!lua_checkstack(destination, count + 2))
        return 0;
    if (a != 0)
    {
        if (count <= 1)
            return 0;
        return Detail::CopyRange(source, destination, a + 2, count, error);
    }
    if (b <= 0)
        return 0;
    if (b < count)
        return Detail::CopyRange(source, destination, count - b + 1, count, error);
    return Detail::CopyRange(source, destination, 1, b, error);
}

int CopyValues(lua_State* source, lua_State* destination, int a, int b)
{
    std::string error;
    const int copied = Detail::CopyValuesChecked(source, destination, a, b, error);
    if (!error.empty())
        ReportScriptError("(copied values)", error.c_str());
    return copied;
}

int MoveValues(lua_State* source, lua_State* destination, int first, int last)
{
    if (!source || !destination)
        return 0;
    const bool differ = source != destination;
    if (last == -1)
        last = lua_gettop(source);
    else if (differ)
        last -= 1;
    if (!lua_checkstack(destination, lua_gettop(source) + 2))
        return 0;
    std::string error;
    const int copied = Detail::CopyRange(source, destination, first, last, error);
    if (!error.empty())
        ReportScriptError("(copied values)", error.c_str());
    if (differ)
        lua_settop(source, 0);
    return copied;
}

} // namespace ScriptEngine
