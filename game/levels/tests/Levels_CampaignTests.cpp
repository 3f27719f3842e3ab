// The campaign stages (levels 1 and 12): their rows on their own (layer dumps against reviewed
// golden files, the collision actors, the resource manifest, both creation orders) and built
// through the game's factory in MyGame under Xvfb with the game's classes and the generated
// resources. The HUD instances, the rosters, the enemies' and walls' values and the group tables
// below are transcribed from the campaign's tables on their own, not from the rows.

#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_PlayTables.h"
#include "game/levels/Levels_Recipes.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_BuiltObjectChecks.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_RowChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "collision/Collision_DynamicObject.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/Enemies.h"
#include "game/levels/Levels_PlayKinds.h"
#include "physics/Physics_Joint.h"
#include "physics/Physics_PhysicsEngine.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;

// This looks up the campaign tables, not the global ones. A missing level/layer pair records a
// failure and returns a static empty table, so callers keep a valid reference and can continue.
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
    // For example, level 12, layer 1 gives "<golden folder>/level12_layer1.txt".
    return std::string(EMBERHOLD_GOLDEN_FOLDER) + "/level" + std::to_string(table.level) + "_layer" +
           std::to_string(table.layer) + ".txt";
}

// The HUD's instances as tabled: each level's k and position.
struct HudInstance
{
    // k12 and k1 are 1-based row numbers in the HUD layers of level 12 and level 1, each with the
    // position tabled for that level.
    const char* name;
    std::uint32_t k12;
    Math::Vector2D at12;
    std::uint32_t k1;
    Math::Vector2D at1;
};

// Both levels hold the same 22 instances in different orders. For example, "fps" is row 1 in level
// 12 but row 4 in level 1, and the two "black" rows swap k between the levels.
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
    // Every alternative of the row variant must have a `name` that converts to std::string, or
    // this does not compile.
    return std::visit([](const auto& r) { return std::string(r.name); }, row);
}

Math::Vector2D PositionOf(const Levels::ObjectRow& row)
{
    // Every alternative must also carry a `position`.
    return std::visit([](const auto& r) { return r.position; }, row);
}

// ---- The rosters as tabled: each layer's objects in creation order, name and class ----

struct Entry
{
    std::string name;
    std::string className;
    // The defaulted equality lets whole rosters be compared with one EXPECT_EQ.
    bool operator==(const Entry&) const = default;
};
using Roster = std::vector<Entry>;

void Add(Roster& roster, const Strings& names, const std::string& className)
{
    // Appends one entry per name in the given order.
    for (const std::string& name : names)
        roster.push_back({name, className});
}
void Add(Roster& roster, int count, const std::string& name, const std::string& className)
{
    // Appends `count` identical entries, for runs of the same name and class.
    roster.insert(roster.end(), std::size_t(count), Entry{name, className});
}

const char* const kText = "Marrowbeck::Text";
const char* const kSprite = "Marrowbeck::Sprite";
// These sixteen sound names are shared by the map layer of both stages, in this order, right after
// the four score-keeping objects.
const Strings kSoundNames = {"jogging",  "dmg_from_air",   "dmg_from_ground", "smash",    "rumble",      "took_heavy_dmg",
                             "jump",     "wall_crumbling", "heal",            "imp_dies", "overhead_sound", "slash",
                             "pig_dies", "wraith_dies",    "fire",            "note"};

// The order of the Add calls is the creation order checked, so moving a call changes the
// expectation. Any level/layer pair not listed, such as level 12's layer 2, gives an empty roster.
// Level 12's map layer adds up to 74 entries: four objects, 16 sounds, 17 sprites, nine flames,
// then the creatures, with the hero at k 73.
Roster ExpectedRoster(std::uint32_t level, std::uint32_t layer)
{
    Roster r;
    if (level == 12 && layer == 0)
    {
        Add(r, {"fps"}, "FPSClass");
        Add(r, {"score"}, "ScoreClass");
        Add(r, {"toggle", "to_pause", "to_return", "to_resume", "pause", "intro"}, kText);
        Add(r, {"black", "black", "f12", "pause_bg", "esc_static", "full_frame", "esc", "backspace", "combo300",
                "combo100", "combo200", "hp_bar", "pow_bar", "side_frame"},
            kSprite);
    }
    else if (level == 12 && layer == 1)
    {
        Add(r, {"immune"}, "ImmuneClass");
        Add(r, {"health"}, "HealthClass");
        Add(r, {"combo"}, "ComboClass");
        Add(r, {"hit"}, "HitClass");
        Add(r, kSoundNames, "Marrowbeck::Sound");
        Add(r, {"c9", "c10", "c11", "c12", "c5", "c6", "c7", "c8", "c1", "c2", "c3", "c4", "tp_end", "tp", "tp",
                "tp_end", "endpoint"},
            kSprite);
        // These nine flames are k 38 to 46 of level 12, which are the rows pinned by the first
        // nine joints of ExpectedJoints.
        Add(r, 9, "flames", kSprite);
        Add(r, {"blinking_arrow"}, kSprite);
        Add(r, 2, "imp", "ImpClass");
        Add(r, 4, "miniwraith", "WraithClass");
        Add(r, 2, "pig", "PigClass");
        Add(r, 4, "potion", "PotionClass");
        Add(r, 3, "wraith", "WraithClass");
        Add(r, 2, "minipig", "MiniPigClass");
        Add(r, 2, "wall", "WallClass");
        Add(r, {"potion"}, "PotionClass");
        Add(r, {"arrow", "blinking_arrow"}, kSprite);
        Add(r, {"wall"}, "WallClass");
        Add(r, {"imp"}, "ImpClass");
        Add(r, {"masterminiwraith"}, kSprite);
        Add(r, {"hero"}, "HeroClass");
        Add(r, {"sidewall"}, kSprite);
    }
    else if (level == 1 && layer == 0)
    {
        Add(r, {"score"}, "ScoreClass");
        Add(r, {"toggle", "to_pause"}, kText);
        Add(r, {"fps"}, "FPSClass");
        Add(r, {"to_return", "to_resume", "pause", "intro"}, kText);
        Add(r, {"black", "black", "f12", "full_frame", "pause_bg", "esc_static", "esc", "backspace", "pow_bar",
                "combo100", "combo200", "combo300", "hp_bar", "side_frame"},
            kSprite);
    }
    else if (level == 1 && layer == 1)
    {
        Add(r, {"immune"}, "ImmuneClass");
        Add(r, {"health"}, "HealthClass");
        Add(r, {"hit"}, "HitClass");
        Add(r, {"combo"}, "ComboClass");
        Add(r, kSoundNames, "Marrowbeck::Sound");
        Add(r, {"c13", "c14", "c15", "c16", "c9", "c10", "c11", "c12", "c5", "c6", "c7", "c8"}, kSprite);
        Add(r, {"float1"}, "Float1Class");
        Add(r, {"float2"}, "Float2Class");
        Add(r, {"tp1"}, kSprite);
        Add(r, 5, "bat", kSprite);
        // In level 1 these imps are k 41 to 44. The walls that follow land at k 65 and 67 and the
        // hero at k 74.
        Add(r, 4, "imp", "ImpClass");
        Add(r, {"pig"}, "PigClass");
        Add(r, {"sleepypig"}, "SleepingPigClass");
        Add(r, 3, "imp", "ImpClass");
        Add(r, 6, "miniwraith", "WraithClass");
        Add(r, {"miniflat"}, kSprite);
        Add(r, 2, "minipig", "MiniPigClass");
        Add(r, 3, "potion", "PotionClass");
        Add(r, 2, "minipig", "MiniPigClass");
        Add(r, {"sleepypig"}, "SleepingPigClass");
        Add(r, {"wall"}, "WallClass");
        Add(r, {"wraith"}, "WraithClass");
        Add(r, {"wall"}, "WallClass");
        Add(r, {"blinking_arrow"}, kSprite);
        Add(r, 4, "arrow", kSprite);
        Add(r, {"minipig"}, "MiniPigClass");
        Add(r, {"hero"}, "HeroClass");
        Add(r, {"sleepypig"}, "SleepingPigClass");
        Add(r, 8, "flames", kSprite);
    }
    return r;
}

// The joints as tabled: the k each one pins, in order.
std::vector<std::uint32_t> ExpectedJoints(std::uint32_t level)
{
    // The values come from the rosters above. In level 1 the joints pin "miniflat" at k 56 and the
    // walls at 65 and 67. In level 12 they pin the flames at 38 to 46 and the walls at 65, 66 and
    // 70.
    if (level == 1)
        return {56, 65, 67};
    return {38, 39, 40, 41, 42, 43, 44, 45, 46, 65, 66, 70};
}

// "masterminiwraith" is a plain sprite, so the pairing check adds it to the enemies by name.
const std::set<std::string> kEnemyClasses = {"ImpClass", "PigClass", "SleepingPigClass", "MiniPigClass",
                                             "WraithClass"};

// ---- The enemies and walls as tabled ----

struct KindValues
{
    const char* className;
    // The index passed to the collision actor builder, checked against each row's actorIndex.
    std::int32_t actor;
    // Each animation: sheet, columns, rows, durations.
    std::vector<std::tuple<std::string, int, int, std::vector<float>>> animations;
};

// Appends `count` copies of `seconds` to `before`, then appends `after`. For example, Times(7,
// 0.05f, {}, {256.0f}) gives seven 0.05 s frames and a final 256 s frame, eight frames in all.
std::vector<float> Times(int count, float seconds, std::vector<float> before = {}, std::vector<float> after = {})
{
    before.insert(before.end(), std::size_t(count), seconds);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

const std::map<std::string, KindValues>& Kinds()
{
    // This is a function-local static built on first use and keyed by row name. "miniwraith" and
    // "wraith" share WraithClass but differ in actor and sheets. "masterminiwraith" repeats the
    // mini wraith's values under the plain sprite class.
    static const std::map<std::string, KindValues> kinds = {
        {"imp", {"ImpClass", 19, {{"IMP_HOPPING.png", 2, 1, {0.3f, 0.3f}}, {"IMP_DEATH.png", 3, 3, Times(7, 0.05f, {}, {256.0f})}}}},
        {"pig",
         {"PigClass",
          49,
          {{"PIG_CHARGING.png", 2, 2, Times(3, 0.1f)}, {"PIG_DEATH.png", 4, 3, Times(8, 0.05f, {0.1f, 0.1f}, {256.0f})}}}},
        {"sleepypig",
         {"SleepingPigClass",
          50,
          {{"PIG_SLEEPING.png", 3, 2, Times(6, 1.0f)},
           {"PIG_CHARGING.png", 2, 2, Times(3, 0.1f)},
           {"PIG_DEATH.png", 4, 3, Times(8, 0.05f, {0.1f, 0.1f}, {256.0f})}}}},
        {"minipig",
         {"MiniPigClass",
          25,
          {{"MINI_PIG_CHARGING.png", 2, 2, Times(3, 0.1f)}, {"MINI_PIG_DEATH.png", 4, 3, Times(10, 0.05f, {}, {256.0f})}}}},
        {"miniwraith",
         {"WraithClass",
          23,
          {{"MINI_WRAITH.png", 2, 2, {0.8f, 0.2f, 0.2f}}, {"MINI_WRAITH_DEATH.png", 3, 2, Times(4, 0.15f, {}, {256.0f})}}}},
        {"wraith",
         {"WraithClass",
          51,
          {{"WRAITH_FLYING.png", 3, 2, Times(6, 0.1f)}, {"WRAITH_DEATH.png", 3, 2, Times(4, 0.1f, {}, {256.0f})}}}},
        {"wall",
         {"WallClass", 26, {{"WALL.png", 1, 1, {1.0f}}, {"WALL_CRUMBLES.png", 4, 4, Times(12, 0.1f, {}, {256.0f})}}}},
        {"masterminiwraith",
         {"Marrowbeck::Sprite",
          23,
          {{"MINI_WRAITH.png", 2, 2, {0.8f, 0.2f, 0.2f}}, {"MINI_WRAITH_DEATH.png", 3, 2, Times(4, 0.15f, {}, {256.0f})}}}},
    };
    // Lookups use at(), so an untabled name throws and the test fails instead of comparing against
    // defaults.
    return kinds;
}

struct EnemyInstance
{
    // Level and k, the 1-based row number in the level's map layer.
    std::uint32_t level;
    std::uint32_t k;
    const char* name;
    Math::Vector2D at;
    // The collision group the body sits in, compared with the body's group field.
    std::uint8_t group;
    std::int32_t startFrame;
    // Checked against the physics row's mass, so the sleeping pigs' 999 and the 100 of most imps
    // and pigs are exact.
    float mass;
};

// The instance tables of the enemies, walls and "masterminiwraith".
const EnemyInstance kEnemies[] = {
    {12, 48, "imp", {1059.0f, 1944.0f}, 37, 0, 100.0f},
    {12, 49, "imp", {1778.0f, 1944.0f}, 43, 0, 100.0f},
    {12, 50, "miniwraith", {2075.0f, 2057.0f}, 46, 1, 1.0f},
    {12, 51, "miniwraith", {1984.0f, 2007.0f}, 44, 1, 1.0f},
    {12, 52, "miniwraith", {2028.0f, 2034.0f}, 45, 0, 1.0f},
    {12, 53, "miniwraith", {1326.0f, 2053.0f}, 41, 0, 1.0f},
    {12, 54, "pig", {2392.0f, 1962.0f}, 49, 1, 100.0f},
    {12, 55, "pig", {1194.0f, 1959.0f}, 42, 0, 100.0f},
    {12, 60, "wraith", {1852.5f, 1993.5f}, 35, 0, 1.0f},
    {12, 61, "wraith", {2800.5f, 1322.5f}, 35, 0, 1.0f},
    {12, 62, "wraith", {1062.5f, 2077.5f}, 35, 0, 1.0f},
    {12, 63, "minipig", {831.0f, 1949.0f}, 38, 0, 1.0f},
    {12, 64, "minipig", {919.5f, 1948.5f}, 38, 0, 1.0f},
    {12, 65, "wall", {1488.0f, 2077.0f}, 0, 0, 1.0f},
    {12, 66, "wall", {2546.0f, 2083.0f}, 0, 0, 1.0f},
    {12, 70, "wall", {2944.0f, 1364.0f}, 0, 0, 1.0f},
    {12, 71, "imp", {2181.0f, 1949.0f}, 43, 0, 100.0f},
    {12, 72, "masterminiwraith", {-333.0f, 2010.0f}, 41, 0, 1.0f},
    {1, 41, "imp", {1610.0f, 486.0f}, 12, 1, 100.0f},
    {1, 42, "imp", {1135.0f, 486.0f}, 10, 1, 100.0f},
    {1, 43, "imp", {1853.0f, 485.0f}, 11, 0, 100.0f},
    {1, 44, "imp", {1797.0f, 791.0f}, 18, 0, 1.0f},
    {1, 45, "pig", {1452.0f, 950.0f}, 19, 0, 100.0f},
    {1, 46, "sleepypig", {1774.0f, 951.0f}, 21, 0, 999.0f},
    {1, 47, "imp", {610.0f, 880.0f}, 23, 0, 100.0f},
    {1, 48, "imp", {787.0f, 882.0f}, 22, 0, 100.0f},
    {1, 49, "imp", {547.0f, 887.0f}, 24, 1, 100.0f},
    {1, 50, "miniwraith", {802.0f, 1401.0f}, 28, 1, 1.0f},
    {1, 51, "miniwraith", {613.0f, 1246.0f}, 26, 0, 1.0f},
    {1, 52, "miniwraith", {846.0f, 1371.0f}, 29, 0, 1.0f},
    {1, 53, "miniwraith", {1117.0f, 894.0f}, 20, 0, 1.0f},
    {1, 54, "miniwraith", {2339.0f, 460.0f}, 16, 0, 1.0f},
    {1, 55, "miniwraith", {2286.0f, 503.0f}, 15, 0, 1.0f},
    {1, 57, "minipig", {2349.0f, 737.0f}, 13, 1, 1.0f},
    {1, 58, "minipig", {2107.0f, 738.0f}, 13, 0, 1.0f},
    {1, 62, "minipig", {1626.0f, 1373.0f}, 13, 0, 1.0f},
    {1, 63, "minipig", {1937.0f, 490.0f}, 13, 0, 1.0f},
    {1, 64, "sleepypig", {1029.0f, 825.0f}, 21, 0, 999.0f},
    {1, 65, "wall", {1619.0f, 1014.0f}, 0, 0, 1.0f},
    {1, 66, "wraith", {678.0f, 1335.0f}, 27, 0, 1.0f},
    {1, 67, "wall", {2001.0f, 1375.0f}, 0, 0, 1.0f},
    {1, 73, "minipig", {444.0f, 885.0f}, 13, 0, 1.0f},
    {1, 75, "sleepypig", {1408.0f, 1332.0f}, 21, 0, 999.0f},
};

// ---- The group tables as tabled ----

// Groups held by bodies: each group with the names of the bodies holding it, once per body.
using HeldGroups = std::map<std::uint8_t, std::multiset<std::string>>;

// This starts from the group-0 holders common to both levels, then adds per level. The multiset
// keeps one name per body, so level 12's three walls are three entries. Level 12 returns early,
// and any other level gets level 1's table.
HeldGroups ExpectedHeldGroups(std::uint32_t level)
{
    HeldGroups held;
    std::multiset<std::string>& zero = held[0];
    zero = {"hero", "f12", "pause_bg", "esc_static", "esc", "backspace"};
    if (level == 12)
    {
        // All twelve tiles of level 12, "c1" to "c12", sit in group 0.
        for (int n = 1; n <= 12; ++n)
            zero.insert(std::string("c").append(std::to_string(n)));
        zero.insert({"endpoint", "wall", "wall", "wall"});
        held[35] = {"wraith", "wraith", "wraith"};
        held[37] = {"imp"};
        held[43] = {"imp", "imp"};
        held[38] = {"minipig", "minipig"};
        // Group 41 is shared by the mini wraith at k 53 and "masterminiwraith" at k 72, as tabled
        // in kEnemies.
        held[41] = {"miniwraith", "masterminiwraith"};
        held[42] = {"pig"};
        held[49] = {"pig"};
        for (const std::uint8_t g : {44, 45, 46})
            held[g] = {"miniwraith"};
        held[48] = {"potion", "potion", "potion", "potion", "potion"};
        return held;
    }
    // Level 1's tiles are "c5" to "c16".
    for (int n = 5; n <= 16; ++n)
        zero.insert(std::string("c").append(std::to_string(n)));
    zero.insert({"tp1", "bat", "bat", "bat", "bat", "bat", "arrow", "float1", "float2", "miniflat", "wall", "wall",
                 "potion", "potion", "potion"});
    // Each of these groups holds one imp. Level 1's seven imps with distinct groups match
    // kEnemies.
    for (const std::uint8_t g : {10, 11, 12, 18, 22, 23, 24})
        held[g] = {"imp"};
    held[13] = {"minipig", "minipig", "minipig", "minipig", "minipig"};
    for (const std::uint8_t g : {15, 16, 20, 26, 28, 29})
        held[g] = {"miniwraith"};
    held[19] = {"pig"};
    held[21] = {"sleepypig", "sleepypig", "sleepypig"};
    held[27] = {"wraith"};
    return held;
}

// Groups enabled by kind, with the collision type and update-on-idle.
struct Enabled
{
    // The groups the body can collide with, compared as a set, so their order does not matter
    // here.
    std::set<std::uint8_t> groups;
    std::uint8_t collisionType;
    bool updateOnIdle;
    // One defaulted equality covers groups, collision type and update-on-idle together.
    bool operator==(const Enabled&) const = default;
};

std::set<std::uint8_t> Range(std::set<std::uint8_t> groups, int from, int to)
{
    // The range is inclusive and added to a copy. For example, Range({0}, 10, 12) gives {0, 10,
    // 11, 12}.
    for (int g = from; g <= to; ++g)
        groups.insert(std::uint8_t(g));
    return groups;
}

// Names are decided in order: the rectangle names and any name starting with 'c' come first, so
// every tile counts as a rectangle. Platforms, walls, enemies and the hero by level follow. The
// level 12 hero gets {0, 35, 36, 38 to 60}, and the level 1 hero gets {0, 10 to 32, 50, 80}.
Enabled ExpectedEnabled(std::uint32_t level, const std::string& name)
{
    static const std::set<std::string> rectangles = {"endpoint", "tp1",        "bat", "arrow",    "f12",
                                                     "pause_bg", "esc_static", "esc", "backspace"};
    static const std::set<std::string> platforms = {"float1", "float2", "miniflat", "potion"};
    static const std::set<std::string> enemies = {"imp",        "pig",    "sleepypig",       "minipig",
                                                  "miniwraith", "wraith", "masterminiwraith"};
    if (rectangles.count(name) || name[0] == 'c')
        return {{0}, 0, false};
    if (platforms.count(name))
        return {{0}, 1, true};
    // Only level 12's walls also enable group 1, which matches the collided groups checked in the
    // kinds test.
    if (name == "wall")
        return {level == 12 ? std::set<std::uint8_t>{0, 1} : std::set<std::uint8_t>{0}, 1, true};
    if (enemies.count(name))
        return {{0, 1}, 1, true};
    if (name == "hero" && level == 12)
        return {Range(Range({0, 50, 35, 36}, 38, 49), 51, 60), 1, true};
    if (name == "hero" && level == 1)
        return {Range({0, 50, 80}, 10, 32), 1, true};
    // An untabled name records a failure. The empty braces value-initialise, giving no groups,
    // type 0 and no update-on-idle.
    ADD_FAILURE() << "no enabled groups tabled for \"" << name << "\"";
    return {};
}

// The game's factory registers the makers of the game's classes, as in the program.
class CampaignContent : public ::testing::Test
{
protected:
    // A new factory is made per test for the makers it registers. The tests never call it
    // directly.
    const Core::ObjectHandle<MyLevelFactory> factory{new MyLevelFactory()};
};

TEST_F(CampaignContent, EachHudHoldsItsInstancesInItsOwnOrder)
{
    // These are references into the campaign tables, or the static empty table if one is missing.
    const LayerTable& stageOne = TableOf(1, 0);
    const LayerTable& stageTwo = TableOf(12, 0);
    // Asserted first so the k - 1 indexing below stays in range.
    ASSERT_EQ(stageOne.rows.size(), 22u);
    ASSERT_EQ(stageTwo.rows.size(), 22u);
    EXPECT_TRUE(stageOne.joints.empty());
    EXPECT_TRUE(stageTwo.joints.empty());
    for (const HudInstance& instance : kHud)
    {
        SCOPED_TRACE(instance.name);
        // k is 1-based, hence the - 1.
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

TEST_F(CampaignContent, EveryLayerHoldsItsRosterInCreationOrderWithItsJoints)
{
    // Five tables: the HUD and map layers of both levels, plus level 12's empty camera layer.
    ASSERT_EQ(Levels::CampaignTables().size(), 5u);
    const std::pair<std::uint32_t, std::uint32_t> layers[] = {{1, 0}, {1, 1}, {12, 0}, {12, 1}, {12, 2}};
    // Counts run parallel to `layers`. They are checked against the roster first, so a miscounted
    // roster fails on its own before the row comparison.
    const std::size_t counts[] = {22, 83, 22, 74, 0};
    for (std::size_t i = 0; i < std::size(layers); ++i)
    {
        const auto [level, layer] = layers[i];
        SCOPED_TRACE("level " + std::to_string(level) + " layer " + std::to_string(layer));
        const LayerTable& table = TableOf(level, layer);
        const Roster expected = ExpectedRoster(level, layer);
        ASSERT_EQ(expected.size(), counts[i]);
        Roster rows;
        for (const Levels::ObjectRow& row : table.rows)
            rows.push_back({NameOf(row), std::string(Levels::ClassNameOf(row))});
        EXPECT_EQ(rows, expected);
        const std::vector<std::uint32_t> joints(table.joints.begin(), table.joints.end());
        // Only the map layers carry joints. The HUD and camera layers must have none.
        EXPECT_EQ(joints, layer == 1 ? ExpectedJoints(level) : std::vector<std::uint32_t>{});
    }
}

TEST_F(CampaignContent, TheEnemiesAndWallsCarryTheirKindsAndInstanceValues)
{
    // Records each level's tabled k for the completeness check after the loop.
    std::map<std::uint32_t, std::set<std::uint32_t>> tabled;
    for (const EnemyInstance& enemy : kEnemies)
    {
        SCOPED_TRACE("level " + std::to_string(enemy.level) + " k " + std::to_string(enemy.k));
        tabled[enemy.level].insert(enemy.k);
        const LayerTable& map = TableOf(enemy.level, 1);
        // std::get below throws if the row is not a SpriteRow, and gtest reports that as a failure
        // of this test.
        ASSERT_NE(map.RowAt(enemy.k), nullptr);
        const auto& row = std::get<Levels::SpriteRow>(*map.RowAt(enemy.k));
        const KindValues& kind = Kinds().at(enemy.name);
        EXPECT_EQ(row.name, enemy.name);
        EXPECT_EQ(row.className, kind.className);
        EXPECT_EQ(row.actorIndex, kind.actor);
        ASSERT_EQ(row.animations.size(), kind.animations.size());
        for (std::size_t a = 0; a < kind.animations.size(); ++a)
        {
            const auto& [sheet, columns, rowsOfCells, durations] = kind.animations[a];
            EXPECT_EQ(row.animations[a].file, sheet);
            EXPECT_EQ(row.animations[a].columns, columns);
            EXPECT_EQ(row.animations[a].rows, rowsOfCells);
            EXPECT_EQ(std::vector<float>(row.animations[a].durations.begin(), row.animations[a].durations.end()),
                      durations);
        }
        EXPECT_EQ(row.position, enemy.at);
        EXPECT_EQ(row.startFrame, enemy.startFrame);
        ASSERT_NE(row.body, nullptr);
        EXPECT_EQ(row.body->collisionType, 1);
        // Every tabled enemy and wall has collision type 1 and update-on-idle set.
        EXPECT_EQ(row.body->updateOnIdle, 1);
        EXPECT_EQ(row.body->group, enemy.group);
        const std::vector<std::uint8_t> collided(row.body->collidedGroups.begin(), row.body->collidedGroups.end());
        // Level 1's walls collide with group 0 only. Every other row here, level 12's walls
        // included, collides with groups 0 and 1, which agrees with ExpectedEnabled.
        const bool wallOfStageOne = enemy.level == 1 && std::string(enemy.name) == "wall";
        const std::vector<std::uint8_t> expectedCollided =
            wallOfStageOne ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{0, 1};
        EXPECT_EQ(collided, expectedCollided);
        ASSERT_NE(row.physics, nullptr);
        EXPECT_EQ(row.physics->mass, enemy.mass);
        EXPECT_EQ(row.physics->velocity, Math::Vector2D(0, 0));
        // Physics starts with no velocity and no gravity entry.
        EXPECT_EQ(row.physics->gravity, nullptr);
        // The recipe's defaults.
        EXPECT_EQ(row.opacity, 1.0f);
        EXPECT_FALSE(row.flipHorizontal);
        EXPECT_FALSE(row.flipVertical);
        EXPECT_TRUE(row.visible);
        EXPECT_EQ(row.rotation, 0.0f);
        EXPECT_EQ(row.scale, Math::Vector2D(1, 1));
        EXPECT_EQ(row.zOrder, 0.0f);
        EXPECT_EQ(row.speed, 1.0f);
        EXPECT_EQ(row.colour, nullptr);
    }
    // Every row of these kinds is tabled above, and every tabled one is such a row.
    for (const std::uint32_t level : {1u, 12u})
    {
        const LayerTable& map = TableOf(level, 1);
        // This is a two-way check on every k of the map layer: a row's name is a tabled kind
        // exactly when its k is in kEnemies. A new enemy row, or a tabled one that moved, fails
        // here.
        for (std::uint32_t k = 1; k <= map.rows.size(); ++k)
            EXPECT_EQ(Kinds().count(NameOf(*map.RowAt(k))) == 1, tabled[level].count(k) == 1) << level << " " << k;
    }
}

// The dumps were reviewed once, line by line, against the campaign's tables.
TEST_F(CampaignContent, EveryLayerMatchesItsReviewedGolden)
{
    for (const LayerTable& table : Levels::CampaignTables())
    {
        // Each table's dump must match its golden file, so the message returned by
        // CompareWithGolden must be empty.
        const Strings dump = Levels::Testing::DumpLayer(table);
        EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, GoldenPath(table)), "");
        // The builder reads its own file after its last row.
        ASSERT_EQ(dump.size(), table.rows.size() + 1);
        // Each "\\\\" in the source is two backslash characters. The expected text therefore holds
        // the path with doubled separators, as the dump prints them.
        const std::string read = " ReadStaticCollisionFile(layer" + std::to_string(table.layer) +
                                 ", C:\\\\Program\\\\Resources\\\\Layers Collisions\\\\level" +
                                 std::to_string(table.level) + "_layer" + std::to_string(table.layer) + ".txt)";
        EXPECT_TRUE(dump.back().ends_with(read)) << dump.back();
        // A client's dump has no body.
        for (const std::string& line : Levels::Testing::DumpLayer(table, NetworkSide::Client))
            EXPECT_EQ(line.find("MakeBody"), std::string::npos) << line;
    }
}

TEST_F(CampaignContent, EverySpriteRowMatchesItsActorAndEveryPathIsListed)
{
    // Every path the rows read must be in the resource generator's manifest, so a row that names
    // an unlisted file fails here.
    EXPECT_TRUE(Levels::Testing::EverySpriteRowMatchesItsActor(Levels::CampaignTables()));
    for (const std::string& path : Levels::Testing::PathsTheRowsRead(Levels::CampaignTables()))
        EXPECT_TRUE(Resgen::IsListed(path)) << path;
}

// The picture table as written: each tile's sheet, actor and position.
struct Picture
{
    const char* name;
    const char* sheet;
    std::int32_t actor;
    Math::Vector2D at;
};
// Picture n sits at grid column (n - 1) % 4 and row (n - 1) / 4, counted down from y 2100. For
// example, c6 is at column 1, row 1, which is (1200, 1500).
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
    // World coordinates of a body's bounding box, with y up.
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
            // This is independent of kPictures' tabled position. For example, n 13 gives column 0,
            // row 3, which is (400, 300).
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
                // Widths and heights of the intersection are positive only for a real overlap.
                // Tiles that share an edge give 0 and pass.
                const float w = std::min(one.right, other.right) - std::max(one.left, other.left);
                const float h = std::min(one.top, other.top) - std::max(one.bottom, other.bottom);
                EXPECT_FALSE(w > 0 && h > 0) << a << " overlaps " << b;
            }
        }
        // With no overlap and every rectangle inside the bounds, equal area means full coverage.
        // Level 1 needs 3200 x 1800 = 5,760,000, which is twelve 800 x 600 tiles of 480,000 each.
        // Exact equality holds because every value is a whole number.
        EXPECT_EQ(area, double(stage.covers.right - stage.covers.left) * double(stage.covers.top - stage.covers.bottom));
    }
}

// The hero's animations as tabled, in index order, and each instance's groups as written.
TEST_F(CampaignContent, TheHeroKeepsItsNineAnimationsAndEachStageItsGroups)
{
    const Strings names = {"STAND_0",       "RUN_1",      "JUMP_2",          "SLASH_3_11",  "OVERHEAD_4_14",
                           "SMASH_5_13",    "COMBO_6_15", "TAKING_DAMAGE_7", "HERO_DEATH_8"};
    // Columns and rows of each sheet, in the same order as `names`.
    const std::vector<std::pair<int, int>> grids = {{1, 1}, {3, 2}, {2, 2}, {5, 4}, {4, 4},
                                                    {3, 3}, {3, 7}, {3, 3}, {4, 4}};
    // Frame counts, compared with the size of each animation's durations.
    const std::vector<std::size_t> frames = {1, 6, 3, 18, 14, 9, 21, 8, 14};
    // Collided groups are compared as ordered vectors, so the order in the row matters here,
    // unlike the sets of ExpectedEnabled. Level 1's order is 0, 50, 10 to 32, 80.
    std::vector<std::uint8_t> stageOne = {0, 50};
    for (std::uint8_t g = 10; g <= 32; ++g)
        stageOne.push_back(g);
    stageOne.push_back(80);
    std::vector<std::uint8_t> stageTwo = {0, 50, 35, 36};
    for (std::uint8_t g = 38; g <= 49; ++g)
        stageTwo.push_back(g);
    for (std::uint8_t g = 51; g <= 60; ++g)
        stageTwo.push_back(g);
    // The survival hero comes from the kinds table, not the campaign tables, and has the same
    // animations and actor but its own groups.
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
        // All three instances are named "hero", so the x position tells them apart in failures.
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
    // Layer m of the level currently running.
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    Marrowbeck::GameObject* Slot(std::uint32_t level, std::uint32_t k, std::uint32_t layer = 1) const
    {
        // The factory's slot table by level, layer and k. Layer defaults to the map layer 1, and
        // an unfilled slot is null.
        return levelFactory->GetObjectSlots().Get(level, layer, k);
    }

    // The joints in order pin the objects of these slots to the world.
    void ExpectPinned(std::uint32_t level, const std::vector<std::uint32_t>& pinned)
    {
        Physics2D::PhysicsEngine* physics = running->GetPhysicsEnginePtr();
        const Physics2D::PhysicsEngine::JointList& joints = physics->GetJoints();
        // Joints are compared by position in the engine's list, so the pinning order must follow
        // ExpectedJoints.
        ASSERT_EQ(joints.size(), pinned.size());
        for (std::size_t j = 0; j < pinned.size(); ++j)
        {
            const auto* fixed = dynamic_cast<const Physics2D::JointFixed*>(joints[j].Get());
            ASSERT_NE(fixed, nullptr);
            // Each joint must be a fixed joint with correction factor 0.3. Body 1 is the object's
            // rigid body and body 2 is the engine's static body.
            EXPECT_FLOAT_EQ(fixed->GetCorrectionFactor(), 0.3f);
            Marrowbeck::GameObject* object = Slot(level, pinned[j]);
            ASSERT_NE(object, nullptr);
            // A physics id of 0 means the object has no rigid body, and nothing could then be
            // pinned.
            ASSERT_NE(object->GetPhysicsIdValue(), 0u) << j;
            EXPECT_EQ(fixed->GetBody1Ptr(),
                      physics->GetRigidBodyHandle(std::int32_t(object->GetPhysicsIdValue())).Get()) << j;
            EXPECT_EQ(fixed->GetBody2Ptr(), physics->GetStaticBodyPtr());
        }
    }

    // Each layer's slots hold the roster's objects, distinct, in rising ids; the rigid bodies
    // (all in layer 1) take the physics ids 1, 2, ... in creation order.
    void ExpectRosterBuilt(std::uint32_t level)
    {
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            SCOPED_TRACE("layer " + std::to_string(layer));
            const Roster expected = ExpectedRoster(level, layer);
            Roster built;
            std::uint32_t previousId = 0;
            bool first = true;
            std::set<const Marrowbeck::GameObject*> distinct;
            for (std::uint32_t k = 1; k <= expected.size(); ++k)
            {
                Marrowbeck::GameObject* object = Slot(level, k, layer);
                ASSERT_NE(object, nullptr) << k;
                built.push_back({object->GetNameValue().ToStd(), object->GetClassName()});
                // Ids must rise strictly with k within a layer, which means objects were created
                // in row order.
                EXPECT_TRUE(first || object->GetIDValue() > previousId) << k;
                first = false;
                previousId = object->GetIDValue();
                distinct.insert(object);
                // HUD objects never get a rigid body.
                if (layer == 0)
                {
                    EXPECT_EQ(object->GetPhysicsIdValue(), 0u) << k;
                }
            }
            EXPECT_EQ(built, expected);
            EXPECT_EQ(distinct.size(), expected.size());
            // The slot one past the roster must be empty, so no extra objects were built.
            EXPECT_EQ(Slot(level, std::uint32_t(expected.size() + 1), layer), nullptr);
        }
        // Physics ids go to layer 1's objects with a rigid body as 1, 2, and so on in k order.
        // After the loop, nextPhysicsId is one past the last, and no rigid body may exist there.
        std::uint32_t nextPhysicsId = 1;
        for (std::uint32_t k = 1; k <= ExpectedRoster(level, 1).size(); ++k)
            if (const std::uint32_t id = Slot(level, k)->GetPhysicsIdValue(); id != 0)
            {
                EXPECT_EQ(id, nextPhysicsId++) << "k " << k;
            }
        EXPECT_EQ(running->GetPhysicsEnginePtr()->GetRigidBodyHandle(std::int32_t(nextPhysicsId)).Get(), nullptr);
    }

    // The HUD from the first picture on: twelve objects shown, ten hidden.
    void ExpectFirstPictureHud()
    {
        // Twenty single-named objects. The two "black" sprites share a name and are checked
        // through the filed list below.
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
        // The score text starts at zero on the first picture.
        EXPECT_EQ(score->GetTextValue().ToStd(), "Score: 0");
    }

    // After a second of frames: the walking enemies at the height they were made at, the
    // sleeping pigs asleep, the walls where they were pinned.
    void ExpectEnemiesSettledAfterASecond(std::uint32_t level)
    {
        // Sixty frames of 1/60 s is one second.
        Step(60);
        const std::size_t joints = ExpectedJoints(level).size();
        // All joints are still present after the second.
        EXPECT_EQ(running->GetPhysicsEnginePtr()->GetJoints().size(), joints);
        for (const EnemyInstance& enemy : kEnemies)
        {
            if (enemy.level != level)
                continue;
            SCOPED_TRACE("k " + std::to_string(enemy.k));
            auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(Slot(level, enemy.k));
            ASSERT_NE(sprite, nullptr);
            // The enemy must still be in layer 1 under its id, so it has not been removed.
            EXPECT_EQ(LayerAt(1)->FindGameObjectById(sprite->GetIDValue()), sprite);
            const std::string name = enemy.name;
            if (name == "sleepypig")
            {
                auto* pig = dynamic_cast<SleepingPigClass*>(sprite);
                ASSERT_NE(pig, nullptr);
                EXPECT_EQ(pig->mode, SleepingPigClass::kAsleep);
                EXPECT_EQ(pig->GetCurrentAnimationIndexValue(), SleepingPigClass::kSleepingAnimation);
                // Only x is checked for sleeping pigs, within half a unit of where they were made.
                EXPECT_NEAR(pig->GetPositionXValue(), enemy.at.x, 0.5f);
            }
            else if (name == "wall")
            {
                EXPECT_NEAR(sprite->GetPositionXValue(), enemy.at.x, 0.5f);
                EXPECT_NEAR(sprite->GetPositionYValue(), enemy.at.y, 0.5f);
                EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 0);
            }
            else if (name != "masterminiwraith")
            {
                // Walking enemies must keep their y within 0.01. Their x is not checked here, and
                // "masterminiwraith" is checked by the stage-two test instead.
                EXPECT_NEAR(sprite->GetPositionYValue(), enemy.at.y, 0.01f);
                EXPECT_EQ(sprite->GetCurrentAnimationIndexValue(), 0);
            }
        }
    }
};

TEST_F(CampaignTest, StageOneIsBuiltAsItsRosterWithItsJointsMovingPlatformsAndSettledEnemies)
{
    BuildLevel(1);
    // The final true is set here and false in the client test, where the layers are built without
    // bodies.
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(1, 0), true));
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(1, 1), true));
    ExpectRosterBuilt(1);
    ExpectPinned(1, ExpectedJoints(1));
    // The camera follows the hero by name; nothing is mounted on it.
    EXPECT_EQ(levelFactory->GetCameraSlot(1)->GetMountSupportPtr(), nullptr);
    // The first Step takes the built objects into the layers, so the counts follow it.
    Step();
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 22u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 83u);
    ExpectFirstPictureHud();
    // Both platforms start below their lower bound and rise into their band.
    Marrowbeck::GameObject* float1 = LayerAt(1)->FindGameObjectByName("float1");
    Marrowbeck::GameObject* float2 = LayerAt(1)->FindGameObjectByName("float2");
    ASSERT_NE(float1, nullptr);
    ASSERT_NE(float2, nullptr);
    // Both platforms start at their lowest y. Over 120 frames (2 s) each must rise, stay at most 8
    // units above 640 and 1250, and keep x fixed.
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
    ExpectEnemiesSettledAfterASecond(1);
}

TEST_F(CampaignTest, StageTwoIsBuiltAsItsRosterWithItsJointsTheCameraOnTheHeroAndSettledEnemies)
{
    BuildLevel(12);
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(12, 0), true));
    EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(12, 1), true));
    ExpectRosterBuilt(12);
    ExpectPinned(12, ExpectedJoints(12));
    Step();
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 22u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 74u);
    ExpectFirstPictureHud();
    Marrowbeck::GameObject* hero = LayerAt(1)->FindGameObjectByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero, Slot(12, 73));
    // The camera slot is mounted on the hero found by name, which is slot k 73.
    EXPECT_EQ(levelFactory->GetCameraSlot(12)->GetMountSupportPtr(), hero);
    // The camera layer holds the camera alone.
    ASSERT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    // Level 12's camera layer holds only the camera object, found under its name.
    EXPECT_EQ(LayerAt(2)->FindGameObjectByName("campaign_II_camera"), levelFactory->GetCameraSlot(12));
    // Nothing looks the plain sprite up; it stays where it was made, left of the map.
    auto* master = dynamic_cast<Marrowbeck::Sprite*>(Slot(12, 72));
    ASSERT_NE(master, nullptr);
    EXPECT_STREQ(master->GetClassName(), "Marrowbeck::Sprite");
    ExpectEnemiesSettledAfterASecond(12);
    // After the settling second, the plain sprite is still at exactly its made position.
    EXPECT_EQ(master->GetPositionValue(), Math::Vector2D(-333.0f, 2010.0f));
}

// One body of the built layers: who it is and what its collision body holds.
struct BuiltBody
{
    std::uint32_t layer;
    std::uint32_t k;
    std::string name;
    std::string className;
    std::uint32_t id;
    // The body's slot index in its collision layer, which decides pairing order.
    std::int32_t slot;
    // The body's Z collision value, used as its group.
    std::uint8_t group;
    Enabled enabled;
    std::uint32_t physicsId;
    // The defaulted equality compares every field, ids included, for the rebuild check.
    bool operator==(const BuiltBody&) const = default;
};

// Googletest finds this PrintTo by argument-dependent lookup and uses it to print a BuiltBody in
// failure messages.
void PrintTo(const BuiltBody& body, std::ostream* out)
{
    *out << "{layer " << body.layer << " k " << body.k << " " << body.name << " " << body.className << " id "
         << body.id << " slot " << body.slot << " group " << int(body.group) << " type "
         << int(body.enabled.collisionType) << " idle " << body.enabled.updateOnIdle << " physics " << body.physicsId
         << " enables";
    for (const std::uint8_t g : body.enabled.groups)
        *out << " " << int(g);
    *out << "}";
}

class CampaignBodiesTest : public CampaignTest
{
protected:
    // Every object of layers 0 and 1 of the current level with a collision body, in creation
    // order; the joints as the physics ids of the bodies they hold.
    std::vector<BuiltBody> Bodies(std::uint32_t level) const
    {
        std::vector<BuiltBody> bodies;
        for (std::uint32_t layer = 0; layer < 2; ++layer)
            for (std::uint32_t k = 1; k <= ExpectedRoster(level, layer).size(); ++k)
            {
                const Marrowbeck::GameObject* object = Slot(level, k, layer);
                // Objects without a collision body are skipped, so layer 0's texts do not appear.
                if (!object || !object->GetCollisionObjectPtr())
                    continue;
                const Collision2D::DynamicObject* body = object->GetCollisionObjectPtr();
                Enabled enabled{{}, body->GetCollisionTypeValue(), body->GetUpdateOnIdleValue()};
                // The body is queried one group at a time, so all 256 values are asked.
                for (int g = 0; g < 256; ++g)
                    if (body->GetCanCollidValue(std::uint8_t(g)))
                        enabled.groups.insert(std::uint8_t(g));
                bodies.push_back({layer, k, object->GetNameValue().ToStd(), object->GetClassName(),
                                  object->GetIDValue(), body->GetSlotIndex(), body->GetZCollisionValue(), enabled,
                                  object->GetPhysicsIdValue()});
            }
        return bodies;
    }
    std::vector<std::uint32_t> JointBodies() const
    {
        std::vector<std::uint32_t> held;
        Physics2D::PhysicsEngine* physics = running->GetPhysicsEnginePtr();
        // For each joint, this scans physics ids from 1 up to the first empty handle and records
        // the id whose rigid body is the joint's first body.
        for (const auto& joint : physics->GetJoints())
            for (std::uint32_t id = 1; physics->GetRigidBodyHandle(std::int32_t(id)).Get(); ++id)
                if (physics->GetRigidBodyHandle(std::int32_t(id)).Get() == joint->GetBody1Ptr())
                    held.push_back(id);
        return held;
    }

    // The group tables equal what the bodies hold, and the pairs follow as stated.
    void ExpectGroupTablesAndPairs(std::uint32_t level, const std::vector<BuiltBody>& bodies)
    {
        SCOPED_TRACE("level " + std::to_string(level));
        HeldGroups held;
        for (const BuiltBody& body : bodies)
        {
            // The held-group table is rebuilt from the bodies and compared with ExpectedHeldGroups
            // below.
            held[body.group].insert(body.name);
            EXPECT_EQ(body.enabled, ExpectedEnabled(level, body.name)) << "layer " << body.layer << " k " << body.k;
        }
        EXPECT_EQ(held, ExpectedHeldGroups(level));

        // The one-way rule, within one collision layer: the body registered first decides.
        const auto paired = [](const BuiltBody& a, const BuiltBody& b) {
            const BuiltBody& first = a.slot < b.slot ? a : b;
            const BuiltBody& second = a.slot < b.slot ? b : a;
            return first.enabled.groups.count(second.group) == 1;
        };
        std::vector<const BuiltBody*> enemies, tiles, walls, potions;
        const BuiltBody* hero = nullptr;
        // Slots must rise with k in layer 1, so the slot comparison in `paired` follows creation
        // order.
        std::int32_t previousSlot = -1;
        for (const BuiltBody& body : bodies)
        {
            if (body.layer != 1)
                continue;
            // Slots follow creation order.
            EXPECT_GT(body.slot, previousSlot) << body.k;
            previousSlot = body.slot;
            // The enemy classes plus "masterminiwraith" by name.
            if (kEnemyClasses.count(body.className) || body.name == "masterminiwraith")
                enemies.push_back(&body);
            else if (body.name[0] == 'c')
                tiles.push_back(&body);
            else if (body.name == "wall")
                walls.push_back(&body);
            else if (body.name == "potion")
                potions.push_back(&body);
            else if (body.name == "hero")
                hero = &body;
        }
        ASSERT_NE(hero, nullptr);
        // These counts are the kEnemies rows other than walls: 25 minus 2 in level 1, and 18 minus
        // 3 in level 12.
        EXPECT_EQ(enemies.size(), level == 1 ? 23u : 15u);
        EXPECT_EQ(tiles.size(), 12u);
        EXPECT_EQ(walls.size(), level == 1 ? 2u : 3u);
        for (const BuiltBody* enemy : enemies)
        {
            SCOPED_TRACE(enemy->name + " k " + std::to_string(enemy->k));
            for (const BuiltBody* other : enemies)
                if (other != enemy)
                {
                    // Enemies never pair with one another or with the tiles.
                    EXPECT_FALSE(paired(*enemy, *other)) << "k " << other->k;
                }
            for (const BuiltBody* tile : tiles)
                EXPECT_FALSE(paired(*enemy, *tile)) << tile->name;
            // A wall meets the enemies made before it and none made after it.
            for (const BuiltBody* wall : walls)
                EXPECT_EQ(paired(*enemy, *wall), enemy->k < wall->k) << "wall k " << wall->k;
            // The hero pairs with every enemy. Enemies made before it enable group 0, the hero's
            // group. Level 1's sleeping pig at k 75 comes after it, so the hero decides, and the
            // hero enables group 21.
            EXPECT_TRUE(paired(*hero, *enemy));
        }
        for (const BuiltBody* potion : potions)
            EXPECT_TRUE(paired(*hero, *potion)) << potion->k;
    }
};

TEST_F(CampaignBodiesTest, TheBuiltBodiesHoldTheGroupTablesAndPairAsStatedAlsoWhenBuiltAgain)
{
    // The id counter as a fresh process has it: the start-up build does not reset it, a switch does.
    Marrowbeck::GameObject::ResetNextId();
    // The object ids are reset just before this first build so the ids match a fresh process.
    BuildLevel(1);
    Step();
    const std::vector<BuiltBody> stageOne = Bodies(1);
    ExpectGroupTablesAndPairs(1, stageOne);
    const std::vector<std::uint32_t> stageOneJoints = JointBodies();
    // Level 1 has three joints: "miniflat" and the two walls.
    EXPECT_EQ(stageOneJoints.size(), 3u);

    // The switch is served by the next frame, hence the Step before checking CurrentLevel.
    running->GoToLevelByIndex(12);
    Step();
    ASSERT_EQ(CurrentLevel(), 12u);
    const std::vector<BuiltBody> stageTwo = Bodies(12);
    ExpectGroupTablesAndPairs(12, stageTwo);
    EXPECT_EQ(JointBodies().size(), 12u);

    // Level 1 again in the same process: the same ids, slots, groups, physics ids and joints.
    running->GoToLevelByIndex(1);
    // Level 1 is built again in the same process.
    Step();
    ASSERT_EQ(CurrentLevel(), 1u);
    const std::vector<BuiltBody> again = Bodies(1);
    ASSERT_EQ(again.size(), stageOne.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i], stageOne[i]);
    // The joints must hold the same physics ids as in the first build.
    EXPECT_EQ(JointBodies(), stageOneJoints);
}

TEST_F(CampaignTest, AClientBuildsBothStagesWithoutBodiesRigidBodiesOrJoints)
{
    // The mode is set before building, so the guard answers as a client from the start-up update
    // on.
    SetNetworkMode(NetworkMode::Client);
    for (const std::uint32_t level : {1u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        BuildLevel(level);
        for (std::uint32_t layer = 0; layer < 2; ++layer)
        {
            EXPECT_TRUE(Levels::Testing::LayerBuiltAsRows(*levelFactory, TableOf(level, layer), false));
            // Every row is built, but none has a collision body or a rigid body.
            for (std::uint32_t k = 1; k <= TableOf(level, layer).rows.size(); ++k)
            {
                Marrowbeck::GameObject* object = Slot(level, k, layer);
                ASSERT_NE(object, nullptr) << layer << " " << k;
                EXPECT_EQ(object->GetCollisionObjectPtr(), nullptr) << layer << " " << k;
                EXPECT_EQ(object->GetPhysicsIdValue(), 0u) << layer << " " << k;
            }
        }
        EXPECT_TRUE(running->GetPhysicsEnginePtr()->GetJoints().empty());
        // Physics ids start at 1, so an empty handle at id 1 means no rigid body was created.
        EXPECT_EQ(running->GetPhysicsEnginePtr()->GetRigidBodyHandle(1).Get(), nullptr);
        // The game is ended before the next level is built.
        EndGame();
    }
}

} // namespace
