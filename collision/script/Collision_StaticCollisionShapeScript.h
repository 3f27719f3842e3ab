#pragma once
// What the static circle's and static segment's tables share: z, id, user id and the shape,
// which "SetCircle"/"SetLineSegment" and the member store copy (a shape a script also holds must
// not be adopted: it would be freed twice).

#include "collision/script/Collision_DynamicCollisionShapeScript.h"

namespace Collision2D::ScriptDetail
{

// Shape access of the static classes: the shape or null, and a copy of a value put in place.
template <class StaticClass> struct StaticShapeAccess;

template <class StaticClass> int SetZCollision(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    static_cast<StaticClass*>(object)->SetZCollisionValue(Byte(state, 1));
    return 0;
}

template <class StaticClass> int SetShape(void* object, lua_State* state)
{
    using Access = StaticShapeAccess<StaticClass>;
    if (!lua_isuserdata(state, 1))
        return 0;
    const auto* value = LuaToObject<typename Access::Shape>(state, 1, ShapeScriptName<typename Access::Shape>());
    Access::Put(*static_cast<StaticClass*>(object), *value);
    return 0;
}

template <class StaticClass> int GetShape(void* object, lua_State* state)
{
    using Access = StaticShapeAccess<StaticClass>;
    auto& owner = *static_cast<StaticClass*>(object);
    return PushPartOrNil(state, owner, Access::Get(owner), ShapeScriptName<typename Access::Shape>());
}

template <class StaticClass> int GetId(void* object, lua_State* state)
{
    lua_pushnumber(state, static_cast<StaticClass*>(object)->GetIdValue());
    return 1;
}

template <class StaticClass> int GetZCollision(void* object, lua_State* state)
{
    lua_pushnumber(state, static_cast<StaticClass*>(object)->GetZCollisionValue());
    return 1;
}

template <class StaticClass> int GetShapeMember(lua_State* state, void* field)
{
    using Access = StaticShapeAccess<StaticClass>;
    auto& owner = *static_cast<StaticClass*>(field);
    return PushPartOrNil(state, owner, Access::Get(owner), ShapeScriptName<typename Access::Shape>());
}

template <class StaticClass> int SetShapeMember(lua_State* state, void* field)
{
    using Access = StaticShapeAccess<StaticClass>;
    const auto* value = LuaToObject<typename Access::Shape>(state, 3, ShapeScriptName<typename Access::Shape>());
    Access::Put(*static_cast<StaticClass*>(field), *value);
    return 0;
}

} // namespace Collision2D::ScriptDetail
