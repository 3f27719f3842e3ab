/*
 * Runs the game's global keys each frame and decides which pairs of sprites collide. OnUpdate
 * reads the keyboard, drives the pause flag and its frame count, then calls PauseGameSounds, which
 * silences the effects once per pause by watching soundsRunning. The score, pause, mute and
 * full-screen fields are public and shared with the game's classes, which reach them through
 * GetMyGame. When the engine asks FilterCollisionPair about a pair, it picks the survival table,
 * the controls bounce or the common same-kind rule by the current level index.
 */
#include "game/MyGame.h"

#include "framework/Marrowbeck_JukeBox.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_Sprite.h"
#include "game/GameFinders.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Keyboard.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace
{

// The effects that a pause silences, in the order they are paused.
constexpr std::array<const char*, 16> kGameSounds = {
    "jogging",       "dmg_from_air", "dmg_from_ground", "smash",     "rumble", "took_heavy_dmg",
    "jump",          "wall_crumbling", "heal",          "imp_dies",  "overhead_sound",
    "slash",         "pig_dies",     "wraith_dies",     "fire",      "note"};

// One row of the score table: the exact sprite name and the points it adds, negative to take
// points away.
struct ScoreRow
{
    std::string_view name;
    std::int32_t points;
};

// The names are distinct, so AddScore adds at most one row per call; "hero" is the only row that
// lowers the score.
constexpr std::array<ScoreRow, 9> kScoreTable = {{{"imp", 10},
                                                  {"pig", 20},
                                                  {"minipig", 15},
                                                  {"sleepypig", 20},
                                                  {"wraith", 15},
                                                  {"miniwraith", 10},
                                                  {"wall", 20},
                                                  {"hero", -5},
                                                  {"heal", 10}}};

// Enemies that pass through others of their own kind.
constexpr std::array<std::string_view, 5> kSameKindPassing = {"pig", "minipig", "imp", "wraith", "miniwraith"};

// CanCollide_Survival tests a listed pair only for NoContact; any other rule, Common included,
// takes the one-way path, so Common must stay out of the table.
enum class PairRule
{
    Common,
    NoContact,
    OneWay
};

// Pairs are ordered: ("minipig", "imp") is one-way while ("imp", "minipig") passes through, so
// each direction needs its own row.
struct SurvivalPair
{
    std::string_view first;
    std::string_view second;
    PairRule rule;
};

// The survival level's ordered pairs; a pair not listed follows the common rule.
constexpr SurvivalPair kSurvivalPairs[] = {
    {"pig", "minipig", PairRule::NoContact},
    {"pig", "imp", PairRule::NoContact},
    {"pig", "miniwraith", PairRule::NoContact},
    {"pig", "masterimp", PairRule::OneWay},
    {"pig", "masterminiwraith", PairRule::OneWay},
    {"pig", "masterminipig", PairRule::OneWay},
    {"minipig", "pig", PairRule::NoContact},
    {"minipig", "masterimp", PairRule::OneWay},
    {"minipig", "masterminiwraith", PairRule::OneWay},
    {"minipig", "masterminipig", PairRule::OneWay},
    {"minipig", "imp", PairRule::OneWay},
    {"minipig", "miniwraith", PairRule::OneWay},
    {"minipig", "masterpig", PairRule::OneWay},
    {"imp", "pig", PairRule::NoContact},
    {"imp", "minipig", PairRule::NoContact},
    {"imp", "masterimp", PairRule::OneWay},
    {"imp", "masterminiwraith", PairRule::OneWay},
    {"imp", "masterminipig", PairRule::OneWay},
    {"imp", "masterpig", PairRule::OneWay},
    {"miniwraith", "pig", PairRule::NoContact},
    {"miniwraith", "minipig", PairRule::NoContact},
    {"miniwraith", "masterpig", PairRule::OneWay},
    {"masterimp", "pig", PairRule::NoContact},
    {"masterimp", "minipig", PairRule::NoContact},
    {"masterimp", "imp", PairRule::NoContact},
    {"masterminiwraith", "pig", PairRule::NoContact},
    {"masterminiwraith", "minipig", PairRule::NoContact},
    {"masterminiwraith", "imp", PairRule::NoContact},
    {"masterminipig", "pig", PairRule::NoContact},
    {"masterminipig", "minipig", PairRule::NoContact},
    {"masterminipig", "imp", PairRule::NoContact},
    {"masterpig", "minipig", PairRule::NoContact},
    {"masterpig", "imp", PairRule::NoContact},
    {"masterpig", "miniwraith", PairRule::NoContact},
};

// The view points into the sprite's own name string, so it holds only while that name lives; the
// collision checks use it within one call.
std::string_view NameOf(const Marrowbeck::Sprite* sprite)
{
    const Core::String& name = sprite->GetNameValue();
    return std::string_view(name.data(), name.size());
}

// Callers check the result for null before using it.
GUI::HUD* Hud()
{
    return GUI::HUD::GetInstanceForGame();
}

} // namespace

MyGame::MyGame(Marrowbeck::LevelFactory* levelFactory, const Engine::RenderingSettings& settings,
               std::uint32_t startingLevel)
    : Game(levelFactory, settings, startingLevel)
{
    SetDesiredFrameRate(60.0);
    LockFrameRate(true);
    SetMasterVolumeValue(1.0f);
    // The physics settings are skipped when the Game has no physics engine.
    if (Physics2D::PhysicsEngine* physics = GetPhysicsEnginePtr())
    {
        physics->SetScaleValue(15.0f);
        physics->SetAccuracyValue(150);
    }
    SetTitleValue("TeamOrvesk_Emberhold");
    SetIconValue(GetProgramDirectory() + "\\Resources\\GameIcon\\GameIcon.ico");
}

MyGame* GetMyGame()
{
    return dynamic_cast<MyGame*>(Marrowbeck::Game::GetInstance());
}

bool MyGame::IsPlayingLevel(std::uint32_t index)
{
    return index == kTutorialLevel || index == kCampaignPartILevel || index == kSurvivalLevel ||
           index == kCampaignPartIILevel;
}

void MyGame::OnLevelCreated()
{
    score = 0;
    pauseFrames = 0;
    paused = 0;
    // soundsRunning starts at 1 so that the first pause silences the effects.
    soundsRunning = 1;
    muted = 0;
    // The program asks for full screen at its start; the window may not have got it.
    fullScreen = IsFullScreen();
    if (GUI::HUD* hud = Hud())
        hud->SetCursorVisible(false);
    SetMasterVolumeValue(1.0f);
}

void MyGame::OnUpdate(float)
{
    Input::Keyboard* keyboard = GetKeyboard().Get();
    // Without a keyboard every key reads as not triggered, so the frame does only its
    // unconditional steps.
    const auto triggered = [keyboard](int key) { return keyboard && keyboard->IsKeyTriggered(key); };
    const std::uint32_t level = GetCurrentLevelIndexValue();
    Marrowbeck::Level* current = GetCurrentLevelPtr();
    Marrowbeck::JukeBox* music = current ? current->GetJukeBoxPtr() : nullptr;

    if (IsPlayingLevel(level))
    {
        if (paused == 0 && triggered(kKeyEscape))
        {
            paused = 1;
            // A count left from a pause that Backspace ended would let this same Escape end
            // the new pause at once.
            pauseFrames = 0;
            if (music)
                music->PauseTrack();
        }
        // This also runs in the frame of the pausing Escape: pauseFrames becomes 1, not above 5,
        // so that Escape cannot also resume. Resuming needs Escape once pauseFrames passes 5, that
        // is from the sixth frame of the pause, counting the frame that paused.
        if (paused == 1)
        {
            ++pauseFrames;
            if (pauseFrames > kPauseFramesBeforeResume && triggered(kKeyEscape))
            {
                paused = 0;
                pauseFrames = 0;
                if (music)
                    music->PlayTrack(0);
            }
        }
        if (triggered(kKeyBackspace))
            GoToLevelByIndex(kStartMenuLevel);
    }
    if (triggered(kKeyF12))
    {
        AutoToggleFullScreen();
        // Read back from the window rather than flipped, so the field follows the window's real
        // state.
        fullScreen = IsFullScreen();
    }
    // Called every frame, paused or not; when not paused it rearms soundsRunning for the next
    // pause.
    PauseGameSounds();
    // The score is cleared every frame the main menu shows, so a run begun from the menu starts at
    // 0.
    if (level == kStartMenuLevel)
        score = 0;
    if (GUI::HUD* hud = Hud())
        hud->SetCursorVisible(level == kEnterNameLevel);
    if (triggered(kKeyF8))
    {
        // Mute takes a whole 1.0 off the master volume and unmute gives it back, capped at 1: from
        // 1.0, F8 gives 0.0 and a second F8 gives 1.0.
        if (muted)
        {
            SetMasterVolumeValue(std::min(GetMasterVolumeValue() + 1.0f, 1.0f));
            muted = 0;
        }
        else
        {
            SetMasterVolumeValue(GetMasterVolumeValue() - 1.0f);
            muted = 1;
        }
    }
    // F6 and F7 step the volume by 0.1; only the raise is capped, at 1.
    if (triggered(kKeyF6))
        SetMasterVolumeValue(GetMasterVolumeValue() - 0.1f);
    if (triggered(kKeyF7))
        SetMasterVolumeValue(std::min(GetMasterVolumeValue() + 0.1f, 1.0f));
}

void MyGame::PauseGameSounds()
{
    if (paused == 0)
    {
        soundsRunning = 1;
        return;
    }
    // soundsRunning is 0 once this pause has paused an effect. It stays 1, and the loop runs again
    // next frame, only while none of the names is found.
    if (soundsRunning != 1)
        return;
    for (const char* name : kGameSounds)
    {
        // The playing levels keep all of these in their map layer; the object found is the one
        // paused.
        if (Marrowbeck::Sound* sound = FindSound(name))
        {
            sound->PauseSource();
            soundsRunning = 0;
        }
    }
}

void MyGame::AddScore(Core::String name)
{
    const std::string_view key(name.data(), name.size());
    for (const ScoreRow& row : kScoreTable)
        if (row.name == key)
            score += row.points;
    // With score 3 and "hero": 3 - 5 = -2, raised to 0. A name not in the table adds nothing.
    if (score < 0)
        score = 0;
}

// Levels are tested in this order: survival, controls, then any other index below kLevelCount;
// indices at or above it collide with everything. The friction argument is left as the engine gave
// it.
bool MyGame::FilterCollisionPair(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second, float& restitution,
                                 float&)
{
    const std::uint32_t level = GetCurrentLevelIndexValue();
    if (level == kSurvivalLevel)
        return CanCollide_Survival(first, second);
    if (level == kControlsLevel)
        return CanCollide_Controls(first, second, restitution);
    if (level < kLevelCount)
        return CanCollide(first, second);
    return true;
}

bool MyGame::CanCollide(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second)
{
    // A pair with a missing side collides.
    if (!first || !second)
        return true;
    const std::string_view a = NameOf(first);
    if (a != NameOf(second))
        return true;
    // Two sprites of the same listed name pass: two "pig"s do not collide, while "pig" and
    // "minipig" do, and so do two "hero"s.
    return std::find(kSameKindPassing.begin(), kSameKindPassing.end(), a) == kSameKindPassing.end();
}

bool MyGame::CanCollide_Controls(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second, float& restitution)
{
    // The restitution is changed only for a "jump" with no second sprite; otherwise it stays as
    // given.
    if (!second && first && NameOf(first) == "jump")
        restitution = 1.0f;
    return CanCollide(first, second);
}

bool MyGame::CanCollide_Survival(Marrowbeck::Sprite* first, Marrowbeck::Sprite* second)
{
    // A missing side goes to the common rule, which lets the pair collide.
    if (!first || !second)
        return CanCollide(first, second);
    const std::string_view a = NameOf(first);
    const std::string_view b = NameOf(second);
    for (const SurvivalPair& pair : kSurvivalPairs)
    {
        // The first row whose names match in this order decides the pair.
        if (pair.first != a || pair.second != b)
            continue;
        if (pair.rule == PairRule::NoContact)
            return false;
        // The one-way flag is set before the pair is allowed to collide.
        s_oneWayCollision = true;
        return true;
    }
    return CanCollide(first, second);
}
