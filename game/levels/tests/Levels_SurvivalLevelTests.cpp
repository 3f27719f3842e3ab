// The survival level (level 2): its rows on their own (layer dumps against reviewed golden files,
// the collision actors, the resource manifest, the HUD it shares with the tutorial, the survival
// kinds) and the level built through the game's factory in MyGame under Xvfb with the game's
// classes and the generated resources: its roster, joints, sounds, its client build, and the
// templates copied through the game's own lookups. The tables below are transcribed from the
// survival level's tables on their own, not from the rows.

#include "game/levels/Levels_ClassMakers.h"
#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_LevelRows.h"
#include "game/levels/Levels_PlayTables.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_BuiltObjectChecks.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RowChecks.h"
#include "game/levels/testing/Levels_ScreenChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "collision/Collision_DynamicObject.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/HudTexts.h"
#include "game/PotionClass.h"
#include "game/SurvivalEnemies.h"
#include "math/Math_Random.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "physics/Physics_MassProperties.h"
#include "renderer/Renderer_IRenderer.h"
#include "scene/Engine_Sprite.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;
using Groups = std::vector<std::uint8_t>;

// The level index of the survival level. It keys GetLevelRows, BuildLevel, every object slot and
// the camera slot, so all of those lookups must agree on this one number.
constexpr std::uint32_t kSurvival = 2;

// Searches the tables in order and returns the first whose layer matches. With no match it records
// a non-fatal gtest failure and returns a default-constructed table, so the calling test goes on
// and its own size checks report the rest.
const LayerTable& TableOf(std::span<const LayerTable> tables, std::uint32_t layer)
{
    for (const LayerTable& table : tables)
        if (table.layer == layer)
            return table;
    // Being static, this stays valid after the function returns, so a reference to it can be
    // handed back.
    static const LayerTable none{};
    ADD_FAILURE() << "no table for layer " << layer;
    return none;
}

const LayerTable& TableOf(std::uint32_t layer)
{
    // Always searches the survival level's tables; the tutorial's are reached only through the
    // two-argument overload.
    return TableOf(Levels::SurvivalTables(), layer);
}

std::string GoldenPath(std::uint32_t layer)
{
    // EMBERHOLD_GOLDEN_FOLDER comes from the build. For example, layer 1 gives
    // "<folder>/level2_layer1.txt", the same file name the dump's last line must mention.
    return std::string(EMBERHOLD_GOLDEN_FOLDER) + "/level2_layer" + std::to_string(layer) + ".txt";
}

std::string NameOf(const Levels::ObjectRow& row)
{
    // std::visit works whichever alternative the row holds, because every alternative has a name.
    // Converting to std::string makes EXPECT_EQ against a const char* compare text rather than
    // pointers.
    return std::visit([](const auto& r) { return std::string(r.name); }, row);
}

Math::Vector2D PositionOf(const Levels::ObjectRow& row)
{
    // Reads the position through the same visit, so text, sprite and sound rows all answer the
    // same way.
    return std::visit([](const auto& r) { return r.position; }, row);
}

// ---- The tables as written ----

struct HudRow
{
    // The 1-based row number within the layer table; the row it describes is rows[k - 1].
    std::uint32_t k;
    const char* name;
    const char* className;
    Math::Vector2D at;
    // Texts only.
    const char* text = nullptr;
    // Both stay null on sprite rows. A null text is what sends the HUD test into its sprite
    // branch.
    const char* font = nullptr;
};

// One entry per HUD row, ordered by k from 1 to 28: rows 1 to 14 are texts and rows 15 to 28 are
// sprites. The two rows named "black" are told apart only by k and position. The trailing newlines
// of "Wave #3" and "Wave #5" are part of the expected text, so they must stay.
const HudRow kHud[] = {
    {1, "fps", "FPSClass", {-398, -193}, "MyText", "FPS font"},
    {2, "score", "ScoreClass", {190, 203}, "MyText", "HIT_FONT"},
    {3, "wave1", "Marrowbeck::Text", {190, 243}, "Wave #1", "HIT_FONT"},
    {4, "wave2", "Marrowbeck::Text", {190, 243}, "Wave #2", "HIT_FONT"},
    {5, "wave3", "Marrowbeck::Text", {190, 243}, "Wave #3\n", "HIT_FONT"},
    {6, "wave4", "Marrowbeck::Text", {190, 243}, "Wave #4", "HIT_FONT"},
    {7, "wave5", "Marrowbeck::Text", {190, 243}, "Wave #5\n", "HIT_FONT"},
    {8, "incoming", "Marrowbeck::Text", {-232, -267}, "Next Wave Incoming", "HIT_FONT"},
    {9, "toggle", "Marrowbeck::Text", {227, -289}, " : Toggle Fullscreen", "Help_font"},
    {10, "to_pause", "Marrowbeck::Text", {74, -289}, " : Pause", "Help_font"},
    {11, "to_return", "Marrowbeck::Text", {-52, -22}, " : return to main menu", "Help_font"},
    {12, "to_resume", "Marrowbeck::Text", {-18, 59}, " : resume", "Help_font"},
    {13, "pause", "Marrowbeck::Text", {-168, 8}, "- Game Paused -", "HIT_FONT"},
    {14, "intro", "Marrowbeck::Text", {-100, -250}, "Survival Mode: 'Live and let die'", "Tutorial font"},
    {15, "black", "Marrowbeck::Sprite", {0, -250}},
    {16, "black", "Marrowbeck::Sprite", {0, 250}},
    {17, "f12", "Marrowbeck::Sprite", {207, -278}},
    {18, "pause_bg", "Marrowbeck::Sprite", {0, 11}},
    {19, "esc_static", "Marrowbeck::Sprite", {55, -278}},
    {20, "full_frame", "Marrowbeck::Sprite", {-238, 249}},
    {21, "esc", "Marrowbeck::Sprite", {-38, 72}},
    {22, "backspace", "Marrowbeck::Sprite", {-89, -13}},
    {23, "combo200", "Marrowbeck::Sprite", {-183, 236}},
    {24, "combo300", "Marrowbeck::Sprite", {-165, 236}},
    {25, "hp_bar", "Marrowbeck::Sprite", {-185, 253}},
    {26, "pow_bar", "Marrowbeck::Sprite", {-266, 220}},
    {27, "combo100", "Marrowbeck::Sprite", {-201, 236}},
    {28, "side_frame", "Marrowbeck::Sprite", {-238, 248}},
};

// The expected name, class and position of one map row. Rows 5 to 20 are absent here because they
// are the sound rows, checked through kSounds.
struct RosterRow
{
    std::uint32_t k;
    const char* name;
    const char* className;
    Math::Vector2D at;
};

// Rows 1 to 4 are pop-up texts and rows 21 to 44 are sprites. The repeated names give the counts
// checked after the build: sflat five times, flames four and miniwraith twice. The master rows are
// the templates the copy tests clone, and row 44 is the hero, matching the level's heroK.
const RosterRow kRoster[] = {
    {1, "immune", "ImmuneClass", {-151, -454}},
    {2, "health", "HealthClass", {-147, -384}},
    {3, "combo", "ComboClass", {-278, -484}},
    {4, "hit", "HitClass", {-265, -411}},
    {21, "s1", "Marrowbeck::Sprite", {400, 300}},
    {22, "s2", "Marrowbeck::Sprite", {1200, 300}},
    {23, "sflat", "Marrowbeck::Sprite", {281, 189}},
    {24, "sflat", "Marrowbeck::Sprite", {1497, 189}},
    {25, "sflat", "Marrowbeck::Sprite", {466, 258}},
    {26, "sflat", "Marrowbeck::Sprite", {1323, 258}},
    {27, "pig", "Level2PigClass", {597, 159}},
    {28, "minipig", "Level2MiniPigClass", {1371, 145}},
    {29, "masterpotion", "PotionClass", {815, -46}},
    {30, "masterimp", "Level2ImpClass", {517, -136}},
    {31, "masterminiwraith", "Level2WraithClass", {430, -179}},
    {32, "masterminipig", "Level2MiniPigClass", {602, -116}},
    {33, "spawner", "SpawnerClass", {1493, 367}},
    {34, "potion", "PotionClass", {873, 254}},
    {35, "flames", "Marrowbeck::Sprite", {269, 109}},
    {36, "flames", "Marrowbeck::Sprite", {199, 154}},
    {37, "flames", "Marrowbeck::Sprite", {1585.5f, 162}},
    {38, "flames", "Marrowbeck::Sprite", {1513.5f, 107}},
    {39, "imp", "Level2ImpClass", {1114.5f, 139.5f}},
    {40, "miniwraith", "Level2WraithClass", {1223, 247}},
    {41, "masterpig", "Level2PigClass", {711, -91}},
    {42, "sflat", "Marrowbeck::Sprite", {881, 189}},
    {43, "miniwraith", "Level2WraithClass", {656, 337}},
    {44, "hero", "HeroClass", {996, 186}},
};

struct SoundEntry
{
    // The map row number of the sound; kSounds covers rows 5 to 20 without a gap.
    std::uint32_t k;
    const char* name;
    const char* file;
    float volume;
    float pitch;
};

// The sixteen sound rows in map order. All are expected at (0, -816) except "note" (k 20), which
// stands at the origin. Volume and pitch are compared exactly on the rows and with EXPECT_FLOAT_EQ
// on the built sounds.
const SoundEntry kSounds[] = {
    {5, "jogging", "jogging2.wav", 0.45f, 1.0f},
    {6, "dmg_from_air", "Hero_Takes_Damage_from_air2.wav", 1.0f, 1.0f},
    {7, "dmg_from_ground", "Hero_Takes_Damage_from_ground2.wav", 1.0f, 1.0f},
    {8, "smash", "smash2.wav", 1.0f, 1.0f},
    {9, "rumble", "rumble2.wav", 1.0f, 1.02f},
    {10, "took_heavy_dmg", "Hero_Takes_Critical_Damage2.wav", 1.0f, 1.0f},
    {11, "jump", "Jump2.wav", 0.52f, 1.0f},
    {12, "wall_crumbling", "wallcrumbling2.wav", 1.0f, 1.0f},
    {13, "heal", "heal2.wav", 1.0f, 1.0f},
    {14, "imp_dies", "Imp_Death2.wav", 1.0f, 1.0f},
    {15, "overhead_sound", "HighAttack2.wav", 1.0f, 1.0f},
    {16, "slash", "slash2.wav", 0.6f, 1.0f},
    {17, "pig_dies", "MiniPig_dies1.wav", 1.0f, 1.0f},
    {18, "wraith_dies", "Wraith_Dies0.wav", 1.0f, 1.0f},
    {19, "fire", "Fire0.wav", 1.0f, 1.0f},
    {20, "note", "note1.wav", 1.0f, 1.0f},
};

// The survival kinds: animations in order, actor, body, mass and looks.
struct Sheet
{
    // The image file of one animation. After the build, the engine animation's name plus ".png"
    // must equal this.
    const char* file;
    // The sheet's grid as columns by rows. The frame count comes from durations, not from this
    // grid: the copy test compares GetFramesCount with durations.size().
    std::int32_t columns;
    std::int32_t rows;
    // One duration per frame, in seconds.
    std::vector<float> durations;
};

// Builds count copies of seconds followed by then. For example, Times(7, 0.05f, {256.0f}) gives
// eight entries, and Times(2, 0.1f, Times(8, 0.05f, {256.0f})) gives 2 + 8 + 1 = 11.
std::vector<float> Times(std::size_t count, float seconds, std::vector<float> then = {})
{
    std::vector<float> made(count, seconds);
    made.insert(made.end(), then.begin(), then.end());
    return made;
}

struct Kind
{
    const char* className;
    std::vector<Sheet> sheets;
    // Compared with the row's actorIndex and, after copying, with the copy's collision actor index
    // and the factory's actor slot of that number.
    std::int32_t actor;
    // A body: type, group, enabled groups in order, update on idle.
    bool hasBody;
    std::uint8_t type;
    std::uint8_t group;
    // Compared in order with the row's collided groups, and after sorting with the groups a built
    // copy has enabled.
    Groups enables;
    bool updateOnIdle;
    // 0: no rigid body.
    float mass;
    float opacity;
    bool flipHorizontal;
    // Null means the row must carry no colour; otherwise each of the four components is compared.
    const Levels::Rgba* colour;
};

// The only tint among the kinds, used by the spawner.
const Levels::Rgba kSpawnerTint{0.6f, 0.0f, 0.6f, 1.0f};
// The enabled groups shared by the four enemy kinds, listed in the order the rows hold them.
const Groups kEnemyGroups = {0, 1, 10};

// Built once, on the first call, and keyed by kind name, meaning a roster name after KindOf.
// Values follow Kind's field order. The sprite test requires every one of the nine kinds to be met
// at least once. The spawner pairs no body with a mass of 1, matching the built spawner, which has
// a rigid body but no collision object.
const std::map<std::string, Kind>& Kinds()
{
    static const std::map<std::string, Kind> kinds = {
        {"imp",
         {"Level2ImpClass",
          {{"IMP_HOPPING.png", 2, 1, {0.3f, 0.3f}}, {"IMP_DEATH.png", 3, 3, Times(7, 0.05f, {256.0f})}},
          19, true, 1, 3, kEnemyGroups, true, 1.0f, 1.0f, false, nullptr}},
        {"pig",
         {"Level2PigClass",
          {{"PIG_CHARGING.png", 2, 2, Times(3, 0.1f)}, {"PIG_DEATH.png", 4, 3, Times(2, 0.1f, Times(8, 0.05f, {256.0f}))}},
          49, true, 1, 5, kEnemyGroups, true, 100.0f, 1.0f, false, nullptr}},
        {"minipig",
         {"Level2MiniPigClass",
          {{"MINI_PIG_CHARGING.png", 2, 2, Times(3, 0.1f)}, {"MINI_PIG_DEATH.png", 4, 3, Times(10, 0.05f, {256.0f})}},
          25, true, 1, 4, kEnemyGroups, true, 1.0f, 1.0f, false, nullptr}},
        {"miniwraith",
         {"Level2WraithClass",
          {{"MINI_WRAITH.png", 2, 2, {0.8f, 0.2f, 0.2f}}, {"MINI_WRAITH_DEATH.png", 3, 2, Times(4, 0.15f, {256.0f})}},
          23, true, 1, 2, kEnemyGroups, true, 1.0f, 1.0f, false, nullptr}},
        {"potion",
         {"PotionClass", {{"POTION.png", 3, 2, Times(1, 1.0f, Times(4, 0.1f))}}, 27, true, 1, 6, {0}, true, 0.0f, 1.0f,
          false, nullptr}},
        {"spawner",
         {"SpawnerClass", {{"TELEPORT.png", 3, 3, Times(8, 0.1f)}}, 24, false, 0, 0, {}, false, 1.0f, 0.7f, true,
          &kSpawnerTint}},
        {"s1",
         {"Marrowbeck::Sprite", {{"S1.png", 1, 1, {1.0f}}}, 54, true, 0, 0, {0}, false, 0.0f, 0.6f, false, nullptr}},
        {"s2",
         {"Marrowbeck::Sprite", {{"S2.png", 1, 1, {1.0f}}}, 55, true, 0, 0, {0}, false, 0.0f, 0.6f, false, nullptr}},
        {"sflat",
         {"Marrowbeck::Sprite", {{"S_MINI_FLAT.png", 1, 1, {1.0f}}}, 56, true, 1, 0, {0}, true, 1.0f, 0.8f, false,
          nullptr}},
    };
    return kinds;
}

// The kind of a roster name: a template is its enemy's (or the potion's) kind.
std::string KindOf(const std::string& name)
{
    // Only these five template names map elsewhere. Any other name is its own kind: "masterpig"
    // gives "pig", "imp" stays "imp", and "flames" stays "flames", which has no entry in Kinds and
    // is therefore skipped.
    static const std::map<std::string, std::string> templates = {
        {"masterimp", "imp"},       {"masterpig", "pig"},         {"masterminipig", "minipig"},
        {"masterpotion", "potion"}, {"masterminiwraith", "miniwraith"},
    };
    const auto found = templates.find(name);
    return found == templates.end() ? name : found->second;
}

struct Joint
{
    std::uint32_t k;
    Math::Vector2D at;
};
// The six joints in the order the map table lists them: the five sflat rows and the spawner (k
// 33). Each position repeats its row's position, so the table check and the built-object check
// both compare against the same place.
const Joint kJoints[] = {{23, {281, 189}}, {24, {1497, 189}}, {25, {466, 258}},
                         {26, {1323, 258}}, {33, {1493, 367}}, {42, {881, 189}}};

// ---- The rows on their own ----

// The game's factory registers the makers of the game's classes, as in the program.
class SurvivalContent : public ::testing::Test
{
protected:
    // A new factory for each test, held by the fixture for the test's length. None of these tests
    // calls a member of it; only its construction matters to them.
    const Core::ObjectHandle<MyLevelFactory> factory{new MyLevelFactory()};
};

TEST_F(SurvivalContent, TheHudHoldsItsTwentyEightObjectsInItsOrder)
{
    // Asserting three tables first means the TableOf calls for layers 0 to 2 below cannot fall
    // through to the empty table.
    ASSERT_EQ(Levels::SurvivalTables().size(), 3u);
    const LayerTable& hud = TableOf(0);
    ASSERT_EQ(hud.rows.size(), 28u);
    EXPECT_TRUE(hud.joints.empty());
    for (const HudRow& expected : kHud)
    {
        SCOPED_TRACE("k " + std::to_string(expected.k));
        // The HUD table is indexed directly by k, so a row inserted anywhere shifts every later
        // row and fails its name check.
        const Levels::ObjectRow& row = hud.rows[expected.k - 1];
        EXPECT_EQ(NameOf(row), expected.name);
        EXPECT_EQ(Levels::ClassNameOf(row), expected.className);
        EXPECT_EQ(PositionOf(row), expected.at);
        if (expected.text)
        {
            const auto* text = std::get_if<Levels::TextRow>(&row);
            // ASSERT inside the loop ends the whole test at the first text expected but not found,
            // because the fields read next would not exist.
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, expected.text);
            EXPECT_EQ(text->font, expected.font);
        }
        else
        {
            EXPECT_NE(std::get_if<Levels::SpriteRow>(&row), nullptr);
        }
    }
    // The survival's own texts: z order 1 but the intro's 5; "score" and "incoming" scaled.
    const auto text = [&](std::uint32_t k) { return std::get<Levels::TextRow>(hud.rows[k - 1]); };
    // Rows 2 to 8 are score, the five wave texts and incoming.
    for (std::uint32_t k = 2; k <= 8; ++k)
        EXPECT_EQ(text(k).zOrder, 1.0f) << k;
    EXPECT_EQ(text(14).zOrder, 5.0f);
    EXPECT_EQ(text(2).scale, Math::Vector2D(0.7f, 0.7f));
    EXPECT_EQ(text(8).scale, Math::Vector2D(1.1f, 1.1f));
    for (const std::uint32_t k : {3u, 4u, 5u, 6u, 7u, 14u})
        EXPECT_EQ(text(k).scale, Math::Vector2D(1, 1)) << k;
    // The camera layer has no rows.
    EXPECT_TRUE(TableOf(2).rows.empty());
    EXPECT_TRUE(TableOf(2).joints.empty());
}

// Everything but the position, field by field.
bool SameButPosition(const Levels::TextRow& a, const Levels::TextRow& b)
{
    // Compares the pointed-to components, not the pointers, so two separate but equal colours
    // match. A null gives an empty vector, so null matches only null.
    const auto colour = [](const Levels::Rgba* c) {
        return c ? std::vector<float>{c->r, c->g, c->b, c->a} : std::vector<float>{};
    };
    return a.className == b.className && a.text == b.text && a.font == b.font && a.name == b.name &&
           a.visible == b.visible && a.rotation == b.rotation && a.scale == b.scale && a.opacity == b.opacity &&
           a.zOrder == b.zOrder && colour(a.colour) == colour(b.colour);
}

bool SameButPosition(const Levels::SpriteRow& a, const Levels::SpriteRow& b)
{
    const auto colour = [](const Levels::Rgba* c) {
        return c ? std::vector<float>{c->r, c->g, c->b, c->a} : std::vector<float>{};
    };
    // Only the type, the group, updateOnIdle and the count of collided groups take part; two
    // bodies enabling different groups of the same count compare equal here.
    const auto body = [](const Levels::BodyRow* r) {
        return r ? std::vector<int>{r->collisionType, r->group, r->updateOnIdle,
                                    int(r->collidedGroups.size())}
                 : std::vector<int>{};
    };
    // Durations are copied into vectors so the two sides compare by value whatever container the
    // rows use.
    bool animations = a.animations.size() == b.animations.size();
    for (std::size_t i = 0; animations && i < a.animations.size(); ++i)
        animations = a.animations[i].file == b.animations[i].file &&
                     a.animations[i].columns == b.animations[i].columns &&
                     a.animations[i].rows == b.animations[i].rows &&
                     std::vector<float>(a.animations[i].durations.begin(), a.animations[i].durations.end()) ==
                         std::vector<float>(b.animations[i].durations.begin(), b.animations[i].durations.end());
    // Physics is compared only by presence. The physics record's own fields do not take part.
    return a.className == b.className && a.name == b.name && animations && a.actorIndex == b.actorIndex &&
           body(a.body) == body(b.body) && a.opacity == b.opacity && a.startFrame == b.startFrame &&
           a.speed == b.speed && a.flipHorizontal == b.flipHorizontal && a.flipVertical == b.flipVertical &&
           a.visible == b.visible && a.rotation == b.rotation && a.scale == b.scale && a.zOrder == b.zOrder &&
           colour(a.colour) == colour(b.colour) && (a.physics == nullptr) == (b.physics == nullptr);
}

TEST_F(SurvivalContent, TwentyHudObjectsAreTheTutorialsButForThreePositions)
{
    const LayerTable& survival = TableOf(0);
    const LayerTable& tutorial = TableOf(Levels::TutorialTables(), 0);
    // Eighteen names that appear once in each level's HUD; with the two "black" bars they make the
    // twenty rows counted at the end.
    const Strings shared = {"fps",        "toggle", "to_pause", "to_return", "to_resume", "pause",  "f12",
                            "pause_bg",   "esc_static", "full_frame", "esc",  "backspace", "combo100", "combo200",
                            "combo300",   "hp_bar", "pow_bar",  "side_frame"};
    // Where the tutorial's differs.
    const std::map<std::string, Math::Vector2D> tutorialPlaces = {
        {"fps", {-398, -192}}, {"pause", {-169, 3}}, {"side_frame", {-239, 249}}};
    // Keeps the table's order, which is what pairs the two "black" bars by position in the list.
    const auto rowsNamed = [](const LayerTable& table, const std::string& name) {
        std::vector<const Levels::ObjectRow*> found;
        for (const Levels::ObjectRow& row : table.rows)
            if (NameOf(row) == name)
                found.push_back(&row);
        return found;
    };
    std::size_t compared = 0;
    for (const std::string& name : shared)
    {
        SCOPED_TRACE(name);
        const auto ours = rowsNamed(survival, name);
        const auto theirs = rowsNamed(tutorial, name);
        // Each shared name must appear exactly once on each side, so the single-element indexing
        // below is valid.
        ASSERT_EQ(ours.size(), 1u);
        ASSERT_EQ(theirs.size(), 1u);
        // The alternative of our row chooses the comparison. If the tutorial's row is of the other
        // alternative, std::get throws, which gtest reports as a failure of this test.
        if (const auto* text = std::get_if<Levels::TextRow>(ours[0]))
            EXPECT_TRUE(SameButPosition(*text, std::get<Levels::TextRow>(*theirs[0])));
        else
            EXPECT_TRUE(SameButPosition(std::get<Levels::SpriteRow>(*ours[0]), std::get<Levels::SpriteRow>(*theirs[0])));
        const auto moved = tutorialPlaces.find(name);
        // Unlisted rows must stand where ours do; listed ones must stand at the tutorial's
        // recorded place.
        EXPECT_EQ(PositionOf(*theirs[0]), moved == tutorialPlaces.end() ? PositionOf(*ours[0]) : moved->second);
        if (moved != tutorialPlaces.end())
        {
            // Also requires the listed places to really differ from ours, so an entry in
            // tutorialPlaces that no longer differs fails too.
            EXPECT_NE(PositionOf(*ours[0]), moved->second);
        }
        ++compared;
    }
    // The two bars of one name, in the same order.
    const auto ourBars = rowsNamed(survival, "black");
    const auto theirBars = rowsNamed(tutorial, "black");
    ASSERT_EQ(ourBars.size(), 2u);
    ASSERT_EQ(theirBars.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE(SameButPosition(std::get<Levels::SpriteRow>(*ourBars[i]), std::get<Levels::SpriteRow>(*theirBars[i])));
        EXPECT_EQ(PositionOf(*ourBars[i]), PositionOf(*theirBars[i]));
        ++compared;
    }
    // Counts only rows that reached a comparison; any missing one would already have stopped the
    // test at its ASSERT.
    EXPECT_EQ(compared, 20u);
    // The tutorial's own texts have no counterpart here.
    for (const char* name : {"text0", "text1", "text2", "text3", "text4", "text5", "intro0", "intro1"})
        EXPECT_TRUE(rowsNamed(survival, name).empty()) << name;
}

TEST_F(SurvivalContent, TheMapHoldsItsFortyFourObjectsInOrderWithSixJoints)
{
    const LayerTable& map = TableOf(1);
    ASSERT_EQ(map.rows.size(), 44u);
    std::vector<std::uint32_t> joints;
    // Builds the expected joint order from kJoints while checking each joint's row position.
    for (const Joint& joint : kJoints)
    {
        joints.push_back(joint.k);
        EXPECT_EQ(PositionOf(map.rows[joint.k - 1]), joint.at) << joint.k;
    }
    // The table's joint list must hold exactly these k values in this order; the built joints are
    // matched to kJoints by the same index.
    EXPECT_EQ(std::vector<std::uint32_t>(map.joints.begin(), map.joints.end()), joints);
    for (const RosterRow& expected : kRoster)
    {
        SCOPED_TRACE("k " + std::to_string(expected.k));
        const Levels::ObjectRow& row = map.rows[expected.k - 1];
        EXPECT_EQ(NameOf(row), expected.name);
        EXPECT_EQ(Levels::ClassNameOf(row), expected.className);
        EXPECT_EQ(PositionOf(row), expected.at);
    }
    // The pop-ups' texts, fonts, rotations and z orders.
    struct PopUp
    {
        std::uint32_t k;
        const char* text;
        const char* font;
        float rotation;
        float z;
    };
    // Rows 1 and 2 are unrotated at z 0; rows 3 and 4 are turned 40 degrees at z 2. The combo
    // text's newline is part of its expected text.
    const PopUp popUps[] = {{1, "IMMUNE", "IMMUNE_FONT", 0, 0},
                            {2, "+50", "HEALTH_FONT", 0, 0},
                            {3, "+15\n", "COMBO_FONT", 40, 2},
                            {4, "HIT", "HIT_FONT", 40, 2}};
    for (const PopUp& expected : popUps)
    {
        const auto& text = std::get<Levels::TextRow>(map.rows[expected.k - 1]);
        EXPECT_EQ(text.text, expected.text) << expected.k;
        EXPECT_EQ(text.font, expected.font) << expected.k;
        EXPECT_EQ(text.rotation, expected.rotation) << expected.k;
        EXPECT_EQ(text.zOrder, expected.z) << expected.k;
        EXPECT_TRUE(text.visible);
    }
    // The numbered sound files.
    for (const SoundEntry& expected : kSounds)
    {
        SCOPED_TRACE(expected.name);
        const auto& sound = std::get<Levels::SoundRow>(map.rows[expected.k - 1]);
        EXPECT_EQ(sound.className, "Marrowbeck::Sound");
        EXPECT_EQ(sound.name, expected.name);
        EXPECT_EQ(sound.file, expected.file);
        EXPECT_EQ(sound.volume, expected.volume);
        EXPECT_EQ(sound.pitch, expected.pitch);
        // Every sound row stands at (0, -816) except k 20, "note", at the origin.
        EXPECT_EQ(sound.position, expected.k == 20 ? Math::Vector2D(0, 0) : Math::Vector2D(0, -816));
    }
}

TEST_F(SurvivalContent, EverySurvivalSpriteIsItsKind)
{
    const LayerTable& map = TableOf(1);
    std::set<std::string> seen;
    // Walks every map row by k; the k is needed for the two per-row exceptions further down.
    for (std::uint32_t k = 1; k <= map.rows.size(); ++k)
    {
        const auto* sprite = std::get_if<Levels::SpriteRow>(&map.rows[k - 1]);
        if (!sprite)
            continue;
        const std::string kindName = KindOf(std::string(sprite->name));
        const auto found = Kinds().find(kindName);
        // Sprites whose kind has no entry are left to the checks below, as the existing note says.
        if (found == Kinds().end())
            continue; // flames and hero: below and in the campaign's tests
        seen.insert(kindName);
        const Kind& kind = found->second;
        SCOPED_TRACE("k " + std::to_string(k) + " " + std::string(sprite->name));
        EXPECT_EQ(sprite->className, kind.className);
        ASSERT_EQ(sprite->animations.size(), kind.sheets.size());
        for (std::size_t a = 0; a < kind.sheets.size(); ++a)
        {
            EXPECT_EQ(sprite->animations[a].file, kind.sheets[a].file);
            EXPECT_EQ(sprite->animations[a].columns, kind.sheets[a].columns);
            EXPECT_EQ(sprite->animations[a].rows, kind.sheets[a].rows);
            EXPECT_EQ(std::vector<float>(sprite->animations[a].durations.begin(), sprite->animations[a].durations.end()),
                      kind.sheets[a].durations);
        }
        EXPECT_EQ(sprite->actorIndex, kind.actor);
        // Presence of the body is asserted, not just expected, because the fields read next would
        // otherwise be null.
        ASSERT_EQ(sprite->body != nullptr, kind.hasBody);
        if (kind.hasBody)
        {
            EXPECT_EQ(sprite->body->collisionType, kind.type);
            EXPECT_EQ(sprite->body->group, kind.group);
            EXPECT_EQ(Groups(sprite->body->collidedGroups.begin(), sprite->body->collidedGroups.end()), kind.enables);
            EXPECT_EQ(sprite->body->updateOnIdle != 0, kind.updateOnIdle);
        }
        // A rigid body is expected exactly where the kind's mass is nonzero.
        ASSERT_EQ(sprite->physics != nullptr, kind.mass != 0.0f);
        if (sprite->physics)
        {
            EXPECT_EQ(sprite->physics->mass, kind.mass);
            EXPECT_EQ(sprite->physics->velocity, Math::Vector2D(0, 0));
            EXPECT_EQ(sprite->physics->gravity, nullptr);
        }
        // One platform is opaque; the imp in play starts on its second frame.
        EXPECT_EQ(sprite->opacity, k == 24 ? 1.0f : kind.opacity);
        EXPECT_EQ(sprite->startFrame, k == 39 ? 1 : 0);
        EXPECT_EQ(sprite->flipHorizontal, kind.flipHorizontal);
        EXPECT_FALSE(sprite->flipVertical);
        EXPECT_EQ(sprite->scale, Math::Vector2D(1, 1));
        EXPECT_EQ(sprite->zOrder, 0.0f);
        EXPECT_EQ(sprite->rotation, 0.0f);
        ASSERT_EQ(sprite->colour != nullptr, kind.colour != nullptr);
        if (kind.colour)
        {
            EXPECT_EQ(sprite->colour->r, kind.colour->r);
            EXPECT_EQ(sprite->colour->g, kind.colour->g);
            EXPECT_EQ(sprite->colour->b, kind.colour->b);
            EXPECT_EQ(sprite->colour->a, kind.colour->a);
        }
    }
    // Every kind in Kinds must have been matched by some row, so a kind left in the table with no
    // row fails here.
    EXPECT_EQ(seen.size(), Kinds().size());
    // The flames: level 12's physical kind, cyan, frame 0, the last one fainter.
    for (std::uint32_t k = 35; k <= 38; ++k)
    {
        const auto& flames = std::get<Levels::SpriteRow>(map.rows[k - 1]);
        ASSERT_EQ(flames.animations.size(), 1u);
        EXPECT_EQ(flames.animations[0].file, "FLAMES.png");
        EXPECT_EQ(flames.animations[0].columns, 4);
        EXPECT_EQ(flames.animations[0].rows, 3);
        EXPECT_EQ(std::vector<float>(flames.animations[0].durations.begin(), flames.animations[0].durations.end()),
                  Times(10, 0.12f));
        EXPECT_EQ(flames.actorIndex, 53);
        EXPECT_EQ(flames.body, nullptr);
        ASSERT_NE(flames.colour, nullptr);
        EXPECT_EQ((std::vector<float>{flames.colour->r, flames.colour->g, flames.colour->b, flames.colour->a}),
                  (std::vector<float>{0.4f, 1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(flames.scale, Math::Vector2D(1, 1));
        EXPECT_EQ(flames.zOrder, 0.0f);
        EXPECT_EQ(flames.startFrame, 0);
        ASSERT_NE(flames.physics, nullptr);
        EXPECT_EQ(flames.physics->mass, 1.0f);
        EXPECT_EQ(flames.opacity, k == 38 ? 0.8f : 1.0f) << k;
    }
    // The hero's body enables the level's enemy and potion groups.
    const auto& hero = std::get<Levels::SpriteRow>(map.rows[43]);
    ASSERT_NE(hero.body, nullptr);
    EXPECT_EQ(Groups(hero.body->collidedGroups.begin(), hero.body->collidedGroups.end()),
              (Groups{0, 50, 2, 3, 4, 5, 6}));
}

TEST_F(SurvivalContent, EveryObjectStandsInsideItsLayersGrid)
{
    // Indexed by kSurvival, so this level row and the survival tables must describe the same
    // level.
    const Levels::LevelRow& level = Levels::GetLevelRows()[kSurvival];
    EXPECT_EQ(level.name, "Survival_Level_2");
    EXPECT_EQ(level.heroK, 44u);
    const Levels::GridRow& grid = level.layers[1].grid;
    // The bounds are inclusive on both ends. Since the sound rows sit at y -816, the grid's origin
    // must reach at least that low.
    for (std::uint32_t k = 1; k <= TableOf(1).rows.size(); ++k)
    {
        const Math::Vector2D at = PositionOf(TableOf(1).rows[k - 1]);
        EXPECT_GE(at.x, grid.origin.x) << k;
        EXPECT_GE(at.y, grid.origin.y) << k;
        EXPECT_LE(at.x, grid.origin.x + float(grid.width)) << k;
        EXPECT_LE(at.y, grid.origin.y + float(grid.height)) << k;
    }
}

// The dumps were reviewed once, line by line, against the survival level's tables.
TEST_F(SurvivalContent, EveryLayerMatchesItsReviewedGoldenAndAClientsDumpHasNoBody)
{
    for (const LayerTable& table : Levels::SurvivalTables())
    {
        SCOPED_TRACE("layer " + std::to_string(table.layer));
        // The dump has one line per row plus a final line for the golden file it reads.
        const Strings dump = Levels::Testing::DumpLayer(table);
        // The empty string is the match. Any other text returned is printed as the failure
        // message.
        EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, GoldenPath(table.layer)), "");
        // The builder reads its file after its last row.
        ASSERT_EQ(dump.size(), table.rows.size() + 1);
        EXPECT_NE(dump.back().find("level2_layer" + std::to_string(table.layer) + ".txt"), std::string::npos)
            << dump.back();
        // The client dump must keep the same line count, and no line may contain a call that makes
        // a body, a rigid body, a velocity or a joint.
        const Strings client = Levels::Testing::DumpLayer(table, NetworkSide::Client);
        ASSERT_EQ(client.size(), dump.size());
        for (const std::string& line : client)
            for (const char* guarded : {"MakeBody", "CreateRigidBody", "SetVelocity", "MakeFixedJoint", "AttachJoint"})
                EXPECT_EQ(line.find(guarded), std::string::npos) << line;
    }
}

TEST_F(SurvivalContent, EverySpriteRowMatchesItsActorAndEveryPathIsListed)
{
    // These three checks cover all three survival layers together.
    EXPECT_TRUE(Levels::Testing::EverySpriteRowMatchesItsActor(Levels::SurvivalTables()));
    for (const std::string& path : Levels::Testing::PathsTheRowsRead(Levels::SurvivalTables()))
        EXPECT_TRUE(Resgen::IsListed(path)) << path;
    // An empty result means a maker is found for every class the rows name.
    EXPECT_TRUE(Levels::FindMissingMakers(Levels::SurvivalTables()).empty());
}

// ---- Built through the factory ----

class SurvivalTest : public Levels::Testing::ScreenTest
{
protected:
    // Layer m of the level running now, built by BuildLevel.
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    Marrowbeck::GameObject* Slot(std::uint32_t layer, std::uint32_t k) const
    {
        // The object the factory built for row k of that layer, keyed by level, layer and k as the
        // tables number them.
        return levelFactory->GetObjectSlots().Get(kSurvival, layer, k);
    }
    std::vector<Marrowbeck::GameObject*> Filed(const char* name) const
    {
        // Looks only in the map layer (1); the HUD objects are fetched through LayerAt(0)
        // directly.
        return LayerAt(1)->GetObjectsFiledUnder(Core::String(name));
    }
};

TEST_F(SurvivalTest, IsBuiltAsItsRowsWithItsJointsTheCameraOnTheHeroAndTheHudBoundByName)
{
    BuildLevel(kSurvival);
    // Both layers are checked with true, the flag the client test passes as false.
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(0), true));
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(1), true));

    // The joints in order pin the objects of their slots to the world where they stand.
    Physics2D::PhysicsEngine* physics = running->GetPhysicsEnginePtr();
    // The engine's joints are matched to kJoints by index, so the build must create them in table
    // order.
    const Physics2D::PhysicsEngine::JointList& joints = physics->GetJoints();
    ASSERT_EQ(joints.size(), std::size(kJoints));
    for (std::size_t j = 0; j < joints.size(); ++j)
    {
        SCOPED_TRACE("joint " + std::to_string(j + 1));
        // A failed cast gives null, and the ASSERT ends the test before the joint is read.
        const auto* fixed = dynamic_cast<const Physics2D::JointFixed*>(joints[j].Get());
        ASSERT_NE(fixed, nullptr);
        EXPECT_FLOAT_EQ(fixed->GetCorrectionFactor(), 0.3f);
        Marrowbeck::GameObject* object = Slot(1, kJoints[j].k);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->GetPhysicsIdValue(), 0u);
        // The first body is the rigid body registered under the object's physics id and the second
        // is the engine's static body; together they pin the object to the world.
        EXPECT_EQ(fixed->GetBody1Ptr(), physics->GetRigidBodyHandle(std::int32_t(object->GetPhysicsIdValue())).Get());
        EXPECT_EQ(fixed->GetBody2Ptr(), physics->GetStaticBodyPtr());
        // Building and jointing leave the object exactly where its row puts it.
        EXPECT_EQ(object->GetPositionValue(), kJoints[j].at);
    }
    // The spawner has a rigid body but no collision body.
    EXPECT_EQ(Slot(1, 33)->GetCollisionObjectPtr(), nullptr);

    // One step before counting: until then the layers have not taken the objects in.
    Step();
    // Taken in, in creation order, each row its own object.
    const std::uint32_t counts[] = {28, 44};
    for (std::uint32_t layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE("layer " + std::to_string(layer));
        EXPECT_EQ(LayerAt(layer)->GetGameObjectsCountValue(), counts[layer]);
        // IDs must rise strictly with k, which shows that the objects were created in row order.
        std::uint32_t previousId = 0;
        for (std::uint32_t k = 1; k <= counts[layer]; ++k)
        {
            Marrowbeck::GameObject* object = Slot(layer, k);
            ASSERT_NE(object, nullptr) << k;
            EXPECT_EQ(LayerAt(layer)->FindGameObjectById(object->GetIDValue()), object) << k;
            EXPECT_GT(object->GetIDValue(), previousId) << k;
            previousId = object->GetIDValue();
        }
    }
    EXPECT_EQ(LayerAt(0)->GetObjectsFiledUnder("black").size(), 2u);
    // These counts follow from the repeated names: sflat at rows 23 to 26 and 42, flames at rows
    // 35 to 38, and miniwraith at rows 40 and 43.
    EXPECT_EQ(Filed("sflat").size(), 5u);
    EXPECT_EQ(Filed("flames").size(), 4u);
    EXPECT_EQ(Filed("miniwraith").size(), 2u);
    // The camera layer holds the survival camera alone, mounted on the hero.
    ASSERT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    // The camera comes from the factory's slot for this level and must also be the one object in
    // layer 2 under that name.
    Marrowbeck::Camera* camera = levelFactory->GetCameraSlot(kSurvival);
    EXPECT_EQ(LayerAt(2)->FindGameObjectByName("survival_camera"), camera);
    Marrowbeck::GameObject* hero = LayerAt(1)->FindGameObjectByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero, Slot(1, 44));
    // The camera is mounted on the hero, the same object as row 44's slot.
    EXPECT_EQ(camera->GetMountSupportPtr(), hero);

    // A second step before the visibility checks, so the state the first update sets is what gets
    // read.
    Step();
    // The spawner shows the first wave's text alone; "intro" shows; the pause menu is hidden.
    const std::map<std::string, bool> visible = {
        {"wave1", true},     {"wave2", false},      {"wave3", false},      {"wave4", false},
        {"wave5", false},    {"incoming", false},   {"intro", true},       {"score", true},
        {"to_pause", true},  {"esc_static", true},  {"esc", false},        {"pause", false},
        {"to_resume", false}, {"to_return", false}, {"backspace", false},  {"pause_bg", false},
        {"fps", false},      {"toggle", true},      {"f12", true},         {"hp_bar", true},
    };
    // Every listed HUD object must exist, so a renamed row fails by name here.
    for (const auto& [name, shown] : visible)
    {
        Marrowbeck::GameObject* object = LayerAt(0)->FindGameObjectByName(Core::String(name.c_str()));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetVisibleValue(), shown) << name;
    }
    auto* score = dynamic_cast<Marrowbeck::Text*>(LayerAt(0)->FindGameObjectByName("score"));
    ASSERT_NE(score, nullptr);
    // The score text follows the game's score; for example, a score of 0 reads "Score: 0".
    EXPECT_EQ(score->GetTextValue().ToStd(), "Score: " + std::to_string(running->score));
}

TEST_F(SurvivalTest, TheSixteenSoundsWaitUnplayedWithTheirFilesVolumesAndPitches)
{
    BuildLevel(kSurvival);
    Step();
    // The expected file path is this directory plus "\Resources\Sounds\" and the table's file
    // name, joined with backslashes.
    const std::string root = Marrowbeck::Game::GetProgramDirectory().ToStd();
    for (const SoundEntry& expected : kSounds)
    {
        SCOPED_TRACE(expected.name);
        auto* sound = dynamic_cast<Marrowbeck::Sound*>(Slot(1, expected.k));
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetNameValue().ToStd(), expected.name);
        // A null data pointer means the sound object exists but its file did not load.
        EXPECT_NE(sound->GetSoundDataPtr(), nullptr) << "the file did not load";
        EXPECT_EQ(sound->GetFileNameValue().ToStd(), root + "\\Resources\\Sounds\\" + expected.file);
        EXPECT_FLOAT_EQ(sound->GetVolumeValue(), expected.volume);
        EXPECT_FLOAT_EQ(sound->GetPitchValue(), expected.pitch);
        // Each sound must also be the object found under its name, so no other map object may
        // share a sound's name ahead of it.
        EXPECT_EQ(LayerAt(1)->FindGameObjectByName(Core::String(expected.name)), sound);
    }
}

TEST_F(SurvivalTest, AClientBuildsEveryObjectWithoutBodiesRigidBodiesOrJoints)
{
    // The mode must be set before BuildLevel for the build to run as a client.
    SetNetworkMode(NetworkMode::Client);
    BuildLevel(kSurvival);
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(layer), false));
    EXPECT_TRUE(running->GetPhysicsEnginePtr()->GetJoints().empty());
    for (std::uint32_t layer = 0; layer < 2; ++layer)
        for (std::uint32_t k = 1; k <= TableOf(layer).rows.size(); ++k)
        {
            Marrowbeck::GameObject* object = Slot(layer, k);
            // Every slot must still be filled, so a client leaves out no object, only its bodies.
            ASSERT_NE(object, nullptr) << layer << " " << k;
            EXPECT_EQ(object->GetCollisionIdValue(), 0u) << layer << " " << k;
            EXPECT_EQ(object->GetPhysicsIdValue(), 0u) << layer << " " << k;
        }
}

// ---- The templates, copied through the game's lookups ----

struct Copying
{
    // The label SCOPED_TRACE shows for this copy.
    const char* what;
    // The name of the template in the map layer.
    const char* master;
    // The key into Kinds whose values the copy must carry.
    const char* kind;
    // The name the copy is filed under, which is not always its kind's: the second band's imp is
    // filed under "wraith".
    const char* copyName;
    // Makes the copy through the game's own operation; gives where it must stand.
    std::function<Math::Vector2D(MyGame&)> make;
};

// The object of `T` filed under `name` in the layer (the first).
template <class T> T* First(Marrowbeck::Layer* layer, const char* name)
{
    for (Marrowbeck::GameObject* object : layer->GetObjectsFiledUnder(Core::String(name)))
        if (auto* found = dynamic_cast<T*>(object))
            return found;
    return nullptr;
}

// Reached through the game instance, because the lambdas in kCopies receive only MyGame and cannot
// use the fixture's LayerAt.
Marrowbeck::Layer* MapLayer()
{
    return Marrowbeck::Game::GetInstance()->GetCurrentLevelPtr()->GetLayerAt(1);
}

// The spawner's band spawn due this frame at the given score; the drawn side picks the place.
Math::Vector2D SpawnInBand(MyGame& game, std::int32_t score, Math::Vector2D first, Math::Vector2D second,
                           std::int32_t period)
{
    // Setting the score chooses which band SpawnByScore uses.
    game.score = score;
    SpawnerClass* spawner = First<SpawnerClass>(MapLayer(), "spawner");
    if (!spawner)
        return {};
    // The counter is left one short of the band's period, so the call that follows is the one on
    // which the spawn falls.
    spawner->spawnCounter = period - 1;
    spawner->SpawnByScore();
    // A side of 2 picks the second place, and any other side picks the first. For example, at
    // score 700 with period 300 the copy must stand at (905, 152) or (1205, 152). Without a
    // spawner the zero vector comes back, and the position check then fails.
    return spawner->spawnSide == 2 ? second : first;
}

// The entries run in this order against one level, so each copy's make sees the copies made before
// it. The five bands come with the scores and periods the later template-removal test reuses.
const Copying kCopies[] = {
    {"a dying imp's mini-pig", "masterminipig", "minipig", "minipig",
     [](MyGame&) {
         // The first object filed under "imp" that is a Level2ImpClass makes the mini-pig, which
         // must stand at (1375, 145).
         First<Level2ImpClass>(MapLayer(), "imp")->SpawnMiniPig();
         return Math::Vector2D(1375, 145);
     }},
    {"the first band's mini-pig", "masterminipig", "minipig", "minipig",
     [](MyGame& game) { return SpawnInBand(game, 100, {1305, 152}, {405, 152}, 400); }},
    {"a dying mini-pig's pig", "masterpig", "pig", "pig",
     [](MyGame&) {
         First<Level2MiniPigClass>(MapLayer(), "minipig")->SpawnPig();
         return Math::Vector2D(422, 162);
     }},
    {"a dying wraith's imp", "masterimp", "imp", "imp",
     [](MyGame&) {
         First<Level2WraithClass>(MapLayer(), "miniwraith")->SpawnImp();
         return Math::Vector2D(1375, 139);
     }},
    {"the second band's imp, named wraith", "masterimp", "imp", "wraith",
     [](MyGame& game) { return SpawnInBand(game, 700, {905, 152}, {1205, 152}, 300); }},
    {"the third band's wraith", "masterminiwraith", "miniwraith", "wraith",
     [](MyGame& game) { return SpawnInBand(game, 1200, {505, 247}, {1305, 247}, 200); }},
    {"the fourth band's wraith", "masterminiwraith", "miniwraith", "wraith",
     [](MyGame& game) { return SpawnInBand(game, 1700, {900, 247}, {384, 247}, 150); }},
    {"the top band's wraith", "masterminiwraith", "miniwraith", "wraith",
     [](MyGame& game) { return SpawnInBand(game, 2500, {412, 162}, {412, 162}, 100); }},
    {"the timed wraith", "masterminiwraith", "miniwraith", "wraith",
     [](MyGame&) {
         SpawnerClass* spawner = First<SpawnerClass>(MapLayer(), "spawner");
         // One step short of kWraithPeriod, so SpawnWraith makes its wraith on this call.
         spawner->wraithCounter = SpawnerClass::kWraithPeriod - 1;
         spawner->SpawnWraith();
         // A side of 1 means (1400, 330); any other side means (582, 261).
         return spawner->wraithSide == 1 ? Math::Vector2D(1400, 330) : Math::Vector2D(582, 261);
     }},
    {"a dying pig's potion", "masterpotion", "potion", "potion",
     [](MyGame&) {
         // A seed whose first draw from 1 to 3 leaves a potion.
         unsigned seed = 1;
         // Tries seeds from 1 upward until the first draw in 1 to 3 is not 3, the outcome this
         // entry needs for a potion to appear.
         for (;; ++seed)
         {
             Marrowbeck::RandomSeed(seed);
             if (Marrowbeck::RandomInRange(1, 3) != 3)
                 break;
         }
         // Reseeds with the seed found, so the pig's own draw starts from the same generator state
         // the search just tested.
         Marrowbeck::RandomSeed(seed);
         Level2PigClass* pig = First<Level2PigClass>(MapLayer(), "pig");
         pig->DropPotion();
         // The place follows the pig's recorded roll: 1 and 2 have their own places, and any other
         // roll gives (873, 254), the position of the potion row itself.
         return pig->potionRoll == 1   ? Math::Vector2D(442, 326)
                : pig->potionRoll == 2 ? Math::Vector2D(1323, 324)
                                       : Math::Vector2D(873, 254);
     }},
};

TEST_F(SurvivalTest, EachTemplatesCopyCarriesItsKindUnderItsNameAtItsPlace)
{
    BuildLevel(kSurvival);
    // The build seeded the generator from the clock; a repeatable run seeds it again.
    Marrowbeck::RandomSeed(2);
    // Taken in and started: the potion template has its class's rigid body from now on.
    Step();
    for (const Copying& copying : kCopies)
    {
        SCOPED_TRACE(copying.what);
        // The template is looked up by name as a Sprite, so any object under the master name that
        // is not a Sprite is passed over.
        Marrowbeck::Sprite* master = First<Marrowbeck::Sprite>(LayerAt(1), copying.master);
        ASSERT_NE(master, nullptr);
        // A snapshot taken before the copy. Objects already under the name, including earlier
        // copies of the same name, must not be counted as new.
        const std::vector<Marrowbeck::GameObject*> before = Filed(copying.copyName);
        const Math::Vector2D place = copying.make(*running);
        // Filed under its name at once.
        std::vector<Marrowbeck::GameObject*> added;
        for (Marrowbeck::GameObject* object : Filed(copying.copyName))
            if (std::find(before.begin(), before.end(), object) == before.end())
                added.push_back(object);
        // Exactly one new object under the name; zero or two fails.
        ASSERT_EQ(added.size(), 1u);
        auto* copy = dynamic_cast<Marrowbeck::Sprite*>(added[0]);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, master);
        EXPECT_EQ(copy->GetNameValue().ToStd(), copying.copyName);
        EXPECT_EQ(copy->GetPositionValue(), place);
        const Kind& kind = Kinds().at(copying.kind);
        EXPECT_STREQ(copy->GetClassName(), kind.className);
        // The kind's animations, the first one shown.
        ASSERT_EQ(copy->GetAnimationsCountValue(), std::int32_t(kind.sheets.size()));
        ASSERT_TRUE(copy->GetEngineSprite());
        for (std::size_t a = 0; a < kind.sheets.size(); ++a)
        {
            const Engine::SpriteAnimationHandle animation = copy->GetEngineSprite()->GetAnimation(std::uint32_t(a));
            ASSERT_TRUE(animation);
            // An animation is named after its file without the extension, and must have one frame
            // per duration in the kind's sheet.
            EXPECT_EQ(animation->GetName().ToStd() + ".png", kind.sheets[a].file);
            EXPECT_EQ(animation->GetFramesCount(), kind.sheets[a].durations.size());
        }
        EXPECT_EQ(copy->GetCurrentAnimationIndexValue(), 0);
        // The actor, body and groups of the kind, in the template's collision layer.
        EXPECT_EQ(copy->GetCollisionActorIndexValue(), kind.actor);
        const Collision2D::DynamicObject* body = copy->GetCollisionObjectPtr();
        ASSERT_NE(body, nullptr);
        EXPECT_NE(body, master->GetCollisionObjectPtr());
        // The body's actor must be the factory's actor slot numbered by the kind's actor index.
        EXPECT_EQ(body->GetCollisionActor(), levelFactory->GetActorSlot(std::uint32_t(kind.actor)));
        EXPECT_EQ(body->GetCollisionTypeValue(), kind.type);
        EXPECT_EQ(body->GetZCollisionValue(), kind.group);
        EXPECT_EQ(body->GetUpdateOnIdleValue(), kind.updateOnIdle);
        // The template's groups; a copy the collision layer puts in a new slot also meets its
        // own group (the layer's rule for copies).
        Groups enabled;
        // Scans all 256 group values and leaves out the kind's own group, which a copy may also
        // meet as the note above explains.
        for (std::uint32_t group = 0; group < 256; ++group)
            if (body->GetCanCollidValue(std::uint8_t(group)) && group != kind.group)
                enabled.push_back(std::uint8_t(group));
        // The template must not meet its own group, so leaving that group out of the scan is what
        // makes the copy comparable with the template.
        EXPECT_FALSE(master->GetCollisionObjectPtr()->GetCanCollidValue(kind.group));
        Groups wanted = kind.enables;
        // The kind lists its groups in row order, while the scan yields them ascending, so the
        // expected list is sorted first.
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(enabled, wanted);
        // The two collision ids must agree in their top eight bits, the part this test takes to
        // name the collision layer.
        EXPECT_EQ(copy->GetCollisionIdValue() >> 24, master->GetCollisionIdValue() >> 24);
        // The template's mass: the kind's for the enemies, the class's for the potion.
        Physics2D::MassProperties masterMass;
        ASSERT_TRUE(master->GetMassPropertiesValue(masterMass));
        Physics2D::MassProperties copyMass;
        ASSERT_TRUE(copy->GetMassPropertiesValue(copyMass));
        // The copy has its own rigid body, so the physics ids must differ while the masses match.
        EXPECT_NE(copy->GetPhysicsIdValue(), master->GetPhysicsIdValue());
        EXPECT_EQ(copyMass.GetMassValue(), masterMass.GetMassValue());
        // The potion's kind mass is 0, so only the template comparison above applies to it.
        if (kind.mass != 0.0f)
        {
            EXPECT_EQ(copyMass.GetMassValue(), kind.mass);
        }
        // Joins the layer's updates at its next update, where it started.
        Step();
        EXPECT_EQ(LayerAt(1)->FindGameObjectById(copy->GetIDValue()), copy);
    }
}

TEST_F(SurvivalTest, ATemplateOfAnotherNameOrClassYieldsNothing)
{
    BuildLevel(kSurvival);
    Step();
    // The lookups take the name and the class together.
    EXPECT_NE(FindLevel2Imp("masterimp"), nullptr);
    EXPECT_NE(FindLevel2Pig("masterpig"), nullptr);
    EXPECT_NE(FindLevel2MiniPig("masterminipig"), nullptr);
    EXPECT_NE(FindLevel2Wraith("masterminiwraith"), nullptr);
    EXPECT_NE(FindPotion("masterpotion"), nullptr);
    EXPECT_EQ(FindLevel2Imp("masterpig"), nullptr);
    EXPECT_EQ(FindLevel2Pig("masterminipig"), nullptr);
    EXPECT_EQ(FindLevel2MiniPig("masterimp"), nullptr);
    EXPECT_EQ(FindLevel2Wraith("masterpotion"), nullptr);
    EXPECT_EQ(FindPotion("masterminiwraith"), nullptr);
    EXPECT_EQ(FindLevel2Imp("masterminiimp"), nullptr);
    EXPECT_EQ(FindLevel2Wraith("masterwraith"), nullptr);

    // With the templates gone, no death and no band brings anything.
    for (const char* master : {"masterimp", "masterpig", "masterminipig", "masterminiwraith", "masterpotion"})
        LayerAt(1)->Remove(First<Marrowbeck::GameObject>(LayerAt(1), master));
    // The removal takes effect on this step; the assertion then confirms the imp template is gone.
    Step();
    ASSERT_EQ(FindLevel2Imp("masterimp"), nullptr);
    // The object count after the removal is the baseline that every spawn path below must leave
    // unchanged.
    const std::uint32_t count = LayerAt(1)->GetGameObjectsCountValue();
    First<Level2ImpClass>(LayerAt(1), "imp")->SpawnMiniPig();
    First<Level2MiniPigClass>(LayerAt(1), "minipig")->SpawnPig();
    First<Level2WraithClass>(LayerAt(1), "miniwraith")->SpawnImp();
    // Seeds 0 to 7 give eight separate potion draws; none of them may add an object.
    for (int i = 0; i < 8; ++i)
    {
        Marrowbeck::RandomSeed(unsigned(i));
        First<Level2PigClass>(LayerAt(1), "pig")->DropPotion();
    }
    const std::pair<std::int32_t, std::int32_t> bands[] = {{100, 400}, {700, 300}, {1200, 200}, {1700, 150}, {2500, 100}};
    for (const auto& [score, period] : bands)
        SpawnInBand(*running, score, {}, {}, period);
    SpawnerClass* spawner = First<SpawnerClass>(LayerAt(1), "spawner");
    spawner->wraithCounter = SpawnerClass::kWraithPeriod - 1;
    spawner->SpawnWraith();
    Step();
    // Every death, band and timed spawn ran, and the step that follows must leave the count as it
    // was.
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), count);
}

} // namespace

// Letter by letter along a pop-up's baseline: the columns across its rotated ink, read from the frame
// (bottom row first, 800 x 600 RGB), where a pixel of the pop-up's light strokes lies. Answers the
// runs of inked columns, each run a letter; the gaps between letters are columns without stroke.
// A stroke pixel stands lighter than the same pixel in `without` (the frame without the pop-up) by
// at least a third of the way to the fill: a thin stroke that the frame's resampling spreads over
// two pixels and mixes with its dark outline still counts, the outline and the gaps do not.
std::vector<int> LetterWidthsAlongBaseline(const std::vector<std::uint8_t>& rgb, const std::vector<std::uint8_t>& without,
                                           const std::array<int, 3>& fill, float degrees)
{
    // The fill's brightness as the sum of its three channels; for white this is 765.
    const int fillLight = fill[0] + fill[1] + fill[2];
    const auto isFill = [&](int x, int y) {
        // Pixels off the 800 x 600 frame count as no stroke, so the walks below may run past the
        // edges.
        if (x < 0 || y < 0 || x >= 800 || y >= 600)
            return false;
        // Both buffers are read as 800 x 600 RGB, three bytes per pixel, row by row.
        const std::size_t at = (static_cast<std::size_t>(y) * 800 + x) * 3;
        const std::uint8_t* p = rgb.data() + at;
        const std::uint8_t* q = without.data() + at;
        const int under = q[0] + q[1] + q[2];
        // The pixel must rise at least a third of the way from the frame without the pop-up to the
        // fill. Over a background summing to 30 with a white fill, it needs a rise of at least
        // 245, a sum of 275. A background as bright as the fill never counts.
        return 3 * (p[0] + p[1] + p[2] - under) >= fillLight - under && fillLight > under;
    };
    // The centre of all stroke pixels, around which both readings are taken.
    double cx = 0, cy = 0;
    int count = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (isFill(x, y))
                cx += x, cy += y, ++count;
    // With no stroke pixel at all, there are no runs; the test then sees zero letters.
    if (count == 0)
        return {};
    cx /= count, cy /= count;
    // Steps along the baseline from -200 to 200 pixels past the centre. Each step looks 60 pixels
    // to either side, across the line, and the step is inked if any pixel there is stroke. That
    // gives 401 samples.
    const auto columns = [&](double radians) {
        const double ux = std::cos(radians), uy = std::sin(radians);
        std::vector<bool> inked;
        for (int t = -200; t <= 200; ++t)
        {
            bool any = false;
            for (int s = -60; s <= 60 && !any; ++s)
                any = isFill(static_cast<int>(std::lround(cx + t * ux - s * uy)), static_cast<int>(std::lround(cy + t * uy + s * ux)));
            inked.push_back(any);
        }
        return inked;
    };
    // The baseline turns one way or the other with the rotation: the text is the wider reading.
    const double radians = degrees * 3.14159265358979 / 180.0;
    std::vector<bool> inked = columns(radians);
    const std::vector<bool> other = columns(-radians);
    // The reading with more inked samples is taken as the text's direction; a tie keeps the
    // positive angle.
    if (std::count(other.begin(), other.end(), true) > std::count(inked.begin(), inked.end(), true))
        inked = other;
    std::vector<int> widths;
    // Counts runs of consecutive inked samples. For example, the samples inked, inked, blank,
    // inked give the widths 2 and 1.
    for (std::size_t t = 0; t < inked.size(); ++t)
        if (inked[t])
            t > 0 && inked[t - 1] ? ++widths.back() : (widths.push_back(1), 0);
    return widths;
}

// Each pop-up, cloned over the level with everything else hidden, shows each of its letters
// once: as many runs of fill-coloured columns along its baseline as it has letters, none of
// them a letter's double. The same pop-up saying its text with one letter doubled shows one run
// more, so the reading tells a doubled letter at the size the pop-up is drawn.
TEST_F(SurvivalTest, EachPopUpDrawsEachOfItsLettersOnce)
{
    BuildLevel(kSurvival);
    // Three steps before reading, so the level is running when the pop-ups are found.
    Step(3);
    struct PopUp
    {
        const char* name;
        // Finds the pop-up by its row name through the game's own lookup for its class.
        PopUpText* (*find)();
        // The stroke colour, which isFill measures the rise towards.
        std::array<int, 3> fill;
        // The number of runs expected; the combo's trailing newline adds none to "+15".
        std::size_t letters;
        const char* doubled; // the text with one letter drawn twice
    };
    const PopUp popUps[] = {
        {"hit", [] { return static_cast<PopUpText*>(FindHitText("hit")); }, {255, 255, 255}, 3, "HIIT"},
        {"combo", [] { return static_cast<PopUpText*>(FindComboText("combo")); }, {255, 220, 70}, 3, "+115"},
        {"health", [] { return static_cast<PopUpText*>(FindHealthText("health")); }, {110, 255, 120}, 3, "+550"},
        {"immune", [] { return static_cast<PopUpText*>(FindImmuneText("immune")); }, {160, 210, 255}, 6, "IMMUUNE"},
    };
    // The hero's position gives the place where each pop-up is shown.
    Marrowbeck::GameObject* hero = Filed("hero").empty() ? nullptr : Filed("hero").front();
    ASSERT_NE(hero, nullptr);
    for (const PopUp& popUp : popUps)
    {
        SCOPED_TRACE(popUp.name);
        // Hides every object in the HUD and map layers, so the pop-up is the only thing that
        // changes between the two frames.
        for (std::uint32_t m = 0; m < 2; ++m)
        {
            Marrowbeck::GameObjectList objects;
            LayerAt(m)->CollectGameObjects(objects);
            for (Marrowbeck::GameObject* object : objects)
                object->SetVisibleValue(false);
        }
        // The pop-up to measure is the one ShowPopUp returns, not the template the finder gave.
        PopUpText* shown = ShowPopUp(popUp.find(), hero->GetPositionXValue(), hero->GetPositionYValue());
        ASSERT_NE(shown, nullptr);
        const Core::String text = shown->GetTextValue();
        // Renders a frame without the pop-up and one with it, and saves the second as a picture.
        // Only frames of equal size are measured; otherwise the size EXPECT fails and no runs come
        // back.
        const auto read = [&](const std::string& picture) {
            shown->SetVisibleValue(false);
            Step();
            std::vector<std::uint8_t> without;
            running->GetRenderer()->ReadPixels(without);
            shown->SetVisibleValue(true);
            Step();
            const std::vector<std::uint8_t> frame =
                Levels::Testing::SavePicture(*running, std::string(EMBERHOLD_PICTURE_FOLDER) + "/" + picture + ".png");
            EXPECT_EQ(frame.size(), without.size());
            return frame.size() == without.size()
                       ? LetterWidthsAlongBaseline(frame, without, popUp.fill, shown->GetRotationAngleValue())
                       : std::vector<int>();
        };
        const auto widthsText = [](const std::vector<int>& widths) {
            std::string seen;
            for (const int width : widths)
                seen += std::to_string(width) + " ";
            return seen;
        };
        const std::vector<int> widths = read(std::string("popup_") + popUp.name);
        // The text and the widths go into the failure message, so the reading that failed can be
        // seen.
        EXPECT_EQ(widths.size(), popUp.letters) << text.ToStd() << ": letter widths " << widthsText(widths);
        // Setting the doubled text on the same object keeps its font, size and rotation, so only
        // the letter count changes.
        shown->SetTextValue(popUp.doubled);
        const std::vector<int> doubled = read(std::string("popup_") + popUp.name + "_doubled");
        // One letter more must read as one run more, which shows the reading can tell a doubled
        // letter at this size.
        EXPECT_EQ(doubled.size(), popUp.letters + 1) << popUp.doubled << ": letter widths " << widthsText(doubled);
        // Hidden again, so the next pop-up's frames do not contain this one.
        shown->SetVisibleValue(false);
    }
}

// The pause panel of every play level as drawn: the return-to-menu key cap, which its rows stand
// under the title "- Game Paused -", keeps its top below the title's lowest ink with clear rows
// between, wherever the two share columns. Each is found as the pixels that change when it alone
// is moved away.
class PausePanelTest : public Levels::Testing::ScreenTest
{
protected:
    Marrowbeck::GameObject* Hud(const char* name) const
    {
        // The first HUD object filed under the name, or null when there is none.
        const std::vector<Marrowbeck::GameObject*> found =
            running->GetCurrentLevelPtr()->GetLayerAt(0)->GetObjectsFiledUnder(Core::String(name));
        return found.empty() ? nullptr : found.front();
    }
    // Pixels (x, y from the screen's centre, y up) that differ with `object` moved off the screen
    // (the pause menu sets its objects' visibility every frame); with `lighterOnly` only those it
    // makes much lighter (a white text's letters, not the dark halo round them, which is a shade
    // lighter than the black panel).
    std::vector<std::pair<int, int>> DrawnPixels(Marrowbeck::GameObject& object, const std::vector<std::uint8_t>& shown,
                                                 bool lighterOnly = false)
    {
        const Math::Vector2D at = object.GetPositionValue();
        // Moved out of sight rather than hidden, because the pause menu sets its objects'
        // visibility each frame.
        object.SetPositionXY(5000.0f, 5000.0f);
        Step();
        std::vector<std::uint8_t> hidden;
        running->GetRenderer()->ReadPixels(hidden);
        // Put back and stepped, so the caller's next reading sees the object in place again.
        object.SetPositionXY(at.x, at.y);
        Step();
        std::vector<std::pair<int, int>> pixels;
        // Frames of different size give no pixels, which the callers' non-empty ASSERTs then
        // report.
        if (hidden.size() != shown.size())
            return pixels;
        for (int row = 0; row < 600; ++row)
            for (int x = 0; x < 800; ++x)
            {
                const std::size_t at = (static_cast<std::size_t>(row) * 800 + x) * 3;
                // The signed change summed over the channels, positive where the object makes the
                // pixel lighter.
                const int change = shown[at] - hidden[at] + shown[at + 1] - hidden[at + 1] + shown[at + 2] - hidden[at + 2];
                // A white letter on the black panel changes by up to 765, well over 192, while a
                // halo lifting the panel by about 30 is left out. Without lighterOnly, any
                // absolute change over 24 counts.
                if (lighterOnly ? change > 192
                                : std::abs(shown[at] - hidden[at]) + std::abs(shown[at + 1] - hidden[at + 1]) +
                                          std::abs(shown[at + 2] - hidden[at + 2]) > 24)
                    pixels.emplace_back(x - 400, row - 300);
            }
        return pixels;
    }
};

TEST_F(PausePanelTest, TheReturnKeyCapStaysBelowThePauseTitle)
{
    // Three levels besides survival, the test's "every play level".
    for (const std::uint32_t level : {0u, 1u, 2u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        BuildLevel(level);
        Step(3);
        // Escape after three steps opens the pause menu. Five more steps let it show before the
        // paused flag is checked.
        TapKey(MyGame::kKeyEscape);
        Step(5);
        ASSERT_NE(running->paused, 0);
        Marrowbeck::GameObject* title = Hud("pause");
        Marrowbeck::GameObject* cap = Hud("backspace");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(cap, nullptr);
        // Both must be shown by the pause menu before anything is measured.
        ASSERT_TRUE(title->GetVisibleValue() && cap->GetVisibleValue());
        const std::vector<std::uint8_t> shown = Levels::Testing::SavePicture(
            *running, std::string(EMBERHOLD_PICTURE_FOLDER) + "/pause_level" + std::to_string(level) + ".png");
        const std::vector<std::pair<int, int>> capPixels = DrawnPixels(*cap, shown);
        // The title's letters: the dark halo round them hardly shows on the dark panel.
        const std::vector<std::pair<int, int>> titlePixels = DrawnPixels(*title, shown, true);
        ASSERT_FALSE(capPixels.empty());
        ASSERT_FALSE(titlePixels.empty());
        // Per column: the cap's highest pixel and the title's lowest.
        std::map<int, int> capTop, titleBottom;
        for (const auto& [x, y] : capPixels)
            capTop[x] = capTop.contains(x) ? std::max(capTop[x], y) : y;
        for (const auto& [x, y] : titlePixels)
            titleBottom[x] = titleBottom.contains(x) ? std::min(titleBottom[x], y) : y;
        int shared = 0, closest = 600;
        for (const auto& [x, top] : capTop)
        {
            if (!titleBottom.contains(x))
                continue;
            ++shared;
            // The gap in each shared column is the title's bottom minus the cap's top. For
            // example, a title bottom at 0 and a cap top at -6 give 6. The smallest gap over all
            // shared columns is kept.
            closest = std::min(closest, titleBottom[x] - top);
        }
        EXPECT_GT(shared, 20) << "the cap stands under the title";
        // A few clear rows, so the cap reads as a key below the title, not a box touching it.
        EXPECT_GE(closest, 5) << "rows from the cap's top up to the title's lowest ink";
        // Escape again closes the menu before the next level is built.
        TapKey(MyGame::kKeyEscape);
        Step(2);
    }
}
