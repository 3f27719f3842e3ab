#pragma once
// The script tables of the keyboard ("KeyboardImp") and the mouse ("MouseImp").

struct ScriptClass;

namespace Input
{

extern const ScriptClass KeyboardImpScriptClass;
extern const ScriptClass MouseImpScriptClass;

// Registers both tables with the script host's machinery; run before the host starts.
void RegisterInputScriptClasses();

} // namespace Input
