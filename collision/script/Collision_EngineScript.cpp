// The collision engine's script table: objects by collision id, statics by layer.

#include "collision/Collision_Engine.h"
#include "collision/Collision_Layer.h"
#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Collision2D
{
namespace
{

using namespace ScriptDetail;

// Every handler gets its bound object untyped; this cast assumes the table is only attached to
// CollisionEngine objects.
CollisionEngine* Self(void* object)
{
    return static_cast<CollisionEngine*>(object);
}

// Ids go through Integer, so a non-number raises a Lua argument error and 3.9 becomes id 3.
CollisionId Id(lua_State* state, int index)
{
    return Integer(state, index);
}

// The layer of argument 1 (its low 8 bits), null when it does not exist.
const CollisionLayer* LayerArgument(CollisionEngine* engine, lua_State* state)
{
    // A non-number is an argument error; 257 selects layer 1.
    return engine->GetLayer(Byte(state, 1));
}

int SetMaximumInterpolationValue(void*, lua_State* state)
{
    // With too few arguments each handler returns no results, so the script gets nil instead of an
    // error.
    if (lua_gettop(state) < 1)
        return 0;
    // The step count is static and belongs to the engine class, so the bound instance is ignored;
    // 4.7 sets 4.
    CollisionEngine::SetMaximumInterpolationSteps(LuaNumberToInt32(luaL_checknumber(state, 1)));
    return 0;
}

int GetMaximumInterpolationValue(void*, lua_State* state)
{
    // The value is static, so every engine instance answers the same number.
    lua_pushnumber(state, CollisionEngine::GetMaximumInterpolationSteps());
    return 1;
}

int ObjectInCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, Self(object)->IsObjectInCollision(Id(state, 1)));
    return 1;
}

int SetObjectZCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const CollisionId id = Id(state, 1);
    // Unlike the other setters, this one answers a value: whatever SetObjectZCollisionValue
    // returns. The z value is a byte, so 300 is stored as 44.
    lua_pushnumber(state, Self(object)->SetObjectZCollisionValue(id, Byte(state, 2)));
    return 1;
}

int GetObjectZCollision(void*, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The value is static, so the bound engine is not consulted.
    lua_pushnumber(state, CollisionEngine::GetObjectZCollisionValue(Id(state, 1)));
    return 1;
}

int SetDynamicObjectCanCollid(void* object, lua_State* state)
{
    // All three arguments are required. The flag uses Lua truthiness, so 0 counts as true.
    if (lua_gettop(state) < 3)
        return 0;
    const CollisionId id = Id(state, 1);
    Self(object)->SetDynamicObjectCanCollidValue(id, Byte(state, 2), lua_toboolean(state, 3) != 0);
    return 0;
}

int GetDynamicObjectCanCollid(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const CollisionId id = Id(state, 1);
    lua_pushboolean(state, Self(object)->GetDynamicObjectCanCollidValue(id, Byte(state, 2)));
    return 1;
}

// Any value but nil and false is type 1 (a number too, 0 included).
int SetDynamicObjectCollisionType(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // Passing 2 or "no" stores 1, and the getter then answers true.
    Self(object)->SetDynamicObjectCollisionTypeValue(Id(state, 1), lua_toboolean(state, 2) ? 1 : 0);
    return 0;
}

int GetDynamicObjectCollisionType(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Any nonzero stored type reads back as true, so scripts only ever see the type as a boolean.
    lua_pushboolean(state, Self(object)->GetDynamicObjectCollisionTypeValue(Id(state, 1)) != 0);
    return 1;
}

// A missing flag counts as false.
int SetDynamicObjectUpdateOnIdle(void* object, lua_State* state)
{
    // Only the id is required here, unlike the other setters, which need every argument.
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetDynamicObjectUpdateOnIdleValue(Id(state, 1), lua_toboolean(state, 2) != 0);
    return 0;
}

int GetDynamicObjectUpdateOnIdle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, Self(object)->GetDynamicObjectUpdateOnIdleValue(Id(state, 1)));
    return 1;
}

int SetDynamicObjectCollisionThickness(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const CollisionId id = Id(state, 1);
    // The thickness is narrowed to float; a non-number raises an argument error.
    Self(object)->SetDynamicObjectCollisionThicknessValue(id, Number(state, 2));
    return 0;
}

int GetDynamicObjectCollisionThickness(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushnumber(state, Self(object)->GetDynamicObjectCollisionThicknessValue(Id(state, 1)));
    return 1;
}

int SetDynamicObjectBoundingRectangleCheckingTileMap(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // The flag uses Lua truthiness, so any number, 0 included, turns checking on.
    Self(object)->SetDynamicObjectBoundingRectangleCheckingTileMapValue(Id(state, 1), lua_toboolean(state, 2) != 0);
    return 0;
}

int GetDynamicObjectBoundingRectangleCheckingTileMap(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    lua_pushboolean(state, Self(object)->GetDynamicObjectBoundingRectangleCheckingTileMapValue(Id(state, 1)));
    return 1;
}

int GetStaticLineSegments(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const CollisionLayer* layer = LayerArgument(Self(object), state);
    // A missing layer gives no results; the index is a byte, so 256 asks for layer 0.
    if (!layer)
        return 0;
    // Null slots are skipped, so the table is dense at keys 1, 2 and on even when the count
    // includes empty slots.
    return PushSlotList(state, layer->GetStaticLineSegmentArray(), layer->GetStaticLineSegmentsNumber());
}

int GetStaticCircles(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const CollisionLayer* layer = LayerArgument(Self(object), state);
    if (!layer)
        return 0;
    return PushSlotList(state, layer->GetStaticCircleArray(), layer->GetStaticCirclesNumber());
}

int GetStaticLineSegmentsNumber(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const CollisionLayer* layer = LayerArgument(Self(object), state);
    if (!layer)
        return 0;
    // The count is pushed as a Lua number, not as a table of shapes.
    lua_pushnumber(state, layer->GetStaticLineSegmentsNumber());
    return 1;
}

int GetStaticCirclesNumber(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const CollisionLayer* layer = LayerArgument(Self(object), state);
    if (!layer)
        return 0;
    lua_pushnumber(state, layer->GetStaticCirclesNumber());
    return 1;
}

int GetDynamicObjectLineSegments(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // When the engine answers a null list, PushObjectList returns no results and the script gets
    // nil.
    return PushObjectList(state, Self(object)->GetDynamicObjectLineSegmentList(Id(state, 1)));
}

int GetDynamicObjectCircles(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushObjectList(state, Self(object)->GetDynamicObjectCircleList(Id(state, 1)));
}

int GetDynamicObjectHotSpots(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushObjectList(state, Self(object)->GetDynamicObjectHotSpotList(Id(state, 1)));
}

// The current pose is rebuilt every frame: scripts get copies.
int GetCurrentDynamicObjectLineSegments(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The copies take the LineSegment2D class name, so they are the same kind of userdata a script
    // builds through the math tables.
    return PushShapeCopies(state, Self(object)->GetCurrentDynamicObjectLineSegmentList(Id(state, 1)), "LineSegment2D");
}

int GetCurrentDynamicObjectCircles(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushShapeCopies(state, Self(object)->GetCurrentDynamicObjectCircleList(Id(state, 1)), "Circle2D");
}

int GetCurrentDynamicObjectHotSpots(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Hot spots come back as fresh Point2D tables, so editing them in a script never changes the
    // engine.
    return PushPointList(state, Self(object)->GetCurrentDynamicObjectHotSpotList(Id(state, 1)));
}

int SetObjectBoundingRectangle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const CollisionId id = Id(state, 1);
    // The id is read before this check, so a non-number id still raises an error when the
    // rectangle is missing.
    if (!lua_isuserdata(state, 2))
        return 0;
    // A userdata of another class, or one holding null, is a Lua argument error here.
    Self(object)->SetObjectBoundingRectangleValue(id, *LuaToObject<BeckRect>(state, 2, "BeckRect"));
    return 0;
}

int GetObjectBoundingRectangle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The script gets its own copy, so edits only take effect when passed back through
    // SetObjectBoundingRectangle.
    return PushRectangleCopy(state, Self(object)->GetObjectBoundingRectangleValue(Id(state, 1)));
}

int GetCurrentObjectBoundingRectangle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushRectangleCopy(state, Self(object)->GetCurrentObjectBoundingRectangleValue(Id(state, 1)));
}

// These strings are the names scripts call. SCRIPT_METHODS_END closes the table, so new entries go
// before it.
const ScriptMethod EngineMethods[] = {
    {"SetMaximumInterpolationValue", &SetMaximumInterpolationValue},
    {"GetMaximumInterpolationValue", &GetMaximumInterpolationValue},
    {"ObjectInCollision", &ObjectInCollision},
    {"SetObjectZCollision", &SetObjectZCollision},
    {"GetObjectZCollision", &GetObjectZCollision},
    {"SetDynamicObjectCanCollid", &SetDynamicObjectCanCollid},
    {"GetDynamicObjectCanCollid", &GetDynamicObjectCanCollid},
    {"SetDynamicObjectCollisionType", &SetDynamicObjectCollisionType},
    {"GetDynamicObjectCollisionType", &GetDynamicObjectCollisionType},
    {"SetDynamicObjectUpdateOnIdle", &SetDynamicObjectUpdateOnIdle},
    {"GetDynamicObjectUpdateOnIdle", &GetDynamicObjectUpdateOnIdle},
    {"SetDynamicObjectCollisionThickness", &SetDynamicObjectCollisionThickness},
    {"GetDynamicObjectCollisionThickness", &GetDynamicObjectCollisionThickness},
    {"SetDynamicObjectBoundingRectangleCheckingTileMap", &SetDynamicObjectBoundingRectangleCheckingTileMap},
    {"GetDynamicObjectBoundingRectangleCheckingTileMap", &GetDynamicObjectBoundingRectangleCheckingTileMap},
    {"GetStaticLineSegments", &GetStaticLineSegments},
    {"GetStaticCircles", &GetStaticCircles},
    {"GetStaticLineSegmentsNumber", &GetStaticLineSegmentsNumber},
    {"GetStaticCirclesNumber", &GetStaticCirclesNumber},
    {"GetDynamicObjectLineSegments", &GetDynamicObjectLineSegments},
    {"GetDynamicObjectCircles", &GetDynamicObjectCircles},
    {"GetDynamicObjectHotSpots", &GetDynamicObjectHotSpots},
    {"GetCurrentDynamicObjectLineSegments", &GetCurrentDynamicObjectLineSegments},
    {"GetCurrentDynamicObjectCircles", &GetCurrentDynamicObjectCircles},
    {"GetCurrentDynamicObjectHotSpots", &GetCurrentDynamicObjectHotSpots},
    {"SetObjectBoundingRectangle", &SetObjectBoundingRectangle},
    {"GetObjectBoundingRectangle", &GetObjectBoundingRectangle},
    {"GetCurrentObjectBoundingRectangle", &GetCurrentObjectBoundingRectangle},
    SCRIPT_METHODS_END};

} // namespace

// RegisterCollisionScriptClasses registers this table under the name "CollisionEngine".
const ScriptClass CollisionEngineScriptClass{"CollisionEngine", EngineMethods};

} // namespace Collision2D
