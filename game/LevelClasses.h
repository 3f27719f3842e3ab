#pragma once
// The game's level classes: what a whole screen does every frame, apart from its objects. The
// menus' keys, the loading screens' timed jump, the start screen's logo sequence, the options'
// marks, the high-score table's filling and, for the four playing levels, the pause screen, the
// fading intro and the map's flashing during the hero's combo. None runs a level script. Each is
// registered under its class name and made with no arguments, by the level builders as by the
// class registry.

#include "framework/Marrowbeck_Level.h"

#include <cstdint>

namespace Marrowbeck
{
class Sprite;
}

// Levels 4, 5, 7, 8 and 9: Backspace or Return back to the main menu, Return on from the controls
// screen to the game-mode screen.
class BackToMenuClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(BackToMenuClass)

public:
    void OnStart() override {}
    void Update(float dt) override;
};

// Level 6: the table's ten texts filled from the high-score file once, at the start.
class HighScoresMenuClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(HighScoresMenuClass)

public:
    void OnStart() override;
    void Update(float) override {}
};

// Levels 10, 16, 17 and 18: on to the level they load after 60 updates, whatever the frame time.
class LoadClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(LoadClass)

public:
    static constexpr std::int32_t kUpdatesShown = 60;

    void OnStart() override;
    void Update(float dt) override;
    // The level loaded from the current one.
    static std::uint32_t GetTarget(std::uint32_t current);

    std::int32_t frameCounter = 0;
};

// Level 11: Return goes straight on to the second campaign stage.
class NextLevelClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(NextLevelClass)

public:
    void OnStart() override {}
    void Update(float dt) override;
};

// Level 14: the volume bars and the full-screen mark shown every frame, Backspace back.
class OptionLevelClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(OptionLevelClass)

public:
    static constexpr int kBarCount = 10;
    static constexpr float kOnOpacity = 1.0f;
    static constexpr float kOffOpacity = 0.3f;

    void OnStart() override {}
    void Update(float dt) override;
    void UpdateVolumeBars();
    void UpdateTick();

    std::int32_t volumeSteps = 0;
    bool fullScreenShown = false;
};

// Levels 0, 1, 2 and 12.
class PlayingLevelClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(PlayingLevelClass)

public:
    // The hero's combo animation.
    static constexpr std::int32_t kComboAnimation = 6;
    static constexpr std::int32_t kIntroFadeAfter = 400;
    static constexpr std::int32_t kIntroHiddenFrom = 700;
    static constexpr float kIntroFadeStep = 0.005f;
    static constexpr float kRestingOpacity = 0.6f;
    static constexpr float kDimOpacity = 0.4f;
    static constexpr std::int16_t kSteadyFlashFrames = 10;

    // The intro shown from the start, the game unpaused.
    void OnStart() override;
    void Update(float dt) override;
    void UpdatePauseMenu();
    void ShowIntro();
    void FlashMap_Tutorial();
    void FlashMap_CampaignPartI();
    void FlashMap_CampaignPartII();
    void FlashMap_Survival();

    // The tiles' opacity in the flash's frame `frames` of a combo.
    static float FlashOpacity(std::int16_t frames);

    std::int32_t introFrames = 0;
    float introOpacity = 1.0f;
    std::int16_t flashFrames = 0;

private:
    void FlashTiles(const char* const* names, int count);
};

// Level 15: three logos fading in and out one after the other, then the main menu.
class StartScreenLevelClass : public Marrowbeck::Level
{
    CORE_DECLARE_CLASS(StartScreenLevelClass)

public:
    static constexpr std::int32_t kLastFrame = 875;
    static constexpr float kFadeStep = 0.01f;

    void OnStart() override;
    void Update(float dt) override;

    std::int32_t frameCounter = 0;
    float logoOpacity = 0.0f;
};

// The class of the level of that index ("Marrowbeck::Level" for levels 3 and 13 and for an index
// past the nineteen levels) and a new level of that class.
const char* GetLevelClassName(std::uint32_t index);
Marrowbeck::Level* CreateLevelOfClass(std::uint32_t index);
