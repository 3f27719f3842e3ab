// The content of the start screen (15), the main menu (3), the game-mode screen (4) and the four
// loading screens (10, 16, 17, 18): every layer's dump against its reviewed golden file, the
// sayings byte for byte, and one pass per screen in the screen fixture showing that the real
// content gives the screens' classes what they need; last, a tour from the start screen to a
// loading screen with one picture per screen.

#include "game/levels/Levels_Content.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_Legibility.h"
#include "game/levels/testing/Levels_ScreenChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sound.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "pal/PAL_Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::Brightness;
using Levels::Testing::IsGuardedStep;
using Levels::Testing::NameOfStep;
using Levels::Testing::StepsOfLine;
using Levels::Testing::TableOf;
using Levels::Testing::WithoutGuarded;
using Levels::Testing::NetworkMode;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;

struct ScreenLevel
{
    std::uint32_t level;
    std::uint32_t layers;
};
constexpr ScreenLevel kScreens[] = {{15, 3}, {3, 4}, {4, 3}, {10, 3}, {16, 3}, {17, 3}, {18, 3}};

// ---- The dumps ----

// The factory registers the makers of the game's cursor classes that the rows name.
class MenuScreenContent : public ::testing::Test
{
protected:
    void SetUp() override { factory = new MyLevelFactory(); }
    Core::ObjectHandle<MyLevelFactory> factory;
};

TEST_F(MenuScreenContent, EveryLayerMatchesItsReviewedGolden)
{
    for (const ScreenLevel& screen : kScreens)
        for (std::uint32_t m = 0; m < screen.layers; ++m)
        {
            const std::string name = "level" + std::to_string(screen.level) + "_layer" + std::to_string(m) + ".txt";
            SCOPED_TRACE(name);
            const Strings dump = Levels::Testing::DumpLayer(TableOf(screen.level, m));
            ASSERT_FALSE(dump.empty());
            EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, std::string(EMBERHOLD_GOLDEN_FOLDER) + "/" + name), "");
        }
}

TEST_F(MenuScreenContent, AClientsLayersDifferOnlyByTheBodies)
{
    for (const ScreenLevel& screen : kScreens)
        for (std::uint32_t m = 0; m < screen.layers; ++m)
        {
            SCOPED_TRACE("level " + std::to_string(screen.level) + " layer " + std::to_string(m));
            const LayerTable table = TableOf(screen.level, m);
            const Strings single = Levels::Testing::DumpLayer(table);
            const Strings server = Levels::Testing::DumpLayer(table, NetworkSide::Server);
            const Strings client = Levels::Testing::DumpLayer(table, NetworkSide::Client);
            ASSERT_EQ(client.size(), single.size());
            ASSERT_EQ(server.size(), single.size());
            for (std::size_t i = 0; i < single.size(); ++i)
            {
                EXPECT_EQ(WithoutGuarded(client[i]), WithoutGuarded(single[i])) << i;
                for (const std::string& step : StepsOfLine(client[i]))
                {
                    const std::string name = NameOfStep(step);
                    EXPECT_TRUE(!IsGuardedStep(name) || name == "IsNetworkGame" || name == "IsServer") << step;
                }
                // The host makes everything a single player does.
                std::string hostLine = server[i];
                for (const std::string& query : {std::string(" IsServer()")})
                    for (std::size_t at; (at = hostLine.find(query)) != std::string::npos;)
                        hostLine.erase(at, query.size());
                EXPECT_EQ(hostLine, single[i]) << i;
            }
        }
}

// ---- The sayings ----

// The sources after the dashes, chosen for these screens.
struct Saying
{
    std::uint32_t level;
    float x;
    float y;
    std::string text;
};

// Built from the layout of each saying, line by line.
std::vector<Saying> Sayings()
{
    const std::string marks = "''";
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    return {
        {10, -232, -236,
         marks + "The Ultimate Warrior leaves no openings - " + "\n" + blanks(8) + "Except in his mind." + marks + " - " +
             "Master Oren Valk"},
        {16, -271, -220,
         marks + "It is hard to be impossible for others to cut down." + marks + "\n" + blanks(31) + "- " +
             "Sister Ilsa Thornwick"},
        {17, -148, -210, marks + "One mind, any weapon." + marks + " " + "\n" + blanks(2) + "- " + "Grandmother Yessa Quill"},
        {18, -188, -193,
         marks + "The more you sweat in training," + "\n" + " the less you will bleed in battle." + marks + "\n" + " " +
             "\t" + blanks(14) + "- " + "Drillmaster Bren Harrowgate"},
    };
}

const Levels::TextRow* TextRowNamed(const LayerTable& table, std::string_view name)
{
    for (const Levels::ObjectRow& row : table.rows)
        if (const auto* text = std::get_if<Levels::TextRow>(&row); text && text->name == name)
            return text;
    return nullptr;
}

TEST_F(MenuScreenContent, TheSayingsAndTheLoadingLineAreExact)
{
    for (const Saying& saying : Sayings())
    {
        SCOPED_TRACE(saying.level);
        const LayerTable table = TableOf(saying.level, 1);
        const Levels::TextRow* quote = TextRowNamed(table, "quote");
        const Levels::TextRow* line = TextRowNamed(table, "text0");
        ASSERT_NE(quote, nullptr);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(std::string(quote->text), saying.text);
        EXPECT_NE(saying.text.back(), '\n');
        EXPECT_EQ(quote->position, Math::Vector2D(saying.x, saying.y));
        EXPECT_EQ(std::string(line->text), "Loading Game World...");
        EXPECT_EQ(line->position, Math::Vector2D(-241, -9));
    }
}

// ---- The screens, with the real factory ----

class MenuScreensTest : public Levels::Testing::ScreenTest
{
protected:
    static Marrowbeck::Sprite* Sprite(const char* name) { return FindSprite(name); }
    static float Opacity(const char* name)
    {
        const Marrowbeck::Sprite* sprite = FindSprite(name);
        return sprite ? sprite->GetOpacityValue() : -1.0f;
    }
    // Whether the select sound was started since the last ask (it is stopped again). The sound
    // object's own record, not its source's: the 110 ms sound can end, and the streaming thread
    // clear its source's started flag, before a loaded machine comes to look.
    static bool SelectSoundStarted()
    {
        Marrowbeck::Sound* sound = FindSound("cursor_select_sound");
        if (!sound)
            return false;
        const bool started = sound->WasStartedValue();
        sound->StopSource();
        return started;
    }
    // Serves a pending request for level `level` instead (the last request wins) and settles.
    void Back(std::uint32_t level)
    {
        running->GoToLevelByIndex(level);
        Step(4); // the cursors' start operations move the mouse
        ASSERT_EQ(CurrentLevel(), level);
    }
    // Frames until a level is requested, at most `limit`; the request stays pending.
    int FramesUntilRequest(int limit)
    {
        for (int frame = 1; frame <= limit; ++frame)
        {
            Step();
            if (RequestedLevel())
                return frame;
        }
        return -1;
    }
};

TEST_F(MenuScreensTest, TheStartScreenFadesTheLogosInTurnThenAsksForTheMenu)
{
    BuildLevel(15);
    Step();
    const char* const logos[] = {"calwick_logo", "marrowbeck_logo", "team_logo"};
    ASSERT_NE(Sprite("black"), nullptr);
    EXPECT_EQ(Sprite("team_logo")->GetPositionValue(), Math::Vector2D(0, -72));
    int firstShown[3] = {-1, -1, -1};
    int lastShown[3] = {-1, -1, -1};
    int requestedAt = -1;
    for (int frame = 1; frame <= 900 && requestedAt < 0; ++frame)
    {
        if (frame > 1)
            Step();
        EXPECT_FLOAT_EQ(Opacity("black"), 1.0f) << frame;
        int shown = 0;
        for (int i = 0; i < 3; ++i)
        {
            const float opacity = Opacity(logos[i]);
            ASSERT_GE(opacity, -0.05f) << logos[i] << " missing at frame " << frame;
            if (opacity > 0.005f)
            {
                ++shown;
                if (firstShown[i] < 0)
                    firstShown[i] = frame;
                lastShown[i] = frame;
            }
        }
        EXPECT_LE(shown, 1) << "one logo at a time, frame " << frame;
        if (RequestedLevel())
        {
            EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(3));
            requestedAt = frame;
        }
    }
    // Only "black" until frame 31; then calwick, marrowbeck, team, each about a hundred frames in
    // and a hundred out.
    EXPECT_GE(firstShown[0], 31);
    EXPECT_LE(firstShown[0], 33);
    EXPECT_GT(firstShown[1], lastShown[0]);
    EXPECT_GT(firstShown[2], lastShown[1]);
    EXPECT_NEAR(firstShown[1], 282, 3);
    EXPECT_NEAR(firstShown[2], 582, 3);
    EXPECT_NEAR(lastShown[0], 279, 3);
    EXPECT_NEAR(lastShown[1], 579, 3);
    EXPECT_EQ(requestedAt, 876);
}

TEST_F(MenuScreensTest, AKeyOrAClickOnTheFirstFrameLeavesTheStartScreenAtOnce)
{
    struct Case
    {
        int key; // -1: the left mouse button
        const char* note;
    };
    for (const Case& c : {Case{MyGame::kKeyReturn, "Return"}, Case{53, "A"}, Case{-1, "left button"}})
    {
        SCOPED_TRACE(c.note);
        BuildLevel(15);
        Step(); // the build; the level's first update follows
        if (c.key < 0)
            Click();
        else
            TapKey(c.key);
        EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(3));
        Step();
        EXPECT_EQ(CurrentLevel(), 3u);
    }
}

TEST_F(MenuScreensTest, EachMenuEntryEnlargesUnderTheMouseAndLeadsToItsLevel)
{
    struct Entry
    {
        const char* name;
        float x;
        float y;
        int level; // -1: the program ends
    };
    // Each entry's own position lies in its hover rectangle.
    const Entry entries[] = {{"menu_play", 26, -73, 4},        {"menu_credits", -128, -111, 7},
                             {"menu_htp", -168, -201, 14},     {"menu_highscores", 230, -187, 6},
                             {"menu_exit", 17, -225, -1},      {"menu_tutorial", 178, -111, 18}};
    BuildLevel(3);
    Step(2);
    for (const Entry& entry : entries)
    {
        SCOPED_TRACE(entry.name);
        MoveMouse(0, 100); // over no entry
        Step();
        SelectSoundStarted();
        MoveMouse(entry.x, entry.y);
        Step();
        EXPECT_EQ(Sprite("cursor")->GetPositionValue(), Math::Vector2D(entry.x, entry.y));
        EXPECT_TRUE(SelectSoundStarted());
        for (const Entry& other : entries)
            EXPECT_FLOAT_EQ(Sprite(other.name)->GetScaleXValue(), &other == &entry ? 1.8f : 1.0f) << other.name;
        Click();
        EXPECT_TRUE(SelectSoundStarted()) << "played again with the choice";
        if (entry.level < 0)
        {
            EXPECT_FALSE(PAL::PumpMessages()) << "the application's exit request";
            EXPECT_EQ(RequestedLevel(), std::nullopt);
            Step();
            EXPECT_EQ(CurrentLevel(), 3u);
            continue;
        }
        EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(entry.level));
        Back(3);
    }
}

TEST_F(MenuScreensTest, TheCloudsDriftOnTheirOwnBodiesAndStandStillOnAClient)
{
    // The first four go left and the fifth right... as their velocities say (k = 1 to 9).
    const float directions[] = {-1, -1, 1, -1, 1, 1, 1, -1, 1};
    for (const NetworkMode mode : {NetworkMode::NoNetworkGame, NetworkMode::Client})
    {
        SCOPED_TRACE(static_cast<int>(mode));
        SetNetworkMode(mode);
        BuildLevel(3);
        Step();
        Marrowbeck::Layer* clouds = running->GetCurrentLevelPtr()->GetLayerAt(3);
        EXPECT_EQ(clouds->GetObjectsFiledUnder("cloud").size(), 7u);
        EXPECT_EQ(clouds->GetObjectsFiledUnder("red_cloud").size(), 2u);
        std::vector<Math::Vector2D> before;
        for (std::uint32_t k = 1; k <= 9; ++k)
        {
            const Marrowbeck::GameObject* cloud = levelFactory->GetObjectSlots().Get(3, 3, k);
            ASSERT_NE(cloud, nullptr) << k;
            before.push_back(cloud->GetPositionValue());
        }
        Step(60);
        for (std::uint32_t k = 1; k <= 9; ++k)
        {
            const Math::Vector2D now = levelFactory->GetObjectSlots().Get(3, 3, k)->GetPositionValue();
            EXPECT_FLOAT_EQ(now.y, before[k - 1].y) << k;
            if (mode == NetworkMode::Client)
                EXPECT_FLOAT_EQ(now.x, before[k - 1].x) << k;
            else
                EXPECT_GT((now.x - before[k - 1].x) * directions[k - 1], 0.0f) << k;
        }
        EndGame();
    }
}

TEST_F(MenuScreensTest, TheGameModeScreenFollowsTheCursorAndEachKeyLeadsToItsLevel)
{
    BuildLevel(4);
    Step(2);
    Marrowbeck::Sprite* picture = Sprite("game_mode");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(Sprite("left_sprite")->GetVisibleValue());
    EXPECT_FALSE(Sprite("right_sprite")->GetVisibleValue());
    struct Across
    {
        float x;
        std::int32_t animation;
    };
    for (const Across& a : {Across{120, 1}, Across{-120, 0}, Across{1, 1}, Across{0, 0}})
    {
        SCOPED_TRACE(a.x);
        MoveMouse(a.x, 0);
        Step();
        EXPECT_EQ(Sprite("game_mode")->GetCurrentAnimationIndexValue(), a.animation);
        EXPECT_EQ(Sprite("left_sprite")->GetVisibleValue(), a.animation == 0);
        EXPECT_EQ(Sprite("right_sprite")->GetVisibleValue(), a.animation == 1);
    }
    struct Key
    {
        int key; // -1: the left mouse button
        float x;
        std::uint32_t level;
    };
    const Key keys[] = {{MyGame::kKeyReturn, -100, 10}, {MyGame::kKeyReturn, 100, 17}, {-1, -100, 10},
                        {-1, 100, 17},                 {MyGame::kKeyBackspace, -100, 3}, {MyGame::kKeyBackspace, 100, 3},
                        {MyGame::kKeyQ, -100, 12},     {MyGame::kKeyQ, 100, 12}};
    for (const Key& k : keys)
    {
        SCOPED_TRACE(std::to_string(k.key) + " at " + std::to_string(k.x));
        MoveMouse(k.x, 0);
        Step();
        if (k.key < 0)
            Click();
        else
            TapKey(k.key);
        EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(k.level));
        Back(4);
    }
}

TEST_F(MenuScreensTest, EachLoadingScreenShowsItsSayingAndLeadsToItsPlayLevel)
{
    struct Load
    {
        std::uint32_t level;
        std::uint32_t playLevel;
    };
    const std::vector<Saying> sayings = Sayings();
    BuildLevel(15);
    Step();
    for (const Load& load : {Load{10, 1}, Load{16, 12}, Load{17, 2}, Load{18, 0}})
    {
        SCOPED_TRACE(load.level);
        running->GoToLevelByIndex(load.level);
        Step();
        ASSERT_EQ(CurrentLevel(), load.level);
        const Marrowbeck::Text* quote = FindText("quote");
        const Marrowbeck::Text* line = FindText("text0");
        ASSERT_NE(quote, nullptr);
        ASSERT_NE(line, nullptr);
        const auto saying = std::find_if(sayings.begin(), sayings.end(), [&](const Saying& s) { return s.level == load.level; });
        EXPECT_EQ(quote->GetTextValue().ToStd(), saying->text);
        EXPECT_EQ(line->GetTextValue().ToStd(), "Loading Game World...");
        EXPECT_FLOAT_EQ(FindSprite("s1")->GetOpacityValue(), 0.6f);
        // The level's first update was the switch frame: 59 more and it asks, not before.
        Step(58);
        EXPECT_EQ(RequestedLevel(), std::nullopt);
        Step();
        EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(load.playLevel));
    }
}

// The frame as drawn, saved in the build folder.
std::vector<std::uint8_t> Picture(MyGame& game, const std::string& name);

// ---- Readable screens ----

TEST_F(MenuScreensTest, TheLoadingScreensTextsAreReadable)
{
    BuildLevel(15);
    Step();
    for (const std::uint32_t level : {10u, 16u, 17u, 18u})
    {
        SCOPED_TRACE(level);
        running->GoToLevelByIndex(level);
        Step(3);
        ASSERT_EQ(CurrentLevel(), level);
        const std::vector<std::uint8_t> frame =
            Picture(*running, "readable_" + std::to_string(level) + "_loading");
        const std::vector<Levels::Testing::TextReading> texts = Levels::Testing::ReadTexts(*running, frame);
        ASSERT_EQ(texts.size(), 2u) << "the line and the saying";
        for (const Levels::Testing::TextReading& text : texts)
            Levels::Testing::ExpectReadable(text, "level " + std::to_string(level));
    }
}

// Washes the pixels of a box of `frame` (columns from the left, rows from the bottom, ends excluded)
// towards `ground`, leaving `residue` of their difference from it; the pixels `keep` picks stay.
template <typename Keep>
void WashOut(std::vector<std::uint8_t>& frame, const Levels::Testing::TextReading& box,
             const std::array<int, 3>& ground, double residue, Keep keep)
{
    for (int row = std::max(0, box.bottom); row < std::min(600, box.top); ++row)
        for (int column = std::max(0, box.left); column < std::min(800, box.right); ++column)
        {
            if (keep(column, row))
                continue;
            std::uint8_t* p = frame.data() + (static_cast<std::size_t>(row) * 800 + column) * 3;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(std::lround(ground[c] + residue * (p[c] - ground[c])));
        }
}

// The luminance at the given fraction of the sorted luminances of a box's pixels (`inside`) or
// of the band 3 to 8 pixels outside it.
double LuminanceRank(const std::vector<std::uint8_t>& frame, const Levels::Testing::TextReading& box, bool inside,
                     double fraction, std::array<int, 3>* colour = nullptr)
{
    std::vector<std::pair<double, std::array<int, 3>>> pixels;
    for (int row = std::max(0, box.bottom - 8); row < std::min(600, box.top + 8); ++row)
        for (int column = std::max(0, box.left - 8); column < std::min(800, box.right + 8); ++column)
        {
            const bool within = row >= box.bottom && row < box.top && column >= box.left && column < box.right;
            const bool band = !(row >= box.bottom - 3 && row < box.top + 3 && column >= box.left - 3 && column < box.right + 3);
            if (inside ? !within : !band)
                continue;
            const std::uint8_t* p = frame.data() + (static_cast<std::size_t>(row) * 800 + column) * 3;
            pixels.push_back({Levels::Testing::Luminance(p[0], p[1], p[2]), {p[0], p[1], p[2]}});
        }
    std::sort(pixels.begin(), pixels.end());
    const auto& at = pixels[std::min(pixels.size() - 1, static_cast<std::size_t>(fraction * pixels.size()))];
    if (colour)
        *colour = at.second;
    return at.first;
}

// The measure reads the strokes and the rows the frame shows: a text whose strokes are mostly
// washed out, or whose upper half is, fails it, while the brightest fiftieth of its ink against
// the band round its box, and its capitals' height in the font's picture, still read as before.
TEST_F(MenuScreensTest, TheLegibilityMeasureFailsWashedOutTexts)
{
    BuildLevel(15);
    Step();
    running->GoToLevelByIndex(10);
    Step(3);
    ASSERT_EQ(CurrentLevel(), 10u);
    const std::vector<std::uint8_t> drawn = Picture(*running, "legibility_10_drawn");
    const auto lineOf = [&](const std::vector<std::uint8_t>& frame) {
        for (const Levels::Testing::TextReading& text : Levels::Testing::ReadTexts(*running, frame))
            if (text.name == "text0")
                return text;
        return Levels::Testing::TextReading{};
    };
    const Levels::Testing::TextReading line = lineOf(drawn);
    ASSERT_EQ(line.content, "Loading Game World...");
    Levels::Testing::ExpectReadable(line, "as drawn");
    std::array<int, 3> ground{};
    const double groundLuminance = LuminanceRank(drawn, line, false, 0.5, &ground);

    struct Wash
    {
        const char* name;
        bool upperHalfOnly;
        bool contrastFails;
        bool capHeightFails;
    };
    for (const Wash& wash : {Wash{"strokes washed out, one pixel in four left", false, true, false},
                             Wash{"upper half washed away", true, false, true}})
    {
        SCOPED_TRACE(wash.name);
        std::vector<std::uint8_t> frame = drawn;
        const int middle = (line.bottom + line.top) / 2;
        if (wash.upperHalfOnly)
            WashOut(frame, line, ground, 0.0, [&](int, int row) { return row < middle; });
        else
            WashOut(frame, line, ground, 0.12, [](int column, int row) { return (column + 2 * row) % 4 == 0; });
        Levels::Testing::SaveFrame(frame, std::string(EMBERHOLD_TOUR_FOLDER) + "/legibility_10_" +
                                                (wash.upperHalfOnly ? "upper_half" : "washed") + ".png");
        const Levels::Testing::TextReading washed = lineOf(frame);
        ASSERT_EQ(washed.content, line.content);
        // As the former measure read it: the brightest fiftieth against the band round the box
        // (the box's brightest pixels are the ink's), the capitals' height unchanged in the font.
        const double brightest = LuminanceRank(frame, line, true, 0.98);
        EXPECT_GE(Levels::Testing::ContrastRatio(brightest, groundLuminance), 4.5);
        if (wash.contrastFails)
        {
            EXPECT_LT(washed.contrast, 4.5);
        }
        if (wash.capHeightFails)
        {
            EXPECT_LT(washed.capHeight, 10.0) << "of " << line.capHeight;
        }
    }
}

// Where each loading screen leads: the play level's HUD texts (fixed on the screen over its black
// bands and panels) at the level's start.
TEST_F(MenuScreensTest, ThePlayLevelsHudTextsAreReadableAtTheirStart)
{
    BuildLevel(15);
    Step();
    for (const std::uint32_t level : {0u, 1u, 12u, 2u})
    {
        SCOPED_TRACE(level);
        running->GoToLevelByIndex(level);
        Step(3);
        ASSERT_EQ(CurrentLevel(), level);
        const std::vector<std::uint8_t> frame = Picture(*running, "readable_" + std::to_string(level) + "_start");
        const std::vector<Levels::Testing::TextReading> texts = Levels::Testing::ReadTexts(*running, frame, true);
        EXPECT_GE(texts.size(), 1u);
        for (const Levels::Testing::TextReading& text : texts)
            Levels::Testing::ExpectReadable(text, "level " + std::to_string(level));
    }
}

// The main menu's entries are pictures of words: while the clouds drift over them, each entry's
// light letters keep their contrast to its dark outline and panel.
TEST_F(MenuScreensTest, TheMenuEntriesStayReadableUnderTheDriftingClouds)
{
    BuildLevel(3);
    Step(2);
    MoveMouse(-390, 290); // the cursor in a corner
    for (const int seconds : {0, 2, 5})
    {
        SCOPED_TRACE(seconds);
        Step(seconds * 60 + 1);
        const std::vector<std::uint8_t> frame = Picture(*running, "readable_3_menu_" + std::to_string(seconds) + "s");
        for (const char* name : {"menu_play", "menu_credits", "menu_htp", "menu_highscores", "menu_exit", "menu_tutorial"})
        {
            const Marrowbeck::Sprite* entry = FindSprite(name);
            ASSERT_NE(entry, nullptr) << name;
            const Levels::Testing::PictureWords words = Levels::Testing::ReadPictureWords(*entry, frame);
            EXPECT_GE(words.contrast, 4.5) << name;
            EXPECT_GE(words.capHeight, 10.0) << name;
        }
    }
}

// ---- The tour ----

// The frame as drawn, saved in the build folder.
std::vector<std::uint8_t> Picture(MyGame& game, const std::string& name)
{
    return Levels::Testing::SavePicture(game, std::string(EMBERHOLD_TOUR_FOLDER) + "/" + name + ".png");
}

TEST_F(MenuScreensTest, ATourFromTheStartScreenToALoadingScreen)
{
    MyGame* game = BuildLevel(MyGame::kStartScreenLevel);
    Step(20);
    ASSERT_EQ(CurrentLevel(), 15u);
    const std::vector<std::uint8_t> black = Picture(*game, "tour_15_black");
    Step(110); // the first logo faded in
    const std::vector<std::uint8_t> logo = Picture(*game, "tour_15_logo");
    Step(150); // and out again
    const std::vector<std::uint8_t> faded = Picture(*game, "tour_15_faded");
    ASSERT_FALSE(black.empty());
    EXPECT_LT(Brightness(black), 2.0) << "only the black band shows";
    EXPECT_GT(Brightness(logo), Brightness(black) + 2.0) << "the logo shows";
    EXPECT_LT(Brightness(faded), Brightness(logo) - 2.0) << "and fades";

    TapKey(MyGame::kKeySpace);
    Step(2);
    ASSERT_EQ(CurrentLevel(), 3u);
    const std::vector<std::uint8_t> menu = Picture(*game, "tour_3_menu");
    // The menu picture, tinted 0.6 grey, covers the window: not the viewport's clear grey.
    const std::size_t corner = (static_cast<std::size_t>(590) * 800 + 10) * 3;
    ASSERT_GT(menu.size(), corner + 2);
    EXPECT_FALSE(menu[corner] == 64 && menu[corner + 1] == 64 && menu[corner + 2] == 64);
    EXPECT_GT(Brightness(menu), Brightness(black) + 10.0);

    MoveMouse(26, -73);
    Step();
    Click();
    Step(2);
    ASSERT_EQ(CurrentLevel(), 4u);
    MoveMouse(-150, 0);
    Step(5);
    Picture(*game, "tour_4_game_mode");
    TapKey(MyGame::kKeyReturn);
    Step();
    ASSERT_EQ(CurrentLevel(), 10u);
    Step(5);
    Picture(*game, "tour_10_loading");
    EXPECT_EQ(FramesUntilRequest(70), 54);
    EXPECT_EQ(RequestedLevel(), std::optional<std::uint32_t>(1));
}

} // namespace
