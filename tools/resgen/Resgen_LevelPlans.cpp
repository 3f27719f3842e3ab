#include "tools/resgen/Resgen_LevelPlans.h"

#include <array>
#include <initializer_list>

namespace Resgen::Plans
{
namespace
{

using Math::Vector2D;
using Points = std::initializer_list<Vector2D>;

// ---- pieces ----

Piece Make(PieceKind kind, std::uint32_t id, std::uint8_t group, Points points)
{
    return Piece{kind, id, group, std::vector<Vector2D>(points)};
}

Piece Floor(Points points)
{
    return Make(PieceKind::Floor, Ids::kGround, 0, points);
}

// A hint section of the tutorial: ground that only its hero enables, group = id.
Piece Hint(std::uint32_t id, float left, float right, float y)
{
    return Make(PieceKind::Floor, id, static_cast<std::uint8_t>(id), {{left, y}, {right, y}});
}

// The drawn top of a platform sprite without shapes: local y `top` across -67..61.
Piece PlatformTop(Vector2D at, float top)
{
    return Make(PieceKind::Surface, Ids::kGround, 0, {{at.x - 67, at.y + top}, {at.x + 61, at.y + top}});
}

// Edge walls face into the map: the left one runs down, the right one up.
Piece LeftEdge(float x, float bottom, float top)
{
    return Make(PieceKind::MapEdge, Ids::kMapEdge, 0, {{x, top}, {x, bottom}});
}
Piece RightEdge(float x, float bottom, float top)
{
    return Make(PieceKind::MapEdge, Ids::kMapEdge, 0, {{x, bottom}, {x, top}});
}

// Where the hero turns back at the sides: beyond them the camera, which stops at `cameraLeft`
// and `cameraRight`, would lose it. Only the hero meets them, so platforms ride across.
void HeroBounds(std::vector<Piece>& pieces, float cameraLeft, float cameraRight, float bottom, float top)
{
    const float left = cameraLeft - kViewHalfWidth + kHeroBoundInset;
    const float right = cameraRight + kViewHalfWidth - kHeroBoundInset;
    pieces.push_back(
        Make(PieceKind::MapEdge, Ids::kMapEdge, Ids::kHazardGroup, {{left, top}, {left, bottom}}));
    pieces.push_back(
        Make(PieceKind::MapEdge, Ids::kMapEdge, Ids::kHazardGroup, {{right, bottom}, {right, top}}));
}

// A block of rock from `left` to `right` hanging from `top` down to `bottom`, solid on its three
// open sides; its top lies under a floor's ground.
Piece HangingRock(float left, float right, float bottom, float top)
{
    return Make(PieceKind::Rock, Ids::kMapEdge, 0,
                {{right, top}, {right, bottom}, {left, bottom}, {left, top}});
}

// Turn markers face the beat they bound: a left end faces right, a right end faces left.
Piece LeftEndMarker(float x, float bottom, float top)
{
    return Make(PieceKind::Marker, Ids::kTurnLeftEnd, 1, {{x, top}, {x, bottom}});
}
Piece RightEndMarker(float x, float bottom, float top, bool survival = false)
{
    const std::uint32_t id = survival ? Ids::kTurnRightEnd : Ids::kTurnLeftEnd;
    return Make(PieceKind::Marker, id, static_cast<std::uint8_t>(id), {{x, bottom}, {x, top}});
}
// Both ends of a beat at once.
void Beat(std::vector<Piece>& pieces, float left, float right, float bottom, float top, bool survival = false)
{
    pieces.push_back(LeftEndMarker(left, bottom, top));
    pieces.push_back(RightEndMarker(right, bottom, top, survival));
}

// A door met from the left (it faces left) standing on the floor at `floor`.
Piece ExitFacingLeft(std::uint32_t id, float x, float floor, float height)
{
    return Make(PieceKind::Exit, id, Ids::kHazardGroup, {{x, floor}, {x, floor + height}});
}
Piece ExitFacingRight(std::uint32_t id, float x, float floor, float height)
{
    return Make(PieceKind::Exit, id, Ids::kHazardGroup, {{x, floor + height}, {x, floor}});
}
// A portal met from both sides: two segments.
void Portal(std::vector<Piece>& pieces, float x, float floor, float height)
{
    pieces.push_back(Make(PieceKind::Teleport, Ids::kTeleport, Ids::kHazardGroup, {{x, floor}, {x, floor + height}}));
    pieces.push_back(Make(PieceKind::Teleport, Ids::kTeleport, Ids::kHazardGroup, {{x, floor + height}, {x, floor}}));
}

// A level floor from `left` to `right` at `y` with short fire pieces in it under the flames.
void FloorWithFire(std::vector<Piece>& pieces, float left, float right, float y, std::initializer_list<float> fires,
                   float halfWidth)
{
    float x = left;
    for (float fire : fires)
    {
        pieces.push_back(Floor({{x, y}, {fire - halfWidth, y}}));
        pieces.push_back(Make(PieceKind::Fire, Ids::kFire, Ids::kHazardGroup, {{fire - halfWidth, y}, {fire + halfWidth, y}}));
        x = fire + halfWidth;
    }
    pieces.push_back(Floor({{x, y}, {right, y}}));
}

// ---- bodies ----

const std::vector<Circle> kImp = {{{-12, -2}, 21}, {{-15, 30}, 10}};
const std::vector<Circle> kMiniWraith = {{{-2, 2}, 21}};
const std::vector<Circle> kMiniPig = {{{1, -1}, 29}};
const std::vector<Circle> kPig = {{{5, -9}, 41}};
const std::vector<Circle> kWraith = {{{-2, 11}, 40}};
const std::vector<Circle> kPotion = {{{-4, -8}, 16}};
const std::vector<Circle> kHero = {{{0, kHeroCircleY}, kHeroRadius}};

using Segments = std::vector<std::pair<Vector2D, Vector2D>>;
const Segments kWall = {{{-52, 164}, {53, 164}}, {{-52, -165}, {-52, 164}}, {{53, 164}, {53, -165}}, {{53, -165}, {-52, -165}}};
const Segments kMiniFlat = {{{-67, 41}, {61, 41}}};
const Segments kLift = {{{-211, 59}, {199, 59}}, {{-211, 55}, {198, 55}}};
const Segments kFloat2 = {{{-100, 55}, {100, 54}}};

Body Enemy(std::string_view name, Vector2D at, const std::vector<Circle>& circles, std::vector<std::uint8_t> meets,
           bool survival = false)
{
    Body body{name, at, circles, {}, std::move(meets), true, survival};
    return body;
}
Body Campaign(std::string_view name, Vector2D at, const std::vector<Circle>& circles)
{
    return Enemy(name, at, circles, {0, 1});
}
Body Survival(std::string_view name, Vector2D at, const std::vector<Circle>& circles)
{
    return Enemy(name, at, circles, {0, 1, 10}, true);
}
Body Still(std::string_view name, Vector2D at, const std::vector<Circle>& circles, const Segments& segments,
           std::vector<std::uint8_t> meets)
{
    return Body{name, at, circles, segments, std::move(meets), false, false};
}

// ---- the tutorial ----

LevelPlan Tutorial()
{
    LevelPlan plan;
    plan.level = 0;
    plan.gridOrigin = {-400, -300};
    plan.gridWidth = 3746;
    plan.gridHeight = 1500;
    plan.heroStart = {374, 356};
    plan.heroMeets = {0, 10, 11, 12, 50, 40, 13, 62, 2, 20, 70, 71, 72, 73, 74, 75};
    auto& p = plan.pieces;
    // The lower row climbs to the right in steps the hero jumps; each hint section lies on the
    // way next to its key-cap sign.
    p.push_back(Floor({{0, 285}, {480, 285}}));
    p.push_back(Hint(70, 480, 640, 285)); // right arrow key at (562, 466)
    p.push_back(Floor({{640, 285}, {1120, 285}, {1120, 380}, {1130, 380}}));
    p.push_back(Hint(71, 1130, 1260, 380)); // up key (1190, 516), right key (1257, 519)
    p.push_back(Floor({{1260, 380}, {1400, 380}, {1400, 475}, {1690, 475}, {1690, 570}, {1800, 570}}));
    p.push_back(Hint(72, 1800, 1920, 570)); // S at (1855, 671)
    p.push_back(Floor({{1920, 570}, {2520, 570}}));
    p.push_back(Hint(73, 2520, 2640, 570)); // D at (2581, 639)
    p.push_back(Floor({{2640, 570}, {2905, 570}}));
    // The upper row, reached by the lift, leads back left to the teleporter.
    p.push_back(Floor({{200, 845}, {1080, 845}}));
    p.push_back(Hint(75, 1080, 1200, 845)); // C at (1135, 997)
    p.push_back(Floor({{1200, 845}, {2052, 845}}));
    p.push_back(PlatformTop({2121, 805}, 41)); // "miniflat" k 59
    p.push_back(Floor({{2184, 845}, {2380, 845}}));
    p.push_back(Hint(74, 2380, 2480, 845)); // A at (2415, 1056)
    p.push_back(Floor({{2480, 845}, {2785, 845}}));
    p.push_back(PlatformTop({1393, 860}, 41)); // "miniflat" k 58
    p.push_back(ExitFacingRight(Ids::kExitTutorial, 310, 845, 155)); // at "tp" (265, 864)
    p.push_back(LeftEdge(5, 5, 1195));
    p.push_back(RightEdge(3340, 5, 1195));
    HeroBounds(p, 480, 2680, 5, 1195);
    Beat(p, 1750, 2450, 540, 680); // imp (2115, 600)
    Beat(p, 2470, 2890, 560, 680); // miniwraith (2685, 603)
    Beat(p, 560, 1060, 848, 1070);  // imp, minipig and miniwraiths of the upper left
    Beat(p, 1470, 1935, 848, 1070); // minipigs and a miniwraith between "miniflat" and the first wall
    Beat(p, 2385, 2770, 848, 1070); // two imps beyond the second wall

    auto& b = plan.bodies;
    b.push_back(Still("hero", plan.heroStart, kHero, {}, plan.heroMeets));
    b.push_back(Enemy("imp", {2115, 600}, kImp, {0, 1, 13, 11}));
    b.push_back(Campaign("imp", {773, 873}, kImp));
    b.push_back(Campaign("miniwraith", {848, 1000}, kMiniWraith));
    b.push_back(Campaign("miniwraith", {772, 945}, kMiniWraith));
    b.push_back(Campaign("minipig", {1840, 880}, kMiniPig));
    b.push_back(Campaign("minipig", {883, 879}, kMiniPig));
    b.push_back(Campaign("imp", {2676, 876}, kImp));
    b.push_back(Campaign("miniwraith", {1680, 949}, kMiniWraith));
    b.push_back(Campaign("miniwraith", {2685, 603}, kMiniWraith));
    b.push_back(Campaign("imp", {2441, 887}, kImp));
    b.push_back(Campaign("minipig", {1621, 879}, kMiniPig));
    b.push_back(Still("tutorial_float1", {3131, 449}, {}, kLift, {0}));
    b.push_back(Still("wall", {2001, 1011}, {}, kWall, {0, 11, 13}));
    b.push_back(Still("wall", {2317, 1011}, {}, kWall, {0, 11, 13}));
    b.push_back(Still("potion", {1527, 870}, kPotion, {}, {0}));
    b.push_back(Still("potion", {2077, 872}, kPotion, {}, {0}));
    b.push_back(Still("miniflat", {2854, 799}, {}, kMiniFlat, {0}));
    // The lift rises from y 449 and stops at 788; its higher surface lies 59 above its centre.
    plan.rides.push_back(Ride{"tutorial_float1", 3131 - 211, 3131 + 199, 449 + 59, 788 + 59, 129});

    plan.route = {{{374, 356}},  {{1100, 356}}, {{1160, 451}}, {{1380, 451}}, {{1440, 546}},
                  {{1670, 546}}, {{1730, 641}}, {{2890, 641}}, {{3000, 579}}, {{3000, 918}, true},
                  {{2850, 911}}, {{2700, 916}}, {{1300, 916}}, {{340, 916}}};
    plan.tiles = {{"tt1", {400, 900}},  {"tt2", {1200, 900}}, {"tt3", {2000, 900}}, {"tt4", {2800, 900}},
                  {"tt5", {400, 300}},  {"tt6", {1200, 300}}, {"tt7", {2000, 300}}, {"tt8", {2800, 300}}};
    return plan;
}

// ---- the survival arena ----

LevelPlan SurvivalArena()
{
    LevelPlan plan;
    plan.level = 2;
    plan.gridOrigin = {-400, -832};
    plan.gridWidth = 2087;
    plan.gridHeight = 1432;
    plan.heroStart = {996, 186};
    plan.heroMeets = {0, 50, 2, 3, 4, 5, 6};
    auto& p = plan.pieces;
    // One floor across the arena, fire under the flames at both ends, a little higher on the
    // right where the hero starts.
    p.push_back(Floor({{2, 108}, {175, 108}}));
    p.push_back(Make(PieceKind::Fire, Ids::kFire, Ids::kHazardGroup, {{175, 108}, {305, 108}}));
    p.push_back(Floor({{305, 108}, {760, 108}, {800, 114}, {1490, 114}}));
    p.push_back(Make(PieceKind::Fire, Ids::kFire, Ids::kHazardGroup, {{1490, 114}, {1596, 114}}));
    for (Vector2D at : {Vector2D(281, 189), Vector2D(1497, 189), Vector2D(466, 258), Vector2D(1323, 258), Vector2D(881, 189)})
    {
        p.push_back(PlatformTop(at, 20)); // the five "sflat"
    }
    p.push_back(LeftEdge(1, 0, 598));
    p.push_back(RightEdge(1598, 0, 598));
    HeroBounds(p, 450, 1140, 0, 598);
    // Walking left every enemy turns at id 1, walking right at id 10: the arena's ends, full
    // height, and the masters' parking place below it.
    Beat(p, 30, 1570, 10, 590, true);
    Beat(p, 350, 900, -260, -20, true);

    auto& b = plan.bodies;
    b.push_back(Still("hero", plan.heroStart, kHero, {}, plan.heroMeets));
    b.push_back(Survival("imp", {1114.5f, 139.5f}, kImp));
    b.push_back(Survival("minipig", {1371, 145}, kMiniPig));
    b.push_back(Survival("pig", {597, 159}, kPig));
    b.push_back(Survival("miniwraith", {1223, 247}, kMiniWraith));
    b.push_back(Survival("miniwraith", {656, 337}, kMiniWraith));
    b.push_back(Survival("masterimp", {517, -136}, kImp));
    b.push_back(Survival("masterminipig", {602, -116}, kMiniPig));
    b.push_back(Survival("masterpig", {711, -91}, kPig));
    b.push_back(Survival("masterminiwraith", {430, -179}, kMiniWraith));
    b.push_back(Still("masterpotion", {815, -46}, kPotion, {}, {0}));
    b.push_back(Still("potion", {873, 254}, kPotion, {}, {0}));
    // Where the dying enemies and the spawner place their newcomers.
    b.push_back(Survival("minipig", {1375, 145}, kMiniPig));
    b.push_back(Survival("minipig", {1305, 152}, kMiniPig));
    b.push_back(Survival("minipig", {405, 152}, kMiniPig));
    b.push_back(Survival("pig", {422, 162}, kPig));
    b.push_back(Survival("imp", {1375, 139}, kImp));
    b.push_back(Survival("wraith", {905, 152}, kImp)); // copies of "masterimp"
    b.push_back(Survival("wraith", {1205, 152}, kImp));
    for (Vector2D at : {Vector2D(505, 247), Vector2D(1305, 247), Vector2D(900, 247), Vector2D(384, 247),
                        Vector2D(412, 162), Vector2D(1400, 330), Vector2D(582, 261)})
    {
        b.push_back(Survival("wraith", at, kMiniWraith)); // copies of "masterminiwraith"
    }
    for (Vector2D at : {Vector2D(442, 326), Vector2D(1323, 324)})
    {
        b.push_back(Still("potion", at, kPotion, {}, {0}));
    }

    plan.route = {{{996, 186}}, {{400, 179}}, {{1400, 185}}, {{996, 186}}};
    plan.tiles = {{"S1", {400, 300}}, {"S2", {1200, 300}}};
    return plan;
}

// ---- the campaign ----

// Tile "cN": column (N - 1) mod 4 from the left, row (N - 1) div 4 from the top.
Tile CampaignTile(int n)
{
    static constexpr std::array<std::string_view, 16> names = {"c1", "c2",  "c3",  "c4",  "c5",  "c6",  "c7",  "c8",
                                                               "c9", "c10", "c11", "c12", "c13", "c14", "c15", "c16"};
    return Tile{names[n - 1], {400.0f + 800.0f * ((n - 1) % 4), 2100.0f - 600.0f * ((n - 1) / 4)}};
}

// The rows both stages share (y 600 to 1800): the same floors in level 1 and level 12.
void SharedRows(std::vector<Piece>& p)
{
    // Stage I's middle rows: the pit of a sleeping pig between two rows, then up to the lift's
    // top stop.
    p.push_back(Floor({{330, 853}, {985, 853}, {985, 772}, {1078, 772}, {1078, 848}, {1700, 848}, {1700, 765},
                       {2040, 765}, {2040, 700}, {2570, 700}}));
    // The upper row from the top stop of "float2" to the exit, over a sleeping pig's step; lower
    // on the right under stage II's wall.
    p.push_back(Floor({{330, 1303}, {560, 1303}, {560, 1205}, {1350, 1205}, {1350, 1280}, {1500, 1280}, {1500, 1205},
                       {2300, 1205}, {2300, 1197}, {3190, 1197}}));
    // Stage II's start and, to the right, the ledge of its exit.
    p.push_back(Floor({{2250, 1670}, {2600, 1670}}));
    p.push_back(Floor({{2780, 1670}, {3190, 1670}}));
}

LevelPlan StageOne()
{
    LevelPlan plan;
    plan.level = 1;
    plan.gridOrigin = {-400, -300};
    plan.gridWidth = 3600;
    plan.gridHeight = 2100;
    plan.heroStart = {231, 325};
    plan.heroMeets = {0, 50};
    for (std::uint8_t g = 10; g <= 32; ++g)
        plan.heroMeets.push_back(g);
    plan.heroMeets.push_back(80);
    auto& p = plan.pieces;
    FloorWithFire(p, 5, 3190, 254, {644, 853, 1073, 1718, 2609, 2741, 2885, 3036}, 30);
    p.push_back(Floor({{955, 356}, {1050, 356}, {1050, 458}, {2250, 458}}));
    p.push_back(Floor({{2380, 456}, {2570, 456}}));
    SharedRows(p);
    p.push_back(ExitFacingLeft(Ids::kExitStageI, 2140, 1205, 155)); // at "tp1" (2159, 1233)
    p.push_back(LeftEdge(5, 0, 1795));
    p.push_back(RightEdge(3195, 0, 1795));
    HeroBounds(p, 530, 2680, 0, 1795);
    Beat(p, 1060, 2240, 430, 560); // imps and a minipig on the first ledge
    Beat(p, 2252, 2372, 420, 560); // two miniwraiths over the gap
    Beat(p, 2055, 2560, 690, 800); // minipigs by the lift's top stop
    Beat(p, 1710, 2030, 740, 860); // imp (1797, 791)
    Beat(p, 1705, 1900, 880, 1010); // sleepypig (1774, 951)
    Beat(p, 1085, 1560, 850, 1010); // miniwraith and pig
    Beat(p, 988, 1076, 760, 880);   // the sleepypig in its pit
    Beat(p, 340, 975, 830, 960);    // imps and a minipig on the left
    Beat(p, 575, 1340, 1180, 1450); // wraith and miniwraiths above
    Beat(p, 1355, 1495, 1270, 1400); // sleepypig on its step
    Beat(p, 1510, 1940, 1300, 1450); // minipig (1626, 1373)

    auto& b = plan.bodies;
    b.push_back(Still("hero", plan.heroStart, kHero, {}, plan.heroMeets));
    for (Vector2D at : {Vector2D(1610, 486), Vector2D(1135, 486), Vector2D(1853, 485), Vector2D(1797, 791),
                        Vector2D(610, 880), Vector2D(787, 882), Vector2D(547, 887)})
        b.push_back(Campaign("imp", at, kImp));
    b.push_back(Campaign("pig", {1452, 950}, kPig));
    for (Vector2D at : {Vector2D(1774, 951), Vector2D(1029, 825), Vector2D(1408, 1332)})
        b.push_back(Campaign("sleepypig", at, kPig));
    for (Vector2D at : {Vector2D(802, 1401), Vector2D(613, 1246), Vector2D(846, 1371), Vector2D(1117, 894),
                        Vector2D(2339, 460), Vector2D(2286, 503)})
        b.push_back(Campaign("miniwraith", at, kMiniWraith));
    b.push_back(Campaign("wraith", {678, 1335}, kWraith));
    for (Vector2D at : {Vector2D(2349, 737), Vector2D(2107, 738), Vector2D(1626, 1373), Vector2D(1937, 490),
                        Vector2D(444, 885)})
        b.push_back(Campaign("minipig", at, kMiniPig));
    b.push_back(Still("wall", {1619, 1014}, {}, kWall, {0}));
    b.push_back(Still("wall", {2001, 1375}, {}, kWall, {0}));
    for (Vector2D at : {Vector2D(2037, 879), Vector2D(221, 932), Vector2D(1316, 1256)})
        b.push_back(Still("potion", at, kPotion, {}, {0}));
    b.push_back(Still("miniflat", {1997, 813}, {}, kMiniFlat, {0}));
    b.push_back(Still("float1", {2786, 333}, {}, kLift, {0}));
    b.push_back(Still("float2", {219, 854}, {}, kFloat2, {0}));
    // "float1" rides between y 352 and 640, "float2" between 866 and 1250.
    plan.rides.push_back(Ride{"float1", 2786 - 211, 2786 + 199, 333 + 59, 640 + 59, 129});
    plan.rides.push_back(Ride{"float2", 219 - 100, 219 + 100, 854 + 55, 1250 + 55, 122});

    plan.route = {{{231, 325}},  {{900, 325}},  {{990, 427}},  {{1080, 529}}, {{2240, 529}}, {{2390, 527}},
                  {{2560, 527}}, {{2700, 482}}, {{2700, 770}, true}, {{2500, 771}}, {{2050, 771}}, {{2000, 836}},
                  {{1710, 836}}, {{1650, 919}}, {{1090, 919}}, {{1030, 843}}, {{975, 924}},  {{340, 924}},
                  {{219, 980}},  {{219, 1376}, true}, {{400, 1374}}, {{600, 1276}}, {{1340, 1276}},
                  {{1400, 1351}}, {{1510, 1276}}, {{2120, 1276}}};
    for (int n = 5; n <= 16; ++n)
        plan.tiles.push_back(CampaignTile(n));
    return plan;
}

LevelPlan StageTwo()
{
    LevelPlan plan;
    plan.level = 12;
    plan.gridOrigin = {-400, -300};
    plan.gridWidth = 3669;
    plan.gridHeight = 2700;
    plan.heroStart = {2430, 1741};
    plan.heroMeets = {0, 50, 35, 36};
    for (std::uint8_t g = 38; g <= 49; ++g)
        plan.heroMeets.push_back(g);
    for (std::uint8_t g = 51; g <= 60; ++g)
        plan.heroMeets.push_back(g);
    auto& p = plan.pieces;
    SharedRows(p);
    // The top row, where the teleport lands, with fire under its flames; the piece beyond the
    // gap roofs the exit.
    FloorWithFire(p, 380, 2800, 1905, {741, 1023, 1346, 1643, 1942, 2269, 2650}, 25);
    FloorWithFire(p, 2900, 3193, 1905, {2970, 3168}, 25);
    // The exit's ledge is reached only from the top row: rock hangs from it between the start
    // and the ledge, deeper than a jump from the start reaches.
    p.push_back(HangingRock(2690, 2750, 1600, 1895));
    // Short of "endpoint" (3122, 1744), so that the door stands where the camera shows it.
    p.push_back(ExitFacingLeft(Ids::kExitStageII, 3095, 1670, 160));
    Portal(p, 2159, 1205, 155); // the "tp" markers
    Portal(p, 3075, 1197, 163);
    p.push_back(LeftEdge(5, 600, 2395));
    p.push_back(RightEdge(3195, 600, 2395));
    HeroBounds(p, 550, 2680, 600, 2395);
    Beat(p, 420, 1425, 1880, 2140);  // before the first wall
    Beat(p, 1555, 2485, 1880, 2140); // between the walls
    Beat(p, 2540, 2880, 1260, 1420); // the wraith by the lower wall

    auto& b = plan.bodies;
    b.push_back(Still("hero", plan.heroStart, kHero, {}, plan.heroMeets));
    for (Vector2D at : {Vector2D(1059, 1944), Vector2D(1778, 1944), Vector2D(2181, 1949)})
        b.push_back(Campaign("imp", at, kImp));
    for (Vector2D at : {Vector2D(2392, 1962), Vector2D(1194, 1959)})
        b.push_back(Campaign("pig", at, kPig));
    for (Vector2D at : {Vector2D(831, 1949), Vector2D(919.5f, 1948.5f)})
        b.push_back(Campaign("minipig", at, kMiniPig));
    for (Vector2D at : {Vector2D(2075, 2057), Vector2D(1984, 2007), Vector2D(2028, 2034), Vector2D(1326, 2053)})
        b.push_back(Campaign("miniwraith", at, kMiniWraith));
    for (Vector2D at : {Vector2D(1852.5f, 1993.5f), Vector2D(2800.5f, 1322.5f), Vector2D(1062.5f, 2077.5f)})
        b.push_back(Campaign("wraith", at, kWraith));
    for (Vector2D at : {Vector2D(1488, 2077), Vector2D(2546, 2083), Vector2D(2944, 1364)})
        b.push_back(Still("wall", at, {}, kWall, {0, 1}));
    for (Vector2D at : {Vector2D(806, 1940), Vector2D(1413, 1934), Vector2D(2109, 1944), Vector2D(1566, 1937),
                        Vector2D(2859, 1227)})
        b.push_back(Still("potion", at, kPotion, {}, {0}));
    b.push_back(Still("masterminiwraith", {-333, 2010}, kMiniWraith, {}, {0, 1}));

    plan.hasTeleportTarget = true;
    plan.teleportTarget = {463, 2050};
    plan.route = {{{2430, 1741}}, {{2590, 1741}}, {{2640, 1268}}, {{3040, 1268}}, {{463, 2050}, true},
                  {{463, 1976}},  {{2790, 1976}}, {{2820, 1741}}, {{3080, 1741}}};
    for (int n = 1; n <= 12; ++n)
        plan.tiles.push_back(CampaignTile(n));
    return plan;
}

// ---- the controls screen ----

LevelPlan ControlsScreen()
{
    LevelPlan plan;
    plan.level = 5;
    plan.gridOrigin = {-400, -342};
    plan.gridWidth = 800;
    plan.gridHeight = 701;
    // "jump" bounces on a floor below its circle's lowest point (y -57 at rest).
    plan.pieces.push_back(Floor({{120, -120}, {264, -120}}));
    plan.bodies.push_back(Still("jump", {192, 13}, kHero, {}, {0}));
    return plan;
}

struct AllPlans
{
    std::array<LevelPlan, 4> play = {Tutorial(), StageOne(), SurvivalArena(), StageTwo()};
    LevelPlan controls = ControlsScreen();
};

const AllPlans& Plans()
{
    static const AllPlans plans;
    return plans;
}

constexpr std::array<int, 4> kPlayLevels = {0, 1, 2, 12};

} // namespace

std::span<const int> GetPlayLevels()
{
    return kPlayLevels;
}

const LevelPlan* GetPlan(int level)
{
    for (const LevelPlan& plan : Plans().play)
    {
        if (plan.level == level)
            return &plan;
    }
    return nullptr;
}

const LevelPlan& GetControlsPlan()
{
    return Plans().controls;
}

const LevelPlan* GetLayerPlan(int level, int layer)
{
    if (layer != 1)
        return nullptr;
    if (level == 5)
        return &Plans().controls;
    return GetPlan(level);
}

std::vector<const LevelPlan*> GetPlansShowing(std::string_view tile)
{
    std::vector<const LevelPlan*> showing;
    for (const LevelPlan& plan : Plans().play)
    {
        for (const Tile& t : plan.tiles)
        {
            if (t.name == tile)
                showing.push_back(&plan);
        }
    }
    return showing;
}

} // namespace Resgen::Plans
