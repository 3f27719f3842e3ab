// Loads arbitrary bytes into a collision engine, runs one update and saves what loaded.

#include "collision/Collision_Engine.h"
#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::int32_t steps = Collision2D::maximumInterpolationSteps;
    {
        Collision2D::CollisionEngine engine;
        Core::MemoryFile file(data, size);
        engine.Load(file);
        engine.Update(0.016f);
        auto* body = new Collision2D::DynamicObject();
        // Refused (no layer 0): the object stays ours.
        if (!engine.AddObject(body, 0, Math::Vector2D(1, 1)))
            delete body;
        engine.CloneObject(Collision2D::EncodeCollisionId(9536, 0, 0), Math::Vector2D(), nullptr);
        engine.Update(0.016f);
        Core::MemoryFile out;
        engine.Save(out);
    }
    Collision2D::maximumInterpolationSteps = steps;
    return 0;
}
