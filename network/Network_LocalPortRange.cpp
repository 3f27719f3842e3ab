#include "network/Network_LocalPortRange.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace Network
{

namespace
{
constexpr const char* kRangePath = "/proc/sys/net/ipv4/ip_local_port_range";
constexpr const char* kReservedPath = "/proc/sys/net/ipv4/ip_local_reserved_ports";

// Reads text one piece at a time; every step leaves `at` past what it took.
struct TextCursor
{
    std::string_view text;
    std::size_t at = 0;

    void SkipBlanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n'))
            ++at;
    }
    bool Take(char c)
    {
        if (at >= text.size() || text[at] != c)
            return false;
        ++at;
        return true;
    }
    // A port number: decimal digits, at most 65535.
    bool TakePort(std::uint32_t& port)
    {
        const std::size_t start = at;
        port = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        {
            port = port * 10 + static_cast<std::uint32_t>(text[at] - '0');
            if (port > 65535)
                return false;
            ++at;
        }
        return at > start;
    }
    bool AtEnd() const { return at == text.size(); }
};

bool ParseRange(std::string_view text, std::uint32_t& first, std::uint32_t& last)
{
    TextCursor cursor{text};
    cursor.SkipBlanks();
    if (!cursor.TakePort(first))
        return false;
    const std::size_t afterFirst = cursor.at;
    cursor.SkipBlanks();
    if (cursor.at == afterFirst || !cursor.TakePort(last))
        return false;
    cursor.SkipBlanks();
    return cursor.AtEnd() && first <= last;
}

bool ParseReserved(std::string_view text, std::bitset<65536>& reserved)
{
    TextCursor cursor{text};
    cursor.SkipBlanks();
    if (cursor.AtEnd())
        return true;
    do
    {
        std::uint32_t low = 0;
        if (!cursor.TakePort(low))
            return false;
        std::uint32_t high = low;
        if (cursor.Take('-') && (!cursor.TakePort(high) || high < low))
            return false;
        for (std::uint32_t port = low; port <= high; ++port)
            reserved.set(port);
    } while (cursor.Take(','));
    cursor.SkipBlanks();
    return cursor.AtEnd();
}

// Each number of a list of ports is at most five digits and has one separator after it, and no
// port is written twice: no text of the settings is longer.
constexpr std::size_t kLongestText = 65536 * 6;
// Holds the whole text of each setting but a long list of reserved ports.
constexpr std::size_t kFirstRead = 4096;

// The file's whole text: 0, or the error that kept it from being read (EFBIG: longer than
// kLongestText). The system writes a setting's text afresh for each read from its start, as much
// as the read's buffer holds, and gives nothing to a read from further on: a text longer than
// the buffer would end where the buffer did, perhaps inside a number. So the text is read in one
// read from its start, again into a buffer twice as large while a read fills its buffer.
int ReadWholeText(const char* path, std::string& text)
{
    const int handle = open(path, O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return errno;
    char first[kFirstRead];
    std::unique_ptr<char[]> larger;
    char* buffer = first;
    int error = 0;
    for (std::size_t size = kFirstRead;;)
    {
        ssize_t got = 0;
        do
            got = pread(handle, buffer, size, 0);
        while (got < 0 && errno == EINTR);
        if (got < 0)
        {
            error = errno;
            break;
        }
        if (static_cast<std::size_t>(got) < size)
        {
            text.assign(buffer, static_cast<std::size_t>(got));
            break;
        }
        if (size > kLongestText)
        {
            error = EFBIG;
            break;
        }
        size = std::min(2 * size, kLongestText + 1);
        larger.reset(new char[size]);
        buffer = larger.get();
    }
    close(handle);
    return error;
}

const char* ReadFailure(int error)
{
    static_assert(kLongestText == 393216);
    return error == EFBIG ? "longer than any text of the setting (393216 bytes)" : std::strerror(error);
}

bool Refuse(const char* path, const char* reason)
{
    std::fprintf(stderr, "Network: cannot take the local port range from %s: %s\n", path, reason);
    return false;
}
} // namespace

bool ParseLocalPortRange(std::string_view rangeText, std::string_view reservedText, LocalPortRange& range)
{
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::bitset<65536> reserved;
    if (!ParseRange(rangeText, first, last) || !ParseReserved(reservedText, reserved))
        return false;
    range.first = static_cast<std::uint16_t>(first);
    range.last = static_cast<std::uint16_t>(last);
    range.reserved = reserved;
    return true;
}

bool ReadLocalPortRange(LocalPortRange& range)
{
    return ReadLocalPortRange(kRangePath, kReservedPath, range);
}

bool ReadLocalPortRange(const char* rangePath, const char* reservedPath, LocalPortRange& range)
{
    std::string rangeText;
    std::string reservedText;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::bitset<65536> reserved;
    if (const int error = ReadWholeText(rangePath, rangeText))
        return Refuse(rangePath, ReadFailure(error));
    if (!ParseRange(rangeText, first, last))
        return Refuse(rangePath, "not two port numbers, the first not above the second");
    // A system without reserved ports may lack the setting.
    if (const int error = ReadWholeText(reservedPath, reservedText); error != 0 && error != ENOENT)
        return Refuse(reservedPath, ReadFailure(error));
    if (!ParseReserved(reservedText, reserved))
        return Refuse(reservedPath, "not a comma-separated list of ports and spans of ports");
    range.first = static_cast<std::uint16_t>(first);
    range.last = static_cast<std::uint16_t>(last);
    range.reserved = reserved;
    return true;
}

} // namespace Network
