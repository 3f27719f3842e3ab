// Writes the physics fuzzer's seed corpus: saved objects made by the engine's own writers.
// Usage: physics_seed_writer <folder>

#include "core/Core_File.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/Physics_RigidBody.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{
using namespace Physics2D;
using Math::Vector2D;

// Saves one object under folder/name as raw bytes. The handle holds the object, including freshly
// made ones, for the duration of the write.
void WriteSeed(const std::string& folder, const char* name, Core::Object* object)
{
    Core::ObjectHandle<Core::Object> keep(object);
    Core::MemoryFile file;
    file.WriteObject(object);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.GetBuffer().GetData()),
              static_cast<std::streamsize>(file.GetBuffer().GetSize()));
}

// Every seed body starts at (10, 5) with velocity (1, -2). Orientation 30 and spin 45 are given in
// degrees, and the body stores them as radians.
RigidBody* MakeBody(std::int32_t kind)
{
    auto* body = new RigidBody(MassProperties(2.0f, 3.0f, Vector2D(0.5f, 0.0f)), kind, nullptr, nullptr, nullptr);
    body->SetPositionValue(Vector2D(10.0f, 5.0f));
    body->SetOrientationValue(30.0f);
    body->SetVelocityValue(Vector2D(1.0f, -2.0f));
    body->SetAngularVelocityValue(45.0f);
    return body;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: physics_seed_writer <folder>\n");
        return 1;
    }
    const std::string folder = argv[1];

    RigidBody* euler = MakeBody(SolverEuler);
    euler->AttachForce(Core::ObjectHandle<Force>(new GravityForce(Vector2D(0.0f, -1.0f), 9.8f)));
    euler->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(Vector2D(1.0f, 0.0f), 0.5f)));
    euler->AttachForce(Core::ObjectHandle<Force>(new DragForce(0.1f, 0.2f)));
    // Removing slot 1 leaves a hole between the gravity and drag forces. One frame of accumulation
    // and integration then advances the state before it is saved.
    euler->DetachForce(1);
    euler->AccumulateForces(1.0f / 60.0f);
    euler->Integrate(1.0f / 60.0f);
    WriteSeed(folder, "body_euler_forces", euler);

    RigidBody* heun = MakeBody(SolverHeun);
    // A float first argument selects the torque form (torque 2). The time to live of 0 is kept as
    // forever by AttachForce.
    heun->AttachForce(Core::ObjectHandle<Force>(new ConstantForce(2.0f, 0.0f)));
    WriteSeed(folder, "body_heun_torque", heun);

    RigidBody* rungeKutta = MakeBody(SolverRungeKuttaN4);
    rungeKutta->AttachForce(Core::ObjectHandle<Force>(new GravityForce()));
    rungeKutta->AttachForce(Core::ObjectHandle<Force>(new GravityForce()));
    // Two attaches followed by DetachAllForces save a force list whose slots are all emptied.
    rungeKutta->DetachAllForces();
    WriteSeed(folder, "body_runge_kutta_free_slots", rungeKutta);

    // SolverNone builds no integrators, which gives Load the case where both are absent.
    WriteSeed(folder, "body_without_integrators", MakeBody(SolverNone));

    // Constraints with their bodies; body 2 stands for the static world where the game uses it.
    Core::ObjectHandle<RigidBody> world(new RigidBody(MassProperties(0.0f, 0.0f, Vector2D()), SolverEuler, nullptr,
                                                      nullptr, nullptr));
    // The world body is set as static only while the constraint seeds are built and attached.
    SetStaticBody(world.Get());
    // Body 1 is always a fresh Euler body at (10, 5). Body 2 is either the shared world body or a
    // Heun body moved to (12, 5), so anchors at (11, 5) lie midway between the two. Attach runs
    // before saving, so each seed holds an attached joint.
    auto attach = [&](Joint* joint, bool toWorld) {
        joint->SetBody1(Core::ObjectHandle<RigidBody>(MakeBody(SolverEuler)));
        RigidBody* other = toWorld ? world.Get() : MakeBody(SolverHeun);
        if (!toWorld)
            other->SetPositionValue(Vector2D(12.0f, 5.0f));
        joint->SetBody2(Core::ObjectHandle<RigidBody>(other));
        joint->Attach();
        return joint;
    };
    WriteSeed(folder, "joint_fixed_world", attach(new JointFixed(0.3f), true));
    WriteSeed(folder, "joint_nail", attach(new JointNail(Vector2D(11.0f, 5.0f), 0.5f), false));
    WriteSeed(folder, "joint_hinge", attach(new JointHinge(Vector2D(11.0f, 5.0f), 45.0f, 0.5f), false));
    WriteSeed(folder, "joint_spring", attach(new JointSpring(Vector2D(11.0f, 5.0f), Vector2D(0.0f, 1.0f), 100.0f,
                                                             10.0f, 0.5f),
                                             false));
    WriteSeed(folder, "joint_slider", attach(new JointSlider(Vector2D(1.0f, 0.0f), 0.5f), false));
    WriteSeed(folder, "joint_angular_motor", attach(new JointAngularMotor(3.0f, 5.0f), false));
    // The point (11, 5) lies halfway between the bodies at (10, 5) and (12, 5), and (1, 0) points
    // from the first body to the second.
    WriteSeed(folder, "contact_pair",
              attach(new Contact(Vector2D(11.0f, 5.0f), Vector2D(1.0f, 0.0f), Vector2D(10.0f, 5.0f),
                                 Vector2D(12.0f, 5.0f), 0.1f, 0.3f, 0.5f, true),
                     false));
    // The point (10, 4) is one unit below body 1 at (10, 5), and this contact is made against the
    // world body.
    WriteSeed(folder, "contact_ground",
              attach(new Contact(Vector2D(10.0f, 4.0f), Vector2D(0.0f, 1.0f), Vector2D(10.0f, 5.0f), Vector2D(),
                                 0.05f, 0.3f, 0.5f, false),
                     true));
    // The static body is cleared so that the world seeds below are built without it.
    SetStaticBody(nullptr);

    // Saved worlds: bodies under gravity, freed ids, a pin and a hinge, after a few frames.
    auto* engine = new PhysicsEngine();
    Core::ObjectHandle<PhysicsEngine> keepEngine(engine);
    // Scale 15 and accuracy 10 are saved as part of the world.
    engine->SetScaleValue(15.0f);
    engine->SetAccuracyValue(10);
    for (int i = 0; i < 4; ++i)
    {
        const std::int32_t id = engine->RegisterRigidBody(Core::ObjectHandle<RigidBody>(MakeBody(SolverEuler)));
        // The four bodies are spread along x at 0, 2, 4 and 6, at height 5.
        engine->SetRigidBodyPosition(id, Vector2D(2.0f * float(i), 5.0f));
        std::int32_t index = 0;
        // The slot index is written to index and not used. Each body gets its own gravity force.
        engine->AttachRigidBodyForce(id, Core::ObjectHandle<Force>(new GravityForce()), index);
    }
    // Removing a registered body leaves a freed id in the saved world.
    engine->RemoveRigidBodyById(2);
    engine->AttachJoint(1, 0, new JointFixed(0.3f));
    engine->AttachJoint(3, 4, new JointHinge(Vector2D(5.0f, 5.0f), 30.0f, 0.3f));
    // Three 60 Hz frames of update and post-collision steps run, so the seed holds state that has
    // already been stepped.
    for (int i = 0; i < 3; ++i)
    {
        engine->UpdateStep(1.0f / 60.0f);
        engine->PostCollisionUpdateStep(1.0f / 60.0f);
    }
    WriteSeed(folder, "world_bodies_joints", keepEngine.Get());
    // An engine with nothing registered gives the smallest world seed.
    WriteSeed(folder, "world_empty", new PhysicsEngine());
    return 0;
}
