// Loads arbitrary bytes into a fresh collision actor or a load-time dynamic object (the first byte
// chooses), then runs what the update does with them.

#include "collision/Collision_CollisionActor.h"
#include "collision/Collision_DynamicObject.h"
#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An empty input has no selector byte, so returning here keeps data[0] and size - 1 in range.
    if (size == 0)
        return 0;
    Core::MemoryFile file(data + 1, size - 1);
    // The interpolation-step limit is a global that this run may change, so it is saved here and
    // restored before returning; otherwise one input's value would carry into the next.
    const std::int32_t steps = Collision2D::maximumInterpolationSteps;
    if (data[0] & 1)
    {
        auto* actor = new Collision2D::CollisionActor();
        actor->Load(file);
        Collision2D::DynamicObject body;
        body.AttachCollisionData(actor, 0, 0);
        // Three passes: animation 0, 1 and 2 each select frame 1. Bit 0 of the animation sets the
        // first flip flag and bit 1 the second. The x position is 0, 3 and 6.
        for (std::uint32_t animation = 0; animation < 3; ++animation)
        {
            body.SelectCollisionFrame(static_cast<std::int32_t>(animation), 1, animation & 1, animation & 2);
            body.SetPositionValue(Math::Vector2D(3.0f * static_cast<float>(animation), 1.0f));
            body.PrepareUpdate();
            body.EndUpdate();
        }
        Core::MemoryFile out;
        actor->Save(out);
        // The body is destroyed at the end of this block, after the tree is deleted, so it is
        // detached first to drop its reference to the actor.
        body.DetachCollisionData();
        Collision2D::DeleteCollisionActorTree(actor);
    }
    else
    {
        Collision2D::DynamicObject body{Collision2D::DynamicObject::LoadTimeTag()};
        body.Load(file);
        body.AddCandidate(7);
        body.PrepareUpdate();
        // The copy is taken after PrepareUpdate so that copying also covers the prepared state.
        // The copy and the original are then saved one after the other into the same file.
        Collision2D::DynamicObject copy(body);
        Core::MemoryFile out;
        copy.Save(out);
        body.Save(out);
    }
    Collision2D::maximumInterpolationSteps = steps;
    return 0;
}
