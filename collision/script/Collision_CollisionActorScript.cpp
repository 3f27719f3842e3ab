// The collision actor's script table.

#include "collision/Collision_CollisionActor.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

int AddCollisionAnimation(void* object, lua_State* state)
{
    // Anything but userdata at argument 1 is ignored, with no error raised.
    if (!lua_isuserdata(state, 1))
        return 0;
    // The converted animation pointer is appended to this actor as it stands.
    static_cast<CollisionActor*>(object)->AppendCollisionAnimation(
        LuaToObject<CollisionAnimation>(state, 1, "CollisionAnimation"));
    return 0;
}

int Construct(lua_State* state)
{
    return ScriptConstructValue<CollisionActor>(state);
}

const ScriptMethod ActorMethods[] = {{"AddCollisionAnimation", &AddCollisionAnimation}, SCRIPT_METHODS_END};

} // namespace

// The actor has methods and a constructor but no members.
const ScriptClass CollisionActorScriptClass{"CollisionActor", ActorMethods, nullptr, nullptr, &Construct};

} // namespace Collision2D
