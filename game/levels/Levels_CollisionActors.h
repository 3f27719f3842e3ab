#pragma once
// The game's 101 collision actors as compiled-in data: per actor its animations, per animation
// its frames, per frame one bounding rectangle (top, left, right, bottom), then its line
// segments and circles with their user ids, in order. The builders make each actor's animations,
// frames and shapes afresh, every rectangle and shape with the flip flag set.

#include "collision/Collision_CollisionActor.h"
#include "game/levels/Levels_BuildContext.h"
#include "math/Math_Vector2D.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Marrowbeck
{
class Game;
}

namespace Levels
{

struct ActorRect
{
    float top = 0.0f;
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

struct ActorSegment
{
    Math::Vector2D a{};
    Math::Vector2D b{};
    std::int32_t userId = 0;
};

struct ActorCircle
{
    Math::Vector2D center{};
    float radius = 0.0f;
    std::int32_t userId = 0;
};

struct ActorFrame
{
    ActorRect rectangle{};
    std::span<const ActorSegment> segments{};
    std::span<const ActorCircle> circles{};
};

using ActorAnimation = std::span<const ActorFrame>;
using ActorData = std::span<const ActorAnimation>;

inline constexpr std::uint32_t kCollisionActorCount = 101;

// Actors 0 to 100, in index order.
std::span<const ActorData> GetCollisionActorData();

// A new actor from its data with all its animations and frames (null for an index past 100).
// The caller owns the tree (Collision2D::DeleteCollisionActorTree frees it).
Collision2D::CollisionActor* BuildCollisionActor(std::uint32_t index);

// Actors 0 to 99, then 100: each built whole, then put in its slot of the context and appended
// to the Game's collision assets, which own it.
void CreateAllCollisionActors(BuildContext& context, Marrowbeck::Game& game);

// The frames of each animation of actor `index` (empty for an index past 100): what a sprite
// that names the actor must have.
std::vector<std::uint32_t> CollisionActorFrameCounts(std::uint32_t index);

} // namespace Levels
