// The campaign stages (levels 1 and 12): their HUD layers' rows on their own (layer dumps
// against reviewed golden files, the collision actors, the resource manifest, both creation
// orders) and built through the game's factory in MyGame under Xvfb with the game's classes and
// the generated resources. The instance table below is transcribed from the campaign HUD's
// table on its own, not from the rows.

#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_PlayTables.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_BuiltObjectChecks.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RowChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Text.h"
#include "game/levels/Levels_PlayKinds.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;

const LayerTable& TableOf(std::uint32_t level, std::uint32_t layer)
{
    for (const LayerTable& table : Levels::CampaignTables())
        if (table.level == level && table.layer == layer)
            return table;
    static const LayerTable none{};
    ADD_FAILURE() << "no table for level " << level << " layer " << layer;
    return none;
}

std::string GoldenPath(const LayerTable& table)
{
    return std::string(EMBERHOLD_GOLDEN_FOLDER) + "/level" + std::to_string(table.level) + "_layer" +
           std::to_string(table.layer) + ".txt";
}

// The HUD's instances as tabled: each level's k and position.
struct HudInstance
{
    const char* name;
    std::uint32_t k12;
    Math::Vector2D at12;
    std::uint32_t k1;
    Math::Vector2D at1;
};

const HudInstance kHud[] = {
    {"fps", 1, {-398, -193}, 4, {-397, -193}},
    {"score", 2, {-50, -352}, 1, {-57, -360}},
    {"toggle", 3, {227, -289}, 2, {227, -289}},
    {"to_pause", 4, {74, -289}, 3, {74, -289}},
    {"to_return", 5, {-59, -22}, 5, {-52, -22}},
    {"to_resume", 6, {-25, 59}, 6, {-18, 59}},
    {"pause", 7, {-169, 7}, 7, {-169, 3}},
    {"intro", 8, {-150, -250}, 8, {-150, -250}},
    {"black", 9, {0, 250}, 10, {0, 250}},
    {"black", 10, {0, -250}, 9, {0, -250}},
    {"f12", 11, {207, -278}, 11, {207, -278}},
    {"pause_bg", 12, {-7, 11}, 13, {0, 11}},
    {"esc_static", 13, {55, -278}, 14, {55, -278}},
    {"full_frame", 14, {-238, 249}, 12, {-238, 250}},
    {"esc", 15, {-45, 72}, 15, {-38, 72}},
    {"backspace", 16, {-96, -13}, 16, {-89, -13}},
    {"combo300", 17, {-165, 237}, 20, {-165, 237}},
    {"combo100", 18, {-201, 237}, 18, {-201, 237}},
    {"combo200", 19, {-183, 237}, 19, {-183, 237}},
    {"hp_bar", 20, {-185, 253}, 21, {-185, 254}},
    {"pow_bar", 21, {-266, 220}, 17, {-266, 221}},
    {"side_frame", 22, {-239, 249}, 22, {-238, 250}},
};

std::string NameOf(const Levels::ObjectRow& row)
{
    return std::visit([](const auto& r) { return std::string(r.name); }, row);
}

Math::Vector2D PositionOf(const Levels::ObjectRow& row)
{
    return std::visit([](const auto& r) { return r.position; }, row);
}

// The game's factory registers the makers of the game's classes, as in the program.
class CampaignContent : public ::testing::Test
{
protected:
    const Core::ObjectHandle<MyLevelFactory> factory{new MyLevelFactory()};
};

TEST_F(CampaignContent, EachHudHoldsItsInstancesInItsOwnOrder)
{
    const LayerTable& stageOne = TableOf(1, 0);
    const LayerTable& stageTwo = TableOf(12, 0);
    ASSERT_EQ(stageOne.rows.size(), 22u);
    ASSERT_EQ(stageTwo.rows.size(), 22u);
    EXPECT_TRUE(stageOne.joints.empty());
    EXPECT_TRUE(stageTwo.joints.empty());
    for (const HudInstance& instance : kHud)
    {
        SCOPED_TRACE(instance.name);
        EXPECT_EQ(NameOf(stageTwo.rows[instance.k12 - 1]), instance.name);
        EXPECT_EQ(PositionOf(stageTwo.rows[instance.k12 - 1]), instance.at12);
        EXPECT_EQ(NameOf(stageOne.rows[instance.k1 - 1]), instance.name);
        EXPECT_EQ(PositionOf(stageOne.rows[instance.k1 - 1]), instance.at1);
    }
    // The two levels differ in the z order of "pause" and the text of "intro".
    EXPECT_EQ(std::get<Levels::TextRow>(stageTwo.rows[6]).zOrder, 2.0f);
    EXPECT_EQ(std::get<Levels::TextRow>(stageOne.rows[6]).zOrder, 5.0f);
    EXPECT_EQ(std::get<Levels::TextRow>(stageOne.rows[7]).text, "Campaign Stage I: 'The Encroaching Shadow'");
    EXPECT_EQ(std::get<Levels::TextRow>(stageTwo.rows[7]).text, "Campaign Stage II: 'The Massacre'");
    // Level 12's camera layer has no rows.
    EXPECT_TRUE(TableOf(12, 2).rows.empty());
}

// The dumps were reviewed once, line by line, against the campaign HUD's tables.
TEST_F(CampaignContent, EveryLayerMatchesItsReviewedGolden)
{
    for (const LayerTable& table : Levels::CampaignTables())
    {
        const Strings dump = Levels::Testing::DumpLayer(table);
        EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, GoldenPath(table)), "");
        // The builder reads its file after its last row.
        ASSERT_EQ(dump.size(), table.rows.size() + 1);
        EXPECT_NE(dump.back().find("ReadStaticCollisionFile"), std::string::npos);
        // A client's dump has no body.
        for (const std::string& line : Levels::Testing::DumpLayer(table, NetworkSide::Client))
            EXPECT_EQ(line.find("MakeBody"), std::string::npos) << line;
    }
}

TEST_F(CampaignContent, EverySpriteRowMatchesItsActorAndEveryPathIsListed)
{
    const Core::String root;
    for (const LayerTable& table : Levels::CampaignTables())
    {
        Strings paths = {Levels::StaticCollisionPath(root, table.level, table.layer).ToStd()};
        for (std::uint32_t k = 1; k <= table.rows.size(); ++k)
        {
            const Levels::ObjectRow& row = table.rows[k - 1];
            if (const auto* text = std::get_if<Levels::TextRow>(&row))
            {
                paths.push_back(Levels::FontPath(root, text->font).ToStd() + ".png");
                paths.push_back(Levels::FontPath(root, text->font).ToStd() + ".fbf");
            }
            else if (const auto* sprite = std::get_if<Levels::SpriteRow>(&row))
            {
                Collision2D::CollisionActor* actor = Levels::BuildCollisionActor(std::uint32_t(sprite->actorIndex));
                EXPECT_TRUE(Levels::Testing::AnimationsMatchActor(*sprite, actor))
                    << "level " << table.level << " layer " << table.layer << " k " << k;
                Collision2D::DeleteCollisionActorTree(actor);
                for (const Levels::AnimationRow& animation : sprite->animations)
                    paths.push_back(Levels::AnimationPath(root, animation.file).ToStd());
            }
        }
        for (const std::string& path : paths)
            EXPECT_TRUE(Resgen::IsListed(path)) << path;
    }
}

// The picture table as written: each tile's sheet, actor and position.
struct Picture
{
    const char* name;
    const char* sheet;
    std::int32_t actor;
    Math::Vector2D at;
};
const Picture kPictures[] = {
    {"c1", "c1.png", 84, {400, 2100}},   {"c2", "c2.png", 85, {1200, 2100}},  {"c3", "c3.png", 86, {2000, 2100}},
    {"c4", "c4.png", 83, {2800, 2100}},  {"c5", "c5.png", 43, {400, 1500}},   {"c6", "c6.png", 44, {1200, 1500}},
    {"c7", "c7.png", 45, {2000, 1500}},  {"c8", "c8.png", 46, {2800, 1500}},  {"c9", "c9.png", 39, {400, 900}},
    {"c10", "c10.png", 40, {1200, 900}}, {"c11", "c11.png", 41, {2000, 900}}, {"c12", "c12.png", 42, {2800, 900}},
    {"c13", "c13.png", 35, {400, 300}},  {"c14", "c14.png", 36, {1200, 300}}, {"c15", "c15.png", 37, {2000, 300}},
    {"c16", "c16.png", 38, {2800, 300}},
};

struct Rectangle
{
    float left, bottom, right, top;
};

TEST_F(CampaignContent, TheTilesShowTheirPicturesAndCoverTheirPartOfTheMapExactly)
{
    struct Stage
    {
        std::uint32_t level;
        std::uint32_t firstTile; // the tiles are k 21 to 32, from this picture on, lowest row first
        Rectangle covers;
    };
    // Level 1: the three lower rows, c13 first; level 12: the three upper rows, c9 first.
    const Stage stages[] = {{1, 13, {0, 0, 3200, 1800}}, {12, 9, {0, 600, 3200, 2400}}};
    for (const Stage& stage : stages)
    {
        SCOPED_TRACE("level " + std::to_string(stage.level));
        const LayerTable& map = TableOf(stage.level, 1);
        std::vector<Rectangle> rectangles;
        for (std::uint32_t k = 21; k <= 32; ++k)
        {
            // Row by row upward, left to right.
            const std::uint32_t n = stage.firstTile - 4 * ((k - 21) / 4) + (k - 21) % 4;
            const Picture& picture = kPictures[n - 1];
            const Levels::ObjectRow* row = map.RowAt(k);
            ASSERT_NE(row, nullptr) << k;
            const auto& tile = std::get<Levels::SpriteRow>(*row);
            EXPECT_EQ(tile.name, picture.name) << k;
            ASSERT_EQ(tile.animations.size(), 1u);
            EXPECT_EQ(tile.animations[0].file, picture.sheet) << k;
            EXPECT_EQ(tile.actorIndex, picture.actor) << k;
            EXPECT_EQ(tile.position, picture.at) << k;
            // The grid rule.
            const float column = float((n - 1) % 4);
            const float gridRow = float((n - 1) / 4);
            EXPECT_EQ(tile.position, Math::Vector2D(400 + 800 * column, 2100 - 600 * gridRow)) << k;
            // The body's rectangle from its actor, about the tile's position.
            Collision2D::CollisionActor* actor = Levels::BuildCollisionActor(std::uint32_t(tile.actorIndex));
            const Collision2D::BeckRect r = actor->animations[0]->frames[0]->GetBoundingRectangle(0);
            rectangles.push_back({tile.position.x + float(r.left), tile.position.y + float(r.bottom),
                                  tile.position.x + float(r.right), tile.position.y + float(r.top)});
            Collision2D::DeleteCollisionActorTree(actor);
        }
        // No overlap, and together exactly the stage's part of the map.
        double area = 0;
        for (std::size_t a = 0; a < rectangles.size(); ++a)
        {
            const Rectangle& one = rectangles[a];
            EXPECT_GE(one.left, stage.covers.left);
            EXPECT_LE(one.right, stage.covers.right);
            EXPECT_GE(one.bottom, stage.covers.bottom);
            EXPECT_LE(one.top, stage.covers.top);
            area += double(one.right - one.left) * double(one.top - one.bottom);
            for (std::size_t b = a + 1; b < rectangles.size(); ++b)
            {
                const Rectangle& other = rectangles[b];
                const float w = std::min(one.right, other.right) - std::max(one.left, other.left);
                const float h = std::min(one.top, other.top) - std::max(one.bottom, other.bottom);
                EXPECT_FALSE(w > 0 && h > 0) << a << " overlaps " << b;
            }
        }
        EXPECT_EQ(area, double(stage.covers.right - stage.covers.left) * double(stage.covers.top - stage.covers.bottom));
    }
}

// The hero's animations as tabled, in index order, and each instance's groups as written.
TEST_F(CampaignContent, TheHeroKeepsItsNineAnimationsAndEachStageItsGroups)
{
    const Strings names = {"STAND_0",       "RUN_1",      "JUMP_2",          "SLASH_3_11",  "OVERHEAD_4_14",
                           "SMASH_5_13",    "COMBO_6_15", "TAKING_DAMAGE_7", "HERO_DEATH_8"};
    const std::vector<std::pair<int, int>> grids = {{1, 1}, {3, 2}, {2, 2}, {5, 4}, {4, 4},
                                                    {3, 3}, {3, 7}, {3, 3}, {4, 4}};
    const std::vector<std::size_t> frames = {1, 6, 3, 18, 14, 9, 21, 8, 14};
    std::vector<std::uint8_t> stageOne = {0, 50};
    for (std::uint8_t g = 10; g <= 32; ++g)
        stageOne.push_back(g);
    stageOne.push_back(80);
    std::vector<std::uint8_t> stageTwo = {0, 50, 35, 36};
    for (std::uint8_t g = 38; g <= 49; ++g)
        stageTwo.push_back(g);
    for (std::uint8_t g = 51; g <= 60; ++g)
        stageTwo.push_back(g);
    const std::vector<std::uint8_t> survival = {0, 50, 2, 3, 4, 5, 6};
    struct Instance
    {
        const Levels::SpriteRow& row;
        Math::Vector2D at;
        const std::vector<std::uint8_t>& groups;
    };
    const Instance instances[] = {
        {std::get<Levels::SpriteRow>(*TableOf(1, 1).RowAt(74)), {231, 325}, stageOne},
        {std::get<Levels::SpriteRow>(*TableOf(12, 1).RowAt(73)), {2430, 1741}, stageTwo},
        {Levels::Kinds::kSurvivalHero, {996, 186}, survival},
    };
    for (const Instance& hero : instances)
    {
        SCOPED_TRACE(std::to_string(hero.at.x));
        EXPECT_EQ(hero.row.className, "HeroClass");
        EXPECT_EQ(hero.row.name, "hero");
        EXPECT_EQ(hero.row.actorIndex, 18);
        EXPECT_EQ(hero.row.position, hero.at);
        ASSERT_EQ(hero.row.animations.size(), 9u);
        for (std::size_t i = 0; i < 9; ++i)
        {
            EXPECT_EQ(Levels::AnimationName(hero.row.animations[i].file).ToStd(), names[i]);
            EXPECT_EQ(hero.row.animations[i].columns, grids[i].first);
            EXPECT_EQ(hero.row.animations[i].rows, grids[i].second);
            EXPECT_EQ(hero.row.animations[i].durations.size(), frames[i]);
        }
        ASSERT_NE(hero.row.body, nullptr);
        EXPECT_EQ(hero.row.body->collisionType, 1);
        EXPECT_EQ(hero.row.body->group, 0);
        EXPECT_EQ(hero.row.body->updateOnIdle, 1);
        EXPECT_EQ(std::vector<std::uint8_t>(hero.row.body->collidedGroups.begin(), hero.row.body->collidedGroups.end()),
                  hero.groups);
        ASSERT_NE(hero.row.physics, nullptr);
        EXPECT_EQ(hero.row.physics->mass, 1.0f);
    }
}

// ---- Built through the factory ----

class CampaignTest : public Levels::Testing::ScreenTest
{
protected:
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    Marrowbeck::GameObject* Slot(std::uint32_t level, std::uint32_t k) const
    {
        return levelFactory->GetObjectSlots().Get(level, 1, k);
    }

    // The joints in order pin the objects of these slots to the world.
    void ExpectPinned(std::uint32_t level, const std::vector<std::uint32_t>& pinned)
    {
        Physics2D::PhysicsEngine* physics = running->GetPhysicsEnginePtr();
        const Physics2D::PhysicsEngine::JointList& joints = physics->GetJoints();
        ASSERT_EQ(joints.size(), pinned.size());
        for (std::size_t j = 0; j < pinned.size(); ++j)
        {
            const auto* fixed = dynamic_cast<const Physics2D::JointFixed*>(joints[j].Get());
            ASSERT_NE(fixed, nullptr);
            EXPECT_FLOAT_EQ(fixed->GetCorrectionFactor(), 0.3f);
            Marrowbeck::GameObject* object = Slot(level, pinned[j]);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(fixed->GetBody1Ptr(),
                      physics->GetRigidBodyHandle(std::int32_t(object->GetPhysicsIdValue())).Get()) << j;
            EXPECT_EQ(fixed->GetBody2Ptr(), physics->GetStaticBodyPtr());
        }
    }

    // The HUD from the first picture on: twelve objects shown, ten hidden.
    void ExpectFirstPictureHud()
    {
        const std::map<std::string, bool> visible = {
            {"score", true},      {"toggle", true},     {"to_pause", true},   {"intro", true},
            {"f12", true},        {"esc_static", true}, {"full_frame", true}, {"hp_bar", true},
            {"pow_bar", true},    {"side_frame", true}, {"fps", false},       {"pause", false},
            {"to_resume", false}, {"to_return", false}, {"esc", false},       {"backspace", false},
            {"pause_bg", false},  {"combo100", false},  {"combo200", false},  {"combo300", false},
        };
        for (const auto& [name, shown] : visible)
        {
            Marrowbeck::GameObject* object = LayerAt(0)->FindGameObjectByName(Core::String(name.c_str()));
            ASSERT_NE(object, nullptr) << name;
            EXPECT_EQ(object->GetVisibleValue(), shown) << name;
        }
        for (const Marrowbeck::GameObject* black : LayerAt(0)->GetObjectsFiledUnder("black"))
            EXPECT_TRUE(black->GetVisibleValue());
        auto* score = dynamic_cast<Marrowbeck::Text*>(LayerAt(0)->FindGameObjectByName("score"));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->GetTextValue().ToStd(), "Score: 0");
    }
};

TEST_F(CampaignTest, StageOneIsBuiltAsItsRowsWithItsJointAndMovingPlatforms)
{
    BuildLevel(1);
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(1, 0), true));
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(1, 1), true));
    ExpectPinned(1, {56});
    // The camera follows the hero by name; nothing is mounted on it.
    EXPECT_EQ(levelFactory->GetCameraSlot(1)->GetMountSupportPtr(), nullptr);
    Step();
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 22u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), TableOf(1, 1).rows.size());
    ExpectFirstPictureHud();
    // Both platforms start below their lower bound and rise into their band.
    Marrowbeck::GameObject* float1 = LayerAt(1)->FindGameObjectByName("float1");
    Marrowbeck::GameObject* float2 = LayerAt(1)->FindGameObjectByName("float2");
    ASSERT_NE(float1, nullptr);
    ASSERT_NE(float2, nullptr);
    float lowest1 = float1->GetPositionYValue();
    float lowest2 = float2->GetPositionYValue();
    float highest1 = lowest1;
    float highest2 = lowest2;
    for (int frame = 0; frame < 120; ++frame)
    {
        Step();
        highest1 = std::max(highest1, float1->GetPositionYValue());
        highest2 = std::max(highest2, float2->GetPositionYValue());
    }
    EXPECT_GT(highest1, lowest1);
    EXPECT_GT(highest2, lowest2);
    EXPECT_LE(highest1, 640.0f + 8.0f);
    EXPECT_LE(highest2, 1250.0f + 8.0f);
    EXPECT_NEAR(float1->GetPositionXValue(), 2786.0f, 0.01f);
    EXPECT_NEAR(float2->GetPositionXValue(), 219.0f, 0.01f);
}

TEST_F(CampaignTest, StageTwoIsBuiltAsItsRowsWithItsJointsAndTheCameraOnTheHero)
{
    BuildLevel(12);
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(12, 0), true));
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(12, 1), true));
    ExpectPinned(12, {38, 39, 40, 41, 42, 43, 44, 45, 46});
    Step();
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 22u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), TableOf(12, 1).rows.size());
    ExpectFirstPictureHud();
    Marrowbeck::GameObject* hero = LayerAt(1)->FindGameObjectByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero, Slot(12, 73));
    EXPECT_EQ(levelFactory->GetCameraSlot(12)->GetMountSupportPtr(), hero);
    // The camera layer holds the camera alone.
    ASSERT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    EXPECT_EQ(LayerAt(2)->FindGameObjectByName("campaign_II_camera"), levelFactory->GetCameraSlot(12));
}

TEST_F(CampaignTest, AClientBuildsBothStagesWithoutBodiesRigidBodiesOrJoints)
{
    SetNetworkMode(NetworkMode::Client);
    for (const std::uint32_t level : {1u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        BuildLevel(level);
        for (std::uint32_t layer = 0; layer < 2; ++layer)
            EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(level, layer), false));
        EXPECT_TRUE(running->GetPhysicsEnginePtr()->GetJoints().empty());
        EndGame();
    }
}

} // namespace
