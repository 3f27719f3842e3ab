// Sprite objects in a Game under OpenGL with sheets from the sheet writer: construction, the
// "differs" rules of the animation control, the hand-over to the dynamic collision object, the
// saved form with the actor re-attached from the Game's collision assets, the network
// synchronisation and clones.

#include "framework/tests/Marrowbeck_SpriteSheets.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_TileMap.h"
#include "collision/testing/Collision_TestBodies.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Viewport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using Marrowbeck::Sprite;
using Marrowbeck::SpriteAnimation;
using Marrowbeck::SpriteAnimationHandle;
using Marrowbeck::SpriteAnimationList;
using Marrowbeck::SpriteHandle;
using Marrowbeck::Testing::SpriteGameTest;
using Math::Vector2D;
using namespace Collision2D::Testing;

// Adds to SpriteGameTest a three-animation sprite maker, a body helper, and one collision layer in
// the Game's engine.
class SpriteTest : public SpriteGameTest
{
protected:
    // Animations "a" (4 frames), "b" (3 frames) and "c" (5 frames) of 16-pixel frames.
    SpriteHandle ThreeAnimations()
    {
        // Four, three and five frames of 16 pixels, each shown for 0.1 s, as made by Animation.
        return SpriteHandle(new Sprite(SpriteAnimationList{Animation("a", 4), Animation("b", 3), Animation("c", 5)}));
    }

    // A body on `sprite` from `actor` (type 1, group 0) in collision layer 0.
    static Collision2D::DynamicObject* GiveBody(Sprite& sprite, Collision2D::CollisionActor* actor)
    {
        BodySpec spec;
        spec.collidesWith = {0};
        spec.updateOnIdle = true;
        BodyPointer body = MakeBody(actor, spec);
        // A zero answer means the sprite did not take the body; the BodyPointer then frees it and
        // nullptr is returned.
        if (sprite.AddCollisionObject(body.get(), 0) == 0)
            return nullptr;
        return body.release(); // the collision engine's now
    }

    void SetUp() override
    {
        SpriteGameTest::SetUp();
        if (IsSkipped())
            return;
        // Adds the collision layer that the index 0 passed to AddCollisionObject in GiveBody
        // refers to.
        built->GetCollisionEnginePtr()->AddLayer();
    }
};

// Two animations of two frames each; frame (a, f) has a rectangle of half-size 10 + a + f.
std::vector<std::vector<FrameSpec>> TwoByTwoFrames()
{
    std::vector<std::vector<FrameSpec>> animations(2);
    for (int a = 0; a < 2; ++a)
        for (int f = 0; f < 2; ++f)
        {
            // Example: animation 1, frame 1 gives h = 12, a rectangle 24 units wide, which is
            // checked later.
            const float h = 10.0f + static_cast<float>(a + f);
            animations[a].push_back(FrameSpec{Collision2D::BeckRect(h, -h, h, -h), {}, {}, {}});
        }
    return animations;
}

TEST_F(SpriteTest, ConstructorsHangANodeOverTheAnimationsUnderTheGroup)
{
    SpriteHandle listed = ThreeAnimations();
    ASSERT_TRUE(listed->GetEngineSprite());
    // The node hangs under the sprite's scene group.
    EXPECT_EQ(listed->GetEngineSprite()->GetParent(), listed->GetSceneGroup().Get());
    EXPECT_EQ(listed->GetAnimationsCountValue(), 3);
    EXPECT_EQ(listed->GetCurrentAnimationIndexValue(), 0);
    EXPECT_EQ(listed->GetCurrentFrameIndexValue(), 0);
    EXPECT_EQ(listed->GetCurrentAnimationNameValue(), Core::String("a"));
    // Animation 2 is "c", which has five frames.
    EXPECT_EQ(listed->GetFramesCountValue(2), 5);
    // No actor index by default, and both display colours are opaque black.
    EXPECT_EQ(listed->GetCollisionActorIndexValue(), -1);
    EXPECT_EQ(listed->GetCollisionDataColorValue(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(listed->GetBoundingRectangleColorValue(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(listed->GetVisibleCollisionDataValue());
    EXPECT_FALSE(listed->GetVisibleBoundingRectangleValue());

    // A file name: the whole image as one frame shown for 0 seconds.
    SpriteHandle picture(new Sprite(Sheet("picture.png", Tools::SheetLayout{2, 1, 24, 20, 2})));
    ASSERT_TRUE(picture->GetEngineSprite());
    EXPECT_EQ(picture->GetAnimationsCountValue(), 1);
    EXPECT_EQ(picture->GetFramesCountValue(0), 1);
    EXPECT_EQ(picture->GetFrameWidthValue(0), 48);
    EXPECT_EQ(picture->GetFrameHeightValue(0), 20);
    EXPECT_EQ(picture->GetFrameDelayValue(0, 0), 0.0f);

    SpriteAnimationHandle walk = Animation("walk", 2);
    SpriteHandle single(new Sprite(walk));
    ASSERT_TRUE(single->GetEngineSprite());
    // The sprite uses the given animation's engine animation itself.
    EXPECT_EQ(single->GetEngineSprite()->GetAnimation(0), walk->GetEngineAnimation());

    // The registry's sprite has no node; it answers empty values and ignores the controls.
    Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject("Marrowbeck::Sprite"));
    auto* bare = dynamic_cast<Sprite*>(made.Get());
    ASSERT_NE(bare, nullptr);
    EXPECT_STREQ(bare->GetClassName(), "Marrowbeck::Sprite");
    // GetSize reports the full Sprite size.
    EXPECT_EQ(bare->GetSize(), sizeof(Sprite));
    EXPECT_FALSE(bare->GetEngineSprite());
    // Each control called on the node-less sprite is ignored; the getters below still answer empty
    // values.
    bare->PlayAnimation(true);
    bare->SetCurrentAnimationIndexValue(1, true);
    bare->SetCurrentAnimationNameValue("a", true);
    bare->SetCurrentFrameIndexValue(2, true);
    bare->SetFlipHorizontalValue(true);
    bare->SetAnimationSpeedValue(3.0f);
    bare->SetDrawableOverlay(true);
    bare->Update(0.1f);
    EXPECT_FALSE(bare->IsPlayingValue());
    EXPECT_FALSE(bare->GetFlipHorizontalValue());
    EXPECT_FALSE(bare->IsDrawableOverlay());
    EXPECT_EQ(bare->GetAnimationsCountValue(), 0);
    EXPECT_EQ(bare->GetCurrentAnimationNameValue(), Core::String());
    EXPECT_EQ(bare->GetAnimationSpeedValue(), 0.0f);
    EXPECT_EQ(bare->GetCurrentFrameDelayValue(), 0.0f);
    EXPECT_EQ(bare->GetFramesCountValue(0), 0);
}

TEST_F(SpriteTest, AskingForTheCurrentAnimationOrFrameAgainNeverRestartsIt)
{
    SpriteHandle sprite = ThreeAnimations();
    Engine::Sprite& node = *sprite->GetEngineSprite();
    sprite->PlayAnimation(true);
    // 0.05 s is under frame 0's 0.1 s delay: still frame 0, with the timer at 0.05.
    node.AdvanceAnimation(0.05f);
    ASSERT_EQ(node.GetFrameTimer(), 0.05f);

    // The current frame with force: the frame timer keeps running.
    sprite->SetCurrentFrameIndexValue(0, true);
    EXPECT_EQ(node.GetFrameTimer(), 0.05f);
    // A different frame resets the timer to 0.
    sprite->SetCurrentFrameIndexValue(2, false);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 2);
    EXPECT_EQ(node.GetFrameTimer(), 0.0f);

    // Another animation with restart starts it at frame 0.
    sprite->SetCurrentAnimationIndexValue(2, true);
    EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 2);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0);
    // The timer runs to 0.05, then frame 3 resets it, and the next advance brings it back to 0.05.
    node.AdvanceAnimation(0.05f);
    sprite->SetCurrentFrameIndexValue(3, true);
    node.AdvanceAnimation(0.05f);
    // The current animation again, by index or by name, with restart: nothing happens.
    sprite->SetCurrentAnimationIndexValue(2, true);
    sprite->SetCurrentAnimationNameValue("c", true);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 3);
    EXPECT_EQ(node.GetFrameTimer(), 0.05f);

    // A name no animation bears, while animation 2 is current: animation 0 at frame 0.
    sprite->SetCurrentAnimationNameValue("nothing", false);
    EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 0);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0);
    sprite->SetCurrentAnimationNameValue("b", false);
    EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 1);
    EXPECT_EQ(sprite->GetCurrentAnimationNameValue(), Core::String("b"));

    // Indices outside the node's are ignored.
    for (std::int32_t index : {3, 100, -1})
    {
        sprite->SetCurrentAnimationIndexValue(index, true);
        EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 1) << index;
        sprite->SetCurrentFrameIndexValue(index, true);
        EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0) << index;
    }
    // The last frame of "b" is frame 2.
    sprite->GoToLastFrameValue(false);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 2);
    sprite->GoToFirstFrameValue(false);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0);
}

TEST_F(SpriteTest, SpeedPlayPauseStopAndLoop)
{
    SpriteHandle sprite = ThreeAnimations();
    Engine::Sprite& node = *sprite->GetEngineSprite();
    sprite->PlayAnimation(true);
    EXPECT_TRUE(sprite->IsPlayingValue());

    // A negative speed is stored as 0: the animation stands still.
    sprite->SetAnimationSpeedValue(-2.0f);
    EXPECT_EQ(sprite->GetAnimationSpeedValue(), 0.0f);
    for (int i = 0; i < 10; ++i)
        node.AdvanceAnimation(0.2f);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0);
    sprite->SetAnimationSpeedValue(2.5f);
    EXPECT_EQ(sprite->GetAnimationSpeedValue(), 2.5f);
    node.AdvanceAnimation(0.05f); // 0.125 s of animation time: past the 0.1 s delay
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 1);
    // Another 0.125 s of animation time passes the 0.1 s delay again.
    node.AdvanceAnimation(0.05f);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 2);

    // Pause keeps the frame and play goes on from it.
    sprite->PauseAnimation();
    EXPECT_TRUE(sprite->IsPausedValue());
    EXPECT_FALSE(sprite->IsPlayingValue());
    // Advancing while paused keeps frame 2.
    node.AdvanceAnimation(0.05f);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 2);
    sprite->PlayAnimation(true);
    EXPECT_FALSE(sprite->IsPausedValue());
    // Play goes on from frame 2 to frame 3 of "a".
    node.AdvanceAnimation(0.05f);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 3);

    // Play false is stop: frame 0, neither playing nor paused.
    for (bool viaStop : {false, true})
    {
        sprite->PlayAnimation(true);
        node.AdvanceAnimation(0.05f);
        if (viaStop)
            sprite->StopAnimation();
        else
            sprite->PlayAnimation(false);
        EXPECT_FALSE(sprite->IsPlayingValue());
        EXPECT_FALSE(sprite->IsPausedValue());
        EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 0);
    }

    // Without loop the animation ends on its last frame.
    sprite->SetLoopValue(false);
    EXPECT_FALSE(sprite->GetLoopValue());
    // "b" has three frames of 0.1 s.
    sprite->SetCurrentAnimationIndexValue(1, true);
    sprite->PlayAnimation(true);
    // Six steps of 0.125 s of animation time would pass the end of "b"; without loop it stops on
    // frame 2.
    for (int i = 0; i < 6; ++i)
        node.AdvanceAnimation(0.05f);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 2);
    EXPECT_TRUE(sprite->IsEndOfAnimationValue());
    EXPECT_FALSE(sprite->IsPlayingValue());
}

TEST_F(SpriteTest, FlipsFrameDataAndTheHudFlag)
{
    // A 3 x 1 grid of 20 x 12 frames: the picture is 60 x 12.
    const Core::String path = Sheet("delays.png", Tools::SheetLayout{3, 1, 20, 12, 3});
    // The second animation cuts the same sheet as a 1 x 1 grid, so its single frame is 60 pixels
    // wide.
    SpriteHandle sprite(new Sprite(SpriteAnimationList{
        SpriteAnimationHandle(new SpriteAnimation(path, 3, 1, std::vector<float>{0.5f, 0.25f, 2.0f})),
        SpriteAnimationHandle(new SpriteAnimation(path, 1, 1, 1, 0.75f))}));
    Engine::Sprite& node = *sprite->GetEngineSprite();

    struct FlipCase
    {
        bool horizontal, vertical;
    };
    // All four flip pairs, each set on the sprite and read back from the node; the last leaves
    // both flips off.
    for (const FlipCase& c : {FlipCase{true, false}, FlipCase{true, true}, FlipCase{false, true}, FlipCase{false, false}})
    {
        sprite->SetFlipHorizontalValue(c.horizontal);
        sprite->SetFlipVerticalValue(c.vertical);
        EXPECT_EQ(sprite->GetFlipHorizontalValue(), c.horizontal);
        EXPECT_EQ(sprite->GetFlipVerticalValue(), c.vertical);
        EXPECT_EQ(node.GetFlipHorizontal(), c.horizontal);
        EXPECT_EQ(node.GetFlipVertical(), c.vertical);
    }

    sprite->SetCurrentFrameIndexValue(1, false);
    // Frame 1 of animation 0 has the 0.25 s delay given for it.
    EXPECT_EQ(sprite->GetCurrentFrameDelayValue(), 0.25f);
    EXPECT_EQ(sprite->GetFrameDelayValue(0, 2), 2.0f);
    EXPECT_EQ(sprite->GetFrameDelayValue(1, 0), 0.75f);
    EXPECT_EQ(sprite->GetFramesCountValue(0), 3);
    EXPECT_EQ(sprite->GetFramesCountValue(1), 1);
    EXPECT_EQ(sprite->GetFrameWidthValue(0), 20);
    EXPECT_EQ(sprite->GetFrameHeightValue(0), 12);
    EXPECT_EQ(sprite->GetFrameWidthValue(1), 60);
    // Outside the node's animations and frames: 0.
    EXPECT_EQ(sprite->GetFrameDelayValue(0, 3), 0.0f);
    EXPECT_EQ(sprite->GetFrameDelayValue(2, 0), 0.0f);
    EXPECT_EQ(sprite->GetFrameDelayValue(-1, 0), 0.0f);
    EXPECT_EQ(sprite->GetFramesCountValue(2), 0);
    EXPECT_EQ(sprite->GetFrameWidthValue(-1), 0);
    EXPECT_EQ(sprite->GetFrameHeightValue(5), 0);

    // The HUD flag is the node's overlay flag; it moves nothing.
    sprite->SetPositionXY(4.0f, 5.0f);
    sprite->SetDrawableOverlay(true);
    EXPECT_TRUE(node.IsOverlay());
    EXPECT_TRUE(sprite->IsDrawableOverlay());
    EXPECT_EQ(sprite->GetPositionValue(), Vector2D(4.0f, 5.0f));
    sprite->SetDrawableOverlay(false);
    EXPECT_FALSE(node.IsOverlay());

    // Opacity and colour reach the node at the next update.
    sprite->SetOpacityValue(0.5f);
    sprite->SetModulationColorValue(Color(0.25f, 0.5f, 0.75f, 1.0f));
    // The node still has opacity 1 until the update runs.
    EXPECT_EQ(node.GetOpacity(), 1.0f);
    sprite->Update(0.016f);
    EXPECT_EQ(node.GetOpacity(), 0.5f);
    EXPECT_EQ(node.GetModulationColor(), Color(0.25f, 0.5f, 0.75f, 1.0f));
}

// Records what the dynamic object had been given when the game object's update reached the
// kind's update.
class ProbeSprite : public Sprite
{
public:
    using Sprite::Sprite;
    // Reads the body's animation fields when UpdateKind is entered, before Sprite::UpdateKind
    // runs.
    void UpdateKind(float dt) override
    {
        if (Collision2D::DynamicObject* body = GetCollisionObjectPtr())
        {
            seenAnimation = body->animationIndex;
            seenFrame = body->frameIndex;
            seenHorizontal = body->horizontalFlip;
            seenVertical = body->verticalFlip;
        }
        ++kindUpdates;
        Sprite::UpdateKind(dt);
    }
    // -1 means UpdateKind never saw a body.
    std::int32_t seenAnimation = -1;
    std::int32_t seenFrame = -1;
    bool seenHorizontal = false;
    bool seenVertical = false;
    int kindUpdates = 0;
};

TEST_F(SpriteTest, UpdateHandsTheAnimationStateToTheDynamicObjectFirst)
{
    OwnedActor actor(TwoByTwoFrames());
    Core::ObjectHandle<ProbeSprite> sprite(new ProbeSprite(SpriteAnimationList{Animation("a", 2), Animation("b", 2)}));
    Collision2D::DynamicObject* body = GiveBody(*sprite, actor.Get());
    ASSERT_NE(body, nullptr);
    sprite->SetCurrentAnimationIndexValue(1, false);
    sprite->SetCurrentFrameIndexValue(1, false);
    sprite->SetFlipHorizontalValue(true);
    // Setting the sprite's state does not reach the body yet; the hand-over happens in Update.
    EXPECT_EQ(body->animationIndex, 0);

    sprite->Update(0.016f);
    EXPECT_EQ(sprite->kindUpdates, 1);
    // Update handed animation 1, frame 1 and the flips to the body before it reached UpdateKind.
    EXPECT_EQ(sprite->seenAnimation, 1);
    EXPECT_EQ(sprite->seenFrame, 1);
    EXPECT_TRUE(sprite->seenHorizontal);
    EXPECT_FALSE(sprite->seenVertical);

    // The next collision update uses that frame of the actor: half-size 12.
    built->GetCollisionEnginePtr()->Update(0.016f);
    const Collision2D::BeckRect rectangle = body->GetCurrentBoundingRectangleValue();
    // Frame (1, 1) has half-size 12, so the rectangle is 24 wide.
    EXPECT_FLOAT_EQ(rectangle.right - rectangle.left, 24.0f);

    sprite->SetFlipVerticalValue(true);
    sprite->SetCurrentFrameIndexValue(0, false);
    sprite->Update(0.016f);
    EXPECT_EQ(sprite->seenFrame, 0);
    EXPECT_TRUE(sprite->seenVertical);
}

TEST_F(SpriteTest, OnlyADynamicObjectIsGivenTheFrame)
{
    // A tile map as the collision object: nothing is handed to it, and the update goes on.
    Core::ObjectHandle<ProbeSprite> mapped(new ProbeSprite(Animation("a", 2)));
    // The tile map is accepted, but it counts only as a tile map, not as a dynamic object.
    ASSERT_NE(mapped->AddCollisionObject(new Collision2D::TileMap(), 0), 0u);
    ASSERT_NE(mapped->GetTileMapCollisionObjectPtr(), nullptr);
    EXPECT_EQ(mapped->GetCollisionObjectPtr(), nullptr);
    mapped->SetCollisionActorIndexValue(0);
    mapped->SetVisibleCollisionDataValue(true);
    mapped->SetVisibleBoundingRectangleValue(true);
    mapped->Update(0.016f);
    // UpdateKind still runs once, and no shape or rectangle display is built.
    EXPECT_EQ(mapped->kindUpdates, 1);
    EXPECT_TRUE(mapped->GetSegmentDisplayObjects().empty());
    EXPECT_FALSE(mapped->GetBoundingRectangleLines()[0]);

    // No collision object at all.
    Core::ObjectHandle<ProbeSprite> plain(new ProbeSprite(Animation("b", 2)));
    plain->Update(0.016f);
    EXPECT_EQ(plain->kindUpdates, 1);
}

TEST_F(SpriteTest, ACloneHasTheSameAnimationStateAndIsInNoLayer)
{
    OwnedActor actor(TwoByTwoFrames());
    SpriteHandle sprite = ThreeAnimations();
    GiveBody(*sprite, actor.Get());
    sprite->PlayAnimation(true);
    sprite->SetCurrentAnimationIndexValue(2, false);
    sprite->SetCurrentFrameIndexValue(3, false);
    sprite->SetFlipVerticalValue(true);
    sprite->SetAnimationSpeedValue(1.5f);
    // Index 4 names no actor here; the clone only has to copy the value.
    sprite->SetCollisionActorIndexValue(4);
    sprite->SetVisibleCollisionDataValue(true);
    sprite->SetCollisionDataColorValue(1.0f, 0.0f, 0.0f, 1.0f);
    sprite->SetBoundingRectangleColorValue(0.0f, 1.0f, 0.0f, 0.5f);

    SpriteHandle clone(sprite->Create());
    ASSERT_TRUE(clone->GetEngineSprite());
    EXPECT_NE(clone->GetEngineSprite(), sprite->GetEngineSprite());
    EXPECT_EQ(clone->GetEngineSprite()->GetParent(), clone->GetSceneGroup().Get());
    // The clone has a new node over the same engine animations.
    EXPECT_EQ(clone->GetEngineSprite()->GetAnimation(2), sprite->GetEngineSprite()->GetAnimation(2));
    EXPECT_EQ(clone->GetLayerPtr(), nullptr);
    // The clone gets its own id and no layer.
    EXPECT_NE(clone->GetIDValue(), sprite->GetIDValue());
    EXPECT_EQ(clone->GetCurrentAnimationIndexValue(), 2);
    EXPECT_EQ(clone->GetCurrentFrameIndexValue(), 3);
    EXPECT_TRUE(clone->GetFlipVerticalValue());
    EXPECT_TRUE(clone->IsPlayingValue());
    EXPECT_EQ(clone->GetAnimationSpeedValue(), 1.5f);
    EXPECT_EQ(clone->GetCollisionActorIndexValue(), 4);
    EXPECT_TRUE(clone->GetVisibleCollisionDataValue());
    EXPECT_EQ(clone->GetCollisionDataColorValue(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(clone->GetBoundingRectangleColorValue(), Color(0.0f, 1.0f, 0.0f, 0.5f));
    // The source's display was never built, and the clone starts with empty display lists.
    EXPECT_TRUE(clone->GetSegmentDisplayObjects().empty());
    EXPECT_EQ(clone->GetSegmentDisplayCount(), 0);
    // Its own collision object, not the source's.
    ASSERT_NE(clone->GetCollisionObjectPtr(), nullptr);
    EXPECT_NE(clone->GetCollisionObjectPtr(), sprite->GetCollisionObjectPtr());
    // The clone's node moves on its own.
    clone->SetCurrentFrameIndexValue(1, false);
    EXPECT_EQ(sprite->GetCurrentFrameIndexValue(), 3);
}

// Adds RoundTrip, which writes a sprite by reference and reads it back.
class SpriteSaveTest : public SpriteTest
{
protected:
    // Saves `sprite` by reference and reads it back from a second file over the bytes.
    static SpriteHandle RoundTrip(Sprite* sprite)
    {
        Core::MemoryFile file;
        Core::WriteObjectReference(file, sprite);
        Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        SpriteHandle loaded(reader.ReadObjectAs<Sprite>());
        EXPECT_FALSE(reader.HasFailed());
        // The read must use every byte that was written.
        EXPECT_EQ(reader.GetBytesLeft(), 0u);
        return loaded;
    }
};

TEST_F(SpriteSaveTest, TheAnimationStateComesBackWithTheSheetsFromTheAnimationsFolder)
{
    struct PlayState
    {
        const char* what;
        bool play, pause;
    };
    for (const PlayState& state : {PlayState{"playing", true, false}, PlayState{"paused", true, true},
                                   PlayState{"stopped", false, false}})
    {
        SCOPED_TRACE(state.what);
        SpriteHandle sprite = ThreeAnimations();
        // Play false is stop, which gives the "stopped" case.
        sprite->PlayAnimation(state.play);
        sprite->SetCurrentAnimationIndexValue(2, false);
        sprite->SetCurrentFrameIndexValue(3, false);
        // The pause comes after the frame is chosen, so frame 3 is kept while paused.
        if (state.pause)
            sprite->PauseAnimation();
        sprite->SetFlipHorizontalValue(true);
        sprite->SetLoopValue(false);
        sprite->SetAnimationSpeedValue(2.5f);
        sprite->SetDrawableOverlay(true);
        sprite->SetVisibleValue(false);
        sprite->SetCollisionActorIndexValue(7);
        sprite->SetCollisionDataColorValue(0.5f, 0.25f, 1.0f, 0.75f);
        sprite->SetBoundingRectangleColorValue(1.0f, 1.0f, 0.0f, 1.0f);
        // The texture folder is moved away; loading sets it back to the program's animations
        // folder, where the sheets are found.
        built->SetTextureFolder("elsewhere");

        SpriteHandle loaded = RoundTrip(sprite.Get());
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->GetEngineSprite());
        EXPECT_EQ(built->GetTextureFolder(), Marrowbeck::Game::GetProgramDirectory() + "\\Resources\\Animations");
        EXPECT_EQ(loaded->GetEngineSprite()->GetParent(), loaded->GetSceneGroup().Get());
        EXPECT_EQ(loaded->GetAnimationsCountValue(), 3);
        EXPECT_EQ(loaded->GetCurrentAnimationNameValue(), Core::String("c"));
        EXPECT_EQ(loaded->GetCurrentAnimationIndexValue(), 2);
        EXPECT_EQ(loaded->GetCurrentFrameIndexValue(), 3);
        // Playing and paused are compared with the source, because stop and pause each set them.
        EXPECT_EQ(loaded->IsPlayingValue(), sprite->IsPlayingValue());
        EXPECT_EQ(loaded->IsPausedValue(), sprite->IsPausedValue());
        EXPECT_TRUE(loaded->GetFlipHorizontalValue());
        EXPECT_FALSE(loaded->GetFlipVerticalValue());
        EXPECT_FALSE(loaded->GetLoopValue());
        EXPECT_EQ(loaded->GetAnimationSpeedValue(), 2.5f);
        EXPECT_TRUE(loaded->IsDrawableOverlay());
        // The hidden flag reaches the loaded node.
        EXPECT_FALSE(loaded->GetEngineSprite()->GetVisible());
        EXPECT_EQ(loaded->GetCollisionActorIndexValue(), 7);
        EXPECT_EQ(loaded->GetCollisionDataColorValue(), Color(0.5f, 0.25f, 1.0f, 0.75f));
        // The rectangle's colour is not saved.
        EXPECT_EQ(loaded->GetBoundingRectangleColorValue(), Color(0.0f, 0.0f, 0.0f, 1.0f));
        // The sheet was found again in the animations folder: the same texture.
        const Engine::SpriteAnimationHandle animation = loaded->GetEngineSprite()->GetAnimation(2);
        ASSERT_TRUE(animation);
        // The same texture as the source's, since the sheet was found again by its file name.
        EXPECT_EQ(animation->GetTexture(), sprite->GetEngineSprite()->GetAnimation(2)->GetTexture());
        EXPECT_EQ(animation->GetFrameWidth(), 16);
    }
}

TEST_F(SpriteSaveTest, TheActorIsAttachedAgainFromTheGamesCollisionAssets)
{
    OwnedActor first(TwoByTwoFrames());
    OwnedActor second(TwoByTwoFrames());
    Collision2D::CollisionActor* secondActor = second.Get();
    // The Game takes both actors: first as asset 0, second as asset 1.
    built->AddCollisionActor(first.Release());
    built->AddCollisionActor(second.Release());

    struct Case
    {
        std::int32_t index;
        Collision2D::CollisionActor* attached;
    };
    // Index 1 names the second actor; 2 names no asset and -1 none at all, so neither attaches an
    // actor.
    for (const Case& c : {Case{1, secondActor}, Case{2, nullptr}, Case{-1, nullptr}})
    {
        SCOPED_TRACE(c.index);
        SpriteHandle sprite(new Sprite(SpriteAnimationList{Animation("a", 2), Animation("b", 2)}));
        // Every body starts on asset 0, the first actor.
        Collision2D::DynamicObject* body = GiveBody(*sprite, built->GetCollisionAssetsList()[0]);
        ASSERT_NE(body, nullptr);
        sprite->SetCollisionActorIndexValue(c.index);
        sprite->SetCurrentAnimationIndexValue(1, false);
        sprite->SetCurrentFrameIndexValue(1, false);
        // The file's sprite takes over the body the collision engine holds under the saved id.
        Core::MemoryFile file;
        Core::WriteObjectReference(file, sprite.Get());
        // The body loses its actor and its owner, so only the load can give them back.
        body->DetachCollisionData();
        body->SetOwner(nullptr);
        Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
        SpriteHandle loaded(reader.ReadObjectAs<Sprite>());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetCollisionObjectPtr(), body);
        // The loaded sprite is now the body's owner.
        EXPECT_EQ(body->GetOwner(), static_cast<void*>(static_cast<Marrowbeck::GameObject*>(loaded.Get())));
        EXPECT_EQ(body->GetCollisionActor(), c.attached);
        if (c.attached)
        {
            // The actor's frame is the one the sprite was on when it was saved: animation 1, frame
            // 1.
            EXPECT_EQ(body->GetCurrentCollisionFrame(), c.attached->animations[1]->frames[1]);
        }
        // Only one of the two may let the body go.
        loaded->RemoveCollisionObject();
        // The source is released once the loaded sprite has given up the body.
        sprite->Release();
    }
}

TEST_F(SpriteTest, NetworkSynchronisationLeavesTheReceiverOnTheFrameNotPlaying)
{
    SpriteHandle sender = ThreeAnimations();
    sender->SetNameValue("walker");
    sender->PlayAnimation(true);
    // "c" is animation 2, and frame 4 is its last.
    sender->SetCurrentAnimationNameValue("c", false);
    sender->SetCurrentFrameIndexValue(4, false);
    sender->SetFlipHorizontalValue(true);
    sender->SetDrawableOverlay(true);
    Core::MemoryFile file;
    sender->NetworkSyncSend(file);

    SpriteHandle receiver = ThreeAnimations();
    // The receiver plays with a vertical flip, which the message overwrites.
    receiver->PlayAnimation(true);
    receiver->SetFlipVerticalValue(true);
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    receiver->NetworkSyncReceive(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    EXPECT_EQ(receiver->GetNameValue(), Core::String("walker"));
    // The receiver is left on the frame and not playing, even though the sender was playing.
    EXPECT_FALSE(receiver->IsPlayingValue());
    EXPECT_EQ(receiver->GetCurrentAnimationIndexValue(), 2);
    EXPECT_EQ(receiver->GetCurrentFrameIndexValue(), 4);
    EXPECT_TRUE(receiver->GetFlipHorizontalValue());
    // The vertical flip follows the sender's false.
    EXPECT_FALSE(receiver->GetFlipVerticalValue());
    EXPECT_TRUE(receiver->IsDrawableOverlay());

    // A short message changes no animation state.
    const auto& bytes = file.GetBuffer();
    // The same message without its last two bytes.
    Core::MemoryFile shortened(bytes.GetData(), bytes.GetSize() - 2);
    SpriteHandle other = ThreeAnimations();
    other->NetworkSyncReceive(shortened);
    // The shortened message leaves the other sprite on animation 0, unflipped.
    EXPECT_EQ(other->GetCurrentAnimationIndexValue(), 0);
    EXPECT_FALSE(other->GetFlipHorizontalValue());
}

// A cross of two 20-unit segments in a 20-unit square.
std::vector<std::vector<FrameSpec>> CrossFrame()
{
    // One animation of one frame with two crossing segments and no circles.
    return {{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10),
                       {SegmentSpec{Vector2D(-10.0f, 0.0f), Vector2D(10.0f, 0.0f), 1},
                        SegmentSpec{Vector2D(0.0f, -10.0f), Vector2D(0.0f, 10.0f), 2}},
                       {},
                       {}}}};
}

// Reads the bytes written to `file`, from a second file, as a run of 32-bit ids.
std::vector<std::uint32_t> ReadIds(Core::MemoryFile& file)
{
    Core::MemoryFile reader(file.GetBuffer().GetData(), file.GetBuffer().GetSize());
    std::vector<std::uint32_t> ids;
    std::uint32_t id = 0;
    // Stops when fewer than four bytes remain; the check below requires that none are left over.
    while (reader.GetBytesLeft() >= 4)
    {
        Core::ReadUInt32(reader, id);
        ids.push_back(id);
    }
    EXPECT_EQ(reader.GetBytesLeft(), 0u);
    return ids;
}

TEST_F(SpriteTest, SavedCollisionResultsNameThePartnersByIdAndAGonePartnerAsNone)
{
    OwnedActor actor(CrossFrame());
    struct Case
    {
        const char* what;
        std::uint8_t type;
    };
    // Type 0 bodies meet by bounding rectangle and type 1 by shape.
    for (const Case& c : {Case{"bounding rectangles", 0}, Case{"shapes", 1}})
    {
        SCOPED_TRACE(c.what);
        SpriteHandle hero(new Sprite(Animation("hero", 1)));
        SpriteHandle imp(new Sprite(Animation("imp", 1)));
        hero->SetPositionXY(0.0f, 0.0f);
        // At (5, 5) the imp overlaps the hero.
        imp->SetPositionXY(5.0f, 5.0f);
        for (Sprite* sprite : {hero.Get(), imp.Get()})
        {
            BodySpec spec;
            spec.collisionType = c.type;
            spec.collidesWith = {0};
            spec.updateOnIdle = true;
            spec.thickness = 1.0f;
            BodyPointer body = MakeBody(actor.Get(), spec);
            ASSERT_NE(sprite->AddCollisionObject(body.get(), 0), 0u);
            body.release();
        }
        // The hero's old position differs from its current one.
        hero->GetCollisionObjectPtr()->SetOldPositionValue(Vector2D(-1.0f, 0.0f));
        built->GetCollisionEnginePtr()->Update(0.016f);
        const Collision2D::CollisionResultBuffers& results = *hero->GetCollisionResults().GetBuffers();
        // Results of both kinds count; each one writes one id when saved.
        const std::size_t held = static_cast<std::size_t>(results.boundingRectangleCount + results.dgeoCount);
        ASSERT_GT(held, 0u) << DescribeResults(*hero->GetCollisionObjectPtr());
        if (c.type == 1)
        {
            ASSERT_GT(results.dgeoCount, 0) << DescribeResults(*hero->GetCollisionObjectPtr());
        }

        Core::MemoryFile file;
        hero->SaveCollisionResults(file);
        // One id per result, each the imp's.
        EXPECT_EQ(ReadIds(file), std::vector<std::uint32_t>(held, imp->GetIDValue()));

        // The partner's collision object goes: its results are saved as no partner.
        imp->RemoveCollisionObject();
        Core::MemoryFile after;
        hero->SaveCollisionResults(after);
        // Every result is still written, now as kNoPartnerId.
        EXPECT_EQ(ReadIds(after), std::vector<std::uint32_t>(held, Sprite::kNoPartnerId));
        // Both bodies leave the engine before the next case adds its own pair.
        hero->RemoveCollisionObject();
    }
    // Without a collision object nothing is written.
    SpriteHandle plain(new Sprite(Animation("plain", 1)));
    Core::MemoryFile none;
    plain->SaveCollisionResults(none);
    // A sprite with no collision object writes zero bytes.
    EXPECT_EQ(none.GetBuffer().GetSize(), 0u);
}

TEST_F(SpriteTest, InAViewportWhenTheCameraSeesAnyOfTheFrame)
{
    // Paired with the call after the block, so the camera work here starts and ends from reset
    // process state.
    Marrowbeck::Camera::ResetProcessState();
    {
        // At 145 units a 120-pixel high view shows about one unit per pixel: x within about
        // -80 .. 80 and y within -60 .. 60 at z = 0.
        Core::ObjectHandle<Marrowbeck::Camera> camera(new Marrowbeck::Camera(45.0f));
        camera->SetZOrderValue(145.0f);
        camera->UpdateTransform();
        built->GetSceneGraph()->AddChild(camera->GetSceneGroup());
        // The camera's group joins the scene graph, and the graph is updated so the camera's
        // transform is current when the viewport is tested.
        built->GetSceneGraph()->UpdateAsCurrent(0.0f);
        Core::ObjectHandle<Marrowbeck::Viewport> viewport(new Marrowbeck::Viewport(0, 0, 160, 120));
        viewport->SetCameraValue(camera.Get());

        // With the view's edges about 80 and 60 units from the middle, a 16-unit frame placed at
        // 85 or -65 still overlaps the view, and one at 100 or -300 does not.
        SpriteHandle sprite(new Sprite(Animation("a", 2, 16)));
        struct Case
        {
            const char* what;
            Vector2D at;
            bool inside;
        };
        for (const Case& c : {Case{"in the middle", Vector2D(0.0f, 0.0f), true},
                              Case{"across the right edge", Vector2D(85.0f, 0.0f), true},
                              Case{"across the bottom edge", Vector2D(0.0f, -65.0f), true},
                              Case{"beyond the right edge", Vector2D(100.0f, 0.0f), false},
                              Case{"far below", Vector2D(0.0f, -300.0f), false}})
        {
            sprite->SetPositionPoint(c.at);
            // The sprite's transform is updated after each move and before the viewport test.
            sprite->UpdateTransform();
            EXPECT_EQ(sprite->IsInViewportValue(viewport.Get()), c.inside) << c.what;
        }

        // No viewport, a viewport without a camera, a sprite without a node: false.
        sprite->SetPositionXY(0.0f, 0.0f);
        sprite->UpdateTransform();
        EXPECT_FALSE(sprite->IsInViewportValue(nullptr));
        // A viewport with no camera set.
        Core::ObjectHandle<Marrowbeck::Viewport> blind(new Marrowbeck::Viewport(0, 0, 160, 120));
        EXPECT_FALSE(sprite->IsInViewportValue(blind.Get()));
        SpriteHandle bare(new Sprite());
        EXPECT_FALSE(bare->IsInViewportValue(viewport.Get()));
        // The camera's group is taken back out of the Game's scene graph.
        built->GetSceneGraph()->RemoveChild(camera->GetSceneGroup());
    }
    Marrowbeck::Camera::ResetProcessState();
}

} // namespace
