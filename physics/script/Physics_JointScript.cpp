// The joint table, shared by every joint kind and by contacts (each pushed under its own name).

#include "physics/Physics_Joint.h"
#include "physics/Physics_RigidBody.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"

#include <lua.hpp>

namespace Physics2D
{
namespace
{

using ScriptDetail::PushFlag;

// One table serves every joint kind and contacts, so the object is treated as the Joint base.
Joint* Self(void* object)
{
    return static_cast<Joint*>(object);
}

int SetActive(void* object, lua_State* state)
{
    if (lua_gettop(state) < 1)
        return 0;
    // Any nonzero number activates the joint and 0 deactivates it. A non-number raises a Lua error
    // through luaL_checknumber.
    Self(object)->SetActiveFlag(luaL_checknumber(state, 1) != 0);
    return 0;
}

// "IsLimit" answers as "IsActive".
int IsActive(void* object, lua_State* state)
{
    return PushFlag(state, Self(object)->GetActiveFlag());
}

// nil for a joint without bodies.
int GetBody1(void* object, lua_State* state)
{
    return LuaPushObject(state, Self(object)->GetBody1Ptr());
}

int GetBody2(void* object, lua_State* state)
{
    // Returns body 2 in the same way GetBody1 returns body 1.
    return LuaPushObject(state, Self(object)->GetBody2Ptr());
}

// The joint methods only toggle and read the active flag and fetch the two bodies.
const ScriptMethod JointMethods[] = {
    {"SetActive", &SetActive}, {"IsActive", &IsActive}, {"IsLimit", &IsActive},
    {"GetBody1", &GetBody1},   {"GetBody2", &GetBody2}, SCRIPT_METHODS_END};

// Null-terminated list of the extra name given to each concrete joint class below.
const char* const AnswersToJoint[] = {"Joint", nullptr};

} // namespace

// Every class here shares JointMethods, and none of them has a constructor entry.
const ScriptClass JointScriptClass{"Joint", JointMethods};
const ScriptClass JointNailScriptClass{"JointNail", JointMethods, nullptr, AnswersToJoint};
const ScriptClass JointHingeScriptClass{"JointHinge", JointMethods, nullptr, AnswersToJoint};
const ScriptClass JointSpringScriptClass{"JointSpring", JointMethods, nullptr, AnswersToJoint};
const ScriptClass JointSliderScriptClass{"JointSlider", JointMethods, nullptr, AnswersToJoint};
const ScriptClass JointFixedScriptClass{"JointFixed", JointMethods, nullptr, AnswersToJoint};
const ScriptClass JointAngularMotorScriptClass{"JointAngularMotor", JointMethods, nullptr, AnswersToJoint};
// Contact is registered with the joint table and the joint name list, the same as the joint kinds.
const ScriptClass ContactScriptClass{"Contact", JointMethods, nullptr, AnswersToJoint};

} // namespace Physics2D
