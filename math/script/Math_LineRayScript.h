#pragma once
// Bindings the line's and the ray's tables share: each compares itself with a line or a ray
// (argument 1 is taken as the other kind when it is one, else as its own kind, whose check names
// the expected class) and meets circles the same way.

#include "math/Math_Circle2D.h"
#include "math/Math_Line2D.h"
#include "math/Math_Ray2D.h"
#include "math/script/Math_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Math::ScriptDetail
{

template <class T> struct LineOrRay;
template <> struct LineOrRay<Line2D>
{
    using Other = Ray2D;
    static constexpr const char* name = "Line2D";
    static constexpr const char* otherName = "Ray2D";
};
template <> struct LineOrRay<Ray2D>
{
    using Other = Line2D;
    static constexpr const char* name = "Ray2D";
    static constexpr const char* otherName = "Line2D";
};

// `apply` on argument 1 as the other kind or as T.
template <class T, class Apply> auto WithLineOrRay(lua_State* state, Apply apply)
{
    using Kinds = LineOrRay<T>;
    if (LuaIsObject(state, 1, Kinds::otherName))
        return apply(*LuaToObject<typename Kinds::Other>(state, 1, Kinds::otherName));
    return apply(*LuaToObject<T>(state, 1, Kinds::name));
}

template <class T> int Perpendicular(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const T& self = *static_cast<T*>(object);
    lua_pushboolean(state, WithLineOrRay<T>(state, [&](const auto& other) { return self.IsPerpendicular(other); }));
    return 1;
}

template <class T> int Parallel(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const T& self = *static_cast<T*>(object);
    lua_pushboolean(state, WithLineOrRay<T>(state, [&](const auto& other) { return self.IsParallel(other); }));
    return 1;
}

template <class T> int AngleBetween(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    const T& self = *static_cast<T*>(object);
    lua_pushnumber(state, WithLineOrRay<T>(state, [&](const auto& other) { return self.AngleTo(other); }));
    return 1;
}

template <class T> int ClassifyToCircle(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D points[2];
    const int code = static_cast<T*>(object)->IntersectCircle(*LuaToObject<Circle2D>(state, 1, "Circle2D"), points);
    return PushCodeAndPoints(state, code, points, 2);
}

// Whether it touches the circle, and where.
template <class T> int Tangent(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Vector2D point;
    const bool tangent =
        static_cast<T*>(object)->TangentToCircle(*LuaToObject<Circle2D>(state, 1, "Circle2D"), point);
    lua_pushboolean(state, tangent);
    LuaPushPoint2D(state, point);
    return 2;
}

} // namespace Math::ScriptDetail
