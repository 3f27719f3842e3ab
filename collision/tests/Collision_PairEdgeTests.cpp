// Pair tests at their edges. Circle pairs: same-time entries within a call, times shared with earlier
// tests of the sub-step, the closing rules of the both-mover test, and an attack circle reaching a
// body circle through the engine. Segment pairs: a far segment's half still passing its gate, a side
// out of reach taking its gate from its own motion.
// Segment-circle pairs: the start circle of the first and later
// sub-steps, the partner half after an own contact, and the end-point tracing about the stored
// position.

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

FrameSpec Circles(std::vector<CircleSpec> circles)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(20, -20, 20, -20);
    frame.circles = std::move(circles);
    return frame;
}

FrameSpec Segments(std::vector<SegmentSpec> segments)
{
    FrameSpec frame;
    frame.rectangle = BeckRect(20, -20, 20, -20);
    frame.segments = std::move(segments);
    return frame;
}

// Facing up (the left normal of A -> B), user id 5.
const FrameSpec kFacingUp = Segments({{Vector2D(-5, 0), Vector2D(5, 0), 5}});

class PairEdgeTest : public testing::Test
{
protected:
    void Make(BodyPointer& body, std::unique_ptr<OwnedActor>& actor, const FrameSpec& frame, Vector2D from, Vector2D to,
              float fromDegrees = 0.0f, float toDegrees = 0.0f)
    {
        actor = std::make_unique<OwnedActor>(std::vector<std::vector<FrameSpec>>{{frame}});
        body = MakeBody(actor->Get(), {1, 0, {0}, 0.0f, false});
        body->SetOldPositionValue(from);
        body->SetPositionValue(to);
        body->SetOldOrientationValue(fromDegrees);
        body->SetOrientationValue(toDegrees);
        body->PrepareUpdate();
    }
    DGEO_C& Mine() { return self->GetResultBuffers().dgeoResults[0]; }
    DGEO_C& Theirs() { return partner->GetResultBuffers().dgeoResults[0]; }

    std::unique_ptr<OwnedActor> selfActor;
    std::unique_ptr<OwnedActor> partnerActor;
    BodyPointer self;
    BodyPointer partner;
};

// Self's circle (user 11, radius 1) runs from (0, 0) to (10, 0) in one sub-step; the standing partner
// has two circles (users 21 and 22) at (5, 1) and (5, -1), both touched at the same time.
TEST_F(PairEdgeTest, SingleMoverSharesTheSubStepTime)
{
    const float x = (5.0f - std::sqrt(3.0f)) / 10.0f;
    struct Case
    {
        const char* name;
        float timeBefore;
        std::int32_t segmentsBefore;
        std::int32_t segmentsAfter;
        float timeAfter;
        std::int32_t ownCircles;
        std::int32_t partnerCircles;
    };
    const Case cases[] = {
        // Two entries at indices 0 and 1; the partner receives the mirror of the second only.
        {"two pairs at the same time", 2.0f, 0, 0, x, 2, 1},
        // An earlier segment contact of the sub-step (time 0.1) stays; nothing is written for the
        // circles and nothing is mirrored, though the test reports the contact.
        {"later than a segment contact", 0.1f, 1, 1, 0.1f, 0, 0},
        // A later segment contact (time 0.9) with two entries: they are dropped for the circles'.
        {"earlier than a segment contact", 0.9f, 2, 0, x, 2, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, Circles({{Vector2D(0, 0), 1, 11}}), Vector2D(0, 0), Vector2D(10, 0));
        Make(partner, partnerActor, Circles({{Vector2D(0, 1), 1, 21}, {Vector2D(0, -1), 1, 22}}), Vector2D(5, 0),
             Vector2D(5, 0));
        Mine().currentLineSegmentsNumber = c.segmentsBefore;
        float ownTime = c.timeBefore;
        EXPECT_TRUE(self->SweepOneCircleCircle(partner.get(), 0, 1.0f, 1.0f, ownTime));
        EXPECT_EQ(ownTime, c.timeAfter);
        EXPECT_EQ(Mine().currentLineSegmentsNumber, c.segmentsAfter);
        ASSERT_EQ(Mine().currentCirclesNumber, c.ownCircles);
        ASSERT_EQ(Theirs().currentCirclesNumber, c.partnerCircles);
        if (c.ownCircles == 0)
            continue;
        const CIR_C& first = Mine().circles[0];
        const CIR_C& second = Mine().circles[1];
        EXPECT_EQ(first.userId, 21u);
        EXPECT_EQ(second.userId, 22u);
        EXPECT_EQ(first.myCircleUserId[0], 11);
        EXPECT_EQ(second.myCircleUserId[0], 11);
        const float half = std::sqrt(3.0f) / 2.0f;
        ExpectVector(first.normal[0], Vector2D(-half, -0.5f));
        ExpectVector(second.normal[0], Vector2D(-half, 0.5f));
        ExpectVector(first.contactPoint[0], Vector2D(5 - half, 0.5f));
        const CIR_C& mirrored = Theirs().circles[0];
        EXPECT_EQ(mirrored.userId, 11u);
        EXPECT_EQ(mirrored.myCircleUserId[0], 22);
        EXPECT_EQ(mirrored.normal[0], -second.normal[0]);
        EXPECT_EQ(mirrored.contactPoint[0], second.contactPoint[0]);
    }
}

// Both bodies moving, one sub-step: who found a contact, whose half was gated, and what each side ends
// with. Self's circle has user 11 and radius 1; the partner's circles radius 1.
TEST_F(PairEdgeTest, BothMoversCloseTheirEntries)
{
    struct Case
    {
        const char* name;
        Vector2D selfTo;
        std::vector<CircleSpec> partnerCircles;
        Vector2D partnerFrom;
        Vector2D partnerTo;
        bool ownContact;
        float ownTime;
        bool partnerContact;
        float partnerTime;
        Vector2D ownNormal;
        std::uint32_t ownPartnerUser;
        Vector2D point;
    };
    const Case cases[] = {
        // Self moves away (its gate never passes); the partner reaches self's end circle at 0.8: self
        // reports the mirrored contact at time 1.0.
        {"only the partner moving towards self", Vector2D(-1, 0), {{Vector2D(0, 0), 1, 32}}, Vector2D(5, 0),
         Vector2D(0, 0), true, 1.0f, true, 0.8f, Vector2D(-1, 0), 32, Vector2D(0, 0)},
        // The partner's far circle passes its gate and misses, then self hits the near one at 0.4:
        // the partner gets the mirrored entry, but no contact flag and no time.
        {"partner gated but missed", Vector2D(10, 0), {{Vector2D(24, 0), 1, 31}, {Vector2D(0, 0), 1, 32}},
         Vector2D(6, 0), Vector2D(5, 0), true, 0.4f, false, 2.0f, Vector2D(-1, 0), 32, Vector2D(5, 0)},
        // Self hits the near circle first; the far circle would reach self's end circle at 0.5, but
        // the partner half is no longer tried: the partner takes time 1.0 with the mirror.
        {"partner half skipped after self's contact", Vector2D(10, 0), {{Vector2D(0, 0), 1, 32}, {Vector2D(6.5f, 0), 1, 31}},
         Vector2D(6, 0), Vector2D(5, 0), true, 0.4f, true, 1.0f, Vector2D(-1, 0), 32, Vector2D(5, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, Circles({{Vector2D(0, 0), 1, 11}}), Vector2D(0, 0), c.selfTo);
        Make(partner, partnerActor, Circles(c.partnerCircles), c.partnerFrom, c.partnerTo);
        float ownTime = 2.0f;
        float partnerTime = 2.0f;
        bool ownContact = false;
        bool partnerContact = false;
        self->SweepBothCircleCircle(partner.get(), 0, 1.0f, 1.0f, ownTime, partnerTime, ownContact, partnerContact);
        EXPECT_EQ(ownContact, c.ownContact);
        EXPECT_FLOAT_EQ(ownTime, c.ownTime);
        EXPECT_EQ(partnerContact, c.partnerContact);
        EXPECT_FLOAT_EQ(partnerTime, c.partnerTime);
        ASSERT_EQ(Mine().currentCirclesNumber, 1);
        ASSERT_EQ(Theirs().currentCirclesNumber, 1);
        const CIR_C& mine = Mine().circles[0];
        const CIR_C& theirs = Theirs().circles[0];
        ExpectVector(mine.normal[0], c.ownNormal);
        ExpectVector(theirs.normal[0], -c.ownNormal);
        ExpectVector(mine.contactPoint[0], c.point);
        ExpectVector(theirs.contactPoint[0], c.point);
        EXPECT_EQ(mine.userId, c.ownPartnerUser);
        EXPECT_EQ(mine.myCircleUserId[0], 11);
        EXPECT_EQ(theirs.userId, 11u);
        EXPECT_EQ(theirs.myCircleUserId[0], static_cast<std::int32_t>(c.ownPartnerUser));
    }
}

// Segment pairs, both moving in one sub-step: self's upward-facing segment (user 5) rises by 1 into
// the partner's near segment (facing down, user 8, local y -4.5) at time 0.5 while the partner sinks
// by 1 from (0, 5). A far segment of the partner (facing down, user 9, well off to the side) comes
// first: its half passes the direction gate and misses, so the partner receives the mirrored entry
// without flag or time. Without it the partner's half never gated: time 1.0 and the flag.
TEST_F(PairEdgeTest, SegmentPairsFarSegmentStillPassesItsGate)
{
    struct Case
    {
        const char* name;
        std::vector<SegmentSpec> partnerSegments;
        bool partnerContact;
        float partnerTime;
    };
    const Case cases[] = {
        {"far segment gated", {{Vector2D(45, -3.5f), Vector2D(35, -3.5f), 9}, {Vector2D(5, -4.5f), Vector2D(-5, -4.5f), 8}},
         false, 2.0f},
        {"near segment alone", {{Vector2D(5, -4.5f), Vector2D(-5, -4.5f), 8}}, true, 1.0f},
        // The far segment after self's contact: its half is not tried, so its gate never opens.
        {"far segment after the contact",
         {{Vector2D(5, -4.5f), Vector2D(-5, -4.5f), 8}, {Vector2D(45, -3.5f), Vector2D(35, -3.5f), 9}},
         true,
         1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kFacingUp, Vector2D(0, 0), Vector2D(0, 1));
        Make(partner, partnerActor, Segments(c.partnerSegments), Vector2D(0, 5), Vector2D(0, 4));
        float ownTime = 2.0f;
        float partnerTime = 2.0f;
        bool ownContact = false;
        bool partnerContact = false;
        self->SweepBothLineSegmentLineSegment(partner.get(), 0, 1.0f, 1.0f, ownTime, partnerTime, 1, ownContact,
                                              partnerContact);
        EXPECT_TRUE(ownContact);
        EXPECT_FLOAT_EQ(ownTime, 0.5f);
        EXPECT_EQ(partnerContact, c.partnerContact);
        EXPECT_FLOAT_EQ(partnerTime, c.partnerTime);
        ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
        ASSERT_EQ(Theirs().currentLineSegmentsNumber, 1);
        const LNS_C& mine = Mine().lineSegments[0];
        const LNS_C& theirs = Theirs().lineSegments[0];
        EXPECT_EQ(mine.userId, 8u);
        EXPECT_EQ(mine.myLineSegmentUserId[0], 5);
        ExpectVector(mine.normal[0], Vector2D(0, -1));
        EXPECT_EQ(theirs.userId, 5u);
        EXPECT_EQ(theirs.myLineSegmentUserId[0], 8);
        EXPECT_EQ(theirs.numberOfIntersectedPoints, mine.numberOfIntersectedPoints);
        EXPECT_EQ(theirs.contactPoint[0], mine.contactPoint[0]);
        EXPECT_EQ(theirs.normal[0], -mine.normal[0]);
    }
}

// Segment pairs, both moving in one sub-step: the partner's downward-facing segment (user 8, 6 wide)
// sinks by 8 from (0, 6) onto self's upward-facing segment (user 5), which is out of reach of its own
// half (6 apart, moving 1). Moving away from the partner, self's half never passes its direction
// gate: self takes time 1.0 and the flag with the mirrored entry. Moving towards it, the gate passes
// and self receives the mirrored entry only.
TEST_F(PairEdgeTest, SegmentPairsSideOutOfReachTakesItsGateFromItsMotion)
{
    struct Case
    {
        const char* name;
        float selfTo;
        bool ownContact;
        float ownTime;
        float partnerTime;
        float depth;
    };
    const Case cases[] = {
        {"self moving away", -1.0f, true, 1.0f, 0.875f, 1.0f},
        {"self moving towards", 1.0f, false, 2.0f, 0.625f, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kFacingUp, Vector2D(0, 0), Vector2D(0, c.selfTo));
        Make(partner, partnerActor, Segments({{Vector2D(3, 0), Vector2D(-3, 0), 8}}), Vector2D(0, 6), Vector2D(0, -2));
        float ownTime = 2.0f;
        float partnerTime = 2.0f;
        bool ownContact = false;
        bool partnerContact = false;
        self->SweepBothLineSegmentLineSegment(partner.get(), 0, 1.0f, 1.0f, ownTime, partnerTime, 1, ownContact,
                                              partnerContact);
        EXPECT_EQ(ownContact, c.ownContact);
        EXPECT_FLOAT_EQ(ownTime, c.ownTime);
        EXPECT_TRUE(partnerContact);
        EXPECT_FLOAT_EQ(partnerTime, c.partnerTime);
        ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
        ASSERT_EQ(Theirs().currentLineSegmentsNumber, 1);
        const LNS_C& theirs = Theirs().lineSegments[0];
        ASSERT_EQ(theirs.numberOfIntersectedPoints, 2);
        ExpectVector(theirs.contactPoint[0], Vector2D(3, c.selfTo));
        ExpectVector(theirs.contactPoint[1], Vector2D(-3, c.selfTo));
        ExpectVector(theirs.normal[0], Vector2D(0, 1));
        EXPECT_FLOAT_EQ(theirs.penetrationDistance, c.depth);
        EXPECT_EQ(theirs.userId, 5u);
        EXPECT_EQ(theirs.myLineSegmentUserId[0], 8);
        const LNS_C& mine = Mine().lineSegments[0];
        ASSERT_EQ(mine.numberOfIntersectedPoints, 2);
        EXPECT_EQ(mine.contactPoint[0], theirs.contactPoint[0]);
        EXPECT_EQ(mine.contactPoint[1], theirs.contactPoint[1]);
        EXPECT_EQ(mine.normal[0], -theirs.normal[0]);
        EXPECT_EQ(mine.penetrationDistance, theirs.penetrationDistance);
        EXPECT_EQ(mine.userId, 8u);
        EXPECT_EQ(mine.myLineSegmentUserId[0], 5);
    }
}

// Self's upward-facing segment rises by 1 in one sub-step into a standing circle (user 7) centred at
// (0, 1.5): a contact at 0.5. Earlier tests of the sub-step left a time and entries in the record.
TEST_F(PairEdgeTest, SegmentCircleSingleMoverSharesTheSubStepTime)
{
    struct Case
    {
        const char* name;
        float timeBefore;
        std::int32_t circlesBefore;
        std::int32_t segmentsBefore;
        float timeAfter;
        std::int32_t circlesAfter;
        std::int32_t segmentsAfter;
        std::int32_t partnerSegments;
    };
    const Case cases[] = {
        // Later than what the sub-step holds: reported, but nothing written or mirrored.
        {"later", 0.25f, 1, 1, 0.25f, 1, 1, 0},
        // At the same time: appended after the entry an earlier call closed.
        {"same time", 0.5f, 1, 0, 0.5f, 2, 0, 1},
        // Earlier: both counts restart and the new entry is the only one.
        {"earlier", 0.75f, 1, 2, 0.5f, 1, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kFacingUp, Vector2D(0, 0), Vector2D(0, 1));
        Make(partner, partnerActor, Circles({{Vector2D(0, 0), 1, 7}}), Vector2D(0, 1.5f), Vector2D(0, 1.5f));
        Mine().currentCirclesNumber = c.circlesBefore;
        Mine().currentLineSegmentsNumber = c.segmentsBefore;
        Mine().circles[0].userId = 99;
        float ownTime = c.timeBefore;
        EXPECT_TRUE(self->SweepOneLineSegmentCircle(partner.get(), 0, 1.0f, 1.0f, ownTime));
        EXPECT_EQ(ownTime, c.timeAfter);
        EXPECT_EQ(Mine().currentCirclesNumber, c.circlesAfter);
        EXPECT_EQ(Mine().currentLineSegmentsNumber, c.segmentsAfter);
        EXPECT_EQ(Theirs().currentLineSegmentsNumber, c.partnerSegments);
        if (c.partnerSegments == 0)
            continue;
        const CIR_C& written = Mine().circles[static_cast<std::size_t>(c.circlesAfter - 1)];
        EXPECT_EQ(written.userId, 7u);
        ExpectVector(written.contactPoint[0], Vector2D(0, 0.5f));
        // The entry an earlier call closed stays when the new one is appended.
        EXPECT_EQ(Mine().circles[0].userId, c.circlesAfter == 2 ? 99u : 7u);
        EXPECT_EQ(Theirs().lineSegments[0].userId, 5u);
    }
}

// Self's upward-facing segment rises from y 0 to y 10 in ten sub-steps against a partner's circle of
// radius 1 (user 7). The first sub-step starts the circle at the partner's old circle; later ones at
// its definition centre placed at the sub-step's start. (The old circle is moved by hand to tell them
// apart.)
TEST_F(PairEdgeTest, SegmentCircleStartCircleOfFirstAndLaterSubSteps)
{
    struct Case
    {
        const char* name;
        Vector2D partnerAt;
        Vector2D oldCircle;
        float stepIndex;
        bool contact;
        Vector2D point;
    };
    const Case cases[] = {
        {"first sub-step: the old circle", Vector2D(0, 30), Vector2D(0, 1.5f), 1.0f, true, Vector2D(0, 0.5f)},
        {"later sub-step: not the old circle", Vector2D(0, 30), Vector2D(0, 2.5f), 2.0f, false, Vector2D()},
        {"later sub-step: the placed centre", Vector2D(0, 2.5f), Vector2D(0, 30), 2.0f, true, Vector2D(0, 1.5f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kFacingUp, Vector2D(0, 0), Vector2D(0, 10));
        Make(partner, partnerActor, Circles({{Vector2D(0, 0), 1, 7}}), c.partnerAt, c.partnerAt);
        partner->oldCircles[0].center = c.oldCircle;
        float ownTime = 2.0f;
        float partnerTime = 2.0f;
        bool ownContact = false;
        bool partnerContact = false;
        self->SweepBothLineSegmentCircle(partner.get(), 0, 0.1f, c.stepIndex, ownTime, partnerTime, 10, ownContact,
                                         partnerContact);
        EXPECT_EQ(ownContact, c.contact);
        if (!c.contact)
        {
            EXPECT_EQ(Mine().currentCirclesNumber, 0);
            continue;
        }
        EXPECT_FLOAT_EQ(ownTime, 0.5f);
        ASSERT_EQ(Mine().currentCirclesNumber, 1);
        ExpectVector(Mine().circles[0].contactPoint[0], c.point);
        ExpectVector(Mine().circles[0].normal[0], Vector2D(0, -1));
        EXPECT_EQ(Mine().circles[0].userId, 7u);
        EXPECT_EQ(Mine().circles[0].myLineSegmentUserId[0], 5);
    }
}

// Self's upward-facing segment rises by 1 in one sub-step while the partner, with two circles of
// radius 1, sinks by 1 from (0, 5). The near circle (local (0, -3.5), user 8) is entered by the
// segment at time 0.5; the far one either stands off to the side (local (20, 0), user 9: the partner
// half gates and misses) or would land on the segment at 0.5 itself (local (3, -2.5), user 9).
TEST_F(PairEdgeTest, SegmentCirclePartnerHalfAfterAnOwnContact)
{
    struct Case
    {
        const char* name;
        std::vector<CircleSpec> partnerCircles;
        bool partnerContact;
        float partnerTime;
    };
    const Case cases[] = {
        // The far circle first: its partner half passes the gate and misses, then self's contact. The
        // partner gets the mirrored entry but neither the flag nor a time.
        {"partner half gated before the own contact", {{Vector2D(20, 0), 1, 9}, {Vector2D(0, -3.5f), 1, 8}}, false, 2.0f},
        // The near circle first: after self's contact the landing circle's partner half is not tried,
        // so the partner never gated and takes time 1.0 with the mirror (not its own 0.5).
        {"partner half skipped after the own contact", {{Vector2D(0, -3.5f), 1, 8}, {Vector2D(3, -2.5f), 1, 9}}, true, 1.0f},
        // The same with a far circle after the contact, whose gate would open were its half tried.
        {"far partner half skipped after the own contact", {{Vector2D(0, -3.5f), 1, 8}, {Vector2D(20, 0), 1, 9}}, true,
         1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Make(self, selfActor, kFacingUp, Vector2D(0, 0), Vector2D(0, 1));
        Make(partner, partnerActor, Circles(c.partnerCircles), Vector2D(0, 5), Vector2D(0, 4));
        float ownTime = 2.0f;
        float partnerTime = 2.0f;
        bool ownContact = false;
        bool partnerContact = false;
        self->SweepBothLineSegmentCircle(partner.get(), 0, 1.0f, 1.0f, ownTime, partnerTime, 1, ownContact,
                                         partnerContact);
        EXPECT_TRUE(ownContact);
        EXPECT_FLOAT_EQ(ownTime, 0.5f);
        EXPECT_EQ(partnerContact, c.partnerContact);
        EXPECT_FLOAT_EQ(partnerTime, c.partnerTime);
        ASSERT_EQ(Mine().currentCirclesNumber, 1);
        ASSERT_EQ(Theirs().currentLineSegmentsNumber, 1);
        EXPECT_EQ(Theirs().currentCirclesNumber, 0);
        const CIR_C& mine = Mine().circles[0];
        const LNS_C& theirs = Theirs().lineSegments[0];
        ExpectVector(mine.contactPoint[0], Vector2D(0, 0.5f));
        ExpectVector(mine.normal[0], Vector2D(0, -1));
        EXPECT_EQ(mine.userId, 8u);
        EXPECT_EQ(theirs.contactPoint[0], mine.contactPoint[0]);
        EXPECT_EQ(theirs.normal[0], -mine.normal[0]);
        EXPECT_EQ(theirs.userId, 5u);
        EXPECT_EQ(theirs.myCircleUserId[0], 8);
    }
}

// A body turning in place from 0 to 90 degrees about (10, 0), its circle (radius 1, user 3) on the
// pivot, against a still partner's segment from (10, 10) to (0, 10) facing down (user 4). Turning
// about the pivot, the segment's end points never come near the circle. Traced about a stale position
// at time t (the origin, left by no segment test of this sub-step), the end (10, 10) runs straight
// down through the circle.
TEST_F(PairEdgeTest, CircleTestTracesAboutTheStoredPosition)
{
    for (const bool segmentTestFirst : {false, true})
    {
        SCOPED_TRACE(segmentTestFirst ? "position stored by the segment test" : "stale position");
        Make(self, selfActor, Circles({{Vector2D(0, 0), 1, 3}}), Vector2D(10, 0), Vector2D(10, 0), 0, 90);
        Make(partner, partnerActor, Segments({{Vector2D(10, 10), Vector2D(0, 10), 4}}), Vector2D(0, 0),
             Vector2D(0, 0));
        float ownTime = 2.0f;
        if (segmentTestFirst)
        {
            EXPECT_FALSE(self->SweepOneLineSegmentCircle(partner.get(), 0, 1.0f, 1.0f, ownTime));
            ExpectVector(self->positionAtTime, Vector2D(10, 0));
        }
        else
            EXPECT_EQ(self->positionAtTime, Vector2D(0, 0));
        const bool contact = self->SweepOneCircleLineSegment(partner.get(), 0, 1.0f, 1.0f, ownTime);
        EXPECT_EQ(contact, !segmentTestFirst);
        if (segmentTestFirst)
        {
            EXPECT_EQ(Mine().currentLineSegmentsNumber, 0);
            EXPECT_EQ(Theirs().currentCirclesNumber, 0);
            continue;
        }
        // The end (10, 10) meets the circle's top 9 units along its 20-unit path.
        EXPECT_NEAR(ownTime, 0.45f, 1e-5f);
        ASSERT_EQ(Mine().currentLineSegmentsNumber, 1);
        const LNS_C& mine = Mine().lineSegments[0];
        ExpectVector(mine.contactPoint[0], Vector2D(10, 10));
        ExpectVector(mine.normal[0], Vector2D(0, -1));
        EXPECT_EQ(mine.penetrationDistance, 0.0f);
        EXPECT_EQ(mine.userId, 4u);
        EXPECT_EQ(mine.myCircleUserId[0], 3);
        ASSERT_EQ(Theirs().currentCirclesNumber, 1);
        ExpectVector(Theirs().circles[0].normal[0], Vector2D(0, 1));
        EXPECT_EQ(Theirs().circles[0].userId, 3u);
        EXPECT_EQ(Theirs().circles[0].myLineSegmentUserId[0], 4);
    }
}

// Through the engine: a body's attack circle reaches another body's body circle.
TEST(CirclePairEngineTest, AttackCircleReachesABodyCircle)
{
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    FrameSpec attacker;
    attacker.rectangle = BeckRect(10, -5, 20, -10);
    attacker.circles = {{Vector2D(15, 0), 3, 77}};
    FrameSpec target;
    target.rectangle = BeckRect(10, -10, 10, -10);
    target.circles = {{Vector2D(0, 0), 5, 88}};
    OwnedActor attackerActor({{attacker}});
    OwnedActor targetActor({{target}});
    int attackerOwner = 0;
    int targetOwner = 0;
    BodyPointer first = MakeBody(attackerActor.Get(), {1, 0, {0}, 4.0f, true});
    BodyPointer second = MakeBody(targetActor.Get(), {1, 0, {0}, 4.0f, true});
    first->SetOwner(&attackerOwner);
    second->SetOwner(&targetOwner);
    DynamicObject* a = first.get();
    DynamicObject* b = second.get();
    const CollisionId attackerId = engine.AddObject(first.release(), 0, Vector2D(100, 100));
    const CollisionId targetId = engine.AddObject(second.release(), 0, Vector2D(130, 100));
    a->ResetMotion();
    b->ResetMotion();
    // The attack circle's centre starts at 115, 4 units a frame; the circles touch when it is at 122.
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
        EXPECT_EQ(ofA.id & 0xFFFF, targetId & 0xFFFF);
        EXPECT_EQ(ofB.id & 0xFFFF, attackerId & 0xFFFF);
        EXPECT_EQ(ofA.partnerOwner, &targetOwner);
        EXPECT_EQ(ofB.partnerOwner, &attackerOwner);
        ASSERT_EQ(ofA.currentCirclesNumber, 1) << DescribeResults(*a);
        ASSERT_EQ(ofB.currentCirclesNumber, 1) << DescribeResults(*b);
        EXPECT_EQ(ofA.currentLineSegmentsNumber, 0);
        EXPECT_EQ(ofA.circles[0].userId, 88u);
        EXPECT_EQ(ofA.circles[0].myCircleUserId[0], 77);
        EXPECT_EQ(ofB.circles[0].userId, 77u);
        EXPECT_EQ(ofB.circles[0].myCircleUserId[0], 88);
        ExpectVector(ofA.circles[0].contactPoint[0], Vector2D(125, 100), 1e-3f);
        ExpectVector(ofB.circles[0].contactPoint[0], Vector2D(125, 100), 1e-3f);
        ExpectVector(ofA.circles[0].normal[0], Vector2D(-1, 0));
        ExpectVector(ofB.circles[0].normal[0], Vector2D(1, 0));
        // The rest of the frame's motion beyond the touch.
        EXPECT_NEAR(ofA.circles[0].penetrationDistance, 1.0f, 1e-3f);
        EXPECT_NEAR(ofB.circles[0].penetrationDistance, 1.0f, 1e-3f);
        // The touch comes at the end of sub-step 3 of 4: three quarters into the frame.
        ExpectVector(ofA.contactPosition, Vector2D(107, 100), 1e-3f);
        EXPECT_EQ(ofB.contactPosition, Vector2D(130, 100));
    }
    EXPECT_TRUE(met);
    engine.Clear();
}

} // namespace
