#pragma once
// The machinery every module's script tables share: method and property tables kept as static
// data, their registration, checked object arguments, the typed property accessors, number
// conversions, the point, vector and colour conversions and ObjectFunction.
//
// Dispatch: each script name has one registry metatable, made the first time an object of that
// name is pushed. `obj:Method(...)` finds the method's entry by name, takes the object out of the
// userdata (checked: a userdata of this class or of one that answers to it, holding an object),
// removes it so the script's arguments start at position 1, and returns the binding's count.
// Records with a property table read and write their fields through "__index" and "__newindex".
// Both hold a ScriptMethodCallScope for the call.

#include "core/Core_Object.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

struct lua_State;
class LuaScript;

// A binding: runs on `object` with the script's arguments at positions 1 upward; answers the
// number of results it pushed.
using ScriptMethodFunction = int (*)(void* object, lua_State* state);

struct ScriptMethod
{
    const char* name;
    ScriptMethodFunction function;
};

// A property accessor gets the field's address. A getter pushes the value and answers 1; a setter
// reads the new value at position 3 (where "__newindex" finds it) and answers 0.
using ScriptPropertyAccessor = int (*)(lua_State* state, void* field);

struct ScriptProperty
{
    const char* name;
    ScriptPropertyAccessor setter;
    ScriptPropertyAccessor getter;
    std::size_t offset;
};

// One script-visible class: its script name (also its registry metatable's name), its methods in
// table order ending with an entry with no name, optionally its properties (ending likewise), the
// script names its objects also answer to (ending with null), and its script constructor, which
// becomes the shared global of its name.
struct ScriptClass
{
    const char* name;
    const ScriptMethod* methods;
    const ScriptProperty* properties = nullptr;
    const char* const* alsoAnswersTo = nullptr;
    int (*constructor)(lua_State* state) = nullptr;
};

// The binding of member function `Member` of class T.
template <class T, int (T::*Member)(lua_State*)> int CallScriptMember(void* object, lua_State* state)
{
    return (static_cast<T*>(object)->*Member)(state);
}

#define SCRIPT_METHOD(Class, Name) {#Name, &CallScriptMember<Class, &Class::Name>}
#define SCRIPT_METHOD_AS(Class, Name, Member) {Name, &CallScriptMember<Class, &Class::Member>}
#define SCRIPT_METHODS_END {nullptr, nullptr}

// Registers a module's classes with one call; the first registration of a name wins. Constructors
// become shared globals when the host starts, or at once when it runs already. Metatables made
// before a class is registered are not remade.
void RegisterScriptClasses(std::initializer_list<const ScriptClass*> classes);
const ScriptClass* FindScriptClass(const char* name);
// The script names of every registered class, in name order.
std::vector<const char*> GetScriptClassNames();
// Every registered class, in the order of their script names.
std::vector<const ScriptClass*> GetScriptClasses();
// The number of methods of a table (entries before the one with no name).
int CountScriptMethods(const ScriptClass& scriptClass);
// True when objects of script name `name` answer to `expected` (the same name, or listed).
bool ScriptClassAnswersTo(const char* name, const char* expected);

// The argument error of a userdata whose object is gone (it holds null).
inline constexpr const char* ObjectGoneMessage = "object no longer exists";

// A script method call under way on the script host's thread. Until the outermost one ends, an
// object whose last count another thread drops stays alive (the host lets it go afterwards, on its
// own thread, and its handles then read as gone), and a value owned by a userdata that the collector
// takes meanwhile is freed afterwards too (when the outermost call ends, inside an engine call or
// not): a binding never runs on, nor holds an argument that is, a half-destroyed object. An error
// unwinding through the call (a Lua error is a C++ exception here) leaves what waits to the next
// safe point: nothing is destroyed while the state unwinds. The dispatch of every class's methods
// and properties holds one; code that calls a binding another way (a test's or a fuzzer's direct
// call) holds its own around it.
class ScriptMethodCallScope
{
public:
    ScriptMethodCallScope();
    ~ScriptMethodCallScope();
    ScriptMethodCallScope(const ScriptMethodCallScope&) = delete;
    ScriptMethodCallScope& operator=(const ScriptMethodCallScope&) = delete;
};

// The project's luaL_checkudata: the object held by the userdata at `index`, which must be a full
// userdata of class `className` or of a class that answers to it, holding an object; a userdata of
// such a class whose object is gone raises the Lua argument error ObjectGoneMessage, anything else
// (another class, a light userdata, any other value) the one naming the expected class.
void* LuaCheckObject(lua_State* state, int index, const char* className);
// True when the value at `index` is a userdata that LuaCheckObject would accept for `className`.
bool LuaIsObject(lua_State* state, int index, const char* className);
// Object arguments of bindings, read after the binding's own lua_isuserdata test.
template <class T> T* LuaToObject(lua_State* state, int index, const char* className)
{
    return static_cast<T*>(LuaCheckObject(state, index, className));
}
// Pushes the object through its own PushToScript; nil for null (or when it pushes nothing).
int LuaPushObject(lua_State* state, Core::Object* object);
// The same for any class scripts see (the collision world's plain classes among them): one result.
int LuaPushThrough(lua_State* state, void* object, void (*push)(lua_State* state, void* object));
template <class T> int LuaPushAny(lua_State* state, T* object)
{
    return LuaPushThrough(state, object,
                          [](lua_State* target, void* pushed) { static_cast<T*>(pushed)->PushToScript(target); });
}
// The object held by an engine userdata of any class at `index`; null for anything else (never
// raises).
void* LuaToAnyObject(lua_State* state, int index);

// Script names whose objects are `Core::Object`s ("Object" is one from the start); a class that
// answers to a declared name is one too. Arguments that a holder keeps a counted reference to must
// be such objects: each module declares which of its script names are.
void DeclareScriptObjectClasses(std::initializer_list<const char*> names);
bool IsScriptObjectClass(const char* name);
// The engine object held by the userdata at `index`: its class must be a declared object class and
// it must hold an object; one whose object went raises the Lua argument error ObjectGoneMessage,
// anything else "engine object expected".
Core::Object* LuaToCoreObject(lua_State* state, int index);

// Typed property accessors.
int LuaPropertyGetFloat(lua_State* state, void* field);
int LuaPropertySetFloat(lua_State* state, void* field);
int LuaPropertyGetByte(lua_State* state, void* field);
int LuaPropertySetByte(lua_State* state, void* field);
int LuaPropertyGetString(lua_State* state, void* field);
int LuaPropertySetString(lua_State* state, void* field);
int LuaPropertyGetBool(lua_State* state, void* field);
int LuaPropertySetBool(lua_State* state, void* field);
int LuaPropertyGetInt(lua_State* state, void* field);
int LuaPropertySetInt(lua_State* state, void* field);
int LuaPropertyGetObject(lua_State* state, void* field);
int LuaPropertySetObject(lua_State* state, void* field);

// Number conversions defined for every number: NaN gives 0; values beyond the signed 64-bit
// range are held at its ends; integers and bytes keep the low bits of that.
std::int64_t LuaNumberToInt64(double value);
std::int32_t LuaNumberToInt32(double value);
std::uint8_t LuaNumberToByte(double value);

// A script function: pushes the integer part of its first argument (one result).
int LuaToInteger(lua_State* state);

// Value conversions. The readers take a table's "X" and "Y" (or "R", "G", "B", "A") and leave the
// stack as found; anything but a table gives (0, 0) or (0, 0, 0, 1). The pushers call the script's
// "CreatePoint", "CreateVector" or "CreateColor" and set the fields; the new table stays on the
// stack and its position is answered. A constructor that fails or makes no table raises a Lua
// error in the calling script.
Math::Vector2D LuaReadPoint2D(lua_State* state, int position);
Math::Vector2D LuaReadVector2D(lua_State* state, int position);
Color LuaReadColor(lua_State* state, int position);
int LuaPushPoint2D(lua_State* state, float x, float y);
int LuaPushPoint2D(lua_State* state, const Math::Vector2D& point);
int LuaPushVector2D(lua_State* state, float x, float y);
int LuaPushVector2D(lua_State* state, const Math::Vector2D& vector);
int LuaPushColor(lua_State* state, float r, float g, float b, float a);
int LuaPushColor(lua_State* state, const Color& color);

// ObjectFunction of the Game, the levels and the objects: (function name, [result count],
// values...) calls the named function of `script` with the values and answers its results. Without
// a script it does nothing and answers 0; a negative count counts as 0. A failing call prints one
// line and answers 0. Values cross as ScriptEngine::CopyValues copies them; an argument or result
// that cannot cross raises a script error in the calling script (the function is not called when
// an argument is refused). It does not look at whether the script waits.
int LuaObjectFunction(lua_State* caller, LuaScript* script);

// Stores `object` (nil for null) as the shared global `name`, e.g. "Game". False without a host.
bool SetSharedGlobalObject(const char* name, Core::Object* object);

// Objects made by script constructors. An owner that deletes what it is given takes only such an
// object, once (TakeScriptMadeObject answers whether it may). FreeScriptMadeObjects deletes those
// nothing took and that no handle holds (at level switches and at the host's shut-down); userdata
// still naming them then hold null, so a script using one gets an argument error.
void AdoptScriptMadeObject(Core::Object* object);
// A script constructor: a new T made from the script's arguments, followed and pushed.
template <class T> int ScriptConstruct(lua_State* state)
{
    T* object = CORE_NEW T(state);
    AdoptScriptMadeObject(object);
    return LuaPushObject(state, object);
}
// Plain objects (not Core::Objects) made by script constructors that the engine may keep raw
// pointers to, e.g. collision frames an actor lists: they live until FreeScriptMadeObjects, which
// frees them with `destroy`. They must be followed values (Core::ScriptFollowedValue): their end
// makes their userdata hold null, whoever frees them.
void AdoptScriptMadeValue(void* object, void (*destroy)(void* object));
// A script constructor of such a value: a new T made from the script's arguments (or a default
// one when T takes none), pushed.
template <class T> int ScriptConstructValue(lua_State* state)
{
    static_assert(std::is_base_of_v<Core::ScriptFollowedValue, T>, "script-made values must be followed values");
    T* object = nullptr;
    if constexpr (std::is_constructible_v<T, lua_State*>)
        object = new T(state);
    else
        object = new T();
    AdoptScriptMadeValue(object, [](void* made) { delete static_cast<T*>(made); });
    object->PushToScript(state);
    return 1;
}
// An owner that frees such a value itself takes it once (true), so the clean-up leaves it alone.
bool TakeScriptMadeValue(void* object);
int GetScriptMadeValueCount();
bool IsScriptMadeObject(const Core::Object* object);
bool TakeScriptMadeObject(Core::Object* object);
// A counted holder got a script-made object (it keeps a reference of its own): the host lets go
// of its count, so the next clean-up leaves the object to the holder. False when it is not one.
bool HandScriptMadeObjectToHolder(Core::Object* object);
void FreeScriptMadeObjects();
int GetScriptMadeObjectCount();
// Releases on other threads whose handles wait for the host's thread (see ScriptEngine's entry
// points): 0 once the host has run any script call since.
int GetPendingHandleForgetCount();
