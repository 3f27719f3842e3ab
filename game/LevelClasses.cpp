/*
 * Per-frame logic of each kind of level screen, and the mapping from a level index to the class
 * that runs it. A level index picks a LevelKind from kLevelKinds. GetLevelClassName and
 * CreateLevelOfClass turn that kind into a class name or a new instance, and fall back to the
 * plain Marrowbeck::Level. The screens react to key triggers, ask for the next level through
 * RequestLevel, look up their objects by name in every update, and keep their counters in members
 * that OnStart resets.
 */
#include "game/LevelClasses.h"

#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Text.h"
#include "game/GameFinders.h"
#include "game/HighScoreFile.h"
#include "game/MyGame.h"
#include "game/ScreenInput.h"

#include <string>

CORE_IMPLEMENT_CLASS(BackToMenuClass, "BackToMenuClass")
CORE_IMPLEMENT_CLASS(HighScoresMenuClass, "HighScoresMenuClass")
CORE_IMPLEMENT_CLASS(LoadClass, "LoadClass")
CORE_IMPLEMENT_CLASS(NextLevelClass, "NextLevelClass")
CORE_IMPLEMENT_CLASS(OptionLevelClass, "OptionLevelClass")
CORE_IMPLEMENT_CLASS(PlayingLevelClass, "PlayingLevelClass")
CORE_IMPLEMENT_CLASS(StartScreenLevelClass, "StartScreenLevelClass")

using ScreenInput::IsKeyTriggered;
using ScreenInput::RequestLevel;

namespace
{
Core::String Numbered(const char* stem, int number)
{
    // Example: ("bar", 3) gives "bar3".
    return Core::String(std::string(stem) + std::to_string(number));
}
} // namespace

void BackToMenuClass::Update(float)
{
    // Each key is read once, so both tests below see the same frame's input.
    const bool back = IsKeyTriggered(MyGame::kKeyBackspace);
    const bool confirm = IsKeyTriggered(MyGame::kKeyReturn);
    if (back || confirm)
        RequestLevel(MyGame::kStartMenuLevel);
    // Made before the objects' updates: on the game-mode screen the cursor's choice, asked for
    // later in the frame, replaces this request.
    if (confirm && ScreenInput::GetCurrentLevelIndex() == MyGame::kControlsLevel)
        RequestLevel(MyGame::kGameModeLevel);
}

void HighScoresMenuClass::OnStart()
{
    // Entries for texts that are not found stay null, and put skips them.
    Marrowbeck::Text* players[5] = {};
    Marrowbeck::Text* scores[5] = {};
    for (int k = 0; k < 5; ++k)
    {
        players[k] = FindText(Numbered("player", k));
        scores[k] = FindText(Numbered("score", k));
    }
    Marrowbeck::HighScoreLines read;
    // If the file cannot be opened, every text keeps what the level gave it.
    if (!Marrowbeck::ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, read))
        return;
    // Line 2k names the player of row k, line 2k + 1 gives the score.
    const auto put = [&read](Marrowbeck::Text* text, int line)
    {
        // Lines after the point where reading stopped are left out, so a short or broken file
        // fills only the first rows.
        if (!text || line >= read.count)
            return;
        const std::string& value = read.lines[static_cast<std::size_t>(line)];
        text->SetTextValue(Core::String(value.data(), value.size()));
    };
    for (int k = 0; k < 5; ++k)
    {
        put(players[k], 2 * k);
        put(scores[k], 2 * k + 1);
    }
}

void LoadClass::OnStart()
{
    frameCounter = 0;
}

std::uint32_t LoadClass::GetTarget(std::uint32_t current)
{
    // Each loading screen maps to the level it leads to. Any other index goes to the tutorial.
    switch (current)
    {
    case MyGame::kLoadTutorialLevel:
        return MyGame::kTutorialLevel;
    case MyGame::kLoadCampaignILevel:
        return MyGame::kCampaignPartILevel;
    case MyGame::kLoadSurvivalLevel:
        return MyGame::kSurvivalLevel;
    case MyGame::kLoadCampaignIILevel:
        return MyGame::kCampaignPartIILevel;
    default:
        return MyGame::kTutorialLevel;
    }
}

void LoadClass::Update(float)
{
    ++frameCounter;
    const std::uint32_t target = GetTarget(ScreenInput::GetCurrentLevelIndex());
    // The target is looked up in every update but requested only once kUpdatesShown updates have
    // passed. The counter is then reset, so the request repeats every kUpdatesShown updates until
    // the level actually changes.
    if (frameCounter >= kUpdatesShown)
    {
        RequestLevel(target);
        frameCounter = 0;
    }
}

void NextLevelClass::Update(float)
{
    if (IsKeyTriggered(MyGame::kKeyReturn))
        RequestLevel(MyGame::kCampaignPartIILevel);
}

void OptionLevelClass::Update(float)
{
    // The bars and the tick are refreshed in every update from the game's state, so changes made
    // elsewhere show at once.
    UpdateVolumeBars();
    UpdateTick();
    if (IsKeyTriggered(MyGame::kKeyBackspace))
        RequestLevel(MyGame::kStartMenuLevel);
}

void OptionLevelClass::UpdateVolumeBars()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    const float volume = game ? game->GetMasterVolumeValue() : 0.0f;
    // Volume is rounded to tenths: 0.74 gives 7.4 + 0.5 = 7.9, truncated to 7, so bars 1 to 7 are
    // on. A missing game counts as volume 0, with every bar off.
    volumeSteps = static_cast<std::int32_t>(volume * 10.0f + 0.5f);
    for (int i = 1; i <= kBarCount; ++i)
    {
        // Bars that are not found are skipped; each one found is also made visible.
        if (Marrowbeck::Sprite* bar = FindSprite(Numbered("bar", i)))
        {
            bar->SetVisibleValue(true);
            bar->SetOpacityValue(i <= volumeSteps ? kOnOpacity : kOffOpacity);
        }
    }
}

void OptionLevelClass::UpdateTick()
{
    MyGame* game = GetMyGame();
    fullScreenShown = game && game->fullScreen;
    Marrowbeck::Game* current = Marrowbeck::Game::GetInstance();
    Marrowbeck::Level* level = current ? current->GetCurrentLevelPtr() : nullptr;
    // The tick is looked up only in layer 1 of the current level.
    if (Marrowbeck::Sprite* tick = FindSpriteInLayer(level ? level->GetLayerAt(1) : nullptr, "tick"))
        tick->SetOpacityValue(fullScreenShown ? kOnOpacity : kOffOpacity);
}

void PlayingLevelClass::OnStart()
{
    // Both counters are reset, so every start of a playing level shows the intro again from full
    // opacity.
    introFrames = 0;
    introOpacity = 1.0f;
    if (Marrowbeck::Text* intro = FindText("intro"))
        intro->SetVisibleValue(true);
    // Leaving a level while paused must not carry the pause into the next one.
    if (MyGame* game = GetMyGame())
        game->paused = 0;
}

void PlayingLevelClass::Update(float)
{
    UpdatePauseMenu();
    ShowIntro();
    switch (ScreenInput::GetCurrentLevelIndex())
    {
    case MyGame::kTutorialLevel:
        FlashMap_Tutorial();
        break;
    case MyGame::kCampaignPartILevel:
        FlashMap_CampaignPartI();
        break;
    case MyGame::kCampaignPartIILevel:
        FlashMap_CampaignPartII();
        break;
    case MyGame::kSurvivalLevel:
        FlashMap_Survival();
        break;
    default:
        break;
    }
}

void PlayingLevelClass::UpdatePauseMenu()
{
    MyGame* game = GetMyGame();
    // Only paused == 1 counts as paused; any other value shows the playing hints.
    const bool paused = game && game->paused == 1;
    const auto show = [](Marrowbeck::GameObject* object, bool visible)
    {
        if (object)
            object->SetVisibleValue(visible);
    };
    show(FindSprite("esc_static"), !paused);
    show(FindText("to_pause"), !paused);
    show(FindSprite("esc"), paused);
    show(FindText("pause"), paused);
    show(FindText("to_resume"), paused);
    show(FindText("to_return"), paused);
    show(FindSprite("backspace"), paused);
    show(FindSprite("pause_bg"), paused);
}

void PlayingLevelClass::ShowIntro()
{
    Marrowbeck::Text* intro = FindText("intro");
    if (!intro)
        return;
    // The intro stays at full opacity up to frame kIntroFadeAfter. It loses kIntroFadeStep in each
    // frame strictly between that and kIntroHiddenFrom, and is hidden from kIntroHiddenFrom on.
    ++introFrames;
    if (introFrames > kIntroFadeAfter && introFrames < kIntroHiddenFrom)
    {
        introOpacity -= kIntroFadeStep;
        intro->SetOpacityValue(introOpacity);
    }
    if (introFrames >= kIntroHiddenFrom)
        intro->SetVisibleValue(false);
}

float PlayingLevelClass::FlashOpacity(std::int16_t frames)
{
    // Past the steady frames, a tile rests only on frames divisible by both 2 and 3, that is every
    // sixth frame, and is dim on the five frames between. Example: frames 12 and 18 rest and 13 to
    // 17 are dim, provided they exceed kSteadyFlashFrames.
    if (frames <= kSteadyFlashFrames)
        return kRestingOpacity;
    if (frames % 2 != 0 || frames % 3 != 0)
        return kDimOpacity;
    return kRestingOpacity;
}

void PlayingLevelClass::FlashTiles(const char* const* names, int count)
{
    Marrowbeck::Sprite* hero = FindSprite("hero");
    if (!hero)
        return;
    // At most 16 names are looked at; a longer list is cut there.
    constexpr int kMostTiles = 16;
    Marrowbeck::Sprite* tiles[kMostTiles] = {};
    bool allThere = true;
    for (int i = 0; i < count && i < kMostTiles; ++i)
    {
        tiles[i] = FindSprite(names[i]);
        allThere = allThere && tiles[i];
    }
    // The flicker runs only while the hero plays kComboAnimation. Any other animation puts every
    // found tile back at resting opacity and restarts the count.
    const bool combo = hero->GetCurrentAnimationIndexValue() == kComboAnimation;
    if (combo)
    {
        // A missing tile stops the flicker rather than flashing half the map.
        if (!allThere)
            return;
        flashFrames = static_cast<std::int16_t>(flashFrames + 1);
        const float opacity = FlashOpacity(flashFrames);
        for (int i = 0; i < count && i < kMostTiles; ++i)
            tiles[i]->SetOpacityValue(opacity);
        return;
    }
    for (int i = 0; i < count && i < kMostTiles; ++i)
        if (tiles[i])
            tiles[i]->SetOpacityValue(kRestingOpacity);
    flashFrames = 0;
}

void PlayingLevelClass::FlashMap_Tutorial()
{
    static const char* const kTiles[] = {"t1", "t2", "t3"};
    FlashTiles(kTiles, 3);
}

void PlayingLevelClass::FlashMap_CampaignPartI()
{
    static const char* const kTiles[] = {"c5",  "c6",  "c7",  "c8",  "c9",  "c10",
                                         "c11", "c12", "c13", "c14", "c15", "c16"};
    FlashTiles(kTiles, 12);
}

void PlayingLevelClass::FlashMap_CampaignPartII()
{
    static const char* const kTiles[] = {"c1", "c2", "c3", "c4",  "c5",  "c6",
                                         "c7", "c8", "c9", "c10", "c11", "c12"};
    FlashTiles(kTiles, 12);
}

void PlayingLevelClass::FlashMap_Survival()
{
    static const char* const kTiles[] = {"s1", "s2"};
    FlashTiles(kTiles, 2);
}

void StartScreenLevelClass::OnStart()
{
    frameCounter = 0;
    logoOpacity = 0.0f;
}

namespace
{
struct LogoStep
{
    std::int32_t first;
    std::int32_t last;
    float direction;
    const char* logo;
};

// Inclusive frame ranges; between them each logo keeps its last opacity.
constexpr LogoStep kLogoSteps[] = {
    {31, 129, +1.0f, "calwick_logo"},     {181, 279, -1.0f, "calwick_logo"},
    {281, 379, +1.0f, "marrowbeck_logo"}, {481, 579, -1.0f, "marrowbeck_logo"},
    {581, 679, +1.0f, "team_logo"},       {781, 879, -1.0f, "team_logo"},
};
} // namespace

void StartScreenLevelClass::Update(float)
{
    ++frameCounter;
    // Each step whose inclusive range holds the frame moves the single shared logoOpacity up or
    // down by kFadeStep. The ranges do not overlap, so at most one step applies per frame. A frame
    // in a gap, such as 130 or 280, leaves the value unchanged, and the next logo starts from
    // whatever value is left.
    for (const LogoStep& step : kLogoSteps)
    {
        if (frameCounter < step.first || frameCounter > step.last)
            continue;
        logoOpacity += step.direction * kFadeStep;
        if (Marrowbeck::Sprite* logo = FindSprite(step.logo))
            logo->SetOpacityValue(logoOpacity);
    }
    // The screen ends after kLastFrame, or at once on any key press or a trigger of button 0.
    if (frameCounter > kLastFrame || ScreenInput::IsAnyKeyPressed() || ScreenInput::IsButtonTriggered(0))
        RequestLevel(MyGame::kStartMenuLevel);
}

namespace
{
enum class LevelKind
{
    Plain,
    Playing,
    BackToMenu,
    HighScores,
    Load,
    NextLevel,
    Option,
    StartScreen
};

// One kind per level index, kLevelCount entries in index order. Several indices share a kind, and
// indices with no behaviour of their own are Plain.
constexpr LevelKind kLevelKinds[MyGame::kLevelCount] = {
    LevelKind::Playing,    LevelKind::Playing,    LevelKind::Playing,    LevelKind::Plain,
    LevelKind::BackToMenu, LevelKind::BackToMenu, LevelKind::HighScores, LevelKind::BackToMenu,
    LevelKind::BackToMenu, LevelKind::BackToMenu, LevelKind::Load,       LevelKind::NextLevel,
    LevelKind::Playing,    LevelKind::Plain,      LevelKind::Option,     LevelKind::StartScreen,
    LevelKind::Load,       LevelKind::Load,       LevelKind::Load};

LevelKind KindOf(std::uint32_t index)
{
    // Indices at or past kLevelCount count as Plain instead of reading past the table.
    return index < MyGame::kLevelCount ? kLevelKinds[index] : LevelKind::Plain;
}
} // namespace

const char* GetLevelClassName(std::uint32_t index)
{
    switch (KindOf(index))
    {
    case LevelKind::Playing:
        return "PlayingLevelClass";
    case LevelKind::BackToMenu:
        return "BackToMenuClass";
    case LevelKind::HighScores:
        return "HighScoresMenuClass";
    case LevelKind::Load:
        return "LoadClass";
    case LevelKind::NextLevel:
        return "NextLevelClass";
    case LevelKind::Option:
        return "OptionLevelClass";
    case LevelKind::StartScreen:
        return "StartScreenLevelClass";
    case LevelKind::Plain:
        break;
    }
    // Plain kinds and out-of-range indices name the engine's base level class.
    return "Marrowbeck::Level";
}

Marrowbeck::Level* CreateLevelOfClass(std::uint32_t index)
{
    // Switches on the same kind as GetLevelClassName, so the object created for an index has the
    // class named for it; the two switches must be changed together.
    switch (KindOf(index))
    {
    case LevelKind::Playing:
        return CORE_NEW PlayingLevelClass();
    case LevelKind::BackToMenu:
        return CORE_NEW BackToMenuClass();
    case LevelKind::HighScores:
        return CORE_NEW HighScoresMenuClass();
    case LevelKind::Load:
        return CORE_NEW LoadClass();
    case LevelKind::NextLevel:
        return CORE_NEW NextLevelClass();
    case LevelKind::Option:
        return CORE_NEW OptionLevelClass();
    case LevelKind::StartScreen:
        return CORE_NEW StartScreenLevelClass();
    case LevelKind::Plain:
        break;
    }
    return CORE_NEW Marrowbeck::Level();
}
