#pragma once
// The game framework's script tables. The program registers them with one call before it builds
// the Game (which starts the script host); tests register them the same way.

#include "script/Script_Bindings.h"

namespace Marrowbeck
{

extern const ScriptClass GameScriptClass;
extern const ScriptClass LevelScriptClass;
extern const ScriptClass LayerScriptClass;
extern const ScriptClass GameObjectScriptClass;
extern const ScriptClass SpriteScriptClass;
extern const ScriptClass SpriteAnimationScriptClass;
extern const ScriptClass TextScriptClass;
extern const ScriptClass SoundScriptClass;
extern const ScriptClass CameraScriptClass;
extern const ScriptClass ViewportScriptClass;
extern const ScriptClass JukeBoxScriptClass;

// Registers the eleven tables and declares their classes engine objects.
void RegisterFrameworkScriptClasses();

} // namespace Marrowbeck
