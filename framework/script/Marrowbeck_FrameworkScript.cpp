/*
 * Registers the eleven framework script tables in one call, then declares seven of the class
 * names, Game through JukeBox, as engine-object classes; Sprite, Text, Sound and Camera are
 * registered but not declared here.
 */
#include "framework/script/Marrowbeck_FrameworkScript.h"

#include "framework/script/Marrowbeck_GameObjectScript.h"
#include "script/Script_Ownership.h"

namespace Marrowbeck
{

void RegisterFrameworkScriptClasses()
{
    RegisterScriptClasses({&GameScriptClass, &LevelScriptClass, &LayerScriptClass, &GameObjectScriptClass,
                           &SpriteScriptClass, &SpriteAnimationScriptClass, &TextScriptClass, &SoundScriptClass,
                           &CameraScriptClass, &ViewportScriptClass, &JukeBoxScriptClass});
    // Their objects are engine objects (the kinds answer to "GameObject").
    DeclareScriptObjectClasses({"Game", "Level", "Layer", "GameObject", "SpriteAnimation", "Viewport", "JukeBox"});
}

} // namespace Marrowbeck
