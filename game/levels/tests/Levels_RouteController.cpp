#include "game/levels/tests/Levels_RouteController.h"

#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Viewport.h"
#include "game/Platforms.h"
#include "math/Math_Frustum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace Levels::Testing
{
namespace
{

using Math::Vector2D;
using Resgen::Plans::PieceKind;

// The hero's position stands this high over the ground under it.
constexpr float kStandHeight = -Resgen::Plans::kHeroCircleY + Resgen::Plans::kHeroRadius;
// A point is passed within this much along x.
constexpr float kReachX = 14.0f;
// A point is level with the hero within this along y.
constexpr float kLevelWith = 45.0f;
// Ground ahead of the hero's front is looked for this far on; a gap or fire there is jumped.
constexpr float kLookAhead = 30.0f;
// A rise above this is jumped.
constexpr float kJumpRise = 20.0f;
// A jump toward a higher point starts between these distances from it along x (its arc rises
// highest about 145 ahead); closer, the hero first backs off to the third.
constexpr float kJumpNear = 120.0f;
constexpr float kJumpFar = 175.0f;
constexpr float kJumpBackTo = 150.0f;
// A teleport's target is reached within this distance.
constexpr float kTeleportReach = 150.0f;
// What stands in the way: ahead within this along x (a wall's centre lies 52 behind its face),
// within this along y.
constexpr float kAttackAhead = 85.0f;
constexpr float kWallAhead = 80.0f;
constexpr float kAttackBehind = 20.0f;
constexpr float kAttackAbove = 115.0f;
// Frames between two taps, so each tap is a new press.
constexpr int kTapGap = 2;

bool InView(const ViewedArea& area)
{
    return area.right > area.left && area.top > area.bottom;
}

} // namespace

std::optional<ViewedArea> AreaViewed(const Marrowbeck::Camera& camera, const Marrowbeck::Viewport& viewport,
                                     float planeZ)
{
    Math::Frustum frustum;
    camera.BuildFrustum(frustum, viewport.GetWidthValue(), viewport.GetHeightValue());
    // Each edge of the frustum from its near corner to its far one meets the plane.
    constexpr std::array<std::array<int, 2>, 4> edges = {{{0, 3}, {1, 2}, {5, 6}, {4, 7}}};
    ViewedArea area{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& edge : edges)
    {
        const Math::Vector3D& nearCorner = frustum.corners[edge[0]];
        const Math::Vector3D& farCorner = frustum.corners[edge[1]];
        const float dz = farCorner.z - nearCorner.z;
        if (std::fabs(dz) < 1e-6f)
            return std::nullopt;
        const float t = (planeZ - nearCorner.z) / dz;
        const float x = nearCorner.x + (farCorner.x - nearCorner.x) * t;
        const float y = nearCorner.y + (farCorner.y - nearCorner.y) * t;
        area.left = std::min(area.left, x);
        area.right = std::max(area.right, x);
        area.bottom = std::min(area.bottom, y);
        area.top = std::max(area.top, y);
    }
    if (!InView(area))
        return std::nullopt;
    return area;
}

bool IsEnemyName(const Core::String& name)
{
    static constexpr std::array<std::string_view, 6> enemies = {"imp",   "minipig", "pig",
                                                                "sleepypig", "wraith", "miniwraith"};
    const std::string_view seen(name.data(), name.size());
    return std::find(enemies.begin(), enemies.end(), seen) != enemies.end();
}

bool IsWallName(const Core::String& name)
{
    return name == Core::String("wall");
}

bool IsCrumbling(const Marrowbeck::GameObject& wall)
{
    const auto* sprite = dynamic_cast<const Marrowbeck::Sprite*>(&wall);
    return sprite && sprite->GetCurrentAnimationIndexValue() == WallClass::kCrumbling;
}

namespace
{

// Each ground segment of the plan under x, with its height there.
template <class F> void ForEachGroundAt(const Resgen::Plans::LevelPlan& plan, float x, F&& with)
{
    for (const Resgen::Plans::Piece& piece : plan.pieces)
    {
        if (piece.kind != PieceKind::Floor && piece.kind != PieceKind::Surface && piece.kind != PieceKind::Fire)
            continue;
        for (std::size_t i = 1; i < piece.points.size(); ++i)
        {
            const Vector2D a = piece.points[i - 1];
            const Vector2D b = piece.points[i];
            if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
                continue;
            with(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        }
    }
}

} // namespace

std::optional<float> GroundBelow(const Resgen::Plans::LevelPlan& plan, Vector2D point)
{
    std::optional<float> highest;
    ForEachGroundAt(plan, point.x, [&](float y) {
        if (y <= point.y && (!highest || y > *highest))
            highest = y;
    });
    return highest;
}

std::optional<float> LowestGroundUnder(const Resgen::Plans::LevelPlan& plan, float x)
{
    std::optional<float> lowest;
    for (const Resgen::Plans::Piece& piece : plan.pieces)
    {
        if (piece.kind != PieceKind::Floor && piece.kind != PieceKind::Surface && piece.kind != PieceKind::Fire)
            continue;
        for (std::size_t i = 1; i < piece.points.size(); ++i)
        {
            const Vector2D a = piece.points[i - 1];
            const Vector2D b = piece.points[i];
            if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
                continue;
            const float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
            lowest = lowest ? std::min(*lowest, y) : y;
        }
    }
    return lowest;
}

namespace
{

// Whether a piece of that kind runs across x within `within` of height y.
bool PieceAt(const Resgen::Plans::LevelPlan& plan, float x, float y, float within, bool fire)
{
    for (const Resgen::Plans::Piece& piece : plan.pieces)
    {
        const bool isFire = piece.kind == PieceKind::Fire;
        if (fire != isFire || (!isFire && piece.kind != PieceKind::Floor && piece.kind != PieceKind::Surface))
            continue;
        for (std::size_t i = 1; i < piece.points.size(); ++i)
        {
            const Vector2D a = piece.points[i - 1];
            const Vector2D b = piece.points[i];
            if (a.x == b.x || x < std::min(a.x, b.x) || x > std::max(a.x, b.x))
                continue;
            if (std::fabs(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) - y) < within)
                return true;
        }
    }
    return false;
}

} // namespace

RouteController::RouteController(const Resgen::Plans::LevelPlan& plan_) : plan(plan_)
{
    for (const Resgen::Plans::Ride& ride : plan.rides)
        for (const Resgen::Plans::Body& body : plan.bodies)
            if (body.name == ride.name)
                platforms.push_back(Platform{&ride, ride.lowSurface - body.position.y});
}

bool RouteController::IsTeleportPoint(std::size_t index) const
{
    const Resgen::Plans::RoutePoint& point = plan.route[index];
    return point.ride && plan.hasTeleportTarget && point.position == plan.teleportTarget;
}

const RouteController::Platform* RouteController::PlatformAt(float x) const
{
    for (const Platform& platform : platforms)
        if (x >= platform.ride->left && x <= platform.ride->right)
            return &platform;
    return nullptr;
}

bool RouteController::PlatformInReach(std::size_t index, float heroY, const Marrowbeck::Layer& map) const
{
    const Vector2D target = plan.route[index].position;
    const Platform* platform = PlatformAt(target.x);
    if (!platform)
        return true;
    const Marrowbeck::GameObject* object = map.FindGameObjectByName(Core::String(platform->ride->name.data(),
                                                                                 platform->ride->name.size()));
    if (!object)
        return true;
    const float stand = object->GetPositionYValue() + platform->surfaceAboveCentre + kStandHeight;
    // Stepping up: a jump reaches it; stepping down: it lies below the hero, not too far.
    if (target.y > heroY + kJumpRise)
        return stand > heroY + 20.0f && stand < heroY + 90.0f;
    return stand < heroY + 10.0f && stand > heroY - 150.0f;
}

const Marrowbeck::GameObject* RouteController::ObstacleAhead(const HeroClass& hero, const Marrowbeck::Layer& map,
                                                             int way) const
{
    Marrowbeck::GameObjectList objects;
    map.CollectGameObjects(objects);
    const Vector2D at = hero.GetPositionValue();
    const Marrowbeck::GameObject* closest = nullptr;
    float closestAhead = kAttackAhead + kWallAhead;
    for (const Marrowbeck::GameObject* object : objects)
    {
        const Core::String& name = object->GetNameValue();
        if (!object || object->IsDestroyRequestedValue() || !(IsEnemyName(name) || IsWallName(name)))
            continue;
        // A broken wall crumbles away under the hero's feet: no longer in the way.
        if (IsWallName(name) && IsCrumbling(*object))
            continue;
        const Vector2D position = object->GetPositionValue();
        const float ahead = (position.x - at.x) * static_cast<float>(way);
        const float above = position.y - at.y;
        // A wall stands tall: it blocks whatever the height of its centre.
        const float reachAbove = IsWallName(name) ? 200.0f : kAttackAbove;
        const float reach = IsWallName(name) ? kWallAhead : kAttackAhead;
        if (ahead < -kAttackBehind || ahead > reach || ahead > closestAhead || std::fabs(above) > reachAbove)
            continue;
        closest = object;
        closestAhead = ahead;
    }
    return closest;
}

std::optional<std::size_t> RouteController::RisingPoint(Vector2D hero) const
{
    for (std::size_t i = next; i < std::min(next + 2, plan.route.size()); ++i)
    {
        const Resgen::Plans::RoutePoint& point = plan.route[i];
        if (point.ride || IsTeleportPoint(i))
            return std::nullopt;
        // A point that boards a moving platform is jumped to only from the point before it,
        // once the platform is in reach.
        const bool boarding = i + 1 < plan.route.size() && plan.route[i + 1].ride && !IsTeleportPoint(i + 1);
        if (boarding && i > next)
            return std::nullopt;
        const float rise = point.position.y - hero.y;
        if (rise > kJumpRise)
            return (point.position.x - hero.x) * static_cast<float>(direction) > 0 ? std::optional<std::size_t>(i)
                                                                                : std::nullopt;
        // Only the foot of a step lies before it, level with the hero.
        if (std::fabs(rise) > kJumpRise)
            return std::nullopt;
    }
    return std::nullopt;
}

bool RouteController::Reached(std::size_t index, Vector2D hero) const
{
    const Resgen::Plans::RoutePoint& point = plan.route[index];
    if (IsTeleportPoint(index))
    {
        Vector2D apart = hero;
        apart -= point.position;
        return apart.Length() < kTeleportReach;
    }
    if (point.ride)
        return hero.y >= point.position.y - 20.0f;
    const float ahead = (hero.x - point.position.x) * static_cast<float>(direction);
    if (ahead <= -kReachX)
        return false;
    // A point the hero drops to is reached level with it; on the way up or along, passing
    // over it counts too.
    const bool dropTo = index > 0 && plan.route[index - 1].position.y - point.position.y > kLevelWith;
    const float above = hero.y - point.position.y;
    return std::fabs(above) < kLevelWith || (!dropTo && above > 0.0f);
}

FrameKeys RouteController::Decide(const HeroClass& hero, const Marrowbeck::Layer& map)
{
    FrameKeys keys;
    ++sinceTap;
    const Vector2D at = hero.GetPositionValue();
    while (next < plan.route.size() && Reached(next, at))
    {
        ++next;
        if (next < plan.route.size() && !IsTeleportPoint(next) && !plan.route[next].ride)
        {
            const float dx = plan.route[next].position.x - at.x;
            if (std::fabs(dx) > kReachX)
                direction = dx > 0 ? 1 : -1;
        }
    }
    const std::int32_t animation = hero.GetCurrentAnimationIndexValue();
    const bool ready = animation == HeroClass::kStand || animation == HeroClass::kRun;
    const bool onGround = !hero.inTheAir;
    // Put somewhere new by a teleport, the hero first comes down where it was put.
    if (next > 0 && IsTeleportPoint(next - 1) && !landed)
    {
        landed = onGround && hero.TouchesGround();
        if (!landed)
            return keys;
    }

    // Whatever stands in the way is struck first: facing it, then the smash for a wall (only it
    // breaks one) and the slash for an enemy.
    if (const Marrowbeck::GameObject* obstacle = ObstacleAhead(hero, map, direction))
    {
        const bool facesIt = hero.facingLeft == (direction < 0);
        if (!facesIt)
        {
            (direction < 0 ? keys.left : keys.right) = true;
            return keys;
        }
        if (IsWallName(obstacle->GetNameValue()))
        {
            // The smash breaks it where it stands.
            if (ready && onGround && sinceTap > kTapGap)
            {
                keys.tap = HeroClass::kKeyA;
                sinceTap = 0;
            }
        }
        else if (ready && onGround && sinceTap > kTapGap)
        {
            keys.tap = HeroClass::kKeyS;
            sinceTap = 0;
        }
        ++attackFrames;
        return keys;
    }

    if (next >= plan.route.size())
    {
        // Past the last point: on into the exit.
        (direction < 0 ? keys.left : keys.right) = true;
        return keys;
    }
    const Resgen::Plans::RoutePoint& target = plan.route[next];
    if (IsTeleportPoint(next))
    {
        (direction < 0 ? keys.left : keys.right) = true;
        return keys;
    }
    if (target.ride)
        return keys; // stand still while the platform carries the hero
    const float dx = target.position.x - at.x;
    // The point before a ride boards a moving platform: wait until it is in reach.
    const bool boarding = next + 1 < plan.route.size() && plan.route[next + 1].ride && !IsTeleportPoint(next + 1);
    if (boarding && onGround && std::fabs(dx) < kJumpFar + 40.0f && !PlatformInReach(next, at.y, map))
    {
        backingOff = false;
        return keys;
    }
    const std::optional<std::size_t> rising = RisingPoint(at);
    if (!rising)
    {
        backingOff = false;
        // Toward a lower point the hero walks on until it drops.
        const bool dropping = at.y - target.position.y > kLevelWith && onGround;
        if (std::fabs(dx) > kReachX || dropping)
            (direction < 0 ? keys.left : keys.right) = true;
        // A gap on the way to a point level with the hero, or fire ahead, is jumped.
        const float front = at.x + static_cast<float>(direction) * (Resgen::Plans::kHeroRadius + kLookAhead);
        const float feet = at.y - kStandHeight;
        // A gap lies between the hero and a point beyond it that has ground to land on.
        const bool gap = !boarding && std::fabs(target.position.y - at.y) < kLevelWith &&
                         (target.position.x - front) * static_cast<float>(direction) > 0.0f &&
                         !PieceAt(plan, front, feet, 12.0f, false) &&
                         PieceAt(plan, target.position.x, target.position.y - kStandHeight, 12.0f, false);
        const bool fire = PieceAt(plan, front, feet, 12.0f, true);
        if ((gap || fire) && onGround && ready && std::fabs(dx) > kReachX)
            keys.up = true;
        return keys;
    }
    // A step up is jumped from where the jump's arc clears its edge: too close, the hero backs
    // off first.
    const float ahead = (plan.route[*rising].position.x - at.x) * static_cast<float>(direction);
    if (!onGround)
    {
        (direction < 0 ? keys.left : keys.right) = true;
        return keys;
    }
    const float behind = at.x - static_cast<float>(direction) * (Resgen::Plans::kHeroRadius + kLookAhead);
    const bool fireBehind = PieceAt(plan, behind, at.y - kStandHeight, 12.0f, true);
    const bool groundBehind = PieceAt(plan, behind, at.y - kStandHeight, 12.0f, false);
    if (groundBehind && !fireBehind && (ahead < kJumpNear || (backingOff && ahead < kJumpBackTo)))
    {
        backingOff = true;
        (direction < 0 ? keys.right : keys.left) = true;
        return keys;
    }
    backingOff = false;
    (direction < 0 ? keys.left : keys.right) = true;
    if (ahead <= kJumpFar && ready)
        keys.up = true;
    return keys;
}

} // namespace Levels::Testing
