// A host and a client net_peer in two private network namespaces joined by a veth pair, with
// the Game's own operations and values: broadcast port 3000, scope 1 (the directed broadcast
// address of the host's interface), a listener on the any address. Skipped when the kernel
// refuses user namespaces.

#include "framework/testing/Marrowbeck_GameFixture.h"
#include "multiplayer/testing/Marrowbeck_NetPeerHarness.h"
#include "network/testing/Network_NamespaceRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace Marrowbeck
{
namespace
{

using Testing::NetPeer;
// Waits for the other namespace's peer, counted in rounds of six frames and a command.
constexpr int kSteps = 3000;

std::string Join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "; ";
    return text;
}

TEST(PeerNamespaceTest, ClientInAnotherNamespaceHearsAndJoinsTheGamesHost)
{
    if (!Testing::IsDisplayAvailable())
        GTEST_SKIP() << "no display";
    const auto host = []() -> std::string {
        NetPeer peer(NET_PEER_PATH);
        if (!peer.Started())
            return "the host peer did not start";
        if (!peer.Operation("gamestart game") || !peer.Operation("gamehost Ann Hall - 4"))
            return "hosting failed";
        // The client's join, then its leave: it checks its game before it leaves, and a host
        // that left first would end that game. Counted in steps, not time: a loaded machine
        // starts the client late.
        int steps = 0;
        while (peer.Command("players").size() < 2 && ++steps < kSteps)
            peer.Frames(6);
        while (peer.Command("players").size() > 1 && ++steps < kSteps)
            peer.Frames(6);
        const std::vector<std::string> hooks = peer.TakeHooks();
        const std::vector<std::string> expected = {"hosted", "joined Ann", "request Bo", "joined Bo"};
        // "left Bo" follows them.
        if (hooks.size() < expected.size() || !std::equal(expected.begin(), expected.end(), hooks.begin()))
            return "host hooks: " + Join(hooks);
        if (!peer.Quit())
            return "the host peer did not end cleanly";
        return "";
    };
    const auto client = []() -> std::string {
        NetPeer peer(NET_PEER_PATH);
        if (!peer.Started())
            return "the client peer did not start";
        if (!peer.Operation("gamestart game"))
            return "the client's start failed";
        std::vector<std::string> lan;
        int steps = 0;
        while (lan.empty() && ++steps < kSteps)
        {
            peer.Frames(6);
            lan = peer.Command("lan");
        }
        if (lan.empty() || lan[0].find(std::string(NetworkTesting::kNamespaceHostAddress) + " : ") == std::string::npos)
            return "no announcement from the other namespace: " + Join(lan);
        if (!peer.Operation("join Bo 0 -"))
            return "the join failed; hooks: " + Join(peer.Hooks());
        peer.Frames(30);
        if (peer.Command("guard") != std::vector<std::string>{"guard 0 1"})
            return "not in a network game after joining";
        if (peer.Command("players").size() != 2)
            return "players: " + Join(peer.Command("players"));
        if (!peer.Quit())
            return "the client peer did not end cleanly";
        return "";
    };
    // The steps bound the run; the time limit is a backstop for a peer that hangs.
    const auto outcome = NetworkTesting::RunInNetworkNamespace(host, client, std::chrono::hours(1));
    if (!outcome.ran)
        GTEST_SKIP() << outcome.skipReason;
    EXPECT_EQ(outcome.failure, "");
}

} // namespace
} // namespace Marrowbeck
