#include "collision/Collision_ContactRecording.h"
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

constexpr std::uint32_t kOwnSegment = 41;
constexpr std::uint32_t kOwnCircle = 42;
constexpr std::uint32_t kStaticUser = 77;

// Points found by ray tests carry the rounding of the ray parameter.
void ExpectVector(const Vector2D& actual, const Vector2D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

void ExpectFiniteRecord(const ShapeContactRecord& record)
{
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_TRUE(std::isfinite(record.contactPoint[k].x) && std::isfinite(record.contactPoint[k].y));
        EXPECT_TRUE(std::isfinite(record.normal[k].x) && std::isfinite(record.normal[k].y));
    }
    EXPECT_TRUE(std::isfinite(record.penetrationDistance));
    EXPECT_TRUE(std::isfinite(record.contactPosition.x) && std::isfinite(record.contactPosition.y));
}

// A body moved from `from` to `to` and prepared, with one frame of the given shapes; statics are
// made with fresh instance ids, so the first static of a kind has id 1.
class StaticContactTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StaticCollisionCircle::ResetIdCounter();
        StaticCollisionLineSegment::ResetIdCounter();
    }
    void TearDown() override
    {
        StaticCollisionCircle::ResetIdCounter();
        StaticCollisionLineSegment::ResetIdCounter();
    }

    DynamicObject& Body(FrameSpec frame, Vector2D from, Vector2D to, float thickness = 0.0f)
    {
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        body = MakeBody(actor->Get(), {1, 0, {0}, thickness});
        body->SetOldPositionValue(from);
        body->SetPositionValue(to);
        body->PrepareUpdate();
        return *body;
    }
    StaticCollisionLineSegment& Ground(Vector2D s0, Vector2D s1)
    {
        segment = std::make_unique<StaticCollisionLineSegment>();
        segment->SetLineSegmentValue(new Math::LineSegment2D(s0, s1));
        segment->SetUserIdValue(kStaticUser);
        segment->SetZCollisionValue(3);
        segment->SetOwner(&staticOwner);
        return *segment;
    }
    StaticCollisionCircle& Round(Vector2D centre, float radius)
    {
        circle = std::make_unique<StaticCollisionCircle>();
        circle->SetCircleValue(new Math::Circle2D(centre, radius));
        circle->SetUserIdValue(kStaticUser);
        circle->SetZCollisionValue(3);
        circle->SetOwner(&staticOwner);
        return *circle;
    }
    const LNS_C& Segments() const { return body->GetResultBuffers().lnsResults[0]; }
    const CIR_C& Circles() const { return body->GetResultBuffers().cirResults[0]; }
    int SegmentCount() const { return body->GetResultBuffers().lnsCount; }
    int CircleCount() const { return body->GetResultBuffers().cirCount; }

    // The bottom edge of a 10-wide body, 10 below its position; its outward normal points down.
    static FrameSpec Foot()
    {
        FrameSpec frame;
        frame.rectangle = BeckRect(10, -5, 5, -10);
        frame.segments = {{Vector2D(5, -10), Vector2D(-5, -10), kOwnSegment}};
        return frame;
    }

    int staticOwner = 0;
    std::unique_ptr<OwnedActor> actor;
    BodyPointer body;
    std::unique_ptr<StaticCollisionLineSegment> segment;
    std::unique_ptr<StaticCollisionCircle> circle;
};

TEST_F(StaticContactTest, LandingWithBothEndsTogether)
{
    // 16 units down in 16 sub-steps; the foot reaches the ground at the end of sub-step 12.
    DynamicObject& b = Body(Foot(), Vector2D(0, 22), Vector2D(0, 6));
    ASSERT_EQ(b.GetStepCount(), 16);
    b.CollideSweptWithStaticLineSegment(&Ground(Vector2D(-100, 0), Vector2D(100, 0)), 2);
    ASSERT_EQ(SegmentCount(), 1);
    const LNS_C& r = Segments();
    EXPECT_EQ(r.numberOfIntersectedPoints, 2);
    ExpectVector(r.contactPoint[0], Vector2D(5, 0));
    ExpectVector(r.contactPoint[1], Vector2D(-5, 0));
    ExpectVector(r.normal[0], Vector2D(0, 1));
    ExpectVector(r.normal[1], Vector2D(0, 1));
    EXPECT_EQ(r.penetrationDistance, 4.0f);
    EXPECT_EQ(r.myLineSegmentUserId[0], static_cast<std::int32_t>(kOwnSegment));
    EXPECT_EQ(r.myLineSegmentUserId[1], static_cast<std::int32_t>(kOwnSegment));
    EXPECT_EQ(r.myCircleUserId[0], kNoUserId);
    EXPECT_EQ(r.id, static_cast<std::int32_t>(EncodeCollisionId(3536, 2, 3)));
    EXPECT_EQ(r.userId, kStaticUser);
    EXPECT_EQ(r.partnerOwner, &staticOwner);
    ExpectVector(r.contactPosition, Vector2D(0, 10));
    EXPECT_EQ(r.contactOrientation, 0.0f);
    // The loop ended with sub-step 12: later sub-steps were not examined.
    ExpectVector(b.positionAtTime, Vector2D(0, 10));
}

TEST_F(StaticContactTest, OneSided)
{
    struct Case
    {
        const char* name;
        Vector2D s0;
        Vector2D s1;
        Vector2D from;
        Vector2D to;
    };
    const Case cases[] = {
        {"static drawn the other way", Vector2D(100, 0), Vector2D(-100, 0), Vector2D(0, 22), Vector2D(0, 6)},
        {"moving away", Vector2D(-100, 0), Vector2D(100, 0), Vector2D(0, 6), Vector2D(0, 22)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynamicObject& b = Body(Foot(), c.from, c.to);
        b.CollideSweptWithStaticLineSegment(&Ground(c.s0, c.s1), 0);
        EXPECT_EQ(SegmentCount(), 0);
        EXPECT_EQ(Segments().numberOfIntersectedPoints, 0);
    }
}

TEST_F(StaticContactTest, ProximityWithinTheThickness)
{
    // The foot lies `depth` below the ground and moves `travel` along it; the deep rows move less
    // than their depth, so only the thickness brings them into reach.
    struct Case
    {
        float thickness;
        int points;
        float depth;
        float travel;
    };
    for (const Case c : {Case{1.0f, 2, 0.5f, 16.0f}, Case{0.5f, 2, 0.5f, 16.0f}, Case{0.25f, 0, 0.5f, 16.0f},
                         Case{0.0f, 0, 0.5f, 16.0f}, Case{4.0f, 2, 3.0f, 0.5f}, Case{2.0f, 0, 3.0f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message() << "thickness " << c.thickness << " depth " << c.depth);
        DynamicObject& b = Body(Foot(), Vector2D(0, 10.0f - c.depth), Vector2D(c.travel, 10.0f - c.depth), c.thickness);
        b.CollideSweptWithStaticLineSegment(&Ground(Vector2D(-100, 0), Vector2D(100, 0)), 0);
        ASSERT_EQ(SegmentCount(), c.points ? 1 : 0);
        if (!c.points)
            continue;
        const LNS_C& r = Segments();
        EXPECT_EQ(r.numberOfIntersectedPoints, 2);
        ExpectVector(r.contactPoint[0], Vector2D(5, 0));
        ExpectVector(r.contactPoint[1], Vector2D(-5, 0));
        ExpectVector(r.normal[1], Vector2D(0, 1));
        EXPECT_EQ(r.penetrationDistance, c.depth);
        // Time 0 of sub-step 1: the pose at the start of the frame.
        ExpectVector(r.contactPosition, Vector2D(0, 10.0f - c.depth));
    }
}

TEST_F(StaticContactTest, SlidingAlongTheGround)
{
    DynamicObject& b = Body(Foot(), Vector2D(0, 10), Vector2D(16, 10));
    b.CollideSweptWithStaticLineSegment(&Ground(Vector2D(-100, 0), Vector2D(100, 0)), 0);
    ASSERT_EQ(SegmentCount(), 1);
    const LNS_C& r = Segments();
    EXPECT_EQ(r.numberOfIntersectedPoints, 2);
    ExpectVector(r.contactPoint[0], Vector2D(6, 0));
    ExpectVector(r.contactPoint[1], Vector2D(-4, 0));
    ExpectVector(r.normal[0], Vector2D(0, 1));
    EXPECT_EQ(r.penetrationDistance, 0.0f);
    // Sliding contacts take time 1 of the first sub-step.
    ExpectVector(r.contactPosition, Vector2D(1, 10));
}

TEST_F(StaticContactTest, AStaticEndPointCrossesTheMovingFace)
{
    // The front face of a body moving right meets the lower end of a 45-degree slope.
    FrameSpec frame;
    frame.rectangle = BeckRect(5, -5, 5, -5);
    frame.segments = {{Vector2D(5, 5), Vector2D(5, -5), kOwnSegment}};
    DynamicObject& b = Body(frame, Vector2D(0, 0), Vector2D(16, 0));
    b.CollideSweptWithStaticLineSegment(&Ground(Vector2D(20, 0), Vector2D(60, 40)), 0);
    ASSERT_EQ(SegmentCount(), 1);
    const LNS_C& r = Segments();
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    ExpectVector(r.contactPoint[0], Vector2D(20, 0));
    ExpectVector(r.normal[0], Vector2D(-1, 0));
    EXPECT_NEAR(r.penetrationDistance, 1.0f, 1e-5f);
    ExpectVector(r.contactPosition, Vector2D(15, 0), 1e-5f);
}

TEST_F(StaticContactTest, RecordingRules)
{
    LNS_C record;
    Detail::ContactRecorder recorder(record, 2.0f);
    const Vector2D n(0, 1);
    // Equal times accumulate up to four points; a fifth overwrites the fourth.
    for (int i = 0; i < 5; ++i)
        recorder.Add(0.5f, Vector2D(static_cast<float>(i), 0), n, 1.0f, Detail::OwnShape::LineSegment, i);
    EXPECT_EQ(record.numberOfIntersectedPoints, 4);
    EXPECT_EQ(record.contactPoint[3].x, 4.0f);
    EXPECT_EQ(record.myLineSegmentUserId[3], 4);
    // A later contact is not written but still counts as a hit.
    recorder.Add(0.75f, Vector2D(9, 9), n, 1.0f, Detail::OwnShape::LineSegment, 9);
    EXPECT_EQ(record.numberOfIntersectedPoints, 4);
    // A sliding contact is appended after an earlier one and keeps the earlier time.
    recorder.Slide(Vector2D(7, 0), n, 0.0f, Detail::OwnShape::Circle, 7);
    EXPECT_EQ(record.numberOfIntersectedPoints, 4);
    EXPECT_EQ(record.contactPoint[3].x, 7.0f);
    EXPECT_EQ(record.myCircleUserId[3], 7);
    EXPECT_EQ(recorder.Time(), 0.5f);
    // A strictly earlier contact replaces all points; negative depths are stored as 0.
    recorder.Add(0.25f, Vector2D(3, 3), n, -2.0f, Detail::OwnShape::LineSegment, 3);
    EXPECT_EQ(record.numberOfIntersectedPoints, 1);
    EXPECT_EQ(record.contactPoint[0], Vector2D(3, 3));
    EXPECT_EQ(record.penetrationDistance, 0.0f);
    // Proximity lowers the limit; non-finite values never reach the record.
    EXPECT_TRUE(recorder.AcceptProximity(1.5f, false));
    EXPECT_FALSE(recorder.AcceptProximity(1.6f, false));
    EXPECT_TRUE(recorder.AcceptProximity(1.5f, false));
    EXPECT_FALSE(recorder.AcceptProximity(1.5f, true));
    recorder.Add(std::nanf(""), Vector2D(), n, 0.0f, Detail::OwnShape::LineSegment, 0);
    recorder.Add(0.0f, Vector2D(INFINITY, 0), n, 0.0f, Detail::OwnShape::LineSegment, 0);
    EXPECT_EQ(record.numberOfIntersectedPoints, 1);
}

TEST_F(StaticContactTest, SegmentRestTest)
{
    FrameSpec frame = Foot();
    frame.circles = {{Vector2D(20, -10), 2, kOwnCircle}, {Vector2D(40, -8), 2, kOwnCircle + 1}};
    DynamicObject& b = Body(frame, Vector2D(0, 10), Vector2D(0, 10));
    // The foot lies on the static's line; one circle cuts it, one touches it.
    b.CollideWithStaticLineSegment(&Ground(Vector2D(-2, 0), Vector2D(100, 0)), 1);
    ASSERT_EQ(SegmentCount(), 1);
    const LNS_C& r = Segments();
    EXPECT_EQ(r.numberOfIntersectedPoints, 4);
    ExpectVector(r.contactPoint[0], Vector2D(5, 0));
    ExpectVector(r.contactPoint[1], Vector2D(-2, 0));
    ExpectVector(r.contactPoint[2], Vector2D(18, 0));
    ExpectVector(r.contactPoint[3], Vector2D(40, 0));
    for (int k = 0; k < 4; ++k)
        ExpectVector(r.normal[k], Vector2D(0, 1));
    EXPECT_EQ(r.myLineSegmentUserId[1], static_cast<std::int32_t>(kOwnSegment));
    EXPECT_EQ(r.myCircleUserId[3], static_cast<std::int32_t>(kOwnCircle + 1));
    EXPECT_EQ(r.penetrationDistance, 0.0f);
    EXPECT_EQ(r.contactPosition, Vector2D(0, 10));
    EXPECT_EQ(r.id, static_cast<std::int32_t>(EncodeCollisionId(3536, 1, 3)));
}

// A circle standing at rest on a floor is tangent to it only up to rounding, and the exact
// circle-and-segment test, whose terms grow with the square of the coordinates, answers either
// way from one place to the next: the at-rest test finds it touching wherever it stands, on the
// levels' floors, long and short, flat and sloping, and beside a static circle. A circle a tenth
// of a unit clear touches nothing.
TEST_F(StaticContactTest, ACircleRestingOnAFloorOrBesideACircleTouchesItWhereverItStands)
{
    constexpr float kRadius = 20.0f;
    FrameSpec frame;
    frame.rectangle = BeckRect(-30, -20, 20, -70);
    frame.circles = {{Vector2D(0, -50), kRadius, kOwnCircle}};
    struct Floor
    {
        Vector2D s0;
        Vector2D s1;
    };
    const Floor floors[] = {{{2, 108}, {175, 108}}, {{2995, 1905}, {3143, 1905}}, {{5, 254}, {3190, 254}},
                            {{760, 108}, {800, 114}}, {{330, 1303}, {560, 1303}}};
    constexpr int kPlaces = 200;
    for (const Floor& floor : floors)
    {
        const Vector2D along = floor.s1.Subtract(floor.s0);
        Vector2D n(-along.y, along.x);
        n.Normalize();
        int missed = 0;
        int clear = 0;
        for (int i = 0; i < kPlaces; ++i)
        {
            const Vector2D foot = floor.s0.Add(along * ((static_cast<float>(i) + 0.5f) / kPlaces));
            for (const float gap : {0.0f, 0.1f})
            {
                const Vector2D at = foot.Add(n * (kRadius + gap)).Add(Vector2D(0, 50));
                DynamicObject& b = Body(frame, at, at);
                b.CollideWithStaticLineSegment(&Ground(floor.s0, floor.s1), 1);
                if (gap == 0.0f && SegmentCount() != 1)
                    ++missed;
                if (gap != 0.0f && SegmentCount() != 0)
                    ++clear;
                // The exact test may still find two points a little apart around the foot.
                if (gap == 0.0f && SegmentCount() == 1)
                {
                    EXPECT_GE(Segments().numberOfIntersectedPoints, 1) << foot.x;
                    ExpectVector(Segments().contactPoint[0], foot, 2.0f);
                    ExpectVector(Segments().normal[0], n);
                }
            }
        }
        EXPECT_EQ(missed, 0) << "floor from x " << floor.s0.x << ": touching, missed at " << missed << " of "
                             << kPlaces << " places";
        EXPECT_EQ(clear, 0) << "floor from x " << floor.s0.x << ": clear, touched at " << clear << " places";
    }
    // Beside a static circle, at places around it.
    int missed = 0;
    for (int i = 0; i < kPlaces; ++i)
    {
        const float angle = 6.2831853f * static_cast<float>(i) / kPlaces;
        const Vector2D centre(2430.0f, 1650.0f);
        const Vector2D own = centre.Add(Vector2D(std::cos(angle), std::sin(angle)) * (kRadius + 16.0f));
        DynamicObject& b = Body(frame, own.Add(Vector2D(0, 50)), own.Add(Vector2D(0, 50)));
        b.CollideWithStaticCircle(&Round(centre, 16.0f), 1);
        missed += CircleCount() == 1 ? 0 : 1;
    }
    EXPECT_EQ(missed, 0) << "beside a static circle: missed at " << missed << " of " << kPlaces << " places";
}

TEST_F(StaticContactTest, SegmentEndEntersAStaticCircle)
{
    // The foot moves right; its leading end (5, -10) enters a circle of radius 2 at (12, -10).
    DynamicObject& b = Body(Foot(), Vector2D(0, 0), Vector2D(16, 0));
    b.CollideSweptWithStaticCircle(&Round(Vector2D(12, -10), 2), 4);
    ASSERT_EQ(CircleCount(), 1);
    const CIR_C& r = Circles();
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    ExpectVector(r.contactPoint[0], Vector2D(10, -10), 1e-5f);
    ExpectVector(r.normal[0], Vector2D(-1, 0), 1e-5f);
    EXPECT_EQ(r.myLineSegmentUserId[0], static_cast<std::int32_t>(kOwnSegment));
    EXPECT_EQ(r.id, static_cast<std::int32_t>(EncodeCollisionId(536, 4, 3)));
    EXPECT_EQ(r.userId, kStaticUser);
    EXPECT_EQ(r.partnerOwner, &staticOwner);
    ExpectVector(r.contactPosition, Vector2D(5, 0), 1e-5f);
    // The end carried to the frame's end lies 11 units past the entry point.
    EXPECT_NEAR(r.penetrationDistance, 11.0f, 1e-4f);
}

TEST_F(StaticContactTest, CircleSweepsIntoAStaticCircle)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(3, -3, 3, -3);
    frame.circles = {{Vector2D(0, 0), 3, kOwnCircle}};
    DynamicObject& b = Body(frame, Vector2D(0, 0), Vector2D(16, 0));
    b.CollideSweptWithStaticCircle(&Round(Vector2D(12, 0), 1), 0);
    ASSERT_EQ(CircleCount(), 1);
    const CIR_C& r = Circles();
    EXPECT_EQ(r.numberOfIntersectedPoints, 1);
    ExpectVector(r.contactPoint[0], Vector2D(11, 0), 1e-5f);
    ExpectVector(r.normal[0], Vector2D(-1, 0), 1e-5f);
    EXPECT_EQ(r.myCircleUserId[0], static_cast<std::int32_t>(kOwnCircle));
    ExpectVector(r.contactPosition, Vector2D(8, 0), 1e-5f);
    // The circle at the frame's end reaches 8 units past the static's near side.
    EXPECT_NEAR(r.penetrationDistance, 8.0f, 1e-4f);
}

TEST_F(StaticContactTest, OverlapAtTheStartCountsWithinTheThickness)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(3, -3, 3, -3);
    frame.circles = {{Vector2D(0, 0), 3, kOwnCircle}};
    for (const float thickness : {1.0f, 0.25f})
    {
        SCOPED_TRACE(thickness);
        // Centres 3.5 apart, radii 3 and 1: 0.5 deep at the start, moving closer.
        DynamicObject& b = Body(frame, Vector2D(0, 0), Vector2D(1, 0), thickness);
        b.CollideSweptWithStaticCircle(&Round(Vector2D(3.5f, 0), 1), 0);
        ASSERT_EQ(CircleCount(), thickness > 0.5f ? 1 : 0);
        if (thickness > 0.5f)
        {
            ExpectVector(Circles().contactPoint[0], Vector2D(2.5f, 0), 1e-5f);
            ExpectVector(Circles().contactPosition, Vector2D(0, 0));
        }
    }
}

TEST_F(StaticContactTest, LargeCircleSunkIntoTheGroundCountsWithinTheThickness)
{
    // A circle of radius 10 whose centre stays 8 above the ground: its lowest point 2 below it,
    // moving far less than its radius along the ground.
    FrameSpec frame;
    frame.rectangle = BeckRect(10, -10, 10, -10);
    frame.circles = {{Vector2D(0, 0), 10, kOwnCircle}};
    for (const float thickness : {4.0f, 1.0f})
    {
        SCOPED_TRACE(thickness);
        DynamicObject& b = Body(frame, Vector2D(0, 8), Vector2D(0.5f, 8), thickness);
        b.CollideSweptWithStaticLineSegment(&Ground(Vector2D(-100, 0), Vector2D(100, 0)), 0);
        ASSERT_EQ(SegmentCount(), thickness > 2.0f ? 1 : 0);
        if (thickness > 2.0f)
        {
            EXPECT_EQ(Segments().myCircleUserId[0], static_cast<std::int32_t>(kOwnCircle));
            ExpectVector(Segments().contactPoint[0], Vector2D(0, -2));
            ExpectVector(Segments().normal[0], Vector2D(0, 1));
        }
    }
}

TEST_F(StaticContactTest, CircleRestTestTakesTheNormalFromTheWorldCircle)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(3, -3, 3, -3);
    frame.circles = {{Vector2D(0, 0), 3, kOwnCircle}};
    frame.segments = {{Vector2D(-10, 2000), Vector2D(10, 2000), kOwnSegment}};
    // A body far from the origin: its circle crosses a static circle to its right.
    DynamicObject& b = Body(frame, Vector2D(1000, 0), Vector2D(1000, 0));
    b.CollideWithStaticCircle(&Round(Vector2D(1004, 0), 2), 0);
    ASSERT_EQ(CircleCount(), 1);
    const CIR_C& r = Circles();
    EXPECT_EQ(r.numberOfIntersectedPoints, 2);
    ExpectVector(r.normal[0], Vector2D(-1, 0));
    ExpectVector(r.normal[1], Vector2D(-1, 0));
    EXPECT_NEAR(r.contactPoint[0].x, 1002.625f, 1e-3f);
    EXPECT_EQ(r.contactPosition, Vector2D(1000, 0));
    EXPECT_EQ(r.penetrationDistance, 0.0f);

    // Touching circles give one point, a circle inside the other none.
    Body(frame, Vector2D(1000, 0), Vector2D(1000, 0)).CollideWithStaticCircle(&Round(Vector2D(1005, 0), 2), 0);
    EXPECT_EQ(Circles().numberOfIntersectedPoints, 1);
    Body(frame, Vector2D(1000, 0), Vector2D(1000, 0)).CollideWithStaticCircle(&Round(Vector2D(1000, 0), 1), 0);
    EXPECT_EQ(CircleCount(), 0);
}

TEST_F(StaticContactTest, DegenerateInputsLeaveNoNaN)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(3, -3, 3, -3);
    frame.segments = {{Vector2D(1, 0), Vector2D(1, 0), kOwnSegment}, {Vector2D(0, -3), Vector2D(0, -3), kOwnSegment}};
    frame.circles = {{Vector2D(0, 0), 0, kOwnCircle}};
    struct Case
    {
        const char* name;
        Vector2D from;
        Vector2D to;
        float turn;
    };
    const Case cases[] = {
        {"still", Vector2D(0, 3), Vector2D(0, 3), 0},
        {"turning in place", Vector2D(0, 3), Vector2D(0, 3), 30},
        {"on the static's line", Vector2D(0, 0), Vector2D(4, 0), 0},
        {"moving", Vector2D(0, 5), Vector2D(0, -5), 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        body = MakeBody(actor->Get(), {1, 0, {0}, 2.0f});
        body->SetOldPositionValue(c.from);
        body->SetPositionValue(c.to);
        body->SetOrientationValue(c.turn);
        body->PrepareUpdate();
        body->CollideSweptWithStaticLineSegment(&Ground(Vector2D(-10, 0), Vector2D(10, 0)), 0);
        body->CollideSweptWithStaticLineSegment(&Ground(Vector2D(3, 0), Vector2D(3, 0)), 0);
        body->CollideSweptWithStaticCircle(&Round(Vector2D(0, 0), 2), 0);
        body->CollideWithStaticLineSegment(&Ground(Vector2D(3, 0), Vector2D(3, 0)), 0);
        body->CollideWithStaticCircle(&Round(Vector2D(0, 3), 0), 0);
        const CollisionResultBuffers& results = body->GetResultBuffers();
        for (int i = 0; i < results.lnsCount; ++i)
            ExpectFiniteRecord(results.lnsResults[static_cast<std::size_t>(i)]);
        for (int i = 0; i < results.cirCount; ++i)
            ExpectFiniteRecord(results.cirResults[static_cast<std::size_t>(i)]);
    }
}

// A game-like body walks along a chain of ground segments into a wall through the engine.
TEST(StaticContactEngineTest, WalkingAlongGroundIntoAWall)
{
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    engine.SetLayerGrid(0, Vector2D(-100, -100), 600, 300, 100);
    const auto addSegment = [&](Vector2D a, Vector2D b, std::uint32_t user) {
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(a, b));
        segment->SetUserIdValue(user);
        return engine.AddObject(segment, 0, Vector2D());
    };
    addSegment(Vector2D(-50, 0), Vector2D(50, 0), 1);
    addSegment(Vector2D(50, 0), Vector2D(150, 0), 2);
    addSegment(Vector2D(150, 0), Vector2D(250, 0), 3);
    // A wall facing left at x = 200.
    addSegment(Vector2D(200, 0), Vector2D(200, 100), 4);

    FrameSpec frame;
    frame.rectangle = BeckRect(20, -10, 10, -20);
    // The front face stops short of the foot, as an actor's faces do.
    frame.segments = {{Vector2D(10, -20), Vector2D(-10, -20), 10}, {Vector2D(10, 20), Vector2D(10, -15), 11}};
    OwnedActor actor({{frame}});
    BodyPointer owned = MakeBody(actor.Get(), {1, 0, {0}, 4.0f, true});
    DynamicObject* body = owned.get();
    const CollisionId id = engine.AddObject(owned.release(), 0, Vector2D(0, 20));
    body->ResetMotion();

    int groundFrames = 0;
    bool hitWall = false;
    float x = 0;
    for (int frameIndex = 0; frameIndex < 60 && !hitWall; ++frameIndex)
    {
        x += 4;
        engine.SetObjectPosition(id, Vector2D(x, 20));
        engine.Update(1.0f / 60.0f);
        const CollisionResultBuffers& results = *engine.GetResultBuffers(id);
        bool ground = false;
        for (int i = 0; i < results.lnsCount; ++i)
        {
            const LNS_C& record = results.lnsResults[static_cast<std::size_t>(i)];
            ExpectFiniteRecord(record);
            for (int k = 0; k < record.numberOfIntersectedPoints; ++k)
            {
                // Never from behind: the ground pushes up, the wall pushes left.
                if (record.userId == 4)
                {
                    EXPECT_EQ(record.normal[k], Vector2D(-1, 0));
                    hitWall = true;
                }
                else
                {
                    EXPECT_EQ(record.normal[k], Vector2D(0, 1));
                    ground = true;
                }
            }
        }
        groundFrames += ground ? 1 : 0;
        EXPECT_TRUE(ground || hitWall) << "frame " << frameIndex << " at x " << x << "\n" << DescribeResults(*body);
    }
    EXPECT_TRUE(hitWall);
    EXPECT_GT(groundFrames, 30);

    // Resting on the ground, it keeps its rest-test records frame after frame.
    for (int frameIndex = 0; frameIndex < 3; ++frameIndex)
    {
        engine.Update(1.0f / 60.0f);
        EXPECT_FALSE(body->HasMoved());
        EXPECT_GE(engine.GetResultBuffers(id)->lnsCount, 1);
        EXPECT_EQ(engine.GetResultBuffers(id)->lnsResults[0].contactPosition, body->GetOldPositionValue());
    }
    engine.Clear();
}

// Bodies beyond the layer's grid are sorted into its border cells, and so is the ground they
// stand on out there, however far beside the grid it lies.
TEST(StaticContactEngineTest, BodiesLandOnGroundBesideTheGrid)
{
    struct Case
    {
        const char* where;
        Vector2D from; // the ground, left to right so that it faces up
        Vector2D to;
    };
    // The grid covers (0, 0) to (700, 500): 7 columns and 5 rows of 100.
    const Case cases[] = {
        {"left", Vector2D(-400, 100), Vector2D(-200, 100)},
        {"right", Vector2D(900, 100), Vector2D(1100, 100)},
        {"below", Vector2D(250, -300), Vector2D(450, -300)},
        {"above", Vector2D(250, 800), Vector2D(450, 800)},
        {"beyond a corner", Vector2D(-400, 900), Vector2D(-200, 900)},
        {"sloping beside it", Vector2D(-400, 50), Vector2D(-200, 450)},
    };
    FrameSpec foot;
    foot.rectangle = BeckRect(10, -5, 5, -10);
    foot.segments = {{Vector2D(5, -10), Vector2D(-5, -10), 10}};
    OwnedActor actor({{foot}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        CollisionEngine engine;
        engine.Clear();
        engine.AddLayer();
        engine.SetLayerGrid(0, Vector2D(0, 0), 600, 400, 100);
        auto* segment = new StaticCollisionLineSegment();
        segment->SetLineSegmentValue(new Math::LineSegment2D(c.from, c.to));
        segment->SetUserIdValue(7);
        engine.AddObject(segment, 0, Vector2D());

        // The foot, 10 below the body, falls from 12 above the ground's middle to 4 below it.
        const Vector2D middle((c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2);
        BodyPointer owned = MakeBody(actor.Get(), {1, 0, {0}, 0.0f});
        DynamicObject* body = owned.get();
        const CollisionId id = engine.AddObject(owned.release(), 0, Vector2D(middle.x, middle.y + 22));
        body->ResetMotion();
        engine.SetObjectPosition(id, Vector2D(middle.x, middle.y + 6));
        engine.Update(1.0f / 60.0f);

        const CollisionResultBuffers& results = *engine.GetResultBuffers(id);
        ASSERT_EQ(results.lnsCount, 1) << DescribeResults(*body);
        EXPECT_EQ(results.lnsResults[0].userId, 7u);
        EXPECT_GE(results.lnsResults[0].numberOfIntersectedPoints, 1);
        engine.Clear();
    }
}

} // namespace
