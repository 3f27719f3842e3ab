// The force list's script table.

#include "physics/Physics_Forces.h"
#include "physics/Physics_RigidBody.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Physics2D
{
namespace
{

using ScriptDetail::PushFlag;

// The object arrives untyped from the binding layer and is used as the force list.
Forces* Self(void* object)
{
    return static_cast<Forces*>(object);
}

int SetBody(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetBodyValue(LuaToObject<RigidBody>(state, 1, "RigidBody"));
    return 0;
}

int GetBody(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object)->GetBodyValue());
}

int AddForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The force comes from argument 1, and the slot index that Add answers is returned as a Lua
    // number.
    Force* force = ScriptDetail::TakeForceArgument(state, 1);
    lua_pushnumber(state, Self(object)->Add(Core::ObjectHandle<Force>(force)));
    return 1;
}

int RemoveForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The slot number goes through LuaNumberToInt32 before removal, and the flag reports whether
    // Remove succeeded.
    return PushFlag(state, Self(object)->Remove(LuaNumberToInt32(luaL_checknumber(state, 1))));
}

// Needs an argument, whose value is not used.
int RemoveAllForces(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    return PushFlag(state, Self(object)->RemoveAll());
}

// UpdateForces is bound here, so calling it does nothing and returns no values.
int Nothing(void*, lua_State*)
{
    return 0;
}

// Bindings for the force list, ending with the sentinel entry.
const ScriptMethod ForcesMethods[] = {
    {"SetBody", &SetBody},         {"GetBody", &GetBody},
    {"AddForce", &AddForce},       {"RemoveForce", &RemoveForce},
    {"RemoveAllForces", &RemoveAllForces}, {"UpdateForces", &Nothing},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass ForcesScriptClass{"Forces", ForcesMethods};

} // namespace Physics2D
