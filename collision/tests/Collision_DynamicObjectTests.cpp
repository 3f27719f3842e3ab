/*
 * Tests DynamicObject on its own. They cover its defaults, the z clamp, the centre offset on
 * positions, working lists sized to an actor's largest frame, and what copying and assignment keep
 * or reset. They also cover the Save/Load round trip, rejection of corrupt or truncated streams,
 * and the process-wide sub-step cap maximumInterpolationSteps. That cap is carried in a saved
 * stream and clamped by CollisionEngine::SetMaximumInterpolationSteps. Several tests change the
 * cap, so the fixture puts it back to 20 after each one, and the later expectations assume 20.
 */
#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Engine.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

using namespace Collision2D;
using namespace Collision2D::Testing;
using Math::Vector2D;

// Restores the process-wide sub-step cap a test changes.
class DynamicObjectTest : public testing::Test
{
protected:
    // Later tests expect a cap of 20, so a cap left changed by a failing test must not leak into
    // them.
    void TearDown() override { maximumInterpolationSteps = 20; }
};

// Item i of each kind sits at y = i, shifted by tag in x. So a copied list shows which frame it
// came from: with tag 1, segment 2 starts at (1, 2).
FrameSpec Frame(int segments, int circles, int hotSpots, float tag = 0.0f)
{
    FrameSpec spec;
    spec.rectangle = BeckRect(10, -10, 10, -10);
    for (int i = 0; i < segments; ++i)
        spec.segments.push_back({Vector2D(tag, static_cast<float>(i)), Vector2D(tag + 1, static_cast<float>(i)),
                                 static_cast<std::uint32_t>(i)});
    for (int i = 0; i < circles; ++i)
        spec.circles.push_back({Vector2D(tag, static_cast<float>(i)), 2.0f, static_cast<std::uint32_t>(i)});
    for (int i = 0; i < hotSpots; ++i)
        spec.hotSpots.push_back(Vector2D(tag, static_cast<float>(i)));
    return spec;
}

TEST_F(DynamicObjectTest, Defaults)
{
    DynamicObject body;
    EXPECT_EQ(body.kind, KindDynamicObject);
    EXPECT_EQ(body.GetOwner(), nullptr);
    // A fresh body collides with no group.
    for (int group = 0; group < 256; ++group)
        EXPECT_FALSE(body.GetCanCollidValue(static_cast<std::uint8_t>(group)));
    EXPECT_EQ(body.GetOldBoundingRectangleValue(), BeckRect(0, 0, 1, 1));
    EXPECT_EQ(body.GetSweptBoundingRectangleValue(), BeckRect(0, 0, 1, 1));
    EXPECT_EQ(body.GetBoundingRectangleValue(), BeckRect());
    // A default body starts with 10 sub-steps, room for 5 candidates and 20 tile-map result slots.
    // Constructing with nullptr gives the same candidate room.
    EXPECT_EQ(body.GetStepCount(), 10);
    EXPECT_EQ(body.GetCandidateCapacity(), 5);
    EXPECT_EQ(body.GetCandidateCount(), 0);
    EXPECT_TRUE(body.GetBoundingRectangleCheckingTileMapValue());
    EXPECT_EQ(body.GetCollisionTypeValue(), 0);
    EXPECT_EQ(body.GetCurrentCollisionFrame(), nullptr);
    EXPECT_EQ(body.GetLineSegmentList(), nullptr);
    EXPECT_EQ(body.GetResultBuffers().tmapResults.size(), 20u);
    EXPECT_EQ(DynamicObject(nullptr).GetCandidateCapacity(), 5);
}

TEST_F(DynamicObjectTest, ZRuleAndPositionsWithACentreOffset)
{
    DynamicObject body;
    // Values above 254 are stored as 254, including 255 and the largest uint32. Values up to 254
    // are kept.
    const std::pair<std::uint32_t, int> cases[] = {{255, 254}, {254, 254}, {0, 0}, {7, 7}, {0xFFFFFFFFu, 254}};
    for (const auto& [given, stored] : cases)
    {
        body.SetZCollisionValue(given);
        EXPECT_EQ(body.GetZCollisionValue(), stored) << given;
    }

    // With a centre of (10, 0), both getters read 10 less in x than the values set: 100 → 90 and
    // 60 → 50.
    body.SetCenter(Vector2D(10, 0));
    body.SetPositionValue(Vector2D(100, 50));
    body.SetOldPositionValue(Vector2D(60, 50));
    EXPECT_EQ(body.GetPositionValue(), Vector2D(90, 50));
    EXPECT_EQ(body.GetOldPositionValue(), Vector2D(50, 50));
    body.SetCenter(Vector2D(0, 0));
    EXPECT_EQ(body.GetPositionValue(), Vector2D(100, 50));
    EXPECT_EQ(body.GetOldPositionValue(), Vector2D(50, 50));
    EXPECT_EQ(body.GetCenter(), Vector2D(0, 0));
}

TEST_F(DynamicObjectTest, WorkingListsTakeTheLargestFrameOfEachKind)
{
    // Largest segment count 3 appears first in animation 0 frame 1 (tag 1) and again in animation 1.
    OwnedActor actor({{Frame(1, 2, 0, 0), Frame(3, 1, 0, 1)}, {Frame(3, 2, 0, 2), Frame(0, 0, 0, 3)}});
    // Whichever frame is selected, the lists are sized to the largest counts across the actor: 3
    // segments and 2 circles.
    for (const auto& [animation, frame] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {0, 1}})
    {
        SCOPED_TRACE(testing::Message() << animation << "/" << frame);
        DynamicObject body;
        body.AttachCollisionData(actor.Get(), static_cast<std::uint32_t>(animation), static_cast<std::uint32_t>(frame));
        EXPECT_EQ(body.GetCurrentCollisionFrame(), actor.Frame(static_cast<std::size_t>(animation), static_cast<std::size_t>(frame)));
        EXPECT_EQ(body.GetOldLineSegmentList().size(), 3u);
        EXPECT_EQ(body.GetCurrentLineSegmentList().size(), 3u);
        EXPECT_EQ(body.lineSegmentsAtTime.size(), 3u);
        EXPECT_EQ(body.GetCurrentCircleList().size(), 2u);
        EXPECT_TRUE(body.GetCurrentHotSpotList().empty());
        // Copied from the first largest frame.
        EXPECT_EQ(body.GetOldLineSegmentList()[2].pointA, Vector2D(1, 2));
        // The first frame with two circles is animation 0 frame 0, tag 0, so circle 1 is at (0,
        // 1).
        EXPECT_EQ(body.GetOldCircleList()[1].center, Vector2D(0, 1));
        EXPECT_EQ(body.GetCurrentBoundingRectangleValue(), BeckRect(10, -10, 10, -10));
    }

    DynamicObject outside;
    // Animation 5 does not exist, so there is no current frame, but the working lists are still
    // sized from the actor.
    outside.AttachCollisionData(actor.Get(), 5, 0);
    EXPECT_EQ(outside.GetCurrentCollisionFrame(), nullptr);
    EXPECT_EQ(outside.GetCurrentLineSegmentList().size(), 3u);

    // Attaching another actor replaces the working lists and forgets the old definitions.
    OwnedActor small({{Frame(1, 0, 1)}});
    DynamicObject body;
    body.AttachCollisionData(actor.Get(), 0, 1);
    body.SelectCollisionFrame(0, 1, false, false);
    body.PrepareUpdate();
    // Definitions are filled by PrepareUpdate once a frame is selected. AttachCollisionActor
    // empties them until the next selection and update.
    EXPECT_EQ(body.lineSegmentDefinitions.size(), 3u);
    body.AttachCollisionActor(small.Get(), 0, 0);
    EXPECT_EQ(body.GetCurrentLineSegmentList().size(), 1u);
    EXPECT_EQ(body.GetCurrentHotSpotList().size(), 1u);
    EXPECT_TRUE(body.lineSegmentDefinitions.empty());
    body.SelectCollisionFrame(0, 0, false, false);
    body.PrepareUpdate();
    EXPECT_EQ(body.lineSegmentDefinitions.size(), 1u);
}

TEST_F(DynamicObjectTest, CopyAndAssignmentTakeSettingsAndLeaveResultsFresh)
{
    OwnedActor actor({{Frame(2, 1, 1)}, {Frame(1, 1, 0)}});
    int owner = 0;
    // Judging by the checks below, this body has z 9, groups 3 and 255, thickness 0.5,
    // update-on-idle set, and the tile-map rectangle check off.
    BodyPointer source = MakeBody(actor.Get(), {1, 9, {3, 255}, 0.5f, true, false});
    source->SetOwner(&owner);
    source->SetSlotIndex(12);
    source->SetPositionValue(Vector2D(5, 6));
    source->SetOrientationValue(30);
    source->SelectCollisionFrame(1, 0, true, false);
    source->AddCandidate(4);
    source->GetResultBuffers().AdvanceCIRCount();

    const DynamicObject copy(*source);
    DynamicObject assigned;
    assigned.SetSlotIndex(3);
    assigned = *source;
    for (const DynamicObject* body : {static_cast<const DynamicObject*>(&copy), static_cast<const DynamicObject*>(&assigned)})
    {
        EXPECT_EQ(body->GetOwner(), &owner);
        EXPECT_EQ(body->GetZCollisionValue(), 9);
        EXPECT_TRUE(body->GetCanCollidValue(3));
        EXPECT_TRUE(body->GetCanCollidValue(255));
        EXPECT_FALSE(body->GetCanCollidValue(4));
        EXPECT_EQ(body->GetCollisionThicknessValue(), 0.5f);
        EXPECT_TRUE(body->GetUpdateOnIdleValue());
        EXPECT_FALSE(body->GetBoundingRectangleCheckingTileMapValue());
        EXPECT_EQ(body->GetPositionValue(), Vector2D(5, 6));
        EXPECT_EQ(body->GetOrientationValue(), 30.0f);
        EXPECT_EQ(body->animationIndex, 1);
        EXPECT_TRUE(body->horizontalFlip);
        EXPECT_EQ(body->GetCurrentCollisionFrame(), actor.Frame(0, 0));
        EXPECT_EQ(body->GetCandidateCount(), 1);
        EXPECT_EQ(body->GetCandidate(0), 4);
        // Settings and candidates are copied, but result counts come back at zero even though the
        // source had advanced cirCount.
        EXPECT_EQ(body->GetResultBuffers().cirCount, 0);
        EXPECT_EQ(body->GetCurrentLineSegmentList().size(), 2u);
    }
    // The slot index is not taken: the copy has 0 and the assigned body keeps its own 3.
    EXPECT_EQ(copy.GetSlotIndex(), 0);
    EXPECT_EQ(assigned.GetSlotIndex(), 3);

    // The clone keeps the source's actor pointer, and the caller deletes it.
    DynamicObject* clone = source->Clone();
    EXPECT_EQ(clone->GetCollisionActor(), actor.Get());
    delete clone;
    // Self-assignment must leave the working lists as they were.
    auto& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetCurrentLineSegmentList().size(), 2u);
}

TEST_F(DynamicObjectTest, SaveAndLoadRoundTrip)
{
    OwnedActor actor({{Frame(2, 1, 1)}});
    BodyPointer body = MakeBody(actor.Get(), {1, 9, {3, 254}, 0.5f, true, false});
    body->SetSlotIndex(12);
    body->SetCenter(Vector2D(2, 3));
    body->SetOldPositionValue(Vector2D(1, 1));
    body->SetPositionValue(Vector2D(5, 6));
    body->SetOrientationValue(30);
    body->SetCanCollidValue(255, true);
    body->SelectCollisionFrame(0, 0, true, true);
    body->PrepareUpdate();
    for (int slot = 1; slot <= 6; ++slot)
        body->AddCandidate(slot);
    body->GetResultBuffers().AdvanceLNSCount();
    body->GetResultBuffers().lnsResults[0].userId = 99;
    // Set to 7 before Save so the stream carries it. It is reset to 20 before Load, and Load must
    // bring back 7.
    maximumInterpolationSteps = 7;

    Core::MemoryFile file;
    body->Save(file);
    maximumInterpolationSteps = 20;

    DynamicObject loaded{DynamicObject::LoadTimeTag()};
    int owner = 0;
    // An owner set before loading is cleared by Load, since owners are not stored.
    loaded.SetOwner(&owner);
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    EXPECT_EQ(maximumInterpolationSteps, 7);
    EXPECT_EQ(loaded.GetOwner(), nullptr);
    EXPECT_EQ(loaded.GetSlotIndex(), 12);
    EXPECT_EQ(loaded.GetZCollisionValue(), 9);
    EXPECT_EQ(loaded.GetPositionValue(), body->GetPositionValue());
    EXPECT_EQ(loaded.GetOldPositionValue(), body->GetOldPositionValue());
    EXPECT_EQ(loaded.GetDisplacement(), body->GetDisplacement());
    EXPECT_EQ(loaded.GetStepCount(), body->GetStepCount());
    EXPECT_EQ(loaded.GetBoundingRectangleValue(), body->GetBoundingRectangleValue());
    EXPECT_TRUE(loaded.horizontalFlip && loaded.verticalFlip && loaded.HasMoved());
    // Group 254 survives the round trip but 255 does not, and the centre comes back as zero.
    EXPECT_TRUE(loaded.GetCanCollidValue(254));
    EXPECT_FALSE(loaded.GetCanCollidValue(255));
    EXPECT_EQ(loaded.GetCenter(), Vector2D());
    EXPECT_EQ(loaded.lineSegmentDefinitions.size(), 2u);
    // Two definitions are restored, as null entries.
    EXPECT_EQ(loaded.lineSegmentDefinitions[0], nullptr);
    // Adding six candidates to a capacity of 5 left a capacity of 10, and the load keeps both the
    // capacity and the count.
    EXPECT_EQ(loaded.GetCandidateCapacity(), 10);
    EXPECT_EQ(loaded.GetCandidateCount(), 6);
    EXPECT_EQ(loaded.GetCandidate(5), 6);
    EXPECT_EQ(loaded.GetResultBuffers().lnsResults[0].userId, 99u);
    EXPECT_FALSE(loaded.GetBoundingRectangleCheckingTileMapValue());
    EXPECT_EQ(loaded.GetCollisionThicknessValue(), 0.5f);
    // The actor is not stored, so the loaded body has none, and its PrepareUpdate leaves the
    // loaded results as they are.
    EXPECT_EQ(loaded.GetCollisionActor(), nullptr);
    // Without an actor the update leaves it alone.
    loaded.PrepareUpdate();
    EXPECT_EQ(loaded.GetResultBuffers().lnsCount, 1);

    Core::MemoryFile again;
    loaded.Save(again);
    Core::MemoryFile first;
    // The cap goes back to 7 so the reference save carries the same cap as the loaded one.
    maximumInterpolationSteps = 7;
    body->Save(first);
    std::vector<std::uint8_t> expected = first.GetBuffer().bytes;
    // The only differences: entry 255 is not stored anyway, and the centre offset is not stored.
    EXPECT_EQ(again.GetBuffer().bytes, expected);
}

TEST_F(DynamicObjectTest, CorruptStreamsFailSafely)
{
    DynamicObject body;
    Core::MemoryFile file;
    body.Save(file);
    const std::vector<std::uint8_t> good = file.GetBuffer().bytes;
    // Offsets of the stream fields.
    constexpr std::size_t kKind = 0;
    // kSegmentCount and kCapacity are sums of the byte sizes of the fields stored before them in a
    // default body's stream.
    constexpr std::size_t kSteps = 12;
    constexpr std::size_t kSlot = 16;
    constexpr std::size_t kSegmentCount = 4 * 5 + 1 + 8 * 3 + 4 * 2 + 8 + 4 + 8 + 4 + 8 + 4 + 1;
    constexpr std::size_t kCapacity = kSegmentCount + 12 + 16 + 3 + 4 + 255 + 16;
    struct Case
    {
        const char* name;
        std::size_t offset;
        std::int32_t value;
        bool fails;
    };
    // Each case writes one 4-byte int over the good stream at the given offset. A candidate count
    // equal to its capacity fails, so the count must stay below the capacity. A cap of 1 leaves
    // the load intact but is not taken.
    const Case cases[] = {
        {"valid", kSlot, 5, false},
        {"other kind", kKind, 2, true},
        {"negative slot", kSlot, -1, true},
        {"slot beyond the ids", kSlot, 60000, true},
        {"negative definitions", kSegmentCount, -1, true},
        {"huge definitions", kSegmentCount, 0x7FFFFFFF, true},
        {"zero candidate capacity", kCapacity, 0, true},
        {"huge candidate capacity", kCapacity, 0x7FFFFFFF, true},
        {"candidate count at capacity", kCapacity + 4, 5, true},
        {"step cap of 1 is ignored", kSteps, 1, false},
        {"step cap above the bound", kSteps, kMaximumLoadedInterpolationSteps + 1, true},
        {"huge step cap", kSteps, std::numeric_limits<std::int32_t>::max(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        Core::MemoryFile in(bytes.data(), bytes.size());
        DynamicObject loaded{DynamicObject::LoadTimeTag()};
        loaded.Load(in);
        EXPECT_EQ(in.HasFailed(), c.fails);
        // Whether or not the load fails, the cap stays 20.
        EXPECT_EQ(maximumInterpolationSteps, 20);
        // A body from a failed or partial load must still accept a candidate and run
        // PrepareUpdate.
        loaded.AddCandidate(3);
        loaded.PrepareUpdate();
    }
    // Every truncation tried, in steps of 37 bytes, short of the full stream must make the load
    // fail.
    for (std::size_t length = 0; length < good.size(); length += 37)
    {
        Core::MemoryFile in(good.data(), length);
        DynamicObject loaded{DynamicObject::LoadTimeTag()};
        loaded.Load(in);
        EXPECT_TRUE(in.HasFailed()) << length;
    }
}

// A saved engine whose body carries the sub-step cap: a cap within the bound is taken, a larger
// one refuses the save and leaves the cap, so the next update sub-steps as before.
TEST_F(DynamicObjectTest, ASavedSubStepCapAboveTheBoundIsRefused)
{
    OwnedActor actor({{Frame(1, 1, 0)}});
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    BodyPointer owned = MakeBody(actor.Get(), {1, 0, {0}});
    DynamicObject* body = owned.get();
    const CollisionId id = engine.AddObject(owned.release(), 0, Vector2D(0, 0));
    constexpr std::int32_t kMarked = 777;
    // The marked cap's bytes are found in the saved engine. 777 is 0x309, so the search pattern is
    // {9, 3, 0, 0}, in little-endian order.
    maximumInterpolationSteps = kMarked;
    Core::MemoryFile saved;
    engine.Save(saved);
    maximumInterpolationSteps = 20;
    std::vector<std::uint8_t> good = saved.GetBuffer().bytes;
    const std::uint8_t mark[4] = {kMarked & 0xFF, kMarked >> 8, 0, 0};
    const auto at = std::search(good.begin(), good.end(), mark, mark + 4);
    ASSERT_NE(at, good.end());
    // Exactly one match, so the offset found is the cap and nothing else.
    ASSERT_EQ(std::search(at + 1, good.end(), mark, mark + 4), good.end()) << "the cap is written once";
    const std::size_t offset = static_cast<std::size_t>(at - good.begin());

    struct Case
    {
        std::int32_t cap;
        bool refused;
        std::int32_t after;
    };
    // Caps up to kMaximumLoadedInterpolationSteps are taken. Larger ones fail the load and leave
    // the cap at 20.
    const Case cases[] = {{kMarked, false, kMarked},
                          {kMaximumLoadedInterpolationSteps, false, kMaximumLoadedInterpolationSteps},
                          {kMaximumLoadedInterpolationSteps + 1, true, 20},
                          {std::numeric_limits<std::int32_t>::max(), true, 20}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cap);
        maximumInterpolationSteps = 20;
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, &c.cap, 4);
        Core::MemoryFile in(bytes.data(), bytes.size());
        CollisionEngine loaded;
        loaded.Load(in);
        EXPECT_EQ(in.HasFailed(), c.refused);
        EXPECT_EQ(CollisionEngine::GetMaximumInterpolationSteps(), c.after);
        loaded.Clear();
    }

    // A fast move takes as many sub-steps as the cap allows, and no more.
    maximumInterpolationSteps = 20;
    // A jump of 100000 in one frame uses every sub-step the cap of 20 allows.
    engine.SetObjectPosition(id, Vector2D(100000, 0));
    engine.Update(1.0f / 60.0f);
    EXPECT_EQ(body->GetStepCount(), 20);
    engine.Clear();
}

TEST_F(DynamicObjectTest, TheSetterKeepsTheSubStepCapToTheBoundLoadsUse)
{
    OwnedActor actor({{Frame(1, 1, 0)}});
    CollisionEngine engine;
    engine.Clear();
    engine.AddLayer();
    BodyPointer owned = MakeBody(actor.Get(), {1, 0, {0}});
    DynamicObject* body = owned.get();
    const CollisionId id = engine.AddObject(owned.release(), 0, Vector2D(0, 0));
    constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
    struct Case
    {
        std::int32_t asked;
        std::int32_t after; // from 20
    };
    // Starting from 20, the setter takes values from 2 up to the load bound. It ignores 1,
    // anything above the bound, and negative values.
    const Case cases[] = {{1, 20},
                          {2, 2},
                          {999, 999},
                          {kMaximumLoadedInterpolationSteps, kMaximumLoadedInterpolationSteps},
                          {kMaximumLoadedInterpolationSteps + 1, 20},
                          {kMost, 20},
                          {std::numeric_limits<std::int32_t>::min(), 20}};
    // x grows by a million each case, so each update is a fast move that hits the cap.
    float x = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.asked);
        maximumInterpolationSteps = 20;
        CollisionEngine::SetMaximumInterpolationSteps(c.asked);
        EXPECT_EQ(CollisionEngine::GetMaximumInterpolationSteps(), c.after);
        // A fast body takes at most the cap's sub-steps.
        x += 1.0e6f;
        engine.SetObjectPosition(id, Vector2D(x, 0));
        engine.Update(1.0f / 60.0f);
        EXPECT_EQ(body->GetStepCount(), c.after);
    }
    engine.Clear();
}

} // namespace
