#pragma once
// What the broadcast thread of a session sends: the announcement packet (header and payload)
// under its mutex, the sending socket (id 0, kept in use while the thread runs) and the target.

#include "network/Network_NetAddress.h"

#include "core/Core_Object.h"

#include <cstdint>

namespace PAL
{
struct Mutex;
}

namespace Network
{

class NetSocket;

class Beck_Broadcast_Data : public Core::Object
{
public:
    Beck_Broadcast_Data() = default;
    ~Beck_Broadcast_Data() override;

    NetSocket* socket = nullptr;
    PAL::Mutex* mutex = nullptr;    // guards the packet and each send
    std::uint8_t* packet = nullptr; // header then payload; its total-length field is what is sent
    std::uint32_t interval = 0;     // ms after each announcement
    NetAddress target;
};

// The announcements' target: the host address with its trailing bytes set to 255 by scope (1:
// a.b.c.255, 2: a.b.255.255, 3: a.255.255.255, any other: 255.255.255.255) and the port.
NetAddress ScopeBroadcastAddress(const NetAddress& host, int scope, std::uint16_t port);

} // namespace Network
