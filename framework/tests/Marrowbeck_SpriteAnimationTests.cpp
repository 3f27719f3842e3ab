// Sprite animations cut from real sheets under OpenGL: frame sizes and grid places, delays, the
// loop range through the engine animation, the name with and without an engine animation.

#include "framework/tests/Marrowbeck_SpriteSheets.h"

#include "renderer/Renderer_TextureOGL.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Marrowbeck::SpriteAnimation;
using Marrowbeck::SpriteAnimationHandle;
using Marrowbeck::Testing::SpriteGameTest;

// Adds nothing to SpriteGameTest, so each test here runs with the fixture's built Game and writes
// its sheets through Sheet into the animations folder.
class SpriteAnimationTest : public SpriteGameTest
{
};

// One grid cut to check: the sheet to write, the grid and delays given to the constructor, and the
// frame size and cells expected back.
struct GridCase
{
    const char* what;
    Tools::SheetLayout picture; // only its size matters: columns x frame width by rows x height
    int columns;
    int rows;
    std::vector<float> delays;
    // Expected frame size: the picture's width divided by the columns and its height divided by
    // the rows, both by integer division.
    int frameWidth;
    int frameHeight;
    // The (column, row) expected for each frame in order; its size is also the frame count
    // expected.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> cells;
};

TEST_F(SpriteAnimationTest, FramesRunAlongTheRowsOfTheGrid)
{
    // Worked cases. Layout {4, 2, 64, 64, 8} makes a 256 x 128 picture, so a 4 x 2 grid gives 64 x
    // 64 frames, and six delays fill row 0 and then two cells of row 1. In a 100 x 100 picture,
    // 100 / 3 gives 33. In 100 x 60, the 3 x 2 grid gives 33 x 30. One delay on six cells gives
    // one frame. No delays give an engine animation with no frames.
    const std::vector<GridCase> cases = {
        {"256 x 128, 4 x 2, six frames", {4, 2, 64, 64, 8}, 4, 2, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 256.0f}, 64, 64,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {1, 1}}},
        {"100 x 100, 3 x 3: sizes by integer division", {1, 1, 100, 100, 1}, 3, 3, {0.05f, 0.05f, 0.05f, 0.05f}, 33,
         33, {{0, 0}, {1, 0}, {2, 0}, {0, 1}}},
        {"100 x 60 (not a power of two), 3 x 2", {1, 1, 100, 60, 1}, 3, 2, {1.0f, 0.1f}, 33, 30, {{0, 0}, {1, 0}}},
        {"more cells than delays", {3, 2, 20, 10, 6}, 3, 2, {0.5f}, 20, 10, {{0, 0}}},
        {"no delays: no frames", {2, 1, 16, 16, 2}, 2, 1, {}, 16, 16, {}},
    };
    // Numbers the sheet files grid0.png, grid1.png and so on, so each case reads the picture it
    // wrote.
    int n = 0;
    for (const GridCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Core::String path = Sheet("grid" + std::to_string(n++) + ".png", c.picture);
        SpriteAnimationHandle animation(new SpriteAnimation(path, c.columns, c.rows, c.delays));
        // ASSERT rather than EXPECT, because the lines below dereference the engine animation.
        ASSERT_TRUE(animation->GetEngineAnimation());
        EXPECT_EQ(animation->GetFrameWidthValue(), c.frameWidth);
        EXPECT_EQ(animation->GetFrameHeightValue(), c.frameHeight);
        EXPECT_EQ(animation->GetEngineAnimation()->GetFrameWidth(), c.frameWidth);
        // The image name is the exact path the animation was built from.
        EXPECT_EQ(animation->GetImageName(), path);
        ASSERT_EQ(animation->GetFramesCountValue(), static_cast<int>(c.cells.size()));
        ASSERT_EQ(animation->GetFrames().size(), c.cells.size());
        for (std::size_t i = 0; i < c.cells.size(); ++i)
        {
            const Engine::SpriteFrame& frame = animation->GetEngineAnimation()->GetFrame(static_cast<std::uint32_t>(i));
            EXPECT_EQ(frame.column, c.cells[i].first) << i;
            EXPECT_EQ(frame.row, c.cells[i].second) << i;
            // Delays are compared exactly: each is kept as given, 256.0f included.
            EXPECT_EQ(frame.delay, c.delays[i]) << i;
            EXPECT_EQ(animation->GetFrameDelayValue(static_cast<std::int32_t>(i)), c.delays[i]) << i;
            // The object's frame list holds the same frames as its engine animation, in the same
            // order.
            EXPECT_EQ(animation->GetFrames()[i], frame) << i;
        }
        // Frames outside the animation answer no delay.
        EXPECT_EQ(animation->GetFrameDelayValue(static_cast<std::int32_t>(c.cells.size())), 0.0f);
        // A negative index answers 0 as well.
        EXPECT_EQ(animation->GetFrameDelayValue(-1), 0.0f);
    }
}

// The constructor that takes a count and one delay, from a path and from a texture, must build the
// same animation.
TEST_F(SpriteAnimationTest, OneDelayForEveryFrameFromAPathOrATexture)
{
    // Picture 2 x 32 by 2 x 16, that is 64 x 32, so a 2 x 2 grid gives 32 x 16 frames.
    const Core::String path = Sheet("run.png", Tools::SheetLayout{2, 2, 32, 16, 4});
    // Three frames out of four cells, each shown for 0.25 s.
    SpriteAnimationHandle fromPath(new SpriteAnimation(path, 2, 2, 3, 0.25f));
    Renderer::TextureHandle texture = Renderer::CreateTexture(path, true);
    SpriteAnimationHandle fromTexture(new SpriteAnimation(texture, 2, 2, 3, 0.25f));
    for (const SpriteAnimationHandle& animation : {fromPath, fromTexture})
    {
        ASSERT_TRUE(animation->GetEngineAnimation());
        EXPECT_EQ(animation->GetFramesCountValue(), 3);
        EXPECT_EQ(animation->GetFrameWidthValue(), 32);
        EXPECT_EQ(animation->GetFrameHeightValue(), 16);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(animation->GetFrameDelayValue(i), 0.25f);
        // Two columns a row: frames 0 and 1 fill row 0, so frame 2 is column 0 of row 1.
        EXPECT_EQ(animation->GetEngineAnimation()->GetFrame(2).row, 1u);
        // One texture per file name.
        EXPECT_EQ(animation->GetEngineAnimation()->GetTexture(), texture);
    }
    // A negative frame count gives no frames.
    SpriteAnimationHandle none(new SpriteAnimation(path, 2, 2, -4, 0.25f));
    // A negative count still builds an engine animation; only its frame list is empty.
    ASSERT_TRUE(none->GetEngineAnimation());
    EXPECT_EQ(none->GetFramesCountValue(), 0);
}

TEST_F(SpriteAnimationTest, TheLoopRangeLivesInTheEngineAnimation)
{
    const Core::String path = Sheet("loop.png", Tools::SheetLayout{6, 1, 8, 8, 6});
    // Six frames with delay 0, so each advance below moves one frame.
    SpriteAnimationHandle animation(new SpriteAnimation(path, 6, 1, std::vector<float>(6, 0.0f)));
    EXPECT_EQ(animation->GetLoopStartingFrameValue(), 0);
    // The default loop range covers the whole animation: frame 0 to the last frame, here 6 - 1 =
    // 5.
    EXPECT_EQ(animation->GetLoopEndingFrameValue(), 5);
    animation->SetLoopStartingFrameValue(2);
    animation->SetLoopEndingFrameValue(4);
    EXPECT_EQ(animation->GetLoopStartingFrameValue(), 2);
    EXPECT_EQ(animation->GetLoopEndingFrameValue(), 4);
    // The setters write through to the engine animation, which keeps the range unsigned.
    EXPECT_EQ(animation->GetEngineAnimation()->GetLoopStartingFrame(), 2u);
    EXPECT_EQ(animation->GetEngineAnimation()->GetLoopEndingFrame(), 4u);

    // A node playing it shows 0, 1, 2, 3, 4, 2, 3, 4 (delay 0: one frame a step).
    Engine::SpriteHandle node(new Engine::Sprite(Engine::SpriteAnimationList{animation->GetEngineAnimation()}));
    node->SetPlaying(true);
    std::vector<std::uint32_t> shown{node->GetCurrentFrameIndex()};
    for (int i = 0; i < 7; ++i)
    {
        // From frame 4, the loop end, the next step goes back to frame 2, the loop start, and
        // frames 0 and 1 are not shown again.
        node->AdvanceAnimation(0.01f);
        shown.push_back(node->GetCurrentFrameIndex());
    }
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 2, 3, 4}));
}

TEST_F(SpriteAnimationTest, TheNameIsTheEngineAnimationsWhenThereIsOne)
{
    const Core::String path = Sheet("named.png", Tools::SheetLayout{2, 1, 8, 8, 2});
    SpriteAnimationHandle animation(new SpriteAnimation(path, 2, 1, std::vector<float>{0.1f, 0.1f}));
    // A new animation has an empty name.
    EXPECT_EQ(animation->GetNameValue(), Core::String());
    animation->SetNameValue("walk");
    EXPECT_EQ(animation->GetNameValue(), Core::String("walk"));
    EXPECT_EQ(animation->GetEngineAnimation()->GetName(), Core::String("walk"));
    // Renaming after a node took the engine animation still reaches it.
    Engine::SpriteHandle node(new Engine::Sprite(Engine::SpriteAnimationList{animation->GetEngineAnimation()}));
    animation->SetNameValue("run");
    // The node and the object share one engine animation, so the later rename is seen through the
    // node.
    EXPECT_EQ(node->GetCurrentAnimationName(), Core::String("run"));
}

TEST_F(SpriteAnimationTest, WithoutAGridNothingIsBuilt)
{
    const Core::String path = Sheet("grid.png", Tools::SheetLayout{2, 2, 8, 8, 4});
    // Every pair has a zero or negative count on at least one side.
    const std::vector<std::pair<int, int>> grids = {{0, 2}, {2, 0}, {-1, 1}, {1, -3}, {0, 0}};
    for (const auto& [columns, rows] : grids)
    {
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows));
        SpriteAnimationHandle byDelays(new SpriteAnimation(path, columns, rows, std::vector<float>{0.5f, 0.5f}));
        SpriteAnimationHandle byCount(new SpriteAnimation(path, columns, rows, 2, 0.5f));
        SpriteAnimationHandle byTexture(
            new SpriteAnimation(Renderer::CreateTexture(path, true), columns, rows, 2, 0.5f));
        for (const SpriteAnimationHandle& animation : {byDelays, byCount, byTexture})
        {
            // Without a grid the getters answer empty values: no engine animation, no image name,
            // and zero counts, sizes and delays.
            EXPECT_FALSE(animation->GetEngineAnimation());
            EXPECT_EQ(animation->GetImageName(), Core::String());
            EXPECT_EQ(animation->GetFramesCountValue(), 0);
            EXPECT_EQ(animation->GetFrameWidthValue(), 0);
            EXPECT_EQ(animation->GetFrameHeightValue(), 0);
            EXPECT_EQ(animation->GetFrameDelayValue(0), 0.0f);
        }
    }
    // Without an engine animation the object keeps the name and the loop range itself.
    SpriteAnimationHandle bare(new SpriteAnimation());
    // With no frames the loop end is 0, not the last frame.
    EXPECT_EQ(bare->GetLoopEndingFrameValue(), 0);
    bare->SetNameValue("idle");
    bare->SetLoopStartingFrameValue(1);
    bare->SetLoopEndingFrameValue(3);
    EXPECT_EQ(bare->GetNameValue(), Core::String("idle"));
    EXPECT_EQ(bare->GetLoopStartingFrameValue(), 1);
    EXPECT_EQ(bare->GetLoopEndingFrameValue(), 3);
    // A null texture builds nothing either.
    SpriteAnimationHandle noTexture(new SpriteAnimation(Renderer::TextureHandle(), 1, 1, 1, 0.0f));
    EXPECT_FALSE(noTexture->GetEngineAnimation());
}

// A plain TEST with no Game fixture: a default-constructed animation needs no texture.
TEST(SpriteAnimationObjectTest, IsNotRegisteredAndHasNoScript)
{
    SpriteAnimation animation;
    // It reports the base class name, and the class registry has no entry under its own name.
    EXPECT_STREQ(animation.GetClassName(), "Object");
    EXPECT_EQ(animation.GetScript(), nullptr);
    EXPECT_EQ(Core::ClassRegistry::Find("Marrowbeck::SpriteAnimation"), nullptr);
}

} // namespace
