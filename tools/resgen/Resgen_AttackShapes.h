#pragma once
// Where the hero's blows land, frame by frame: the attack shapes of its collision actor
// (animation 3 slash circles, 4 flurry segments, 5 smash segments, 6 combo circles), in the
// sprite's coordinates (origin at the centre, y up).

#include <span>

namespace Resgen
{

struct AttackCircle
{
    int animation;
    int frame;
    int x, y, radius;
};

struct AttackSegment
{
    int animation;
    int frame;
    int ax, ay, bx, by;
};

std::span<const AttackCircle> GetAttackCircles();
std::span<const AttackSegment> GetAttackSegments();

} // namespace Resgen
