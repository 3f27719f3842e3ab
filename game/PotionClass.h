#pragma once
// A potion: a small animated sprite that follows the game's pause and leaves the level when the
// hero walks into it or strikes it. The healing is the hero's own (HeroClass::PickUpPotion),
// which finds the potion's circle (user id 70) in the hero's collision results.

#include "framework/Marrowbeck_Sprite.h"

#include <cstdint>

class PotionClass : public Marrowbeck::Sprite
{
    CORE_DECLARE_CLASS(PotionClass)

public:
    // The mass of the body a potion gives itself when the game is not paused.
    static constexpr float kMass = 10.0f;

    PotionClass() = default;
    explicit PotionClass(const Marrowbeck::SpriteAnimationList& animations) : Sprite(animations) {}
    PotionClass(const PotionClass& other) = default;

    PotionClass* Create() override { return CORE_NEW PotionClass(*this); }
    // The potion runs no start script.
    void OnStart() override {}
    // The pause, then the removal test; the sprite's own script is not run.
    void UpdateScript(float dt) override;

    // Paused: the animation stands and the body goes. Running: the animation plays and a body
    // of mass 10 is made when there is none.
    void FollowPauseState();
    // Whether the previous frame's results show the hero's body or one of its attacks.
    bool IsTouchedByHero() const;

    std::int32_t paused = 0;
};

// The potion of that name in the current level (layers in index order); null when none.
PotionClass* FindPotion(const Core::String& name);
