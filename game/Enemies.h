#pragma once
// The enemies of the tutorial and the campaign. Each walks left and right at a fixed height on
// its "patrolSM" machine, turning at the level's turn markers (static segments of user id 1) or
// when it touches the hero; it takes the hero's blows (slash, smash, flurry, combo), hurts the
// hero on contact, follows the game's pause and, killed, scores, hands the hero power, plays its
// death animation and leaves the level at its end. The pig charges a hero ahead of it; the
// sleeping pig stands still until the hero disturbs it.

#include "framework/Marrowbeck_Sprite.h"
#include "game/Marrowbeck_StateMachine.h"

#include <cstdint>
#include <initializer_list>

namespace EnemyRules
{
// The user ids of the hero's shapes.
constexpr std::uint32_t kBody = 0;
constexpr std::uint32_t kSlash = 11;
constexpr std::uint32_t kSmash = 13;
constexpr std::uint32_t kFlurry = 14;
constexpr std::uint32_t kCombo = 15;
// The turn markers' static segments.
constexpr std::uint32_t kTurnMarker = 1;
constexpr std::uint32_t kRightTurnMarker = 10;
constexpr std::int32_t kBlowDamage = 20;
constexpr std::int32_t kComboDamage = 10000;
constexpr float kPausedMass = 10.0f;

// The hero takes a hit from `enemy` when the enemy touches "hero" and a body circle of user id 0.
void DamageHeroOnContact(Marrowbeck::Sprite& enemy);
// A "hit" pop-up at (x, y + 10) in layer 1; nothing without the template.
void ShowHitPopUp(const Marrowbeck::Sprite& enemy);
// The enemy's name scores; the hero (when there is one) gains power with `power`.
void ScoreKill(const Marrowbeck::Sprite& enemy, const char* power);
// Paused: no animation and no body. Running: the animation plays, a mass-10 body is made when
// there is none, no spin and the velocity given. Answers the game's pause flag.
std::int32_t FollowPause(Marrowbeck::Sprite& enemy, const Math::Vector2D& velocity);
} // namespace EnemyRules

// Building the enemies' "patrolSM" machines: states of minimum time 0 whose transitions have hold
// time 0, in priority order.
namespace EnemyMachines
{
template <class T> struct Edge
{
    std::int32_t target;
    bool (T::*condition)(float);
};

template <class T>
Marrowbeck::StateHandle<T> State(const char* name, void (T::*enter)(float), void (T::*update)(float),
                                 std::initializer_list<Edge<T>> edges)
{
    Core::ObjectHandle<Marrowbeck::State<T>> state(CORE_NEW Marrowbeck::State<T>(0.0f));
    state->SetNameValue(name);
    state->SetEnterFunction(enter);
    state->SetUpdateFunction(update);
    for (const Edge<T>& edge : edges)
        state->AddTransition(edge.target, edge.condition, 0.0f);
    return Marrowbeck::StateHandle<T>(state.Get());
}

template <class T>
Core::ObjectHandle<Marrowbeck::StateMachine<T>> Make(const typename Marrowbeck::StateMachine<T>::StateList& states,
                                                     std::int32_t initial, T* owner)
{
    Core::ObjectHandle<Marrowbeck::StateMachine<T>> machine(
        CORE_NEW Marrowbeck::StateMachine<T>(states, initial, 0.0f, owner));
    machine->SetNameValue("patrolSM");
    return machine;
}
} // namespace EnemyMachines

// What ImpClass, MiniPigClass, PigClass and WraithClass (and the survival level's kinds) share;
// D is the class, which gives its speeds, start values, death sound and machine, and may give
// kDiesBelowZero (a slash or flurry kills at 0 or less, not only at 0) and OnDeath (run first
// when it dies).
template <class D> class PatrolEnemy : public Marrowbeck::Sprite
{
public:
    using Machine = Marrowbeck::StateMachine<D>;
    static constexpr std::int32_t kDeathAnimation = 1;
    static constexpr bool kDiesBelowZero = false;

    PatrolEnemy() = default;
    explicit PatrolEnemy(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    // The fields; the class's copy then clones the machine (CloneMachine).
    PatrolEnemy(const PatrolEnemy& other)
        : Sprite(other), health(other.health), contactGravity(other.contactGravity),
          patrolHeight(other.patrolHeight), paused(other.paused), facing(other.facing)
    {
    }
    ~PatrolEnemy() override { patrolMachine = nullptr; }

    // The sprite's data, then the machine inline; the enemy's own fields are not saved.
    void Save(Core::File& file) override
    {
        Sprite::Save(file);
        if (patrolMachine)
            patrolMachine->Save(file);
    }
    void Load(Core::File& file) override
    {
        Sprite::Load(file);
        if (patrolMachine && !file.HasFailed())
            patrolMachine->Load(file);
    }

    void OnStart() override
    {
        Sprite::OnStart();
        health = D::kStartHealth;
        contactGravity = 30;
        SetVelocityVector(Math::Vector2D(-D::kStartSpeed, 0.0f));
        patrolHeight = GetPositionYValue();
        if (D::kStartsFacingLeft)
            facing = 1;
    }

    // Patrol actions: turn and walk at the class's patrol speed; hold the patrol height.
    void EnterLeft(float) { Walk(1, false); }
    void EnterRight(float) { Walk(0, true); }
    void UpdateLeft(float) { HoldHeight(1); }
    void UpdateRight(float) { HoldHeight(0); }
    void EnterDeath(float) { SetVelocityVector(Math::Vector2D(0.0f, 0.0f)); }
    // A turn marker or anything of the hero.
    bool ShouldTurn(float)
    {
        const Marrowbeck::CollisionResults results = GetCollisionResults();
        return results.IsCollidedWithLineSegment(EnemyRules::kTurnMarker) || results.IsCollidedWithSprite("hero", true);
    }
    // The same with the survival level's right-end markers (user id 10).
    bool ShouldTurnRight(float)
    {
        const Marrowbeck::CollisionResults results = GetCollisionResults();
        return results.IsCollidedWithLineSegment(EnemyRules::kRightTurnMarker) ||
               results.IsCollidedWithSprite("hero", true);
    }
    bool IsDying(float) { return GetCurrentAnimationIndexValue() == kDeathAnimation; }
    void OnDeath() {}

    // The hero's blows: at most one of slash, smash and flurry, then the combo; a dead enemy
    // leaves at the end of its death animation.
    void ReactToHero();
    // The pause, and the class's speed in the direction it faces.
    void FollowPauseState()
    {
        paused = EnemyRules::FollowPause(*this, Math::Vector2D(facing != 0 ? -D::kRunSpeed : D::kRunSpeed, 0.0f));
    }
    // One lasting downward gravity of `contactGravity` (times the mass), the only force.
    void ApplyContactGravity();
    // The class's death sound, restarted in every update that shows the death's frame 1.
    void PlayDeathSound();

    Machine* GetPatrolSM() const { return patrolMachine.Get(); }
    // The frame's last step.
    void StopWhenDying()
    {
        if (GetCurrentAnimationIndexValue() == kDeathAnimation)
            SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
    }

    std::int32_t health = 0;
    std::int32_t contactGravity = 30;
    float patrolHeight = 0.0f;
    std::int32_t paused = 0;
    std::int32_t facing = 0;

protected:
    void Die(const char* power);
    // The death test after a slash or flurry.
    bool IsKilled() const { return D::kDiesBelowZero ? health <= 0 : health == 0; }
    // A clone of the source's machine acting on `self`, the copy.
    void CloneMachine(const PatrolEnemy& other, D* self)
    {
        if (!other.patrolMachine)
            return;
        patrolMachine = other.patrolMachine->Clone();
        patrolMachine->SetOwner(self);
    }

    Core::ObjectHandle<Machine> patrolMachine;

private:
    void Walk(std::int32_t left, bool flip)
    {
        ClearForces();
        SetVelocityVector(Math::Vector2D(left ? -D::kPatrolSpeed : D::kPatrolSpeed, 0.0f));
        SetFlipHorizontalValue(flip);
        facing = left;
    }
    void HoldHeight(std::int32_t left)
    {
        if (GetPositionYValue() == patrolHeight)
            return;
        SetPositionYValue(patrolHeight);
        ClearForces();
        SetVelocityVector(Math::Vector2D(left ? -D::kPatrolSpeed : D::kPatrolSpeed, 0.0f));
        facing = left;
    }
};

class ImpClass : public PatrolEnemy<ImpClass>
{
    CORE_DECLARE_CLASS(ImpClass)

public:
    static constexpr std::int32_t kStartHealth = 40;
    static constexpr float kStartSpeed = 10.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 10.0f;
    static constexpr const char* kDeathSound = "imp_dies";
    static constexpr std::int32_t kLeft = 0;
    static constexpr std::int32_t kRight = 1;

    ImpClass() { patrolMachine = BuildPatrolSM(this); }
    explicit ImpClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    ImpClass(const ImpClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    ImpClass* Create() override { return CORE_NEW ImpClass(*this); }
    // Step, hits, pause, contact damage, death sound, stop when dying.
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(ImpClass* owner);
};

class MiniPigClass : public PatrolEnemy<MiniPigClass>
{
    CORE_DECLARE_CLASS(MiniPigClass)

public:
    static constexpr std::int32_t kStartHealth = 60;
    static constexpr float kStartSpeed = 12.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 12.0f;
    static constexpr const char* kDeathSound = "pig_dies";
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kDeath = 1;
    static constexpr std::int32_t kLeft = 2;

    MiniPigClass() { patrolMachine = BuildPatrolSM(this); }
    explicit MiniPigClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    MiniPigClass(const MiniPigClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    MiniPigClass* Create() override { return CORE_NEW MiniPigClass(*this); }
    // Step, pause, hits, contact damage, death sound, stop when dying.
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(MiniPigClass* owner);
};

// Serves both "wraith" and "miniwraith": only the name differs.
class WraithClass : public PatrolEnemy<WraithClass>
{
    CORE_DECLARE_CLASS(WraithClass)

public:
    static constexpr std::int32_t kStartHealth = 20;
    static constexpr float kStartSpeed = 12.0f;
    // The machine's first step enters LEFT, which faces it left.
    static constexpr bool kStartsFacingLeft = false;
    static constexpr float kPatrolSpeed = 12.0f;
    static constexpr float kRunSpeed = 12.0f;
    static constexpr const char* kDeathSound = "wraith_dies";
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kLeft = 1;

    WraithClass() { patrolMachine = BuildPatrolSM(this); }
    explicit WraithClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    WraithClass(const WraithClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    WraithClass* Create() override { return CORE_NEW WraithClass(*this); }
    // Step, pause, hits, contact damage, death sound, stop when dying.
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(WraithClass* owner);
};

// A patrol that charges a hero ahead of it within 150 and gives up beyond 200.
class PigClass : public PatrolEnemy<PigClass>
{
    CORE_DECLARE_CLASS(PigClass)

public:
    static constexpr std::int32_t kStartHealth = 100;
    static constexpr float kStartSpeed = 10.0f;
    static constexpr bool kStartsFacingLeft = true;
    static constexpr float kPatrolSpeed = 10.0f;
    static constexpr float kRunSpeed = 10.0f;
    static constexpr const char* kDeathSound = nullptr;
    static constexpr float kAttackRange = 150.0f;
    static constexpr float kGiveUpRange = 200.0f;
    static constexpr std::int32_t kDeath = 0;
    static constexpr std::int32_t kRight = 1;
    static constexpr std::int32_t kAttackLeft = 2;
    static constexpr std::int32_t kAttackRight = 3;
    static constexpr std::int32_t kLeft = 4;

    PigClass() { patrolMachine = BuildPatrolSM(this); }
    explicit PigClass(const Marrowbeck::SpriteAnimationList& animations) : PatrolEnemy(animations)
    {
        patrolMachine = BuildPatrolSM(this);
    }
    PigClass(const PigClass& other) : PatrolEnemy(other) { CloneMachine(other, this); }
    PigClass* Create() override { return CORE_NEW PigClass(*this); }
    // Step, pause, hits, contact damage, stop when dying; no death sound.
    void UpdateScript(float dt) override;
    static Core::ObjectHandle<Machine> BuildPatrolSM(PigClass* owner);

    // A turn marker only: the hero's touch does not turn a pig.
    bool IsAtEdge(float dt);
    bool IsHeroCloseOnRight(float dt);
    bool IsHeroCloseOnLeft(float dt);
    bool IsHeroOutOfRange(float dt);
};

// A pig that sleeps until the hero strikes or touches it, then patrols; it never sleeps again.
class SleepingPigClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(SleepingPigClass)

public:
    using Machine = Marrowbeck::StateMachine<SleepingPigClass>;
    static constexpr std::int32_t kSleepingAnimation = 0;
    static constexpr std::int32_t kChargingAnimation = 1;
    static constexpr std::int32_t kDeathAnimation = 2;
    static constexpr std::int32_t kRight = 0;
    static constexpr std::int32_t kDeath = 1;
    static constexpr std::int32_t kSleeping = 2;
    static constexpr std::int32_t kLeft = 3;
    // `mode`.
    static constexpr std::int32_t kWalkingRight = 0;
    static constexpr std::int32_t kWalkingLeft = 1;
    static constexpr std::int32_t kAsleep = 10;

    SleepingPigClass();
    explicit SleepingPigClass(const Marrowbeck::SpriteAnimationList& animations);
    SleepingPigClass(const SleepingPigClass& other);
    ~SleepingPigClass() override;

    SleepingPigClass* Create() override { return CORE_NEW SleepingPigClass(*this); }
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;
    // Health 100 and facing left; the builder's velocity stays.
    void OnStart() override;
    // Step, pause, hits, contact damage, stop when dying.
    void UpdateScript(float dt) override;

    void FollowPauseState();
    void ReactToHero();
    void EnterRight(float dt);
    void UpdateRight(float dt);
    void EnterLeft(float dt);
    void UpdateLeft(float dt);
    void EnterSleeping(float dt);
    void EnterDeath(float dt);
    bool ShouldTurn(float dt);
    bool IsDying(float dt);
    // A blow's segment (user ids 10 to 14) or anything of the hero.
    bool IsStruckOrTouched(float dt);
    // Hurt without contact, or touched by the hero.
    bool IsHurtOrTouched(float dt);
    static Core::ObjectHandle<Machine> BuildPatrolSM(SleepingPigClass* owner);

    Machine* GetPatrolSM() const { return patrolMachine.Get(); }

    std::int32_t health = 0;
    std::int32_t paused = 0;
    std::int32_t mode = 0;

private:
    void Walk(std::int32_t left);
    void Die();

    Core::ObjectHandle<Machine> patrolMachine;
};
