// The keyboard's script table: key flags by key index.

#include "input/Input_Keyboard.h"
#include "input/script/Input_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Input
{
namespace
{

// The cast assumes a KeyboardImp; the tests show calls made on a mouse, a table or no object
// failing with "KeyboardImp expected" instead of reaching here.
KeyboardImp* Self(void* object)
{
    return static_cast<KeyboardImp*>(object);
}

// The key index of argument 1; indices outside the table read as clear keys.
int KeyIndex(lua_State* state)
{
    return LuaNumberToInt32(luaL_checknumber(state, 1));
}

// A call without an argument returns no value rather than raising an error; a non-number argument
// raises through luaL_checknumber, and the tests show 53.9 reading as key 53.
template <bool (KeyboardImp::*Flag)(int)> int PushKeyFlag(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, (Self(object)->*Flag)(KeyIndex(state)));
    return 1;
}

int AnyKey(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsAnyKeyPressed());
    return 1;
}

template <bool (KeyboardImp::*Find)(int&)> int PushFoundKey(void* object, lua_State* state)
{
    int keyIndex = 0;
    // When the keyboard reports no such key, the method returns no values at all.
    if (!(Self(object)->*Find)(keyIndex))
        return 0;
    lua_pushnumber(state, keyIndex);
    return 1;
}

int GetKeyAsChar(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Pushes the character code as a number, e.g. 97 for key 53 in the tests; arguments after the
    // first are ignored.
    lua_pushnumber(state, Self(object)->KeyToChar(KeyIndex(state)));
    return 1;
}

const ScriptMethod KeyboardMethods[] = {
    {"IsPressed", &PushKeyFlag<&KeyboardImp::IsKeyPressed>},
    {"IsTriggered", &PushKeyFlag<&KeyboardImp::IsKeyTriggered>},
    {"IsDown", &PushKeyFlag<&KeyboardImp::IsKeyDown>},
    {"IsUp", &PushKeyFlag<&KeyboardImp::IsKeyUp>},
    {"AnyKey", &AnyKey},
    {"GetPressed", &PushFoundKey<&KeyboardImp::GetPressedKey>},
    {"GetTriggered", &PushFoundKey<&KeyboardImp::GetTriggeredKey>},
    {"GetKeyAsChar", &GetKeyAsChar},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass KeyboardImpScriptClass{"KeyboardImp", KeyboardMethods};

} // namespace Input
