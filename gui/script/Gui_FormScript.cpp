// The "Form" table: the form's own entries, then the control's without "UpdatePosition".

#include "gui/Gui_Form.h"
#include "gui/script/Gui_ScriptSupport.h"

#include <lua.hpp>

namespace GUI
{
namespace
{

// The opaque pointer is treated as a Core::Object before it is cast down to Form, in the same way
// as the control's table does it.
Form* Self(void* object)
{
    return static_cast<Form*>(static_cast<Core::Object*>(object));
}

// Every form setter takes exactly one argument, so this check only asks whether argument 1 is
// present.
bool Missing(lua_State* state)
{
    return lua_gettop(state) < 1;
}

// Always reads argument 1. A non-number raises a Lua error, and the value is narrowed to float.
float Number(lua_State* state)
{
    return static_cast<float>(luaL_checknumber(state, 1));
}

int PushNumber(lua_State* state, double value)
{
    lua_pushnumber(state, value);
    return 1;
}

int PushBool(lua_State* state, bool value)
{
    lua_pushboolean(state, value ? 1 : 0);
    return 1;
}

// Any arguments are ignored.
int Close(void* object, lua_State*)
{
    Self(object)->Close();
    return 0;
}

// lua_toboolean makes only nil and false false, so SetModal(0) makes the form modal.
int SetModal(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetModalValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetModal(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->GetModalValue());
}

int SetShowOnlyControls(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetShowOnlyControlsValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetShowOnlyControls(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->GetShowOnlyControlsValue());
}

// luaL_checklstring accepts a number and converts it in place. So SetPicture(5) loads the picture
// named "5", while a table or boolean raises a Lua error. Loading happens during this call.
int SetPicture(void* object, lua_State* state)
{
    if (Missing(state))
        return 0;
    std::size_t length = 0;
    const char* name = luaL_checklstring(state, 1, &length);
    Self(object)->LoadPicture(Core::String(name, length));
    return 0;
}

// The name is pushed with its explicit length, so zero bytes inside it are kept.
int GetPicture(void* object, lua_State* state)
{
    const Core::String& name = Self(object)->GetPictureName();
    lua_pushlstring(state, name.data(), name.size());
    return 1;
}

int SetInactiveModulationColor(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetInactiveModulationColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetInactiveModulationColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object)->GetInactiveModulationColorValue());
    return 1;
}

int SetCloseButtonVisible(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetCloseButtonVisibleValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetCloseButtonVisible(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->GetCloseButtonVisibleValue());
}

int SetCaptionHeight(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetCaptionHeightValue(Number(state));
    return 0;
}

int GetCaptionHeight(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetCaptionHeightValue());
}

int SetBottomBorderHeight(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetBottomBorderHeightValue(Number(state));
    return 0;
}

int GetBottomBorderHeight(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetBottomBorderHeightValue());
}

int SetLeftBorderWidth(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetLeftBorderWidthValue(Number(state));
    return 0;
}

int GetLeftBorderWidth(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetLeftBorderWidthValue());
}

int SetRightBorderWidth(void* object, lua_State* state)
{
    if (!Missing(state))
        Self(object)->SetRightBorderWidthValue(Number(state));
    return 0;
}

int GetRightBorderWidth(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetRightBorderWidthValue());
}

// SetPosition, SetOpacity and SetVisible are the control's own functions, placed here so that they
// come first. Because the names match, the merge drops the control's entries of the same names.
// SetModulationColor is absent here, so the form gets the control's version of it from the merged
// part.
const ScriptMethod FormOwnMethods[] = {
    {"Close", &Close},
    {"SetPosition", &ScriptControlSetPosition},
    {"SetOpacity", &ScriptControlSetOpacity},
    {"SetVisible", &ScriptControlSetVisible},
    {"SetModal", &SetModal},
    {"GetModal", &GetModal},
    {"SetShowOnlyControls", &SetShowOnlyControls},
    {"GetShowOnlyControls", &GetShowOnlyControls},
    {"SetPicture", &SetPicture},
    {"GetPicture", &GetPicture},
    {"SetInactiveModulationColor", &SetInactiveModulationColor},
    {"GetInactiveModulationColor", &GetInactiveModulationColor},
    {"SetCloseButtonVisible", &SetCloseButtonVisible},
    {"GetCloseButtonVisible", &GetCloseButtonVisible},
    {"SetCaptionHeight", &SetCaptionHeight},
    {"GetCaptionHeight", &GetCaptionHeight},
    {"SetBottomBorderHeight", &SetBottomBorderHeight},
    {"GetBottomBorderHeight", &GetBottomBorderHeight},
    {"SetLeftBorderWidth", &SetLeftBorderWidth},
    {"GetLeftBorderWidth", &GetLeftBorderWidth},
    {"SetRightBorderWidth", &SetRightBorderWidth},
    {"GetRightBorderWidth", &GetRightBorderWidth},
    SCRIPT_METHODS_END,
};

} // namespace

// The merged vector is built on the first call, and C++ guarantees that this static initialisation
// runs only once. Leaving out UpdatePosition means a form's table has no entry by that name. The
// returned pointer stays valid for the rest of the program.
const ScriptMethod* GetFormScriptMethods()
{
    // Never destroyed: the class's metatable points into it as long as a host runs, which may be
    // shut down from an exit handler.
    static const auto* methods =
        new std::vector<ScriptMethod>(MergeWithControlMethods(FormOwnMethods, {"UpdatePosition"}));
    return methods->data();
}

} // namespace GUI
