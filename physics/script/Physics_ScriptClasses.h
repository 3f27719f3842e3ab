#pragma once
// The physics script tables: "PhysicsEngine", "Joint" (every joint kind and contacts reach it
// through their own script names), "RigidBody", "MassProperties", the force table ("Force" and
// every force kind, whose script names are also their script constructors) and the force list
// ("Forces").
//
// Physics results without an object are nil (a refused joint or contact, an unknown body id, a
// joint without bodies). Mass properties handed to a script are copies owned by their userdata.

#include "math/Math_Matrix3x3.h"

struct lua_State;
struct ScriptClass;

namespace Physics2D
{

class Force;

extern const ScriptClass PhysicsEngineScriptClass;
extern const ScriptClass JointScriptClass;
extern const ScriptClass JointNailScriptClass;
extern const ScriptClass JointHingeScriptClass;
extern const ScriptClass JointSpringScriptClass;
extern const ScriptClass JointSliderScriptClass;
extern const ScriptClass JointFixedScriptClass;
extern const ScriptClass JointAngularMotorScriptClass;
extern const ScriptClass ContactScriptClass;
extern const ScriptClass RigidBodyScriptClass;
extern const ScriptClass MassPropertiesScriptClass;
extern const ScriptClass ForceScriptClass;
extern const ScriptClass ConstantForceScriptClass;
extern const ScriptClass GravityForceScriptClass;
extern const ScriptClass DragForceScriptClass;
extern const ScriptClass ForcesScriptClass;

// Registers every physics table with the script host's machinery; run before the host starts.
void RegisterPhysicsScriptClasses();

namespace ScriptDetail
{
// Pushes 1 for true, 0 for false (the physics tables answer numbers); one result.
int PushFlag(lua_State* state, bool value);
// The matrix as a table of the script's "CreateMatrix" with "Ma00" ... "Ma22"; one result.
int PushMatrix(lua_State* state, const Math::Matrix3x3& matrix);
// A force taken from the script: one made by a script constructor is taken over by the handle
// the caller stores it in, so freeing the script's objects cannot free it a second time.
Force* TakeForceArgument(lua_State* state, int index);
} // namespace ScriptDetail

} // namespace Physics2D
