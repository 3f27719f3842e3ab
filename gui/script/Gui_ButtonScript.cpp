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
    // Never destroyed: the class's metatable points into it as long as a host runs, which may be
    // shut down from an exit handler.
    static const auto* methods = new std::vector<ScriptMethod>(MergeWithControlMethods(ButtonOwnMethods, {}));
    return methods->data();
}

} // namespace GUI
