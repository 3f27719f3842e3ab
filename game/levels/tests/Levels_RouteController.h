#pragma once
// The playability tests' driver: a small controller that reads the hero's pose every frame and
// chooses the keys that take it toward the next point of its level's route (the level plan the
// resources were generated from), jumping up steps, waiting for a moving platform to come
// within reach, riding it, walking into a teleport and striking a wall that stands in its way.
// It fights the enemies on its level as a player would: it waits for those that come, times its
// blows so they meet them, and drinks a potion when hurt. No key timeline: what it presses
// follows from what it sees.

#include "framework/Marrowbeck_Layer.h"
#include "game/HeroClass.h"
#include "math/Math_Vector2D.h"
#include "tools/resgen/Resgen_LevelPlans.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace Marrowbeck
{
class Camera;
class Viewport;
}

namespace Levels::Testing
{

// The keys of one frame: held, and one key pressed for this frame only (its release comes with
// the next frame's keys).
struct FrameKeys
{
    bool left = false;
    bool right = false;
    bool up = false;
    int tap = -1;
};

// The part of the plane z = `planeZ` a camera shows through a viewport, in world units, y up.
struct ViewedArea
{
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    bool Contains(Math::Vector2D point, float margin) const
    {
        return point.x >= left + margin && point.x <= right - margin && point.y >= bottom + margin &&
               point.y <= top - margin;
    }
};
std::optional<ViewedArea> AreaViewed(const Marrowbeck::Camera& camera, const Marrowbeck::Viewport& viewport,
                                     float planeZ);

// Names of what the controller attacks.
bool IsEnemyName(const Core::String& name);
bool IsWallName(const Core::String& name);
// An enemy that neither leaves its layer nor shows its death.
bool IsLivingEnemy(const Marrowbeck::GameObject& object);
// A wall broken by the hero, showing its crumbling.
bool IsCrumbling(const Marrowbeck::GameObject& wall);

// The height of the lowest ground of the plan (floors, platform tops and moving platforms at
// their lowest stop) under the span x +- halfWidth; none where nothing lies under it.
std::optional<float> LowestGroundUnder(const Resgen::Plans::LevelPlan& plan, float x, float halfWidth = 0.0f);

// The height of a floor or platform top of the plan that a point moving from `before` to `after`
// went down through by more than `tolerance` (both ends over the same piece of ground); none
// when it went through none.
std::optional<float> GroundPassedDownward(const Resgen::Plans::LevelPlan& plan, Math::Vector2D before,
                                          Math::Vector2D after, float tolerance);

// The highest ground of the plan under a point.
std::optional<float> GroundBelow(const Resgen::Plans::LevelPlan& plan, Math::Vector2D point);

class RouteController
{
public:
    explicit RouteController(const Resgen::Plans::LevelPlan& plan);

    // The keys for this frame, from the hero's pose and what the map layer holds.
    FrameKeys Decide(const HeroClass& hero, const Marrowbeck::Layer& map);

    // The index of the route point the hero heads for; the route's size once it walks on past
    // the last one.
    std::size_t NextPoint() const { return next; }
    // The frames spent attacking so far.
    int AttackFrames() const { return attackFrames; }
    // The attacks started so far.
    int Strikes() const { return strikes; }

    // An enemy as the controller sees it: where it stands from the hero, the way it walks.
    struct Foe
    {
        const Marrowbeck::GameObject* object = nullptr;
        Math::Vector2D apart; // its position minus the hero's
        float closing = 0.0f; // how fast it comes nearer the hero along x (negative: it goes away)
        bool asleep = false;
    };

private:
    struct Platform
    {
        const Resgen::Plans::Ride* ride = nullptr;
        float surfaceAboveCentre = 0.0f; // the surface's height over the object's position
    };

    bool IsTeleportPoint(std::size_t index) const;
    const Platform* PlatformAt(float x) const;
    // The platform to board toward route point `index` is within reach of the hero at `heroY`.
    bool PlatformInReach(std::size_t index, float heroY, const Marrowbeck::Layer& map) const;
    // The closest wall ahead of the hero within reach.
    const Marrowbeck::GameObject* ObstacleAhead(const HeroClass& hero, const Marrowbeck::Layer& map, int direction) const;
    // The living enemies on the hero's level, nearest first along x.
    std::vector<Foe> FoesAround(const HeroClass& hero, const Marrowbeck::Layer& map);
    // The keys of a fight with the enemies around, none when nothing calls for one.
    std::optional<FrameKeys> Fight(const HeroClass& hero, const Marrowbeck::Layer& map);
    // Whether the ranged combo would strike two enemies or more before any reaches the hero.
    static bool ComboPays(const std::vector<Foe>& foes, int facing);
    // The keys that take a hurt hero to a potion near it, none when there is none.
    std::optional<FrameKeys> SeekPotion(const HeroClass& hero, const Marrowbeck::Layer& map) const;
    // Whether a floor of the plan crosses x between the heights y0 and y1.
    bool FloorBetween(float x, float y0, float y1) const;
    // Whether ground without gaps or fire runs at the height `feet` from x `from` to `to`.
    bool Walkable(float from, float to, float feet) const;
    // The keys that start an attack or turn the hero first.
    void Strike(FrameKeys& keys, const HeroClass& hero, int toward, int key);
    bool Reached(std::size_t index, Math::Vector2D hero) const;
    // The next point or the one after it when it lies a jump above the hero (the one before it
    // being the foot of the step).
    std::optional<std::size_t> RisingPoint(Math::Vector2D hero) const;

    const Resgen::Plans::LevelPlan& plan;
    std::vector<Platform> platforms;
    std::size_t next = 1;
    int direction = 1; // the way it walks: 1 right, -1 left
    int attackFrames = 0;
    int strikes = 0;
    int waited = 0; // frames spent waiting for enemies since none was in sight
    std::vector<std::pair<const Marrowbeck::GameObject*, float>> lastSeen; // enemies' x in the frame before
    int sinceTap = 0;
    bool backingOff = false;
    bool landed = false; // after a teleport
};

} // namespace Levels::Testing
