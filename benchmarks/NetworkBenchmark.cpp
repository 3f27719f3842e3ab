// Two sessions in one process on 127.0.0.1, dispatcher mode 0, the receiver pumped with
// ProcessEvents: one-way 16-byte messages over a stream and over datagrams, and the round trip
// of one small message (the receiver echoes it from its handler). An accept under the limits on
// unconfirmed connections. Then n components added twice.

#include "network/Marrowbeck_BeckComponent.h"
#include "network/Network_Session.h"
#include "network/testing/Network_TestSupport.h"

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace
{

using namespace Network;
using NetworkTesting::Loopback;

std::atomic<std::int64_t> g_received{0};
Beck_Session* g_echoSession = nullptr;
int g_echoId = -1;

bool CountMessages(NetworkEvent* event)
{
    if (event->kind == kMessageReceived)
        g_received.fetch_add(1, std::memory_order_relaxed);
    return true;
}

bool Echo(NetworkEvent* event)
{
    if (event->kind == kMessageReceived && g_echoSession)
        g_echoSession->Send(g_echoId, event->messageType, event->payload, static_cast<std::int32_t>(event->payloadLength),
                            event->address, nullptr);
    return true;
}

bool InitSession(Beck_Session& session, EventHandler handler)
{
    session.SetHostAddressOverride("127.0.0.1");
    return session.Init("benchmark", "", false, handler, 0, false, 0, 0, 1);
}

// Pumps until `target` messages were counted or a second passes; false on the time-out.
bool PumpUntil(Beck_Session& session, std::int64_t target)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (g_received.load(std::memory_order_relaxed) < target)
    {
        std::int32_t delivered = 0;
        std::int32_t remaining = 0;
        session.ProcessEvents(5, 0, &delivered, &remaining);
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    }
    return true;
}

void BM_StreamOneWay16(benchmark::State& state)
{
    Beck_Session receiver;
    Beck_Session sender;
    if (!InitSession(receiver, &CountMessages) || !InitSession(sender, nullptr))
    {
        state.SkipWithError("session set-up failed");
        return;
    }
    receiver.OpenSocket(2, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNoDelay);
    receiver.Listen(2, 4);
    NetAddress server;
    receiver.GetSocketAddress(2, server);
    sender.OpenSocket(3, kSocketStream, Loopback(), 0, kOptionNoDelay);
    if (!sender.Connect(3, server))
    {
        state.SkipWithError("connect failed");
        return;
    }
    const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    constexpr int kBatch = 256;
    g_received.store(0);
    std::int64_t expected = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            sender.Send(3, 1, payload, sizeof payload, server, nullptr);
        expected += kBatch;
        if (!PumpUntil(receiver, expected))
        {
            state.SkipWithError("messages lost");
            break;
        }
    }
    state.SetItemsProcessed(expected);
    state.counters["messages_per_second"] = benchmark::Counter(static_cast<double>(expected), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamOneWay16)->UseRealTime();

void BM_DatagramOneWay16(benchmark::State& state)
{
    Beck_Session receiver;
    Beck_Session sender;
    if (!InitSession(receiver, &CountMessages) || !InitSession(sender, nullptr))
    {
        state.SkipWithError("session set-up failed");
        return;
    }
    receiver.OpenSocket(4, kSocketDatagram, Loopback(), kSocketServedByIoThread, 0);
    NetAddress target;
    receiver.GetSocketAddress(4, target);
    sender.OpenSocket(5, kSocketDatagram, Loopback(), 0, 0);
    const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Small batches: a datagram the receive queue cannot hold is lost.
    constexpr int kBatch = 32;
    g_received.store(0);
    std::int64_t sent = 0;
    std::int64_t lost = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBatch; ++i)
            sender.Send(5, 1, payload, sizeof payload, target, nullptr);
        sent += kBatch;
        if (!PumpUntil(receiver, sent - lost))
        {
            lost = sent - g_received.load();
        }
    }
    state.SetItemsProcessed(g_received.load());
    state.counters["messages_per_second"] =
        benchmark::Counter(static_cast<double>(g_received.load()), benchmark::Counter::kIsRate);
    state.counters["lost"] = static_cast<double>(lost);
}
BENCHMARK(BM_DatagramOneWay16)->UseRealTime();

void BM_StreamRoundTrip(benchmark::State& state)
{
    Beck_Session host;
    Beck_Session client;
    if (!InitSession(host, &Echo) || !InitSession(client, &CountMessages))
    {
        state.SkipWithError("session set-up failed");
        return;
    }
    host.OpenSocket(2, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNoDelay);
    host.Listen(2, 4);
    NetAddress server;
    host.GetSocketAddress(2, server);
    client.OpenSocket(3, kSocketStream, Loopback(), kSocketServedByIoThread, kOptionNoDelay);
    if (!client.Connect(3, server))
    {
        state.SkipWithError("connect failed");
        return;
    }
    g_echoSession = &host;
    g_echoId = 2;
    const std::uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> samples;
    g_received.store(0);
    std::int64_t expected = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        client.Send(3, 1, payload, sizeof payload, server, nullptr);
        ++expected;
        const auto deadline = start + std::chrono::seconds(1);
        while (g_received.load(std::memory_order_relaxed) < expected && std::chrono::steady_clock::now() < deadline)
        {
            std::int32_t delivered = 0;
            std::int32_t remaining = 0;
            host.ProcessEvents(1, 0, &delivered, &remaining);
            client.ProcessEvents(1, 0, &delivered, &remaining);
        }
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    g_echoSession = nullptr;
    std::sort(samples.begin(), samples.end());
    if (!samples.empty())
    {
        state.counters["median_us"] = samples[samples.size() / 2];
        state.counters["p99_us"] = samples[samples.size() * 99 / 100];
    }
}
BENCHMARK(BM_StreamRoundTrip)->UseRealTime();

// A blocking stream connection from 127.<second>.x.y, an address of its own for each index.
int ConnectFrom(int second, int index, const NetAddress& server)
{
    const std::string from =
        "127." + std::to_string(second) + "." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
    const sockaddr_in local = NetAddress(from.c_str(), 0).GetSockAddr();
    const sockaddr_in remote = server.GetSockAddr();
    const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle >= 0 && (bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
                        connect(handle, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0))
    {
        close(handle);
        return -1;
    }
    return handle;
}

// One synchronous accept under the limits on unconfirmed connections (as a host sets them: four
// from one address, an hour of grace so every one is young), with range(0) silent connections
// held, each from an address of its own, and newcomers from addresses not seen before. Below the
// limit (twice the held count) the newcomer is kept and then closed again; at the limit (the held
// count) every place is young and of a calm address, so the rules look at every one and refuse
// it. Callgrind with --toggle-collect on Beck_Session::MakeRoomForConnection counts what they cost
// an accept: run at two iteration counts, the set-up's accepts cancel out of the difference.
void BM_AcceptAdmission(benchmark::State& state)
{
    const auto held = static_cast<int>(state.range(0));
    const bool atLimit = state.range(1) != 0;
    Beck_Session host;
    if (!InitSession(host, nullptr))
    {
        state.SkipWithError("session set-up failed");
        return;
    }
    host.SetUnconfirmedLimits(static_cast<std::uint32_t>(atLimit ? held : 2 * held), 4, 3600.0 * 1000.0);
    NetAddress server;
    if (!host.OpenSocket(2, kSocketStream, Loopback(), 0, 0) ||
        !host.Listen(2, static_cast<int>(Beck_Session::kLargestBacklog)) || !host.GetSocketAddress(2, server))
    {
        state.SkipWithError("listener set-up failed");
        return;
    }
    std::vector<int> clients;
    const auto release = [&clients] {
        for (const int client : clients)
            close(client);
    };
    for (int i = 0; i < held; ++i)
    {
        NetAddress peer;
        clients.push_back(ConnectFrom(1, i, server));
        if (clients.back() < 0 || !host.Accept(2, peer))
        {
            release();
            state.SkipWithError("a held connection failed");
            return;
        }
    }
    int next = 0;
    for (auto _ : state)
    {
        const int client = ConnectFrom(2, next++, server);
        NetAddress peer;
        const bool kept = client >= 0 && host.Accept(2, peer);
        if (kept)
            host.CloseConnection(2, peer, true);
        if (client >= 0)
            close(client);
        if (kept == atLimit)
        {
            state.SkipWithError(atLimit ? "a newcomer was kept at the limit" : "a newcomer was refused below the limit");
            break;
        }
    }
    release();
    state.SetItemsProcessed(state.iterations());
}
// Two counts of iterations, so that the set-up accepts cancel out of a difference of the two.
void AdmissionArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"held", "atLimit"})->Args({16, 0})->Args({16, 1})->Args({1024, 0})->Args({1024, 1});
}
BENCHMARK(BM_AcceptAdmission)->Apply(AdmissionArgs)->Iterations(100)->UseRealTime();
BENCHMARK(BM_AcceptAdmission)->Apply(AdmissionArgs)->Iterations(300)->UseRealTime();

// n components over n ranges given to a manager and to an object's set, each twice, as scripts
// may: linear in n means the same time a component.
void ComponentsAddedTwice(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> bytes(count);
    std::vector<Core::ObjectHandle<Marrowbeck::BeckComponent>> components;
    for (std::size_t i = 0; i < count; ++i)
        components.emplace_back(new Marrowbeck::BeckComponent(bytes.data() + i, 1, false, 0));
    Core::ObjectHandle<Core::Object> owner(new Core::Object());
    for (auto _ : state)
    {
        Core::ObjectHandle<Marrowbeck::BeckComponentManager> manager(new Marrowbeck::BeckComponentManager());
        Core::ObjectHandle<Marrowbeck::BeckObjectComponent> set(new Marrowbeck::BeckObjectComponent(owner.Get()));
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& component : components)
            {
                manager->AddComponent(component.Get());
                set->AddComponent(component.Get());
            }
        benchmark::DoNotOptimize(set->GetTotalSize());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ComponentsAddedTwice)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace
