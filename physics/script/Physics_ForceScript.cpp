// The force table, shared by every force kind, and the kinds' script constructors.

#include "physics/Physics_Forces.h"
#include "physics/Physics_RigidBody.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Physics2D
{
namespace
{

// The binding layer passes the object untyped. This table serves every force kind, so the object
// is treated as the Force base.
Force* Self(void* object)
{
    return static_cast<Force*>(object);
}

float Number(lua_State* state, int index)
{
    // luaL_checknumber raises a Lua error when the argument is not a number, so a bad argument
    // ends the call instead of reading as 0.
    return static_cast<float>(luaL_checknumber(state, index));
}

int Initialize(void* object, lua_State* state)
{
    // Every setter here returns no values, and does nothing when called with no arguments.
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetBody(LuaToObject<RigidBody>(state, 1, "RigidBody"));
    return 0;
}

int Evaluate(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->Evaluate(Number(state, 1));
    return 0;
}

// The alive flag is not answered.
int Update(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->AdvanceTime(Number(state, 1));
    return 0;
}

int SetPosition(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Positions are read with the point reader, matching the point writer in GetPosition, so a
    // position round-trips in the same script form.
    Self(object)->SetPositionValue(LuaReadPoint2D(state, 1));
    return 0;
}

int GetPosition(void* object, lua_State* state)
{
    LuaPushPoint2D(state, Self(object)->GetPositionValue());
    return 1;
}

int GetVector(void* object, lua_State* state)
{
    // The vector uses the vector writer, unlike the position, which uses the point writer.
    LuaPushVector2D(state, Self(object)->GetVectorValue());
    return 1;
}

int GetBody(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object)->GetBodyValue());
}

// One getter serves every float-valued Force accessor. Because the member pointer is a template
// argument, each instance is its own function with the ScriptMethod signature.
template <float (Force::*Value)() const> int PushValue(void* object, lua_State* state)
{
    lua_pushnumber(state, (Self(object)->*Value)());
    return 1;
}

int SetTimeToLive(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    Self(object)->SetTimeToLiveValue(Number(state, 1));
    return 0;
}

int GetEvaluatedForce(void* object, lua_State* state)
{
    LuaPushVector2D(state, Self(object)->GetEvaluatedForceValue());
    return 1;
}

// A script-made force: followed until an owner takes it, pushed under its kind's name.
int PushMade(lua_State* state, Force* force)
{
    AdoptScriptMadeObject(force);
    return LuaPushObject(state, force);
}

// ConstantForce(vector | torque, ttl), (position, vector, ttl), (direction | angle, magnitude,
// ttl), (position, direction | angle, magnitude, ttl); with fewer arguments a default one.
int ConstructConstantForce(lua_State* state)
{
    // Dispatch goes by argument count, then by which arguments are tables. For example,
    // ConstantForce(v, 5) with a table v takes the vector form, while ConstantForce(2, 5) takes
    // the torque form.
    const int count = lua_gettop(state);
    // Zero and one argument both give the default force, so a lone argument is ignored.
    if (count < 2)
        return PushMade(state, CORE_NEW ConstantForce());
    if (count == 2)
    {
        // The time to live is always the last argument of the form chosen.
        const float timeToLive = Number(state, 2);
        if (lua_istable(state, 1))
            return PushMade(state, CORE_NEW ConstantForce(LuaReadVector2D(state, 1), timeToLive));
        return PushMade(state, CORE_NEW ConstantForce(Number(state, 1), timeToLive));
    }
    if (count == 3)
    {
        const float timeToLive = Number(state, 3);
        // A table in second place means (position, vector, ttl). Otherwise the second argument is
        // the magnitude, and the first chooses between a direction table and an angle.
        if (lua_istable(state, 2))
            return PushMade(state, CORE_NEW ConstantForce(LuaReadPoint2D(state, 1), LuaReadVector2D(state, 2), timeToLive));
        const float magnitude = Number(state, 2);
        if (lua_istable(state, 1))
            return PushMade(state, CORE_NEW ConstantForce(LuaReadVector2D(state, 1), magnitude, timeToLive));
        return PushMade(state, CORE_NEW ConstantForce(Number(state, 1), magnitude, timeToLive));
    }
    // Four or more arguments use the four-argument form, and anything past the fourth is ignored.
    const float timeToLive = Number(state, 4);
    const float magnitude = Number(state, 3);
    const Math::Vector2D position = LuaReadPoint2D(state, 1);
    // The position comes first. The second argument is a direction when it is a table and an angle
    // when it is a number.
    if (lua_istable(state, 2))
        return PushMade(state, CORE_NEW ConstantForce(position, LuaReadVector2D(state, 2), magnitude, timeToLive));
    return PushMade(state, CORE_NEW ConstantForce(position, Number(state, 2), magnitude, timeToLive));
}

// GravityForce(direction, magnitude); otherwise straight down at 9.8.
int ConstructGravityForce(lua_State* state)
{
    // The direction table and the magnitude are both required. A non-table first argument or a
    // single argument falls back to the default.
    if (lua_gettop(state) >= 2 && lua_istable(state, 1))
    {
        const float magnitude = Number(state, 2);
        return PushMade(state, CORE_NEW GravityForce(LuaReadVector2D(state, 1), magnitude));
    }
    return PushMade(state, CORE_NEW GravityForce());
}

// DragForce(linear, angular); otherwise both 0.
int ConstructDragForce(lua_State* state)
{
    // Two numbers are required. With only one argument, the default is used rather than a partial
    // drag.
    if (lua_gettop(state) >= 2)
    {
        const float linear = Number(state, 1);
        const float angular = Number(state, 2);
        return PushMade(state, CORE_NEW DragForce(linear, angular));
    }
    return PushMade(state, CORE_NEW DragForce());
}

// Maps script method names to handlers and ends with the sentinel. GetTime, GetTimeToLive and
// GetEvaluatedTorque each use their own PushValue instance.
const ScriptMethod ForceMethods[] = {
    {"Initialize", &Initialize},
    {"Evaluate", &Evaluate},
    {"Update", &Update},
    {"SetPosition", &SetPosition},
    {"GetPosition", &GetPosition},
    {"GetVector", &GetVector},
    {"GetBody", &GetBody},
    {"GetTime", &PushValue<&Force::GetTimeValue>},
    {"SetTimeToLive", &SetTimeToLive},
    {"GetTimeToLive", &PushValue<&Force::GetTimeToLiveValue>},
    {"GetEvaluatedForce", &GetEvaluatedForce},
    {"GetEvaluatedTorque", &PushValue<&Force::GetEvaluatedTorqueValue>},
    SCRIPT_METHODS_END};

// Null-terminated list of the extra name given to each force kind's class.
const char* const AnswersToForce[] = {"Force", nullptr};

} // namespace

// The base class is registered with no constructor entry, unlike the three kinds below.
const ScriptClass ForceScriptClass{"Force", ForceMethods};
// All three kinds share the same method table and differ only in the constructor.
const ScriptClass ConstantForceScriptClass{"ConstantForce", ForceMethods, nullptr, AnswersToForce,
                                           &ConstructConstantForce};
const ScriptClass GravityForceScriptClass{"GravityForce", ForceMethods, nullptr, AnswersToForce,
                                          &ConstructGravityForce};
const ScriptClass DragForceScriptClass{"DragForce", ForceMethods, nullptr, AnswersToForce, &ConstructDragForce};

} // namespace Physics2D
