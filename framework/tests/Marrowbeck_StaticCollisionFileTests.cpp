// Static-collision files, table-driven over files in a temp folder: separators, records split
// over lines, counts, the z and user-id rules, truncated and missing files, the older format
// with offsets, and the shapes reaching a real collision layer in file order.

#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_StaticCollisionFile.h"
#include "framework/testing/Marrowbeck_GameFixture.h"

#include "collision/Collision_GeometricCollision.h"
#include "collision/Collision_Layer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::StaticCircleRecord;
using Marrowbeck::StaticCollisionFormat;
using Marrowbeck::StaticSegmentRecord;

// Every record as one line of text, in the order read.
class RecordingSink : public Marrowbeck::StaticCollisionSink
{
public:
    void OnLineSegment(const StaticSegmentRecord& r) override
    {
        std::ostringstream out;
        // z goes through int() so that the expected strings hold its value as a number whatever
        // its field type is; the cases below expect values from 0 to 255.
        out << "S " << r.a.x << " " << r.a.y << " " << r.b.x << " " << r.b.y << " z" << int(r.z) << " u" << r.userId;
        records.push_back(out.str());
    }
    void OnCircle(const StaticCircleRecord& r) override
    {
        std::ostringstream out;
        out << "C " << r.center.x << " " << r.center.y << " r" << r.radius << " z" << int(r.z) << " u" << r.userId;
        records.push_back(out.str());
    }
    std::vector<std::string> records;
};

class StaticCollisionFileTest : public ::testing::Test
{
protected:
    // The folder name joins the process id with this fixture's address, so that concurrent test
    // processes and fixture objects never share a folder. The destructor removes the folder and
    // everything in it.
    StaticCollisionFileTest()
    {
        folder = std::filesystem::temp_directory_path() / ("eh_static_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        std::filesystem::create_directories(folder);
    }
    ~StaticCollisionFileTest() override { std::filesystem::remove_all(folder); }

    // The engine path of a file written with `text`.
    Core::String Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = folder / name;
        // Binary mode writes the text byte for byte, so the "\r\n" in the split-over-lines case
        // reaches the reader unchanged instead of being translated.
        std::ofstream(path, std::ios::binary) << text;
        return Core::String(path.string());
    }

    // Every call overwrites the same file name, so a case only ever sees its own text. The read
    // result is ignored here; only the records that reach the sink are compared.
    std::vector<std::string> Read(const std::string& text,
                                  StaticCollisionFormat format = StaticCollisionFormat::WithUserIds)
    {
        RecordingSink sink;
        Marrowbeck::ReadStaticCollisionFile(Write("level0_layer1.txt", text), format, sink);
        return sink.records;
    }

    std::filesystem::path folder;
};

using Records = std::vector<std::string>;

// Each case gives a whole file text and the records expected, formatted as RecordingSink formats
// them.
TEST_F(StaticCollisionFileTest, FilesReadAsTheirRecordsSay)
{
    struct Case
    {
        const char* what;
        std::string text;
        Records expected;
    };
    const Records one = {"S 1 2 3 4 z5 u6", "C 7 8 r9 z1 u2"};
    // Worked values from the cases: in "5e1x6", the 5e1 is read as z = 50 and 6 as the user id. z
    // is truncated and then keeps its low byte: 3.9 gives 3, -0.9 gives 0, -1 gives 255, 258 gives
    // 2, and 2.6e2 = 260 gives 4. User ids keep 32 bits: -1 gives 4294967295 and 4294967297 gives
    // 1. A failed number ends the read, but records already passed on stay.
    const std::vector<Case> cases = {
        {"commas", "Segments 1\n1,2,3,4,5,6\nCircles 1\n7,8,9,1,2\n", one},
        {"semicolons and spaces", "Segments 1\n1 ; 2 ; 3 ; 4 ; 5 ; 6\nCircles 1\n7 ; 8 ; 9 ; 1 ; 2\n", one},
        {"bars", "A 1 1|2|3|4|5|6 B 1 7|8|9|1|2", one},
        {"any character", "x 1 1a2b3c4d5x6 y 1 7#8#9#1#2", one},
        {"an e after a number is its exponent", "x 1 1a2b3c4d5e1x6 y 0", {"S 1 2 3 4 z50 u6"}},
        {"split over lines", "Segments\n1\n1,\n2,\t3\n,4,\n\n5\r\n,6\nCircles\n1\n7\n,8,9\n,1,\n2", one},
        {"both counts 0", "Segments 0 Circles 0", {}},
        {"counts below 0", "Segments -3 Circles 1 7,8,9,1,2", {"C 7 8 r9 z1 u2"}},
        {"z truncated toward zero", "S 3 0,0,1,1,3.9,0 0,0,1,1,-0.9,0 0,0,1,1,-1,0 C 0",
         {"S 0 0 1 1 z3 u0", "S 0 0 1 1 z0 u0", "S 0 0 1 1 z255 u0"}},
        {"z keeps its low byte", "S 3 0,0,1,1,258,0 0,0,1,1,2147483520,0 0,0,1,1,-2147483648,0 C 0",
         {"S 0 0 1 1 z2 u0", "S 0 0 1 1 z128 u0", "S 0 0 1 1 z0 u0"}},
        {"z in exponent notation", "S 1 0,0,1,1,2.6e2,0 C 1 1,1,1,1e1,1", {"S 0 0 1 1 z4 u0", "C 1 1 r1 z10 u1"}},
        {"user ids keep their low 32 bits",
         "S 3 0,0,1,1,0,-1 0,0,1,1,0,4294967297 0,0,1,1,0,-9223372036854775808 C 0",
         {"S 0 0 1 1 z0 u4294967295", "S 0 0 1 1 z0 u1", "S 0 0 1 1 z0 u0"}},
        {"decimals and signs", "S 1 -1.5,+2.25,.5,3.,0,0 C 0", {"S -1.5 2.25 0.5 3 z0 u0"}},
        {"a record split in a file cut short", "S 2 1,2,3,4,5,6 1,2,3", {"S 1 2 3 4 z5 u6"}},
        {"a count larger than the records", "S 1000000000 1,2,3,4,5,6", {"S 1 2 3 4 z5 u6"}},
        {"the second section cut short", "S 1 1,2,3,4,5,6 C", {"S 1 2 3 4 z5 u6"}},
        {"a z outside the 32-bit range stops", "S 2 0,0,1,1,1,0 0,0,1,1,3e9,0 C 1 7,8,9,1,2", {"S 0 0 1 1 z1 u0"}},
        {"a user id beyond 64 bits stops", "S 2 0,0,1,1,1,0 0,0,1,1,1,18446744073709551616 C 0", {"S 0 0 1 1 z1 u0"}},
        {"a word for a number stops", "S 2 0,0,1,1,1,0 0,0,one,1,1,0", {"S 0 0 1 1 z1 u0"}},
        {"not a number stops", "S 1 nan,0,1,1,1,0", {}},
        {"a count that is no number", "S many 1,2,3,4,5,6", {}},
        {"a count beyond 32 bits", "S 4294967296 1,2,3,4,5,6", {}},
        {"empty", "", {}},
        {"only whitespace", " \n\t\r\n", {}},
        {"anything after the circles is not read", "S 0 C 1 7,8,9,1,2 garbage 1,2,3", {"C 7 8 r9 z1 u2"}},
    };
    // The case's label is streamed into the failure message, so a mismatch names the case that
    // broke.
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.expected) << c.what;
}

TEST_F(StaticCollisionFileTest, TheClassicNotationWhateverTheLocale)
{
    // The name that setlocale returns is copied into a std::string, because a later setlocale call
    // may overwrite the buffer it points to.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the system has one.
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "fr_FR.UTF-8");
    const Records records = Read("S 1 1.5;2.5;3;4;5;6 C 0");
    // The locale is restored before the check, so a failing expectation cannot leave later tests
    // in a decimal-comma locale.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(records, (Records{"S 1.5 2.5 3 4 z5 u6"})) << (switched ? "decimal-comma locale" : "C locale");
}

TEST_F(StaticCollisionFileTest, AMissingFileAddsNothing)
{
    RecordingSink sink;
    // A file that cannot be opened gives no records and reports the read as not complete.
    const Marrowbeck::StaticCollisionReadResult result = Marrowbeck::ReadStaticCollisionFile(
        Core::String((folder / "none.txt").string()), StaticCollisionFormat::WithUserIds, sink);
    EXPECT_TRUE(sink.records.empty());
    EXPECT_FALSE(result.complete);
}

TEST_F(StaticCollisionFileTest, TheOlderFormatHasNoUserIds)
{
    // In the older format, segments have five fields and circles four, and every user id is 0. The
    // 258 in the second segment keeps its low byte, z = 2.
    EXPECT_EQ(Read("S 2 1,2,3,4,5 6,7,8,9,258 C 1 1,2,3,4", StaticCollisionFormat::WithoutUserIds),
              (Records{"S 1 2 3 4 z5 u0", "S 6 7 8 9 z2 u0", "C 1 2 r3 z4 u0"}));
    // A file of the newer format misreads from its first user id on and stops where it fails.
    EXPECT_EQ(Read("S 1 1,2,3,4,5,6 C 0", StaticCollisionFormat::WithoutUserIds), (Records{"S 1 2 3 4 z5 u0"}));
}

// The readers of a layer with the Game's collision engine.
class LayerFileTest : public Marrowbeck::Testing::GameTest
{
protected:
    // A skipped GameTest returns before building the game, so layer stays unset and the test body
    // is not expected to run.
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        BuildGame(2);
        layer = new Marrowbeck::Layer(0.0f);
    }
    void TearDown() override
    {
        // The handle is cleared before GameTest::TearDown, so the fixture no longer refers to the
        // layer when the game is torn down.
        layer = nullptr;
        GameTest::TearDown();
    }

    Core::String Write(const std::string& name, const std::string& text)
    {
        // The file is created on disk through programFolder. The returned path is built from the
        // program directory with backslash separators, which is the form the layer readers
        // receive.
        std::filesystem::create_directories(programFolder.Path("Resources/Layers Collisions"));
        std::ofstream(programFolder.Path("Resources/Layers Collisions/" + name), std::ios::binary) << text;
        return Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Layers Collisions\\" + name.c_str();
    }

    Marrowbeck::LayerHandle layer;
};

TEST_F(LayerFileTest, ShapesReachTheCollisionLayerInFileOrder)
{
    // The section words here are "LineSegments" and "Circles"; as the table cases show, the word
    // itself is not checked.
    layer->ReadStaticCollisionFile(
        Write("level0_layer1.txt", "LineSegments 2\n0,0,100,0,1,70\n100,0,100,50,2,71\nCircles 2\n5,5,3,3,72\n9,9,1,4,73\n"));
    Collision2D::CollisionLayer* collisionLayer = layer->GetCollisionLayerObject();
    ASSERT_NE(collisionLayer, nullptr);
    // The static shapes are looked up by index starting at 1, one index per record in file order.
    ASSERT_NE(collisionLayer->GetStaticLineSegment(1), nullptr);
    ASSERT_NE(collisionLayer->GetStaticLineSegment(2), nullptr);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(1)->GetUserIdValue(), 70u);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(2)->GetUserIdValue(), 71u);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(2)->GetZCollisionValue(), 2);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(2)->GetLineSegmentValue()->pointB, Math::Vector2D(100, 50));
    // Ids that grow in file order show that the segments were added one by one as they were read.
    EXPECT_LT(collisionLayer->GetStaticLineSegment(1)->GetIdValue(), collisionLayer->GetStaticLineSegment(2)->GetIdValue());
    ASSERT_NE(collisionLayer->GetStaticCircle(2), nullptr);
    EXPECT_EQ(collisionLayer->GetStaticCircle(1)->GetUserIdValue(), 72u);
    EXPECT_EQ(collisionLayer->GetStaticCircle(2)->GetCircleValue()->center, Math::Vector2D(9, 9));
    EXPECT_EQ(collisionLayer->GetStaticCircle(2)->GetZCollisionValue(), 4);

    // A missing file adds nothing to what is there.
    layer->ReadStaticCollisionFile(Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Layers Collisions\\none.txt");
    EXPECT_EQ(collisionLayer->GetStaticLineSegmentsNumber(), 3);
    EXPECT_EQ(collisionLayer->GetStaticCirclesNumber(), 3);
}

TEST_F(LayerFileTest, TheOffsetReaderMovesPointsAndFillsTheArrays)
{
    std::vector<Math::LineSegment2D> segments;
    std::vector<Math::Circle2D> circles;
    // The offset reader takes the older format with no user ids. It adds (10, -5) to every point,
    // so the circle center (2, 2) becomes (12, -3), while the radius 7 stays as it is.
    layer->ReadStaticCollisionFileWithOffset(segments, circles, 10.0f, -5.0f,
                                             Write("old.txt", "S 1 0,0,1,1,3 C 1 2,2,7,9"));
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].pointA, Math::Vector2D(10, -5));
    EXPECT_EQ(segments[0].pointB, Math::Vector2D(11, -4));
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(circles[0].center, Math::Vector2D(12, -3));
    EXPECT_EQ(circles[0].radius, 7.0f);
    // The offset reader also adds the moved shapes to the layer's collision layer, with user id 0
    // and the z from the file.
    Collision2D::CollisionLayer* collisionLayer = layer->GetCollisionLayerObject();
    ASSERT_NE(collisionLayer->GetStaticLineSegment(1), nullptr);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(1)->GetLineSegmentValue()->pointA, Math::Vector2D(10, -5));
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(1)->GetUserIdValue(), 0u);
    EXPECT_EQ(collisionLayer->GetStaticLineSegment(1)->GetZCollisionValue(), 3);
    EXPECT_EQ(collisionLayer->GetStaticCircle(1)->GetZCollisionValue(), 9);
}

} // namespace
