/*
 * Advances one shared 32-bit state with a compare-and-swap loop, so concurrent draws each take
 * their own step. The game's float, integer, point and colour helpers all draw through RandomUnit,
 * so one seed replays them together.
 */
#include "math/Math_Random.h"

#include <atomic>

namespace Math
{

namespace
{
std::atomic<std::uint32_t> s_state{1u};
} // namespace

void SeedRandomGenerator(std::uint32_t seed)
{
    s_state.store(seed, std::memory_order_relaxed);
}

std::uint32_t GetRandomGeneratorState()
{
    return s_state.load(std::memory_order_relaxed);
}

int NextRandomValue()
{
    // Atomic so that a stray draw from another thread cannot tear the state.
    std::uint32_t state = s_state.load(std::memory_order_relaxed);
    std::uint32_t next;
    do
    {
        // On failure compare_exchange_weak reloads `state`, so the step is redone from the newest
        // value and each success advances the sequence exactly once.
        next = state * 214013u + 2531011u;
    } while (!s_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // Bits 16 to 30 give 0 to 32767, matching RandomValueMaximum.
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

} // namespace Math

namespace Marrowbeck
{

namespace
{
Color Sum(const Color& a, const Color& b)
{
    return Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
}

Color Difference(const Color& a, const Color& b)
{
    return Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
}

Color Product(const Color& color, float factor)
{
    return Color(color.r * factor, color.g * factor, color.b * factor, color.a * factor);
}

// Magnitude in 64 bits so that the extreme 32-bit ranges neither overflow nor leave [0, magnitude].
std::int64_t RandomMagnitude(std::int64_t a)
{
    const std::int64_t sign = a < 0 ? -1 : 1;
    const std::int64_t magnitude = a < 0 ? -a : a;
    const float x = RandomUnit() * static_cast<float>(magnitude);
    std::int64_t n = static_cast<std::int64_t>(x);
    // Example: a = -10 and a unit draw of 0.47 give x = 4.7 and n = 4; the fraction 0.7 rounds up
    // to 5, and the result is -5.
    if (x - static_cast<float>(n) > 0.5f)
        ++n;
    // Float rounding of very large magnitudes can overshoot.
    if (n > magnitude)
        n = magnitude;
    return sign * n;
}
} // namespace

void RandomSeed(unsigned int seed)
{
    Math::SeedRandomGenerator(seed);
}

float RandomUnit()
{
    // Dividing in double means a draw of 32767 gives exactly 1.0f.
    return static_cast<float>(static_cast<double>(Math::NextRandomValue()) / 32767.0);
}

float RandomFloat(float x)
{
    return RandomUnit() * x;
}

int RandomIntMagnitude(int a)
{
    return static_cast<int>(RandomMagnitude(a));
}

int RandomInRange(int a, int b)
{
    // The span is taken in 64 bits: a = 10, b = 3 gives -7, a magnitude in [-7, 0], so the result
    // lies in [3, 10].
    const std::int64_t span = static_cast<std::int64_t>(b) - static_cast<std::int64_t>(a);
    return static_cast<int>(static_cast<std::int64_t>(a) + RandomMagnitude(span));
}

float RandomFloatInRange(float a, float b)
{
    return a + RandomFloat(b - a);
}

Math::Vector2D RandomPointOnSegment(const Math::Vector2D& p, const Math::Vector2D& q)
{
    const float u = RandomUnit();
    return p.Add(q.Subtract(p) * u);
}

Color RandomColorBetween(const Color& c1, const Color& c2)
{
    const float u = RandomUnit();
    // A draw of u = 0 gives c1 and u = 1 gives c2, alpha included.
    return Sum(c1, Product(Difference(c2, c1), u));
}

} // namespace Marrowbeck
