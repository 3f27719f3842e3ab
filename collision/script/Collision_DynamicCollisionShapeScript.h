#pragma once
// What the frame circle's and frame segment's tables share: the user id and the four variants as
// members (stored as copies of a shape value, pushed as the variant itself; a shape made by a
// script constructor has no variants yet: its members read nil and ignore stores).

#include "collision/script/Collision_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include "math/Math_Circle2D.h"
#include "math/Math_LineSegment2D.h"

#include <lua.hpp>

namespace Collision2D::ScriptDetail
{

template <class Shape> const char* ShapeScriptName();
template <> inline const char* ShapeScriptName<Math::Circle2D>()
{
    return "Circle2D";
}
template <> inline const char* ShapeScriptName<Math::LineSegment2D>()
{
    return "LineSegment2D";
}

template <class FrameShapeClass> int SetUserId(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    static_cast<FrameShapeClass*>(object)->SetUserIdValue(Integer(state, 1));
    return 0;
}

template <class FrameShapeClass> int GetUserId(void* object, lua_State* state)
{
    lua_pushnumber(state, static_cast<FrameShapeClass*>(object)->GetUserIdValue());
    return 1;
}

// Member accessors get the object itself (offset 0).
template <class FrameShapeClass, class Shape, int Variant> int GetVariantMember(lua_State* state, void* field)
{
    auto& owner = *static_cast<FrameShapeClass*>(field);
    return PushPartOrNil(state, owner, owner.GetVariant(Variant), ShapeScriptName<Shape>());
}

template <class FrameShapeClass, class Shape, int Variant> int SetVariantMember(lua_State* state, void* field)
{
    const Shape* value = LuaToObject<Shape>(state, 3, ShapeScriptName<Shape>());
    if (Shape* variant = static_cast<FrameShapeClass*>(field)->GetVariant(Variant))
        *variant = *value;
    return 0;
}

} // namespace Collision2D::ScriptDetail
