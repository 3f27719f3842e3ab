// The 101 collision actors built from their data, checked against the catalogue's own summaries
// (transcribed separately as test tables): per-actor counts and user ids, the rectangle tables,
// the set's totals, the hero's attacks frame by frame, copies that equal their source yet are
// objects of their own, and the mirrored variants; then the whole set in a Game's assets.

#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/tests/Levels_CollisionActorTables.h"

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/testing/Marrowbeck_GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace
{

using Collision2D::BeckRect;
using Collision2D::CollisionActor;
using Collision2D::CollisionFrame;
using Math::Vector2D;

// Deleter for the ActorPointer unique_ptr below. It hands the root to DeleteCollisionActorTree, so
// dropping a pointer releases the whole tree that BuildCollisionActor made for that actor.
struct DeleteActor
{
    void operator()(CollisionActor* actor) const { Collision2D::DeleteCollisionActorTree(actor); }
};
using ActorPointer = std::unique_ptr<CollisionActor, DeleteActor>;

// All 101 actors, built once for the tests that only read them.
const std::vector<ActorPointer>& Built()
{
    // Function-local static, so the language initialises it once, on the first call. Every test in
    // this program then reads these same trees, so no test may change them.
    static const std::vector<ActorPointer> actors = [] {
        std::vector<ActorPointer> made;
        // Actors are pushed in index order, so Built()[i] is actor i. The summary, copy and
        // rectangle tests index by actor number on that basis.
        for (std::uint32_t i = 0; i < Levels::kCollisionActorCount; ++i)
            made.emplace_back(Levels::BuildCollisionActor(i));
        // The vector of unique_ptrs can only be moved, not copied, into the static.
        return made;
    }();
    return actors;
}

// Sums line segments over every frame of every animation. An actor with no animations, or only
// empty frames, gives 0.
std::size_t Segments(const CollisionActor& actor)
{
    std::size_t count = 0;
    for (const auto* animation : actor.animations)
        for (const auto* frame : animation->frames)
            count += frame->lineSegments.size();
    return count;
}

// Same walk as Segments, counting circles instead.
std::size_t Circles(const CollisionActor& actor)
{
    std::size_t count = 0;
    for (const auto* animation : actor.animations)
        for (const auto* frame : animation->frames)
            count += frame->circles.size();
    return count;
}

// Gathers ids from both segments and circles into one set. An id used by many shapes counts once,
// and shape order does not matter. The int32 cast matches the signed ids of the summary table.
std::set<std::int32_t> UserIds(const CollisionActor& actor)
{
    std::set<std::int32_t> ids;
    for (const auto* animation : actor.animations)
        for (const auto* frame : animation->frames)
        {
            for (const auto& segment : frame->lineSegments)
                ids.insert(static_cast<std::int32_t>(segment->GetUserIdValue()));
            for (const auto& circle : frame->circles)
                ids.insert(static_cast<std::int32_t>(circle->GetUserIdValue()));
        }
    return ids;
}

// Passes the four table values through in their own order. The flip checks below build rectangles
// as (top, left, right, bottom), e.g. BeckRect(want.top, -want.right, -want.left, want.bottom).
BeckRect Rect(const float (&values)[4])
{
    return BeckRect(values[0], values[1], values[2], values[3]);
}

// Two frames hold the same rectangles and shapes, variant for variant, in the same order.
bool SameFrame(const CollisionFrame& a, const CollisionFrame& b)
{
    // Every variant's rectangle must match. Only operator== is used on BeckRect, hence the
    // negation.
    for (int v = 0; v < Collision2D::kVariantCount; ++v)
        if (!(a.boundingRectangles[v] == b.boundingRectangles[v]))
            return false;
    // Sizes are compared first so the index loops below never read past the shorter list.
    if (a.lineSegments.size() != b.lineSegments.size() || a.circles.size() != b.circles.size())
        return false;
    for (std::size_t i = 0; i < a.lineSegments.size(); ++i)
    {
        // Shapes are compared by position, so the same shapes in another order count as different
        // frames.
        if (a.lineSegments[i]->GetUserIdValue() != b.lineSegments[i]->GetUserIdValue())
            return false;
        for (int v = 0; v < Collision2D::kVariantCount; ++v)
        {
            // Each variant's ends are compared, so a copy must carry the mirrored forms too, not
            // just the unflipped one.
            const Math::LineSegment2D* x = a.lineSegments[i]->GetVariant(v);
            const Math::LineSegment2D* y = b.lineSegments[i]->GetVariant(v);
            if (!(x->pointA == y->pointA) || !(x->pointB == y->pointB))
                return false;
        }
    }
    for (std::size_t i = 0; i < a.circles.size(); ++i)
    {
        if (a.circles[i]->GetUserIdValue() != b.circles[i]->GetUserIdValue())
            return false;
        for (int v = 0; v < Collision2D::kVariantCount; ++v)
        {
            const Math::Circle2D* x = a.circles[i]->GetVariant(v);
            const Math::Circle2D* y = b.circles[i]->GetVariant(v);
            // Exact float comparison: a copy is expected to hold identical values, not near ones.
            if (!(x->center == y->center) || x->radius != y->radius)
                return false;
        }
    }
    // Rectangles, ids and all variant geometry agree. Hot spots are not part of this comparison.
    return true;
}

TEST(CollisionActors, EachActorHasTheAnimationsFramesShapesAndUserIdsOfItsSummary)
{
    // Each row names its own actor index, so rows may come in any order and Built()[summary.actor]
    // picks the matching tree.
    ASSERT_EQ(LevelsTesting::kActorSummaries.size(), 101u);
    for (const LevelsTesting::ActorSummary& summary : LevelsTesting::kActorSummaries)
    {
        const CollisionActor& actor = *Built()[summary.actor];
        // ASSERT rather than EXPECT, so the per-animation loop below never indexes past
        // actor.animations.
        ASSERT_EQ(actor.animations.size(), summary.animations) << summary.actor;
        for (std::size_t k = 0; k < summary.animations; ++k)
            EXPECT_EQ(actor.animations[k]->frames.size(), summary.framesPerAnimation[k]) << summary.actor << " " << k;
        EXPECT_EQ(Segments(actor), summary.segments) << summary.actor;
        EXPECT_EQ(Circles(actor), summary.circles) << summary.actor;
        EXPECT_EQ(UserIds(actor), std::set<std::int32_t>(summary.userIds.begin(), summary.userIds.end()))
            << summary.actor;
        // The counts the sprite-row check uses.
        EXPECT_EQ(Levels::CollisionActorFrameCounts(summary.actor), summary.framesPerAnimation) << summary.actor;
    }
    // Index 101 is one past the last actor: it yields an empty count list and a null actor. The
    // null is compared raw, never wrapped in an ActorPointer.
    EXPECT_TRUE(Levels::CollisionActorFrameCounts(101).empty());
    EXPECT_EQ(Levels::BuildCollisionActor(101), nullptr);
}

TEST(CollisionActors, EveryFrameHasTheRectangleOfItsTableWithFlippedVariants)
{
    // A row with empty heroAnimations covers every animation of each listed actor; otherwise it
    // covers only the animation numbers it lists.
    std::map<std::pair<std::uint32_t, std::uint32_t>, BeckRect> expected; // (actor, animation)
    for (const LevelsTesting::RectangleRow& row : LevelsTesting::kRectangleRows)
        for (const std::uint32_t actor : row.actors)
        {
            const std::size_t animations = Built()[actor]->animations.size();
            for (std::uint32_t k = 0; k < animations; ++k)
                if (row.heroAnimations.empty() ||
                    std::find(row.heroAnimations.begin(), row.heroAnimations.end(), k) != row.heroAnimations.end())
                {
                    // Each (actor, animation) pair may be claimed by one row only. A second claim
                    // fails here before it overwrites the first.
                    EXPECT_EQ(expected.count({actor, k}), 0u) << actor << " " << k;
                    expected[{actor, k}] = Rect(row.rectangle);
                }
        }
    std::size_t frames = 0;
    for (std::uint32_t i = 0; i < Levels::kCollisionActorCount; ++i)
        for (std::uint32_t k = 0; k < Built()[i]->animations.size(); ++k)
        {
            // Every animation of every actor must have been covered by some row.
            ASSERT_EQ(expected.count({i, k}), 1u) << i << " " << k;
            const auto& list = Built()[i]->animations[k]->frames;
            for (std::uint32_t j = 0; j < list.size(); ++j, ++frames)
            {
                // Actor 51, animation 1, frames 1 and 2 carry their own rectangle rather than the
                // row's. For want (62, -62, 63, -63) the H flip expected below is (62, -63, 62,
                // -63).
                const bool exception = i == 51 && k == 1 && (j == 1 || j == 2);
                const BeckRect want = exception ? BeckRect(62, -62, 63, -63) : expected[{i, k}];
                const CollisionFrame& frame = *list[j];
                // The other variants are derived from want. H negates and swaps left and right, V
                // negates and swaps top and bottom, and HV does both. E.g. (286, -476, 477, -286)
                // becomes (286, -477, 476, -286) under HV.
                EXPECT_EQ(frame.boundingRectangles[Collision2D::VariantNoFlip], want) << i << " " << k << " " << j;
                EXPECT_EQ(frame.boundingRectangles[Collision2D::VariantHVFlip],
                          BeckRect(-want.bottom, -want.right, -want.left, -want.top));
                EXPECT_EQ(frame.boundingRectangles[Collision2D::VariantHFlip],
                          BeckRect(want.top, -want.right, -want.left, want.bottom));
                EXPECT_EQ(frame.boundingRectangles[Collision2D::VariantVFlip],
                          BeckRect(-want.bottom, want.left, want.right, -want.top));
                EXPECT_TRUE(frame.hotSpots.empty());
            }
        }
    // Frames counted through the rectangle walk must reach the same 398 as the totals test.
    EXPECT_EQ(frames, 398u);
}

TEST(CollisionActors, TheSetHasItsTotalsAndCountsByUserId)
{
    std::size_t animations = 0;
    std::size_t frames = 0;
    // Shape counts per user id over the whole set, kept apart for segments and circles. The map
    // comparison fails on any extra or missing id as well as on a wrong count.
    std::map<std::uint32_t, std::size_t> segmentIds;
    std::map<std::uint32_t, std::size_t> circleIds;
    for (const ActorPointer& actor : Built())
        for (const auto* animation : actor->animations)
        {
            ++animations;
            for (const auto* frame : animation->frames)
            {
                ++frames;
                for (const auto& segment : frame->lineSegments)
                    ++segmentIds[segment->GetUserIdValue()];
                for (const auto& circle : frame->circles)
                    ++circleIds[circle->GetUserIdValue()];
            }
        }
    EXPECT_EQ(Built().size(), 101u);
    EXPECT_EQ(animations, 120u);
    EXPECT_EQ(frames, 398u);
    // 63 + 114 + 162 = 339 segments in all. The circle map below sums to 207 + 66 + 222 + 5 = 500.
    EXPECT_EQ(segmentIds, (std::map<std::uint32_t, std::size_t>{{0, 63}, {13, 114}, {14, 162}}));
    EXPECT_EQ(circleIds, (std::map<std::uint32_t, std::size_t>{{0, 207}, {11, 66}, {15, 222}, {70, 5}}));
}

TEST(CollisionActors, TheHerosAttacksHaveTheirShapesFrameByFrame)
{
    // Actor 18 is the hero; animations 3 to 6 are checked below as its attacks.
    const CollisionActor& hero = *Built()[18];
    // Every frame's first circle is the body circle (0, -50) r 20 of id 0.
    for (const auto* animation : hero.animations)
        for (const auto* frame : animation->frames)
        {
            // ASSERT, so circles[0] below exists and the later circles.size() - 1 never wraps
            // around.
            ASSERT_FALSE(frame->circles.empty());
            EXPECT_EQ(frame->circles[0]->GetVariant(0)->center, Vector2D(0, -50));
            EXPECT_EQ(frame->circles[0]->GetVariant(0)->radius, 20.0f);
            EXPECT_EQ(frame->circles[0]->GetUserIdValue(), 0u);
        }
    // The flurry: segments per frame, and the id-0 triangles of frames 6 and 9.
    const std::vector<std::size_t> flurry = {10, 7, 3, 14, 8, 3, 10, 7, 3, 14, 8, 0, 0, 0};
    // Fourteen frames; the last three carry no segments at all.
    const auto& flurryFrames = hero.animations[4]->frames;
    ASSERT_EQ(flurryFrames.size(), flurry.size());
    for (std::size_t j = 0; j < flurry.size(); ++j)
    {
        EXPECT_EQ(flurryFrames[j]->lineSegments.size(), flurry[j]) << j;
        std::size_t plain = 0;
        for (const auto& segment : flurryFrames[j]->lineSegments)
            plain += segment->GetUserIdValue() == 0 ? 1 : 0;
        EXPECT_EQ(plain, (j == 6 || j == 9) ? 3u : 0u) << j;
    }
    // Slash circles, smash segments and combo circles per frame, as the catalogue lists them.
    struct Attack
    {
        std::uint32_t animation;
        bool circles;
        std::vector<std::size_t> perFrame; // attack shapes, the body circle not counted
    };
    const Attack attacks[] = {
        {3, true, {0, 0, 7, 4, 0, 0, 6, 6, 0, 0, 0, 5, 5, 0, 0, 0, 0, 0}},
        {5, false, {2, 2, 2, 12, 8, 10, 10, 11, 0}},
        {6, true, {2, 4, 4, 4, 4, 4, 2, 2, 3, 3, 3, 4, 4, 5, 6, 8, 11, 12, 13, 13, 0}},
    };
    for (const Attack& attack : attacks)
    {
        const auto& frames = hero.animations[attack.animation]->frames;
        // ASSERT, so frames[j] and perFrame[j] stay in range together.
        ASSERT_EQ(frames.size(), attack.perFrame.size()) << attack.animation;
        for (std::size_t j = 0; j < frames.size(); ++j)
        {
            // For circle attacks the body circle is taken off, e.g. slash frame 2 holds 8 circles
            // and counts as 7. Smash counts segments, as the body is a circle.
            const std::size_t count = attack.circles ? frames[j]->circles.size() - 1 : frames[j]->lineSegments.size();
            EXPECT_EQ(count, attack.perFrame[j]) << attack.animation << " " << j;
        }
    }
    // Standing, running, jumping, hurt and dying: the body circle alone.
    for (const std::uint32_t k : {0u, 1u, 2u, 7u, 8u})
        for (const auto* frame : hero.animations[k]->frames)
        {
            // These animations hold exactly one circle and no segment in every frame.
            EXPECT_EQ(frame->circles.size(), 1u) << k;
            EXPECT_TRUE(frame->lineSegments.empty()) << k;
        }
}

TEST(CollisionActors, CopiesEqualTheirSourceShapeForShapeYetAreObjectsOfTheirOwn)
{
    struct Copy
    {
        std::uint32_t actor;
        std::uint32_t animation;
        std::uint32_t sourceActor;
        std::uint32_t sourceAnimation;
    };
    // Each entry is (copy actor, copy animation, source actor, source animation). Actor 68 copies
    // actor 10's animation 0 twice, once for each of its two animations.
    std::vector<Copy> copies = {
        {75, 0, 18, 1}, {77, 0, 18, 2}, {71, 0, 18, 3}, {72, 0, 18, 4}, {73, 0, 18, 5}, {76, 0, 18, 6},
        {69, 0, 19, 0}, {78, 0, 23, 0}, {79, 0, 50, 0}, {80, 0, 25, 0}, {50, 1, 49, 0}, {50, 2, 49, 1},
        {9, 0, 4, 0},   {74, 0, 3, 0},  {81, 0, 2, 0},  {52, 0, 22, 0}, {66, 0, 65, 0}, {90, 0, 89, 0},
        {97, 0, 96, 0}, {68, 0, 10, 0}, {68, 1, 10, 0}};
    // The loops below add the larger groups: six copies of actor 3, three of actor 1 and 28 of
    // actor 10.
    for (std::uint32_t i : {28u, 29u, 30u, 31u, 32u, 33u})
        copies.push_back({i, 0, 3, 0});
    for (std::uint32_t i : {91u, 92u, 93u})
        copies.push_back({i, 0, 1, 0});
    for (std::uint32_t i : {11u, 12u, 13u, 14u, 15u, 16u, 17u, 35u, 36u, 37u, 38u, 39u, 40u, 41u, 42u, 43u, 44u, 45u,
                            46u, 54u, 55u, 57u, 70u, 82u, 83u, 84u, 85u, 86u})
        copies.push_back({i, 0, 10, 0});
    for (const Copy& c : copies)
    {
        const auto& frames = Built()[c.actor]->animations[c.animation]->frames;
        const auto& source = Built()[c.sourceActor]->animations[c.sourceAnimation]->frames;
        // ASSERT, so frames[j] and source[j] are both valid in the loop.
        ASSERT_EQ(frames.size(), source.size()) << c.actor;
        for (std::size_t j = 0; j < frames.size(); ++j)
        {
            EXPECT_TRUE(SameFrame(*frames[j], *source[j])) << c.actor << " " << c.animation << " frame " << j;
            // Frames and circles are checked by address to be objects of their own. Segments are
            // compared by value only.
            EXPECT_NE(frames[j], source[j]);
            for (std::size_t s = 0; s < frames[j]->circles.size(); ++s)
                EXPECT_NE(frames[j]->circles[s].get(), source[j]->circles[s].get());
        }
        EXPECT_NE(Built()[c.actor].get(), Built()[c.sourceActor].get());
    }
    // Built again, an actor is a new tree with the same data.
    ActorPointer again(Levels::BuildCollisionActor(18));
    EXPECT_NE(again.get(), Built()[18].get());
    EXPECT_TRUE(SameFrame(*again->animations[6]->frames[16], *Built()[18]->animations[6]->frames[16]));
}

TEST(CollisionActors, MirroredVariantsOfASegmentAnOffAxisCircleAndAnAsymmetricRectangle)
{
    // The flurry's first segment, (30, -4)-(-20, -66): a single mirror runs from the mirror of B
    // to the mirror of A; the half turn keeps the ends' order (and so the segment's outward side).
    const auto& segment = *Built()[18]->animations[4]->frames[0]->lineSegments[0];
    struct SegmentCase
    {
        int variant;
        Vector2D a;
        Vector2D b;
    };
    // Worked V flip: negating y gives A' (30, 4) and B' (-20, 66). The single mirror swaps them,
    // so pointA is (-20, 66) and pointB is (30, 4).
    for (const SegmentCase& c : {SegmentCase{Collision2D::VariantNoFlip, {30, -4}, {-20, -66}},
                                 SegmentCase{Collision2D::VariantHVFlip, {-30, 4}, {20, 66}},
                                 SegmentCase{Collision2D::VariantHFlip, {20, -66}, {-30, -4}},
                                 SegmentCase{Collision2D::VariantVFlip, {-20, 66}, {30, 4}}})
    {
        EXPECT_EQ(segment.GetVariant(c.variant)->pointA, c.a) << c.variant;
        EXPECT_EQ(segment.GetVariant(c.variant)->pointB, c.b) << c.variant;
    }
    // The flurry segment carries user id 14.
    EXPECT_EQ(segment.GetUserIdValue(), 14u);
    // The imp's body circle (-12, -2) r 21.
    const auto& circle = *Built()[19]->animations[0]->frames[0]->circles[0];
    struct CircleCase
    {
        int variant;
        Vector2D center;
    };
    // H negates x, V negates y, HV negates both. The radius stays 21 in every variant.
    for (const CircleCase& c : {CircleCase{Collision2D::VariantNoFlip, {-12, -2}}, CircleCase{Collision2D::VariantHVFlip, {12, 2}},
                                CircleCase{Collision2D::VariantHFlip, {12, -2}}, CircleCase{Collision2D::VariantVFlip, {-12, 2}}})
    {
        EXPECT_EQ(circle.GetVariant(c.variant)->center, c.center) << c.variant;
        EXPECT_EQ(circle.GetVariant(c.variant)->radius, 21.0f);
    }
    // The potion flipped horizontally carries its circle at (4, -8).
    EXPECT_EQ(Built()[27]->animations[0]->frames[0]->circles[0]->GetVariant(Collision2D::VariantHFlip)->center,
              Vector2D(4, -8));
    // Actor 67's rectangle, -476 to 477.
    const CollisionFrame& cloud = *Built()[67]->animations[0]->frames[0];
    // Top 286 and bottom -286 are symmetric, so V keeps the rectangle. H turns left -476 and right
    // 477 into -477 and 476, and HV gives the same result as H.
    EXPECT_EQ(cloud.boundingRectangles[Collision2D::VariantNoFlip], BeckRect(286, -476, 477, -286));
    EXPECT_EQ(cloud.boundingRectangles[Collision2D::VariantHFlip], BeckRect(286, -477, 476, -286));
    EXPECT_EQ(cloud.boundingRectangles[Collision2D::VariantHVFlip], BeckRect(286, -477, 476, -286));
    EXPECT_EQ(cloud.boundingRectangles[Collision2D::VariantVFlip], BeckRect(286, -476, 477, -286));
}

TEST(CollisionActors, IrregularDataStaysAsListed)
{
    // Actor 87: four segments in frame 0, the last given twice; none in frames 1 to 4.
    const auto& teleport = Built()[87]->animations[0]->frames;
    // ASSERT, so indices 2 and 3 below exist.
    ASSERT_EQ(teleport[0]->lineSegments.size(), 4u);
    // The last two segments share their end point B.
    EXPECT_EQ(teleport[0]->lineSegments[2]->GetVariant(0)->pointB, teleport[0]->lineSegments[3]->GetVariant(0)->pointB);
    for (std::size_t j = 1; j < teleport.size(); ++j)
        EXPECT_TRUE(teleport[j]->lineSegments.empty()) << j;
    // The lift: its second surface at y 55 standing, 56 moving and at its end.
    const CollisionActor& lift = *Built()[20];
    // Animations 0 to 2 of actor 20. The first surface sits at y 59 throughout; the second sits at
    // 55 in animation 0 and at 56 in animations 1 and 2.
    for (std::uint32_t k = 0; k < 3; ++k)
        for (const auto* frame : lift.animations[k]->frames)
        {
            // Exactly two segments, so index 1 below is in range.
            ASSERT_EQ(frame->lineSegments.size(), 2u);
            EXPECT_EQ(frame->lineSegments[0]->GetVariant(0)->pointA.y, 59.0f);
            EXPECT_EQ(frame->lineSegments[1]->GetVariant(0)->pointA.y, k == 0 ? 55.0f : 56.0f);
        }
    // The crumbling wall keeps its outline for five frames.
    const auto& crumbling = Built()[26]->animations[1]->frames;
    // Frames 0 to 4 hold four segments each; every later frame holds none.
    for (std::size_t j = 0; j < crumbling.size(); ++j)
        EXPECT_EQ(crumbling[j]->lineSegments.size(), j < 5 ? 4u : 0u) << j;
    // Death animations: rectangles only.
    for (const auto& [actor, animation] : std::vector<std::pair<int, int>>{{19, 1}, {23, 1}, {25, 1}, {49, 1}, {50, 2}, {51, 1}})
        for (const auto* frame : Built()[actor]->animations[animation]->frames)
            EXPECT_TRUE(frame->circles.empty() && frame->lineSegments.empty()) << actor;
}

// Empty fixture; BuildGame and the game's lifetime come from GameTest.
class CollisionActorGameTest : public Marrowbeck::Testing::GameTest
{
};

TEST_F(CollisionActorGameTest, TheWholeSetGoesToItsSlotsAndTheGamesAssetsInIndexOrder)
{
    Marrowbeck::Game* game = BuildGame(1);
    // The second round builds after FreeCollisionAssets, so a rebuild must again give exactly 101
    // distinct actors.
    for (int round = 0; round < 2; ++round)
    {
        Levels::BuildContext context;
        Levels::CreateAllCollisionActors(context, *game);
        const std::vector<CollisionActor*> assets = game->GetCollisionAssetsList();
        ASSERT_EQ(assets.size(), 101u);
        // A set of the pointers: a size of 101 means no actor appears twice in the list.
        std::set<CollisionActor*> distinct(assets.begin(), assets.end());
        EXPECT_EQ(distinct.size(), 101u);
        for (std::uint32_t i = 0; i < 101; ++i)
        {
            // The context's slot i is the game's asset i, so assets are listed in index order.
            EXPECT_EQ(context.actors[i], assets[i]) << i;
            EXPECT_EQ(Levels::CollisionActorFrameCounts(i).size(), assets[i]->animations.size()) << i;
        }
        // The level switch frees the set before the next build.
        game->FreeCollisionAssets();
        // After the free, the game holds no collision assets until the next build.
        EXPECT_TRUE(game->GetCollisionAssetsList().empty());
    }
}

} // namespace
