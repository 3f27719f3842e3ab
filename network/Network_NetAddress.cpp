/*
 * Keeps an IPv4 endpoint as 16 bytes: byte 0 the family, bytes 2-3 the port and bytes 4-7 the
 * address in network order, the rest zero. The host text sits beside them, and Clear leaves it
 * alone. Every accessor copies through memcpy, so the array needs no alignment.
 */
#include "network/Network_NetAddress.h"
#include "network/Network_SocketErrors.h"

#include <arpa/inet.h>

#include <cstring>

namespace Network
{

NetAddress::NetAddress()
{
    Clear();
}

NetAddress::NetAddress(const char* host, std::uint16_t port)
{
    Resolve(host, port, *this);
}

void NetAddress::Clear()
{
    bytes.fill(0);
    bytes[0] = 2; // AF_INET, little-endian as it travels
}

void NetAddress::Resolve(const char* host, std::uint16_t port, NetAddress& record)
{
    record.Clear();
    // Example: port 80 stores htons(80). Port 40000 reads as -25536 when taken as signed 16-bit,
    // so, like 0, it stores port 0.
    const std::uint16_t storedPort = static_cast<std::int16_t>(port) > 0 ? htons(port) : 0;
    std::memcpy(record.bytes.data() + 2, &storedPort, 2);
    // With no host, the text from before stays and the address stays zero.
    if (!host)
        return;
    record.hostText = host;
    in_addr_t address = inet_addr(host);
    if (address == INADDR_NONE)
    {
        unsigned int found = 0;
        if (LookupHostName(host, &found))
            address = found;
    }
    if (address == INADDR_NONE)
        address = 0;
    std::memcpy(record.bytes.data() + 4, &address, 4);
}

void NetAddress::UpdateHostText()
{
    in_addr address{};
    address.s_addr = GetAddress();
    char text[INET_ADDRSTRLEN] = {};
    // If the conversion fails, the text is left as it was.
    if (inet_ntop(AF_INET, &address, text, sizeof text))
        hostText = text;
}

Core::String NetAddress::ToString() const
{
    return hostText + " : " + Core::String::FromInt(GetPort());
}

std::uint16_t NetAddress::GetPort() const
{
    std::uint16_t port = 0;
    std::memcpy(&port, bytes.data() + 2, 2);
    return ntohs(port);
}

std::uint32_t NetAddress::GetAddress() const
{
    std::uint32_t address = 0;
    std::memcpy(&address, bytes.data() + 4, 4);
    return address;
}

std::uint8_t NetAddress::GetAddressByte(int index) const
{
    // Index 1 reads bytes[4], the first dotted byte, up to index 4 at bytes[7].
    return index >= 1 && index <= 4 ? bytes[3 + index] : 0;
}

sockaddr_in NetAddress::GetSockAddr() const
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_port, bytes.data() + 2, 2);
    std::memcpy(&address.sin_addr, bytes.data() + 4, 4);
    return address;
}

void NetAddress::SetSockAddr(const sockaddr_in& address)
{
    Clear();
    std::memcpy(bytes.data() + 2, &address.sin_port, 2);
    std::memcpy(bytes.data() + 4, &address.sin_addr, 4);
}

void NetAddress::SetBytes(const std::uint8_t* data)
{
    std::memcpy(bytes.data(), data, kSize);
}

bool NetAddress::operator==(const NetAddress& other) const
{
    return std::memcmp(bytes.data() + 2, other.bytes.data() + 2, 6) == 0;
}

} // namespace Network
