// The content of the controls screen (5), the options screen (14), the high-score table (6) and
// the name-entry screen (13): every layer's dump against its reviewed golden file, then one pass
// per screen in the screen fixture with the real physics, collision, sound and GUI showing that
// the content gives the screens' classes what they need, and one picture per screen in the build
// folder with its half-transparent panel sampled over the background.

#include "game/GameClasses.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_Legibility.h"
#include "game/levels/testing/Levels_ScreenChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/HighScoreForm.h"
#include "game/MyGame.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_TextBox.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Levels::Testing::IsGuardedStep;
using Levels::Testing::NameOfStep;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Levels::Testing::PixelAt;
using Levels::Testing::Rgb;
using Levels::Testing::StepsOfLine;
using Levels::Testing::TableOf;
using Levels::Testing::WithoutGuarded;
using Strings = std::vector<std::string>;

// Pairs a screen's level index with the number of rows its layer-1 table is expected to hold; the
// golden test checks each table's row count against it.
struct ScreenLevel
{
    std::uint32_t level;
    std::uint32_t objects; // in layer 1
};
// The controls, options, high-score and name-entry screens, whose layer-1 tables hold 19, 34, 20
// and 1 rows; the same counts return below as the options layer's object count and the object
// ranges that ShowOnly walks.
constexpr ScreenLevel kScreens[] = {{5, 19}, {14, 34}, {6, 20}, {13, 1}};

// ---- The dumps ----

// The factory registers the makers of the game's cursor classes that the rows name.
class ScoreScreenContent : public ::testing::Test
{
protected:
    // Made before any table is read, so the cursor-class makers it registers are present while the
    // tests dump rows; the handle releases it with the fixture.
    void SetUp() override { factory = new MyLevelFactory(); }
    Core::ObjectHandle<MyLevelFactory> factory;
};

// For each screen, layers 0, 1 and 2 are dumped and compared line by line with golden files such
// as "level14_layer2.txt"; an empty result from CompareWithGolden means a match, and any other
// text becomes the failure message.
TEST_F(ScoreScreenContent, EveryLayerMatchesItsReviewedGolden)
{
    for (const ScreenLevel& screen : kScreens)
    {
        EXPECT_EQ(TableOf(screen.level, 1).rows.size(), screen.objects) << screen.level;
        for (std::uint32_t m = 0; m < 3; ++m)
        {
            const std::string name = "level" + std::to_string(screen.level) + "_layer" + std::to_string(m) + ".txt";
            SCOPED_TRACE(name);
            const Strings dump = Levels::Testing::DumpLayer(TableOf(screen.level, m));
            // An empty dump is refused before the comparison, so an absent layer fails here
            // instead of being compared.
            ASSERT_FALSE(dump.empty());
            EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, std::string(EMBERHOLD_GOLDEN_FOLDER) + "/" + name), "");
        }
    }
}

// Each layer is dumped three ways (single player, client, server); line i of each describes the
// same row, which is why the sizes must agree before the lines are paired.
TEST_F(ScoreScreenContent, AClientMissesOnlyTheBodiesAndTheJumpersForceAndVelocity)
{
    for (const ScreenLevel& screen : kScreens)
        for (std::uint32_t m = 0; m < 3; ++m)
        {
            SCOPED_TRACE("level " + std::to_string(screen.level) + " layer " + std::to_string(m));
            const Levels::LayerTable table = TableOf(screen.level, m);
            const Strings single = Levels::Testing::DumpLayer(table);
            const Strings client = Levels::Testing::DumpLayer(table, NetworkSide::Client);
            const Strings server = Levels::Testing::DumpLayer(table, NetworkSide::Server);
            ASSERT_EQ(client.size(), single.size());
            ASSERT_EQ(server.size(), single.size());
            for (std::size_t i = 0; i < single.size(); ++i)
            {
                // Once guarded steps are removed, a client's line must equal the single-player
                // line, so guarded steps are the only difference a client may show.
                EXPECT_EQ(WithoutGuarded(client[i]), WithoutGuarded(single[i])) << i;
                for (const std::string& step : StepsOfLine(client[i]))
                {
                    const std::string name = NameOfStep(step);
                    // The only guarded steps a client line may keep are the network checks
                    // themselves; any other guarded step fails here.
                    EXPECT_TRUE(!IsGuardedStep(name) || name == "IsNetworkGame" || name == "IsServer") << step;
                }
                // Every " IsServer()" is cut from the server line, e.g. "A IsServer() B" becomes
                // "A B", and what is left must equal the single-player line exactly.
                std::string hostLine = server[i];
                for (std::size_t at; (at = hostLine.find(" IsServer()")) != std::string::npos;)
                    hostLine.erase(at, std::string(" IsServer()").size());
                EXPECT_EQ(hostLine, single[i]) << i;
            }
        }
}

// Where the tables set a body, a force or a velocity: the bodies on exactly the rows the screens
// list, "jump" alone with a shape-tested body and a rigid body pulled downward.
TEST_F(ScoreScreenContent, BodiesStandOnExactlyTheListedRows)
{
    // One screen's expectation: the row numbers k (counted from 1) that carry a collision body.
    struct Case
    {
        std::uint32_t level;
        std::vector<std::uint32_t> bodies; // k of the rows with a collision body
    };
    const Case cases[] = {
        {5, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
        {14, {11, 12, 13, 15, 18, 26, 27, 28}},
        {6, {13, 14, 15, 16, 17, 18, 19, 20}},
        {13, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.level);
        // Row k is dump line k - 1, and the final line belongs to the layer, so a table with one
        // row gives a two-line dump and k takes only the value 1.
        const Strings dump = Levels::Testing::DumpLayer(TableOf(c.level, 1));
        ASSERT_GT(dump.size(), 1u);
        for (std::uint32_t k = 1; k < dump.size(); ++k) // the last line is the layer's
        {
            const bool listed = std::find(c.bodies.begin(), c.bodies.end(), k) != c.bodies.end();
            // Only row 18 of the controls screen is the jumper; every other row keeps the plain
            // case.
            const bool jumper = c.level == 5 && k == 18;
            Strings types;
            bool rigid = false;
            bool force = false;
            for (const std::string& step : StepsOfLine(dump[k - 1]))
            {
                const std::string name = NameOfStep(step);
                if (name == "SetCollisionType")
                    types.push_back(step.substr(step.rfind(' ') + 1));
                rigid = rigid || name == "CreateRigidBody";
                force = force || name == "AddGravityForce";
            }
            // A listed row must set exactly one collision type ("1)" for the jumper, "0)" for the
            // others); an unlisted row must set none.
            EXPECT_EQ(types, listed ? Strings{jumper ? "1)" : "0)"} : Strings{}) << "k" << k;
            // A rigid body and a gravity force may appear on the jumper's row alone, and both must
            // be there.
            EXPECT_EQ(rigid, jumper) << "k" << k;
            EXPECT_EQ(force, jumper) << "k" << k;
        }
    }
}

// ---- The screens, with the real factory ----

class ScoreScreensTest : public Levels::Testing::ScreenTest
{
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // If the base fixture skipped the test, the game classes are not registered.
        if (IsSkipped())
            return;
        // The name-entry form is made by its class name.
        RegisterGameClasses();
    }

    // Looks the name up as a sprite first and then as a text; it gives -1 when neither exists, so
    // a missing entry fails any scale expectation.
    static float ScaleOf(const char* name)
    {
        const Marrowbeck::GameObject* object = FindSprite(name);
        if (!object)
            object = FindText(name);
        return object ? object->GetScaleXValue() : -1.0f;
    }
    // Serves a pending request for level `level` instead and settles.
    void Back(std::uint32_t level)
    {
        // The request is served by going to `level` directly, so each case in a loop starts again
        // from the same screen.
        running->GoToLevelByIndex(level);
        Step(4); // the cursors' start operations move the mouse
        // The level must be current again after the settling frames, or later cases would run on
        // the wrong screen.
        ASSERT_EQ(CurrentLevel(), level);
    }
    // Layer 1's object k of the level being shown.
    Marrowbeck::GameObject* Object(std::uint32_t level, std::uint32_t k) const
    {
        // Reads the factory's slot for (level, layer 1, k), whichever level is currently shown, so
        // it can be null for a row that was not made.
        return levelFactory->GetObjectSlots().Get(level, 1, k);
    }
    Marrowbeck::Layer* LayerOne() const { return running->GetCurrentLevelPtr()->GetLayerAt(1); }
    std::vector<std::uint8_t> Picture(const std::string& name)
    {
        // Saves the frame as a PNG in the tour folder and returns its bytes, which PixelAt
        // samples.
        return Levels::Testing::SavePicture(*running, std::string(EMBERHOLD_TOUR_FOLDER) + "/" + name + ".png");
    }
};

// ---- Level 5: the controls screen ----

TEST_F(ScoreScreensTest, TheJumperFallsOntoItsFloorAndKeepsBouncing)
{
    BuildLevel(MyGame::kControlsLevel);
    Marrowbeck::Sprite* jumper = FindSprite("jump");
    ASSERT_NE(jumper, nullptr);
    // The jumper starts at (192, 13); the fall is measured from there.
    EXPECT_EQ(jumper->GetPositionValue(), Math::Vector2D(192, 13)) << "made at rest";
    // Four seconds: the lowest point each second and the rise after it.
    std::vector<float> heights;
    for (int frame = 0; frame < 240; ++frame)
    {
        Step();
        heights.push_back(jumper->GetPositionValue().y);
        // Every frame keeps x at 192, so the force only moves it vertically.
        EXPECT_FLOAT_EQ(jumper->GetPositionValue().x, 192.0f) << "straight down, frame " << frame;
    }
    const float lowest = *std::min_element(heights.begin(), heights.end());
    // It must get more than 20 units below its start of 13, that is under -7.
    EXPECT_LT(lowest, 13.0f - 20.0f) << "it falls under its force";
    // The floor of its layer at y -120 holds it: it never sinks far below its first low point.
    const auto firstLow = std::min_element(heights.begin(), heights.begin() + 120);
    EXPECT_GT(lowest, *firstLow - 10.0f);
    EXPECT_GT(lowest, -400.0f);
    // It bounces: after each low it rises again, and in the last second it still moves as far.
    const auto span = [&](std::size_t from, std::size_t to) {
        const auto [low, high] = std::minmax_element(heights.begin() + from, heights.begin() + to);
        return *high - *low;
    };
    const float firstSecond = span(0, 60);
    EXPECT_GT(firstSecond, 20.0f);
    // The last second's travel must be over half the first second's; e.g. 40 units at first needs
    // more than 20 at the end.
    EXPECT_GT(span(180, 240), firstSecond * 0.5f) << "the bounce does not die out";
    const float highAfterFirstLow = *std::max_element(firstLow, heights.end());
    // Measured from the first low to the end of the run, the jumper must rise more than 20 units
    // again.
    EXPECT_GT(highAfterFirstLow, *firstLow + 20.0f) << "it comes back up";
}

TEST_F(ScoreScreensTest, OnAClientTheJumperStaysWhereItWasMade)
{
    // The client mode is set before the level is built; after 60 frames the jumper must still be
    // where it was made.
    SetNetworkMode(NetworkMode::Client);
    BuildLevel(MyGame::kControlsLevel);
    Step(60);
    ASSERT_NE(FindSprite("jump"), nullptr);
    EXPECT_EQ(FindSprite("jump")->GetPositionValue(), Math::Vector2D(192, 13));
}

TEST_F(ScoreScreensTest, TheControlsEntriesEnlargeUnderTheCursorAndLeadOn)
{
    struct Way
    {
        // Null marks a keyboard way; then the key is tapped and the mouse goes to (0, 0), over
        // neither entry.
        const char* entry; // the entry clicked, or null for a key
        int key;
        float x;
        float y;
        std::uint32_t level;
    };
    // Two clicks at the entries' positions and two keys: "play" and Return lead to game mode,
    // "back" and Backspace to the start menu.
    const Way ways[] = {{"play", 0, -249, -283, MyGame::kGameModeLevel},
                        {"back", 0, 101, -282, MyGame::kStartMenuLevel},
                        {nullptr, MyGame::kKeyReturn, 0, 0, MyGame::kGameModeLevel},
                        {nullptr, MyGame::kKeyBackspace, 0, 0, MyGame::kStartMenuLevel}};
    BuildLevel(MyGame::kControlsLevel);
    Step(2);
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.entry ? way.entry : std::to_string(way.key));
        MoveMouse(way.x, way.y);
        Step();
        // The cursor sprite must follow the mouse in the same frame in which it moves.
        EXPECT_EQ(FindSprite("cursor")->GetPositionValue(), Math::Vector2D(way.x, way.y));
        for (const char* text : {"play", "back"})
            EXPECT_FLOAT_EQ(ScaleOf(text), way.entry && std::string(way.entry) == text ? 1.3f : 1.0f) << text;
        if (way.entry)
            Click();
        else
            TapKey(way.key);
        // Each way asks for its level; the request is served in Back, so the controls screen
        // returns for the next way.
        EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(way.level));
        Back(MyGame::kControlsLevel);
    }
}

TEST_F(ScoreScreensTest, TheControlsCursorIsDrawnAboveEverythingElse)
{
    BuildLevel(MyGame::kControlsLevel);
    Step(2);
    // Row 19 is the controls cursor; rows 1 to 18 must all sit lower in draw order.
    const Marrowbeck::GameObject* cursor = Object(5, 19);
    ASSERT_NE(cursor, nullptr);
    for (std::uint32_t k = 1; k < 19; ++k)
        EXPECT_LT(Object(5, k)->GetZOrderValue(), cursor->GetZOrderValue()) << k;
    // Over the key cap "e" and the panel: hiding the cursor changes what is drawn there.
    MoveMouse(-253, -22);
    Step(2);
    const std::vector<std::uint8_t> shown = Picture("screen_5_controls");
    FindSprite("cursor")->SetVisibleValue(false);
    Step();
    const std::vector<std::uint8_t> hidden = Picture("screen_5_controls_without_cursor");
    // An 11-by-11 grid every 4 pixels within 20 of the cursor is compared between the two
    // pictures; more than 10 of the 121 points must differ.
    int changed = 0;
    for (int dy = -20; dy <= 20; dy += 4)
        for (int dx = -20; dx <= 20; dx += 4)
        {
            const Rgb a = PixelAt(shown, -253 + dx, -22 + dy);
            const Rgb b = PixelAt(hidden, -253 + dx, -22 + dy);
            changed += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(changed, 10);
}

// ---- Level 14: the options screen ----

float BarOpacity(int i)
{
    // Opacity of "bar<i>", or -1 when there is no such sprite, so a missing bar fails every
    // expectation.
    const Marrowbeck::Sprite* bar = FindSprite(("bar" + std::to_string(i)).c_str());
    return bar ? bar->GetOpacityValue() : -1.0f;
}

TEST_F(ScoreScreensTest, TheBarsAreHiddenUntilTheFirstUpdateThenShowTheVolume)
{
    struct Case
    {
        float volume;
        int lit;
    };
    // Each volume lights its tenths: 0.3 lights bars 1 to 3 at opacity 1.0 and leaves bars 4 to 10
    // at 0.3.
    for (const Case& c : {Case{1.0f, 10}, Case{0.5f, 5}, Case{0.0f, 0}, Case{0.3f, 3}})
    {
        SCOPED_TRACE(c.volume);
        BuildLevel(MyGame::kOptionMenuLevel);
        // The volume is set after building but before the first update, so the first update is the
        // one that shows it.
        running->SetMasterVolumeValue(c.volume);
        // Bars 6 to 10 are rows 21 to 25, bars 1 to 5 rows 29 to 33.
        for (std::uint32_t k : {21u, 22u, 23u, 24u, 25u, 29u, 30u, 31u, 32u, 33u})
        {
            // Before any update all ten bar rows are hidden.
            ASSERT_NE(Object(14, k), nullptr) << k;
            EXPECT_FALSE(Object(14, k)->GetVisibleValue()) << k;
        }
        Step();
        for (int i = 1; i <= 10; ++i)
        {
            EXPECT_TRUE(FindSprite(("bar" + std::to_string(i)).c_str())->GetVisibleValue()) << i;
            EXPECT_FLOAT_EQ(BarOpacity(i), i <= c.lit ? 1.0f : 0.3f) << i;
        }
    }
}

TEST_F(ScoreScreensTest, TheVolumeButtonsTheTickAndBackWork)
{
    BuildLevel(MyGame::kOptionMenuLevel);
    // The presses start from 0.5, so bars 1 to 5 are lit.
    running->SetMasterVolumeValue(0.5f);
    Step(2);
    struct Press
    {
        const char* button;
        float x;
        float y;
        float volume;
        int lit;
    };
    // Each button is hovered first (scale 1.8), then clicked: decrease gives 0.4, and two
    // increases give 0.5 and 0.6.
    for (const Press& p : {Press{"decrease", -30, 150, 0.4f, 4}, Press{"increase", 210, 150, 0.5f, 5},
                           Press{"increase", 210, 150, 0.6f, 6}})
    {
        SCOPED_TRACE(p.button);
        MoveMouse(p.x, p.y);
        Step();
        EXPECT_FLOAT_EQ(ScaleOf(p.button), 1.8f);
        // Bar 5 is the one that changes across these presses (0.3 at volume 0.4, 1.0 at 0.5), so
        // reading it straight after the click shows whether the bars waited for the next frame.
        const float before = BarOpacity(5);
        Click();
        // The tolerance allows for float steps of 0.1 that do not land exactly on 0.4, 0.5 or 0.6.
        EXPECT_NEAR(running->GetMasterVolumeValue(), p.volume, 1e-5f);
        EXPECT_FLOAT_EQ(BarOpacity(5), before) << "the bars follow next frame";
        Step();
        for (int i = 1; i <= 10; ++i)
            EXPECT_FLOAT_EQ(BarOpacity(i), i <= p.lit ? 1.0f : 0.3f) << i;
    }

    // The tick switches full screen; its opacity follows the next frame.
    MoveMouse(204, 47);
    Step();
    EXPECT_FLOAT_EQ(ScaleOf("tick"), 1.2f);
    // Two clicks switch full screen there and back, and each is checked against what the window
    // reports.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        Click();
        // The mark shows what the window got: with no window manager, the window it was.
        EXPECT_EQ(running->fullScreen, running->IsFullScreen());
        Step();
        EXPECT_FLOAT_EQ(FindSprite("tick")->GetOpacityValue(), running->fullScreen ? 1.0f : 0.3f);
    }

    MoveMouse(250, -270);
    Step();
    EXPECT_FLOAT_EQ(ScaleOf("back"), 1.3f);
    Click();
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(MyGame::kStartMenuLevel));
    // Going back to the options screen gives Backspace the same starting screen as the click had.
    Back(MyGame::kOptionMenuLevel);
    TapKey(MyGame::kKeyBackspace);
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(MyGame::kStartMenuLevel));
}

TEST_F(ScoreScreensTest, TwoTextsShareANameAndTheFirstIsFound)
{
    BuildLevel(MyGame::kOptionMenuLevel);
    Step();
    // FindText returns the first object filed under the name, which holds "Volume Up".
    const Marrowbeck::Text* found = FindText("increase_key");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetTextValue().ToStd(), "Volume Up");
    // Both texts are filed under "increase_key" in the order made; the second reads "Shortcut
    // Keys" at (-46, -40).
    const Marrowbeck::GameObjectList filed = LayerOne()->GetObjectsFiledUnder("increase_key");
    ASSERT_EQ(filed.size(), 2u);
    EXPECT_EQ(dynamic_cast<Marrowbeck::Text*>(filed[0])->GetTextValue().ToStd(), "Volume Up");
    EXPECT_EQ(dynamic_cast<Marrowbeck::Text*>(filed[1])->GetTextValue().ToStd(), "Shortcut Keys");
    EXPECT_EQ(filed[1]->GetPositionValue(), Math::Vector2D(-46, -40));
    // The shared name does not hide an object: the layer still counts all 34 rows.
    EXPECT_EQ(LayerOne()->GetGameObjectsCountValue(), 34u);
}

// ---- Level 6 and 13: the high-score table and the name entry, in a working directory of
// their own (the file is read relative to it) ----

class ScoreFileScreensTest : public ScoreScreensTest
{
protected:
    void SetUp() override
    {
        ScoreScreensTest::SetUp();
        if (IsSkipped())
            return;
        // The old working directory is kept so TearDown can restore it before the folder is
        // removed.
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "scorescreensXXXXXX").string();
        // mkdtemp replaces the six X's in the buffer itself, which is why a writable string is
        // passed and then used as the folder's name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        // The screens read and write "Saves/highscores.txt" relative to this folder, so each test
        // starts with an empty Saves directory.
        std::filesystem::create_directory("Saves");
    }
    void TearDown() override
    {
        // Only when SetUp made the folder: the directory is changed back first, and then the
        // folder is removed, with any removal error ignored through the error_code.
        if (!folder.empty())
        {
            std::filesystem::current_path(previous);
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
        ScoreScreensTest::TearDown();
    }
    // Truncates the file and writes each line ending in "\r\n"; binary mode keeps those bytes
    // unchanged on every platform.
    static void WriteScores(const Strings& lines)
    {
        std::ofstream out("Saves/highscores.txt", std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\r\n";
    }
    // The file's exact bytes, line endings included, so the test can compare what the form wrote.
    static std::string ScoresOnDisk()
    {
        std::ifstream in("Saves/highscores.txt", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // "player0", "score0", ..., "player4", "score4": the file's order.
    static Strings Table()
    {
        // Ten texts in file order; an absent text appears as "(missing)" so the comparison shows
        // where it was.
        Strings texts;
        for (int k = 0; k < 5; ++k)
            for (const char* stem : {"player", "score"})
            {
                const Marrowbeck::Text* text = FindText((stem + std::to_string(k)).c_str());
                texts.push_back(text ? text->GetTextValue().ToStd() : "(missing)");
            }
        return texts;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

TEST_F(ScoreFileScreensTest, TheTableReadsTheFileIntoItsRowsFromTheBottomUp)
{
    struct Place
    {
        const char* name;
        float x;
        float y;
        float scale;
    };
    // Row 0 is the lowest (y -173) and each next row sits higher; the top row, player4 and score4,
    // is larger at 0.8 and slightly offset.
    const Place places[] = {{"player0", -170, -173, 0.6f}, {"score0", 100, -173, 0.6f}, {"player1", -170, -105, 0.6f},
                            {"score1", 100, -103, 0.6f},   {"player2", -170, -40, 0.6f}, {"score2", 100, -41, 0.6f},
                            {"player3", -170, 21, 0.6f},   {"score3", 100, 22, 0.6f},    {"player4", -180, 118, 0.8f},
                            {"score4", 85, 120, 0.8f}};
    struct Case
    {
        const char* note;
        std::optional<Strings> file;
        Strings shown;
    };
    // The texts as the level builds them, with some capitals differing; they show wherever the
    // file gives no value.
    const Strings asBuilt = {"player0", "score0", "Player1", "score1", "player2",
                             "score2",  "Player3", "score3", "Player4", "score4"};
    // The "three lines" case fills player0, score0 and player1 in that order and leaves the seven
    // other texts as built.
    const Strings full = {"ann", "10", "bob", "20", "cid", "30", "dee", "40", "eve", "50"};
    const Case cases[] = {
        {"no file", std::nullopt, asBuilt},
        {"a full file", full, full},
        {"three lines", Strings{"ann", "10", "bob"},
         Strings{"ann", "10", "bob", "score1", "player2", "score2", "Player3", "score3", "Player4", "score4"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        // Removing a file that does not exist is not an error, so the no-file case starts clean.
        std::filesystem::remove("Saves/highscores.txt");
        if (c.file)
            WriteScores(*c.file);
        BuildLevel(MyGame::kHighscoreLevel);
        Step();
        EXPECT_EQ(Table(), c.shown);
        for (const Place& place : places)
        {
            const Marrowbeck::Text* text = FindText(place.name);
            ASSERT_NE(text, nullptr) << place.name;
            EXPECT_EQ(text->GetPositionValue(), Math::Vector2D(place.x, place.y)) << place.name;
            EXPECT_FLOAT_EQ(text->GetScaleXValue(), place.scale) << place.name;
        }
    }
    EXPECT_EQ(FindText("header")->GetTextValue().ToStd(), "High Scores");

    // The back entry grows to 1.3 under the cursor and returns to 1.0 when the cursor leaves,
    // before it is clicked.
    MoveMouse(250, -270);
    Step();
    EXPECT_FLOAT_EQ(ScaleOf("back"), 1.3f);
    MoveMouse(0, 0);
    Step();
    EXPECT_FLOAT_EQ(ScaleOf("back"), 1.0f);
    MoveMouse(250, -270);
    Step();
    Click();
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(MyGame::kStartMenuLevel));
}

TEST_F(ScoreFileScreensTest, TheNameEntryHoldsOnePictureAndTheFormWhoseOkFillsTheTable)
{
    WriteScores({"ann", "10", "bob", "20", "cid", "30", "dee", "40", "eve", "50"});
    // On the start menu the GUI cursor is hidden; the name entry must show it and the table hide
    // it again.
    BuildLevel(MyGame::kStartMenuLevel);
    Step(2);
    EXPECT_FALSE(GUI::HUD::GetInstance()->IsCursorVisible());
    // A score of 35 ranks between the file's 30 and 40, so the entry lands in the middle of the
    // table.
    running->score = 35;
    running->GoToLevelByIndex(MyGame::kEnterNameLevel);
    Step();
    ASSERT_EQ(CurrentLevel(), MyGame::kEnterNameLevel);

    // One game object of the level's own, "bg" at half opacity; the camera in layer 2.
    Marrowbeck::Level* level = running->GetCurrentLevelPtr();
    // Layer 0 is empty, layer 1 holds only "bg" and layer 2 only the camera.
    EXPECT_EQ(level->GetLayerAt(0)->GetGameObjectsCountValue(), 0u);
    EXPECT_EQ(level->GetLayerAt(1)->GetGameObjectsCountValue(), 1u);
    EXPECT_EQ(level->GetLayerAt(2)->GetGameObjectsCountValue(), 1u);
    EXPECT_NE(level->GetLayerAt(2)->FindGameObjectOfClass<Marrowbeck::Camera>("camera0"), nullptr);
    ASSERT_NE(FindSprite("bg"), nullptr);
    EXPECT_FLOAT_EQ(FindSprite("bg")->GetOpacityValue(), 0.5f);

    // The form is the GUI manager's, not a layer's; the GUI cursor shows here only.
    GUI::HUD* hud = GUI::HUD::GetInstance();
    // The form is found through the HUD by name and is the only form there, and no layer files
    // anything under "form".
    auto* form = dynamic_cast<HighScoreForm*>(hud->FindFormByName("form"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(hud->GetForms().size(), 1u);
    for (std::uint32_t m = 0; m < 3; ++m)
        EXPECT_TRUE(level->GetLayerAt(m)->GetObjectsFiledUnder("form").empty()) << m;
    EXPECT_TRUE(hud->IsCursorVisible());

    Step();
    // The name box has focus after one update, so the tapped keys go into it.
    ASSERT_TRUE(form->nameTextBox->IsFocused());
    // Each letter's key is one base value plus the letter's place in the alphabet, so these three
    // taps must type "neo".
    for (const int key : {53 + ('n' - 'a'), 53 + ('e' - 'a'), 53 + ('o' - 'a')})
    {
        TapKey(key);
        Step();
    }
    EXPECT_EQ(form->nameTextBox->GetTextValue(), "neo");
    // A click in the middle of OK: a press frame, a release frame, then the switch.
    const Math::Vector2D at = form->okButton->GetAbsolutePosition();
    stepper->SetMouse(*running, static_cast<int>(at.x + form->okButton->GetWidthValue() / 2),
                      static_cast<int>(at.y + form->okButton->GetHeightValue() / 2));
    // The mouse is moved in one frame, pressed in the next and released in the third; the level is
    // requested only after the release.
    Step();
    PressButton();
    Step();
    ReleaseButton();
    Step();
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(MyGame::kHighscoreLevel));
    Step();
    ASSERT_EQ(CurrentLevel(), MyGame::kHighscoreLevel);
    EXPECT_FALSE(hud->IsCursorVisible());
    // The lowest entry (ann, 10) drops out and neo with 35 goes between 30 and 40, keeping the
    // file's rising order.
    const Strings merged = {"bob", "20", "cid", "30", "neo", "35", "dee", "40", "eve", "50"};
    EXPECT_EQ(Table(), merged);
    std::string lines;
    for (const std::string& line : merged)
        lines += line + "\r\n";
    // The file on disk holds the same ten values, each ending in "\r\n".
    EXPECT_EQ(ScoresOnDisk(), lines);
}

// ---- Readable screens ----

// The panel's frame lies on the panel's own edge: two pixels inside each edge differ from the
// panel's middle, and three pixels outside it the backdrop shows alone.
void ExpectPanelInsideItsFrame(const Marrowbeck::Sprite& panel, const std::vector<std::uint8_t>& shown,
                               const std::vector<std::uint8_t>& backdrop)
{
    // The panel's edges come from its position and half its scaled first frame; e.g. a 400-wide
    // frame at scale 1.5 centred on x 0 gives edges at -300 and 300.
    const Math::Vector2D at = panel.GetPositionValue();
    const float halfWidth = panel.GetScaleXValue() * panel.GetFrameWidthValue(0) / 2.0f;
    const float halfHeight = panel.GetScaleYValue() * panel.GetFrameHeightValue(0) / 2.0f;
    const int left = static_cast<int>(std::lround(at.x - halfWidth)), right = static_cast<int>(std::lround(at.x + halfWidth));
    const int bottom = static_cast<int>(std::lround(at.y - halfHeight)), top = static_cast<int>(std::lround(at.y + halfHeight));
    const Rgb middle = PixelAt(shown, static_cast<int>(at.x), static_cast<int>(at.y));
    struct Edge
    {
        const char* side;
        int insideX, insideY, outsideX, outsideY;
    };
    // Edge samples are taken 40 pixels off the panel's middle in each direction, away from the
    // marks in the middle of the frame.
    const int cx = static_cast<int>(at.x) + 40, cy = static_cast<int>(at.y) + 40; // off the frame's middle marks
    // A pixel x covers [x, x + 1), so left + 2 and right - 3 are each the third pixel inside the
    // edge, and left - 3 and right + 2 the third pixel outside.
    const Edge edges[] = {{"left", left + 2, cy, left - 3, cy},
                          {"right", right - 3, cy, right + 2, cy},
                          {"bottom", cx, bottom + 2, cx, bottom - 3},
                          {"top", cx, top - 3, cx, top + 2}};
    for (const Edge& e : edges)
    {
        const Rgb frame = PixelAt(shown, e.insideX, e.insideY);
        // The summed channel difference from the panel's middle must exceed 24, so the frame
        // stands out from the panel's fill.
        EXPECT_GT(std::abs(frame.r - middle.r) + std::abs(frame.g - middle.g) + std::abs(frame.b - middle.b), 24)
            << e.side << ": the frame on the panel's edge";
        // An outside sample that falls past the picture's top or bottom is skipped, and only the
        // inside check runs for that edge.
        if (e.outsideY <= -300 || e.outsideY >= 300)
            continue;
        const Rgb outside = PixelAt(shown, e.outsideX, e.outsideY);
        const Rgb bare = PixelAt(backdrop, e.outsideX, e.outsideY);
        EXPECT_EQ(std::tie(outside.r, outside.g, outside.b), std::tie(bare.r, bare.g, bare.b))
            << e.side << ": nothing of the panel past its frame";
    }
}

TEST_F(ScoreFileScreensTest, TheControlsOptionsAndHighScoreScreensAreReadable)
{
    // The last score has nine digits, so the widest score text is among those read.
    WriteScores({"ann", "10", "bob", "20", "cid", "30", "dee", "40", "eve", "123456789"});
    struct Screen
    {
        std::uint32_t level;
        const char* picture;
        std::size_t texts;
    };
    // The number of texts found in each picture: 2 on the controls screen, 9 on the options screen
    // and 12 in the table.
    for (const Screen& s : {Screen{5, "readable_5_controls", 2}, Screen{14, "readable_14_options", 9},
                            Screen{6, "readable_6_high_scores", 12}})
    {
        SCOPED_TRACE(s.picture);
        BuildLevel(s.level);
        Step(2);
        MoveMouse(-390, -290); // the cursor in a corner, off the texts
        Step(2);
        const std::vector<std::uint8_t> shown = Picture(s.picture);
        const std::vector<Levels::Testing::TextReading> texts = Levels::Testing::ReadTexts(*running, shown);
        EXPECT_EQ(texts.size(), s.texts);
        for (const Levels::Testing::TextReading& text : texts)
            Levels::Testing::ExpectReadable(text, s.picture);
        Marrowbeck::Sprite* panel = FindSprite("white_bg");
        ASSERT_NE(panel, nullptr);
        // The panel is hidden for a backdrop picture and shown again, and the frame check uses a
        // third picture taken after the panel is back.
        panel->SetVisibleValue(false);
        Step();
        const std::vector<std::uint8_t> backdrop = Picture(std::string(s.picture) + "_no_panel");
        panel->SetVisibleValue(true);
        Step();
        ExpectPanelInsideItsFrame(*panel, Picture(std::string(s.picture) + "_again"), backdrop);
    }
}

TEST_F(ScoreFileScreensTest, TheNameEntryFormsTextsAreReadable)
{
    BuildLevel(MyGame::kStartMenuLevel);
    Step(2);
    running->score = 35;
    running->GoToLevelByIndex(MyGame::kEnterNameLevel);
    Step(2);
    auto* form = dynamic_cast<HighScoreForm*>(GUI::HUD::GetInstance()->FindFormByName("form"));
    ASSERT_NE(form, nullptr);
    // Letters with ascenders, as high as capitals.
    for (const int key : {53 + ('h' - 'a'), 53 + ('i' - 'a'), 53 + ('l' - 'a'), 53 + ('d' - 'a')})
    {
        TapKey(key);
        Step();
    }
    // The GUI cursor is moved away from the form so it does not cover any control that is read.
    stepper->SetMouse(*running, 700, 550); // the GUI cursor away from the form
    Step(2);
    const std::vector<std::uint8_t> frame = Picture("readable_13_enter_name");
    for (GUI::Control* control : std::initializer_list<GUI::Control*>{form->scoreCaptionLabel, form->scoreLabel,
                                                                       form->namePromptLabel, form->okButton,
                                                                       form->nameTextBox})
    {
        // Each control's rectangle is shrunk by one pixel on every side before reading, so its
        // border is not read as text.
        const GUI::NRectangle& r = control->GetRectangle();
        // The text box's caret blinks at its right; its text stands at its left.
        const Levels::Testing::PictureWords words = Levels::Testing::ReadWordsInRectangle(
            static_cast<int>(r.GetLeft()) + 1, static_cast<int>(r.GetBottom()) + 1, static_cast<int>(r.GetRight()) - 1,
            static_cast<int>(r.GetTop()) - 1, frame);
        // Each control's words need a contrast of at least 4.5 and a cap height of at least 10
        // pixels.
        EXPECT_GE(words.contrast, 4.5) << control->GetTextValue().ToStd();
        EXPECT_GE(words.capHeight, 10.0) << control->GetTextValue().ToStd();
    }
}

// ---- The pictures ----

// Every layer-1 object of the level hidden but the named ones.
void ShowOnly(std::uint32_t level, MyLevelFactory& factory, std::uint32_t count, const std::vector<std::string>& names)
{
    // Rows 1 to count are walked; a slot with no object is skipped, and an empty name list hides
    // every object.
    for (std::uint32_t k = 1; k <= count; ++k)
        if (Marrowbeck::GameObject* object = factory.GetObjectSlots().Get(level, 1, k))
            object->SetVisibleValue(std::find(names.begin(), names.end(), object->GetNameValue().ToStd()) != names.end());
}

// The panel picture's colour in its middle, as the game reads it from the program folder.
Rgb PanelColour()
{
    PAL::Bitmap panel;
    // When the file cannot be loaded, a value-initialised Rgb is returned.
    if (!PAL::LoadImageFile(std::string(PAL::GetExecutableDirectory()) + "\\Resources\\Animations\\white_bg.png", panel))
        return {};
    // The first three bytes at the middle pixel are taken as red, green and blue.
    const std::uint8_t* middle = panel.Pixel(panel.width / 2, panel.height / 2);
    return Rgb{middle[0], middle[1], middle[2]};
}

// Each channel of `over` is the half-and-half mix of the panel's colour and `under`.
void ExpectHalfPanelOver(const Rgb& over, const Rgb& under, const Rgb& panel, const std::string& where)
{
    // Each channel must be within 3 of the average of the panel's and the background's; e.g. 200
    // under a panel of 255 expects 227.5.
    EXPECT_NEAR(over.r, (under.r + panel.r) / 2.0, 3.0) << where;
    EXPECT_NEAR(over.g, (under.g + panel.g) / 2.0, 3.0) << where;
    EXPECT_NEAR(over.b, (under.b + panel.b) / 2.0, 3.0) << where;
}

TEST_F(ScoreFileScreensTest, EachScreensPanelIsHalfTransparentOverItsBackground)
{
    struct Screen
    {
        std::uint32_t level;
        const char* picture;
        const char* backdrop;
        std::uint32_t objects;
    };
    const Screen screens[] = {{5, "screen_5_controls", "bg", 19},
                              {14, "screen_14_options", "Bg", 34},
                              {6, "screen_6_high_scores", "bg", 20}};
    for (const Screen& s : screens)
    {
        SCOPED_TRACE(s.picture);
        BuildLevel(s.level);
        Step(2);
        MoveMouse(-390, -290); // the cursor in a corner, off the panel
        Step(2);
        // This first picture is only saved for viewing; the samples come from the two pictures
        // taken next.
        Picture(s.picture);
        // Only the backdrop and the panel stay visible, so each sample sees the panel over the
        // background alone.
        ShowOnly(s.level, *levelFactory, s.objects, {s.backdrop, "white_bg"});
        Step();
        const std::vector<std::uint8_t> panel = Picture(std::string(s.picture) + "_panel");
        FindSprite("white_bg")->SetVisibleValue(false);
        Step();
        const std::vector<std::uint8_t> backdrop = Picture(std::string(s.picture) + "_backdrop");
        ASSERT_FALSE(panel.empty());
        const Rgb colour = PanelColour();
        ASSERT_GE(colour.r, 0);
        // The four points all lie on the panel, where each must show the half-and-half mix.
        for (const auto& [x, y] : {std::pair{0, 30}, std::pair{-250, 200}, std::pair{250, -150}, std::pair{-100, -200}})
            ExpectHalfPanelOver(PixelAt(panel, x, y), PixelAt(backdrop, x, y), colour,
                                std::to_string(x) + ", " + std::to_string(y));
        // Outside the panel only the background shows.
        const Rgb corner = PixelAt(panel, 390, -290);
        const Rgb bare = PixelAt(backdrop, 390, -290);
        EXPECT_EQ(std::tie(corner.r, corner.g, corner.b), std::tie(bare.r, bare.g, bare.b));
    }

    // The name-entry screen: its one picture at half opacity over the viewport's clear grey, the
    // form beside the sampled points.
    BuildLevel(MyGame::kEnterNameLevel);
    Step(2);
    MoveMouse(-390, 190);
    Step(2);
    const std::vector<std::uint8_t> half = Picture("screen_13_enter_name");
    // Making "bg" opaque gives the picture's own colour; at half opacity each channel should be
    // the average of that and 64, the value used here for the clear grey, e.g. 200 expects 132.
    FindSprite("bg")->SetOpacityValue(1.0f);
    Step();
    const std::vector<std::uint8_t> whole = Picture("screen_13_enter_name_opaque");
    ASSERT_FALSE(half.empty());
    for (const auto& [x, y] : {std::pair{300, -200}, std::pair{-300, -250}, std::pair{250, 250}})
    {
        const Rgb over = PixelAt(half, x, y);
        const Rgb under = PixelAt(whole, x, y);
        const std::string where = std::to_string(x) + ", " + std::to_string(y);
        EXPECT_NEAR(over.r, (under.r + 64) / 2.0, 3.0) << where;
        EXPECT_NEAR(over.g, (under.g + 64) / 2.0, 3.0) << where;
        EXPECT_NEAR(over.b, (under.b + 64) / 2.0, 3.0) << where;
    }
}


// The flurry's and the smash's figures, alone on the screen, frame by frame through their whole
// loops: every pixel they light lies inside the panel and off every key cap.
TEST_F(ScoreFileScreensTest, TheBlowFiguresKeepInsideThePanelAndOffTheKeyCapsThroughTheirLoops)
{
    BuildLevel(MyGame::kControlsLevel);
    Step(2);
    constexpr std::uint32_t kObjects = 19;
    // With every object hidden, the panel and the key caps included, the "empty" picture is the
    // bare screen that each later frame is compared against.
    ShowOnly(MyGame::kControlsLevel, *levelFactory, kObjects, {});
    Step();
    const std::vector<std::uint8_t> empty = Picture("controls_blows_empty");
    ASSERT_FALSE(empty.empty());
    const Marrowbeck::Sprite* panel = FindSprite("white_bg");
    ASSERT_NE(panel, nullptr);
    // The panel and the caps are measured from their sprites while hidden, since their positions
    // and scales stay as built.
    const Math::Vector2D panelAt = panel->GetPositionValue();
    const float panelHalfWidth = panel->GetScaleXValue() * panel->GetFrameWidthValue(0) / 2.0f;
    const float panelHalfHeight = panel->GetScaleYValue() * panel->GetFrameHeightValue(0) / 2.0f;
    struct Cell
    {
        float left, bottom, right, top;
    };
    std::vector<Cell> caps;
    for (const char* name : {"q", "w", "e", "c", "left", "right", "up"})
    {
        const Marrowbeck::Sprite* cap = FindSprite(name);
        ASSERT_NE(cap, nullptr) << name;
        const Math::Vector2D at = cap->GetPositionValue();
        const float halfWidth = cap->GetScaleXValue() * cap->GetFrameWidthValue(0) / 2.0f;
        const float halfHeight = cap->GetScaleYValue() * cap->GetFrameHeightValue(0) / 2.0f;
        caps.push_back({at.x - halfWidth, at.y - halfHeight, at.x + halfWidth, at.y + halfHeight});
    }
    for (const char* figure : {"sprite2", "sprite3"})
    {
        SCOPED_TRACE(figure);
        ShowOnly(MyGame::kControlsLevel, *levelFactory, kObjects, {figure});
        Marrowbeck::Sprite* sprite = FindSprite(figure);
        ASSERT_NE(sprite, nullptr);
        // With the animation speed at zero, the frame that was set stays put through the Step that
        // draws it.
        sprite->SetAnimationSpeedValue(0.0f);
        int frames = 0;
        // Frames are set one after another until the sprite no longer takes the index, so the loop
        // ends one past the last frame.
        for (std::int32_t frame = 0;; ++frame)
        {
            sprite->SetCurrentFrameIndexValue(frame, true);
            if (sprite->GetCurrentFrameIndexValue() != frame)
                break;
            ++frames;
            Step();
            const std::vector<std::uint8_t> shown =
                Picture(std::string("controls_") + figure + "_frame_" + std::to_string(frame));
            int lit = 0, outsidePanel = 0, overCaps = 0;
            for (int y = -299; y < 300; ++y)
                for (int x = -399; x < 400; ++x)
                {
                    const Rgb a = PixelAt(shown, x, y), b = PixelAt(empty, x, y);
                    // A pixel counts as lit only when its summed channel difference from the empty
                    // picture exceeds 6.
                    if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 6)
                        continue;
                    ++lit;
                    // The pixel's centre is tested, so a pixel lying exactly on an edge is judged
                    // by which side its centre falls on.
                    const float px = x + 0.5f, py = y + 0.5f;
                    if (std::abs(px - panelAt.x) > panelHalfWidth || std::abs(py - panelAt.y) > panelHalfHeight)
                        ++outsidePanel;
                    for (const Cell& cap : caps)
                        if (px > cap.left && px < cap.right && py > cap.bottom && py < cap.top)
                            ++overCaps;
                }
            SCOPED_TRACE("frame " + std::to_string(frame));
            EXPECT_GT(lit, 0);
            EXPECT_EQ(outsidePanel, 0);
            EXPECT_EQ(overCaps, 0);
        }
        // Each figure must have more than one frame, so the loop did step through an animation.
        EXPECT_GT(frames, 1);
    }
}

} // namespace
