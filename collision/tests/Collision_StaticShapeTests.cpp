/*
 * Tests for the static circle and line-segment collision shapes. They check that each class
 * numbers its instances from its own id counter, and that cloning takes a fresh id while copying
 * every other field and making a separate geometry. They check that assignment keeps the target's
 * id. They check that Save and Load round-trip the fields and restore the class counter from the
 * stream, and that corrupt or short streams set the file's failed flag.
 */
#include "collision/Collision_GeometricCollision.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;

class StaticShapeTest : public testing::Test
{
protected:
    // Both counters are reset before and after each test, so ids in every test start at 1 and no
    // test depends on the order the tests run in.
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
};

TEST_F(StaticShapeTest, IdCountersArePerClassAndReset)
{
    StaticCollisionCircle first;
    StaticCollisionCircle second;
    StaticCollisionLineSegment segment;
    // The second circle takes 2, but the segment still takes 1 because the two classes keep
    // separate counters.
    EXPECT_EQ(first.GetIdValue(), 1);
    EXPECT_EQ(second.GetIdValue(), 2);
    EXPECT_EQ(segment.GetIdValue(), 1);
    EXPECT_EQ(first.kind, KindStaticCircle);
    EXPECT_EQ(segment.kind, KindStaticLineSegment);
    EXPECT_EQ(first.GetCircleValue(), nullptr);
    EXPECT_EQ(first.GetUserIdValue(), 0u);
    EXPECT_FALSE(first.touched);

    // Resetting the circle counter leaves the segment counter alone, so the next segment continues
    // at 2.
    StaticCollisionCircle::ResetIdCounter();
    StaticCollisionCircle afterReset;
    EXPECT_EQ(afterReset.GetIdValue(), 1);
    StaticCollisionLineSegment nextSegment;
    EXPECT_EQ(nextSegment.GetIdValue(), 2);
}

TEST_F(StaticShapeTest, CloneTakesTheNextIdAndAGeometryOfItsOwn)
{
    int owner = 0;
    auto source = std::make_unique<StaticCollisionCircle>();
    // Three throwaway circles take ids 2, 3 and 4 after the source's 1, so the clone must take 5.
    for (int i = 0; i < 3; ++i)
        StaticCollisionCircle unused;
    source->SetCircleValue(new Math::Circle2D(Math::Vector2D(1, 2), 3));
    source->SetUserIdValue(77);
    source->SetZCollisionValue(5);
    source->touched = true;
    source->SetOwner(&owner);

    std::unique_ptr<StaticCollisionCircle> clone(source->Clone());
    EXPECT_EQ(clone->GetIdValue(), 5);
    EXPECT_EQ(clone->GetUserIdValue(), 77u);
    EXPECT_EQ(clone->GetZCollisionValue(), 5);
    EXPECT_TRUE(clone->touched);
    EXPECT_EQ(clone->GetOwner(), &owner);
    ASSERT_NE(clone->GetCircleValue(), nullptr);
    // The clone's circle is a separate object, so it stays readable after the source and its
    // circle are destroyed.
    EXPECT_NE(clone->GetCircleValue(), source->GetCircleValue());
    source.reset();
    EXPECT_EQ(clone->GetCircleValue()->center, Math::Vector2D(1, 2));
    EXPECT_EQ(clone->GetCircleValue()->radius, 3.0f);

    StaticCollisionCircle assigned;
    const std::int32_t ownId = assigned.GetIdValue();
    // Assignment copies the fields and deep-copies the circle but keeps the target's own id.
    assigned = *clone;
    EXPECT_EQ(assigned.GetIdValue(), ownId);
    EXPECT_NE(assigned.GetCircleValue(), clone->GetCircleValue());
    EXPECT_EQ(assigned.GetCircleValue()->radius, 3.0f);

    StaticCollisionLineSegment segment;
    segment.SetLineSegmentValue(new Math::LineSegment2D(Math::Vector2D(0, 0), Math::Vector2D(4, 0)));
    std::unique_ptr<StaticCollisionLineSegment> segmentClone(segment.Clone());
    // The segment is the first segment built in this test, id 1, so its clone takes 2.
    EXPECT_EQ(segmentClone->GetIdValue(), 2);
    EXPECT_EQ(segmentClone->GetLineSegmentValue()->pointB, Math::Vector2D(4, 0));
}

TEST_F(StaticShapeTest, StreamsRestoreTheCounter)
{
    std::vector<std::unique_ptr<StaticCollisionCircle>> circles;
    Core::MemoryFile file;
    for (int i = 0; i < 3; ++i)
    {
        circles.push_back(std::make_unique<StaticCollisionCircle>());
        circles.back()->SetCircleValue(new Math::Circle2D(Math::Vector2D(static_cast<float>(i), 0), 2));
        circles.back()->SetUserIdValue(10u + static_cast<std::uint32_t>(i));
    }
    for (const auto& circle : circles)
        circle->Save(file);
    // Each saved circle record is 30 bytes, so three records give 90.
    EXPECT_EQ(file.GetBuffer().bytes.size(), 3u * 30u);
    std::int32_t counter = 0;
    // Bytes 16 to 19 of the first record hold the class counter at save time. After three circles
    // exist, the next id is 4.
    std::memcpy(&counter, file.GetBuffer().bytes.data() + 16, 4);
    EXPECT_EQ(counter, 4);

    StaticCollisionCircle::ResetIdCounter();
    int owner = 0;
    for (int i = 0; i < 3; ++i)
    {
        StaticCollisionCircle loaded;
        loaded.SetOwner(&owner);
        loaded.Load(file);
        ASSERT_FALSE(file.HasFailed());
        EXPECT_EQ(loaded.GetIdValue(), i + 1);
        EXPECT_EQ(loaded.GetUserIdValue(), 10u + static_cast<std::uint32_t>(i));
        EXPECT_EQ(loaded.GetCircleValue()->center.x, static_cast<float>(i));
        // Load clears the owner that was set before it; the owner is not part of the stream.
        EXPECT_EQ(loaded.GetOwner(), nullptr);
    }
    // After the three loads the counter is back at 4, the value stored in the stream, so the next
    // new circle gets id 4.
    EXPECT_EQ(StaticCollisionCircle::GetIdCounter(), 4);
    StaticCollisionCircle next;
    EXPECT_EQ(next.GetIdValue(), 4);

    Core::MemoryFile segmentFile;
    StaticCollisionLineSegment segment;
    segment.SetLineSegmentValue(new Math::LineSegment2D(Math::Vector2D(1, 2), Math::Vector2D(3, 4)));
    // 300 does not fit in a uint8_t and wraps to 300 - 256 = 44, which the reload returns.
    segment.SetZCollisionValue(static_cast<std::uint8_t>(300));
    segment.Save(segmentFile);
    EXPECT_EQ(segmentFile.GetBuffer().bytes.size(), 34u);
    StaticCollisionLineSegment loadedSegment;
    loadedSegment.Load(segmentFile);
    EXPECT_EQ(loadedSegment.GetZCollisionValue(), 44);
    EXPECT_EQ(loadedSegment.GetLineSegmentValue()->pointB, Math::Vector2D(3, 4));
}

TEST_F(StaticShapeTest, CorruptStreamsFail)
{
    StaticCollisionCircle source;
    source.SetCircleValue(new Math::Circle2D());
    Core::MemoryFile file;
    source.Save(file);
    const std::vector<std::uint8_t> good = file.GetBuffer().bytes;
    struct Case
    {
        const char* name;
        std::size_t offset;
        std::uint8_t value;
    };
    // The first case overwrites byte 0. The second zeroes the whole counter field. The third sets
    // the high byte of the counter field, which makes the stored value negative when the host is
    // little-endian.
    const Case cases[] = {{"other kind", 0, 3}, {"zero counter", 16, 0}, {"negative counter", 19, 0x80}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        if (c.offset == 16)
            bytes[17] = bytes[18] = bytes[19] = 0;
        Core::MemoryFile in(bytes.data(), bytes.size());
        const std::int32_t counter = StaticCollisionCircle::GetIdCounter();
        StaticCollisionCircle loaded;
        loaded.Load(in);
        EXPECT_TRUE(in.HasFailed());
        // Each loop step constructs one circle, which raises the counter by one. The failed Load
        // adds nothing more and does not write the bad stored value.
        EXPECT_EQ(StaticCollisionCircle::GetIdCounter(), counter + 1);
    }
    // A stream cut to 10 bytes is shorter than one 30-byte record, so Load fails.
    Core::MemoryFile shortFile(good.data(), 10);
    StaticCollisionCircle loaded;
    loaded.Load(shortFile);
    EXPECT_TRUE(shortFile.HasFailed());
}

} // namespace
