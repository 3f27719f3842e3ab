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
// A wall in the way: ahead within this along x (its centre lies 52 behind its face); it stands
// tall, so it blocks whatever the height of its centre.
constexpr float kWallAhead = 80.0f;
constexpr float kWallBehind = 20.0f;
constexpr float kWallAbove = 200.0f;
// Frames between two taps, so each tap is a new press.
constexpr int kTapGap = 2;

// Fighting. An enemy is on the hero's level between these heights from the hero's position (the
// smash reaches from the hero's feet to 150 above its position; one lower lies in a pit or on a
// row below), and is seen this far along x.
constexpr float kFoeBelow = -80.0f;
// One lower still but right under the hero is one it stands on: the blade's lower ends meet it.
constexpr float kFoeUnder = -120.0f;
constexpr float kFoeAbove = 150.0f;
constexpr float kFoeSeen = 420.0f;
// The smash's blade sweeps the hero's front from its start, then behind it and over its head,
// and lies far ahead from about its 25th frame to its 34th: an enemy ahead is struck when it will
// stand within these distances by then, or when it is about to touch the hero.
constexpr float kBladeFrames = 30.0f;
constexpr float kBladeNear = 45.0f;
constexpr float kBladeFar = 160.0f;
constexpr float kTouching = 62.0f;
// Behind the hero the blade passes about the 19th frame, between these distances.
constexpr float kBackFrames = 19.0f;
constexpr float kBackNear = 85.0f;
constexpr float kBackFar = 185.0f;
// The smash's last frame with a blade; the rest may be cut short.
constexpr std::int32_t kSmashBladeFrames = 8;
// An enemy coming nearer is waited for within this; a wait ends after this many frames.
constexpr float kWaitFor = 330.0f;
constexpr int kLongestWait = 4 * 60;
// The ranged combo's fire spreads far ahead from about its 50th frame (between these distances)
// after sweeping behind the hero; it pays against two enemies or more while none reaches the
// hero's front before it.
constexpr std::int32_t kComboPower = 100;
constexpr float kFireFrames = 55.0f;
constexpr float kFireNear = 40.0f;
constexpr float kFireFar = 260.0f;
constexpr float kSweepFrames = 30.0f;
constexpr float kSweepFar = 150.0f;
// A hero that misses half its health (a potion's worth) goes for a potion on its level within
// this along x.
constexpr std::int32_t kThirsty = 50;
constexpr float kPotionSeen = 420.0f;
// A sleeping pig does not move, and the smash meets it only in a jump, from this far.
constexpr float kJumpStrikeNear = 40.0f;
constexpr float kJumpStrikeFar = 150.0f;
constexpr float kJumpStrikeLevel = 60.0f;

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

bool IsLivingEnemy(const Marrowbeck::GameObject& object)
{
    if (object.IsDestroyRequestedValue() || !IsEnemyName(object.GetNameValue()))
        return false;
    // A sleeping pig dies on its third animation, the others on their second.
    const auto* sprite = dynamic_cast<const Marrowbeck::Sprite*>(&object);
    const std::int32_t death = object.GetNameValue() == Core::String("sleepypig") ? 2 : 1;
    return !sprite || sprite->GetCurrentAnimationIndexValue() != death;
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

std::optional<float> LowestGroundUnder(const Resgen::Plans::LevelPlan& plan, float x, float halfWidth)
{
    const float from = x - halfWidth;
    const float to = x + halfWidth;
    std::optional<float> lowest;
    const auto take = [&](float y) { lowest = lowest ? std::min(*lowest, y) : y; };
    for (const Resgen::Plans::Piece& piece : plan.pieces)
    {
        if (piece.kind != PieceKind::Floor && piece.kind != PieceKind::Surface && piece.kind != PieceKind::Fire)
            continue;
        for (std::size_t i = 1; i < piece.points.size(); ++i)
        {
            const Vector2D a = piece.points[i - 1];
            const Vector2D b = piece.points[i];
            const float left = std::max(from, std::min(a.x, b.x));
            const float right = std::min(to, std::max(a.x, b.x));
            if (a.x == b.x || left > right)
                continue;
            // A straight piece is lowest at one end of the part under the span.
            for (const float at : {left, right})
                take(a.y + (b.y - a.y) * (at - a.x) / (b.x - a.x));
        }
    }
    // A moving platform's surface at its lowest stop.
    for (const Resgen::Plans::Ride& ride : plan.rides)
        if (to >= ride.left && from <= ride.right)
            take(ride.lowSurface);
    return lowest;
}

std::optional<float> GroundPassedDownward(const Resgen::Plans::LevelPlan& plan, Vector2D before, Vector2D after,
                                          float tolerance)
{
    for (const Resgen::Plans::Piece& piece : plan.pieces)
    {
        if (piece.kind != PieceKind::Floor && piece.kind != PieceKind::Surface && piece.kind != PieceKind::Fire)
            continue;
        for (std::size_t i = 1; i < piece.points.size(); ++i)
        {
            const Vector2D a = piece.points[i - 1];
            const Vector2D b = piece.points[i];
            const float left = std::min(a.x, b.x);
            const float right = std::max(a.x, b.x);
            if (a.x == b.x || std::min(before.x, after.x) < left || std::max(before.x, after.x) > right)
                continue;
            const float then = a.y + (b.y - a.y) * (before.x - a.x) / (b.x - a.x);
            const float now = a.y + (b.y - a.y) * (after.x - a.x) / (b.x - a.x);
            if (before.y >= then - tolerance && after.y < now - tolerance)
                return now;
        }
    }
    return std::nullopt;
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
    float closestAhead = kWallAhead;
    for (const Marrowbeck::GameObject* object : objects)
    {
        // A broken wall crumbles away under the hero's feet: no longer in the way.
        if (!object || object->IsDestroyRequestedValue() || !IsWallName(object->GetNameValue()) ||
            IsCrumbling(*object))
            continue;
        const Vector2D position = object->GetPositionValue();
        const float ahead = (position.x - at.x) * static_cast<float>(way);
        const float above = position.y - at.y;
        if (ahead < -kWallBehind || ahead > closestAhead || std::fabs(above) > kWallAbove)
            continue;
        closest = object;
        closestAhead = ahead;
    }
    return closest;
}

std::vector<RouteController::Foe> RouteController::FoesAround(const HeroClass& hero, const Marrowbeck::Layer& map)
{
    Marrowbeck::GameObjectList objects;
    map.CollectGameObjects(objects);
    const Vector2D at = hero.GetPositionValue();
    std::vector<Foe> foes;
    std::vector<std::pair<const Marrowbeck::GameObject*, float>> seen;
    for (const Marrowbeck::GameObject* object : objects)
    {
        if (!object || !IsLivingEnemy(*object))
            continue;
        const auto* sprite = dynamic_cast<const Marrowbeck::Sprite*>(object);
        const bool sleepy = object->GetNameValue() == Core::String("sleepypig");
        const std::int32_t animation = sprite ? sprite->GetCurrentAnimationIndexValue() : 0;
        Vector2D apart = object->GetPositionValue();
        apart -= at;
        seen.emplace_back(object, apart.x + at.x);
        const bool under = apart.y >= kFoeUnder && std::fabs(apart.x) < kTouching;
        if ((apart.y < kFoeBelow && !under) || apart.y > kFoeAbove || std::fabs(apart.x) > kFoeSeen)
            continue;
        // One on another row, a floor between them, is met on its own row.
        if (FloorBetween(at.x, at.y, at.y + apart.y) || FloorBetween(at.x + apart.x, at.y, at.y + apart.y))
            continue;
        Foe foe{object, apart, 0.0f, sleepy && animation == 0};
        for (const auto& [before, x] : lastSeen)
            if (before == object)
            {
                const float moved = apart.x + at.x - x;
                foe.closing = apart.x > 0.0f ? -moved : moved;
            }
        foes.push_back(foe);
    }
    lastSeen = std::move(seen);
    std::sort(foes.begin(), foes.end(),
              [](const Foe& a, const Foe& b) { return std::fabs(a.apart.x) < std::fabs(b.apart.x); });
    return foes;
}

bool RouteController::ComboPays(const std::vector<Foe>& foes, int facing)
{
    int struck = 0;
    for (const Foe& foe : foes)
    {
        if (foe.asleep)
            continue;
        const float ahead = foe.apart.x * static_cast<float>(facing);
        if (ahead > 0.0f)
        {
            // One that reaches the hero's front before the fire spreads would cut the combo short.
            if (ahead - foe.closing * kSweepFrames < kTouching)
                return false;
            const float then = ahead - foe.closing * kFireFrames;
            struck += then > kFireNear && then < kFireFar ? 1 : 0;
        }
        else
        {
            const float then = -ahead - foe.closing * kSweepFrames;
            struck += then > 0.0f && then < kSweepFar ? 1 : 0;
        }
    }
    return struck >= 2;
}

std::optional<FrameKeys> RouteController::SeekPotion(const HeroClass& hero, const Marrowbeck::Layer& map) const
{
    if (hero.health > kThirsty || hero.inTheAir)
        return std::nullopt;
    Marrowbeck::GameObjectList objects;
    map.CollectGameObjects(objects);
    const Vector2D at = hero.GetPositionValue();
    const float feet = at.y - kStandHeight;
    const Marrowbeck::GameObject* closest = nullptr;
    for (const Marrowbeck::GameObject* object : objects)
    {
        if (!object || object->IsDestroyRequestedValue() || object->GetNameValue() != Core::String("potion"))
            continue;
        const Vector2D potion = object->GetPositionValue();
        // Within the hero's reach from its row, along ground without gaps or fire.
        const float above = potion.y - feet;
        if (std::fabs(potion.x - at.x) > kPotionSeen || above < 0.0f || above > kStandHeight + kJumpRise + 90.0f)
            continue;
        const bool nearer = !closest || std::fabs(potion.x - at.x) < std::fabs(closest->GetPositionXValue() - at.x);
        if (nearer && Walkable(at.x, potion.x, feet))
            closest = object;
    }
    if (!closest)
        return std::nullopt;
    FrameKeys keys;
    const float dx = closest->GetPositionXValue() - at.x;
    if (std::fabs(dx) > 4.0f)
        (dx < 0.0f ? keys.left : keys.right) = true;
    // One above the hero's body is taken in a jump.
    const std::int32_t animation = hero.GetCurrentAnimationIndexValue();
    const bool ready = animation == HeroClass::kStand || animation == HeroClass::kRun;
    if (std::fabs(dx) < 30.0f && closest->GetPositionYValue() - feet > kStandHeight && ready)
        keys.up = true;
    return keys;
}

void RouteController::Strike(FrameKeys& keys, const HeroClass& hero, int toward, int key)
{
    const bool facesIt = hero.facingLeft == (toward < 0);
    const std::int32_t animation = hero.GetCurrentAnimationIndexValue();
    // Turned first; an attack that has run out (its animation is still current, so the key would
    // not start it again) is ended by a step.
    if (!facesIt || animation == HeroClass::kSmash)
    {
        (toward < 0 ? keys.left : keys.right) = true;
        return;
    }
    if (sinceTap > kTapGap)
    {
        keys.tap = key;
        sinceTap = 0;
        ++strikes;
    }
}

std::optional<FrameKeys> RouteController::Fight(const HeroClass& hero, const Marrowbeck::Layer& map)
{
    FrameKeys keys;
    const std::vector<Foe> foes = FoesAround(hero, map);
    const std::int32_t animation = hero.GetCurrentAnimationIndexValue();
    const bool onGround = !hero.inTheAir;
    if (foes.empty())
    {
        waited = 0;
        return std::nullopt;
    }
    // A smash among enemies runs its course: an arrow or a jump would end it. (Without enemies
    // the route goes on; a wall's smash ends when the wall crumbles.)
    if (animation == HeroClass::kSmash && hero.GetCurrentFrameIndexValue() < kSmashBladeFrames &&
        !hero.IsEndOfAnimationValue())
        return keys;
    const int facing = hero.facingLeft ? -1 : 1;
    // In the air the hero lets the jump carry it: a blow there would stop it over a gap or short
    // of a step. Only an enemy about to meet it is struck, and a sleeping pig the jump passes (the
    // falling blade meets a pig that does not move). On a moving platform, where a blow would
    // hold it while the platform carries it off, only an enemy about to meet it is struck too.
    const Vector2D at = hero.GetPositionValue();
    const float feet = at.y - kStandHeight;
    const bool onPlan = PieceAt(plan, at.x - Resgen::Plans::kHeroRadius, feet, 12.0f, false) ||
                        PieceAt(plan, at.x + Resgen::Plans::kHeroRadius, feet, 12.0f, false);
    if (!onGround || !onPlan)
    {
        for (const Foe& foe : foes)
            if (std::fabs(foe.apart.x) < (foe.asleep && !onGround ? kJumpStrikeFar : kTouching))
            {
                Strike(keys, hero, foe.apart.x < 0.0f ? -1 : 1, HeroClass::kKeyA);
                return keys;
            }
        return std::nullopt;
    }
    if (hero.power >= kComboPower && ComboPays(foes, facing))
    {
        Strike(keys, hero, facing, HeroClass::kKeyC);
        return keys;
    }
    // Any enemy the blade will meet is worth the smash, on either side.
    for (const Foe& foe : foes)
    {
        if (foe.asleep)
            continue;
        const float ahead = foe.apart.x * static_cast<float>(facing);
        const float away = std::fabs(foe.apart.x);
        const float then = ahead > 0.0f ? ahead - foe.closing * kBladeFrames : away - foe.closing * kBackFrames;
        // Turning at the end of its beat, an enemy may not keep its pace: one still beyond the
        // blade's reach is left to come.
        const bool met = ahead > 0.0f ? then > kBladeNear && then < kBladeFar && ahead < kBladeFar
                                      : then > kBackNear && then < kBackFar && away < kBackFar;
        if (away < kTouching || met)
        {
            Strike(keys, hero, facing, HeroClass::kKeyA);
            return keys;
        }
    }
    const Foe& nearest = foes.front();
    const int toward = nearest.apart.x < 0.0f ? -1 : 1;
    const float away = std::fabs(nearest.apart.x);
    const bool ready = animation == HeroClass::kStand || animation == HeroClass::kRun;
    // A sleeping pig on the hero's level ahead is jumped at, to be smashed from the air.
    if (nearest.asleep)
    {
        if (away > kJumpStrikeFar || toward != direction || std::fabs(nearest.apart.y) > kJumpStrikeLevel)
            return std::nullopt;
        if (hero.facingLeft != (toward < 0) || away <= kJumpStrikeNear)
            (toward < 0 ? keys.left : keys.right) = true;
        else
            keys.up = ready;
        return keys;
    }
    // One that comes is waited for, facing it; one that goes is followed when the ground to it
    // is walkable, and waited for when a gap, fire or a step lies between (it turns at the end of
    // its beat). The waits are bounded: an enemy may never come.
    const bool walkable = Walkable(at.x, at.x + nearest.apart.x, feet);
    if ((nearest.closing > 0.0f || !walkable) && away < kWaitFor && waited < kLongestWait)
    {
        ++waited;
        if (hero.facingLeft != (toward < 0))
            (toward < 0 ? keys.left : keys.right) = true;
        return keys;
    }
    return std::nullopt;
}

bool RouteController::FloorBetween(float x, float y0, float y1) const
{
    bool between = false;
    ForEachGroundAt(plan, x, [&](float y) { between = between || (y > std::min(y0, y1) && y < std::max(y0, y1)); });
    return between;
}

bool RouteController::Walkable(float from, float to, float feet) const
{
    for (float x = std::min(from, to); x <= std::max(from, to); x += 10.0f)
        if (!PieceAt(plan, x, feet, 12.0f, false) || PieceAt(plan, x, feet, 12.0f, true))
            return false;
    return true;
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

    // Enemies around are fought first.
    if (std::optional<FrameKeys> fight = Fight(hero, map))
    {
        ++attackFrames;
        return *fight;
    }

    // Hurt, the hero takes a potion near it.
    if (std::optional<FrameKeys> drink = SeekPotion(hero, map))
        return *drink;

    // A wall in the way is struck: facing it, then the smash (only it breaks one).
    if (ObstacleAhead(hero, map, direction))
    {
        const bool facesIt = hero.facingLeft == (direction < 0);
        if (!facesIt)
        {
            (direction < 0 ? keys.left : keys.right) = true;
            return keys;
        }
        // The smash breaks it where it stands.
        if (ready && onGround && sinceTap > kTapGap)
        {
            keys.tap = HeroClass::kKeyA;
            sinceTap = 0;
            ++strikes;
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
        const float feet = at.y - kStandHeight;
        // Carried past a lower point by a fight, the hero turns back while it still stands on
        // the row it drops from.
        int way = direction;
        const bool onRow = PieceAt(plan, at.x - Resgen::Plans::kHeroRadius, feet, 12.0f, false) ||
                           PieceAt(plan, at.x + Resgen::Plans::kHeroRadius, feet, 12.0f, false);
        if (dx * static_cast<float>(direction) < -kReachX && onGround && onRow)
            way = -direction;
        // Toward a lower point the hero walks on until it drops.
        const bool dropping = at.y - target.position.y > kLevelWith && onGround;
        if (std::fabs(dx) > kReachX || dropping)
            (way < 0 ? keys.left : keys.right) = true;
        // A gap on the way to a point level with the hero, or fire ahead, is jumped.
        const float front = at.x + static_cast<float>(way) * (Resgen::Plans::kHeroRadius + kLookAhead);
        // A gap lies between the hero and a point beyond it that has ground to land on.
        const bool gap = !boarding && std::fabs(target.position.y - at.y) < kLevelWith &&
                         (target.position.x - front) * static_cast<float>(way) > 0.0f &&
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
    // Fire on the way to the step is jumped first.
    const float front = at.x + static_cast<float>(direction) * (Resgen::Plans::kHeroRadius + kLookAhead);
    if (PieceAt(plan, front, at.y - kStandHeight, 12.0f, true))
    {
        (direction < 0 ? keys.left : keys.right) = true;
        keys.up = ready;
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
    // A step up onto the point that boards a moving platform waits for the platform.
    const bool stepBoards = *rising + 1 < plan.route.size() && plan.route[*rising + 1].ride &&
                            !IsTeleportPoint(*rising + 1);
    if (ahead <= kJumpFar && stepBoards && !PlatformInReach(*rising, at.y, map))
        return keys;
    (direction < 0 ? keys.left : keys.right) = true;
    if (ahead <= kJumpFar && ready)
        keys.up = true;
    return keys;
}

} // namespace Levels::Testing
