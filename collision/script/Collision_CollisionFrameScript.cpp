// The collision frame's script table and the rectangle's script constructor.

#include "collision/Collision_CollisionActor.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

CollisionFrame* Self(void* object)
{
    return static_cast<CollisionFrame*>(object);
}

// By count: (point, mirror) a hot spot; (a, b, user id, mirror) a segment when argument 2 is a
// table, else (centre, radius, user id, mirror) a circle.
int AddCollisionData(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count == 2)
    {
        Self(object)->AddHotSpotData(LuaReadPoint2D(state, 1), lua_toboolean(state, 2) != 0);
        return 0;
    }
    if (count != 4)
        return 0;
    const std::uint32_t userId = Integer(state, 3);
    const bool mirror = lua_toboolean(state, 4) != 0;
    if (lua_istable(state, 2))
        Self(object)->AddLineSegmentData(LuaReadPoint2D(state, 1), LuaReadPoint2D(state, 2), userId, mirror);
    else
        Self(object)->AddCircleData(LuaReadPoint2D(state, 1), Number(state, 2), userId, mirror);
    return 0;
}

// (rectangle[, mirror]): mirrors when the flag is left out.
int SetBoundingRectangle(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1 || count > 2 || !lua_isuserdata(state, 1))
        return 0;
    const BeckRect rectangle = *LuaToObject<BeckRect>(state, 1, "BeckRect");
    Self(object)->SetBoundingRectangleValue(rectangle, count == 1 || lua_toboolean(state, 2));
    return 0;
}

int Construct(lua_State* state)
{
    return ScriptConstructValue<CollisionFrame>(state);
}

// BeckRect(top, left, right, bottom): a rectangle owned by its userdata (zeros with fewer numbers).
int ConstructRectangle(lua_State* state)
{
    const BeckRect rectangle(state);
    return PushRectangleCopy(state, rectangle);
}

const ScriptMethod FrameMethods[] = {
    {"AddCollisionData", &AddCollisionData}, {"SetBoundingRectangle", &SetBoundingRectangle}, SCRIPT_METHODS_END};

const ScriptMethod RectangleMethods[] = {SCRIPT_METHODS_END};

} // namespace

const ScriptClass CollisionFrameScriptClass{"CollisionFrame", FrameMethods, nullptr, nullptr, &Construct};
const ScriptClass BeckRectScriptClass{"BeckRect", RectangleMethods, nullptr, nullptr, &ConstructRectangle};

} // namespace Collision2D
