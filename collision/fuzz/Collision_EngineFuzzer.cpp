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
        // Tile maps: a copy, a move and a removal.
        const Collision2D::CollisionId copy =
            engine.CloneObject(Collision2D::EncodeCollisionId(8536, 0, 0), Math::Vector2D(3, 4), nullptr);
        engine.SetObjectPosition(Collision2D::EncodeCollisionId(8536, 0, 0), Math::Vector2D(-7, 2));
        engine.Update(0.016f);
        engine.RemoveObject(copy);
        engine.Update(0.016f);
        Core::MemoryFile out;
        engine.Save(out);
    }
    Collision2D::maximumInterpolationSteps = steps;
    Collision2D::TileMap::ResetIdCounter();
    return 0;
}
