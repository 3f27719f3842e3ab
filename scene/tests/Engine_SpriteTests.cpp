/*
 * Tests the sprite: timed frame stepping, loop ranges, play, pause and stop, animation and frame
 * selection, the per-frame texture matrix, queued drawing with culling, flips and visibility,
 * copying, and saving and loading. The helpers build frame lists and animations over a 256x128
 * fake texture and wrap them in a Sprite. FramesOver drives Update and records the frame shown
 * after each step. SpriteDrawTest renders sprites placed under a layer through a camera held 500
 * units along z. SpriteSaveTest sets a texture folder for each test, so loaded sheet names are
 * rebuilt under it.
 */
#include "RenderTestSupport.h"
#include "SceneTestSupport.h"

#include "core/Core_File.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Sprite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

// Frame i gets column i and the given row and delay, so Frames(3, d) yields columns 0, 1 and 2 on
// one row.
SpriteFrameList Frames(int count, float delay, std::uint32_t row = 0)
{
    SpriteFrameList frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(SpriteFrame{static_cast<std::uint32_t>(i), row, delay});
    return frames;
}

// The fake sheet is 256x128, so with the default 64x32 frames it holds a 4x4 grid of frames.
SpriteAnimationHandle Animation(const char* name, int frames, float delay, int width = 64, int height = 32,
                                const char* sheet = "sheet.png")
{
    SpriteAnimationHandle animation(
        new SpriteAnimation(Renderer::TextureHandle(new Renderer::Testing::FakeTexture(sheet, 256, 128)), width,
                            height, Frames(frames, delay)));
    animation->SetName(name);
    return animation;
}

// The handles are copied into the list, so passing one animation twice gives the sprite two
// entries for the same object.
SpriteHandle MakeSprite(std::initializer_list<SpriteAnimationHandle> animations)
{
    SpriteAnimationList list(animations.begin(), animations.end());
    return SpriteHandle(new Sprite(list));
}

// The frame index after each of `updates` updates of dt.
std::vector<std::uint32_t> FramesOver(Sprite& sprite, int updates, float dt, std::vector<bool>* ends = nullptr)
{
    std::vector<std::uint32_t> shown;
    for (int i = 0; i < updates; ++i)
    {
        sprite.Update(dt);
        shown.push_back(sprite.GetCurrentFrameIndex());
        // When `ends` is given, it receives IsEndOfAnimation after each update, one entry per
        // frame in the returned list.
        if (ends)
            ends->push_back(sprite.IsEndOfAnimation());
    }
    return shown;
}

TEST(SpriteAnimationTest, FramesChangeWhenTheTimerPassesTheDelay)
{
    auto sprite = MakeSprite({Animation("walk", 4, 0.05f)});
    sprite->SetPlaying(true);
    // With a delay of 0.05 and steps of 0.02, the timer reaches 0.06 on the third update, the
    // first to pass the delay, so frame 1 first shows third.
    EXPECT_EQ(FramesOver(*sprite, 7, 0.02f), (std::vector<std::uint32_t>{0, 0, 1, 1, 1, 2, 2}));

    auto instant = MakeSprite({Animation("blink", 3, 0.0f)});
    instant->SetPlaying(true);
    // A zero delay steps on every update that has positive time, and three frames wrap from 2 back
    // to 0.
    EXPECT_EQ(FramesOver(*instant, 4, 0.01f), (std::vector<std::uint32_t>{1, 2, 0, 1}));
    EXPECT_EQ(FramesOver(*instant, 2, 0.0f), (std::vector<std::uint32_t>{1, 1})); // no time, no step

    instant->SetAnimationSpeed(0.5f);
    auto slow = MakeSprite({Animation("slow", 3, 0.01f)});
    slow->SetPlaying(true);
    slow->SetAnimationSpeed(0.5f);
    // At half speed, with a delay of 0.01 and steps of 0.015, the first update stays on frame 0
    // and the second is the first to step.
    EXPECT_EQ(FramesOver(*slow, 3, 0.015f), (std::vector<std::uint32_t>{0, 1, 1}));
}

TEST(SpriteAnimationTest, LoopRangeWrapsWithEndOfAnimationForOneUpdate)
{
    auto animation = Animation("run", 6, 0.0f);
    animation->SetLoopStartingFrame(2);
    animation->SetLoopEndingFrame(4);
    auto sprite = MakeSprite({animation});
    sprite->SetPlaying(true);
    std::vector<bool> ends;
    // Frames 0 and 1 lead into the loop, then frames 2 to 4 repeat. Only the update that wraps
    // from 4 back to 2 reports the end.
    EXPECT_EQ(FramesOver(*sprite, 8, 0.01f, &ends), (std::vector<std::uint32_t>{1, 2, 3, 4, 2, 3, 4, 2}));
    EXPECT_EQ(ends, (std::vector<bool>{false, false, false, false, true, false, false, true}));
}

TEST(SpriteAnimationTest, LoopSettingsBeyondTheFramesAreKeptWithin)
{
    auto animation = Animation("odd", 4, 0.0f);
    animation->SetLoopStartingFrame(50);
    animation->SetLoopEndingFrame(99);
    auto sprite = MakeSprite({animation});
    sprite->SetPlaying(true);
    // Both loop bounds are held to the last frame, 3. Once there, the sprite stays on it and
    // reports the end.
    EXPECT_EQ(FramesOver(*sprite, 6, 0.01f), (std::vector<std::uint32_t>{1, 2, 3, 3, 3, 3}));
    EXPECT_TRUE(sprite->IsEndOfAnimation());
}

TEST(SpriteAnimationTest, WithoutLoopStopsOnTheLastFrameAndRestarts)
{
    auto sprite = MakeSprite({Animation("die", 3, 0.0f)});
    sprite->SetLoop(false);
    sprite->SetPlaying(true);
    // Without looping, the sprite holds frame 2 and stops playing on its own.
    EXPECT_EQ(FramesOver(*sprite, 4, 0.01f), (std::vector<std::uint32_t>{1, 2, 2, 2}));
    EXPECT_TRUE(sprite->IsEndOfAnimation());
    EXPECT_FALSE(sprite->IsPlaying());

    sprite->SetPlaying(true); // after the end: from the start
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0u);
    EXPECT_EQ(FramesOver(*sprite, 1, 0.01f), (std::vector<std::uint32_t>{1}));

    sprite->Pause();
    EXPECT_TRUE(sprite->IsPaused());
    // Paused updates leave the frame unchanged.
    EXPECT_EQ(FramesOver(*sprite, 2, 0.01f), (std::vector<std::uint32_t>{1, 1}));
    sprite->SetPlaying(true); // after a pause: where it stood
    EXPECT_FALSE(sprite->IsPaused());
    EXPECT_EQ(FramesOver(*sprite, 1, 0.01f), (std::vector<std::uint32_t>{2}));

    sprite->SetPlaying(false);
    // Stopping with SetPlaying(false) returns to frame 0, unlike Pause, which keeps the frame.
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0u);
}

TEST(SpriteAnimationTest, SelectionByIndexAndNameAndIgnoredSetters)
{
    // The third animation has no name and no frames, and the empty-animation checks below use it.
    auto sprite = MakeSprite({Animation("idle", 2, 0.1f), Animation("walk", 5, 0.1f), Animation("", 0, 0.1f)});
    sprite->SetCurrentAnimationName("walk", false);
    EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 1u);
    EXPECT_EQ(sprite->GetCurrentAnimationName(), "walk");
    sprite->SetCurrentFrameIndex(4, false);
    sprite->SetCurrentFrameIndex(5, true); // past the frames: ignored
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 4u);
    sprite->SetCurrentAnimationIndex(1, false); // already current: nothing
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 4u);
    // Passing true re-selects the current animation and restarts it at frame 0.
    sprite->SetCurrentAnimationIndex(1, true);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0u);
    sprite->SetCurrentAnimationIndex(7, true); // no such animation
    EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 1u);
    sprite->SetCurrentAnimationName("swim", false); // unknown names select animation 0
    EXPECT_EQ(sprite->GetCurrentAnimationIndex(), 0u);
    sprite->GoToLastFrame(false);
    // The unknown name selected "idle", which has two frames, so the last frame is 1.
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 1u);

    // An animation without frames neither advances nor draws.
    sprite->SetCurrentAnimationIndex(2, false);
    sprite->SetPlaying(true);
    sprite->Update(1.0f);
    EXPECT_EQ(sprite->GetCurrentFrameIndex(), 0u);
    // A frameless animation reports a default-constructed frame.
    EXPECT_EQ(sprite->GetCurrentFrame(), SpriteFrame());
    // A sprite with no animations at all also takes an update without moving.
    Sprite empty;
    empty.SetPlaying(true);
    empty.Update(1.0f);
    EXPECT_EQ(empty.GetCurrentFrameIndex(), 0u);
}

TEST(SpriteAnimationTest, TextureMatrixCutsTheFrameRowsFromTheBottom)
{
    // The sprite starts from an empty animation, then SetAnimations replaces the list after
    // construction.
    auto sprite = MakeSprite({Animation("sheet", 0, 0.1f)});
    SpriteFrameList frames = {{2, 1, 0.1f}, {0, 0, 0.1f}, {3, 3, 0.1f}};
    SpriteAnimationHandle animation(
        new SpriteAnimation(Renderer::TextureHandle(new Renderer::Testing::FakeTexture("sheet.png", 256, 128)), 64,
                            32, frames));
    sprite->SetAnimations(SpriteAnimationList{animation});
    const struct
    {
        std::uint32_t frame;
        float u0, v0, u1, v1;
    } cases[] = {{0, 0.5f, 0.25f, 0.75f, 0.5f}, {1, 0.0f, 0.0f, 0.25f, 0.25f}, {2, 0.75f, 0.75f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        sprite->SetCurrentFrameIndex(c.frame, true);
        const Math::Matrix4x4 matrix = sprite->ComputeTextureMatrix();
        const Math::Vector3D low = Math::TransformPoint(matrix, {0, 0, 0});
        const Math::Vector3D high = Math::TransformPoint(matrix, {1, 1, 0});
        EXPECT_FLOAT_EQ(low.x, c.u0) << c.frame;
        EXPECT_FLOAT_EQ(low.y, c.v0) << c.frame;
        EXPECT_FLOAT_EQ(high.x, c.u1) << c.frame;
        EXPECT_FLOAT_EQ(high.y, c.v1) << c.frame;
    }
}

// Holds a camera under a group translated 500 along z, plus a separate layer for the sprites, both
// under the root, so tests only add sprites and render.
class SpriteDrawTest : public RenderTest
{
protected:
    SpriteDrawTest()
    {
        root->AddChild(holder);
        holder->AddChild(camera);
        holder->SetTransform(Translation(0.0f, 0.0f, 500.0f));
        root->AddChild(layer);
    }

    // Renders one view and answers the sprite items the queue drew, by colour (red).
    std::vector<float> RenderAndCollect()
    {
        root->UpdateAsCurrent(0.0f);
        renderer->ClearLog();
        root->RenderView(camera, viewport);
        return RedAtDraws();
    }

    // Each sprite sits under its own group translated to x. Modulation alpha 0.25 differs from
    // opacity 0.75, so the queued alpha shows which of the two is used.
    SpriteHandle AddSprite(float red, float x, Group& parent)
    {
        Core::ObjectHandle<TransformationGroup> object(new TransformationGroup());
        object->SetTransform(Translation(x, 0.0f, 0.0f));
        auto sprite = MakeSprite({Animation("a", 1, 0.1f)});
        sprite->SetModulationColor(Color(red, 0.5f, 0.5f, 0.25f));
        sprite->SetOpacity(0.75f);
        object->AddChild(sprite);
        parent.AddChild(object);
        return sprite;
    }

    Core::ObjectHandle<TransformationGroup> holder{new TransformationGroup()};
    Core::ObjectHandle<Camera> camera{new Camera(45.0f, 0.1f, 10000.0f)};
    Core::ObjectHandle<TransformationGroup> layer{new TransformationGroup()};
    // The 800x600 size matches the SetupForView call made by hand in the first draw test.
    ViewportHandle viewport{new Viewport(0, 0, 800, 600, 0)};
};

TEST_F(SpriteDrawTest, QueuesOneQuadItemCulledOutsideTheViewUnlessOverlay)
{
    auto inside = AddSprite(0.1f, 0.0f, *layer);
    auto outside = AddSprite(0.2f, 100000.0f, *layer);
    auto overlay = AddSprite(0.3f, 100000.0f, *layer);
    overlay->SetOverlay(true);
    // The sprite at x 100000 is culled, but the overlay at the same place is still drawn, so
    // overlays skip culling.
    EXPECT_EQ(RenderAndCollect(), (std::vector<float>{0.1f, 0.3f}));

    // To inspect a single item, the test repeats the view setup by hand (queue camera, viewport,
    // camera matrices) and calls Draw directly. It then restores both and clears the queue so no
    // item is left behind.
    root->UpdateAsCurrent(0.0f);
    root->GetRenderQueue().SetCamera(camera);
    viewport->Apply(*renderer);
    camera->SetupForView(*renderer, 800, 600);
    inside->Draw();
    const RenderItem& item = queue.GetTransparentBucket().items.at(0);
    EXPECT_TRUE(item.quad);
    // RGB comes from the modulation colour, but alpha is the opacity 0.75, not the modulation
    // alpha 0.25.
    EXPECT_EQ(item.color, Color(0.1f, 0.5f, 0.5f, 0.75f));
    EXPECT_EQ(item.texture, inside->GetCurrentAnimation()->GetTexture());
    // The quad's world matrix scales the unit quad by the 64x32 frame size.
    EXPECT_EQ(item.worldMatrix.m[0], 64.0f);
    EXPECT_EQ(item.worldMatrix.m[5], 32.0f);
    camera->RestoreMatrices(*renderer);
    viewport->Restore(*renderer);
    queue.Clear();
}

TEST_F(SpriteDrawTest, FlipsScaleNegativelyAndMirrorTheBoxButNotTheTexture)
{
    auto sprite = AddSprite(0.1f, 10.0f, *layer);
    root->UpdateAsCurrent(0.0f);
    const Math::Matrix4x4 texture = sprite->ComputeTextureMatrix();
    Math::BoundingBox plain, flipped;
    sprite->GetBoundingBox(plain);
    sprite->SetFlipHorizontal(true);
    sprite->GetBoundingBox(flipped);
    EXPECT_EQ(plain.corners[0].x, 42.0f); // 10 + 64 / 2
    // A horizontal flip mirrors the box about the sprite's x: 10 - 32 = -22. The y extent is
    // unchanged.
    EXPECT_EQ(flipped.corners[0].x, -22.0f);
    EXPECT_EQ(flipped.corners[0].y, plain.corners[0].y);
    // The texture matrix is compared entry by entry, showing the flip lives only in the world
    // transform.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(sprite->ComputeTextureMatrix().m[i], texture.m[i]);
    sprite->SetFlipVertical(true);
    sprite->Draw();
    const RenderItem& item = queue.GetTransparentBucket().items.at(0);
    // A vertical flip negates the y scale too, while the parent's x translation of 10 stays in
    // m[12].
    EXPECT_EQ(item.worldMatrix.m[0], -64.0f);
    EXPECT_EQ(item.worldMatrix.m[5], -32.0f);
    EXPECT_EQ(item.worldMatrix.m[12], 10.0f);
    queue.Clear();
}

TEST_F(SpriteDrawTest, AGroupHiddenAloneStillDrawsItsChildrenHiddenRecursivelyNone)
{
    AddSprite(0.1f, 0.0f, *layer);
    AddSprite(0.2f, 5.0f, *layer);
    // The second argument of SetVisible controls recursion: false hides only the group, so its
    // children are still drawn.
    layer->SetVisible(false, false);
    EXPECT_EQ(RenderAndCollect(), (std::vector<float>{0.1f, 0.2f}));
    layer->SetVisible(false, true);
    EXPECT_TRUE(RenderAndCollect().empty());
    layer->SetVisible(true, true);
    EXPECT_EQ(RenderAndCollect().size(), 2u);
}

TEST_F(SpriteDrawTest, CopiesShareTheAnimationsAndKeepTheState)
{
    auto sprite = MakeSprite({Animation("a", 3, 0.0f), Animation("b", 2, 0.0f)});
    sprite->SetCurrentAnimationIndex(1, true);
    sprite->SetPlaying(true);
    // Both animations have zero delay, so one update moves animation 1 to frame 1 before the copy.
    sprite->Update(0.1f);
    sprite->SetFlipVertical(true);
    SpriteHandle copy(sprite->Create());
    EXPECT_EQ(copy->GetAnimation(0), sprite->GetAnimation(0));
    EXPECT_EQ(copy->GetCurrentAnimationIndex(), 1u);
    EXPECT_EQ(copy->GetCurrentFrameIndex(), 1u);
    EXPECT_TRUE(copy->IsPlaying());
    EXPECT_TRUE(copy->GetFlipVertical());
    EXPECT_STREQ(copy->GetClassName(), "Engine::Sprite");
}

class SpriteSaveTest : public ::testing::Test
{
protected:
    // The folder is set before each test and reset to empty afterwards, so other tests see no
    // folder.
    SpriteSaveTest() { SetTextureFolder("\\game\\Resources\\Animations"); }
    ~SpriteSaveTest() override { SetTextureFolder(""); }
    Renderer::Testing::FakeTextureScope textures;
};

TEST_F(SpriteSaveTest, RoundTripRebuildsSheetNamesUnderTheTextureFolder)
{
    const struct
    {
        const char* stored;
        const char* loadedAs;
    } names[] = {{"C:\\old\\place\\hero.png", "\\game\\Resources\\Animations\\hero.png"},
                 {"/home/x/imp.png", "\\game\\Resources\\Animations\\imp.png"},
                 {"..", ""},
                 {"sheets\\.", ""},
                 {"", ""}};
    for (const auto& name : names)
    {
        SCOPED_TRACE(name.stored);
        SpriteAnimationHandle animation(new SpriteAnimation(
            Renderer::TextureHandle(new Renderer::Testing::FakeTexture(name.stored, 256, 128)), 64, 32,
            SpriteFrameList{{1, 2, 0.25f}, {3, 0, 0.5f}}));
        animation->SetName("jump");
        animation->SetLoopStartingFrame(1);
        auto sprite = MakeSprite({animation, animation});
        sprite->SetCurrentAnimationIndex(1, true);
        sprite->SetCurrentFrameIndex(1, true);
        sprite->SetPlaying(true);
        sprite->SetFlipHorizontal(true);
        sprite->SetOpacity(0.5f);
        sprite->SetAnimationSpeed(2.0f);

        Core::MemoryFile out;
        out.WriteObject(sprite.Get());
        Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
        SpriteHandle loaded;
        Core::ReadHandle(in, loaded);
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(loaded);
        ASSERT_EQ(loaded->GetAnimationsCount(), 2u);
        EXPECT_EQ(loaded->GetAnimation(0), loaded->GetAnimation(1)); // one object, referenced twice
        const SpriteAnimation& read = *loaded->GetAnimation(0);
        EXPECT_EQ(read.GetName(), "jump");
        EXPECT_EQ(read.GetFramesCount(), 2u);
        EXPECT_EQ(read.GetFrame(0), (SpriteFrame{1, 2, 0.25f}));
        EXPECT_EQ(read.GetLoopStartingFrame(), 1u);
        // Only the starting frame was set; the ending frame reads back as 1, the last of the two
        // frames.
        EXPECT_EQ(read.GetLoopEndingFrame(), 1u);
        EXPECT_EQ(read.GetFrameWidth(), 64);
        ASSERT_TRUE(read.GetTexture());
        EXPECT_EQ(read.GetTexture()->GetFileName(), name.loadedAs);
        EXPECT_EQ(loaded->GetCurrentAnimationIndex(), 1u);
        EXPECT_EQ(loaded->GetCurrentFrameIndex(), 1u);
        EXPECT_TRUE(loaded->IsPlaying());
        EXPECT_TRUE(loaded->GetFlipHorizontal());
        EXPECT_EQ(loaded->GetOpacity(), 0.5f);
        EXPECT_EQ(loaded->GetAnimationSpeed(), 2.0f);
    }
}

TEST_F(SpriteSaveTest, IndicesPastTheirCountsLoadAsZero)
{
    auto sprite = MakeSprite({Animation("a", 3, 0.1f)});
    Core::MemoryFile out;
    out.WriteObject(sprite.Get());
    // The saved bytes are kept aside so each case patches a fresh copy.
    const std::vector<std::uint8_t> saved = out.GetBuffer().bytes;
    const struct
    {
        std::uint32_t frame;
        std::uint32_t animation;
    } cases[] = {{7, 0}, {0, 3}, {2, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        std::vector<std::uint8_t> bytes = saved;
        // The frame index is the 4 bytes starting 14 from the end, and the animation index the 4
        // bytes starting 10 from the end. Both are written in host byte order.
        std::memcpy(&bytes[bytes.size() - 14], &c.frame, 4);
        std::memcpy(&bytes[bytes.size() - 10], &c.animation, 4);
        Core::MemoryFile in(bytes.data(), bytes.size());
        SpriteHandle loaded;
        Core::ReadHandle(in, loaded);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetCurrentAnimationIndex(), 0u);
        // An out-of-range animation index loads as 0 and also resets the frame to 0, even for a
        // frame like 2 that would fit. With a valid animation, the frame is kept only below the 3
        // frames, so 7 becomes 0.
        EXPECT_EQ(loaded->GetCurrentFrameIndex(), c.animation == 0 ? 0u : (c.frame < 3 ? c.frame : 0u));
    }

    // A frame count the file cannot hold fails the read before anything is reserved.
    Core::MemoryFile huge;
    // The stream is written by hand up to the frame count, with nothing after it.
    huge.Write8(1);
    huge << Core::String("Engine::SpriteAnimation");
    huge.Write32(1);
    Core::WriteInt32(huge, 0x7FFFFFFF);
    Core::MemoryFile in(huge.GetBuffer().GetData(), huge.GetBuffer().GetSize());
    SpriteAnimationHandle animation;
    Core::ReadHandle(in, animation);
    EXPECT_TRUE(in.HasFailed());
}

} // namespace
