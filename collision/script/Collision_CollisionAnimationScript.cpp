// The collision animation's script table.

#include "collision/Collision_CollisionActor.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

int AddCollisionFrame(void* object, lua_State* state)
{
    // Anything but userdata at argument 1 is ignored, with no error raised.
    if (!lua_isuserdata(state, 1))
        return 0;
    // The converted frame pointer is appended to this animation as it stands.
    static_cast<CollisionAnimation*>(object)->AppendCollisionFrame(
        LuaToObject<CollisionFrame>(state, 1, "CollisionFrame"));
    return 0;
}

int Construct(lua_State* state)
{
    return ScriptConstructValue<CollisionAnimation>(state);
}

const ScriptMethod AnimationMethods[] = {{"AddCollisionFrame", &AddCollisionFrame}, SCRIPT_METHODS_END};

} // namespace

// The animation has methods and a constructor but no members.
const ScriptClass CollisionAnimationScriptClass{"CollisionAnimation", AnimationMethods, nullptr, nullptr, &Construct};

} // namespace Collision2D
