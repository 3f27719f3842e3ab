// The content of the game-over (8), victory (9), stage-cleared (11) and credits (7) screens:
// every layer's dump against its reviewed golden file, the credits text byte for byte, and one
// pass per screen in the screen fixture showing that the real content gives the screens' classes
// what they need; pictures of each screen, and tours through them with scripted input.

#include "game/levels/Levels_CollisionActors.h"
#include "game/levels/Levels_Content.h"
#include "game/levels/Levels_Credits.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"
#include "game/levels/testing/Levels_LayerDump.h"
#include "game/levels/testing/Levels_Legibility.h"
#include "game/levels/testing/Levels_RowChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace
{

using Levels::LayerTable;
using Levels::Testing::NetworkSide;
using Strings = std::vector<std::string>;
using Level = std::optional<std::uint32_t>;

constexpr std::uint32_t kScreens[] = {8, 9, 11, 7};
constexpr std::uint32_t kLayers = 3;

// The level's table for the layer, or a table without rows (guard and loader only).
LayerTable TableOf(std::uint32_t level, std::uint32_t layer)
{
    for (const LayerTable& table : Levels::GetLayerTables())
        if (table.level == level && table.layer == layer)
            return table;
    return LayerTable{level, layer, {}, {}};
}

// The credits as the layout lists them, with the names chosen for the game.
std::string CreditsFromTheLayout()
{
    namespace C = Levels::Credits;
    const auto tabs = [](std::size_t n) { return std::string(n, '\t'); };
    const auto blanks = [](std::size_t n) { return std::string(n, ' '); };
    const auto s = [](std::string_view text) { return std::string(text); };
    const Strings lines = {
        tabs(9) + blanks(5) + "''Emberhold'' by Team " + s(C::kMakersGroup),
        tabs(7) + blanks(2) + "Programmed, designed and animated by",
        tabs(5) + blanks(2) + s(C::kMakers[0]) + ", " + s(C::kMakers[1]) + ", " + s(C::kMakers[2]),
        "",
        tabs(8) + "President:" + blanks(4) + s(C::kPresident),
        "",
        tabs(7) + "Instructors:" + blanks(5) + s(C::kInstructors[0]),
        tabs(13) + blanks(3) + s(C::kInstructors[1]),
        tabs(13),
        blanks(24) + "Special thanks:" + blanks(3) + s(C::kThanked[0]),
        blanks(2) + tabs(3) + blanks(3) + tabs(9) + blanks(3) + s(C::kThanked[1]),
        tabs(14) + s(C::kThanked[2]),
        "",
        blanks(12) + "Teaching Assistants:" + blanks(4) + s(C::kAssistants[0]) + " ",
        blanks(56) + s(C::kAssistants[1]),
        blanks(56) + s(C::kAssistants[2]),
        "",
        s(C::kCopyright),
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// ---- The dumps ----

// A dump line's steps: "Name(arguments)" each, parted by a blank before the next name.
Strings StepsOfLine(const std::string& line)
{
    Strings steps;
    std::size_t begin = line.find(' ') + 1; // after the "k1:" or "layer:" label
    for (std::size_t i = begin; i + 1 < line.size(); ++i)
    {
        if (line[i] != ')' || line[i + 1] != ' ')
            continue;
        std::size_t end = i + 2;
        while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end])))
            ++end;
        if (end > i + 2 && end < line.size() && line[end] == '(')
        {
            steps.push_back(line.substr(begin, i + 1 - begin));
            begin = i + 2;
        }
    }
    steps.push_back(line.substr(begin));
    return steps;
}

// The steps of the guard's answer that a client does without: the collision bodies.
const std::set<std::string> kBodySteps = {"MakeBody",      "AttachCollisionData",
                                          "SetCollisionType", "SetCollisionThickness",
                                          "SetBoundingRectangleCheckingTileMap", "SetZCollision",
                                          "SetCanCollid",  "SetUpdateOnIdle",
                                          "GetCollisionId", "AddCollisionObject"};

// The line's steps without the guard's questions and the bodies.
Strings WithoutBodies(const std::string& line)
{
    Strings kept;
    for (const std::string& step : StepsOfLine(line))
    {
        const std::string name = step.substr(0, step.find('('));
        if (!kBodySteps.count(name) && name != "IsNetworkGame" && name != "IsServer")
            kept.push_back(step);
    }
    return kept;
}

// The factory registers the makers of the game's cursor classes that the rows name.
class ResultScreenContent : public ::testing::Test
{
protected:
    void SetUp() override { factory = new MyLevelFactory(); }
    Core::ObjectHandle<MyLevelFactory> factory;
};

TEST_F(ResultScreenContent, EveryLayerMatchesItsReviewedGolden)
{
    for (const std::uint32_t level : kScreens)
        for (std::uint32_t m = 0; m < kLayers; ++m)
        {
            const std::string name = "level" + std::to_string(level) + "_layer" + std::to_string(m) + ".txt";
            SCOPED_TRACE(name);
            const Strings dump = Levels::Testing::DumpLayer(TableOf(level, m));
            ASSERT_FALSE(dump.empty());
            EXPECT_EQ(Levels::Testing::CompareWithGolden(dump, std::string(EMBERHOLD_GOLDEN_FOLDER) + "/" + name), "");
        }
}

TEST_F(ResultScreenContent, OnAClientOnlyTheBodiesAreMissing)
{
    for (const std::uint32_t level : kScreens)
        for (std::uint32_t m = 0; m < kLayers; ++m)
        {
            SCOPED_TRACE("level " + std::to_string(level) + " layer " + std::to_string(m));
            const LayerTable table = TableOf(level, m);
            const Strings single = Levels::Testing::DumpLayer(table);
            const Strings client = Levels::Testing::DumpLayer(table, NetworkSide::Client);
            ASSERT_EQ(client.size(), single.size());
            for (std::size_t i = 0; i < single.size(); ++i)
            {
                EXPECT_EQ(WithoutBodies(client[i]), WithoutBodies(single[i])) << i;
                EXPECT_EQ(client[i].find("MakeBody"), std::string::npos) << client[i];
            }
        }
}

TEST_F(ResultScreenContent, EverySpriteMatchesItsCollisionActor)
{
    for (const std::uint32_t level : kScreens)
        for (const Levels::ObjectRow& row : TableOf(level, level == 8 ? 0 : 1).rows)
        {
            if (const auto* sprite = std::get_if<Levels::SpriteRow>(&row))
            {
                const std::vector<std::uint32_t> frames =
                    Levels::CollisionActorFrameCounts(static_cast<std::uint32_t>(sprite->actorIndex));
                EXPECT_TRUE(Levels::Testing::AnimationsMatchActor(*sprite, frames)) << "level " << level;
            }
        }
}

TEST_F(ResultScreenContent, TheCreditsAreTheLayoutWithTheChosenNames)
{
    const std::string expected = CreditsFromTheLayout();
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 18);
    EXPECT_EQ(std::string(Levels::Credits::Text()), expected);
    const LayerTable table = TableOf(7, 1);
    ASSERT_GE(table.rows.size(), 2u);
    const auto* credits = std::get_if<Levels::TextRow>(&table.rows[1]);
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->name, "credits");
    EXPECT_EQ(std::string(credits->text), expected);
    // Twelve different people, none of them named twice.
    namespace C = Levels::Credits;
    std::set<std::string_view> people(std::begin(C::kMakers), std::end(C::kMakers));
    people.insert(C::kPresident);
    people.insert(std::begin(C::kInstructors), std::end(C::kInstructors));
    people.insert(std::begin(C::kThanked), std::end(C::kThanked));
    people.insert(std::begin(C::kAssistants), std::end(C::kAssistants));
    EXPECT_EQ(people.size(), 12u);
}

// ---- The screens, with the real factory ----

// The frame as drawn (bottom-up RGB rows, 800 x 600).
constexpr int kWidth = 800;
constexpr int kHeight = 600;

std::vector<std::uint8_t> ReadFrame(MyGame& game)
{
    std::vector<std::uint8_t> rgb;
    game.GetRenderer()->ReadPixels(rgb);
    if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
        rgb.clear();
    return rgb;
}

// Saved upright as a PNG in the build folder for a person to look at.
void SavePicture(const std::vector<std::uint8_t>& rgb, const std::string& name)
{
    ASSERT_FALSE(rgb.empty()) << name;
    PAL::Bitmap picture;
    picture.width = kWidth;
    picture.height = kHeight;
    picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const std::uint8_t* from = rgb.data() + (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 3;
            std::uint8_t* to = picture.Pixel(x, y);
            std::copy(from, from + 3, to);
            to[3] = 255;
        }
    EXPECT_TRUE(PAL::SavePng(std::string(EMBERHOLD_PICTURE_FOLDER) + "/" + name + ".png", picture)) << name;
}

// The pixel showing the layer point (x, y) of a depth-0 layer: (0, 0) at the centre, y up.
const std::uint8_t* PixelAt(const std::vector<std::uint8_t>& rgb, int x, int y)
{
    return rgb.data() + (static_cast<std::size_t>(y + kHeight / 2) * kWidth + (x + kWidth / 2)) * 3;
}

// Pixels darker than ink-dark grey inside the layer rectangle, every second pixel.
int DarkPixels(const std::vector<std::uint8_t>& rgb, int left, int right, int bottom, int top)
{
    int dark = 0;
    for (int y = bottom; y < top; y += 2)
        for (int x = left; x < right; x += 2)
        {
            const std::uint8_t* p = PixelAt(rgb, x, y);
            dark += p[0] < 60 && p[1] < 60 && p[2] < 60;
        }
    return dark;
}

class ResultScreensTest : public Levels::Testing::ScreenTest
{
protected:
    Marrowbeck::Layer* LayerAt(std::uint32_t m) const { return running->GetCurrentLevelPtr()->GetLayerAt(m); }
    std::uint32_t CollisionLayerOf(const Marrowbeck::GameObject& object) const
    {
        return object.GetCollisionIdValue() >> 24;
    }

    void Open(std::uint32_t level)
    {
        BuildLevel(level);
        Step(2); // the objects taken in; the cursor's start has moved the mouse
        ASSERT_EQ(CurrentLevel(), level);
    }
    // Serves a request for `level` instead of a pending one (the last request wins) and settles.
    void Back(std::uint32_t level)
    {
        running->GoToLevelByIndex(level);
        Step(2);
        ASSERT_EQ(CurrentLevel(), level);
    }
    // Moves the mouse and waits, a bounded number of frames, for the cursor object to follow (a
    // cursor's own move of the mouse can reach it a frame late).
    bool PointAt(int x, int y)
    {
        const Math::Vector2D target(static_cast<float>(x), static_cast<float>(y));
        for (int frame = 0; frame < 30; ++frame)
        {
            MoveMouse(static_cast<float>(x), static_cast<float>(y));
            Step();
            const Marrowbeck::Sprite* cursor = FindSprite("cursor");
            if (cursor && cursor->GetPositionValue() == target)
                return true;
        }
        return false;
    }
};

TEST_F(ResultScreensTest, TheGameOverPictureStaysOnTheScreenWhereverTheCameraGoes)
{
    Open(MyGame::kGameOverLevel);
    ASSERT_EQ(running->GetCurrentLevelPtr()->GetLayersCountValue(), 3u);
    // The one picture, in layer 0, with the HUD flag and its body in layer 0's collision layer.
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 1u);
    Marrowbeck::Sprite* picture = FindSpriteInLayer(LayerAt(0), "game_over");
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->IsDrawableOverlay());
    ASSERT_NE(picture->GetCollisionIdValue(), 0u);
    EXPECT_EQ(CollisionLayerOf(*picture), LayerAt(0)->GetCollisionIdValue());
    EXPECT_NE(CollisionLayerOf(*picture), LayerAt(1)->GetCollisionIdValue());
    // Layers 1 and 2 hold nothing but the level's camera.
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 0u);
    EXPECT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u);
    Marrowbeck::Camera* camera = FindOfClass<Marrowbeck::Camera>("camera0");
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetLayerPtr(), LayerAt(2));

    const std::vector<std::uint8_t> before = ReadFrame(*running);
    ASSERT_FALSE(before.empty());
    SavePicture(before, "screen_8_game_over");
    // The picture covers the window: hardly a pixel of the viewport's clear grey shows.
    int clearGrey = 0;
    for (std::size_t i = 0; i + 2 < before.size(); i += 3)
        clearGrey += before[i] == 64 && before[i + 1] == 64 && before[i + 2] == 64;
    EXPECT_LT(clearGrey, kWidth * kHeight / 10);
    camera->SetPositionXY(5000, -4000);
    Step(2);
    EXPECT_EQ(camera->GetPositionValue(), Math::Vector2D(5000, -4000));
    const std::vector<std::uint8_t> after = ReadFrame(*running);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the picture moved with the camera";
    // The level's class leaves it for the menu.
    for (const int key : {MyGame::kKeyBackspace, MyGame::kKeyReturn})
    {
        TapKey(key);
        EXPECT_EQ(RequestedLevel(), Level(3)) << key;
        Back(MyGame::kGameOverLevel);
    }
}

struct ResultScreen
{
    std::uint32_t level;
    const char* item;      // the "continue" text
    const char* caption;   // its name, text, scale and z order
    const char* captionText;
    float captionScale;
    float captionZ;
    std::uint32_t clicked; // what a click on the item requests
    Level backspace;       // what the level class's keys request
    Level enter;
};

const ResultScreen kResultScreens[] = {
    {MyGame::kVictoryLevel, "Next", "text0", "Campaign Complete", 1.5f, 1.0f, 3, 3, 3},
    {MyGame::kStageClearLevel, "Continue...", "stage_cleared", "Stage Cleared", 2.0f, 20.0f, 16, std::nullopt, 12},
};

TEST_F(ResultScreensTest, TheContinueItemAnswersTheCursorAndTheKeysLeadOn)
{
    const Color cursorBlue(0.0f, 0.6f, 0.8f, 1.0f);
    for (const ResultScreen& screen : kResultScreens)
    {
        SCOPED_TRACE(screen.level);
        Open(screen.level);
        Marrowbeck::Text* item = FindText("continue");
        Marrowbeck::Text* caption = FindText(screen.caption);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(item->GetTextValue().ToStd(), screen.item);
        EXPECT_EQ(caption->GetTextValue().ToStd(), screen.captionText);
        EXPECT_FLOAT_EQ(caption->GetScaleXValue(), screen.captionScale);
        EXPECT_FLOAT_EQ(caption->GetZOrderValue(), screen.captionZ);
        // The item stands inside the rectangle in which the cursor points at it.
        const Math::Vector2D at = item->GetPositionValue();
        EXPECT_EQ(at, Math::Vector2D(31, -181));
        EXPECT_TRUE(at.x > -30 && at.x < 186 && at.y > -205 && at.y < -150);
        EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 0u);
        EXPECT_EQ(LayerAt(2)->GetGameObjectsCountValue(), 1u) << "the camera alone";

        // Over the item it grows, away it shrinks back; the cursor keeps its colour throughout.
        for (int round = 0; round < 4; ++round)
        {
            ASSERT_TRUE(PointAt(31, -181));
            EXPECT_FLOAT_EQ(item->GetScaleXValue(), 1.3f);
            EXPECT_FLOAT_EQ(item->GetScaleYValue(), 1.3f);
            ASSERT_TRUE(PointAt(0, 100));
            EXPECT_FLOAT_EQ(item->GetScaleXValue(), 1.0f);
            EXPECT_FLOAT_EQ(item->GetScaleYValue(), 1.0f);
            Step(30);
            EXPECT_EQ(FindSprite("cursor")->GetModulationColorValue(), cursorBlue);
        }
        ASSERT_TRUE(PointAt(31, -181));
        Click();
        EXPECT_EQ(RequestedLevel(), Level(screen.clicked));
        Back(screen.level);
        TapKey(MyGame::kKeyBackspace);
        EXPECT_EQ(RequestedLevel(), screen.backspace);
        if (screen.backspace)
            Back(screen.level);
        TapKey(MyGame::kKeyReturn);
        EXPECT_EQ(RequestedLevel(), screen.enter);
        EndGame();
    }
}

TEST_F(ResultScreensTest, TheCreditsScreenShowsItsTextAndGoesBackToTheMenu)
{
    Open(MyGame::kCreditsLevel);
    EXPECT_EQ(LayerAt(0)->GetGameObjectsCountValue(), 0u);
    EXPECT_EQ(LayerAt(1)->GetGameObjectsCountValue(), 8u);
    Marrowbeck::Text* credits = FindTextInLayer(LayerAt(1), "credits");
    ASSERT_NE(credits, nullptr);
    EXPECT_EQ(credits->GetTextValue().ToStd(), CreditsFromTheLayout());
    EXPECT_EQ(credits->GetModulationColorValue(), Color(0, 0, 0, 1));

    // "back" by its exact name: the cursor enlarges it from inside its rectangle, and a click
    // there leads to the menu.
    Marrowbeck::Text* back = FindText("back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPositionValue(), Math::Vector2D(250, -270));
    ASSERT_TRUE(PointAt(250, -270));
    EXPECT_FLOAT_EQ(back->GetScaleXValue(), 1.3f);
    EXPECT_EQ(FindSprite("cursor")->GetModulationColorValue(), Color(1, 1, 0, 1));
    Click();
    EXPECT_EQ(RequestedLevel(), Level(3));
    Back(MyGame::kCreditsLevel);
    ASSERT_TRUE(PointAt(0, 0));
    EXPECT_FLOAT_EQ(FindText("back")->GetScaleXValue(), 1.0f);
    for (const int key : {MyGame::kKeyBackspace, MyGame::kKeyReturn})
    {
        TapKey(key);
        EXPECT_EQ(RequestedLevel(), Level(3)) << key;
        Back(MyGame::kCreditsLevel);
    }

    // The two pigs differ only in position and mirroring.
    const Marrowbeck::GameObjectList pigs = LayerAt(1)->GetObjectsFiledUnder("pig");
    ASSERT_EQ(pigs.size(), 2u);
    const auto* right = dynamic_cast<const Marrowbeck::Sprite*>(pigs[0]);
    const auto* left = dynamic_cast<const Marrowbeck::Sprite*>(pigs[1]);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    if (right->GetPositionValue().x < left->GetPositionValue().x)
        std::swap(right, left);
    EXPECT_EQ(right->GetPositionValue(), Math::Vector2D(275, 198));
    EXPECT_EQ(left->GetPositionValue(), Math::Vector2D(-270, 198));
    EXPECT_FALSE(right->GetFlipHorizontalValue());
    EXPECT_TRUE(left->GetFlipHorizontalValue());
    EXPECT_EQ(left->GetFlipVerticalValue(), right->GetFlipVerticalValue());
    EXPECT_EQ(left->GetCollisionActorIndexValue(), right->GetCollisionActorIndexValue());
    EXPECT_EQ(left->GetAnimationsCountValue(), right->GetAnimationsCountValue());
    EXPECT_EQ(left->GetAnimationSpeedValue(), right->GetAnimationSpeedValue());
    EXPECT_EQ(left->GetScaleXValue(), right->GetScaleXValue());
    EXPECT_EQ(left->GetScaleYValue(), right->GetScaleYValue());
    EXPECT_EQ(left->GetZOrderValue(), right->GetZOrderValue());
    EXPECT_EQ(left->GetOpacityValue(), right->GetOpacityValue());
    EXPECT_EQ(left->GetRotationAngleValue(), right->GetRotationAngleValue());
    EXPECT_EQ(left->GetVisibleValue(), right->GetVisibleValue());
    EXPECT_EQ(CollisionLayerOf(*left), CollisionLayerOf(*right));
    EXPECT_NE(left->GetCollisionIdValue(), 0u);

    // Every sprite but "copyright" has its body in layer 1's collision layer.
    for (const char* name : {"bg", "white_bg", "cursor"})
    {
        const Marrowbeck::Sprite* sprite = FindSpriteInLayer(LayerAt(1), name);
        ASSERT_NE(sprite, nullptr) << name;
        EXPECT_NE(sprite->GetCollisionIdValue(), 0u) << name;
        EXPECT_EQ(CollisionLayerOf(*sprite), LayerAt(1)->GetCollisionIdValue()) << name;
    }
    const Marrowbeck::Sprite* notice = FindSpriteInLayer(LayerAt(1), "copyright");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetCollisionActorIndexValue(), 81);
    EXPECT_EQ(notice->GetCollisionIdValue(), 0u);
}

TEST_F(ResultScreensTest, TheVictoryStageClearedAndCreditsTextsAreReadable)
{
    struct Screen
    {
        std::uint32_t level;
        const char* name;
        std::size_t texts;
    };
    for (const Screen& s : {Screen{9, "readable_9_victory", 2}, Screen{11, "readable_11_stage_cleared", 2},
                            Screen{7, "readable_7_credits", 2}})
    {
        SCOPED_TRACE(s.name);
        Open(s.level);
        ASSERT_TRUE(PointAt(-280, -280)); // the cursor in a corner, off the texts
        const std::vector<std::uint8_t> frame = ReadFrame(*running);
        SavePicture(frame, s.name);
        const std::vector<Levels::Testing::TextReading> texts = Levels::Testing::ReadTexts(*running, frame);
        EXPECT_EQ(texts.size(), s.texts);
        for (const Levels::Testing::TextReading& text : texts)
            Levels::Testing::ExpectReadable(text, s.name);
    }
}

TEST_F(ResultScreensTest, EachScreenIsPicturedAndTheCreditsInkShowsOnThePanel)
{
    struct Picture
    {
        std::uint32_t level;
        const char* name;
    };
    for (const Picture& p : {Picture{9, "screen_9_victory"}, Picture{11, "screen_11_stage_cleared"},
                             Picture{7, "screen_7_credits"}})
    {
        SCOPED_TRACE(p.name);
        Open(p.level);
        ASSERT_TRUE(PointAt(-280, -280)); // the cursor in a corner, off the texts
        SavePicture(ReadFrame(*running), p.name);
    }
    // The credits frame against the same screen without the credits text: the panel's inner part
    // (the panel spans about x -339 to 345, y -211 to 269) gains dark ink.
    const std::vector<std::uint8_t> withText = ReadFrame(*running);
    ASSERT_FALSE(withText.empty());
    const LayerTable credits = TableOf(7, 1);
    std::vector<Levels::ObjectRow> rows(credits.rows.begin(), credits.rows.end());
    ASSERT_GE(rows.size(), 2u);
    rows.erase(rows.begin() + 1);
    std::vector<LayerTable> tables(Levels::GetLayerTables().begin(), Levels::GetLayerTables().end());
    for (LayerTable& table : tables)
        if (table.level == 7 && table.layer == 1)
            table.rows = rows;
    BuildLevel(7, tables);
    Step(2);
    ASSERT_TRUE(PointAt(-280, -280));
    const std::vector<std::uint8_t> withoutText = ReadFrame(*running);
    ASSERT_FALSE(withoutText.empty());
    const int ink = DarkPixels(withText, -330, 340, -200, 260);
    const int none = DarkPixels(withoutText, -330, 340, -200, 260);
    EXPECT_GT(ink, 300);
    EXPECT_LT(none * 10, ink);
    // The ink stays on the panel: nothing of it left of x -339 or above y 269.
    EXPECT_EQ(DarkPixels(withText, -400, -345, -200, 260), DarkPixels(withoutText, -400, -345, -200, 260));
    EXPECT_EQ(DarkPixels(withText, -330, 340, 275, 300), DarkPixels(withoutText, -330, 340, 275, 300));
}

// ---- The tours ----

TEST_F(ResultScreensTest, ATourFromTheMenuToTheCreditsAndBack)
{
    Open(MyGame::kStartMenuLevel);
    ASSERT_NE(FindSprite("menu_credits"), nullptr) << "the menu's content";
    ASSERT_TRUE(PointAt(-128, -111));
    Click();
    ASSERT_EQ(RequestedLevel(), Level(7));
    Step(2);
    ASSERT_EQ(CurrentLevel(), 7u);
    ASSERT_TRUE(PointAt(250, -270));
    SavePicture(ReadFrame(*running), "tour_7_credits_back");
    Click();
    ASSERT_EQ(RequestedLevel(), Level(3));
    Step(2);
    EXPECT_EQ(CurrentLevel(), 3u);
    // And once more by the keyboard.
    ASSERT_TRUE(PointAt(-128, -111));
    Click();
    Step(2);
    ASSERT_EQ(CurrentLevel(), 7u);
    TapKey(MyGame::kKeyBackspace);
    Step();
    EXPECT_EQ(CurrentLevel(), 3u);
}

TEST_F(ResultScreensTest, ATourFromStageClearedToTheSecondStagesLoadingScreen)
{
    // Return goes straight to the second stage.
    Open(MyGame::kStageClearLevel);
    TapKey(MyGame::kKeyReturn);
    Step();
    EXPECT_EQ(CurrentLevel(), MyGame::kCampaignPartIILevel);
    // A click on "Continue..." goes by the loading screen, which leads on to the second stage.
    Open(MyGame::kStageClearLevel);
    ASSERT_TRUE(PointAt(100, -170));
    Click();
    Step();
    ASSERT_EQ(CurrentLevel(), MyGame::kLoadCampaignIILevel);
    Step(3);
    SavePicture(ReadFrame(*running), "tour_16_loading");
    int frames = 0;
    while (!RequestedLevel() && frames < 90)
    {
        Step();
        ++frames;
    }
    EXPECT_EQ(RequestedLevel(), Level(MyGame::kCampaignPartIILevel));
    Step();
    EXPECT_EQ(CurrentLevel(), MyGame::kCampaignPartIILevel);
}

} // namespace
