// Tiles, cells and tile maps: animation, placement, the information file and the map stream.

#include "collision/Collision_Engine.h"
#include "collision/Collision_TileMap.h"
#include "collision/testing/Collision_TileMapFiles.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// Serializes a map into memory so tests can compare whole streams byte for byte.
Bytes SaveMap(const TileMap& map)
{
    Core::MemoryFile file;
    map.Save(file);
    return file.GetBuffer().bytes;
}

// Two tiles (one animated) on a 3 x 2 grid of 32, two used cells.
InformationSpec SmallSpec()
{
    InformationSpec spec;
    spec.columns = 3;
    spec.rows = 2;
    spec.tileSize = 32;
    // Frames are {duration, image, id}; tile 1's id 300 keeps its low 8 bits and is stored as 44.
    // Used cells are (column, row, tile), so cell (2, 1) shows tile 0 and cell (0, 0) shows tile
    // 1.
    spec.tiles = {{{{0.5f, 11, 7}, {0.25f, 12, 8}}}, {{{1.0f, -3, 300}}}};
    spec.usedCells = {{2, 1, 0}, {0, 0, 1}};
    return spec;
}

bool Read(TileMap& map, const std::string& text)
{
    // Parses text held in memory, with "inline" as the name the reader is given for it.
    return map.ReadInformation(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "inline");
}

class TileMapTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Resetting the counter before and after each test keeps expectations such as a first map
        // getting id 1 independent of test order.
        TileMap::ResetIdCounter();
        folder = std::filesystem::temp_directory_path() /
                 ("eh_tilemaps_" + std::to_string(::getpid()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        TileMap::ResetIdCounter();
    }

    // An engine path (backslashes) naming a file in the test's folder.
    Core::String EnginePath(const std::string& name) const
    {
        std::string path = (folder / name).string();
        for (char& c : path)
            if (c == '/')
                c = '\\';
        return Core::String(path);
    }

    std::filesystem::path folder;
};

TEST_F(TileMapTest, TileAnimationAdvancesAtMostOneFramePerUpdate)
{
    struct Case
    {
        const char* name;
        std::vector<float> durations;
        bool activated;
        std::vector<float> steps;
        std::vector<std::int32_t> framesAfter;
        float timerAtEnd;
    };
    // In the long-step case, 10 s still moves only one frame and leaves the timer at 0; the next
    // 0.25 is kept in the timer, and another 0.25 reaches the 0.5 duration and moves to frame 2.
    // With duration 0, each update steps once and wraps after three frames: 1, 2, 0, 1.
    const Case cases[] = {
        {"one frame never changes", {0.0f}, true, {5.0f, 5.0f}, {0, 0}, 0.0f},
        {"deactivated never changes", {0.1f, 0.1f}, false, {5.0f, 5.0f}, {0, 0}, 0.0f},
        {"a long step advances one frame", {0.5f, 0.5f, 0.5f}, true, {10.0f, 0.25f, 0.25f}, {1, 1, 2}, 0.0f},
        {"below the duration the timer runs", {0.5f, 0.5f}, true, {0.25f}, {0}, 0.25f},
        {"duration 0 advances every update", {0.0f, 0.0f, 0.0f}, true, {0.0f, 0.0f, 0.0f, 0.0f}, {1, 2, 0, 1}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Tile tile;
        std::vector<std::int32_t> images;
        std::vector<std::uint8_t> ids;
        for (std::size_t k = 0; k < c.durations.size(); ++k)
        {
            // Images 100 + k and ids 10 + k let each check read the expected frame straight from
            // framesAfter.
            images.push_back(static_cast<std::int32_t>(100 + k));
            ids.push_back(static_cast<std::uint8_t>(10 + k));
        }
        tile.SetFrames(static_cast<std::int32_t>(c.durations.size()), images, c.durations, ids);
        tile.isActivated = c.activated;
        for (std::size_t k = 0; k < c.steps.size(); ++k)
        {
            tile.Update(c.steps[k]);
            EXPECT_EQ(tile.currentFrame, c.framesAfter[k]) << "after step " << k;
            EXPECT_EQ(tile.GetCurrentImage(), 100 + c.framesAfter[k]);
            EXPECT_EQ(tile.GetCurrentId(), 10 + c.framesAfter[k]);
        }
        EXPECT_EQ(tile.timer, c.timerAtEnd);
    }
}

TEST_F(TileMapTest, TilesWithoutFramesAndCellsWithoutTiles)
{
    Tile empty;
    EXPECT_EQ(empty.GetCurrentImage(), 0);
    EXPECT_EQ(empty.GetCurrentId(), 255);
    // Updating a tile with no frames must be harmless.
    empty.Update(1.0f);
    Cell cell;
    EXPECT_EQ(cell.GetId(), 255);
    EXPECT_EQ(cell.GetMyImage(), 0);
    EXPECT_EQ(cell.myTileIndex, -1);
    EXPECT_FALSE(cell.isUsed);

    // A used cell follows its tile's animation.
    Tile tile;
    tile.SetFrames(2, {4, 5}, {0.0f, 0.0f}, {40, 50});
    // The cell reads through its tile pointer, so the tile's next update changes the cell's id and
    // image without touching the cell.
    cell.MyTile = &tile;
    EXPECT_EQ(cell.GetId(), 40);
    tile.Update(0.0f);
    EXPECT_EQ(cell.GetId(), 50);
    EXPECT_EQ(cell.GetMyImage(), 5);

    // Fewer values than frames read as 0; a negative count gives no frames.
    Tile partial;
    partial.SetFrames(3, {9}, {1.0f}, {});
    EXPECT_EQ(partial.images, (HeapVector<std::int32_t>{9, 0, 0}));
    EXPECT_EQ(partial.ids, (HeapVector<std::uint8_t>{0, 0, 0}));
    partial.SetFrames(-4, {1}, {1}, {1});
    EXPECT_EQ(partial.numberOfFrames, 0);
    EXPECT_EQ(partial.GetCurrentId(), 255);
}

TEST_F(TileMapTest, TileCopiesOwnTheirFramesAndOutliveTheSource)
{
    auto source = std::make_unique<Tile>();
    source->SetFrames(2, {1, 2}, {0.5f, 0.5f}, {21, 22});
    source->currentFrame = 1;
    Tile copy(*source);
    Tile assigned;
    assigned = *source;
    // Destroying the source before using the copies shows that each copy holds its own frame
    // arrays.
    source.reset();
    EXPECT_EQ(copy.GetCurrentId(), 22);
    EXPECT_EQ(assigned.GetCurrentImage(), 2);
    copy.ids[1] = 99;
    // Changing copy.ids leaves assigned unchanged, so the copies share no storage.
    EXPECT_EQ(assigned.GetCurrentId(), 22);
    // From frame 1 of 2, a 1.0 step past the 0.5 duration wraps to frame 0, only in the tile that
    // was updated.
    assigned.Update(1.0f);
    EXPECT_EQ(assigned.currentFrame, 0);
    EXPECT_EQ(copy.currentFrame, 1);
}

TEST_F(TileMapTest, PlacementAndBoundingRectangle)
{
    TileMap map;
    EXPECT_EQ(map.kind, KindTileMap);
    EXPECT_EQ(map.GetIdValue(), 1);
    EXPECT_EQ(TileMap().GetIdValue(), 2);
    map.SetPositionValue(Vector2D(100, 50));
    map.SetCenter(Vector2D(10, 5));
    // The earlier position (100, 50) is the old center point; keeping it with center (10, 5) puts
    // the position at (90, 45).
    EXPECT_EQ(map.GetPositionValue(), Vector2D(90, 45));
    EXPECT_EQ(map.GetCenterValue(), Vector2D(10, 5));
    map.SetPositionValue(Vector2D(100, 50));
    // SetPositionValue takes the point where the center should go, so the same call gives the same
    // (90, 45).
    EXPECT_EQ(map.GetPositionValue(), Vector2D(90, 45));
    map.SetBoundingRectangleValue(64, 0, 96, 0);
    // The current box stays empty until Update builds it.
    EXPECT_EQ(map.GetCurrentBoundingRectangleValue(), BeckRect());
    map.Update(0.016f);
    // Stored box (64, 0, 96, 0) plus position (90, 45) gives 64 + 45, 0 + 90, 96 + 90 and 0 + 45.
    EXPECT_EQ(map.GetCurrentBoundingRectangleValue(), BeckRect(109, 90, 186, 45));
    EXPECT_EQ(map.GetBoundingRectangleValue(), BeckRect(64, 0, 96, 0));
}

TEST_F(TileMapTest, CellAccessOutsideTheGrid)
{
    std::unique_ptr<TileMap> map(NewTileMap(SmallSpec()));
    ASSERT_NE(map, nullptr);
    struct Case
    {
        std::int32_t column;
        std::int32_t row;
        bool inside;
        bool used;
    };
    const Case cases[] = {{2, 1, true, true},   {0, 0, true, true},   {1, 1, true, false},  {-1, 0, false, false},
                          {0, -1, false, false}, {3, 0, false, false}, {0, 2, false, false}, {-2147483647 - 1, 0, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.column << ", " << c.row);
        EXPECT_EQ(map->IsCellInside(c.column, c.row), c.inside);
        EXPECT_EQ(map->IsCellUsed(c.column, c.row), c.used);
        EXPECT_EQ(map->GetCellAt(c.column, c.row) != nullptr, c.inside);
        // Writing back the expected flag is a no-op inside the grid and must be ignored outside
        // it.
        map->SetCellUsed(c.column, c.row, c.used);
    }
    map->SetCellUsed(1, 1, true);
    EXPECT_TRUE(map->IsCellUsed(1, 1));
    // A cell marked used without a tile still reports the no-tile id 255.
    EXPECT_EQ(map->GetCellAt(1, 1)->GetId(), 255);

    // A map that read nothing has no cells.
    TileMap empty;
    EXPECT_EQ(empty.GetCellAt(0, 0), nullptr);
    EXPECT_FALSE(empty.IsCellUsed(0, 0));
    empty.SetCellUsed(0, 0, true);
    EXPECT_FALSE(empty.HasCells());
}

TEST_F(TileMapTest, InformationFileBuildsTilesAndCells)
{
    const Core::String path = EnginePath("level.tmi");
    ASSERT_TRUE(WriteInformationFile((folder / "level.tmi").string(), SmallSpec()));
    TileMap map;
    ASSERT_TRUE(map.ReadInformationFile(path));
    EXPECT_EQ(map.GetNumberOfColumnsValue(), 3);
    EXPECT_EQ(map.GetNumberOfRowsValue(), 2);
    EXPECT_EQ(map.GetTileSize(), 32);
    // Width and height are the counts times the tile size: 3 x 32 = 96 and 2 x 32 = 64.
    EXPECT_EQ(map.GetWidthValue(), 96);
    EXPECT_EQ(map.GetHeightValue(), 64);
    ASSERT_EQ(map.GetNumberOfTilesValue(), 2);
    const Tile& animated = map.GetTiles()[0];
    EXPECT_EQ(animated.numberOfFrames, 2);
    EXPECT_EQ(animated.durations, (HeapVector<float>{0.5f, 0.25f}));
    EXPECT_EQ(animated.images, (HeapVector<std::int32_t>{11, 12}));
    EXPECT_EQ(animated.ids, (HeapVector<std::uint8_t>{7, 8}));
    EXPECT_TRUE(animated.isActivated);
    // Ids keep their low 8 bits.
    EXPECT_EQ(map.GetTiles()[1].ids, (HeapVector<std::uint8_t>{44}));
    EXPECT_EQ(map.GetTiles()[1].images, (HeapVector<std::int32_t>{-3}));

    const Cell* cell = map.GetCellAt(2, 1);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->isUsed);
    EXPECT_EQ(cell->myTileIndex, 0);
    EXPECT_EQ(cell->MyTile, &map.GetTiles()[0]);
    EXPECT_EQ(cell->GetId(), 7);
    EXPECT_EQ(map.GetCellAt(0, 0)->GetId(), 44);
    EXPECT_FALSE(map.IsCellUsed(1, 0));
    EXPECT_EQ(map.GetCellAt(1, 0)->myTileIndex, -1);

    // All cells showing a tile change together.
    map.Update(0.5f);
    EXPECT_EQ(map.GetCellAt(2, 1)->GetId(), 8);
}

TEST_F(TileMapTest, LineEndsAndLocaleGiveIdenticalMaps)
{
    ASSERT_TRUE(WriteInformationFile((folder / "lf.tmi").string(), SmallSpec(), LineEnds::LF));
    ASSERT_TRUE(WriteInformationFile((folder / "crlf.tmi").string(), SmallSpec(), LineEnds::CRLF));
    TileMap lf;
    TileMap crlf;
    ASSERT_TRUE(lf.ReadInformationFile(EnginePath("lf.tmi")));
    ASSERT_TRUE(crlf.ReadInformationFile(EnginePath("crlf.tmi")));
    // The counter and id fields differ; compare the streams from the geometry on.
    Bytes lfBytes = SaveMap(lf);
    Bytes crlfBytes = SaveMap(crlf);
    lfBytes.erase(lfBytes.begin() + 4, lfBytes.begin() + 12);
    crlfBytes.erase(crlfBytes.begin() + 4, crlfBytes.begin() + 12);
    EXPECT_EQ(lfBytes, crlfBytes);

    // The previous locale name is copied before it is changed, so it can be restored afterwards.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (./test.sh generates it)";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    TileMap german;
    const bool read = german.ReadInformationFile(EnginePath("crlf.tmi"));
    // The locale is restored before the assert below, so a failed read cannot leave later tests in
    // the German locale.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_TRUE(read);
    Bytes germanBytes = SaveMap(german);
    germanBytes.erase(germanBytes.begin() + 4, germanBytes.begin() + 12);
    EXPECT_EQ(germanBytes, lfBytes);
    // The comma locale must not affect parsing: "0.25" is still read as a quarter.
    EXPECT_EQ(german.GetTiles()[0].durations[1], 0.25f);
}

TEST_F(TileMapTest, FieldsWithoutDelimiterReuseThePreviousValue)
{
    // The second tile's frame count and its second duration, image id and id have 12 characters
    // without a delimiter; the reader consumes them and goes on with the next step, so each next
    // label follows at once.
    const std::string text = "Col 2\nRow 1\nTSize 10\nTiles count: 2\n"
                             "\nTile 0\nCount 2\nDurations: 0.5 0.75\nImage index: 3 4\nIds 5 6\n"
                             "\nTile 1\nCount123456789012"
                             "Durations: 0.125 999999999999"
                             "Image index: 7 888888888888"
                             "Ids 9 777777777777"
                             "\nUsed cells: 1\n(1,0,1)\n";
    TileMap map;
    ASSERT_TRUE(Read(map, text));
    const Tile& tile = map.GetTiles()[1];
    EXPECT_EQ(tile.numberOfFrames, 2);
    // The 12-character fields are skipped, so the second frame repeats the first frame's 0.125,
    // image 7 and id 9.
    EXPECT_EQ(tile.durations, (HeapVector<float>{0.125f, 0.125f}));
    EXPECT_EQ(tile.images, (HeapVector<std::int32_t>{7, 7}));
    EXPECT_EQ(tile.ids, (HeapVector<std::uint8_t>{9, 9}));
    // Cell (1, 0) uses tile 1, so it shows the repeated id 9.
    EXPECT_EQ(map.GetCellAt(1, 0)->GetId(), 9);
}

TEST_F(TileMapTest, NumbersParseLikeDecimalTextWithoutLocale)
{
    InformationSpec spec;
    spec.columns = 1;
    spec.rows = 1;
    spec.tiles = {{{{1.0f, 0, 0}}}};
    const std::string base = InformationText(spec);
    struct Case
    {
        const char* durations;
        float expected;
    };
    // The duration line holds one field of at most 11 characters before its line feed.
    const Case cases[] = {{"2.5", 2.5f}, {"-1e2", -100.0f}, {"+.5x", 0.5f}, {"abc", 0.0f},
                          {"\t7", 7.0f}, {"3.", 3.0f},       {"1e", 1.0f},  {"inf", 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.durations);
        std::string text = base;
        // The offset skips the 11 characters of "Durations: ", and the whole rest of that line is
        // replaced.
        const std::size_t at = text.find("Durations: ") + 11;
        text.replace(at, text.find('\n', at) - at, c.durations);
        TileMap map;
        ASSERT_TRUE(Read(map, text));
        EXPECT_EQ(map.GetTiles()[0].durations[0], c.expected);
    }
}

TEST_F(TileMapTest, RefusedFilesLeaveTheMapUnchanged)
{
    const std::string good = InformationText(SmallSpec());
    // Replaces the first match in the good text; the EXPECT catches a pattern that no longer
    // occurs, which would otherwise leave a case testing the unchanged text.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"ends in the header", good.substr(0, 14)},
        {"ends in a tile", good.substr(0, good.find("Image index"))},
        {"ends before the used cells", good.substr(0, good.find("Used cells"))},
        {"ends in a used cell", good.substr(0, good.find("(0,0"))},
        {"ends in the last used cell", good.substr(0, good.size() - 3)},
        {"header field without line feed", replaced("Col 3\n", "Col 000000000003\n")},
        {"columns 0", replaced("Col 3\n", "Col 0\n")},
        {"negative rows", replaced("Row 2\n", "Row -2\n")},
        {"tile size 0", replaced("TSize 32\n", "TSize 0\n")},
        {"tile size beyond the cap", replaced("TSize 32\n", "TSize 65537\n")},
        {"too many cells", replaced("Col 3\nRow 2\n", "Col 2000\nRow 1000\n")},
        {"number out of range", replaced("Col 3\n", "Col 9999999999\n")},
        {"too wide", replaced("Col 3\nRow 2\nTSize 32\n", "Col 40000\nRow 1\nTSize 65536\n")},
        {"negative tile count", replaced("Tiles count: 2\n", "Tiles count: -1\n")},
        {"too many tiles", replaced("Tiles count: 2\n", "Tiles count: 4097\n")},
        {"frame count 0", replaced("Count 2\n", "Count 0\n")},
        {"frame count beyond the cap", replaced("Count 2\n", "Count 1025\n")},
        {"first frame count without line feed", replaced("Count 2\n", "Count 0000000000002\n")},
        {"first duration without delimiter", replaced("Durations: 0.5", "Durations: 0.5000000000000")},
        {"duration out of range", replaced("Durations: 0.5", "Durations: 1e99")},
        {"image id out of range", replaced("Image index: 11", "Image index: 3000000000")},
        {"negative used-cell count", replaced("Used cells: 2", "Used cells: -2")},
        {"used cell outside the grid", replaced("(2,1,0)", "(3,1,0)")},
        {"used cell below the grid", replaced("(2,1,0)", "(2,-1,0)")},
        {"used cell naming no tile", replaced("(2,1,0)", "(2,1,2)")},
        {"used cell naming tile -1", replaced("(2,1,0)", "(2,1,-1)")},
        {"used-cell field over 20 characters", replaced("(2,1,0)", "(00000000000000000002,1,0)")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TileMap> map(NewTileMap(SmallSpec()));
        ASSERT_NE(map, nullptr);
        // Advancing tile 0 first makes the map's state differ from a fresh read, so any partial
        // reset would show in the saved bytes.
        map->GetTiles()[0].Update(0.5f);
        const Bytes before = SaveMap(*map);
        EXPECT_FALSE(Read(*map, c.text));
        EXPECT_EQ(SaveMap(*map), before);
    }

    // The longest used-cell field that fits, and a last entry without its line end, are read.
    TileMap fits;
    // With a 19-digit first field the entry fits, in contrast to the 20-digit case refused above.
    EXPECT_TRUE(Read(fits, replaced("(2,1,0)", "(0000000000000000002,1,0)")));
    EXPECT_TRUE(fits.IsCellUsed(2, 1));
    // Cutting only the final character leaves the last entry without its line end, and it is still
    // read.
    EXPECT_TRUE(Read(fits, good.substr(0, good.size() - 1)));

    // A missing file too.
    std::unique_ptr<TileMap> map(NewTileMap(SmallSpec()));
    const Bytes before = SaveMap(*map);
    EXPECT_FALSE(map->ReadInformationFile(EnginePath("missing.tmi")));
    EXPECT_EQ(SaveMap(*map), before);
}

TEST_F(TileMapTest, CloneAndAssignmentCopyGeometryButNoContents)
{
    std::unique_ptr<TileMap> source(NewTileMap(SmallSpec()));
    int owner = 0;
    source->SetOwner(&owner);
    source->SetCenter(Vector2D(3, 4));
    source->SetPositionValue(Vector2D(50, 60));
    source->SetZCollisionValue(9);
    source->SetBoundingRectangleValue(64, 0, 96, 0);
    std::unique_ptr<TileMap> clone(source->Clone());
    EXPECT_NE(clone->GetIdValue(), source->GetIdValue());
    // The clone takes the newest id, one below the counter.
    EXPECT_EQ(clone->GetIdValue(), TileMap::GetIdCounter() - 1);
    EXPECT_EQ(clone->GetOwner(), &owner);
    // The clone keeps the center (3, 4) and places it at the source's stored position (50, 60), so
    // its position is (47, 56).
    EXPECT_EQ(clone->GetPositionValue(), Vector2D(47, 56));
    EXPECT_EQ(clone->GetCenterValue(), Vector2D(3, 4));
    EXPECT_EQ(clone->GetZCollisionValue(), 9);
    EXPECT_EQ(clone->GetBoundingRectangleValue(), BeckRect(64, 0, 96, 0));
    EXPECT_EQ(clone->GetWidthValue(), 96);
    EXPECT_EQ(clone->GetHeightValue(), 64);
    EXPECT_EQ(clone->GetTileSize(), 32);
    EXPECT_EQ(clone->GetNumberOfTilesValue(), 2);
    ASSERT_EQ(clone->GetTiles().size(), 2u);
    // Tiles are copied by count only; each comes with no frames, and no cell is used.
    EXPECT_EQ(clone->GetTiles()[0].numberOfFrames, 0);
    for (std::int32_t column = 0; column < 3; ++column)
        for (std::int32_t row = 0; row < 2; ++row)
            EXPECT_FALSE(clone->IsCellUsed(column, row));

    TileMap assigned;
    const std::int32_t ownId = assigned.GetIdValue();
    assigned = *source;
    // Assignment copies the geometry but keeps the target's own instance id and none of the
    // source's cells.
    EXPECT_EQ(assigned.GetIdValue(), ownId);
    EXPECT_EQ(assigned.GetNumberOfColumnsValue(), 3);
    EXPECT_FALSE(assigned.IsCellUsed(2, 1));
    auto& self = assigned;
    // Self-assignment must leave the map intact.
    assigned = self;
    EXPECT_EQ(assigned.GetNumberOfColumnsValue(), 3);
}

TEST_F(TileMapTest, SaveAndLoadRestoreTilesCellsAndTheCounter)
{
    std::unique_ptr<TileMap> map(NewTileMap(SmallSpec()));
    map->SetCenter(Vector2D(2, 2));
    map->SetPositionValue(Vector2D(12, 22));
    map->SetZCollisionValue(4);
    map->SetBoundingRectangleValue(1, 2, 3, 4);
    // Tile 0 times: 0.3 is kept, another 0.3 reaches 0.6 past the 0.5 duration and moves to frame
    // 1 with the timer at 0, and the final 0.1 stays below the 0.25 of frame 1.
    map->GetTiles()[0].Update(0.3f);
    map->GetTiles()[1].isActivated = false;
    map->GetTiles()[0].Update(0.3f);
    map->GetTiles()[0].Update(0.1f);
    const Bytes saved = SaveMap(*map);
    const std::int32_t counter = TileMap::GetIdCounter();
    // Resetting the counter shows that Load restores it from the stream.
    TileMap::ResetIdCounter();

    TileMap loaded;
    Core::MemoryFile in(saved.data(), saved.size());
    loaded.Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(TileMap::GetIdCounter(), counter);
    EXPECT_EQ(loaded.GetIdValue(), map->GetIdValue());
    EXPECT_EQ(loaded.GetCenterValue(), Vector2D());
    // The stream holds the position but not the center, so the load gives center 0 and the stored
    // position: (12, 22) minus (2, 2) is (10, 20).
    EXPECT_EQ(loaded.GetPositionValue(), Vector2D(10, 20));
    EXPECT_EQ(loaded.GetZCollisionValue(), 4);
    EXPECT_EQ(loaded.GetBoundingRectangleValue(), BeckRect(1, 2, 3, 4));
    const Tile& tile = loaded.GetTiles()[0];
    EXPECT_EQ(tile.currentFrame, 1);
    EXPECT_FLOAT_EQ(tile.timer, 0.1f);
    EXPECT_EQ(tile.ids, (HeapVector<std::uint8_t>{7, 8}));
    EXPECT_FALSE(loaded.GetTiles()[1].isActivated);
    const Cell* cell = loaded.GetCellAt(2, 1);
    EXPECT_TRUE(cell->isUsed);
    EXPECT_EQ(cell->myTileIndex, 0);
    EXPECT_EQ(cell->MyTile, &loaded.GetTiles()[0]);
    EXPECT_EQ(cell->GetId(), 8);
    EXPECT_EQ(loaded.GetCellAt(1, 1)->MyTile, nullptr);
    // Saving the loaded map reproduces the stream exactly.
    EXPECT_EQ(SaveMap(loaded), saved);

    // A clone (tiles without frames) and a map that read nothing also round-trip.
    const auto roundTrip = [](const TileMap& source) {
        const Bytes bytes = SaveMap(source);
        TileMap again;
        Core::MemoryFile file(bytes.data(), bytes.size());
        again.Load(file);
        EXPECT_FALSE(file.HasFailed());
        EXPECT_EQ(SaveMap(again), bytes);
        // The round trip reports whether the reloaded map has cells: true for the clone, false for
        // a map that read nothing.
        return again.HasCells();
    };
    std::unique_ptr<TileMap> clone(map->Clone());
    EXPECT_TRUE(roundTrip(*clone));
    EXPECT_FALSE(roundTrip(TileMap()));
}

TEST_F(TileMapTest, CorruptStreamsFailWithoutCrashOrHugeAllocation)
{
    std::unique_ptr<TileMap> map(NewTileMap(SmallSpec()));
    const Bytes good = SaveMap(*map);
    // Offsets: kind 0, counter 4, id 8, rectangle 12, position 28, z 36, sizes 37 (tile size,
    // width, height, rows, columns, tiles), first tile 61 (frame count, then 9 bytes a frame).
    const auto patched = [&](std::size_t offset, std::int32_t value) {
        Bytes bytes = good;
        std::memcpy(bytes.data() + offset, &value, 4);
        return bytes;
    };
    // The stream ends with the 6 cells of the 3 x 2 grid, 5 bytes each, so this offset is the
    // start of the first cell, where its tile index is written.
    const std::size_t firstCell = good.size() - 6 * 5;
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"kind 2", patched(0, 2)},
        {"counter 0", patched(4, 0)},
        {"negative tile size", patched(37, -32)},
        {"tile size beyond the cap", patched(37, 65537)},
        {"width not columns times size", patched(41, 97)},
        {"height not rows times size", patched(45, 0)},
        {"huge rows", patched(49, 0x7FFFFFFF)},
        {"negative columns", patched(53, -3)},
        {"huge tile count", patched(57, 0x7FFFFFFF)},
        {"huge frame count", patched(61, 0x7FFFFFFF)},
        {"negative frame count", patched(61, -1)},
        {"current frame outside the frames", patched(61 + 4 + 18, 2)},
        {"tile index beyond the tiles", patched(firstCell, 2)},
        {"tile index below -1", patched(firstCell, -2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TileMap loaded;
        Core::MemoryFile in(c.bytes.data(), c.bytes.size());
        loaded.Load(in);
        EXPECT_TRUE(in.HasFailed());
        // An update after a failed load must still be harmless.
        loaded.Update(1.0f);
    }
    // Every cut-short stream fails.
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        TileMap loaded;
        Core::MemoryFile in(good.data(), length);
        loaded.Load(in);
        EXPECT_TRUE(in.HasFailed()) << length;
    }
    // The budget bounds what one load may create.
    TileMap loaded;
    Core::MemoryFile in(good.data(), good.size());
    // A budget of 3 is too small for this map's contents, so a load of otherwise valid bytes
    // fails.
    LoadBudget budget(3);
    loaded.Load(in, budget);
    EXPECT_TRUE(in.HasFailed());
}

} // namespace
