#pragma once
// The engine's one pseudo-random generator and the game's random helpers over it.
// Every user draws from the same sequence; nothing in the engine calls the C library's rand.

#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"

#include <cstdint>

namespace Math
{

// Largest generator value; values run from 0 to this.
inline constexpr int RandomValueMaximum = 32767;

// state := state * 214013 + 2531011 (mod 2^32); the value is bits 16 to 30 of the new state.
// The state starts as if seeded with 1.
void SeedRandomGenerator(std::uint32_t seed);
// The generator's state: seeding with it continues the sequence from here (replays keep it).
std::uint32_t GetRandomGeneratorState();
int NextRandomValue();

} // namespace Math

namespace Marrowbeck
{

void RandomSeed(unsigned int seed);
// Generator value / 32767: from 0 to 1, both ends included.
float RandomUnit();
// RandomUnit() * x.
float RandomFloat(float x);
// An integer between 0 and a inclusive, rounded to the nearest (a fraction of exactly 0.5 rounds
// down), so the two end values are half as likely as each value between them.
int RandomIntMagnitude(int a);
// An integer from a to b, in either order.
int RandomInRange(int a, int b);
float RandomFloatInRange(float a, float b);
Math::Vector2D RandomPointOnSegment(const Math::Vector2D& p, const Math::Vector2D& q);
// One draw for all four components.
Color RandomColorBetween(const Color& c1, const Color& c2);

} // namespace Marrowbeck
