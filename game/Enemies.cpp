/*
 * Drives the patrolling enemies on each update. Each UpdateScript first steps the class's
 * "patrolSM" machine, whose enter and update actions set velocity and facing. It then applies the
 * pause, the hero's blows and contact damage, and stops the body once the death animation shows.
 * PatrolEnemy<D> holds the shared behaviour for the imp, mini pig, wraith, pig and the level-2
 * kinds instantiated here. SleepingPigClass repeats that flow with its own health rules and a
 * sleeping start state, and both use the EnemyRules helpers for scoring, pop-ups, hero damage and
 * the pause.
 */
#include "game/Enemies.h"

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "game/SurvivalEnemies.h"
#include "physics/Physics_Forces.h"

CORE_IMPLEMENT_CLASS(ImpClass, "ImpClass")
CORE_IMPLEMENT_CLASS(MiniPigClass, "MiniPigClass")
CORE_IMPLEMENT_CLASS(PigClass, "PigClass")
CORE_IMPLEMENT_CLASS(SleepingPigClass, "SleepingPigClass")
CORE_IMPLEMENT_CLASS(WraithClass, "WraithClass")

namespace
{

// Callers in this file check the result for null before using it.
MyGame* Game()
{
    return GetMyGame();
}

} // namespace

namespace EnemyRules
{

// Both tests must hold in the same update: some contact with the "hero" sprite and a touch on its
// body circle (user id 0). The hit carries the enemy's name.
void DamageHeroOnContact(Marrowbeck::Sprite& enemy)
{
    HeroClass* hero = FindHero();
    const Marrowbeck::CollisionResults results = enemy.GetCollisionResults();
    if (hero && results.IsCollidedWithSprite("hero", true) && results.IsCollidedWithSpriteCircle(kBody))
        hero->TakeHit(enemy.GetNameValue());
}

void ShowHitPopUp(const Marrowbeck::Sprite& enemy)
{
    ShowPopUp(FindHitText("hit"), enemy.GetPositionXValue(), enemy.GetPositionYValue() + 10.0f);
}

void ScoreKill(const Marrowbeck::Sprite& enemy, const char* power)
{
    if (MyGame* game = Game())
        game->AddScore(enemy.GetNameValue());
    if (HeroClass* hero = FindHero())
        hero->GainPower(power);
}

// With 1 the enemy freezes (animation paused, body destroyed). Any other nonzero value returns
// with nothing touched, so a frozen enemy stays frozen. With 0 the animation plays and a body of
// mass kPausedMass is created with `velocity` and no spin, on every running update.
std::int32_t FollowPause(Marrowbeck::Sprite& enemy, const Math::Vector2D& velocity)
{
    const MyGame* game = Game();
    const std::int32_t paused = game ? game->paused : 0;
    if (paused == 1)
    {
        enemy.PauseAnimation();
        enemy.DestroyRigidBody();
    }
    if (paused != 0)
        return paused;
    enemy.PlayAnimation(true);
    enemy.CreateRigidBody(Physics2D::MassProperties(kPausedMass, 0.0f, Math::Vector2D(0.0f, 0.0f)), 0);
    enemy.SetVelocityVector(velocity);
    enemy.SetAngularVelocityValue(0.0f);
    return paused;
}

} // namespace EnemyRules

// The patrolling kinds.

template <class D> void PatrolEnemy<D>::ReactToHero()
{
    using namespace EnemyRules;
    // A slash outranks smash and flurry in one update. The combo is tested separately, so one
    // update can apply both a blow and the combo. Example: an imp at 40 dies on its second slash
    // update (40, 20, 0, and IsKilled tests == 0 by default); a mini pig needs three, a pig five
    // and a wraith one.
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    if (results.IsCollidedWithSpriteCircle(kSlash))
    {
        health -= kBlowDamage;
        ShowHitPopUp(*this);
        if (IsKilled())
            Die("true");
    }
    else if (results.IsCollidedWithSpriteLineSegment(kSmash))
    {
        // A smash kills whatever the health, without consulting IsKilled.
        health = 0;
        ShowHitPopUp(*this);
        Die("true");
    }
    else if (results.IsCollidedWithSpriteLineSegment(kFlurry))
    {
        health -= kBlowDamage;
        ShowHitPopUp(*this);
        if (IsKilled())
            Die("true");
    }
    // kComboDamage of 10000 takes any start health here (at most 100) to 0 or below. This test is
    // <= 0 whatever kDiesBelowZero says, and the power passed is "false".
    if (results.IsCollidedWithSpriteCircle(kCombo))
    {
        health -= kComboDamage;
        ShowHitPopUp(*this);
        if (health <= 0)
            Die("false");
    }
    else if (results.IsCollidedWithSpriteCircle(kBody))
    {
        // With body contact and no combo, contact gravity replaces the forces; with neither, all
        // forces are cleared.
        ApplyContactGravity();
    }
    else
    {
        ClearForces();
    }
    // Removal waits for the last frame of the death animation that Die started.
    if (GetCurrentAnimationIndexValue() == kDeathAnimation && IsEndOfAnimationValue())
        RequestDestroy();
}

template <class D> void PatrolEnemy<D>::Die(const char* power)
{
    // OnDeath runs before scoring. The base version is empty, and a D that declares its own hides
    // it through this cast.
    static_cast<D*>(this)->OnDeath();
    EnemyRules::ScoreKill(*this, power);
    ClearForces();
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
    // Animation index 1 is what IsDying, StopWhenDying and the removal test read.
    SetCurrentAnimationIndexValue(kDeathAnimation, true);
}

template <class D> void PatrolEnemy<D>::ApplyContactGravity()
{
    // Clearing first keeps at most one gravity force on the body, however many updates the contact
    // lasts.
    ClearForces();
    // A force the body refuses (no body) is freed there.
    AddForceObject(CORE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), static_cast<float>(contactGravity)));
}

template <class D> void PatrolEnemy<D>::PlayDeathSound()
{
    // A class whose kDeathSound is null, such as the pig, plays nothing.
    if (!D::kDeathSound)
        return;
    Marrowbeck::Sound* sound = FindSound(D::kDeathSound);
    if (sound && GetCurrentAnimationIndexValue() == kDeathAnimation && GetCurrentFrameIndexValue() == 1)
        sound->StartSource(true);
}

// The template's out-of-line members are defined only in this file, so every class built on
// PatrolEnemy must be instantiated here or it will not link.
template class PatrolEnemy<ImpClass>;
template class PatrolEnemy<MiniPigClass>;
template class PatrolEnemy<WraithClass>;
template class PatrolEnemy<PigClass>;
template class PatrolEnemy<Level2ImpClass>;
template class PatrolEnemy<Level2MiniPigClass>;
template class PatrolEnemy<Level2PigClass>;
template class PatrolEnemy<Level2WraithClass>;

// Unlike the other kinds, the imp handles blows before the pause. StopWhenDying runs last, so a
// dying imp ends the update at rest whatever FollowPause set.
void ImpClass::UpdateScript(float dt)
{
    if (patrolMachine)
        patrolMachine->Step(dt);
    ReactToHero();
    FollowPauseState();
    EnemyRules::DamageHeroOnContact(*this);
    PlayDeathSound();
    StopWhenDying();
}

// The order of the list gives each state's index: LEFT is 0 (kLeft) and RIGHT is 1 (kRight).
// Reordering the states means changing the constants too.
Core::ObjectHandle<ImpClass::Machine> ImpClass::BuildPatrolSM(ImpClass* owner)
{
    using C = ImpClass;
    return EnemyMachines::Make<C>({EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft, {{kRight, &C::ShouldTurn}}),
                           EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight, {{kLeft, &C::ShouldTurn}})},
                          kLeft, owner);
}

void MiniPigClass::UpdateScript(float dt)
{
    if (patrolMachine)
        patrolMachine->Step(dt);
    FollowPauseState();
    ReactToHero();
    EnemyRules::DamageHeroOnContact(*this);
    PlayDeathSound();
    StopWhenDying();
}

// Indices are RIGHT 0, DEATH 1 and LEFT 2, matching kRight, kDeath and kLeft. The turn edge comes
// before the death edge, so when both hold in one update the mini pig turns.
Core::ObjectHandle<MiniPigClass::Machine> MiniPigClass::BuildPatrolSM(MiniPigClass* owner)
{
    using C = MiniPigClass;
    return EnemyMachines::Make<C>(
        {EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight, {{kLeft, &C::ShouldTurn}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("DEATH", &C::EnterDeath, nullptr, {}),
         EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft, {{kRight, &C::ShouldTurn}, {kDeath, &C::IsDying}})},
        kLeft, owner);
}

void WraithClass::UpdateScript(float dt)
{
    if (patrolMachine)
        patrolMachine->Step(dt);
    FollowPauseState();
    ReactToHero();
    EnemyRules::DamageHeroOnContact(*this);
    PlayDeathSound();
    StopWhenDying();
}

// Indices are RIGHT 0 and LEFT 1, and it starts in LEFT.
Core::ObjectHandle<WraithClass::Machine> WraithClass::BuildPatrolSM(WraithClass* owner)
{
    using C = WraithClass;
    return EnemyMachines::Make<C>({EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight, {{kLeft, &C::ShouldTurn}}),
                           EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft, {{kRight, &C::ShouldTurn}})},
                          kLeft, owner);
}

void PigClass::UpdateScript(float dt)
{
    if (patrolMachine)
        patrolMachine->Step(dt);
    FollowPauseState();
    ReactToHero();
    EnemyRules::DamageHeroOnContact(*this);
    StopWhenDying();
}

Core::ObjectHandle<PigClass::Machine> PigClass::BuildPatrolSM(PigClass* owner)
{
    using C = PigClass;
    // Indices are DEATH 0, RIGHT 1, ATTACKLEFT 2, ATTACKRIGHT 3 and LEFT 4. The attack states
    // reuse the walk actions at patrol speed and have no edge test, so a marker does not turn a
    // charging pig. A charge ends only when the hero is beyond kGiveUpRange or the pig dies.
    // Between 150 and 200 nothing changes: a hero 180 away neither starts a charge nor ends one.
    return EnemyMachines::Make<C>(
        {EnemyMachines::State<C>("DEATH", &C::EnterDeath, nullptr, {}),
         EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight,
                      {{kLeft, &C::IsAtEdge}, {kAttackRight, &C::IsHeroCloseOnRight}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("ATTACKLEFT", &C::EnterLeft, &C::UpdateLeft,
                      {{kRight, &C::IsHeroOutOfRange}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("ATTACKRIGHT", &C::EnterRight, &C::UpdateRight,
                      {{kLeft, &C::IsHeroOutOfRange}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft,
                      {{kRight, &C::IsAtEdge}, {kAttackLeft, &C::IsHeroCloseOnLeft}, {kDeath, &C::IsDying}})},
        kLeft, owner);
}

namespace
{
// The hero's position minus the pig's; false without a hero.
bool HeroOffset(const Marrowbeck::Sprite& pig, Math::Vector2D& offset)
{
    const HeroClass* hero = FindHero();
    if (!hero)
        return false;
    offset = Math::Vector2D(hero->GetPositionXValue() - pig.GetPositionXValue(),
                            hero->GetPositionYValue() - pig.GetPositionYValue());
    return true;
}
} // namespace

bool PigClass::IsAtEdge(float)
{
    return GetCollisionResults().IsCollidedWithLineSegment(EnemyRules::kTurnMarker);
}

bool PigClass::IsHeroCloseOnRight(float)
{
    Math::Vector2D d;
    // Example: an offset of (100, 50) has length about 111.8, under 150, with x > 0, so this
    // answers true. With x exactly 0 neither side holds, and without a hero every pig test answers
    // false.
    return HeroOffset(*this, d) && d.Length() < kAttackRange && d.x > 0.0f;
}

bool PigClass::IsHeroCloseOnLeft(float)
{
    Math::Vector2D d;
    return HeroOffset(*this, d) && d.Length() < kAttackRange && d.x < 0.0f;
}

bool PigClass::IsHeroOutOfRange(float)
{
    Math::Vector2D d;
    return HeroOffset(*this, d) && d.Length() > kGiveUpRange;
}

// The sleeping pig.

SleepingPigClass::SleepingPigClass() : patrolMachine(BuildPatrolSM(this))
{
}

SleepingPigClass::SleepingPigClass(const Marrowbeck::SpriteAnimationList& animations)
    : Sprite(animations), patrolMachine(BuildPatrolSM(this))
{
}

// The source's machine is cloned and re-owned so its callbacks act on this copy, not on the
// source. A source with no machine gives a copy with none.
SleepingPigClass::SleepingPigClass(const SleepingPigClass& other)
    : Sprite(other), health(other.health), paused(other.paused), mode(other.mode)
{
    if (other.patrolMachine)
    {
        patrolMachine = other.patrolMachine->Clone();
        patrolMachine->SetOwner(this);
    }
}

SleepingPigClass::~SleepingPigClass()
{
    patrolMachine = nullptr;
}

void SleepingPigClass::Save(Core::File& file)
{
    // The layout is the sprite's data followed by the machine's. health, paused and mode are not
    // written, so Load leaves them as they are.
    Sprite::Save(file);
    if (patrolMachine)
        patrolMachine->Save(file);
}

void SleepingPigClass::Load(Core::File& file)
{
    Sprite::Load(file);
    // After a failed sprite read the machine is never read from the stream.
    if (patrolMachine && !file.HasFailed())
        patrolMachine->Load(file);
}

Core::ObjectHandle<SleepingPigClass::Machine> SleepingPigClass::BuildPatrolSM(SleepingPigClass* owner)
{
    using C = SleepingPigClass;
    // Indices are RIGHT 0, DEATH 1, SLEEPING 2 and LEFT 3, and it starts in SLEEPING. From
    // SLEEPING a blow segment or a touch is tested first, so a touch sends it left. Health below
    // 100 with neither of those sends it right. No edge leads back to SLEEPING.
    return EnemyMachines::Make<C>(
        {EnemyMachines::State<C>("RIGHT", &C::EnterRight, &C::UpdateRight, {{kLeft, &C::ShouldTurn}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("DEATH", &C::EnterDeath, nullptr, {}),
         EnemyMachines::State<C>("SLEEPING", &C::EnterSleeping, nullptr,
                      {{kLeft, &C::IsStruckOrTouched}, {kRight, &C::IsHurtOrTouched}, {kDeath, &C::IsDying}}),
         EnemyMachines::State<C>("LEFT", &C::EnterLeft, &C::UpdateLeft, {{kRight, &C::ShouldTurn}, {kDeath, &C::IsDying}})},
        kSleeping, owner);
}

void SleepingPigClass::OnStart()
{
    Sprite::OnStart();
    // IsHurtOrTouched compares against this 100, so any damage taken while asleep wakes the pig.
    health = 100;
    mode = kWalkingLeft;
}

// The machine steps before ReactToHero, so a blow wakes the pig only at the next Step. Example: a
// slash takes health from 100 to 80 here; on the next update IsHurtOrTouched sees 80 < 100 and
// SLEEPING moves to RIGHT, unless a blow segment or touch also holds.
void SleepingPigClass::UpdateScript(float dt)
{
    if (patrolMachine)
        patrolMachine->Step(dt);
    FollowPauseState();
    ReactToHero();
    EnemyRules::DamageHeroOnContact(*this);
    if (GetCurrentAnimationIndexValue() == kDeathAnimation)
        SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
}

void SleepingPigClass::FollowPauseState()
{
    // Any mode other than right or asleep gives -10. Unpaused, this replaces the ±12 that Walk set
    // during Step, because it runs after the machine.
    const float vx = mode == kWalkingRight ? 10.0f : mode == kAsleep ? 0.0f : -10.0f;
    paused = EnemyRules::FollowPause(*this, Math::Vector2D(vx, 0.0f));
}

void SleepingPigClass::ReactToHero()
{
    using namespace EnemyRules;
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    // `blow` lets the three chains share one pop-up and death test. Here the test is health <= 0,
    // so a slash also kills below zero.
    bool blow = true;
    if (results.IsCollidedWithSpriteCircle(kSlash))
        health -= kBlowDamage;
    else if (results.IsCollidedWithSpriteLineSegment(kSmash))
        health = 0;
    else if (results.IsCollidedWithSpriteLineSegment(kFlurry))
        health -= kBlowDamage;
    else
        blow = false;
    if (blow)
    {
        ShowHitPopUp(*this);
        if (health <= 0)
            Die();
    }
    if (results.IsCollidedWithSpriteCircle(kCombo))
    {
        health -= kComboDamage;
        ShowHitPopUp(*this);
        if (health <= 0)
            Die();
    }
    else if (!results.IsCollidedWithSpriteCircle(kBody))
    {
        ClearForces();
    }
    // Removal waits for the end of the death animation, which is index 2 here.
    if (GetCurrentAnimationIndexValue() == kDeathAnimation && IsEndOfAnimationValue())
        RequestDestroy();
}

void SleepingPigClass::Die()
{
    // Every kill of a sleeping pig earns power, the combo's too.
    EnemyRules::ScoreKill(*this, "true");
    ClearForces();
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
    SetCurrentAnimationIndexValue(kDeathAnimation, true);
}

void SleepingPigClass::Walk(std::int32_t left)
{
    // A turn in the update after the kill (the hero or a marker still in the results) would
    // otherwise put a dead pig back on its feet, hurting the hero and taking hits again.
    if (GetCurrentAnimationIndexValue() != kDeathAnimation)
        SetCurrentAnimationIndexValue(kChargingAnimation, true);
    ClearForces();
    // The speed is 12 either way. The sprite is flipped when walking right, and mode follows so
    // FollowPauseState picks the matching direction.
    SetVelocityVector(Math::Vector2D(left ? -12.0f : 12.0f, 0.0f));
    SetFlipHorizontalValue(!left);
    mode = left ? kWalkingLeft : kWalkingRight;
}

void SleepingPigClass::EnterRight(float)
{
    Walk(0);
}

void SleepingPigClass::UpdateRight(float)
{
    // The update actions only re-assert mode; unlike PatrolEnemy, there is no height hold.
    mode = kWalkingRight;
}

void SleepingPigClass::EnterLeft(float)
{
    Walk(1);
}

void SleepingPigClass::UpdateLeft(float)
{
    mode = kWalkingLeft;
}

void SleepingPigClass::EnterSleeping(float)
{
    ClearForces();
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
    // kAsleep makes FollowPauseState give velocity 0 while the pig sleeps.
    mode = kAsleep;
}

void SleepingPigClass::EnterDeath(float)
{
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
}

bool SleepingPigClass::ShouldTurn(float)
{
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    return results.IsCollidedWithLineSegment(EnemyRules::kTurnMarker) || results.IsCollidedWithSprite("hero", true);
}

bool SleepingPigClass::IsDying(float)
{
    return GetCurrentAnimationIndexValue() == kDeathAnimation;
}

bool SleepingPigClass::IsStruckOrTouched(float)
{
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    // This checks ids 10 to 14 inclusive, five segment tests, before the hero test.
    for (std::uint32_t id = 10; id <= 14; ++id)
        if (results.IsCollidedWithSpriteLineSegment(id))
            return true;
    return results.IsCollidedWithSprite("hero", true);
}

bool SleepingPigClass::IsHurtOrTouched(float)
{
    return health < 100 || GetCollisionResults().IsCollidedWithSprite("hero", true);
}
