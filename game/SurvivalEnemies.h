#pragma once
// The survival level's enemies and its wave spawner. The four enemies patrol as the campaign's do
// but turn right-walking at markers of user id 10, die again at every hit that leaves them at 0
// or less, and feed the level when they die: a dying imp brings a mini-pig, a mini-pig a pig, a
// wraith an imp, and a pig may drop a potion. Newcomers are copies of templates the level keeps
// out of view. The spawner shows the wave texts and brings enemies in by score band and a wraith
// every 800 unpaused frames.

#include "game/Enemies.h"

#include <cstdint>

class PotionClass;

// Copies `source` (nothing when it is null or gives no copy) to (x, y) under `name` into layer 1
// of the current level, where it starts at the layer's next update. Answers the copy.
Marrowbeck::GameObject* SpawnCopy(Marrowbeck::GameObject* source, float x, float y, const char* name);

class Level2ImpClass : public PatrolEnemy<Level2ImpClass>
{
    CORE_DECLARE_CLASS(Level2ImpClass)

public:
    static constexpr std::int32_t kStartHealth = 40;
    static constexpr float kStartSpeed = 10.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 10.0f;
    static constexpr const char* kDeathSound = "imp_dies";
    static constexpr bool kDiesBelowZero = true;
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kLeft = 1;

    Level2ImpClass() { patrolMachine = BuildPatrolSM(this); }
    explicit Level2ImpClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    Level2ImpClass(const Level2ImpClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    Level2ImpClass* Create() override { return CORE_NEW Level2ImpClass(*this); }
    // Step, pause, hits, contact damage, death sound, stop when dying.
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(Level2ImpClass* owner);

    // A "minipig" from "masterminipig" at (1375, 145).
    void SpawnMiniPig();
    void OnDeath() { SpawnMiniPig(); }
};

class Level2MiniPigClass : public PatrolEnemy<Level2MiniPigClass>
{
    CORE_DECLARE_CLASS(Level2MiniPigClass)

public:
    static constexpr std::int32_t kStartHealth = 60;
    static constexpr float kStartSpeed = 12.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 12.0f;
    static constexpr const char* kDeathSound = "pig_dies";
    static constexpr bool kDiesBelowZero = true;
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kLeft = 1;

    Level2MiniPigClass() { patrolMachine = BuildPatrolSM(this); }
    explicit Level2MiniPigClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    Level2MiniPigClass(const Level2MiniPigClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    Level2MiniPigClass* Create() override { return CORE_NEW Level2MiniPigClass(*this); }
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(Level2MiniPigClass* owner);

    // A "pig" from "masterpig" at (422, 162).
    void SpawnPig();
    void OnDeath() { SpawnPig(); }
};

class Level2PigClass : public PatrolEnemy<Level2PigClass>
{
    CORE_DECLARE_CLASS(Level2PigClass)

public:
    static constexpr std::int32_t kStartHealth = 100;
    static constexpr float kStartSpeed = 6.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 10.0f;
    static constexpr float kRunSpeed = 6.0f;
    static constexpr const char* kDeathSound = "pig_dies";
    static constexpr bool kDiesBelowZero = true;
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kLeft = 1;

    Level2PigClass() { patrolMachine = BuildPatrolSM(this); }
    explicit Level2PigClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    Level2PigClass(const Level2PigClass& other) : PatrolEnemy(other), potionRoll(other.potionRoll)
    {
        CloneMachine(other, this);
    }
    Level2PigClass* Create() override { return CORE_NEW Level2PigClass(*this); }
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(Level2PigClass* owner);

    // No potion on a first draw of 3; otherwise a "potion" from "masterpotion" at the place of a
    // second draw: 1 (442, 326), 2 (1323, 324), 3 (873, 254).
    void DropPotion();
    void OnDeath() { DropPotion(); }

    // The last draw of DropPotion.
    std::int32_t potionRoll = 0;
};

// Serves both "miniwraith" and "wraith".
class Level2WraithClass : public PatrolEnemy<Level2WraithClass>
{
    CORE_DECLARE_CLASS(Level2WraithClass)

public:
    static constexpr std::int32_t kStartHealth = 40;
    static constexpr float kStartSpeed = 10.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 10.0f;
    static constexpr const char* kDeathSound = "wraith_dies";
    static constexpr bool kDiesBelowZero = true;
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kLeft = 1;

    Level2WraithClass() { patrolMachine = BuildPatrolSM(this); }
    explicit Level2WraithClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    Level2WraithClass(const Level2WraithClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    Level2WraithClass* Create() override { return CORE_NEW Level2WraithClass(*this); }
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(Level2WraithClass* owner);

    // An "imp" from "masterimp" at (1375, 139).
    void SpawnImp();
    void OnDeath() { SpawnImp(); }
};

Level2ImpClass* FindLevel2Imp(const Core::String& name);
Level2MiniPigClass* FindLevel2MiniPig(const Core::String& name);
Level2PigClass* FindLevel2Pig(const Core::String& name);
Level2WraithClass* FindLevel2Wraith(const Core::String& name);

// The survival level's waves: the wave texts, the warning before each wave, enemies by score band
// and a timed wraith. Its fields are not saved.
class SpawnerClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(SpawnerClass)

public:
    static constexpr std::int32_t kWraithPeriod = 800;
    // A count above this restarts from 0.
    static constexpr std::int32_t kLongestPeriod = 400;

    SpawnerClass() = default;
    explicit SpawnerClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    // The sprite's copy with the fields as after construction.
    SpawnerClass(const SpawnerClass& other) : Sprite(other) {}

    SpawnerClass* Create() override { return CORE_NEW SpawnerClass(*this); }
    // Hides the six texts; the band counter starts at 0.
    void OnStart() override;
    // The band spawn, the timed wraith, and the teleporter held on its first frame while paused.
    void UpdateScript(float dt) override;

    void ShowWave();
    void SpawnByScore();
    void SpawnWraith();

    std::int32_t spawnCounter = 0;
    std::int32_t scoreSeen = 0;
    std::int32_t wraithCounter = 0;
    std::int32_t wraithSide = 0;
    std::int32_t spawnSide = 0;
    std::int32_t paused = 0;
};
