#include "network/Network_LocalPortRange.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

// The file's text (at most 64 KiB): 0, or the error that kept it from being read.
int ReadSmallFile(const char* path, std::string& text)
{
    constexpr std::size_t kLimit = 64 * 1024;
    std::FILE* file = std::fopen(path, "r");
    if (!file)
        return errno;
    char block[4096];
    std::size_t got = 0;
    while (text.size() <= kLimit && (got = std::fread(block, 1, sizeof block, file)) > 0)
        text.append(block, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return failed ? EIO : text.size() > kLimit ? EFBIG : 0;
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
    std::string rangeText;
    std::string reservedText;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::bitset<65536> reserved;
    if (const int error = ReadSmallFile(kRangePath, rangeText))
        return Refuse(kRangePath, std::strerror(error));
    if (!ParseRange(rangeText, first, last))
        return Refuse(kRangePath, "not two port numbers, the first not above the second");
    // A system without reserved ports may lack the setting.
    if (const int error = ReadSmallFile(kReservedPath, reservedText); error != 0 && error != ENOENT)
        return Refuse(kReservedPath, std::strerror(error));
    if (!ParseReserved(reservedText, reserved))
        return Refuse(kReservedPath, "not a comma-separated list of ports and spans of ports");
    range.first = static_cast<std::uint16_t>(first);
    range.last = static_cast<std::uint16_t>(last);
    range.reserved = reserved;
    return true;
}

} // namespace Network
