// Two sessions in one process on 127.0.0.1, dispatcher mode 0, the receiver pumped with
// ProcessEvents: one-way 16-byte messages over a stream and over datagrams, and the round trip
// of one small message (the receiver echoes it from its handler). Then n components added twice.

#include "network/Marrowbeck_BeckComponent.h"
#include "network/Network_Session.h"
#include "network/testing/Network_TestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
