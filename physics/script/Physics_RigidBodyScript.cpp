// The rigid body's script table.

#include "physics/Physics_RigidBody.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"
#include "script/Script_Ownership.h"

#include <lua.hpp>

namespace Physics2D
{
namespace
{

using ScriptDetail::PushFlag;
using ScriptDetail::PushMatrix;

RigidBody* Self(void* object)
{
    return static_cast<RigidBody*>(object);
}

// Copies a MassProperties argument into the body. No argument changes nothing; a RigidBody
// argument raises "MassProperties expected".
int SetMassProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetMassPropertiesValue(*LuaToObject<MassProperties>(state, 1, "MassProperties"));
    return 0;
}

// A copy owned by its userdata.
int GetMassProperties(void* object, lua_State* state)
{
    // A change to the returned copy does not touch the body until SetMassProperties: mp:SetMass(8)
    // leaves the body's mass at 2.
    return LuaPushOwnedCopy(state, Self(object)->GetMassPropertiesValue(), "MassProperties");
}

int SetVelocity(void* object, lua_State* state)
{
    // A non-table (a string, a number or no argument) is ignored silently, not raised, unlike
    // SetOrientation({}).
    if (!lua_istable(state, 1))
        return 0;
    Self(object)->SetVelocityValue(LuaReadVector2D(state, 1));
    return 0;
}

int GetVelocity(void* object, lua_State* state)
{
    // Each call pushes a new table whose className is "Vector2D".
    LuaPushVector2D(state, Self(object)->GetVelocityValue());
    return 1;
}

int SetAngularVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // No argument is a no-op; a table raises "number expected".
    Self(object)->SetAngularVelocityValue(static_cast<float>(luaL_checknumber(state, 1)));
    return 0;
}

int GetAngularVelocity(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetAngularVelocityValue());
    return 1;
}

int SetPosition(void* object, lua_State* state)
{
    if (!lua_istable(state, 1))
        return 0;
    // A non-table such as 5 is ignored, as in SetVelocity, so the position stays (1, 2).
    Self(object)->SetPositionValue(LuaReadPoint2D(state, 1));
    return 0;
}

int GetPosition(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->GetPositionValue());
    return 1;
}

int SetOrientation(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetOrientationValue(static_cast<float>(luaL_checknumber(state, 1)));
    return 0;
}

int GetOrientation(void* object, lua_State* state)
{
    lua_pushnumber(state, Self(object)->GetOrientationValue());
    return 1;
}

template <const Math::Matrix3x3& (RigidBody::*Matrix)() const> int GetMatrix(void* object, lua_State* state)
{
    // The cast to const selects the const member that the template names, so one template serves
    // GetMatrix, GetRotationMatrix and GetInverseMatrix. Each one is filled through PushMatrix.
    return PushMatrix(state, (static_cast<const RigidBody*>(Self(object))->*Matrix)());
}

int GetCenterOfMass(void* object, lua_State* state)
{
    // In the tests this follows the body's position: (1, 2) after SetPosition({X = 1, Y = 2}).
    LuaPushPoint2D(state, Self(object)->GetCenterOfMassValue());
    return 1;
}

int Nothing(void*, lua_State*)
{
    return 0;
}

int AddForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Ownership leaves the script's clean-up list before the handle takes the force.
    Force* force = ScriptDetail::TakeForceArgument(state, 1);
    // Answers the slot index: the first two forces get 0 and 1. A force already held by another
    // list gets -1.
    lua_pushnumber(state, Self(object)->AttachForce(Core::ObjectHandle<Force>(force)));
    return 1;
}

int RemoveForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The slot is truncated to an integer. Slot 7 or -1 answers 0, as does a slot that was already
    // removed.
    return PushFlag(state, Self(object)->DetachForce(LuaNumberToInt32(luaL_checknumber(state, 1))));
}

int RemoveAllForces(void* object, lua_State* state)
{
    // Answers 1 in the tests, even when no force was left to remove.
    return PushFlag(state, Self(object)->DetachAllForces());
}

const ScriptMethod RigidBodyMethods[] = {
    {"SetMassProperties", &SetMassProperties},
    {"GetMassProperties", &GetMassProperties},
    {"SetVelocity", &SetVelocity},
    {"GetVelocity", &GetVelocity},
    {"SetAngularVelocity", &SetAngularVelocity},
    {"GetAngularVelocity", &GetAngularVelocity},
    {"SetPosition", &SetPosition},
    {"GetPosition", &GetPosition},
    {"SetOrientation", &SetOrientation},
    {"GetOrientation", &GetOrientation},
    {"GetMatrix", &GetMatrix<&RigidBody::GetMatrixValue>},
    {"GetRotationMatrix", &GetMatrix<&RigidBody::GetRotationMatrixValue>},
    {"GetInverseMatrix", &GetMatrix<&RigidBody::GetInverseMatrixValue>},
    {"GetCenterOfMass", &GetCenterOfMass},
    {"SetData", &Nothing},
    {"GetData", &Nothing},
    {"AddForce", &AddForce},
    {"RemoveForce", &RemoveForce},
    {"RemoveAllForces", &RemoveAllForces},
    SCRIPT_METHODS_END};

} // namespace

const ScriptClass RigidBodyScriptClass{"RigidBody", RigidBodyMethods};

} // namespace Physics2D
