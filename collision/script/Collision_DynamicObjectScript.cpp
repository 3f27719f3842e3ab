// The dynamic object's script table.

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

// The object is the DynamicObject behind the calling userdata.
DynamicObject* Self(void* object)
{
    return static_cast<DynamicObject*>(object);
}

int SetZCollision(void* object, lua_State* state)
{
    // A call with no arguments is ignored. Otherwise argument 1 is read as a byte.
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetZCollisionValue(Byte(state, 1));
    return 0;
}

// The point is the last argument's "X" and "Y".
Math::Vector2D LastPoint(lua_State* state)
{
    // Only the last argument is used as the point, so extra arguments before it are skipped. If it
    // is not a table, luaL_checktype raises a Lua error.
    const int last = lua_gettop(state);
    luaL_checktype(state, last, LUA_TTABLE);
    return LuaReadPoint2D(state, last);
}

int SetPosition(void* object, lua_State* state)
{
    // A call with no arguments is ignored instead of reaching the type check on an empty stack.
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetPositionValue(LastPoint(state));
    return 0;
}

int SetOldPosition(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetOldPositionValue(LastPoint(state));
    return 0;
}

int SetOrientation(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The orientation is taken as a plain number from argument 1.
    Self(object)->SetOrientationValue(Number(state, 1));
    return 0;
}

int SetOldOrientation(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetOldOrientationValue(Number(state, 1));
    return 0;
}

int SetUpdateOnIdle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Any value but nil and false turns idle updating on.
    Self(object)->SetUpdateOnIdleValue(lua_toboolean(state, 1) != 0);
    return 0;
}

// An animation or frame the actor does not have changes nothing.
int AddCollisionData(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1)
        return 0;
    // The animation and frame default to 0 when left out, so (actor) alone attaches animation 0,
    // frame 0.
    const std::uint32_t animation = count >= 2 ? Integer(state, 2) : 0;
    const std::uint32_t frame = count >= 3 ? Integer(state, 3) : 0;
    // The indices are read before the actor check, but anything but userdata at argument 1 still
    // ends the call with no change.
    if (!lua_isuserdata(state, 1))
        return 0;
    CollisionActor* actor = LuaToObject<CollisionActor>(state, 1, "CollisionActor");
    // FindFrame guards the attach, so an index outside the actor leaves the current data in place.
    if (actor->FindFrame(animation, frame))
        Self(object)->AttachCollisionData(actor, animation, frame);
    return 0;
}

// Changes the shared frame's rectangles; mirrors when the flag is left out.
int SetBoundingRectangle(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    if (count < 1 || !lua_isuserdata(state, 1))
        return 0;
    const BeckRect rectangle = *LuaToObject<BeckRect>(state, 1, "BeckRect");
    // With one argument the rectangle is mirrored; with two, the truth of argument 2 decides.
    Self(object)->SetBoundingRectangleValue(rectangle, count == 1 || lua_toboolean(state, 2));
    return 0;
}

// Any value but nil and false selects the shapes (1); those two the rectangles only (0).
int SetCollisionType(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetCollisionTypeValue(lua_toboolean(state, 1) ? 1 : 0);
    return 0;
}

int SetCanCollid(void* object, lua_State* state)
{
    // Argument 1 is read as a byte and argument 2 as the flag. Fewer than two arguments changes
    // nothing.
    if (lua_gettop(state) < 2)
        return 0;
    Self(object)->SetCanCollidValue(Byte(state, 1), lua_toboolean(state, 2) != 0);
    return 0;
}

int SetCollisionActor(void* object, lua_State* state)
{
    // Unlike AddCollisionData, all three arguments are needed here, and the actor is attached
    // through AttachCollisionActor.
    if (lua_gettop(state) < 3)
        return 0;
    const std::uint32_t animation = Integer(state, 2);
    const std::uint32_t frame = Integer(state, 3);
    if (!lua_isuserdata(state, 1))
        return 0;
    CollisionActor* actor = LuaToObject<CollisionActor>(state, 1, "CollisionActor");
    // A pair the actor does not have is ignored, as in AddCollisionData.
    if (actor->FindFrame(animation, frame))
        Self(object)->AttachCollisionActor(actor, animation, frame);
    return 0;
}

int SetCurrentCollisionFrame(void* object, lua_State* state)
{
    // All four arguments are required: animation, frame and two flip flags.
    if (lua_gettop(state) < 4)
        return 0;
    const std::uint32_t animation = Integer(state, 1);
    const std::uint32_t frame = Integer(state, 2);
    CollisionActor* actor = Self(object)->GetCollisionActor();
    // The frame is looked up in the actor already attached. With no actor, or with indices it does
    // not have, nothing changes.
    if (!actor || !actor->FindFrame(animation, frame))
        return 0;
    // The unsigned indices are cast to signed for the selection. They have already passed
    // FindFrame.
    Self(object)->SelectCollisionFrame(static_cast<std::int32_t>(animation), static_cast<std::int32_t>(frame),
                                       lua_toboolean(state, 3) != 0, lua_toboolean(state, 4) != 0);
    return 0;
}

int SetCollisionThickness(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The thickness is taken as a plain number from argument 1.
    Self(object)->SetCollisionThicknessValue(Number(state, 1));
    return 0;
}

int SetBoundingRectangleCheckingTileMap(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetBoundingRectangleCheckingTileMapValue(lua_toboolean(state, 1) != 0);
    return 0;
}

int GetCurrentHotSpot(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Argument 1 is read as a byte and used as the index into the current hot spots. The result is
    // pushed as a point.
    LuaPushPoint2D(state, Self(object)->GetCurrentHotSpotAt(Byte(state, 1)));
    return 1;
}

int GetBoundingRectangle(void* object, lua_State* state)
{
    // The rectangle is pushed as a copy owned by its userdata, so later changes to the body do not
    // show in it.
    return PushRectangleCopy(state, Self(object)->GetBoundingRectangleValue());
}

int GetBoundingRectangleCheckingTileMap(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object)->GetBoundingRectangleCheckingTileMapValue());
    return 1;
}

int GetCanCollid(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Argument 1 is read as a byte and selects whose flag is read. The flag is pushed as a
    // boolean.
    lua_pushboolean(state, Self(object)->GetCanCollidValue(Byte(state, 1)));
    return 1;
}

int GetCircles(void* object, lua_State* state)
{
    // The frame's shape lists are pushed as object lists, unlike the current-pose lists, which are
    // pushed as copies.
    return PushObjectList(state, Self(object)->GetCircleList());
}

int GetCurrentBoundingRectangle(void* object, lua_State* state)
{
    return PushRectangleCopy(state, Self(object)->GetCurrentBoundingRectangleValue());
}

// The current pose is rebuilt every frame: scripts get copies.
int GetCurrentCircles(void* object, lua_State* state)
{
    return PushShapeCopies(state, &Self(object)->GetCurrentCircleList(), "Circle2D");
}

int GetCurrentHotSpots(void* object, lua_State* state)
{
    // The current hot spots are pushed as points.
    return PushPointList(state, &Self(object)->GetCurrentHotSpotList());
}

int GetCurrentLineSegments(void* object, lua_State* state)
{
    return PushShapeCopies(state, &Self(object)->GetCurrentLineSegmentList(), "LineSegment2D");
}

int GetHotSpots(void* object, lua_State* state)
{
    return PushObjectList(state, Self(object)->GetHotSpotList());
}

int GetLineSegments(void* object, lua_State* state)
{
    return PushObjectList(state, Self(object)->GetLineSegmentList());
}

// The table of script method names that map to the functions above, ended by SCRIPT_METHODS_END.
const ScriptMethod DynamicObjectMethods[] = {
    {"SetZCollision", &SetZCollision},
    {"SetPosition", &SetPosition},
    {"SetOldPosition", &SetOldPosition},
    {"SetOrientation", &SetOrientation},
    {"SetOldOrientation", &SetOldOrientation},
    {"SetUpdateOnIdle", &SetUpdateOnIdle},
    {"AddCollisionData", &AddCollisionData},
    {"SetBoundingRectangle", &SetBoundingRectangle},
    {"SetCollisionType", &SetCollisionType},
    {"SetCanCollid", &SetCanCollid},
    {"SetCollisionActor", &SetCollisionActor},
    {"SetCurrentCollisionFrame", &SetCurrentCollisionFrame},
    {"SetCollisionThickness", &SetCollisionThickness},
    {"SetBoundingRectangleCheckingTileMap", &SetBoundingRectangleCheckingTileMap},
    {"GetCurrentHotSpot", &GetCurrentHotSpot},
    {"GetBoundingRectangle", &GetBoundingRectangle},
    {"GetBoundingRectangleCheckingTileMap", &GetBoundingRectangleCheckingTileMap},
    {"GetCanCollid", &GetCanCollid},
    {"GetCircles", &GetCircles},
    {"GetCurrentBoundingRectangle", &GetCurrentBoundingRectangle},
    {"GetCurrentCircles", &GetCurrentCircles},
    {"GetCurrentHotSpots", &GetCurrentHotSpots},
    {"GetCurrentLineSegments", &GetCurrentLineSegments},
    {"GetHotSpots", &GetHotSpots},
    {"GetLineSegments", &GetLineSegments},
    SCRIPT_METHODS_END};

} // namespace

// The class is registered with only its name and method table.
const ScriptClass DynamicObjectScriptClass{"DynamicObject", DynamicObjectMethods};

} // namespace Collision2D
