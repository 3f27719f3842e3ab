// Whole multiplayer sessions between net_peer processes on 127.0.0.1, each a Game with the real
// layer: hosting and the LAN list, joining with its hooks and refusals, four players exchanging
// texts, data, groups, input and pings and following the host's level, and leaving. The
// broadcast port comes from the harness; every wait has a deadline.

#include "framework/testing/Marrowbeck_GameFixture.h"
#include "multiplayer/testing/Marrowbeck_NetPeerHarness.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace Marrowbeck
{
namespace
{

using Testing::NetPeer;

bool Has(const std::vector<std::string>& lines, const std::string& wanted)
{
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

// "player <id> <name> <host> <local>" without the local flag, which differs between sides.
std::vector<std::string> SharedPlayerView(const std::vector<std::string>& players)
{
    std::vector<std::string> view;
    for (const std::string& line : players)
        view.push_back(line.substr(0, line.rfind(' ')));
    return view;
}

std::string IdOf(NetPeer& peer, const std::string& name)
{
    for (const std::string& line : peer.Command("players"))
    {
        const std::size_t first = line.find(' ');
        const std::size_t second = line.find(' ', first + 1);
        const std::size_t third = line.find(' ', second + 1);
        if (line.substr(second + 1, third - second - 1) == name)
            return line.substr(first + 1, second - first - 1);
    }
    return "?";
}

class PeerProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Testing::IsDisplayAvailable())
            GTEST_SKIP() << "no display";
        descriptors = NetworkTesting::CountOpenDescriptors();
        port = std::to_string(NetworkTesting::FreeLoopbackPort(SOCK_DGRAM));
    }
    void TearDown() override
    {
        for (auto& peer : peers)
        {
            if (peer)
            {
                EXPECT_TRUE(peer->Quit()) << "a peer did not end cleanly";
            }
        }
        peers.clear();
        if (!IsSkipped())
        {
            EXPECT_EQ(NetworkTesting::CountOpenDescriptors(), descriptors);
        }
    }
    NetPeer& Spawn()
    {
        peers.push_back(std::make_unique<NetPeer>(NET_PEER_PATH));
        return *peers.back();
    }
    // Every peer runs `frames` frames at the same time.
    void RunAll(int frames)
    {
        for (auto& peer : peers)
            peer->Send("frames " + std::to_string(frames));
        for (auto& peer : peers)
            peer->Await();
    }
    // Runs frames on every peer until the client lists a session ("lan <name> <players>/<max>
    // <password>", before the address).
    bool HearSession(NetPeer& client, const std::string& line)
    {
        for (int i = 0; i < 60; ++i)
        {
            RunAll(2);
            for (const std::string& entry : client.Command("lan"))
                if (entry.rfind(line + " ", 0) == 0)
                    return true;
        }
        return false;
    }
    // The host runs frames while the client's join blocks it.
    bool Join(NetPeer& host, NetPeer& client, const std::string& name, const std::string& password)
    {
        host.Send("frames 90");
        const bool joined = client.Operation("join " + name + " 0 " + password);
        host.Await();
        return joined;
    }
    bool Eventually(const std::function<bool()>& condition, int rounds = 60)
    {
        for (int i = 0; i < rounds; ++i)
        {
            RunAll(1);
            if (condition())
                return true;
        }
        return false;
    }

    std::vector<std::unique_ptr<NetPeer>> peers;
    std::string port;
    std::size_t descriptors = 0;
};

TEST_F(PeerProcessTest, HostingJoiningAndRefusals)
{
    NetPeer& host = Spawn();
    NetPeer& client = Spawn();
    NetPeer& late = Spawn();
    ASSERT_TRUE(host.Started() && client.Started() && late.Started());

    // The guard on both sides before anything runs, then while each only listens or hosts.
    EXPECT_EQ(host.Command("guard"), (std::vector<std::string>{"guard 0 0"}));
    ASSERT_TRUE(client.Operation("start game " + port));
    ASSERT_TRUE(late.Operation("start game " + port));
    EXPECT_EQ(client.Command("guard"), (std::vector<std::string>{"guard 0 0"}));
    ASSERT_TRUE(host.Operation("host game Hall Ann pw 2 " + port));
    EXPECT_EQ(host.Command("guard"), (std::vector<std::string>{"guard 1 1"}));
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"hosted", "joined Ann"}));

    // The Game's list holds the announcements of its own network id.
    ASSERT_TRUE(HearSession(client, "lan Hall 1/2 1"));

    // A wrong password: the client's own player and the refusal; the host's game is not asked.
    EXPECT_FALSE(Join(host, client, "Bo", "nope"));
    EXPECT_EQ(client.TakeHooks(), (std::vector<std::string>{"joined Bo", "accepted -2"}));
    EXPECT_EQ(client.Command("guard"), (std::vector<std::string>{"guard 0 0"}));
    EXPECT_TRUE(host.TakeHooks().empty());

    // The retry is accepted.
    ASSERT_TRUE(Join(host, client, "Bo", "pw"));
    RunAll(10);
    std::vector<std::string> hooks = client.TakeHooks();
    ASSERT_GE(hooks.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(hooks.begin(), hooks.begin() + 2),
              (std::vector<std::string>{"joined Bo", "accepted 0"}));
    EXPECT_TRUE(Has(hooks, "session-joined"));
    EXPECT_TRUE(Has(hooks, "joined Ann"));
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"request Bo", "joined Bo"}));
    EXPECT_EQ(client.Command("guard"), (std::vector<std::string>{"guard 0 1"}));
    EXPECT_EQ(SharedPlayerView(client.Command("players")), SharedPlayerView(host.Command("players")));
    EXPECT_EQ(client.Command("sockets"), (std::vector<std::string>{"socket 3", "socket 5"}));

    // Full now (two players): the late one hears -1, then the game refuses once room is made.
    ASSERT_TRUE(HearSession(late, "lan Hall 2/2 1"));
    EXPECT_FALSE(Join(host, late, "Cy", "pw"));
    EXPECT_EQ(late.TakeHooks(), (std::vector<std::string>{"joined Cy", "accepted -1"}));
    ASSERT_TRUE(client.Operation("shutdown"));
    ASSERT_TRUE(Eventually([&] { return host.Command("players").size() == 1; }));
    host.Command("accept 0");
    host.TakeHooks();
    EXPECT_FALSE(Join(host, late, "Cy", "pw"));
    EXPECT_EQ(late.TakeHooks(), (std::vector<std::string>{"joined Cy", "accepted -4"}));
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"request Cy"}));
    host.Command("accept 1");
    ASSERT_TRUE(Join(host, late, "Cy", "pw"));
    EXPECT_EQ(late.Command("guard"), (std::vector<std::string>{"guard 0 1"}));
}

TEST_F(PeerProcessTest, FourPlayersTalkPlayAndFollowTheHost)
{
    NetPeer& host = Spawn();
    NetPeer& first = Spawn();
    NetPeer& second = Spawn();
    NetPeer& third = Spawn();
    ASSERT_TRUE(host.Started() && first.Started() && second.Started() && third.Started());
    ASSERT_TRUE(host.Operation("host game Hall Ann - 4 " + port));
    NetPeer* clients[] = {&first, &second, &third};
    const char* names[] = {"Bo", "Cy", "Di"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(clients[i]->Operation("start game " + port));
        ASSERT_TRUE(HearSession(*clients[i], "lan Hall " + std::to_string(i + 1) + "/4 0"));
        ASSERT_TRUE(Join(host, *clients[i], names[i], "-")) << names[i];
    }
    ASSERT_TRUE(Eventually([&] { return third.Command("players").size() == 4 && first.Command("players").size() == 4; }));
    const auto view = SharedPlayerView(host.Command("players"));
    ASSERT_EQ(view.size(), 4u);
    for (NetPeer* client : clients)
        EXPECT_EQ(SharedPlayerView(client->Command("players")), view);
    for (auto& peer : peers)
        peer->TakeHooks();

    // Texts to all: relayed to the others and the host's game; the sender hears it only with echo.
    ASSERT_TRUE(first.Operation("text all 1 0 hello"));
    ASSERT_TRUE(first.Operation("text all 1 1 again"));
    RunAll(10);
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"text Bo hello", "text Bo again"}));
    EXPECT_EQ(second.TakeHooks(), (std::vector<std::string>{"text Bo hello", "text Bo again"}));
    EXPECT_EQ(third.TakeHooks(), (std::vector<std::string>{"text Bo hello", "text Bo again"}));
    EXPECT_EQ(first.TakeHooks(), (std::vector<std::string>{"text Bo again"}));

    // A group of Bo and Cy, known to Bo and the host only; gone once dropped.
    const std::string bo = IdOf(first, "Bo");
    const std::string cy = IdOf(first, "Cy");
    const std::string di = IdOf(host, "Di");
    ASSERT_TRUE(first.Operation("group 50 Pair " + bo + " " + cy));
    RunAll(5);
    ASSERT_TRUE(first.Operation("text group 50 1 0 psst"));
    ASSERT_TRUE(first.Operation("data group 50 1 0 3 bytes"));
    RunAll(10);
    EXPECT_EQ(second.TakeHooks(), (std::vector<std::string>{"text Bo psst", "data Bo 3 bytes"}));
    EXPECT_TRUE(third.TakeHooks().empty());
    EXPECT_TRUE(host.TakeHooks().empty());
    EXPECT_TRUE(Has(host.Command("groups"), "group 50 Pair 2"));
    ASSERT_TRUE(first.Operation("ungroup 50"));
    RunAll(5);
    EXPECT_FALSE(Has(host.Command("groups"), "group 50 Pair 2"));
    EXPECT_TRUE(second.Command("groups").size() == 1);

    // From the host to one player; unreliable data to all.
    ASSERT_TRUE(host.Operation("text player " + di + " 1 0 only you"));
    ASSERT_TRUE(host.Operation("data all 0 1 8 datagram"));
    RunAll(10);
    EXPECT_EQ(third.TakeHooks(), (std::vector<std::string>{"text Ann only you", "data Ann 8 datagram"}));
    EXPECT_EQ(second.TakeHooks(), (std::vector<std::string>{"data Ann 8 datagram"}));
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"data Ann 8 datagram"}));

    // A client's key and button reach the host's devices for its player, and clear after release.
    second.Command("key 53 1");
    second.Command("button 1");
    EXPECT_TRUE(Eventually([&] { return Has(host.Command("input " + cy), "input 53, mouse 1"); }));
    second.Command("key 53 0");
    second.Command("button 0");
    EXPECT_TRUE(Eventually([&] { return Has(host.Command("input " + cy), "input - mouse 0"); }));

    // Every remote player has a ping time.
    const std::vector<std::string> pings = host.Command("pings");
    ASSERT_EQ(pings.size(), 3u);
    for (const std::string& line : pings)
    {
        const double ms = std::stod(line.substr(line.rfind(' ') + 1));
        EXPECT_GE(ms, 0.0) << line;
        EXPECT_LT(ms, 1000.0) << line;
    }

    // The clients follow the host's level.
    host.Command("level 1");
    EXPECT_TRUE(Eventually([&] {
        for (NetPeer* client : clients)
            if (!Has(client->Command("level?"), "level Level1"))
                return false;
        return true;
    }));
}

TEST_F(PeerProcessTest, LeavingIsHeardAndAClientHearsTheNextHost)
{
    NetPeer& host = Spawn();
    NetPeer& first = Spawn();
    NetPeer& second = Spawn();
    ASSERT_TRUE(host.Started() && first.Started() && second.Started());
    ASSERT_TRUE(host.Operation("host game Hall Ann - 4 " + port));
    ASSERT_TRUE(first.Operation("start game " + port));
    ASSERT_TRUE(second.Operation("start game " + port));
    ASSERT_TRUE(HearSession(first, "lan Hall 1/4 0"));
    ASSERT_TRUE(HearSession(second, "lan Hall 1/4 0"));
    ASSERT_TRUE(Join(host, first, "Bo", "-"));
    ASSERT_TRUE(Join(host, second, "Cy", "-"));
    RunAll(10);
    for (auto& peer : peers)
        peer->TakeHooks();

    // A joined client's shut-down: its hooks before it returns, nothing left on the broadcast port.
    ASSERT_TRUE(first.Operation("shutdown"));
    EXPECT_EQ(first.TakeHooks(), (std::vector<std::string>{"left Bo", "ended"}));
    EXPECT_TRUE(first.Command("sockets").empty());
    const int probe = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    EXPECT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << "something is still bound to the broadcast port";
    close(probe);
    RunAll(10);
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"left Bo"}));
    EXPECT_EQ(second.TakeHooks(), (std::vector<std::string>{"left Bo"}));

    // The host's shut-down ends the client's session, which reopens its listener...
    ASSERT_TRUE(host.Operation("shutdown"));
    EXPECT_EQ(host.TakeHooks(), (std::vector<std::string>{"left Ann", "ended"}));
    ASSERT_TRUE(Eventually([&] { return Has(second.Hooks(), "ended"); }));
    EXPECT_EQ(second.TakeHooks(), (std::vector<std::string>{"left Cy", "ended"}));
    EXPECT_EQ(second.Command("guard"), (std::vector<std::string>{"guard 0 0"}));
    EXPECT_EQ(second.Command("sockets"), (std::vector<std::string>{"socket 1"}));

    // ...and hears a new host.
    // (the old session's entry ages out of the list first)
    ASSERT_TRUE(Eventually([&] { return second.Command("lan").empty(); }));
    ASSERT_TRUE(first.Operation("host game Next Bo - 3 " + port));
    EXPECT_TRUE(HearSession(second, "lan Next 1/3 0"));
    ASSERT_TRUE(Join(first, second, "Cy", "-"));
    EXPECT_EQ(second.Command("guard"), (std::vector<std::string>{"guard 0 1"}));
}

TEST_F(PeerProcessTest, NetworkedObjectsFollowTheHost)
{
    NetPeer& host = Spawn();
    NetPeer& client = Spawn();
    ASSERT_TRUE(host.Started() && client.Started());
    ASSERT_TRUE(host.Operation("host game Hall Ann - 4 " + port));
    ASSERT_TRUE(client.Operation("start game " + port));
    ASSERT_TRUE(HearSession(client, "lan Hall 1/4 0"));
    ASSERT_TRUE(Join(host, client, "Bo", "-"));
    host.Command("template Box");
    client.Command("template Box");

    // Before its first list the client takes no object; the level change asks for the list.
    host.Command("level 1");
    ASSERT_TRUE(Eventually([&] { return Has(client.Command("level?"), "level Level1"); }));
    RunAll(10);
    EXPECT_TRUE(client.Command("objects").empty());

    ASSERT_TRUE(host.Operation("add 1 Box crate 10 20"));
    ASSERT_TRUE(Eventually([&] { return client.Command("objects").size() == 1; }));
    const std::vector<std::string> hostView = host.Command("objects");
    ASSERT_EQ(hostView.size(), 1u);
    // Same identity, layer, name and pose; remote-controlled on the client only.
    EXPECT_EQ(client.Command("objects")[0], hostView[0].substr(0, hostView[0].size() - 1) + "1");

    // States move it.
    ASSERT_TRUE(host.Operation("move crate 30 40"));
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> objects = client.Command("objects");
        return objects.size() == 1 && objects[0].find(" crate 30.0 40.0 ") != std::string::npos;
    }));

    // The client may not remove the host's object: it asks, the host ignores it.
    EXPECT_FALSE(client.Operation("remove crate"));
    RunAll(10);
    EXPECT_EQ(client.Command("objects").size(), 1u);
    EXPECT_EQ(host.Command("objects").size(), 1u);

    // The host's removal reaches the client.
    ASSERT_TRUE(host.Operation("add 0 Box barrel 1 2"));
    ASSERT_TRUE(host.Operation("remove crate"));
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> objects = client.Command("objects");
        return objects.size() == 1 && objects[0].find(" barrel ") != std::string::npos;
    }));

    // A client joining later follows the host's level and gets the list.
    NetPeer& late = Spawn();
    ASSERT_TRUE(late.Started());
    late.Command("template Box");
    ASSERT_TRUE(late.Operation("start game " + port));
    ASSERT_TRUE(HearSession(late, "lan Hall 2/4 0"));
    ASSERT_TRUE(Join(host, late, "Cy", "-"));
    EXPECT_TRUE(Eventually([&] {
        const std::vector<std::string> objects = late.Command("objects");
        return objects.size() == 1 && objects[0].find(" barrel ") != std::string::npos;
    }));

    // After the host's shut-down the client's callback removes every networked object.
    ASSERT_TRUE(host.Operation("shutdown"));
    EXPECT_TRUE(Eventually([&] { return client.Command("objects").empty(); }));
}

} // namespace
} // namespace Marrowbeck
