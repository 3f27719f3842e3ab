// The "TextBox" table: its text goes through the text box's breaker (its own SetTextValue and
// GetTextValue), then the rest of the control's entries.

#include "gui/script/Gui_ScriptSupport.h"

namespace GUI
{
namespace
{

const ScriptMethod TextBoxOwnMethods[] = {
    {"SetText", &ScriptControlSetText},
    {"GetText", &ScriptControlGetText},
    {"UpdatePosition", &ScriptControlUpdatePosition},
    SCRIPT_METHODS_END,
};

} // namespace

const ScriptMethod* GetTextBoxScriptMethods()
{
    // Never destroyed: the class's metatable points into it as long as a host runs, which may be
    // shut down from an exit handler.
    static const auto* methods =
        new std::vector<ScriptMethod>(MergeWithControlMethods(TextBoxOwnMethods, {}));
    return methods->data();
}

} // namespace GUI
