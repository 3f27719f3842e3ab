// Reads physics objects (bodies, joints, contacts, whole worlds) from arbitrary bytes through a memory
// file; whatever loads is saved again and stepped or solved once.

#include "core/Core_File.h"
#include "physics/Physics_ConstraintSolver.h"
#include "physics/Physics_Contact.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/Physics_RigidBody.h"

#include <cstddef>
#include <cstdint>

namespace
{
// Given to ReadObject as the filter for the root, it allows a body, a joint or an engine.
bool IsPhysicsRoot(const Core::Object* object)
{
    return Core::IsA<Physics2D::RigidBody>(object) || Core::IsA<Physics2D::Joint>(object) ||
           Core::IsA<Physics2D::PhysicsEngine>(object);
}

void ExerciseBody(Physics2D::RigidBody& body)
{
    // The object is saved before it is stepped, so the writers run on exactly what the loader
    // produced. The bytes are then discarded.
    Core::MemoryFile saved;
    saved.WriteObject(&body);
    // Forces are accumulated before the integration that uses them, each over one frame of 1/60 s.
    body.AccumulateForces(1.0f / 60.0f);
    body.Integrate(1.0f / 60.0f);
    // Passing true selects the post-collision callback instead of the update callback.
    body.UpdateMatrices(true);
}
// Fills and solves the constraint's rows once, as the engine's row wiring does.
void ExerciseConstraint(Physics2D::Joint& joint)
{
    Core::MemoryFile saved;
    saved.WriteObject(&joint);
    Physics2D::RigidBody* body1 = joint.GetBody1Ptr();
    Physics2D::RigidBody* body2 = joint.GetBody2Ptr();
    // A joint that loaded without both bodies cannot be wired to solver rows, so it is only saved.
    if (!body1 || !body2)
        return;
    // The step and its inverse are set as a matching pair: 1 / 0.02 = 50.
    Physics2D::SetSimulationStep(0.02f);
    Physics2D::SetSimulationInverseStep(50.0f);
    joint.Attach();
    joint.PrepareRows();
    Physics2D::ConstraintSolver solver;
    solver.SetIterations(10);
    // The solver is sized by the active row count that PrepareRows has just settled.
    solver.Allocate(joint.GetActiveRowCount(), 2);
    Physics2D::AssignRowBodies(solver, joint, 0);
    Physics2D::FillConstraintRows(solver, joint, 0);
    body1->SetConstraintAcceleration(solver.GetAccelerations());
    // Each body needs three floats (x, y, angular), so body 2's slice starts three floats later.
    // When both ends are the same body, body 2 shares body 1's slice.
    body2->SetConstraintAcceleration(solver.GetAccelerations() + (body1 == body2 ? 0 : 3));
    solver.Solve();
    // The pointers are cleared after the solve, so neither body keeps an address inside the local
    // solver once it goes away.
    body1->SetConstraintAcceleration(nullptr);
    body2->SetConstraintAcceleration(nullptr);
    // For a contact, the stored depth is also replaced by the value RecomputeDepth answers.
    if (auto* contact = dynamic_cast<Physics2D::Contact*>(&joint))
        contact->SetDepth(contact->RecomputeDepth());
}
void ExerciseEngine(Physics2D::PhysicsEngine& engine)
{
    Core::MemoryFile saved;
    saved.WriteObject(&engine);
    // Accuracy 10 replaces whatever accuracy was loaded before the engine is stepped once.
    engine.SetAccuracyValue(10);
    engine.UpdateStep(1.0f / 60.0f);
    engine.PostCollisionUpdateStep(1.0f / 60.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The globals are reset for each input, so the step values that ExerciseConstraint sets do not
    // carry over into the next run.
    Physics2D::ResetGlobalValues();
    Core::MemoryFile file(data, size);
    Core::ObjectHandle<Core::Object> root(file.ReadObject(&IsPhysicsRoot));
    // When the file reports failure, a partly read object is dropped without being exercised.
    if (!root || file.HasFailed())
        return 0;
    // Dispatch goes by concrete kind. A Contact takes the joint branch, and ExerciseConstraint
    // handles the rest for it.
    if (auto* body = dynamic_cast<Physics2D::RigidBody*>(root.Get()))
        ExerciseBody(*body);
    else if (auto* joint = dynamic_cast<Physics2D::Joint*>(root.Get()))
        ExerciseConstraint(*joint);
    else if (auto* engine = dynamic_cast<Physics2D::PhysicsEngine*>(root.Get()))
        ExerciseEngine(*engine);
    return 0;
}
