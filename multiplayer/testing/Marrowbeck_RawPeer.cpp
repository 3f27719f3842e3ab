/*
 * RawPeer drives a recording session by hand so a test can act as a bare client or host of the
 * multiplayer protocol. EnsureInit starts the recorder on first use with a handler that forwards
 * to onEvent. Connect and Host then look for one port usable by both a stream and a datagram
 * socket, and they scrub the events of failed tries through ForgetTry. The send methods choose the
 * socket id from the role. WaitFor, WaitForMessages and Settle pump the session themselves when it
 * is not threaded.
 */
#include "multiplayer/testing/Marrowbeck_RawPeer.h"

#include "network/Network_NetSocket.h"
#include "network/Network_SharedPortSearch.h"

#include <chrono>
#include <thread>

namespace Marrowbeck::Testing
{

RawPeer::RawPeer(bool isThreaded) : threaded(isThreaded)
{
}

RawPeer::~RawPeer()
{
    // Only an initialised recorder is shut down; a peer that never connected or hosted skips this.
    if (started)
        recorder->Shutdown();
}

bool RawPeer::EnsureInit()
{
    if (started)
        return true;
    // The handler is set before Init, so the first delivered event already reaches onEvent; it
    // always returns true.
    recorder.onEvent = [this](Network::NetworkEvent& event) {
        if (onEvent)
            onEvent(event);
        return true;
    };
    // started holds Init's result, so a failed Init is attempted again on the next call.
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
    // Both sockets share one port, free for both. Another program may take it before a bind: the
    // search's next, this try's sockets closed (a socket the session fails to open is closed too).
    Network::SharedPortSearch search(from);
    for (;;)
    {
        Network::NetSocket probe;
        Network::NetAddress at;
        if (!search.Next(probe, at))
            return false;
        // The count before this try lets ForgetTry take out only this try's open and close events.
        const std::size_t since = recorder.RecordedCount();
        const bool stream = session.OpenSocket(3, Network::kSocketStream, at, 0, 0) != nullptr;
        // The probe is closed only after the stream socket's open has been attempted on its port.
        probe.Close();
        if (!stream || !session.OpenSocket(5, Network::kSocketDatagram, at, Network::kSocketServedByIoThread,
                                           Network::kOptionNonBlocking))
        {
            if (stream)
                session.CloseSocket(3, true);
            // If the stream opened, both sockets' closes are awaited: its own CloseSocket plus the
            // failed datagram's. Otherwise only the failed stream's close (1) is awaited.
            if (!ForgetTry(since, stream ? 2 : 1, 3, 5))
                return false;
            continue;
        }
        // A failure from here on returns false with no further try, and the opened sockets stay
        // open.
        if (!session.Connect(3, target) || !session.GetSocketAddress(3, local) ||
            !session.SetSocketFlags(3, Network::kSocketServedByIoThread))
            return false;
        // host is what SendReliable and SendDatagram target.
        host = target;
        return true;
    }
}

bool RawPeer::Host(std::uint32_t backlog)
{
    if (!EnsureInit())
        return false;
    Network::Beck_Session& session = recorder.Session();
    Network::SharedPortSearch search(NetworkTesting::Loopback(0));
    for (;;)
    {
        Network::NetSocket probe;
        Network::NetAddress at;
        if (!search.Next(probe, at))
            return false;
        const std::size_t since = recorder.RecordedCount();
        const bool started = session.StartServer(at, backlog);
        probe.Close();
        if (!started || !session.OpenSocket(4, Network::kSocketDatagram, at, Network::kSocketServedByIoThread,
                                            Network::kOptionNonBlocking))
        {
            if (started)
                session.StopServer(true);
            // This is the same count as Connect's, with listening socket 2 in place of stream
            // socket 3.
            if (!ForgetTry(since, started ? 2 : 1, 2, 4))
                return false;
            continue;
        }
        if (!session.GetSocketAddress(2, local))
            return false;
        hosting = true;
        // As a host, HostAddress reports its own listening address.
        host = local;
        return true;
    }
}

bool RawPeer::ForgetTry(std::size_t since, std::size_t closes, int streamId, int datagramId)
{
    const auto ofTry = [streamId, datagramId](const NetworkTesting::RecordedEvent& event) {
        // Only open and close events of the two ids match; messages and other sockets' events stay
        // recorded.
        return (event.kind == Network::kSocketOpened || event.kind == Network::kSocketClosed) &&
               (event.socketId == streamId || event.socketId == datagramId);
    };
    const auto closedSince = [&] {
        const std::vector<NetworkTesting::RecordedEvent> events = recorder.Events();
        std::size_t count = 0;
        // Counting starts at `since`, so closes recorded before this try are not counted.
        for (std::size_t i = since; i < events.size(); ++i)
            count += ofTry(events[i]) && events[i].kind == Network::kSocketClosed ? 1 : 0;
        return count;
    };
    // If the closes do not arrive within the default deadline, the whole Connect or Host fails.
    if (!WaitFor([&] { return closedSince() >= closes; }))
        return false;
    recorder.TakeOutSince(since, ofTry);
    return true;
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
    // The role picks the socket: listening socket 2 when hosting, stream socket 3 as a client. The
    // datagram senders pick 4 or 5 the same way.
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
        // An unthreaded session delivers events only when processed here; a threaded one delivers
        // them on its worker.
        if (!threaded)
            recorder->ProcessEvents(5, 0, nullptr, nullptr);
        if (pump)
            pump();
        // The condition is checked before the deadline, so a round that finishes late still counts
        // if the condition holds.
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
    // Each round rescans every recorded message, and Clear resets what counts.
    return WaitFor([&] { return Messages(code).size() >= count; }, pump, deadline);
}

void RawPeer::Settle(const std::function<void()>& pump, int rounds)
{
    // Each round sleeps about 2 ms, so the default 20 rounds take roughly 40 ms plus pumping time.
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
