#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// One layer with the default grid and 20-unit square bodies.
class UpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        engine.Clear();
        engine.AddLayer();
    }
    void TearDown() override { engine.Clear(); }

    // A body whose old pose is `from` and current pose `to`.
    DynamicObject* Add(const BodySpec& spec, Vector2D from, Vector2D to)
    {
        BodyPointer body = MakeBody(actor.Get(), spec);
        const CollisionId id = engine.AddObject(body.get(), 0, to);
        body->SetOldPositionValue(from);
        ids.push_back(id);
        return body.release();
    }

    OwnedActor actor{{{FrameSpec{BeckRect(10, -10, 10, -10), {}, {}, {}}}}};
    CollisionEngine engine;
    std::vector<CollisionId> ids;
};

TEST_F(UpdateTest, WhoHoldsThePairAndWhoseTableDecides)
{
    struct Case
    {
        const char* name;
        bool lowerMoves;
        bool lowerIdle;
        bool upperMoves;
        bool upperIdle;
        bool lowerAllows;
        bool upperAllows;
        int holder; // 0 none, 1 lower slot, 2 upper slot
    };
    const Case cases[] = {
        {"both move", true, false, true, false, true, true, 1},
        {"only the upper moves", false, false, true, false, true, true, 2},
        {"upper moves, lower refuses", false, false, true, false, false, true, 0},
        {"lower allows, upper refuses", true, false, false, false, true, false, 1},
        {"neither moves nor idles", false, false, false, false, true, true, 0},
        {"lower idles", false, true, false, true, true, true, 1},
        {"only the upper idles", false, false, false, true, true, true, 2},
        {"upper moves, lower idles", false, true, true, false, true, true, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.Clear();
        engine.AddLayer();
        BodySpec lower{0, 1, {}, 0, c.lowerIdle};
        BodySpec upper{0, 2, {}, 0, c.upperIdle};
        if (c.lowerAllows)
            lower.collidesWith = {2};
        if (c.upperAllows)
            upper.collidesWith = {1};
        DynamicObject* a = Add(lower, c.lowerMoves ? Vector2D(-3, 0) : Vector2D(0, 0), Vector2D(0, 0));
        DynamicObject* b = Add(upper, c.upperMoves ? Vector2D(13, 0) : Vector2D(10, 0), Vector2D(10, 0));
        engine.Update(0.016f);
        EXPECT_EQ(a->GetCandidateCount(), c.holder == 1 ? 1 : 0);
        EXPECT_EQ(b->GetCandidateCount(), c.holder == 2 ? 1 : 0);
        const int records = c.holder == 0 ? 0 : 1;
        EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, records) << DescribeResults(*a);
        EXPECT_EQ(b->GetResultBuffers().boundingRectangleCount, records) << DescribeResults(*b);
    }
}

TEST_F(UpdateTest, APairSharingSeveralCellsIsTestedOnce)
{
    // Both straddle the border of cells (0, 0) and (1, 0) and (0, 1), (1, 1).
    DynamicObject* a = Add({0, 0, {0}}, Vector2D(95, 95), Vector2D(100, 100));
    DynamicObject* b = Add({0, 0, {0}}, Vector2D(105, 95), Vector2D(101, 100));
    engine.Update(0.016f);
    EXPECT_EQ(a->firstColumn, 0);
    EXPECT_EQ(a->lastColumn, 1);
    EXPECT_EQ(a->GetCandidateCount(), 1);
    EXPECT_EQ(b->GetCandidateCount(), 0);
    EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, 1);
    EXPECT_EQ(b->GetResultBuffers().boundingRectangleCount, 1);
}

// A moving body on the border of cells (0, 0) and (1, 0) overlaps B (slot 2, only in cell (1, 0)) and
// C (slot 3, only in cell (0, 0)): its candidates follow the grid's order, C before B, whether most
// cells hold a body (two cells) or few do (a large grid).
TEST_F(UpdateTest, CandidatesFollowTheGridsOrder)
{
    const int sizes[] = {200, 20000};
    for (const int size : sizes)
    {
        SCOPED_TRACE(size);
        engine.Clear();
        engine.AddLayer();
        engine.SetLayerGrid(0, Vector2D(0, 0), size, size == 200 ? 100 : size, 100);
        DynamicObject* a = Add({0, 0, {0}}, Vector2D(99, 50), Vector2D(100, 50));
        DynamicObject* b = Add({0, 0, {0}}, Vector2D(118, 50), Vector2D(118, 50));
        DynamicObject* c = Add({0, 0, {0}}, Vector2D(82, 50), Vector2D(82, 50));
        engine.Update(0.016f);
        ASSERT_EQ(a->GetCandidateCount(), 2);
        EXPECT_EQ(a->GetCandidate(0), c->GetSlotIndex());
        EXPECT_EQ(a->GetCandidate(1), b->GetSlotIndex());
        EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, 2);
    }
}

TEST_F(UpdateTest, DispatchByCollisionType)
{
    struct Case
    {
        std::uint8_t holder;
        std::uint8_t partner;
        bool rectangles;
    };
    // Shape pairs go to the pair dispatcher, which writes no rectangle records.
    const Case cases[] = {{0, 0, true}, {0, 1, true}, {0, 2, true}, {1, 0, true},
                          {1, 1, false}, {1, 2, false}, {2, 0, false}, {2, 1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.holder) << " vs " << int(c.partner));
        engine.Clear();
        engine.AddLayer();
        DynamicObject* a = Add({c.holder, 0, {0}}, Vector2D(-5, 0), Vector2D(0, 0));
        Add({c.partner, 0, {0}}, Vector2D(10, 0), Vector2D(10, 0));
        engine.Update(0.016f);
        EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, c.rectangles ? 1 : 0);
    }
}

TEST_F(UpdateTest, StaticsAreMarkedOnlyWhereTheGroupIsAllowed)
{
    auto* allowed = new StaticCollisionCircle();
    allowed->SetCircleValue(new Math::Circle2D(Vector2D(20, 20), 5));
    allowed->SetZCollisionValue(3);
    auto* refused = new StaticCollisionLineSegment();
    refused->SetLineSegmentValue(new Math::LineSegment2D(Vector2D(0, 30), Vector2D(40, 30)));
    refused->SetZCollisionValue(4);
    engine.AddObject(allowed, 0, Vector2D());
    engine.AddObject(refused, 0, Vector2D());
    DynamicObject* body = Add({0, 0, {3}}, Vector2D(15, 15), Vector2D(20, 20));
    engine.Update(0.016f);
    EXPECT_TRUE(allowed->touched);
    EXPECT_FALSE(refused->touched);

    // A body that neither moves nor idles visits no statics.
    allowed->touched = false;
    engine.Update(0.016f);
    EXPECT_FALSE(body->HasMoved());
    EXPECT_FALSE(allowed->touched);

    // Removing a static alone leaves its cells listing an empty slot; the walk passes over it.
    engine.RemoveObject(EncodeCollisionId(536, 0, 3));
    body->SetPositionValue(Vector2D(25, 25));
    engine.Update(0.016f);
}

// Each body's static walk starts from cleared flags: after an update only the statics the last
// walking body met are marked, whatever earlier bodies or anything before the update marked.
TEST_F(UpdateTest, OnlyTheLastWalkingBodysStaticsStayMarked)
{
    const auto segmentAt = [&](float x) {
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(Vector2D(x, 15), Vector2D(x + 20, 15)));
        segment->SetZCollisionValue(3);
        engine.AddObject(segment, 0, Vector2D());
        return segment;
    };
    StaticCollisionLineSegment* first = segmentAt(10);
    StaticCollisionLineSegment* second = segmentAt(310);
    StaticCollisionLineSegment* elsewhere = segmentAt(560);
    DynamicObject* early = Add({0, 0, {3}}, Vector2D(15, 15), Vector2D(20, 20));
    DynamicObject* last = Add({0, 0, {3}}, Vector2D(315, 15), Vector2D(320, 20));
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        elsewhere->touched = true;
        engine.Update(0.016f);
        // In the middle frame the last body stands still: the early body's walk is the last one.
        EXPECT_EQ(first->touched, frame == 1);
        EXPECT_EQ(second->touched, frame != 1);
        EXPECT_FALSE(elsewhere->touched);
        early->SetPositionValue(Vector2D(21.0f + static_cast<float>(frame), 20));
        if (frame == 1)
            last->SetPositionValue(Vector2D(325, 20));
    }
}

TEST_F(UpdateTest, BodiesWithoutAFrameAreOnlyPrepared)
{
    DynamicObject* framed = Add({0, 0, {0}}, Vector2D(-5, 0), Vector2D(0, 0));
    auto* bare = new DynamicObject();
    bare->SetCanCollidValue(0, true);
    engine.AddObject(bare, 0, Vector2D(5, 0));
    engine.Update(0.016f);
    EXPECT_EQ(bare->GetOldPositionValue(), Vector2D(0, 0));
    EXPECT_EQ(bare->GetCandidateCount(), 0);
    EXPECT_EQ(framed->GetResultBuffers().boundingRectangleCount, 0);
    EXPECT_EQ(framed->GetOldPositionValue(), Vector2D(0, 0));
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 4; ++row)
            EXPECT_FALSE(engine.GetLayerGrid(0)->GetCell(column, row)->dynamicList.Contains(2));
}

TEST_F(UpdateTest, FarBodiesMeetInTheBorderCells)
{
    DynamicObject* a = Add({0, 0, {0}}, Vector2D(4990, 5000), Vector2D(5000, 5000));
    DynamicObject* b = Add({0, 0, {0}}, Vector2D(5015, 5000), Vector2D(5015, 5000));
    engine.Update(0.016f);
    EXPECT_EQ(a->firstColumn, 5);
    EXPECT_EQ(a->lastRow, 3);
    EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, 1);
    EXPECT_EQ(b->GetResultBuffers().boundingRectangleCount, 1);
}

TEST_F(UpdateTest, BoundingRectanglesMeetAtTheFirstStepOfOneUnitOverlap)
{
    int ownerA = 0;
    int ownerB = 0;
    // A moves right 10 units in 10 steps towards B; they touch at step 1 and overlap by 1 at step 2.
    DynamicObject* a = Add({0, 5, {6}}, Vector2D(-20, 0), Vector2D(-10, 0));
    DynamicObject* b = Add({0, 6, {}}, Vector2D(1, 0), Vector2D(1, 0));
    a->SetOwner(&ownerA);
    b->SetOwner(&ownerB);
    engine.Update(0.016f);
    ASSERT_EQ(a->GetResultBuffers().boundingRectangleCount, 1) << DescribeResults(*a);
    ASSERT_EQ(b->GetResultBuffers().boundingRectangleCount, 1);
    const BRECT_C& mine = a->GetResultBuffers().boundingRectangleResults[0];
    const BRECT_C& theirs = b->GetResultBuffers().boundingRectangleResults[0];
    EXPECT_EQ(mine.id, static_cast<std::int32_t>(EncodeCollisionId(9537, 0, 6)));
    EXPECT_EQ(theirs.id, static_cast<std::int32_t>(EncodeCollisionId(9536, 0, 5)));
    EXPECT_EQ(mine.partnerOwner, &ownerB);
    EXPECT_EQ(theirs.partnerOwner, &ownerA);
    EXPECT_EQ(mine.rectangleIntersection, theirs.rectangleIntersection);
    EXPECT_NEAR(mine.rectangleIntersection.left, -9, 1e-4f);
    EXPECT_NEAR(mine.rectangleIntersection.right, -8, 1e-4f);
    EXPECT_NEAR(mine.contactPosition.x, -18, 1e-4f);
    EXPECT_NEAR(theirs.contactPosition.x, 1, 1e-4f);
    EXPECT_EQ(a->GetStepCount(), 10);
}

TEST_F(UpdateTest, RectanglesThatOnlyTouchOrOverlapBelowOneUnitDoNotMeet)
{
    DynamicObject* a = Add({0, 0, {0}}, Vector2D(0, 0), Vector2D(0, 0));
    a->SetUpdateOnIdleValue(true);
    Add({0, 0, {}}, Vector2D(20, 0), Vector2D(20, 0));
    Add({0, 0, {}}, Vector2D(-19.5f, 0), Vector2D(-19.5f, 0));
    engine.Update(0.016f);
    EXPECT_EQ(a->GetCandidateCount(), 2);
    EXPECT_EQ(a->GetResultBuffers().boundingRectangleCount, 0);
}

TEST_F(UpdateTest, ATurningBodyFarFromTheOriginSweepsAboutItself)
{
    // Far from the origin a quarter turn of a 20-unit square about itself stays in place; turned
    // about the world origin it would be flung thousands of units away and miss its neighbour.
    DynamicObject* a = Add({0, 0, {0}}, Vector2D(3000, 3000), Vector2D(3000, 3000));
    a->SetOldOrientationValue(0);
    a->SetOrientationValue(90);
    DynamicObject* b = Add({0, 0, {}}, Vector2D(3015, 3000), Vector2D(3015, 3000));
    engine.Update(0.016f);
    ASSERT_EQ(a->GetResultBuffers().boundingRectangleCount, 1) << DescribeResults(*a);
    EXPECT_EQ(b->GetResultBuffers().boundingRectangleCount, 1);
    const BRECT_C& record = a->GetResultBuffers().boundingRectangleResults[0];
    EXPECT_NEAR(record.rectangleIntersection.left, 3005, 1e-2f);
    EXPECT_NEAR(record.contactOrientation, 90.0f / 20.0f, 1e-4f);
}

// A body whose new frame brings a shape in over a partner that stands still: the two bodies'
// records hold the pair whether the bodies rest, tremble or one of them moves a little. A shape
// that was already there, or the same shape in another frame, adds nothing the sweeps did not
// find.
TEST_F(UpdateTest, AShapeANewFrameBringsInOverAStillPartnerMakesThePair)
{
    // The striker: a body circle, then a strike (segment 13) reaching into the wall on its right;
    // a third frame repeats the strike.
    const FrameSpec guard{BeckRect(10, -10, 40, -10), {}, {CircleSpec{Vector2D(0, 0), 5.0f, 0}}, {}};
    FrameSpec strike = guard;
    strike.segments = {SegmentSpec{Vector2D(5, 5), Vector2D(35, 5), 13}};
    const OwnedActor striker{{{guard, strike, strike}}};
    // The wall: a 20 x 40 box of segments 7 centred 30 to the right of the striker.
    const OwnedActor wall{{{FrameSpec{BeckRect(20, -10, 10, -20),
                                      {SegmentSpec{Vector2D(-10, 20), Vector2D(-10, -20), 7},
                                       SegmentSpec{Vector2D(-10, -20), Vector2D(10, -20), 7},
                                       SegmentSpec{Vector2D(10, -20), Vector2D(10, 20), 7},
                                       SegmentSpec{Vector2D(10, 20), Vector2D(-10, 20), 7}},
                                      {},
                                      {}}}}};
    struct Shapes
    {
        std::int32_t frame;
        bool flipped;
    };
    struct Case
    {
        const char* name;
        Shapes before;
        Shapes after;
        Vector2D strikerMoves;
        Vector2D wallMoves;
        bool idle;
        bool fresh; // the new frame brings in a shape the old one did not have
        bool pair;
    };
    const Vector2D still(0, 0);
    const Vector2D tremble(0, 0.001f);
    const Case cases[] = {
        {"both rest", {0, false}, {1, false}, still, still, true, true, true},
        {"the striker trembles", {0, false}, {1, false}, tremble, still, true, true, true},
        {"the wall trembles", {0, false}, {1, false}, still, tremble, true, true, true},
        {"both tremble", {0, false}, {1, false}, tremble, tremble, true, true, true},
        {"the striker moves, neither idles", {0, false}, {1, false}, Vector2D(0, 2), still, false, true, true},
        {"the striker turns toward the wall", {1, true}, {1, false}, tremble, still, true, true, true},
        {"the strike was already out", {1, false}, {1, false}, tremble, still, true, false, false},
        {"the same strike in the next frame", {1, false}, {2, false}, tremble, still, true, false, false},
        {"the guard again", {1, false}, {0, false}, tremble, still, true, false, false},
    };
    // Each case is checked whole, whatever an earlier one found.
    const auto check = [&](const Case& c) {
        engine.Clear();
        engine.AddLayer();
        int strikerOwner = 0;
        int wallOwner = 0;
        BodyPointer made = MakeBody(striker.Get(), {1, 2, {3}, 0.0f, c.idle});
        DynamicObject* a = made.get();
        engine.AddObject(made.release(), 0, Vector2D(0, 0));
        made = MakeBody(wall.Get(), {1, 3, {2}, 0.0f, c.idle});
        DynamicObject* b = made.get();
        engine.AddObject(made.release(), 0, Vector2D(30, 0));
        a->SetOwner(&strikerOwner);
        b->SetOwner(&wallOwner);
        a->SelectCollisionFrame(0, c.before.frame, c.before.flipped, false);
        engine.Update(0.016f);

        a->SelectCollisionFrame(0, c.after.frame, c.after.flipped, false);
        a->SetPositionValue(c.strikerMoves);
        b->SetPositionValue(Vector2D(30, 0).Add(c.wallMoves));
        engine.Update(0.016f);
        EXPECT_EQ(a->HasFreshShapes(), c.fresh);
        EXPECT_FALSE(b->HasFreshShapes());
        const CollisionResultBuffers& mine = a->GetResultBuffers();
        const CollisionResultBuffers& theirs = b->GetResultBuffers();
        if (!c.pair)
        {
            EXPECT_EQ(mine.dgeoCount, 0) << DescribeResults(*a);
            EXPECT_EQ(theirs.dgeoCount, 0) << DescribeResults(*b);
            return;
        }
        ASSERT_EQ(mine.dgeoCount, 1) << DescribeResults(*a);
        ASSERT_EQ(theirs.dgeoCount, 1) << DescribeResults(*b);
        const DGEO_C& strikerRecord = mine.dgeoResults[0];
        const DGEO_C& wallRecord = theirs.dgeoResults[0];
        EXPECT_EQ(strikerRecord.id, static_cast<std::int32_t>(EncodeCollisionId(b->GetSlotIndex() + 9535, 0, 3)));
        EXPECT_EQ(wallRecord.id, static_cast<std::int32_t>(EncodeCollisionId(a->GetSlotIndex() + 9535, 0, 2)));
        EXPECT_EQ(strikerRecord.partnerOwner, &wallOwner);
        EXPECT_EQ(wallRecord.partnerOwner, &strikerOwner);
        // The strike crosses the wall's left side once, where the frame began.
        ASSERT_EQ(strikerRecord.currentLineSegmentsNumber, 1);
        ASSERT_EQ(wallRecord.currentLineSegmentsNumber, 1);
        EXPECT_EQ(strikerRecord.currentCirclesNumber, 0);
        EXPECT_EQ(wallRecord.currentCirclesNumber, 0);
        const LNS_C& struck = wallRecord.lineSegments[0];
        EXPECT_EQ(struck.userId, 13u);
        EXPECT_EQ(struck.myLineSegmentUserId[0], 7);
        ASSERT_EQ(struck.numberOfIntersectedPoints, 1);
        EXPECT_NEAR(struck.contactPoint[0].x, 20.0f, 1e-3f);
        EXPECT_NEAR(struck.contactPoint[0].y, 5.0f, 1e-3f);
        EXPECT_EQ(strikerRecord.lineSegments[0].userId, 7u);
        EXPECT_EQ(strikerRecord.lineSegments[0].myLineSegmentUserId[0], 13);
        EXPECT_EQ(strikerRecord.contactPosition, Vector2D(0, 0));
        EXPECT_EQ(wallRecord.contactPosition, Vector2D(30, 0));
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

} // namespace
