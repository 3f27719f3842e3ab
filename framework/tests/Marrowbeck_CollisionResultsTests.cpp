// The collision-result queries over records written into a real dynamic object's buffers,
// partners found through the owners of real collision objects.

#include "framework/testing/Marrowbeck_GameFixture.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_GameObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Marrowbeck::CollisionResults;
using Marrowbeck::GameObject;
using Marrowbeck::GameObjectHandle;
using Marrowbeck::Testing::GameTest;
using Math::Vector2D;
using namespace Collision2D::Testing;

// A default CollisionResults has no buffers: every count is 0, every lookup null, every query
// false, and the first tile-map filter empties the list that began with two bytes.
TEST(CollisionResultsWithoutBuffersTest, EveryQueryAnswersNothing)
{
    const CollisionResults none;
    std::vector<std::uint8_t> list{1, 2};
    EXPECT_EQ(none.GetNumberOfCollidedSprites(true), 0);
    EXPECT_EQ(none.GetNumberOfCollidedSprites(false), 0);
    EXPECT_EQ(none.GetNumberOfCollidedCircles(), 0);
    EXPECT_EQ(none.GetNumberOfCollidedLineSegments(), 0);
    EXPECT_EQ(none.GetNumberOfCollidedTileMaps(), 0);
    EXPECT_EQ(none.GetCollidedSprite(0, true), nullptr);
    EXPECT_EQ(none.GetCollidedSprite(0, false), nullptr);
    EXPECT_EQ(none.GetCollidedTileMap(0), nullptr);
    EXPECT_EQ(none.GetCollidedSpriteRecord(0), nullptr);
    EXPECT_EQ(none.GetCollidedBoundingRectangleRecord(0), nullptr);
    EXPECT_EQ(none.GetCollidedCircleRecord(0), nullptr);
    EXPECT_EQ(none.GetCollidedLineSegmentRecord(0), nullptr);
    EXPECT_EQ(none.GetCollidedTileMapRecord(0), nullptr);
    EXPECT_FALSE(none.IsCollidedWithSprite("a", true));
    EXPECT_FALSE(none.IsCollidedWithSprite("a", false));
    EXPECT_FALSE(none.IsCollidedWithSpriteLineSegment(1));
    EXPECT_FALSE(none.IsCollidedWithSpriteCircle(1));
    EXPECT_FALSE(none.IsCollidedWithLineSegment(1));
    EXPECT_FALSE(none.IsCollidedWithCircle(1));
    EXPECT_FALSE(none.IsCollidedWithTileMap("a"));
    EXPECT_FALSE(none.IsMyLineSegmentCollided(1));
    EXPECT_FALSE(none.IsMyLineSegmentCollided(1, 2));
    EXPECT_FALSE(none.IsMyCircleCollided(1));
    EXPECT_FALSE(none.IsMyCircleCollided(1, 2));
    EXPECT_FALSE(none.GetTileMapNewEntriesUsingBoundingRectangle(-1, -1, -1, 0, 0, list, 0));
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(none.GetTileMapStaticEntriesUsingBoundingRectangle(-1, -1, -1, 0, 0, list, 0));
    EXPECT_FALSE(none.GetTileMapNewEntriesUsingHotSpot(-1, -1, -1, -1, 0, 0, list, 0));
    EXPECT_FALSE(none.GetTileMapStaticEntriesUsingHotSpot(-1, -1, -1, -1, 0, list, 0));
    // A bare GameObject without a collision object has no buffers either and reports no collision.
    GameObjectHandle object(new GameObject());
    EXPECT_EQ(object->GetCollisionResults().GetBuffers(), nullptr);
    EXPECT_FALSE(object->IsInCollision());
    EXPECT_EQ(object->GetCollisionObjectPtr(), nullptr);
}

class CollisionResultsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // Building a Game needs a display; when the base skipped the test, nothing below runs.
        if (IsSkipped())
            return;
        built = BuildGame();
        built->GetCollisionEnginePtr()->AddLayer();
        self = WithBody("self");
        partner = WithBody("partner");
        // The tests write records straight into self's result buffers; CollisionResults reads them
        // back and resolves partner ids to partner's owning object.
        buffers = &self->GetCollisionObjectPtr()->GetResultBuffers();
    }

    GameObjectHandle WithBody(const char* name)
    {
        GameObjectHandle object(new GameObject());
        object->SetNameValue(name);
        // Both bodies come from the same actor with a default BodySpec; release hands the body to
        // the game object.
        BodyPointer body = MakeBody(actor.Get(), BodySpec{});
        object->AddCollisionObject(body.release(), 0);
        return object;
    }

    // The k-th intersection carries my segment mark myMarks[k] and my circle mark myMarks[k] +
    // 100: Segment(30, {4, 5}) holds my segments 4 and 5 and my circles 104 and 105 against user
    // id 30.
    static Collision2D::LNS_C Segment(std::uint32_t userId, std::vector<std::int32_t> myMarks)
    {
        Collision2D::LNS_C record;
        record.userId = userId;
        record.numberOfIntersectedPoints = static_cast<std::int32_t>(myMarks.size());
        for (std::size_t k = 0; k < myMarks.size(); ++k)
        {
            record.myLineSegmentUserId[k] = myMarks[k];
            record.myCircleUserId[k] = myMarks[k] + 100;
        }
        return record;
    }

    Marrowbeck::Game* built = nullptr;
    OwnedActor actor{{{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
    GameObjectHandle self, partner;
    Collision2D::CollisionResultBuffers* buffers = nullptr;
};

TEST_F(CollisionResultsTest, CountsRecordsAndPartnersThroughTheirOwners)
{
    buffers->Reset();
    buffers->AdvanceDGEOCount();
    // Partner's collision id lets record 0 resolve to the partner object, found by pointer and by
    // name.
    buffers->dgeoResults[0].id = static_cast<std::int32_t>(partner->GetCollisionIdValue());
    buffers->AdvanceBoundingRectangleCount();
    buffers->boundingRectangleResults[0].id = static_cast<std::int32_t>(partner->GetCollisionIdValue());
    buffers->AdvanceBoundingRectangleCount();
    // An id no created object owns: the record adds to the count of 2, but GetCollidedSprite(1,
    // false) finds no owner.
    buffers->boundingRectangleResults[1].id = static_cast<std::int32_t>(Collision2D::EncodeCollisionId(9600, 0, 0));
    // Circle and segment records are counted but left empty; only their counts are checked.
    buffers->AdvanceCIRCount();
    buffers->AdvanceLNSCount();
    buffers->AdvanceLNSCount();

    // Taken once; after the Reset below the same copy answers false, so it reads the live counts
    // rather than a snapshot.
    const CollisionResults results = self->GetCollisionResults();
    EXPECT_TRUE(self->IsInCollision());
    EXPECT_EQ(results.GetNumberOfCollidedSprites(true), 1);
    EXPECT_EQ(results.GetNumberOfCollidedSprites(false), 2);
    EXPECT_EQ(results.GetNumberOfCollidedCircles(), 1);
    EXPECT_EQ(results.GetNumberOfCollidedLineSegments(), 2);
    EXPECT_EQ(results.GetNumberOfCollidedTileMaps(), 0);
    EXPECT_EQ(results.GetCollidedSprite(0, true), partner.Get());
    EXPECT_EQ(results.GetCollidedSprite(0, false), partner.Get());
    EXPECT_EQ(results.GetCollidedSprite(1, false), nullptr) << "an empty slot has no owner";
    EXPECT_EQ(results.GetCollidedSprite(1000, false), nullptr) << "beyond the records held";
    EXPECT_TRUE(results.IsCollidedWithSprite("partner", true));
    EXPECT_TRUE(results.IsCollidedWithSprite("partner", false));
    EXPECT_FALSE(results.IsCollidedWithSprite("nobody", false));
    EXPECT_EQ(results.GetCollidedSpriteRecord(0), &buffers->dgeoResults[0]);

    // Records of earlier frames stay readable but are not counted.
    buffers->Reset();
    EXPECT_FALSE(self->IsInCollision());
    EXPECT_FALSE(results.IsCollidedWithSprite("partner", false));
    // The record lookup returns the same address after Reset, so it is not bounded by the count.
    EXPECT_EQ(results.GetCollidedSpriteRecord(0), &buffers->dgeoResults[0]);
}

TEST_F(CollisionResultsTest, UserIdQueriesWalkThisFramesRecordsOnly)
{
    buffers->Reset();
    buffers->AdvanceLNSCount();
    buffers->lnsResults[0] = Segment(30, {4, 5});
    buffers->AdvanceCIRCount();
    // Only the shared ShapeContactRecord part is assigned, which lets the segment helper fill a
    // circle record's user id and marks.
    static_cast<Collision2D::ShapeContactRecord&>(buffers->cirResults[0]) = Segment(31, {6});
    buffers->AdvanceDGEOCount();
    Collision2D::DGEO_C& geometry = buffers->dgeoResults[0];
    // These current-number fields bound what the partner segment and circle queries walk inside
    // the geometry contact.
    geometry.currentLineSegmentsNumber = 1;
    geometry.lineSegments[0] = Segment(40, {7, 8});
    geometry.currentCirclesNumber = 1;
    static_cast<Collision2D::ShapeContactRecord&>(geometry.circles[0]) = Segment(41, {9});
    // A record past this frame's count, with marks left from an earlier frame.
    buffers->lnsResults[1] = Segment(50, {12});

    const CollisionResults results = self->GetCollisionResults();
    struct Case
    {
        const char* what;
        bool actual;
        bool expected;
    };
    // Traced from the records: 5 is the second mark of lnsResults[0] and 6 the first of the circle
    // record, so both count; 4 with partner 31 fails because 4 sits in the record for 30; 104 is 4
    // + 100 from lnsResults[0]; 12 lives only in lnsResults[1], past the count of 1.
    const Case cases[] = {
        {"static segment user id", results.IsCollidedWithLineSegment(30), true},
        {"static circle user id", results.IsCollidedWithCircle(31), true},
        {"segment id asked of circles", results.IsCollidedWithCircle(30), false},
        {"uncounted record", results.IsCollidedWithLineSegment(50), false},
        {"partner's segment", results.IsCollidedWithSpriteLineSegment(40), true},
        {"partner's circle", results.IsCollidedWithSpriteCircle(41), true},
        {"partner's circle asked of segments", results.IsCollidedWithSpriteLineSegment(41), false},
        {"my segment 5 (second point)", results.IsMyLineSegmentCollided(5), true},
        {"my segment 6 on a circle record", results.IsMyLineSegmentCollided(6), true},
        {"my segment 7 in a geometry contact", results.IsMyLineSegmentCollided(7), true},
        {"my segment 8: only a contact's first mark counts", results.IsMyLineSegmentCollided(8), false},
        {"my segment 12 only in an old record", results.IsMyLineSegmentCollided(12), false},
        {"my segment 4 with partner 30", results.IsMyLineSegmentCollided(4, 30), true},
        {"my segment 4 with partner 31", results.IsMyLineSegmentCollided(4, 31), false},
        {"my circle 104", results.IsMyCircleCollided(104), true},
        {"my circle 107 with partner 40", results.IsMyCircleCollided(107, 40), true},
        {"my circle 4", results.IsMyCircleCollided(4), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(CollisionResultsTest, TileMapEntryFiltersWithAnyValuesAndAStartIndex)
{
    buffers->Reset();
    buffers->AdvanceTMAPCount();
    Collision2D::TMAP_C& record = buffers->tmapResults[0];
    const struct
    {
        std::uint8_t id;
        std::int32_t x, y, side, hotSpot;
    } entries[] = {{1, 0, 0, 1, 0}, {2, 1, 0, 2, 1}, {1, 2, 0, 1, 1}, {1, 2, 1, 4, 0}, {3, 2, 1, 1, 2}};
    for (const auto& e : entries)
    {
        Collision2D::TMAP_DATA entry;
        entry.id = e.id;
        entry.cellX = e.x;
        entry.cellY = e.y;
        entry.collisionSide = e.side;
        entry.hotSpotIndex = e.hotSpot;
        // Each entry enters both the new and the static list, so both filter families see the same
        // five entries, indices 0 to 4.
        record.AddNewEntry(entry);
        record.AddStaticEntry(entry);
    }
    const CollisionResults results = self->GetCollisionResults();
    // Begins non-empty so the first check shows the result replaces the list instead of appending.
    std::vector<std::uint8_t> list{99};
    using List = std::vector<std::uint8_t>;
    // With every filter at -1 or 0 all five entries match; start index 2 drops entries 0 and 1,
    // giving {2, 3, 4}.
    EXPECT_TRUE(results.GetTileMapNewEntriesUsingBoundingRectangle(-1, -1, -1, 0, 0, list, 2));
    EXPECT_EQ(list, (List{2, 3, 4}));
    // Id 1 picks entries 0, 2 and 3.
    results.GetTileMapNewEntriesUsingBoundingRectangle(1, -1, -1, 0, 0, list, 0);
    EXPECT_EQ(list, (List{0, 2, 3}));
    // Id 1 and cellX 2 leave entries 2 and 3; the fourth argument, 1, keeps entry 2 (side 1) and
    // drops entry 3 (side 4).
    results.GetTileMapNewEntriesUsingBoundingRectangle(1, 2, -1, 1, 0, list, 0);
    EXPECT_EQ(list, (List{2}));
    // cellX 2 and cellY 1 select entries 3 and 4 from the static list.
    results.GetTileMapStaticEntriesUsingBoundingRectangle(-1, 2, 1, 0, 0, list, 0);
    EXPECT_EQ(list, (List{3, 4}));
    // The second argument matches hotSpotIndex: 1 selects entries 1 and 2.
    results.GetTileMapNewEntriesUsingHotSpot(-1, 1, -1, -1, 0, 0, list, 0);
    EXPECT_EQ(list, (List{1, 2}));
    // Id 1 with hot spot 0 gives entries 0 and 3; the 4 in the side position keeps only entry 3.
    results.GetTileMapNewEntriesUsingHotSpot(1, 0, -1, -1, 4, 0, list, 0);
    EXPECT_EQ(list, (List{3}));
    // Hot spot 0 selects entries 0 and 3, and the remaining 0 filter keeps entry 0 (cellY 0) but
    // not entry 3 (cellY 1).
    results.GetTileMapStaticEntriesUsingHotSpot(-1, 0, -1, 0, 0, list, 0);
    EXPECT_EQ(list, (List{0}));
    // No entry has id 9: the call answers false and still empties the list.
    EXPECT_FALSE(results.GetTileMapNewEntriesUsingBoundingRectangle(9, -1, -1, 0, 0, list, 0));
    EXPECT_TRUE(list.empty());
    // The argument after the filters picks the tile-map record; only record 0 was counted, so 3
    // answers false.
    EXPECT_FALSE(results.GetTileMapNewEntriesUsingBoundingRectangle(-1, -1, -1, 0, 3, list, 0)) << "no such record";
    // A start index of 5 equals the entry count, so nothing is left to match.
    EXPECT_FALSE(results.GetTileMapNewEntriesUsingBoundingRectangle(-1, -1, -1, 0, 0, list, 5));
}

} // namespace
