#pragma once
// Lists of reserved ports in the form the system writes, of the lengths that matter to a reader
// of its settings: around a page, past it, and the longest the system writes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace NetworkTesting
{

// Two of every three ports reserved, each pair a span of two numbers: the longest list.
inline std::string LongestReservedList()
{
    std::string text;
    for (std::uint32_t port = 0; port + 1 < 65536; port += 3)
    {
        if (!text.empty())
            text += ',';
        text += std::to_string(port);
        text += '-';
        text += std::to_string(port + 1);
    }
    return text + "\n";
}

// 1,000 reserved ports, one of every two from 10000 (longer than a page), then `after`.
inline std::string ThousandReservedPortsThen(const std::string& after)
{
    std::string text;
    for (std::uint32_t i = 0; i < 1000; ++i)
        text += std::to_string(10000 + 2 * i) + ",";
    return text + after + "\n";
}

// A list `bytes` long (25 to 166,613): one of every two ports from 10000, up to five of every
// two from 1000 first, so that the length comes out exactly.
inline std::string ReservedListOfLength(std::size_t bytes)
{
    std::size_t shorter = 0;
    while ((bytes - 5 * shorter) % 6 != 0)
        ++shorter;
    std::string text;
    for (std::size_t i = 0; i < shorter; ++i)
        text += std::to_string(1000 + 2 * i) + ",";
    for (std::size_t i = 0; i < (bytes - 5 * shorter) / 6; ++i)
        text += std::to_string(10000 + 2 * i) + ",";
    text.back() = '\n';
    return text;
}

} // namespace NetworkTesting
