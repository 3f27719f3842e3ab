#pragma once
// Loopback helpers for the network tests: a connected stream pair on 127.0.0.1 with ports the
// system chooses, descriptor counting and bounded waits.

#include "network/Network_NetSocket.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <thread>
#include <vector>

namespace NetworkTest
{

using Bytes = std::vector<std::uint8_t>;

inline Network::NetAddress Loopback(std::uint16_t port = 0)
{
    return Network::NetAddress("127.0.0.1", port);
}

// Listener, the client's socket and the server's accepted end.
struct StreamPair
{
    Network::NetSocket listener;
    Network::NetSocket client;
    Network::NetSocket server;

    explicit StreamPair(std::uint32_t listenerOptions = 0)
    {
        EXPECT_TRUE(listener.Open(Network::kSocketStream, Loopback()));
        listener.SetOptions(listenerOptions);
        EXPECT_TRUE(listener.Listen(4));
        EXPECT_TRUE(client.Open(Network::kSocketStream, Loopback()));
        EXPECT_TRUE(client.Connect(listener.GetLocalAddress()));
        Network::NetAddress peer;
        EXPECT_TRUE(listener.Accept(server, peer));
    }
};

inline std::size_t CountOpenDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

inline int BytesWaiting(int handle)
{
    int count = 0;
    return ioctl(handle, FIONREAD, &count) == 0 ? count : -1;
}

// Waits (at most 30 s) until the socket holds at least `count` unread bytes.
inline bool WaitForBytes(int handle, int count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (BytesWaiting(handle) < count)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pollfd entry{handle, POLLIN | POLLPRI, 0};
        poll(&entry, 1, 10);
    }
    return true;
}

// Waits (at most 30 s) until the socket reports an end of stream, an error or a hang-up.
inline bool WaitForHangUp(int handle)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;)
    {
        pollfd entry{handle, POLLIN | POLLRDHUP, 0};
        if (poll(&entry, 1, 10) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
}

inline void SendAll(Network::NetSocket& socket, const Bytes& bytes)
{
    ASSERT_EQ(socket.Send(bytes.data(), static_cast<int>(bytes.size()), 0), static_cast<int>(bytes.size()));
}

// A whole message: header (type, total length) and a payload of `payloadLength` counting bytes.
inline Bytes Message(std::uint32_t type, std::uint32_t payloadLength, std::uint8_t first = 0)
{
    Bytes bytes(8 + payloadLength);
    Network::MessageHeader(type, 8 + payloadLength).Write(bytes.data());
    for (std::uint32_t i = 0; i < payloadLength; ++i)
        bytes[8 + i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

inline Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace NetworkTest
