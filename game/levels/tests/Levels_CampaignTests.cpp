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
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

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

// ---- Built through the factory ----

class CampaignTest : public Levels::Testing::ScreenTest
{
protected:
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
};

TEST_F(CampaignTest, EveryHudObjectCarriesItsRowsValuesOnTheHostAndOnAClient)
{
    for (const NetworkMode mode : {NetworkMode::NoNetworkGame, NetworkMode::Client})
        for (const std::uint32_t level : {1u, 12u})
        {
            SCOPED_TRACE("level " + std::to_string(level) + (mode == NetworkMode::Client ? " on a client" : ""));
            SetNetworkMode(mode);
            BuildLevel(level);
            EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(level, 0),
                                                          mode != NetworkMode::Client));
            Step();
            EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 22u);
            EndGame();
        }
}

TEST_F(CampaignTest, TheFirstUpdateShowsTheScoreAndHidesTheFrameRateAndThePauseMenu)
{
    for (const std::uint32_t level : {1u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        BuildLevel(level);
        Step();
        const std::map<std::string, bool> visible = {
            {"score", true},      {"toggle", true},     {"to_pause", true},   {"intro", true},
            {"f12", true},        {"esc_static", true}, {"full_frame", true}, {"hp_bar", true},
            {"pow_bar", true},    {"side_frame", true}, {"fps", false},       {"pause", false},
            {"to_resume", false}, {"to_return", false}, {"esc", false},       {"backspace", false},
            {"pause_bg", false},
        };
        for (const auto& [name, shown] : visible)
        {
            Marrowbeck::GameObject* object = LayerAt(0)->FindGameObjectByName(Core::String(name.c_str()));
            ASSERT_NE(object, nullptr) << name;
            EXPECT_EQ(object->GetVisibleValue(), shown) << name;
        }
        auto* score = dynamic_cast<Marrowbeck::Text*>(LayerAt(0)->FindGameObjectByName("score"));
        ASSERT_NE(score, nullptr);
        EXPECT_EQ(score->GetTextValue().ToStd(), "Score: 0");
        EndGame();
    }
}

TEST_F(CampaignTest, StageTwosCameraLayerHoldsOnlyItsCamera)
{
    BuildLevel(12);
    Step();
    ASSERT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    EXPECT_EQ(LayerAt(2)->FindGameObjectByName("campaign_II_camera"), levelFactory->GetCameraSlot(12));
}

} // namespace
