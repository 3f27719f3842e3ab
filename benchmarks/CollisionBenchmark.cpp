// One full collision update of a busy level: 2,000 moving type-1 bodies among ground and platforms,
// about twenty per 800 x 600 screen, kept apart as a game's physics keeps them: they walk in 16 rows
// of 125 (jittered starting slots), a few units a frame, bobbing within their row's band; neighbours
// that walk into each other stop touching (boxes overlapping by at most a unit, within the contact
// thickness; the attack circle reaches into the other) and bounce off; the bottom row walks on the
// ground. Now and then a body turns 5 degrees, and back the next time. Goal: at most 2 ms per update
// in Release on one core.
// The same bodies placed uniformly at random and moving through one another (many deep inside one
// another, about 775 overlapping swept rectangles per update) are timed too, without a goal, and
// the rows with every body's frame changing every sixth update, staggered (its attack circle
// swinging further out and back), so the shapes a new frame brings in are also tested at rest.
#include "collision/Collision_Engine.h"
#include "collision/Collision_Grid.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "math/Math_Random.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>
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

// The same body with its attack circle swung further out.
FrameSpec SwingFrame()
{
    FrameSpec frame = GameLikeFrame();
    frame.circles[1].center = Vector2D(36, 14);
    return frame;
}

// Updates between two frame changes of an animated body.
constexpr int kFrameTime = 6;

// How far the body's box reaches from its position: unturned, and turned by +-5 degrees.
struct BoxReach
{
    float left, right, down, up;
};
constexpr BoxReach kUnturned{25.0f, 25.0f, 40.0f, 40.0f};
constexpr BoxReach kTurned{28.4f, 28.4f, 42.1f, 42.1f};
constexpr int kRows = 16;
constexpr int kPerRow = kBodies / kRows;
constexpr float kRowsLeft = 50.0f;
constexpr float kGround = 20.0f;
constexpr float kRowsTop = 2360.0f;
// How far touching shapes may overlap (the contact thickness is 4).
constexpr float kTouch = 1.0f;

enum class Placement
{
    Rows,
    Uniform
};

struct Level
{
    explicit Level(Placement placement, bool animated_ = false)
        : actor({{GameLikeFrame(), SwingFrame()}}), rows(placement == Placement::Rows), animated(animated_)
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
            addSegment(Vector2D(x, kGround), Vector2D(x + 200, kGround));
        for (float x = 100; x < kWidth; x += 400)
        {
            const float y = 300.0f + 600.0f * static_cast<float>(static_cast<int>(x / 400) % 3);
            addSegment(Vector2D(x, y), Vector2D(x + 150, y));
        }
        const float slotWidth = (kWidth - 2 * kRowsLeft) / kPerRow;
        for (int i = 0; i < kBodies; ++i)
        {
            BodyPointer body = MakeBody(actor.Get(), {1, 0, {0, 1}, 4.0f, true});
            Vector2D low(100, 60);
            Vector2D high(kWidth - 100, kHeight - 100);
            if (rows)
            {
                const float left = kRowsLeft + slotWidth * static_cast<float>(i % kPerRow);
                low = Vector2D(left + kUnturned.left, Band(i, kUnturned).first);
                high = Vector2D(left + slotWidth - kUnturned.right, Band(i, kUnturned).second);
            }
            const Vector2D at(Draw(low.x, high.x), Draw(low.y, high.y));
            DynamicObject* raw = body.get();
            ids.push_back(engine.AddObject(body.release(), 0, at));
            raw->ResetMotion();
            positions.push_back(at);
            velocities.push_back(Vector2D(Draw(-4, 4), Draw(-3, 3)));
        }
        orientations.assign(kBodies, 0.0f);
    }
    ~Level() { engine.Clear(); }

    // Where a body of the rows may be in height: within its row's band, touching the next rows at
    // most; the bottom row stands on the ground, its feet between 2 units in and 2 units above it.
    static std::pair<float, float> Band(int i, const BoxReach& reach)
    {
        const int row = i / kPerRow;
        if (row == 0)
            return {kGround + reach.down - 2, kGround + reach.down + 2};
        const float height = (kRowsTop - kGround) / kRows;
        const float bottom = kGround + height * static_cast<float>(row);
        return {bottom + reach.down - kTouch / 2, bottom + height - reach.up + kTouch / 2};
    }

    // Back into [low, high] and turned round.
    static void Reflect(float& p, float& v, float low, float high)
    {
        if (p < low || p > high)
        {
            p = p < low ? std::min(2 * low - p, high) : std::max(2 * high - p, low);
            v = -v;
        }
    }

    const BoxReach& ReachOf(std::size_t k) const { return orientations[k] != 0.0f ? kTurned : kUnturned; }

    // Neighbours in a row that walked into each other are put back touching and bounce off.
    void SeparateRow(int row)
    {
        const auto first = static_cast<std::size_t>(row * kPerRow);
        const auto last = first + kPerRow - 1;
        const auto overlap = [&](std::size_t a) {
            return positions[a].x + ReachOf(a).right - (positions[a + 1].x - ReachOf(a + 1).left);
        };
        const auto bounce = [&](std::size_t a) {
            if (velocities[a].x > velocities[a + 1].x)
                std::swap(velocities[a].x, velocities[a + 1].x);
        };
        for (std::size_t a = first; a < last; ++a)
            if (const float o = overlap(a); o > kTouch)
            {
                positions[a + 1].x += o - kTouch;
                bounce(a);
            }
        positions[last].x = std::min(positions[last].x, kWidth - kRowsLeft - ReachOf(last).right);
        for (std::size_t a = last; a-- > first;)
            if (const float o = overlap(a); o > kTouch)
                positions[a].x -= o - kTouch;
    }

    void Step()
    {
        for (int i = 0; i < kBodies; ++i)
        {
            const auto k = static_cast<std::size_t>(i);
            Vector2D& p = positions[k];
            Vector2D& v = velocities[k];
            float& orientation = orientations[k];
            // Now and then a body turns a little (in the rows, back the next time).
            if ((i + frame) % 50 == 0)
                orientation += rows && orientation != 0.0f ? -5.0f : 5.0f;
            p += v;
            if (rows)
            {
                const BoxReach& reach = ReachOf(k);
                const auto [low, high] = Band(i, reach);
                Reflect(p.y, v.y, low, high);
                Reflect(p.x, v.x, kRowsLeft + reach.left, kWidth - kRowsLeft - reach.right);
                continue;
            }
            if (p.x < 100 || p.x > kWidth - 100)
                v.x = -v.x;
            if (p.y < 60 || p.y > kHeight - 100)
                v.y = -v.y;
        }
        if (rows)
            for (int row = 0; row < kRows; ++row)
                SeparateRow(row);
        for (std::size_t k = 0; k < ids.size(); ++k)
        {
            engine.SetObjectPosition(ids[k], positions[k]);
            engine.SetObjectOrientation(ids[k], orientations[k]);
            if (animated)
                engine.GetDynamicObject(ids[k])->SelectCollisionFrame(
                    0, ((frame + static_cast<int>(k)) / kFrameTime) % 2, false, false);
        }
        ++frame;
        engine.Update(1.0f / 60.0f);
    }

    OwnedActor actor;
    CollisionEngine engine;
    bool rows;
    bool animated;
    std::vector<CollisionId> ids;
    std::vector<Vector2D> positions;
    std::vector<Vector2D> velocities;
    std::vector<float> orientations;
    int frame = 0;
};

void RunLevel(benchmark::State& state, Placement placement, bool animated = false)
{
    Level level(placement, animated);
    for (int warm = 0; warm < 5; ++warm)
        level.Step();
    for (auto _ : state)
        level.Step();
    int contacts = 0;
    int bodyContacts = 0;
    for (CollisionId id : level.ids)
    {
        const CollisionResultBuffers* results = level.engine.GetResultBuffers(id);
        contacts += results->dgeoCount + results->lnsCount + results->cirCount;
        bodyContacts += results->dgeoCount;
    }
    state.counters["records_last_frame"] = contacts;
    state.counters["body_records_last_frame"] = bodyContacts;
}

void BM_CollisionUpdate(benchmark::State& state)
{
    RunLevel(state, Placement::Rows);
}
BENCHMARK(BM_CollisionUpdate)->Unit(benchmark::kMillisecond);

void BM_CollisionUpdateOverlapping(benchmark::State& state)
{
    RunLevel(state, Placement::Uniform);
}
BENCHMARK(BM_CollisionUpdateOverlapping)->Unit(benchmark::kMillisecond);

void BM_CollisionUpdateAnimated(benchmark::State& state)
{
    RunLevel(state, Placement::Rows, true);
}
BENCHMARK(BM_CollisionUpdateAnimated)->Unit(benchmark::kMillisecond);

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

// n static shapes listed in one cell (a clamped edge cell, say), each offered twice as a shape
// crossing the cell's border is: linear in n means the same time a shape.
void BM_StaticShapesInOneCell(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    Collision2D::CollisionGrid grid;
    grid.Build(Math::Vector2D(), 64, 64, 1, 1, 64);
    for (auto _ : state)
    {
        grid.ClearStaticCircleIds(0, 0);
        grid.ClearStaticLineSegmentIds(0, 0);
        for (int slot = 1; slot <= count; ++slot)
            for (int twice = 0; twice < 2; ++twice)
            {
                grid.AddStaticCircleId(0, 0, slot);
                grid.AddStaticLineSegmentId(5, 5, slot);
            }
        benchmark::DoNotOptimize(grid.GetCell(0, 0)->staticCircleList.count);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StaticShapesInOneCell)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
