// The mouse's script table: position (client pixels, y up) and button flags.

#include "input/Input_Mouse.h"
#include "input/script/Input_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Input
{
namespace
{

// The cast assumes a MouseImp; the tests show a call made on the keyboard failing with "MouseImp
// expected" instead.
MouseImp* Self(void* object)
{
    return static_cast<MouseImp*>(object);
}

int GetPosition(void* object, lua_State* state)
{
    // The point is built through the script side; with the script's CreatePoint removed this call
    // errors, and the tests show the error staying in the calling script.
    LuaPushPoint2D(state, Self(object)->GetCursorPosition());
    return 1;
}

int GetPositionX(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetCursorX());
    return 1;
}

int GetPositionY(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetCursorY());
    return 1;
}

template <bool (MouseImp::*Flag)()> int PushFlag(void* object, lua_State* state)
{
    lua_pushboolean(state, (Self(object)->*Flag)());
    return 1;
}

// Button numbers other than 0 to 2 read as released buttons.
template <bool (MouseImp::*Flag)(int)> int PushButtonFlag(void* object, lua_State* state)
{
    // No argument gives no value, and a non-number raises through luaL_checknumber. The tests
    // expect 2^31, beyond the int range, to read as a released button.
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, (Self(object)->*Flag)(LuaNumberToInt32(luaL_checknumber(state, 1))));
    return 1;
}

// Scripts see the methods under these names, and the tests check this order.
const ScriptMethod MouseMethods[] = {
    {"GetPosition", &GetPosition},
    {"GetPositionX", &GetPositionX},
    {"GetPositionY", &GetPositionY},
    {"IsInWindow", &PushFlag<&MouseImp::IsCursorInWindow>},
    {"IsMoved", &PushFlag<&MouseImp::HasCursorMoved>},
    {"IsPressed", &PushButtonFlag<&MouseImp::IsButtonPressed>},
    {"IsTriggered", &PushButtonFlag<&MouseImp::IsButtonTriggered>},
    {"IsDown", &PushButtonFlag<&MouseImp::IsButtonDown>},
    {"IsUp", &PushButtonFlag<&MouseImp::IsButtonUp>},
    {"IsCursorVisible", &PushFlag<&MouseImp::IsSystemCursorVisible>},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass MouseImpScriptClass{"MouseImp", MouseMethods};

} // namespace Input
