#include "framework/script/Marrowbeck_FrameworkScript.h"

#include "framework/script/Marrowbeck_GameObjectScript.h"

namespace Marrowbeck
{

void RegisterFrameworkScriptClasses()
{
    RegisterScriptClasses({&GameScriptClass, &LevelScriptClass, &LayerScriptClass, &GameObjectScriptClass,
                           &SpriteScriptClass, &SpriteAnimationScriptClass, &TextScriptClass, &SoundScriptClass,
                           &CameraScriptClass, &ViewportScriptClass, &JukeBoxScriptClass});
}

} // namespace Marrowbeck
