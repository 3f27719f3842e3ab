// A host and three client net_peer processes on 127.0.0.1 at 60 frames per second (run it
// under a display, e.g. xvfb-run). The host sends a time-stamped unreliable data message to
// every player each frame; each client measures send-to-hook latency on the shared monotonic
// clock. Then the host moves 100 networked objects every frame at the game's send rate and the
// clients measure the time from each state's send to its receipt. Reported for both: the
// clients' median and 99th percentile (goal: under one frame, 16.7 ms), the worst, and the share
// lost. Then n objects networked by a host alone (no window, no peers), and a host's frame
// (`BeckNet::Update`) over four messages from a joined player.

#include "framework/Marrowbeck_GameObject.h"
#include "multiplayer/Marrowbeck_BeckNet.h"
#include "multiplayer/testing/Marrowbeck_NetPeerHarness.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "network/Marrowbeck_NetMessage.h"
#include "network/Network_Session.h"
#include "network/testing/Network_TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace
{

using Marrowbeck::Testing::NetPeer;

constexpr int kFrames = 600;
constexpr int kObjects = 100;

void BM_HostToClientLatency(benchmark::State& state)
{
    setenv("EMBERHOLD_NET_HOST_ADDRESS", "127.0.0.1", 0);
    setenv("EMBERHOLD_NET_BROADCAST_ADDRESS", "127.255.255.255", 0);
    setenv("EMBERHOLD_NET_LISTEN_ADDRESS", "127.255.255.255", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    setenv("EMBERHOLD_NO_MESSAGE_BOXES", "1", 0);
    for (auto _ : state)
    {
        const std::string port = std::to_string(NetworkTesting::FreeLoopbackPort(2));
        std::vector<std::unique_ptr<NetPeer>> peers;
        for (int i = 0; i < 4; ++i)
            peers.push_back(std::make_unique<NetPeer>(NET_PEER_PATH));
        for (auto& peer : peers)
            if (!peer->Started())
            {
                state.SkipWithError("net_peer did not start (no display?)");
                return;
            }
        NetPeer& host = *peers[0];
        host.Operation("host bench Bench Host - 4 " + port);
        for (int i = 1; i < 4; ++i)
        {
            NetPeer& client = *peers[static_cast<std::size_t>(i)];
            client.Operation("start bench " + port);
            bool heard = false;
            for (int round = 0; round < 100 && !heard; ++round)
            {
                for (auto& peer : peers)
                    peer->Send("frames 2");
                for (auto& peer : peers)
                    peer->Await();
                heard = !client.Command("lan").empty();
            }
            host.Send("frames 90");
            const bool joined = heard && client.Operation("join C" + std::to_string(i) + " 0 -");
            host.Await();
            if (!joined)
            {
                state.SkipWithError("a client could not join");
                return;
            }
        }
        // The clients run a little longer than the host sends.
        for (int i = 1; i < 4; ++i)
            peers[static_cast<std::size_t>(i)]->Send("frames " + std::to_string(kFrames + 30));
        const std::vector<std::string> sentAnswer = host.Command("stream " + std::to_string(kFrames), std::chrono::seconds(60));
        for (int i = 1; i < 4; ++i)
            peers[static_cast<std::size_t>(i)]->Await(std::chrono::seconds(60));
        int sent = 0;
        if (!sentAnswer.empty())
            std::istringstream(sentAnswer[0].substr(5)) >> sent;
        double median = 0, p99 = 0, worst = 0;
        long received = 0;
        for (int i = 1; i < 4; ++i)
        {
            const std::vector<std::string> answer = peers[static_cast<std::size_t>(i)]->Command("latency");
            if (answer.empty())
                continue;
            std::istringstream in(answer[0].substr(8));
            long count = 0;
            double m = 0, p = 0, w = 0;
            in >> count >> m >> p >> w;
            received += count;
            median = std::max(median, m);
            p99 = std::max(p99, p);
            worst = std::max(worst, w);
        }
        state.counters["median_ms"] = median;
        state.counters["p99_ms"] = p99;
        state.counters["max_ms"] = worst;
        state.counters["sent"] = sent * 3;
        state.counters["loss"] = sent > 0 ? 1.0 - static_cast<double>(received) / (3.0 * sent) : 1.0;
        state.counters["goal_p99_ms"] = 16.7;

        // The host moves 100 networked objects every frame; their states carry the send time.
        for (auto& peer : peers)
            peer->Command("template Stamped");
        host.Command("level 1");
        for (int round = 0; round < 120; ++round)
        {
            for (auto& peer : peers)
                peer->Send("frames 1");
            for (auto& peer : peers)
                peer->Await();
            bool all = true;
            for (int i = 1; i < 4; ++i)
                all = all && peers[static_cast<std::size_t>(i)]->Command("level?") == std::vector<std::string>{"level Level1"};
            if (all)
                break;
        }
        for (int i = 0; i < kObjects; ++i)
            host.Command("add 0 Stamped s" + std::to_string(i) + " 0 0");
        for (auto& peer : peers)
            peer->Send("frames 30");
        for (auto& peer : peers)
            peer->Await();
        for (int i = 1; i < 4; ++i)
            peers[static_cast<std::size_t>(i)]->Command("latency");
        for (int i = 1; i < 4; ++i)
            peers[static_cast<std::size_t>(i)]->Send("frames " + std::to_string(kFrames + 30));
        const std::vector<std::string> statesAnswer =
            host.Command("movestream " + std::to_string(kFrames), std::chrono::seconds(120));
        for (int i = 1; i < 4; ++i)
            peers[static_cast<std::size_t>(i)]->Await(std::chrono::seconds(120));
        long states = 0;
        if (!statesAnswer.empty())
            std::istringstream(statesAnswer[0].substr(5)) >> states;
        double objectMedian = 0, objectP99 = 0, objectWorst = 0;
        long heard = 0;
        for (int i = 1; i < 4; ++i)
        {
            const std::vector<std::string> answer = peers[static_cast<std::size_t>(i)]->Command("latency");
            if (answer.empty())
                continue;
            std::istringstream in(answer[0].substr(8));
            long count = 0;
            double m = 0, p = 0, w = 0;
            in >> count >> m >> p >> w;
            heard += count;
            objectMedian = std::max(objectMedian, m);
            objectP99 = std::max(objectP99, p);
            objectWorst = std::max(objectWorst, w);
        }
        state.counters["objects_median_ms"] = objectMedian;
        state.counters["objects_p99_ms"] = objectP99;
        state.counters["objects_max_ms"] = objectWorst;
        state.counters["objects_states_sent"] = static_cast<double>(states * 3);
        state.counters["objects_loss"] = states > 0 ? 1.0 - static_cast<double>(heard) / (3.0 * states) : 1.0;
        for (auto& peer : peers)
            peer->Quit();
    }
}
BENCHMARK(BM_HostToClientLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

bool IgnoreMessage(Marrowbeck::NetMessage*)
{
    return false;
}

// A hosting layer alone in the process networks n objects, each offered twice, then lets them go,
// as a script may: linear in n means the same time an object.
void NetObjectsAddedByTheHost(benchmark::State& state)
{
    auto layer = std::make_unique<Marrowbeck::BeckNet>();
    if (!layer->Start(true, &IgnoreMessage, "Hall", "", 5, 0, 60, NetworkTesting::FreeLoopbackPort(SOCK_DGRAM), 0) ||
        !layer->HostSession("Host", 4, 1, 0.25f))
    {
        state.SkipWithError("no hosting layer");
        return;
    }
    std::vector<Marrowbeck::GameObjectHandle> objects(static_cast<std::size_t>(state.range(0)));
    for (auto& object : objects)
        object = Marrowbeck::GameObjectHandle(new Marrowbeck::GameObject());
    for (auto _ : state)
    {
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& object : objects)
                layer->AddNetObject(object.Get(), 0, nullptr);
        benchmark::DoNotOptimize(layer->GetNetObjects().size());
        layer->DestroyNetObjects();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    layer->Shutdown();
}
BENCHMARK(NetObjectsAddedByTheHost)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

int g_texts = 0;

bool CountTexts(Marrowbeck::NetMessage* message)
{
    if (message->GetType() == Marrowbeck::kTextMessage)
        ++g_texts;
    return true;
}

// A hosting layer's frame as the game runs it (send rate 60, so a send tick each frame, two
// networked objects) with a fixed load: four texts of a joined player waiting in the queue, each
// relayed to her and heard by the game. Idle budget 0, so the pump ends when the queue is empty.
// For callgrind: --toggle-collect='Marrowbeck::BeckNet::Update(float)' with
// --benchmark_filter=HostFrameOverFourMessages, which runs 1,000 frames.
void HostFrameOverFourMessages(benchmark::State& state)
{
    using namespace Marrowbeck;
    setenv("EMBERHOLD_NET_HOST_ADDRESS", "127.0.0.1", 0);
    setenv("EMBERHOLD_NET_BROADCAST_ADDRESS", "127.255.255.255", 0);
    setenv("EMBERHOLD_NET_LISTEN_ADDRESS", "127.255.255.255", 0);
    auto layer = std::make_unique<BeckNet>();
    if (!layer->Start(true, &CountTexts, "Hall", "", 5, 0, 60, NetworkTesting::FreeLoopbackPort(SOCK_DGRAM), 0) ||
        !layer->HostSession("Host", 4, 1, 0.25f))
    {
        state.SkipWithError("no hosting layer");
        return;
    }
    // The join is pumped without a frame, so that only the measured frames run Update.
    const auto pump = [&layer] { layer->GetSession()->ProcessEvents(5, 0, nullptr, nullptr); };
    Testing::RawPeer player;
    std::int32_t id = 0;
    if (player.Connect(layer->GetServerAddress()))
    {
        player.SendReliable(JoinRequest,
                            NetProtocol::BuildJoinRequest("", BeckPlayer("Player", false, false, player.Address())));
        if (player.WaitForMessages(JoinAnswer, 1, pump))
            NetProtocol::ReadJoinAnswer(player.Messages(JoinAnswer)[0].payload, id);
    }
    if (id <= 0)
    {
        state.SkipWithError("the player did not join");
        return;
    }
    std::vector<GameObjectHandle> objects;
    for (int i = 0; i < 2; ++i)
    {
        objects.emplace_back(new GameObject());
        layer->AddNetObject(objects.back().Get(), 0, nullptr);
    }
    const NetProtocol::Bytes text = NetProtocol::BuildText(static_cast<std::uint32_t>(id), 1, "four a frame");
    Network::MessageDispatcher& queue = layer->GetSession()->GetDispatcher();
    g_texts = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 4; ++i)
            player.SendReliable(TextMessage, text);
        while (queue.GetQueueLength() < 4)
        {
        }
        player.Clear();
        state.ResumeTiming();
        layer->Update(1.0f / 60.0f);
    }
    state.counters["texts_heard"] = static_cast<double>(g_texts);
    objects.clear();
    layer->Shutdown();
}
BENCHMARK(HostFrameOverFourMessages)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
