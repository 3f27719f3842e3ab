/*
 * Checks how a collision body turns an old and a new pose into per-frame motion: the number of
 * interpolation steps and each step's share, the flipped definitions it copies from its frame, the
 * placed shapes and bounding rectangles, its candidate list, and point transforms at a fraction of
 * the motion. Several tests build an actor from FrameSpec data, make a body, set old and new
 * position and orientation, and call PrepareUpdate before reading anything back.
 * maximumInterpolationSteps is a global shared by every body, so the fixture puts it back after
 * each test.
 */
#include "collision/Collision_DynamicObject.h"
#include "collision/testing/Collision_TestBodies.h"
#include "math/Math_Scalar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// StepCountRule sets the global step cap per row; restoring it here means every later test starts
// from a cap of 20.
class MotionTest : public testing::Test
{
protected:
    void TearDown() override { maximumInterpolationSteps = 20; }
};

void ExpectNear(const Vector2D& actual, const Vector2D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// One frame: rectangle (4, -2, 2, -4), a segment (1, 0)-(3, 0), a circle at (2, 1), a hot spot (0, 2).
FrameSpec BasicFrame()
{
    FrameSpec spec;
    spec.rectangle = BeckRect(4, -2, 2, -4);
    spec.segments = {{Vector2D(1, 0), Vector2D(3, 0), 5}};
    spec.circles = {{Vector2D(2, 1), 0.5f, 6}};
    spec.hotSpots = {Vector2D(0, 2)};
    return spec;
}

// The rows show the step count: at least 1 even when nothing moves, the distance rounded to
// nearest (3.4 gives 3, 3.5 gives 4), raised by a turn (2 units with a -7.6 degree turn give 8, a
// 0.25 degree turn alone gives 1), and cut at maximumInterpolationSteps (100 units give 20, or 2
// with the cap at 2); a huge displacement hits the cap and a NaN one gives 1.
TEST_F(MotionTest, StepCountRule)
{
    OwnedActor actor({{BasicFrame()}});
    struct Case
    {
        const char* name;
        Vector2D displacement;
        float angleChange;
        int cap;
        bool moved;
        int steps;
    };
    const Case cases[] = {
        {"still", Vector2D(0, 0), 0, 20, false, 1},
        {"3 units", Vector2D(3, 0), 0, 20, true, 3},
        {"3.4 units", Vector2D(0, 3.4f), 0, 20, true, 3},
        {"3.5 units", Vector2D(0, 3.5f), 0, 20, true, 4},
        {"turn -7.6 and 2 units", Vector2D(2, 0), -7.6f, 20, true, 8},
        {"turn only", Vector2D(0, 0), 0.25f, 20, true, 1},
        {"capped", Vector2D(100, 0), 0, 20, true, 20},
        {"capped at 2", Vector2D(100, 0), 0, 2, true, 2},
        {"huge", Vector2D(3e38f, 3e38f), 0, 20, true, 20},
        {"NaN", Vector2D(std::numeric_limits<float>::quiet_NaN(), 0), 0, 20, true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        maximumInterpolationSteps = c.cap;
        BodyPointer body = MakeBody(actor.Get(), {});
        // Old pose (10, 10) at 45 degrees, new pose shifted by the row's values, so the
        // displacement read back matches only up to the rounding of adding to 10, hence 1e-3.
        body->SetOldPositionValue(Vector2D(10, 10));
        body->SetPositionValue(Vector2D(10, 10).Add(c.displacement));
        body->SetOldOrientationValue(45);
        body->SetOrientationValue(45 + c.angleChange);
        body->PrepareUpdate();
        EXPECT_EQ(body->HasMoved(), c.moved);
        EXPECT_EQ(body->GetStepCount(), c.steps);
        if (!std::isnan(c.displacement.x))
        {
            ExpectNear(body->GetDisplacement(), c.displacement, 1e-3f);
            // The per-step values are compared exactly against a multiply by 1/steps, so they must
            // come from that same multiply; dividing by the step count could differ in the last
            // bit.
            const float f = 1.0f / static_cast<float>(c.steps);
            EXPECT_EQ(body->GetPerStepDisplacement(), body->GetDisplacement() * f);
            EXPECT_EQ(body->GetPerStepAngle(), body->GetAngleChange() * f);
        }
    }
    maximumInterpolationSteps = 20;
    // A fresh body with its old pose at the origin and 0 degrees: 2 units and -7.6 degrees give 8
    // steps, and -7.6 / 8 = -0.95 degrees a step.
    BodyPointer body = MakeBody(actor.Get(), {});
    body->SetPositionValue(Vector2D(2, 0));
    body->SetOrientationValue(-7.6f);
    body->PrepareUpdate();
    EXPECT_NEAR(body->GetPerStepAngle(), -0.95f, 1e-6f);
}

TEST_F(MotionTest, FlipVariantAndDefinitionsThatNeverShrink)
{
    // Frame (0, 0) gets three segments and frame (0, 1) two, so the second half can show the
    // definitions list keeping its length when the body moves to the smaller frame.
    FrameSpec three = BasicFrame();
    three.segments.push_back({Vector2D(0, 5), Vector2D(0, 6), 7});
    three.segments.push_back({Vector2D(0, 7), Vector2D(0, 8), 8});
    FrameSpec two = BasicFrame();
    two.segments.push_back({Vector2D(9, 5), Vector2D(9, 6), 9});
    OwnedActor actor({{three, two}});
    BodyPointer body = MakeBody(actor.Get(), {});

    struct Case
    {
        bool horizontal;
        bool vertical;
        FlipVariant variant;
    };
    // VariantVFlip must stay last: the leftover third definition checked below is the variant the
    // last row selected.
    const Case cases[] = {{false, false, VariantNoFlip}, {true, true, VariantHVFlip}, {true, false, VariantHFlip},
                          {false, true, VariantVFlip}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        body->SelectCollisionFrame(0, 0, c.horizontal, c.vertical);
        body->PrepareUpdate();
        EXPECT_EQ(body->lineSegmentDefinitions[0], actor.Frame(0, 0)->lineSegments[0]->GetVariant(c.variant));
        EXPECT_EQ(body->circleDefinitions[0], actor.Frame(0, 0)->circles[0]->GetVariant(c.variant));
        EXPECT_EQ(body->hotSpotDefinitions[0], actor.Frame(0, 0)->hotSpots[0]->GetVariant(c.variant));
        EXPECT_EQ(body->GetBoundingRectangleValue(), actor.Frame(0, 0)->GetBoundingRectangle(c.variant));
    }

    body->SelectCollisionFrame(0, 1, false, false);
    body->PrepareUpdate();
    ASSERT_EQ(body->lineSegmentDefinitions.size(), 3u);
    EXPECT_EQ(body->lineSegmentDefinitions[1], actor.Frame(0, 1)->lineSegments[1]->GetVariant(VariantNoFlip));
    // The third entry stays from the larger frame (its last variant) and is still placed.
    EXPECT_EQ(body->lineSegmentDefinitions[2], actor.Frame(0, 0)->lineSegments[2]->GetVariant(VariantVFlip));
    // The leftover definition is still placed with the current pose; with the body unmoved at the
    // origin its point A comes out at (0, -8).
    ExpectNear(body->GetCurrentLineSegmentList()[2].pointA, Vector2D(0, -8));
}

TEST_F(MotionTest, RectanglesTurnAboutTheFrameOriginAndShapesAboutTheCentre)
{
    OwnedActor actor({{BasicFrame()}});
    BodyPointer body = MakeBody(actor.Get(), {});
    // Shapes and hot spots below turn about this centre, while the bounding rectangle turns about
    // the frame origin.
    body->SetCenter(Vector2D(2, 0));
    body->SetOldPositionValue(Vector2D(10, 0)); // stored (8, 0)
    body->SetOldOrientationValue(0);
    body->SetPositionValue(Vector2D(20, 5)); // stored (18, 5)
    body->SetOrientationValue(90);
    body->PrepareUpdate();

    // The rectangle turns about the frame origin and moves by the stored positions.
    EXPECT_EQ(body->GetOldBoundingRectangleValue(), BeckRect(4, 6, 10, -4));
    // Turning top 4, left -2, right 2, bottom -4 by 90 degrees spans x from -4 to 4 and y from -2
    // to 2; the stored (18, 5) then gives left 14, right 22, bottom 3, top 7.
    const BeckRect current = body->GetCurrentBoundingRectangleValue();
    EXPECT_NEAR(current.top, 7, 1e-4f);
    EXPECT_NEAR(current.left, 14, 1e-4f);
    EXPECT_NEAR(current.right, 22, 1e-4f);
    EXPECT_NEAR(current.bottom, 3, 1e-4f);
    // The swept rectangle bounds old and current: top max(4, 7) = 7, left min(6, 14) = 6, right
    // 22, bottom min(-4, 3) = -4.
    const BeckRect swept = body->GetSweptBoundingRectangleValue();
    EXPECT_NEAR(swept.top, 7, 1e-4f);
    EXPECT_NEAR(swept.left, 6, 1e-4f);
    EXPECT_NEAR(swept.right, 22, 1e-4f);
    EXPECT_NEAR(swept.bottom, -4, 1e-4f);

    // Old pose: no turn, the frame origin at the stored (8, 0).
    ExpectNear(body->GetOldLineSegmentList()[0].pointA, Vector2D(9, 0));
    ExpectNear(body->GetOldLineSegmentList()[0].pointB, Vector2D(11, 0));
    // Current pose: turned 90 degrees about the centre offset, which lands on (20, 5).
    ExpectNear(body->GetCurrentLineSegmentList()[0].pointA, Vector2D(20, 4));
    // Trace: (1, 0) less the centre (2, 0) is (-1, 0), turned 90 degrees is (0, -1), plus (20, 5)
    // gives (20, 4); (3, 0) gives (20, 6) the same way.
    ExpectNear(body->GetCurrentLineSegmentList()[0].pointB, Vector2D(20, 6));
    ExpectNear(body->GetCurrentCircleList()[0].center, Vector2D(19, 5));
    EXPECT_EQ(body->GetCurrentCircleList()[0].radius, 0.5f);
    // Old: the stored (8, 0) plus (0, 2). Current: (0, 2) less the centre is (-2, 2), turned to
    // (-2, -2), plus (20, 5) gives (18, 3).
    ExpectNear(body->GetOldHotSpotList()[0], Vector2D(8, 2));
    ExpectNear(body->GetCurrentHotSpotList()[0], Vector2D(18, 3));
    ExpectNear(body->GetCurrentHotSpotAt(0), Vector2D(18, 3));
    EXPECT_EQ(body->GetCurrentHotSpotAt(1), Vector2D());
}

// A slot already listed is not added again and order is kept: after 3 to 7, a repeated 5 leaves 7
// at index 4. With five entries the capacity already reads 10.
TEST_F(MotionTest, CandidatesAreListedOnceAndGrowByFive)
{
    BodyPointer body = MakeBody(nullptr, {});
    body->AddCandidate(3);
    body->AddCandidate(3);
    EXPECT_EQ(body->GetCandidateCount(), 1);
    for (int slot = 4; slot <= 7; ++slot)
        body->AddCandidate(slot);
    EXPECT_EQ(body->GetCandidateCount(), 5);
    EXPECT_EQ(body->GetCandidateCapacity(), 10);
    body->AddCandidate(5);
    EXPECT_EQ(body->GetCandidateCount(), 5);
    EXPECT_EQ(body->GetCandidate(4), 7);

    DynamicObject unloaded{DynamicObject::LoadTimeTag()};
    unloaded.AddCandidate(8);
    EXPECT_EQ(unloaded.GetCandidateCount(), 1);
    EXPECT_GT(unloaded.GetCandidateCapacity(), 1);
}

// Angles come back to a body many times a frame; every pose operation gives exactly what working
// the turn out afresh gives, whichever angles came before (more than a handful of them, the same
// angle at +0 and -0, and a turn that changes between calls).
TEST_F(MotionTest, PoseOperationsGiveTheFreshTurnEveryTime)
{
    BodyPointer body = MakeBody(nullptr, {});
    body->oldPosition = Vector2D(3, -7);
    body->displacement = Vector2D(2, 5);
    const Vector2D p(4, 1.5f);
    // Reference rotation built from the same Math::Cos and Math::Sin, so results can be compared
    // exactly.
    const auto turned = [&](float degrees, const Vector2D& v) {
        const float radians = degrees * Math::DegreesToRadians;
        const float c = Math::Cos(radians);
        const float s = Math::Sin(radians);
        return Vector2D(c * v.x - s * v.y, s * v.x + c * v.y);
    };
    const float times[] = {0.0f, 0.25f, 1.0f, 0.5f, 0.125f, 0.75f, 0.25f, 0.0f, -0.0f, 1.0f};
    for (const float change : {0.0f, -0.0f, 37.0f, -181.5f, 37.0f})
    {
        SCOPED_TRACE(change);
        body->oldOrientation = 12.0f;
        body->angleChange = change;
        for (int round = 0; round < 2; ++round)
            for (const float t : times)
            {
                const Vector2D at = body->oldPosition.Add(body->displacement * t);
                const Vector2D expected = at.Add(turned(body->oldOrientation + change * t, p));
                const Vector2D actual = body->TransformPointAtTime(p, t);
                // Checked apart because EXPECT_EQ on floats treats +0 and -0 as equal.
                EXPECT_EQ(std::signbit(actual.x), std::signbit(expected.x));
                EXPECT_EQ(actual, expected);
                EXPECT_EQ(body->MovePointByMotionAtTime(p, t), turned(change * t, p).Add(body->displacement * t));
                EXPECT_EQ(body->MovePointBackByMotionAtTime(p, t),
                          turned(-(change * t), p).Subtract(body->displacement * t));
            }
    }
    // Signed zeros stay apart: the turn back by -0 keeps the -0 that a turn by +0 would lose.
    body->displacement = Vector2D();
    body->angleChange = 0.0f;
    const Vector2D flat(1.0f, -0.0f);
    // Sine of +0 is +0, so the turned y is 0 * 1 + 1 * (-0) = +0; turning back by -0 uses sine -0,
    // and -0 * 1 + 1 * (-0) = -0.
    EXPECT_FALSE(std::signbit(body->MovePointByMotionAtTime(flat, 1.0f).y));
    EXPECT_TRUE(std::signbit(body->MovePointBackByMotionAtTime(flat, 1.0f).y));
}

TEST_F(MotionTest, PoseOperations)
{
    BodyPointer body = MakeBody(nullptr, {});
    body->SetPositionValue(Vector2D(10, 0));
    body->displacement = Vector2D(10, 0);
    ExpectNear(body->TransformPointAtTime(Vector2D(0, 0), 0.5f), Vector2D(5, 0));

    BodyPointer turning = MakeBody(nullptr, {});
    turning->angleChange = 90;
    ExpectNear(turning->TransformPointAtTime(Vector2D(1, 0), 1.0f), Vector2D(0, 1));
    turning->displacement = Vector2D(2, 0);
    turning->oldPosition = Vector2D(100, 100);
    // Half the 90-degree turn is 45: (1, 0) goes to (0.7071, 0.7071), plus half the displacement
    // (1, 0) gives (1.7071, 0.7071); the old position plays no part. Backwards, -45 degrees gives
    // (0.7071, -0.7071), minus (1, 0) gives (-0.2929, -0.7071).
    ExpectNear(turning->MovePointByMotionAtTime(Vector2D(1, 0), 0.5f), Vector2D(1.70710678f + 0.0f, 0.70710678f));
    ExpectNear(turning->MovePointBackByMotionAtTime(Vector2D(1, 0), 0.5f), Vector2D(-0.29289322f, -0.70710678f));
    // The pose operations change nothing.
    EXPECT_EQ(turning->oldPosition, Vector2D(100, 100));
}

TEST_F(MotionTest, EndUpdateResetMotionAndBodiesWithoutAFrame)
{
    OwnedActor actor({{BasicFrame()}});
    BodyPointer body = MakeBody(actor.Get(), {});
    body->SetPositionValue(Vector2D(5, 0));
    body->PrepareUpdate();
    body->EndUpdate();
    EXPECT_EQ(body->GetOldPositionValue(), Vector2D(5, 0));
    EXPECT_EQ(body->GetDisplacement(), Vector2D(5, 0));
    EXPECT_TRUE(body->HasMoved());

    body->SetPositionValue(Vector2D(500, 0));
    body->SetOrientationValue(90);
    // ResetMotion takes the current pose as the old one and zeroes the motion; turned 90 degrees
    // the frame spans x from -4 to 4 and y from -2 to 2, so left is 500 - 4 = 496 and top 2.
    body->ResetMotion();
    EXPECT_EQ(body->GetOldPositionValue(), Vector2D(500, 0));
    EXPECT_EQ(body->GetOldOrientationValue(), 90.0f);
    EXPECT_EQ(body->GetDisplacement(), Vector2D());
    EXPECT_EQ(body->GetAngleChange(), 0.0f);
    const BeckRect current = body->GetCurrentBoundingRectangleValue();
    EXPECT_NEAR(current.left, 496, 1e-3f);
    EXPECT_NEAR(current.top, 2, 1e-3f);

    // A frame outside the actor: the body sits out and keeps its results and step count.
    body->SetPositionValue(Vector2D(520, 0));
    body->PrepareUpdate();
    const int steps = body->GetStepCount();
    body->GetResultBuffers().AdvanceCIRCount();
    // The actor has a single frame list, so list index 3 selects nothing.
    body->SelectCollisionFrame(3, 0, false, false);
    body->SetPositionValue(Vector2D(0, 0));
    body->PrepareUpdate();
    EXPECT_EQ(body->GetCurrentCollisionFrame(), nullptr);
    EXPECT_EQ(body->GetResultBuffers().cirCount, 1);
    EXPECT_EQ(body->GetStepCount(), steps);
}

} // namespace
