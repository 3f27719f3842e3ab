#pragma once
// A bare session of the test process that speaks the multiplayer protocol by hand, as a client
// (stream socket 3 and datagram socket 5 on one address) or as a host (listening socket 2 and
// datagram socket 4). Everything it hears is recorded; with `threaded` its handler runs on a
// worker thread, so it can answer while the layer under test blocks the main thread.
//
//     RawPeer client;
//     ASSERT_TRUE(client.Connect(layer->GetServerAddress()));
//     client.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", player));
//     ASSERT_TRUE(client.WaitForMessage(JoinAnswer, [&] { layer->Update(1 / 60.0f); }));

#include "multiplayer/Marrowbeck_NetProtocol.h"
#include "network/testing/Network_TestSupport.h"

#include <chrono>
#include <functional>
#include <vector>

namespace Marrowbeck::Testing
{

class RawPeer
{
public:
    explicit RawPeer(bool threaded = false);
    ~RawPeer();
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Runs for each event after it is recorded (on the delivering thread); set before the first
    // Connect or Host.
    std::function<void(Network::NetworkEvent&)> onEvent;

    // Client: opens socket 3 and socket 5 on one port free for both and connects socket 3 to the
    // host at once. A port another program takes before a bind costs a try, whose events are
    // not recorded.
    bool Connect(const Network::NetAddress& host);
    // The same from a given loopback address (port 0: any).
    bool Connect(const Network::NetAddress& host, const Network::NetAddress& from);
    // Host: listens on 127.0.0.1 and opens socket 4 on the same port, chosen free for both, with
    // tries as Connect's.
    bool Host(std::uint32_t backlog = 8);
    // Another datagram socket (id 6) on a new port of 127.0.0.1: a stranger's address.
    bool OpenStrangerSocket();

    // As a client, to the host; as a host, to `target`.
    bool SendReliable(std::uint32_t code, const NetProtocol::Bytes& payload);
    bool SendDatagram(std::uint32_t code, const NetProtocol::Bytes& payload);
    bool SendReliableTo(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload);
    bool SendDatagramTo(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload);
    bool SendFromStranger(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload);
    // Closes socket 3 (client) and waits until it is closed.
    void Disconnect();

    // The messages of one code heard so far, in order.
    std::vector<NetworkTesting::RecordedEvent> Messages(std::uint32_t code);
    std::size_t Count(Network::EventKind kind) { return recorder.Count(kind); }
    void Clear() { recorder.ClearEvents(); }
    // Waits (pumping this session, then calling `pump`) until `count` messages of the code are here.
    bool WaitForMessages(std::uint32_t code, std::size_t count, const std::function<void()>& pump = nullptr,
                         std::chrono::milliseconds deadline = NetworkTesting::kDefaultDeadline);
    bool WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump = nullptr,
                 std::chrono::milliseconds deadline = NetworkTesting::kDefaultDeadline);
    // Pumps for a while without expecting anything (to let unwanted traffic arrive).
    void Settle(const std::function<void()>& pump, int rounds = 20);

    const Network::NetAddress& Address() const { return local; }
    const Network::NetAddress& HostAddress() const { return host; }
    const Network::NetAddress& StrangerAddress() const { return stranger; }
    Network::Beck_Session& Session() { return recorder.Session(); }

private:
    bool EnsureInit();
    // A failed try's sockets are closed, each with an event the tests would count: waits for
    // `closes` of the two sockets recorded since `since`, then takes their open and close events
    // since then out.
    bool ForgetTry(std::size_t since, std::size_t closes, int streamId, int datagramId);

    NetworkTesting::RecordingSession recorder;
    bool threaded;
    bool started = false;
    bool hosting = false;
    Network::NetAddress local;
    Network::NetAddress host;
    Network::NetAddress stranger;
};

} // namespace Marrowbeck::Testing
