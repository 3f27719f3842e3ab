// The game's level factory in MyGame under Xvfb: the real collision, physics and sound engines
// (OpenAL Soft's null driver), the real GUI manager, the recording network layer and the
// generated resources in the program folder. The tables below are transcribed from the level and
// juke-box tables on their own, not from the factory's rows.

#include "game/levels/MyLevelFactory.h"

#include "collision/Collision_Engine.h"
#include "core/Core_ClassRegistry.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_StaticCollisionFile.h"
#include "framework/Marrowbeck_Text.h"
#include "framework/testing/Marrowbeck_GameFixture.h"
#include "game/MyGame.h"
#include "game/levels/Levels_LevelRows.h"
#include "game/levels/Levels_Rows.h"
#include "game/testing/Game_TestSupport.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "math/Math_Random.h"
#include "sound/Sound_SoundEngine.h"
#include "sound/Sound_SoundSource.h"

#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using Levels::Music;
using Math::Vector2D;

// ---- The tables as written ----

struct ExpectedLayer
{
    // For the HUD layer the test expects the level's name followed by "_HUD".
    const char* name; // null: the HUD layer, named after the level
    float z;
    // Origin, width and height of the layer's collision grid; columns and rows are derived from
    // them at 100 units per cell.
    Vector2D origin;
    int width;
    int height;
};

struct ExpectedMusic
{
    Music music;
    float fadeTime;
    bool repeat;
    float volume;
};

// Levels are listed in index order, so vector position i is level i.
struct ExpectedLevel
{
    const char* name;
    const char* levelClass;
    bool clearBackBuffer;
    bool hasMusic;
    ExpectedMusic music;
    const char* cameraClass;
    float fieldOfView;
    const char* cameraName;
    Vector2D cameraPosition;
    bool mounted;
    std::vector<ExpectedLayer> layers;
};

const Vector2D kStdOrigin(-400, -300);
// HUD layer used by most menu screens: origin (-400, -300), 800 by 600.
const ExpectedLayer kStdHud{nullptr, 0.0f, kStdOrigin, 800, 600};
// Used only where hasMusic is false, so none of its fields are ever compared.
constexpr ExpectedMusic kNone{Music::Menu, 0, false, 0};
// Menu music: fade 1, repeating, volume 1.
constexpr ExpectedMusic kMenu{Music::Menu, 1, true, 1};

// Builds a screen-style level with a Marrowbeck::Camera at field of view 45, named camera0, at (0,
// 0), unmounted, and layers HUD, l1 and l2 (z 724.264). grid1 only overrides the grid of l1, never
// its name or z.
ExpectedLevel Screen(const char* name, const char* cls, bool music, ExpectedMusic m, const char* l1, float z1,
                     const char* l2, ExpectedLayer grid1 = {})
{
    ExpectedLayer first{l1, z1, kStdOrigin, 800, 600};
    // The default {} has width 0, which means no override.
    if (grid1.width != 0)
    {
        first.origin = grid1.origin;
        first.width = grid1.width;
        first.height = grid1.height;
    }
    // clearBackBuffer is always false here; the bool argument fills hasMusic. Levels that clear
    // the back buffer set the flag afterwards.
    return ExpectedLevel{name,      cls,      false,    music, m, "Marrowbeck::Camera", 45.0f, "camera0",
                         Vector2D(0, 0), false, {kStdHud, first, ExpectedLayer{l2, 724.264f, kStdOrigin, 800, 600}}};
}

std::vector<ExpectedLevel> ExpectedLevels()
{
    std::vector<ExpectedLevel> levels;
    // The playing levels are written out in full, since their HUD layer has a grid of its own.
    levels.push_back({"Tutorial_Level_0", "PlayingLevelClass", false, true, {Music::Tutorial, 0, true, 0.8f},
                      "TutorialCameraClass", 50, "tutorial_camera", Vector2D(464, 373), true,
                      {{nullptr, 0, Vector2D(-413, -300), 813, 600},
                       {"Map_Layer", 0, kStdOrigin, 3746, 1500},
                       {"Camera_Layer", 724.264f, kStdOrigin, 880, 689}}});
    levels.push_back({"Campaign_PartI_Level_1", "PlayingLevelClass", false, true, {Music::Campaign, 1, true, 0.8f},
                      "CampaignPartI_CameraClass", 50, "campaign_I_camera", Vector2D(266, 352), false,
                      {{nullptr, 0, Vector2D(-576, -300), 985, 1283},
                       {"Map_Layer", 0, kStdOrigin, 3600, 2100},
                       {"Camera_Layer", 724.264f, kStdOrigin, 800, 668}}});
    levels.push_back({"Survival_Level_2", "PlayingLevelClass", false, true, {Music::Survival, 0, true, 1},
                      "SurvivalCameraClass", 50, "survival_camera", Vector2D(981, 169), true,
                      {kStdHud,
                       {"Map_Layer", 0, Vector2D(-400, -832), 2087, 1432},
                       {"Camera_Layer", 724.264f, kStdOrigin, 1397, 600}}});
    // The start menu alone gets a fourth layer, Cloud_Layer at z 100. The layer-slot-3 check
    // applies only to levels with fewer than four layers.
    ExpectedLevel menu = Screen("Start_Menu_Level_3", "Marrowbeck::Level", true, kMenu, "Menu_Layer", 0, "Camera_Layer");
    menu.layers.push_back({"Cloud_Layer", 100, Vector2D(-512, -389), 1115, 729});
    levels.push_back(menu);
    levels.push_back(Screen("Game_Mode_Level_4", "BackToMenuClass", true, kMenu, "Menu_Layer", 0, "Camera_Layer"));
    levels.push_back(Screen("Controls_Level_5", "BackToMenuClass", true, kMenu, "Menu_Layer", 0, "Camera_Layer",
                            {nullptr, 0, Vector2D(-400, -342), 800, 701}));
    levels.push_back(Screen("Highscore_Level_6", "HighScoresMenuClass", true, kMenu, "Menu_Layer", 0, "Camera_Layer"));
    levels.push_back(Screen("Credits_Level_7", "BackToMenuClass", true, kMenu, "Menu_Layer", 0, "Camera_Layer"));
    levels.push_back(Screen("Game_Over_Level_8", "BackToMenuClass", true, {Music::GameOver, 0, false, 1}, "layer1", 0,
                            "layer2"));
    levels.push_back(Screen("Victory_Level_9", "BackToMenuClass", true, {Music::Victory, 1, false, 1}, "layer1", 0,
                            "layer2"));
    levels.push_back(Screen("Load_CampaignI_Level10", "LoadClass", false, kNone, "layer1", 0, "layer2"));
    // The stage-clear screen's first layer sits at z 5, not 0.
    levels.push_back(Screen("Stage_Clear_Level_11", "NextLevelClass", true, {Music::StageCleared, 1, false, 1},
                            "Menu_Layer", 5, "layer2"));
    // Level 12 differs from the other playing levels: map layer z 0.1 and camera layer z 724.364.
    levels.push_back({"Campaign_PartII_Level_12", "PlayingLevelClass", false, true, {Music::Campaign, 1, true, 0.8f},
                      "CampaignPartII_CameraClass", 50, "campaign_II_camera", Vector2D(2432, 1723), true,
                      {{nullptr, 0, Vector2D(-690, -353), 1092, 1924},
                       {"Map_Layer", 0.1f, kStdOrigin, 3669, 2700},
                       {"Camera_Layer", 724.364f, kStdOrigin, 2848, 2039}}});
    levels.push_back(Screen("Enter_Name_Level_13", "Marrowbeck::Level", false, kNone, "layer1", 0, "layer2"));
    levels.push_back(Screen("Option_Menu_Level_14", "OptionLevelClass", true, kMenu, "Menu_Layer", 0, "Camera_Layer",
                            {nullptr, 0, Vector2D(-400, -385), 800, 685}));
    ExpectedLevel start = Screen("Start_Screen_Level_15", "StartScreenLevelClass", false, kNone, "layer1", 0, "layer2",
                                 {nullptr, 0, Vector2D(-400, -350), 800, 700});
    // The only Screen-built level that clears its back buffer.
    start.clearBackBuffer = true;
    levels.push_back(start);
    levels.push_back(Screen("Load_CampaignII_Level_16", "LoadClass", false, kNone, "layer1", 0, "layer2"));
    levels.push_back(Screen("Load_Survival_Level_17", "LoadClass", false, kNone, "layer1", 0, "layer2"));
    levels.push_back(Screen("Load_Tutorial_Level_18", "LoadClass", false, kNone, "layer1", 0, "layer2"));
    return levels;
}

// ---- A stand-in for the form class while it is not linked into this program ----

class StandInForm : public GUI::Form
{
public:
    const char* GetClassName() const override { return MyLevelFactory::kHighScoreFormClass; }
    // Reports the size of this class.
    std::size_t GetSize() const override { return sizeof(StandInForm); }
};

// Creation function handed to the class registry for kHighScoreFormClass.
Core::Object* MakeStandInForm()
{
    return new StandInForm();
}

// The first registration wins: the real class, once linked, keeps its place.
void RegisterStandIns()
{
    // Runs in every SetUp. Under the first-wins rule, each call after the first registration
    // leaves the registry as it was.
    Core::ClassRegistry::Register(Core::ClassRegistration(MyLevelFactory::kHighScoreFormClass, &MakeStandInForm));
}

// ---- The calendar clock the juke-boxes read ----

std::int64_t s_calendarSeconds = 0;
// Counts the clock reads, so a test can tell whether a level build reseeded from the clock. Tests
// reset it before each switch.
int s_calendarReads = 0;
// Installed by SetUp through SetCalendarClock. It returns whatever the test put in
// s_calendarSeconds.
std::int64_t TestCalendar()
{
    ++s_calendarReads;
    return s_calendarSeconds;
}

// How many draws lead from a seed to the generator's state (the frame after a build draws a few
// for the scene's bounding volumes); -1 when the state is not on that seed's sequence.
int DrawsSinceSeed(std::uint32_t seed, std::uint32_t state)
{
    // The search is capped at 100000 draws; past that the state counts as off the sequence.
    for (int draws = 0; draws < 100000; ++draws)
    {
        // The check comes before the step, so a state equal to the seed gives 0 draws.
        if (seed == state)
            return draws;
        // Unsigned arithmetic, so each step wraps modulo 2^32.
        seed = seed * 214013u + 2531011u;
    }
    return -1;
}

// The sound engine keeps its main source over level switches; every other source is music's.
std::size_t MusicSources(SoundEngine& sound)
{
    // The main source is subtracted only when one exists, e.g. 2 managed sources plus a main
    // source give 1 music source.
    return sound.GetManagedSourceCount() - (sound.GetMainSource() ? 1u : 0u);
}

// ---- Level 0's hero, for the mount ----

// 29 rows with "hero" as the 29th, like the tutorial's map layer.
constexpr Levels::TextRow kFiller = Levels::TextRow{.text = "x", .font = "Help_font", .name = "filler"};
// Fills all 29 rows with the filler row, then renames the last. Being constexpr, kHeroRows is
// built at compile time.
constexpr std::array<Levels::ObjectRow, 29> HeroRows()
{
    std::array<Levels::ObjectRow, 29> rows{};
    for (Levels::ObjectRow& row : rows)
        row = kFiller;
    // Array index 28 is looked up later as GetObjectSlots().Get(0, 1, 29), i.e. row 29 counting
    // from 1.
    rows[28] = kFiller.Named("hero");
    return rows;
}
constexpr std::array<Levels::ObjectRow, 29> kHeroRows = HeroRows();
constexpr Levels::LayerTable kTutorialHero[] = {{0, 1, kHeroRows, {}}};

// The builders end with the level-created hook through the virtual table: this one notes the
// camera's position as built, before the first frame moves a following camera.
class BuildWatchingFactory : public MyLevelFactory
{
public:
    using MyLevelFactory::MyLevelFactory;
    // Records the index, the camera's position and its mount as they stand at build time. It then
    // calls the base hook, so the factory's own work still runs.
    void OnLevelCreated(std::uint32_t index) override
    {
        hookedLevels.push_back(index);
        Marrowbeck::Camera* camera = GetCameraSlot(index);
        // (-1, -1) and a null mount mark a level whose camera slot is empty.
        builtCameraPosition = camera ? camera->GetPositionValue() : Vector2D(-1, -1);
        builtMount = camera ? camera->GetMountSupportPtr() : nullptr;
        MyLevelFactory::OnLevelCreated(index);
    }
    // Tests clear this list before a switch, so it holds only that build's calls.
    std::vector<std::uint32_t> hookedLevels;
    Vector2D builtCameraPosition;
    Marrowbeck::GameObject* builtMount = nullptr;
};

class FactoryTest : public GameTesting::MyGameTest
{
protected:
    void SetUp() override
    {
        MyGameTest::SetUp();
        // When the base fixture skips the test, none of the setup below runs.
        if (IsSkipped())
            return;
        RegisterStandIns();
        // The generated resources, read in place.
        std::filesystem::create_directory_symlink(std::filesystem::path(RESGEN_OUTPUT_FOLDER) / "Resources",
                                                  programFolder.Path("Resources"));
        // The previous clock is kept so TearDown can put it back. The start time is set after
        // installing the test clock.
        previousClock = MyLevelFactory::SetCalendarClock(&TestCalendar);
        s_calendarSeconds = 1700000000;
    }
    void TearDown() override
    {
        MyGameTest::TearDown();
        // Drops the handle to the factory once the base teardown has run.
        levelFactory = nullptr;
        MyLevelFactory::SetCalendarClock(previousClock);
    }

    // Makes a new watching factory with the given layer tables (none by default), builds a game
    // starting at level, and starts the stepper.
    MyGame* Start(std::uint32_t level, std::span<const Levels::LayerTable> tables = {})
    {
        levelFactory = new BuildWatchingFactory(tables);
        MyGame* made = BuildGameWith<MyGame>(levelFactory.Get(), level);
        stepper->Start(*made);
        return made;
    }
    // Requests the level, then steps once; callers read the new level right after this returns.
    void Switch(MyGame& running, std::uint32_t level)
    {
        running.GoToLevelByIndex(level);
        stepper->Step(running);
    }

    // The game's list must be exactly the factory's 101 actor slots, in order. A second build left
    // behind would make it 202 and fail the ASSERT.
    void ExpectActorsAgree(const Marrowbeck::Game& running) const
    {
        const std::vector<Collision2D::CollisionActor*> assets = running.GetCollisionAssetsList();
        ASSERT_EQ(assets.size(), 101u);
        for (std::uint32_t i = 0; i < 101; ++i)
            EXPECT_EQ(assets[i], levelFactory->GetActorSlot(i)) << i;
    }

    Core::ObjectHandle<BuildWatchingFactory> levelFactory;
    MyLevelFactory::CalendarClock previousClock = nullptr;
};

TEST(LevelFactory, CountsNineteenLevelsAndFindsThemByExactName)
{
    const Core::ObjectHandle<MyLevelFactory> made(new MyLevelFactory());
    EXPECT_EQ(made->GetLevelsCount(), 19u);
    const std::vector<ExpectedLevel> levels = ExpectedLevels();
    for (std::uint32_t i = 0; i < levels.size(); ++i)
    {
        // Seeded with 99, so the check below shows that the lookup wrote the index; level i must
        // map to index i.
        std::uint32_t index = 99;
        EXPECT_TRUE(made->GetLevelIndexByName(levels[i].name, index)) << levels[i].name;
        EXPECT_EQ(index, i);
    }
    struct Miss
    {
        const char* name;
    };
    // Near-misses: an added or dropped underscore, other letter case, a trailing space, a prefix
    // and an empty name. Lookup must match exactly.
    const Miss misses[] = {{"Load_CampaignI_Level_10"}, {"tutorial_level_0"}, {"TUTORIAL_LEVEL_0"},
                           {"Tutorial_Level_0 "},      {"Tutorial_Level"},   {""},
                           {"Load_CampaignII_Level16"}};
    for (const Miss& miss : misses)
    {
        std::uint32_t index = 77;
        EXPECT_FALSE(made->GetLevelIndexByName(miss.name, index)) << miss.name;
        // On a miss the out parameter keeps its earlier value, 77.
        EXPECT_EQ(index, 77u) << miss.name;
    }
}

// Every generated static segment reaches into its layer's grid (the cells SetLayerGrid makes:
// width / cell + 1 columns, height / cell + 1 rows), so it is entered where bodies meet it.
TEST(LevelFactory, EveryGeneratedStaticSegmentReachesItsLayersGrid)
{
    // Collects segments only; circles are ignored.
    struct Segments : Marrowbeck::StaticCollisionSink
    {
        void OnLineSegment(const Marrowbeck::StaticSegmentRecord& record) override { list.push_back(record); }
        void OnCircle(const Marrowbeck::StaticCircleRecord&) override {}
        std::vector<Marrowbeck::StaticSegmentRecord> list;
    };
    // The segment clipped against the closed box keeps some part of it.
    const auto reaches = [](Math::Vector2D a, Math::Vector2D b, double left, double right, double bottom, double top) {
        // [t0, t1] is the part of the segment still inside the box, starting with the whole
        // segment.
        double t0 = 0.0;
        double t1 = 1.0;
        // Clips one axis. E.g. start 0, delta 200 against [50, 100] gives enter 0.25 and leave
        // 0.5, so t0 becomes 0.25 and t1 becomes 0.5.
        const auto clip = [&](double start, double delta, double low, double high) {
            // A segment parallel to this axis reaches the box only if its fixed coordinate lies
            // within [low, high], ends included.
            if (delta == 0.0)
                return low <= start && start <= high;
            const double enter = (low - start) / delta;
            const double leave = (high - start) / delta;
            // min and max keep the right order when delta is negative and enter exceeds leave.
            t0 = std::max(t0, std::min(enter, leave));
            t1 = std::min(t1, std::max(enter, leave));
            return t0 <= t1;
        };
        // Both axes must leave a non-empty range; && skips the y clip once x fails.
        return clip(a.x, static_cast<double>(b.x) - a.x, left, right) &&
               clip(a.y, static_cast<double>(b.y) - a.y, bottom, top);
    };
    std::size_t files = 0;
    for (std::uint32_t level = 0; level < Levels::kLevelCount; ++level)
    {
        const Levels::LevelRow& row = Levels::GetLevelRows()[level];
        for (std::uint32_t m = 0; m < row.layerCount; ++m)
        {
            const std::filesystem::path path = std::filesystem::path(RESGEN_OUTPUT_FOLDER) / "Resources" /
                                               "Layers Collisions" /
                                               ("level" + std::to_string(level) + "_layer" + std::to_string(m) + ".txt");
            std::ifstream in(path, std::ios::binary);
            // Not every layer has a collision file; missing ones are skipped.
            if (!in)
                continue;
            ++files;
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Segments segments;
            // The files carry user ids, so they are parsed in the WithUserIds format.
            Marrowbeck::ParseStaticCollisionText(text, Marrowbeck::StaticCollisionFormat::WithUserIds, segments);
            const Levels::GridRow& grid = row.layers[m].grid;
            const double left = grid.origin.x;
            const double bottom = grid.origin.y;
            const double right = left + (grid.width / Levels::kGridCellSize + 1) * Levels::kGridCellSize;
            const double top = bottom + (grid.height / Levels::kGridCellSize + 1) * Levels::kGridCellSize;
            for (const Marrowbeck::StaticSegmentRecord& segment : segments.list)
                EXPECT_TRUE(reaches(segment.a, segment.b, left, right, bottom, top))
                    << path.filename() << ": (" << segment.a.x << ", " << segment.a.y << ") to (" << segment.b.x
                    << ", " << segment.b.y << ")";
        }
    }
    // At least one file must be read, so the test cannot pass with no resources found.
    EXPECT_GT(files, 0u);
}

TEST(LevelFactory, ResetBeforeAnyBuildAndTwiceIsHarmless)
{
    const Core::ObjectHandle<MyLevelFactory> made(new MyLevelFactory());
    // Reset on a factory that never built anything, twice over, leaves its slots null.
    made->Reset();
    made->Reset();
    EXPECT_EQ(made->GetViewportSlot(), nullptr);
    EXPECT_EQ(made->GetLevelSlot(0), nullptr);
}

TEST_F(FactoryTest, EveryLevelIsBuiltAsTabled)
{
    // Starts at level 15, then switches to every level in index order, 15 included.
    MyGame* running = Start(15);
    const std::vector<ExpectedLevel> table = ExpectedLevels();
    Collision2D::CollisionEngine* collision = running->GetCollisionEnginePtr();
    for (std::uint32_t index = 0; index < table.size(); ++index)
    {
        SCOPED_TRACE("level " + std::to_string(index));
        const ExpectedLevel& expected = table[index];
        levelFactory->hookedLevels.clear();
        // Seeding with 999 lets a build without music be recognised: the generator must still be
        // on 999's sequence afterwards.
        Math::SeedRandomGenerator(999);
        // A distinct clock value per level shows that a music level reseeded from its own build.
        s_calendarSeconds = 1700000000 + index;
        s_calendarReads = 0;
        Switch(*running, index);
        Marrowbeck::Level* level = running->GetCurrentLevelPtr();
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level, levelFactory->GetLevelSlot(index));
        EXPECT_STREQ(level->GetClassName(), expected.levelClass);
        EXPECT_EQ(level->GetNameValue().ToStd(), expected.name);
        EXPECT_EQ(level->GetClearBackBufferValue(), expected.clearBackBuffer);
        // The clear colour is checked only for levels that clear the back buffer.
        if (expected.clearBackBuffer)
        {
            const Color& clear = level->GetClearColorValue();
            EXPECT_EQ(clear, Color(0, 0, 0, 1));
        }

        // Layers: names, z, indices and the grid the collision engine holds.
        ASSERT_EQ(level->GetLayersCountValue(), expected.layers.size());
        for (std::uint32_t m = 0; m < expected.layers.size(); ++m)
        {
            SCOPED_TRACE("layer " + std::to_string(m));
            const ExpectedLayer& want = expected.layers[m];
            Marrowbeck::Layer* layer = level->GetLayerAt(m);
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer, levelFactory->GetLayerSlot(m));
            EXPECT_EQ(layer->GetIndexValue(), m);
            // E.g. level 0's HUD layer is expected as "Tutorial_Level_0_HUD".
            EXPECT_EQ(layer->GetNameValue().ToStd(), want.name ? std::string(want.name) : expected.name + std::string("_HUD"));
            EXPECT_FLOAT_EQ(layer->GetZOrderValue(), want.z);
            // The collision id equals the layer index, and the grid is fetched by it.
            EXPECT_EQ(layer->GetCollisionIdValue(), m);
            const Collision2D::CollisionGrid* grid = collision->GetLayerGrid(layer->GetCollisionIdValue());
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->origin, want.origin);
            EXPECT_EQ(grid->width, want.width);
            EXPECT_EQ(grid->height, want.height);
            EXPECT_FLOAT_EQ(grid->cellSize, 100.0f);
            // E.g. width 3746 gives 3746 / 100 + 1 = 38 columns, and height 600 gives 7 rows.
            EXPECT_EQ(grid->columns, want.width / 100 + 1);
            EXPECT_EQ(grid->rows, want.height / 100 + 1);
        }
        if (expected.layers.size() < 4)
        {
            // Levels with three layers leave layer slot 3 empty.
            EXPECT_EQ(levelFactory->GetLayerSlot(3), nullptr);
        }

        // The camera in layer 2, shown by the one viewport.
        Marrowbeck::Camera* camera = levelFactory->GetCameraSlot(index);
        ASSERT_NE(camera, nullptr);
        EXPECT_STREQ(camera->GetClassName(), expected.cameraClass);
        EXPECT_FLOAT_EQ(camera->GetFOVValue(), expected.fieldOfView);
        EXPECT_FLOAT_EQ(camera->GetEngineCamera()->GetFieldOfView(), expected.fieldOfView);
        EXPECT_EQ(camera->GetNameValue().ToStd(), expected.cameraName);
        // The position noted in the hook, i.e. before the first frame could move a following
        // camera.
        EXPECT_EQ(levelFactory->builtCameraPosition, expected.cameraPosition);
        // The hook ran once, with the builder's own index.
        EXPECT_EQ(levelFactory->hookedLevels, std::vector<std::uint32_t>{index});
        levelFactory->hookedLevels.clear();
        EXPECT_EQ(camera->GetLayerPtr(), level->GetLayerAt(2));
        // The content of the playing levels is not compiled in yet: no hero carries the camera
        // (camera classes follow the hero only when there is one).
        EXPECT_EQ(camera->GetMountSupportPtr(), nullptr);
        ASSERT_EQ(level->GetViewportsCountValue(), 1u);
        Marrowbeck::Viewport* viewport = level->GetViewportAt(0);
        EXPECT_EQ(viewport, levelFactory->GetViewportSlot());
        EXPECT_EQ(viewport->GetCameraObject(), camera);
        // Set to -1 first, so any output GetRect did not write shows up in the comparison.
        std::int32_t x = -1, y = -1, w = -1, h = -1;
        viewport->GetRect(x, y, w, h);
        const std::array<std::int32_t, 4> rect = {x, y, w, h};
        const std::array<std::int32_t, 4> screen = {0, 0, 800, 600};
        EXPECT_EQ(rect, screen);
        const float grey = 64.0f / 255.0f;
        // The viewport clears to grey 64/255 on every level.
        EXPECT_EQ(viewport->GetClearColorValue(), Color(grey, grey, grey, 1.0f));

        // Music: a new juke-box playing track 0 at the table's volume from the first update, and
        // the generator re-seeded from the clock.
        Marrowbeck::JukeBox* jukeBox = level->GetJukeBoxPtr();
        SoundEngine* sound = running->GetSoundEnginePtr();
        if (expected.hasMusic)
        {
            ASSERT_NE(jukeBox, nullptr);
            // The juke-box slot is keyed by the music kind, not by the level.
            EXPECT_EQ(jukeBox, levelFactory->GetJukeBoxSlot(expected.music.music));
            EXPECT_FLOAT_EQ(jukeBox->GetFadeTimeValue(), expected.music.fadeTime);
            EXPECT_FALSE(jukeBox->GetShuffleValue());
            EXPECT_EQ(jukeBox->GetRepeatValue(), expected.music.repeat);
            EXPECT_EQ(jukeBox->GetCurrentTrackValue(), 0);
            EXPECT_EQ(jukeBox->GetTracks().size(), 1u);
            ASSERT_NE(jukeBox->GetTracks()[0], nullptr) << "the music file did not load";
            ASSERT_NE(jukeBox->GetCurrentSourcePtr(), nullptr);
            // Started, not "playing now": a starved streaming thread can let the queue run dry.
            EXPECT_TRUE(sound->IsSourceStarted(jukeBox->GetCurrentSourcePtr()));
            EXPECT_FLOAT_EQ(jukeBox->GetCurrentSourcePtr()->GetGain(), expected.music.volume);
            // A music build reads the clock exactly once.
            EXPECT_EQ(s_calendarReads, 1);
            // The generator must lie within 100000 draws of the seed 1700000000 + index.
            EXPECT_GE(DrawsSinceSeed(1700000000u + index, Math::GetRandomGeneratorState()), 0);
            // Exactly one music source remains; the previous level's source is gone.
            EXPECT_EQ(MusicSources(*sound), 1u);
        }
        else
        {
            EXPECT_EQ(jukeBox, nullptr);
            EXPECT_EQ(s_calendarReads, 0);
            // Without music the clock is not read and the generator stays on seed 999's sequence.
            EXPECT_GE(DrawsSinceSeed(999u, Math::GetRandomGeneratorState()), 0);
            EXPECT_EQ(MusicSources(*sound), 0u);
        }
        ExpectActorsAgree(*running);
    }
}

TEST_F(FactoryTest, TheHeroCarriesTheCameraOnceTheLayerBuildersHaveRun)
{
    // Starts at level 0 with the hero tables, so the hero fills object slot (0, 1, 29).
    MyGame* running = Start(0, kTutorialHero);
    Marrowbeck::GameObject* hero = levelFactory->GetObjectSlots().Get(0, 1, 29);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetNameValue().ToStd(), "hero");
    Marrowbeck::Camera* camera = levelFactory->GetCameraSlot(0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetMountSupportPtr(), hero);
    // Mounted by the builder itself, before its last step.
    EXPECT_EQ(levelFactory->builtMount, hero);
    // Levels 1 and 15 have no mount; level 2 without its content has no hero.
    for (std::uint32_t level : {1u, 2u, 15u})
    {
        Switch(*running, level);
        ASSERT_NE(levelFactory->GetCameraSlot(level), nullptr);
        EXPECT_EQ(levelFactory->GetCameraSlot(level)->GetMountSupportPtr(), nullptr) << level;
    }
}

TEST_F(FactoryTest, TheEnterNameLevelAddsOneHighScoreFormPerBuild)
{
    MyGame* running = Start(13);
    GUI::HUD* hud = GUI::HUD::GetInstance();
    ASSERT_NE(hud, nullptr);
    // Two builds of level 13, each leaving exactly one form named "form", so a rebuild replaces
    // the old form rather than adding to it.
    for (int build = 0; build < 2; ++build)
    {
        ASSERT_EQ(hud->GetForms().size(), 1u) << build;
        EXPECT_STREQ(hud->GetForms()[0]->GetClassName(), "HighScoreForm");
        EXPECT_EQ(hud->FindFormByName("form"), hud->GetForms()[0].Get());
        Switch(*running, 13);
    }
    // Calling the hook directly for levels 12 and 14 adds no form.
    levelFactory->OnLevelCreated(12);
    levelFactory->OnLevelCreated(14);
    EXPECT_EQ(hud->GetForms().size(), 1u);
    Switch(*running, 14);
    // Switching to level 14 leaves the HUD with no forms.
    EXPECT_TRUE(hud->GetForms().empty());
}

TEST_F(FactoryTest, ResetEmptiesTheLevelObjectSlotsAndKeepsTheActors)
{
    MyGame* running = Start(0, kTutorialHero);
    ASSERT_NE(levelFactory->GetObjectSlots().Get(0, 1, 29), nullptr);
    std::vector<Collision2D::CollisionActor*> actors;
    for (std::uint32_t i = 0; i < 101; ++i)
        actors.push_back(levelFactory->GetActorSlot(i));
    for (int call = 0; call < 2; ++call)
    {
        // Run twice; each call clears camera, level, viewport, layer, juke-box and object slots,
        // while the actor slots keep the same 101 pointers.
        levelFactory->Reset();
        for (std::uint32_t level = 0; level < 19; ++level)
        {
            EXPECT_EQ(levelFactory->GetCameraSlot(level), nullptr);
            EXPECT_EQ(levelFactory->GetLevelSlot(level), nullptr);
        }
        EXPECT_EQ(levelFactory->GetViewportSlot(), nullptr);
        for (std::uint32_t m = 0; m < 4; ++m)
            EXPECT_EQ(levelFactory->GetLayerSlot(m), nullptr);
        for (int music = 0; music < static_cast<int>(Music::Count); ++music)
            EXPECT_EQ(levelFactory->GetJukeBoxSlot(static_cast<Music>(music)), nullptr);
        for (std::uint32_t k = 1; k <= 29; ++k)
            EXPECT_EQ(levelFactory->GetObjectSlots().Get(0, 1, k), nullptr);
        for (std::uint32_t i = 0; i < 101; ++i)
            EXPECT_EQ(levelFactory->GetActorSlot(i), actors[i]);
    }
    // The running level is still whole: its owners hold it.
    stepper->Step(*running);
    // The tutorial level still reports its three layers after a step.
    EXPECT_EQ(running->GetCurrentLevelPtr()->GetLayersCountValue(), 3u);
}

TEST_F(FactoryTest, AnIndexPastTheLastLevelGivesNullAfterAFullActorBuild)
{
    MyGame* running = Start(15);
    const std::size_t before = running->GetCollisionAssetsList().size();
    ASSERT_EQ(before, 101u);
    // Index 19 is past the last level: CreateLevel returns false, yet a full actor build has
    // already run, and the list grows from 101 to 202.
    EXPECT_FALSE(levelFactory->CreateLevel(19));
    const std::vector<Collision2D::CollisionActor*> assets = running->GetCollisionAssetsList();
    ASSERT_EQ(assets.size(), 202u);
    for (std::uint32_t i = 0; i < 101; ++i)
        EXPECT_EQ(assets[101 + i], levelFactory->GetActorSlot(i)) << i;
    // The framework never asks for it: a request past the last level is ignored.
    running->GoToLevelByIndex(19);
    stepper->Step(*running);
    // The game stays on level 15.
    EXPECT_EQ(running->GetCurrentLevelIndexValue(), 15u);
    // The next switch frees both builds.
    Switch(*running, 4);
    // After the switch exactly one set of 101 remains.
    ExpectActorsAgree(*running);
}

TEST_F(FactoryTest, SwitchingToEveryLevelAndBackLeavesNoSourceOrActorBehind)
{
    MyGame* running = Start(15);
    ExpectActorsAgree(*running);
    SoundEngine* sound = running->GetSoundEnginePtr();
    for (int round = 0; round < 2; ++round)
    {
        for (std::uint32_t level = 0; level < 19; ++level)
        {
            // Each level is followed by a return to 15, so every level is both entered and left;
            // two rounds cover a second visit too.
            for (std::uint32_t target : {level, 15u})
            {
                SCOPED_TRACE("to level " + std::to_string(target));
                Switch(*running, target);
                ASSERT_EQ(running->GetCurrentLevelIndexValue(), target);
                ExpectActorsAgree(*running);
                // Music is expected only for levels with a juke-box row.
                const bool music = Levels::FindJukeBoxRow(target) != nullptr;
                EXPECT_EQ(MusicSources(*sound), music ? 1u : 0u);
                // No one-shot source may remain after a switch.
                EXPECT_EQ(sound->GetOneShotSourceCount(), 0u);
                // A few frames on the new level.
                stepper->Steps(*running, 2);
            }
        }
    }
}

} // namespace
