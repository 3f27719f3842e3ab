// The recipes' steps in order, with the recording steps: sprite, text and sound rows, the
// network guard, the layer builder with its joints and loader, paths, slots and class makers.

#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_Content.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RecordingSteps.h"
#include "game/levels/testing/Levels_RowChecks.h"

#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using Levels::AnimationRow;
using Levels::BodyRow;
using Levels::BuildContext;
using Levels::GravityRow;
using Levels::LayerTable;
using Levels::ObjectRow;
using Levels::PhysicsRow;
using Levels::Rgba;
using Levels::SoundRow;
using Levels::SpriteRow;
using Levels::TextRow;
using Levels::Testing::RecordedStep;
using Levels::Testing::RecordingSteps;
using Strings = std::vector<std::string>;
using Collision2D::Testing::FrameSpec;
using Collision2D::Testing::OwnedActor;

// An actor with these frame counts per animation, every frame a small square.
std::vector<std::vector<FrameSpec>> Frames(std::initializer_list<std::size_t> counts)
{
    // Each count becomes one animation of that many identical square frames, so Frames({3, 2})
    // gives an actor whose animations have 3 and 2 frames, the shape kHeroAnimations describes.
    std::vector<std::vector<FrameSpec>> animations;
    for (const std::size_t count : counts)
        animations.emplace_back(count, FrameSpec{Collision2D::BeckRect(4, -4, 4, -4), {}, {}, {}});
    return animations;
}

// Per-frame durations: each array holds one entry per frame of the animation row that uses it, so
// kRun has three entries for HERO_RUN's 3 frames.
constexpr float kStand[] = {1.0f};
constexpr float kRun[] = {0.1f, 0.2f, 0.3f};
constexpr float kJump[] = {0.5f, 0.25f};
// The hero's two sheets are run in this order, which is the order of the MakeAnimation steps and
// of the animation indices in the recipe.
constexpr AnimationRow kHeroAnimations[] = {{"HERO_RUN.png", 3, 1, kRun}, {"HERO_JUMP.png", 2, 1, kJump}};
constexpr AnimationRow kBoxAnimation[] = {{"BOX.png", 1, 1, kStand}};
// Each entry becomes one SetCanCollid step, in this order, so the hero's body records groups 0, 10
// and 11.
constexpr std::uint8_t kHeroGroups[] = {0, 10, 11};
// The 5 shows up as the SetZCollision value and the groups as the three SetCanCollid steps of the
// body block.
constexpr BodyRow kHeroBody = Levels::ShapeBody(5, kHeroGroups);
// Recorded by AddGravityForce as "(0,-2)" and "20".
constexpr GravityRow kDown{Math::Vector2D(0.0f, -2.0f), 20.0f};
// Recorded as the 7 in CreateRigidBody, the "(1,0)" of SetVelocity, and, through kDown, the
// AddGravityForce step.
constexpr PhysicsRow kFalling{7.0f, Math::Vector2D(1.0f, 0.0f), &kDown};
// Recorded by SetModulationColor as "1", "0", "0", "0.5".
constexpr Rgba kRed{1.0f, 0.0f, 0.0f, 0.5f};

// kHero switches on every optional block: a body, physics and a colour. Its position, start frame,
// speed and Z come back as the SetPosition, SetCurrentFrameIndex, SetAnimationSpeed and SetZOrder
// values.
constexpr SpriteRow kHero = SpriteRow{.name = "hero", .animations = kHeroAnimations, .actorIndex = 2}
                                .Body(&kHeroBody)
                                .At(10.0f, 20.0f)
                                .StartFrame(1)
                                .Speed(1.5f)
                                .Z(3.0f)
                                .Coloured(&kRed)
                                .Physics(&kFalling);
// kBox has no body, physics or colour, so its recipe runs only the steps common to every sprite;
// its actorIndex 1 names the fixture's box actor.
constexpr SpriteRow kBox = SpriteRow{.name = "box", .animations = kBoxAnimation, .actorIndex = 1};
// The leading spaces, newline and tab must reach MakeText unchanged, and the font name is used
// twice in the font path.
constexpr TextRow kHelp = TextRow{.text = "  A = Smash\n\tgo", .font = "Help_font", .name = "help"}.At(-5, 7).Z(2);
// The volume is set here; the sound test adds position and pitch on a copy.
constexpr SoundRow kJog = SoundRow{.file = "jogging.wav", .name = "jogging"}.Volume(0.45f);

// The sprite recipe's step names with every optional block on.
const Strings kFullSpriteSteps = {
    "MakeAnimation", "NameAnimation", "MakeAnimation", "NameAnimation", "MakeSprite",
    // the collision body block
    "IsNetworkGame", "MakeBody", "AttachCollisionData", "SetCollisionType", "SetCollisionThickness",
    "SetBoundingRectangleCheckingTileMap", "SetZCollision", "SetCanCollid", "SetCanCollid", "SetCanCollid",
    "SetUpdateOnIdle", "GetCollisionId", "AddCollisionObject",
    // the settings
    "SetName", "SetCollisionActorIndex", "SetOpacity", "PlayAnimation", "SetPosition", "SetCurrentAnimationIndex",
    "SetCurrentFrameIndex", "SetLoop", "SetAnimationSpeed", "SetFlipHorizontal", "SetFlipVertical", "SetLifeTime",
    "SetVisible", "SetRotationAngle", "SetScale", "SetCenter", "SetZOrder", "SetHUDObject", "SetModulationColor",
    // the physical properties block
    "IsNetworkGame", "SetCenter", "CreateRigidBody", "AddGravityForce", "SetVelocity", "SetAngularVelocity",
    "AddToLayer"};

// Gives each test a fresh BuildContext whose layer slots and actor slots 1 and 2 are filled, plus
// an empty recorder.
class RecipeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Every layer slot gets its own Layer named "layerN", which is how the recorder prints
        // layers in GetCollisionId, AddToLayer and ReadStaticCollisionFile.
        for (std::uint32_t m = 0; m < BuildContext::kLayerSlots; ++m)
        {
            layers[m] = new Marrowbeck::Layer();
            layers[m]->SetNameValue(("layer" + std::to_string(m)).c_str());
            // The context gets raw pointers; the handles in `layers` own the layers for the test's
            // lifetime.
            context.layers[m] = layers[m].Get();
        }
        // Slot 1 matches kBox.actorIndex and slot 2 matches kHero.actorIndex; every other actor
        // slot, 99 included, stays empty.
        context.actors[1] = box.Get();
        context.actors[2] = hero.Get();
    }

    // The step of that name at or after `from`, failing the test when there is none.
    const RecordedStep& Step(const std::string& name, std::size_t from = 0)
    {
        // Find searches forward from index `from`, so a second or later step of the same name is
        // reached by starting past the first one.
        const RecordedStep* step = steps.Find(name, from);
        // On a miss the expectation fails with the step's name, and a default step is returned so
        // the caller still has a valid reference.
        EXPECT_NE(step, nullptr) << name;
        static const RecordedStep none;
        return step ? *step : none;
    }

    Core::ObjectHandle<Marrowbeck::Layer> layers[BuildContext::kLayerSlots];
    // One animation of one frame, as in kBoxAnimation.
    OwnedActor box{Frames({1})};
    // Three and two frames, matching the frame counts of kHeroAnimations.
    OwnedActor hero{Frames({3, 2})};
    BuildContext context;
    // Records each step's name and its arguments as text, and labels the objects it makes as
    // object1, object2 and so on.
    RecordingSteps steps;
};

TEST_F(RecipeTest, ASpriteWithEveryBlockRunsTheStepsInTheirOrderWithTheirValues)
{
    Marrowbeck::GameObject* slot = nullptr;
    // Built on layer 0, where the sprite also gets SetHUDObject.
    Levels::RunSpriteRecipe(kHero, 0, context, steps, slot);
    // ASSERT, not EXPECT: every later lookup by position or by first occurrence relies on this
    // exact order.
    ASSERT_EQ(steps.Names(), kFullSpriteSteps);
    // The sprite is the first object this recorder made, so it is labelled object1.
    EXPECT_EQ(steps.Label(slot), "object1");

    EXPECT_EQ(Step("MakeSprite").arguments, (Strings{"Marrowbeck::Sprite", "2"}));
    // The body gets the hero's actor from actor slot 2, printed as its pointer.
    EXPECT_EQ(Step("AttachCollisionData").arguments,
              (Strings{"body1", RecordingSteps::PointerText(hero.Get()), "0", "0"}));
    EXPECT_EQ(Step("SetCollisionType").arguments, (Strings{"body1", "1"}));
    EXPECT_EQ(Step("SetCollisionThickness").arguments, (Strings{"body1", "4"}));
    EXPECT_EQ(Step("SetBoundingRectangleCheckingTileMap").arguments, (Strings{"body1", "1"}));
    EXPECT_EQ(Step("SetZCollision").arguments, (Strings{"body1", "5"}));
    // Step returns only the first SetCanCollid, so all three are collected in recorded order.
    std::vector<Strings> groups;
    for (const RecordedStep& step : steps.Steps())
        if (step.name == "SetCanCollid")
            groups.push_back(step.arguments);
    EXPECT_EQ(groups, (std::vector<Strings>{{"body1", "0", "1"}, {"body1", "10", "1"}, {"body1", "11", "1"}}));
    EXPECT_EQ(Step("SetUpdateOnIdle").arguments, (Strings{"body1", "1"}));
    // The collision id is asked of the layer the sprite goes to.
    EXPECT_EQ(Step("GetCollisionId").arguments, (Strings{"layer0"}));
    EXPECT_EQ(Step("AddCollisionObject").arguments, (Strings{"object1", "body1", "3"}));

    const std::vector<std::pair<std::string, Strings>> settings = {
        {"SetName", {"object1", "hero"}},
        {"SetCollisionActorIndex", {"object1", "2"}},
        {"SetOpacity", {"object1", "1"}},
        {"PlayAnimation", {"object1", "true"}},
        {"SetPosition", {"object1", "(10,20)"}},
        {"SetCurrentAnimationIndex", {"object1", "0", "false"}},
        {"SetCurrentFrameIndex", {"object1", "1", "false"}},
        {"SetLoop", {"object1", "true"}},
        {"SetAnimationSpeed", {"object1", "1.5"}},
        {"SetFlipHorizontal", {"object1", "false"}},
        {"SetFlipVertical", {"object1", "false"}},
        {"SetLifeTime", {"object1", "0"}},
        {"SetVisible", {"object1", "true"}},
        {"SetRotationAngle", {"object1", "0"}},
        {"SetScale", {"object1", "1", "1"}},
        {"SetZOrder", {"object1", "3"}},
        {"SetHUDObject", {"object1", "true"}},
        {"SetModulationColor", {"object1", "1", "0", "0", "0.5"}},
        {"CreateRigidBody", {"object1", "7", "0", "(0,0)", "0"}},
        {"AddGravityForce", {"object1", "(0,-2)", "20"}},
        {"SetVelocity", {"object1", "(1,0)"}},
        {"SetAngularVelocity", {"object1", "0"}},
        {"AddToLayer", {"layer0", "object1", "false", "0"}},
    };
    // Each setting is checked at its first occurrence, which for SetCenter is the settings block's
    // one.
    for (const auto& [name, arguments] : settings)
        EXPECT_EQ(Step(name).arguments, arguments) << name;
    // Both centre steps put the pivot at the origin.
    const std::size_t physicsGuard = 37;
    // Index 37 is the second guard: 5 animation and sprite steps, 13 body steps and 19 settings
    // come before it (5 + 13 + 19 = 37).
    EXPECT_EQ(steps.Steps()[physicsGuard].name, "IsNetworkGame");
    EXPECT_EQ(Step("SetCenter").arguments, (Strings{"object1", "(0,0)"}));
    // Searching from the guard skips the settings' SetCenter and finds the physics block's.
    EXPECT_EQ(Step("SetCenter", physicsGuard).arguments, (Strings{"object1", "(0,0)"}));
}

TEST_F(RecipeTest, TwoAnimationsOfOneRowGetOnlyTheirOwnDurationsAndSheetNames)
{
    Marrowbeck::GameObject* slot = nullptr;
    // Built on layer 1; only the animation steps are checked here.
    Levels::RunSpriteRecipe(kHero, 1, context, steps, slot);
    const RecordedStep& first = Step("MakeAnimation");
    // MakeAnimation, NameAnimation and MakeAnimation fill indices 0 to 2, so searching from index
    // 2 finds the second sheet.
    const RecordedStep& second = Step("MakeAnimation", 2);
    // The path is the recorder's program folder plus the Animations place, and the duration list
    // holds only this row's durations.
    EXPECT_EQ(first.arguments, (Strings{"C:\\Program\\Resources\\Animations\\HERO_RUN.png", "3", "1", "[0.1,0.2,0.3]"}));
    EXPECT_EQ(second.arguments, (Strings{"C:\\Program\\Resources\\Animations\\HERO_JUMP.png", "2", "1", "[0.5,0.25]"}));
    // The animation's name is the sheet's file name without ".png".
    EXPECT_EQ(Step("NameAnimation").arguments, Strings{"HERO_RUN"});
    EXPECT_EQ(Step("NameAnimation", 2).arguments, Strings{"HERO_JUMP"});
}

TEST_F(RecipeTest, APlainSpriteOutsideTheHudRunsOnlyTheStepsEverySpriteRuns)
{
    Marrowbeck::GameObject* slot = nullptr;
    // Layer 1, so there is no SetHUDObject, and kBox has no colour either.
    Levels::RunSpriteRecipe(kBox, 1, context, steps, slot);
    Strings expected = kFullSpriteSteps;
    // Each name erases its first remaining occurrence in `expected`, so a name listed twice
    // removes two occurrences.
    const auto drop = [&](const Strings& names) {
        for (const std::string& name : names)
            expected.erase(std::find(expected.begin(), expected.end(), name));
    };
    // The box has one sheet, so one of the hero's two MakeAnimation and NameAnimation pairs goes.
    drop({"MakeAnimation", "NameAnimation"});
    drop({"IsNetworkGame", "MakeBody", "AttachCollisionData", "SetCollisionType", "SetCollisionThickness",
          "SetBoundingRectangleCheckingTileMap", "SetZCollision", "SetCanCollid", "SetCanCollid", "SetCanCollid",
          "SetUpdateOnIdle", "GetCollisionId", "AddCollisionObject"});
    drop({"SetHUDObject", "SetModulationColor"});
    // The body block's guard is already gone, so this IsNetworkGame is the physics block's.
    drop({"IsNetworkGame", "CreateRigidBody", "AddGravityForce", "SetVelocity", "SetAngularVelocity"});
    // The physics block's own centre step goes with it: the last SetCenter.
    expected.erase(std::find(expected.rbegin(), expected.rend(), "SetCenter").base() - 1);
    EXPECT_EQ(steps.Names(), expected);
    // The recipe adds the object to the layer number it was given.
    EXPECT_EQ(Step("AddToLayer").arguments, (Strings{"layer1", "object1", "false", "0"}));
}

TEST_F(RecipeTest, ATextRowRunsTheTextRecipeWithItsColourAndHudFlagOnlyWhereGiven)
{
    struct Case
    {
        std::uint32_t layer;
        const Rgba* colour;
        bool hud;
    };
    // In these cases only layer 0 gets SetHUDObject, and SetModulationColor comes only with a
    // colour.
    for (const Case& c : {Case{0, &kRed, true}, Case{1, nullptr, false}, Case{0, nullptr, true}, Case{2, &kRed, false}})
    {
        // Cleared so that each case's step names are compared on their own.
        steps.Clear();
        Marrowbeck::GameObject* slot = nullptr;
        // Coloured(nullptr) makes a copy of the row without a colour.
        Levels::RunTextRecipe(kHelp.Coloured(c.colour), c.layer, context, steps, slot);
        Strings expected = {"MakeText",    "SetName",  "SetPosition", "SetLifeTime", "SetVisible", "SetRotationAngle",
                            "SetScale",    "SetCenter", "SetOpacity", "SetZOrder"};
        if (c.hud)
            expected.push_back("SetHUDObject");
        if (c.colour)
            expected.push_back("SetModulationColor");
        expected.push_back("AddToLayer");
        EXPECT_EQ(steps.Names(), expected) << c.layer;
        // The text passes unchanged, and the font path uses the font's name as both its folder and
        // its file.
        EXPECT_EQ(Step("MakeText").arguments,
                  (Strings{"Marrowbeck::Text", "  A = Smash\n\tgo", "C:\\Program\\Resources\\Fonts\\Help_font\\Help_font"}));
        // Index 0 is the object's label; index 1 is the value.
        EXPECT_EQ(Step("SetPosition").arguments[1], "(-5,7)");
        EXPECT_EQ(Step("SetCenter").arguments[1], "(0,0)");
        EXPECT_EQ(Step("SetOpacity").arguments[1], "1");
        EXPECT_EQ(Step("SetZOrder").arguments[1], "2");
        // The label comes from the slot rather than a fixed name, because the recorder keeps
        // making objects across cases.
        EXPECT_EQ(Step("AddToLayer").arguments, (Strings{"layer" + std::to_string(c.layer), steps.Label(slot), "false", "0"}));
    }
}

TEST_F(RecipeTest, ASoundRowRunsTheSoundRecipeWithItsFixedSettings)
{
    Marrowbeck::GameObject* slot = nullptr;
    // At and Pitch set values on a copy of kJog.
    Levels::RunSoundRecipe(kJog.At(0, 600).Pitch(1.02f), 0, context, steps, slot);
    EXPECT_EQ(steps.Names(), (Strings{"MakeSound", "SetName", "SetPosition", "SetVolume", "SetPitch", "SetLifeTime",
                                      "AddToLayer"}));
    // Only the file path comes from the row here; the other MakeSound values are the constants the
    // recipe passes.
    EXPECT_EQ(Step("MakeSound").arguments, (Strings{"Marrowbeck::Sound", "C:\\Program\\Resources\\Sounds\\jogging.wav",
                                                    "0", "10", "false", "0", "false"}));
    EXPECT_EQ(Step("SetPosition").arguments[1], "(0,600)");
    EXPECT_EQ(Step("SetVolume").arguments[1], "0.45");
    EXPECT_EQ(Step("SetPitch").arguments[1], "1.02");
    EXPECT_EQ(Step("SetLifeTime").arguments[1], "0");
}

// Rows are taken by creation number starting at 1: help is 1, jog 2, hero 3 and box 4.
constexpr ObjectRow kGuardRows[] = {kHelp, kJog, kHero, kBox};
// The joints name creation numbers 3 and 4, the hero and the box.
constexpr std::uint32_t kGuardJoints[] = {3, 4};
// Level 7, layer 1.
constexpr LayerTable kGuardLayer{7, 1, kGuardRows, kGuardJoints};

TEST_F(RecipeTest, TheLayerBuilderMakesRowsInOrderThenJointsUnderTheGuardThenReadsItsFile)
{
    Levels::BuildLayer(kGuardLayer, context, steps);
    // Animation and body makes are left out, so only one make per row and one per joint remains.
    Strings makes;
    for (const std::string& name : steps.Names())
        if (name.rfind("Make", 0) == 0 && name != "MakeAnimation" && name != "MakeBody")
            makes.push_back(name);
    EXPECT_EQ(makes, (Strings{"MakeText", "MakeSound", "MakeSprite", "MakeSprite", "MakeFixedJoint", "MakeFixedJoint"}));
    // After the last row's add: the guard, two joints, the loader.
    const Strings names = steps.Names();
    // The distance from rend to the last AddToLayer is that step's index plus one, so lastAdd is
    // the index just after it.
    const std::size_t lastAdd = names.rend() - std::find(names.rbegin(), names.rend(), "AddToLayer");
    EXPECT_EQ(Strings(names.begin() + static_cast<std::ptrdiff_t>(lastAdd), names.end()),
              (Strings{"IsNetworkGame", "MakeFixedJoint", "GetPhysicsId", "AttachJoint", "MakeFixedJoint",
                       "GetPhysicsId", "AttachJoint", "ReadStaticCollisionFile"}));
    // The hero (k 3) got physics id 1; the box (k 4) has no rigid body: id 0 with the world.
    const RecordedStep& firstJoint = Step("MakeFixedJoint");
    EXPECT_EQ(firstJoint.arguments[0], "0.3");
    EXPECT_EQ(Step("GetPhysicsId").arguments, Strings{"object3"});
    // The joint joins the hero's physics id 1 to id 0, the world, and the last argument is the
    // joint MakeFixedJoint recorded.
    EXPECT_EQ(Step("AttachJoint").arguments, (Strings{"1", "0", firstJoint.arguments[1]}));
    // After lastAdd come the guard, the first joint's three steps, and then the second
    // MakeFixedJoint at lastAdd + 4, so searches from here find the second joint's steps.
    const std::size_t second = lastAdd + 4;
    EXPECT_EQ(Step("GetPhysicsId", second).arguments, Strings{"object4"});
    // The box has no rigid body, so its side of the joint is 0.
    EXPECT_EQ(Step("AttachJoint", second).arguments[0], "0");
    EXPECT_EQ(Step("ReadStaticCollisionFile").arguments,
              (Strings{"layer1", "C:\\Program\\Resources\\Layers Collisions\\level7_layer1.txt"}));
    // Each row sits in its slot.
    for (std::uint32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(steps.Label(context.objects.Get(7, 1, k)), "object" + std::to_string(k)) << k;
}

TEST_F(RecipeTest, ACreationNumberOutsideTheRowsIsReportedAndMakesNothing)
{
    const ObjectRow rows[] = {kHelp, kHero};
    const LayerTable table{7, 1, rows, {}};
    // RowAt counts from 1; both 0 and one past the last row give nullptr.
    EXPECT_EQ(table.RowAt(1), &rows[0]);
    EXPECT_EQ(table.RowAt(2), &rows[1]);
    EXPECT_EQ(table.RowAt(0), nullptr);
    EXPECT_EQ(table.RowAt(3), nullptr);
    for (const std::uint32_t k : {0u, 3u})
    {
        testing::internal::CaptureStderr();
        Levels::CreateObject(table, k, context, steps);
        // The report names the level, the layer and the asked-for number.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no object of level 7 layer 1 row " + std::to_string(k)),
                  std::string::npos);
    }
    // A missing row records no step at all, not even the guard.
    EXPECT_TRUE(steps.Steps().empty());
}

TEST_F(RecipeTest, TheNetworkGuardDecidesBodiesRigidBodiesAndJointsOnly)
{
    struct Case
    {
        const char* side;
        bool networkGame;
        bool server;
        bool built;
    };
    // Bodies, rigid bodies and joints are built for a single player and on a server, but not on a
    // client.
    for (const Case& c : {Case{"single player", false, false, true}, Case{"client", true, false, false},
                          Case{"server", true, true, true}})
    {
        // A fresh recorder answers each case's network and server questions with the flags set
        // below.
        RecordingSteps side;
        side.networkGame = c.networkGame;
        side.server = c.server;
        Levels::BuildLayer(kGuardLayer, context, side);
        // Asked for the hero's body, its rigid body and the layer's joints.
        EXPECT_EQ(side.Count("IsNetworkGame"), 3u) << c.side;
        // IsServer is asked after each guard only in a network game.
        EXPECT_EQ(side.Count("IsServer"), c.networkGame ? 3u : 0u) << c.side;
        EXPECT_EQ(side.Count("MakeBody"), c.built ? 1u : 0u) << c.side;
        EXPECT_EQ(side.Count("CreateRigidBody"), c.built ? 1u : 0u) << c.side;
        EXPECT_EQ(side.Count("AttachJoint"), c.built ? 2u : 0u) << c.side;
        // Everything else runs on every side.
        EXPECT_EQ(side.Count("AddToLayer"), 4u) << c.side;
        EXPECT_EQ(side.Count("SetModulationColor"), 1u) << c.side;
        EXPECT_EQ(side.Count("SetName"), 4u) << c.side;
        EXPECT_EQ(side.Count("ReadStaticCollisionFile"), 1u) << c.side;
    }
}

TEST_F(RecipeTest, ALayerWithoutRowsOrJointsStillAsksTheGuardAndReadsItsFile)
{
    const LayerTable empty{12, 2, {}, {}};
    // With a network game the guard also asks IsServer.
    steps.networkGame = true;
    Levels::BuildLayer(empty, context, steps);
    // With no rows and no joints, the guard and the file read still run, in that order.
    EXPECT_EQ(steps.Names(), (Strings{"IsNetworkGame", "IsServer", "ReadStaticCollisionFile"}));
    EXPECT_EQ(Step("ReadStaticCollisionFile").arguments,
              (Strings{"layer2", "C:\\Program\\Resources\\Layers Collisions\\level12_layer2.txt"}));
}

TEST_F(RecipeTest, AClassWithoutMakerIsReportedAndTheBuildGoesOn)
{
    // rows[2] and rows[3] are not used by the table below; only the first two rows carry into
    // withUnknown.
    const ObjectRow rows[] = {kBox.Named("first"), kBox.Named("stranger").Body(&kHeroBody).Physics(&kFalling),
                              kHelp, kJog};
    const ObjectRow unknownText = TextRow{.className = "NoSuchText"};
    // A sound row whose class name only has a text maker: makers are looked up by the kind of row.
    const ObjectRow unknownSound = SoundRow{.className = "Marrowbeck::Text"};
    ObjectRow withUnknown[] = {rows[0], rows[1], unknownText, unknownSound};
    // ObjectRow holds a SpriteRow here, so the class name is changed in place on the copy.
    std::get<SpriteRow>(withUnknown[1]).className = "NoSuchSprite";
    const LayerTable table{3, 1, withUnknown, {}};
    testing::internal::CaptureStderr();
    Levels::BuildLayer(table, context, steps);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("class \"NoSuchSprite\" has no sprite maker"), std::string::npos) << errors;
    EXPECT_NE(errors.find("class \"NoSuchText\" has no text maker"), std::string::npos) << errors;
    EXPECT_NE(errors.find("class \"Marrowbeck::Text\" has no sound maker"), std::string::npos) << errors;
    // Only the box named "first" is made; the other three rows have no maker for their class.
    EXPECT_NE(context.objects.Get(3, 1, 1), nullptr);
    for (std::uint32_t k = 2; k <= 4; ++k)
        EXPECT_EQ(context.objects.Get(3, 1, k), nullptr) << k;
    // Nothing is set up on an object that was not made; the layer's file is still read.
    EXPECT_EQ(steps.Count("AddToLayer"), 1u);
    // "stranger" had a body and physics, but neither was set up because the sprite was never made.
    EXPECT_EQ(steps.Count("MakeBody"), 0u);
    EXPECT_EQ(steps.Count("ReadStaticCollisionFile"), 1u);
    // Without building anything, the missing class names are listed in row order.
    EXPECT_EQ(Levels::FindMissingMakers(std::span<const LayerTable>(&table, 1)),
              (Strings{"NoSuchSprite", "NoSuchText", "Marrowbeck::Text"}));
}

TEST_F(RecipeTest, ABodyWhoseActorSlotIsEmptyIsReportedAndLeftOut)
{
    Marrowbeck::GameObject* slot = nullptr;
    testing::internal::CaptureStderr();
    // kHero's body asks for actor slot 99, which the fixture leaves empty.
    Levels::RunSpriteRecipe(kHero.Actor(99), 1, context, steps, slot);
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("\"hero\" gets no collision body: collision actor slot 99 is empty"), std::string::npos)
        << errors;
    EXPECT_EQ(steps.Count("MakeBody"), 0u);
    // Only the collision body is left out; the rigid body and the layer add still run.
    EXPECT_EQ(steps.Count("CreateRigidBody"), 1u);
    EXPECT_EQ(steps.Count("AddToLayer"), 1u);
}

TEST_F(RecipeTest, ALayerBuiltTwiceLeavesTheNewObjectsInItsSlots)
{
    // Both builds share one recorder, so labels keep counting: the second build's rows are object5
    // to object8.
    Levels::BuildLayer(kGuardLayer, context, steps);
    Marrowbeck::GameObject* first = context.objects.Get(7, 1, 3);
    Levels::BuildLayer(kGuardLayer, context, steps);
    // The first hero keeps its label; the slot's new object is the second build's third row.
    EXPECT_EQ(steps.Label(first), "object3");
    EXPECT_EQ(steps.Label(context.objects.Get(7, 1, 3)), "object7");
    // Rebuilding replaces the four entries rather than adding to them.
    EXPECT_EQ(context.objects.Count(), 4u);
    context.objects.Clear();
    for (std::uint32_t k = 1; k <= 4; ++k)
        EXPECT_EQ(context.objects.Get(7, 1, k), nullptr) << k;
    // An unused creation number or another level gives nullptr.
    EXPECT_EQ(context.objects.Get(7, 1, 40), nullptr);
    EXPECT_EQ(context.objects.Get(8, 0, 1), nullptr);
}

TEST_F(RecipeTest, TheSheetsNamedAheadAreTheSheetsTheLayerLoadsInTheOrderOfFirstUse)
{
    std::size_t sheetsSeen = 0;
    // Runs every layer table the game has.
    for (const LayerTable& table : Levels::GetLayerTables())
    {
        RecordingSteps side;
        // Actors the fixture lacks are reported; the sheets are asked for all the same.
        testing::internal::CaptureStderr();
        Levels::BuildLayer(table, context, side);
        // The reports are discarded; only the recorded steps are checked.
        testing::internal::GetCapturedStderr();
        Strings loaded;
        // Sheets are kept in the order of their first MakeAnimation, each only once.
        for (const RecordedStep& step : side.Steps())
            if (step.name == "MakeAnimation" && std::find(loaded.begin(), loaded.end(), step.arguments[0]) == loaded.end())
                loaded.push_back(step.arguments[0]);
        Strings named;
        // SheetPaths gets the same program folder the recorder uses, so its paths compare to
        // MakeAnimation's byte for byte.
        for (const Core::String& path : Levels::SheetPaths(table, Core::String(side.programDirectory)))
            named.push_back(path.ToStd());
        EXPECT_EQ(named, loaded) << "level " << table.level << " layer " << table.layer;
        // The total must be above zero, so the test fails if no table loads any sheet.
        sheetsSeen += named.size();
    }
    EXPECT_GT(sheetsSeen, 0u);
}

TEST(LevelPaths, ResourcePathsAreTheProgramFolderAndTheResourcesPlaceByteForByte)
{
    const Core::String dir("D:\\Games\\Emberhold");
    struct Case
    {
        Core::String path;
        const char* expected;
    };
    // Level and layer numbers are written without padding, and AnimationName strips one lowercase
    // ".png" from the end only: "Cloud.PNG" keeps its suffix and "a.png.png" loses only the last
    // one.
    const Case cases[] = {
        {Levels::FontPath(dir, "FPS font"), "D:\\Games\\Emberhold\\Resources\\Fonts\\FPS font\\FPS font"},
        {Levels::AnimationPath(dir, "IMP_DEATH.png"), "D:\\Games\\Emberhold\\Resources\\Animations\\IMP_DEATH.png"},
        {Levels::SoundPath(dir, "MiniPig_dies0.wav"), "D:\\Games\\Emberhold\\Resources\\Sounds\\MiniPig_dies0.wav"},
        {Levels::StaticCollisionPath(dir, 0, 1),
         "D:\\Games\\Emberhold\\Resources\\Layers Collisions\\level0_layer1.txt"},
        {Levels::StaticCollisionPath(dir, 12, 1),
         "D:\\Games\\Emberhold\\Resources\\Layers Collisions\\level12_layer1.txt"},
        {Levels::AnimationName("HP.png"), "HP"},
        {Levels::AnimationName("Cloud.PNG"), "Cloud.PNG"},
        {Levels::AnimationName("a.png.png"), "a.png"},
        {Levels::AnimationName(".png"), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.path.ToStd(), c.expected);
}

TEST(ClassMakers, TheEngineClassesHaveTheirRecipesMakersAndNoOther)
{
    // Each engine class has a maker only for its own kind of row.
    EXPECT_NE(Levels::FindTextMaker("Marrowbeck::Text"), nullptr);
    EXPECT_NE(Levels::FindSpriteMaker("Marrowbeck::Sprite"), nullptr);
    EXPECT_NE(Levels::FindSoundMaker("Marrowbeck::Sound"), nullptr);
    EXPECT_EQ(Levels::FindTextMaker("Marrowbeck::Sprite"), nullptr);
    EXPECT_EQ(Levels::FindSpriteMaker("Marrowbeck::Text"), nullptr);
    // Lookup is case-sensitive.
    EXPECT_EQ(Levels::FindSpriteMaker("marrowbeck::sprite"), nullptr);
    EXPECT_EQ(Levels::FindSoundMaker(""), nullptr);
}

TEST(ClassMakers, EveryClassNameOfTheGamesTablesHasAMaker)
{
    // The game's factory registers the makers of the game's own classes (the screens' cursors).
    const Core::ObjectHandle<MyLevelFactory> factory(new MyLevelFactory());
    // An empty list means every class name in every table has a maker.
    EXPECT_EQ(Levels::FindMissingMakers(Levels::GetLayerTables()), Strings{});
}

TEST(RowChecks, ASpriteRowMatchesAnActorWithItsAnimationsAndFrameCounts)
{
    // Frame counts per animation, in animation order.
    const std::uint32_t same[] = {3, 2};
    const std::uint32_t fewer[] = {3};
    const std::uint32_t other[] = {3, 4};
    EXPECT_TRUE(Levels::Testing::AnimationsMatchActor(kHero, same));
    // A different number of animations does not match.
    EXPECT_FALSE(Levels::Testing::AnimationsMatchActor(kHero, fewer));
    // The message names the first differing animation by its zero-based index and gives both frame
    // counts.
    const testing::AssertionResult differs = Levels::Testing::AnimationsMatchActor(kHero, other);
    EXPECT_FALSE(differs);
    EXPECT_NE(std::string(differs.message()).find("animation 1 has 2 frames, its actor's 4"), std::string::npos)
        << differs.message();
    OwnedActor actor{Frames({3, 2})};
    // The actor overload compares against the actor's own animations and frames.
    EXPECT_TRUE(Levels::Testing::AnimationsMatchActor(kHero, actor.Get()));
    // kBox has one animation of one frame, so it fails against this 3-and-2 actor.
    EXPECT_FALSE(Levels::Testing::AnimationsMatchActor(kBox, actor.Get()));
    // A null actor gives a failed result.
    EXPECT_FALSE(Levels::Testing::AnimationsMatchActor(kBox, static_cast<const Collision2D::CollisionActor*>(nullptr)));
}

} // namespace
