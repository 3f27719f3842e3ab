/*
 * Tests collision frames and actors: how rectangles, segments, circles and hot spots are mirrored
 * into the four flip variants, and the byte sizes and round trip of Save and Load. They also cover
 * the list order kept by actor loading, the rule that deleting an actor or animation leaves its
 * children alive, and tree deletion with repeated or null entries. A final test loads images with
 * corrupt counts. Saved returns a frame's serialized bytes, so sizes can be checked and a loaded
 * frame can be compared with the original byte for byte.
 */
#include "collision/Collision_CollisionActor.h"
#include "core/Core_File.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

using namespace Collision2D;
using Math::Vector2D;

// Two frames give equal results here only if they save identically, which makes this a full
// comparison of rectangles, shapes, ids and variants.
std::vector<std::uint8_t> Saved(const CollisionFrame& frame)
{
    Core::MemoryFile file;
    frame.Save(file);
    return file.GetBuffer().bytes;
}

TEST(CollisionFrameTest, RectanglesMirrorAboutTheFrameAxes)
{
    struct Case
    {
        const char* name;
        BeckRect given;
        bool mirror;
        BeckRect variants[kVariantCount];
    };
    // In the expected lists, the horizontal flip (index 2) negates and exchanges the second and
    // third values, so 2, 10 become -10, -2. The vertical flip (index 3) does the same to the
    // first and fourth values, so 30, -4 become 4, -30. Index 1 does both. Without mirroring, all
    // four variants copy the given rectangle, and a rectangle symmetric in both ways maps to
    // itself.
    const Case cases[] = {
        {"mirrored", BeckRect(30, 2, 10, -4), true,
         {BeckRect(30, 2, 10, -4), BeckRect(4, -10, -2, -30), BeckRect(30, -10, -2, -4), BeckRect(4, 2, 10, -30)}},
        {"copied", BeckRect(30, 2, 10, -4), false,
         {BeckRect(30, 2, 10, -4), BeckRect(30, 2, 10, -4), BeckRect(30, 2, 10, -4), BeckRect(30, 2, 10, -4)}},
        {"symmetric", BeckRect(50, -400, 400, -50), true,
         {BeckRect(50, -400, 400, -50), BeckRect(50, -400, 400, -50), BeckRect(50, -400, 400, -50),
          BeckRect(50, -400, 400, -50)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CollisionFrame frame;
        // Before any value is set, the frame's rectangle equals a default BeckRect.
        EXPECT_EQ(frame.GetBoundingRectangle(VariantHFlip), BeckRect());
        frame.SetBoundingRectangleValue(c.given, c.mirror);
        for (int v = 0; v < kVariantCount; ++v)
            EXPECT_EQ(frame.GetBoundingRectangle(v), c.variants[v]) << "variant " << v;
    }
}

TEST(CollisionFrameTest, ShapesMirrorInAllFourVariants)
{
    CollisionFrame frame;
    frame.AddLineSegmentData(Vector2D(1, 2), Vector2D(5, 6), 7, true);
    // Each shape is added twice with the same data, first mirrored and then with mirroring off;
    // the unmirrored copy must keep the given values in every variant.
    frame.AddLineSegmentData(Vector2D(1, 2), Vector2D(5, 6), 8, false);
    frame.AddCircleData(Vector2D(10, 5), 3, 9, true);
    frame.AddCircleData(Vector2D(10, 5), 3, 10, false);
    frame.AddHotSpotData(Vector2D(4, -3), true);
    frame.AddHotSpotData(Vector2D(4, -3), false);

    struct SegmentCase
    {
        Vector2D a;
        Vector2D b;
    };
    // A half turn keeps the ends in order; a single mirror exchanges them.
    const SegmentCase mirrored[kVariantCount] = {
        {{1, 2}, {5, 6}}, {{-1, -2}, {-5, -6}}, {{-5, 6}, {-1, 2}}, {{5, -6}, {1, -2}}};
    // The centre (10, 5) becomes (-10, -5) under both flips, (-10, 5) under the horizontal flip
    // and (10, -5) under the vertical one; the hot spot follows the same sign pattern.
    const Vector2D centres[kVariantCount] = {{10, 5}, {-10, -5}, {-10, 5}, {10, -5}};
    const Vector2D spots[kVariantCount] = {{4, -3}, {-4, 3}, {-4, -3}, {4, 3}};
    for (int v = 0; v < kVariantCount; ++v)
    {
        SCOPED_TRACE(v);
        EXPECT_EQ(frame.lineSegments[0]->GetVariant(v)->pointA, mirrored[v].a);
        EXPECT_EQ(frame.lineSegments[0]->GetVariant(v)->pointB, mirrored[v].b);
        EXPECT_EQ(frame.lineSegments[1]->GetVariant(v)->pointA, Vector2D(1, 2));
        EXPECT_EQ(frame.lineSegments[1]->GetVariant(v)->pointB, Vector2D(5, 6));
        EXPECT_EQ(frame.circles[0]->GetVariant(v)->center, centres[v]);
        // No flip changes a radius.
        EXPECT_EQ(frame.circles[0]->GetVariant(v)->radius, 3.0f);
        EXPECT_EQ(frame.circles[1]->GetVariant(v)->center, Vector2D(10, 5));
        EXPECT_EQ(*frame.hotSpots[0]->GetVariant(v), spots[v]);
        EXPECT_EQ(*frame.hotSpots[1]->GetVariant(v), Vector2D(4, -3));
    }
    // User ids are stored as given, whatever the mirror flag.
    EXPECT_EQ(frame.lineSegments[0]->GetUserIdValue(), 7u);
    EXPECT_EQ(frame.circles[1]->GetUserIdValue(), 10u);
}

TEST(CollisionFrameTest, MirroredSegmentNormalsKeepPointingOutOfTheBody)
{
    // The top edge of a box around the origin, running left to right: its left normal points up,
    // away from the body. Every variant's normal must point away from the origin.
    CollisionFrame frame;
    frame.AddLineSegmentData(Vector2D(-3, 10), Vector2D(5, 10), 0, true);
    for (int v = 0; v < kVariantCount; ++v)
    {
        SCOPED_TRACE(v);
        const Math::LineSegment2D& s = *frame.lineSegments[0]->GetVariant(v);
        const Vector2D d = s.GetDirection();
        // Turning the direction a quarter turn counter-clockwise gives the left normal. For the
        // horizontal flip the ends become (-5, 10) and (3, 10), so the normal is (0, 1), and its
        // dot product with the midpoint (-1, 10) is 10. Without the exchange of ends it would be
        // -10.
        const Vector2D normal(-d.y, d.x);
        const Vector2D middle = s.pointA.Add(s.pointB) * 0.5f;
        EXPECT_GT(Math::DotProduct(normal, middle), 0.0f);
    }
}

TEST(CollisionFrameTest, StreamsAndRoundTrip)
{
    CollisionFrame empty;
    // An empty frame saves as 76 bytes.
    EXPECT_EQ(Saved(empty).size(), 76u);

    CollisionFrame frame;
    frame.SetBoundingRectangleValue(BeckRect(30, 2, 10, -4), true);
    frame.AddLineSegmentData(Vector2D(1, 2), Vector2D(5, 6), 7, true);
    frame.AddCircleData(Vector2D(10, 5), 3, 9, true);
    frame.AddHotSpotData(Vector2D(4, -3), true);
    const std::vector<std::uint8_t> image = Saved(frame);
    // One segment, one circle and one hot spot add 68, 52 and 32 bytes to the empty frame, 228
    // bytes in all.
    EXPECT_EQ(image.size(), 76u + 68u + 52u + 32u);

    Core::MemoryFile file(image.data(), image.size());
    CollisionFrame loaded;
    LoadBudget budget;
    loaded.Load(file, budget);
    ASSERT_FALSE(file.HasFailed());
    // Saving the loaded frame reproduces the image exactly, so every variant and id survived the
    // round trip.
    EXPECT_EQ(Saved(loaded), image);
    EXPECT_EQ(loaded.lineSegments[0]->GetUserIdValue(), 7u);
    EXPECT_EQ(loaded.lineSegments[0]->GetVariant(VariantHFlip)->pointA, Vector2D(-5, 6));

    Core::MemoryFile shapeFile;
    frame.circles[0]->Save(shapeFile);
    EXPECT_EQ(shapeFile.GetBuffer().bytes.size(), 52u);
    std::unique_ptr<DynamicCollisionCircle> clone(frame.circles[0]->Clone());
    // The clone has its own variant storage at a different address, but equal values and the same
    // user id.
    EXPECT_NE(clone->GetVariant(VariantVFlip), frame.circles[0]->GetVariant(VariantVFlip));
    EXPECT_EQ(clone->GetVariant(VariantVFlip)->center, Vector2D(10, -5));
    EXPECT_EQ(clone->GetUserIdValue(), 9u);

    DynamicCollisionLineSegment unset;
    Core::MemoryFile unsetFile;
    unset.Save(unsetFile);
    // A segment with nothing set still saves a full 68 bytes, so the record size does not depend
    // on its content.
    EXPECT_EQ(unsetFile.GetBuffer().bytes.size(), 68u);
}

TEST(CollisionActorTest, LoadKeepsListOrderAndOwnershipStaysWithTheCaller)
{
    auto* actor = new CollisionActor();
    for (int a = 0; a < 2; ++a)
    {
        auto* animation = new CollisionAnimation();
        for (int f = 0; f < 3; ++f)
        {
            auto* frame = new CollisionFrame();
            // Frame f of animation a gets top 10 * a + f (animation 1, frame 2 gets 12) and f + 1
            // circles, so a misplaced frame fails one of the two checks.
            frame->SetBoundingRectangleValue(BeckRect(static_cast<float>(10 * a + f), 0, 1, 0), false);
            for (int s = 0; s <= f; ++s)
                frame->AddCircleData(Vector2D(), 1, static_cast<std::uint32_t>(s), true);
            animation->AppendCollisionFrame(frame);
        }
        actor->AppendCollisionAnimation(animation);
    }
    Core::MemoryFile file;
    actor->Save(file);

    auto* loaded = new CollisionActor();
    loaded->Load(file);
    ASSERT_FALSE(file.HasFailed());
    ASSERT_EQ(loaded->animations.size(), 2u);
    for (int a = 0; a < 2; ++a)
    {
        ASSERT_EQ(loaded->animations[static_cast<std::size_t>(a)]->frames.size(), 3u);
        for (int f = 0; f < 3; ++f)
        {
            const CollisionFrame* frame = loaded->FindFrame(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(f));
            EXPECT_EQ(frame->GetBoundingRectangle(VariantNoFlip).top, static_cast<float>(10 * a + f));
            EXPECT_EQ(frame->circles.size(), static_cast<std::size_t>(f + 1));
        }
    }
    // FindFrame returns null for an animation index equal to the count, for a frame index equal to
    // the count and for the largest 32-bit index.
    EXPECT_EQ(loaded->FindFrame(2, 0), nullptr);
    EXPECT_EQ(loaded->FindFrame(0, 3), nullptr);
    EXPECT_EQ(loaded->FindFrame(0xFFFFFFFFu, 0), nullptr);

    // Animations and actors leave their children alive: deleting them first is safe.
    const std::vector<CollisionAnimation*> animations(actor->animations.begin(), actor->animations.end());
    delete actor;
    for (CollisionAnimation* animation : animations)
    {
        // Frame pointers are copied before the animation goes. frames[2] still reports its 3
        // circles afterwards, which shows that deleting the animation left the frame intact.
        const std::vector<CollisionFrame*> frames(animation->frames.begin(), animation->frames.end());
        delete animation;
        EXPECT_EQ(frames[2]->circles.size(), 3u);
        for (CollisionFrame* frame : frames)
            delete frame;
    }
    DeleteCollisionActorTree(loaded);

    CollisionAnimation emptyAnimation;
    Core::MemoryFile animationFile;
    emptyAnimation.Save(animationFile);
    // An empty animation saves as 4 bytes, the size of the single 32-bit frame count that the
    // corrupt-count images below write for their animation.
    EXPECT_EQ(animationFile.GetBuffer().bytes.size(), 4u);
}

// A tree whose lists name a part twice (a script may append the same frame or animation again)
// frees each part once; the sanitizer run catches a second delete.
TEST(CollisionActorTest, TreeDeletionFreesPartsListedTwiceOnce)
{
    auto* actor = new CollisionActor();
    auto* animation = new CollisionAnimation();
    auto* frame = new CollisionFrame();
    animation->AppendCollisionFrame(frame);
    animation->AppendCollisionFrame(frame);
    // Null entries in either list must be skipped too, as must a null actor below.
    animation->AppendCollisionFrame(nullptr);
    actor->AppendCollisionAnimation(animation);
    actor->AppendCollisionAnimation(animation);
    actor->AppendCollisionAnimation(nullptr);
    DeleteCollisionActorTree(actor);
    DeleteCollisionActorTree(nullptr);
}

TEST(CollisionActorTest, CorruptCountsFailWithoutHugeAllocations)
{
    // Writes an animation count, a frame count, then 16 zero floats and three 32-bit counts. Those
    // make 76 bytes, the size of an empty frame, with the segment count first and two zero counts
    // after it.
    const auto image = [](std::int32_t animations, std::int32_t frames, std::int32_t segments) {
        Core::MemoryFile file;
        Core::WriteInt32(file, animations);
        Core::WriteInt32(file, frames);
        for (int i = 0; i < 16; ++i)
            Core::WriteFloat(file, 0);
        Core::WriteInt32(file, segments);
        Core::WriteInt32(file, 0);
        Core::WriteInt32(file, 0);
        return file.GetBuffer().bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool fails;
    };
    // "valid" is exactly 4 + 4 + 76 bytes. 1000 frames would need at least 76,000 bytes and a
    // million segments 68,000,000 bytes, yet only the one frame follows. Each of these loads has
    // to fail, as do the negative counts.
    const Case cases[] = {
        {"valid", image(1, 1, 0), false},
        {"negative animations", image(-1, 1, 0), true},
        {"huge animations", image(0x7FFFFFFF, 1, 0), true},
        {"negative frames", image(1, -1, 0), true},
        {"more frames than bytes", image(1, 1000, 0), true},
        {"more segments than bytes", image(1, 1, 1000000), true},
        {"negative segments", image(1, 1, -2), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Core::MemoryFile file(c.bytes.data(), c.bytes.size());
        auto* actor = new CollisionActor();
        actor->Load(file);
        EXPECT_EQ(file.HasFailed(), c.fails);
        // At most one animation is kept even when loading fails, and the partial tree is still
        // freed with DeleteCollisionActorTree.
        EXPECT_LE(actor->animations.size(), 1u);
        DeleteCollisionActorTree(actor);
    }
}

} // namespace
