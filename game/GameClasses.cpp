/*
 * Keeps one constant table that pairs each game class with the name it is made by and its create
 * function. GetGameClasses hands the table out as a read-only view. RegisterGameClasses feeds
 * every entry, in table order, to the core class registry. Taking each class's CreateInstance
 * address is what makes the table refer to that class.
 */
#include "game/GameClasses.h"

#include "game/Enemies.h"
#include "game/GameCameras.h"
#include "game/HeroClass.h"
#include "game/HighScoreForm.h"
#include "game/HudTexts.h"
#include "game/LevelClasses.h"
#include "game/MenuCursors.h"
#include "game/Platforms.h"
#include "game/PotionClass.h"
#include "game/SurvivalEnemies.h"

#include <array>

namespace
{

// The name is passed apart from T, and nothing checks the two against each other, so the string
// must be spelt as the name the class is meant to be made by.
template <class T> constexpr GameClassEntry Entry(const char* name)
{
    return GameClassEntry{name, &T::CreateInstance};
}

// The element type and the count (40 here) are deduced from the initialisers, so adding a class
// takes one more Entry line.
const std::array kGameClasses = {
    Entry<BackToMenuClass>("BackToMenuClass"),
    Entry<CampaignPartII_CameraClass>("CampaignPartII_CameraClass"),
    Entry<CampaignPartI_CameraClass>("CampaignPartI_CameraClass"),
    Entry<ComboClass>("ComboClass"),
    Entry<ControlsCursorClass>("ControlsCursorClass"),
    Entry<FPSClass>("FPSClass"),
    Entry<Float1Class>("Float1Class"),
    Entry<Float2Class>("Float2Class"),
    Entry<GameModeClass>("GameModeClass"),
    Entry<HealthClass>("HealthClass"),
    Entry<HeroClass>("HeroClass"),
    Entry<HighscoreAndCreditsCursorClass>("HighscoreAndCreditsCursorClass"),
    Entry<HighScoreForm>("HighScoreForm"),
    Entry<HighScoresMenuClass>("HighScoresMenuClass"),
    Entry<HitClass>("HitClass"),
    Entry<ImmuneClass>("ImmuneClass"),
    Entry<ImpClass>("ImpClass"),
    Entry<Level2ImpClass>("Level2ImpClass"),
    Entry<Level2MiniPigClass>("Level2MiniPigClass"),
    Entry<Level2PigClass>("Level2PigClass"),
    Entry<Level2WraithClass>("Level2WraithClass"),
    Entry<LoadClass>("LoadClass"),
    Entry<MenuCursorClass>("MenuCursorClass"),
    Entry<MiniPigClass>("MiniPigClass"),
    Entry<NextLevelClass>("NextLevelClass"),
    Entry<OptionCursorClass>("OptionCursorClass"),
    Entry<OptionLevelClass>("OptionLevelClass"),
    Entry<PigClass>("PigClass"),
    Entry<PlayingLevelClass>("PlayingLevelClass"),
    Entry<PotionClass>("PotionClass"),
    Entry<ScoreClass>("ScoreClass"),
    Entry<SleepingPigClass>("SleepingPigClass"),
    Entry<SpawnerClass>("SpawnerClass"),
    Entry<StageClearCursorClass>("StageClearCursorClass"),
    Entry<StartScreenLevelClass>("StartScreenLevelClass"),
    Entry<SurvivalCameraClass>("SurvivalCameraClass"),
    Entry<TutorialCameraClass>("TutorialCameraClass"),
    Entry<TutorialFloat1Class>("TutorialFloat1Class"),
    Entry<WallClass>("WallClass"),
    Entry<WraithClass>("WraithClass"),
};

} // namespace

std::span<const GameClassEntry> GetGameClasses()
{
    // The view points into the namespace-scope array, so it stays valid for the whole run.
    return kGameClasses;
}

void RegisterGameClasses()
{
    // Both are false when there is no keyboard.
    for (const GameClassEntry& entry : kGameClasses)
        Core::ClassRegistry::Register(Core::ClassRegistration(entry.name, entry.create));
}
