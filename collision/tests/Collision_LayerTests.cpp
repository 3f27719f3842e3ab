/*
 * Tests for CollisionEngine and CollisionLayer through the engine's id-based API. They cover layer
 * numbering, how ids carry slot, layer and z, how dynamic and static slot arrays grow and whether
 * freed slots are reused, and CloneObject and RemoveObject per kind. They also check that id
 * operations tolerate ids naming nothing, how SetGrid sizes a grid, which cells statics enter, and
 * that Save/Load keeps ids naming the same objects while corrupt streams fail and drop bad layers.
 * The fixture clears the engine before and after each test.
 */
#include "collision/Collision_Engine.h"
#include "collision/Collision_Layer.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// Every test starts from a cleared engine (layer counter 0, static id counters 1).
class LayerTest : public testing::Test
{
protected:
    void SetUp() override { engine.Clear(); }
    // Clear leaves the global interpolation step cap unchanged, so TearDown restores the default
    // 20 for the next test.
    void TearDown() override
    {
        engine.Clear();
        maximumInterpolationSteps = 20;
    }

    StaticCollisionCircle* Circle(float x, float y, float radius, std::uint8_t z = 0)
    {
        auto* circle = new StaticCollisionCircle();
        circle->SetCircleValue(new Math::Circle2D(Vector2D(x, y), radius));
        circle->SetZCollisionValue(z);
        return circle;
    }
    StaticCollisionLineSegment* Segment(Vector2D a, Vector2D b, std::uint8_t z = 0)
    {
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(a, b));
        segment->SetZCollisionValue(z);
        return segment;
    }
    // Scans every cell in column-major order and returns those whose circle or segment list holds
    // slot.
    std::vector<std::pair<int, int>> CellsListing(const CollisionLayer& layer, int slot, bool circles)
    {
        std::vector<std::pair<int, int>> cells;
        const CollisionGrid& grid = layer.GetGrid();
        for (int column = 0; column < grid.columns; ++column)
            for (int row = 0; row < grid.rows; ++row)
            {
                const SlotList& list = circles ? grid.GetCell(column, row)->staticCircleList
                                               : grid.GetCell(column, row)->staticLineSegmentList;
                if (list.Contains(slot))
                    cells.emplace_back(column, row);
            }
        return cells;
    }

    CollisionEngine engine;
};

TEST_F(LayerTest, LayerNumbersFollowCreationAndClear)
{
    EXPECT_EQ(engine.AddLayer(), 0);
    EXPECT_EQ(engine.AddLayer(), 1);
    engine.Clear();
    EXPECT_EQ(engine.AddLayer(), 0);
    EXPECT_EQ(engine.AddLayer(), 1);
    EXPECT_EQ(engine.AddLayer(), 2);
    EXPECT_EQ(engine.GetLayer(2)->GetLayerNumber(), 2);
    // The first dynamic slot is 1, so the index is 9535 + 1 with layer 2 in the top byte; the
    // first static circle likewise gets 535 + 1.
    const CollisionId id = engine.AddObject(new DynamicObject(), 2, Vector2D());
    EXPECT_EQ(id, EncodeCollisionId(9536, 2, 0));
    EXPECT_EQ(engine.GetObjectLayerValue(id), 2);
    EXPECT_EQ(engine.AddObject(Circle(0, 0, 1), 1, Vector2D()), EncodeCollisionId(536, 1, 0));

    // A layer index that names no layer stores nothing and the object stays the caller's.
    std::unique_ptr<DynamicObject> refused(new DynamicObject());
    EXPECT_EQ(engine.AddObject(refused.get(), 3, Vector2D()), 0u);
}

TEST_F(LayerTest, SlotsGrowAndFreedDynamicSlotsAreReusedFirstInFirstOut)
{
    engine.AddLayer();
    CollisionLayer& layer = *engine.GetLayer(0);
    // Slot 0 is reserved, so 23 bodies bring the slot count to 24 of capacity 25; the 24th body
    // makes the count 25 and the capacity grows by 25 to 50.
    for (int i = 1; i <= 23; ++i)
        layer.AddObject(new DynamicObject(), Vector2D());
    EXPECT_EQ(layer.GetDynamicObjectCapacity(), 25u);
    layer.AddObject(new DynamicObject(), Vector2D());
    EXPECT_EQ(layer.GetDynamicObjectsNumber(), 25);
    EXPECT_EQ(layer.GetDynamicObjectCapacity(), 50u);

    // Removing slot 3 twice queues it once. Freed slots are handed out in removal order, 3 then 5,
    // and only then does the next new slot, 25, follow.
    layer.RemoveDynamicObject(3);
    layer.RemoveDynamicObject(5);
    layer.RemoveDynamicObject(3);
    EXPECT_EQ(layer.GetFreeDynamicSlots(), (HeapVector<std::int32_t>{3, 5}));
    EXPECT_EQ(layer.AddObject(new DynamicObject(), Vector2D()) & 0xFFFF, 9535u + 3);
    EXPECT_EQ(layer.AddObject(new DynamicObject(), Vector2D()) & 0xFFFF, 9535u + 5);
    EXPECT_EQ(layer.AddObject(new DynamicObject(), Vector2D()) & 0xFFFF, 9535u + 25);
    EXPECT_EQ(layer.GetDynamicObject(5)->GetSlotIndex(), 5);

    for (int i = 0; i < 10; ++i)
        layer.AddObject(Circle(50, 50, 1), Vector2D());
    // Ten circles plus reserved slot 0 give capacity 20. A removed static slot is not reused: the
    // next circle takes slot 11, and the count of slots 0..11 is 12.
    EXPECT_EQ(layer.GetStaticCircleCapacity(), 20u);
    layer.RemoveStaticCircle(2);
    EXPECT_EQ(layer.GetStaticCircle(2), nullptr);
    EXPECT_EQ(layer.AddObject(Circle(50, 50, 1), Vector2D()) & 0xFFFF, 535u + 11);
    EXPECT_EQ(layer.GetStaticCirclesNumber(), 12);
}

TEST_F(LayerTest, AdditionsThatCannotBeStoredAnswerZero)
{
    engine.AddLayer();
    CollisionLayer& layer = *engine.GetLayer(0);
    // Kind 6 is stored now (the tile-map tests cover it).
    for (const std::int32_t kind : {1, 4, 5, 7, -1})
    {
        MainCollisionObject object;
        object.kind = kind;
        // These plain objects and the bare statics without a circle or segment live on the stack,
        // so the refusal with 0 must leave no pointer in the layer; the static circle count stays
        // at the reserved slot alone.
        EXPECT_EQ(layer.AddObject(&object, Vector2D()), 0u) << kind;
    }
    StaticCollisionCircle bare;
    EXPECT_EQ(layer.AddObject(&bare, Vector2D()), 0u);
    StaticCollisionLineSegment bareSegment;
    EXPECT_EQ(layer.AddObject(&bareSegment, Vector2D()), 0u);
    EXPECT_EQ(layer.GetStaticCirclesNumber(), 1);
    EXPECT_EQ(layer.AddObject(nullptr, Vector2D()), 0u);
}

TEST_F(LayerTest, CloneObjectPerKind)
{
    engine.AddLayer();
    CollisionLayer& layer = *engine.GetLayer(0);
    int owner = 0;
    int cloneOwner = 0;
    auto* source = new DynamicObject();
    source->SetZCollisionValue(4);
    source->SetOwner(&owner);
    const CollisionId sourceId = engine.AddObject(source, 0, Vector2D(1, 1));
    const CollisionId circleId = engine.AddObject(Circle(10, 10, 2, 3), 0, Vector2D());
    StaticCollisionCircle* sourceCircle = layer.GetStaticCircle(1);
    sourceCircle->SetOwner(&owner);
    const CollisionId segmentId = engine.AddObject(Segment(Vector2D(0, 0), Vector2D(10, 0)), 0, Vector2D());

    // A copy in a new slot may meet its own group.
    const CollisionId copyId = engine.CloneObject(sourceId, Vector2D(50, 60), &cloneOwner);
    // The source has z 4 and cannot collide with group 4, yet its copy in new slot 2 can; the copy
    // also takes the given owner and position.
    EXPECT_EQ(copyId, EncodeCollisionId(9537, 0, 4));
    DynamicObject* copy = engine.GetDynamicObject(copyId);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->GetCanCollidValue(4));
    EXPECT_FALSE(source->GetCanCollidValue(4));
    EXPECT_EQ(copy->GetOwner(), &cloneOwner);
    EXPECT_EQ(copy->GetPositionValue(), Vector2D(50, 60));
    EXPECT_EQ(copy->GetSlotIndex(), 2);

    // A copy in a freed slot keeps the source's table.
    engine.RemoveObject(copyId);
    const CollisionId reused = engine.CloneObject(sourceId, Vector2D(), &cloneOwner);
    EXPECT_EQ(reused & 0xFFFF, 9537u);
    // Reusing freed slot 2 (index 9537), the copy keeps the source's table, so group 4 is off
    // again.
    EXPECT_FALSE(engine.GetDynamicObject(reused)->GetCanCollidValue(4));

    const CollisionId circleCopy = engine.CloneObject(circleId, Vector2D(99, 99), &cloneOwner);
    EXPECT_EQ(circleCopy, EncodeCollisionId(537, 0, 3));
    StaticCollisionCircle* copiedCircle = layer.GetStaticCircle(2);
    // A static circle copy keeps the source's owner and centre, ignoring the given owner and
    // position, and enters the same cells as the source.
    EXPECT_EQ(copiedCircle->GetOwner(), &owner);
    EXPECT_EQ(copiedCircle->GetCircleValue()->center, Vector2D(10, 10));
    EXPECT_EQ(CellsListing(layer, 2, true), CellsListing(layer, 1, true));
    EXPECT_EQ(engine.CloneObject(segmentId, Vector2D(), nullptr), EncodeCollisionId(3537, 0, 0));

    // Ids naming nothing copy nothing.
    for (const CollisionId id : {0u, 400u, 535u, 3535u, 7000u, 8535u, 8536u, 9535u, 9600u, 540u,
                                 EncodeCollisionId(9536, 1, 0)})
        EXPECT_EQ(engine.CloneObject(id, Vector2D(), nullptr), 0u) << id;
    engine.RemoveObject(circleId);
    EXPECT_EQ(engine.CloneObject(circleId, Vector2D(), nullptr), 0u);
}

TEST_F(LayerTest, RemoveObjectByRange)
{
    engine.AddLayer();
    const CollisionId body = engine.AddObject(new DynamicObject(), 0, Vector2D());
    const CollisionId circle = engine.AddObject(Circle(0, 0, 1), 0, Vector2D());
    const CollisionId segment = engine.AddObject(Segment(Vector2D(), Vector2D(1, 1)), 0, Vector2D());
    for (const CollisionId id : {0u, 534u, 535u, 3535u, 6535u, 8000u, 8535u, 8536u, 9535u, 9999u,
                                 EncodeCollisionId(9536, 5, 0)})
        engine.RemoveObject(id);
    EXPECT_NE(engine.GetCollisionObject(body), nullptr);
    EXPECT_NE(engine.GetCollisionObject(circle), nullptr);
    EXPECT_NE(engine.GetCollisionObject(segment), nullptr);
    for (const CollisionId id : {body, circle, segment})
    {
        engine.RemoveObject(id);
        EXPECT_EQ(engine.GetCollisionObject(id), nullptr);
        // Removing an already removed id again must do nothing.
        engine.RemoveObject(id);
    }
}

TEST_F(LayerTest, IdOperationsOnIdsNamingNothing)
{
    engine.AddLayer();
    const CollisionId body = engine.AddObject(new DynamicObject(), 0, Vector2D());
    const CollisionId circle = engine.AddObject(Circle(0, 0, 1), 0, Vector2D());
    const CollisionId removed = engine.AddObject(new DynamicObject(), 0, Vector2D());
    engine.RemoveObject(removed);
    // None of these names a dynamic body: a missing layer, slot 0, a removed slot, an unused slot,
    // 0, the gap, and a static circle. Setters must change nothing, and getters answer null,
    // false, 0 or an empty BeckRect.
    const CollisionId nothing[] = {EncodeCollisionId(9536, 1, 0), 9535u, removed, 9600u, 0u, 7000u, circle};
    for (const CollisionId id : nothing)
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(engine.GetResultBuffers(id), nullptr);
        EXPECT_FALSE(engine.IsObjectInCollision(id));
        engine.ClearObjectResults(id);
        engine.SetObjectPosition(id, Vector2D(5, 5));
        engine.SetObjectPositionXY(id, 5, 5);
        engine.SetObjectOldPosition(id, Vector2D(5, 5));
        engine.SetObjectOrientation(id, 5);
        engine.SetObjectOldOrientation(id, 5);
        engine.SetObjectCenter(id, Vector2D(5, 5));
        engine.SetDynamicObjectCanCollidValue(id, 1, true);
        EXPECT_FALSE(engine.GetDynamicObjectCanCollidValue(id, 1));
        engine.SetDynamicObjectCollisionTypeValue(id, 1);
        EXPECT_EQ(engine.GetDynamicObjectCollisionTypeValue(id), 0);
        engine.SetDynamicObjectUpdateOnIdleValue(id, true);
        EXPECT_FALSE(engine.GetDynamicObjectUpdateOnIdleValue(id));
        engine.SetDynamicObjectCollisionThicknessValue(id, 2);
        EXPECT_EQ(engine.GetDynamicObjectCollisionThicknessValue(id), 0.0f);
        engine.SetDynamicObjectBoundingRectangleCheckingTileMapValue(id, true);
        EXPECT_FALSE(engine.GetDynamicObjectBoundingRectangleCheckingTileMapValue(id));
        engine.SetDynamicObjectCollisionActor(id, nullptr);
        EXPECT_EQ(engine.GetDynamicObjectLineSegmentList(id), nullptr);
        EXPECT_EQ(engine.GetOldDynamicObjectCircleList(id), nullptr);
        EXPECT_EQ(engine.GetCurrentDynamicObjectHotSpotList(id), nullptr);
        engine.SetObjectBoundingRectangleValue(id, BeckRect(1, 2, 3, 4));
        EXPECT_EQ(engine.GetObjectBoundingRectangleValue(id), BeckRect());
        EXPECT_EQ(engine.GetCurrentObjectBoundingRectangleValue(id), BeckRect());
    }
    // The circle is left out here because GetCollisionObject and SetObjectZCollisionValue accept
    // static objects.
    for (const CollisionId id : {EncodeCollisionId(9536, 1, 0), 9535u, removed, 9600u, 0u, 7000u})
    {
        EXPECT_EQ(engine.GetCollisionObject(id), nullptr) << id;
        EXPECT_EQ(engine.SetObjectZCollisionValue(id, 3), 0u) << id;
    }
    // The body itself is untouched by all of that.
    const DynamicObject* held = engine.GetDynamicObject(body);
    EXPECT_EQ(held->GetPositionValue(), Vector2D());
    EXPECT_FALSE(held->GetCanCollidValue(1));
    // A frame-less body answers null for its frame's lists.
    EXPECT_EQ(engine.GetDynamicObjectLineSegmentList(body), nullptr);
    EXPECT_NE(engine.GetOldDynamicObjectLineSegmentList(body), nullptr);

    // The returned id carries 254 for a requested 255, while querying with the old id still
    // reports 0.
    EXPECT_EQ(engine.SetObjectZCollisionValue(body, 255), EncodeCollisionId(9536, 0, 254));
    EXPECT_EQ(engine.GetObjectZCollisionValue(body), 0);
    EXPECT_EQ(engine.SetObjectZCollisionValue(circle, 9), EncodeCollisionId(536, 0, 9));
    EXPECT_EQ(CollisionEngine::SetObjectLayerValue(body, 1), 0);
    EXPECT_EQ(engine.GetLayerGrid(1), nullptr);
    EXPECT_EQ(engine.GetStaticCircleList(1), nullptr);
    EXPECT_EQ(engine.CountStaticCircles(1), 0);
    // Layer 0 holds no segments, so the 1 counted is reserved slot 0, as with static circles.
    EXPECT_EQ(engine.CountStaticLineSegments(0), 1);
    engine.SetLayerGrid(-1, Vector2D(), 100, 100, 100);
    engine.ClearLayerStatics(7);
}

TEST_F(LayerTest, GridArithmeticAndStepCap)
{
    engine.AddLayer();
    struct Case
    {
        int width;
        int height;
        int cellSize;
        int columns;
        int rows;
        float size;
    };
    // Columns are width / size + 1 and rows height / size + 1. So 640 x 480 at 100 gives 7 x 5,
    // and 813 x 600 gives 9 x 7, one extra even when 600 divides evenly. A requested size of 30
    // becomes 50, giving 21 x 15 for 1000 x 700.
    const Case cases[] = {{1000, 700, 30, 21, 15, 50.0f}, {640, 480, 100, 7, 5, 100.0f}, {813, 600, 100, 9, 7, 100.0f}};
    for (const Case& c : cases)
    {
        engine.SetLayerGrid(0, Vector2D(-413, -300), c.width, c.height, c.cellSize);
        const CollisionGrid* grid = engine.GetLayerGrid(0);
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
        EXPECT_EQ(grid->cellSize, c.size);
        EXPECT_EQ(grid->origin, Vector2D(-413, -300));
    }
    // A cap of 1 is refused and 20 kept; 2 is accepted and survives engine.Clear.
    CollisionEngine::SetMaximumInterpolationSteps(1);
    EXPECT_EQ(CollisionEngine::GetMaximumInterpolationSteps(), 20);
    CollisionEngine::SetMaximumInterpolationSteps(2);
    EXPECT_EQ(CollisionEngine::GetMaximumInterpolationSteps(), 2);
    engine.Clear();
    EXPECT_EQ(CollisionEngine::GetMaximumInterpolationSteps(), 2);
}

TEST_F(LayerTest, StaticsEnterTheCellsTheyTouch)
{
    using Cells = std::vector<std::pair<int, int>>;
    engine.AddLayer();
    CollisionLayer& layer = *engine.GetLayer(0);
    layer.SetGrid(Vector2D(0, 0), 600, 600, 6, 6, 100);
    struct CircleCase
    {
        const char* name;
        float x;
        float y;
        float radius;
        Cells cells;
    };
    // Only cells the outline crosses are listed. The ring spans 100..400 on both axes, and centre
    // cell (2, 2), covered but not crossed, is absent. The circle leaving the grid spans x
    // 560..620, clamped into column 5.
    const CircleCase circles[] = {
        {"small, centred", 250, 350, 10, {{2, 3}}},
        // The outline reaches x = 400 and y = 400 exactly, which lie in the next column and row.
        {"ring around a cell", 250, 250, 150,
         {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 3}, {2, 4}, {3, 1}, {3, 2}, {3, 3}, {4, 2}}},
        {"leaving the grid", 590, 110, 30, {{5, 0}, {5, 1}}},
    };
    int slot = 1;
    for (const CircleCase& c : circles)
    {
        SCOPED_TRACE(c.name);
        layer.AddObject(Circle(c.x, c.y, c.radius), Vector2D());
        Cells cells = CellsListing(layer, slot++, true);
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(cells, c.cells);
    }

    struct SegmentCase
    {
        const char* name;
        Vector2D a;
        Vector2D b;
        Cells cells;
    };
    // The diagonal meets x = 100 at y = 75, y = 100 at x = 150 and x = 200 at y = 125, giving
    // (0,0), (1,0), (1,1), (2,1). Points exactly on y = 100 or x = 600 fall in row 1 or clamped
    // column 5. Out through the left meets x = 0 at y = 125, so it takes (0,0) and (0,1) inside
    // and rows 1..3 of column 0 outside.
    const SegmentCase segments[] = {
        {"inside one cell", Vector2D(110, 120), Vector2D(150, 180), {{1, 1}}},
        {"along a border", Vector2D(0, 100), Vector2D(100, 100), {{0, 1}, {1, 1}}},
        {"diagonal", Vector2D(50, 50), Vector2D(250, 150), {{0, 0}, {1, 0}, {1, 1}, {2, 1}}},
        {"beyond the grid", Vector2D(-500, 50), Vector2D(50, 50), {{0, 0}}},
        // Wholly beside the grid: the border cells it faces, as bodies out there are sorted.
        {"left of the grid", Vector2D(-300, 250), Vector2D(-200, 250), {{0, 2}}},
        {"right of the grid", Vector2D(700, 250), Vector2D(800, 250), {{5, 2}}},
        {"below the grid", Vector2D(250, -300), Vector2D(350, -300), {{2, 0}, {3, 0}}},
        {"above the grid", Vector2D(150, 900), Vector2D(250, 900), {{1, 5}, {2, 5}}},
        {"beside the grid across rows", Vector2D(-100, 50), Vector2D(-100, 350), {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
        {"beyond a corner", Vector2D(-200, -200), Vector2D(-100, -150), {{0, 0}}},
        {"on the grid's right edge", Vector2D(600, 150), Vector2D(600, 250), {{5, 1}, {5, 2}}},
        // Leaving the grid: the cells inside as before, and the border cells it faces outside.
        {"out through the left", Vector2D(50, 50), Vector2D(-150, 350), {{0, 0}, {0, 1}, {0, 2}, {0, 3}}},
    };
    // Segment slots are numbered apart from circle slots, so the first segment is slot 1 again.
    slot = 1;
    for (const SegmentCase& c : segments)
    {
        SCOPED_TRACE(c.name);
        layer.AddObject(Segment(c.a, c.b), Vector2D());
        Cells cells = CellsListing(layer, slot++, false);
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(cells, c.cells);
    }
}

TEST_F(LayerTest, ClearingStaticsThenTheEngine)
{
    engine.AddLayer();
    engine.AddLayer();
    for (int i = 0; i < 12; ++i)
    {
        engine.AddObject(Circle(10.0f * static_cast<float>(i), 0, 5), 1, Vector2D());
        engine.AddObject(Segment(Vector2D(0, 0), Vector2D(10.0f * static_cast<float>(i), 5)), 1, Vector2D());
    }
    // Removes circle slot 3 (538 - 535), so the clear below runs over a list with a gap.
    engine.RemoveObject(EncodeCollisionId(538, 1, 0));
    engine.AddObject(new DynamicObject(), 1, Vector2D());
    engine.ClearLayerStatics(1);
    const CollisionLayer& layer = *engine.GetLayer(1);
    // After the clear only reserved slot 0 is counted, the circle array is gone and no cell lists
    // slot 1.
    EXPECT_EQ(layer.GetStaticCirclesNumber(), 1);
    EXPECT_EQ(layer.GetStaticCircleArray(), nullptr);
    EXPECT_EQ(engine.CountStaticLineSegments(1), 1);
    EXPECT_TRUE(CellsListing(layer, 1, true).empty());
    EXPECT_TRUE(CellsListing(layer, 1, false).empty());
    engine.Update(0.016f);
    // A layer without statics takes new ones again.
    EXPECT_EQ(engine.AddObject(Circle(0, 0, 1), 1, Vector2D()), EncodeCollisionId(536, 1, 0));
    Core::MemoryFile file;
    engine.Save(file);
    engine.Clear();
    EXPECT_TRUE(engine.GetLayers().empty());
}

TEST_F(LayerTest, SaveAndLoadKeepIdsNamingTheSameObjects)
{
    // The single frame gives bodies a bounding rectangle, so the Update below leaves results whose
    // count must survive the round trip.
    OwnedActor actor({{FrameSpec{BeckRect(5, -5, 5, -5), {}, {}, {}}}});
    engine.AddLayer();
    engine.AddLayer();
    engine.SetLayerGrid(1, Vector2D(-100, -100), 1000, 500, 100);
    std::vector<CollisionId> bodies;
    for (int i = 0; i < 5; ++i)
    {
        BodyPointer body = MakeBody(actor.Get(), {0, static_cast<std::uint8_t>(i), {0, 1, 2, 3, 4}});
        bodies.push_back(engine.AddObject(body.release(), 1, Vector2D(10.0f * static_cast<float>(i), 0)));
    }
    // bodies[3] is slot 4, since slots start at 1, so after the load the free list must read {4}.
    engine.RemoveObject(bodies[3]);
    const CollisionId circle = engine.AddObject(Circle(200, 200, 50, 7), 1, Vector2D());
    const CollisionId segment = engine.AddObject(Segment(Vector2D(0, 0), Vector2D(300, 0), 2), 1, Vector2D());
    const CollisionId firstLayerBody = engine.AddObject(new DynamicObject(), 0, Vector2D(1, 2));
    engine.Update(0.016f);
    ASSERT_GT(engine.GetResultBuffers(bodies[0])->boundingRectangleCount, 0);
    const std::int32_t results = engine.GetResultBuffers(bodies[0])->boundingRectangleCount;

    Core::MemoryFile file;
    engine.Save(file);
    engine.Clear();
    engine.Load(file);
    ASSERT_FALSE(file.HasFailed());
    // Load must consume exactly what Save wrote.
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    ASSERT_EQ(engine.GetLayers().size(), 2u);
    EXPECT_EQ(engine.GetLayer(1)->GetLayerNumber(), 1);
    // The static layer counter is restored to the number of loaded layers.
    EXPECT_EQ(CollisionLayer::GetLayerCounter(), 2);
    for (int i = 0; i < 5; ++i)
    {
        DynamicObject* body = engine.GetDynamicObject(bodies[static_cast<std::size_t>(i)]);
        if (i == 3)
        {
            EXPECT_EQ(body, nullptr);
            continue;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetZCollisionValue(), i);
        EXPECT_EQ(body->GetPositionValue(), Vector2D(10.0f * static_cast<float>(i), 0));
    }
    EXPECT_EQ(engine.GetResultBuffers(bodies[0])->boundingRectangleCount, results);
    EXPECT_EQ(engine.GetLayer(1)->GetFreeDynamicSlots(), (HeapVector<std::int32_t>{4}));
    EXPECT_EQ(static_cast<StaticCollisionCircle*>(engine.GetCollisionObject(circle))->GetZCollisionValue(), 7);
    EXPECT_NE(engine.GetCollisionObject(segment), nullptr);
    EXPECT_EQ(engine.GetDynamicObject(firstLayerBody)->GetPositionValue(), Vector2D(1, 2));
    // 1000 / 100 + 1 = 11 columns, carried through the stream.
    EXPECT_EQ(engine.GetLayerGrid(1)->columns, 11);
    // The freed slot is reused first, as before the save.
    EXPECT_EQ(engine.AddObject(new DynamicObject(), 1, Vector2D()), bodies[3] & 0xFF00FFFFu);
    // The layer keeps working after a load.
    engine.SetDynamicObjectCollisionActor(bodies[0], actor.Get());
    engine.Update(0.016f);
}

TEST_F(LayerTest, CorruptLayersFailTheFileAndAreNotKept)
{
    engine.AddLayer();
    engine.AddLayer();
    engine.AddObject(new DynamicObject(), 1, Vector2D());
    engine.AddObject(new DynamicObject(), 1, Vector2D());
    engine.RemoveObject(EncodeCollisionId(9536, 1, 0));
    engine.AddObject(Circle(0, 0, 4), 1, Vector2D());
    Core::MemoryFile file;
    engine.Save(file);
    const std::vector<std::uint8_t> good = file.GetBuffer().bytes;
    // Layer 1 starts after layer 0's stream.
    Core::MemoryFile firstOnly;
    engine.GetLayer(0)->Save(firstOnly);
    // The stream is a 4-byte layer count followed by each layer's own stream, so layer 1 starts 4
    // bytes plus layer 0's Save output in.
    const std::size_t second = 4 + firstOnly.GetBuffer().bytes.size();
    const auto patched = [&](std::size_t offset, std::int32_t value) {
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::size_t layersKept;
    };
    // Offsets are from layer 1: the free-slot count at +0, its first entry at +4, the dynamic
    // capacity at +20 and the count at +24. Layer 1 holds slots 0..2 with slot 1 freed, so 9
    // exceeds the count, 0 is the reserved slot, and capacity 3 merely equals the count. A bad
    // layer count keeps no layers; a bad layer 1 keeps only layer 0.
    const Case cases[] = {
        {"valid", good, 2},
        {"too many layers", patched(0, 257), 0},
        {"negative layer count", patched(0, -1), 0},
        {"free slot beyond the count", patched(second + 4, 9), 1},
        {"free slot 0", patched(second + 4, 0), 1},
        {"huge free list", patched(second, 0x7FFFFFFF), 1},
        {"dynamic count 0", patched(second + 24, 0), 1},
        {"dynamic capacity at the count", patched(second + 20, 3), 1},
        {"huge dynamic capacity", patched(second + 20, 0x7FFFFFFF), 1},
        {"cut short", std::vector<std::uint8_t>(good.begin(), good.end() - 3), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.Clear();
        Core::MemoryFile in(c.bytes.data(), c.bytes.size());
        engine.Load(in);
        EXPECT_EQ(in.HasFailed(), c.layersKept != 2);
        EXPECT_EQ(engine.GetLayers().size(), c.layersKept);
        // Update must still run on whatever layers survived a failed load.
        engine.Update(0.016f);
    }
    // A stream announcing a tile map it does not hold fails.
    engine.Clear();
    engine.AddLayer();
    Core::MemoryFile single;
    engine.Save(single);
    std::vector<std::uint8_t> bytes = single.GetBuffer().bytes;
    engine.Clear();
    // The tile-map count sits 2 bytes + 16 + 8 + grid before the end; find it as the last "10, 1" pair.
    std::size_t at = 0;
    // Starting at byte 4 skips the layer count. Later matches overwrite earlier ones, so at ends
    // on the last pair, and 0 means none was found.
    for (std::size_t i = 4; i + 8 <= bytes.size(); ++i)
    {
        std::int32_t capacity = 0;
        std::int32_t count = 0;
        std::memcpy(&capacity, bytes.data() + i, 4);
        std::memcpy(&count, bytes.data() + i + 4, 4);
        if (capacity == 10 && count == 1)
            at = i;
    }
    ASSERT_NE(at, 0u);
    const std::int32_t two = 2;
    // The count of 1 covers slot 0 alone; 2 claims one more tile map.
    std::memcpy(bytes.data() + at + 4, &two, 4);
    Core::MemoryFile in(bytes.data(), bytes.size());
    engine.Load(in);
    EXPECT_TRUE(in.HasFailed());
    EXPECT_TRUE(engine.GetLayers().empty());
}

} // namespace
