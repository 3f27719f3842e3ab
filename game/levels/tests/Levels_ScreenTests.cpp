// The screen levels' layer building: a small layer of screen-style rows through the recording
// steps (call order, guard, dump against its golden file) and through the real factory in the
// screen fixture (objects, guard, static-collision files, level 1's camera layer, every screen
// layer's builder and loader, a level switch from scripted input).

#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_EngineSteps.h"
#include "game/levels/Levels_LevelRows.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RecordingSteps.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "collision/Collision_Engine.h"
#include "collision/Collision_Layer.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sprite.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Levels::AnimationRow;
using Levels::BodyRow;
using Levels::LayerTable;
using Levels::ObjectRow;
using Levels::SoundRow;
using Levels::SpriteRow;
using Levels::TextRow;
using Levels::Testing::NetworkSide;
using Levels::Testing::RecordedStep;
using Levels::Testing::RecordingSteps;
using Strings = std::vector<std::string>;

// A game class of the cursors' kind: a sprite subclass made from its animation list only.
class ScreenCursor : public Marrowbeck::Sprite
{
public:
    // Only the animation list reaches the base; the tests tell a sprite made through the
    // registered maker from a plain one by a dynamic_cast to this type.
    explicit ScreenCursor(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
};
// The class name the cursor row carries and under which both fixtures register the maker; the
// recorded MakeSprite step names it as its first argument.
constexpr const char* kCursorClass = "Testing::ScreenCursor";

// The level both screen tables belong to; slot lookups and BuildLevel use it as the first key.
constexpr std::uint32_t kLevel = 4;

// The single frame's duration for kTick's 1 x 1 grid.
constexpr float kOne[] = {0.5f};
// Four frame durations shared by kBar and kImp; the recorded MakeAnimation prints them as
// "[0.1,0.2,0.3,0.4]".
constexpr float kFour[] = {0.1f, 0.2f, 0.3f, 0.4f};
constexpr AnimationRow kTick[] = {{"F12.png", 1, 1, kOne}};
// Four frames of a 3 x 2 grid: the first row and the first cell of the second.
constexpr AnimationRow kBar[] = {{"HP.png", 3, 2, kFour}};
constexpr AnimationRow kImp[] = {{"IMP_HOPPING.png", 2, 1, kFour}};
// Applied to the text row through Coloured, which adds a SetModulationColor step to its recipe.
constexpr Levels::Rgba kYellow{1.0f, 1.0f, 0.0f, 0.75f};
// Screen bodies: group 0, meeting group 0, not updated while idle; type 1 only for "jump".
constexpr BodyRow kShapeScreenBody{1, 0, Levels::kGroupZeroOnly, 0};
// Recorded as AddGravityForce(object5, (0,-3), 9.8) for the "jump" sprite.
constexpr Levels::GravityRow kDown{Math::Vector2D(0.0f, -3.0f), 9.8f};
// The (2,5) velocity shows up as SetVelocity(object5, (2,5)); the gravity row is reached through
// the pointer.
constexpr Levels::PhysicsRow kFalling{1.0f, Math::Vector2D(2.0f, 5.0f), &kDown};

// Seven rows, labelled object1 to object7 by the recorder in this order: sound, text, bar, cursor,
// jump, then two clouds. Five are sprites (five actor indices set), and two carry bodies (the
// cursor and "jump"), so a server builds two shape bodies and one rigid body.
constexpr ObjectRow kMenuRows[] = {
    SoundRow{.file = "jogging.wav", .name = "select"}.Volume(0.5f).Pitch(1.5f),
    TextRow{.text = "Back\tto menu", .font = "Help_font", .name = "back"}.At(250, -260).Scaled(1.3f, 1.3f).Coloured(
        &kYellow),
    SpriteRow{.name = "bar", .animations = kBar, .actorIndex = 7}.At(-100, 50).Speed(0.5f),
    SpriteRow{.className = kCursorClass, .name = "cursor", .animations = kImp, .actorIndex = 19, .body = &kShapeScreenBody}
        .At(10, 20)
        .FlipHorizontal(true),
    SpriteRow{.name = "jump", .animations = kImp, .actorIndex = 19, .body = &Levels::kRectangleBody}
        .At(-200, 0)
        .Physics(&kFalling),
    SpriteRow{.name = "cloud", .animations = kTick, .actorIndex = 1}.At(-300, 200).Opacity(0.6f),
    SpriteRow{.name = "cloud", .animations = kTick, .actorIndex = 1}.At(300, 210).Opacity(0.6f).Z(2),
};
// The HUD layer's single sprite; being on layer 0 it gets the HUD flag after its z order.
constexpr ObjectRow kHudRows[] = {
    SpriteRow{.name = "tick", .animations = kTick, .actorIndex = 1}.At(0, -250),
};
// Index 0 is layer 0 (HUD), index 1 is layer 1 (menu); the tests pick tables by this index.
constexpr LayerTable kScreenTables[] = {
    {kLevel, 0, kHudRows, {}},
    {kLevel, 1, kMenuRows, {}},
};

// The steps of one object, from its first to its addition, by the recorder's object label.
std::vector<RecordedStep> StepsOf(const RecordingSteps& steps, std::uint32_t k)
{
    // Each step is credited to the current object before an AddToLayer moves the counter on, so an
    // object's slice ends with its own AddToLayer. Steps after the last AddToLayer fall to one
    // past the object count; k = 0 gives an empty slice.
    std::vector<RecordedStep> slices;
    std::uint32_t object = 1;
    for (const RecordedStep& step : steps.Steps())
    {
        if (object == k)
            slices.push_back(step);
        if (step.name == "AddToLayer")
            ++object;
    }
    return slices;
}

// The names in recorded order, so slices compare against expected recipes as plain lists.
Strings NamesOf(const std::vector<RecordedStep>& steps)
{
    Strings names;
    for (const RecordedStep& step : steps)
        names.push_back(step.name);
    return names;
}

// Returns the first step with that name, or null. The pointer points into `steps`, so callers
// dereference it within the same full expression as the temporary slice.
const RecordedStep* FindIn(const std::vector<RecordedStep>& steps, const std::string& name)
{
    for (const RecordedStep& step : steps)
        if (step.name == name)
            return &step;
    return nullptr;
}

// ---- Through the recording steps ----

class ScreenRecipeTest : public ::testing::Test
{
protected:
    // The maker is registered before any build so the cursor row's class resolves. Each layer slot
    // gets a new layer whose pointer the context receives, and each collision actor index gets its
    // own actor tree.
    void SetUp() override
    {
        Levels::RegisterSpriteMaker(kCursorClass, Levels::SpriteMakerOf<ScreenCursor>());
        for (std::uint32_t m = 0; m < Levels::BuildContext::kLayerSlots; ++m)
        {
            layers[m] = new Marrowbeck::Layer();
            context.layers[m] = layers[m].Get();
        }
        for (std::uint32_t i = 0; i < Levels::kCollisionActorCount; ++i)
        {
            // Built by index, so actors[19] is the tree the cursor row (actor index 19) must
            // attach.
            actors[i] = Levels::BuildCollisionActor(i);
            context.actors[i] = actors[i];
        }
    }
    // Registering null removes the cursor maker so it does not outlive the fixture; each actor
    // tree built in SetUp is deleted.
    void TearDown() override
    {
        Levels::RegisterSpriteMaker(kCursorClass, nullptr);
        for (Collision2D::CollisionActor* actor : actors)
            Collision2D::DeleteCollisionActorTree(actor);
    }

    // Holds the pointers set up in SetUp and, after a build, the object slots read through
    // context.objects.
    Levels::BuildContext context;
    Core::ObjectHandle<Marrowbeck::Layer> layers[Levels::BuildContext::kLayerSlots];
    std::array<Collision2D::CollisionActor*, Levels::kCollisionActorCount> actors{};
    // Labels objects and bodies ("object1", "body1") in creation order across every build it
    // records.
    RecordingSteps steps;
};

TEST_F(ScreenRecipeTest, EachKindFollowsItsRecipeInOrder)
{
    // Builds the menu layer, table 1, through the recording steps.
    Levels::BuildLayer(kScreenTables[1], context, steps);
    // The settings every text and sprite recipe applies in this order.
    const Strings settings = {"SetLifeTime", "SetVisible", "SetRotationAngle", "SetScale", "SetCenter"};
    // The sound.
    EXPECT_EQ(NamesOf(StepsOf(steps, 1)),
              (Strings{"MakeSound", "SetName", "SetPosition", "SetVolume", "SetPitch", "SetLifeTime", "AddToLayer"}));
    const std::vector<RecordedStep> sound = StepsOf(steps, 1);
    EXPECT_EQ(sound[0].arguments,
              (Strings{"Marrowbeck::Sound", "C:\\Program\\Resources\\Sounds\\jogging.wav", "0", "10", "false", "0", "false"}));
    // The sound is positioned at (0,0), as its row sets no position.
    EXPECT_EQ(sound[2].arguments, (Strings{"object1", "(0,0)"}));
    // The text with its colour.
    Strings text = {"MakeText", "SetName", "SetPosition"};
    text.insert(text.end(), settings.begin(), settings.end());
    text.insert(text.end(), {"SetOpacity", "SetZOrder", "SetModulationColor", "AddToLayer"});
    EXPECT_EQ(NamesOf(StepsOf(steps, 2)), text);
    EXPECT_EQ(StepsOf(steps, 2)[0].arguments,
              (Strings{"Marrowbeck::Text", "Back\tto menu", "C:\\Program\\Resources\\Fonts\\Help_font\\Help_font"}));
    // A sprite without a body: the guard is not asked, the actor index is still set.
    const Strings spriteSettings = {"SetName",          "SetCollisionActorIndex", "SetOpacity",    "PlayAnimation",
                                    "SetPosition",      "SetCurrentAnimationIndex", "SetCurrentFrameIndex",
                                    "SetLoop",          "SetAnimationSpeed",        "SetFlipHorizontal",
                                    "SetFlipVertical",  "SetLifeTime",              "SetVisible",
                                    "SetRotationAngle", "SetScale",                 "SetCenter",
                                    "SetZOrder"};
    // A sprite's animation is made and named before the sprite itself.
    Strings plain = {"MakeAnimation", "NameAnimation", "MakeSprite"};
    plain.insert(plain.end(), spriteSettings.begin(), spriteSettings.end());
    plain.push_back("AddToLayer");
    EXPECT_EQ(NamesOf(StepsOf(steps, 3)), plain);
    EXPECT_EQ(FindIn(StepsOf(steps, 3), "SetCollisionActorIndex")->arguments, (Strings{"object3", "7"}));
    EXPECT_EQ(FindIn(StepsOf(steps, 3), "MakeAnimation")->arguments,
              (Strings{"C:\\Program\\Resources\\Animations\\HP.png", "3", "2", "[0.1,0.2,0.3,0.4]"}));
    // The animation is named after its file's stem: "HP.png" gives "HP".
    EXPECT_EQ(FindIn(StepsOf(steps, 3), "NameAnimation")->arguments, (Strings{"HP"}));
    // The game class with a type-1 body, made between the constructor and the name.
    Strings cursor = {"MakeAnimation", "NameAnimation", "MakeSprite", "IsNetworkGame", "MakeBody",
                      "AttachCollisionData", "SetCollisionType", "SetCollisionThickness",
                      "SetBoundingRectangleCheckingTileMap", "SetZCollision", "SetCanCollid", "SetUpdateOnIdle",
                      "GetCollisionId", "AddCollisionObject"};
    cursor.insert(cursor.end(), spriteSettings.begin(), spriteSettings.end());
    cursor.push_back("AddToLayer");
    const std::vector<RecordedStep> made = StepsOf(steps, 4);
    EXPECT_EQ(NamesOf(made), cursor);
    EXPECT_EQ(FindIn(made, "MakeSprite")->arguments, (Strings{kCursorClass, "1"}));
    // The cursor row's actor index 19 selects the actor tree SetUp built for index 19.
    EXPECT_EQ(FindIn(made, "AttachCollisionData")->arguments[1], RecordingSteps::PointerText(actors[19]));
    EXPECT_EQ(FindIn(made, "SetCollisionType")->arguments, (Strings{"body1", "1"}));
    EXPECT_EQ(FindIn(made, "SetCollisionThickness")->arguments, (Strings{"body1", "4"}));
    EXPECT_EQ(FindIn(made, "SetBoundingRectangleCheckingTileMap")->arguments, (Strings{"body1", "1"}));
    EXPECT_EQ(FindIn(made, "SetZCollision")->arguments, (Strings{"body1", "0"}));
    EXPECT_EQ(FindIn(made, "SetCanCollid")->arguments, (Strings{"body1", "0", "1"}));
    EXPECT_EQ(FindIn(made, "SetUpdateOnIdle")->arguments, (Strings{"body1", "0"}));
    EXPECT_EQ(FindIn(made, "SetFlipHorizontal")->arguments, (Strings{"object4", "true"}));
    EXPECT_EQ(FindIn(made, "SetFlipVertical")->arguments, (Strings{"object4", "false"}));
    // The physical body with gravity after the z order, the guard asked afresh.
    const std::vector<RecordedStep> jump = StepsOf(steps, 5);
    const Strings jumpNames = NamesOf(jump);
    // The last eight names of the "jump" object, where its physics steps follow the z order.
    const Strings tail(jumpNames.end() - 8, jumpNames.end());
    EXPECT_EQ(tail, (Strings{"SetZOrder", "IsNetworkGame", "SetCenter", "CreateRigidBody", "AddGravityForce",
                             "SetVelocity", "SetAngularVelocity", "AddToLayer"}));
    EXPECT_EQ(FindIn(jump, "CreateRigidBody")->arguments, (Strings{"object5", "1", "0", "(0,0)", "0"}));
    EXPECT_EQ(FindIn(jump, "AddGravityForce")->arguments, (Strings{"object5", "(0,-3)", "9.8"}));
    EXPECT_EQ(FindIn(jump, "SetVelocity")->arguments, (Strings{"object5", "(2,5)"}));
    // Asked twice for "jump": once before its shape body and again before its rigid body.
    EXPECT_EQ(std::count(jumpNames.begin(), jumpNames.end(), "IsNetworkGame"), 2);
    // No object of layer 1 has the HUD flag; the layer ends with its guard and loader.
    EXPECT_EQ(steps.Count("SetHUDObject"), 0u);
    const Strings all = steps.Names();
    // Once the last object is added, the layer asks the guard a final time and then reads its
    // static-collision file.
    EXPECT_EQ(Strings(all.end() - 2, all.end()), (Strings{"IsNetworkGame", "ReadStaticCollisionFile"}));
}

TEST_F(ScreenRecipeTest, TheHudLayersSpriteGetsTheHudFlagAfterItsZOrder)
{
    // Layer 0's only row, so its sprite is object 1.
    Levels::BuildLayer(kScreenTables[0], context, steps);
    const Strings names = NamesOf(StepsOf(steps, 1));
    const auto z = std::find(names.begin(), names.end(), "SetZOrder");
    ASSERT_NE(z, names.end());
    EXPECT_EQ(*(z + 1), "SetHUDObject");
    EXPECT_EQ(*(z + 2), "AddToLayer");
    EXPECT_EQ(steps.Find("SetHUDObject")->arguments, (Strings{"object1", "true"}));
}

TEST_F(ScreenRecipeTest, TheGuardDecidesOnlyTheBodies)
{
    struct Case
    {
        bool networkGame;
        bool server;
        bool bodies;
        Strings guard;
    };
    // IsServer is asked only in a network game; bodies are left out only for a client.
    const Case cases[] = {
        {false, false, true, {"IsNetworkGame"}},
        {true, true, true, {"IsNetworkGame", "IsServer"}},
        {true, false, false, {"IsNetworkGame", "IsServer"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.networkGame ? (c.server ? "server" : "client") : "no network game"));
        // A fresh recorder per case, so counts and labels start over while the context is shared.
        RecordingSteps side;
        side.networkGame = c.networkGame;
        side.server = c.server;
        Levels::BuildLayer(kScreenTables[1], context, side);
        // One per body-making object kind: two shape bodies (cursor and "jump") and one rigid body
        // ("jump") when bodies are built.
        const std::size_t made = c.bodies ? 1u : 0u;
        EXPECT_EQ(side.Count("MakeBody"), 2 * made);
        EXPECT_EQ(side.Count("AddCollisionObject"), 2 * made);
        EXPECT_EQ(side.Count("CreateRigidBody"), made);
        EXPECT_EQ(side.Count("AddGravityForce"), made);
        EXPECT_EQ(side.Count("SetVelocity"), made);
        EXPECT_EQ(side.Count("SetAngularVelocity"), made);
        // Everything else is applied and every object added.
        EXPECT_EQ(side.Count("AddToLayer"), 7u);
        EXPECT_EQ(side.Count("SetCollisionActorIndex"), 5u);
        EXPECT_EQ(side.Count("SetName"), 7u);
        // The layer asks the guard once more, without joints.
        const Strings names = side.Names();
        // base() of the reverse iterator points one past the last AddToLayer, so the range holds
        // only the layer's closing steps. For the server case that is IsNetworkGame, IsServer,
        // ReadStaticCollisionFile.
        const auto last = std::find(names.rbegin(), names.rend(), "AddToLayer").base();
        Strings expected = c.guard;
        expected.push_back("ReadStaticCollisionFile");
        EXPECT_EQ(Strings(last, names.end()), expected);
    }
}

TEST_F(ScreenRecipeTest, ALayerBuiltTwiceGetsFreshObjects)
{
    Levels::BuildLayer(kScreenTables[1], context, steps);
    // Slot 6 holds the first cloud.
    Marrowbeck::GameObject* first = context.objects.Get(kLevel, 1, 6);
    Levels::BuildLayer(kScreenTables[1], context, steps);
    Marrowbeck::GameObject* second = context.objects.Get(kLevel, 1, 6);
    EXPECT_EQ(steps.Label(first), "object6");
    // The recorder keeps counting across builds: the first build labels seven objects, so the
    // second build's sixth object is object 7 + 6 = 13.
    EXPECT_EQ(steps.Label(second), "object13");
}

TEST_F(ScreenRecipeTest, TheDumpOfTheTestLayerMatchesItsGolden)
{
    for (const LayerTable& table : kScreenTables)
    {
        // One golden file per table, named by its layer number; CompareWithGolden returns an empty
        // string on a match.
        const std::string golden =
            std::string(EMBERHOLD_GOLDEN_FOLDER) + "/screen_test_layer" + std::to_string(table.layer) + ".txt";
        EXPECT_EQ(Levels::Testing::CompareWithGolden(Levels::Testing::DumpLayer(table), golden), "");
    }
    // A client's dump differs only by the bodies it leaves out.
    const Strings client = Levels::Testing::DumpLayer(kScreenTables[1], NetworkSide::Client);
    ASSERT_EQ(client.size(), 8u);
    EXPECT_EQ(client[3].find("MakeBody"), std::string::npos);
    EXPECT_EQ(client[2], Levels::Testing::DumpLayer(kScreenTables[1])[2]);
}

// ---- Through the real factory ----

// The real steps, noting the guard's questions and the files read, in order.
class LoggingSteps : public Levels::EngineSteps
{
public:
    // Each question to the guard is logged as "guard" and each file read by its path; the real
    // steps still run, so the build behaves as unlogged.
    explicit LoggingSteps(Strings& log_) : log(log_) {}
    bool IsNetworkGame() override
    {
        log.push_back("guard");
        return EngineSteps::IsNetworkGame();
    }
    void ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path) override
    {
        log.push_back(path.ToStd());
        EngineSteps::ReadStaticCollisionFile(layer, path);
    }

private:
    // Refers to the test's vector, which must outlive the steps handed to BuildLevel.
    Strings& log;
};

class ScreenBuildTest : public Levels::Testing::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Registered after the fixture's own setup and removed after its teardown.
        Levels::RegisterSpriteMaker(kCursorClass, Levels::SpriteMakerOf<ScreenCursor>());
    }
    void TearDown() override
    {
        ScreenTest::TearDown();
        Levels::RegisterSpriteMaker(kCursorClass, nullptr);
    }

    // The running game's current level, so this is valid only after BuildLevel.
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    Marrowbeck::Sprite* SpriteOf(std::uint32_t layer, std::uint32_t k) const
    {
        // Slots are keyed by kLevel; an empty slot or a non-sprite object gives null.
        return dynamic_cast<Marrowbeck::Sprite*>(levelFactory->GetObjectSlots().Get(kLevel, layer, k));
    }
    Collision2D::CollisionLayer* CollisionLayerOf(std::uint32_t m) const
    {
        // The engine's collision layer is found through the id the layer holds.
        return running->GetCollisionEnginePtr()->GetLayer(LayerAt(m)->GetCollisionIdValue());
    }
    // The prefix of every static-collision path the logging steps record.
    std::string Root() const { return Marrowbeck::Game::GetProgramDirectory().ToStd(); }
};

TEST_F(ScreenBuildTest, TheObjectsAreBuiltAsTheirRowsSay)
{
    BuildLevel(kLevel, kScreenTables);
    // One step lets the built level run before its objects are read.
    Step();
    // Both "cloud" sprites are in the layer.
    EXPECT_EQ(LayerAt(1)->GetObjectsFiledUnder("cloud").size(), 2u);
    // The bar keeps its actor index without a body; four frames from the first cells of its grid.
    Marrowbeck::Sprite* bar = SpriteOf(1, 3);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetLayerPtr(), LayerAt(1));
    EXPECT_EQ(bar->GetCollisionActorIndexValue(), 7);
    // An id of 0 means no body was built.
    EXPECT_EQ(bar->GetCollisionIdValue(), 0u);
    const Engine::SpriteAnimationHandle animation = bar->GetEngineSprite()->GetAnimation(0);
    ASSERT_TRUE(animation);
    ASSERT_EQ(animation->GetFramesCount(), 4u);
    // The cell size the engine reports for HP.png's frames.
    EXPECT_EQ(animation->GetFrameWidth(), 94);
    EXPECT_EQ(animation->GetFrameHeight(), 14);
    // Column and row of each frame, matching kBar's grid: three cells of row 0, then the first of
    // row 1.
    const std::uint32_t cells[4][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}};
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(animation->GetFrame(i).column, cells[i][0]) << i;
        EXPECT_EQ(animation->GetFrame(i).row, cells[i][1]) << i;
    }
    // The game class is made through its maker; the HUD layer's sprite is flagged.
    EXPECT_NE(dynamic_cast<ScreenCursor*>(SpriteOf(1, 4)), nullptr);
    ASSERT_NE(SpriteOf(0, 1), nullptr);
    // The HUD flag is seen as a drawable overlay; the bar on layer 1 lacks it.
    EXPECT_TRUE(SpriteOf(0, 1)->IsDrawableOverlay());
    EXPECT_FALSE(bar->IsDrawableOverlay());
}

TEST_F(ScreenBuildTest, TheGuardLeavesAClientWithoutBodies)
{
    struct Case
    {
        Levels::Testing::NetworkMode mode;
        bool bodies;
    };
    const Case cases[] = {{Levels::Testing::NetworkMode::NoNetworkGame, true},
                          {Levels::Testing::NetworkMode::Server, true},
                          {Levels::Testing::NetworkMode::Client, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // EndGame at the end of each case makes the next BuildLevel start a new game in the chosen
        // mode.
        SetNetworkMode(c.mode);
        BuildLevel(kLevel, kScreenTables);
        Step();
        Marrowbeck::Sprite* jump = SpriteOf(1, 5);
        Marrowbeck::Sprite* cursor = SpriteOf(1, 4);
        ASSERT_NE(jump, nullptr);
        ASSERT_NE(cursor, nullptr);
        // A nonzero id shows the body was made, for both shape bodies and the rigid one.
        EXPECT_EQ(jump->GetCollisionIdValue() != 0, c.bodies);
        EXPECT_EQ(cursor->GetCollisionIdValue() != 0, c.bodies);
        EXPECT_EQ(jump->GetPhysicsIdValue() != 0, c.bodies);
        // Every other value applied, and the objects added.
        EXPECT_EQ(jump->GetNameValue().ToStd(), "jump");
        EXPECT_EQ(jump->GetCollisionActorIndexValue(), 19);
        EXPECT_EQ(jump->GetLayerPtr(), LayerAt(1));
        EXPECT_EQ(cursor->GetLayerPtr(), LayerAt(1));
        EXPECT_TRUE(cursor->GetFlipHorizontalValue());
        // Without a rigid body nothing moves it.
        if (!c.bodies)
        {
            // After a step a client's "jump" is still at its row's (-200, 0) despite the (2,5)
            // velocity in its physics row.
            EXPECT_EQ(jump->GetPositionValue(), Math::Vector2D(-200, 0));
        }
        EndGame();
    }
}

TEST_F(ScreenBuildTest, ALayerWithoutRowsReadsItsFile)
{
    // Layer 2 of the level has no rows: one segment in its file becomes a static shape.
    WriteStaticCollisionFile(kLevel, 2, "LineSegments 1\n-100 , -250 , 100 , -250 , 0 , 5\nCircles 0\n");
    BuildLevel(kLevel, kScreenTables);
    // The numbers count from 1: one past the highest slot in use.
    EXPECT_EQ(CollisionLayerOf(2)->GetStaticLineSegmentsNumber() - 1, 1);
    EXPECT_EQ(CollisionLayerOf(2)->GetStaticCirclesNumber() - 1, 0);
    EndGame();
    // Without the file the layer gets nothing, and the build goes on.
    RemoveStaticCollisionFile(kLevel, 2);
    // Building without the file still yields all three layers, the third with no static segments.
    BuildLevel(kLevel, kScreenTables);
    EXPECT_EQ(CollisionLayerOf(2)->GetStaticLineSegmentsNumber() - 1, 0);
    EXPECT_EQ(running->GetCurrentLevelPtr()->GetLayersCountValue(), 3u);
}

TEST_F(ScreenBuildTest, LevelOnesCameraLayerHoldsOnlyTheCameraAndIsReadLast)
{
    Strings log;
    // Level 1 with no test tables: only its own layers are built, logged in order.
    BuildLevel(1, {}, std::make_unique<LoggingSteps>(log));
    Step();
    const std::string folder = Root() + "\\Resources\\Layers Collisions\\";
    // One guard question and one file per layer, layer 2 (the camera's) last.
    const Strings once = {"guard", folder + "level1_layer0.txt", "guard", folder + "level1_layer1.txt",
                          "guard", folder + "level1_layer2.txt"};
    EXPECT_EQ(log, once);
    // The sole object filed under the camera's name, or null when there are none or several.
    const auto camera = [&] {
        const Marrowbeck::GameObjectList objects = LayerAt(2)->GetObjectsFiledUnder("campaign_I_camera");
        return objects.size() == 1 ? objects.front() : nullptr;
    };
    EXPECT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    EXPECT_NE(dynamic_cast<Marrowbeck::Camera*>(camera()), nullptr);
    // Read again, last, on the next creation of the level.
    log.clear();
    // Entering level 1 again rebuilds it: the same log, and still one object in the camera layer.
    running->GoToLevelByIndex(1);
    Step();
    EXPECT_EQ(log, once);
    EXPECT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
}

TEST_F(ScreenBuildTest, EveryScreenLayerAsksTheGuardAndReadsAListedFile)
{
    Strings log;
    // Any level serves as the start; each screen level is then entered in turn.
    BuildLevel(15, {}, std::make_unique<LoggingSteps>(log));
    const std::string root = Root();
    const std::uint32_t screens[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18};
    for (const std::uint32_t level : screens)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        log.clear();
        running->GoToLevelByIndex(level);
        Step();
        ASSERT_EQ(CurrentLevel(), level);
        // Level 3 has four layers, the others three, giving two log entries per layer; level 3
        // logs eight.
        const std::uint32_t layers = level == 3 ? 4u : 3u;
        ASSERT_EQ(log.size(), 2u * layers);
        for (std::uint32_t m = 0; m < layers; ++m)
        {
            EXPECT_EQ(log[2 * m], "guard");
            const std::string file = "\\Resources\\Layers Collisions\\level" + std::to_string(level) + "_layer" +
                                     std::to_string(m) + ".txt";
            EXPECT_EQ(log[2 * m + 1], root + file);
            // Each path read must also be listed in the resource manifest.
            EXPECT_TRUE(Resgen::IsListed(file)) << file;
        }
    }
    EXPECT_TRUE(Resgen::IsListed("\\Resources\\Layers Collisions\\level1_layer2.txt"));
}

TEST_F(ScreenBuildTest, ScriptedInputRequestsAndMakesALevelSwitch)
{
    BuildLevel(1, {});
    Step();
    EXPECT_EQ(RequestedLevel(), std::nullopt);
    // Backspace in a playing level asks for the main menu.
    TapKey(MyGame::kKeyBackspace);
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(3));
    // The next step makes the switch and clears the request.
    Step();
    EXPECT_EQ(CurrentLevel(), 3u);
    EXPECT_EQ(RequestedLevel(), std::nullopt);
}

} // namespace
