/*
 * Reads a host's LAN announcement: ReadAnnouncement checks that the 29 fixed bytes and both texts
 * fit in the payload, fills a local BeckBroadcast and only then copies it into entry.
 */
#include "network/Marrowbeck_BeckBroadcast.h"

#include "core/Core_Object.h"
#include "network/Network_MessageHeader.h"

#include <cstring>

namespace Marrowbeck
{

void BeckBroadcast::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "BeckBroadcast");
}

bool BeckBroadcast::ReadAnnouncement(const std::uint8_t* payload, std::size_t length, BeckBroadcast& entry)
{
    if (!payload || length < kFixedSize)
        return false;
    const std::uint64_t nameLength = Network::MessageHeader::ReadLittleEndian(payload + 25);
    // In 64 bits, so a huge L cannot wrap past the payload's length.
    if (kFixedSize + nameLength > length)
        return false;
    // For example, with L = 5 the id starts at byte 34, so in a 40-byte payload memchr scans the
    // last 6 bytes for the id's zero.
    const std::size_t idStart = kFixedSize + static_cast<std::size_t>(nameLength);
    const void* idEnd = std::memchr(payload + idStart, 0, length - idStart);
    if (!idEnd)
        return false;

    BeckBroadcast read;
    read.address.SetBytes(payload);
    read.address.UpdateHostText();
    read.maximumPlayers = Network::MessageHeader::ReadLittleEndian(payload + 16);
    read.playersNumber = Network::MessageHeader::ReadLittleEndian(payload + 20);
    read.passwordFlag = payload[24];
    const auto* name = reinterpret_cast<const char*>(payload + kFixedSize);
    // strnlen stops at the first zero within the L bytes, so the name keeps only its text before
    // that zero even when L is larger.
    read.hostName = Core::String(name, strnlen(name, static_cast<std::size_t>(nameLength)));
    const auto* id = reinterpret_cast<const char*>(payload + idStart);
    read.networkId = Core::String(id, static_cast<std::size_t>(static_cast<const char*>(idEnd) - id));
    entry = read;
    return true;
}

} // namespace Marrowbeck
