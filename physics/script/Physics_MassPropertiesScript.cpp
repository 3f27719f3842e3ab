// The mass properties' script table.

#include "physics/Physics_MassProperties.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Physics2D
{
namespace
{

MassProperties* Self(void* object)
{
    return static_cast<MassProperties*>(object);
}

// A Lua-callable setter for a MassProperties member. With no argument it returns and changes
// nothing, so mp:SetMass() keeps the earlier mass of 4. A non-number raises luaL_checknumber's
// error. The double is narrowed to float.
template <void (MassProperties::*Set)(float)> int SetValue(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    (Self(object)->*Set)(static_cast<float>(luaL_checknumber(state, 1)));
    return 0;
}

// Pushes the getter's float as a Lua number, as one result.
template <float (MassProperties::*Get)() const> int GetValue(void* object, lua_State* state)
{
    lua_pushnumber(state, (Self(object)->*Get)());
    return 1;
}

// With no argument the centre is left as it was: SetCenterOfMass() after {X = 1, Y = -1} still
// reads (1, -1).
int SetCenterOfMass(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetCenterOfMassValue(LuaReadPoint2D(state, 1));
    return 0;
}

int GetCenterOfMass(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->GetCenterOfMassValue());
    return 1;
}

// Scripts see the methods in this order, and the tests check it. MethodNames stops at the end
// marker's null name.
const ScriptMethod MassPropertiesMethods[] = {
    {"SetMass", &SetValue<&MassProperties::SetMassValue>},
    {"GetMass", &GetValue<&MassProperties::GetMassValue>},
    {"GetInverseMass", &GetValue<&MassProperties::GetInverseMassValue>},
    {"SetInertia", &SetValue<&MassProperties::SetInertiaValue>},
    {"GetInertia", &GetValue<&MassProperties::GetInertiaValue>},
    {"GetInverseInertia", &GetValue<&MassProperties::GetInverseInertiaValue>},
    {"SetCenterOfMass", &SetCenterOfMass},
    {"GetCenterOfMass", &GetCenterOfMass},
    SCRIPT_METHODS_END};

} // namespace

// LuaToObject checks arguments against this name, which gives the "MassProperties expected"
// errors.
const ScriptClass MassPropertiesScriptClass{"MassProperties", MassPropertiesMethods};

} // namespace Physics2D
