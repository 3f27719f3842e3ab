// The "Label" table: the label's own entries, then the rest of the control's.

#include "gui/Gui_Label.h"
#include "gui/script/Gui_ScriptSupport.h"

#include <lua.hpp>

namespace GUI
{
namespace
{

Label* Self(void* object)
{
    return static_cast<Label*>(static_cast<Core::Object*>(object));
}

int SetShowOnlyText(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object)->SetShowOnlyTextValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetShowOnlyText(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->GetShowOnlyTextValue() ? 1 : 0);
    return 1;
}

// SetText reaches the label's own SetTextValue.
const ScriptMethod LabelOwnMethods[] = {
    {"UpdatePosition", &ScriptControlUpdatePosition},
    {"SetText", &ScriptControlSetText},
    {"SetShowOnlyText", &SetShowOnlyText},
    {"GetShowOnlyText", &GetShowOnlyText},
    SCRIPT_METHODS_END,
};

} // namespace

const ScriptMethod* GetLabelScriptMethods()
{
    // Never destroyed: the class's metatable points into it as long as a host runs, which may be
    // shut down from an exit handler.
    static const auto* methods = new std::vector<ScriptMethod>(MergeWithControlMethods(LabelOwnMethods, {}));
    return methods->data();
}

} // namespace GUI
