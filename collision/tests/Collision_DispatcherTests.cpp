/*
 * Tests the dispatcher that collides one dynamic body with another. CollideWithDynamicObject
 * sweeps both bodies' segments and circles across sub-steps and writes one DGEO_C record into each
 * body's result buffers. The partner's record mirrors self's: the same contact points, negated
 * normals, and swapped user ids. The fixture builds each body from a one-frame OwnedActor, sets
 * its slot, owner, old and new positions, then calls PrepareUpdate before the pair is tested.
 * Cases cover both bodies moving, only self moving, pairs at rest, the circle and segment rest
 * family, a head-on meeting through the engine, and whether carried sub-step poses match poses
 * placed afresh for each pair test.
 */
#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// Compares each component within the tolerance and labels the failing axis, so float rounding in
// swept positions does not fail a check.
void ExpectVector(const Vector2D& actual, const Vector2D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

// Every test frame gets the same bounding rectangle, so only the segments and circles differ
// between frames; circles default to none.
FrameSpec Frame(std::vector<SegmentSpec> segments, std::vector<CircleSpec> circles = {})
{
    FrameSpec frame;
    frame.rectangle = BeckRect(20, -20, 20, -20);
    frame.segments = std::move(segments);
    frame.circles = std::move(circles);
    return frame;
}

class DispatcherTest : public testing::Test
{
protected:
    // Rebuilds the actor and body into the fixture's members, so a loop can call it again for each
    // case. Old and new positions are set before PrepareUpdate, and the expected contact poses
    // below follow the motion from `from` to `to`. The z value lands in the collision id the
    // partner's record gets, and owner is the pointer the partner's record reports.
    DynamicObject& Make(BodyPointer& body, std::unique_ptr<OwnedActor>& actor, FrameSpec frame, Vector2D from,
                        Vector2D to, int slot, std::uint8_t z, int* owner, bool idle = false)
    {
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        body = MakeBody(actor->Get(), {1, z, {0}, 0.0f, idle});
        body->SetSlotIndex(slot);
        body->SetOwner(owner);
        body->SetOldPositionValue(from);
        body->SetPositionValue(to);
        body->PrepareUpdate();
        return *body;
    }
    // Mine and Theirs read the first record of each side. They are meaningful only after a collide
    // call has written one, so the tests check dgeoCount first.
    const DGEO_C& Mine() const { return self->GetResultBuffers().dgeoResults[0]; }
    const DGEO_C& Theirs() const { return partner->GetResultBuffers().dgeoResults[0]; }

    int selfOwner = 0;
    int partnerOwner = 0;
    std::unique_ptr<OwnedActor> selfActor;
    std::unique_ptr<OwnedActor> partnerActor;
    BodyPointer self;
    BodyPointer partner;
};

// kUpward is a 10-long horizontal segment through the local origin with user id 5. kDownward runs
// the opposite way along the same line over 20 units, with user id 9.
const FrameSpec kUpward = Frame({{Vector2D(-5, 0), Vector2D(5, 0), 5}});
const FrameSpec kDownward = Frame({{Vector2D(10, 0), Vector2D(-10, 0), 9}});

TEST_F(DispatcherTest, BothMovedEachSideTakesItsOwnContactPose)
{
    Make(self, selfActor, kUpward, Vector2D(0, 0), Vector2D(0, 8), 3, 5, &selfOwner);
    Make(partner, partnerActor, kDownward, Vector2D(0, 5.5f), Vector2D(1, 5.5f), 4, 6, &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 2);
    ASSERT_EQ(self->GetResultBuffers().dgeoCount, 1);
    ASSERT_EQ(partner->GetResultBuffers().dgeoCount, 1);
    // Self met at time 0.5 of sub-step 6 of 8; the partner got its mirror at time 1.0.
    ExpectVector(Mine().contactPosition, Vector2D(0, 5.5f));
    // The partner moves 0 → 1 in x over 8 sub-steps, so at the end of sub-step 6 it is at 6/8 × 1
    // = 0.75.
    ExpectVector(Theirs().contactPosition, Vector2D(0.75f, 5.5f));
    // Each id encodes the partner's slot plus 9535, the layer argument 2, and the partner's z.
    // Self's record gets 4 + 9535 with z 6. The partner's record gets 9538 = 3 + 9535 with self's
    // z 5.
    EXPECT_EQ(Mine().id, static_cast<std::int32_t>(EncodeCollisionId(4 + 9535, 2, 6)));
    EXPECT_EQ(Theirs().id, static_cast<std::int32_t>(EncodeCollisionId(9538, 2, 5)));
    // Each record points at the other body's owner, not its own.
    EXPECT_EQ(Mine().partnerOwner, &partnerOwner);
    EXPECT_EQ(Theirs().partnerOwner, &selfOwner);
    EXPECT_EQ(Mine().currentLineSegmentsNumber, 1);
    EXPECT_EQ(Theirs().currentLineSegmentsNumber, 1);
    // At the contact both segments lie on y = 5.5, so the overlap yields two points.
    EXPECT_EQ(Mine().lineSegments[0].numberOfIntersectedPoints, 2);
    ExpectVector(Theirs().lineSegments[0].normal[0], Vector2D(0, 1));
    // The loop ended at sub-step 6.
    ExpectVector(self->positionAtTime, Vector2D(0, 6));
}

TEST_F(DispatcherTest, OnlySelfMovedThePartnerKeepsItsOldPose)
{
    // Self rises 0 → 8 in y while the partner's old and new positions are equal, so only self
    // moves.
    Make(self, selfActor, kUpward, Vector2D(0, 0), Vector2D(0, 8), 1, 0, &selfOwner);
    Make(partner, partnerActor, kDownward, Vector2D(3, 5.5f), Vector2D(3, 5.5f), 2, 0, &partnerOwner);
    // Set after Make, this old orientation must come back unchanged in the partner's record, since
    // a body that did not move keeps its old pose.
    partner->SetOldOrientationValue(30);
    self->CollideWithDynamicObject(partner.get(), 0);
    ASSERT_EQ(self->GetResultBuffers().dgeoCount, 1);
    ExpectVector(Mine().contactPosition, Vector2D(0, 5.5f));
    // The partner's contact position is its unmoved position (3, 5.5), while self's is where its
    // sweep met it.
    EXPECT_EQ(Theirs().contactPosition, Vector2D(3, 5.5f));
    EXPECT_EQ(Theirs().contactOrientation, 30.0f);
    EXPECT_EQ(Theirs().currentLineSegmentsNumber, 1);
}

TEST_F(DispatcherTest, RestCasesAndNoContact)
{
    struct Case
    {
        const char* name;
        Vector2D partnerAt;
        bool idle;
        int records;
    };
    // Neither body moves. Self's segment spans x −4..6 at y = 1, and the partner's vertical
    // segment spans y −5..5 at x 0. A pair at rest is tested only when self was made with the idle
    // flag. A crossing then gives one record on each side at (0, 1), and a partner moved to y 50
    // gives none.
    const Case cases[] = {
        {"crossing at rest, idle", Vector2D(0, 0), true, 1},
        {"crossing at rest, not idle", Vector2D(0, 0), false, 0},
        {"apart at rest, idle", Vector2D(0, 50), true, 0},
    };
    const FrameSpec vertical = Frame({{Vector2D(0, -5), Vector2D(0, 5), 7}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kUpward, Vector2D(1, 1), Vector2D(1, 1), 1, 0, &selfOwner, c.idle);
        Make(partner, partnerActor, vertical, c.partnerAt, c.partnerAt, 2, 0, &partnerOwner);
        self->CollideWithDynamicObject(partner.get(), 0);
        EXPECT_EQ(self->GetResultBuffers().dgeoCount, c.records);
        EXPECT_EQ(partner->GetResultBuffers().dgeoCount, c.records);
        if (!c.records)
        {
            // With no record written, the first slot keeps a zero id.
            EXPECT_EQ(Mine().id, 0);
            continue;
        }
        // At rest, each contact position is that body's own current position.
        EXPECT_EQ(Mine().contactPosition, Vector2D(1, 1));
        EXPECT_EQ(Theirs().contactPosition, c.partnerAt);
        ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
        ExpectVector(Mine().lineSegments[0].contactPoint[0], Vector2D(0, 1));
        // The partner's segment normal from its local frame: (-1, 0); the partner's entry negates it.
        ExpectVector(Mine().lineSegments[0].normal[0], Vector2D(-1, 0));
        ExpectVector(Theirs().lineSegments[0].normal[0], Vector2D(1, 0));
        // A record's userId names the other body's shape, and myLineSegmentUserId names the shape
        // of the body that owns the record. Self's record gets the partner's 7, and the partner's
        // record lists its own 7 with self's 5.
        EXPECT_EQ(Mine().lineSegments[0].userId, 7u);
        EXPECT_EQ(Theirs().lineSegments[0].myLineSegmentUserId[0], 7);
        EXPECT_EQ(Theirs().lineSegments[0].userId, 5u);
    }
}

TEST_F(DispatcherTest, RestFamily)
{
    struct Case
    {
        const char* name;
        FrameSpec own;
        FrameSpec other;
        Vector2D otherAt;
        int myCircles;
        int mySegments;
        int theirCircles;
        int theirSegments;
        int points;
    };
    // The counts say which kind of entry each side holds, and that follows the other body's shape.
    // For example, "segment through a circle" puts a circle entry in self's record and a segment
    // entry in the partner's. Radii 3 and 2 give centres 4 apart two points, centres 5 apart one
    // touching point, and a radius-1 circle inside at distance 0 none.
    const Case cases[] = {
        {"circles crossing", Frame({}, {{Vector2D(), 3, 1}}), Frame({}, {{Vector2D(), 2, 2}}), Vector2D(1004, 0), 1, 0,
         1, 0, 2},
        {"circles touching outside", Frame({}, {{Vector2D(), 3, 1}}), Frame({}, {{Vector2D(), 2, 2}}),
         Vector2D(1005, 0), 1, 0, 1, 0, 1},
        {"circle inside", Frame({}, {{Vector2D(), 3, 1}}), Frame({}, {{Vector2D(), 1, 2}}), Vector2D(1000, 0), 0, 0, 0,
         0, 0},
        {"segment through a circle", Frame({{Vector2D(-10, 0), Vector2D(10, 0), 1}}), Frame({}, {{Vector2D(), 2, 2}}),
         Vector2D(1000, 0), 1, 0, 0, 1, 2},
        {"circle on a segment", Frame({}, {{Vector2D(), 2, 1}}), Frame({{Vector2D(-10, 2), Vector2D(10, 2), 2}}),
         Vector2D(1000, 0), 0, 1, 1, 0, 1},
        {"collinear overlap", Frame({{Vector2D(-10, 0), Vector2D(10, 0), 1}}),
         Frame({{Vector2D(0, 0), Vector2D(20, 0), 2}}), Vector2D(1000, 0), 0, 1, 0, 1, 2},
        {"parallel apart", Frame({{Vector2D(-10, 0), Vector2D(10, 0), 1}}),
         Frame({{Vector2D(0, 1), Vector2D(20, 1), 2}}), Vector2D(1000, 0), 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Self is idle so rest pairs are tested. Both sit near x = 1000 so the checks also cover
        // world placement far from the origin.
        Make(self, selfActor, c.own, Vector2D(1000, 0), Vector2D(1000, 0), 1, 0, &selfOwner, true);
        Make(partner, partnerActor, c.other, c.otherAt, c.otherAt, 2, 0, &partnerOwner);
        self->CollideWithDynamicObject(partner.get(), 0);
        EXPECT_EQ(Mine().currentCirclesNumber, c.myCircles);
        EXPECT_EQ(Mine().currentLineSegmentsNumber, c.mySegments);
        EXPECT_EQ(Theirs().currentCirclesNumber, c.theirCircles);
        EXPECT_EQ(Theirs().currentLineSegmentsNumber, c.theirSegments);
        if (!c.points)
            continue;
        // The casts give one ShapeContactRecord view, so the same point, normal and id checks
        // cover circle and segment entries.
        const ShapeContactRecord& e = c.myCircles ? static_cast<const ShapeContactRecord&>(Mine().circles[0])
                                                  : Mine().lineSegments[0];
        const ShapeContactRecord& m = c.theirCircles ? static_cast<const ShapeContactRecord&>(Theirs().circles[0])
                                                     : Theirs().lineSegments[0];
        EXPECT_EQ(e.numberOfIntersectedPoints, c.points);
        EXPECT_EQ(m.numberOfIntersectedPoints, c.points);
        for (int k = 0; k < c.points; ++k)
        {
            // The mirror rule: identical contact points and exactly negated normals.
            EXPECT_EQ(m.contactPoint[k], e.contactPoint[k]);
            EXPECT_EQ(m.normal[k], -e.normal[k]);
        }
        // User ids cross over: self's entry names the partner's shape 2, and the partner's names
        // self's shape 1.
        EXPECT_EQ(e.userId, 2u);
        EXPECT_EQ(m.userId, 1u);
    }
    // The circle normal comes from the world centres, also far from the origin.
    Make(self, selfActor, Frame({}, {{Vector2D(), 3, 1}}), Vector2D(1000, 0), Vector2D(1000, 0), 1, 0, &selfOwner,
         true);
    Make(partner, partnerActor, Frame({}, {{Vector2D(), 2, 2}}), Vector2D(1000, 4), Vector2D(1000, 4), 2, 0,
         &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 0);
    // The normal points from the partner's centre (1000, 4) towards self's (1000, 0), giving (0,
    // −1).
    ExpectVector(Mine().circles[0].normal[0], Vector2D(0, -1));
}

// Two game-like bodies meeting head-on through the engine.
TEST(DispatcherEngineTest, BodiesMeetingHeadOnRecordEachOther)
{
    // Clear then AddLayer gives the engine layer 0, the layer both bodies are added to.
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    // Outward-facing boxes, 10 wide and 20 high.
    FrameSpec box;
    // The box's segments have ids 1 right, 2 bottom, 3 left and 4 top. So the left body's face 1
    // meets the right body's face 3.
    box.rectangle = BeckRect(10, -5, 5, -10);
    box.segments = {{Vector2D(5, 10), Vector2D(5, -10), 1}, {Vector2D(5, -10), Vector2D(-5, -10), 2},
                    {Vector2D(-5, -10), Vector2D(-5, 10), 3}, {Vector2D(-5, 10), Vector2D(5, 10), 4}};
    OwnedActor actor({{box}});
    int leftOwner = 0;
    int rightOwner = 0;
    BodyPointer left = MakeBody(actor.Get(), {1, 0, {0}, 4.0f, true});
    BodyPointer right = MakeBody(actor.Get(), {1, 0, {0}, 4.0f, true});
    left->SetOwner(&leftOwner);
    right->SetOwner(&rightOwner);
    DynamicObject* a = left.get();
    DynamicObject* b = right.get();
    // AddObject takes the released bodies. The raw pointers a and b stay for reading results after
    // each update.
    const CollisionId leftId = engine.AddObject(left.release(), 0, Vector2D(100, 100));
    const CollisionId rightId = engine.AddObject(right.release(), 0, Vector2D(130, 100));
    a->ResetMotion();
    b->ResetMotion();
    // Each moves 8 units towards the other: the faces, 20 apart, meet halfway through the frame... in
    // the second frame (10 apart after the first).
    bool met = false;
    // Runs at most three frames and stops at the first one that produced a record.
    for (int frame = 1; frame <= 3 && !met; ++frame)
    {
        engine.SetObjectPosition(leftId, Vector2D(100.0f + 8.0f * static_cast<float>(frame), 100));
        engine.SetObjectPosition(rightId, Vector2D(130.0f - 8.0f * static_cast<float>(frame), 100));
        engine.Update(1.0f / 60.0f);
        const CollisionResultBuffers& ra = a->GetResultBuffers();
        const CollisionResultBuffers& rb = b->GetResultBuffers();
        // A frame without a record on the left body is skipped. Once it has one, the right body
        // must have exactly one too.
        if (ra.dgeoCount == 0)
            continue;
        met = true;
        ASSERT_EQ(rb.dgeoCount, 1) << DescribeResults(*b);
        EXPECT_EQ(frame, 2);
        const DGEO_C& ofA = ra.dgeoResults[0];
        const DGEO_C& ofB = rb.dgeoResults[0];
        // Only the low 16 bits of a record's id are compared with the partner's CollisionId.
        EXPECT_EQ(ofA.id & 0xFFFF, rightId & 0xFFFF);
        EXPECT_EQ(ofB.id & 0xFFFF, leftId & 0xFFFF);
        EXPECT_EQ(ofA.partnerOwner, &rightOwner);
        EXPECT_EQ(ofB.partnerOwner, &leftOwner);
        ASSERT_GE(ofA.currentLineSegmentsNumber, 1) << DescribeResults(*a);
        const LNS_C& entry = ofA.lineSegments[0];
        // The right face or its corners met the other's left face or its corners.
        EXPECT_TRUE(entry.myLineSegmentUserId[0] == 1 || entry.myLineSegmentUserId[0] == 2 ||
                    entry.myLineSegmentUserId[0] == 4);
        EXPECT_TRUE(entry.userId == 3u || entry.userId == 2u || entry.userId == 4u);
        // Faces 4 apart at the frame's start, closing 16: they meet a quarter into the frame.
        ExpectVector(ofA.contactPosition, Vector2D(110, 100), 1e-3f);
        // For whichever face or corner contact was found, only finiteness of its points and
        // normals is checked.
        for (int k = 0; k < entry.numberOfIntersectedPoints; ++k)
            EXPECT_TRUE(std::isfinite(entry.contactPoint[k].x) && std::isfinite(entry.normal[k].x));
    }
    EXPECT_TRUE(met);
    // Clear releases the bodies the engine was given.
    engine.Clear();
}

} // namespace

namespace
{

TEST_F(DispatcherTest, CirclePairs)
{
    // big has radius 3 and user id 11; small has radius 1 and user id 12. Their centres touch at a
    // distance of 4.
    const FrameSpec big = Frame({}, {{Vector2D(), 3, 11}});
    const FrameSpec small = Frame({}, {{Vector2D(), 1, 12}});

    // Only self moves: it touches the standing circle exactly at the end of sub-step 8 of 16.
    Make(self, selfActor, big, Vector2D(0, 0), Vector2D(16, 0), 1, 0, &selfOwner);
    // The partner stands at 12, so self, moving 1 per sub-step over 16, reaches centre distance 4
    // at x = 8, the end of sub-step 8.
    Make(partner, partnerActor, small, Vector2D(12, 0), Vector2D(12, 0), 2, 0, &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 0);
    ASSERT_EQ(self->GetResultBuffers().dgeoCount, 1);
    ASSERT_EQ(Mine().currentCirclesNumber, 1);
    const CIR_C& mine = Mine().circles[0];
    // The contact lies on the line of centres, on the partner's rim: 12 − 1 = 11, which is also
    // self's 8 + 3.
    ExpectVector(mine.contactPoint[0], Vector2D(11, 0));
    ExpectVector(mine.normal[0], Vector2D(-1, 0));
    EXPECT_NEAR(mine.penetrationDistance, 8.0f, 1e-4f);
    EXPECT_EQ(mine.userId, 12u);
    EXPECT_EQ(mine.myCircleUserId[0], 11);
    ExpectVector(Mine().contactPosition, Vector2D(8, 0));
    ASSERT_EQ(Theirs().currentCirclesNumber, 1);
    ExpectVector(Theirs().circles[0].normal[0], Vector2D(1, 0));
    EXPECT_EQ(Theirs().circles[0].userId, 11u);
    // The standing partner's contact position stays at its own (12, 0).
    EXPECT_EQ(Theirs().contactPosition, Vector2D(12, 0));

    // Both move: self meets the partner coming towards it at time 0.125 of sub-step 8 of 8.
    Make(self, selfActor, big, Vector2D(0, 0), Vector2D(8, 0), 1, 0, &selfOwner);
    Make(partner, partnerActor, small, Vector2D(12, 0), Vector2D(11, 0), 2, 0, &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 0);
    ASSERT_EQ(Mine().currentCirclesNumber, 1);
    // At the start of sub-step 8 the partner sits at 12 − 7/8 = 11.125. Self, at 7, is 4.125 from
    // it and closes the last 0.125 within the step. That gives self at 7.125 and the contact at
    // 7.125 + 3 = 10.125.
    ExpectVector(Mine().circles[0].contactPoint[0], Vector2D(10.125f, 0));
    // A contact reached by sweeping reports no penetration.
    EXPECT_EQ(Mine().circles[0].penetrationDistance, 0.0f);
    ExpectVector(Mine().contactPosition, Vector2D(7.125f, 0));
    // The partner's sweep never ran: its mirrored entry counts at the end of the sub-step.
    ExpectVector(Theirs().contactPosition, Vector2D(11, 0));
    ExpectVector(Theirs().circles[0].normal[0], Vector2D(1, 0));

    // An overlap at the start counts only within the thickness; a partner behind the motion never.
    struct Case
    {
        const char* name;
        Vector2D to;
        float thickness;
        int records;
    };
    // The centres start 3.5 apart against radii summing to 4, an overlap of 0.5. That is within a
    // thickness of 1 but beyond 0.25. Moving to −1 takes self away from the partner, so nothing is
    // recorded.
    const Case cases[] = {{"overlap within", Vector2D(1, 0), 1.0f, 1},
                          {"overlap beyond", Vector2D(1, 0), 0.25f, 0},
                          {"moving away", Vector2D(-1, 0), 1.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, big, Vector2D(0, 0), c.to, 1, 0, &selfOwner);
        // Thickness is set after Make's PrepareUpdate and still governs the start-overlap test.
        self->SetCollisionThicknessValue(c.thickness);
        Make(partner, partnerActor, small, Vector2D(3.5f, 0), Vector2D(3.5f, 0), 2, 0, &partnerOwner);
        self->CollideWithDynamicObject(partner.get(), 0);
        EXPECT_EQ(self->GetResultBuffers().dgeoCount, c.records);
        if (c.records)
        {
            // The reported point is the partner's rim towards self, 3.5 − 1 = 2.5, and self's
            // contact position is its start, since the overlap counts at time 0.
            ExpectVector(Mine().circles[0].contactPoint[0], Vector2D(2.5f, 0));
            EXPECT_EQ(Mine().contactPosition, Vector2D(0, 0));
        }
    }
}

} // namespace

namespace
{

// The same records, bit for bit: the dispatcher places each body's shapes once per sub-step and
// carries them to the next; the pair tests called one by one place them afresh.
void ExpectSameRecord(const DGEO_C& a, const DGEO_C& b)
{
    // Counts are asserted first, since the loops index both records up to a's counts.
    ASSERT_EQ(a.currentLineSegmentsNumber, b.currentLineSegmentsNumber);
    ASSERT_EQ(a.currentCirclesNumber, b.currentCirclesNumber);
    // ASSERT_EQ inside the lambda returns only from the lambda, so the loops go on to the next
    // entry after a point-count mismatch. Values are compared exactly, not within a tolerance.
    const auto same = [](const ShapeContactRecord& x, const ShapeContactRecord& y) {
        ASSERT_EQ(x.numberOfIntersectedPoints, y.numberOfIntersectedPoints);
        for (int k = 0; k < x.numberOfIntersectedPoints; ++k)
        {
            EXPECT_EQ(x.contactPoint[k], y.contactPoint[k]);
            EXPECT_EQ(x.normal[k], y.normal[k]);
        }
        EXPECT_EQ(x.penetrationDistance, y.penetrationDistance);
        EXPECT_EQ(x.userId, y.userId);
        EXPECT_EQ(x.myLineSegmentUserId[0], y.myLineSegmentUserId[0]);
        EXPECT_EQ(x.myCircleUserId[0], y.myCircleUserId[0]);
    };
    for (int e = 0; e < a.currentLineSegmentsNumber; ++e)
        same(a.lineSegments[static_cast<std::size_t>(e)], b.lineSegments[static_cast<std::size_t>(e)]);
    for (int e = 0; e < a.currentCirclesNumber; ++e)
        same(a.circles[static_cast<std::size_t>(e)], b.circles[static_cast<std::size_t>(e)]);
}

TEST(DispatcherCarryTest, CarriedSubStepPosesGiveTheRecordsOfPosesPlacedAfresh)
{
    FrameSpec frame;
    // A 50 × 80 box of four outward segments. The full frame also carries two circles, a radius-20
    // circle at the centre and a radius-12 circle off to one side.
    frame.rectangle = BeckRect(40, -25, 25, -40);
    frame.segments = {{Vector2D(25, 40), Vector2D(25, -40), 1}, {Vector2D(25, -40), Vector2D(-25, -40), 2},
                      {Vector2D(-25, -40), Vector2D(-25, 40), 3}, {Vector2D(-25, 40), Vector2D(25, 40), 4}};
    frame.circles = {{Vector2D(0, 0), 20, 5}, {Vector2D(30, 10), 12, 6}};
    OwnedActor actor({{frame}});
    // Without circles the segment pairs find the contact.
    FrameSpec segmentsOnly = frame;
    segmentsOnly.circles.clear();
    OwnedActor boxActor({{segmentsOnly}});
    // Two turning bodies closing on each other; which sub-step meets depends on the row.
    struct Row
    {
        Vector2D partnerFrom;
        float turn;
        bool circles;
    };
    // Self always moves 0 → (50, 2) while turning 0 → turn. The partner moves by (−50, 1) from
    // partnerFrom while turning 30 → 30 − turn. Each start and turn is run with and without
    // circles.
    const Row rows[] = {{Vector2D(130, 3), 9.0f, true},    {Vector2D(118, -20), -14.0f, true},
                        {Vector2D(140, 35), 25.0f, true},  {Vector2D(130, 3), 9.0f, false},
                        {Vector2D(118, -20), -14.0f, false}, {Vector2D(140, 35), 25.0f, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.partnerFrom.x);
        SCOPED_TRACE(row.circles);
        // Two identical pairs, so bodies[0] goes through the dispatcher and bodies[1] through the
        // hand-written loop with no state shared between them.
        BodyPointer bodies[2][2];
        for (auto& pair : bodies)
        {
            for (int side = 0; side < 2; ++side)
            {
                pair[side] = MakeBody((row.circles ? actor : boxActor).Get(), {1, 0, {0}, 3.0f, false});
                DynamicObject& body = *pair[side];
                body.SetSlotIndex(side + 1);
                body.SetOldPositionValue(side == 0 ? Vector2D(0, 0) : row.partnerFrom);
                body.SetPositionValue(side == 0 ? Vector2D(50, 2) : row.partnerFrom.Add(Vector2D(-50, 1)));
                body.SetOldOrientationValue(side == 0 ? 0.0f : 30.0f);
                body.SetOrientationValue(side == 0 ? row.turn : 30.0f - row.turn);
                body.PrepareUpdate();
            }
        }
        DynamicObject& a = *bodies[0][0];
        DynamicObject& b = *bodies[0][1];
        a.CollideWithDynamicObject(&b, 0);
        ASSERT_EQ(a.GetResultBuffers().dgeoCount, 1);

        // The dispatcher's loop, one pair test at a time.
        DynamicObject& c = *bodies[1][0];
        DynamicObject& d = *bodies[1][1];
        // The larger of the two step counts drives both bodies, and f is one step's fraction; 8
        // steps give f = 0.125.
        const std::int32_t steps = std::max(c.GetStepCount(), d.GetStepCount());
        const float f = 1.0f / static_cast<float>(steps);
        std::int32_t met = 0;
        for (std::int32_t i = 1; i <= steps && !met; ++i)
        {
            const float index = static_cast<float>(i);
            float ownTime = 2.0f;
            float partnerTime = 2.0f;
            bool own = false;
            bool other = false;
            bool any = false;
            // Each pair test's hit flags are folded into any, then cleared, so one test's flags
            // are not carried into the next.
            const auto collect = [&] {
                any = any || own || other;
                own = false;
                other = false;
            };
            c.SweepBothLineSegmentLineSegment(&d, 0, f, index, ownTime, partnerTime, steps, own, other);
            collect();
            c.SweepBothLineSegmentCircle(&d, 0, f, index, ownTime, partnerTime, steps, own, other);
            collect();
            // Called from d with the time and flag arguments swapped, this covers the partner's
            // segments against self's circles.
            d.SweepBothLineSegmentCircle(&c, 0, f, index, partnerTime, ownTime, steps, other, own);
            collect();
            c.SweepBothCircleCircle(&d, 0, f, index, ownTime, partnerTime, own, other);
            collect();
            // The loop stops at the first sub-step with any hit, as the dispatcher's does.
            if (any)
                met = i;
        }
        // Met after the first sub-step, so poses were carried.
        EXPECT_GT(met, 1) << "of " << steps;
        ExpectSameRecord(a.GetResultBuffers().dgeoResults[0], c.GetResultBuffers().dgeoResults[0]);
        ExpectSameRecord(b.GetResultBuffers().dgeoResults[0], d.GetResultBuffers().dgeoResults[0]);
        // Besides the records, the shape poses left on each body after the meeting sub-step must
        // match between the two runs.
        for (std::size_t j = 0; j < a.lineSegmentsAtTime.size(); ++j)
        {
            EXPECT_EQ(a.lineSegmentsAtTime[j].pointA, c.lineSegmentsAtTime[j].pointA);
            EXPECT_EQ(b.lineSegmentsAtTime[j].pointB, d.lineSegmentsAtTime[j].pointB);
        }
        for (std::size_t j = 0; j < a.circlesAtTime.size(); ++j)
            EXPECT_EQ(b.circlesAtTime[j].center, d.circlesAtTime[j].center);
    }
}

} // namespace
