#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

void ExpectVector(const Vector2D& actual, const Vector2D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

FrameSpec Frame(std::vector<SegmentSpec> segments, std::vector<CircleSpec> circles = {})
{
    FrameSpec frame;
    frame.rectangle = BeckRect(20, -20, 20, -20);
    frame.segments = std::move(segments);
    frame.circles = std::move(circles);
    return frame;
}

class SegmentCirclePairTest : public testing::Test
{
protected:
    DynamicObject& Make(BodyPointer& body, std::unique_ptr<OwnedActor>& actor, const FrameSpec& frame, Vector2D from,
                        Vector2D to, int slot, int* owner, float thickness = 0.0f)
    {
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        body = MakeBody(actor->Get(), {1, 0, {0}, thickness, false});
        body->SetSlotIndex(slot);
        body->SetOwner(owner);
        body->SetOldPositionValue(from);
        body->SetPositionValue(to);
        body->PrepareUpdate();
        return *body;
    }
    const DGEO_C& Mine() const { return self->GetResultBuffers().dgeoResults[0]; }
    const DGEO_C& Theirs() const { return partner->GetResultBuffers().dgeoResults[0]; }

    int selfOwner = 0;
    int partnerOwner = 0;
    std::unique_ptr<OwnedActor> selfActor;
    std::unique_ptr<OwnedActor> partnerActor;
    BodyPointer self;
    BodyPointer partner;
};

// Collision side up (the left normal of A -> B), user id 5; facing down, user id 6.
const FrameSpec kFacingUp = Frame({{Vector2D(-5, 0), Vector2D(5, 0), 5}});
const FrameSpec kFacingDown = Frame({{Vector2D(5, 0), Vector2D(-5, 0), 6}});

struct Expected
{
    Vector2D point;
    Vector2D normal; // in the mover's record
    float penetration;
    Vector2D pose; // the mover's contact position
};

// A moving body's segment against a standing body's circle: the segment traced back over each
// sub-step into the circle.
TEST_F(SegmentCirclePairTest, SegmentIntoStandingCircle)
{
    struct Case
    {
        const char* name;
        const FrameSpec* segment;
        Vector2D to;      // the segment body moves from the origin
        Vector2D circle;  // radius 1, standing
        float thickness;
        bool contact;
        Expected expected;
    };
    const Case cases[] = {
        // Sub-step 5 of 8: the foot point enters the circle halfway; 3 units of the frame remain.
        {"foot point", &kFacingUp, Vector2D(0, 8), Vector2D(0, 5.5f), 0.0f, true,
         {Vector2D(0, 4.5f), Vector2D(0, -1), 3.5f, Vector2D(0, 4.5f)}},
        // The circle touches the segment's line at the end of sub-step 5: time 1.0 at the foot point.
        {"touching the line", &kFacingUp, Vector2D(0, 8), Vector2D(0, 6), 0.0f, true,
         {Vector2D(0, 5), Vector2D(0, -1), 3.0f, Vector2D(0, 5)}},
        // Past the segment's end: its end point enters the circle 0.634 into sub-step 5.
        {"end point", &kFacingUp, Vector2D(0, 8), Vector2D(5.5f, 5.5f), 0.0f, true,
         {Vector2D(5, 5.5f - std::sqrt(0.75f)), Vector2D(-0.5f, -std::sqrt(0.75f)),
          std::sqrt(0.75f) * (2.5f + std::sqrt(0.75f)),
          Vector2D(0, 4.0f + (1.5f - std::sqrt(0.75f)))}},
        // The collision side faces away from the motion.
        {"back side", &kFacingDown, Vector2D(0, 8), Vector2D(0, 5.5f), 0.0f, false, {}},
        {"past the circle", &kFacingUp, Vector2D(0, 8), Vector2D(3, 12), 0.0f, false, {}},
        // Overlapping at the start by 1.5: a resting contact only within the thickness.
        {"rest within", &kFacingUp, Vector2D(0, 1), Vector2D(0, 0.5f), 2.0f, true,
         {Vector2D(0, -0.5f), Vector2D(0, -1), 1.5f, Vector2D(0, 0)}},
        {"rest beyond", &kFacingUp, Vector2D(0, 1), Vector2D(0, 0.5f), 1.0f, false, {}},
    };
    const FrameSpec circle = Frame({}, {{Vector2D(), 1, 21}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, *c.segment, Vector2D(), c.to, 1, &selfOwner, c.thickness);
        Make(partner, partnerActor, circle, c.circle, c.circle, 2, &partnerOwner);
        self->CollideWithDynamicObject(partner.get(), 0);
        ASSERT_EQ(self->GetResultBuffers().dgeoCount, c.contact ? 1 : 0) << DescribeResults(*self);
        ASSERT_EQ(partner->GetResultBuffers().dgeoCount, c.contact ? 1 : 0);
        if (!c.contact)
            continue;
        const Expected& e = c.expected;
        ASSERT_EQ(Mine().currentCirclesNumber, 1);
        EXPECT_EQ(Mine().currentLineSegmentsNumber, 0);
        const CIR_C& mine = Mine().circles[0];
        EXPECT_EQ(mine.numberOfIntersectedPoints, 1);
        ExpectVector(mine.contactPoint[0], e.point);
        ExpectVector(mine.normal[0], e.normal);
        EXPECT_NEAR(mine.penetrationDistance, e.penetration, 1e-4f);
        EXPECT_EQ(mine.userId, 21u);
        EXPECT_EQ(mine.myLineSegmentUserId[0], 5);
        ExpectVector(Mine().contactPosition, e.pose);
        // The standing body: the mirrored entry, at its old pose.
        ASSERT_EQ(Theirs().currentLineSegmentsNumber, 1);
        EXPECT_EQ(Theirs().currentCirclesNumber, 0);
        const LNS_C& theirs = Theirs().lineSegments[0];
        EXPECT_EQ(theirs.numberOfIntersectedPoints, 1);
        ExpectVector(theirs.contactPoint[0], e.point);
        ExpectVector(theirs.normal[0], -e.normal);
        EXPECT_NEAR(theirs.penetrationDistance, e.penetration, 1e-4f);
        EXPECT_EQ(theirs.userId, 5u);
        EXPECT_EQ(theirs.myCircleUserId[0], 21);
        EXPECT_EQ(Theirs().contactPosition, c.circle);
    }
}

// A moving body's circle onto a standing body's segment.
TEST_F(SegmentCirclePairTest, CircleOntoStandingSegment)
{
    struct Case
    {
        const char* name;
        const FrameSpec* segment;
        Vector2D segmentAt;
        Vector2D to; // the circle body moves from the origin
        float thickness;
        bool contact;
        Expected expected;
    };
    const Case cases[] = {
        // The circle's top reaches the segment halfway through sub-step 5 of 8; at the end of the
        // frame it stands 3.5 beyond.
        {"translation", &kFacingDown, Vector2D(0, 5.5f), Vector2D(0, 8), 0.0f, true,
         {Vector2D(0, 5.5f), Vector2D(0, -1), 3.5f, Vector2D(0, 4.5f)}},
        // Approaching the back side: the translation gives nothing and the end points do not move.
        {"back side", &kFacingUp, Vector2D(0, 5.5f), Vector2D(0, 8), 0.0f, false, {}},
        // Already through the segment by 0.5 at the start: rests within the thickness only.
        {"rest within", &kFacingDown, Vector2D(0, 0.5f), Vector2D(0, 1), 1.0f, true,
         {Vector2D(0, 1), Vector2D(0, -1), 1.5f, Vector2D(0, 0)}},
        {"rest beyond", &kFacingDown, Vector2D(0, 0.5f), Vector2D(0, 1), 0.25f, false, {}},
        {"passing beside", &kFacingDown, Vector2D(20, 5.5f), Vector2D(0, 8), 0.0f, false, {}},
    };
    const FrameSpec circle = Frame({}, {{Vector2D(), 1, 22}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, circle, Vector2D(), c.to, 1, &selfOwner, c.thickness);
        Make(partner, partnerActor, *c.segment, c.segmentAt, c.segmentAt, 2, &partnerOwner);
        self->CollideWithDynamicObject(partner.get(), 0);
        ASSERT_EQ(self->GetResultBuffers().dgeoCount, c.contact ? 1 : 0) << DescribeResults(*self);
        ASSERT_EQ(partner->GetResultBuffers().dgeoCount, c.contact ? 1 : 0);
        if (!c.contact)
            continue;
        const Expected& e = c.expected;
        const std::uint32_t segmentUser = c.segment->segments[0].userId;
        ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
        EXPECT_EQ(Mine().currentCirclesNumber, 0);
        const LNS_C& mine = Mine().lineSegments[0];
        EXPECT_EQ(mine.numberOfIntersectedPoints, 1);
        ExpectVector(mine.contactPoint[0], e.point);
        ExpectVector(mine.normal[0], e.normal);
        EXPECT_NEAR(mine.penetrationDistance, e.penetration, 1e-4f);
        EXPECT_EQ(mine.userId, segmentUser);
        EXPECT_EQ(mine.myCircleUserId[0], 22);
        ExpectVector(Mine().contactPosition, e.pose);
        ASSERT_EQ(Theirs().currentCirclesNumber, 1);
        EXPECT_EQ(Theirs().currentLineSegmentsNumber, 0);
        const CIR_C& theirs = Theirs().circles[0];
        EXPECT_EQ(theirs.numberOfIntersectedPoints, 1);
        ExpectVector(theirs.contactPoint[0], e.point);
        ExpectVector(theirs.normal[0], -e.normal);
        EXPECT_NEAR(theirs.penetrationDistance, e.penetration, 1e-4f);
        EXPECT_EQ(theirs.userId, 22u);
        EXPECT_EQ(theirs.myLineSegmentUserId[0], static_cast<std::int32_t>(segmentUser));
        EXPECT_EQ(Theirs().contactPosition, c.segmentAt);
    }
}

// Both bodies move; each pair is tested in both roles within the same sub-step times.
TEST_F(SegmentCirclePairTest, BothMoving)
{
    const FrameSpec circle = Frame({}, {{Vector2D(), 1, 21}});

    // The segment meets the sideways-moving circle halfway through sub-step 5 of 8. The circle's
    // half never passed a gate in that sub-step: it receives the mirror at the sub-step's end.
    Make(self, selfActor, kFacingUp, Vector2D(), Vector2D(0, 8), 1, &selfOwner);
    Make(partner, partnerActor, circle, Vector2D(0, 5.5f), Vector2D(1, 5.5f), 2, &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 0);
    ASSERT_EQ(self->GetResultBuffers().dgeoCount, 1);
    ASSERT_EQ(partner->GetResultBuffers().dgeoCount, 1);
    ASSERT_EQ(Mine().currentCirclesNumber, 1);
    ExpectVector(Mine().circles[0].contactPoint[0], Vector2D(0.5f, 4.5f));
    ExpectVector(Mine().circles[0].normal[0], Vector2D(0, -1));
    EXPECT_NEAR(Mine().circles[0].penetrationDistance, 3.5f, 1e-4f);
    ExpectVector(Mine().contactPosition, Vector2D(0, 4.5f));
    ASSERT_EQ(Theirs().currentLineSegmentsNumber, 1);
    ExpectVector(Theirs().lineSegments[0].normal[0], Vector2D(0, 1));
    EXPECT_EQ(Theirs().lineSegments[0].userId, 5u);
    EXPECT_EQ(Theirs().lineSegments[0].myCircleUserId[0], 21);
    ExpectVector(Theirs().contactPosition, Vector2D(0.625f, 5.5f));

    // The roles exchanged: the circle body is first; its circle falls onto the rising segment. The
    // second call (the segment body's) finds the segment reaching the circle halfway through
    // sub-step 4 of 4; the circle body gets the mirror at the end of that sub-step.
    Make(self, selfActor, circle, Vector2D(0, 6), Vector2D(0, 4), 1, &selfOwner);
    Make(partner, partnerActor, kFacingUp, Vector2D(), Vector2D(0, 4), 2, &partnerOwner);
    self->CollideWithDynamicObject(partner.get(), 0);
    ASSERT_EQ(self->GetResultBuffers().dgeoCount, 1) << DescribeResults(*self);
    ASSERT_EQ(partner->GetResultBuffers().dgeoCount, 1);
    ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
    ASSERT_EQ(Theirs().currentCirclesNumber, 1);
    EXPECT_EQ(Mine().lineSegments[0].userId, 5u);
    EXPECT_EQ(Mine().lineSegments[0].myCircleUserId[0], 21);
    EXPECT_EQ(Theirs().circles[0].userId, 21u);
    EXPECT_EQ(Theirs().circles[0].myLineSegmentUserId[0], 5);
    ExpectVector(Mine().lineSegments[0].normal[0], Vector2D(0, 1));
    ExpectVector(Theirs().circles[0].normal[0], Vector2D(0, -1));
    ExpectVector(Theirs().circles[0].contactPoint[0], Vector2D(0, 3.5f));
    ExpectVector(Theirs().contactPosition, Vector2D(0, 3.5f));
    ExpectVector(Mine().contactPosition, Vector2D(0, 4));
}

// Through the engine: a body's attack circle reaches another body's outward box.
TEST(SegmentCircleEngineTest, AttackCircleReachesABodySegment)
{
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    FrameSpec attacker;
    attacker.rectangle = BeckRect(10, -5, 20, -10);
    attacker.circles = {{Vector2D(15, 0), 3, 77}};
    FrameSpec box;
    box.rectangle = BeckRect(10, -5, 5, -10);
    box.segments = {{Vector2D(5, 10), Vector2D(5, -10), 1}, {Vector2D(5, -10), Vector2D(-5, -10), 2},
                    {Vector2D(-5, -10), Vector2D(-5, 10), 3}, {Vector2D(-5, 10), Vector2D(5, 10), 4}};
    OwnedActor attackerActor({{attacker}});
    OwnedActor boxActor({{box}});
    int attackerOwner = 0;
    int boxOwner = 0;
    BodyPointer first = MakeBody(attackerActor.Get(), {1, 0, {0}, 4.0f, true});
    BodyPointer second = MakeBody(boxActor.Get(), {1, 0, {0}, 4.0f, true});
    first->SetOwner(&attackerOwner);
    second->SetOwner(&boxOwner);
    DynamicObject* a = first.get();
    DynamicObject* b = second.get();
    const CollisionId attackerId = engine.AddObject(first.release(), 0, Vector2D(100, 100));
    const CollisionId boxId = engine.AddObject(second.release(), 0, Vector2D(130, 100));
    a->ResetMotion();
    b->ResetMotion();
    // The circle's right edge starts at 118, the box's left face stands at 125; 4 units a frame.
    bool met = false;
    for (int frame = 1; frame <= 4 && !met; ++frame)
    {
        engine.SetObjectPosition(attackerId, Vector2D(100.0f + 4.0f * static_cast<float>(frame), 100));
        engine.Update(1.0f / 60.0f);
        const CollisionResultBuffers& ra = a->GetResultBuffers();
        const CollisionResultBuffers& rb = b->GetResultBuffers();
        if (ra.dgeoCount == 0)
            continue;
        met = true;
        EXPECT_EQ(frame, 2);
        ASSERT_EQ(rb.dgeoCount, 1) << DescribeResults(*b);
        const DGEO_C& ofA = ra.dgeoResults[0];
        const DGEO_C& ofB = rb.dgeoResults[0];
        EXPECT_EQ(ofA.id & 0xFFFF, boxId & 0xFFFF);
        EXPECT_EQ(ofB.id & 0xFFFF, attackerId & 0xFFFF);
        EXPECT_EQ(ofA.partnerOwner, &boxOwner);
        EXPECT_EQ(ofB.partnerOwner, &attackerOwner);
        ASSERT_EQ(ofA.currentLineSegmentsNumber, 1) << DescribeResults(*a);
        ASSERT_EQ(ofB.currentCirclesNumber, 1) << DescribeResults(*b);
        EXPECT_EQ(ofA.lineSegments[0].userId, 3u);
        EXPECT_EQ(ofA.lineSegments[0].myCircleUserId[0], 77);
        EXPECT_EQ(ofB.circles[0].userId, 77u);
        EXPECT_EQ(ofB.circles[0].myLineSegmentUserId[0], 3);
        ExpectVector(ofA.lineSegments[0].contactPoint[0], Vector2D(125, 100), 1e-3f);
        ExpectVector(ofA.lineSegments[0].normal[0], Vector2D(-1, 0));
        ExpectVector(ofB.circles[0].normal[0], Vector2D(1, 0));
        // The edge at 122 at the frame's start reaches 125 three quarters into the frame.
        ExpectVector(ofA.contactPosition, Vector2D(107, 100), 1e-3f);
        EXPECT_EQ(ofB.contactPosition, Vector2D(130, 100));
    }
    EXPECT_TRUE(met);
    engine.Clear();
}

// Bodies turning in place, each with a circle on its pivot, beside each other: the circles' centres
// do not move, the segments sweep through them. Every record stays finite.
TEST(SegmentCircleEngineTest, TurningBodiesWithCirclesOnThePivotStayFinite)
{
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    FrameSpec body;
    body.rectangle = BeckRect(12, -12, 12, -12);
    body.segments = {{Vector2D(5, 10), Vector2D(5, -10), 1}, {Vector2D(5, -10), Vector2D(-5, -10), 2},
                     {Vector2D(-5, -10), Vector2D(-5, 10), 3}, {Vector2D(-5, 10), Vector2D(5, 10), 4}};
    body.circles = {{Vector2D(), 4, 8}};
    OwnedActor actor({{body}});
    BodyPointer first = MakeBody(actor.Get(), {1, 0, {0}, 4.0f, true});
    BodyPointer second = MakeBody(actor.Get(), {1, 0, {0}, 4.0f, true});
    DynamicObject* a = first.get();
    DynamicObject* b = second.get();
    const CollisionId firstId = engine.AddObject(first.release(), 0, Vector2D(100, 100));
    const CollisionId secondId = engine.AddObject(second.release(), 0, Vector2D(112, 100));
    a->ResetMotion();
    b->ResetMotion();
    const auto finite = [](const ShapeContactRecord& entry) {
        for (int k = 0; k < entry.numberOfIntersectedPoints && k < ShapeContactRecord::kMaximumPoints; ++k)
            if (!std::isfinite(entry.contactPoint[k].x) || !std::isfinite(entry.contactPoint[k].y) ||
                !std::isfinite(entry.normal[k].x) || !std::isfinite(entry.normal[k].y))
                return false;
        return std::isfinite(entry.penetrationDistance);
    };
    int records = 0;
    for (int frame = 1; frame <= 6; ++frame)
    {
        engine.SetObjectOrientation(firstId, 15.0f * static_cast<float>(frame));
        engine.SetObjectOrientation(secondId, -20.0f * static_cast<float>(frame));
        engine.Update(1.0f / 60.0f);
        for (const DynamicObject* o : {a, b})
        {
            const CollisionResultBuffers& results = o->GetResultBuffers();
            records += results.dgeoCount;
            for (std::int32_t r = 0; r < results.dgeoCount; ++r)
            {
                const DGEO_C& record = results.dgeoResults[static_cast<std::size_t>(r)];
                EXPECT_TRUE(std::isfinite(record.contactPosition.x) && std::isfinite(record.contactPosition.y) &&
                            std::isfinite(record.contactOrientation))
                    << DescribeResults(*o);
                for (std::int32_t k = 0; k < record.currentLineSegmentsNumber; ++k)
                    EXPECT_TRUE(finite(record.lineSegments[static_cast<std::size_t>(k)])) << DescribeResults(*o);
                for (std::int32_t k = 0; k < record.currentCirclesNumber; ++k)
                    EXPECT_TRUE(finite(record.circles[static_cast<std::size_t>(k)])) << DescribeResults(*o);
            }
        }
    }
    // The turning boxes reach into each other's circles.
    EXPECT_GT(records, 0);
    engine.Clear();
}

} // namespace
