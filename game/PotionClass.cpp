/*
 * Removes a potion from the level once its collision results show the hero's body circle or one of
 * the hero's attack shapes. Each frame first matches the potion's animation and body to the game's
 * pause, then runs the contact test.
 */
#include "game/PotionClass.h"

#include "game/GameFinders.h"
#include "game/MyGame.h"

CORE_IMPLEMENT_CLASS(PotionClass, "PotionClass")

namespace
{

// The hero's shapes that take a potion away, in the order they are tested.
struct Contact
{
    bool circle;
    std::uint32_t userId;
};

// Circle entries are looked up among circle contacts and the others among line-segment contacts,
// so a user id counts only together with its kind of shape.
constexpr Contact kTakenBy[] = {
    {true, 0}, {false, 10}, {true, 11}, {false, 12}, {false, 13}, {false, 14}, {true, 15},
};

} // namespace

void PotionClass::UpdateScript(float)
{
    FollowPauseState();
    // The test runs whether or not the game is paused.
    if (IsTouchedByHero())
        RequestDestroy();
}

void PotionClass::FollowPauseState()
{
    const MyGame* game = GetMyGame();
    // With no game the potion counts as running.
    paused = game ? game->paused : 0;
    if (paused == 1)
    {
        PauseAnimation();
        DestroyRigidBody();
        return;
    }
    PlayAnimation(true);
    CreateRigidBody(Physics2D::MassProperties(kMass, 0.0f, Math::Vector2D(0.0f, 0.0f)), 0);
}

bool PotionClass::IsTouchedByHero() const
{
    const Marrowbeck::CollisionResults results = GetCollisionResults();
    // The first matching entry ends the search.
    for (const Contact& contact : kTakenBy)
        if (contact.circle ? results.IsCollidedWithSpriteCircle(contact.userId)
                           : results.IsCollidedWithSpriteLineSegment(contact.userId))
            return true;
    return false;
}

PotionClass* FindPotion(const Core::String& name)
{
    return FindOfClass<PotionClass>(name);
}
