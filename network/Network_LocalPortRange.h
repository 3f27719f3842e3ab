#pragma once
// The ports the system gives a socket bound to port 0: its local port range, less the ports
// reserved for programs that bind them by number (the system never gives those).

#include <bitset>
#include <cstdint>
#include <string_view>

namespace Network
{

struct LocalPortRange
{
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::bitset<65536> reserved;

    bool Gives(std::uint32_t port) const { return port >= first && port <= last && !reserved.test(port); }
};

// From the texts of the system's settings: `rangeText` two port numbers, the first not above the
// second ("32768\t60999"), and `reservedText` a comma-separated list of ports and spans of ports
// ("8080,9000-9010"), empty for none. False, with `range` unchanged, for text of any other form.
bool ParseLocalPortRange(std::string_view rangeText, std::string_view reservedText, LocalPortRange& range);

// The system's, as this thread's network namespace sets it. False, with one line on the error
// stream naming the file and the reason, where it cannot be read whole or is not of that form.
bool ReadLocalPortRange(LocalPortRange& range);
// The same from the texts of the files at `rangePath` and `reservedPath` (none there: no reserved
// ports), each read whole in one read from its start, as the system's settings must be: they give
// nothing to a read from further on. A text longer than any of the settings' (393,216 bytes, every
// port in the list) is refused.
bool ReadLocalPortRange(const char* rangePath, const char* reservedPath, LocalPortRange& range);

} // namespace Network
