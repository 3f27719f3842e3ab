/*
 * Registers the sixteen physics script tables in one call and defines the helpers that the table
 * files share. PushFlag turns a found-or-done answer into a number. PushMatrix builds a matrix
 * through the script's own CreateMatrix function and then fills it. TakeForceArgument moves a
 * script-made force out of the script's clean-up list, so that a C++ handle can own it.
 */
#include "physics/script/Physics_ScriptClasses.h"

#include "physics/Physics_Forces.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Physics2D
{

void RegisterPhysicsScriptClasses()
{
    // The host must have these tables registered before it starts, as the test fixture's SetUp
    // does before the base SetUp. Each entry is the table that its own file defines.
    RegisterScriptClasses({&PhysicsEngineScriptClass, &JointScriptClass, &JointNailScriptClass, &JointHingeScriptClass,
                           &JointSpringScriptClass, &JointSliderScriptClass, &JointFixedScriptClass,
                           &JointAngularMotorScriptClass, &ContactScriptClass, &RigidBodyScriptClass,
                           &MassPropertiesScriptClass, &ForceScriptClass, &ConstantForceScriptClass,
                           &GravityForceScriptClass, &DragForceScriptClass, &ForcesScriptClass});
}

namespace ScriptDetail
{

int PushFlag(lua_State* state, bool value)
{
    lua_pushnumber(state, value ? 1 : 0);
    return 1;
}

int PushMatrix(lua_State* state, const Math::Matrix3x3& matrix)
{
    static const char* const Fields[9] = {"Ma00", "Ma01", "Ma02", "Ma10", "Ma11", "Ma12", "Ma20", "Ma21", "Ma22"};
    luaL_checkstack(state, 3, "no room for a matrix");
    // The script defines CreateMatrix as a global. It is called with no arguments in protected
    // mode, so a Lua error inside it comes back here as a status. The error is then raised again
    // with CreateMatrix's message; luaL_error does not return.
    lua_getfield(state, LUA_GLOBALSINDEX, "CreateMatrix");
    if (lua_pcall(state, 0, 1, 0) != 0)
        return luaL_error(state, "CreateMatrix failed: %s", lua_tostring(state, -1));
    if (!lua_istable(state, -1))
        return luaL_error(state, "CreateMatrix made no table");
    // The nine names are read in the order of m[0] to m[8], so Ma01 is m[1] and Ma12 is m[5]. In
    // the tests a body at (1, 2) gives Ma02 = 1 and Ma12 = 2.
    for (int i = 0; i < 9; ++i)
    {
        lua_pushnumber(state, matrix.m[i]);
        lua_setfield(state, -2, Fields[i]);
    }
    return 1;
}

Force* TakeForceArgument(lua_State* state, int index)
{
    Force* force = LuaToObject<Force>(state, index, "Force");
    // Called before the caller wraps the force in an ObjectHandle. In the ownership test, three
    // forces are made and one is attached, so the script-made count rises by 2, not 3.
    TakeScriptMadeObject(force);
    return force;
}

} // namespace ScriptDetail

} // namespace Physics2D
