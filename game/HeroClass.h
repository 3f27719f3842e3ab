#pragma once
// The player's character: a sprite with a rigid body, steered by the arrow keys, whose movement
// machine switches between standing on ground and flying through the air. It rides platforms,
// shows the tutorial's hint texts, plays its running sound and leaves a level through its exits.
// It attacks, takes the enemies' hits, fire and falls, earns and spends power, drinks potions,
// keeps the HUD's health and power bars and dies.

#include "framework/Marrowbeck_Sprite.h"
#include "game/Marrowbeck_StateMachine.h"

#include <cstdint>

class HeroClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(HeroClass)

public:
    // Animation indices.
    enum Animation : std::int32_t
    {
        kStand = 0,
        kRun = 1,
        kJump = 2,
        kSlash = 3,
        kFlurry = 4,
        kSmash = 5,
        kCombo = 6,
        kHurt = 7,
        kDeath = 8
    };
    // Movement machine states.
    static constexpr std::int32_t kInTheAir = 0;
    static constexpr std::int32_t kOnGround = 1;
    // Key indices of the engine's key table.
    static constexpr int kKeyLeft = 32;
    static constexpr int kKeyUp = 33;
    static constexpr int kKeyRight = 34;
    static constexpr int kKeyA = 53;
    static constexpr int kKeyC = 55;
    static constexpr int kKeyD = 56;
    static constexpr int kKeyS = 71;
    // Static segment user ids.
    static constexpr std::uint32_t kFireSegment = 60;
    // Below this height the hero has fallen out of the level.
    static constexpr float kFallHeight = 80.0f;
    // Where static segment 57 sends the hero.
    static constexpr float kTeleportX = 463.0f;
    static constexpr float kTeleportY = 2050.0f;
    // The life of a move force: one frame at 85 frames a second.
    static constexpr float kMoveForceLife = 1.0f / 85.0f;

    using Machine = Marrowbeck::StateMachine<HeroClass>;

    // Both build the movement machine.
    HeroClass();
    explicit HeroClass(const Marrowbeck::SpriteAnimationList& animations);
    // The sprite's copy with a clone of the source's machine acting on the copy.
    HeroClass(const HeroClass& other);
    ~HeroClass() override;

    HeroClass* Create() override;
    // The sprite's data, then the machine inline; the hero's own fields are not saved.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override;
    // The hero's frame, in its fixed order of steps.
    void UpdateScript(float dt) override;

    // The steps.
    void HandleInput();
    void MoveLeft();
    void MoveRight();
    void UpdateIdleAnimation();
    void StartJump();
    void IsOnPlatform(float dt);
    void FollowPauseState();
    void UpdateTutorialTexts();
    void CheckTeleport();
    void PlayJogging();
    void CheckLevelEnd();
    // Combat and damage.
    void UpdateImmuneText();
    void PickUpPotion();
    void PlaySmashSound();
    void CheckFireAndFall();
    void CheckDeath();
    // An enemy of that name touches the hero this frame.
    void TakeHit(Core::String attackerName);
    // "true" earns power; anything else only refreshes the power bar.
    void GainPower(Core::String earned);
    void UpdateHealthBar();
    void UpdatePowerBar();

    // The attacks' starts: their animations and sounds.
    void StartSlash();
    void StartFlurry();
    void StartSmash();
    void StartCombo();

    // The movement machine's actions and conditions.
    void EnterInTheAir(float dt);
    void UpdateInTheAir(float dt);
    void EnterOnGround(float dt);
    void UpdateOnGround(float dt);
    bool IsOnGround(float dt);
    bool IsOffGround(float dt);
    bool IsJumpRequested(float dt);
    void ApplyAirGravity(float dt);
    void ApplyMoveForce(float dt);
    static Core::ObjectHandle<Machine> BuildMovementSM(HeroClass* owner);

    Machine* GetMovementSM() const { return movementSM.Get(); }
    // Whether the hero touches ground: static segments 0 and 70 to 75.
    bool TouchesGround() const;
    // Whether the current animation is standing, running or jumping.
    bool IsStandingRunningOrJumping() const;

    std::int32_t forceX = 0;
    std::int32_t forceY = 0;
    std::int32_t runForce = 500;
    std::int32_t gravityForce = 100;
    std::int32_t jumpForce = 2500;
    bool moving = false;
    bool facingLeft = false;
    bool inTheAir = false;
    bool jumping = false;
    std::int32_t health = 100;
    std::int32_t airHitCount = 0;
    bool hurtFlag = true;
    std::int32_t power = 0;
    std::int32_t maxHealth = 100;
    std::int32_t maxPower = 100;
    float airTime = 0.0f;
    std::int32_t noteToggle = 0;
    std::int32_t gamePaused = 0;
    bool dead = false;

private:
    void SetAnimation(std::int32_t index) { SetCurrentAnimationIndexValue(index, true); }
    bool Touches(std::uint32_t staticSegmentUserId) const;
    bool TouchesSprite(const char* name) const;
    void AddForce(Physics2D::Force* force);

    Core::ObjectHandle<Machine> movementSM;
};

// Where a bar sprite stands for a fill fraction f: f * 84 - 269.
float BarX(float fill);

// The object "hero" of the current level when it is a HeroClass; null otherwise.
HeroClass* FindHero();

// Starts the sound of that name from its beginning; nothing when the level holds none.
void PlaySound(const char* name);
// Stops it; nothing when the level holds none.
void StopSound(const char* name);
