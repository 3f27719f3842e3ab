/*
 * Runs gtest cases against the physics script tables inside a script host fixture. SetUp builds an
 * engine with three bodies, six joints and a contact, and exposes them and the first body's force
 * list as Lua globals. It also defines short aliases and a CreateMatrix constructor. The cases
 * then run Lua snippets in order through ExpectRows and compare each snippet's printed results, or
 * its error prefix, with the expected text. Rows within one ExpectRows call share state, so a
 * later row sees what earlier rows changed. TearDown frees script-made objects and then drops the
 * fixture's handles.
 */
#include "physics/Physics_Globals.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/script/Physics_ScriptClasses.h"
#include "script/Script_Bindings.h"
#include "script/testing/Script_HostFixture.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace Physics2D;
using Math::Vector2D;
using ScriptTesting::ResultRow;

// An unknown class name gives an empty list. The loop stops at the first entry whose name is null.
std::vector<std::string> MethodNames(const char* className)
{
    std::vector<std::string> names;
    const ScriptClass* scriptClass = FindScriptClass(className);
    for (const ScriptMethod* method = scriptClass ? scriptClass->methods : nullptr; method && method->name; ++method)
        names.push_back(method->name);
    return names;
}

// Builds the expected text for values read from C++, using six significant digits.
std::string Number(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(value));
    return text;
}

class PhysicsScriptTest : public ScriptTesting::ScriptHostTest
{
protected:
    void SetUp() override
    {
        // Must run before the base SetUp starts the host, as the registration function requires.
        RegisterPhysicsScriptClasses();
        ScriptTesting::ScriptHostTest::SetUp();
        ScriptTesting::DefineCheckedCalls(Global());
        ResetGlobalValues();
        engine = new PhysicsEngine();
        engine->SetScaleValue(1.0f);
        // The bodies are registered in this order, so b1 (mass 2) is id 1, b2 (mass 1) is id 2 and
        // b3 (mass 3) is id 3.
        for (float mass : {2.0f, 1.0f, 3.0f})
            bodies.emplace_back(new RigidBody(MassProperties(mass, 1.0f, Vector2D()), SolverEuler, nullptr, nullptr,
                                              nullptr));
        for (const auto& body : bodies)
            engine->RegisterRigidBody(body);
        // The order matches the names array below, which binds each joint to its Lua global.
        joints = {new JointNail(Vector2D(1, 0), 0.5f),
                  new JointHinge(Vector2D(1, 0), 30.0f, 0.5f),
                  new JointSpring(Vector2D(1, 0), Vector2D(0, 1), 10.0f, 1.0f, 0.5f),
                  new JointSlider(Vector2D(1, 0), 0.5f),
                  new JointFixed(0.5f),
                  new JointAngularMotor(1.0f, 5.0f)};
        contact = new Contact(Vector2D(0, 0), Vector2D(0, 1), Vector2D(0, 0), Vector2D(0, 1), 0.1f, 0.0f, 0.5f, false);
        Set("engine", engine.Get());
        Set("b1", bodies[0].Get());
        Set("b2", bodies[1].Get());
        Set("b3", bodies[2].Get());
        const char* const names[] = {"nail", "hinge", "spring", "slider", "fixed", "motor"};
        for (std::size_t i = 0; i < joints.size(); ++i)
            Set(names[i], joints[i].Get());
        Set("contact", contact.Get());
        // The first body's force list is pushed and left on the stack for lua_setglobal to name
        // "forces".
        bodies[0]->GetForces().PushToScript(Global());
        lua_setglobal(Global(), "forces");
        // Every row uses the aliases e, b and fl. PushMatrix calls CreateMatrix, and its className
        // 'Matrix' is what GetMatrix rows read back.
        RunShared("e = checked(engine) b = checked(b1) fl = checked(forces) "
                  "function CreateMatrix() return { className = 'Matrix' } end");
    }

    void TearDown() override
    {
        // The host goes down first, then the objects scripts made are freed, then the fixture's
        // handles drop: contact, joints, engine and finally bodies.
        ScriptTesting::ScriptHostTest::TearDown();
        FreeScriptMadeObjects();
        contact = nullptr;
        joints.clear();
        engine = nullptr;
        bodies.clear();
        ResetGlobalValues();
    }

    void Set(const char* name, Core::Object* object)
    {
        SetSharedGlobalObject(name, object);
    }

    void ExpectRows(const std::vector<ResultRow>& rows) { ScriptTesting::ExpectResults(Global(), rows); }

    // These handles keep the objects alive while Lua globals point at them; setting them to
    // nullptr or clearing them releases them.
    Core::ObjectHandle<PhysicsEngine> engine;
    std::vector<Core::ObjectHandle<RigidBody>> bodies;
    std::vector<Core::ObjectHandle<Joint>> joints;
    Core::ObjectHandle<Contact> contact;
};

TEST_F(PhysicsScriptTest, TablesListTheMethodsInOrder)
{
    // Checks the exact order. Every joint kind and Contact must answer the same five methods, and
    // every force kind the same twelve.
    EXPECT_EQ(MethodNames("PhysicsEngine"),
              (std::vector<std::string>{
                  "AddRigidBody", "CloneRigidBody", "RemoveRigidBody", "AddJoint", "RemoveJoint", "AddContact",
                  "RemoveContact", "GetRigidBody", "GetRigidBodyList", "SetMassProperties", "GetMassProperties",
                  "SetRigidBodyOrientation", "GetRigidBodyOrientation", "SetRigidBodyVelocity", "GetRigidBodyVelocity",
                  "SetRigidBodyAngularVelocity", "GetRigidBodyAngularVelocity", "GetRigidBodyCenterOfMass",
                  "AddRigidBodyForce", "RemoveRigidBodyForce", "RemoveAllRigidBodyForces", "Update",
                  "PostCollisionUpdate", "SetContactListUpdate", "SetContactListUpdateData",
                  "GetContactListUpdateData", "Reset", "GetPlusInfinity", "GetMinusInfinity", "GetSimulationStep",
                  "GetSimulationInverseStep", "SetMaximumSimulationStep", "GetMaximumSimulationStep", "SetAccuracy",
                  "GetAccuracy", "SetScale", "GetScale", "GetEpsilon", "GetStaticBody"}));
    const std::vector<std::string> joint{"SetActive", "IsActive", "IsLimit", "GetBody1", "GetBody2"};
    for (const char* name : {"Joint", "JointNail", "JointHinge", "JointSpring", "JointSlider", "JointFixed",
                             "JointAngularMotor", "Contact"})
        EXPECT_EQ(MethodNames(name), joint) << name;
    EXPECT_EQ(MethodNames("RigidBody"),
              (std::vector<std::string>{"SetMassProperties", "GetMassProperties", "SetVelocity", "GetVelocity",
                                        "SetAngularVelocity", "GetAngularVelocity", "SetPosition", "GetPosition",
                                        "SetOrientation", "GetOrientation", "GetMatrix", "GetRotationMatrix",
                                        "GetInverseMatrix", "GetCenterOfMass", "SetData", "GetData", "AddForce",
                                        "RemoveForce", "RemoveAllForces"}));
    EXPECT_EQ(MethodNames("MassProperties"),
              (std::vector<std::string>{"SetMass", "GetMass", "GetInverseMass", "SetInertia", "GetInertia",
                                        "GetInverseInertia", "SetCenterOfMass", "GetCenterOfMass"}));
    const std::vector<std::string> force{"Initialize",    "Evaluate",          "Update",           "SetPosition",
                                         "GetPosition",   "GetVector",         "GetBody",          "GetTime",
                                         "SetTimeToLive", "GetTimeToLive",     "GetEvaluatedForce", "GetEvaluatedTorque"};
    for (const char* name : {"Force", "ConstantForce", "GravityForce", "DragForce"})
        EXPECT_EQ(MethodNames(name), force) << name;
    EXPECT_EQ(MethodNames("Forces"), (std::vector<std::string>{"SetBody", "GetBody", "AddForce", "RemoveForce",
                                                               "RemoveAllForces", "UpdateForces"}));
}

TEST_F(PhysicsScriptTest, EngineJointsAndContacts)
{
    // Spare objects are kept out of SetUp so that refused attachments leave the fixture's joints
    // untouched.
    Core::ObjectHandle<Joint> spare(new JointNail(Vector2D(), 0.5f));
    Core::ObjectHandle<Contact> spareContact(new Contact());
    Set("spare", spare.Get());
    Set("spareContact", spareContact.Get());
    // In the loop row, each joint adds three entries. It gives 0 after SetActive(0), then 11
    // (IsActive 1 plus 10 times IsLimit 1) after SetActive(0.5), then whether b1 is on either
    // side. Only hinge, attached to bodies 2 and 3, gives false.
    ExpectRows({
        {"return e:AddJoint(1, 2, nail), e:AddJoint(2, 3, hinge), e:AddJoint(1, 0, spring)",
         "<Joint>, <Joint>, <Joint>"},
        {"return e:AddJoint(3, 1, slider), e:AddJoint(1, 3, fixed), e:AddJoint(2, 1, motor)",
         "<Joint>, <Joint>, <Joint>"},
        // Refused by the engine: no body on either side.
        {"return e:AddJoint(0, 0, spare)", "nil"},
        {"return e:AddContact(9, 8, spareContact)", "nil"},
        {"return e:AddJoint(1, 2)", ""},
        {"return e:AddJoint(1, 2, nil)", "error:Joint expected"},
        {"return e:AddJoint(1, 2, b1)", "error:Joint expected"},
        {"return e:AddJoint('a', 2, nail)", "error:bad argument #1"},
        {"return e:AddContact(1, 2, contact)", "<Contact>"},
        {"return e:AddContact(1, 2, nail)", "error:Contact expected"},
        {"return e:AddContact(1, 2)", ""},
        // Every kind reaches the joint table through its own name.
        {"local out = {} for _, j in ipairs({nail, hinge, spring, slider, fixed, motor, contact}) do "
         "j:SetActive(0) out[#out + 1] = j:IsActive() + 10 * j:IsLimit() "
         "j:SetActive(0.5) out[#out + 1] = j:IsActive() + 10 * j:IsLimit() "
         "out[#out + 1] = same(j:GetBody1(), b1) or same(j:GetBody2(), b1) end return out",
         "{0, 11, true, 0, 11, false, 0, 11, true, 0, 11, true, 0, 11, true, 0, 11, true, 0, 11, true}"},
        {"return spring:GetBody2()", "<RigidBody>"},
        {"return nail:SetActive()", ""},
        {"return nail:SetActive('on')", "error:number expected, got string"},
        {"return e:RemoveJoint(nail)", ""},
        {"return e:RemoveContact(contact)", ""},
        {"return e:RemoveJoint()", ""},
        {"return e:RemoveJoint(b1)", "error:Joint expected"},
        {"return e:RemoveContact(nail)", "error:Contact expected"},
    });
    // Six joints were attached and nail was removed, which leaves 5. The one contact was attached
    // and removed.
    EXPECT_EQ(engine->GetJoints().size(), 5u);
    EXPECT_TRUE(engine->GetContacts().empty());
    // A joint never attached has no bodies.
    Core::ObjectHandle<Joint> loose(new JointFixed(0.7f));
    Set("loose", loose.Get());
    ExpectRows({{"return loose:GetBody1(), loose:GetBody2(), loose:IsActive()", "nil, nil, 1"}});
}

TEST_F(PhysicsScriptTest, EngineBodiesById)
{
    // UpdateMatrices is called so that the centre of mass reads (3, 4) in the rows below.
    bodies[0]->SetPositionValue(Vector2D(3, 4));
    bodies[0]->UpdateMatrices(false);
    // Rows share state. The mass set to 4 through SetMassProperties(1, mp) is what
    // GetMassProperties later writes over the mp holding 1.
    ExpectRows({
        {"return same(e:GetRigidBody(1), b1), same(e:GetRigidBody(3), b3)", "true, true"},
        {"return e:GetRigidBody(4), e:GetRigidBody(0), e:GetRigidBody(-1)", "nil, nil, nil"},
        {"return e:GetRigidBody()", ""},
        {"return e:GetRigidBody('x')", "error:bad argument #1"},
        {"local mp = b:GetMassProperties() mp:SetMass(4) return e:SetMassProperties(1, mp), e:SetMassProperties(9, mp)",
         "1, 0"},
        {"local mp = b:GetMassProperties() mp:SetMass(1) "
         "return e:GetMassProperties(1, mp), mp:GetMass(), e:GetMassProperties(9, mp)",
         "1, 4, 0"},
        {"return e:SetMassProperties(1)", ""},
        {"return e:GetMassProperties(1, b1)", "error:MassProperties expected"},
        {"return e:SetRigidBodyOrientation(1, 45), b:GetOrientation(), e:SetRigidBodyOrientation(8, 45)",
         "1, 45, 0"},
        {"return e:SetRigidBodyOrientation(1)", ""},
        {"return e:GetRigidBodyOrientation(1)", ""},
        // Vectors are tables: read by the setter, filled in place by the getters.
        {"return e:SetRigidBodyVelocity(1, {X = 3, Y = -4}), e:SetRigidBodyVelocity(7, {X = 1, Y = 1})", "1, 0"},
        {"local v = {} return e:GetRigidBodyVelocity(1, v), v", "1, (3, -4)"},
        {"local v = {X = 9, Y = 9} return e:GetRigidBodyVelocity(7, v), v", "0, (9, 9)"},
        {"return e:SetRigidBodyVelocity(1, 5)", "error:table expected"},
        {"return e:GetRigidBodyVelocity(1)", ""},
        {"return e:SetRigidBodyAngularVelocity(1, 30), b:GetAngularVelocity(), e:SetRigidBodyAngularVelocity(5, 1)",
         "1, 30, 0"},
        {"return e:GetRigidBodyAngularVelocity(1)", ""},
        {"local c = {} return e:GetRigidBodyCenterOfMass(1, c), c", "1, (3, 4)"},
        {"return e:GetRigidBodyCenterOfMass(1, 'c')", "error:table expected"},
        {"return e:AddRigidBodyForce(1, ConstantForce({X = 1, Y = 0}, 0))", ""},
        {"b:AddForce(ConstantForce({X = 1, Y = 0}, 0)) return e:RemoveRigidBodyForce(1, 0), "
         "e:RemoveRigidBodyForce(1, 0), e:RemoveRigidBodyForce(6, 0)",
         "1, 0, 0"},
        {"return e:RemoveRigidBodyForce(1)", ""},
        {"return e:RemoveAllRigidBodyForces(1), e:RemoveAllRigidBodyForces(6)", "1, 0"},
        {"return e:RemoveAllRigidBodyForces()", ""},
        {"return e:CloneRigidBody(1)", ""},
        {"return e:SetContactListUpdate()", ""},
        {"return e:SetContactListUpdateData(1)", ""},
        {"return e:GetContactListUpdateData()", ""},
        {"return e:GetStaticBody()", "<RigidBody>"},
    });
    // None of the rows above added or removed a body.
    EXPECT_EQ(engine->GetRigidBodyVector().size(), 3u);
    // Removing leaves the id's key empty; adding reuses it.
    ExpectRows({
        {"e:RemoveRigidBody(2) local l = e:GetRigidBodyList() return same(l[1], b1), l[2], same(l[3], b3)", "true, nil, true"},
        {"return e:RemoveRigidBody()", "error:bad argument #1"},
        {"return e:AddRigidBody(b2)", ""},
        {"return same(e:GetRigidBody(2), b2)", "true"},
        {"return e:AddRigidBody()", ""},
        {"return e:AddRigidBody(nail)", "error:RigidBody expected"},
    });
}

TEST_F(PhysicsScriptTest, EngineStepsAndSettings)
{
    // A velocity of 60 across one step of 1/60 must move b to a positive X.
    ExpectRows({
        {"b:SetVelocity({X = 60, Y = 0}) e:Update(1 / 60) e:PostCollisionUpdate(1 / 60) return b:GetPosition().X > 0",
         "true"},
    });
    // Accuracy 3 and -5 both read 10, and 20.9 reads 20. SetScale(0) keeps 2. After Reset, id 1 is
    // nil, the list's length is 0 and the static body remains.
    ExpectRows({
        {"return e:Update()", ""},
        {"return e:PostCollisionUpdate()", ""},
        {"return e:Update('soon')", "error:bad argument #1"},
        {"return e:GetPlusInfinity(), e:GetMinusInfinity()", Number(engine->GetPlusInfinityValue()) + ", " +
                                                               Number(engine->GetMinusInfinityValue())},
        {"return e:GetSimulationStep(), e:GetSimulationInverseStep()",
         Number(engine->GetSimulationStepValue()) + ", " + Number(engine->GetSimulationInverseStepValue())},
        {"e:SetMaximumSimulationStep(0.02) return e:GetMaximumSimulationStep()", "0.02"},
        {"return e:SetMaximumSimulationStep()", "error:bad argument #1"},
        {"e:SetAccuracy(3) return e:GetAccuracy()", "10"},
        {"e:SetAccuracy(20.9) return e:GetAccuracy()", "20"},
        // A negative count is not billions of iterations.
        {"e:SetAccuracy(-5) return e:GetAccuracy()", "10"},
        {"e:SetScale(2) e:SetScale(0) return e:GetScale()", "2"},
        {"return e:GetEpsilon()", Number(engine->GetEpsilonValue())},
        {"e:Reset() return e:GetRigidBody(1), #e:GetRigidBodyList(), e:GetStaticBody() ~= nil", "nil, 0, true"},
    });
}

TEST_F(PhysicsScriptTest, RigidBodyAndMassProperties)
{
    // The rows build on each other. Position (1, 2) gives the matrix translations Ma02 = 1 and
    // Ma12 = 2 and the inverse -1 and -2. Mass 4 gives an inverse of 0.25, and inertia 2 gives
    // 0.5. b:AddForce gives slots 0 and 1. After RemoveForce(0) and RemoveAllForces, fl:AddForce
    // gives 1 and then 0, because slot 1 was freed last. fl:RemoveAllForces() with no argument
    // answers nothing, while with 0 it answers 1.
    ExpectRows({
        {"b:SetPosition({X = 1, Y = 2}) b:SetPosition(5) b:SetPosition() return b:GetPosition()", "(1, 2)"},
        {"b:SetVelocity({X = 3, Y = 4}) b:SetVelocity('fast') return b:GetVelocity(), b:GetVelocity().className",
         "(3, 4), \"Vector2D\""},
        {"b:SetAngularVelocity(45) b:SetAngularVelocity() return b:GetAngularVelocity()", "45"},
        {"b:SetOrientation(0) b:SetOrientation() return b:GetOrientation()", "0"},
        {"return b:SetOrientation({})", "error:number expected"},
        {"local m = b:GetMatrix() return m.className, m.Ma00, m.Ma01, m.Ma02, m.Ma10, m.Ma11, m.Ma12, m.Ma20, m.Ma21, "
         "m.Ma22",
         "\"Matrix\", 1, 0, 1, 0, 1, 2, 0, 0, 1"},
        {"local m = b:GetInverseMatrix() return m.Ma02, m.Ma12", "-1, -2"},
        {"local m = b:GetRotationMatrix() return m.Ma00, m.Ma02, m.Ma11", "1, 0, 1"},
        {"return b:GetCenterOfMass()", "(1, 2)"},
        {"return b:SetData(1)", ""},
        {"return b:GetData()", ""},
        // Mass properties reach scripts as copies of their own.
        {"local mp = b:GetMassProperties() mp:SetMass(8) return mp:GetMass(), b:GetMassProperties():GetMass()",
         "8, 2"},
        {"local mp = b:GetMassProperties() mp:SetMass(4) b:SetMassProperties(mp) "
         "return b:GetMassProperties():GetMass(), b:GetMassProperties():GetInverseMass()",
         "4, 0.25"},
        {"return b:SetMassProperties()", ""},
        {"return b:SetMassProperties(b2)", "error:MassProperties expected"},
        {"local mp = b:GetMassProperties() mp:SetInertia(2) mp:SetInertia() mp:SetMass() "
         "return mp:GetInertia(), mp:GetInverseInertia(), mp:GetMass()",
         "2, 0.5, 4"},
        {"local mp = b:GetMassProperties() mp:SetCenterOfMass({X = 1, Y = -1}) mp:SetCenterOfMass() "
         "return mp:GetCenterOfMass()",
         "(1, -1)"},
        {"return b:GetMassProperties():SetMass('heavy')", "error:number expected"},
        // Forces: slots, removal, and the list's own table (freed slots are reused last freed first).
        {"return b:AddForce(ConstantForce({X = 1, Y = 0}, 0)), b:AddForce(GravityForce({X = 0, Y = -1}, 9.8))",
         "0, 1"},
        {"return b:AddForce()", ""},
        {"return b:AddForce(b2)", "error:Force expected"},
        {"return b:RemoveForce(0), b:RemoveForce(0), b:RemoveForce(7), b:RemoveForce(-1)", "1, 0, 0, 0"},
        {"return b:RemoveForce()", ""},
        {"return b:RemoveAllForces()", "1"},
        {"return same(fl:GetBody(), b1)", "true"},
        {"return fl:AddForce(DragForce(1, 1)), fl:AddForce(DragForce(1, 1))", "1, 0"},
        {"return fl:RemoveForce(1), fl:RemoveForce(1), fl:RemoveForce(99)", "1, 0, 0"},
        {"return fl:RemoveAllForces()", ""},
        {"return fl:RemoveAllForces(0)", "1"},
        {"return fl:AddForce()", ""},
        {"return fl:AddForce(contact)", "error:Force expected"},
        {"return fl:UpdateForces()", ""},
        {"fl:SetBody(b2) return same(fl:GetBody(), b2)", "true"},
        {"return fl:SetBody()", ""},
        {"return fl:SetBody(engine)", "error:RigidBody expected"},
        {"fl:SetBody(b1) return same(fl:GetBody(), b1)", "true"},
    });
}

// What a force or a force list keeps of a body the engine removed (as a game object's
// RemovePhysicalProperties does): nil, never the freed body. A force acts through one list only.
TEST_F(PhysicsScriptTest, ForcesAndListsKeptPastTheirBodyReadItAsGone)
{
    struct Case
    {
        // With `victim`, a body only the engine holds, and `vl`, its force list.
        ResultRow before;
        // Once the engine removed it.
        ResultRow after;
    };
    // Each case pairs a row run while the engine holds the victim with a row run after the engine
    // has removed it. Forces that outlive the body must read it as nil or fail with "object no
    // longer exists".
    const Case cases[] = {
        {{"f = GravityForce() f:Initialize(victim) return same(f:GetBody(), victim)", "true"},
         {"f:Update(0.1) return f:GetBody(), f:GetEvaluatedForce()", "nil, (0, 0)"}},
        // A force only the body's list held goes with it.
        {{"f = DragForce(1, 1) return victim:AddForce(f)", "0"},
         {"f:Update(0.1)", "error:object no longer exists"}},
        {{"f = ConstantForce({X = 1, Y = 0}, 0) return vl:AddForce(f)", "0"},
         {"return f:GetBody()", "error:object no longer exists"}},
        // A second list, or the same list again, is refused: the force stays with its first body.
        {{"f = GravityForce() return b:AddForce(f) >= 0, victim:AddForce(f), vl:AddForce(f), b:AddForce(f)",
          "true, -1, -1, -1"},
         {"e:Update(0.01) return same(f:GetBody(), b1), f:GetEvaluatedForce()", "true, (0, -19.6)"}},
        {{"f = GravityForce() b:AddForce(f) f:Initialize(victim) return same(f:GetBody(), victim)", "true"},
         {"e:Update(0.01) return f:GetBody(), f:GetEvaluatedForce()", "nil, (0, 0)"}},
        {{"fl:SetBody(victim) return same(fl:GetBody(), victim)", "true"},
         {"f = GravityForce() fl:AddForce(f) e:Update(0.01) return fl:GetBody(), f:GetBody()", "nil, nil"}},
    };
    for (const Case& row : cases)
    {
        // A new victim is made for each case so that no case sees another's body or force list.
        Core::ObjectHandle<RigidBody> victim =
            new RigidBody(MassProperties(1.0f, 1.0f, Vector2D()), SolverEuler, nullptr, nullptr, nullptr);
        const std::int32_t id = engine->RegisterRigidBody(victim);
        Set("victim", victim.Get());
        victim->GetForces().PushToScript(Global());
        lua_setglobal(Global(), "vl");
        // Dropping the local handle leaves the engine as the victim's only owner, so removing it
        // frees it.
        victim = nullptr;
        ExpectRows({row.before});
        ASSERT_TRUE(engine->RemoveRigidBodyById(id));
        ExpectRows({row.after});
        // Restores fl to b1, clears b's forces and the globals, and collects garbage, so the next
        // case starts from the fixture's state. The call is expected to return empty text.
        ASSERT_EQ(RunShared("fl:SetBody(b1) b:RemoveAllForces() f = nil victim = nil vl = nil collectgarbage()"), "");
    }
}

TEST_F(PhysicsScriptTest, ForcesOfEveryKind)
{
    // Body 1 moves at (2, 0), so the drag rows have a velocity to oppose: DragForce(0.5, 0.25)
    // answers (-1, -0).
    bodies[0]->SetVelocityValue(Vector2D(2, 0));
    ExpectRows({
        // The constant force's constructor by argument count and kind.
        {"local f = ConstantForce() return f, f:GetVector(), f:GetPosition(), f:GetTimeToLive()",
         "<ConstantForce>, (0, 0), (0, 0), 0"},
        {"local f = ConstantForce({X = 1, Y = 2}, 5) return f:GetVector(), f:GetPosition(), f:GetTimeToLive()",
         "(1, 2), (0, 0), 5"},
        {"local f = ConstantForce(3, 2) return f:GetVector(), f:GetTimeToLive()", "(3, 3), 2"},
        {"local f = ConstantForce({X = 1, Y = 1}, {X = 0, Y = 2}, 4) return f:GetPosition(), f:GetVector()",
         "(1, 1), (0, 2)"},
        {"local f = ConstantForce({X = 0, Y = 3}, 2, 1) return f:GetPosition(), f:GetVector()", "(0, 0), (0, 2)"},
        {"local f = ConstantForce(0, 2, 1) return f:GetVector()", "(2, 0)"},
        {"local f = ConstantForce({X = 1, Y = 1}, 0, 3, 1) return f:GetPosition(), f:GetVector()", "(1, 1), (3, 0)"},
        {"local f = ConstantForce({X = 1, Y = 1}, {X = 0, Y = 5}, 3, 1, 'extra') return f:GetVector()", "(0, 3)"},
        {"return ConstantForce('a', 1)", "error:number expected"},
        {"return ConstantForce({X = 1, Y = 1}, {X = 0, Y = 5}, 3)", "<ConstantForce>"},
        {"return ConstantForce({}, 'x', 1)", "error:number expected"},
        // Evaluation through every kind.
        {"local f = ConstantForce({X = 1, Y = 2}, 0) f:Evaluate(0.1) return f:GetEvaluatedForce(), f:GetEvaluatedTorque()",
         "(1, 2), 0"},
        {"local f = ConstantForce(3, 0) f:Evaluate(0.1) return f:GetEvaluatedForce(), f:GetEvaluatedTorque()",
         "(0, 0), 3"},
        {"local g = GravityForce({X = 0, Y = -2}, 5) g:Initialize(b1) g:Evaluate(0.1) "
         "return g, g:GetEvaluatedForce(), same(g:GetBody(), b1)",
         "<GravityForce>, (0, -10), true"},
        {"local g = GravityForce() g:Initialize(b1) g:Evaluate(0) return g:GetEvaluatedForce()", "(0, -19.6)"},
        {"return GravityForce(5, 5) ~= nil", "true"},
        {"local d = DragForce(0.5, 0.25) d:Initialize(b1) d:Evaluate(0.1) return d, d:GetEvaluatedForce()",
         "<DragForce>, (-1, -0)"},
        {"return DragForce(1, 'x')", "error:number expected"},
        {"local d = DragForce(1) d:Initialize(b1) d:Evaluate(0) return d:GetEvaluatedForce()", "(-0, -0)"},
        // The rest of the table.
        {"local f = ConstantForce({X = 1, Y = 0}, 2) f:Update(0.5) f:Update() return f:GetTime()", "0.5"},
        {"local f = ConstantForce({X = 1, Y = 0}, 2) f:SetTimeToLive(3) f:SetTimeToLive() return f:GetTimeToLive()",
         "3"},
        {"local f = ConstantForce({X = 1, Y = 0}, 2) f:SetPosition({X = 2, Y = 2}) f:SetPosition() "
         "return f:GetPosition(), f:GetBody()",
         "(2, 2), nil"},
        {"return ConstantForce({X = 1, Y = 0}, 2):Initialize()", ""},
        {"return ConstantForce({X = 1, Y = 0}, 2):Evaluate()", ""},
        {"return ConstantForce({X = 1, Y = 0}, 2):Update()", ""},
        {"return ConstantForce({X = 1, Y = 0}, 2):Initialize(5)", "error:RigidBody expected"},
        {"return ConstantForce({X = 1, Y = 0}, 2):Evaluate('x')", "error:number expected"},
        {"local f = ConstantForce() return f.GetTime(b1)", "error:Force expected"},
    });
}

TEST_F(PhysicsScriptTest, ForcesMadeByScriptsAreFreedOrOwnedOnce)
{
    // The count is taken first, so the checks measure only the forces this test makes.
    const int before = GetScriptMadeObjectCount();
    // Three forces are made, and only kept is attached to b.
    ExpectRows({{"kept = ConstantForce({X = 1, Y = 0}, 0) other = DragForce(1, 1) lost = GravityForce() "
                 "return b:AddForce(kept)",
                 "0"}});
    // The body's handle owns the attached force; the others wait for the clean-up.
    EXPECT_EQ(GetScriptMadeObjectCount(), before + 2);
    // This frees other and lost, which are still script-made. kept remains, because the body's
    // handle now owns it.
    FreeScriptMadeObjects();
    EXPECT_EQ(GetScriptMadeObjectCount(), 0);
    // kept still answers through the body's handle. The freed forces raise "object no longer
    // exists", even when they are passed to AddForce.
    ExpectRows({
        {"return kept:GetVector()", "(1, 0)"},
        {"return other:GetTime()", "error:object no longer exists"},
        {"return b:AddForce(lost)", "error:object no longer exists"},
    });
    // Only kept reached the body's list, so it holds one slot.
    EXPECT_EQ(bodies[0]->GetForces().GetSlots().size(), 1u);
}

} // namespace
