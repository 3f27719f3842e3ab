// The "RadioButton" table: its own entries (colour, position and visibility reach its image
// through its own setters; the checked flag), then the rest of the control's.

#include "gui/Gui_RadioButton.h"
#include "gui/script/Gui_ScriptSupport.h"

#include <lua.hpp>

namespace GUI
{
namespace
{

RadioButton* Self(void* object)
{
    return static_cast<RadioButton*>(static_cast<Core::Object*>(object));
}

int SetChecked(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object)->SetCheckedValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetChecked(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->GetCheckedValue() ? 1 : 0);
    return 1;
}

const ScriptMethod RadioButtonOwnMethods[] = {
    {"UpdatePosition", &ScriptControlUpdatePosition},
    {"SetModulationColor", &ScriptControlSetModulationColor},
    {"SetPosition", &ScriptControlSetPosition},
    {"SetOpacity", &ScriptControlSetOpacity},
    {"SetVisible", &ScriptControlSetVisible},
    {"SetEnabled", &ScriptControlSetEnabled},
    {"SetChecked", &SetChecked},
    {"GetChecked", &GetChecked},
    SCRIPT_METHODS_END,
};

} // namespace

const ScriptMethod* GetRadioButtonScriptMethods()
{
    // Never destroyed: the class's metatable points into it as long as a host runs, which may be
    // shut down from an exit handler.
    static const auto* methods =
        new std::vector<ScriptMethod>(MergeWithControlMethods(RadioButtonOwnMethods, {}));
    return methods->data();
}

} // namespace GUI
