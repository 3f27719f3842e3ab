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
    Object
};

struct CopiedValue
{
    Kind kind = Kind::Nil;
    bool boolean = false;
    void* pointer = nullptr;
    lua_Number number = 0;
    std::string text;
    lua_Number components[4] = {};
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

} // namespace

// Arguments: the request, then the values to read.
int ReadValuesHelper(lua_State* state)
{
    auto* request = static_cast<ReadRequest*>(lua_touserdata(state, 1));
    const int top = lua_gettop(state);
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
            if (IsEngineObject(state, index))
            {
                value.pointer = *static_cast<void**>(lua_touserdata(state, index));
                if (value.pointer)
                    value.kind = Kind::Object;
            }
            break;
        default:
            // Functions and threads are not copied and not counted.
            continue;
        }
        request->values->push_back(std::move(value));
    }
    return 0;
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

// Pushes every value; the results stay on the stack.
int WriteValuesHelper(lua_State* state)
{
    const auto* request = static_cast<const WriteRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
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
        case Kind::Object:
        {
            const int top = lua_gettop(state);
            static_cast<Core::Object*>(value.pointer)->PushToScript(state);
            if (lua_gettop(state) == top)
                lua_pushnil(state);
            lua_settop(state, top + 1);
            break;
        }
        }
    }
    return lua_gettop(state);
}

namespace
{

// Copies the source positions first..last (clipped to the stack) onto the destination.
int CopyRange(lua_State* source, lua_State* destination, int first, int last)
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
        ReadRequest request{&values};
        if (!PushHelper(source, HelperReadValues, &request, count))
            return 0;
        for (int index = first; index <= last; ++index)
            lua_pushvalue(source, index);
        if (lua_pcall(source, count + 1, 0, 0) != 0)
        {
            ReportScriptError("(copied values)", lua_tostring(source, -1));
            lua_settop(source, top);
            return 0;
        }
    }
    if (values.empty())
        return 0;
    const int destinationTop = lua_gettop(destination);
    WriteRequest request{&values};
    if (!PushHelper(destination, HelperWriteValues, &request))
        return 0;
    if (lua_pcall(destination, 1, LUA_MULTRET, 0) != 0)
    {
        ReportScriptError("(copied values)", lua_tostring(destination, -1));
        lua_settop(destination, destinationTop);
        return 0;
    }
    return lua_gettop(destination) - destinationTop;
}

} // namespace

} // namespace ScriptEngine::Detail

namespace ScriptEngine
{

int CopyValues(lua_State* source, lua_State* destination, int a, int b)
{
    if (!source || !destination)
        return 0;
    const int count = lua_gettop(source);
    if (!lua_checkstack(destination, count + 1))
        return 0;
    if (a != 0)
    {
        if (count <= 1)
            return 0;
        return Detail::CopyRange(source, destination, a + 2, count);
    }
    if (b <= 0)
        return 0;
    if (b < count)
        return Detail::CopyRange(source, destination, count - b + 1, count);
    return Detail::CopyRange(source, destination, 1, b);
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
    if (!lua_checkstack(destination, lua_gettop(source) + 1))
        return 0;
    const int copied = Detail::CopyRange(source, destination, first, last);
    if (differ)
        lua_settop(source, 0);
    return copied;
}

} // namespace ScriptEngine
