/*
 * Connects engine C++ classes to Lua. Registered ScriptClass descriptions live in a name-keyed
 * registry. BuildClassMetatable turns a class into a metatable whose method closures end in
 * DispatchMethod and whose __index and __newindex can route to property getters and setters at
 * byte offsets in the object. Engine userdata hold one pointer, which reads null once the object
 * is gone, and the checkers find a userdata's class through the script name its metatable is
 * registered under. Number, point and colour conversions, calls into another script's state and
 * the host's count on objects scripts make sit on top of this. The four never-freed containers and
 * the host's lua_State are the shared state, and every method call passes through
 * ScriptMethodCallScope.
 */
#include "script/Script_Bindings.h"

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "script/Script_Host.h"
#include "script/Script_LuaScript.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

using ScriptEngine::Detail::GetHost;

// The lists below are never destroyed: a host shut down from an exit handler still reaches them
// after the function-local statics made since the handler was registered are gone.
std::map<std::string, const ScriptClass*, std::less<>>& Classes()
{
    // The transparent std::less<> lets lookups take a string_view or const char* without building
    // a std::string.
    static auto* classes = new std::map<std::string, const ScriptClass*, std::less<>>();
    return *classes;
}

std::set<std::string, std::less<>>& ObjectClasses()
{
    // Seeded with "Object", so any class that answers to "Object" counts as an object class
    // without being declared.
    static auto* names = new std::set<std::string, std::less<>>{"Object"};
    return *names;
}

// Objects on which the host holds one reference on behalf of scripts.
std::unordered_set<const Core::Object*>& ScriptMade()
{
    static auto* objects = new std::unordered_set<const Core::Object*>();
    return *objects;
}

// Uncounted values scripts made, each with the function that destroys it.
std::unordered_map<const void*, void (*)(void*)>& ScriptMadeValues()
{
    static auto* values = new std::unordered_map<const void*, void (*)(void*)>();
    return *values;
}

// A class without a constructor gets no global; otherwise the constructor becomes a global named
// after the class, overwriting any global of that name.
void DefineConstructor(lua_State* state, const ScriptClass& scriptClass)
{
    if (!scriptClass.constructor)
        return;
    lua_pushcfunction(state, scriptClass.constructor);
    lua_setfield(state, LUA_GLOBALSINDEX, scriptClass.name);
}

int DefineConstructorsBody(lua_State* state)
{
    // Walks the map, so constructors are defined in name order.
    for (const auto& entry : Classes())
        DefineConstructor(state, *entry.second);
    return 0;
}

// The metatable's method closures: upvalues are the entry, the class and the class's metatable.
int DispatchMethod(lua_State* state)
{
    const auto* method = static_cast<const ScriptMethod*>(lua_touserdata(state, lua_upvalueindex(1)));
    const auto* scriptClass = static_cast<const ScriptClass*>(lua_touserdata(state, lua_upvalueindex(2)));
    // Clears what other threads left before the userdata is read.
    const ScriptMethodCallScope call;
    void* object = nullptr;
    // The usual case first: the object's own class.
    if (lua_type(state, 1) == LUA_TUSERDATA && lua_getmetatable(state, 1))
    {
        // The identity check against the class's own metatable avoids the registry lookup; a
        // userdata of another class that answers to this one has a different metatable and takes
        // the slower path below.
        const bool own = lua_rawequal(state, -1, lua_upvalueindex(3)) != 0;
        lua_pop(state, 1);
        // A null pointer leaves object null here, so a gone object also falls through to
        // LuaCheckObject.
        if (own && lua_objlen(state, 1) == sizeof(void*))
            object = *static_cast<void**>(lua_touserdata(state, 1));
    }
    if (!object)
        object = LuaCheckObject(state, 1, scriptClass->name);
    // Removing self means the method function sees its first argument at index 1.
    lua_remove(state, 1);
    return method->function(object, state);
}

const ScriptProperty* FindProperty(const ScriptClass& scriptClass, const char* key)
{
    if (!scriptClass.properties || !key)
        return nullptr;
    // The property array ends at an entry with a null name; the scan is linear and the first match
    // wins.
    for (const ScriptProperty* property = scriptClass.properties; property->name; ++property)
        if (std::strcmp(property->name, key) == 0)
            return property;
    return nullptr;
}

// "__index" of records: methods first, then properties. Upvalues: the methods table, the class.
int PropertyIndex(lua_State* state)
{
    lua_pushvalue(state, 2);
    // The raw lookup in the methods table comes first, so a method shadows a property of the same
    // name.
    lua_rawget(state, lua_upvalueindex(1));
    if (!lua_isnil(state, -1))
        return 1;
    lua_pop(state, 1);
    const auto* scriptClass = static_cast<const ScriptClass*>(lua_touserdata(state, lua_upvalueindex(2)));
    const ScriptProperty* property =
        lua_type(state, 2) == LUA_TSTRING ? FindProperty(*scriptClass, lua_tostring(state, 2)) : nullptr;
    // Returning no results gives nil to Lua for unknown keys, non-string keys and properties
    // without a getter.
    if (!property || !property->getter)
        return 0;
    const ScriptMethodCallScope call;
    auto* object = static_cast<char*>(LuaCheckObject(state, 1, scriptClass->name));
    // The getter receives the field's address: the object pointer plus the property's byte offset.
    return property->getter(state, object + property->offset);
}

// "__newindex" of records (object, key, value). Upvalue: the class.
int PropertyNewIndex(lua_State* state)
{
    const auto* scriptClass = static_cast<const ScriptClass*>(lua_touserdata(state, lua_upvalueindex(1)));
    const ScriptProperty* property =
        lua_type(state, 2) == LUA_TSTRING ? FindProperty(*scriptClass, lua_tostring(state, 2)) : nullptr;
    if (!property || !property->setter)
        return luaL_error(state, "%s has no property %s", scriptClass->name, lua_tostring(state, 2));
    const ScriptMethodCallScope call;
    auto* object = static_cast<char*>(LuaCheckObject(state, 1, scriptClass->name));
    // Trims the stack to (object, key, value) so every setter finds the new value at index 3.
    lua_settop(state, 3);
    property->setter(state, object + property->offset);
    return 0;
}

std::string_view MetatableName(lua_State* state, int index)
{
    // The engine marks every metatable it makes with its script name.
    std::string_view name;
    // Returns an empty view when the value has no metatable or its metatable has no entry in the
    // registry table; the stack is left as it was.
    if (!lua_getmetatable(state, index))
        return name;
    lua_getfield(state, LUA_REGISTRYINDEX, "Emberhold.EngineMetatables");
    if (lua_istable(state, -1))
    {
        // The registry table is keyed by the metatable itself.
        lua_pushvalue(state, -2);
        lua_rawget(state, -2);
        if (lua_type(state, -1) == LUA_TSTRING)
            name = lua_tostring(state, -1); // the registry keeps the string alive
        lua_pop(state, 1);
    }
    lua_pop(state, 2);
    return name;
}

struct NamedCall
{
    // Passed to the helper as a light userdata pointer; arguments is filled in after the helper
    // has been pushed.
    const char* name;
    int arguments;
    int results;
};

struct PushRequest
{
    Core::Object* object;
};

} // namespace

namespace ScriptEngine::Detail
{

// Expects the new metatable on top of the stack and does nothing for an unregistered name. Each
// method becomes a closure over (entry, class, metatable). With properties, __index is a
// PropertyIndex closure over the methods table and __newindex is set as well; without them,
// __index is the methods table itself. Either way the stack ends as it was found.
void BuildClassMetatable(lua_State* state, const char* name)
{
    // The new metatable is on top.
    const ScriptClass* scriptClass = FindScriptClass(name);
    if (!scriptClass)
        return;
    const int metatable = lua_gettop(state);
    // Room for the methods table plus one closure's three upvalues and the closure itself.
    luaL_checkstack(state, 8, "no room for a class's methods");
    lua_newtable(state);
    const int methods = lua_gettop(state);
    for (const ScriptMethod* method = scriptClass->methods; method && method->name; ++method)
    {
        lua_pushlightuserdata(state, const_cast<ScriptMethod*>(method));
        lua_pushlightuserdata(state, const_cast<ScriptClass*>(scriptClass));
        lua_pushvalue(state, metatable);
        lua_pushcclosure(state, &DispatchMethod, 3);
        lua_setfield(state, methods, method->name);
    }
    if (scriptClass->properties)
    {
        lua_pushvalue(state, methods);
        lua_pushlightuserdata(state, const_cast<ScriptClass*>(scriptClass));
        lua_pushcclosure(state, &PropertyIndex, 2);
        lua_setfield(state, metatable, "__index");
        lua_pushlightuserdata(state, const_cast<ScriptClass*>(scriptClass));
        lua_pushcclosure(state, &PropertyNewIndex, 1);
        lua_setfield(state, metatable, "__newindex");
        // Pops the methods table, leaving the metatable on top.
        lua_settop(state, metatable);
        return;
    }
    // lua_setfield pops the methods table into __index, leaving the metatable on top.
    lua_setfield(state, metatable, "__index");
}

void DefineConstructors(lua_State* state)
{
    DefineConstructorsBody(state);
}

// Runs under the caller's protected call with the NamedCall pointer at index 1 and the arguments
// after it. The named global is inserted before the arguments, and a global that is not callable
// raises inside that protected call.
int CallNamedHelper(lua_State* state)
{
    const auto* call = static_cast<const NamedCall*>(lua_touserdata(state, 1));
    lua_getfield(state, LUA_GLOBALSINDEX, call->name);
    lua_insert(state, 2);
    lua_call(state, call->arguments, call->results);
    return call->results;
}

// Replaces the whole stack with the pushed object, so the protected call that runs it yields
// exactly one value; errors during the push are caught there.
int PushObjectHelper(lua_State* state)
{
    auto* request = static_cast<PushRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    LuaPushObject(state, request->object);
    return 1;
}

} // namespace ScriptEngine::Detail

// Every method call passes here: with nothing waiting, a look at pendingWork and the count.
ScriptMethodCallScope::ScriptMethodCallScope()
{
    using namespace ScriptEngine::Detail;
    // Without pending work a call costs one atomic load and one increment.
    if (pendingWork.load(std::memory_order_acquire) != 0) [[unlikely]]
        StartMethodCallWithWork();
    ++methodCalls;
}

ScriptMethodCallScope::~ScriptMethodCallScope()
{
    using namespace ScriptEngine::Detail;
    // Only the outermost scope ending with work pending takes the slow path; nested scopes just
    // decrement.
    if (--methodCalls == 0 && pendingWork.load(std::memory_order_acquire) != 0) [[unlikely]]
        EndMethodCallsWithWork();
}

// The first registration of a name wins; null entries, nameless entries and later entries with a
// taken name are skipped. When the host already has a state, the constructor global is registered
// at once; otherwise DefineConstructors adds it later.
void RegisterScriptClasses(std::initializer_list<const ScriptClass*> classes)
{
    lua_State* state = GetHost().state;
    for (const ScriptClass* scriptClass : classes)
    {
        if (!scriptClass || !scriptClass->name || Classes().count(scriptClass->name))
            continue;
        Classes().emplace(scriptClass->name, scriptClass);
        if (state && scriptClass->constructor && lua_checkstack(state, 2))
        {
            lua_register(state, scriptClass->name, scriptClass->constructor);
        }
    }
}

const ScriptClass* FindScriptClass(const char* name)
{
    if (!name)
        return nullptr;
    // The transparent comparator finds the key by string_view without a copy.
    auto found = Classes().find(std::string_view(name));
    return found == Classes().end() ? nullptr : found->second;
}

std::vector<const char*> GetScriptClassNames()
{
    // The names come out sorted, because Classes is a std::map.
    std::vector<const char*> names;
    names.reserve(Classes().size());
    for (const auto& entry : Classes())
        names.push_back(entry.second->name);
    return names;
}

std::vector<const ScriptClass*> GetScriptClasses()
{
    std::vector<const ScriptClass*> classes;
    classes.reserve(Classes().size());
    for (const auto& entry : Classes())
        classes.push_back(entry.second);
    return classes;
}

int CountScriptMethods(const ScriptClass& scriptClass)
{
    int count = 0;
    // A null methods array counts as 0; otherwise counting stops at the entry with a null name.
    for (const ScriptMethod* method = scriptClass.methods; method && method->name; ++method)
        ++count;
    return count;
}

// True for an exact match or for any name in the class's null-terminated alsoAnswersTo list. Only
// one level is followed: if B lists A and A lists Object, B answers to B and A but not to Object.
bool ScriptClassAnswersTo(const char* name, const char* expected)
{
    if (!name || !expected)
        return false;
    if (std::strcmp(name, expected) == 0)
        return true;
    const ScriptClass* scriptClass = FindScriptClass(name);
    if (!scriptClass || !scriptClass->alsoAnswersTo)
        return false;
    for (const char* const* other = scriptClass->alsoAnswersTo; *other; ++other)
        if (std::strcmp(*other, expected) == 0)
            return true;
    return false;
}

void* LuaCheckObject(lua_State* state, int index, const char* className)
{
    ScriptEngine::Detail::ForgetPendingHandles();
    void* object = nullptr;
    bool gone = false;
    if (lua_type(state, index) == LUA_TUSERDATA && lua_objlen(state, index) == sizeof(void*))
    {
        // The name is copied into a std::string before ScriptClassAnswersTo runs.
        const std::string name(MetatableName(state, index));
        if (!name.empty() && ScriptClassAnswersTo(name.c_str(), className))
        {
            object = *static_cast<void**>(lua_touserdata(state, index));
            // A userdata of a matching class whose pointer is null is an object that is gone.
            gone = !object;
        }
    }
    if (gone)
        luaL_argerror(state, index, ObjectGoneMessage);
    if (!object)
    {
        // The message tells engine userdata of another class apart from plain Lua values; for a
        // number argument it reads "<className> expected, got number".
        const char* given = lua_type(state, index) == LUA_TUSERDATA && !MetatableName(state, index).empty()
                                ? "an object of another class, or none"
                                : luaL_typename(state, index);
        luaL_argerror(state, index, lua_pushfstring(state, "%s expected, got %s", className, given));
    }
    return object;
}

// Unlike LuaCheckObject, this never raises, and a gone object gives false.
bool LuaIsObject(lua_State* state, int index, const char* className)
{
    ScriptEngine::Detail::ForgetPendingHandles();
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(void*) ||
        !*static_cast<void**>(lua_touserdata(state, index)))
        return false;
    const std::string name(MetatableName(state, index));
    return !name.empty() && ScriptClassAnswersTo(name.c_str(), className);
}

int LuaPushObject(lua_State* state, Core::Object* object)
{
    return LuaPushAny(state, object);
}

// Always leaves exactly one new value: nil if object is null or push adds nothing, and only the
// first value if push adds several (from top 3, two pushed values are trimmed back to index 4).
int LuaPushThrough(lua_State* state, void* object, void (*push)(lua_State* state, void* object))
{
    const int top = lua_gettop(state);
    if (object)
        push(state, object);
    if (lua_gettop(state) == top)
        lua_pushnil(state);
    lua_settop(state, top + 1);
    return 1;
}

// Accepts any engine userdata whatever its class; a gone object returns nullptr, the same as a
// non-object.
void* LuaToAnyObject(lua_State* state, int index)
{
    ScriptEngine::Detail::ForgetPendingHandles();
    if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(void*) ||
        MetatableName(state, index).empty())
        return nullptr;
    return *static_cast<void**>(lua_touserdata(state, index));
}

void DeclareScriptObjectClasses(std::initializer_list<const char*> names)
{
    // Null names are skipped, and duplicates collapse in the set.
    for (const char* name : names)
        if (name)
            ObjectClasses().insert(name);
}

bool IsScriptObjectClass(const char* name)
{
    if (!name)
        return false;
    // A name is an object class if it answers to any declared name, directly or through its
    // alsoAnswersTo list.
    for (const std::string& declared : ObjectClasses())
        if (ScriptClassAnswersTo(name, declared.c_str()))
            return true;
    return false;
}

// Accepts only userdata of classes that count as object classes, so other engine userdata are
// rejected with "engine object expected", and a gone object raises ObjectGoneMessage.
Core::Object* LuaToCoreObject(lua_State* state, int index)
{
    ScriptEngine::Detail::ForgetPendingHandles();
    void* object = nullptr;
    if (lua_type(state, index) == LUA_TUSERDATA && lua_objlen(state, index) == sizeof(void*))
    {
        const std::string name(MetatableName(state, index));
        if (!name.empty() && IsScriptObjectClass(name.c_str()))
        {
            object = *static_cast<void**>(lua_touserdata(state, index));
            if (!object)
                luaL_argerror(state, index, ObjectGoneMessage);
        }
    }
    if (!object)
        luaL_argerror(state, index, "engine object expected");
    return static_cast<Core::Object*>(object);
}

std::int64_t LuaNumberToInt64(double value)
{
    // NaN gives 0; out-of-range values saturate: 1e19 gives the int64 maximum and -1e19 the
    // minimum.
    if (std::isnan(value))
        return 0;
    // 2^63 is the first value beyond the range; every double below it converts exactly.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    // Truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    return static_cast<std::int64_t>(value);
}

std::int32_t LuaNumberToInt32(double value)
{
    // Keeps the low 32 bits of the 64-bit result: 4294967297 gives 1 and 2147483648 gives
    // -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(LuaNumberToInt64(value))));
}

std::uint8_t LuaNumberToByte(double value)
{
    // Keeps the low 8 bits: 257 gives 1, and -1 gives 255.
    return static_cast<std::uint8_t>(static_cast<std::uint64_t>(LuaNumberToInt64(value)) & 0xffu);
}

int LuaPropertyGetFloat(lua_State* state, void* field)
{
    lua_pushnumber(state, *static_cast<float*>(field));
    return 1;
}

int LuaPropertySetFloat(lua_State* state, void* field)
{
    *static_cast<float*>(field) = static_cast<float>(luaL_checknumber(state, 3));
    return 0;
}

int LuaPropertyGetByte(lua_State* state, void* field)
{
    lua_pushnumber(state, *static_cast<std::uint8_t*>(field));
    return 1;
}

int LuaPropertySetByte(lua_State* state, void* field)
{
    *static_cast<std::uint8_t*>(field) = LuaNumberToByte(luaL_checknumber(state, 3));
    return 0;
}

int LuaPropertyGetString(lua_State* state, void* field)
{
    const auto* text = static_cast<const Core::String*>(field);
    // The explicit length keeps embedded zero bytes.
    lua_pushlstring(state, text->data(), text->size());
    return 1;
}

int LuaPropertySetString(lua_State* state, void* field)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, 3, &length);
    *static_cast<Core::String*>(field) = Core::String(text, length);
    return 0;
}

int LuaPropertyGetBool(lua_State* state, void* field)
{
    lua_pushboolean(state, *static_cast<bool*>(field));
    return 1;
}

int LuaPropertySetBool(lua_State* state, void* field)
{
    *static_cast<bool*>(field) = lua_toboolean(state, 3) != 0;
    return 0;
}

int LuaPropertyGetInt(lua_State* state, void* field)
{
    lua_pushinteger(state, *static_cast<std::int32_t*>(field));
    return 1;
}

int LuaPropertySetInt(lua_State* state, void* field)
{
    *static_cast<std::int32_t*>(field) = LuaNumberToInt32(luaL_checknumber(state, 3));
    return 0;
}

int LuaPropertyGetObject(lua_State* state, void* field)
{
    return LuaPushObject(state, *static_cast<Core::Object**>(field));
}

int LuaPropertySetObject(lua_State* state, void* field)
{
    // nil clears the field; anything else must be a counted engine object (a record or a value
    // the engine lends is not one).
    if (lua_isnil(state, 3))
    {
        *static_cast<Core::Object**>(field) = nullptr;
        return 0;
    }
    *static_cast<Core::Object**>(field) = LuaToCoreObject(state, 3);
    return 0;
}

int LuaToInteger(lua_State* state)
{
    lua_pushnumber(state, static_cast<lua_Number>(LuaNumberToInt64(luaL_checknumber(state, 1))));
    return 1;
}

namespace
{

// A missing or non-numeric field raises a Lua error; on success the field's value is popped again.
float ReadNumberField(lua_State* state, int position, const char* field)
{
    lua_getfield(state, position, field);
    const float value = static_cast<float>(luaL_checknumber(state, -1));
    lua_pop(state, 1);
    return value;
}

// Calls the named global with no arguments in protected mode to get a fresh table and sets the
// given numeric fields on it. Failure becomes a Lua error in this state. The table stays on the
// stack, and its absolute index is returned.
int PushValueTable(lua_State* state, const char* constructor, const char* const* fields, const float* values, int count)
{
    luaL_checkstack(state, 3, "no room for a value");
    lua_getfield(state, LUA_GLOBALSINDEX, constructor);
    if (lua_pcall(state, 0, 1, 0) != 0)
        return luaL_error(state, "%s failed: %s", constructor, lua_tostring(state, -1));
    if (!lua_istable(state, -1))
        return luaL_error(state, "%s made no table", constructor);
    const int position = lua_gettop(state);
    for (int i = 0; i < count; ++i)
    {
        lua_pushnumber(state, values[i]);
        lua_setfield(state, position, fields[i]);
    }
    return position;
}

// The field order matches the order of the values arrays built below.
const char* const PointFields[] = {"X", "Y"};
const char* const ColorFields[] = {"R", "G", "B", "A"};

} // namespace

Math::Vector2D LuaReadPoint2D(lua_State* state, int position)
{
    // A non-table gives (0,0) without an error; a table with a missing or non-numeric X or Y
    // raises one.
    if (!lua_istable(state, position))
        return Math::Vector2D(0.0f, 0.0f);
    luaL_checkstack(state, 2, "no room to read a point");
    const float x = ReadNumberField(state, position, "X");
    const float y = ReadNumberField(state, position, "Y");
    return Math::Vector2D(x, y);
}

Math::Vector2D LuaReadVector2D(lua_State* state, int position)
{
    return LuaReadPoint2D(state, position);
}

Color LuaReadColor(lua_State* state, int position)
{
    // A non-table gives opaque black; a table must have all four fields.
    if (!lua_istable(state, position))
        return Color(0.0f, 0.0f, 0.0f, 1.0f);
    luaL_checkstack(state, 2, "no room to read a colour");
    const float r = ReadNumberField(state, position, "R");
    const float g = ReadNumberField(state, position, "G");
    const float b = ReadNumberField(state, position, "B");
    const float a = ReadNumberField(state, position, "A");
    return Color(r, g, b, a);
}

int LuaPushPoint2D(lua_State* state, float x, float y)
{
    const float values[] = {x, y};
    return PushValueTable(state, "CreatePoint", PointFields, values, 2);
}

int LuaPushPoint2D(lua_State* state, const Math::Vector2D& point)
{
    return LuaPushPoint2D(state, point.x, point.y);
}

int LuaPushVector2D(lua_State* state, float x, float y)
{
    const float values[] = {x, y};
    return PushValueTable(state, "CreateVector", PointFields, values, 2);
}

int LuaPushVector2D(lua_State* state, const Math::Vector2D& vector)
{
    return LuaPushVector2D(state, vector.x, vector.y);
}

int LuaPushColor(lua_State* state, float r, float g, float b, float a)
{
    const float values[] = {r, g, b, a};
    return PushValueTable(state, "CreateColor", ColorFields, values, 4);
}

int LuaPushColor(lua_State* state, const Color& color)
{
    return LuaPushColor(state, color.r, color.g, color.b, color.a);
}

// Argument 1 names a global function in the target script's state and optional argument 2 is the
// number of results wanted. The call runs in that state inside a protected call and its results
// are copied back. A runtime error in the target is reported under the script's name and yields no
// results rather than a Lua error in the caller.
int LuaObjectFunction(lua_State* caller, LuaScript* script)
{
    const int arguments = lua_gettop(caller);
    if (!script || arguments < 1)
        return 0;
    int results = arguments >= 2 ? LuaNumberToInt32(luaL_checknumber(caller, 2)) : 0;
    const char* name = luaL_checkstring(caller, 1);
    // A negative count is treated as no results.
    results = std::max(results, 0);
    lua_State* target = script->GetCallState();
    if (!target)
        return 0;
    // If either stack cannot grow, the call asks for no results rather than failing.
    if (results > 0 && (!lua_checkstack(target, results + 2) || !lua_checkstack(caller, results + 1)))
        results = 0;
    // A value that cannot cross is the calling script's error, raised once the call is over.
    std::string refused;
    int copied = 0;
    {
        ScriptEngine::Detail::EntryGuard guard;
        const int top = lua_gettop(target);
        NamedCall call{name, 0, results};
        // If the helper cannot be pushed, the caller quietly gets no results.
        if (!ScriptEngine::Detail::PushHelper(target, ScriptEngine::Detail::HelperCallNamed, &call))
            return 0;
        call.arguments = ScriptEngine::Detail::CopyValuesChecked(caller, target, 1, 0, refused);
        if (!refused.empty())
        {
            lua_settop(target, top);
            refused = std::string("ObjectFunction('") + name + "'): " + refused;
        }
        else if (lua_pcall(target, 1 + call.arguments, results, 0) != 0)
        {
            ScriptEngine::ReportScriptError(script->GetName(), lua_tostring(target, -1));
            lua_settop(target, top);
            return 0;
        }
        // A script calling its own object's function: the results are on its stack already.
        else if (target == caller)
            return results;
        else
        {
            // Copies the results back and then drops them from the target, restoring its stack
            // top.
            copied = ScriptEngine::Detail::CopyValuesChecked(target, caller, 0, results, refused);
            if (!refused.empty())
                refused = std::string("ObjectFunction('") + name + "') results: " + refused;
            lua_settop(target, top);
        }
    }
    if (!refused.empty())
        return luaL_error(caller, "%s", refused.c_str());
    return copied;
}

// Works on the host's main state and returns false if there is no state, no name, no stack room,
// or the push fails. The stack top is restored either way.
bool SetSharedGlobalObject(const char* name, Core::Object* object)
{
    lua_State* state = GetHost().state;
    if (!state || !name || !lua_checkstack(state, 4))
        return false;
    const int top = lua_gettop(state);
    PushRequest request{object};
    bool done = false;
    // The push runs as a protected helper call, so an error during it leaves the globals
    // unchanged.
    if (ScriptEngine::Detail::PushHelper(state, ScriptEngine::Detail::HelperPushObject, &request) &&
        lua_pcall(state, 1, 1, 0) == 0)
    {
        lua_setfield(state, LUA_GLOBALSINDEX, name);
        done = true;
    }
    lua_settop(state, top);
    return done;
}

void AdoptScriptMadeObject(Core::Object* object)
{
    // The host holds a count on what scripts made until an owner takes it or the level ends:
    // a counted holder that lets go of it in between (a sprite of its animation, a layer of an
    // object it removed) never frees it under a script's feet.
    if (object && ScriptMade().insert(object).second)
        object->AddReference();
}

bool IsScriptMadeObject(const Core::Object* object)
{
    return object && ScriptMade().count(object) != 0;
}

bool TakeScriptMadeObject(Core::Object* object)
{
    // Only one nothing else holds: an object already in a layer or a sprite stays with them.
    if (!object || !ScriptMade().count(object) || object->GetReferenceCount() != 1)
        return false;
    // Its userdata stay followed: they read as gone once the new owner deletes it.
    ScriptMade().erase(object);
    object->DetachReference();
    return true;
}

bool HandScriptMadeObjectToHolder(Core::Object* object)
{
    // A count of at least 2 means another holder exists; Release drops the host's reference, for
    // example from 2 to 1.
    if (!object || !ScriptMade().count(object) || object->GetReferenceCount() < 2)
        return false;
    ScriptMade().erase(object);
    object->Release();
    return true;
}

void AdoptScriptMadeValue(void* object, void (*destroy)(void* object))
{
    // emplace keeps an earlier entry, so adopting the same value twice keeps its first destroy
    // function.
    if (object && destroy)
        ScriptMadeValues().emplace(object, destroy);
}

bool TakeScriptMadeValue(void* object)
{
    // Its userdata stay followed: the value tells the registry when its new owner frees it.
    return object && ScriptMadeValues().erase(object) != 0;
}

int GetScriptMadeValueCount()
{
    return static_cast<int>(ScriptMadeValues().size());
}

void FreeScriptMadeObjects()
{
    std::unordered_map<const void*, void (*)(void*)> values;
    // Swapping first means destroy functions that reach the registry cannot disturb this loop, and
    // the registry is empty afterwards.
    values.swap(ScriptMadeValues());
    // Each value's end clears its userdata (they are followed values).
    for (const auto& [value, destroy] : values)
        destroy(const_cast<void*>(value));
    // Rounds: an object held only by the host goes (with what only it held); what a live holder
    // keeps is left to it.
    bool freed = true;
    // Repeats until a round frees nothing. If A holds B and both were adopted, round one frees A
    // (count 1); if A's end drops its hold on B, B falls to 1 and goes in round two.
    while (freed)
    {
        freed = false;
        std::vector<Core::Object*> loose;
        for (const Core::Object* object : ScriptMade())
            if (object->GetReferenceCount() == 1)
                loose.push_back(const_cast<Core::Object*>(object));
        // Their destructors clear their userdata.
        for (Core::Object* object : loose)
        {
            ScriptMade().erase(object);
            object->Release();
            freed = true;
        }
    }
    std::unordered_set<const Core::Object*> held;
    // What is left has other holders; the set is emptied first and then the host's reference on
    // each is released.
    held.swap(ScriptMade());
    for (const Core::Object* object : held)
        const_cast<Core::Object*>(object)->Release();
}

int GetScriptMadeObjectCount()
{
    return static_cast<int>(ScriptMade().size());
}

int GetPendingHandleForgetCount()
{
    return ScriptEngine::Detail::CountPendingHandleForgets();
}
