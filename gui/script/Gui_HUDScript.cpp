// The "HUD" table: the GUI manager's cursor flag, its forms and its loading flag.

#include "gui/Gui_HUD.h"
#include "gui/script/Gui_ScriptSupport.h"

#include <lua.hpp>

namespace GUI
{
namespace
{

// Casts the void pointer directly to HUD, without going through Core::Object as the control tables
// do.
HUD* Self(void* object)
{
    return static_cast<HUD*>(object);
}

int PushForm(lua_State* state, Control* form)
{
    if (!form)
        return 0;
    return LuaPushObject(state, form);
}

int ShowCursor(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object)->SetCursorVisible(lua_toboolean(state, 1) != 0);
    return 0;
}

int IsCursorVisible(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->IsCursorVisible() ? 1 : 0);
    return 1;
}

// A non-userdata argument is ignored. A control that already has a parent is rejected, so only a
// top-level control becomes a form.
int AddForm(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Control* form = LuaToObject<Control>(state, 1, "Control");
    // A control inside a tree is not also a form.
    if (form->GetParent())
        return 0;
    if (IsScriptMadeObject(form))
        TakeScriptMadeObject(form);
    Self(object)->AddFormPtr(ControlHandle(form));
    return 0;
}

// A number selects a form by index and a string selects one by name. Any other type yields
// nothing, and a form that is not found also gives the script nil.
int GetForm(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    switch (lua_type(state, 1))
    {
    case LUA_TNUMBER:
        return PushForm(state, Self(object)->FindFormByIndex(LuaNumberToInt32(lua_tonumber(state, 1))));
    case LUA_TSTRING:
    {
        std::size_t length = 0;
        const char* name = lua_tolstring(state, 1, &length);
        return PushForm(state, Self(object)->FindFormByName(Core::String(name, length)));
    }
    default:
        return 0;
    }
}

int IsLoading(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->GetLoadingFlag() ? 1 : 0);
    return 1;
}

} // namespace

const ScriptMethod HUDScriptMethods[] = {
    {"ShowCursor", &ShowCursor}, {"IsCursorVisible", &IsCursorVisible},
    {"AddForm", &AddForm},       {"GetForm", &GetForm},
    {"IsLoading", &IsLoading},   SCRIPT_METHODS_END,
};

} // namespace GUI
