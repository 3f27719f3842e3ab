// The system's local port range and reserved ports as its settings' texts give them: the form the
// system writes, with its blanks and spans, and a refusal of anything else that leaves the range
// as it was.

#include "network/Network_LocalPortRange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct RangeCase
{
    const char* name;
    const char* range;
    const char* reserved;
    bool read;
    std::uint16_t first;
    std::uint16_t last;
    std::vector<std::uint16_t> reservedPorts;
};

TEST(LocalPortRange, TheSystemsTextsGiveTheRangeAndItsReservedPorts)
{
    const RangeCase kCases[] = {
        {"the system's form", "32768\t60999\n", "\n", true, 32768, 60999, {}},
        {"spaces, no reserved setting", "20000 20009", "", true, 20000, 20009, {}},
        {"one port", "20004\t20004\n", "", true, 20004, 20004, {}},
        {"the whole port space", "1\t65535\n", "", true, 1, 65535, {}},
        {"reserved ports and spans", "20000\t20049\n", "20003,20010-20012,20049\n", true, 20000, 20049,
         {20003, 20010, 20011, 20012, 20049}},
        {"a reserved span of one port", "20000\t20009\n", "20005-20005\n", true, 20000, 20009, {20005}},
        {"first above last", "20009\t20000\n", "", false, 0, 0, {}},
        {"one number", "20000\n", "", false, 0, 0, {}},
        {"three numbers", "20000 20009 20010", "", false, 0, 0, {}},
        {"numbers run together", "20000-20009", "", false, 0, 0, {}},
        {"a port past 65535", "20000\t65536\n", "", false, 0, 0, {}},
        {"a long run of digits", "20000\t99999999999999999999\n", "", false, 0, 0, {}},
        {"a sign", "-1 20009", "", false, 0, 0, {}},
        {"a reserved span backwards", "20000\t20009\n", "20008-20002\n", false, 0, 0, {}},
        {"a reserved span without its end", "20000\t20009\n", "20002-\n", false, 0, 0, {}},
        {"a trailing comma", "20000\t20009\n", "20002,\n", false, 0, 0, {}},
        {"a reserved port past 65535", "20000\t20009\n", "70000\n", false, 0, 0, {}},
        {"words", "ports\t20009\n", "", false, 0, 0, {}},
    };
    for (const RangeCase& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Network::LocalPortRange range;
        range.first = 7;
        range.last = 9;
        range.reserved.set(8);
        EXPECT_EQ(Network::ParseLocalPortRange(c.range, c.reserved, range), c.read);
        if (!c.read)
        {
            EXPECT_EQ(range.first, 7);
            EXPECT_EQ(range.last, 9);
            EXPECT_EQ(range.reserved.count(), 1u);
            continue;
        }
        EXPECT_EQ(range.first, c.first);
        EXPECT_EQ(range.last, c.last);
        EXPECT_EQ(range.reserved.count(), c.reservedPorts.size());
        for (const std::uint16_t port : c.reservedPorts)
        {
            EXPECT_TRUE(range.reserved.test(port)) << port;
            EXPECT_FALSE(range.Gives(port)) << port;
        }
        EXPECT_EQ(range.Gives(c.first), c.reservedPorts.empty() || c.reservedPorts.front() != c.first);
        EXPECT_FALSE(range.Gives(c.first - 1u));
        EXPECT_FALSE(range.Gives(c.last + 1u));
    }
}

} // namespace
