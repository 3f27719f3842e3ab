/*
 * Checks the swept contact test between the line segments of two moving bodies, both through the
 * paired sweep and through the single-mover sweep. The fixture builds each body from one frame,
 * sets its old and new positions and prepares it. SweepBoth then walks the paired test through the
 * sub-steps, while other tests call SweepOneLineSegmentLineSegment for one chosen sub-step.
 * Results are read from the first dgeo record of each body and compared with contact times,
 * points, normals, depths and segment user ids worked out by hand.
 */
#include "collision/Collision_DynamicObject.h"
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

// Distinct user ids on the two segments let each record show which segment is its own and which is
// the partner's.
constexpr std::uint32_t kSelfSegment = 5;
constexpr std::uint32_t kPartnerSegment = 9;

void ExpectVector(const Vector2D& actual, const Vector2D& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
}

// Every test shares the same frame rectangle, so only the segment a→b and its user id change
// between tests.
FrameSpec SegmentFrame(Vector2D a, Vector2D b, std::uint32_t user)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(20, -20, 20, -20);
    frame.segments = {{a, b, user}};
    return frame;
}

// Two bodies, each with one frame, moved and prepared; the sub-steps are run as the dispatcher does.
class SegmentPairTest : public testing::Test
{
protected:
    // PrepareUpdate runs only after both positions are set. The degenerate test changes
    // orientation and then calls it again, so it evidently reads the values set before it. A new
    // call replaces the previous body and actor.
    DynamicObject& MakeSelf(FrameSpec frame, Vector2D from, Vector2D to, float thickness = 0.0f)
    {
        selfActor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        self = MakeBody(selfActor->Get(), {1, 0, {0}, thickness});
        self->SetOldPositionValue(from);
        self->SetPositionValue(to);
        self->PrepareUpdate();
        return *self;
    }
    // Like MakeSelf, but the partner's spec carries no thickness, so any proximity reach comes
    // only from self.
    DynamicObject& MakePartner(FrameSpec frame, Vector2D from, Vector2D to)
    {
        partnerActor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        partner = MakeBody(partnerActor->Get(), {1, 0, {0}});
        partner->SetOldPositionValue(from);
        partner->SetPositionValue(to);
        partner->PrepareUpdate();
        return *partner;
    }
    // Runs sub-steps until one finds a contact; answers its index (0 when none).
    int SweepBoth()
    {
        // Both bodies sweep on one shared grid of sub-steps, sized by whichever needs more.
        const std::int32_t steps = std::max(self->GetStepCount(), partner->GetStepCount());
        // f is the share of the frame that one sub-step covers. In the tests, self rises 8 units
        // in 8 sub-steps, so f = 0.125 and each sub-step moves it 1 unit.
        const float f = 1.0f / static_cast<float>(steps);
        for (int i = 1; i <= steps; ++i)
        {
            // A time of 2.0 lies beyond any in-step time, so the first contact of the sub-step is
            // always accepted. Clearing the flags makes any contact belong to this sub-step.
            ownTime = partnerTime = 2.0f;
            ownContact = partnerContact = false;
            // The sub-step index is passed as a float and runs from 1 to steps.
            self->SweepBothLineSegmentLineSegment(partner.get(), 0, f, static_cast<float>(i), ownTime, partnerTime,
                                                  steps, ownContact, partnerContact);
            if (ownContact || partnerContact)
                return i;
        }
        return 0;
    }
    const DGEO_C& SelfRecord() const { return self->GetResultBuffers().dgeoResults[0]; }
    const DGEO_C& PartnerRecord() const { return partner->GetResultBuffers().dgeoResults[0]; }

    std::unique_ptr<OwnedActor> selfActor;
    std::unique_ptr<OwnedActor> partnerActor;
    BodyPointer self;
    BodyPointer partner;
    // 2.0 marks "nothing recorded yet", matching the reset in SweepBoth.
    float ownTime = 2.0f;
    float partnerTime = 2.0f;
    bool ownContact = false;
    bool partnerContact = false;
};

TEST_F(SegmentPairTest, FacingSegmentsMeetWithBothEnds)
{
    // Self's segment faces up and rises 8 units in 8 sub-steps; the partner's faces down at 5.5.
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(10, 0), Vector2D(-10, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(1, 5.5f));
    // Self's segment lies at y = 5 after sub-step 5 and y = 6 after sub-step 6, so it meets the
    // partner's line at 5.5 halfway through sub-step 6. The partner's one-unit move runs along its
    // own line, so it does not change when they meet.
    ASSERT_EQ(SweepBoth(), 6);
    EXPECT_EQ(ownTime, 0.5f);
    ASSERT_EQ(SelfRecord().currentLineSegmentsNumber, 1);
    const LNS_C& mine = SelfRecord().lineSegments[0];
    EXPECT_EQ(mine.numberOfIntersectedPoints, 2);
    ExpectVector(mine.contactPoint[0], Vector2D(-5, 5.5f));
    ExpectVector(mine.contactPoint[1], Vector2D(5, 5.5f));
    // The partner's segment is drawn from right to left, so its normal points down, toward self
    // approaching from below.
    ExpectVector(mine.normal[0], Vector2D(0, -1));
    ExpectVector(mine.normal[1], Vector2D(0, -1));
    // Depth is taken at the frame's end: self ends at y = 8, which is 8 − 5.5 = 2.5 past the
    // partner's line.
    EXPECT_NEAR(mine.penetrationDistance, 2.5f, 1e-4f);
    EXPECT_EQ(mine.userId, kPartnerSegment);
    EXPECT_EQ(mine.myLineSegmentUserId[0], static_cast<std::int32_t>(kSelfSegment));

    // The partner's half never ran: it gets the mirror, time 1.0 and the flag.
    EXPECT_TRUE(partnerContact);
    EXPECT_EQ(partnerTime, 1.0f);
    ASSERT_EQ(PartnerRecord().currentLineSegmentsNumber, 1);
    const LNS_C& theirs = PartnerRecord().lineSegments[0];
    EXPECT_EQ(theirs.numberOfIntersectedPoints, 2);
    // The mirrored record keeps the same contact points, flips the normal and swaps the two user
    // ids.
    ExpectVector(theirs.contactPoint[1], Vector2D(5, 5.5f));
    ExpectVector(theirs.normal[0], Vector2D(0, 1));
    EXPECT_EQ(theirs.userId, kSelfSegment);
    EXPECT_EQ(theirs.myLineSegmentUserId[0], static_cast<std::int32_t>(kPartnerSegment));
    EXPECT_NEAR(theirs.penetrationDistance, 2.5f, 1e-4f);
}

TEST_F(SegmentPairTest, ATiltedSegmentMeetsWithItsNearerEnd)
{
    // The right end starts 0.375 higher, so it reaches 5.5 when the body is at 5.125, which is
    // 0.125 into sub-step 6. The left end would arrive later in the same sub-step, so only the
    // earlier point is kept.
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0.375f), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(10, 0), Vector2D(-10, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(1, 5.5f));
    ASSERT_EQ(SweepBoth(), 6);
    const LNS_C& mine = SelfRecord().lineSegments[0];
    EXPECT_EQ(mine.numberOfIntersectedPoints, 1);
    ExpectVector(mine.contactPoint[0], Vector2D(5, 5.5f));
    EXPECT_NEAR(ownTime, 0.125f, 1e-5f);
}

TEST_F(SegmentPairTest, MovingTowardsTheBackGivesNoSweepContact)
{
    // The partner's segment faces up, away from self coming from below.
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(-10, 0), Vector2D(10, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(1, 5.5f));
    // Here the partner's segment is drawn from left to right, so it faces up. Self comes from
    // behind it, and the one-sided test finds nothing.
    EXPECT_EQ(SweepBoth(), 0);
    EXPECT_EQ(SelfRecord().currentLineSegmentsNumber, 0);
    EXPECT_EQ(PartnerRecord().currentLineSegmentsNumber, 0);
}

TEST_F(SegmentPairTest, ProximityBehindThePartnerLowersTheThreshold)
{
    // Self's ends start 0.25 above the partner's downward-facing segment (behind it) and move up.
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0), kSelfSegment), Vector2D(0, 0.25f), Vector2D(0, 8.25f),
             1.0f);
    // Thickness 1.0 exceeds the 0.25 gap, so proximity catches self in sub-step 1 at time 0 even
    // though it moves away.
    MakePartner(SegmentFrame(Vector2D(10, 0), Vector2D(-10, 0), kPartnerSegment), Vector2D(0, 0), Vector2D(1, 0));
    ASSERT_EQ(SweepBoth(), 1);
    EXPECT_EQ(ownTime, 0.0f);
    // The last record holds the right end (5, 0.25) projected onto the partner's line at y = 0.
    const LNS_C& mine = SelfRecord().lineSegments[static_cast<std::size_t>(SelfRecord().currentLineSegmentsNumber - 1)];
    ExpectVector(mine.contactPoint[0], Vector2D(5, 0));
    ExpectVector(mine.normal[0], Vector2D(0, -1));
    // Both ends lie at 0.25: the second is as near as the threshold left by the first.
    EXPECT_EQ(SelfRecord().currentLineSegmentsNumber, 2);
    EXPECT_EQ(SelfRecord().lineSegments[0].contactPoint[0], Vector2D(-5, 0));
}

TEST_F(SegmentPairTest, SlidingAlongThePartnersLine)
{
    // Self's first end starts strictly inside the partner's segment and moves along its line.
    MakeSelf(SegmentFrame(Vector2D(0, 0), Vector2D(0, -4), kSelfSegment), Vector2D(0, 0), Vector2D(8, 0));
    // The partner stands at the origin and its segment spans x from −20 to 20. Self's first end,
    // at (0, 0), lies on that line.
    MakePartner(SegmentFrame(Vector2D(20, 0), Vector2D(-20, 0), kPartnerSegment), Vector2D(0, 0), Vector2D(0, 0.0f));
    partner->SetPositionValue(Vector2D(0, 0));
    const float f = 1.0f / 8.0f;
    ownTime = 2.0f;
    // Sliding contacts take time 1 of the sub-step. The end is carried 8 × 0.125 = 1 unit to (1,
    // 0).
    EXPECT_TRUE(self->SweepOneLineSegmentLineSegment(partner.get(), 0, f, 1.0f, ownTime));
    EXPECT_EQ(ownTime, 1.0f);
    const LNS_C& mine = SelfRecord().lineSegments[0];
    ExpectVector(mine.contactPoint[0], Vector2D(1, 0));
    ExpectVector(mine.normal[0], Vector2D(0, -1));
    EXPECT_EQ(SelfRecord().currentLineSegmentsNumber, 1);
    // The partner also gets a mirrored record, with the normal flipped up.
    EXPECT_EQ(PartnerRecord().currentLineSegmentsNumber, 1);
    ExpectVector(PartnerRecord().lineSegments[0].normal[0], Vector2D(0, 1));
}

TEST_F(SegmentPairTest, ARelativeSweepAlongTheObstaclesNormalRecordsAtTimeOne)
{
    // The standing partner's segment is shorter than self's: its end points hit self's segment.
    MakeSelf(SegmentFrame(Vector2D(-10, 0), Vector2D(10, 0), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(3, 0), Vector2D(-3, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(0, 5.5f));
    ownTime = 2.0f;
    // Sub-step 6 with f = 0.125: both ends of the partner's short segment land on self's longer
    // one.
    EXPECT_TRUE(self->SweepOneLineSegmentLineSegment(partner.get(), 0, 0.125f, 6.0f, ownTime));
    EXPECT_EQ(ownTime, 1.0f);
    ASSERT_EQ(SelfRecord().currentLineSegmentsNumber, 2);
    // The partner's second end first, each carried to the sub-step's end.
    ExpectVector(SelfRecord().lineSegments[0].contactPoint[0], Vector2D(-3, 6));
    // The points sit at y = 6, where self's segment is at the end of sub-step 6.
    ExpectVector(SelfRecord().lineSegments[1].contactPoint[0], Vector2D(3, 6));
    ExpectVector(SelfRecord().lineSegments[1].normal[0], Vector2D(0, -1));
    // Depth is again measured at the frame's end: 8 − 5.5.
    EXPECT_NEAR(SelfRecord().lineSegments[1].penetrationDistance, 2.5f, 1e-4f);
}

TEST_F(SegmentPairTest, SingleMoverAgainstAPartnerWithoutSegments)
{
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    FrameSpec empty;
    empty.rectangle = BeckRect(1, -1, 1, -1);
    MakePartner(empty, Vector2D(0, 5), Vector2D(0, 5));
    ownTime = 2.0f;
    // With no partner segments the call reports no hit and leaves the recorded time alone. It
    // still computes self's pose at the end of sub-step 1.
    EXPECT_FALSE(self->SweepOneLineSegmentLineSegment(partner.get(), 0, 0.125f, 1.0f, ownTime));
    EXPECT_EQ(ownTime, 2.0f);
    // 8 units × 0.125 × sub-step 1 = 1 unit up.
    ExpectVector(self->positionAtTime, Vector2D(0, 1));
    ExpectVector(self->lineSegmentsAtTime[0].pointA, Vector2D(-5, 1));
}

TEST_F(SegmentPairTest, SingleMoverCountsOnlyWrittenEntries)
{
    // Self rises through a standing segment at 5.5: contact at time 0.5 of sub-step 6.
    MakeSelf(SegmentFrame(Vector2D(-5, 0), Vector2D(5, 0), kSelfSegment), Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(10, 0), Vector2D(-10, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(0, 5.5f));
    struct Case
    {
        const char* name;
        float recordedBefore; // the time an earlier test of the sub-step recorded
        bool written;
        float timeAfter;
    };
    // The contact time is 0.5 in each case. An earlier recorded time blocks the write but still
    // counts as a hit, while an equal time lets it through.
    const Case cases[] = {
        {"first contact", 2.0f, true, 0.5f},
        {"later than recorded", 0.25f, false, 0.25f},
        {"equal to recorded", 0.5f, true, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing both buffers makes each case count only the entries it wrote itself.
        self->GetResultBuffers().Reset();
        partner->GetResultBuffers().Reset();
        ownTime = c.recordedBefore;
        EXPECT_TRUE(self->SweepOneLineSegmentLineSegment(partner.get(), 0, 0.125f, 6.0f, ownTime));
        EXPECT_EQ(ownTime, c.timeAfter);
        EXPECT_EQ(SelfRecord().currentLineSegmentsNumber, c.written ? 1 : 0);
        EXPECT_EQ(PartnerRecord().currentLineSegmentsNumber, c.written ? 1 : 0);
        if (c.written)
        {
            EXPECT_EQ(SelfRecord().lineSegments[0].numberOfIntersectedPoints, 2);
            EXPECT_EQ(PartnerRecord().lineSegments[0].userId, kSelfSegment);
        }
    }
}

TEST_F(SegmentPairTest, TwoPairsAtTheSameTimeMirrorOnlyTheLast)
{
    // Two collinear self segments reach the partner at the same time, so each one gets its own
    // record.
    FrameSpec two = SegmentFrame(Vector2D(-5, 0), Vector2D(-1, 0), kSelfSegment);
    two.segments.push_back({Vector2D(1, 0), Vector2D(5, 0), kSelfSegment + 1});
    MakeSelf(two, Vector2D(0, 0), Vector2D(0, 8));
    MakePartner(SegmentFrame(Vector2D(10, 0), Vector2D(-10, 0), kPartnerSegment), Vector2D(0, 5.5f),
                Vector2D(0, 5.5f));
    ownTime = 2.0f;
    EXPECT_TRUE(self->SweepOneLineSegmentLineSegment(partner.get(), 0, 0.125f, 6.0f, ownTime));
    EXPECT_EQ(SelfRecord().currentLineSegmentsNumber, 2);
    EXPECT_EQ(SelfRecord().lineSegments[0].myLineSegmentUserId[0], static_cast<std::int32_t>(kSelfSegment));
    EXPECT_EQ(SelfRecord().lineSegments[1].myLineSegmentUserId[0], static_cast<std::int32_t>(kSelfSegment + 1));
    EXPECT_EQ(PartnerRecord().currentLineSegmentsNumber, 1);
    // The partner's single mirror comes from the last pair written, self's second segment.
    EXPECT_EQ(PartnerRecord().lineSegments[0].userId, kSelfSegment + 1);
}

TEST_F(SegmentPairTest, DegenerateSegmentsAndStillPointsLeaveNoNaN)
{
    // A zero-length self segment with thickness 2 moves 0.0001 units. It is turned 45 degrees and
    // prepared again so the turn takes effect.
    MakeSelf(SegmentFrame(Vector2D(1, 1), Vector2D(1, 1), kSelfSegment), Vector2D(0, 0), Vector2D(0, 0.0001f), 2.0f);
    self->SetOrientationValue(45);
    self->PrepareUpdate();
    MakePartner(SegmentFrame(Vector2D(0, 0), Vector2D(0, 0), kPartnerSegment), Vector2D(1, 1), Vector2D(1, 1));
    SweepBoth();
    ownTime = 2.0f;
    // f = 1.0 and sub-step 1 make the whole frame a single sub-step.
    self->SweepOneLineSegmentLineSegment(partner.get(), 0, 1.0f, 1.0f, ownTime);
    // Only entries that were actually written are checked, for finite depth, points and normals.
    for (const DGEO_C* record : {&SelfRecord(), &PartnerRecord()})
        for (int i = 0; i < record->currentLineSegmentsNumber; ++i)
        {
            const LNS_C& entry = record->lineSegments[static_cast<std::size_t>(i)];
            EXPECT_TRUE(std::isfinite(entry.penetrationDistance));
            for (int k = 0; k < entry.numberOfIntersectedPoints; ++k)
                EXPECT_TRUE(std::isfinite(entry.contactPoint[k].x) && std::isfinite(entry.normal[k].y));
        }
}

} // namespace
