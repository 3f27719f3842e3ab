// Loads arbitrary bytes into a collision engine, runs one update and saves what loaded. The
// bodies that loaded then get an actor whose frames differ, and the input's bytes pick the frame,
// flips and a small move of each for a few more updates, so the pair tests run on the loaded poses.

#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

namespace
{
using Collision2D::Testing::CircleSpec;
using Collision2D::Testing::FrameSpec;
using Collision2D::Testing::SegmentSpec;
using Math::Vector2D;

const Collision2D::Testing::OwnedActor& Actor()
{
    static const FrameSpec box{Collision2D::BeckRect(20, -20, 20, -20),
                               {SegmentSpec{Vector2D(20, 20), Vector2D(20, -20), 1},
                                SegmentSpec{Vector2D(20, -20), Vector2D(-20, -20), 1},
                                SegmentSpec{Vector2D(-20, -20), Vector2D(-20, 20), 1},
                                SegmentSpec{Vector2D(-20, 20), Vector2D(20, 20), 1}},
                               {CircleSpec{Vector2D(0, 0), 10.0f, 0}},
                               {}};
    static const FrameSpec strike{Collision2D::BeckRect(20, -20, 45, -20),
                                  {SegmentSpec{Vector2D(5, 5), Vector2D(45, 5), 13},
                                   SegmentSpec{Vector2D(20, 20), Vector2D(20, -20), 1}},
                                  {CircleSpec{Vector2D(0, 0), 10.0f, 0}, CircleSpec{Vector2D(30, 0), 8.0f, 15}},
                                  {}};
    static const FrameSpec small{Collision2D::BeckRect(5, -5, 5, -5), {}, {CircleSpec{Vector2D(0, 0), 5.0f, 0}}, {}};
    static const Collision2D::Testing::OwnedActor actor{{{box, strike}, {small}}};
    return actor;
}

// Each loaded body of the first slots of the first layers takes the fixed actor, then a frame,
// flips and a move from the input.
void Animate(Collision2D::CollisionEngine& engine, const std::uint8_t* data, std::size_t size, int round)
{
    int k = round;
    for (std::uint8_t layer = 0; layer < 3; ++layer)
        for (int slot = 1; slot < 12; ++slot, ++k)
        {
            const Collision2D::CollisionId id = Collision2D::EncodeCollisionId(9535 + slot, layer, 0);
            Collision2D::DynamicObject* body = engine.GetDynamicObject(id);
            if (!body)
                continue;
            if (round == 0)
                engine.SetDynamicObjectCollisionActor(id, Actor().Get());
            const std::uint8_t pick = size ? data[static_cast<std::size_t>(k) % size] : 0;
            body->SelectCollisionFrame(pick & 1, (pick >> 1) & 1, (pick & 4) != 0, (pick & 8) != 0);
            const Vector2D move((pick & 16) ? 0.25f : 0.0f, (pick & 32) ? -3.0f : 0.0f);
            body->SetPositionValue(body->GetPositionValue().Add(move));
        }
}
} // namespace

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
        for (int round = 0; round < 3; ++round)
        {
            Animate(engine, data, size, round);
            engine.Update(0.016f);
        }
        Core::MemoryFile out;
        engine.Save(out);
    }
    Collision2D::maximumInterpolationSteps = steps;
    Collision2D::TileMap::ResetIdCounter();
    return 0;
}
