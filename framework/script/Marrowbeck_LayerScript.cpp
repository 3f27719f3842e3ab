// The layer's script table ("Layer") and its script constructor.

#include "framework/Marrowbeck_Layer.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "framework/script/Marrowbeck_ScriptSupport.h"
#include "network/Marrowbeck_BeckPlayer.h"

#include <lua.hpp>

namespace Marrowbeck
{
namespace
{

using namespace ScriptSupport;

// The object arrives as an untyped pointer, and static_cast from void* checks nothing, so every
// binding below assumes object really points at a Layer.
Layer& Self(void* object)
{
    return *static_cast<Layer*>(object);
}

// With no argument the call does nothing. An argument that is neither string nor number raises a
// Lua error inside luaL_checklstring, and a number is taken as its text. Returning 0 gives the
// script no results.
int SetName(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetNameValue(CheckString(state, 1));
    return 0;
}

int GetName(void* object, lua_State* state)
{
    // The name goes back with its explicit length, so text with embedded zero bytes comes back
    // whole.
    PushString(state, Self(object).GetNameValue());
    return 1;
}

int SetZOrder(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetZOrderValue(CheckFloat(state, 1));
    return 0;
}

int GetZOrder(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetZOrderValue());
    return 1;
}

// Both axes are required: SetScale(2) with a single argument changes nothing instead of scaling
// both axes by 2.
int SetScale(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 2)
        Self(object).SetScaleXY(CheckFloat(state, 1), CheckFloat(state, 2));
    return 0;
}

int GetScale(void* object, lua_State* state)
{
    // GetScaleXY fills x and y through references. The pair goes back as one vector value, which
    // is why the count returned is 1 and not 2.
    float x = 0.0f;
    float y = 0.0f;
    Self(object).GetScaleXY(x, y);
    LuaPushVector2D(state, x, y);
    return 1;
}

int SetRotation(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetRotationValue(CheckFloat(state, 1));
    return 0;
}

int GetRotation(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetRotationValue());
    return 1;
}

int GetIndex(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetIndexValue());
    return 1;
}

int GetLayerCollision(void* object, lua_State* state)
{
    // The result count comes from LuaPushAny itself rather than being fixed at 1.
    return LuaPushAny(state, Self(object).GetCollisionLayerObject());
}

// The argument is read only when it is present and is userdata, so an absent one or nil gives
// null. Example: AddGameObject(obj, true) has top 2, so index 3 is absent and the owner is null.
BeckPlayer* OptionalPlayer(lua_State* state, int index)
{
    return lua_gettop(state) >= index && lua_isuserdata(state, index)
               ? LuaToObject<BeckPlayer>(state, index, "BeckPlayer")
               : nullptr;
}

int AddGameObject(void* object, lua_State* state)
{
    // A first argument that is missing or not userdata makes the call a silent no-op.
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    auto* added = LuaToObject<GameObject>(state, 1, "GameObject");
    // Absent or nil reads as false through lua_toboolean, so the network flag defaults to off.
    const bool network = ToBool(state, 2);
    BeckPlayer* owner = OptionalPlayer(state, 3);
    Self(object).Add(added, network, owner);
    return 0;
}

int AddNetworkGameObject(void* object, lua_State* state)
{
    // Here the owner is argument 2, not 3 as in AddGameObject, because this call takes no network
    // flag.
    if (lua_gettop(state) < 1)
        return 0;
    const Core::String name = CheckString(state, 1);
    GameObject* added = Self(object).AddNetworkGameObjectByName(name, OptionalPlayer(state, 2));
    return added ? LuaPushObject(state, added) : 0;
}

int RemoveGameObject(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1 || !lua_isuserdata(state, 1))
        return 0;
    Self(object).Remove(LuaToObject<GameObject>(state, 1, "GameObject"));
    return 0;
}

int AddCollisionData(void* object, lua_State* state)
{
    const int count = lua_gettop(state);
    // The call needs a point table, a shape argument and a z value. Fewer arguments, or a first
    // argument that is not a table, add nothing.
    if (count < 3 || !lua_istable(state, 1))
        return 0;
    const Math::Vector2D first = LuaReadPoint2D(state, 1);
    // z is checked before the shape is looked at, so a non-number third argument raises even when
    // argument 2 would have been ignored.
    const std::uint8_t z = LuaNumberToByte(luaL_checknumber(state, 3));
    // The user id is optional and defaults to 0. A negative value wraps in the cast, so -1 becomes
    // 4294967295.
    const std::uint32_t userId = count >= 4 ? static_cast<std::uint32_t>(CheckInt(state, 4)) : 0u;
    // Argument 2 picks the shape. A number gives a circle around the first point, a point table
    // gives a segment from the first point to it, and any other type adds nothing. Example:
    // AddCollisionData({0,0}, {10,0}, 1, 7) adds a segment with z 1 and user id 7.
    if (lua_type(state, 2) == LUA_TNUMBER)
        Self(object).AddStaticCircle(first, CheckFloat(state, 2), z, userId);
    else if (lua_istable(state, 2))
        Self(object).AddStaticLineSegment(first, LuaReadPoint2D(state, 2), z, userId);
    return 0;
}

int ReadInformation_StaticCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).ReadStaticCollisionFile(CheckString(state, 1));
    return 0;
}

int SetCollisionProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 3 || !lua_istable(state, 1))
        return 0;
    const Math::Vector2D origin = LuaReadPoint2D(state, 1);
    // The fourth grid argument is fixed at 100 and cannot be set from script.
    Self(object).SetCollisionGrid(origin, CheckInt(state, 2), CheckInt(state, 3), 100);
    return 0;
}

int GetCollisionId(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetCollisionIdValue());
    return 1;
}

int GetGameObjects(void* object, lua_State* state)
{
    // A fresh list is built on each call. The script gets a new array table, which is empty rather
    // than nil when the layer holds no objects.
    GameObjectList objects;
    Self(object).CollectGameObjects(objects);
    return PushObjectTable(state, objects);
}

int GetGameObjectsCount(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object).GetGameObjectsCountValue());
    return 1;
}

int SetVisibleCollisionData(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVisibleCollisionDataValue(ToBool(state, 1));
    return 0;
}

int GetVisibleCollisionData(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetVisibleCollisionDataValue());
    return 1;
}

int SetCollisionDataColor(void* object, lua_State* state)
{
    // The color must arrive as a table; anything else is ignored without an error.
    if (lua_gettop(state) >= 1 && lua_istable(state, 1))
        Self(object).SetCollisionDataColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetCollisionDataColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetCollisionDataColorValue());
    return 1;
}

int SetVisibleLayerPartition(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1)
        Self(object).SetVisibleLayerPartitionValue(ToBool(state, 1));
    return 0;
}

int GetVisibleLayerPartition(void* object, lua_State* state)
{
    lua_pushboolean(state, Self(object).GetVisibleLayerPartitionValue());
    return 1;
}

int SetLayerPartitionColor(void* object, lua_State* state)
{
    if (lua_gettop(state) >= 1 && lua_istable(state, 1))
        Self(object).SetLayerPartitionColorValue(LuaReadColor(state, 1));
    return 0;
}

int GetLayerPartitionColor(void* object, lua_State* state)
{
    LuaPushColor(state, Self(object).GetLayerPartitionColorValue());
    return 1;
}

// Layer([zOrder]).
int Construct(lua_State* state)
{
    // The z order defaults to 0 only when no argument is passed. Layer(nil) has top 1, so
    // CheckFloat raises.
    const float zOrder = lua_gettop(state) >= 1 ? CheckFloat(state, 1) : 0.0f;
    // The new layer is recorded as script-made before it is pushed, which is what lets the level's
    // AddLayer take it over later.
    return PushScriptMade(state, CORE_NEW Layer(zOrder));
}

// Each {name, function} pair is built from the identifier, so a script name always matches its
// binding. The #undef keeps the macro out of the rest of the file.
#define LAYER_METHOD(Name) {#Name, &Name}
const ScriptMethod LayerMethods[] = {
    LAYER_METHOD(SetName), LAYER_METHOD(GetName), LAYER_METHOD(SetZOrder), LAYER_METHOD(GetZOrder),
    LAYER_METHOD(SetScale), LAYER_METHOD(GetScale), LAYER_METHOD(SetRotation), LAYER_METHOD(GetRotation),
    LAYER_METHOD(GetIndex), LAYER_METHOD(GetLayerCollision), LAYER_METHOD(AddGameObject),
    LAYER_METHOD(AddNetworkGameObject), LAYER_METHOD(RemoveGameObject), LAYER_METHOD(AddCollisionData),
    LAYER_METHOD(ReadInformation_StaticCollision), LAYER_METHOD(SetCollisionProperties),
    LAYER_METHOD(GetCollisionId), LAYER_METHOD(GetGameObjects), LAYER_METHOD(GetGameObjectsCount),
    LAYER_METHOD(SetVisibleCollisionData), LAYER_METHOD(GetVisibleCollisionData),
    LAYER_METHOD(SetCollisionDataColor), LAYER_METHOD(GetCollisionDataColor),
    LAYER_METHOD(SetVisibleLayerPartition), LAYER_METHOD(GetVisibleLayerPartition),
    LAYER_METHOD(SetLayerPartitionColor), LAYER_METHOD(GetLayerPartitionColor), SCRIPT_METHODS_END};
#undef LAYER_METHOD

} // namespace

// The class is registered under the script name Layer with Construct as its constructor. The
// fourth slot, where Sound and Sprite put their AnswersTo list, is null here.
const ScriptClass LayerScriptClass{"Layer", LayerMethods, nullptr, nullptr, &Construct};

} // namespace Marrowbeck
