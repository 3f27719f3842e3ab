// The "Control" table: the control's operations under their script names.

#include "gui/Gui_Control.h"
#include "gui/Gui_HUD.h"
#include "gui/script/Gui_ScriptSupport.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

#include <algorithm>

namespace GUI
{
namespace
{

// The opaque pointer is treated as a Core::Object and only then cast down to Control. Casting
// straight from void* to Control* would skip any adjustment between the base and the derived
// class.
Control* Self(void* object)
{
    return static_cast<Control*>(static_cast<Core::Object*>(object));
}

// Setters use this check to return quietly when a call has too few arguments. For example,
// SetWidth() with no argument changes nothing and raises no error.
bool Missing(lua_State* state, int count)
{
    return lua_gettop(state) < count;
}

// luaL_checknumber raises a Lua error for anything but a number or a numeric string. The value is
// then narrowed to float.
float Number(lua_State* state, int position)
{
    return static_cast<float>(luaL_checknumber(state, position));
}

// The string is read with its explicit length, so text containing zero bytes keeps its full
// length.
Core::String Text(lua_State* state, int position)
{
    std::size_t length = 0;
    const char* text = luaL_checklstring(state, position, &length);
    return Core::String(text, length);
}

// Each push helper returns 1, so a binding can return the helper's result directly as its count of
// results.
int PushText(lua_State* state, const Core::String& text)
{
    lua_pushlstring(state, text.data(), text.size());
    return 1;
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

// A null control pushes nothing and returns 0, so the script receives nil for a missing child or
// parent.
int PushControl(lua_State* state, Control* control)
{
    if (!control)
        return 0;
    return LuaPushObject(state, control);
}

// Only x changes; the current y is read back and passed along. For example, a control at (10, 20)
// given SetPositionX(5) moves to (5, 20).
int SetPositionX(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    Control* control = Self(object);
    control->SetPositionValue(Math::Vector2D(Number(state, 1), control->GetPosition().y));
    return 0;
}

int SetPositionY(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    Control* control = Self(object);
    control->SetPositionValue(Math::Vector2D(control->GetPosition().x, Number(state, 1)));
    return 0;
}

int GetPosition(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->GetPosition());
    return 1;
}

int GetPositionX(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetPosition().x);
}

int GetPositionY(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetPosition().y);
}

int SetWidth(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetWidthValue(Number(state, 1));
    return 0;
}

int SetHeight(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetHeightValue(Number(state, 1));
    return 0;
}

int GetWidth(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetWidthValue());
}

int GetHeight(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetHeightValue());
}

// ReadSize turns any non-table argument into 0 x 0. So SetControlSize(5) sets the size to zero
// instead of raising an error.
int SetControlSize(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetControlSizeValue(ReadSize(state, 1));
    return 0;
}

// PushSize leaves one table on the stack and returns that table's stack position. This binding
// therefore returns 1 itself rather than returning PushSize's result.
int GetControlSize(void* object, lua_State* state)
{
    const Control* control = Self(object);
    PushSize(state, control->GetWidthValue(), control->GetHeightValue());
    return 1;
}

int SetSkin(void* object, lua_State* state)
{
    // The control compares: the current name rebuilds nothing.
    if (!Missing(state, 1))
        Self(object)->SetSkinValue(Text(state, 1));
    return 0;
}

int GetSkin(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetSkinValue());
}

int GetVisible(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->IsVisibleRecursive());
}

int SetFont(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetFontValue(Text(state, 1));
    return 0;
}

int GetFont(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetFontName());
}

int GetModulationColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object)->GetModulationColorValue());
    return 1;
}

int SetTextModulationColor(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetTextModulationColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetTextModulationColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object)->GetTextModulationColorValue());
    return 1;
}

int GetOpacity(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetEffectiveOpacity());
}

int GetEnabled(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->IsEnabledRecursive());
}

int SetName(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetNameValue(Text(state, 1));
    return 0;
}

int GetName(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetNameValue());
}

// lua_toboolean treats only nil and false as false. So SetTabStop(0) turns the tab stop on.
int SetTabStop(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetTabStopValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetTabStop(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->GetTabStopValue());
}

// A non-number argument raises a Lua error. A number is passed through LuaNumberToInt32 before it
// is stored.
int SetTabIndex(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetTabIndex(LuaNumberToInt32(luaL_checknumber(state, 1)));
    return 0;
}

int GetTabIndex(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetTabIndex());
}

// Any arguments are ignored. The control is only asked to destroy itself through RequestDestroy.
int Destroy(void* object, lua_State*)
{
    Self(object)->RequestDestroy();
    return 0;
}

// The script receives its own copy of the rectangle. Changing that copy does not move or resize
// the control.
int GetRectangle(void* object, lua_State* state)
{
    return PushRectangleCopy(state, Self(object)->GetRectangle());
}

int GetClientRectangle(void* object, lua_State* state)
{
    return PushRectangleCopy(state, Self(object)->GetClientRectangle());
}

int GetFocused(void* object, lua_State* state)
{
    return PushBool(state, Self(object)->IsFocused());
}

int SetUserData(void* object, lua_State* state)
{
    // A table, number or string argument is ignored silently, so the previous user data stays in
    // place.
    if (Missing(state, 1) || !lua_isuserdata(state, 1))
        return 0;
    // A counted reference: the object lives while the control holds it.
    Self(object)->SetUserData(LuaToCoreObject(state, 1));
    return 0;
}

// If the control holds no user data, nothing is pushed and the script sees nil.
int GetUserData(void* object, lua_State* state)
{
    Core::Object* data = Self(object)->GetUserData();
    if (!data)
        return 0;
    return LuaPushObject(state, data);
}

// Returns false when no HUD instance exists. In that case only the parent check and the cycle
// check below can reject a child.
bool IsHeldByManager(const Control* control)
{
    const HUD* hud = HUD::GetInstance();
    return hud && hud->HoldsForm(control);
}

int AddControl(void* object, lua_State* state)
{
    if (Missing(state, 1) || !lua_isuserdata(state, 1))
        return 0;
    Control* parent = Self(object);
    Control* child = LuaToObject<Control>(state, 1, "Control");
    // One place in one tree: no second parent, no form of the manager, no cycle.
    if (child->GetParent() || IsHeldByManager(child))
        return 0;
    // Walks from the new parent up to the root. If the child is the parent itself or one of its
    // ancestors, adding it would make a loop. For example, if A contains B, then B:AddControl(A)
    // finds A above B and is rejected.
    for (const Control* above = parent; above; above = above->GetParent())
        if (above == child)
            return 0;
    if (IsScriptMadeObject(child))
        TakeScriptMadeObject(child);
    parent->AddControlPtr(ControlHandle(child));
    return 0;
}

int GetControl(void* object, lua_State* state)
{
    if (Missing(state, 1))
        return 0;
    const Control* control = Self(object);
    // A Lua number selects by index, a string by name ("3" is a name).
    switch (lua_type(state, 1))
    {
    case LUA_TNUMBER:
        return PushControl(state, control->GetControlAt(LuaNumberToInt32(lua_tonumber(state, 1))));
    case LUA_TSTRING:
        return PushControl(state, control->FindControlByName(Text(state, 1)));
    // A boolean, table or other argument type yields no result, so the script sees nil.
    default:
        return 0;
    }
}

int GetParent(void* object, lua_State* state)
{
    return PushControl(state, Self(object)->GetParent());
}

int GetControlsCount(void* object, lua_State* state)
{
    return PushNumber(state, Self(object)->GetControlsCountValue());
}

} // namespace

// A single number without a second one changes nothing. For example, SetPosition(3) is ignored,
// while SetPosition(3, 4) moves the control to (3, 4).
int ScriptControlSetPosition(void* object, lua_State* state)
{
    // One point table, or two numbers.
    if (Missing(state, 1))
        return 0;
    if (lua_istable(state, 1))
        Self(object)->SetPositionValue(LuaReadVector2D(state, 1));
    else if (!Missing(state, 2))
        Self(object)->SetPositionXY(Number(state, 1), Number(state, 2));
    return 0;
}

int ScriptControlSetText(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetTextValue(Text(state, 1));
    return 0;
}

int ScriptControlGetText(void* object, lua_State* state)
{
    return PushText(state, Self(object)->GetTextValue());
}

// Only nil and false hide the control; SetVisible(0) shows it.
int ScriptControlSetVisible(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetVisibleValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int ScriptControlSetModulationColor(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetModulationColorValue(LuaReadColor(state, 1));
    return 0;
}

int ScriptControlSetOpacity(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetOpacityValue(Number(state, 1));
    return 0;
}

int ScriptControlSetEnabled(void* object, lua_State* state)
{
    if (!Missing(state, 1))
        Self(object)->SetEnabledValue(lua_toboolean(state, 1) != 0);
    return 0;
}

// Any arguments are ignored, and the call goes straight to UpdateLayout.
int ScriptControlUpdatePosition(void* object, lua_State*)
{
    Self(object)->UpdateLayout();
    return 0;
}

// MergeWithControlMethods appends the entries of this table in this order after a widget's own
// entries. An own entry with the same name replaces the entry here rather than adding a second
// one. The merge stops at the final entry, which has no name.
const ScriptMethod ControlScriptMethods[] = {
    {"SetPosition", &ScriptControlSetPosition},
    {"SetPositionX", &SetPositionX},
    {"SetPositionY", &SetPositionY},
    {"GetPosition", &GetPosition},
    {"GetPositionX", &GetPositionX},
    {"GetPositionY", &GetPositionY},
    {"SetWidth", &SetWidth},
    {"SetHeight", &SetHeight},
    {"GetWidth", &GetWidth},
    {"GetHeight", &GetHeight},
    {"SetControlSize", &SetControlSize},
    {"GetControlSize", &GetControlSize},
    {"SetSkin", &SetSkin},
    {"GetSkin", &GetSkin},
    {"SetText", &ScriptControlSetText},
    {"GetText", &ScriptControlGetText},
    {"SetVisible", &ScriptControlSetVisible},
    {"GetVisible", &GetVisible},
    {"SetFont", &SetFont},
    {"GetFont", &GetFont},
    {"SetModulationColor", &ScriptControlSetModulationColor},
    {"GetModulationColor", &GetModulationColor},
    {"SetTextModulationColor", &SetTextModulationColor},
    {"GetTextModulationColor", &GetTextModulationColor},
    {"SetOpacity", &ScriptControlSetOpacity},
    {"GetOpacity", &GetOpacity},
    {"SetEnabled", &ScriptControlSetEnabled},
    {"GetEnabled", &GetEnabled},
    {"SetName", &SetName},
    {"GetName", &GetName},
    {"SetTabStop", &SetTabStop},
    {"GetTabStop", &GetTabStop},
    {"SetTabIndex", &SetTabIndex},
    {"GetTabIndex", &GetTabIndex},
    {"Destroy", &Destroy},
    {"GetRectangle", &GetRectangle},
    {"GetClientRectangle", &GetClientRectangle},
    {"GetFocused", &GetFocused},
    {"SetUserData", &SetUserData},
    {"GetUserData", &GetUserData},
    {"AddControl", &AddControl},
    {"GetControl", &GetControl},
    {"GetParent", &GetParent},
    {"GetControlsCount", &GetControlsCount},
    {"UpdatePosition", &ScriptControlUpdatePosition},
    SCRIPT_METHODS_END,
};

} // namespace GUI
