// The "Button" table: the entries whose operations the button extends (colour, position and
// visibility reach its skin image through its own setters), then the rest of the control's.

#include "gui/script/Gui_ScriptSupport.h"

namespace GUI
{
namespace
{

const ScriptMethod ButtonOwnMethods[] = {
    {"SetModulationColor", &ScriptControlSetModulationColor},
    {"SetPosition", &ScriptControlSetPosition},
    {"SetOpacity", &ScriptControlSetOpacity},
    {"SetVisible", &ScriptControlSetVisible},
    {"SetEnabled", &ScriptControlSetEnabled},
    {"UpdatePosition", &ScriptControlUpdatePosition},
    SCRIPT_METHODS_END,
};

} // namespace

const ScriptMethod* GetButtonScriptMethods()
{
    static const std::vector<ScriptMethod> methods = MergeWithControlMethods(ButtonOwnMethods, {});
    return methods.data();
}

} // namespace GUI
