#pragma once
// What the enemy tests share: enemies as the level builders give them, single-shape sprites that
// the test presents to an enemy, and a fixture that starts MyGame on a level of them.
//
// A contact comes from shapes that move into each other, so a test presents a shape to an enemy
// by setting its previous position outside the enemy and its position inside, before the frame.

#include "game/GameFinders.h"
#include "game/HudTexts.h"
#include "game/MyGame.h"
#include "game/testing/Game_TestSupport.h"

#include "physics/Physics_Forces.h"
#include "sound/Sound_SoundSource.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace EnemyTesting
{


using Collision2D::Testing::CircleSpec;
using Collision2D::Testing::FrameSpec;
using Collision2D::Testing::SegmentSpec;
using GameTesting::LevelSpec;
using GameTesting::Playing;
using GameTesting::SpriteSpec;
using Math::Vector2D;

constexpr float kPatrolY = 215.0f;

// A floor at y 200 and turn markers (user id 1) standing at x -200 and 200. A static segment
// stops only what comes from its left-hand side (its start to its end), so each marker faces the
// arena.
inline const std::string kArena = "LineSegments 3\n-1000,200,1000,200,0,0\n-200,260,-200,200,0,1\n200,200,200,260,0,1\n"
                           "Circles 0\n";

inline const FrameSpec kBody{Collision2D::BeckRect(10, -10, 10, -10), {}, {CircleSpec{Vector2D(0, 0), 10.0f, 0}}, {}};
inline const FrameSpec kNoShapes{Collision2D::BeckRect(10, -10, 10, -10), {}, {}, {}};

// An enemy as the level builders give it: its live animations with body circles, the death
// animation last and without shapes (each of `frames` frames), a mass-1 body.
template <class T> SpriteSpec EnemySpec(const char* name, Vector2D at, std::vector<int> frames = {2, 3})
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = at;
    for (std::size_t a = 0; a < frames.size(); ++a)
        spec.actorAnimations.push_back(
            std::vector<FrameSpec>(static_cast<std::size_t>(frames[a]), a + 1 == frames.size() ? kNoShapes : kBody));
    spec.mass = 1.0f;
    spec.inertia = 0.0f;
    spec.make = [frames] { return CORE_NEW T(GameTesting::SheetAnimations(frames)); };
    return spec;
}

// A sprite with one shape: a circle, or a segment across it (laid both ways, since a segment
// stops only what comes from its left-hand side).
inline SpriteSpec Shape(const std::string& name, bool circle, std::uint32_t userId)
{
    SpriteSpec spec;
    spec.name = name;
    spec.position = Vector2D(0, -900);
    FrameSpec frame{Collision2D::BeckRect(6, -6, 6, -6), {}, {}, {}};
    if (circle)
        frame.circles.push_back(CircleSpec{Vector2D(0, 0), 6.0f, userId});
    else
    {
        frame.segments.push_back(SegmentSpec{Vector2D(-6, -6), Vector2D(6, 6), userId});
        frame.segments.push_back(SegmentSpec{Vector2D(6, 6), Vector2D(-6, -6), userId});
    }
    spec.frames = {frame};
    return spec;
}


inline Vector2D VelocityOf(const Marrowbeck::GameObject* object)
{
    Vector2D velocity;
    object->GetVelocityVector(velocity);
    return velocity;
}

inline std::size_t ForcesOn(MyGame& game, const Marrowbeck::GameObject* object)
{
    auto body = game.GetPhysicsEnginePtr()->GetRigidBodyHandle(static_cast<std::int32_t>(object->GetPhysicsIdValue()));
    if (!body)
        return 0;
    const auto& slots = body->GetForces().GetSlots();
    return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const auto& force) { return force; }));
}

// Pop-ups made in the last frame: clones that have not had an update yet.
inline std::size_t NewPopUps(const char* name)
{
    std::size_t made = 0;
    for (Marrowbeck::GameObject* object :
         Marrowbeck::Game::GetInstance()->GetCurrentLevelPtr()->GetLayerAt(1)->GetObjectsFiledUnder(name))
    {
        const auto* popUp = dynamic_cast<const PopUpText*>(object);
        made += popUp && popUp->active && popUp->frameCounter == 0 ? 1 : 0;
    }
    return made;
}

class EnemyTest : public GameTesting::MyGameTest
{
protected:
    // The sprites in the map layer of level `level` with the pop-up templates, the death sounds
    // and `statics`; `more` adds to the level. One frame runs.
    MyGame* Start(std::vector<SpriteSpec> sprites, const std::string& statics = kArena, std::uint32_t level = 1,
                  const std::function<void(LevelSpec&)>& more = {})
    {
        LevelSpec spec = GameTesting::PopUpLevel();
        spec.layers[1].staticCollision = statics;
        for (SpriteSpec& sprite : sprites)
            spec.layers[1].sprites.push_back(std::move(sprite));
        for (const char* sound : {"imp_dies", "pig_dies", "wraith_dies"})
            spec.layers[1].sounds.push_back({sound, false});
        if (more)
            more(spec);
        levels->Describe(level, spec);
        game = StartMyGame(level);
        stepper->Step(*game);
        return game;
    }

    static Marrowbeck::Sprite* Get(const std::string& name)
    {
        return dynamic_cast<Marrowbeck::Sprite*>(GameTesting::GameLevelFactory::Find(1, name));
    }

    // Moves the shape into `target` in the coming frame (from 40 above it).
    static void Present(Marrowbeck::GameObject* shape, const Marrowbeck::GameObject* target)
    {
        const Vector2D at = target->GetPositionValue();
        shape->SetPositionXY(at.x, at.y);
        shape->SetOldPositionXY(at.x, at.y + 40.0f);
    }
    // Gone without a sweep back through the enemy.
    static void Withdraw(Marrowbeck::GameObject* shape)
    {
        shape->SetPositionXY(0.0f, -900.0f);
        shape->SetOldPositionXY(0.0f, -900.0f);
    }

    MyGame* game = nullptr;
};

} // namespace EnemyTesting
