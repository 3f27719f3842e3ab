#pragma once
// The moving platforms and the breakable wall. Each platform has a two-state machine
// ("movementSM": TOP, BOTTOM) that enters the other state in every step, so its two enter
// actions run alternately, one per frame. The band platforms turn at the ends of their band and
// keep their speed inside it; the tutorial lift rises only while the hero stands on it and stops
// for good at its top. The wall shrugs off the slash and the flurry and crumbles under the smash
// and the combo. All follow the game's pause: no animation and no body while it is paused.

#include "framework/Marrowbeck_Sprite.h"
#include "game/Marrowbeck_StateMachine.h"

#include <cstdint>

// Shared by Float1Class and Float2Class, which differ only in their band.
class BandPlatformClass : public Marrowbeck::Sprite
{
public:
    using Machine = Marrowbeck::StateMachine<BandPlatformClass>;

    static constexpr std::int32_t kTop = 0;
    static constexpr std::int32_t kBottom = 1;
    static constexpr float kMass = 999.0f;
    static constexpr float kSpeed = 8.0f;

    BandPlatformClass(float low, float high);
    BandPlatformClass(const Marrowbeck::SpriteAnimationList& animations, float low, float high);
    // The sprite's copy with a clone of the source's machine acting on the copy.
    BandPlatformClass(const BandPlatformClass& other);
    ~BandPlatformClass() override;

    // The sprite's data, then the machine inline.
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override {}
    // The machine's step, then the pause and the band rule.
    void UpdateScript(float dt) override;

    void FollowPauseState();
    // Enter actions: turn down at or above the band's top, up at or below its bottom.
    void MoveTop(float dt);
    void MoveBottom(float dt);
    bool Always(float dt);
    static Core::ObjectHandle<Machine> BuildMovementSM(BandPlatformClass* owner);

    Machine* GetMovementSM() const { return movementMachine.Get(); }
    float GetLowValue() const { return low; }
    float GetHighValue() const { return high; }

    std::int32_t paused = 0;
    bool movingUp = false;

private:
    void Move(float vy);

    float low;
    float high;
    Core::ObjectHandle<Machine> movementMachine;
};

// "float1" of the first campaign stage: between y 352 and 640.
class Float1Class : public BandPlatformClass
{
    CORE_DECLARE_CLASS(Float1Class)

public:
    static constexpr float kLow = 352.0f;
    static constexpr float kHigh = 640.0f;

    Float1Class() : BandPlatformClass(kLow, kHigh) {}
    explicit Float1Class(const Marrowbeck::SpriteAnimationList& animations)
        : BandPlatformClass(animations, kLow, kHigh)
    {
    }
    Float1Class(const Float1Class& other) = default;
    Float1Class* Create() override { return CORE_NEW Float1Class(*this); }
};

// "float2" of the first campaign stage: between y 866 and 1250.
class Float2Class : public BandPlatformClass
{
    CORE_DECLARE_CLASS(Float2Class)

public:
    static constexpr float kLow = 866.0f;
    static constexpr float kHigh = 1250.0f;

    Float2Class() : BandPlatformClass(kLow, kHigh) {}
    explicit Float2Class(const Marrowbeck::SpriteAnimationList& animations)
        : BandPlatformClass(animations, kLow, kHigh)
    {
    }
    Float2Class(const Float2Class& other) = default;
    Float2Class* Create() override { return CORE_NEW Float2Class(*this); }
};

// The tutorial's lift: rises while something with a body circle of user id 0 (the hero) touches
// it and stops for good at y 788.
class TutorialFloat1Class : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(TutorialFloat1Class)

public:
    using Machine = Marrowbeck::StateMachine<TutorialFloat1Class>;

    static constexpr float kTop = 788.0f;

    TutorialFloat1Class();
    explicit TutorialFloat1Class(const Marrowbeck::SpriteAnimationList& animations);
    TutorialFloat1Class(const TutorialFloat1Class& other);
    ~TutorialFloat1Class() override;

    TutorialFloat1Class* Create() override { return CORE_NEW TutorialFloat1Class(*this); }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    void OnStart() override {}
    void UpdateScript(float dt) override;

    void FollowPauseState();
    void MoveTop(float dt);
    void MoveBottom(float dt);
    bool Always(float dt);
    static Core::ObjectHandle<Machine> BuildMovementSM(TutorialFloat1Class* owner);

    Machine* GetMovementSM() const { return movementMachine.Get(); }

    std::int32_t paused = 0;

private:
    Core::ObjectHandle<Machine> movementMachine;
};

// A wall that blocks the way until the smash or the combo breaks it.
class WallClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(WallClass)

public:
    enum Animation : std::int32_t
    {
        kStanding = 0,
        kCrumbling = 1
    };
    static constexpr float kMass = 99999.0f;
    static constexpr std::int32_t kHitPoints = 10;

    WallClass() = default;
    explicit WallClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    WallClass(const WallClass& other) = default;

    WallClass* Create() override { return CORE_NEW WallClass(*this); }
    void OnStart() override;
    // The pause, the hero's attacks, then the crumbling sound.
    void UpdateScript(float dt) override;

    void FollowPauseState();
    // The slash and flurry show "immune"; the smash and combo cost 10 hit points with a "hit"
    // pop-up and, at 0 or below, score the wall and start its crumbling; a crumbled wall leaves.
    void ReactToHero();
    void PlayCrumblingSound();

    std::int32_t hitPoints = kHitPoints;
    std::int32_t paused = 0;
};
