/*
 * Hands both input script tables to the script host's class registry.
 */
#include "input/script/Input_ScriptClasses.h"

#include "script/Script_Bindings.h"

namespace Input
{

void RegisterInputScriptClasses()
{
    RegisterScriptClasses({&KeyboardImpScriptClass, &MouseImpScriptClass});
}

} // namespace Input
