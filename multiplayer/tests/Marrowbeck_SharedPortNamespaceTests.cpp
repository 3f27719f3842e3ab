// A player's stream and datagram sockets share one port, chosen free for both where no port is
// given. In private network namespaces whose ten-port range one kind of socket nearly fills,
// every place that chooses it (the layer hosting with port 0 or joining, the raw test peer
// hosting or connecting) finds such a port every time, also while another program binds the
// range's ports in turn; a port another program takes between the choice and a bind costs a try
// and leaves nothing of it behind; and a host with no port left for its announcements can host
// once one is free. Skipped when the kernel refuses user
// namespaces.

#include "multiplayer/Marrowbeck_BeckNet.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "network/Network_SharedPortSearch.h"
#include "network/testing/Network_NamespaceRunner.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Another program that takes a port between its choice and the bind. Armed for one kind of
// socket, it binds a socket of its own to the address asked for just before the second bind of
// that kind to one port (the first is the choice's, the second the session's own), once. Held
// until it is disarmed, or closed just before this program's bind to that port number
// `releaseAt` after the take, when that is above 0. Every other bind goes through unchanged.
struct PortTaker
{
    std::mutex lock;
    int armedType = 0;
    int releaseAt = 0;
    int bindsSinceTake = 0;
    std::set<std::uint16_t> bound[3];
    int handle = -1;
    std::uint16_t port = 0;
};
PortTaker g_taker;
// Every bind this program makes: what a search for a shared port costs.
std::atomic<std::uint64_t> g_binds{0};
// By port, under the taker's lock: the tries each port had.
std::uint32_t g_bindsAt[65536];

// Another program's sockets of both kinds on one port, closed (under the taker's lock) just
// before this program's bind to that port number `binds`, when it is above 0.
struct BothKindsHold
{
    std::uint16_t port = 0;
    int binds = 0;
    std::vector<int> handles;
};
BothKindsHold g_hold;

int SystemBind(int handle, const sockaddr* address, socklen_t length)
{
    return static_cast<int>(syscall(SYS_bind, handle, address, length));
}

void ArmPortTaker(int type, int releaseAt = 0)
{
    std::lock_guard<std::mutex> guard(g_taker.lock);
    g_taker.armedType = type;
    g_taker.releaseAt = releaseAt;
    g_taker.bindsSinceTake = 0;
}

// The port taken (0: none), its socket closed.
std::uint16_t DisarmPortTaker()
{
    std::lock_guard<std::mutex> guard(g_taker.lock);
    g_taker.armedType = 0;
    g_taker.releaseAt = 0;
    for (std::set<std::uint16_t>& ports : g_taker.bound)
        ports.clear();
    if (g_taker.handle >= 0)
        close(g_taker.handle);
    g_taker.handle = -1;
    return std::exchange(g_taker.port, 0);
}

} // namespace

// This program's own bind, which the library's calls reach; the system's is called directly.
extern "C" int bind(int handle, const sockaddr* address, socklen_t length) noexcept
{
    g_binds.fetch_add(1);
    std::lock_guard<std::mutex> guard(g_taker.lock);
    if (address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in))
    {
        sockaddr_in asked{};
        std::memcpy(&asked, address, sizeof asked);
        ++g_bindsAt[ntohs(asked.sin_port)];
    }
    if (g_hold.binds > 0 && address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in))
    {
        sockaddr_in asked{};
        std::memcpy(&asked, address, sizeof asked);
        if (ntohs(asked.sin_port) == g_hold.port && --g_hold.binds == 0)
        {
            for (const int held : g_hold.handles)
                close(held);
            g_hold.handles.clear();
        }
    }
    if (g_taker.armedType == 0 || !address || address->sa_family != AF_INET || length < sizeof(sockaddr_in))
        return SystemBind(handle, address, length);
    int type = 0;
    socklen_t typeLength = sizeof type;
    getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &typeLength);
    if (type != SOCK_STREAM && type != SOCK_DGRAM)
        return SystemBind(handle, address, length);
    sockaddr_in asked{};
    std::memcpy(&asked, address, sizeof asked);
    const std::uint16_t askedPort = ntohs(asked.sin_port);
    if (g_taker.port != 0 && askedPort == g_taker.port && g_taker.handle >= 0 &&
        ++g_taker.bindsSinceTake == g_taker.releaseAt)
    {
        close(g_taker.handle);
        g_taker.handle = -1;
    }
    if (type == g_taker.armedType && g_taker.port == 0 && askedPort != 0 && g_taker.bound[type].count(askedPort))
    {
        g_taker.handle = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        if (g_taker.handle >= 0 && SystemBind(g_taker.handle, address, length) == 0)
            g_taker.port = askedPort;
    }
    const int result = SystemBind(handle, address, length);
    if (result == 0)
    {
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        if (getsockname(handle, reinterpret_cast<sockaddr*>(&local), &localLength) == 0)
            g_taker.bound[type].insert(ntohs(local.sin_port));
    }
    return result;
}

namespace Marrowbeck
{
namespace
{

using Testing::RawPeer;

constexpr std::uint16_t kRangeFirst = 20000;
constexpr std::uint16_t kRangeLast = 20009;
// Outside the range, so it holds none of its ports.
constexpr std::uint16_t kAnnouncementPort = 20100;
constexpr int kTries = 20;
// Each begins as the other program holds the shared port, so one fewer would do to show a
// failed search taken as final.
constexpr int kTriesWhileBinding = 5;

bool IgnoreMessage(NetMessage*)
{
    return false;
}

std::string SetPortRange(std::uint16_t first, std::uint16_t last)
{
    std::FILE* range = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "w");
    if (!range)
        return "the port range cannot be set";
    std::fprintf(range, "%u %u", first, last);
    return std::fclose(range) == 0 ? "" : "the port range cannot be set";
}

void UseLoopback()
{
    setenv(Network::Beck_Session::kHostAddressVariable, "127.0.0.1", 1);
    setenv(Network::Beck_Session::kBroadcastAddressVariable, "127.255.255.255", 1);
}

sockaddr_in SockAddr(const char* host, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr(host);
    return address;
}

// Another program's stream socket and datagram socket bound to `port`: those that could bind.
std::vector<int> BindBothKinds(std::uint16_t port)
{
    std::vector<int> handles;
    for (const int type : {SOCK_STREAM, SOCK_DGRAM})
    {
        const int handle = socket(AF_INET, type | SOCK_CLOEXEC, 0);
        const sockaddr_in at = SockAddr(type == SOCK_DGRAM ? "0.0.0.0" : "127.0.0.1", port);
        if (handle >= 0 && SystemBind(handle, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0)
            handles.push_back(handle);
        else if (handle >= 0)
            close(handle);
    }
    return handles;
}

enum class Holder
{
    kListeners,
    kConnections,
    kDatagrams
};

// Sockets that hold ports of the range as other programs' would. Made before the range is
// narrowed: a listener (outside the range) for the held connections to reach.
class HeldPorts
{
public:
    HeldPorts()
    {
        target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = SockAddr("127.0.0.1", 0);
        socklen_t length = sizeof address;
        if (target >= 0 && ::bind(target, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(target, 16) == 0 && getsockname(target, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            targetAddress = address;
    }
    ~HeldPorts()
    {
        for (const int handle : handles)
            close(handle);
        if (target >= 0)
            close(target);
    }
    HeldPorts(const HeldPorts&) = delete;
    HeldPorts& operator=(const HeldPorts&) = delete;

    std::string Hold(Holder holder, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!HoldOne(holder, 0))
                return "port " + std::to_string(i + 1) + " of " + std::to_string(count) + " could not be held";
        return "";
    }
    std::string HoldAt(std::uint16_t port, Holder holder)
    {
        return HoldOne(holder, port) ? "" : "port " + std::to_string(port) + " could not be held";
    }
    // A stream socket and a datagram socket at `port`.
    std::string HoldForBothAt(std::uint16_t port)
    {
        const std::vector<int> both = BindBothKinds(port);
        handles.insert(handles.end(), both.begin(), both.end());
        return both.size() == 2 ? "" : "port " + std::to_string(port) + " could not be held for both kinds";
    }
    // Frees the port held last.
    void ReleaseOne()
    {
        if (handles.empty())
            return;
        close(handles.back());
        handles.pop_back();
    }

private:
    // At `port`, or at one of the system's choosing (0).
    bool HoldOne(Holder holder, std::uint16_t port)
    {
        const int handle = socket(AF_INET, (holder == Holder::kDatagrams ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
        if (handle < 0)
            return false;
        handles.push_back(handle);
        const sockaddr_in at = SockAddr(holder == Holder::kDatagrams ? "0.0.0.0" : "127.0.0.1", port);
        const bool bound = (holder == Holder::kConnections && port == 0) ||
                           ::bind(handle, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
        switch (holder)
        {
        case Holder::kListeners:
            return bound && listen(handle, 1) == 0;
        case Holder::kConnections:
            return bound &&
                   connect(handle, reinterpret_cast<const sockaddr*>(&targetAddress), sizeof targetAddress) == 0;
        case Holder::kDatagrams:
            return bound;
        }
        return false;
    }

    int target = -1;
    sockaddr_in targetAddress{};
    std::vector<int> handles;
};

// The raw host answers every join request with id 5, from its worker thread, as the layer blocks.
void AnswerJoins(RawPeer& host)
{
    host.onEvent = [&host](Network::NetworkEvent& event) {
        if (event.kind != Network::kMessageReceived || event.messageType != JoinRequest)
            return;
        const NetProtocol::Bytes answer = NetProtocol::BuildJoinAnswer(5);
        host.Session().Send(event.socketId, JoinAnswer, answer.data(), 4, event.address, nullptr);
    };
}

// Every place that opens a player's two sockets on a shared port: the layer hosting with port 0
// or joining, and the raw test peer hosting or connecting.
enum class Role
{
    kLayerHost,
    kLayerJoin,
    kRawHost,
    kRawConnect
};

struct RoleCase
{
    const char* name;
    Role role;
};

constexpr RoleCase kRoles[] = {
    {"layer host", Role::kLayerHost},
    {"layer join", Role::kLayerJoin},
    {"raw host", Role::kRawHost},
    {"raw connect", Role::kRawConnect},
};

// One of those places, with a raw host (made first, so outside any range narrowed later) that
// its joins reach.
class Player
{
public:
    explicit Player(Role playerRole) : role(playerRole), hosting(role == Role::kLayerHost || role == Role::kRawHost)
    {
        AnswerJoins(answering);
    }
    ~Player()
    {
        if (layer)
            layer->Shutdown();
    }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The raw host and the layer; the client layer's announcement listener binds here.
    std::string Start()
    {
        if (!hosting && !answering.Host())
            return "no raw host";
        if (role != Role::kLayerHost && role != Role::kLayerJoin)
            return "";
        layer = std::make_unique<BeckNet>();
        if (!layer->Start(hosting, &IgnoreMessage, hosting ? "Hall" : "", "", 5, 0, 60, kAnnouncementPort, 0))
            return "the layer did not start";
        layer->GetSession()->SetReceiveTimeout(30000);
        return "";
    }
    // The place's call: "" when it succeeded with both sockets on one port.
    std::string Open()
    {
        bool done = false;
        switch (role)
        {
        case Role::kLayerHost:
            done = layer->HostSession("Host", 4, 1, 0.25f);
            break;
        case Role::kLayerJoin:
            done = layer->JoinSession("Joiner", answering.Address(), "");
            break;
        case Role::kRawHost:
            done = peer.Host();
            break;
        case Role::kRawConnect:
            done = peer.Connect(answering.Address());
            break;
        }
        if (!done)
            return "the call failed";
        const std::uint16_t datagram = PortOf(hosting ? kHostDatagram : kClientDatagram);
        if (Port() == 0 || Port() != datagram)
            return "stream port " + std::to_string(Port()) + ", datagram port " + std::to_string(datagram);
        return "";
    }
    std::uint16_t Port() { return PortOf(hosting ? kHostStream : kClientStream); }
    // Lets the I/O thread close what a failed try left, pumping the session's events to their
    // handler: "" when the session still stands and no close was recorded.
    std::string Settle()
    {
        Network::Beck_Session& session = Session();
        const std::uint64_t start = session.GetIoCycleCount();
        const auto pump = [&] {
            if (layer)
                layer->Update(1.0f / 60.0f);
            else
                session.ProcessEvents(5, 0, nullptr, nullptr);
        };
        NetworkTesting::WaitUntil([&] {
            pump();
            return session.GetIoCycleCount() >= start + 3;
        });
        pump();
        if (layer && (!layer->IsNetworkGame() || !layer->GetLocalPlayerPtr()))
            return "a close ended the session";
        if (!layer && peer.Count(Network::kSocketClosed) != 0)
            return "a close was recorded";
        return "";
    }

private:
    Network::Beck_Session& Session() { return layer ? *layer->GetSession() : peer.Session(); }
    std::uint16_t PortOf(int id)
    {
        Network::NetAddress address;
        return Session().GetSocketAddress(id, address) ? address.GetPort() : 0;
    }

    Role role;
    bool hosting;
    RawPeer answering{true};
    RawPeer peer;
    std::unique_ptr<BeckNet> layer;
};

// Starts the player, then narrows the system's range to the test's, from kRangeFirst to `last`
// (its raw host, made first, is outside it): "" when both went.
std::string StartInTheRange(Player& player, std::uint16_t last = kRangeLast)
{
    const std::string failure = player.Start();
    return failure.empty() ? SetPortRange(kRangeFirst, last) : failure;
}

// "" when as many descriptors are open as `before`.
std::string DescriptorsLeft(std::size_t before)
{
    const std::size_t after = NetworkTesting::CountOpenDescriptors();
    if (after == before)
        return "";
    return std::to_string(after) + " descriptors open, " + std::to_string(before) + " before";
}

// Runs `once` in a namespace of its own for each try; "" when every try succeeded.
std::string EveryTry(const std::function<std::string()>& once, bool& ran, int tries = kTries)
{
    int failed = 0;
    std::string first;
    for (int i = 0; i < tries; ++i)
    {
        const auto outcome = NetworkTesting::RunInNetworkNamespace(once);
        ran = outcome.ran;
        if (!ran)
            return outcome.skipReason;
        if (!outcome.failure.empty() && failed++ == 0)
            first = outcome.failure;
    }
    if (failed == 0)
        return "";
    return std::to_string(failed) + " of " + std::to_string(tries) + " tries failed, first: " + first;
}

struct HolderCase
{
    const char* name;
    Holder holder;
};

constexpr HolderCase kHolders[] = {
    {"listeners", Holder::kListeners},
    {"outgoing connections", Holder::kConnections},
    {"datagram sockets", Holder::kDatagrams},
};

std::string ShareWhereHeld(Role role, Holder holder)
{
    UseLoopback();
    Player player(role);
    HeldPorts held;
    std::string failure = StartInTheRange(player);
    // The layer's host announces itself from a datagram port of the range too: nine held with
    // the one it shares.
    if (failure.empty())
        failure = held.Hold(holder, holder == Holder::kDatagrams && role == Role::kLayerHost ? 8 : 9);
    return failure.empty() ? player.Open() : failure;
}

TEST(SharedPortNamespaceTest, EveryPlaceFindsTheSharedPortWhereOneKindNearlyFillsTheRange)
{
    for (const RoleCase& r : kRoles)
    {
        for (const HolderCase& h : kHolders)
        {
            SCOPED_TRACE(std::string(r.name) + ", ports held by " + h.name);
            bool ran = false;
            const std::string failure = EveryTry([&] { return ShareWhereHeld(r.role, h.holder); }, ran);
            if (!ran)
                GTEST_SKIP() << failure;
            EXPECT_EQ(failure, "");
        }
    }
}

// Another program binding each port of the range in turn, from `first` on, for a stream socket
// and a datagram socket, on a thread of its own until it is stopped: each port is held a few
// milliseconds (longer than a search) and freed again.
class RangeBinder
{
public:
    explicit RangeBinder(std::uint16_t first)
    {
        worker = std::thread([this, first] { Run(first); });
    }
    ~RangeBinder()
    {
        stopping = true;
        worker.join();
    }
    RangeBinder(const RangeBinder&) = delete;
    RangeBinder& operator=(const RangeBinder&) = delete;

    // True once the first port is held.
    bool Holds() const { return holding.load(); }

private:
    void Run(std::uint16_t first)
    {
        for (std::uint16_t port = first; !stopping.load(); port = port == kRangeLast ? kRangeFirst : port + 1)
        {
            const std::vector<int> handles = BindBothKinds(port);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (const int handle : handles)
                close(handle);
        }
    }

    std::atomic<bool> stopping{false};
    std::atomic<bool> holding{false};
    std::thread worker;
};

// A range held by a mix of kinds, where the one port free for both is even (a bound stream gets
// the odd ones first) and datagram sockets hold the ports that streams leave: the layer's host
// announces from one of the ports the datagrams leave. The place finds the shared port every
// time and leaves no descriptor open, also when it is called as another program that binds the
// range's ports in turn holds that port (`binding`).
std::string ShareInAMixedRange(Role role, bool binding)
{
    constexpr std::uint16_t kShared = 20004;
    UseLoopback();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    std::string failure;
    {
        Player player(role);
        HeldPorts held;
        failure = StartInTheRange(player);
        const std::pair<std::uint16_t, Holder> kMix[] = {
            {20000, Holder::kListeners},   {20001, Holder::kListeners}, {20002, Holder::kListeners},
            {20003, Holder::kConnections}, {20005, Holder::kConnections}, {20006, Holder::kDatagrams},
            {20007, Holder::kDatagrams},   {20008, Holder::kDatagrams}, {20009, Holder::kDatagrams},
        };
        for (const auto& [port, holder] : kMix)
            if (failure.empty())
                failure = held.HoldAt(port, holder);
        std::unique_ptr<RangeBinder> binder;
        if (binding && failure.empty())
        {
            binder = std::make_unique<RangeBinder>(kShared);
            if (!NetworkTesting::WaitUntil([&] { return binder->Holds(); }))
                failure = "the other program bound nothing";
        }
        if (failure.empty())
            failure = player.Open();
        binder.reset();
        if (failure.empty() && player.Port() != kShared)
            failure = "shared port " + std::to_string(player.Port());
    }
    if (!failure.empty())
        return failure;
    return DescriptorsLeft(descriptors);
}

TEST(SharedPortNamespaceTest, EveryPlaceFindsTheOnePortAMixOfKindsLeavesFreeForBoth)
{
    for (const RoleCase& r : kRoles)
    {
        SCOPED_TRACE(r.name);
        bool ran = false;
        const std::string failure = EveryTry([&] { return ShareInAMixedRange(r.role, false); }, ran);
        if (!ran)
            GTEST_SKIP() << failure;
        EXPECT_EQ(failure, "");
    }
}

// The same range while another program binds its ports in turn: a search that ended with no
// port because of its binds is searched again within the place's tries.
TEST(SharedPortNamespaceTest, EveryPlaceFindsTheOnePortOfAMixedRangeWhileAnotherProgramBindsItsPorts)
{
    for (const RoleCase& r : kRoles)
    {
        SCOPED_TRACE(r.name);
        bool ran = false;
        const std::string failure = EveryTry([&] { return ShareInAMixedRange(r.role, true); }, ran, kTriesWhileBinding);
        if (!ran)
            GTEST_SKIP() << failure;
        EXPECT_EQ(failure, "");
    }
}

// Where no port of the range is free for both kinds, a place fails at the cost of two searches
// (binds counted): a third would find what the second found. A port that another program holds
// for both kinds for a moment is still found once it is free, without a search, wherever it lies
// in the range: its first or last port as well as its middle, or behind 40 ports held for both
// for good. Ports held for both for good cost a bind or two each a round, and a round tries
// PortsPerRound of them.
enum class BothKinds
{
    kNowhere,
    kHeldForAMoment,
    kHeldForGood
};

// Holds a port for both kinds, as another program would: for good (0), or for a moment that
// ends just before this program's bind to it number `bindsHeld`, whenever that comes.
class BothKindsHolder
{
public:
    BothKindsHolder(std::uint16_t port, int bindsHeld)
    {
        std::vector<int> handles = BindBothKinds(port);
        held = handles.size() == 2;
        std::lock_guard<std::mutex> guard(g_taker.lock);
        g_hold = BothKindsHold{port, bindsHeld, std::move(handles)};
    }
    ~BothKindsHolder()
    {
        std::lock_guard<std::mutex> guard(g_taker.lock);
        for (const int handle : g_hold.handles)
            close(handle);
        g_hold = BothKindsHold{};
    }
    BothKindsHolder(const BothKindsHolder&) = delete;
    BothKindsHolder& operator=(const BothKindsHolder&) = delete;
    bool Holds() const { return held; }

private:
    bool held = false;
};

// Where the port held for both lies: the range (from kRangeFirst to `last`), the port, and a span
// of ports another program holds for both kinds for good (none where `heldFirst` is 0). The
// range's other ports are held by listeners (its lower half) and datagram sockets (its upper).
struct BothKindsPlace
{
    const char* name;
    std::uint16_t last;
    std::uint16_t port;
    std::uint16_t heldFirst;
    std::uint16_t heldLast;
};

std::string SearchWhereNoPortIsFreeForBoth(Role role, BothKinds both, const BothKindsPlace& place)
{
    UseLoopback();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    std::string failure;
    {
        Player player(role);
        HeldPorts held;
        failure = StartInTheRange(player, place.last);
        // Listeners on the lower half, datagram sockets on the upper: no port is free for both.
        const std::uint32_t upperHalf = kRangeFirst + (place.last - kRangeFirst + 1u) / 2;
        for (std::uint32_t port = kRangeFirst; port <= place.last && failure.empty(); ++port)
        {
            const auto at = static_cast<std::uint16_t>(port);
            if (port >= place.heldFirst && port <= place.heldLast)
                failure = held.HoldForBothAt(at);
            else if (both == BothKinds::kNowhere || port != place.port)
                failure = held.HoldAt(at, port < upperHalf ? Holder::kListeners : Holder::kDatagrams);
        }
        if (!failure.empty())
            return failure;
        // What one search costs here.
        std::uint64_t before = g_binds.load();
        Network::NetSocket probe;
        Network::NetAddress chosen;
        Network::SharedPortFindings findings;
        {
            std::unique_ptr<BothKindsHolder> holder;
            if (both != BothKinds::kNowhere)
                holder = std::make_unique<BothKindsHolder>(place.port, 0);
            if (holder && !holder->Holds())
                return "the port held for both could not be held";
            if (Network::ChooseSharedPort(NetworkTesting::Loopback(0), probe, chosen, &findings))
                return "a search found port " + std::to_string(chosen.GetPort());
        }
        if (!findings.complete)
            return "the search did not go through the range";
        const std::uint64_t search = g_binds.load() - before;

        // The searches never bind the port (neither kind's pick is it): its first bind is the
        // first try of it alone, which fails; it is free by the second.
        std::unique_ptr<BothKindsHolder> holder;
        if (both != BothKinds::kNowhere)
            holder = std::make_unique<BothKindsHolder>(place.port, both == BothKinds::kHeldForAMoment ? 2 : 0);
        before = g_binds.load();
        const std::string opened = player.Open();
        const std::uint64_t binds = g_binds.load() - before;
        holder.reset();
        const std::string cost = std::to_string(binds) + " binds, a search " + std::to_string(search);
        if (both == BothKinds::kHeldForAMoment)
        {
            if (!opened.empty())
                return opened + " (" + cost + ")";
            if (player.Port() != place.port)
                return "shared port " + std::to_string(player.Port());
        }
        else
        {
            if (opened != "the call failed")
                return "found a port: " + opened;
            // Two searches, and for each port held for both a bind of each kind a round, a round
            // trying PortsPerRound of them.
            const std::size_t heldForBoth = (place.heldFirst != 0 ? place.heldLast - place.heldFirst + 1u : 0u) +
                                            (both == BothKinds::kHeldForGood ? 1u : 0u);
            const std::uint64_t extra = 2u * Network::SharedPortSearch::kHeldForBothRounds *
                                        Network::SharedPortSearch::PortsPerRound(heldForBoth);
            if (binds > 2 * search + extra)
                return "failing cost " + cost;
        }
    }
    return DescriptorsLeft(descriptors);
}

TEST(SharedPortNamespaceTest, WhereNoPortIsFreeForBothKindsAPlaceFailsAtTheCostOfTwoSearches)
{
    struct Case
    {
        const char* name;
        BothKinds both;
    };
    constexpr Case kCases[] = {
        {"every port held for one kind", BothKinds::kNowhere},
        {"one port held for both kinds for a moment", BothKinds::kHeldForAMoment},
        {"one port held for both kinds for good", BothKinds::kHeldForGood},
    };
    constexpr BothKindsPlace kPlaces[] = {
        {"in the middle of the range", kRangeLast, 20004, 0, 0},
        {"the range's first port", kRangeLast, kRangeFirst, 0, 0},
        {"the range's last port", kRangeLast, kRangeLast, 0, 0},
        {"behind 40 ports held for both for good", 20049, 20041, 20001, 20040},
    };
    for (const BothKindsPlace& p : kPlaces)
    {
        for (const RoleCase& r : kRoles)
        {
            for (const Case& c : kCases)
            {
                SCOPED_TRACE(std::string(p.name) + ", " + r.name + ", " + c.name);
                bool ran = false;
                const std::string failure = EveryTry(
                    [&] { return SearchWhereNoPortIsFreeForBoth(r.role, c.both, p); }, ran, kTriesWhileBinding);
                if (!ran)
                    GTEST_SKIP() << failure;
                EXPECT_EQ(failure, "");
            }
        }
    }
}

// Behind many ports another program holds for both kinds for good, the range's one other port,
// held for both too, has two tries rounds apart however many lie before it and however slowly the
// rounds go: held for a moment, until just before this program's second bind to it, it is found;
// held for good, the search ends with none, each port it tried having had two binds. The range's
// first port is held by a listener, its last for datagrams.
std::string SearchBehindPortsHeldForBoth(std::uint16_t heldForBoth, BothKinds both)
{
    const auto port = static_cast<std::uint16_t>(kRangeFirst + heldForBoth + 1);
    const auto last = static_cast<std::uint16_t>(port + 1);
    // Two descriptors a port held for both, more than a shell's usual limit: this process's own.
    rlimit descriptors{};
    const rlim_t needed = 2u * heldForBoth + 64u;
    if (getrlimit(RLIMIT_NOFILE, &descriptors) != 0)
        return "no limit on descriptors known";
    if (descriptors.rlim_cur < needed)
    {
        descriptors.rlim_cur = std::min(needed, descriptors.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur < needed)
            return "the test needs " + std::to_string(needed) + " descriptors, the limit is " +
                   std::to_string(descriptors.rlim_max);
    }
    HeldPorts held;
    std::string failure = SetPortRange(kRangeFirst, last);
    if (failure.empty())
        failure = held.HoldAt(kRangeFirst, Holder::kListeners);
    for (std::uint32_t at = kRangeFirst + 1u; at < port && failure.empty(); ++at)
        failure = held.HoldForBothAt(static_cast<std::uint16_t>(at));
    if (failure.empty())
        failure = held.HoldAt(last, Holder::kDatagrams);
    BothKindsHolder holder(port, both == BothKinds::kHeldForAMoment ? 2 : 0);
    if (failure.empty() && !holder.Holds())
        failure = "port " + std::to_string(port) + " could not be held for both kinds";
    if (!failure.empty())
        return failure;
    {
        std::lock_guard<std::mutex> guard(g_taker.lock);
        std::fill(std::begin(g_bindsAt), std::end(g_bindsAt), 0u);
    }
    Network::SharedPortSearch search(NetworkTesting::Loopback(0));
    Network::NetSocket probe;
    Network::NetAddress chosen;
    const bool found = search.Next(probe, chosen);
    probe.Close();
    if (both == BothKinds::kHeldForAMoment)
        return !found ? "found none" : chosen.GetPort() != port ? "found port " + std::to_string(chosen.GetPort()) : "";
    if (found)
        return "found port " + std::to_string(chosen.GetPort());
    std::lock_guard<std::mutex> guard(g_taker.lock);
    std::size_t once = 0;
    std::uint16_t first = 0;
    for (std::uint32_t at = kRangeFirst + 1u; at <= port; ++at)
        if (g_bindsAt[at] < 2 && once++ == 0)
            first = static_cast<std::uint16_t>(at);
    if (once != 0)
        return std::to_string(once) + " ports had fewer than two tries, the first " + std::to_string(first) + " (" +
               std::to_string(g_bindsAt[first]) + ")";
    return "";
}

TEST(SharedPortNamespaceTest, BehindManyPortsHeldForBothKindsEachHasTwoTries)
{
    struct Case
    {
        const char* name;
        std::uint16_t heldForBoth;
    };
    // Up to twice a round of kHeldForBothPorts, and past it.
    constexpr Case kCases[] = {
        {"behind 63 ports held for both", 63},
        {"behind 64 ports held for both", 64},
        {"behind 170 ports held for both", 170},
        {"behind 400 ports held for both", 400},
        {"behind 1,000 ports held for both", 1000},
    };
    for (const Case& c : kCases)
    {
        for (const BothKinds both : {BothKinds::kHeldForAMoment, BothKinds::kHeldForGood})
        {
            SCOPED_TRACE(std::string(c.name) + (both == BothKinds::kHeldForGood ? ", for good" : ", for a moment"));
            const auto outcome = NetworkTesting::RunInNetworkNamespace(
                [&] { return SearchBehindPortsHeldForBoth(c.heldForBoth, both); });
            if (!outcome.ran)
                GTEST_SKIP() << outcome.skipReason;
            EXPECT_EQ(outcome.failure, "");
        }
    }
}

// A host needs a second datagram port for its announcements. With none left, hosting fails and
// leaves nothing open; once a port is free again it succeeds.
TEST(SharedPortNamespaceTest, AHostWithNoPortForItsAnnouncementsCanHostOnceOneIsFree)
{
    const auto outcome = NetworkTesting::RunInNetworkNamespace([]() -> std::string {
        UseLoopback();
        BeckNet layer;
        HeldPorts held;
        std::string failure = SetPortRange(kRangeFirst, kRangeLast);
        if (failure.empty())
            failure = held.Hold(Holder::kDatagrams, 9);
        if (failure.empty() && !layer.Start(true, &IgnoreMessage, "Hall", "", 5, 0, 60, kAnnouncementPort, 0))
            failure = "the layer did not start";
        if (!failure.empty())
            return failure;
        if (layer.HostSession("Host", 4, 1, 0.25f))
            failure = "hosted with no port for the announcements";
        else if (layer.GetSession()->HasSocket(kHostStream) || layer.GetSession()->HasSocket(kHostDatagram))
            failure = "the failed hosting left a socket open";
        held.ReleaseOne();
        if (failure.empty() && !layer.HostSession("Host", 4, 1, 0.25f))
            failure = "no hosting once a port was free";
        layer.Shutdown();
        return failure;
    });
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_EQ(outcome.failure, "");
}

// A race: the call succeeds on another port, and the failed try leaves no socket, no descriptor
// and no event that the layer or the tests would take for one of the session's.
std::string TakenBeforeTheBind(Role role, int takenType)
{
    UseLoopback();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    std::string failure;
    std::uint16_t taken = 0;
    {
        Player player(role);
        failure = player.Start();
        if (!failure.empty())
            return failure;
        ArmPortTaker(takenType);
        failure = player.Open();
        if (failure.empty())
            failure = player.Settle();
        taken = DisarmPortTaker();
        if (failure.empty() && player.Port() == taken)
            failure = "the taken port is the player's";
    }
    if (taken == 0)
        return "no port was taken: the race did not happen (" + failure + ")";
    if (!failure.empty())
        return failure;
    return DescriptorsLeft(descriptors);
}

TEST(SharedPortNamespaceTest, APortTakenBetweenTheChoiceAndTheBindCostsATry)
{
    for (const RoleCase& r : kRoles)
    {
        for (const int type : {SOCK_STREAM, SOCK_DGRAM})
        {
            SCOPED_TRACE(std::string(r.name) + (type == SOCK_STREAM ? ", stream" : ", datagram") + " port taken");
            const auto outcome =
                NetworkTesting::RunInNetworkNamespace([&] { return TakenBeforeTheBind(r.role, type); });
            if (!outcome.ran)
                GTEST_SKIP() << outcome.skipReason;
            EXPECT_EQ(outcome.failure, "");
        }
    }
}

// The one port of the range free for both kinds, taken for one kind just before the place's bind
// by another program that lets it go just before this program's third bind to it after the take
// (the two searches that follow the loss test it once each): the place takes it then.
std::string LostWhereItIsTheOnlyPortFreeForBoth(Role role, int takenType)
{
    constexpr std::uint16_t kShared = 20004;
    UseLoopback();
    const std::size_t descriptors = NetworkTesting::CountOpenDescriptors();
    std::string failure;
    std::uint16_t taken = 0;
    {
        Player player(role);
        HeldPorts held;
        failure = StartInTheRange(player);
        for (std::uint16_t port = kRangeFirst; port <= kRangeLast && failure.empty(); ++port)
            if (port != kShared)
                failure = held.HoldAt(port, port < 20005 ? Holder::kListeners : Holder::kDatagrams);
        if (!failure.empty())
            return failure;
        ArmPortTaker(takenType, 3);
        failure = player.Open();
        if (failure.empty())
            failure = player.Settle();
        taken = DisarmPortTaker();
        if (failure.empty() && player.Port() != kShared)
            failure = "shared port " + std::to_string(player.Port());
    }
    if (taken != kShared)
        return "port " + std::to_string(taken) + " was taken (" + failure + ")";
    if (!failure.empty())
        return failure;
    return DescriptorsLeft(descriptors);
}

TEST(SharedPortNamespaceTest, APortLostToAnotherProgramForAMomentIsTakenOnceItIsFree)
{
    struct Case
    {
        const char* name;
        Role role;
        int takenType;
    };
    // Not the layer join's datagram port: its stream is connected before the datagram socket
    // binds, and the close of a connected stream keeps its port from streams for a minute.
    constexpr Case kCases[] = {
        {"layer host, stream port taken", Role::kLayerHost, SOCK_STREAM},
        {"layer host, datagram port taken", Role::kLayerHost, SOCK_DGRAM},
        {"layer join, stream port taken", Role::kLayerJoin, SOCK_STREAM},
        {"raw host, stream port taken", Role::kRawHost, SOCK_STREAM},
        {"raw host, datagram port taken", Role::kRawHost, SOCK_DGRAM},
        {"raw connect, stream port taken", Role::kRawConnect, SOCK_STREAM},
        {"raw connect, datagram port taken", Role::kRawConnect, SOCK_DGRAM},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        bool ran = false;
        const std::string failure =
            EveryTry([&] { return LostWhereItIsTheOnlyPortFreeForBoth(c.role, c.takenType); }, ran, kTriesWhileBinding);
        if (!ran)
            GTEST_SKIP() << failure;
        EXPECT_EQ(failure, "");
    }
}

} // namespace
} // namespace Marrowbeck
