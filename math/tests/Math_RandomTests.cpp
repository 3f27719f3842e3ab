/*
 * Pins down the shared random generator: its sequence for a given seed, its start-up state, and
 * how one 15-bit draw from 0 to 32767 is scaled into units, integer ranges, floats, segment points
 * and colours. Seeding through either namespace's function resets the same state. SeedGiving lets
 * a test choose the next draw, so the extreme draws 0 and 32767 can be checked exactly.
 */
#include "math/Math_Random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>

namespace
{

// A seed whose first draw is `value`.
std::uint32_t SeedGiving(int value)
{
    // Tries seeds upward from 0, applying one generator step and keeping 15 bits, until the draw
    // equals value; from seed 1 this step gives 41, the first expected value below. value must lie
    // in 0..32767 or the search never returns.
    for (std::uint32_t seed = 0;; ++seed)
    {
        if ((((seed * 214013u + 2531011u) >> 16) & 0x7FFFu) == static_cast<std::uint32_t>(value))
            return seed;
    }
}

TEST(RandomTest, FixedSeedGivesTheKnownSequence)
{
    Marrowbeck::RandomSeed(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected)
        EXPECT_EQ(Math::NextRandomValue(), value);

    // The same seed restarts the same sequence, whoever draws.
    Math::SeedRandomGenerator(12345);
    const int first = Math::NextRandomValue();
    const float second = Marrowbeck::RandomUnit();
    Marrowbeck::RandomSeed(12345);
    EXPECT_EQ(Math::NextRandomValue(), first);
    EXPECT_EQ(Marrowbeck::RandomUnit(), second);
}

TEST(RandomTest, StartsAsIfSeededWithOne)
{
    // Other tests draw and seed in this process: look at a fresh one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Threadsafe style runs the check in a re-executed child, so its first draw comes from the
    // untouched state; exit code 0 means it drew 41, as seed 1 would.
    EXPECT_EXIT(std::exit(Math::NextRandomValue() == 41 ? 0 : 1), testing::ExitedWithCode(0), "");
}

TEST(RandomTest, UnitStaysWithinZeroAndOne)
{
    Marrowbeck::RandomSeed(2024);
    for (int i = 0; i < 100000; ++i)
    {
        const float u = Marrowbeck::RandomUnit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }

    // RandomUnit divides the draw by 32767, so the top draw gives exactly 1 and draw 0 exactly 0.
    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomUnit(), 1.0f);
    Math::SeedRandomGenerator(SeedGiving(0));
    EXPECT_EQ(Marrowbeck::RandomUnit(), 0.0f);
}

TEST(RandomTest, IntegerRangesInEitherOrder)
{
    Marrowbeck::RandomSeed(7);
    EXPECT_EQ(Marrowbeck::RandomIntMagnitude(0), 0);
    EXPECT_EQ(Marrowbeck::RandomInRange(5, 5), 5);
    std::set<int> reversed;
    std::set<int> negative;
    for (int i = 0; i < 2000; ++i)
    {
        // Swapped bounds still cover 3..7, and 2000 draws must hit all five values; a negative
        // magnitude covers -10..0, all eleven.
        const int r = Marrowbeck::RandomInRange(7, 3);
        ASSERT_GE(r, 3);
        ASSERT_LE(r, 7);
        reversed.insert(r);
        const int m = Marrowbeck::RandomIntMagnitude(-10);
        ASSERT_GE(m, -10);
        ASSERT_LE(m, 0);
        negative.insert(m);
    }
    EXPECT_EQ(reversed.size(), 5u);
    EXPECT_EQ(negative.size(), 11u);

    // Extreme ranges neither overflow nor leave their bounds.
    Math::SeedRandomGenerator(SeedGiving(32767));
    // The result runs from the first argument at draw 0 to the second at draw 32767, whatever
    // their order, even across the whole int range.
    EXPECT_EQ(Marrowbeck::RandomInRange(INT32_MIN, INT32_MAX), INT32_MAX);
    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomIntMagnitude(INT32_MIN), INT32_MIN);
    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomIntMagnitude(INT32_MAX), INT32_MAX);
    Math::SeedRandomGenerator(SeedGiving(0));
    EXPECT_EQ(Marrowbeck::RandomInRange(INT32_MAX, INT32_MIN), INT32_MAX);
}

TEST(RandomTest, RoundingOfTheMagnitude)
{
    // Draw v out of 32767 scaled by m: the fraction decides, and exactly one half rounds down.
    struct Case
    {
        int draw;
        int a;
        int expected;
    };
    // The magnitude is draw / 32767 × a rounded to nearest: 8191 × 3 / 32767 = 0.74992 becomes 1,
    // and the sign of a carries through to -1.
    const Case cases[] = {
        {16384, 1, 1}, // 0.50002 rounds up
        {16383, 1, 0}, // 0.49998 rounds down
        {8192, 2, 1},  // 0.50003
        {8191, 3, 1},  // 0.74992
        {8191, -3, -1}, {32767, -4, -4},
    };
    for (const Case& c : cases)
    {
        Math::SeedRandomGenerator(SeedGiving(c.draw));
        EXPECT_EQ(Marrowbeck::RandomIntMagnitude(c.a), c.expected) << c.draw << " x " << c.a;
    }

    // 19872 / 32767 x 263 is 159.5 exactly in float: one half rounds toward zero.
    const float x = static_cast<float>(19872.0 / 32767.0) * 263.0f;
    ASSERT_EQ(x, 159.5f);
    Math::SeedRandomGenerator(SeedGiving(19872));
    EXPECT_EQ(Marrowbeck::RandomIntMagnitude(263), 159);
    Math::SeedRandomGenerator(SeedGiving(19872));
    EXPECT_EQ(Marrowbeck::RandomIntMagnitude(-263), -159);
}

TEST(RandomTest, FloatsPointsAndColours)
{
    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomFloat(3.5f), 3.5f);
    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomFloatInRange(4.0f, -2.0f), -2.0f);
    Math::SeedRandomGenerator(SeedGiving(0));
    EXPECT_EQ(Marrowbeck::RandomFloatInRange(4.0f, -2.0f), 4.0f);

    Math::SeedRandomGenerator(SeedGiving(32767));
    EXPECT_EQ(Marrowbeck::RandomPointOnSegment(Math::Vector2D(1, 1), Math::Vector2D(3, 5)),
              Math::Vector2D(3, 5));

    Marrowbeck::RandomSeed(99);
    for (int i = 0; i < 100; ++i)
    {
        // A single draw t places the point at a + t(b − a), so y stays half of x along (0, 0)–(4,
        // 2); a colour likewise scales all four channels by one draw.
        const Math::Vector2D p = Marrowbeck::RandomPointOnSegment(Math::Vector2D(0, 0), Math::Vector2D(4, 2));
        ASSERT_NEAR(p.y, p.x / 2.0f, 1e-6f); // one draw for both components
        const Color c = Marrowbeck::RandomColorBetween(Color(0, 0, 0, 0), Color(1, 0.5f, 0.25f, 1));
        ASSERT_NEAR(c.g, c.r * 0.5f, 1e-6f);
        ASSERT_NEAR(c.b, c.r * 0.25f, 1e-6f);
        ASSERT_EQ(c.a, c.r);
    }
}

} // namespace
