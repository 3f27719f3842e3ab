// The playing levels' cameras: each class's rectangle over hero positions inside, beyond every
// edge and on the bounds; the smash and combo shake frame by frame; no hero; the registry's
// cameras.

#include "game/GameCameras.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using GameTesting::LevelSpec;
using Math::Vector2D;

// Start builds level 0 with a camera and an optional hero and leaves the game paused, while Frame
// drives the camera's script by hand, so each Frame call is exactly one camera frame whatever the
// game loop does.
class CameraTest : public GameTesting::MyGameTest
{
protected:
    // Level 0 with a camera made by `make` in the map layer and, when `withHero`, a hero that
    // the test places (no body: it stays where it is put).
    MyGame* Start(Marrowbeck::Camera* (*make)(), bool withHero)
    {
        LevelSpec spec = GameTesting::EmptyLevel();
        if (withHero)
        {
            GameTesting::SpriteSpec hero = GameTesting::HeroSpec(Vector2D(0, 0));
            hero.actorAnimations.clear();
            hero.mass = 0.0f;
            spec.layers[1].sprites.push_back(hero);
        }
        // The callback runs while the level is built and records the camera in the fixture; the
        // cast relies on every `make` used here producing a HeroCameraClass, which the registry
        // test below also checks for the four classes.
        spec.finish = [this, make](Marrowbeck::Level& level) {
            camera = static_cast<HeroCameraClass*>(make());
            camera->SetNameValue("camera");
            level.GetLayerAt(1)->Add(camera);
        };
        levels->Describe(0, spec);
        MyGame* made = StartMyGame(0);
        stepper->Step(*made);
        // The hero would fall: it is held still for the test from here on.
        made->paused = 1;
        // A second step is taken after pausing, so the tests that follow begin from a game whose
        // paused flag has already been seen by a frame.
        stepper->Step(*made);
        return made;
    }

    // Advances only the camera by one 1/60 s tick and answers where it ended up. The frame numbers
    // in the shake test count these calls.
    Vector2D Frame()
    {
        camera->UpdateScript(1.0f / 60.0f);
        return camera->GetPositionValue();
    }

    // Null until Start's level callback fills it in.
    HeroCameraClass* camera = nullptr;
};

// The argument reaches the camera as its field of view. The first test reads it back as 50, unlike
// the 45 that registry-made cameras get.
template <class C> Marrowbeck::Camera* Make()
{
    return new C(50.0f);
}

// For each class, the camera takes the hero's position clamped to the rectangle minX..maxX by
// minY..maxY in a single frame. The bounds are listed in that order.
TEST_F(CameraTest, EachClassKeepsTheCameraOnTheHeroInsideItsRectangle)
{
    struct Class
    {
        const char* name;
        Marrowbeck::Camera* (*make)();
        CameraBounds bounds;
    };
    const Class classes[] = {
        {"TutorialCameraClass", &Make<TutorialCameraClass>, {480, 2680, 250, 950}},
        {"CampaignPartI_CameraClass", &Make<CampaignPartI_CameraClass>, {530, 2680, 300, 2180}},
        {"SurvivalCameraClass", &Make<SurvivalCameraClass>, {450, 1140, 250, 370}},
        {"CampaignPartII_CameraClass", &Make<CampaignPartII_CameraClass>, {550, 2680, 300, 2180}},
    };
    for (const Class& type : classes)
    {
        SCOPED_TRACE(type.name);
        Start(type.make, true);
        HeroClass* hero = FindHero();
        ASSERT_NE(hero, nullptr);
        const CameraBounds& b = type.bounds;
        // Tutorial example: midX = (480 + 2680) / 2 = 1580 and midY = (250 + 950) / 2 = 600.
        const float midX = (b.minX + b.maxX) / 2;
        const float midY = (b.minY + b.maxY) / 2;
        struct Case
        {
            Vector2D hero;
            Vector2D camera;
        };
        // The centre stays as it is, 100 past any edge snaps to that edge, 1 out on two axes
        // clamps both, and the exact corners stay. The far point (100, -5000) lands on the minimum
        // corner, e.g. (480, 250) for the tutorial.
        const Case cases[] = {
            {{midX, midY}, {midX, midY}},
            {{b.minX - 100, midY}, {b.minX, midY}},
            {{b.maxX + 100, midY}, {b.maxX, midY}},
            {{midX, b.minY - 100}, {midX, b.minY}},
            {{midX, b.maxY + 100}, {midX, b.maxY}},
            {{b.minX - 1, b.maxY + 1}, {b.minX, b.maxY}},
            {{b.minX, b.minY}, {b.minX, b.minY}},
            {{b.maxX, b.maxY}, {b.maxX, b.maxY}},
            {{100, -5000}, {b.minX, b.minY}},
        };
        for (const Case& test : cases)
        {
            hero->SetPositionPoint(test.hero);
            // The position must be exact after one frame, so the camera does no easing toward the
            // hero.
            EXPECT_EQ(Frame(), test.camera) << test.hero.x << ", " << test.hero.y;
        }
        EXPECT_EQ(camera->GetFOVValue(), 50.0f);
        // Each class gets a fresh game, because Start describes and starts level 0 anew.
        DestroyGame();
    }
}

// A smash shakes from its 21st frame and a combo from its 11th. Every frame whose number is a
// multiple of 6 is skipped, e.g. the smash shakes on 21, 22, 23 but not 24.
TEST_F(CameraTest, TheSmashRaisesAndTheComboMovesTheCameraInFiveFramesOutOfSix)
{
    struct Case
    {
        std::int32_t animation;
        int firstShaking;
        Vector2D shake;
    };
    for (const Case& test :
         {Case{HeroClass::kSmash, 21, Vector2D(0, 20)}, Case{HeroClass::kCombo, 11, Vector2D(30, 0)}})
    {
        SCOPED_TRACE(test.animation);
        Start(&Make<TutorialCameraClass>, true);
        HeroClass* hero = FindHero();
        // The half-pixel start shows that a shaken axis drops the .5 before its offset is added
        // (600.5 shakes to 620, not 620.5). The other axis keeps its fraction.
        hero->SetPositionXY(1000.5f, 600.5f);
        hero->SetCurrentAnimationIndexValue(test.animation, true);
        for (int frame = 1; frame <= 36; ++frame)
        {
            // Combo example: frames 1 to 10 rest, 11 shakes, 12 rests since 12 % 6 == 0, and 13
            // shakes again.
            const bool shakes = frame >= test.firstShaking && frame % 6 != 0;
            const Vector2D expected = shakes ? Vector2D(test.shake.x ? 1000.0f + test.shake.x : 1000.5f,
                                                        test.shake.y ? 600.0f + test.shake.y : 600.5f)
                                             : Vector2D(1000.5f, 600.5f);
            EXPECT_EQ(Frame(), expected) << frame;
        }
        // Any other animation ends the count.
        hero->SetCurrentAnimationIndexValue(HeroClass::kStand, true);
        EXPECT_EQ(Frame(), Vector2D(1000.5f, 600.5f));
        // Both frame counters go back to zero once another animation is current, so a later smash
        // or combo starts its count from scratch.
        EXPECT_EQ(camera->smashFrames, 0);
        EXPECT_EQ(camera->comboFrames, 0);
        DestroyGame();
    }
}

// Survival bounds have maxX 1140 and maxY 370, so a far hero clamps to (1140, 370). The smash
// offset of 20 is added after clamping, giving y 390, beyond the rectangle.
TEST_F(CameraTest, TheShakeMayLeaveTheRectangle)
{
    Start(&Make<SurvivalCameraClass>, true);
    HeroClass* hero = FindHero();
    hero->SetPositionXY(5000.0f, 5000.0f);
    hero->SetCurrentAnimationIndexValue(HeroClass::kSmash, true);
    // Twenty frames pass without a shake, so the next call is the 21st, the first shaking one.
    for (int frame = 1; frame <= 20; ++frame)
        Frame();
    EXPECT_EQ(Frame(), Vector2D(1140.0f, 390.0f));
}

// With no hero to follow, the camera's own position is clamped: (100, 5000) becomes (480, 950),
// while (1000, 600) is inside and left alone.
TEST_F(CameraTest, WithoutAHeroTheCameraStaysClampedInItsRectangle)
{
    Start(&Make<TutorialCameraClass>, false);
    camera->SetPositionXY(100.0f, 5000.0f);
    EXPECT_EQ(Frame(), Vector2D(480.0f, 950.0f));
    camera->SetPositionXY(1000.0f, 600.0f);
    EXPECT_EQ(Frame(), Vector2D(1000.0f, 600.0f));
}

// Cameras made by name get a field of view of 45. Create on an instance yields another object
// answering the same class name.
TEST_F(CameraTest, TheRegistryMakesEachCameraWithFortyFiveDegrees)
{
    Start(&Make<TutorialCameraClass>, false);
    for (const char* name :
         {"TutorialCameraClass", "CampaignPartI_CameraClass", "SurvivalCameraClass", "CampaignPartII_CameraClass"})
    {
        Core::ObjectHandle<Core::Object> made(Core::ClassRegistry::CreateObject(name));
        auto* created = dynamic_cast<HeroCameraClass*>(made.Get());
        ASSERT_NE(created, nullptr) << name;
        EXPECT_STREQ(created->GetClassName(), name);
        EXPECT_EQ(created->GetFOVValue(), 45.0f);
        Core::ObjectHandle<Marrowbeck::Camera> copy(created->Create());
        EXPECT_STREQ(copy->GetClassName(), name);
    }
}

} // namespace
