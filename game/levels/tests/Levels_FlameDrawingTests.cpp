// How the campaign's flames share the screen with the hero and the pause menu: the real game on
// the generated resources under Xvfb, frames read back from OpenGL. A picture with the hero shown
// and one with it hidden tell where the hero's pixels reach the screen; a paused picture with the
// flames shown and one with them hidden tell whether anything of a flame gets through the panel.

#include "game/levels/tests/Levels_RouteController.h"

#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/HeroClass.h"
#include "game/MyGame.h"
#include "game/levels/testing/Levels_ScreenChecks.h"
#include "game/levels/testing/Levels_ScreenFixture.h"
#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace
{

using Levels::Testing::PixelAt;
using Levels::Testing::Rgb;

class FlameDrawingTest : public Levels::Testing::ScreenTest
{
protected:
    // The game runs the main menu, then the level is asked for and its first frame runs.
    void Enter(std::uint32_t level)
    {
        BuildLevel(MyGame::kStartMenuLevel);
        Step();
        running->GoToLevelByIndex(level);
        Step();
        ASSERT_EQ(CurrentLevel(), level);
        plan = Resgen::Plans::GetPlan(static_cast<int>(level));
        ASSERT_NE(plan, nullptr);
        ASSERT_NE(FindHero(), nullptr);
        // No enemy walks into the pictures.
        Marrowbeck::GameObjectList objects;
        Map()->CollectGameObjects(objects);
        for (Marrowbeck::GameObject* object : objects)
            if (Levels::Testing::IsEnemyName(object->GetNameValue()))
                object->RequestDestroy();
        Step();
    }

    Marrowbeck::Layer* Map() const { return running->GetCurrentLevelPtr()->GetLayerAt(1); }

    // The flames from left to right.
    std::vector<Marrowbeck::Sprite*> Flames() const
    {
        std::vector<Marrowbeck::Sprite*> flames;
        for (Marrowbeck::GameObject* object : Map()->GetObjectsFiledUnder("flames"))
            if (auto* sprite = dynamic_cast<Marrowbeck::Sprite*>(object))
                flames.push_back(sprite);
        std::sort(flames.begin(), flames.end(), [](const Marrowbeck::Sprite* a, const Marrowbeck::Sprite* b) {
            return a->GetPositionXValue() < b->GetPositionXValue();
        });
        return flames;
    }

    // A flame amid the others, away from the map's ends and its teleport.
    Marrowbeck::Sprite* MiddleFlame() const
    {
        const std::vector<Marrowbeck::Sprite*> flames = Flames();
        return flames.empty() ? nullptr : flames[flames.size() / 2];
    }

    // Every flame held on one frame of its animation, so two pictures taken apart show the same
    // fire.
    void HoldFlames(int frame = 3)
    {
        for (Marrowbeck::Sprite* flame : Flames())
        {
            flame->SetAnimationSpeedValue(0.0f);
            flame->SetCurrentFrameIndexValue(frame, true);
        }
    }

    void ShowFlames(bool shown)
    {
        for (Marrowbeck::Sprite* flame : Flames())
            flame->SetVisibleValue(shown);
    }

    // The highest ground under (x, y).
    std::optional<float> GroundUnder(float x, float y) const
    {
        return Levels::Testing::GroundBelow(*plan, Math::Vector2D(x, y));
    }

    // The hero put standing on the ground under (x, y), then left to settle (the camera catches
    // up).
    void StandHeroAt(float x, float y)
    {
        HeroClass* hero = FindHero();
        // Enough health to stand in the fire a while.
        hero->health = hero->maxHealth;
        const std::optional<float> ground = GroundUnder(x, y);
        ASSERT_TRUE(ground.has_value()) << x;
        hero->SetPositionXY(x, *ground - Resgen::Plans::kHeroCircleY + Resgen::Plans::kHeroRadius + 2.0f);
        Step(90);
    }

    // The hero's place on screen, in pixels from the centre, y up.
    std::pair<int, int> HeroOnScreen() const
    {
        Marrowbeck::Viewport* viewport = running->GetCurrentLevelPtr()->GetViewportAt(0);
        const std::optional<Levels::Testing::ViewedArea> area =
            Levels::Testing::AreaViewed(*viewport->GetCameraObject(), *viewport, Map()->GetZOrderValue());
        EXPECT_TRUE(area.has_value());
        if (!area)
            return {0, 0};
        const Math::Vector2D at = FindHero()->GetPositionValue();
        return {static_cast<int>((at.x - area->left) / (area->right - area->left) * 800.0f - 400.0f),
                static_cast<int>((at.y - area->bottom) / (area->top - area->bottom) * 600.0f - 300.0f)};
    }

    static std::string PicturePath(const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::path(EMBERHOLD_PICTURE_FOLDER);
        std::filesystem::create_directories(folder);
        return (folder / (name + ".png")).string();
    }

    std::vector<std::uint8_t> Picture(const std::string& name)
    {
        return Levels::Testing::SavePicture(*running, PicturePath(name));
    }

    // A frame read back earlier (800 x 600 RGB rows, bottom row first), saved upright.
    static void SavePicture(const std::vector<std::uint8_t>& rgb, const std::string& name)
    {
        constexpr int kWidth = 800, kHeight = 600;
        if (rgb.size() < static_cast<std::size_t>(kWidth) * kHeight * 3)
            return;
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
        EXPECT_TRUE(PAL::SavePng(PicturePath(name), picture)) << name;
    }

    // How much two pictures differ over the box (x0..x1, y0..y1, screen pixels from the centre):
    // the largest channel difference of each pixel, summed.
    static long Contrast(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0, int x1,
                         int y1)
    {
        long sum = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                if (p.r >= 0 && q.r >= 0)
                    sum += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
            }
        return sum;
    }

    // Pixels of the box that differ between two pictures by more than `threshold` in some channel.
    static int Differing(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int x0, int y0,
                         int x1, int y1, int threshold)
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const Rgb p = PixelAt(a, x, y), q = PixelAt(b, x, y);
                if (p.r < 0 || q.r < 0)
                    continue;
                if (std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) > threshold)
                    ++count;
            }
        return count;
    }

    // How much of the hero reaches the screen where it stands, at the fire's thickest: with the
    // fire held on each of its frames in turn, a picture with the hero and one without, and the
    // contrast between them where the figure stands. The pair with the least is saved.
    long HeroContrastAt(float x, float y, const std::string& name)
    {
        StandHeroAt(x, y);
        long fewest = std::numeric_limits<long>::max();
        for (int frame = 0; frame < kFlameFrames; ++frame)
        {
            HoldFlames(frame);
            FindHero()->SetVisibleValue(true);
            Step();
            std::vector<std::uint8_t> with;
            running->GetRenderer()->ReadPixels(with);
            const auto [sx, sy] = HeroOnScreen();
            FindHero()->SetVisibleValue(false);
            Step();
            std::vector<std::uint8_t> without;
            running->GetRenderer()->ReadPixels(without);
            FindHero()->SetVisibleValue(true);
            EXPECT_EQ(HeroOnScreen(), std::make_pair(sx, sy)) << name << ": the view moved between the pictures";
            // The figure stands within 40 pixels either side of its position, from its soles 70
            // below to its head.
            const long shown = Contrast(with, without, sx - 40, sy - 75, sx + 40, sy);
            if (shown < fewest)
            {
                fewest = shown;
                SavePicture(with, name + "_hero");
                SavePicture(without, name + "_no_hero");
            }
        }
        return fewest;
    }

    static constexpr int kFlameFrames = 10;

    const Resgen::Plans::LevelPlan* plan = nullptr;
};

TEST_F(FlameDrawingTest, TheHeroStaysInSightBesideAndWithinTheFlameColumns)
{
    for (const std::uint32_t level : {1u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        Enter(level);
        const std::vector<Marrowbeck::Sprite*> flames = Flames();
        ASSERT_FALSE(flames.empty());
        // The flame that stands highest over its floor: there the hero's figure meets the
        // lower, thicker part of the fire.
        const Marrowbeck::Sprite* flame = nullptr;
        float highest = -1e9f;
        for (const Marrowbeck::Sprite* each : flames)
        {
            const std::optional<float> ground =
                GroundUnder(each->GetPositionXValue(), each->GetPositionYValue() + 200.0f);
            if (ground && each->GetPositionYValue() - *ground > highest)
            {
                highest = each->GetPositionYValue() - *ground;
                flame = each;
            }
        }
        ASSERT_NE(flame, nullptr);
        const float flameX = flame->GetPositionXValue();
        // Above the floor the flames burn on.
        const float above = flame->GetPositionYValue() + 200.0f;
        const std::optional<float> floor = GroundUnder(flameX, above);
        ASSERT_TRUE(floor.has_value());
        // In the open on that floor, clear of any fire's picture (a cell 200 wide at scale 1):
        // every pixel of the figure shows.
        float openX = flameX;
        for (float x = flameX - 1000.0f; x < flameX + 1000.0f; x += 10.0f)
        {
            const bool clear = std::all_of(flames.begin(), flames.end(), [x](const Marrowbeck::Sprite* flame) {
                return std::fabs(flame->GetPositionXValue() - x) > 130.0f * flame->GetScaleXValue();
            });
            if (clear && GroundUnder(x, above) == floor)
            {
                openX = x;
                break;
            }
        }
        ASSERT_NE(openX, flameX) << "no open ground near the flame";
        const std::string prefix = "flames_level" + std::to_string(level);
        const long open = HeroContrastAt(openX, above, prefix + "_open");
        ASSERT_GT(open, 20000) << "the hero's figure on screen";
        // Beside a column of fire and inside one, the figure still stands out clearly.
        const long beside = HeroContrastAt(flameX + 60.0f, above, prefix + "_beside");
        const long within = HeroContrastAt(flameX, above, prefix + "_within");
        EXPECT_GT(beside, open * 6 / 10);
        EXPECT_GT(within, open * 45 / 100);
    }
}

TEST_F(FlameDrawingTest, ThePausePanelCoversTheFlamesBehindIt)
{
    for (const std::uint32_t level : {1u, 12u})
    {
        SCOPED_TRACE("level " + std::to_string(level));
        Enter(level);
        const Marrowbeck::Sprite* flame = MiddleFlame();
        ASSERT_NE(flame, nullptr);
        StandHeroAt(flame->GetPositionXValue() + 60.0f, flame->GetPositionYValue() + 200.0f);
        TapKey(MyGame::kKeyEscape);
        Step(5);
        ASSERT_NE(running->paused, 0);
        HoldFlames();
        Step();
        const std::string prefix = "flames_level" + std::to_string(level);
        const std::vector<std::uint8_t> shown = Picture(prefix + "_paused");
        ShowFlames(false);
        Step();
        const std::vector<std::uint8_t> hidden = Picture(prefix + "_paused_no_flames");
        ShowFlames(true);
        // Unpaused, the flames are in view: the same two pictures differ around the hero.
        TapKey(MyGame::kKeyEscape);
        Step(5);
        HoldFlames();
        Step();
        const std::vector<std::uint8_t> playing = Picture(prefix + "_playing");
        ShowFlames(false);
        Step();
        const std::vector<std::uint8_t> playingWithout = Picture(prefix + "_playing_no_flames");
        ShowFlames(true);
        ASSERT_GT(Differing(playing, playingWithout, -384, -140, 384, 160, 24), 500) << "no flame in view";
        // The panel (768 x 320 about (0, 11)) dims what lies under it to a tenth: a flame under
        // it may tint it faintly, never show through.
        EXPECT_EQ(Differing(shown, hidden, -380, -140, 380, 160, 30), 0);
    }
}

} // namespace
