// Layers built from rows in a Game under Xvfb: the real collision, physics and sound engines
// (OpenAL Soft's null driver), sheets from the sheet writer, fonts from the font generator and
// WAV files in a temp program folder.

#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_EngineSteps.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/testing/Levels_RowChecks.h"

#include "collision/Collision_DynamicObject.h"
#include "collision/Collision_Layer.h"
#include "collision/testing/Collision_TestBodies.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "physics/Physics_PhysicsEngine.h"
#include "sound/testing/Sound_TestSupport.h"
#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

using Collision2D::Testing::CircleSpec;
using Collision2D::Testing::FrameSpec;
using Collision2D::Testing::OwnedActor;
using Levels::AnimationRow;
using Levels::BodyRow;
using Levels::LayerTable;
using Levels::ObjectRow;
using Levels::SoundRow;
using Levels::SpriteRow;
using Levels::TextRow;
using Marrowbeck::GameObject;
using Marrowbeck::Layer;
using Math::Vector2D;
using Strings = std::vector<std::string>;

// A sprite class of the game's kind, made through its own maker, that notes when it starts.
class StartingSprite : public Marrowbeck::Sprite
{
public:
    explicit StartingSprite(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    void OnStart() override
    {
        Started().push_back(GetNameValue().ToStd());
        Sprite::OnStart();
    }
    static Strings& Started()
    {
        static Strings started;
        return started;
    }
};

constexpr const char* kStartingSprite = "Testing::StartingSprite";
constexpr std::uint32_t kLevel = 5;

constexpr float kOne[] = {1.0f};
constexpr float kTwo[] = {0.1f, 0.1f};
constexpr AnimationRow kBar[] = {{"BAR.png", 1, 1, kOne}};
constexpr AnimationRow kRound[] = {{"ROUND.png", 2, 1, kTwo}};
constexpr AnimationRow kMissing[] = {{"MISSING.png", 1, 1, kOne}};
constexpr Levels::Rgba kGrey{0.5f, 0.5f, 0.5f, 1.0f};
constexpr BodyRow kShape = Levels::ShapeBody(0, Levels::kGroupZeroOnly);
constexpr Levels::PhysicsRow kHeavy{1000.0f};

// Actor 0: one frame; actor 1: two frames of different circles (radius 10, then 6).
std::vector<std::vector<FrameSpec>> SquareActor()
{
    return {{FrameSpec{Collision2D::BeckRect(8, -8, 8, -8), {}, {}, {}}}};
}
std::vector<std::vector<FrameSpec>> RoundActor()
{
    return {{FrameSpec{Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Vector2D(0, 0), 10.0f, 0}}, {}},
             FrameSpec{Collision2D::BeckRect(6, -6, 6, -6), {}, {CircleSpec{Vector2D(0, 0), 6.0f, 0}}, {}}}};
}

constexpr SpriteRow kRoundSprite = SpriteRow{.className = kStartingSprite, .animations = kRound, .actorIndex = 1}
                                       .Body(&kShape)
                                       .Physics(&Levels::kUnitMass);

constexpr ObjectRow kHudRows[] = {
    TextRow{.text = "Score", .font = "Help_font", .name = "score"}.At(-100, 200).Z(1),
    SpriteRow{.name = "bar", .animations = kBar, .actorIndex = 0, .body = &Levels::kRectangleBody}.At(50, 250),
};
constexpr ObjectRow kMapRows[] = {
    TextRow{.text = "Hit!", .font = "Help_font", .name = "hit"}.Visible(false).Coloured(&kGrey),
    SoundRow{.file = "jogging.wav", .name = "jogging"}.Volume(0.45f),
    kRoundSprite.Named("hero").At(0, 0),
    kRoundSprite.Named("imp").At(200, 0).StartFrame(1),
    kRoundSprite.Named("pillar").At(400, 0),
    SpriteRow{.className = kStartingSprite, .name = "ghost", .animations = kMissing}.At(-300, 0),
    SoundRow{.file = "missing.wav", .name = "silent"},
    SpriteRow{.className = kStartingSprite, .name = "sign", .animations = kBar}.At(-400, 0),
    // Beside the pillar: sent into it, heavy enough to push it off its pin.
    kRoundSprite.Named("ram").At(440, 0).Physics(&kHeavy),
};
// The pillar (k 5) and the sign (k 8), which has no rigid body.
constexpr std::uint32_t kMapJoints[] = {5, 8};

constexpr LayerTable kTables[] = {
    {kLevel, 0, kHudRows, {}},
    {kLevel, 1, kMapRows, kMapJoints},
    {kLevel, 2, {}, {}},
};

class LayerBuildTest : public Marrowbeck::Testing::GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        clock = std::make_unique<Marrowbeck::Testing::ManualClock>(1000.0);
        Levels::RegisterSpriteMaker(kStartingSprite, Levels::SpriteMakerOf<StartingSprite>());
        StartingSprite::Started().clear();
        WriteResources();
        auto* levelFactory = new Marrowbeck::Testing::TestLevelFactory(1);
        levelFactory->builder = [this](std::uint32_t) { return BuildLevel(); };
        BuildGameOver(levelFactory, 0);
    }
    void TearDown() override
    {
        GameTest::TearDown();
        Levels::RegisterSpriteMaker(kStartingSprite, nullptr);
        clock.reset();
    }

    void WriteResources()
    {
        namespace fs = std::filesystem;
        const std::string animations = programFolder.Path("Resources/Animations");
        fs::create_directories(animations);
        ASSERT_TRUE(Tools::WriteSpriteSheet(animations + "/BAR.png", Tools::SheetLayout{1, 1, 16, 8, 1}));
        ASSERT_TRUE(Tools::WriteSpriteSheet(animations + "/ROUND.png", Tools::SheetLayout{2, 1, 20, 20, 2}));
        for (const char* font : {"Help_font", "DefaultFont"})
        {
            Tools::FixedFontSettings settings;
            settings.name = font;
            const std::string folder = programFolder.Path(std::string("Resources/Fonts/") + font);
            fs::create_directories(folder);
            ASSERT_TRUE(Tools::WriteFont(Tools::MakeFixedFont(settings), folder + "/" + font));
        }
        fs::create_directories(programFolder.Path("Resources/Sounds"));
        ASSERT_TRUE(SoundTesting::WriteToneWav(programFolder.Path("Resources/Sounds/jogging.wav"), 1, 22050, 2205));
        const std::string statics = programFolder.Path("Resources/Layers Collisions");
        fs::create_directories(statics);
        // Far below everything: two segments and a circle for the map layer; none for the HUD.
        std::ofstream(statics + "/level5_layer1.txt")
            << "Segments 2\n-1000 , -900 , 1000 , -900 , 0 , 7\n-1000 , -950 , 1000 , -950 , 0 , 8\n"
               "Circles 1\n0 , -2000 , 5 , 0 , 9\n";
        std::ofstream(statics + "/level5_layer0.txt") << "Segments 0\nCircles 0\n";
    }

    // The level of the fixture: three layers built from the tables, the actors handed to the
    // Game like the factory's.
    Marrowbeck::LevelHandle BuildLevel()
    {
        Marrowbeck::Game* running = Marrowbeck::Game::GetInstance();
        OwnedActor square(SquareActor());
        OwnedActor round(RoundActor());
        context.actors[0] = square.Release();
        context.actors[1] = round.Release();
        running->AddCollisionActor(context.actors[0]);
        running->AddCollisionActor(context.actors[1]);
        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        for (std::uint32_t m = 0; m < 3; ++m)
        {
            Core::ObjectHandle<Layer> layer(new Layer(static_cast<float>(m)));
            layer->SetCollisionGrid(Vector2D(-2000, -2000), 4000, 4000, 100);
            level->AppendLayer(layer.Get());
            context.layers[m] = layer.Get();
        }
        Levels::EngineSteps steps;
        for (const LayerTable& table : kTables)
            Levels::BuildLayer(table, context, steps);
        ++builds;
        return level;
    }

    // Builds the level, then runs frames of 16 ms until the layers have taken their objects in.
    void StartAndRunFirstFrame()
    {
        game->Update();
        for (int i = 0; i < 2; ++i)
            Frame();
    }
    void Frame()
    {
        clock->Advance(16.0);
        game->Update();
    }

    Layer* LayerAt(std::uint32_t m) const { return game->GetCurrentLevelPtr()->GetLayerAt(m); }
    GameObject* Slot(std::uint32_t layer, std::uint32_t k) const { return context.objects.Get(kLevel, layer, k); }
    Collision2D::CollisionLayer* CollisionLayerOf(std::uint32_t m) const
    {
        return game->GetCollisionEnginePtr()->GetLayer(LayerAt(m)->GetCollisionIdValue());
    }

    std::unique_ptr<Marrowbeck::Testing::ManualClock> clock;
    Levels::BuildContext context;
    int builds = 0;
};

TEST_F(LayerBuildTest, TheFixtureSpritesMatchTheirActors)
{
    const OwnedActor square(SquareActor());
    const OwnedActor round(RoundActor());
    for (const LayerTable& table : kTables)
    {
        for (const ObjectRow& row : table.rows)
        {
            if (const auto* sprite = std::get_if<SpriteRow>(&row))
            {
                EXPECT_TRUE(
                    Levels::Testing::AnimationsMatchActor(*sprite, sprite->actorIndex ? round.Get() : square.Get()));
            }
        }
    }
}

TEST_F(LayerBuildTest, ObjectsAreQueuedInRowOrderAndTakeIdsSlotsAndBodiesInCreationOrder)
{
    game->Update();
    ASSERT_EQ(builds, 1);
    EXPECT_EQ(LayerAt(0)->GetPendingAdditionsCount(), 2u);
    EXPECT_EQ(LayerAt(1)->GetPendingAdditionsCount(), 9u);
    EXPECT_EQ(LayerAt(2)->GetPendingAdditionsCount(), 0u);
    // Every slot holds its row's object, named as the row says.
    const Strings hudNames = {"score", "bar"};
    const Strings mapNames = {"hit", "jogging", "hero", "imp", "pillar", "ghost", "silent", "sign", "ram"};
    std::vector<GameObject*> created;
    for (std::uint32_t k = 1; k <= 2; ++k)
    {
        ASSERT_NE(Slot(0, k), nullptr) << k;
        EXPECT_EQ(Slot(0, k)->GetNameValue().ToStd(), hudNames[k - 1]);
        created.push_back(Slot(0, k));
    }
    for (std::uint32_t k = 1; k <= 9; ++k)
    {
        ASSERT_NE(Slot(1, k), nullptr) << k;
        EXPECT_EQ(Slot(1, k)->GetNameValue().ToStd(), mapNames[k - 1]);
        created.push_back(Slot(1, k));
    }
    for (int i = 0; i < 2; ++i)
        Frame();
    EXPECT_EQ(LayerAt(1)->GetPendingAdditionsCount(), 0u);
    // Started in the order queued.
    EXPECT_EQ(StartingSprite::Started(), (Strings{"hero", "imp", "pillar", "ghost", "sign", "ram"}));
    // Ids follow creation order across the layers; each layer holds its objects in row order.
    for (std::size_t i = 1; i < created.size(); ++i)
        EXPECT_LT(created[i - 1]->GetIDValue(), created[i]->GetIDValue()) << i;
    Marrowbeck::GameObjectList held;
    LayerAt(1)->CollectGameObjects(held);
    Strings heldNames;
    for (GameObject* object : held)
        heldNames.push_back(object->GetNameValue().ToStd());
    EXPECT_EQ(heldNames, mapNames);
    // Collision slots and physics ids in creation order: hero, imp, pillar, ram.
    const std::uint32_t bodies[] = {3, 4, 5, 9};
    for (std::size_t i = 0; i < 4; ++i)
    {
        GameObject* object = Slot(1, bodies[i]);
        ASSERT_NE(object->GetCollisionObjectPtr(), nullptr) << i;
        EXPECT_EQ(object->GetCollisionObjectPtr()->GetSlotIndex(), static_cast<std::int32_t>(i + 1)) << i;
        EXPECT_EQ(object->GetPhysicsIdValue(), i + 1) << i;
        EXPECT_EQ(object->GetCollisionObjectPtr()->GetCollisionThicknessValue(), 4.0f);
        EXPECT_TRUE(object->GetCollisionObjectPtr()->GetUpdateOnIdleValue());
    }
    // The HUD's body is in the HUD layer's collision layer; the others have none.
    ASSERT_NE(Slot(0, 2)->GetCollisionObjectPtr(), nullptr);
    EXPECT_EQ(Slot(0, 2)->GetCollisionObjectPtr()->GetCollisionTypeValue(), 0);
    EXPECT_EQ((Slot(0, 2)->GetCollisionIdValue() >> 24) & 0xFFu, LayerAt(0)->GetCollisionIdValue());
    EXPECT_EQ(Slot(1, 6)->GetCollisionIdValue(), 0u);
    EXPECT_EQ(Slot(1, 6)->GetPhysicsIdValue(), 0u);
}

TEST_F(LayerBuildTest, TheHudFlagIsSetOnlyOnTheObjectsOfLayerZero)
{
    StartAndRunFirstFrame();
    auto* score = dynamic_cast<Marrowbeck::Text*>(Slot(0, 1));
    auto* bar = dynamic_cast<Marrowbeck::Sprite*>(Slot(0, 2));
    auto* hit = dynamic_cast<Marrowbeck::Text*>(Slot(1, 1));
    auto* hero = dynamic_cast<Marrowbeck::Sprite*>(Slot(1, 3));
    ASSERT_TRUE(score && bar && hit && hero);
    EXPECT_TRUE(score->IsDrawableOverlay());
    EXPECT_TRUE(bar->IsDrawableOverlay());
    EXPECT_FALSE(hit->IsDrawableOverlay());
    EXPECT_FALSE(hero->IsDrawableOverlay());
    // The flag leaves the object's own values alone.
    EXPECT_EQ(score->GetPositionValue(), Vector2D(-100, 200));
    EXPECT_EQ(score->GetZOrderValue(), 1.0f);
    EXPECT_EQ(score->GetTextValue().ToStd(), "Score");
    // The map text keeps its row's values: hidden, grey.
    EXPECT_FALSE(hit->GetVisibleValue());
    EXPECT_EQ(hit->GetModulationColorValue().r, 0.5f);
}

TEST_F(LayerBuildTest, BodiesStartAtFrameZeroAtTheirSpritesPoseWithNothingToSweep)
{
    game->Update();
    GameObject* hero = Slot(1, 3);
    GameObject* imp = Slot(1, 4);
    Collision2D::CollisionActor* round = context.actors[1];
    // Attached at animation 0, frame 0, also for the imp that starts at frame 1; placed where
    // its sprite stands, with no motion left from its creation at the origin.
    EXPECT_EQ(imp->GetCollisionObjectPtr()->GetCurrentCollisionFrame(), round->FindFrame(0, 0));
    EXPECT_EQ(dynamic_cast<Marrowbeck::Sprite*>(imp)->GetCurrentFrameIndexValue(), 1);
    EXPECT_EQ(imp->GetCollisionObjectPtr()->GetPositionValue(), Vector2D(200, 0));
    EXPECT_EQ(imp->GetCollisionObjectPtr()->GetOldPositionValue(), Vector2D(200, 0));
    for (int i = 0; i < 2; ++i)
        Frame();
    // The imp's sweep from the origin would have crossed the hero: neither reports anything.
    EXPECT_FALSE(hero->IsInCollision());
    EXPECT_FALSE(imp->IsInCollision());
    // The imp's first update handed its frame to its body.
    EXPECT_EQ(imp->GetCollisionObjectPtr()->GetCurrentCollisionFrame(), round->FindFrame(0, 1));
    EXPECT_EQ(hero->GetCollisionObjectPtr()->GetCurrentCollisionFrame(), round->FindFrame(0, 0));
}

TEST_F(LayerBuildTest, APinnedBodyPushedByAContactReturnsToItsPinAndARefusedJointIsFreed)
{
    StartAndRunFirstFrame();
    // One joint: the sign has no rigid body, so its joint was refused (and freed: clean under ASan).
    ASSERT_EQ(game->GetPhysicsEnginePtr()->GetJoints().size(), 1u);
    GameObject* pillar = Slot(1, 5);
    GameObject* ram = Slot(1, 9);
    ASSERT_TRUE(ram->SetVelocityVector(Vector2D(-300.0f, 0.0f)));
    float farthest = 0.0f;
    for (int i = 0; i < 120; ++i)
    {
        Frame();
        farthest = std::max(farthest, std::fabs(pillar->GetPositionXValue() - 400.0f));
    }
    EXPECT_GT(farthest, 1.0f) << "the ram never pushed the pillar";
    EXPECT_NEAR(pillar->GetPositionXValue(), 400.0f, 0.05f);
    EXPECT_NEAR(pillar->GetPositionYValue(), 0.0f, 0.05f);
}

TEST_F(LayerBuildTest, TheLoaderReadsEachLayersFileAndMissingFilesOnlyLeaveThingsOut)
{
    testing::internal::CaptureStderr();
    StartAndRunFirstFrame();
    testing::internal::GetCapturedStderr();
    // Counts start at 1: slot 0 is never used.
    EXPECT_EQ(CollisionLayerOf(1)->GetStaticLineSegmentsNumber() - 1, 2);
    EXPECT_EQ(CollisionLayerOf(1)->GetStaticCirclesNumber() - 1, 1);
    EXPECT_EQ(CollisionLayerOf(0)->GetStaticLineSegmentsNumber() - 1, 0);
    // No file for the camera layer: no statics, and the build went on.
    EXPECT_EQ(CollisionLayerOf(2)->GetStaticLineSegmentsNumber() - 1, 0);
    EXPECT_EQ(CollisionLayerOf(2)->GetStaticCirclesNumber() - 1, 0);
    // A missing sheet and a missing sound still give named objects in their layer.
    auto* ghost = LayerAt(1)->FindGameObjectOfClass<Marrowbeck::Sprite>("ghost");
    auto* silent = LayerAt(1)->FindGameObjectOfClass<Marrowbeck::Sound>("silent");
    auto* jogging = LayerAt(1)->FindGameObjectOfClass<Marrowbeck::Sound>("jogging");
    ASSERT_NE(ghost, nullptr);
    ASSERT_NE(silent, nullptr);
    ASSERT_NE(jogging, nullptr);
    EXPECT_EQ(silent->GetSoundDataPtr(), nullptr);
    EXPECT_NE(jogging->GetSoundDataPtr(), nullptr);
    EXPECT_EQ(jogging->GetVolumeValue(), 0.45f);
    EXPECT_FALSE(jogging->IsPlayingValue());
    EXPECT_EQ(ghost->GetAnimationsCountValue(), 1);
}

TEST_F(LayerBuildTest, ALayerBuiltTwiceLeavesTheNewObjectsInTheSlots)
{
    StartAndRunFirstFrame();
    game->GoToLevelByIndex(0);
    Frame();
    ASSERT_EQ(builds, 2);
    for (int i = 0; i < 2; ++i)
        Frame();
    for (std::uint32_t k = 1; k <= 9; ++k)
    {
        GameObject* object = Slot(1, k);
        ASSERT_NE(object, nullptr) << k;
        EXPECT_EQ(LayerAt(1)->FindGameObjectByName(object->GetNameValue()), object) << k;
    }
    EXPECT_EQ(Slot(0, 2), LayerAt(0)->FindGameObjectByName("bar"));
    // The new level's engines hold only the new bodies and joint.
    EXPECT_EQ(game->GetPhysicsEnginePtr()->GetJoints().size(), 1u);
    EXPECT_EQ(CollisionLayerOf(1)->GetStaticLineSegmentsNumber() - 1, 2);
}

TEST_F(LayerBuildTest, OutsideANetworkGameTheGuardNeverAsksWhetherThisIsTheServer)
{
    Network()->networkGameQueries = 0;
    Network()->serverQueries = 0;
    game->Update();
    ASSERT_EQ(builds, 1);
    // Five bodies, four rigid bodies and three layers' joints each asked once.
    EXPECT_EQ(Network()->networkGameQueries, 12u);
    EXPECT_EQ(Network()->serverQueries, 0u);
    EXPECT_EQ(game->GetPhysicsEnginePtr()->GetJoints().size(), 1u);
}

TEST_F(LayerBuildTest, OnANetworkClientOnlyBodiesRigidBodiesAndJointsAreLeftOut)
{
    Network()->networkGame = true;
    Network()->server = false;
    StartAndRunFirstFrame();
    for (std::uint32_t k : {3u, 4u, 5u, 9u})
    {
        EXPECT_EQ(Slot(1, k)->GetCollisionIdValue(), 0u) << k;
        EXPECT_EQ(Slot(1, k)->GetPhysicsIdValue(), 0u) << k;
    }
    EXPECT_EQ(Slot(0, 2)->GetCollisionIdValue(), 0u);
    EXPECT_TRUE(game->GetPhysicsEnginePtr()->GetJoints().empty());
    // Every object is still made, set up and added; the file is still read.
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 9u);
    EXPECT_EQ(Slot(1, 4)->GetPositionValue(), Vector2D(200, 0));
    EXPECT_EQ(CollisionLayerOf(1)->GetStaticLineSegmentsNumber() - 1, 2);
}

TEST_F(LayerBuildTest, TheServerBuildsEverything)
{
    Network()->networkGame = true;
    Network()->server = true;
    StartAndRunFirstFrame();
    for (std::uint32_t k : {3u, 4u, 5u, 9u})
    {
        EXPECT_NE(Slot(1, k)->GetCollisionIdValue(), 0u) << k;
        EXPECT_NE(Slot(1, k)->GetPhysicsIdValue(), 0u) << k;
    }
    EXPECT_EQ(game->GetPhysicsEnginePtr()->GetJoints().size(), 1u);
}

} // namespace
