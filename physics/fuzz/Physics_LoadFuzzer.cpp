// Reads physics objects from arbitrary bytes through a memory file; whatever loads is
// saved again and stepped once.

#include "core/Core_File.h"
#include "physics/Physics_Globals.h"
#include "physics/Physics_RigidBody.h"

#include <cstddef>
#include <cstdint>

namespace
{
bool IsPhysicsRoot(const Core::Object* object)
{
    return Core::IsA<Physics2D::RigidBody>(object);
}

void ExerciseBody(Physics2D::RigidBody& body)
{
    Core::MemoryFile saved;
    saved.WriteObject(&body);
    body.AccumulateForces(1.0f / 60.0f);
    body.Integrate(1.0f / 60.0f);
    body.UpdateMatrices(true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Physics2D::ResetGlobalValues();
    Core::MemoryFile file(data, size);
    Core::ObjectHandle<Core::Object> root(file.ReadObject(&IsPhysicsRoot));
    if (!root || file.HasFailed())
        return 0;
    if (auto* body = dynamic_cast<Physics2D::RigidBody*>(root.Get()))
        ExerciseBody(*body);
    return 0;
}
