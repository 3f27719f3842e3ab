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
    static const std::vector<ScriptMethod> methods = MergeWithControlMethods(TextBoxOwnMethods, {});
    return methods.data();
}

} // namespace GUI
