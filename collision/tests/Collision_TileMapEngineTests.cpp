// Tile maps in a real collision engine: adding, cloning, removing, the id operations, save and load,
// and the tile-map steps of the layer update. Maps are read from files written to a temp folder.

#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

using Bytes = std::vector<std::uint8_t>;

class TileMapEngineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing first also restarts the tile-map id counter (see ClearRestartsMapIds), so every
        // test's maps are numbered from 1 whatever ran before.
        engine.Clear();
        // Each test gets its own folder, named from the process id and the test name, so parallel
        // test processes and successive tests never read each other's map files.
        folder = std::filesystem::temp_directory_path() /
                 ("eh_tilemap_engine_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        // The actor's one frame spans 4 units each way around the body, so a body at (28, 25)
        // covers 24..32 by 21..29; the hot spot sits 4 units off in y.
        FrameSpec frame;
        frame.rectangle = BeckRect(4, -4, 4, -4);
        frame.hotSpots = {Vector2D(0, -4)};
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
    }
    void TearDown() override
    {
        // Clear releases every map and body the engine took, before the folder they were read from
        // is removed.
        engine.Clear();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing during teardown.
        std::filesystem::remove_all(folder, ignored);
    }

    // A map read from a generated file: `columns` x `rows` cells of 10 with one tile (ids 7 then 8,
    // each frame lasting `duration`), the listed cells used, its box covering the grid.
    TileMap* ReadMap(std::int32_t columns, std::int32_t rows, const std::vector<UsedCellSpec>& used,
                     float duration = 100.0f)
    {
        InformationSpec spec;
        spec.columns = columns;
        spec.rows = rows;
        spec.tileSize = 10;
        // One tile with two frames, each given as {duration, image, id}: image 1 with id 7, then
        // image 2 with id 8.
        spec.tiles = {{{{duration, 1, 7}, {duration, 2, 8}}}};
        spec.usedCells = used;
        // The post-increment gives every map its own file name; the parity of the new count then
        // alternates CRLF and LF, so the first file uses CRLF.
        const std::string name = "map" + std::to_string(files++) + ".tmi";
        EXPECT_TRUE(WriteInformationFile((folder / name).string(), spec, files % 2 ? LineEnds::CRLF : LineEnds::LF));
        std::string path = (folder / name).string();
        // Engine paths use backslashes, so every slash in the temp path is swapped before the map
        // reads it.
        for (char& c : path)
            if (c == '/')
                c = '\\';
        auto* map = new TileMap();
        EXPECT_TRUE(map->ReadInformationFile(Core::String(path)));
        // The box runs from the map's position over the whole grid, height first and width third;
        // for 4 x 3 cells of 10 that is (30, 0, 40, 0), and Update adds the position to it.
        map->SetBoundingRectangleValue(static_cast<float>(rows * 10), 0, static_cast<float>(columns * 10), 0);
        return map;
    }

    // Builds a body that meets maps in `mapGroup` and places it at `to`, then sets its old
    // position to `from`, so the next update sees a move from `from` to `to`; `byRectangle` picks
    // testing by the bounding rectangle rather than by hot spot.
    CollisionId AddBody(Vector2D from, Vector2D to, bool byRectangle = true, std::uint8_t mapGroup = 0)
    {
        BodySpec spec;
        spec.collidesWith = {mapGroup};
        spec.boundingRectangleCheckingTileMap = byRectangle;
        BodyPointer body = MakeBody(actor->Get(), spec);
        // release hands the body to the engine, which owns it from here on.
        const CollisionId id = engine.AddObject(body.release(), 0, to);
        engine.SetObjectOldPosition(id, from);
        return id;
    }

    // Only dynamic bodies have result buffers; for a map GetResultBuffers gives nullptr, so this
    // must only be called with body ids.
    const CollisionResultBuffers& Results(CollisionId id) { return *engine.GetResultBuffers(id); }

    CollisionEngine engine;
    std::filesystem::path folder;
    std::unique_ptr<OwnedActor> actor;
    // Counts generated files; ReadMap uses it for both the file name and the line-end choice.
    int files = 0;
};

TEST_F(TileMapEngineTest, AddingCloningAndRemovingMaps)
{
    engine.AddLayer();
    TileMap* map = ReadMap(4, 3, {{1, 1, 0}});
    map->SetCenter(Vector2D(10, 5));
    map->SetZCollisionValue(3);
    int owner = 0;
    // The given point is where the map's center lands, so (100, 100) minus the center (10, 5)
    // gives position (90, 95); the id packs 8535 plus slot 1 with the map's z of 3.
    const CollisionId id = engine.AddObject(map, 0, Vector2D(100, 100));
    EXPECT_EQ(id, EncodeCollisionId(8536, 0, 3));
    EXPECT_EQ(map->GetPositionValue(), Vector2D(90, 95));
    EXPECT_EQ(engine.GetCollisionObject(id), map);
    EXPECT_EQ(engine.GetTileMap(id), map);
    // Slot 0 is never used, so the first map lands at index 1 and the count is 2.
    EXPECT_EQ(engine.GetLayer(0)->GetTileMapArray()[1], map);
    EXPECT_EQ(engine.GetLayer(0)->GetTileMapsNumber(), 2);

    // The clone takes the next slot (2, id 8537) and is placed the same way: (50, 60) minus (10,
    // 5) is (40, 55). It copies the grid size but gets its own instance id and no used cells.
    const CollisionId copyId = engine.CloneObject(id, Vector2D(50, 60), &owner);
    EXPECT_EQ(copyId, EncodeCollisionId(8537, 0, 3));
    TileMap* copy = engine.GetTileMap(copyId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetOwner(), &owner);
    EXPECT_EQ(copy->GetPositionValue(), Vector2D(40, 55));
    EXPECT_EQ(copy->GetNumberOfColumnsValue(), 4);
    EXPECT_NE(copy->GetIdValue(), map->GetIdValue());
    EXPECT_FALSE(copy->IsCellUsed(1, 1));

    // Removed slots are not reused; removing twice or removing nothing changes nothing.
    engine.RemoveObject(copyId);
    engine.RemoveObject(copyId);
    engine.RemoveObject(EncodeCollisionId(8540, 0, 0));
    EXPECT_EQ(engine.GetCollisionObject(copyId), nullptr);
    // Cloning a removed id returns 0 rather than reviving the slot.
    EXPECT_EQ(engine.CloneObject(copyId, Vector2D(), nullptr), 0u);
    // The fresh map takes slot 3, not the freed slot 2, and its z of 0 shows in the id.
    EXPECT_EQ(engine.AddObject(new TileMap(), 0, Vector2D()), EncodeCollisionId(8538, 0, 0));
    EXPECT_EQ(engine.GetTileMap(id), map);

    // No slot past 999: the refused map stays the caller's.
    for (int i = 0; i < 996; ++i)
        ASSERT_NE(engine.AddObject(new TileMap(), 0, Vector2D()), 0u) << i;
    EXPECT_EQ(engine.GetLayer(0)->GetTileMapsNumber(), 1000);
    // The unique_ptr frees the map that each refused call below leaves with the caller.
    std::unique_ptr<TileMap> refused(new TileMap());
    EXPECT_EQ(engine.AddObject(refused.get(), 0, Vector2D()), 0u);
    EXPECT_EQ(engine.CloneObject(id, Vector2D(), nullptr), 0u);
    // Only layer 0 exists, so asking for layer 1 is refused as well.
    EXPECT_EQ(engine.AddObject(refused.get(), 1, Vector2D()), 0u);
}

TEST_F(TileMapEngineTest, ClearRestartsMapIds)
{
    engine.AddLayer();
    engine.AddObject(new TileMap(), 0, Vector2D());
    engine.AddObject(new TileMap(), 0, Vector2D());
    // After two maps the counter holds the next id to hand out, 3.
    EXPECT_EQ(TileMap::GetIdCounter(), 3);
    engine.Clear();
    EXPECT_EQ(TileMap::GetIdCounter(), 1);
    EXPECT_EQ(TileMap().GetIdValue(), 1);
}

TEST_F(TileMapEngineTest, IdOperationsOnMaps)
{
    engine.AddLayer();
    TileMap* map = ReadMap(2, 2, {{0, 0, 0}});
    map->SetCenter(Vector2D(10, 5));
    map->SetZCollisionValue(3);
    const CollisionId id = engine.AddObject(map, 0, Vector2D());
    // Like AddObject, this places the center: (100, 100) minus (10, 5) is (90, 95).
    engine.SetObjectPosition(id, Vector2D(100, 100));
    EXPECT_EQ(map->GetPositionValue(), Vector2D(90, 95));
    // The XY form sets the position itself, with no center offset.
    engine.SetObjectPositionXY(id, 100, 100);
    EXPECT_EQ(map->GetPositionValue(), Vector2D(100, 100));
    // The center's world point (110, 105) stays put, so the position becomes (110 - 20, 105 - 20)
    // = (90, 85).
    engine.SetObjectCenter(id, Vector2D(20, 20));
    EXPECT_EQ(map->GetPositionValue(), Vector2D(90, 85));
    EXPECT_EQ(map->GetCenterValue(), Vector2D(20, 20));

    // The z is packed in the id, so the call returns a new id with z 7; reading through the old id
    // still reports its z of 3.
    EXPECT_EQ(engine.SetObjectZCollisionValue(id, 7), EncodeCollisionId(8536, 0, 7));
    EXPECT_EQ(map->GetZCollisionValue(), 7);
    EXPECT_EQ(engine.GetObjectZCollisionValue(id), 3);

    // Only the current box changes; the stored box stays (20, 0, 20, 0), the grid of 2 x 2 cells
    // of 10.
    engine.SetObjectBoundingRectangleValue(id, BeckRect(1, 2, 3, 4));
    EXPECT_EQ(engine.GetCurrentObjectBoundingRectangleValue(id), BeckRect(1, 2, 3, 4));
    EXPECT_EQ(engine.GetObjectBoundingRectangleValue(id), BeckRect(20, 0, 20, 0));
    engine.Update(0.0f);
    // Update rebuilds the current box from the stored one plus the position (90, 85): 20 + 85, 0 +
    // 90, 20 + 90 and 0 + 85.
    EXPECT_EQ(engine.GetCurrentObjectBoundingRectangleValue(id), BeckRect(105, 90, 110, 85));

    // The dynamic-only operations do nothing for a map.
    EXPECT_FALSE(engine.IsObjectInCollision(id));
    EXPECT_EQ(engine.GetResultBuffers(id), nullptr);
    EXPECT_EQ(engine.GetDynamicObject(id), nullptr);
    engine.ClearObjectResults(id);
    engine.SetObjectOrientation(id, 45);
    engine.SetObjectOldPosition(id, Vector2D(1, 1));
    EXPECT_EQ(map->GetPositionValue(), Vector2D(90, 85));
    // An id whose number names no map slot gives nullptr.
    EXPECT_EQ(engine.GetTileMap(EncodeCollisionId(9536, 0, 0)), nullptr);
}

TEST_F(TileMapEngineTest, EngineSaveAndLoadWithMapsAndAnEmptiedSlot)
{
    engine.AddLayer();
    engine.AddLayer();
    const CollisionId first = engine.AddObject(ReadMap(3, 2, {{2, 1, 0}}), 0, Vector2D(5, 5));
    const CollisionId second = engine.AddObject(ReadMap(4, 4, {}), 0, Vector2D());
    // Frame duration 0 makes this map's tile advance on every update, so after the update below
    // its cells show id 8; the other maps, with duration 100, stay at id 7.
    const CollisionId third = engine.AddObject(ReadMap(5, 1, {{4, 0, 0}}, 0.0f), 0, Vector2D(-20, 0));
    const CollisionId other = engine.AddObject(ReadMap(2, 2, {{0, 0, 0}}), 1, Vector2D());
    // The removed map leaves slot 2 empty, which the stream must carry through save and load.
    engine.RemoveObject(second);
    engine.Update(0.016f);
    const std::int32_t firstInstance = engine.GetTileMap(first)->GetIdValue();
    const std::int32_t thirdInstance = engine.GetTileMap(third)->GetIdValue();
    // The counter is part of the stream; Clear resets it, so matching it after Load shows it was
    // restored.
    const std::int32_t counter = TileMap::GetIdCounter();

    Core::MemoryFile saved;
    engine.Save(saved);
    engine.Clear();
    Core::MemoryFile in(saved.GetBuffer().GetData(), saved.GetBuffer().GetSize());
    engine.Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(TileMap::GetIdCounter(), counter);
    EXPECT_EQ(engine.GetCollisionObject(second), nullptr);
    ASSERT_NE(engine.GetTileMap(first), nullptr);
    ASSERT_NE(engine.GetTileMap(third), nullptr);
    ASSERT_NE(engine.GetTileMap(other), nullptr);
    EXPECT_EQ(engine.GetTileMap(first)->GetIdValue(), firstInstance);
    EXPECT_EQ(engine.GetTileMap(first)->GetPositionValue(), Vector2D(5, 5));
    EXPECT_TRUE(engine.GetTileMap(first)->IsCellUsed(2, 1));
    EXPECT_EQ(engine.GetTileMap(third)->GetIdValue(), thirdInstance);
    // The tile's current frame survives the round trip: the cell still reads id 8 from the second
    // frame.
    EXPECT_EQ(engine.GetTileMap(third)->GetCellAt(4, 0)->GetId(), 8);
    EXPECT_EQ(engine.GetTileMap(other)->GetNumberOfColumnsValue(), 2);
    Core::MemoryFile again;
    engine.Save(again);
    const Bytes expected = saved.GetBuffer().bytes;
    // Saving the loaded engine gives the same bytes, so the load restored everything the stream
    // holds.
    EXPECT_EQ(again.GetBuffer().bytes, expected);
    // A new map takes the next slot, not the emptied one.
    EXPECT_EQ(engine.AddObject(new TileMap(), 0, Vector2D()) & 0xFFFF, 8539u);

    // A stream whose map kind is wrong fails the whole load.
    engine.Clear();
    Bytes broken = expected;
    // The scan rewrites the first four-byte run 6, 0, 0, 0 in the saved stream into 2, 0, 0, 0,
    // which the comment above names as a map's kind.
    for (std::size_t i = 0; i + 4 <= broken.size(); ++i)
        if (broken[i] == 6 && broken[i + 1] == 0 && broken[i + 2] == 0 && broken[i + 3] == 0)
        {
            broken[i] = 2;
            break;
        }
    Core::MemoryFile brokenIn(broken.data(), broken.size());
    engine.Load(brokenIn);
    EXPECT_TRUE(brokenIn.HasFailed());
    // An update after a failed load must still run without touching half-built maps.
    engine.Update(0.016f);
}

// A saved state the engine fuzzer once failed on: a body about 1e10 units from a map of 16-unit
// cells, whose cell numbers (capped at 2^30) times the tile size left an int. Loaded and run the
// fuzzer's way: every loaded body gets an actor, then the layers update.
TEST_F(TileMapEngineTest, AKeptSaveWithABodyFarFromAMapLoadsAndUpdates)
{
    std::ifstream file(std::string(EMBERHOLD_COLLISION_TEST_DATA) + "/body_far_from_tile_map.bin", std::ios::binary);
    ASSERT_TRUE(file.good());
    const Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The exact size makes any change to the stored data file show up here first.
    ASSERT_EQ(bytes.size(), 3694u);
    Core::MemoryFile in(bytes.data(), bytes.size());
    engine.Load(in);
    // This first update runs before any loaded body has an actor.
    engine.Update(0.016f);
    int bodies = 0;
    int maps = 0;
    // GetLayer gives nullptr past the last layer, which ends the loop.
    for (std::uint32_t index = 0; CollisionLayer* layer = engine.GetLayer(index); ++index)
    {
        // Slot 0 is never used; each body id is its slot plus kDynamicObjectBase, on this layer,
        // with z 0.
        for (std::int32_t slot = 1; slot < layer->GetDynamicObjectsNumber(); ++slot)
        {
            const CollisionId id = EncodeCollisionId(static_cast<std::uint32_t>(slot) + kDynamicObjectBase,
                                                     static_cast<std::uint8_t>(index), 0);
            if (engine.GetDynamicObject(id))
            {
                engine.SetDynamicObjectCollisionActor(id, actor->Get());
                ++bodies;
            }
        }
        // The map count only needs to show that at least one map was loaded next to the bodies.
        for (std::int32_t slot = 1; slot < layer->GetTileMapsNumber(); ++slot)
            maps += layer->GetTileMap(slot) != nullptr;
    }
    EXPECT_GE(bodies, 1);
    EXPECT_GE(maps, 1);
    for (int frame = 0; frame < 3; ++frame)
        engine.Update(0.016f);
    Core::MemoryFile out;
    engine.Save(out);
    // The state reached after updating the far body must still save without failing.
    EXPECT_FALSE(out.HasFailed());
}

TEST_F(TileMapEngineTest, UpdateAnimatesFirstAndTestsEveryBodyWithAFrame)
{
    engine.AddLayer();
    // A throwaway map first, so the instance id (2) differs from the slot (1).
    delete new TileMap();
    TileMap* map = ReadMap(10, 10, {{2, 2, 0}, {3, 2, 0}, {2, 3, 0}}, 0.0f);
    const CollisionId mapId = engine.AddObject(map, 0, Vector2D());
    // Instance id 2 but slot 1 lets the checks below tell which of the two a record uses.
    ASSERT_EQ(map->GetIdValue(), 2);
    int owner = 0;
    map->SetOwner(&owner);

    // Resting over used cells, not updating on idle: still tested, by rectangle and by hot spot.
    const CollisionId resting = AddBody(Vector2D(25, 25), Vector2D(25, 25));
    // With the hot spot 4 units off in y, the body at y 29 tests the point at y 25, in row 2.
    const CollisionId restingSpot = AddBody(Vector2D(25, 29), Vector2D(25, 29), false);
    // A z the body may not meet, and a body whose box misses the map's box.
    const CollisionId refused = AddBody(Vector2D(25, 25), Vector2D(25, 25), true, 5);
    // At x 500 the body is far outside the map's box, which ends at x 100.
    const CollisionId apart = AddBody(Vector2D(500, 25), Vector2D(500, 25));
    // Moving right into column 3.
    const CollisionId moving = AddBody(Vector2D(24, 25), Vector2D(28, 25));

    engine.Update(0.016f);
    // The tile went to its second frame before any test: every entry reports id 8.
    const CollisionResultBuffers& still = Results(resting);
    ASSERT_EQ(still.tmapCount, 1) << DescribeResults(*engine.GetDynamicObject(resting));
    const TMAP_C& record = still.tmapResults[0];
    // The record carries 8535 plus the instance id (2), with z 0, not the id AddObject returned
    // for slot 1.
    EXPECT_EQ(record.id, static_cast<std::int32_t>(EncodeCollisionId(8537, 0, 0)));
    EXPECT_NE(record.id, static_cast<std::int32_t>(mapId));
    EXPECT_EQ(record.partnerOwner, &owner);
    ASSERT_EQ(record.currentStaticIdsNumber, 4);
    for (std::int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(record.staticEntries[static_cast<std::size_t>(k)].id, 8);

    const TMAP_C& spot = Results(restingSpot).tmapResults[0];
    ASSERT_EQ(Results(restingSpot).tmapCount, 1);
    ASSERT_EQ(spot.currentStaticIdsNumber, 1);
    EXPECT_EQ(spot.staticEntries[0].collisionSide, 0);
    EXPECT_EQ(spot.staticEntries[0].cellY, 2);

    EXPECT_EQ(Results(refused).tmapCount, 0);
    EXPECT_EQ(Results(apart).tmapCount, 0);

    const TMAP_C& entered = Results(moving).tmapResults[0];
    ASSERT_EQ(Results(moving).tmapCount, 1);
    ASSERT_EQ(entered.currentNewIdsNumber, 1);
    EXPECT_EQ(entered.newEntries[0].cellX, 3);
    EXPECT_EQ(entered.newEntries[0].position, Vector2D(26, 25));
    EXPECT_EQ(entered.newEntries[0].id, 8);

    // Next frame the tile is back at its first frame; the resting bodies are tested again.
    engine.Update(0.016f);
    // With duration 0 and two frames, the second update wraps the tile back to frame 0, id 7.
    EXPECT_EQ(Results(resting).tmapResults[0].staticEntries[0].id, 7);
    EXPECT_EQ(Results(resting).tmapCount, 1);
    EXPECT_EQ(Results(restingSpot).tmapCount, 1);
    EXPECT_EQ(Results(restingSpot).tmapResults[0].staticEntries[0].id, 7);
}

TEST_F(TileMapEngineTest, TwoMapsGiveTwoRecordsAndAMapNotReachedNone)
{
    engine.AddLayer();
    TileMap* a = ReadMap(5, 5, {{2, 2, 0}});
    TileMap* b = ReadMap(5, 5, {{0, 2, 0}});
    TileMap* unreached = ReadMap(5, 5, {{4, 4, 0}});
    engine.AddObject(a, 0, Vector2D(0, 0));
    engine.AddObject(b, 0, Vector2D(30, 0));
    engine.AddObject(unreached, 0, Vector2D(0, 0));
    // Rectangle 24..32 x 21..29: cell (2, 2) of the first map, cell (0, 2) of the second.
    const CollisionId body = AddBody(Vector2D(28, 25), Vector2D(28, 25));
    engine.Update(0.016f);
    const CollisionResultBuffers& results = Results(body);
    ASSERT_EQ(results.tmapCount, 2) << DescribeResults(*engine.GetDynamicObject(body));
    // Records follow the order the maps were added, each with 8535 plus that map's instance id.
    EXPECT_EQ(results.tmapResults[0].id, static_cast<std::int32_t>(EncodeCollisionId(a->GetIdValue() + 8535, 0, 0)));
    EXPECT_EQ(results.tmapResults[1].id, static_cast<std::int32_t>(EncodeCollisionId(b->GetIdValue() + 8535, 0, 0)));
    EXPECT_TRUE(engine.IsObjectInCollision(body));
}

} // namespace
