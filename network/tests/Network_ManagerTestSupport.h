#pragma once
// What the network manager's tests share: a client connected to a session's server, the process's
// threads, descriptors and live objects before and after, and sessions made in each delivery mode.

#include "network/Network_NetworkManager.h"
#include "network/testing/Network_TestSupport.h"

#include "core/Core_Object.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace ManagerTesting
{

// A bare socket is not closed by its destructor: a test's own are closed at its end, so that
// repeated runs do not pile descriptors up.
struct ClosedAtEnd
{
    Network::NetSocket& socket;
    ~ClosedAtEnd() { socket.Close(); }
};

// Starts `session`'s server and connects `client` to it.
inline void ConnectToItsServer(Network::Beck_Session* session, Network::NetSocket& client,
                               Network::NetAddress& server)
{
    ASSERT_TRUE(session->StartServer(NetworkTesting::Loopback(), 4));
    ASSERT_TRUE(session->GetSocketAddress(2, server));
    ASSERT_TRUE(client.Open(Network::kSocketStream, NetworkTesting::Loopback()));
    ASSERT_TRUE(client.Connect(server));
}

// Sends one whole message from `client`.
inline void SendAMessage(Network::NetSocket& client)
{
    const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
    const auto size = static_cast<int>(message.size());
    ASSERT_EQ(client.Send(message.data(), size, 0), size);
}

// Threads, descriptors and live objects (a session is one) of the process.
struct ProcessUse
{
    NetworkTesting::ThreadIds threads = NetworkTesting::ListThreads();
    std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    int objects = Core::Object::GetLiveObjectCount();

    void ExpectBack() const
    {
        EXPECT_EQ(NetworkTesting::WaitForNewThreadsToEnd(threads), "") << "threads left running";
        EXPECT_EQ(NetworkTesting::CountOpenDescriptors(), descriptors) << "descriptors left open";
        EXPECT_EQ(Core::Object::GetLiveObjectCount(), objects) << "sessions or managers left undeleted";
    }
};

enum class Delivery
{
    Pumped,
    Worker,
    ThreadPerEvent
};
constexpr Delivery kDeliveries[] = {Delivery::Pumped, Delivery::Worker, Delivery::ThreadPerEvent};
constexpr Delivery kThreadedDeliveries[] = {Delivery::Worker, Delivery::ThreadPerEvent};

inline const char* NameOf(Delivery delivery)
{
    switch (delivery)
    {
    case Delivery::Pumped:
        return "pumped";
    case Delivery::Worker:
        return "one worker";
    case Delivery::ThreadPerEvent:
        return "a thread an event";
    }
    return "";
}

inline Network::Beck_Session* CreateIn(Network::Beck_Network_Manager& manager, Delivery delivery,
                                       Network::EventHandler handler, const char* name = "s")
{
    const bool threaded = delivery != Delivery::Pumped;
    const std::uint32_t limit = delivery == Delivery::ThreadPerEvent ? 2 : 0;
    return manager.CreateSession(name, "", false, handler, 0, threaded, limit, 1, 1);
}

} // namespace ManagerTesting
