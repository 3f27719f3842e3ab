/*
 * Gives the moving platforms, the tutorial's lift and the breakable wall their frame scripts. The
 * platforms and the lift each own a two-state machine that swaps between TOP and BOTTOM at every
 * step, so their enter functions take turns checking whether the sprite has reached an end and, if
 * so, setting a new vertical velocity. The band platforms, the lift and the wall each follow the
 * game's pause flag every frame through FollowPause, which drops the rigid body while paused and
 * rebuilds it once play resumes. The wall loses hit points on the hero's damaging contacts, adds
 * its score, crumbles, and is destroyed when that animation ends.
 */
#include "game/Platforms.h"

#include "game/GameFinders.h"
#include "game/HeroClass.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"

CORE_IMPLEMENT_CLASS(Float1Class, "Float1Class")
CORE_IMPLEMENT_CLASS(Float2Class, "Float2Class")
CORE_IMPLEMENT_CLASS(TutorialFloat1Class, "TutorialFloat1Class")
CORE_IMPLEMENT_CLASS(WallClass, "WallClass")

namespace
{

constexpr std::int32_t kStillAnimation = 1;
constexpr std::int32_t kEndAnimation = 2;

std::int32_t GamePausedFlag()
{
    // Read as 0 when no MyGame runs, so the sprites then act as if running.
    const MyGame* game = GetMyGame();
    return game ? game->paused : 0;
}

// Paused: the animation stands and the body goes. Running: the animation plays and a body of
// that mass is made when there is none.
std::int32_t FollowPause(Marrowbeck::Sprite& sprite, float mass)
{
    const std::int32_t paused = GamePausedFlag();
    if (paused == 1)
    {
        sprite.PauseAnimation();
        sprite.DestroyRigidBody();
    }
    else
    {
        sprite.PlayAnimation(true);
        sprite.CreateRigidBody(Physics2D::MassProperties(mass, 0.0f, Math::Vector2D(0.0f, 0.0f)), 0);
    }
    return paused;
}

// TOP (0) and BOTTOM (1), each entering the other at every step; BOTTOM first.
template <class T> Core::ObjectHandle<Marrowbeck::StateMachine<T>> BuildTopBottom(T* owner)
{
    using Leaf = Marrowbeck::State<T>;
    // Each state's only guard is Always, so the enter functions run on alternate steps: a platform
    // checks its upper end on one step and its lower end on the next.
    Core::ObjectHandle<Leaf> top(CORE_NEW Leaf(0.0f));
    top->SetNameValue("TOP");
    top->SetEnterFunction(&T::MoveTop);
    top->AddTransition(1, &T::Always, 0.0f);
    Core::ObjectHandle<Leaf> bottom(CORE_NEW Leaf(0.0f));
    bottom->SetNameValue("BOTTOM");
    bottom->SetEnterFunction(&T::MoveBottom);
    bottom->AddTransition(0, &T::Always, 0.0f);
    Core::ObjectHandle<Marrowbeck::StateMachine<T>> machine(
        CORE_NEW Marrowbeck::StateMachine<T>({top, bottom}, 1, 0.0f, owner));
    machine->SetNameValue("movementSM");
    return machine;
}

template <class T, class M> void CloneMachine(T* copy, const M& source, M& target)
{
    // An empty source leaves the target empty.
    if (!source)
        return;
    target = source->Clone();
    // The clone is given the copy as owner, so its enter and guard calls act on the copy and not
    // on the sprite it was cloned from.
    target->SetOwner(copy);
}

} // namespace

// The band platforms.

BandPlatformClass::BandPlatformClass(float low_, float high_)
    : low(low_), high(high_), movementMachine(BuildMovementSM(this))
{
}

BandPlatformClass::BandPlatformClass(const Marrowbeck::SpriteAnimationList& animations, float low_,
                                     float high_)
    : Sprite(animations), low(low_), high(high_), movementMachine(BuildMovementSM(this))
{
}

BandPlatformClass::BandPlatformClass(const BandPlatformClass& other)
    : Sprite(other), paused(other.paused), movingUp(other.movingUp), low(other.low), high(other.high)
{
    // No new machine is built for a copy; it gets a clone of the other's.
    CloneMachine(this, other.movementMachine, movementMachine);
}

BandPlatformClass::~BandPlatformClass()
{
    movementMachine = nullptr;
}

void BandPlatformClass::Save(Core::File& file)
{
    Sprite::Save(file);
    if (movementMachine)
        movementMachine->Save(file);
}

void BandPlatformClass::Load(Core::File& file)
{
    Sprite::Load(file);
    // The machine is read after the sprite, in the order Save wrote them, and is skipped once the
    // file has failed.
    if (movementMachine && !file.HasFailed())
        movementMachine->Load(file);
}

Core::ObjectHandle<BandPlatformClass::Machine> BandPlatformClass::BuildMovementSM(BandPlatformClass* owner)
{
    return BuildTopBottom(owner);
}

void BandPlatformClass::UpdateScript(float dt)
{
    // The machine steps before the pause check, so a turn made by MoveTop or MoveBottom is in
    // place before FollowPauseState reapplies the speed.
    if (movementMachine)
        movementMachine->Step(dt);
    FollowPauseState();
}

void BandPlatformClass::FollowPauseState()
{
    paused = FollowPause(*this, kMass);
    // Inside the band the platform keeps its speed in its direction, whatever moved it before.
    const float y = GetPositionYValue();
    // The bounds are strict: with low 100 and high 300, at y 200 moving up the velocity is set to
    // +kSpeed again, while at exactly 100 or 300 nothing is reapplied here.
    if (low < y && y < high)
        Move(movingUp ? kSpeed : -kSpeed);
}

void BandPlatformClass::MoveTop(float)
{
    // Below high this entry does nothing and the machine moves on to BOTTOM next step.
    if (GetPositionYValue() < high)
        return;
    Move(-kSpeed);
    movingUp = false;
}

void BandPlatformClass::MoveBottom(float)
{
    if (GetPositionYValue() > low)
        return;
    Move(kSpeed);
    movingUp = true;
}

bool BandPlatformClass::Always(float)
{
    return true;
}

void BandPlatformClass::Move(float vy)
{
    // Forces are cleared so the set velocity alone drives the platform.
    ClearForces();
    SetCurrentAnimationIndexValue(kStillAnimation, false);
    SetVelocityVector(Math::Vector2D(0.0f, vy));
}

// The tutorial's lift.

TutorialFloat1Class::TutorialFloat1Class() : movementMachine(BuildMovementSM(this)) {}

TutorialFloat1Class::TutorialFloat1Class(const Marrowbeck::SpriteAnimationList& animations)
    : Sprite(animations), movementMachine(BuildMovementSM(this))
{
}

TutorialFloat1Class::TutorialFloat1Class(const TutorialFloat1Class& other)
    : Sprite(other), paused(other.paused)
{
    CloneMachine(this, other.movementMachine, movementMachine);
}

TutorialFloat1Class::~TutorialFloat1Class()
{
    movementMachine = nullptr;
}

void TutorialFloat1Class::Save(Core::File& file)
{
    Sprite::Save(file);
    if (movementMachine)
        movementMachine->Save(file);
}

void TutorialFloat1Class::Load(Core::File& file)
{
    Sprite::Load(file);
    if (movementMachine && !file.HasFailed())
        movementMachine->Load(file);
}

Core::ObjectHandle<TutorialFloat1Class::Machine>
TutorialFloat1Class::BuildMovementSM(TutorialFloat1Class* owner)
{
    return BuildTopBottom(owner);
}

void TutorialFloat1Class::UpdateScript(float dt)
{
    if (movementMachine)
        movementMachine->Step(dt);
    FollowPauseState();
}

void TutorialFloat1Class::FollowPauseState()
{
    // Unlike the band platforms the lift reapplies no speed here; its velocity changes only in
    // MoveTop and MoveBottom.
    paused = FollowPause(*this, BandPlatformClass::kMass);
}

void TutorialFloat1Class::MoveTop(float)
{
    // At kTop or above the lift stops and shows its end animation.
    if (GetPositionYValue() < kTop)
        return;
    ClearForces();
    SetCurrentAnimationIndexValue(kEndAnimation, false);
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
}

void TutorialFloat1Class::MoveBottom(float)
{
    // Only the hero's body circles carry user id 0.
    if (!GetCollisionResults().IsCollidedWithSpriteCircle(0) || GetPositionYValue() >= kTop)
        return;
    ClearForces();
    SetCurrentAnimationIndexValue(kStillAnimation, false);
    SetVelocityVector(Math::Vector2D(0.0f, BandPlatformClass::kSpeed));
}

bool TutorialFloat1Class::Always(float)
{
    return true;
}

// The wall.

void WallClass::OnStart()
{
    Sprite::OnStart();
    hitPoints = kHitPoints;
}

void WallClass::UpdateScript(float)
{
    // The sound check runs last because it reads the animation that ReactToHero may just have set.
    FollowPauseState();
    ReactToHero();
    PlayCrumblingSound();
}

void WallClass::FollowPauseState()
{
    paused = FollowPause(*this, kMass);
}

void WallClass::ReactToHero()
{
    HeroClass* hero = FindHero();
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    // The slash (circles 11) and the flurry (segments 14) cannot hurt a wall.
    if (results.IsCollidedWithSpriteCircle(11) || results.IsCollidedWithSpriteLineSegment(14))
    {
        ShowPopUp(FindImmuneText("immune"), GetPositionXValue(), GetPositionYValue() + 7.0f);
    }
    // The smash (segments 13) and the combo (circles 15) can.
    else if (results.IsCollidedWithSpriteLineSegment(13) || results.IsCollidedWithSpriteCircle(15))
    {
        // Each frame with a damaging contact takes 10, so a wall with 30 points crumbles on the
        // third such frame.
        hitPoints -= 10;
        ShowPopUp(FindHitText("hit"), GetPositionXValue(), GetPositionYValue() + 10.0f);
        if (hitPoints <= 0)
        {
            if (MyGame* game = GetMyGame())
                game->AddScore(GetNameValue());
            if (hero)
                hero->GainPower("false");
            SetCurrentAnimationIndexValue(kCrumbling, false);
        }
    }
    // Destruction waits until the crumbling animation has played to its end.
    if (GetCurrentAnimationIndexValue() == kCrumbling && IsEndOfAnimationValue())
        RequestDestroy();
}

void WallClass::PlayCrumblingSound()
{
    Marrowbeck::Sound* sound = FindSound("wall_crumbling");
    // The sound starts while the crumbling animation is on frame 1.
    if (sound && GetCurrentAnimationIndexValue() == kCrumbling && GetCurrentFrameIndexValue() == 1)
        sound->StartSource(true);
}
