#pragma once
// The game's application: configures the engine, keeps the score and the pause, mute and
// full-screen state, answers the global keys every frame, pauses the game's sound effects
// while the game is paused, keeps the score table and decides which pairs of objects collide
// and how.

#include "framework/Marrowbeck_Game.h"

#include <cstdint>

namespace Marrowbeck
{
class Sprite;
}

class MyGame : public Marrowbeck::Game
{
public:
    // Level indices the game's own rules name.
    static constexpr std::uint32_t kTutorialLevel = 0;
    static constexpr std::uint32_t kCampaignPartILevel = 1;
    static constexpr std::uint32_t kSurvivalLevel = 2;
    static constexpr std::uint32_t kStartMenuLevel = 3;
    static constexpr std::uint32_t kGameModeLevel = 4;
    static constexpr std::uint32_t kControlsLevel = 5;
    static constexpr std::uint32_t kHighscoreLevel = 6;
    static constexpr std::uint32_t kCreditsLevel = 7;
    static constexpr std::uint32_t kGameOverLevel = 8;
    static constexpr std::uint32_t kVictoryLevel = 9;
    static constexpr std::uint32_t kLoadCampaignILevel = 10;
    static constexpr std::uint32_t kStageClearLevel = 11;
    static constexpr std::uint32_t kCampaignPartIILevel = 12;
    static constexpr std::uint32_t kEnterNameLevel = 13;
    static constexpr std::uint32_t kOptionMenuLevel = 14;
    static constexpr std::uint32_t kStartScreenLevel = 15;
    static constexpr std::uint32_t kLoadCampaignIILevel = 16;
    static constexpr std::uint32_t kLoadSurvivalLevel = 17;
    static constexpr std::uint32_t kLoadTutorialLevel = 18;
    static constexpr std::uint32_t kLevelCount = 19;

    // Key indices of the engine's key table.
    static constexpr int kKeyBackspace = 6;
    static constexpr int kKeyReturn = 9;
    static constexpr int kKeyEscape = 22;
    static constexpr int kKeySpace = 27;
    static constexpr int kKeyQ = 69;
    static constexpr int kKeyF6 = 104;
    static constexpr int kKeyF7 = 105;
    static constexpr int kKeyF8 = 106;
    static constexpr int kKeyF12 = 110;

    // Frames a pause lasts at least before Escape ends it.
    static constexpr std::int32_t kPauseFramesBeforeResume = 5;

    // The Game's construction, then: 60 frames a second with the limiter on, master volume 1,
    // physics world scale 15 and solver accuracy 150, the window's title and icon.
    MyGame(Marrowbeck::LevelFactory* levelFactory, const Engine::RenderingSettings& settings,
           std::uint32_t startingLevel);
    std::size_t GetSize() const override { return sizeof(MyGame); }

    // Once at start-up: the fields' first values, the GUI cursor hidden, master volume 1.
    void OnLevelCreated() override;
    // The global keys: pause and back to the menu in the playing levels, full screen, mute and
    // volume everywhere; the effects paused once per pause; the score reset in the main menu;
    // the GUI cursor shown only in the name entry.
    void OnUpdate(float dt) override;
    // The rule of the current level: survival, controls, or the common one.
    bool FilterCollisionPair(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second, float& restitution,
                             float& friction) override;
    void OnAfterCollision(float) override {}
    // Never reached in this game: the network layer refuses wrong passwords and full sessions
    // before asking.
    bool OnPlayerJoinRequest(Marrowbeck::BeckPlayer*) override { return true; }
    void OnSessionAccepted(std::int32_t) override {}
    void OnSessionJoined() override {}
    void OnSessionHosted() override {}
    void OnSessionEnded() override {}
    void OnPlayerJoined(Marrowbeck::BeckPlayer*) override {}
    void OnPlayerLeft(Marrowbeck::BeckPlayer*) override {}
    void OnTextMessage(Marrowbeck::BeckPlayer*, const Core::String&) override {}
    void OnDataMessage(Marrowbeck::BeckPlayer*, std::int32_t, std::uint32_t, const std::uint8_t*) override {}

    // The score table by the name of what was destroyed or hurt (exact, case-sensitive); the
    // score never stays negative.
    void AddScore(Core::String name);
    // Enemies of one kind pass through each other; everything else collides.
    bool CanCollide(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second);
    // "jump" bounces off static geometry with restitution 1.
    bool CanCollide_Controls(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second, float& restitution);
    // The survival level's table of pairs that pass through and pairs where only the first is
    // pushed (the Game's one-way flag).
    bool CanCollide_Survival(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second);
    // At the start of each pause, pauses the game's sixteen named effects that the level holds.
    void PauseGameSounds();

    // Whether the level of that index is one of the four playing levels.
    static bool IsPlayingLevel(std::uint32_t index);

    // Read and written by the game's classes.
    std::int32_t score = 0;
    std::int32_t paused = 0;
    std::int32_t pauseFrames = 0;
    std::int32_t soundsRunning = 1;
    bool fullScreen = true;
    std::int32_t muted = 0;
};

// The running MyGame; null when no Game runs or the Game is not a MyGame.
MyGame* GetMyGame();
