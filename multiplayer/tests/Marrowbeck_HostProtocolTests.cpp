// A hosting layer in a Game against raw clients of the test process: the join answers, the
// session state sent to newcomers, which connections count and when silent ones are closed, the
// relay rules of texts and data, groups, pings, remote input, and hostile traffic that must
// change nothing.

#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "network/testing/Network_QuietStderr.h"

#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "network/Network_MessageDispatcher.h"
#include "network/Network_MessageHeader.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::FreeLoopbackPort;
using NetworkTesting::QuietStderr;
using Testing::RawPeer;

std::int32_t AnswerOf(const NetworkTesting::RecordedEvent& event)
{
    std::int32_t answer = 0;
    EXPECT_TRUE(NetProtocol::ReadJoinAnswer(event.payload, answer));
    return answer;
}

// Connections that never say a word, opened at once without waiting for the host to take them
// in, from the loopback addresses given in turn (127.0.0.1 unless told); the test holds its
// ends open as a flooding peer would.
class SilentFlood
{
public:
    SilentFlood(const Network::NetAddress& host, int count, const std::vector<const char*>& from = {"127.0.0.1"})
        : target(host.GetSockAddr())
    {
        Add(count, from);
    }
    void Add(int count, const std::vector<const char*>& from)
    {
        for (int i = 0; i < count; ++i)
        {
            const int handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (handle < 0)
                continue;
            const sockaddr_in local = Network::NetAddress(from[static_cast<std::size_t>(i) % from.size()], 0).GetSockAddr();
            bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local);
            connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target);
            handles.push_back({handle, POLLIN | POLLRDHUP, 0});
        }
    }
    ~SilentFlood()
    {
        for (const pollfd& entry : handles)
            close(entry.fd);
    }
    SilentFlood(const SilentFlood&) = delete;
    SilentFlood& operator=(const SilentFlood&) = delete;

    std::size_t Size() const { return handles.size(); }
    // How many of them the host has closed.
    std::size_t ClosedByHost()
    {
        if (poll(handles.data(), handles.size(), 0) < 0)
            return 0;
        return static_cast<std::size_t>(std::count_if(handles.begin(), handles.end(), [](const pollfd& entry) {
            return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        }));
    }

private:
    sockaddr_in target;
    std::vector<pollfd> handles;
};

// A flooding peer on the real clock: connections from the loopback addresses given in turn,
// each sending `said` bytes at once if any (a whole message of its own), held open until the
// host closes them. Its ends are closed as the host closes its own, so the test holds only
// the ones alive; it opens at most `budget` in all and then stops by itself.
class Flood
{
public:
    Flood(const Network::NetAddress& host, const std::vector<std::string>& from, std::vector<std::uint8_t> said,
          std::size_t budget)
        : target(host.GetSockAddr()), addresses(from), message(std::move(said)), left(budget)
    {
    }
    ~Flood()
    {
        for (const pollfd& entry : handles)
            close(entry.fd);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Opens up to `count` more (fewer once the budget is spent).
    void Open(std::size_t count)
    {
        for (; count > 0 && left > 0; --count, --left)
        {
            // Blocking: on loopback the handshake ends in the host's queue, before any accept.
            const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (handle < 0)
                continue;
            const sockaddr_in local = Network::NetAddress(addresses[next++ % addresses.size()].c_str(), 0).GetSockAddr();
            if (bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
                connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 ||
                (!message.empty() &&
                 send(handle, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size())))
            {
                close(handle);
                continue;
            }
            ++opened;
            handles.push_back({handle, POLLIN | POLLRDHUP, 0});
        }
    }
    // Closes the ends of the connections the host has closed; how many.
    std::size_t DropClosed()
    {
        if (handles.empty() || poll(handles.data(), handles.size(), 0) < 0)
            return 0;
        const auto gone = std::stable_partition(handles.begin(), handles.end(), [](const pollfd& entry) {
            return (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) == 0;
        });
        const auto count = static_cast<std::size_t>(handles.end() - gone);
        for (auto it = gone; it != handles.end(); ++it)
            close(it->fd);
        handles.erase(gone, handles.end());
        return count;
    }
    std::size_t Alive() const { return handles.size(); }
    std::size_t Opened() const { return opened; }
    bool Spent() const { return left == 0; }

private:
    sockaddr_in target;
    std::vector<std::string> addresses;
    std::vector<std::uint8_t> message;
    std::size_t left;
    std::size_t next = 0;
    std::size_t opened = 0;
    std::vector<pollfd> handles;
};

// Join requests with a wrong password, one a connection from the loopback addresses given in
// turn, sent by a thread of its own at `perSecond` on the real clock (not paced by the host's
// frames), `budget` at most. It reads what the host sends each connection and closes its end
// once the host has closed its own, counting the answers that came before the close.
class JoinFlood
{
public:
    JoinFlood(const Network::NetAddress& host, const std::vector<std::string>& from, double rate, std::size_t most)
        : target(host.GetSockAddr()), perSecond(rate), budget(most)
    {
        for (const std::string& address : from)
            sources.push_back(Network::NetAddress(address.c_str(), 0).GetSockAddr());
        const NetProtocol::Bytes payload =
            NetProtocol::BuildJoinRequest("wrong", BeckPlayer("Mallory", false, false, Network::NetAddress(from[0].c_str(), 0)));
        request.resize(Network::MessageHeader::kSize);
        Network::MessageHeader(JoinRequest, static_cast<std::uint32_t>(request.size() + payload.size())).Write(request.data());
        request.insert(request.end(), payload.begin(), payload.end());
        worker = std::thread([this] { Run(); });
    }
    ~JoinFlood() { Stop(); }
    JoinFlood(const JoinFlood&) = delete;
    JoinFlood& operator=(const JoinFlood&) = delete;

    void Stop()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
    }
    std::size_t Opened() const { return opened.load(); }
    // Answered -2 (wrong password) before the close.
    std::size_t Refused() const { return refused.load(); }
    // Any other answer.
    std::size_t OtherAnswers() const { return otherAnswers.load(); }

private:
    struct Connection
    {
        int handle;
        NetProtocol::Bytes heard;
    };
    // Ends at most this many alive (those in the host's backlog too), so the test's descriptors
    // stay bounded.
    static constexpr std::size_t kMostAlive = 400;

    void Run()
    {
        const auto start = std::chrono::steady_clock::now();
        std::size_t started = 0;
        while (!stopping.load())
        {
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            const std::size_t due = std::min(budget, static_cast<std::size_t>(elapsed.count() * perSecond) + 1);
            const bool idle = started >= due || live.size() >= kMostAlive;
            for (; started < due && live.size() < kMostAlive; ++started)
                Open(sources[started % sources.size()]);
            Hear();
            if (idle)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (const Connection& connection : live)
            close(connection.handle);
    }
    void Open(const sockaddr_in& source)
    {
        const int handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return;
        pollfd writable{handle, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (bind(handle, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0 ||
            (connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS) ||
            poll(&writable, 1, 100) != 1 || getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0 ||
            send(handle, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        {
            close(handle);
            return;
        }
        live.push_back({handle, {}});
        opened.fetch_add(1);
    }
    // Reads what has come; a connection the host has closed is judged by what came before.
    void Hear()
    {
        watched.clear();
        for (const Connection& connection : live)
            watched.push_back({connection.handle, POLLIN | POLLRDHUP, 0});
        if (watched.empty() || poll(watched.data(), watched.size(), 0) <= 0)
            return;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < live.size(); ++i)
        {
            Connection& connection = live[i];
            bool ended = false;
            if (watched[i].revents != 0)
            {
                std::uint8_t bytes[256];
                for (;;)
                {
                    const ssize_t got = recv(connection.handle, bytes, sizeof bytes, 0);
                    if (got > 0)
                    {
                        connection.heard.insert(connection.heard.end(), bytes, bytes + got);
                        continue;
                    }
                    ended = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
                    break;
                }
            }
            if (!ended)
            {
                live[kept++] = std::move(connection);
                continue;
            }
            Judge(connection.heard);
            close(connection.handle);
        }
        live.resize(kept);
    }
    void Judge(const NetProtocol::Bytes& heard)
    {
        if (heard.size() < Network::MessageHeader::kSize)
            return;
        const Network::MessageHeader header = Network::MessageHeader::Read(heard.data());
        std::int32_t answer = 0;
        if (header.type != JoinAnswer || header.length > heard.size() ||
            !NetProtocol::ReadJoinAnswer(NetProtocol::Span(heard.data() + Network::MessageHeader::kSize,
                                                           header.length - Network::MessageHeader::kSize),
                                         answer))
            return;
        (answer == kJoinWrongPassword ? refused : otherAnswers).fetch_add(1);
    }

    sockaddr_in target;
    double perSecond;
    std::size_t budget;
    std::vector<sockaddr_in> sources;
    NetProtocol::Bytes request;
    std::vector<Connection> live;
    std::vector<pollfd> watched;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> opened{0};
    std::atomic<std::size_t> refused{0};
    std::atomic<std::size_t> otherAnswers{0};
    std::thread worker;
};

// `count` silent connections from the loopback addresses given, on a thread of their own: each
// is closed and opened again `life` after it opened, on the real clock, whether or not the host
// has closed it meanwhile. Connection i keeps address i (in turn over the list) for good, or,
// `inTurn`, every opening takes the list's next address, and a connection the host closed is
// opened again at once (a reopening that came before the host saw the close it follows is
// refused, and would leave a place empty for a life). Their first openings are spread over one
// life, so the renewals come one at a time. With a life under the host's grace every one the
// host holds is young.
class RenewingFlood
{
public:
    RenewingFlood(const Network::NetAddress& host, const std::vector<std::string>& from, std::size_t count,
                  std::chrono::milliseconds life, bool inTurn = false)
        : target(host.GetSockAddr()), lifetime(life), openInTurn(inTurn)
    {
        for (const std::string& address : from)
            sources.push_back(Network::NetAddress(address.c_str(), 0).GetSockAddr());
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < count; ++i)
            slots.push_back({-1, sources[i % sources.size()],
                             start + life * static_cast<int>(i) / static_cast<int>(count) - life});
        worker = std::thread([this] { Run(); });
    }
    ~RenewingFlood() { Stop(); }
    RenewingFlood(const RenewingFlood&) = delete;
    RenewingFlood& operator=(const RenewingFlood&) = delete;

    void Stop()
    {
        stopping = true;
        if (worker.joinable())
            worker.join();
    }
    std::size_t Opened() const { return opened.load(); }

private:
    struct Slot
    {
        int handle;
        sockaddr_in source;
        std::chrono::steady_clock::time_point openedAt;
    };

    void Run()
    {
        std::vector<Slot*> due;
        while (!stopping.load())
        {
            // Closed first and opened again a moment later, so the host has seen the close
            // when the new one comes and the place goes to it.
            due.clear();
            const auto now = std::chrono::steady_clock::now();
            if (openInTurn)
                EndClosedByHost(now);
            for (Slot& slot : slots)
            {
                if (now - slot.openedAt < lifetime)
                    continue;
                if (slot.handle >= 0)
                    close(slot.handle);
                slot.handle = -1;
                due.push_back(&slot);
            }
            if (!due.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            for (Slot* slot : due)
                Open(*slot);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (const Slot& slot : slots)
            if (slot.handle >= 0)
                close(slot.handle);
    }
    // The connections the host has closed are due for renewal at `now`.
    void EndClosedByHost(std::chrono::steady_clock::time_point now)
    {
        watched.clear();
        for (const Slot& slot : slots)
            watched.push_back({slot.handle, POLLRDHUP, 0});
        if (poll(watched.data(), watched.size(), 0) <= 0)
            return;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i].handle >= 0 && (watched[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0)
                slots[i].openedAt = now - lifetime;
    }
    void Open(Slot& slot)
    {
        slot.openedAt = std::chrono::steady_clock::now();
        if (openInTurn)
            slot.source = sources[nextSource++ % sources.size()];
        // Non-blocking: on loopback the handshake ends in the host's queue at once.
        const int handle = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return;
        if (bind(handle, reinterpret_cast<const sockaddr*>(&slot.source), sizeof slot.source) != 0 ||
            (connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 && errno != EINPROGRESS))
        {
            close(handle);
            return;
        }
        slot.handle = handle;
        opened.fetch_add(1);
    }

    sockaddr_in target;
    std::chrono::milliseconds lifetime;
    bool openInTurn;
    std::vector<sockaddr_in> sources;
    std::size_t nextSource = 0;
    std::vector<Slot> slots;
    std::vector<pollfd> watched;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> opened{0};
    std::thread worker;
};

// An 8-byte message: a header with no payload.
std::vector<std::uint8_t> BareHeader(std::uint32_t type)
{
    std::vector<std::uint8_t> bytes(Network::MessageHeader::kSize);
    Network::MessageHeader(type, static_cast<std::uint32_t>(bytes.size())).Write(bytes.data());
    return bytes;
}

// Loopback addresses 127.0.<third>.<first> .. 127.0.<third>.<first + count - 1>.
std::vector<std::string> LoopbackAddresses(int third, int first, int count)
{
    std::vector<std::string> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back("127.0." + std::to_string(third) + "." + std::to_string(first + i));
    return addresses;
}

std::vector<const char*> Texts(const std::vector<std::string>& strings)
{
    std::vector<const char*> texts;
    for (const std::string& text : strings)
        texts.push_back(text.c_str());
    return texts;
}

std::size_t CountLines(const std::string& text, const std::string& pattern)
{
    const std::regex expression(pattern);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), expression), std::sregex_iterator()));
}

class HostProtocolTest : public BeckNetTest
{
protected:
    BeckNet* HostLayer(const char* password = "", std::uint32_t maximum = 4, std::uint32_t idle = 0)
    {
        if (!layer)
            layer = Build();
        if (!layer)
            return nullptr;
        layer->Shutdown();
        if (!layer->Start(true, &Game::OnNetworkMessage, "Hall", password, 5, idle, 60, FreeLoopbackPort(SOCK_DGRAM),
                          0) ||
            !layer->HostSession("Host", maximum, 1, 0.25f))
            return nullptr;
        Hooks()->log.clear();
        return layer;
    }
    void Frame() { game->UpdateFrame(1.0f / 60.0f); }
    std::function<void()> Pump()
    {
        return [this] { Frame(); };
    }
    // A frame after the host's I/O thread has begun and finished a cycle since the call, so
    // what reached the host's sockets before the call is in the frame's events: frames counted
    // this way do not depend on how the threads are scheduled.
    void SettledFrame()
    {
        Network::Beck_Session* session = layer->GetSession();
        const std::uint64_t cycles = session->GetIoCycleCount();
        NetworkTesting::WaitUntil([&] { return session->GetIoCycleCount() >= cycles + 2; });
        Frame();
    }
    // Frames at 60 a second on the real clock, as a running game makes them; copies share the pace.
    std::function<void()> PacedFrames()
    {
        auto next = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
        return [this, next] {
            std::this_thread::sleep_until(*next);
            *next = std::max(*next + std::chrono::microseconds(16667), std::chrono::steady_clock::now());
            Frame();
        };
    }
    // A player asks to join `tries` times, from `from(attempt)`, and leaves after each answer, or
    // after the host closed her; `joined` counts the answers that let her in.
    void JoinAgainAndAgain(int tries, const std::function<Network::NetAddress(int)>& from,
                           const std::function<void()>& pump, int& joined)
    {
        for (int attempt = 0; attempt < tries; ++attempt)
        {
            RawPeer her;
            ASSERT_TRUE(her.Connect(layer->GetServerAddress(), from(attempt)));
            her.SendReliable(JoinRequest,
                             NetProtocol::BuildJoinRequest("", BeckPlayer("Eve", false, false, her.Address())));
            ASSERT_TRUE(her.WaitFor(
                [&] { return !her.Messages(JoinAnswer).empty() || her.Count(Network::kSocketClosed) > 0; }, pump));
            joined += !her.Messages(JoinAnswer).empty() && AnswerOf(her.Messages(JoinAnswer)[0]) > 0 ? 1 : 0;
            her.Disconnect();
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                pump();
                return layer->GetSessionPlayersCount() == 1;
            }));
        }
    }
    // Connects the peer and asks to join; the answer, or 0 when none came.
    std::int32_t Join(RawPeer& peer, const char* name, const char* password = "",
                      const Network::NetAddress* claimed = nullptr)
    {
        if (!peer.Connect(layer->GetServerAddress()))
            return 0;
        const BeckPlayer me(name, false, claimed != nullptr, claimed ? *claimed : peer.Address());
        peer.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest(password, me));
        if (!peer.WaitForMessages(JoinAnswer, 1, Pump()))
            return 0;
        return AnswerOf(peer.Messages(JoinAnswer)[0]);
    }
    BeckPlayer* HostPlayerOf(RawPeer& peer)
    {
        for (BeckPlayer* player : layer->GetSessionPlayersVector())
            if (player->GetAddress() == peer.Address())
                return player;
        return nullptr;
    }
    // A player asks to join while pump keeps a flood going: she is answered, admitted, and
    // leaves again, so the next try meets the same host.
    void ExpectSheJoinsThroughTheFlood(const std::function<void()>& pump)
    {
        RawPeer her;
        ASSERT_TRUE(her.Connect(layer->GetServerAddress()));
        her.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer("Eve", false, false, her.Address())));
        ASSERT_TRUE(her.WaitFor(
            [&] { return !her.Messages(JoinAnswer).empty() || her.Count(Network::kSocketClosed) > 0; }, pump));
        ASSERT_FALSE(her.Messages(JoinAnswer).empty()) << "closed without an answer";
        EXPECT_GT(AnswerOf(her.Messages(JoinAnswer)[0]), 0);
        EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
        her.Disconnect();
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return layer->GetSessionPlayersCount() == 1;
        }));
    }
    std::vector<std::string> NamesOfRecords(RawPeer& peer, std::uint32_t code)
    {
        std::vector<std::string> names;
        for (const auto& event : peer.Messages(code))
        {
            BeckPlayer player;
            if (NetProtocol::ReadPlayerRecord(event.payload, player))
                names.push_back(player.GetNameValue().ToStd());
        }
        return names;
    }

    BeckNet* layer = nullptr;
};

TEST_F(HostProtocolTest, JoinAnswersFollowTheRules)
{
    struct Case
    {
        const char* what;
        const char* sessionPassword;
        const char* givenPassword;
        std::uint32_t maximum;
        bool gameAccepts;
        std::int32_t expected; // 1: a new id
        std::vector<std::string> hooks;
    };
    const Case cases[] = {
        {"accepted", "", "anything", 4, true, 1, {"request:Bo", "joined:Bo"}},
        {"right password", "pw", "pw", 4, true, 1, {"request:Bo", "joined:Bo"}},
        {"full beats a wrong password", "pw", "nope", 1, true, kJoinSessionFull, {}},
        {"wrong password", "pw", "nope", 4, true, kJoinWrongPassword, {}},
        {"the game refuses", "", "", 4, false, kJoinRefusedByGame, {"request:Bo"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_NE(HostLayer(c.sessionPassword, c.maximum), nullptr);
        Hooks()->acceptJoins = c.gameAccepts;
        RawPeer peer;
        const std::int32_t answer = Join(peer, "Bo", c.givenPassword);
        EXPECT_EQ(Hooks()->log, c.hooks);
        if (c.expected > 0)
        {
            ASSERT_GT(answer, 0);
            BeckPlayer* joined = HostPlayerOf(peer);
            ASSERT_NE(joined, nullptr);
            EXPECT_EQ(joined->GetIDValue(), static_cast<std::uint32_t>(answer));
            EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
        }
        else
        {
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(layer->GetSessionPlayersCount(), 1u);
            // A refused client's connection is closed after the answer.
            EXPECT_TRUE(peer.WaitFor([&] { return peer.Count(Network::kSocketClosed) > 0; }, Pump()));
        }
    }
}

TEST_F(HostProtocolTest, NewcomerHearsEveryPlayerAndThePresentOnesHearIt)
{
    ASSERT_NE(HostLayer(), nullptr);
    RawPeer first;
    ASSERT_GT(Join(first, "Ann"), 0);
    ASSERT_TRUE(first.WaitForMessages(PlayerJoined, 1, Pump()));
    EXPECT_EQ(NamesOfRecords(first, PlayerJoined), (std::vector<std::string>{"Host"}));
    BeckPlayer hostRecord;
    ASSERT_TRUE(NetProtocol::ReadPlayerRecord(first.Messages(PlayerJoined)[0].payload, hostRecord));
    EXPECT_TRUE(hostRecord.IsHostValue());
    EXPECT_EQ(hostRecord.GetIDValue(), layer->GetLocalPlayerPtr()->GetIDValue());

    // The second claims the host flag and somebody else's address: neither is taken.
    RawPeer second;
    const Network::NetAddress forged("127.0.0.9", 1234);
    const std::int32_t secondId = Join(second, "Bo", "", &forged);
    ASSERT_GT(secondId, 0);
    ASSERT_TRUE(second.WaitForMessages(PlayerJoined, 2, Pump()));
    EXPECT_EQ(NamesOfRecords(second, PlayerJoined), (std::vector<std::string>{"Host", "Ann"}));
    ASSERT_TRUE(first.WaitForMessages(PlayerJoined, 2, Pump()));
    BeckPlayer announced;
    ASSERT_TRUE(NetProtocol::ReadPlayerRecord(first.Messages(PlayerJoined)[1].payload, announced));
    EXPECT_EQ(announced.GetNameValue(), "Bo");
    EXPECT_EQ(announced.GetIDValue(), static_cast<std::uint32_t>(secondId));
    EXPECT_EQ(announced.GetAddress(), second.Address());
    EXPECT_FALSE(announced.IsHostValue());
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"request:Ann", "joined:Ann", "request:Bo", "joined:Bo"}));

    // A second request over a connection that has its player is ignored.
    second.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer("Again", false, false, second.Address())));
    second.Settle(Pump());
    EXPECT_EQ(second.Messages(JoinAnswer).size(), 1u);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 3u);

    // A client leaving is heard by the host's game and announced to the others.
    first.Disconnect();
    ASSERT_TRUE(second.WaitForMessages(PlayerLeft, 1, Pump()));
    EXPECT_EQ(NamesOfRecords(second, PlayerLeft), (std::vector<std::string>{"Ann"}));
    EXPECT_EQ(Hooks()->log.back(), "left:Ann");
    EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
}

TEST_F(HostProtocolTest, OnlyConnectionsThatAskToJoinCountAgainstTheMaximum)
{
    // Four players: the host and three clients. Frames run faster than the clock here, so the
    // time-out is far away: this is about counting, not timing.
    ASSERT_NE(HostLayer("", 4), nullptr);
    layer->SetJoinRequestTimeOut(3600.0f);
    // Every peer here comes from 127.0.0.1.
    layer->SetSilentConnectionsPerAddress(16);
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 0; i < 4; ++i)
    {
        silent.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(silent.back()->Connect(layer->GetServerAddress()));
    }
    silent.back()->Settle(Pump());

    // Four connections that say nothing take no place.
    RawPeer ann;
    ASSERT_GT(Join(ann, "Ann"), 0);
    const auto ask = [&](RawPeer& peer, const char* name) {
        peer.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer(name, false, false, peer.Address())));
        return peer.WaitForMessages(JoinAnswer, 1, Pump()) ? AnswerOf(peer.Messages(JoinAnswer)[0]) : 0;
    };
    // Those that ask take the places left; then the session is full for the next one.
    EXPECT_GT(ask(*silent[0], "Bo"), 0);
    EXPECT_GT(ask(*silent[1], "Cy"), 0);
    EXPECT_EQ(ask(*silent[2], "Di"), kJoinSessionFull);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 4u);
    EXPECT_TRUE(silent[2]->WaitFor([&] { return silent[2]->Count(Network::kSocketClosed) > 0; }, Pump()));
    // The one that has still not asked is kept, and so are the players.
    EXPECT_EQ(silent[3]->Count(Network::kSocketClosed), 0u);
    EXPECT_EQ(ann.Count(Network::kSocketClosed), 0u);
    EXPECT_EQ(silent[0]->Count(Network::kSocketClosed), 0u);
}

TEST_F(HostProtocolTest, AConnectionThatDoesNotAskToJoinIsClosedAfterTheTimeOut)
{
    // The engine clock stands still unless the test moves it.
    Testing::ManualClock clock(1000.0);
    ASSERT_NE(HostLayer(), nullptr);
    EXPECT_EQ(layer->GetJoinRequestTimeOutValue(), 5.0f);
    layer->SetJoinRequestTimeOut(0.5f);
    RawPeer ann;
    ASSERT_GT(Join(ann, "Ann"), 0);

    RawPeer quiet;
    ASSERT_TRUE(quiet.Connect(layer->GetServerAddress()));
    // Taken in during a frame as long as a level load, and followed by more such frames: the
    // time-out runs on the clock, which has not moved, so the connection stays.
    const auto longFrame = [this] { game->UpdateFrame(2.0f); };
    ASSERT_TRUE(quiet.WaitFor([&] { return layer->GetSilentConnectionCount() == 1; }, longFrame));
    quiet.Settle(longFrame, 5);
    EXPECT_EQ(quiet.Count(Network::kSocketClosed), 0u);
    EXPECT_EQ(layer->GetSilentConnectionCount(), 1u);
    // Just short of the time-out: still open.
    clock.Advance(499.0);
    quiet.Settle(Pump(), 5);
    EXPECT_EQ(quiet.Count(Network::kSocketClosed), 0u);

    testing::internal::CaptureStderr();
    clock.Advance(1.0);
    const bool closed = quiet.WaitFor([&] { return quiet.Count(Network::kSocketClosed) > 0; }, Pump());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed);
    EXPECT_EQ(layer->GetSilentConnectionCount(), 0u);
    EXPECT_NE(said.find("closed the connection from " + quiet.Address().ToString().ToStd() +
                        ": no join request in time"),
              std::string::npos)
        << said;

    // A joined player that stays silent keeps its place long after the time-out.
    clock.Advance(60000.0);
    ann.Settle(Pump(), 30);
    EXPECT_EQ(ann.Count(Network::kSocketClosed), 0u);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
    ASSERT_NE(HostPlayerOf(ann), nullptr);
}

TEST_F(HostProtocolTest, ABurstOfSilentConnectionsKeepsTheDescriptorsBoundedAndAPlayerStillJoins)
{
    // 200 connections from one address at once against a 4-player host; the host keeps the
    // first few that have not asked to join and closes the rest, and a real player who comes
    // once their grace has passed is answered within a few frames. The grace is an hour until
    // the test takes it away, which stands for the time passing.
    struct Case
    {
        const char* name;
        std::uint32_t limit;      // 0: the default
        std::uint32_t perAddress; // 0: the default
        std::size_t kept;
    };
    const Case cases[] = {
        {"defaults: four from one address", 0, 0, 4},
        {"the limit over all addresses", 16, 1000, 16},
        {"a lower limit", 3, 4, 3},
    };
    constexpr int kBurst = 200;
    constexpr int kFewFrames = 4;
    ASSERT_NE(HostLayer(), nullptr);
    const std::uint32_t defaultLimit = layer->GetSilentConnectionLimitValue();
    const std::uint32_t defaultPerAddress = layer->GetSilentConnectionsPerAddressValue();
    EXPECT_EQ(defaultLimit, 16u);
    EXPECT_EQ(defaultPerAddress, 4u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The game's budgets: a frame waits up to 3 ms for events.
        ASSERT_NE(HostLayer("", 4, 3), nullptr);
        layer->SetSilentConnectionLimit(c.limit ? c.limit : defaultLimit);
        layer->SetSilentConnectionsPerAddress(c.perAddress ? c.perAddress : defaultPerAddress);
        layer->SetJoinRequestTimeOut(3600.0f);
        layer->SetSilentConnectionGrace(3600.0f);
        testing::internal::CaptureStderr();
        const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
        {
            SilentFlood flood(layer->GetServerAddress(), kBurst);
            ASSERT_EQ(flood.Size(), static_cast<std::size_t>(kBurst));
            // Settled once the host's events of the flood have all been handled too: a frame
            // hands on events for a few milliseconds only, so on a slow machine the closes'
            // events would still be queued ahead of hers and her frames would count them.
            Network::MessageDispatcher& events = layer->GetSession()->GetDispatcher();
            const bool settled = NetworkTesting::WaitUntil([&] {
                Frame();
                return flood.ClosedByHost() == kBurst - c.kept && layer->GetSilentConnectionCount() == c.kept &&
                       events.GetQueueLength() == 0;
            }, std::chrono::seconds(30));
            EXPECT_TRUE(settled) << flood.ClosedByHost() << " closed, " << layer->GetSilentConnectionCount() << " kept";
            // The host holds one descriptor per kept connection; the test holds the flood's ends.
            EXPECT_LE(NetworkTesting::CountOpenDescriptors(), descriptors + kBurst + c.kept);

            // The kept ones' grace passes; the oldest of them makes room for her.
            layer->SetSilentConnectionGrace(0.0f);
            RawPeer ann;
            ASSERT_TRUE(ann.Connect(layer->GetServerAddress()));
            ann.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer("Ann", false, false, ann.Address())));
            // Each frame hands on at least one event: her accept, the close that made room and
            // her request take three at most, and a fourth sends the answer. Counted until the
            // host has answered: her own session hands the answer on in its own time, which
            // frames do not measure.
            int frames = 0;
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                SettledFrame();
                ++frames;
                return layer->GetSessionPlayersCount() == 2;
            }));
            ASSERT_TRUE(ann.WaitForMessages(JoinAnswer, 1));
            EXPECT_GT(AnswerOf(ann.Messages(JoinAnswer)[0]), 0);
            EXPECT_LE(frames, kFewFrames);
            EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
            // Her connection asked, so it no longer counts among the silent ones.
            EXPECT_LE(layer->GetSilentConnectionCount(), c.kept);
        }
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(HostProtocolTest, ClosedConnectionsHaveTheirOwnReportBudget)
{
    // The first from the address is kept while young (an hour of grace here) and each newcomer
    // is closed: 30 closes, more than a budget.
    ASSERT_NE(HostLayer(), nullptr);
    layer->SetSilentConnectionsPerAddress(1);
    layer->SetJoinRequestTimeOut(3600.0f);
    layer->SetSilentConnectionGrace(3600.0f);
    constexpr int kBurst = 31;
    testing::internal::CaptureStderr();
    SilentFlood flood(layer->GetServerAddress(), kBurst);
    const bool settled = NetworkTesting::WaitUntil([&] {
        Frame();
        return flood.ClosedByHost() == kBurst - 1;
    }, std::chrono::seconds(30));
    // A player once the kept one's grace has passed, then a malformed message of hers: it is
    // still reported.
    layer->SetSilentConnectionGrace(0.0f);
    RawPeer ann;
    const auto annId = static_cast<std::uint32_t>(Join(ann, "Ann"));
    NetProtocol::Bytes cut = NetProtocol::BuildText(annId, 1, "cut");
    cut.pop_back();
    // Sent at once: the next settled frame reads it.
    ann.SendReliable(TextMessage, cut);
    SettledFrame();
    ann.Settle(Pump(), 10);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    ASSERT_GT(annId, 0u);
    EXPECT_EQ(CountLines(said, "refused the connection from 127\\.0\\.0\\.1 : \\d+ on socket 2: too many unconfirmed "
                               "connections from its address\n"),
              16u)
        << said;
    EXPECT_EQ(CountLines(said, "further closes of unconfirmed connections of this session are not reported\n"), 1u)
        << said;
    EXPECT_EQ(CountLines(said, "dropped message 10 on socket 2 from 127\\.0\\.0\\.1 : \\d+: malformed text\n"), 1u)
        << said;
}

TEST_F(HostProtocolTest, AFloodWhileNoFrameRunsHoldsNoMoreDescriptorsThanTheLimit)
{
    // 1,000 silent connections from 50 addresses during two seconds of the engine clock with no
    // frame (a level load). The host takes them in as they come and keeps at most the limit,
    // the oldest past its grace giving way to a newcomer.
    Testing::ManualClock clock(1000.0);
    ASSERT_NE(HostLayer(), nullptr);
    layer->SetJoinRequestTimeOut(3600.0f);
    const std::size_t limit = layer->GetSilentConnectionLimitValue();
    const std::vector<std::string> addresses = LoopbackAddresses(1, 1, 50);
    constexpr int kBatches = 10;
    constexpr int kBatch = 100;
    const QuietStderr quiet;
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    {
        SilentFlood flood(layer->GetServerAddress(), 0);
        std::size_t most = 0;
        for (int batch = 0; batch < kBatches; ++batch)
        {
            flood.Add(kBatch, Texts(addresses));
            ASSERT_EQ(flood.Size(), static_cast<std::size_t>((batch + 1) * kBatch));
            // Every connection of the batch taken in or closed (kept ones past their grace
            // closed for newer ones).
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] { return flood.ClosedByHost() == flood.Size() - limit; }))
                << flood.ClosedByHost() << " closed of " << flood.Size();
            // The test holds the flood's ends; the rest is the host's.
            most = std::max(most, NetworkTesting::CountOpenDescriptors() - descriptors - flood.Size());
            clock.Advance(200.0);
        }
        EXPECT_LE(most, limit);

        // Frames again: the kept ones are known as silent, and a player gets in.
        Frame();
        EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
            Frame();
            return layer->GetSilentConnectionCount() == limit;
        })) << layer->GetSilentConnectionCount();
        clock.Advance(layer->GetSilentConnectionGraceValue() * 1000.0);
        RawPeer ann;
        EXPECT_GT(Join(ann, "Ann"), 0);
        EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
    }
}

TEST_F(HostProtocolTest, APlayerWhoConnectedBeforeAFloodIsAnsweredWhenSheAsks)
{
    // She connects from 127.0.0.1; 16 silent connections come from five other addresses (four
    // from the first, three from each other), one more than the limit leaves room for; then her
    // join request is read. The engine clock stands still unless a case moves it.
    struct Case
    {
        const char* name;
        bool framesRun;      // false: no frame from her connect until after the flood
        bool asksFirst;      // her request is sent before the flood
        double clockAdvance; // ms after her request (or connect) and before the flood
    };
    const Case cases[] = {
        {"frames run, she asks after the flood", true, false, 0.0},
        {"no frame runs, she asks after the flood", false, false, 0.0},
        {"no frame runs, she asked before the flood, longer ago than the grace", false, true, 2000.0},
    };
    const std::vector<std::string> flooders = LoopbackAddresses(0, 2, 5);
    const std::vector<const char*> from = {flooders[0].c_str(), flooders[0].c_str(), flooders[1].c_str(),
                                           flooders[2].c_str(), flooders[3].c_str(), flooders[4].c_str(),
                                           flooders[0].c_str(), flooders[1].c_str(), flooders[2].c_str(),
                                           flooders[3].c_str(), flooders[4].c_str(), flooders[0].c_str(),
                                           flooders[1].c_str(), flooders[2].c_str(), flooders[3].c_str(),
                                           flooders[4].c_str()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Testing::ManualClock clock(1000.0);
        ASSERT_NE(HostLayer("", 4), nullptr);
        ASSERT_EQ(layer->GetSilentConnectionLimitValue(), 16u);
        ASSERT_EQ(layer->GetSilentConnectionsPerAddressValue(), 4u);
        {
            const QuietStderr quiet;
            RawPeer her;
            ASSERT_TRUE(her.Connect(layer->GetServerAddress()));
            const auto ask = [&] {
                her.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer("Eve", false, false, her.Address())));
            };
            Network::Beck_Session* session = layer->GetSession();
            // Until the host's I/O thread has had two more cycles, so what she sent is read.
            const auto settleIo = [session] {
                const std::uint64_t cycles = session->GetIoCycleCount();
                NetworkTesting::WaitUntil([&] { return session->GetIoCycleCount() >= cycles + 2; });
            };
            if (c.framesRun)
            {
                ASSERT_TRUE(her.WaitFor([&] { return layer->GetSilentConnectionCount() == 1; }, Pump()));
            }
            if (c.asksFirst)
                ask();
            settleIo();
            clock.Advance(c.clockAdvance);

            SilentFlood flood(layer->GetServerAddress(), static_cast<int>(from.size()), from);
            ASSERT_EQ(flood.Size(), 16u);
            // The newest of them finds no room: every one there is young or has asked. She is
            // not the one closed.
            ASSERT_TRUE(her.WaitFor([&] { return flood.ClosedByHost() + her.Count(Network::kSocketClosed) > 0; },
                                    [&] {
                                        if (c.framesRun)
                                            Frame();
                                    }));
            settleIo();
            EXPECT_EQ(her.Count(Network::kSocketClosed), 0u);
            EXPECT_EQ(flood.ClosedByHost(), 1u);

            if (!c.asksFirst)
                ask();
            ASSERT_TRUE(her.WaitForMessages(JoinAnswer, 1, Pump()));
            EXPECT_GT(AnswerOf(her.Messages(JoinAnswer)[0]), 0);
            EXPECT_EQ(layer->GetSessionPlayersCount(), 2u);
            EXPECT_NE(HostPlayerOf(her), nullptr);
            her.Settle(Pump(), 5);
            EXPECT_EQ(her.Count(Network::kSocketClosed), 0u);
            EXPECT_EQ(layer->GetSilentConnectionCount(), 15u);
        }
    }
}

TEST_F(HostProtocolTest, ASpokenFloodRenewedAfterTheTimeOutDoesNotKeepAPlayerOut)
{
    // Sixteen connections from four addresses fill the host's silent places, each sending one
    // 8-byte message (an unknown code, or a join request with nothing in it), and are opened
    // again as soon as the host closes them after the join time-out. Saying something that is
    // not a join request buys no place, so a player who comes meanwhile gets in, try after try.
    // The real clock; a time-out of 1 s instead of 5 keeps the renewals coming.
    constexpr int kTries = 3;
    constexpr std::size_t kHeld = 16;
    ASSERT_NE(HostLayer("", 8), nullptr);
    ASSERT_EQ(layer->GetSilentConnectionLimitValue(), kHeld);
    layer->SetJoinRequestTimeOut(1.0f);
    const QuietStderr quiet;
    const std::vector<std::string> from = LoopbackAddresses(4, 1, 4);
    // Renewed many times over, a bounded number in all.
    Flood unknown(layer->GetServerAddress(), from, BareHeader(99), kHeld * 20);
    Flood malformed(layer->GetServerAddress(), from, BareHeader(JoinRequest), kHeld * 20);
    const auto renew = [&] {
        unknown.Open(unknown.DropClosed());
        malformed.Open(malformed.DropClosed());
    };
    const auto pump = [&] {
        Frame();
        renew();
    };
    unknown.Open(kHeld / 2);
    malformed.Open(kHeld / 2);
    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        SCOPED_TRACE("try " + std::to_string(attempt));
        // A fresh round of the flood: the last was closed at its time-out and opened again,
        // and the host holds all sixteen and has read what each said.
        const std::size_t before = unknown.Opened() + malformed.Opened();
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return unknown.Opened() + malformed.Opened() >= before + kHeld &&
                   layer->GetSilentConnectionCount() == kHeld && layer->GetSession()->GetDispatcher().GetQueueLength() == 0;
        })) << layer->GetSilentConnectionCount() << " held";
        ASSERT_FALSE(unknown.Spent() || malformed.Spent());

        ExpectSheJoinsThroughTheFlood(pump);
        if (HasFatalFailure())
            return;
    }
}

TEST_F(HostProtocolTest, ASustainedFloodOfNewConnectionsDoesNotKeepAPlayerOut)
{
    // Silent connections from four addresses at tens and at hundreds a second, the host's
    // defaults (16 kept, 4 from one address, 1 s of grace) and the real clock. Once the flood
    // has run longer than the grace, a player comes, several times while it goes on; each time
    // she is answered. The flood is paced by the clock but bounded in count, so it ends by
    // itself on a slow machine too.
    struct Case
    {
        const char* name;
        double perSecond;
    };
    const Case cases[] = {
        {"thirty a second", 30.0},
        {"three hundred a second", 300.0},
    };
    constexpr int kTries = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(HostLayer("", 8), nullptr);
        ASSERT_EQ(layer->GetSilentConnectionGraceValue(), 1.0f);
        const QuietStderr quiet;
        const auto budget = static_cast<std::size_t>(c.perSecond * 30.0);
        Flood flood(layer->GetServerAddress(), LoopbackAddresses(5, 1, 4), {}, budget);
        const auto start = std::chrono::steady_clock::now();
        const auto pump = [&] {
            Frame();
            flood.DropClosed();
            const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
            const auto due = static_cast<std::size_t>(elapsed.count() * c.perSecond) + 1;
            if (due > flood.Opened())
                flood.Open(due - flood.Opened());
        };
        // Longer than the grace, and the host has closed some for newer ones.
        const auto graceEnds = start + std::chrono::milliseconds(1200);
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return std::chrono::steady_clock::now() > graceEnds && flood.Opened() > 16;
        }));
        for (int attempt = 0; attempt < kTries; ++attempt)
        {
            SCOPED_TRACE("try " + std::to_string(attempt));
            ASSERT_FALSE(flood.Spent());
            ExpectSheJoinsThroughTheFlood(pump);
            if (HasFatalFailure())
                return;
        }
        // The host kept its bound all along.
        EXPECT_LE(layer->GetSilentConnectionCount(), 16u);
    }
}

TEST_F(HostProtocolTest, AFloodOfRefusedJoinRequestsDoesNotKeepAPlayerOut)
{
    // Well-formed join requests with a wrong password from fewer addresses than the 16 places,
    // 1,500 connections a second on a thread of their own, against the host's defaults on the
    // real clock: each connection has asked as soon as the host's reader has its request. Players
    // come again and again meanwhile, from addresses the flood does not use: alone, or two behind
    // one address (a household) one after the other, and each gets in. During a gap in the
    // frames (a level load) players come too, as many as the places the flood's addresses leave
    // to others, and each is answered once the frames resume. The flood's requests that the host
    // answers are refused.
    struct Case
    {
        const char* name;
        int addresses;
        int levelLoads; // 0: frames all along; a household comes with frames first
        int comers;     // players who come in one try (in one load)
        bool household; // a try's players share one address
    };
    const Case cases[] = {
        {"four addresses", 4, 0, 1, false},
        {"fifteen addresses", 15, 0, 1, false},
        {"four addresses, a level load", 4, 1, 3, false},
        {"fifteen addresses, level loads", 15, 2, 1, false},
        {"four addresses, a household", 4, 2, 2, true},
        {"fifteen addresses, a household", 15, 2, 2, true},
    };
    constexpr int kTries = 5;
    constexpr double kPerSecond = 1500.0;
    constexpr auto kLevelLoad = std::chrono::milliseconds(1500);
    // Sixty frames a second, as the game runs.
    auto nextFrame = std::chrono::steady_clock::now();
    const auto pump = [&] {
        std::this_thread::sleep_until(nextFrame);
        nextFrame = std::max(nextFrame + std::chrono::microseconds(16667), std::chrono::steady_clock::now());
        Frame();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(HostLayer("pw", 8), nullptr);
        ASSERT_EQ(layer->GetSilentConnectionLimitValue(), 16u);
        const Network::NetAddress host = layer->GetServerAddress();
        const QuietStderr quiet;
        JoinFlood flood(host, LoopbackAddresses(6, 1, c.addresses), kPerSecond,
                        static_cast<std::size_t>(kPerSecond * 60.0));
        // The flood has filled the places more than once over.
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return flood.Refused() >= 32;
        }));
        int tries = 0;
        int joined = 0;
        // Players come from 127.0.7.x, the same addresses in every try as a household's do (a
        // household's both from 127.0.7.1), are answered, and leave again, so the next meet the
        // same host.
        const auto come = [&](const std::function<void(int)>& between) {
            std::vector<std::unique_ptr<RawPeer>> comers;
            const std::size_t before = flood.Opened();
            for (int k = 0; k < c.comers; ++k)
            {
                comers.push_back(std::make_unique<RawPeer>());
                RawPeer& her = *comers.back();
                const std::string from = "127.0.7." + std::to_string(c.household ? 1 : k + 1);
                ASSERT_TRUE(her.Connect(host, Network::NetAddress(from.c_str(), 0)));
                her.SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("pw", BeckPlayer("Eve", false, false, her.Address())));
                between(k);
            }
            for (const auto& her : comers)
            {
                ASSERT_TRUE(her->WaitFor(
                    [&] { return !her->Messages(JoinAnswer).empty() || her->Count(Network::kSocketClosed) > 0; }, pump));
                ++tries;
                joined += !her->Messages(JoinAnswer).empty() && AnswerOf(her->Messages(JoinAnswer)[0]) > 0 ? 1 : 0;
                her->Disconnect();
            }
            // Still flooding: on a busy machine its thread may not have run during a short try.
            EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                pump();
                return flood.Opened() > before;
            })) << "the flood stopped";
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                pump();
                return layer->GetSessionPlayersCount() == 1;
            }));
        };
        // With frames running; a household's second player comes right after the first, both
        // before a frame. A household comes back so often that its address counts as renewing,
        // and then comes during level loads too.
        const int framedTries = c.levelLoads == 0 || c.household ? kTries : 0;
        for (int attempt = 0; attempt < framedTries && !HasFatalFailure(); ++attempt)
            come([](int) {});
        for (int load = 0; load < c.levelLoads && !HasFatalFailure(); ++load)
        {
            // No frame from here until the load ends; the first comes later in each load.
            const auto loadEnds = std::chrono::steady_clock::now() + kLevelLoad;
            std::this_thread::sleep_for(kLevelLoad * load / (c.levelLoads + 1));
            come([&](int k) {
                if (k + 1 < c.comers)
                    std::this_thread::sleep_for(kLevelLoad / (2 * c.comers + 2));
                else
                    std::this_thread::sleep_until(loadEnds);
            });
        }
        if (HasFatalFailure())
            return;
        flood.Stop();
        EXPECT_EQ(joined, tries);
        EXPECT_EQ(tries, (framedTries + c.levelLoads) * c.comers);
        EXPECT_EQ(flood.OtherAnswers(), 0u);
    }
}

TEST_F(HostProtocolTest, TwoPlayersBehindOneAddressKeepTheirGraceWhenNewcomersFindThePlacesFull)
{
    // Two players behind one address (a home router) connect and have not asked yet; the other
    // places are held by young pairs from other addresses, or there are none (a limit of two).
    // Newcomers from addresses of their own find every place taken by a young connection: each
    // is closed itself, and the two then ask and join. An hour of grace: all stay young.
    struct Case
    {
        const char* name;
        std::uint32_t limit;
        int otherPairs;
    };
    const Case cases[] = {
        {"a limit of two", 2, 0},
        {"the default limit, with seven more pairs", 16, 7},
    };
    constexpr std::size_t kNewcomers = 3;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(HostLayer("", 4), nullptr);
        layer->SetSilentConnectionLimit(c.limit);
        layer->SetSilentConnectionGrace(3600.0f);
        layer->SetJoinRequestTimeOut(3600.0f);
        const Network::NetAddress host = layer->GetServerAddress();
        const QuietStderr quiet;
        RawPeer ann;
        RawPeer bo;
        ASSERT_TRUE(ann.Connect(host));
        ASSERT_TRUE(bo.Connect(host));
        ASSERT_EQ(ann.Address().GetAddress(), bo.Address().GetAddress());
        ASSERT_TRUE(ann.WaitFor([&] { return layer->GetSilentConnectionCount() == 2; }, Pump()));
        const std::vector<std::string> others = LoopbackAddresses(8, 1, c.otherPairs);
        SilentFlood pairs(host, 2 * c.otherPairs, Texts(others));
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            Frame();
            return layer->GetSilentConnectionCount() == c.limit;
        }));
        const std::vector<std::string> fresh = LoopbackAddresses(9, 1, static_cast<int>(kNewcomers));
        SilentFlood newcomers(host, 0);
        const auto closes = [&] {
            return newcomers.ClosedByHost() + pairs.ClosedByHost() + ann.Count(Network::kSocketClosed) +
                   bo.Count(Network::kSocketClosed);
        };
        // Bo's events are taken in too while Ann waits.
        const auto pump = [&] {
            Frame();
            bo.Settle(nullptr, 1);
        };
        for (std::size_t i = 0; i < kNewcomers; ++i)
        {
            newcomers.Add(1, {fresh[i].c_str()});
            // The host has closed one for it, or it.
            ASSERT_TRUE(ann.WaitFor([&] { return closes() > i; }, pump));
        }
        ann.Settle(pump, 5);
        EXPECT_EQ(newcomers.ClosedByHost(), kNewcomers);
        EXPECT_EQ(ann.Count(Network::kSocketClosed) + bo.Count(Network::kSocketClosed), 0u);
        EXPECT_EQ(pairs.ClosedByHost(), 0u);

        for (RawPeer* peer : {&ann, &bo})
            peer->SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", BeckPlayer("Pat", false, false, peer->Address())));
        for (RawPeer* peer : {&ann, &bo})
        {
            ASSERT_TRUE(peer->WaitFor(
                [&] { return !peer->Messages(JoinAnswer).empty() || peer->Count(Network::kSocketClosed) > 0; }, Pump()));
            ASSERT_FALSE(peer->Messages(JoinAnswer).empty()) << "closed without an answer";
            EXPECT_GT(AnswerOf(peer->Messages(JoinAnswer)[0]), 0);
        }
        EXPECT_EQ(layer->GetSessionPlayersCount(), 3u);
    }
}

TEST_F(HostProtocolTest, SilentPairsRenewedWithinTheGraceDoNotKeepAPlayerOut)
{
    // Two silent connections from each of 8, 12 or 15 addresses, each closed and opened again
    // 600 ms after it opened (under the 1 s grace, so every one the host holds is young), against
    // the host's defaults on the real clock: the 16 places are held by young ones that have not
    // asked, two at most of an address, as players behind routers would hold them. But each
    // address opens more than three a second, which a household never does: once the flood has
    // run a few seconds, a player comes again and again from an address of her own, and gets in
    // each time.
    struct Case
    {
        const char* name;
        int addresses;
    };
    const Case cases[] = {
        {"eight addresses", 8},
        {"twelve addresses", 12},
        {"fifteen addresses", 15},
    };
    constexpr int kTries = 5;
    constexpr auto kLife = std::chrono::milliseconds(600);
    constexpr auto kWarmUp = std::chrono::seconds(3);
    const std::function<void()> pump = PacedFrames();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(HostLayer("", 8), nullptr);
        ASSERT_EQ(layer->GetSilentConnectionGraceValue(), 1.0f);
        const QuietStderr quiet;
        RenewingFlood flood(layer->GetServerAddress(), LoopbackAddresses(10, 1, c.addresses),
                            2 * static_cast<std::size_t>(c.addresses), kLife);
        // Each address has opened a few pairs.
        const auto warm = std::chrono::steady_clock::now() + kWarmUp;
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return std::chrono::steady_clock::now() > warm &&
                   flood.Opened() >= static_cast<std::size_t>(8 * c.addresses);
        }));
        int joined = 0;
        // The same address each time, as a player trying again has.
        JoinAgainAndAgain(kTries, [](int) { return Network::NetAddress("127.0.11.1", 0); }, pump, joined);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(joined, kTries);
        // The host kept its bound all along.
        EXPECT_LE(layer->GetSilentConnectionCount(), 16u);
    }
}

// The rule's limit, measured by hand rather than checked: a silent flood that keeps every one
// of the 16 places reopened within the 1 s grace (16 connections, each opened again after
// 889 ms: 18 a second, and at once where the host closed it), every opening from the next of N
// addresses in turn, so that each address opens about 18/N a second. A fresh player, from an
// address of her own each time, comes 10 times once the flood has run 30 s (by then every
// count, halving every 4,096 ms, is within 1 % of where it settles), each time 2.1 of the
// flood's cycles after the last came, so that her tries meet the flood at ten points spread over
// its cycle; how often she got in is printed. Run with
//   EMBERHOLD_SILENT_FLOOD_ADDRESSES=N scripts/with-display.sh build/asan/multiplayer/tests/multiplayer_tests
//       --gtest_filter=HostProtocolTest.MeasureFreshPlayersAgainstASilentFloodInTurnFromAddresses
// (N from 1 to 4,000); skipped without the variable.
TEST_F(HostProtocolTest, MeasureFreshPlayersAgainstASilentFloodInTurnFromAddresses)
{
    const char* given = std::getenv("EMBERHOLD_SILENT_FLOOD_ADDRESSES");
    if (!given)
        GTEST_SKIP() << "a measurement: set EMBERHOLD_SILENT_FLOOD_ADDRESSES to the flood's number of addresses";
    char* end = nullptr;
    const long count = std::strtol(given, &end, 10);
    ASSERT_TRUE(end != given && *end == '\0' && count >= 1 && count <= 4000)
        << "EMBERHOLD_SILENT_FLOOD_ADDRESSES must be a whole number from 1 to 4000, not \"" << given << "\"";
    constexpr int kTries = 10;
    constexpr std::size_t kPlaces = 16;
    constexpr auto kLife = std::chrono::milliseconds(889);
    constexpr auto kWarmUp = std::chrono::seconds(30);
    const std::function<void()> pump = PacedFrames();
    ASSERT_NE(HostLayer("", 8), nullptr);
    ASSERT_EQ(layer->GetSilentConnectionGraceValue(), 1.0f);
    ASSERT_EQ(layer->GetSilentConnectionLimitValue(), kPlaces);
    const QuietStderr quiet;
    std::vector<std::string> addresses;
    for (long i = 0; i < count; ++i)
        addresses.push_back("127.1." + std::to_string(i / 250) + "." + std::to_string(1 + i % 250));
    RenewingFlood flood(layer->GetServerAddress(), addresses, kPlaces, kLife, true);
    const auto warm = std::chrono::steady_clock::now() + kWarmUp;
    ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
        pump();
        return std::chrono::steady_clock::now() > warm;
    }));
    int joined = 0;
    const auto first = std::chrono::steady_clock::now();
    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        const auto comes = first + (kLife * 21 / 10) * attempt;
        ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
            pump();
            return std::chrono::steady_clock::now() >= comes;
        }));
        JoinAgainAndAgain(
            1, [attempt](int) { return Network::NetAddress(("127.2.0." + std::to_string(1 + attempt)).c_str(), 0); },
            pump, joined);
        if (HasFatalFailure())
            return;
    }
    std::printf("A fresh player joined %d of %d times against a silent flood from %ld addresses (%zu opened)\n",
                joined, kTries, count, flood.Opened());
    RecordProperty("joined", joined);
    EXPECT_LE(layer->GetSilentConnectionCount(), kPlaces);
}

TEST_F(HostProtocolTest, TextsAndDataFollowTheRelayRules)
{
    ASSERT_NE(HostLayer(), nullptr);
    RawPeer ann;
    RawPeer bo;
    const auto annId = static_cast<std::uint32_t>(Join(ann, "Ann"));
    const auto boId = static_cast<std::uint32_t>(Join(bo, "Bo"));
    ASSERT_GT(annId, 0u);
    ASSERT_GT(boId, 0u);
    const std::uint32_t hostId = layer->GetLocalPlayerPtr()->GetIDValue();
    Hooks()->log.clear();

    // To every player: relayed to both clients (the sender too), heard by the host's game.
    const NetProtocol::Bytes hello = NetProtocol::BuildText(annId, 1, "hello");
    ann.SendReliable(TextMessage, hello);
    ASSERT_TRUE(bo.WaitForMessages(TextMessage, 1, Pump()));
    ASSERT_TRUE(ann.WaitForMessages(TextMessage, 1, Pump()));
    EXPECT_EQ(bo.Messages(TextMessage)[0].payload, hello);
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Ann:hello"}));

    // A group of Ann and the host, known to the host only.
    ann.SendReliable(GroupCreate, NetProtocol::BuildGroupCreate({annId, 40, "Pair", {annId, hostId, 999}}));
    BeckPlayer* annOnHost = HostPlayerOf(ann);
    ASSERT_TRUE(ann.WaitFor([&] { return layer->QueryGroupById(40, annOnHost) != nullptr; }, Pump()));
    BeckGroup* pair = layer->QueryGroupById(40, annOnHost);
    EXPECT_EQ(pair->GetOwnerPlayer(), annOnHost);
    EXPECT_EQ(pair->GetSize(), 2u);
    ann.SendReliable(TextMessage, NetProtocol::BuildText(annId, 40, "pair"));
    ASSERT_TRUE(ann.WaitForMessages(TextMessage, 2, Pump()));
    // Another player cannot use Ann's group.
    bo.SendReliable(TextMessage, NetProtocol::BuildText(boId, 40, "intruder"));
    // Nor a group that does not exist.
    bo.SendReliable(TextMessage, NetProtocol::BuildText(boId, 77, "nowhere"));
    ann.Settle(Pump());
    EXPECT_EQ(bo.Messages(TextMessage).size(), 1u);
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Ann:hello", "text:Ann:pair"}));

    // Data to every player (a message to one player carries group 1 and goes to all).
    const NetProtocol::Bytes data = NetProtocol::BuildData(boId, 1, 5, NetProtocol::Bytes{'x', 'y', 'z'});
    bo.SendDatagram(DataMessage, data);
    ASSERT_TRUE(ann.WaitForMessages(DataMessage, 1, Pump()));
    EXPECT_EQ(ann.Messages(DataMessage)[0].payload, data);
    EXPECT_EQ(Hooks()->log.back(), "data:Bo:5:xyz");

    // Dropping the group; the default group cannot be dropped.
    ann.SendReliable(GroupDestroy, NetProtocol::BuildGroupDestroy(annId, 40));
    ann.SendReliable(GroupDestroy, NetProtocol::BuildGroupDestroy(annId, 1));
    ASSERT_TRUE(ann.WaitFor([&] { return layer->QueryGroupById(40, annOnHost) == nullptr; }, Pump()));
    EXPECT_NE(layer->QueryGroupById(1, annOnHost), nullptr);

    // The host's own senders, with and without echo.
    Hooks()->log.clear();
    ann.Clear();
    bo.Clear();
    EXPECT_TRUE(layer->BroadcastTextMessage(true, "to all", true));
    EXPECT_TRUE(layer->BroadcastTextMessage(false, "quiet", false));
    EXPECT_TRUE(layer->SendTextToPlayer(true, "only Bo", layer->QueryPlayerById(boId), false));
    const std::uint8_t bytes[] = {'o', 'k'};
    EXPECT_TRUE(layer->SendDataToPlayer(true, 9, 2, bytes, layer->QueryPlayerById(annId), true));
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Host:to all", "data:Host:9:ok"}));
    ASSERT_TRUE(bo.WaitForMessages(TextMessage, 3, Pump()));
    ASSERT_TRUE(ann.WaitForMessages(TextMessage, 2, Pump()));
    ASSERT_TRUE(ann.WaitForMessages(DataMessage, 1, Pump()));
    // The unreliable one may overtake the others.
    const auto boTexts = bo.Messages(TextMessage);
    EXPECT_TRUE(std::any_of(boTexts.begin(), boTexts.end(), [&](const auto& message) {
        return message.payload == NetProtocol::BuildText(hostId, boId, "only Bo");
    }));
    EXPECT_EQ(ann.Messages(DataMessage)[0].payload, NetProtocol::BuildData(hostId, 1, 9, NetProtocol::Bytes{'o', 'k'}));
    ann.Settle(Pump());
    EXPECT_EQ(ann.Messages(TextMessage).size(), 2u);
    // Bo may still hear the relay of its own data from before; never the host's data to Ann.
    for (const auto& message : bo.Messages(DataMessage))
        EXPECT_EQ(message.payload, data);
}

TEST_F(HostProtocolTest, PingsReachEveryRemotePlayerAndAnswersSetPingTimes)
{
    ASSERT_NE(HostLayer(), nullptr);
    RawPeer ann;
    const auto annId = static_cast<std::uint32_t>(Join(ann, "Ann"));
    ASSERT_GT(annId, 0u);
    ASSERT_TRUE(ann.OpenStrangerSocket());
    ASSERT_TRUE(ann.WaitForMessages(Ping, 1, Pump()));
    EXPECT_EQ(ann.Messages(Ping)[0].payload, NetProtocol::BuildPlayerId(layer->GetLocalPlayerPtr()->GetIDValue()));
    EXPECT_EQ(ann.Messages(Ping)[0].socketId, 5);

    BeckPlayer* annOnHost = HostPlayerOf(ann);
    ASSERT_NE(annOnHost, nullptr);
    // From another address the answer changes nothing.
    annOnHost->SetPingTime(1.0e9);
    ann.SendFromStranger(layer->GetServerAddress(), PingAnswer, NetProtocol::BuildPlayerId(annId));
    ann.Settle(Pump());
    EXPECT_EQ(annOnHost->GetPingTimeValue(), 1.0e9);
    // From Ann's own socket it is measured against the ping of the frame that delivers it.
    ASSERT_TRUE(ann.WaitFor(
        [&] {
            ann.SendDatagram(PingAnswer, NetProtocol::BuildPlayerId(annId));
            return annOnHost->GetPingTimeValue() < 1.0e9;
        },
        Pump()));
    EXPECT_GE(annOnHost->GetPingTimeValue(), 0.0);
    EXPECT_FALSE(layer->GetPingRecords().empty());
}

TEST_F(HostProtocolTest, RemoteKeysAndMouseReachTheirPlayersDevices)
{
    ASSERT_NE(HostLayer(), nullptr);
    RawPeer ann;
    const auto annId = static_cast<std::uint32_t>(Join(ann, "Ann"));
    ASSERT_GT(annId, 0u);
    BeckPlayer* annOnHost = HostPlayerOf(ann);
    ASSERT_NE(annOnHost, nullptr);
    Input::Keyboard* keyboard = annOnHost->GetKeyboard();
    Input::Mouse* mouse = annOnHost->GetMouse();
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);

    constexpr int kKeyA = 53;
    const auto code = static_cast<std::uint32_t>(Input::GetVirtualKey(kKeyA));
    NetProtocol::Bytes pressed = {1, 1, 0, 1, 0, 0, 0, 0};
    for (int shift = 0; shift < 32; shift += 8)
        pressed.push_back(static_cast<std::uint8_t>(code >> shift));
    NetProtocol::Bytes buttons(28, 0);
    buttons[0] = 1; // left button pressed
    buttons[16] = 40;

    // A state with a partial record, a mouse record one byte short and states from a stranger
    // or naming another player are not applied.
    ASSERT_TRUE(ann.OpenStrangerSocket());
    NetProtocol::Bytes partial = NetProtocol::BuildKeyboardState(annId, pressed);
    partial.push_back(0);
    ann.SendDatagram(KeyboardState, partial);
    ann.SendDatagram(MouseState, NetProtocol::BuildMouseState(annId, NetProtocol::Bytes(27, 1)));
    ann.SendFromStranger(layer->GetServerAddress(), KeyboardState, NetProtocol::BuildKeyboardState(annId, pressed));
    ann.SendFromStranger(layer->GetServerAddress(), MouseState, NetProtocol::BuildMouseState(annId, buttons));
    ann.SendDatagram(KeyboardState, NetProtocol::BuildKeyboardState(layer->GetLocalPlayerPtr()->GetIDValue(), pressed));
    for (int i = 0; i < 10; ++i)
    {
        ann.Settle(nullptr, 2);
        layer->Update(1.0f / 60.0f);
        EXPECT_FALSE(keyboard->IsKeyPressed(kKeyA));
        EXPECT_FALSE(mouse->IsButtonPressed(Input::LeftButton));
    }

    // Ann's own states arrive within a frame; the keyboard clears without new states.
    ASSERT_TRUE(ann.WaitFor(
        [&] {
            ann.SendDatagram(KeyboardState, NetProtocol::BuildKeyboardState(annId, pressed));
            ann.SendDatagram(MouseState, NetProtocol::BuildMouseState(annId, buttons));
            layer->UpdateNetworkInput(1.0f / 60.0f);
            layer->Update(1.0f / 60.0f);
            return keyboard->IsKeyPressed(kKeyA) && mouse->IsButtonPressed(Input::LeftButton);
        }));
    layer->UpdateNetworkInput(1.0f / 60.0f);
    EXPECT_FALSE(keyboard->IsKeyPressed(kKeyA));
}

TEST_F(HostProtocolTest, HostileTrafficChangesNothing)
{
    ASSERT_NE(HostLayer(), nullptr);
    RawPeer ann;
    RawPeer bo;
    const auto annId = static_cast<std::uint32_t>(Join(ann, "Ann"));
    const auto boId = static_cast<std::uint32_t>(Join(bo, "Bo"));
    ASSERT_GT(annId, 0u);
    ASSERT_GT(boId, 0u);
    ASSERT_TRUE(ann.OpenStrangerSocket());
    const std::uint32_t hostId = layer->GetLocalPlayerPtr()->GetIDValue();
    Hooks()->log.clear();
    ann.Clear();
    bo.Clear();

    const auto truncated = [](NetProtocol::Bytes bytes, std::size_t drop) {
        bytes.resize(bytes.size() - drop);
        return bytes;
    };
    const NetProtocol::Bytes bigLength = [] {
        NetProtocol::Bytes bytes = NetProtocol::BuildData(1, 1, 0, NetProtocol::Bytes{1, 2, 3});
        bytes[12] = 0xFF;
        bytes[15] = 0xFF;
        return bytes;
    }();
    // Claimed ids, the host's own id, truncated and over-long payloads, codes only a host sends.
    ann.SendReliable(TextMessage, NetProtocol::BuildText(boId, 1, "as Bo"));
    ann.SendReliable(TextMessage, NetProtocol::BuildText(hostId, 1, "as host"));
    ann.SendReliable(TextMessage, truncated(NetProtocol::BuildText(annId, 1, "cut"), 1));
    ann.SendReliable(DataMessage, bigLength);
    ann.SendReliable(DataMessage, truncated(NetProtocol::BuildData(annId, 1, 0, NetProtocol::Bytes(8, 1)), 5));
    ann.SendReliable(GroupCreate, NetProtocol::BuildGroupCreate({boId, 50, "Stolen", {boId}}));
    ann.SendReliable(GroupCreate, truncated(NetProtocol::BuildGroupCreate({annId, 51, "Cut", {}}), 1));
    ann.SendReliable(GroupCreate, NetProtocol::BuildGroupCreate({annId, 52, "../..", {annId}}));
    ann.SendReliable(GroupDestroy, NetProtocol::BuildGroupDestroy(annId, 1));
    ann.SendReliable(PlayerJoined, NetProtocol::BuildPlayerRecord(BeckPlayer("Ghost", false, false, ann.Address())));
    ann.SendReliable(PlayerLeft, NetProtocol::BuildPlayerRecord(*layer->GetLocalPlayerPtr()));
    ann.SendReliable(JoinAnswer, NetProtocol::BuildJoinAnswer(1));
    ann.SendDatagram(Ping, NetProtocol::BuildPlayerId(annId));
    for (std::uint32_t code : {0u, 7u, 9u, 12u, 13u, 19u, 0xFFFFu})
        ann.SendReliable(code, NetProtocol::BuildPlayerId(annId));
    for (std::uint32_t code = 0; code < 20; ++code)
        ann.SendReliable(code, NetProtocol::Bytes());
    ann.SendFromStranger(layer->GetServerAddress(), TextMessage, NetProtocol::BuildText(annId, 1, "stranger"));
    ann.Settle(Pump(), 40);

    EXPECT_TRUE(Hooks()->log.empty());
    EXPECT_TRUE(bo.Messages(TextMessage).empty());
    EXPECT_TRUE(bo.Messages(DataMessage).empty());
    EXPECT_EQ(layer->GetSessionPlayersCount(), 3u);
    EXPECT_EQ(layer->GetGroups().size(), 1u);
    EXPECT_TRUE(layer->IsNetworkGame());
    EXPECT_EQ(ann.Count(Network::kSocketClosed), 0u);

    // The session still works afterwards.
    ann.SendReliable(TextMessage, NetProtocol::BuildText(annId, 1, "still here"));
    ASSERT_TRUE(bo.WaitForMessages(TextMessage, 1, Pump()));
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"text:Ann:still here"}));
}

} // namespace
} // namespace Marrowbeck
