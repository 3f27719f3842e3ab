// Tile-map collision tests on their own: the rectangle test over every motion code, the hot-spot
// test with its corner crossings, the stepped test and the cell queries.

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_TileMap.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

struct NewCell
{
    std::int32_t column;
    std::int32_t row;
    std::int32_t side;
    float x;
    float y;
};

struct StaticCell
{
    std::int32_t column;
    std::int32_t row;
    std::int32_t side;
};

Vector2D NormalOfSide(std::int32_t side)
{
    switch (side)
    {
    case 1:
        return Vector2D(-1, 0);
    case 2:
        return Vector2D(1, 0);
    case 3:
        return Vector2D(0, -1);
    case 6:
        return Vector2D(0, 1);
    case 4:
        return Vector2D(-1, -1);
    case 5:
        return Vector2D(1, -1);
    case 7:
        return Vector2D(-1, 1);
    default:
        return Vector2D(1, 1);
    }
}

// Cell (c, r) of a map of 10-unit cells shows a tile of its own with id c * 10 + r; all cells used
// unless `used` says which.
std::unique_ptr<TileMap> MapOf(std::int32_t columns, std::int32_t rows, const Vector2D& position,
                               const std::vector<std::pair<int, int>>& used = {})
{
    InformationSpec spec;
    spec.columns = columns;
    spec.rows = rows;
    spec.tileSize = 10;
    for (std::int32_t c = 0; c < columns; ++c)
        for (std::int32_t r = 0; r < rows; ++r)
            spec.tiles.push_back({{{1.0f, c * 100 + r, c * 10 + r}}});
    const auto tileOf = [&](int c, int r) { return c * rows + r; };
    if (used.empty())
    {
        for (std::int32_t c = 0; c < columns; ++c)
            for (std::int32_t r = 0; r < rows; ++r)
                spec.usedCells.push_back({c, r, tileOf(c, r)});
    }
    for (const auto& [c, r] : used)
        spec.usedCells.push_back({c, r, tileOf(c, r)});
    std::unique_ptr<TileMap> map(NewTileMap(spec));
    map->SetPositionValue(position);
    map->SetBoundingRectangleValue(static_cast<float>(rows * 10), 0, static_cast<float>(columns * 10), 0);
    map->Update(0.0f);
    return map;
}

class TileMapCollisionTest : public testing::Test
{
protected:
    // An 8 x 8 body around its position, with the given hot spots.
    BodyPointer Body(const std::vector<Vector2D>& hotSpots, bool byRectangle)
    {
        FrameSpec frame;
        frame.rectangle = BeckRect(4, -4, 4, -4);
        frame.hotSpots = hotSpots;
        actors.push_back(std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}}));
        BodySpec spec;
        spec.collidesWith = {0};
        spec.boundingRectangleCheckingTileMap = byRectangle;
        return MakeBody(actors.back()->Get(), spec);
    }

    static void Pose(DynamicObject& body, Vector2D from, Vector2D to, float fromDegrees = 0, float toDegrees = 0)
    {
        body.SetOldPositionValue(from);
        body.SetPositionValue(to);
        body.SetOldOrientationValue(fromDegrees);
        body.SetOrientationValue(toDegrees);
        body.PrepareUpdate();
    }

    static void ExpectEntries(const TMAP_C& record, const std::vector<NewCell>& newCells,
                              const std::vector<StaticCell>& staticCells, float zAngle = 0.0f, float tolerance = 0.0f)
    {
        ASSERT_EQ(record.currentNewIdsNumber, static_cast<std::int32_t>(newCells.size()));
        for (std::size_t k = 0; k < newCells.size(); ++k)
        {
            SCOPED_TRACE(testing::Message() << "new entry " << k);
            const TMAP_DATA& entry = record.newEntries[k];
            const NewCell& expected = newCells[k];
            EXPECT_EQ(entry.cellX, expected.column);
            EXPECT_EQ(entry.cellY, expected.row);
            EXPECT_EQ(entry.id, expected.column * 10 + expected.row);
            EXPECT_EQ(entry.collisionSide, expected.side);
            EXPECT_EQ(entry.normal, NormalOfSide(expected.side));
            EXPECT_NEAR(entry.position.x, expected.x, tolerance);
            EXPECT_NEAR(entry.position.y, expected.y, tolerance);
            EXPECT_TRUE(std::isfinite(entry.position.x) && std::isfinite(entry.position.y));
            EXPECT_EQ(entry.zAngle, zAngle);
        }
        ASSERT_EQ(record.currentStaticIdsNumber, static_cast<std::int32_t>(staticCells.size()));
        for (std::size_t k = 0; k < staticCells.size(); ++k)
        {
            SCOPED_TRACE(testing::Message() << "static entry " << k);
            const TMAP_DATA_BASE& entry = record.staticEntries[k];
            EXPECT_EQ(entry.cellX, staticCells[k].column);
            EXPECT_EQ(entry.cellY, staticCells[k].row);
            EXPECT_EQ(entry.id, staticCells[k].column * 10 + staticCells[k].row);
            EXPECT_EQ(entry.collisionSide, staticCells[k].side);
        }
    }

    std::vector<std::unique_ptr<OwnedActor>> actors;
};

TEST_F(TileMapCollisionTest, RectangleTestOverEveryMotionCode)
{
    // From (25, 25) (cells 2..2 both ways) by 3 units: the entering scans, then the side tests.
    struct Case
    {
        std::int32_t code;
        Vector2D to;
        std::vector<NewCell> entered;
        std::vector<StaticCell> touched;
    };
    const std::vector<Case> cases = {
        {0, Vector2D(25.5f, 24.5f), {}, {{2, 2, 6}, {2, 2, 3}, {2, 2, 2}, {2, 2, 1}}},
        {1, Vector2D(28, 25), {{3, 2, 1, 26, 25}}, {{2, 2, 3}, {3, 2, 3}, {2, 2, 2}, {2, 2, 6}, {3, 2, 6}}},
        {2, Vector2D(22, 25), {{1, 2, 2, 24, 25}}, {{1, 2, 3}, {2, 2, 3}, {2, 2, 1}, {1, 2, 6}, {2, 2, 6}}},
        {3, Vector2D(25, 28), {{2, 3, 3, 25, 26}}, {{2, 2, 1}, {2, 3, 1}, {2, 2, 2}, {2, 3, 2}, {2, 2, 6}}},
        {6, Vector2D(25, 22), {{2, 1, 6, 25, 24}}, {{2, 2, 3}, {2, 1, 2}, {2, 2, 2}, {2, 1, 1}, {2, 2, 1}}},
        // The new top-right corner cell (3, 3) is in no scan.
        {4, Vector2D(28, 28), {{3, 2, 1, 26, 28}, {2, 3, 3, 28, 26}}, {{2, 2, 2}, {2, 3, 2}, {2, 2, 6}, {3, 2, 6}}},
        {5, Vector2D(22, 28), {{1, 2, 2, 24, 28}, {2, 3, 3, 22, 26}}, {{2, 2, 1}, {2, 3, 1}, {1, 2, 6}, {2, 2, 6}}},
        {7, Vector2D(28, 22), {{3, 2, 1, 26, 22}, {2, 1, 6, 28, 24}}, {{2, 2, 3}, {3, 2, 3}, {2, 1, 2}, {2, 2, 2}}},
        {8, Vector2D(22, 22), {{1, 2, 2, 24, 22}, {2, 1, 6, 22, 24}}, {{1, 2, 3}, {2, 2, 3}, {2, 1, 1}, {2, 2, 1}}},
    };
    // The same table with the map at the origin and away from it.
    for (const Vector2D origin : {Vector2D(0, 0), Vector2D(-100, 50)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "code " << c.code << " map at " << origin.x << ", " << origin.y);
            std::unique_ptr<TileMap> map = MapOf(6, 6, origin);
            BodyPointer body = Body({}, true);
            Pose(*body, Vector2D(25, 25).Add(origin), c.to.Add(origin));
            int owner = 0;
            map->SetOwner(&owner);
            ASSERT_TRUE(map->CollideWithDynamicObject(*body, 3));
            const CollisionResultBuffers& results = body->GetResultBuffers();
            ASSERT_EQ(results.tmapCount, 1);
            const TMAP_C& record = results.tmapResults[0];
            EXPECT_EQ(record.partnerOwner, &owner);
            EXPECT_EQ(record.id, static_cast<std::int32_t>(EncodeCollisionId(map->GetIdValue() + 8535, 3, 0)));
            std::vector<NewCell> entered = c.entered;
            for (NewCell& cell : entered)
            {
                cell.x += origin.x;
                cell.y += origin.y;
            }
            ExpectEntries(record, entered, c.touched);
        }
}

TEST_F(TileMapCollisionTest, RectangleEdgesJustLeftOfTheMapFallInColumnZero)
{
    std::unique_ptr<TileMap> map = MapOf(4, 4, Vector2D(0, 0));
    BodyPointer body = Body({}, true);
    // The rectangle spans x -11 .. -3: its right side in column 0, its left side in column -1.
    Pose(*body, Vector2D(-7, 25), Vector2D(-7, 25));
    ASSERT_TRUE(map->CollideWithDynamicObject(*body, 0));
    ExpectEntries(body->GetResultBuffers().tmapResults[0], {}, {{0, 2, 6}, {0, 2, 3}, {0, 2, 1}});

    // Cells not used and cells outside the grid give no record; the record stays the current one.
    std::unique_ptr<TileMap> sparse = MapOf(4, 4, Vector2D(0, 0), {{0, 0}});
    Pose(*body, Vector2D(25, 25), Vector2D(28, 29));
    EXPECT_FALSE(sparse->CollideWithDynamicObject(*body, 0));
    EXPECT_EQ(body->GetResultBuffers().tmapCount, 0);
    Pose(*body, Vector2D(5000, 5000), Vector2D(-5000, -5000));
    EXPECT_FALSE(map->CollideWithDynamicObject(*body, 0));
    EXPECT_EQ(body->GetResultBuffers().tmapCount, 0);
}

TEST_F(TileMapCollisionTest, HotSpotCrossingsAndRestingHotSpots)
{
    // One hot spot on the body's position; the map at the origin, 10-unit cells, all used.
    struct Case
    {
        const char* name;
        Vector2D from;
        Vector2D to;
        std::vector<NewCell> entered;
        std::vector<StaticCell> resting;
    };
    const float y18 = 15.0f + 7.0f * 0.5f;
    const float x22 = 15.0f + 10.0f * (5.0f / 7.0f);
    const std::vector<Case> cases = {
        {"resting", Vector2D(15, 15), Vector2D(16, 17), {}, {{1, 1, 0}}},
        {"right", Vector2D(15, 15), Vector2D(21, 16), {{2, 1, 1, 20, 16}}, {}},
        {"left", Vector2D(15, 15), Vector2D(9, 16), {{0, 1, 2, 10, 16}}, {}},
        {"up", Vector2D(15, 15), Vector2D(16, 21), {{1, 2, 3, 16, 20}}, {}},
        {"down", Vector2D(15, 15), Vector2D(16, 9), {{1, 0, 6, 16, 10}}, {}},
        {"exactly through the corner", Vector2D(15, 15), Vector2D(25, 25), {{2, 2, 4, 20, 20}}, {}},
        {"corner, left and up", Vector2D(15, 15), Vector2D(5, 25), {{0, 2, 5, 10, 20}}, {}},
        {"corner, right and down", Vector2D(15, 15), Vector2D(25, 5), {{2, 0, 7, 20, 10}}, {}},
        {"corner, left and down", Vector2D(15, 15), Vector2D(5, 5), {{0, 0, 8, 10, 10}}, {}},
        // Below the corner: through the column boundary first, then the row boundary.
        {"right then up", Vector2D(15, 15), Vector2D(25, 22), {{2, 1, 1, 20, y18}, {2, 2, 3, x22, 20}}, {}},
        // Above the corner: the row boundary first.
        {"up then right", Vector2D(15, 15), Vector2D(22, 25), {{1, 2, 3, y18, 20}, {2, 2, 1, 20, x22}}, {}},
        // Beyond the border the hot spot counts in the border cell.
        {"far outside", Vector2D(500, 25), Vector2D(500, 25), {}, {{5, 2, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TileMap> map = MapOf(6, 6, Vector2D(0, 0));
        BodyPointer body = Body({Vector2D(0, 0)}, false);
        Pose(*body, c.from, c.to, 30, 30);
        ASSERT_TRUE(map->CollideWithDynamicObject(*body, 0));
        const TMAP_C& record = body->GetResultBuffers().tmapResults[0];
        ExpectEntries(record, c.entered, c.resting, c.entered.empty() ? 0.0f : 30.0f, 1e-4f);
        if (!c.resting.empty())
        {
            EXPECT_EQ(record.staticEntries[0].hotSpotIndex, 0);
        }
    }

    // A diagonal normal has length sqrt(2); later hot spots carry their index.
    std::unique_ptr<TileMap> map = MapOf(6, 6, Vector2D(0, 0));
    BodyPointer body = Body({Vector2D(0, 0), Vector2D(1, 1), Vector2D(30, 0)}, false);
    Pose(*body, Vector2D(15, 15), Vector2D(25, 25));
    ASSERT_TRUE(map->CollideWithDynamicObject(*body, 0));
    const TMAP_C& record = body->GetResultBuffers().tmapResults[0];
    ASSERT_EQ(record.currentNewIdsNumber, 3);
    EXPECT_FLOAT_EQ(record.newEntries[0].normal.Length(), std::sqrt(2.0f));
    EXPECT_EQ(record.newEntries[1].hotSpotIndex, 1);
    EXPECT_EQ(record.newEntries[2].hotSpotIndex, 2);
    EXPECT_EQ(record.newEntries[2].cellX, 5);
}

TEST_F(TileMapCollisionTest, CornerCrossingsOfATurningBodyAwayFromTheOrigin)
{
    // The map's grid starts at (100, 200). Each entry keeps the boundary coordinate and takes the
    // other from the body's path where the hot spot's own path meets that boundary.
    struct Case
    {
        const char* name;
        Vector2D hotSpot;
        Vector2D to;
        std::vector<NewCell> entered;
    };
    const std::vector<Case> cases = {
        // Hot spot (108, 205) -> (113, 215): column boundary x = 110 at 0.4 of its path; row
        // boundary y = 210 at 0.5.
        {"moving and turning", Vector2D(3, 0), Vector2D(113, 212), {{1, 0, 1, 110, 207.8f}, {1, 1, 3, 109, 207}}},
        // The body moves straight up while the turn carries the hot spot from (113, 205) to
        // (105, 220): left and up with the body's path vertical, every value finite.
        {"moving only vertically", Vector2D(8, 0), Vector2D(105, 212), {{0, 0, 2, 110, 207.625f}, {0, 2, 3, 105, 212}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TileMap> map = MapOf(4, 4, Vector2D(100, 200));
        BodyPointer body = Body({c.hotSpot}, false);
        Pose(*body, Vector2D(105, 205), c.to, 0, 90);
        ASSERT_TRUE(map->CollideWithDynamicObject(*body, 0));
        ExpectEntries(body->GetResultBuffers().tmapResults[0], c.entered, {}, 0.0f, 1e-3f);
    }
}

TEST_F(TileMapCollisionTest, SteppedRectangleTest)
{
    std::unique_ptr<TileMap> map = MapOf(6, 6, Vector2D(0, 0));
    BodyPointer body = Body({}, true);
    Pose(*body, Vector2D(25, 25), Vector2D(40, 25));
    for (const float step : {0.0f, -1.0f, std::nanf("")})
    {
        EXPECT_FALSE(map->CollideSweptBoundingRectangle(*body, step)) << step;
        EXPECT_EQ(body->GetResultBuffers().tmapResults[0].currentNewIdsNumber, 0);
    }
    // At t 0.5 the right side reaches column 3, at t 1 column 4; then the top, bottom and left sides.
    ASSERT_TRUE(map->CollideSweptBoundingRectangle(*body, 0.5f));
    ExpectEntries(body->GetResultBuffers().tmapResults[0], {{3, 2, 1, 26, 25}, {4, 2, 1, 36, 25}},
                  {{3, 2, 3}, {4, 2, 3}, {3, 2, 6}, {4, 2, 6}, {3, 2, 2}});

    // A turn: each entry carries the angle of its step.
    BodyPointer turning = Body({}, true);
    Pose(*turning, Vector2D(25, 25), Vector2D(25, 25), 0, 90);
    turning->oldBoundingRectangle = BeckRect(29, 21, 35, 21);
    ASSERT_TRUE(map->CollideSweptBoundingRectangle(*turning, 0.25f));
    const TMAP_C& record = turning->GetResultBuffers().tmapResults[0];
    ASSERT_GE(record.currentNewIdsNumber, 1);
    EXPECT_EQ(record.newEntries[0].zAngle, 22.5f);
    EXPECT_EQ(record.newEntries[0].collisionSide, 2);
}

// A body far from the map, or at an infinite place, has cell numbers capped at 2^30; the boundary
// positions of the entering scans are worked out without leaving an int. Every test answers
// what the clamped cells give: the far side of the map holds no cell of the body's.
TEST_F(TileMapCollisionTest, FarBodiesMeetNoCellAndOverflowNothing)
{
    constexpr float kFar = 1.0e12f;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Vector2D to;
    };
    const Case cases[] = {
        {"right", Vector2D(kFar, 25)},          {"left", Vector2D(-kFar, 25)},
        {"up", Vector2D(25, kFar)},             {"down", Vector2D(25, -kFar)},
        {"right and up", Vector2D(kFar, kFar)}, {"left and down", Vector2D(-kFar, -kFar)},
        {"infinitely right", Vector2D(kInfinity, 25)}, {"infinitely down", Vector2D(25, -kInfinity)},
    };
    // Cells of 10 and of the largest tile size a file may give.
    for (const std::int32_t tileSize : {10, TileMap::kLargestTileSize})
    {
        std::unique_ptr<TileMap> map = MapOf(5, 5, Vector2D(0, 0));
        map->tileSize = tileSize;
        map->width = 5 * tileSize;
        map->height = 5 * tileSize;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", tile size " << tileSize);
            BodyPointer body = Body({Vector2D(0, 0)}, true);
            Pose(*body, Vector2D(25, 25), c.to);
            EXPECT_FALSE(map->CollideBoundingRectangle(*body));
            EXPECT_FALSE(map->CollideSweptBoundingRectangle(*body, 0.5f));
            ExpectEntries(body->GetResultBuffers().tmapResults[0], {}, {});
        }
    }
}

TEST_F(TileMapCollisionTest, CellQueries)
{
    std::unique_ptr<TileMap> map = MapOf(5, 5, Vector2D(0, 0), {{2, 3}, {2, 1}, {1, 2}, {3, 2}, {3, 3}, {3, 1}, {1, 3}, {1, 1}, {2, 2}});
    // Point in cell (2, 2); its neighbours by direction, never the cell itself.
    const std::pair<std::int32_t, int> directions[] = {{0, 255}, {1, 23}, {2, 21}, {3, 12}, {4, 32},
                                                       {5, 33},  {6, 31}, {7, 13}, {8, 11}, {9, 255}};
    for (const auto& [direction, id] : directions)
        EXPECT_EQ(map->GetCellIdAtPoint(Vector2D(25, 25), direction), id) << direction;
    // Unused neighbours and neighbours outside the grid give 255.
    EXPECT_EQ(map->GetCellIdAtPoint(Vector2D(5, 5), 1), 255);
    EXPECT_EQ(map->GetCellIdAtPoint(Vector2D(45, 25), 4), 255);
    EXPECT_EQ(map->GetCellIdAtPoint(Vector2D(-5, 25), 4), 12);

    // Rectangle 21..39 x 11..29: columns 2..3, rows 1..2.
    BodyPointer body = Body({Vector2D(-5, -5), Vector2D(0, 0), Vector2D(30, 30)}, true);
    Pose(*body, Vector2D(30, 20), Vector2D(30, 20));
    body->currentBoundingRectangle = BeckRect(29, 21, 39, 11);
    const std::pair<std::int32_t, std::vector<std::uint8_t>> lists[] = {
        {1, {22, 32}},                 {2, {21, 31}},
        {3, {21, 22}},                 {4, {31, 32}},
        {5, {22, 32, 31, 32, 32}},     {6, {21, 31, 31, 32, 31}},
        {7, {22, 32, 21, 22, 22}},     {8, {21, 31, 21, 22, 21}},
        {0, {}},
    };
    HeapVector<std::uint8_t> list = {99};
    for (const auto& [direction, expected] : lists)
    {
        map->CollectCellsWithBoundingRectangle(*body, direction, list);
        EXPECT_EQ(list, HeapVector<std::uint8_t>(expected.begin(), expected.end())) << direction;
    }
    // The used corner cell (3, 2) is listed three times for direction 5.
    map->CollectCellsWithBoundingRectangle(*body, 5, list);
    EXPECT_EQ(std::count(list.begin(), list.end(), 32), 3);

    // Hot spots at (25, 15), (30, 20) and (60, 50): up from each; the list keeps what it held.
    list = {7};
    map->CollectCellsWithHotSpots(*body, 1, list);
    EXPECT_EQ(list, (HeapVector<std::uint8_t>{7, 22, 33}));
}

TEST_F(TileMapCollisionTest, MapsWithoutCellsTakePartInNothing)
{
    TileMap empty;
    empty.SetBoundingRectangleValue(100, 0, 100, 0);
    empty.Update(0);
    BodyPointer body = Body({Vector2D(0, 0)}, true);
    Pose(*body, Vector2D(5, 5), Vector2D(8, 8));
    EXPECT_FALSE(empty.CollideWithDynamicObject(*body, 0));
    body->SetBoundingRectangleCheckingTileMapValue(false);
    EXPECT_FALSE(empty.CollideWithDynamicObject(*body, 0));
    EXPECT_FALSE(empty.CollideSweptBoundingRectangle(*body, 0.5f));
    EXPECT_EQ(body->GetResultBuffers().tmapCount, 0);
    EXPECT_EQ(empty.GetCellIdAtPoint(Vector2D(5, 5), 1), 255);
    HeapVector<std::uint8_t> list = {1};
    empty.CollectCellsWithBoundingRectangle(*body, 1, list);
    EXPECT_TRUE(list.empty());
    empty.CollectCellsWithHotSpots(*body, 1, list);
    EXPECT_TRUE(list.empty());
}

} // namespace
