// The count of recent accepts per address: its decay in steps, the carry of part steps however
// often an address comes, and the table's fixed size under a flood from thousands of addresses.

#include "network/Network_RecentAccepts.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using Network::RecentAccepts;

constexpr std::uint32_t kAddress = 0x0900007Fu; // 127.0.0.9 as stored

TEST(RecentAccepts, ACountHalvesEveryHalfLifeInSixteenSteps)
{
    struct Case
    {
        const char* what;
        double after; // ms after the one accept
        std::uint32_t count;
    };
    const Case cases[] = {
        {"at once", 0.0, 256},
        {"within the first step", 255.9, 256},
        {"one step: 2^(-1/16)", 256.0, 245},
        {"three steps", 768.0, 224},
        {"a half-life", 4096.0, 128},
        {"a half-life and a step", 4352.0, 122},
        {"two half-lives", 8192.0, 64},
        {"eight half-lives", 8.0 * 4096.0, 1},
        {"nine half-lives", 9.0 * 4096.0, 0},
        {"a day", 86400000.0, 0},
        {"the clock set back", -500.0, 256},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecentAccepts table;
        EXPECT_EQ(table.Add(kAddress, 1000.0), RecentAccepts::kOne);
        EXPECT_EQ(table.Count(kAddress, 1000.0 + c.after), c.count);
        EXPECT_EQ(table.Count(kAddress + 1, 1000.0 + c.after), 0u);
    }
}

TEST(RecentAccepts, AnAddressThatComesOftenDecaysAsOneThatComesSeldom)
{
    // A minute of accepts at a steady rate ends near rate x half-life / ln 2, the count of a
    // continuous decay, whether the accepts come within a step of one another or not: the part
    // of a step left at each accept carries over. Taking it off would leave the frequent ones
    // with no decay at all.
    struct Case
    {
        double period; // ms between accepts
        double low;    // the count after a minute, in accepts
        double high;
    };
    const Case cases[] = {
        {10.0, 570.0, 600.0},
        {100.0, 57.0, 62.0},
        {300.0, 18.5, 20.5},
        {500.0, 11.0, 12.5},
        {1000.0, 6.0, 6.5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.period);
        RecentAccepts table;
        std::uint32_t count = 0;
        for (double at = 1000.0; at < 61000.0; at += c.period)
            count = table.Add(kAddress, at);
        EXPECT_GE(count, static_cast<std::uint32_t>(c.low * RecentAccepts::kOne));
        EXPECT_LE(count, static_cast<std::uint32_t>(c.high * RecentAccepts::kOne));
    }
}

TEST(RecentAccepts, AFloodFromThousandsOfAddressesNeitherGrowsTheTableNorPushesOutAHeavyOne)
{
    // With the clock standing still, 20 accepts of one address, then one each from 10,000
    // others, then 20 more of the first: the one-shots take the entries of one another.
    for (const std::uint32_t salt : {0u, 0x5EEDu, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(salt);
        RecentAccepts table(salt);
        for (int i = 0; i < 20; ++i)
            table.Add(kAddress, 1000.0);
        for (std::uint32_t i = 1; i <= 10000; ++i)
        {
            const std::uint32_t oneShot = 0x0000000Au | (i << 8); // 10.x.y.0
            EXPECT_EQ(table.Add(oneShot, 1000.0), RecentAccepts::kOne);
            ASSERT_LE(table.Tracked(), RecentAccepts::kCapacity);
            // A new address always finds an entry.
            ASSERT_EQ(table.Count(oneShot, 1000.0), RecentAccepts::kOne);
        }
        EXPECT_EQ(table.Tracked(), RecentAccepts::kCapacity);
        EXPECT_EQ(table.Count(kAddress, 1000.0), 20 * RecentAccepts::kOne);
        EXPECT_EQ(table.Add(kAddress, 1000.0), 21 * RecentAccepts::kOne);
    }
}

} // namespace
