/*
 * Runs the survival level's four enemy classes and its spawner. Each enemy frame steps the patrol
 * machine, then follows the pause, reacts to hits, deals contact damage, plays its death sound and
 * stops when dying. Newcomers and potions come through SpawnCopy, which copies a named template
 * into the current level's layer 1. The spawner's frame updates the wave texts, spawns by score
 * band on one counter and spawns a wraith on a second. Neither counter moves while the game is
 * paused.
 */
#include "game/SurvivalEnemies.h"

#include "game/GameFinders.h"
#include "game/MyGame.h"
#include "game/PotionClass.h"
#include "math/Math_Random.h"

CORE_IMPLEMENT_CLASS(Level2ImpClass, "Level2ImpClass")
CORE_IMPLEMENT_CLASS(Level2MiniPigClass, "Level2MiniPigClass")
CORE_IMPLEMENT_CLASS(Level2PigClass, "Level2PigClass")
CORE_IMPLEMENT_CLASS(Level2WraithClass, "Level2WraithClass")
CORE_IMPLEMENT_CLASS(SpawnerClass, "SpawnerClass")

namespace
{

// RIGHT (turning at markers of user id 10) and LEFT (at user id 1), starting in LEFT.
template <class C> Core::ObjectHandle<Marrowbeck::StateMachine<C>> BuildSurvivalPatrol(C* owner)
{
    // RIGHT moves to LEFT when ShouldTurnRight holds, and LEFT moves to RIGHT when ShouldTurn
    // holds. The states are listed in the order of kRight (0) and kLeft (1).
    return EnemyMachines::Make<C>(
        {EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight, {{C::kLeft, &C::ShouldTurnRight}}),
         EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft, {{C::kRight, &C::ShouldTurn}})},
        C::kLeft, owner);
}

// The survival order: step, pause, hits, contact damage, death sound, stop when dying.
template <class C> void SurvivalFrame(C& enemy, float dt)
{
    // An enemy without a machine skips only the step.
    if (auto* machine = enemy.GetPatrolSM())
        machine->Step(dt);
    enemy.FollowPauseState();
    enemy.ReactToHero();
    EnemyRules::DamageHeroOnContact(enemy);
    enemy.PlayDeathSound();
    enemy.StopWhenDying();
}

std::int32_t GameScore()
{
    const MyGame* game = GetMyGame();
    // With no game the score reads 0, which falls in the first band.
    return game ? game->score : 0;
}

std::int32_t GamePaused()
{
    const MyGame* game = GetMyGame();
    // With no game the level counts as unpaused.
    return game ? game->paused : 0;
}

} // namespace

Marrowbeck::GameObject* SpawnCopy(Marrowbeck::GameObject* source, float x, float y, const char* name)
{
    if (!source)
        return nullptr;
    Core::ObjectHandle<Marrowbeck::GameObject> copy(source->Create());
    if (!copy)
        return nullptr;
    copy->SetPositionXY(x, y);
    copy->SetNameValue(name);
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    Marrowbeck::Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    // Layer 1 is the map layer in the levels StandInLevelFactory builds.
    Marrowbeck::Layer* map = level ? level->GetLayerAt(1) : nullptr;
    if (!map)
        return nullptr;
    map->Add(copy.Get());
    return copy.Get();
}

Level2ImpClass* FindLevel2Imp(const Core::String& name)
{
    return FindOfClass<Level2ImpClass>(name);
}

Level2MiniPigClass* FindLevel2MiniPig(const Core::String& name)
{
    return FindOfClass<Level2MiniPigClass>(name);
}

Level2PigClass* FindLevel2Pig(const Core::String& name)
{
    return FindOfClass<Level2PigClass>(name);
}

Level2WraithClass* FindLevel2Wraith(const Core::String& name)
{
    return FindOfClass<Level2WraithClass>(name);
}

// The enemies.

void Level2ImpClass::UpdateScript(float dt)
{
    SurvivalFrame(*this, dt);
}

Core::ObjectHandle<Level2ImpClass::Machine> Level2ImpClass::BuildPatrolSM(Level2ImpClass* owner)
{
    return BuildSurvivalPatrol(owner);
}

void Level2ImpClass::SpawnMiniPig()
{
    SpawnCopy(FindLevel2MiniPig("masterminipig"), 1375.0f, 145.0f, "minipig");
}

void Level2MiniPigClass::UpdateScript(float dt)
{
    SurvivalFrame(*this, dt);
}

Core::ObjectHandle<Level2MiniPigClass::Machine> Level2MiniPigClass::BuildPatrolSM(Level2MiniPigClass* owner)
{
    return BuildSurvivalPatrol(owner);
}

void Level2MiniPigClass::SpawnPig()
{
    SpawnCopy(FindLevel2Pig("masterpig"), 422.0f, 162.0f, "pig");
}

void Level2PigClass::UpdateScript(float dt)
{
    SurvivalFrame(*this, dt);
}

Core::ObjectHandle<Level2PigClass::Machine> Level2PigClass::BuildPatrolSM(Level2PigClass* owner)
{
    return BuildSurvivalPatrol(owner);
}

void Level2PigClass::DropPotion()
{
    PotionClass* master = FindPotion("masterpotion");
    // The master is looked up before either draw, so both draws happen even when no template
    // exists. In that case SpawnCopy makes nothing.
    potionRoll = Marrowbeck::RandomInRange(1, 3);
    if (potionRoll == 3)
        return;
    potionRoll = Marrowbeck::RandomInRange(1, 3);
    // For example, a first draw of 1 and a second of 2 place the potion at (1323, 324). A second
    // draw of 3 matches neither test and gives (873, 254).
    const float x = potionRoll == 1 ? 442.0f : potionRoll == 2 ? 1323.0f : 873.0f;
    const float y = potionRoll == 1 ? 326.0f : potionRoll == 2 ? 324.0f : 254.0f;
    SpawnCopy(master, x, y, "potion");
}

void Level2WraithClass::UpdateScript(float dt)
{
    SurvivalFrame(*this, dt);
}

Core::ObjectHandle<Level2WraithClass::Machine> Level2WraithClass::BuildPatrolSM(Level2WraithClass* owner)
{
    return BuildSurvivalPatrol(owner);
}

void Level2WraithClass::SpawnImp()
{
    SpawnCopy(FindLevel2Imp("masterimp"), 1375.0f, 139.0f, "imp");
}

// The spawner.

namespace
{

// These five texts plus "incoming" are the six that OnStart hides.
const char* const kWaveTexts[] = {"wave1", "wave2", "wave3", "wave4", "wave5"};

// The warning before each wave.
bool InWarningWindow(std::int32_t score)
{
    // The bounds are open. A score of 450 or 950 warns, while 400, 500 and 1000 do not.
    return (score > 400 && score < 500) || (score > 900 && score < 1000) || (score > 1400 && score < 1500) ||
           (score > 1900 && score < 2000);
}

struct Band
{
    // The number of counted frames from one spawn to the next.
    std::int32_t period;
    // Below 1000 the templates differ.
    enum class Template
    {
        MiniPig,
        Imp,
        Wraith
    } source;
    const char* name;
    Math::Vector2D first;
    Math::Vector2D second;
    // When false, only the first place is used.
    bool twoPlaces;
};

// The band of a score; null from 400 to 499, where nothing is counted.
const Band* BandOf(std::int32_t score)
{
    // Rows follow BandOf's branches in order: below 400, 500 to 999, 1000 to 1499, 1500 to 1999,
    // and 2000 and up.
    static const Band kBands[] = {
        {400, Band::Template::MiniPig, "minipig", {1305, 152}, {405, 152}, true},
        {300, Band::Template::Imp, "wraith", {905, 152}, {1205, 152}, true},
        {200, Band::Template::Wraith, "wraith", {505, 247}, {1305, 247}, true},
        {150, Band::Template::Wraith, "wraith", {900, 247}, {384, 247}, true},
        {100, Band::Template::Wraith, "wraith", {412, 162}, {412, 162}, false},
    };
    if (score < 400)
        return &kBands[0];
    // The counter keeps its value through this range, because SpawnByScore returns before
    // counting.
    if (score < 500)
        return nullptr;
    if (score < 1000)
        return &kBands[1];
    if (score < 1500)
        return &kBands[2];
    if (score < 2000)
        return &kBands[3];
    return &kBands[4];
}

Marrowbeck::GameObject* FindTemplate(Band::Template source)
{
    switch (source)
    {
    case Band::Template::MiniPig:
        return FindLevel2MiniPig("masterminipig");
    case Band::Template::Imp:
        return FindLevel2Imp("masterimp");
    case Band::Template::Wraith:
        return FindLevel2Wraith("masterminiwraith");
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

} // namespace

void SpawnerClass::OnStart()
{
    Sprite::OnStart();
    spawnCounter = 0;
    for (const char* name : kWaveTexts)
        if (Marrowbeck::Text* text = FindText(name))
            text->SetVisibleValue(false);
    if (Marrowbeck::Text* incoming = FindText("incoming"))
        incoming->SetVisibleValue(false);
}

void SpawnerClass::UpdateScript(float)
{
    SpawnByScore();
    SpawnWraith();
    paused = GamePaused();
    if (paused == 1)
        SetCurrentFrameIndexValue(0, true);
}

void SpawnerClass::ShowWave()
{
    scoreSeen = GameScore();
    const bool warning = InWarningWindow(scoreSeen);
    // The sound is asked to start on every frame the score sits in a warning window.
    if (Marrowbeck::Sound* fire = FindSound("fire"); fire && warning)
        fire->StartSource(false);
    if (Marrowbeck::Text* incoming = FindText("incoming"))
        incoming->SetVisibleValue(warning);
    // For example, 450 gives wave 0, 1499 gives wave 2, and any score of 2000 or more gives wave
    // 4.
    const std::size_t wave = scoreSeen < 500 ? 0 : scoreSeen < 1000 ? 1 : scoreSeen < 1500 ? 2 : scoreSeen < 2000 ? 3 : 4;
    for (std::size_t i = 0; i < std::size(kWaveTexts); ++i)
        if (Marrowbeck::Text* text = FindText(kWaveTexts[i]))
            text->SetVisibleValue(i == wave);
}

void SpawnerClass::SpawnByScore()
{
    ShowWave();
    scoreSeen = GameScore();
    paused = GamePaused();
    if (paused != 0)
        return;
    // Without this reset, a count left above a shorter band's period by a band change would never
    // equal that period again. For example, at 350 when the period drops to 300, the count climbs
    // to 401, restarts at 0, and spawns 300 counted frames later.
    if (spawnCounter > kLongestPeriod)
        spawnCounter = 0;
    const Band* band = BandOf(scoreSeen);
    if (!band)
        return;
    // Only unpaused frames inside a band are counted.
    ++spawnCounter;
    if (spawnCounter != band->period)
        return;
    spawnCounter = 0;
    Marrowbeck::GameObject* source = FindTemplate(band->source);
    if (!source)
        return;
    Math::Vector2D at = band->first;
    if (band->twoPlaces)
    {
        // A draw of 2 takes the second place and any other draw keeps the first.
        spawnSide = Marrowbeck::RandomInRange(1, 2);
        if (spawnSide == 2)
            at = band->second;
    }
    SpawnCopy(source, at.x, at.y, band->name);
}

void SpawnerClass::SpawnWraith()
{
    // The side is drawn every frame, paused or not, so only the draw on the spawning frame
    // matters.
    wraithSide = Marrowbeck::RandomInRange(1, 2);
    paused = GamePaused();
    if (paused != 0)
        return;
    ++wraithCounter;
    // The wraith comes on the 800th counted frame, and the count then starts again from 0.
    if (wraithCounter != kWraithPeriod)
        return;
    wraithCounter = 0;
    // Side 1 spawns at (1400, 330) and any other side at (582, 261).
    if (wraithSide == 1)
        SpawnCopy(FindLevel2Wraith("masterminiwraith"), 1400.0f, 330.0f, "wraith");
    else
        SpawnCopy(FindLevel2Wraith("masterminiwraith"), 582.0f, 261.0f, "wraith");
}
