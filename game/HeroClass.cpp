/*
 * Runs the player's hero each frame. UpdateScript zeroes the frame's forces and flags and turns
 * held and struck keys into a run or jump force and an attack animation. It then steps the
 * two-state movement machine, which feeds those forces to the rigid body. Last, it checks this
 * frame's collision results in a fixed order for platforms, pause, potions, hints, teleport,
 * sounds, fire and falls, death and exits. Tables give the tutorial hints and each enemy's damage.
 * Health and power live in the hero's fields and are mirrored on HUD bar sprites placed by BarX.
 */
#include "game/HeroClass.h"

#include "framework/Marrowbeck_Game.h"
#include "game/GameFinders.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "input/Input_Keyboard.h"
#include "physics/Physics_Forces.h"

#include <array>

CORE_IMPLEMENT_CLASS(HeroClass, "HeroClass")

namespace
{

// The tutorial's hint texts by the ground section that shows them: shown, then hidden.
struct HintRow
{
    // User id of the static line segment whose touch applies the row.
    std::uint32_t segment;
    // Unused slots are null, and ShowText skips them.
    std::array<const char*, 2> shown;
    std::array<const char*, 6> hidden;
};

// Every touched segment's row is applied in table order, so when two are touched in one frame the
// later row wins. Touching 70 and 71 shows text0 through row 70, then row 71 hides it again.
constexpr HintRow kHints[] = {
    {70, {"text0", nullptr}, {"text1", "text2", "text3", "text4", "text5", nullptr}},
    {71, {"intro0", "text1"}, {"text0", "text2", "text3", "text4", "text5", nullptr}},
    {72, {"text2", nullptr}, {"text0", "text1", "text3", "text4", "text5", nullptr}},
    {73, {"text3", nullptr}, {"text0", "text1", "text2", "text4", "text5", nullptr}},
    {74, {"intro1", "text4"}, {"intro0", "text0", "text1", "text2", "text3", "text5"}},
    {75, {"text5", nullptr}, {"text0", "text1", "text2", "text3", "text4", nullptr}},
};

// Segment 0 plus the tutorial's hint segments. Any one of them counts as ground, both for landing
// and for the movement machine.
constexpr std::uint32_t kGroundSegments[] = {0, 70, 71, 72, 73, 74, 75};

// What each enemy's touch costs.
struct HitRow
{
    const char* attacker;
    std::int32_t damage;
    const char* sound;
};

// TakeHit matches the attacker's name exactly against the first column; a name not listed costs
// nothing.
constexpr HitRow kHits[] = {
    {"imp", 3, "dmg_from_ground"},       {"minipig", 3, "dmg_from_ground"}, {"pig", 5, "dmg_from_ground"},
    {"sleepypig", 6, "dmg_from_ground"}, {"wraith", 4, "dmg_from_air"},     {"miniwraith", 5, "dmg_from_air"},
};

// The hero's own segments that an object which cannot be hurt answers with its id.
constexpr std::int32_t kImmuneTestSegments[] = {10, 11, 12, 13};
// The id that IsMyLineSegmentCollided must report for one of the segments above to raise the
// immune pop-up.
constexpr std::uint32_t kUnhurtableId = 61;
// The sprite circle id whose touch counts as reaching a potion.
constexpr std::uint32_t kPotionCircleId = 70;
constexpr std::int32_t kPotionHealing = 50;
constexpr std::int32_t kPowerPerKill = 15;
// Airborne TakeHit calls allowed before a hit also costs kAirHitDamage.
constexpr std::int32_t kAirHitLimit = 110;
constexpr std::int32_t kAirHitDamage = 50;

void AddScore(const char* name)
{
    if (MyGame* game = GetMyGame())
        game->AddScore(name);
}

void ShowSquare(const char* name, bool visible)
{
    if (Marrowbeck::Sprite* square = FindSprite(name))
        square->SetVisibleValue(visible);
}

// Only x moves; the bar keeps its height. A fill above 1 or below 0 puts it past -185 or below
// -269.
void MoveBar(const char* name, float fill)
{
    if (Marrowbeck::Sprite* bar = FindSprite(name))
        bar->SetPositionXY(BarX(fill), bar->GetPositionYValue());
}

// Texts a level lacks are skipped.
void ShowText(const char* name, bool visible)
{
    if (!name)
        return;
    if (Marrowbeck::Text* text = FindText(name))
        text->SetVisibleValue(visible);
}

std::int32_t GamePausedFlag()
{
    const MyGame* game = GetMyGame();
    // Reads as not paused (0) when there is no game.
    return game ? game->paused : 0;
}

Input::Keyboard* Keys()
{
    return Input::GetKeyboard();
}

bool Held(int key)
{
    Input::Keyboard* keyboard = Keys();
    return keyboard && keyboard->IsKeyPressed(key);
}

bool Hit(int key)
{
    Input::Keyboard* keyboard = Keys();
    return keyboard && keyboard->IsKeyTriggered(key);
}

} // namespace

// Full fill puts the bar at -185 and empty at -269. Half, as at 50 of 100 health, puts it at 42 -
// 269 = -227.
float BarX(float fill)
{
    return fill * 84.0f - 269.0f;
}

HeroClass* FindHero()
{
    return Marrowbeck::FindGameObjectByName<HeroClass>("hero");
}

void PlaySound(const char* name)
{
    if (Marrowbeck::Sound* sound = FindSound(name))
        sound->StartSource(true);
}

void StopSound(const char* name)
{
    if (Marrowbeck::Sound* sound = FindSound(name))
        sound->StopSource();
}

// The machine is built with this object as its owner, so its actions run on this hero.
HeroClass::HeroClass() : movementSM(BuildMovementSM(this))
{
}

HeroClass::HeroClass(const Marrowbeck::SpriteAnimationList& animations)
    : Sprite(animations), movementSM(BuildMovementSM(this))
{
}

HeroClass::HeroClass(const HeroClass& other)
    : Sprite(other), forceX(other.forceX), forceY(other.forceY), runForce(other.runForce),
      gravityForce(other.gravityForce), jumpForce(other.jumpForce), moving(other.moving),
      facingLeft(other.facingLeft), inTheAir(other.inTheAir), jumping(other.jumping), health(other.health),
      airHitCount(other.airHitCount), hurtFlag(other.hurtFlag), power(other.power), maxHealth(other.maxHealth),
      maxPower(other.maxPower), airTime(other.airTime), noteToggle(other.noteToggle), gamePaused(other.gamePaused),
      dead(other.dead)
{
    // A source without a machine gives a copy without one. Save, Load and UpdateScript all check
    // for that.
    if (other.movementSM)
    {
        movementSM = other.movementSM->Clone();
        movementSM->SetOwner(this);
    }
}

HeroClass::~HeroClass()
{
    movementSM = nullptr;
}

HeroClass* HeroClass::Create()
{
    return CORE_NEW HeroClass(*this);
}

// Nothing in the stream marks whether the machine was written, so Save and Load must agree on
// whether the hero has one.
void HeroClass::Save(Core::File& file)
{
    Sprite::Save(file);
    if (movementSM)
        movementSM->Save(file);
}

void HeroClass::Load(Core::File& file)
{
    Sprite::Load(file);
    // A failed sprite read stops here, so the machine reads nothing from a broken file.
    if (movementSM && !file.HasFailed())
        movementSM->Load(file);
}

// Leaf states are listed air first and ground second, matching kInTheAir = 0 and kOnGround = 1;
// the machine starts on the ground. Ground turns to air when the hero stops touching ground or
// asks to jump. Air turns back to ground on touching it.
Core::ObjectHandle<HeroClass::Machine> HeroClass::BuildMovementSM(HeroClass* owner)
{
    using Leaf = Marrowbeck::State<HeroClass>;
    Core::ObjectHandle<Leaf> air(CORE_NEW Leaf(0.0f));
    air->SetNameValue("INTHEAIR");
    air->SetEnterFunction(&HeroClass::EnterInTheAir);
    air->SetUpdateFunction(&HeroClass::UpdateInTheAir);
    air->AddTransition(kOnGround, &HeroClass::IsOnGround, 0.0f);
    Core::ObjectHandle<Leaf> ground(CORE_NEW Leaf(0.0f));
    ground->SetNameValue("ONGROUND");
    ground->SetEnterFunction(&HeroClass::EnterOnGround);
    ground->SetUpdateFunction(&HeroClass::UpdateOnGround);
    ground->AddTransition(kInTheAir, &HeroClass::IsOffGround, 0.1f);
    ground->AddTransition(kInTheAir, &HeroClass::IsJumpRequested, 0.0f);
    Core::ObjectHandle<Machine> machine(CORE_NEW Machine({air, ground}, kOnGround, 0.0f, owner));
    machine->SetNameValue("movementSM");
    return machine;
}

// Restores the same defaults as the field initialisers, so a restarted level starts with full
// health and no power. airTime, noteToggle and gamePaused keep their values.
void HeroClass::OnStart()
{
    Sprite::OnStart();
    forceX = 0;
    forceY = 0;
    runForce = 500;
    gravityForce = 100;
    jumpForce = 2500;
    moving = false;
    facingLeft = false;
    inTheAir = false;
    jumping = false;
    health = 100;
    airHitCount = 0;
    hurtFlag = true;
    power = 0;
    maxHealth = 100;
    maxPower = 100;
    dead = false;
    // Each group is hidden only when the level holds all of it.
    Marrowbeck::Sprite* squares[] = {FindSprite("combo100"), FindSprite("combo200"), FindSprite("combo300")};
    if (squares[0] && squares[1] && squares[2])
        for (Marrowbeck::Sprite* square : squares)
            square->SetVisibleValue(false);
    Marrowbeck::Text* intros[] = {FindText("intro0"), FindText("intro1")};
    if (intros[0] && intros[1])
        for (Marrowbeck::Text* text : intros)
            text->SetVisibleValue(false);
    Marrowbeck::Text* hints[] = {FindText("text0"), FindText("text1"), FindText("text2"),
                                 FindText("text3"), FindText("text4"), FindText("text5")};
    // One missing hint text leaves all six as the level placed them.
    bool allHints = true;
    for (Marrowbeck::Text* text : hints)
        allHints = allHints && text;
    if (allHints)
        for (Marrowbeck::Text* text : hints)
            text->SetVisibleValue(false);
}

void HeroClass::UpdateScript(float dt)
{
    Sprite::UpdateScript(dt);
    // Order matters here. The frame's force and flags are cleared before input, so only this
    // frame's keys push. The machine steps after input, so it sees a jump asked for in this frame.
    forceX = 0;
    forceY = 0;
    moving = false;
    jumping = false;
    HandleInput();
    if (movementSM)
        movementSM->Step(dt);
    Math::Vector2D velocity;
    // Horizontal speed is divided by 1.5 each frame as drag: 300 becomes 200, then about 133.
    // Vertical speed is left alone.
    if (GetVelocityVector(velocity))
        SetVelocityVector(Math::Vector2D(velocity.x / 1.5f, velocity.y));
    IsOnPlatform(dt);
    // Static segment 50 pushes the hero 5 units right in each frame it is touched.
    if (Touches(50))
        SetPositionXValue(GetPositionXValue() + 5.0f);
    FollowPauseState();
    UpdateImmuneText();
    // A dead hero drinks nothing: a heal would lift it above 0 while it dies.
    if (!dead)
        PickUpPotion();
    UpdateTutorialTexts();
    CheckTeleport();
    PlayJogging();
    PlaySmashSound();
    // Fire and fall damage run before CheckDeath, so a lethal hit starts dying in the same frame.
    CheckFireAndFall();
    CheckDeath();
    CheckLevelEnd();
    const std::int32_t animation = GetCurrentAnimationIndexValue();
    const std::int32_t frame = GetCurrentFrameIndexValue();
    // The rumble started with the smash ends on its frame 12.
    if (animation == kSmash && frame == 12)
        StopSound("rumble");
    if (animation == kFlurry && frame == 5)
        StopSound("slash");
}

bool HeroClass::Touches(std::uint32_t staticSegmentUserId) const
{
    return GetCollisionResults().IsCollidedWithLineSegment(staticSegmentUserId);
}

bool HeroClass::TouchesSprite(const char* name) const
{
    return GetCollisionResults().IsCollidedWithSprite(name, true);
}

bool HeroClass::TouchesGround() const
{
    for (std::uint32_t segment : kGroundSegments)
        if (Touches(segment))
            return true;
    return false;
}

bool HeroClass::IsStandingRunningOrJumping() const
{
    const std::int32_t animation = GetCurrentAnimationIndexValue();
    return animation == kStand || animation == kRun || animation == kJump;
}

void HeroClass::AddForce(Physics2D::Force* force)
{
    // A force the body refuses (no body) is freed there.
    AddForceObject(force);
}

// Input and movement.

void HeroClass::HandleInput()
{
    gamePaused = GamePausedFlag();
    const std::int32_t animation = GetCurrentAnimationIndexValue();
    // Paused or dying, the hero takes no keys. During the combo it takes none until the combo
    // animation ends with health above 0.
    if (gamePaused == 1 || animation == kDeath)
        return;
    if (animation == kCombo && !(IsEndOfAnimationValue() && health > 0))
        return;
    // At most one attack or jump starts per frame, with the combo checked first. It needs 100
    // power and spends it, so 115 power leaves 15.
    if (Hit(kKeyC) && power >= 100)
    {
        power -= 100;
        StartCombo();
    }
    else if (Held(kKeyUp))
        StartJump();
    else if (Hit(kKeyA))
        StartSmash();
    else if (Hit(kKeyD))
        StartFlurry();
    else if (Hit(kKeyS))
        StartSlash();

    // Left wins when both arrows are held; the idle update runs only when neither is.
    if (Held(kKeyLeft))
        MoveLeft();
    else if (Held(kKeyRight))
        MoveRight();
    else
        UpdateIdleAnimation();
}

void HeroClass::MoveLeft()
{
    forceX -= runForce;
    moving = true;
    facingLeft = true;
    SetFlipHorizontalValue(true);
    SetAnimation(kRun);
}

void HeroClass::MoveRight()
{
    forceX += runForce;
    moving = true;
    facingLeft = false;
    SetFlipHorizontalValue(false);
    SetAnimation(kRun);
}

void HeroClass::UpdateIdleAnimation()
{
    const std::int32_t animation = GetCurrentAnimationIndexValue();
    const bool ends = animation == kRun || animation == kSlash || animation == kFlurry || animation == kSmash ||
                      animation == kCombo || animation == kHurt;
    // Attacks, running and hurt return to standing only once their animation has ended.
    if (ends && IsEndOfAnimationValue())
        SetAnimation(kStand);
    // The ground seen is last frame's: a jump begun in this frame stands on it and has not landed.
    if (GetCurrentAnimationIndexValue() == kJump && !jumping &&
        (TouchesGround() || GetCollisionResults().IsCollidedWithSpriteLineSegment(0)))
        SetAnimation(kStand);
}

void HeroClass::StartJump()
{
    // Up is read as held, so the sound and animation restart on every call, even mid-air. Force
    // and state change only while inTheAir and jumping are clear, which the ground state and the
    // platforms see to.
    PlaySound("jump");
    SetAnimation(kJump);
    if (inTheAir || jumping)
        return;
    // The upward force carries gravityForce on top: 2500 + 100 = 2600. Velocity is zeroed so the
    // jump does not depend on the speed before it, and airTime restarts the count ApplyAirGravity
    // uses.
    forceY = jumpForce + gravityForce;
    jumping = true;
    inTheAir = true;
    SetAnimation(kJump);
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
    airTime = 0.0f;
}

void HeroClass::StartSlash()
{
    SetAnimation(kSlash);
    PlaySound("slash");
}

void HeroClass::StartFlurry()
{
    SetAnimation(kFlurry);
    PlaySound("overhead_sound");
    if (IsEndOfAnimationValue())
        StopSound("overhead_sound");
}

void HeroClass::StartSmash()
{
    SetAnimation(kSmash);
    PlaySound("rumble");
}

void HeroClass::StartCombo()
{
    SetAnimation(kCombo);
    PlaySound("rumble");
    PlaySound("fire");
    // Power was spent in HandleInput before this, so the bar shows what is left.
    UpdatePowerBar();
}

// Combat and damage.

void HeroClass::UpdateImmuneText()
{
    // One pop-up per frame at most, however many of the segments report the id.
    for (std::int32_t segment : kImmuneTestSegments)
        if (GetCollisionResults().IsMyLineSegmentCollided(segment, kUnhurtableId))
        {
            ShowPopUp(FindImmuneText("immune"), GetPositionXValue(), GetPositionYValue() + 7.0f);
            return;
        }
}

void HeroClass::PickUpPotion()
{
    if (!GetCollisionResults().IsCollidedWithSpriteCircle(kPotionCircleId))
        return;
    // Heals the smaller of 50 and what is missing: at 80 of 100 it gives 20, and at 30 it gives 50
    // to reach 80. The check repeats in each frame the circle is touched.
    const std::int32_t missing = maxHealth - health;
    // Score and sound come only when the level holds a heal sound; the healing does not depend on
    // it.
    if (Marrowbeck::Sound* heal = FindSound("heal"))
    {
        AddScore("heal");
        heal->StartSource(true);
    }
    health += missing >= kPotionHealing ? kPotionHealing : missing;
    ShowPopUp(FindHealthText("health"), GetPositionXValue(), GetPositionYValue() + 7.0f);
}

void HeroClass::PlaySmashSound()
{
    if (GetCurrentAnimationIndexValue() == kSmash && GetCurrentFrameIndexValue() == 7)
        PlaySound("smash");
}

void HeroClass::CheckFireAndFall()
{
    // Each frame on segment 60 while standing, running or jumping costs 5 health and switches to
    // the hurt animation.
    if (Touches(kFireSegment) && IsStandingRunningOrJumping())
    {
        PlaySound("fire");
        PlaySound("took_heavy_dmg");
        health -= 5;
        hurtFlag = true;
        SetAnimation(kHurt);
        hurtFlag = false;
    }
    // Below kFallHeight, health drops straight to 0, and CheckDeath acts on it later in the frame.
    if (GetPositionYValue() < kFallHeight)
    {
        PlaySound("took_heavy_dmg");
        health = 0;
    }
    UpdateHealthBar();
}

void HeroClass::CheckDeath()
{
    // dead latches, so the death animation and its sound start once. Forces are cleared so the
    // body is no longer pushed.
    if (health > 0 || dead)
        return;
    hurtFlag = false;
    ClearForces();
    dead = true;
    SetAnimation(kDeath);
    PlaySound("took_heavy_dmg");
}

void HeroClass::TakeHit(Core::String attackerName)
{
    // The view reads the string's characters for the compare against each row.
    const std::string_view name(attackerName.data(), attackerName.size());
    for (const HitRow& row : kHits)
    {
        // No damage once dying or dead. Otherwise each matching row costs its damage and adds the
        // score named hero.
        if (name != row.attacker || GetCurrentAnimationIndexValue() == kDeath || dead)
            continue;
        health -= row.damage;
        AddScore("hero");
        hurtFlag = true;
        SetAnimation(kHurt);
        hurtFlag = false;
        PlaySound(row.sound);
    }
    // airHitCount counts calls made while airborne and resets on any call made on the ground. Past
    // 110, a call that also touches segment 0 costs 50 more each time.
    if (inTheAir)
    {
        ++airHitCount;
        if (airHitCount > kAirHitLimit && Touches(0))
        {
            health -= kAirHitDamage;
            AddScore("hero");
            if (hurtFlag)
            {
                SetAnimation(kHurt);
                hurtFlag = false;
            }
        }
    }
    else
    {
        airHitCount = 0;
    }
    if (GetPositionYValue() < kFallHeight)
    {
        PlaySound("took_heavy_dmg");
        health = 0;
    }
    UpdateHealthBar();
}

void HeroClass::GainPower(Core::String earned)
{
    const bool isEarned = earned == Core::String("true");
    if (isEarned)
    {
        ShowPopUp(FindComboText("combo"), GetPositionXValue(), GetPositionYValue() + 10.0f);
        power += kPowerPerKill;
    }
    // Reaching exactly one full square earns a bonus.
    if (isEarned && power == maxPower)
    {
        // From 85, one kill gives 100, equal to maxPower, so a second 15 makes 115. Landing on 200
        // gives no bonus.
        ShowPopUp(FindComboText("combo"), GetPositionXValue(), GetPositionYValue() + 10.0f);
        power += kPowerPerKill;
    }
    UpdatePowerBar();
}

void HeroClass::UpdateHealthBar()
{
    // Guards the division. At 60 of 100 health the bar goes to 0.6 * 84 - 269 = -218.6.
    if (maxHealth <= 0)
        return;
    MoveBar("hp_bar", static_cast<float>(health) / static_cast<float>(maxHealth));
}

void HeroClass::UpdatePowerBar()
{
    // The note plays on each call while power sits in these bands. It uses the power from before
    // the clamp below, and its limits do not follow maxPower.
    if ((power >= 100 && power <= 115) || (power >= 200 && power <= 215) || power >= 300)
        PlaySound("note");
    if (maxPower <= 0)
        return;
    // The fill is the share of the square being filled. With maxPower 100, power 130 gives f =
    // 1.3, one square shown and fill 0.3, so the bar stands at -243.8. At three full squares power
    // is capped, so 315 becomes 300.
    const float f = static_cast<float>(power) / static_cast<float>(maxPower);
    float fill = f;
    int squares = 0;
    if (power >= 3 * maxPower)
    {
        power = 3 * maxPower;
        fill = 1.0f;
        squares = 3;
    }
    else if (power >= 2 * maxPower)
    {
        fill = f - 2.0f;
        squares = 2;
    }
    else if (power >= maxPower)
    {
        fill = f - 1.0f;
        squares = 1;
    }
    ShowSquare("combo100", squares >= 1);
    ShowSquare("combo200", squares >= 2);
    ShowSquare("combo300", squares >= 3);
    MoveBar("pow_bar", fill);
}

// The movement machine.

void HeroClass::EnterInTheAir(float)
{
    inTheAir = true;
}

void HeroClass::UpdateInTheAir(float dt)
{
    ApplyAirGravity(dt);
    ApplyMoveForce(dt);
}

void HeroClass::EnterOnGround(float)
{
    // Landing drops every force and all speed carried from the air.
    inTheAir = false;
    ClearForces();
    SetVelocityVector(Math::Vector2D(0.0f, 0.0f));
}

void HeroClass::UpdateOnGround(float dt)
{
    // Forces are rebuilt each step: first a downward gravity of 1 instead of gravityForce, then
    // this frame's move force.
    ClearForces();
    AddForce(CORE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), 1.0f));
    ApplyMoveForce(dt);
}

bool HeroClass::IsOnGround(float)
{
    return TouchesGround();
}

bool HeroClass::IsOffGround(float)
{
    return !TouchesGround();
}

bool HeroClass::IsJumpRequested(float)
{
    return jumping;
}

void HeroClass::ApplyAirGravity(float dt)
{
    // For the first 0.025 s of a jump, forces pile up and keep the jump's push. After that, each
    // step clears them and leaves gravity plus the frame's move force. At 1/85 s a step, the third
    // step (about 0.035 s) is the first to clear.
    airTime += dt;
    if (airTime > 0.025f)
        ClearForces();
    AddForce(CORE_NEW Physics2D::GravityForce(Math::Vector2D(0.0f, -1.0f), static_cast<float>(gravityForce)));
}

void HeroClass::ApplyMoveForce(float)
{
    // The force lasts kMoveForceLife and is added anew each step from the frame's forceX and
    // forceY.
    AddForce(CORE_NEW Physics2D::ConstantForce(
        Math::Vector2D(static_cast<float>(forceX), static_cast<float>(forceY)), kMoveForceLife));
}

// Platforms, pause, hints, exits.

void HeroClass::IsOnPlatform(float dt)
{
    // Below y 838 on the tutorial platform, forces are cleared and the hero gets an upward speed
    // of 8, then air gravity.
    if (TouchesSprite("tutorial_float1") && GetPositionYValue() < 838.0f)
    {
        ClearForces();
        SetVelocityVector(Math::Vector2D(0.0f, 8.0f));
        inTheAir = false;
        jumping = false;
        ApplyAirGravity(dt);
    }
    // Each platform clears inTheAir and jumping, which StartJump requires, so the hero can jump
    // from it.
    if (TouchesSprite("tutorial_float1"))
    {
        inTheAir = false;
        jumping = false;
    }
    if (TouchesSprite("float1"))
    {
        inTheAir = false;
        jumping = false;
        ClearForces();
    }
    if (TouchesSprite("float2"))
    {
        inTheAir = false;
        jumping = false;
        ClearForces();
    }
    if (TouchesSprite("miniflat"))
    {
        inTheAir = false;
        jumping = false;
    }
}

void HeroClass::FollowPauseState()
{
    gamePaused = GamePausedFlag();
    // Pausing removes the rigid body so physics stops moving the hero. The first unpaused frame
    // with physics id 0 builds a new body of mass 1.
    if (gamePaused == 1)
    {
        PauseAnimation();
        DestroyRigidBody();
        return;
    }
    PlayAnimation(true);
    if (GetPhysicsIdValue() == 0)
        CreateRigidBody(Physics2D::MassProperties(1.0f, 0.0f, Math::Vector2D(0.0f, 0.0f)), 0);
}

void HeroClass::UpdateTutorialTexts()
{
    // noteToggle makes the note play once on reaching 72 and once on reaching 74, not in every
    // frame there. 72 plays again only after 74.
    if (Touches(72) && noteToggle == 0)
    {
        PlaySound("note");
        noteToggle = 1;
    }
    if (Touches(74) && noteToggle == 1)
    {
        PlaySound("note");
        noteToggle = 0;
    }
    for (const HintRow& row : kHints)
    {
        if (!Touches(row.segment))
            continue;
        for (const char* name : row.shown)
            ShowText(name, true);
        for (const char* name : row.hidden)
            ShowText(name, false);
    }
}

void HeroClass::CheckTeleport()
{
    // Segment 57 teleports only while standing, running or jumping. The old position is set too,
    // so it matches the new one.
    if (!Touches(57) || !IsStandingRunningOrJumping())
        return;
    ClearForces();
    SetPositionXY(kTeleportX, kTeleportY);
    SetOldPositionXY(kTeleportX, kTeleportY);
}

void HeroClass::PlayJogging()
{
    gamePaused = GamePausedFlag();
    Marrowbeck::Sound* jogging = FindSound("jogging");
    if (!jogging)
        return;
    // Running while unpaused keeps the jogging sound going, started with false rather than the
    // true PlaySound passes. Any other animation, or a pause, stops it.
    if (GetCurrentAnimationIndexValue() == kRun && gamePaused == 0)
        jogging->StartSource(false);
    else
        jogging->StopSource();
}

void HeroClass::CheckLevelEnd()
{
    Marrowbeck::Game* game = Marrowbeck::Game::GetInstance();
    if (!game)
        return;
    // Frame 12 of the death animation leaves the level: survival goes to the enter-name level, and
    // every other level goes to level 8.
    if (health <= 0 && GetCurrentAnimationIndexValue() == kDeath && GetCurrentFrameIndexValue() == 12)
        game->GoToLevelByIndex(game->GetCurrentLevelIndexValue() == MyGame::kSurvivalLevel ? MyGame::kEnterNameLevel
                                                                                           : 8u);
    // Exits work only while standing, running or jumping, so an attack or hurt animation on an
    // exit segment does not leave the level.
    if (!IsStandingRunningOrJumping())
        return;
    if (Touches(55))
        game->GoToLevelByIndex(MyGame::kControlsLevel);
    if (Touches(56))
        game->GoToLevelByIndex(11);
    if (Touches(58))
        game->GoToLevelByIndex(9);
}
