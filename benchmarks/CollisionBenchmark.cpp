// One full collision update of a busy level: 2,000 moving type-1 bodies among ground and platforms.
// Goal: at most 2 ms per update in Release on one core.
// A tile-map level: 500 moving type-1 bodies over a 1,000 x 100-tile map, half testing the map by
// bounding rectangle and half by hot spots. Goal: at most 1 ms per update in Release on one core.

#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "math/Math_Random.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

constexpr int kBodies = 2000;
constexpr float kWidth = 20000.0f;
constexpr float kHeight = 2400.0f;

float Draw(float low, float high)
{
    return low + (high - low) * static_cast<float>(Math::NextRandomValue()) / static_cast<float>(Math::RandomValueMaximum);
}

// A 50 x 80 body: an outward-facing box of segments, a body circle and an attack circle.
FrameSpec GameLikeFrame()
{
    FrameSpec frame;
    frame.rectangle = BeckRect(40, -25, 25, -40);
    frame.segments = {{Vector2D(25, 40), Vector2D(25, -40), 1}, {Vector2D(25, -40), Vector2D(-25, -40), 2},
                      {Vector2D(-25, -40), Vector2D(-25, 40), 3}, {Vector2D(-25, 40), Vector2D(25, 40), 4}};
    frame.circles = {{Vector2D(0, 0), 20, 5}, {Vector2D(30, 10), 12, 6}};
    return frame;
}

struct Level
{
    Level() : actor({{GameLikeFrame()}})
    {
        Math::SeedRandomGenerator(1234);
        engine.Clear();
        engine.AddLayer();
        engine.SetLayerGrid(0, Vector2D(0, 0), static_cast<int>(kWidth), static_cast<int>(kHeight), 100);
        const auto addSegment = [&](Vector2D a, Vector2D b) {
            auto* segment = new StaticCollisionLineSegment();
            segment->SetLineSegmentValue(new Math::LineSegment2D(a, b));
            segment->SetZCollisionValue(1);
            engine.AddObject(segment, 0, Vector2D());
        };
        // Ground in 200-unit pieces and platforms every 400 units at three heights.
        for (float x = 0; x < kWidth; x += 200)
            addSegment(Vector2D(x, 20), Vector2D(x + 200, 20));
        for (float x = 100; x < kWidth; x += 400)
        {
            const float y = 300.0f + 600.0f * static_cast<float>(static_cast<int>(x / 400) % 3);
            addSegment(Vector2D(x, y), Vector2D(x + 150, y));
        }
        for (int i = 0; i < kBodies; ++i)
        {
            BodyPointer body = MakeBody(actor.Get(), {1, 0, {0, 1}, 4.0f, true});
            const Vector2D at(Draw(100, kWidth - 100), Draw(60, kHeight - 100));
            DynamicObject* raw = body.get();
            ids.push_back(engine.AddObject(body.release(), 0, at));
            raw->ResetMotion();
            positions.push_back(at);
            velocities.push_back(Vector2D(Draw(-4, 4), Draw(-3, 3)));
        }
        orientations.assign(kBodies, 0.0f);
    }
    ~Level() { engine.Clear(); }

    void Step()
    {
        for (int i = 0; i < kBodies; ++i)
        {
            Vector2D& p = positions[static_cast<std::size_t>(i)];
            Vector2D& v = velocities[static_cast<std::size_t>(i)];
            p += v;
            if (p.x < 100 || p.x > kWidth - 100)
                v.x = -v.x;
            if (p.y < 60 || p.y > kHeight - 100)
                v.y = -v.y;
            // Now and then a body turns a little.
            if ((i + frame) % 50 == 0)
                orientations[static_cast<std::size_t>(i)] += 5.0f;
            engine.SetObjectPosition(ids[static_cast<std::size_t>(i)], p);
            engine.SetObjectOrientation(ids[static_cast<std::size_t>(i)], orientations[static_cast<std::size_t>(i)]);
        }
        ++frame;
        engine.Update(1.0f / 60.0f);
    }

    OwnedActor actor;
    CollisionEngine engine;
    std::vector<CollisionId> ids;
    std::vector<Vector2D> positions;
    std::vector<Vector2D> velocities;
    std::vector<float> orientations;
    int frame = 0;
};

void BM_CollisionUpdate(benchmark::State& state)
{
    Level level;
    for (int warm = 0; warm < 5; ++warm)
        level.Step();
    for (auto _ : state)
        level.Step();
    int contacts = 0;
    for (CollisionId id : level.ids)
    {
        const CollisionResultBuffers* results = level.engine.GetResultBuffers(id);
        contacts += results->dgeoCount + results->lnsCount + results->cirCount;
    }
    state.counters["records_last_frame"] = contacts;
}
BENCHMARK(BM_CollisionUpdate)->Unit(benchmark::kMillisecond);

constexpr int kMapBodies = 500;
constexpr int kMapColumns = 1000;
constexpr int kMapRows = 100;
constexpr int kTile = 32;
constexpr std::uint8_t kMapGroup = 1;

// Ground along row 0, platforms of 5 tiles at three heights, animated tiles here and there.
InformationSpec MapLevel()
{
    InformationSpec spec;
    spec.columns = kMapColumns;
    spec.rows = kMapRows;
    spec.tileSize = kTile;
    spec.tiles = {{{{1.0f, 1, 1}}},
                  {{{1.0f, 2, 2}}},
                  {{{0.1f, 3, 3}, {0.1f, 4, 4}, {0.1f, 5, 5}}},
                  {{{0.25f, 6, 6}, {0.5f, 7, 7}}}};
    for (int c = 0; c < kMapColumns; ++c)
        spec.usedCells.push_back({c, 0, 0});
    for (int c = 3; c + 5 < kMapColumns; c += 12)
    {
        const int row = 10 + 25 * ((c / 12) % 3);
        for (int k = 0; k < 5; ++k)
            spec.usedCells.push_back({c + k, row, 1});
    }
    for (int c = 7; c < kMapColumns; c += 37)
        spec.usedCells.push_back({c, 1 + (c % 5), 2 + (c % 2)});
    return spec;
}

// The game-like frame with hot spots at the feet, the head and the sides.
FrameSpec MapBodyFrame()
{
    FrameSpec frame = GameLikeFrame();
    frame.hotSpots = {Vector2D(-15, -40), Vector2D(15, -40), Vector2D(0, 40), Vector2D(-25, 0), Vector2D(25, 0)};
    return frame;
}

struct MapLevelBench
{
    MapLevelBench() : actor({{MapBodyFrame()}})
    {
        Math::SeedRandomGenerator(4321);
        engine.Clear();
        engine.AddLayer();
        const float width = static_cast<float>(kMapColumns * kTile);
        const float height = static_cast<float>(kMapRows * kTile);
        engine.SetLayerGrid(0, Vector2D(0, 0), static_cast<int>(width), static_cast<int>(height), 100);
        TileMap* map = NewTileMap(MapLevel());
        map->SetBoundingRectangleValue(height, 0, width, 0);
        map->SetZCollisionValue(kMapGroup);
        engine.AddObject(map, 0, Vector2D(0, 0));
        for (int i = 0; i < kMapBodies; ++i)
        {
            BodySpec spec{1, 0, {kMapGroup}, 4.0f, false, i % 2 == 0};
            BodyPointer body = MakeBody(actor.Get(), spec);
            const Vector2D at(Draw(100, width - 100), Draw(60, height - 100));
            DynamicObject* raw = body.get();
            ids.push_back(engine.AddObject(body.release(), 0, at));
            raw->ResetMotion();
            positions.push_back(at);
            velocities.push_back(Vector2D(Draw(-6, 6), Draw(-5, 5)));
        }
        orientations.assign(kMapBodies, 0.0f);
        limit = Vector2D(width - 100, height - 100);
    }
    ~MapLevelBench() { engine.Clear(); }

    void Step()
    {
        for (int i = 0; i < kMapBodies; ++i)
        {
            Vector2D& p = positions[static_cast<std::size_t>(i)];
            Vector2D& v = velocities[static_cast<std::size_t>(i)];
            p += v;
            if (p.x < 100 || p.x > limit.x)
                v.x = -v.x;
            if (p.y < 60 || p.y > limit.y)
                v.y = -v.y;
            if ((i + frame) % 50 == 0)
                orientations[static_cast<std::size_t>(i)] += 5.0f;
            engine.SetObjectPosition(ids[static_cast<std::size_t>(i)], p);
            engine.SetObjectOrientation(ids[static_cast<std::size_t>(i)], orientations[static_cast<std::size_t>(i)]);
        }
        ++frame;
        engine.Update(1.0f / 60.0f);
    }

    OwnedActor actor;
    CollisionEngine engine;
    std::vector<CollisionId> ids;
    std::vector<Vector2D> positions;
    std::vector<Vector2D> velocities;
    std::vector<float> orientations;
    Vector2D limit;
    int frame = 0;
};

void BM_TileMapUpdate(benchmark::State& state)
{
    MapLevelBench level;
    for (int warm = 0; warm < 5; ++warm)
        level.Step();
    for (auto _ : state)
        level.Step();
    int records = 0;
    int entries = 0;
    for (CollisionId id : level.ids)
    {
        const CollisionResultBuffers* results = level.engine.GetResultBuffers(id);
        records += results->tmapCount;
        for (std::int32_t k = 0; k < results->tmapCount; ++k)
            entries += results->tmapResults[static_cast<std::size_t>(k)].currentNewIdsNumber +
                       results->tmapResults[static_cast<std::size_t>(k)].currentStaticIdsNumber;
    }
    state.counters["map_records_last_frame"] = records;
    state.counters["map_entries_last_frame"] = entries;
}
BENCHMARK(BM_TileMapUpdate)->Unit(benchmark::kMillisecond);

} // namespace
