// The hero under Xvfb with the real collision engine, the real physics at the game's world
// scale and accuracy, sound on the null driver, keys scripted and dt 1/60: landing, running,
// jumping, the ledge's grace time, the static segments the hero reads, platforms, the tutorial's
// hints and chime, the pause, the running sound, clones and saves.

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "core/Core_ClassRegistry.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{

using GameTesting::LevelSpec;
using GameTesting::SpriteSpec;
using Math::Vector2D;

// The ground lies at y = 200: below y = 80 the hero counts as fallen out of the level.
constexpr float kGround = 200.0f;

// A static segment of user id `id` along the ground from x1 to x2.
std::string Ground(int x1, int x2, std::uint32_t id)
{
    // Builds one segment record as "x1,200,x2,200,0,id", both ends at the ground's height; for
    // example, Ground(-20, 20, 57) gives "-20,200,20,200,0,57".
    return std::to_string(x1) + ",200," + std::to_string(x2) + ",200,0," + std::to_string(id);
}

// A floor of user id 0 along the ground.
const std::string kFloor = "LineSegments 1\n" + Ground(-1000, 1000, 0) + "\nCircles 0\n";

// Wraps any number of Ground records in the same layout kFloor uses: a count header, one record
// per line, then an empty circle section.
std::string Segments(const std::vector<std::string>& records)
{
    // The header's count comes from the vector's size, so it always matches the records that
    // follow; three records give "LineSegments 3".
    std::string text = "LineSegments " + std::to_string(records.size()) + "\n";
    for (const std::string& record : records)
        text += record + "\n";
    return text + "Circles 0\n";
}

// The floor of user id 0 with a piece of user id `id` under x = 0, where the hero lands (contacts
// come from bodies that move into a shape).
std::string FloorWithPiece(std::uint32_t id)
{
    // The three pieces meet at x = -20 and x = 20, so the floor runs unbroken from -1000 to 1000,
    // and only the 40-wide middle piece carries `id`.
    return Segments({Ground(-1000, -20, 0), Ground(-20, 20, id), Ground(20, 1000, 0)});
}

// A plain sprite with a body circle of user id 0 and no rigid body.
SpriteSpec Platform(const char* name, Vector2D at)
{
    // The platform is told apart by its name alone, since its single shape has user id 0 like the
    // floor.
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    // One frame whose only collision shape is a circle of radius 12 at the sprite's origin, with
    // user id 0.
    spec.frames = {Collision2D::Testing::FrameSpec{
        Collision2D::BeckRect(12, -12, 12, -12), {}, {Collision2D::Testing::CircleSpec{Vector2D(0, 0), 12.0f, 0}}, {}}};
    return spec;
}

// Answers the OpenAL state of the sound's source, or 0 when there is no sound or no source; 0 is
// never AL_PLAYING, so a missing source reads as not playing.
ALint StateOf(Marrowbeck::Sound* sound)
{
    ALint state = 0;
    if (sound && sound->GetSoundSourcePtr())
        alGetSourcei(sound->GetSoundSourcePtr()->GetSourceName(), AL_SOURCE_STATE, &state);
    return state;
}

// Fixture for the hero tests: it builds a level around the hero, keeps a pointer to the hero found
// after the first frame, and offers readers for its state, velocity and forces.
class HeroTest : public GameTesting::MyGameTest
{
protected:
    // Level `index`: the hero at `at` in the map layer over the static segments, with `extra`
    // objects and sounds; answers the game after the hero's first frame in its layer.
    MyGame* StartHero(Vector2D at, const std::string& statics = kFloor, std::uint32_t index = 0,
                      std::vector<SpriteSpec> extra = {}, std::vector<std::string> sounds = {},
                      std::vector<std::string> texts = {})
    {
        // Layer 1 holds the hero, its segments, the extra sprites and the sounds; layer 0 holds
        // the texts.
        LevelSpec spec = GameTesting::EmptyLevel();
        spec.layers[1].staticCollision = statics;
        spec.layers[1].sprites.push_back(GameTesting::HeroSpec(at));
        for (SpriteSpec& sprite : extra)
            spec.layers[1].sprites.push_back(std::move(sprite));
        for (const std::string& sound : sounds)
            spec.layers[1].sounds.push_back({sound, loopSounds});
        for (const std::string& text : texts)
            spec.layers[0].texts.push_back({text, text});
        levels->Describe(index, spec);
        MyGame* made = StartMyGame(index);
        // One step lets the hero run its first frame in the layer before it is looked up.
        stepper->Step(*made);
        hero = FindHero();
        EXPECT_NE(hero, nullptr);
        return made;
    }

    // The fixture's sounds last one second: a test that needs one to play on across frames loops
    // it, since a slow (sanitized, loaded) run can take longer than that for a few frames.
    bool loopSounds = false;

    // Steps until the hero rests in ONGROUND (at most two seconds).
    void Settle(MyGame& made)
    {
        // Gives up silently after 120 frames; a test that needs ONGROUND checks the state itself
        // afterwards.
        for (int frame = 0; frame < 120; ++frame)
        {
            stepper->Step(made);
            // Checks start only after frame 30, which gives a dropped hero time to fall and land
            // rather than being counted as settled in its first frames.
            if (frame > 30 && State() == HeroClass::kOnGround && std::fabs(Velocity().y) < 0.01f)
                return;
        }
    }

    // The movement machine's current index, compared against kOnGround and kInTheAir.
    std::int32_t State() const { return hero->GetMovementSM()->GetCurrentIndexValue(); }
    Vector2D Velocity() const
    {
        Vector2D velocity;
        hero->GetVelocityVector(velocity);
        return velocity;
    }
    // Counts the force slots on the hero's rigid body that are set, looked up through the hero's
    // physics id.
    std::size_t ForcesOnBody(MyGame& made) const
    {
        auto body = made.GetPhysicsEnginePtr()->GetRigidBodyHandle(static_cast<std::int32_t>(hero->GetPhysicsIdValue()));
        // No body, as during a pause when the physics id is 0, counts as no forces.
        if (!body)
            return 0;
        const auto& slots = body->GetForces().GetSlots();
        return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const auto& force) { return force; }));
    }

    HeroClass* hero = nullptr;
};

TEST_F(HeroTest, ADroppedHeroLandsOnTheFloorAndRestsOnGround)
{
    // Dropped from 60 units above the ground, the hero must pass through the air and then rest
    // about 10 units above the ground line.
    MyGame* made = StartHero(Vector2D(0, kGround + 60));
    bool wasInTheAir = false;
    for (int frame = 0; frame < 120; ++frame)
    {
        stepper->Step(*made);
        wasInTheAir = wasInTheAir || State() == HeroClass::kInTheAir;
    }
    EXPECT_TRUE(wasInTheAir);
    EXPECT_EQ(State(), HeroClass::kOnGround);
    EXPECT_FALSE(hero->inTheAir);
    EXPECT_NEAR(hero->GetPositionYValue(), kGround + 10.0f, 2.0f);
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kStand);
}

TEST_F(HeroTest, RunningBothWaysFlipsWhenFacingLeftAndLeftWinsOverRight)
{
    struct Case
    {
        std::vector<int> keys;
        float direction;
        bool flipped;
    };
    // The third case holds both keys at once and expects the result of Left alone.
    const Case cases[] = {
        {{HeroClass::kKeyRight}, 1.0f, false},
        {{HeroClass::kKeyLeft}, -1.0f, true},
        {{HeroClass::kKeyLeft, HeroClass::kKeyRight}, -1.0f, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.direction);
        // Each case starts a fresh game, and DestroyGame at the end of the loop clears it before
        // the next StartHero.
        MyGame* made = StartHero(Vector2D(0, kGround + 10));
        Settle(*made);
        const float start = hero->GetPositionXValue();
        for (int key : test.keys)
            stepper->Hold(key);
        stepper->Steps(*made, 30);
        stepper->ReleaseAll();
        // Multiplying by the direction lets one check serve both ways; a run of -25 with direction
        // -1 gives 25, which passes the bound of 20.
        EXPECT_GT((hero->GetPositionXValue() - start) * test.direction, 20.0f);
        EXPECT_EQ(hero->GetFlipHorizontalValue(), test.flipped);
        EXPECT_EQ(hero->facingLeft, test.flipped);
        EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kRun);
        EXPECT_TRUE(hero->moving);
        DestroyGame();
    }
}

TEST_F(HeroTest, TheHorizontalVelocityIsDividedByOneAndAHalfEveryFrame)
{
    // Empty statics and a start at y = 1500 keep the hero falling freely, so only the per-frame
    // division acts on the horizontal speed.
    MyGame* made = StartHero(Vector2D(0, 1500), "");
    stepper->Steps(*made, 10); // in the air, far from anything
    ASSERT_EQ(State(), HeroClass::kInTheAir);
    // Only x is replaced; y keeps its current value so the fall goes on.
    hero->SetVelocityVector(Vector2D(81.0f, Velocity().y));
    // Traced from 81, the expected speeds are 54, 36, 24 and 16 after the four frames.
    float expected = 81.0f;
    for (int frame = 0; frame < 4; ++frame)
    {
        stepper->Step(*made);
        expected /= 1.5f;
        EXPECT_NEAR(Velocity().x, expected, 1e-3f) << frame;
    }
}

TEST_F(HeroTest, AJumpLeavesOnGroundInItsFrameRisesAndLandsAndHeldUpGivesNoSecondJump)
{
    // Index 0 holds the peak of a tapped jump and index 1 the peak with Up held.
    float peaks[2] = {0.0f, 0.0f};
    for (int held = 0; held < 2; ++held)
    {
        SCOPED_TRACE(held ? "Up held" : "Up tapped");
        MyGame* made = StartHero(Vector2D(0, kGround + 10));
        Settle(*made);
        const float rest = hero->GetPositionYValue();
        stepper->Hold(HeroClass::kKeyUp);
        stepper->Step(*made);
        // The state must change in the very step in which Up is first held.
        EXPECT_EQ(State(), HeroClass::kInTheAir) << "left ONGROUND in the jump's frame";
        EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kJump);
        if (!held)
            stepper->Release(HeroClass::kKeyUp);
        float peak = rest;
        bool falling = false;
        // Stops at the first frame whose downward speed passes 1, just after the top of the arc,
        // so the peak is taken there.
        for (int frame = 0; frame < 240 && !falling; ++frame)
        {
            stepper->Step(*made);
            peak = std::max(peak, hero->GetPositionYValue());
            falling = Velocity().y < -1.0f;
        }
        peaks[held] = peak;
        EXPECT_GT(peak, rest + 30.0f);
        // Releases Up in the held case as well, so the landing below is measured without the key.
        stepper->Release(HeroClass::kKeyUp);
        for (int frame = 0; frame < 240 && State() != HeroClass::kOnGround; ++frame)
            stepper->Step(*made);
        EXPECT_EQ(State(), HeroClass::kOnGround) << "landed";
        EXPECT_NEAR(hero->GetPositionYValue(), rest, 2.0f);
        DestroyGame();
    }
    // The two peaks must agree within 0.5, so keeping Up held neither raises the jump nor starts a
    // second one.
    EXPECT_NEAR(peaks[1], peaks[0], 0.5f) << "a held Up peaks where a single jump does";
}

TEST_F(HeroTest, WalkingOffALedgeKeepsOnGroundForATenthOfASecond)
{
    // The floor ends at x = 0; the hero stands on it and is then moved past the edge.
    MyGame* made = StartHero(Vector2D(-40, kGround + 10), Segments({Ground(-1000, 0, 0)}));
    Settle(*made);
    // Placing the hero at x = 60 puts it past the floor's end at x = 0 with nothing beneath it.
    hero->SetPositionXY(60.0f, hero->GetPositionYValue());
    // Clearing the velocity leaves gravity as the only thing moving the hero after the move.
    hero->SetVelocityVector(Vector2D(0, 0));
    int onGroundFrames = 0;
    const float edge = hero->GetPositionYValue();
    while (State() == HeroClass::kOnGround && onGroundFrames < 20)
    {
        stepper->Step(*made);
        if (State() == HeroClass::kOnGround)
            ++onGroundFrames;
    }
    // Six frames of 1/60 s make the tenth; the contact lost in the move shows one frame late.
    EXPECT_GE(onGroundFrames, 5);
    // The window of 5 to 7 frames allows for the one-frame delay noted above.
    EXPECT_LE(onGroundFrames, 7);
    EXPECT_GT(hero->GetPositionYValue(), edge - 5.0f) << "barely fell under the ground's gravity of 1";
    const float before = hero->GetPositionYValue();
    stepper->Steps(*made, 20);
    // Twenty more frames with no ground must drop the hero by more than 20 units.
    EXPECT_LT(hero->GetPositionYValue(), before - 20.0f) << "the gravity of 100 acts";
}

TEST_F(HeroTest, SegmentFiftyPushesTheHeroRightInEveryFrameItTouchesIt)
{
    // The hero drops 25 units onto a single floor segment of user id 50.
    MyGame* made = StartHero(Vector2D(0, kGround + 25), Segments({Ground(-1000, 1000, 50)}));
    int touched = 0;
    float pushed = 0.0f;
    for (int frame = 0; frame < 40; ++frame)
    {
        // Reads the contact before stepping, so each frame's horizontal move is credited to the
        // contact that was present when it began.
        const bool touches = hero->GetCollisionResults().IsCollidedWithLineSegment(50);
        const float before = hero->GetPositionXValue();
        stepper->Step(*made);
        if (touches)
        {
            ++touched;
            pushed += hero->GetPositionXValue() - before;
        }
        else
        {
            // Frames without the contact may move the hero sideways by no more than half a unit.
            EXPECT_NEAR(hero->GetPositionXValue(), before, 0.5f) << frame;
        }
    }
    EXPECT_GT(touched, 5);
    // Each touching frame must push about 5 units to the right; with 10 touching frames the total
    // must lie between 45 and 55.
    EXPECT_NEAR(pushed, 5.0f * touched, 0.5f * touched);
}

// Lands the hero on the floor's piece in `animation` (held there by the test when it is not
// 0 to 2, whose own rules would end it); answers after 28 frames, a teleport or the first
// level request.
void LandOnPiece(HeroTest& test, MyGame& made, std::int32_t animation, GameTesting::FrameStepper& stepper)
{
    (void)test;
    // The hero is looked up here, so the `test` argument is not used.
    HeroClass* hero = FindHero();
    // The loop ends early once a level change is pending, leaving the request in place for the
    // caller to read.
    for (int frame = 0; frame < 28 && !made.IsLevelChangePending(); ++frame)
    {
        // Animations 0 to 2 are set only in the first frame; higher ones are forced again in every
        // frame.
        if (frame == 0 || animation > HeroClass::kJump)
            hero->SetCurrentAnimationIndexValue(animation, true);
        stepper.Step(made);
        // A height above 1000 is taken to mean that the teleport has happened.
        if (hero->GetPositionYValue() > 1000.0f)
            return; // teleported
    }
}

TEST_F(HeroTest, SegmentFiftySevenTeleportsOnlyInTheFirstThreeAnimations)
{
    for (std::int32_t animation : {0, 1, 2, 5, 6})
    {
        SCOPED_TRACE(animation);
        MyGame* made = StartHero(Vector2D(0, kGround + 25), FloorWithPiece(57));
        LandOnPiece(*this, *made, animation, *stepper);
        // The test treats kJump as the last of the first three animations, so 0, 1 and 2 teleport
        // and 5 and 6 stay put.
        if (animation <= HeroClass::kJump)
        {
            EXPECT_NEAR(hero->GetPositionXValue(), HeroClass::kTeleportX, 1.0f);
            EXPECT_NEAR(hero->GetPositionYValue(), HeroClass::kTeleportY, 3.0f);
            // Once teleported, the hero's body must carry no force slots.
            EXPECT_EQ(ForcesOnBody(*made), 0u) << "no forces left";
        }
        else
        {
            // When there is no teleport, the hero stays over the piece, which spans x from -20 to
            // 20, and near the ground.
            EXPECT_LT(std::fabs(hero->GetPositionXValue()), 20.0f);
            EXPECT_LT(hero->GetPositionYValue(), kGround + 30.0f);
        }
        DestroyGame();
    }
}

TEST_F(HeroTest, ExitSegmentsAskForTheirLevelsOnlyInTheFirstThreeAnimations)
{
    struct Case
    {
        std::uint32_t segment;
        std::int32_t animation;
        std::int32_t requested; // -1: none
    };
    // Segment 55 asks for level 5, 56 for level 11 and 58 for level 9, and only in animations 0 to
    // 2; the cases in animations 5 and 6 expect no request.
    const Case cases[] = {
        {55, 0, 5}, {55, 2, 5}, {55, 5, -1}, {56, 1, 11}, {56, 6, -1}, {58, 0, 9}, {58, 5, -1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::to_string(test.segment) + " in animation " + std::to_string(test.animation));
        MyGame* made = StartHero(Vector2D(0, kGround + 25), FloorWithPiece(test.segment));
        LandOnPiece(*this, *made, test.animation, *stepper);
        if (test.requested < 0)
        {
            EXPECT_FALSE(made->IsLevelChangePending());
        }
        else
        {
            EXPECT_TRUE(made->IsLevelChangePending());
            EXPECT_EQ(made->GetRequestedLevelIndexValue(), static_cast<std::uint32_t>(test.requested));
        }
        DestroyGame();
    }
}

TEST_F(HeroTest, DeathAsksAtFrameTwelveForTheNameEntryInSurvivalAndGameOverElsewhere)
{
    for (std::uint32_t level : {2u, 0u, 12u})
    {
        SCOPED_TRACE(level);
        MyGame* made = StartHero(Vector2D(0, kGround + 10), kFloor, level);
        Settle(*made);
        // Zero health and the death animation are set directly, so no enemy is needed.
        hero->health = 0;
        hero->SetCurrentAnimationIndexValue(HeroClass::kDeath, true);
        int frames = 0;
        std::int32_t frameWhenAsked = -1;
        for (; frames < 200 && !made->IsLevelChangePending(); ++frames)
        {
            stepper->Step(*made);
            // Records the death animation's frame in the very step in which the request appears.
            if (made->IsLevelChangePending())
                frameWhenAsked = hero->GetCurrentFrameIndexValue();
        }
        ASSERT_TRUE(made->IsLevelChangePending());
        EXPECT_EQ(frameWhenAsked, 12);
        // Level 2 expects a request for level 13; levels 0 and 12 expect level 8.
        EXPECT_EQ(made->GetRequestedLevelIndexValue(), level == 2 ? 13u : 8u);
        DestroyGame();
    }
}

TEST_F(HeroTest, PlatformsClearTheAirAndJumpFlags)
{
    struct Case
    {
        const char* name;
        float y;
        bool clears;
        bool clearsForces;
    };
    // float1 and float2 clear the flags and the forces; miniflat and tutorial_float1 clear only
    // the flags, the latter at both heights; any other name clears nothing.
    const Case cases[] = {
        {"float1", 500.0f, true, true},          {"float2", 500.0f, true, true},
        {"miniflat", 500.0f, true, false},       {"tutorial_float1", 500.0f, true, false},
        {"tutorial_float1", 900.0f, true, false}, {"something", 500.0f, false, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.name) + " at " + std::to_string(test.y));
        // The hero falls onto the platform below it.
        MyGame* made = StartHero(Vector2D(0, test.y + 30.0f), "", 0, {Platform(test.name, Vector2D(0, test.y))});
        bool cleared = false;
        for (int frame = 0; frame < 40 && !cleared; ++frame)
        {
            // inTheAir is forced back on before every step, so only a platform contact in that
            // step can clear it.
            hero->inTheAir = true;
            stepper->Step(*made);
            cleared = !hero->inTheAir;
            // jumping must stay false in every frame, whether or not the platform acts.
            EXPECT_FALSE(hero->jumping);
        }
        EXPECT_EQ(cleared, test.clears);
        if (cleared)
        {
            // The force check runs only for the platforms that cleared the flag.
            EXPECT_EQ(ForcesOnBody(*made) == 0u, test.clearsForces);
        }
        DestroyGame();
    }
}

TEST_F(HeroTest, TutorialHintsAndTheChimeFollowTheGroundSections)
{
    const std::vector<std::string> all = {"intro0", "intro1", "text0", "text1", "text2", "text3", "text4", "text5"};
    struct Case
    {
        std::uint32_t segment;
        std::vector<std::string> shown;
    };
    // Each ground section shows its own hints; 71 and 74 also show an intro text.
    const Case cases[] = {
        {70, {"text0"}},
        {71, {"intro0", "text1"}},
        {72, {"text2"}},
        {73, {"text3"}},
        {74, {"intro1", "text4"}},
        {75, {"text5"}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.segment);
        MyGame* made = StartHero(Vector2D(0, kGround + 10), Segments({Ground(-1000, 1000, test.segment)}), 0, {},
                                 {"note"}, all);
        for (const std::string& name : all)
            EXPECT_FALSE(FindText(name.c_str())->GetVisibleValue()) << name << " hidden at the start";
        // The intro text 0 shows before 74 hides it.
        FindText("intro0")->SetVisibleValue(true);
        stepper->Steps(*made, 3);
        for (const std::string& name : all)
        {
            const bool shown = std::find(test.shown.begin(), test.shown.end(), name) != test.shown.end();
            // intro0 is expected to stay visible under every section except 74.
            const bool intro0Kept = name == "intro0" && test.segment != 74;
            EXPECT_EQ(FindText(name.c_str())->GetVisibleValue(), shown || intro0Kept) << name;
        }
        // Only section 72 plays the note and sets noteToggle to 1.
        const bool chimes = test.segment == 72;
        EXPECT_EQ(GameTesting::Playing("note"), chimes);
        EXPECT_EQ(hero->noteToggle, chimes ? 1 : 0);
        DestroyGame();
    }
}

TEST_F(HeroTest, TheChimeAlternatesBetweenItsTwoSectionsAndMissingTextsAreSkipped)
{
    // Sections 72 and 74 side by side; "text3" is missing, so the hints are not hidden at start.
    MyGame* made = StartHero(Vector2D(-30, kGround + 10), Segments({Ground(-1000, 0, 72), Ground(0, 1000, 74)}), 0,
                             {}, {"note"}, {"intro0", "intro1", "text0", "text1", "text2", "text4", "text5"});
    // With text3 missing, text0 is still visible at the start.
    EXPECT_TRUE(FindText("text0")->GetVisibleValue());
    EXPECT_FALSE(FindText("intro0")->GetVisibleValue());
    stepper->Steps(*made, 3);
    EXPECT_EQ(hero->noteToggle, 1);
    EXPECT_TRUE(FindText("text2")->GetVisibleValue());
    EXPECT_FALSE(FindText("text0")->GetVisibleValue());
    // Stopping the note here lets the next steps show whether standing on 72 starts it again.
    FindSound("note")->StopSource();
    stepper->Steps(*made, 3);
    EXPECT_FALSE(GameTesting::Playing("note")) << "72 chimes once";
    // x = 30 is over section 74, which starts at x = 0.
    hero->SetPositionXY(30.0f, hero->GetPositionYValue());
    stepper->Steps(*made, 3);
    // Section 74 sets noteToggle back to 0 and plays the note again.
    EXPECT_EQ(hero->noteToggle, 0);
    EXPECT_TRUE(GameTesting::Playing("note"));
    EXPECT_TRUE(FindText("intro1")->GetVisibleValue());
    EXPECT_TRUE(FindText("text4")->GetVisibleValue());
    EXPECT_FALSE(FindText("text2")->GetVisibleValue());
}

TEST_F(HeroTest, APauseRemovesTheBodyAndStopsTheKeysAndTheEndRecreatesAMassOneBody)
{
    MyGame* made = StartHero(Vector2D(0, kGround + 10));
    Settle(*made);
    // paused is set straight on the game; the next step removes the hero's body.
    made->paused = 1;
    stepper->Step(*made);
    // A physics id of 0 means the hero has no rigid body.
    EXPECT_EQ(hero->GetPhysicsIdValue(), 0u);
    EXPECT_FALSE(hero->IsPlayingValue());
    const Vector2D at = hero->GetPositionValue();
    stepper->Hold(HeroClass::kKeyRight);
    stepper->Steps(*made, 10);
    // With Right held for ten paused frames, neither the position nor the standing animation may
    // change.
    EXPECT_EQ(hero->GetPositionValue(), at);
    EXPECT_EQ(hero->GetCurrentAnimationIndexValue(), HeroClass::kStand);
    stepper->ReleaseAll();
    made->paused = 0;
    // The first step after the pause ends must bring back a body with mass 1 and keep the hero
    // near where it stopped.
    stepper->Step(*made);
    ASSERT_NE(hero->GetPhysicsIdValue(), 0u);
    EXPECT_TRUE(hero->IsPlayingValue());
    Physics2D::MassProperties mass;
    ASSERT_TRUE(hero->GetMassPropertiesValue(mass));
    EXPECT_EQ(mass.GetMassValue(), 1.0f);
    EXPECT_NEAR(hero->GetPositionXValue(), at.x, 0.5f);
}

TEST_F(HeroTest, JoggingPlaysOnWhileRunningAndStopsOtherwise)
{
    // Set before StartHero, which reads it while adding the sound.
    loopSounds = true;
    MyGame* made = StartHero(Vector2D(0, kGround + 10), kFloor, 0, {}, {"jogging"});
    Settle(*made);
    Marrowbeck::Sound* jogging = FindSound("jogging");
    ASSERT_NE(jogging, nullptr);
    // Standing still must not start the running sound.
    EXPECT_NE(StateOf(jogging), AL_PLAYING);
    stepper->Hold(HeroClass::kKeyRight);
    stepper->Step(*made);
    ASSERT_EQ(StateOf(jogging), AL_PLAYING);
    SoundSource* source = jogging->GetSoundSourcePtr();
    stepper->Steps(*made, 5);
    EXPECT_EQ(StateOf(jogging), AL_PLAYING);
    // The same source pointer after five more running frames shows that the sound was not started
    // again.
    EXPECT_EQ(jogging->GetSoundSourcePtr(), source) << "started once";
    stepper->ReleaseAll();
    // Waits for up to 60 frames for the run animation to end after the keys are released.
    for (int frame = 0; frame < 60 && hero->GetCurrentAnimationIndexValue() == HeroClass::kRun; ++frame)
        stepper->Step(*made);
    // One further step is given for the sound to stop after the animation changes.
    stepper->Step(*made);
    EXPECT_NE(StateOf(jogging), AL_PLAYING);
}

TEST_F(HeroTest, TheLookupOfHeroAnswersOnlyAHeroClassAndTheRegistryMakesOne)
{
    // A plain sprite named "hero" with no HeroClass behind it must not be found as the hero.
    SpriteSpec plain;
    plain.name = "hero";
    LevelSpec spec = GameTesting::EmptyLevel();
    spec.layers[1].sprites.push_back(plain);
    levels->Describe(0, spec);
    MyGame* made = StartMyGame(0);
    stepper->Step(*made);
    EXPECT_EQ(FindHero(), nullptr);
    // Builds a hero from the class registry by its name alone.
    Core::ObjectHandle<Core::Object> made2(Core::ClassRegistry::CreateObject("HeroClass"));
    auto* registered = dynamic_cast<HeroClass*>(made2.Get());
    ASSERT_NE(registered, nullptr);
    EXPECT_STREQ(registered->GetClassName(), "HeroClass");
    ASSERT_NE(registered->GetMovementSM(), nullptr);
    // The registered hero's machine lists INTHEAIR first and ONGROUND second.
    EXPECT_EQ(registered->GetMovementSM()->GetStates()[0]->GetNameValue(), "INTHEAIR");
    EXPECT_EQ(registered->GetMovementSM()->GetStates()[1]->GetNameValue(), "ONGROUND");
}

TEST_F(HeroTest, ACloneActsOnItsOwnMachineAndSavesRoundTrip)
{
    MyGame* made = StartHero(Vector2D(0, kGround + 10));
    Settle(*made);
    // The clone is made from a hero that is resting in ONGROUND.
    Core::ObjectHandle<HeroClass> clone(hero->Create());
    // The clone's machine must be owned by the clone, not by the hero it was made from.
    EXPECT_EQ(clone->GetMovementSM()->GetOwner(), clone.Get());
    EXPECT_EQ(clone->GetMovementSM()->GetCurrentIndexValue(), HeroClass::kOnGround);
    clone->jumping = true;
    // Stepping the clone's machine by hand with jumping set sends it to INTHEAIR.
    clone->GetMovementSM()->Step(1.0f / 60.0f);
    EXPECT_TRUE(clone->inTheAir) << "the clone's machine entered INTHEAIR on the clone";
    // The original hero's flag and machine must stay as they were.
    EXPECT_FALSE(hero->inTheAir);
    EXPECT_EQ(hero->GetMovementSM()->GetCurrentIndexValue(), HeroClass::kOnGround);

    Core::MemoryFile file;
    clone->Save(file);
    // A fresh hero built with the fixture's animations receives the saved bytes.
    Core::ObjectHandle<HeroClass> loaded(new HeroClass(GameTesting::HeroAnimations()));
    loaded->Load(file);
    ASSERT_FALSE(file.HasFailed());
    // The load must read every saved byte, no more and no fewer.
    EXPECT_EQ(file.GetBytesLeft(), 0u);
    EXPECT_EQ(loaded->GetMovementSM()->GetCurrentIndexValue(), HeroClass::kInTheAir);
    EXPECT_EQ(loaded->GetPositionValue(), clone->GetPositionValue());
    Core::MemoryFile again;
    loaded->Save(again);
    // Saving the loaded hero again must give the same bytes as the first save.
    EXPECT_EQ(again.GetBuffer().bytes, file.GetBuffer().bytes);
}

} // namespace
