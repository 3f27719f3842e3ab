#include "multiplayer/testing/Marrowbeck_RawPeer.h"

#include "network/Network_NetSocket.h"

#include <thread>

namespace Marrowbeck::Testing
{

namespace
{
constexpr int kSharedPortTries = 16;
}

RawPeer::RawPeer(bool isThreaded) : threaded(isThreaded)
{
}

RawPeer::~RawPeer()
{
    if (started)
        recorder->Shutdown();
}

bool RawPeer::EnsureInit()
{
    if (started)
        return true;
    recorder.onEvent = [this](Network::NetworkEvent& event) {
        if (onEvent)
            onEvent(event);
        return true;
    };
    started = recorder.Init(threaded);
    return started;
}

bool RawPeer::Connect(const Network::NetAddress& target)
{
    return Connect(target, NetworkTesting::Loopback(0));
}

bool RawPeer::Connect(const Network::NetAddress& target, const Network::NetAddress& from)
{
    if (!EnsureInit())
        return false;
    Network::Beck_Session& session = recorder.Session();
    // Both sockets share one port, free for both (a socket the session fails to open, or closes,
    // is an event the tests count).
    for (int attempt = 0; attempt < kSharedPortTries; ++attempt)
    {
        Network::NetSocket probe;
        Network::NetAddress at;
        if (!Network::ChooseSharedPort(from, attempt, probe, at))
            continue;
        probe.Close();
        if (!session.OpenSocket(3, Network::kSocketStream, at, 0, 0) ||
            !session.OpenSocket(5, Network::kSocketDatagram, at, Network::kSocketServedByIoThread,
                                Network::kOptionNonBlocking) ||
            !session.Connect(3, target) || !session.GetSocketAddress(3, local) ||
            !session.SetSocketFlags(3, Network::kSocketServedByIoThread))
            return false;
        host = target;
        return true;
    }
    return false;
}

bool RawPeer::Host(std::uint32_t backlog)
{
    if (!EnsureInit())
        return false;
    Network::Beck_Session& session = recorder.Session();
    for (int attempt = 0; attempt < kSharedPortTries; ++attempt)
    {
        Network::NetSocket probe;
        Network::NetAddress at;
        if (!Network::ChooseSharedPort(NetworkTesting::Loopback(0), attempt, probe, at))
            continue;
        probe.Close();
        if (!session.StartServer(at, backlog) || !session.GetSocketAddress(2, local))
            return false;
        hosting = true;
        host = local;
        return session.OpenSocket(4, Network::kSocketDatagram, local, Network::kSocketServedByIoThread,
                                  Network::kOptionNonBlocking) != nullptr;
    }
    return false;
}

bool RawPeer::OpenStrangerSocket()
{
    if (!EnsureInit())
        return false;
    Network::Beck_Session& session = recorder.Session();
    return session.OpenSocket(6, Network::kSocketDatagram, NetworkTesting::Loopback(0), Network::kSocketServedByIoThread,
                              Network::kOptionNonBlocking) &&
           session.GetSocketAddress(6, stranger);
}

bool RawPeer::SendReliable(std::uint32_t code, const NetProtocol::Bytes& payload)
{
    return SendReliableTo(host, code, payload);
}

bool RawPeer::SendDatagram(std::uint32_t code, const NetProtocol::Bytes& payload)
{
    return SendDatagramTo(host, code, payload);
}

bool RawPeer::SendReliableTo(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload)
{
    return recorder->Send(hosting ? 2 : 3, code, payload.data(), static_cast<std::int32_t>(payload.size()), target,
                          nullptr);
}

bool RawPeer::SendDatagramTo(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload)
{
    return recorder->Send(hosting ? 4 : 5, code, payload.data(), static_cast<std::int32_t>(payload.size()), target,
                          nullptr);
}

bool RawPeer::SendFromStranger(const Network::NetAddress& target, std::uint32_t code, const NetProtocol::Bytes& payload)
{
    return recorder->Send(6, code, payload.data(), static_cast<std::int32_t>(payload.size()), target, nullptr);
}

void RawPeer::Disconnect()
{
    recorder->CloseSocket(3, true);
    recorder->CloseSocket(5, true);
}

std::vector<NetworkTesting::RecordedEvent> RawPeer::Messages(std::uint32_t code)
{
    std::vector<NetworkTesting::RecordedEvent> found;
    for (NetworkTesting::RecordedEvent& event : recorder.EventsOf(Network::kMessageReceived))
        if (event.messageType == code)
            found.push_back(std::move(event));
    return found;
}

bool RawPeer::WaitFor(const std::function<bool()>& condition, const std::function<void()>& pump,
                      std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;)
    {
        if (!threaded)
            recorder->ProcessEvents(5, 0, nullptr, nullptr);
        if (pump)
            pump();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool RawPeer::WaitForMessages(std::uint32_t code, std::size_t count, const std::function<void()>& pump,
                              std::chrono::milliseconds deadline)
{
    return WaitFor([&] { return Messages(code).size() >= count; }, pump, deadline);
}

void RawPeer::Settle(const std::function<void()>& pump, int rounds)
{
    for (int i = 0; i < rounds; ++i)
    {
        if (!threaded)
            recorder->ProcessEvents(5, 0, nullptr, nullptr);
        if (pump)
            pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace Marrowbeck::Testing
