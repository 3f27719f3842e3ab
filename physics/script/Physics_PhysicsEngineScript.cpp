// The physics engine's script table: bodies by id, joints, contacts and the world's settings.

#include "physics/Physics_PhysicsEngine.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

#include <cstdint>

namespace Physics2D
{
namespace
{

using ScriptDetail::PushFlag;

PhysicsEngine* Self(void* object)
{
    return static_cast<PhysicsEngine*>(object);
}

// Ids, indices and counts: the number truncated toward zero (strict read).
std::int32_t Integer(lua_State* state, int index)
{
    // A non-number raises "bad argument #1" (or whichever index it is), as in e:AddJoint('a', 2,
    // nail). 20.9 is read as 20.
    return LuaNumberToInt32(luaL_checknumber(state, index));
}

float Number(lua_State* state, int index)
{
    return static_cast<float>(luaL_checknumber(state, index));
}

// Entries mapped here ignore their arguments and give zero results, so the script sees nothing
// returned.
int Nothing(void*, lua_State*)
{
    return 0;
}

// The body is wrapped in an ObjectHandle. A wrong type raises "RigidBody expected". After
// RemoveRigidBody(2), adding b2 makes e:GetRigidBody(2) answer b2 again.
int AddRigidBody(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->RegisterRigidBody(Core::ObjectHandle<RigidBody>(LuaToObject<RigidBody>(state, 1, "RigidBody")));
    return 0;
}

// There is no argument-count check, so e:RemoveRigidBody() raises "bad argument #1" instead of
// returning nothing.
int RemoveRigidBody(void* object, lua_State* state)
{
    Self(object)->RemoveRigidBodyById(Integer(state, 1));
    return 0;
}

// A refused joint or contact is nil.
int AddJoint(void* object, lua_State* state)
{
    // With fewer than three arguments nothing is returned. The ids are read before the joint, so a
    // bad id fails first. A nil or non-joint third argument raises "Joint expected".
    if (lua_gettop(state) < 3)
        return 0;
    const std::int32_t id1 = Integer(state, 1);
    const std::int32_t id2 = Integer(state, 2);
    Joint* joint = LuaToObject<Joint>(state, 3, "Joint");
    Joint* attached = Self(object)->AttachJoint(id1, id2, joint);
    // The result is nil both when the engine refuses (ids 0, 0) and when the pointer cannot be
    // pushed.
    if (!attached || !Core::PushPointerToScript(state, attached, "Joint"))
        lua_pushnil(state);
    return 1;
}

int RemoveJoint(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // The joint argument is type-checked before the engine is told, and there is no result. In the
    // tests, removing nail leaves 5 of the 6 attached joints.
    Self(object)->DetachJoint(LuaToObject<Joint>(state, 1, "Joint"));
    return 0;
}

int AddContact(void* object, lua_State* state)
{
    // Follows the same steps as AddJoint. Ids 9 and 8 name no bodies, so that call answers nil.
    if (lua_gettop(state) < 3)
        return 0;
    const std::int32_t id1 = Integer(state, 1);
    const std::int32_t id2 = Integer(state, 2);
    Contact* contact = LuaToObject<Contact>(state, 3, "Contact");
    Contact* attached = Self(object)->AttachContact(id1, id2, contact);
    if (!attached || !Core::PushPointerToScript(state, attached, "Contact"))
        lua_pushnil(state);
    return 1;
}

int RemoveContact(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->DetachContact(LuaToObject<Contact>(state, 1, "Contact"));
    return 0;
}

int GetRigidBody(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // LuaPushObject supplies the result count itself. Ids 4, 0 and -1 answer nil, and so does
    // every id after Reset.
    return LuaPushObject(state, Self(object)->GetRigidBodyHandle(Integer(state, 1)).Get());
}

// Keys 1, 2, ... hold the bodies of those ids; the key of a removed id stays empty.
int GetRigidBodyList(void* object, lua_State* state)
{
    const PhysicsEngine::BodyVector& bodies = Self(object)->GetRigidBodyVector();
    // Makes room for the new table plus a body pushed above it before each store.
    luaL_checkstack(state, 3, "no room for the body list");
    // The array part is sized to the whole vector, holes included.
    lua_createtable(state, static_cast<int>(bodies.size()), 0);
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        // A removed body leaves a null handle. With [b1, null, b3] the table is {[1] = b1, [3] =
        // b3}.
        if (!bodies[i])
            continue;
        LuaPushObject(state, bodies[i].Get());
        // Vector index i is id i + 1, which is why body 0 of the vector is id 1.
        lua_rawseti(state, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int SetMassProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t id = Integer(state, 1);
    // The MassProperties userdata is copied into body id. The answer is 1 for a known id and 0
    // otherwise, as in SetMassProperties(1, mp) giving 1 and SetMassProperties(9, mp) giving 0.
    return PushFlag(state, Self(object)->SetMassPropertiesValue(
                               id, *LuaToObject<MassProperties>(state, 2, "MassProperties")));
}

int GetMassProperties(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t id = Integer(state, 1);
    // Writes the body's values into the MassProperties that is passed in. A mass of 1 set on it
    // reads back as 4 after the call.
    return PushFlag(state, Self(object)->GetMassPropertiesValue(
                               id, *LuaToObject<MassProperties>(state, 2, "MassProperties")));
}

int SetRigidBodyOrientation(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // A missing angle returns nothing. Otherwise the answer is 1 and the body reads 45, or 0 for
    // an unknown id.
    return PushFlag(state, Self(object)->SetRigidBodyOrientationValue(Integer(state, 1), Number(state, 2)));
}

// Vectors are tables: the setter reads "X" and "Y", the getters fill them in place.
int SetRigidBodyVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t id = Integer(state, 1);
    // A number here raises "table expected" before the engine is asked.
    luaL_checktype(state, 2, LUA_TTABLE);
    return PushFlag(state, Self(object)->SetRigidBodyVelocityValue(id, LuaReadVector2D(state, 2)));
}

// X and Y are written only when the body was found. A table passed with an unknown id keeps its
// old fields: {X = 9, Y = 9} stays (9, 9) and the answer is 0.
int FillVector(lua_State* state, int index, bool found, const Math::Vector2D& value)
{
    if (found)
    {
        lua_pushnumber(state, value.x);
        lua_setfield(state, index, "X");
        lua_pushnumber(state, value.y);
        lua_setfield(state, index, "Y");
    }
    return PushFlag(state, found);
}

int GetRigidBodyVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t id = Integer(state, 1);
    luaL_checktype(state, 2, LUA_TTABLE);
    Math::Vector2D velocity;
    // velocity is only read back when found is true.
    const bool found = Self(object)->GetRigidBodyVelocityValue(id, velocity);
    return FillVector(state, 2, found, velocity);
}

int SetRigidBodyAngularVelocity(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    return PushFlag(state, Self(object)->SetRigidBodyAngularVelocityValue(Integer(state, 1), Number(state, 2)));
}

int GetRigidBodyCenterOfMass(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    const std::int32_t id = Integer(state, 1);
    luaL_checktype(state, 2, LUA_TTABLE);
    Math::Vector2D center;
    // Gives the body's centre; a body placed at (3, 4) whose matrices are updated gives (3, 4).
    const bool found = Self(object)->GetRigidBodyCenterOfMassValue(id, center);
    return FillVector(state, 2, found, center);
}

int RemoveRigidBodyForce(void* object, lua_State* state)
{
    if (lua_gettop(state) < 2)
        return 0;
    // Argument 2 is the force slot. Removing slot 0 twice answers 1, then 0.
    return PushFlag(state, Self(object)->DetachRigidBodyForce(Integer(state, 1), Integer(state, 2)));
}

int RemoveAllRigidBodyForces(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Answers 1 for a known id, even with no forces attached, and 0 for id 6.
    return PushFlag(state, Self(object)->DetachAllRigidBodyForces(Integer(state, 1)));
}

int Update(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // A missing step returns without stepping; a string raises "bad argument #1".
    Self(object)->UpdateStep(Number(state, 1));
    return 0;
}

int PostCollisionUpdate(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->PostCollisionUpdateStep(Number(state, 1));
    return 0;
}

int Reset(void* object, lua_State*)
{
    // Any arguments are ignored. Afterwards the body list is empty, but GetStaticBody still
    // answers a body.
    Self(object)->ResetWorld();
    return 0;
}

// Pushes a float getter's value as one number result.
template <float (PhysicsEngine::*Value)() const> int PushValue(void* object, lua_State* state)
{
    lua_pushnumber(state, (Self(object)->*Value)());
    return 1;
}

int SetMaximumSimulationStep(void* object, lua_State* state)
{
    // There is no count check, so a missing value raises "bad argument #1" instead of being
    // ignored.
    Self(object)->SetMaximumSimulationStepValue(Number(state, 1));
    return 0;
}

// A negative count would wrap to billions of solver iterations: it counts as 0 (the engine's
// least count then applies).
int SetAccuracy(void* object, lua_State* state)
{
    // 20.9 becomes 20. -5 becomes 0, and 3 also reads back as 10 under the engine's least count.
    const std::int32_t iterations = Integer(state, 1);
    Self(object)->SetAccuracyValue(iterations < 0 ? 0u : static_cast<std::uint32_t>(iterations));
    return 0;
}

int GetAccuracy(void* object, lua_State* state)
{
    // The engine's unsigned count is pushed as a Lua number.
    lua_pushnumber(state, Self(object)->GetAccuracyValue());
    return 1;
}

int SetScale(void* object, lua_State* state)
{
    // The tests show SetScale(0) leaving the earlier scale of 2.
    Self(object)->SetScaleValue(Number(state, 1));
    return 0;
}

int GetStaticBody(void* object, lua_State* state)
{
    // The static body is pushed by pointer, and the answer is never nil in the tests, even after
    // Reset.
    return LuaPushObject(state, Self(object)->GetStaticBodyPtr());
}

// The order and names here are the script-visible interface, and the tests check them entry by
// entry. Names mapped to Nothing answer with zero results.
const ScriptMethod EngineMethods[] = {
    {"AddRigidBody", &AddRigidBody},
    {"CloneRigidBody", &Nothing},
    {"RemoveRigidBody", &RemoveRigidBody},
    {"AddJoint", &AddJoint},
    {"RemoveJoint", &RemoveJoint},
    {"AddContact", &AddContact},
    {"RemoveContact", &RemoveContact},
    {"GetRigidBody", &GetRigidBody},
    {"GetRigidBodyList", &GetRigidBodyList},
    {"SetMassProperties", &SetMassProperties},
    {"GetMassProperties", &GetMassProperties},
    {"SetRigidBodyOrientation", &SetRigidBodyOrientation},
    {"GetRigidBodyOrientation", &Nothing},
    {"SetRigidBodyVelocity", &SetRigidBodyVelocity},
    {"GetRigidBodyVelocity", &GetRigidBodyVelocity},
    {"SetRigidBodyAngularVelocity", &SetRigidBodyAngularVelocity},
    {"GetRigidBodyAngularVelocity", &Nothing},
    {"GetRigidBodyCenterOfMass", &GetRigidBodyCenterOfMass},
    {"AddRigidBodyForce", &Nothing},
    {"RemoveRigidBodyForce", &RemoveRigidBodyForce},
    {"RemoveAllRigidBodyForces", &RemoveAllRigidBodyForces},
    {"Update", &Update},
    {"PostCollisionUpdate", &PostCollisionUpdate},
    {"SetContactListUpdate", &Nothing},
    {"SetContactListUpdateData", &Nothing},
    {"GetContactListUpdateData", &Nothing},
    {"Reset", &Reset},
    {"GetPlusInfinity", &PushValue<&PhysicsEngine::GetPlusInfinityValue>},
    {"GetMinusInfinity", &PushValue<&PhysicsEngine::GetMinusInfinityValue>},
    {"GetSimulationStep", &PushValue<&PhysicsEngine::GetSimulationStepValue>},
    {"GetSimulationInverseStep", &PushValue<&PhysicsEngine::GetSimulationInverseStepValue>},
    {"SetMaximumSimulationStep", &SetMaximumSimulationStep},
    {"GetMaximumSimulationStep", &PushValue<&PhysicsEngine::GetMaximumSimulationStepValue>},
    {"SetAccuracy", &SetAccuracy},
    {"GetAccuracy", &GetAccuracy},
    {"SetScale", &SetScale},
    {"GetScale", &PushValue<&PhysicsEngine::GetScaleValue>},
    {"GetEpsilon", &PushValue<&PhysicsEngine::GetEpsilonValue>},
    {"GetStaticBody", &GetStaticBody},
    SCRIPT_METHODS_END};

} // namespace

// Scripts reach these methods through the global named "PhysicsEngine", and LuaToObject checks
// against that name.
const ScriptClass PhysicsEngineScriptClass{"PhysicsEngine", EngineMethods};

} // namespace Physics2D
