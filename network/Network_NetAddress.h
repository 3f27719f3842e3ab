#pragma once
// An IPv4 endpoint kept as the 16 bytes of a socket address, exactly as they travel inside
// player records: family 2 (little-endian), port and address in network byte order, 8 zeros.

#include "core/Core_String.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>

namespace Network
{

class NetAddress
{
public:
    static constexpr std::size_t kSize = 16;
    using Bytes = std::array<std::uint8_t, kSize>;

    NetAddress();
    NetAddress(const char* host, std::uint16_t port);

    // Clears the record and fills it from a host text (dotted or a name; null keeps the text)
    // and a port (taken as signed 16-bit: 0 and 32768-65535 store port 0). A name that does not
    // resolve, and the text 255.255.255.255, give the any address.
    static void Resolve(const char* host, std::uint16_t port, NetAddress& record);

    // The text becomes the dotted form of the stored address.
    void UpdateHostText();
    const Core::String& GetHostText() const { return hostText; }
    // "text : port".
    Core::String ToString() const;

    std::uint16_t GetPort() const;          // host byte order
    std::uint32_t GetAddress() const;       // network byte order, as stored
    // Index 1-4: the address byte in dotted order; any other index 0.
    std::uint8_t GetAddressByte(int index) const;

    sockaddr_in GetSockAddr() const;
    // Takes the address part of a socket address the system filled; the text is kept.
    void SetSockAddr(const sockaddr_in& address);
    const Bytes& GetBytes() const { return bytes; }
    // Takes 16 bytes as they travel (GetSockAddr always answers family AF_INET).
    void SetBytes(const std::uint8_t* data);
    void SetHostText(const Core::String& text) { hostText = text; }

    // Port and address only; family and text do not count.
    bool operator==(const NetAddress& other) const;
    bool operator!=(const NetAddress& other) const { return !(*this == other); }

private:
    void Clear();

    Bytes bytes{};
    Core::String hostText;
};

} // namespace Network
