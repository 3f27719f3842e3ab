// The static-collision files and map tiles the build wrote, read back: every layer file through
// the game's own parser, the play levels' geometry against the bodies the levels place, and the
// tiles' pictures against the floors.

#include "framework/Marrowbeck_StaticCollisionFile.h"
#include "pal/PAL_Image.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_LevelPlans.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

using Marrowbeck::StaticCircleRecord;
using Marrowbeck::StaticSegmentRecord;
using Math::Vector2D;
using namespace Resgen::Plans;

std::string ReadText(const std::filesystem::path& path)
{
    // Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::filesystem::path LayerFile(int level, int layer)
{
    // Layer files sit under the build's output folder. For example, level 12 layer 1 is
    // "level12_layer1.txt".
    return std::filesystem::path(RESGEN_OUTPUT_FOLDER) / "Resources" / "Layers Collisions" /
           ("level" + std::to_string(level) + "_layer" + std::to_string(layer) + ".txt");
}

// Gathers the parser's segment and circle records in the order the file lists them.
struct Collected : Marrowbeck::StaticCollisionSink
{
    std::vector<StaticSegmentRecord> segments;
    std::vector<StaticCircleRecord> circles;
    void OnLineSegment(const StaticSegmentRecord& record) override { segments.push_back(record); }
    void OnCircle(const StaticCircleRecord& record) override { circles.push_back(record); }
};

// A layer file read through the game's parser, which must take every token the file holds.
Collected ReadLayer(int level, int layer)
{
    const std::string text = ReadText(LayerFile(level, layer));
    Collected collected;
    const Marrowbeck::StaticCollisionReadResult result =
        Marrowbeck::ParseStaticCollisionText(text, Marrowbeck::StaticCollisionFormat::WithUserIds, collected);
    // The parser must report that it reached the end of what it expected.
    EXPECT_TRUE(result.complete) << LayerFile(level, layer);
    std::istringstream tokens(text);
    std::size_t count = 0;
    for (std::string token; tokens >> token;)
        ++count;
    // The file should hold four header tokens (the two section names and their counts), eleven per
    // segment and nine per circle. Any trailing token the parser skipped breaks this count.
    EXPECT_EQ(count, 4 + 11 * result.segments + 9 * result.circles) << "tokens after the records: " << LayerFile(level, layer);
    return collected;
}

bool IsGround(const StaticSegmentRecord& s)
{
    // Ground means a plain floor (id 0 in group 0), or any hint id, whatever its group.
    return (s.userId == 0 && s.z == 0) || (s.userId >= Ids::kFirstHint && s.userId <= Ids::kLastHint);
}

float Cross(Vector2D a, Vector2D b)
{
    return a.x * b.y - a.y * b.x;
}

float DistanceToSegment(Vector2D p, Vector2D a, Vector2D b)
{
    const Vector2D ab(b.x - a.x, b.y - a.y);
    const float length2 = ab.x * ab.x + ab.y * ab.y;
    // Projects p onto the segment and clamps to the ends. A zero-length segment falls back to its
    // start point.
    float t = length2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / length2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float dx = a.x + ab.x * t - p.x;
    const float dy = a.y + ab.y * t - p.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Proper crossings only: segments that merely touch at an end do not count.
bool Cross(Vector2D a, Vector2D b, Vector2D c, Vector2D d)
{
    const Vector2D r(b.x - a.x, b.y - a.y);
    const Vector2D s(d.x - c.x, d.y - c.y);
    const float denominator = Cross(r, s);
    // Parallel and collinear segments never count as crossing.
    if (std::abs(denominator) < 1e-6f)
        return false;
    const Vector2D ca(c.x - a.x, c.y - a.y);
    const float t = Cross(ca, s) / denominator;
    const float u = Cross(ca, r) / denominator;
    // The 0.001 margins on both parameters exclude touches at or near an end.
    return t > 0.001f && t < 0.999f && u > 0.001f && u < 0.999f;
}

// The y of a mostly level segment at x, when x lies across it.
bool FloorYAt(const StaticSegmentRecord& s, float x, float& y)
{
    // Only segments running left to right with nonzero width qualify, so a right-to-left or
    // upright segment never gives a y.
    if (s.b.x <= s.a.x || x < s.a.x || x > s.b.x)
        return false;
    y = s.a.y + (s.b.y - s.a.y) * (x - s.a.x) / (s.b.x - s.a.x);
    return true;
}

const std::map<int, std::set<std::pair<std::uint32_t, int>>>& AllowedPairs()
{
    // The (user id, group) pairs each level's layer files may use. Level 5 allows only plain
    // floors.
    static const std::map<int, std::set<std::pair<std::uint32_t, int>>> allowed = {
        {0,
         {{0, 0},
          {99, 0},
          {99, 50},
          {1, 1},
          {55, 50},
          {70, 70},
          {71, 71},
          {72, 72},
          {73, 73},
          {74, 74},
          {75, 75}}},
        {1, {{0, 0}, {99, 0}, {99, 50}, {1, 1}, {56, 50}, {60, 50}}},
        {2, {{0, 0}, {99, 0}, {99, 50}, {1, 1}, {10, 10}, {60, 50}}},
        {12, {{0, 0}, {99, 0}, {99, 50}, {1, 1}, {57, 50}, {58, 50}, {60, 50}}},
        {5, {{0, 0}}},
    };
    return allowed;
}

// ---- every layer file ----

TEST(ResgenLevelFileTest, EveryLayerFileReadsWholeAndOnlyPlannedLayersHoldGeometry)
{
    int files = 0;
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != Resgen::ResourceKind::LayerCollision)
            continue;
        int level = -1, layer = -1;
        // Recovers the level and layer from the manifest path, which uses backslash separators.
        ASSERT_EQ(std::sscanf(std::string(record.path).c_str(), "Layers Collisions\\level%d_layer%d.txt", &level, &layer), 2);
        ++files;
        const Collected read = ReadLayer(level, layer);
        EXPECT_TRUE(read.circles.empty()) << record.path;
        const LevelPlan* plan = GetLayerPlan(level, layer);
        if (plan == nullptr)
        {
            // A layer with no plan must be exactly the empty file, with both counts zero.
            EXPECT_EQ(ReadText(LayerFile(level, layer)), "LineSegments 0\nCircles 0\n") << record.path;
            continue;
        }
        std::size_t planned = 0;
        for (const Piece& piece : plan->pieces)
            planned += piece.points.size() - 1;
        EXPECT_EQ(read.segments.size(), planned) << record.path;
        EXPECT_LE(read.segments.size(), 2999u);
        for (const StaticSegmentRecord& s : read.segments)
        {
            for (Vector2D p : {s.a, s.b})
            {
                EXPECT_TRUE(p.x >= plan->gridOrigin.x && p.x <= plan->gridOrigin.x + plan->gridWidth &&
                            p.y >= plan->gridOrigin.y && p.y <= plan->gridOrigin.y + plan->gridHeight)
                    << record.path << ": (" << p.x << ", " << p.y << ") outside the grid";
            }
            // .at() throws for a level missing from the table.
            EXPECT_TRUE(AllowedPairs().at(level).contains({s.userId, s.z}))
                << record.path << ": id " << s.userId << " group " << int(s.z);
            if (IsGround(s) && s.a.x != s.b.x)
            {
                // Ground must run left to right; a level ground segment drawn the other way fails.
                EXPECT_LT(s.a.x, s.b.x) << record.path << ": a floor running right to left faces down";
            }
        }
    }
    // The manifest must list exactly 58 layer files.
    EXPECT_EQ(files, 58);
    // The controls screen's bouncing figure has its floor below it.
    const Collected controls = ReadLayer(5, 1);
    ASSERT_EQ(controls.segments.size(), 1u);
    // The single floor must lie more than 70 below y = 13.
    EXPECT_LT(controls.segments[0].a.y, 13.0f - 70.0f);
}

// ---- the play levels ----

class PlayLevelTest : public ::testing::TestWithParam<int>
{
protected:
    const LevelPlan& Plan() const { return *GetPlan(GetParam()); }
    // Each test instance reads its level's layer 1 at construction, so the parse and token checks
    // run again for every test.
    Collected read = ReadLayer(GetParam(), 1);
};

TEST_P(PlayLevelTest, TheHeroStartsStandingOnAFloor)
{
    const Vector2D start = Plan().heroStart;
    bool standing = false;
    for (const StaticSegmentRecord& s : read.segments)
    {
        float y = 0;
        if (IsGround(s) && FloorYAt(s, start.x, y))
            standing = standing || (y <= start.y - 70.0f && y >= start.y - 73.0f);
    }
    EXPECT_TRUE(standing) << "no floor 70 to 73 below (" << start.x << ", " << start.y << ")";
}

TEST_P(PlayLevelTest, NoBodyStartsInsideAStaticItMeets)
{
    for (const Body& body : Plan().bodies)
    {
        for (const StaticSegmentRecord& s : read.segments)
        {
            // Only segments whose group the body meets can collide with it.
            if (std::find(body.meets.begin(), body.meets.end(), s.z) == body.meets.end())
                continue;
            for (const Circle& c : body.circles)
            {
                const Vector2D center(body.position.x + c.center.x, body.position.y + c.center.y);
                // The circle may reach into a segment by at most 0.5.
                EXPECT_GE(DistanceToSegment(center, s.a, s.b), c.radius - 0.5f)
                    << body.name << " at (" << body.position.x << ", " << body.position.y << ") cuts id " << s.userId
                    << " (" << s.a.x << ", " << s.a.y << ")-(" << s.b.x << ", " << s.b.y << ")";
            }
            for (const auto& [a, b] : body.segments)
            {
                const Vector2D wa(body.position.x + a.x, body.position.y + a.y);
                const Vector2D wb(body.position.x + b.x, body.position.y + b.y);
                EXPECT_FALSE(Cross(wa, wb, s.a, s.b)) << body.name << " at (" << body.position.x << ", "
                                                      << body.position.y << ") crosses id " << s.userId;
            }
        }
    }
}

TEST_P(PlayLevelTest, EveryPatrolIsBoundedByMarkersFacingIt)
{
    for (const Body& body : Plan().bodies)
    {
        if (!body.patrols)
            continue;
        // The patrol's horizontal extent is the union of its circles around the body's position.
        float left = body.position.x, right = body.position.x;
        for (const Circle& c : body.circles)
        {
            left = std::min(left, body.position.x + c.center.x - c.radius);
            right = std::max(right, body.position.x + c.center.x + c.radius);
        }
        // Survival bodies look for a kTurnRightEnd marker on the right. All others use
        // kTurnLeftEnd on both sides.
        const std::uint32_t rightId = body.survival ? Ids::kTurnRightEnd : Ids::kTurnLeftEnd;
        for (const Circle& c : body.circles)
        {
            const float y = body.position.y + c.center.y;
            bool bounded[2] = {false, false};
            for (const StaticSegmentRecord& s : read.segments)
            {
                // Only upright markers spanning the circle's height can stop it.
                if (s.a.x != s.b.x || y < std::min(s.a.y, s.b.y) || y > std::max(s.a.y, s.b.y))
                    continue;
                // Facing right runs down; facing left runs up.
                if (s.userId == Ids::kTurnLeftEnd && s.a.x < left && s.a.y > s.b.y)
                    bounded[0] = true;
                if (s.userId == rightId && s.a.x > right && s.a.y < s.b.y)
                    bounded[1] = true;
            }
            EXPECT_TRUE(bounded[0] && bounded[1]) << body.name << " at (" << body.position.x << ", " << body.position.y
                                                  << "): left " << bounded[0] << ", right " << bounded[1];
        }
    }
}

TEST_P(PlayLevelTest, RidesStayClearAndMeetAFloorAtTheTop)
{
    for (const Ride& ride : Plan().rides)
    {
        bool met = false;
        for (const StaticSegmentRecord& s : read.segments)
        {
            if (s.z == 0)
            {
                // The box a ride sweeps runs from its low surface minus the body's depth up to its
                // high surface. Any group-0 segment in that box fails.
                const float bottom = ride.lowSurface - ride.bodyBottom;
                const bool inside = std::max(s.a.x, s.b.x) >= ride.left && std::min(s.a.x, s.b.x) <= ride.right &&
                                    std::max(s.a.y, s.b.y) >= bottom && std::min(s.a.y, s.b.y) <= ride.highSurface;
                EXPECT_FALSE(inside) << ride.name << " rides through (" << s.a.x << ", " << s.a.y << ")";
            }
            if (IsGround(s))
                for (Vector2D p : {s.a, s.b})
                    met = met || ((std::abs(p.x - ride.left) < 40 || std::abs(p.x - ride.right) < 40) &&
                                  std::abs(p.y - ride.highSurface) <= 10);
        }
        // A platform the level pins beside the stop counts as well.
        for (const Body& body : Plan().bodies)
            for (const auto& [a, b] : body.segments)
                if (body.name == "miniflat")
                    for (Vector2D p : {a, b})
                    {
                        const Vector2D w(body.position.x + p.x, body.position.y + p.y);
                        met = met || ((std::abs(w.x - ride.left) < 40 || std::abs(w.x - ride.right) < 40) &&
                                      std::abs(w.y - ride.highSurface) <= 10);
                    }
        EXPECT_TRUE(met) << "nothing to step onto at the top of " << ride.name;
    }
}

TEST_P(PlayLevelTest, NoStepUpOnTheRouteIsHigherThanTheJump)
{
    const std::vector<RoutePoint>& route = Plan().route;
    ASSERT_GE(route.size(), 2u);
    // The route must begin at the hero's start.
    EXPECT_EQ(route.front().position, Plan().heroStart);
    for (std::size_t i = 1; i < route.size(); ++i)
    {
        if (!route[i].ride)
        {
            // Ride legs are exempt. Every other leg may climb at most kMaxStepUp, and drops are
            // unlimited.
            EXPECT_LE(route[i].position.y - route[i - 1].position.y, kMaxStepUp) << "step " << i;
        }
    }
}

TEST_P(PlayLevelTest, TheHerosSideBoundsHoldItsStartAndRouteBetweenThem)
{
    // Several bounds on one side keep the innermost. The direction of an upright segment tells
    // which side it bounds.
    float left = -1e9f, right = 1e9f;
    int bounds = 0;
    for (const StaticSegmentRecord& s : read.segments)
    {
        if (s.userId != Ids::kMapEdge || s.z != Ids::kHazardGroup || s.a.x != s.b.x)
            continue;
        ++bounds;
        // Facing right runs down; facing left runs up.
        if (s.a.y > s.b.y)
            left = std::max(left, s.a.x);
        else
            right = std::min(right, s.a.x);
    }
    // There must be exactly one bound on each side.
    ASSERT_EQ(bounds, 2);
    std::vector<Vector2D> places = {Plan().heroStart};
    for (const RoutePoint& point : Plan().route)
        places.push_back(point.position);
    for (Vector2D at : places)
    {
        // The hero's whole radius must fit between the bounds, at the start and at every route
        // point.
        EXPECT_GE(at.x - kHeroRadius, left) << "(" << at.x << ", " << at.y << ")";
        EXPECT_LE(at.x + kHeroRadius, right) << "(" << at.x << ", " << at.y << ")";
    }
}

// The four play levels checked.
INSTANTIATE_TEST_SUITE_P(Levels, PlayLevelTest, ::testing::Values(0, 1, 2, 12));

TEST(ResgenLevelFileTest, StageTwosExitLedgeIsWalledOffFromTheStartUpToTheTopRow)
{
    // At any height the hero's body can pass under the top row, from the start's floor up, the
    // way straight across from the start to the exit meets solid rock first.
    const LevelPlan& plan = *GetPlan(12);
    const Collected read = ReadLayer(12, 1);
    float door = 0;
    for (const StaticSegmentRecord& s : read.segments)
        if (s.userId == Ids::kExitStageII)
            door = s.a.x;
    ASSERT_GT(door, plan.heroStart.x);
    // The y of the hero's lowest point when standing at the start.
    const float floor = plan.heroStart.y + kHeroCircleY - kHeroRadius;
    // Scans every 5 units up to where the hero's full height would reach 1905.
    for (float y = floor; y + 2 * kHeroRadius <= 1905.0f; y += 5.0f)
    {
        const bool walled = std::any_of(read.segments.begin(), read.segments.end(),
                                        [&](const StaticSegmentRecord& s)
                                        {
                                            // A wall is an upward-running map edge in group 0,
                                            // strictly between the start and the door, covering
                                            // this y.
                                            return s.userId == Ids::kMapEdge && s.z == 0 && s.a.x == s.b.x &&
                                                   s.a.x > plan.heroStart.x && s.a.x < door &&
                                                   s.a.y < s.b.y && y >= s.a.y && y <= s.b.y;
                                        });
        EXPECT_TRUE(walled) << "open at y " << y;
    }
}

TEST(ResgenLevelFileTest, PlatformsWithoutShapesGetASurfaceAtTheirDrawnTop)
{
    // (level, position, drawn top): the five "sflat" and the tutorial's two bodiless "miniflat".
    const std::vector<std::tuple<int, Vector2D, float>> platforms = {
        {2, {281, 189}, 20}, {2, {1497, 189}, 20}, {2, {466, 258}, 20}, {2, {1323, 258}, 20},
        {2, {881, 189}, 20}, {0, {1393, 860}, 41}, {0, {2121, 805}, 41}};
    for (const auto& [level, at, top] : platforms)
    {
        const Collected read = ReadLayer(level, 1);
        // Bindings are captured through copies: clang 14 cannot capture them directly.
        const bool found = std::any_of(read.segments.begin(), read.segments.end(), [&, at = at, top = top](const StaticSegmentRecord& s) {
            // The surface must run exactly from 67 left to 61 right of the platform's position, at
            // its drawn top.
            return IsGround(s) && s.a == Vector2D(at.x - 67, at.y + top) && s.b == Vector2D(at.x + 61, at.y + top);
        });
        EXPECT_TRUE(found) << "level " << level << " platform at (" << at.x << ", " << at.y << ")";
    }
}

TEST(ResgenLevelFileTest, BothCampaignStagesShareTheFloorsOfTheirCommonRows)
{
    auto shared = [](int level) {
        // Collects the plain floors lying in the shared rows. It also fails on any floor with only
        // one end inside those rows.
        std::set<std::tuple<float, float, float, float>> floors;
        for (const StaticSegmentRecord& s : ReadLayer(level, 1).segments)
        {
            if (s.userId != 0 || s.z != 0)
                continue;
            const bool aIn = s.a.y >= kSharedRowsBottom && s.a.y <= kSharedRowsTop;
            const bool bIn = s.b.y >= kSharedRowsBottom && s.b.y <= kSharedRowsTop;
            EXPECT_EQ(aIn, bIn) << "a floor of level " << level << " crosses the shared rows' edge";
            if (aIn && bIn)
                floors.insert({s.a.x, s.a.y, s.b.x, s.b.y});
        }
        return floors;
    };
    const auto stageOne = shared(1);
    EXPECT_FALSE(stageOne.empty());
    // Both stages must hold exactly the same set of shared floors, compared coordinate for
    // coordinate.
    EXPECT_EQ(stageOne, shared(12));
}

TEST(ResgenLevelFileTest, TheTeleportLandsAboveGround)
{
    const LevelPlan& plan = *GetPlan(12);
    ASSERT_TRUE(plan.hasTeleportTarget);
    float highest = -1e9f;
    for (const StaticSegmentRecord& s : ReadLayer(12, 1).segments)
    {
        float y = 0;
        // Only ground at least 70 below the landing point counts, so the hero lands on the highest
        // such floor.
        if (IsGround(s) && FloorYAt(s, plan.teleportTarget.x, y) && y <= plan.teleportTarget.y - 70.0f)
            highest = std::max(highest, y);
    }
    EXPECT_GT(highest, 1800.0f) << "the hero lands on the top row";
}

TEST(ResgenLevelFileTest, FireLiesUnderEveryFlamesAndDoorsStandAtTheirMarkers)
{
    // The flames objects of the levels: a fire piece in the floor across each, inside its picture
    // (288 high, drawn at 1.5 times in stage I).
    const std::vector<std::pair<int, std::vector<Vector2D>>> flames = {
        {1, {{2741, 223}, {1073, 287}, {644, 126}, {853.5f, 182}, {1718.5f, 324}, {2609.5f, 236}, {3036.5f, 235}, {2885, 255}}},
        {12, {{741, 1918}, {2269, 1914}, {3168, 1932}, {1023, 1920}, {1346, 1911}, {1643, 1908}, {2970, 1933},
              {1942, 1919}, {2650, 1914}}},
        {2, {{269, 109}, {199, 154}, {1585.5f, 162}, {1513.5f, 107}}},
    };
    for (const auto& [level, places] : flames)
    {
        const Collected read = ReadLayer(level, 1);
        for (Vector2D at : places)
        {
            const bool burning = std::any_of(read.segments.begin(), read.segments.end(), [&, level = level](const StaticSegmentRecord& s) {
                // Half the picture's height: 288 × 1.5 / 2 = 216 in level 1, and 144 elsewhere.
                const float half = level == 1 ? 216.0f : 144.0f;
                // A fire segment must span the flames' x, with its start within half the picture's
                // height of the flames.
                return s.userId == Ids::kFire && s.a.x <= at.x && s.b.x >= at.x && std::abs(s.a.y - at.y) < half;
            });
            EXPECT_TRUE(burning) << "level " << level << ": no fire under the flames at (" << at.x << ", " << at.y << ")";
        }
    }
    // Exits and teleports at the sprites that mark them, standing across the hero's body there.
    const std::vector<std::tuple<int, std::uint32_t, Vector2D>> doors = {
        {0, Ids::kExitTutorial, {265, 864}}, {1, Ids::kExitStageI, {2159, 1233}}, {12, Ids::kExitStageII, {3122, 1744}},
        {12, Ids::kTeleport, {2159, 1233}},  {12, Ids::kTeleport, {3075, 1286}}};
    for (const auto& [level, id, at] : doors)
    {
        const Collected read = ReadLayer(level, 1);
        const bool found = std::any_of(read.segments.begin(), read.segments.end(), [&, id = id, at = at](const StaticSegmentRecord& s) {
            // Upright, from below the marker's centre to above the body of a hero standing there.
            return s.userId == id && std::abs(s.a.x - at.x) < 60 && s.a.x == s.b.x && std::min(s.a.y, s.b.y) <= at.y &&
                   std::max(s.a.y, s.b.y) >= at.y + 50;
        });
        EXPECT_TRUE(found) << "level " << level << ": no id " << id << " at (" << at.x << ", " << at.y << ")";
    }
}

// ---- the tiles ----

bool IsSky(const std::uint8_t* p)
{
    // An opaque pixel whose byte 2 exceeds byte 0 by more than 15.
    return p[2] > p[0] + 15 && p[3] == 255;
}
bool IsEarth(const std::uint8_t* p)
{
    // An opaque pixel whose byte 0 exceeds byte 2 by more than 40.
    return p[0] > p[2] + 40 && p[3] == 255;
}

TEST(ResgenLevelFileTest, TilesShowSkyAboveAndGroundBelowEveryFloor)
{
    int samples = 0;
    for (const Resgen::ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != Resgen::ResourceKind::MapTile)
            continue;
        std::string name(record.path.substr(record.path.find_last_of('\\') + 1));
        // The file name without its folder, then with its four-character extension removed, names
        // the tile in the plans.
        name.resize(name.size() - 4);
        const std::vector<const LevelPlan*> plans = GetPlansShowing(name);
        ASSERT_FALSE(plans.empty()) << name;
        PAL::Bitmap tile;
        ASSERT_TRUE(PAL::LoadImageFile((std::filesystem::path(RESGEN_OUTPUT_FOLDER) / Resgen::GetOutputPath(record)).string(), tile));
        ASSERT_EQ(tile.width, 800);
        ASSERT_EQ(tile.height, 600);
        Vector2D center;
        // The tile's centre comes from the first plan that shows it.
        for (const Tile& t : plans.front()->tiles)
            if (t.name == name)
                center = t.center;
        // Things that stand on floors: doors, portals and embers are drawn above them.
        std::vector<float> busy;
        // x positions of exits, teleports and fire from every plan showing the tile. Samples
        // within 60 of any of them are skipped.
        for (const LevelPlan* plan : plans)
            for (const Piece& piece : plan->pieces)
                if (piece.kind == PieceKind::Exit || piece.kind == PieceKind::Teleport || piece.kind == PieceKind::Fire)
                    for (Vector2D p : piece.points)
                        busy.push_back(p.x);
        for (const LevelPlan* plan : plans)
        {
            for (const Piece& piece : plan->pieces)
            {
                if (piece.kind != PieceKind::Floor)
                    continue;
                for (std::size_t i = 1; i < piece.points.size(); ++i)
                {
                    const Vector2D a = piece.points[i - 1], b = piece.points[i];
                    // Floor segments shorter than 60 are skipped. Longer ones are sampled every
                    // 40, starting 25 in from each end.
                    if (b.x - a.x < 60)
                        continue;
                    for (float x = a.x + 25; x <= b.x - 25; x += 40)
                    {
                        if (std::any_of(busy.begin(), busy.end(), [&](float bx) { return std::abs(bx - x) < 60; }))
                            continue;
                        const float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
                        // The tile covers 400 either side of its centre. For example, centre x
                        // 1200 and x 1000 give column 200.
                        const int px = static_cast<int>(std::lround(x - (center.x - 400)));
                        // World y rises upward while pixel rows run downward. For example, centre
                        // y 900 and floor y 850 give row 343 at 7 above the floor and row 362 at
                        // 12 below it.
                        const int above = static_cast<int>(std::lround(center.y + 300 - (y + 7)));
                        const int below = static_cast<int>(std::lround(center.y + 300 - (y - 12)));
                        // Samples that fall outside the 800 by 600 picture are skipped.
                        if (px < 0 || px >= 800 || above < 0 || below >= 600)
                            continue;
                        ++samples;
                        EXPECT_TRUE(IsSky(tile.Pixel(px, above))) << name << ": no sky above (" << x << ", " << y << ")";
                        EXPECT_TRUE(IsEarth(tile.Pixel(px, below))) << name << ": no ground below (" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
    // Requires more than 200 samples across all tiles, so the check cannot pass by skipping nearly
    // everything.
    EXPECT_GT(samples, 200);
}

} // namespace
