// Parses arbitrary bytes as a tile-map information file and, when they are accepted, places the map
// in an engine, runs updates with bodies in both tile-map modes, the cell queries, the stepped test,
// and a save and load of the whole engine.

#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>

namespace
{
using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// A bounding rectangle with top 12, left -7, right 9 and bottom -12, and three hot spots and no
// shapes. The spots lie on the bottom edge at (0, -12), on the right edge at (9, 0) and at the
// top-left corner (-7, 12).
FrameSpec Frame()
{
    FrameSpec frame;
    frame.rectangle = BeckRect(12, -7, 9, -12);
    frame.hotSpots = {Vector2D(0, -12), Vector2D(9, 0), Vector2D(-7, 12)};
    return frame;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The actor is static so that it outlives every engine built here: the bodies made from it
    // refer to it.
    static OwnedActor actor({{Frame()}});
    const std::int32_t steps = maximumInterpolationSteps;
    {
        auto* map = new TileMap();
        // A rejected map was never handed to an engine, so it is still ours to delete.
        if (!map->ReadInformation(data, size, "fuzz input"))
        {
            delete map;
            return 0;
        }
        CollisionEngine engine;
        engine.AddLayer();
        const float width = static_cast<float>(map->GetWidthValue());
        const float height = static_cast<float>(map->GetHeightValue());
        const float tile = static_cast<float>(map->GetTileSize());
        // The map's rectangle comes from its own width and height values, with top = height, left
        // = 0, right = width and bottom = 0.
        map->SetBoundingRectangleValue(height, 0, width, 0);
        map->SetCenter(Vector2D(3, 2));
        // After this call the engine holds the map. The raw pointer is still used below, and it
        // stays usable only while the engine lives.
        engine.AddObject(map, 0, Vector2D(-5, -5));

        CollisionId bodies[2];
        for (int mode = 0; mode < 2; ++mode)
        {
            BodySpec spec;
            spec.collidesWith = {0};
            // Mode 0 bodies check the map with their bounding rectangle and mode 1 bodies do not,
            // so both tile-map paths run.
            spec.boundingRectangleCheckingTileMap = mode == 0;
            BodyPointer body = MakeBody(actor.Get(), spec);
            // release() hands the body to the engine, which addresses it from then on by the
            // returned id.
            bodies[mode] = engine.AddObject(body.release(), 0, Vector2D(width * 0.5f, height * 0.5f));
        }
        for (int frame = 1; frame <= 3; ++frame)
        {
            for (int mode = 0; mode < 2; ++mode)
            {
                const float sign = mode == 0 ? 1.0f : -1.0f;
                // For example, with a tile size of 16 and frame 2, the mode 0 body goes to (w/2 +
                // 22.4, h/2 - 41.6) and mode 1 to (w/2 - 22.4, h/2 - 41.6). The orientation is 17
                // times the frame number.
                engine.SetObjectPosition(bodies[mode], Vector2D(width * 0.5f + sign * tile * 0.7f * static_cast<float>(frame),
                                                                height * 0.5f - tile * 1.3f * static_cast<float>(frame)));
                engine.SetObjectOrientation(bodies[mode], 17.0f * static_cast<float>(frame));
            }
            engine.Update(0.25f);
        }

        HeapVector<std::uint8_t> list;
        DynamicObject* body = engine.GetDynamicObject(bodies[1]);
        // Every direction value from 0 through 9 is passed to the three cell queries, all of which
        // use one shared list.
        for (std::int32_t direction = 0; direction <= 9; ++direction)
        {
            map->GetCellIdAtPoint(Vector2D(width * 0.5f, tile * 0.5f), direction);
            map->CollectCellsWithBoundingRectangle(*body, direction, list);
            map->CollectCellsWithHotSpots(*body, direction, list);
        }
        // The body is moved one tile beyond the left and top of the map's rectangle before the
        // swept test is run.
        body->SetPositionValue(Vector2D(-tile, height + tile));
        body->PrepareUpdate();
        map->CollideSweptBoundingRectangle(*body, 0.25f);

        Core::MemoryFile out;
        engine.Save(out);
        CollisionEngine loaded;
        // The engine's own save is read back. If reading that save fails, the trap turns it into a
        // crash the fuzzer reports.
        Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
        loaded.Load(in);
        if (in.HasFailed())
            __builtin_trap();
        loaded.Update(0.25f);
    }
    maximumInterpolationSteps = steps;
    // The id counter is reset so that the tile-map ids in the next input start from the same
    // value.
    TileMap::ResetIdCounter();
    return 0;
}
