// The multiplayer layer in a Game built through its creation hook: start and shut-down, the
// per-frame work, the LAN list, the send clock, the network keyboards and the guard queries.
// Sockets only on loopback (the test environment points the listen and broadcast addresses at
// 127.255.255.255 and the host address at 127.0.0.1); ports from the harness.

#include "multiplayer/Marrowbeck_BeckNet.h"

#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"
#include "app/Engine_Main.h"
#include "core/Core_Object.h"
#include "input/Input_Keyboard.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"
#include "network/Marrowbeck_NetMessage.h"
#include "network/Network_MessageHeader.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>
#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::CountOpenDescriptors;
using NetworkTesting::ListThreads;
using NetworkTesting::WaitForNewThreadsToEnd;
using NetworkTesting::FreeLoopbackPort;

// A datagram socket bound without address reuse (holds its port against the listener).
class HeldPort
{
public:
    explicit HeldPort(std::uint16_t port)
    {
        handle = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        bound = ::bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~HeldPort() { Release(); }
    void Release()
    {
        if (handle >= 0)
            ::close(handle);
        handle = -1;
    }
    bool bound = false;

private:
    int handle = -1;
};

int BroadcastingSocket()
{
    const int handle = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return handle;
}

sockaddr_in LoopbackBroadcast(std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = inet_addr("127.255.255.255");
    return address;
}

// Sends framed announcements to 127.255.255.255:port from a thread of its own.
class AnnouncementSender
{
public:
    AnnouncementSender(std::uint16_t port, std::vector<std::uint8_t> payload) : target(port)
    {
        frame.resize(8 + payload.size());
        Network::MessageHeader::WriteLittleEndian(frame.data(), 0);
        Network::MessageHeader::WriteLittleEndian(frame.data() + 4, static_cast<std::uint32_t>(frame.size()));
        std::copy(payload.begin(), payload.end(), frame.begin() + 8);
        worker = std::thread([this] { Run(); });
    }
    ~AnnouncementSender()
    {
        stop = true;
        worker.join();
    }
    int Sent() const { return sent.load(); }

private:
    void Run()
    {
        const int handle = BroadcastingSocket();
        const sockaddr_in address = LoopbackBroadcast(target);
        while (!stop)
        {
            if (::sendto(handle, frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&address),
                         sizeof address) > 0)
                ++sent;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        ::close(handle);
    }
    std::uint16_t target;
    std::vector<std::uint8_t> frame;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
};

BeckBroadcast Entry(const char* host, std::uint16_t port, const char* session, const char* id,
                    std::uint32_t players = 1)
{
    BeckBroadcast entry;
    const std::vector<std::uint8_t> bytes =
        BuildAnnouncement(Network::NetAddress(host, port), 4, players, false, session, id);
    EXPECT_TRUE(BeckBroadcast::ReadAnnouncement(bytes.data(), bytes.size(), entry));
    return entry;
}

TEST_F(BeckNetTest, GameOwnsTheLayerMadeByTheInstalledHook)
{
    const NetworkLayerFactory previous = InstallBeckNetFactory();
    std::unique_ptr<INetworkLayer> made(CreateNetworkLayer());
    SetNetworkLayerFactory(previous);
    EXPECT_NE(dynamic_cast<BeckNet*>(made.get()), nullptr);

    ASSERT_NE(Build(), nullptr);
}

TEST_F(BeckNetTest, FreshLayerIsIdle)
{
    BeckNet* layer = Build();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->IsNetworkGame());
    EXPECT_FALSE(layer->IsServer());
    EXPECT_TRUE(!layer->IsNetworkGame() || layer->IsServer()); // the guard
    EXPECT_EQ(layer->GetScript(), nullptr);
    EXPECT_EQ(layer->GetSession(), nullptr);
    EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    ASSERT_NE(layer->GetDefaultGroup(), nullptr);
    EXPECT_EQ(layer->GetDefaultGroup()->GetIDValue(), 1u);
    EXPECT_EQ(layer->GetDefaultGroup()->GetNameValue(), "All_Players");
    EXPECT_EQ(layer->GetDefaultGroup()->GetOwnerPlayer(), nullptr);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 0u);
    EXPECT_EQ(layer->GetGroups().size(), 1u);
    EXPECT_TRUE(layer->GetBroadcastList().empty());
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_FLOAT_EQ(layer->GetBroadcastTimeOutValue(), 0.5f);
    EXPECT_EQ(layer->GetMeasuredSendRate(), 1u);
    EXPECT_EQ(layer->GetIntegerSettingValue(), 8);
    layer->SetIntegerSetting(-3);
    EXPECT_EQ(layer->GetIntegerSettingValue(), -3);

    // Update and UpdateNetworkInput change nothing: no ageing, no clock.
    layer->AddOrRefreshBroadcast(Entry("127.0.0.1", 4000, "S", "id"));
    const BeckNet::SendClock before = layer->GetSendClock();
    for (int i = 0; i < 3; ++i)
    {
        layer->UpdateNetworkInput(1.0f);
        layer->Update(1.0f);
    }
    const BeckNet::SendClock after = layer->GetSendClock();
    EXPECT_EQ(after.sendTimer, before.sendTimer);
    EXPECT_EQ(after.secondTimer, before.secondTimer);
    EXPECT_EQ(after.ticksThisSecond, before.ticksThisSecond);
    ASSERT_EQ(layer->GetBroadcastList().size(), 1u);
    EXPECT_EQ(layer->GetBroadcastList()[0].GetAge(), 0.0f);
    EXPECT_FALSE(layer->OpenBroadcastSocket());
}

TEST_F(BeckNetTest, SecondStartAndStrayShutdownsAreRefused)
{
    BeckNet* layer = Build();
    BeckNet other;
    EXPECT_FALSE(layer->Shutdown());
    EXPECT_FALSE(other.Shutdown());

    struct Case
    {
        bool firstServer;
        bool secondServer;
    };
    for (const Case& c : {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(std::to_string(c.firstServer) + "," + std::to_string(c.secondServer));
        const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
        ASSERT_TRUE(c.firstServer ? StartServer(layer, port) : StartClient(layer, port));
        Network::Beck_Session* first = layer->GetSession();
        EXPECT_EQ(BeckNet::GetStartedLayer(), layer);
        EXPECT_FALSE(c.secondServer ? StartServer(layer, port) : StartClient(layer, port));
        EXPECT_FALSE(c.secondServer ? StartServer(&other, port) : StartClient(&other, port));
        EXPECT_EQ(layer->GetSession(), first);
        EXPECT_EQ(layer->IsServer(), c.firstServer);
        EXPECT_FALSE(other.Shutdown()); // another layer is started, not this one
        EXPECT_TRUE(layer->Shutdown());
        EXPECT_FALSE(layer->Shutdown());
        EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    }
}

TEST_F(BeckNetTest, ClientStartListensOnTheListenAddressAndStartsAgainAfterShutdown)
{
    BeckNet* layer = Build();
    const std::size_t descriptors = CountOpenDescriptors();
    const NetworkTesting::ThreadIds threads = ListThreads();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(StartClient(layer, port));
        Network::NetAddress bound;
        ASSERT_TRUE(layer->GetSession()->GetSocketAddress(kAnnouncementListener, bound));
        EXPECT_EQ(bound.GetPort(), port);
        EXPECT_EQ(bound.GetAddress(), inet_addr("127.255.255.255"));
        EXPECT_FALSE(layer->IsServer());
        EXPECT_FALSE(layer->IsNetworkGame());
        EXPECT_TRUE(layer->Shutdown());
        EXPECT_EQ(layer->GetSession(), nullptr);
    }
    EXPECT_EQ(WaitForNewThreadsToEnd(threads), "");
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

TEST_F(BeckNetTest, ListenerThatCannotBindFailsTheStartCleanly)
{
    BeckNet* layer = Build();
    const std::size_t descriptors = CountOpenDescriptors();
    const NetworkTesting::ThreadIds threads = ListThreads();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    HeldPort held(port);
    ASSERT_TRUE(held.bound);
    EXPECT_FALSE(StartClient(layer, port));
    EXPECT_EQ(layer->GetSession(), nullptr);
    EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    EXPECT_FALSE(layer->Shutdown());
    EXPECT_EQ(WaitForNewThreadsToEnd(threads), "");
    held.Release();
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
    EXPECT_TRUE(StartClient(layer, port));
    EXPECT_TRUE(layer->Shutdown());
}

TEST_F(BeckNetTest, ServerStartIsServerButNoNetworkGame)
{
    BeckNet* layer = Build();
    ASSERT_TRUE(StartServer(layer, FreeLoopbackPort(SOCK_DGRAM)));
    EXPECT_TRUE(layer->IsServer());
    EXPECT_FALSE(layer->IsNetworkGame());
    EXPECT_TRUE(!layer->IsNetworkGame() || layer->IsServer());
    EXPECT_FALSE(layer->GetSession()->HasSocket(kAnnouncementListener));
}

TEST_F(BeckNetTest, SendClockTable)
{
    struct Case
    {
        const char* name;
        std::uint32_t rate;
        std::vector<float> frames;
        std::vector<std::uint32_t> ticksAfter; // ticks counted this second after each frame
        std::uint32_t measured;                // measured rate after the last frame
        float sendTimerMax;                    // the send timer never exceeds this after a frame
    };
    // Frame times that add up exactly in binary, so the whole second is reached when it should.
    const std::vector<Case> cases = {
        {"64 per second, 1/64 frames", 64, std::vector<float>(64, 1.0f / 64.0f), {1, 2, 3}, 64, 1.0f / 64.0f},
        {"long frames run one tick each", 64, std::vector<float>(8, 0.125f), {1, 2, 3, 4, 5, 6, 7, 0}, 8, 0.125f},
        {"half-rate frames", 64, std::vector<float>(32, 1.0f / 32.0f), {1, 2}, 32, 1.0f / 32.0f},
        {"rate 2", 2, {0.5f, 0.5f}, {1, 0}, 2, 0.5f},
        {"rate 0 counts as 1", 0, {0.5f, 0.5f}, {0, 0}, 1, 0.5f},
        {"one huge frame owes one tick", 32, {5.0f, 0.015625f, 0.015625f, 0.015625f}, {0, 0, 1, 1}, 1, 5.0f},
    };
    Build();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeckNet layer; // a fresh clock for each case
        ASSERT_TRUE(StartClient(&layer, FreeLoopbackPort(SOCK_DGRAM), &RecordingCallback, c.rate));
        EXPECT_FLOAT_EQ(layer.GetSendClock().sendPeriod, 1.0f / static_cast<float>(c.rate == 0 ? 1 : c.rate));
        EXPECT_EQ(layer.GetSendClock().sendTimer, 0.0f);
        for (std::size_t i = 0; i < c.frames.size(); ++i)
        {
            const std::uint32_t before = layer.GetSendClock().ticksThisSecond;
            layer.Update(c.frames[i]);
            const BeckNet::SendClock clock = layer.GetSendClock();
            if (i < c.ticksAfter.size())
            {
                EXPECT_EQ(clock.ticksThisSecond, c.ticksAfter[i]) << "frame " << i;
            }
            // Never more than one tick a frame.
            EXPECT_LE(clock.ticksThisSecond, before + 1) << "frame " << i;
            EXPECT_LE(clock.sendTimer, c.sendTimerMax) << "frame " << i;
            EXPECT_LE(clock.secondTimer, std::max(c.frames[i], 1.0f)) << "frame " << i;
            EXPECT_GE(layer.GetMeasuredSendRate(), 1u);
        }
        EXPECT_EQ(layer.GetMeasuredSendRate(), c.measured);
        ASSERT_TRUE(layer.Shutdown());
    }
}

TEST_F(BeckNetTest, MeasuredRateIsOneInASecondWithoutTicks)
{
    BeckNet* layer = Build();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    // 0.9 s at rate 1 (no tick), then a restart empties the send timer but not the second.
    ASSERT_TRUE(StartClient(layer, port, &RecordingCallback, 1));
    layer->Update(0.9f);
    EXPECT_EQ(layer->GetSendClock().ticksThisSecond, 0u);
    ASSERT_TRUE(layer->Shutdown());
    ASSERT_TRUE(StartClient(layer, port, &RecordingCallback, 1));
    layer->Update(0.2f);
    EXPECT_EQ(layer->GetSendClock().ticksThisSecond, 0u);
    EXPECT_EQ(layer->GetMeasuredSendRate(), 1u);
    EXPECT_NEAR(layer->GetSendClock().secondTimer, 0.1f, 1e-5f);
}

TEST_F(BeckNetTest, LanListRefreshesInPlaceAndAges)
{
    BeckNet* layer = Build();
    ASSERT_TRUE(StartClient(layer, FreeLoopbackPort(SOCK_DGRAM)));

    layer->AddOrRefreshBroadcast(Entry("127.0.0.1", 4000, "First", "game"));
    layer->AddOrRefreshBroadcast(Entry("127.0.0.2", 4000, "Second", "game"));
    layer->AddOrRefreshBroadcast(Entry("127.0.0.1", 4001, "Third", "other"));
    ASSERT_EQ(layer->GetBroadcastList().size(), 3u);

    layer->Update(0.3f);
    // Same address and port: takes every field, its age too, and keeps its place.
    layer->AddOrRefreshBroadcast(Entry("127.0.0.2", 4000, "Second again", "game", 3));
    ASSERT_EQ(layer->GetBroadcastList().size(), 3u);
    EXPECT_EQ(layer->GetBroadcastList()[1].GetHostNameValue(), "Second again");
    EXPECT_EQ(layer->GetBroadcastList()[1].GetSessionPlayersNumberValue(), 3u);
    EXPECT_EQ(layer->GetBroadcastList()[1].GetAge(), 0.0f);
    EXPECT_NEAR(layer->GetBroadcastList()[0].GetAge(), 0.3f, 1e-6f);

    // 0.5 s reached: the two old entries leave in the same frame, the refreshed one stays.
    layer->Update(0.1f);
    EXPECT_EQ(layer->GetBroadcastList().size(), 3u);
    layer->Update(0.1f);
    ASSERT_EQ(layer->GetBroadcastList().size(), 1u);
    EXPECT_EQ(layer->GetBroadcastList()[0].GetHostNameValue(), "Second again");

    // A longer time-out keeps entries longer; exactly reaching it removes.
    layer->SetBroadcastTimeOut(2.0f);
    EXPECT_FLOAT_EQ(layer->GetBroadcastTimeOutValue(), 2.0f);
    layer->AddOrRefreshBroadcast(Entry("127.0.0.3", 4000, "Long", "game"));
    layer->Update(1.5f); // ages 1.7 and 1.5: both stay past the old time-out
    ASSERT_EQ(layer->GetBroadcastList().size(), 2u);
    EXPECT_EQ(layer->GetBroadcastList()[1].GetHostNameValue(), "Long");
    layer->Update(0.5f);
    EXPECT_TRUE(layer->GetBroadcastList().empty());

    // A shorter one drops an entry in the frame its age reaches it.
    layer->SetBroadcastTimeOut(0.25f);
    layer->AddOrRefreshBroadcast(Entry("127.0.0.4", 4000, "Short", "game"));
    layer->Update(0.25f);
    EXPECT_TRUE(layer->GetBroadcastList().empty());
}

TEST_F(BeckNetTest, UpdateNetworkInputClearsOnlyRemoteKeyboardsOnTheHost)
{
    BeckNet* layer = Build();
    Input::KeyboardImp* appKeyboard = dynamic_cast<Input::KeyboardImp*>(game->GetKeyboard().Get());
    ASSERT_NE(appKeyboard, nullptr);
    const int key = Input::GetVirtualKey(53); // A
    Input::KeyState down;
    down.pressed = 1;
    down.held = 1;

    auto makeRemote = [](const char* name, std::uint32_t id) {
        Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(name, false, false, Network::NetAddress()));
        player->SetID(id);
        player->CreateNetworkInput();
        return player;
    };
    auto press = [&](BeckPlayer* player) {
        std::uint8_t record[Input::kChangeEntrySize] = {};
        std::memcpy(record, &down, sizeof down);
        Network::MessageHeader::WriteLittleEndian(record + 8, static_cast<std::uint32_t>(key));
        player->GetKeyboard()->ApplyChanges(record, sizeof record);
        ASSERT_TRUE(player->GetKeyboard()->IsAnyKeyPressed());
    };

    for (const bool server : {true, false})
    {
        SCOPED_TRACE(server ? "host" : "client");
        ASSERT_TRUE(server ? StartServer(layer, FreeLoopbackPort(SOCK_DGRAM))
                           : StartClient(layer, FreeLoopbackPort(SOCK_DGRAM)));
        Core::ObjectHandle<BeckPlayer> own(CORE_NEW BeckPlayer("Own", true, server, Network::NetAddress()));
        own->SetID(1);
        own->CreateNetworkInput();
        Core::ObjectHandle<BeckPlayer> first = makeRemote("First", 2);
        Core::ObjectHandle<BeckPlayer> second = makeRemote("Second", 3);
        layer->GetDefaultGroup()->AddMember(own.Get());
        layer->GetDefaultGroup()->AddMember(first.Get());
        layer->GetDefaultGroup()->AddMember(second.Get());
        if (server)
        {
            ASSERT_EQ(own->GetKeyboard(), appKeyboard);
        }
        press(first.Get());
        press(second.Get());
        Input::KeyCodeList codes{static_cast<std::uint8_t>(key)};
        Input::KeyStateList states{down};
        appKeyboard->SetFromRecording(codes, states);

        layer->UpdateNetworkInput(0.016f);

        EXPECT_EQ(first->GetKeyboard()->IsAnyKeyPressed(), !server);
        EXPECT_EQ(second->GetKeyboard()->IsAnyKeyPressed(), !server);
        EXPECT_EQ(appKeyboard->GetRecord(key).pressed, 1);

        layer->GetDefaultGroup()->RemoveAllPlayers();
        ASSERT_TRUE(layer->Shutdown());
    }
}

TEST_F(BeckNetTest, SendsRefusedWhileNotHostingOrConnected)
{
    BeckNet* layer = Build();
    NetworkTesting::RecordingSession receiver;
    ASSERT_TRUE(receiver.Init());
    ASSERT_NE(receiver->OpenSocket(9, SOCK_DGRAM, NetworkTesting::Loopback(0), 1, 0), nullptr);
    Network::NetAddress target;
    ASSERT_TRUE(receiver->GetSocketAddress(9, target));

    Core::ObjectHandle<BeckPlayer> remote(CORE_NEW BeckPlayer("Remote", false, false, target));
    remote->SetID(7);
    const std::uint8_t payload[4] = {1, 2, 3, 4};

    enum class State
    {
        Fresh,
        Client,
        ServerNotHosting
    };
    for (const State state : {State::Fresh, State::Client, State::ServerNotHosting})
    {
        SCOPED_TRACE(static_cast<int>(state));
        if (state == State::Client)
        {
            ASSERT_TRUE(StartClient(layer, FreeLoopbackPort(SOCK_DGRAM)));
        }
        if (state == State::ServerNotHosting)
        {
            ASSERT_TRUE(StartServer(layer, FreeLoopbackPort(SOCK_DGRAM)));
        }
        layer->GetDefaultGroup()->AddMember(remote.Get());
        for (const bool reliable : {true, false})
        {
            EXPECT_FALSE(layer->Send(11, payload, 4, reliable));
            EXPECT_FALSE(layer->Send(11, payload, 4, layer->GetDefaultGroup(), reliable));
            EXPECT_FALSE(layer->SendToPlayer(11, payload, 4, remote.Get(), reliable));
            EXPECT_FALSE(layer->SendToPlayer(11, payload, 4, nullptr, reliable));
        }
        layer->GetDefaultGroup()->RemoveAllPlayers();
        layer->Shutdown();
    }
    // Nothing arrived at the player's address.
    EXPECT_FALSE(receiver.WaitFor([&] { return receiver.Count(Network::kMessageReceived) > 0; },
                                  std::chrono::milliseconds(100)));
}

TEST_F(BeckNetTest, HostingGivesTheHostPlayerAndShutdownEndsIt)
{
    BeckNet* layer = Build();
    layer->SetNetworkID("emberhold-test");
    const std::size_t descriptors = CountOpenDescriptors();
    const NetworkTesting::ThreadIds threads = ListThreads();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_TRUE(layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60, port, 0));
    EXPECT_FALSE(layer->IsNetworkGame());
    ASSERT_TRUE(layer->HostSession("Hoster", 4, 1, 0.25f));
    EXPECT_FALSE(layer->HostSession("Again", 4, 1, 0.25f));
    EXPECT_TRUE(layer->IsServer());
    EXPECT_TRUE(layer->IsNetworkGame());
    ASSERT_NE(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_TRUE(layer->GetLocalPlayerPtr()->IsHostValue());
    EXPECT_EQ(layer->GetSessionPlayersCount(), 1u);
    EXPECT_EQ(layer->GetServerAddress(), layer->GetLocalPlayerPtr()->GetAddress());
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"hosted", "joined:Hoster"}));

    // The announcement reaches a client listening on the broadcast port.
    // Only one layer may be started: listen with a plain session instead.
    NetworkTesting::RecordingSession listener;
    ASSERT_TRUE(listener.Init());
    ASSERT_TRUE(listener->OpenBroadcastListener(port));
    for (int i = 0; i < 3; ++i)
        layer->Update(1.0f / 60.0f);
    ASSERT_TRUE(listener.WaitFor([&] { return listener.Count(Network::kMessageReceived) > 0; }));
    const NetworkTesting::RecordedEvent heard = listener.EventsOf(Network::kMessageReceived).front();
    BeckBroadcast entry;
    ASSERT_TRUE(BeckBroadcast::ReadAnnouncement(heard.payload.data(), heard.payload.size(), entry));
    EXPECT_EQ(entry.GetHostNameValue(), "Hall");
    EXPECT_EQ(entry.GetNetworkIDValue(), "emberhold-test");
    EXPECT_EQ(entry.GetAddress(), layer->GetServerAddress());
    EXPECT_EQ(entry.GetSessionMaxPlayersValue(), 4u);

    Hooks()->log.clear();
    ASSERT_TRUE(layer->Shutdown());
    // Before Shutdown returned: player left, then the session ended.
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"left:Hoster", "ended"}));
    EXPECT_FALSE(layer->IsNetworkGame());
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 0u);
    listener->Shutdown();
    EXPECT_EQ(WaitForNewThreadsToEnd(threads), "");
    EXPECT_EQ(CountOpenDescriptors(), descriptors);
}

// Sends one framed message of `type`, without payload, to the announcements' port: a mark in
// what a listener there hears, after everything that reached the port before it.
void SendMark(std::uint16_t port, std::uint32_t type)
{
    std::uint8_t frame[8];
    Network::MessageHeader::WriteLittleEndian(frame, type);
    Network::MessageHeader::WriteLittleEndian(frame + 4, sizeof frame);
    const int handle = BroadcastingSocket();
    const sockaddr_in address = LoopbackBroadcast(port);
    ::sendto(handle, frame, sizeof frame, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(handle);
}

// The announcements for `maximum` players heard after the mark `from` (all of them when 0)
// and before the mark `to` (to the end when 0).
int AnnouncementsHeard(NetworkTesting::RecordingSession& listener, std::uint32_t maximum, std::uint32_t from = 0,
                       std::uint32_t to = 0)
{
    int heard = 0;
    bool counting = from == 0;
    for (const NetworkTesting::RecordedEvent& event : listener.EventsOf(Network::kMessageReceived))
    {
        if (event.messageType == from)
            counting = true;
        else if (event.messageType == to && to != 0)
            break;
        BeckBroadcast entry;
        if (counting && event.messageType == 0 &&
            BeckBroadcast::ReadAnnouncement(event.payload.data(), event.payload.size(), entry) &&
            entry.GetSessionMaxPlayersValue() == maximum)
            ++heard;
    }
    return heard;
}

bool Heard(NetworkTesting::RecordingSession& listener, std::uint32_t type)
{
    for (const NetworkTesting::RecordedEvent& event : listener.EventsOf(Network::kMessageReceived))
        if (event.messageType == type)
            return true;
    return false;
}

// The announcements for `maximum` players heard over ten intervals after everything sent before
// this call, bracketed by two marks of `mark`'s next numbers.
int AnnouncementsOverTenIntervals(NetworkTesting::RecordingSession& listener, std::uint16_t port, std::uint32_t& mark,
                                  std::uint32_t maximum, float interval)
{
    const std::uint32_t ended = ++mark;
    SendMark(port, ended);
    if (!listener.WaitFor([&] { return Heard(listener, ended); }))
        return -1;
    std::this_thread::sleep_for(std::chrono::duration<float>(10 * interval));
    const std::uint32_t later = ++mark;
    SendMark(port, later);
    if (!listener.WaitFor([&] { return Heard(listener, later); }))
        return -1;
    return AnnouncementsHeard(listener, maximum, ended, later);
}

// However a hosted session ends, its announcements end with it, and the layer, still started,
// hosts again. Each session announces its own maximum, so the listener tells them apart.
TEST_F(BeckNetTest, AnEndedHostedSessionIsNoLongerAnnouncedAndTheLayerHostsAgain)
{
    BeckNet* layer = Build();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_TRUE(layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60, port, 0));
    NetworkTesting::RecordingSession listener;
    ASSERT_TRUE(listener.Init());
    ASSERT_TRUE(listener->OpenBroadcastListener(port));
    constexpr float kInterval = 0.01f;
    struct EndCase
    {
        const char* name;
        std::function<void()> end;
    };
    const EndCase kEnds[] = {
        {"the host's player removed", [&] { layer->RemoveSessionPlayer(layer->GetLocalPlayerPtr()); }},
        {"the host's listening socket closed",
         [&] {
             layer->GetSession()->CloseSocket(kHostStream, true);
             EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                 layer->Update(1.0f / 60.0f);
                 return !layer->IsNetworkGame();
             }));
         }},
        {"the layer shut down and started again",
         [&] {
             EXPECT_TRUE(layer->Shutdown());
             EXPECT_TRUE(layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60, port, 0));
         }},
    };
    std::uint32_t maximum = 3;
    std::uint32_t mark = 100;
    for (const EndCase& c : kEnds)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(layer->HostSession("Hoster", maximum, 1, kInterval));
        ASSERT_TRUE(listener.WaitFor([&] { return AnnouncementsHeard(listener, maximum) > 0; }));
        c.end();
        EXPECT_FALSE(layer->IsNetworkGame());
        // Everything sent before the end is heard before the first mark.
        EXPECT_EQ(AnnouncementsOverTenIntervals(listener, port, mark, maximum, kInterval), 0);
        ++maximum;
    }
    ASSERT_TRUE(layer->HostSession("Hoster", maximum, 1, kInterval));
    EXPECT_TRUE(listener.WaitFor([&] { return AnnouncementsHeard(listener, maximum) > 0; }));
    EXPECT_TRUE(layer->Shutdown());
}

// What the layer's own callback does when the session closes, and when a join request comes
// (each runs once).
std::function<void()> g_onSessionClosed;
std::function<void()> g_onJoinRequest;

bool ActingCallback(NetMessage* message)
{
    RecordingCallback(message);
    if (message->GetType() == kSessionClosed)
        if (auto act = std::exchange(g_onSessionClosed, nullptr))
            act();
    if (message->GetType() == kJoinRequest)
        if (auto act = std::exchange(g_onJoinRequest, nullptr))
            act();
    return true;
}

// The descriptor of this process's listening socket on that port, or -1.
int ListeningDescriptor(std::uint16_t port)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        const int handle = std::atoi(entry.path().filename().c_str());
        int listening = 0;
        socklen_t length = sizeof listening;
        sockaddr_in address{};
        socklen_t addressLength = sizeof address;
        if (::getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening &&
            ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &addressLength) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port)
            return handle;
    }
    return -1;
}

// The address of the last announcement heard for `maximum` players.
Network::NetAddress AnnouncedAddress(NetworkTesting::RecordingSession& listener, std::uint32_t maximum)
{
    Network::NetAddress address;
    for (const NetworkTesting::RecordedEvent& event : listener.EventsOf(Network::kMessageReceived))
    {
        BeckBroadcast entry;
        if (event.messageType == 0 &&
            BeckBroadcast::ReadAnnouncement(event.payload.data(), event.payload.size(), entry) &&
            entry.GetSessionMaxPlayersValue() == maximum)
            address = entry.GetAddress();
    }
    return address;
}

// Every way a session ends, from the main loop and from inside the pump, against what the game
// does when it hears of the end: whatever that is, the layer reads nothing it freed, the ended
// session is gone (its announcements stop, its clients hear the end), and what the game asked for
// is either refused or really there (a player joins the new session at its announced address).
TEST_F(BeckNetTest, WhateverTheSessionClosedCallbackDoesTheEndStaysAndWhatItStartsIsReal)
{
    BeckNet* layer = Build();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    NetworkTesting::RecordingSession listener;
    ASSERT_TRUE(listener.Init());
    ASSERT_TRUE(listener->OpenBroadcastListener(port));
    constexpr float kInterval = 0.01f;
    const auto frame = [&] { layer->Update(1.0f / 60.0f); };
    bool acted = false;
    std::optional<bool> answered;
    std::uint32_t maximum = 10;

    enum class After
    {
        Idle,
        Stopped,
        Hosting,
        Joined
    };
    struct EndCase
    {
        const char* name;
        bool hostSide;
        std::function<void(Network::NetAddress)> end;
    };
    const EndCase kEnds[] = {
        {"the host's player removed from the main loop", true,
         [&](Network::NetAddress) { layer->RemoveSessionPlayer(layer->GetLocalPlayerPtr()); }},
        {"the host's listening socket fails", true,
         [&](Network::NetAddress) {
             const int handle = ListeningDescriptor(ntohs(layer->GetServerAddress().GetSockAddr().sin_port));
             ASSERT_GE(handle, 0);
             ASSERT_EQ(::shutdown(handle, SHUT_RDWR), 0);
             EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                 frame();
                 return acted;
             }));
         }},
        {"the join-request handler removes the host", true, [&](Network::NetAddress) {
             auto peer = std::make_unique<Testing::RawPeer>();
             const auto removeHost = [layer] { layer->RemoveSessionPlayer(layer->GetLocalPlayerPtr()); };
             g_onJoinRequest = removeHost;
             Hooks()->onJoinRequest = removeHost;
             ASSERT_TRUE(peer->Connect(layer->GetServerAddress()));
             const BeckPlayer asker("Asker", false, false, peer->Address());
             peer->SendReliable(JoinRequest, NetProtocol::BuildJoinRequest("", asker));
             EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                 frame();
                 return acted;
             }));
             // She hears the end at once: her connection closes (the join-request time-out is far off).
             EXPECT_TRUE(peer->WaitFor([&] { return peer->Count(Network::kSocketClosed) > 0; }, frame));
         }},
        // The host's side closes the connection below.
        {"a joined player's host goes", false, [](Network::NetAddress) {}},
    };
    struct ActionCase
    {
        const char* name;
        bool viaGame;
        std::function<bool()> act;
        After onHost;
        bool hostAnswer;
        After onClient;
        bool clientAnswer;
    };
    AnsweringHost* rejoinTarget = nullptr;
    const auto host = [&](BeckNet* target) { return target->HostSession("Again", maximum + 1, 1, kInterval); };
    const ActionCase kActions[] = {
        {"nothing", false, [] { return true; }, After::Idle, true, After::Idle, true},
        {"Shutdown", false, [&] { return layer->Shutdown(); }, After::Stopped, true, After::Stopped, true},
        {"Shutdown, Start and HostSession", false,
         [&] {
             return layer->Shutdown() && layer->Start(true, &ActingCallback, "Hall", "", 5, 0, 60, port, 0) &&
                    host(layer);
         },
         After::Hosting, true, After::Hosting, true},
        {"HostSession on the started layer", false, [&] { return host(layer); }, After::Hosting, true, After::Idle,
         false},
        {"JoinSession", false, [&] { return layer->JoinSession("Rejoiner", rejoinTarget->peer.HostAddress(), ""); },
         After::Idle, false, After::Joined, true},
        {"the Game stops networking", true, [&] { return game->StopNetwork(); }, After::Stopped, true, After::Stopped,
         true},
        {"the Game hosts again", true, [&] { return game->HostNetworkGameValue("Again", "Hall", "", maximum + 1); },
         After::Hosting, true, After::Hosting, true},
    };

    std::uint32_t mark = 100;
    for (const EndCase& end : kEnds)
    {
        for (const ActionCase& action : kActions)
        {
            SCOPED_TRACE(std::string(end.name) + ", then " + action.name);
            if (BeckNet::GetStartedLayer() == layer)
                layer->Shutdown();
            // Nothing of this case acts after it, also when a check stops it.
            struct Forget
            {
                HookGame* hooks;
                ~Forget()
                {
                    g_onSessionClosed = nullptr;
                    g_onJoinRequest = nullptr;
                    hooks->onEnded = nullptr;
                    hooks->onJoinRequest = nullptr;
                }
            } forget{Hooks()};
            maximum += 2;
            acted = false;
            answered.reset();
            AnsweringHost oldHost(5);
            AnsweringHost newHost(6);
            rejoinTarget = &newHost;
            ASSERT_TRUE(oldHost.peer.Host());
            ASSERT_TRUE(newHost.peer.Host());
            const auto act = [&] {
                acted = true;
                answered = action.act();
            };
            const NetworkEventCallback callback = action.viaGame ? &Game::OnNetworkMessage : &ActingCallback;
            Network::NetAddress client;
            if (end.hostSide)
            {
                ASSERT_TRUE(layer->Start(true, callback, "Hall", "", 5, 0, 60, port, 0));
                layer->SetJoinRequestTimeOut(600.0f);
                ASSERT_TRUE(layer->HostSession("Hoster", maximum, 1, kInterval));
                ASSERT_TRUE(listener.WaitFor([&] { return AnnouncementsHeard(listener, maximum) > 0; }));
            }
            else
            {
                ASSERT_TRUE(layer->Start(false, callback, "", "", 5, 0, 60, port, 0));
                ASSERT_TRUE(layer->JoinSession("Joiner", oldHost.peer.HostAddress(), ""));
                ASSERT_TRUE(layer->GetSession()->GetSocketAddress(kClientStream, client));
            }
            if (action.viaGame)
                Hooks()->onEnded = act;
            else
                g_onSessionClosed = act;
            end.end(client);
            if (!end.hostSide)
            {
                ASSERT_TRUE(oldHost.peer.Session().CloseConnection(kHostStream, client, true));
                EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
                    frame();
                    return acted;
                }));
            }
            ASSERT_TRUE(acted);
            g_onSessionClosed = nullptr;
            g_onJoinRequest = nullptr;
            Hooks()->onEnded = nullptr;
            Hooks()->onJoinRequest = nullptr;
            EXPECT_EQ(answered, end.hostSide ? action.hostAnswer : action.clientAnswer);

            // The ended session is no longer announced.
            if (end.hostSide)
                EXPECT_EQ(AnnouncementsOverTenIntervals(listener, port, mark, maximum, kInterval), 0);

            After after = end.hostSide ? action.onHost : action.onClient;
            if (after == After::Stopped)
            {
                EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
                EXPECT_FALSE(layer->IsNetworkGame());
                continue;
            }
            ASSERT_EQ(BeckNet::GetStartedLayer(), layer);
            if (after == After::Idle)
            {
                EXPECT_FALSE(layer->IsNetworkGame());
                // A host left idle hosts again.
                if (!end.hostSide)
                    continue;
                ASSERT_TRUE(host(layer));
                after = After::Hosting;
            }
            if (after == After::Joined)
            {
                // Still joined frames later: nothing undid it.
                for (int i = 0; i < 10; ++i)
                    frame();
                EXPECT_TRUE(layer->IsNetworkGame());
                EXPECT_FALSE(layer->IsServer());
                EXPECT_EQ(newHost.requests.load(), 1);
                continue;
            }
            // Hosting: a session that is really there.
            frame();
            EXPECT_TRUE(layer->IsNetworkGame());
            EXPECT_TRUE(layer->IsServer());
            Network::NetAddress announced = layer->GetServerAddress();
            // The Game announces on its own port, which the test does not listen to.
            if (!action.viaGame)
            {
                ASSERT_TRUE(listener.WaitFor([&] { return AnnouncementsHeard(listener, maximum + 1) > 0; }));
                announced = AnnouncedAddress(listener, maximum + 1);
                EXPECT_EQ(announced, layer->GetServerAddress());
            }
            Testing::RawPeer joiner;
            ASSERT_TRUE(joiner.Connect(announced));
            joiner.SendReliable(JoinRequest,
                                NetProtocol::BuildJoinRequest("", BeckPlayer("Late", false, false, joiner.Address())));
            ASSERT_TRUE(joiner.WaitForMessages(JoinAnswer, 1, frame));
            std::int32_t answer = 0;
            NetProtocol::ReadJoinAnswer(joiner.Messages(JoinAnswer)[0].payload, answer);
            EXPECT_GT(answer, 0);
        }
    }
    if (BeckNet::GetStartedLayer() == layer)
        EXPECT_TRUE(layer->Shutdown());
}

TEST_F(BeckNetTest, JoinedClientShutdownReentersAndLeavesTheBroadcastPortFree)
{
    BeckNet* layer = Build();
    // A bare host session answering every join request with the id 5 from its worker thread.
    NetworkTesting::RecordingSession host;
    host.onEvent = [&host](Network::NetworkEvent& event) {
        if (event.kind == Network::kMessageReceived && event.messageType == 1)
        {
            std::uint8_t answer[4];
            Network::MessageHeader::WriteLittleEndian(answer, 5);
            host->Send(event.socketId, 2, answer, 4, event.address, nullptr);
        }
        return true;
    };
    ASSERT_TRUE(host.Init(true));
    ASSERT_TRUE(host->StartServer(NetworkTesting::Loopback(0), 4));
    Network::NetAddress hostAddress;
    ASSERT_TRUE(host->GetSocketAddress(2, hostAddress));

    const std::size_t descriptors = CountOpenDescriptors();
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_TRUE(layer->Start(false, &Game::OnNetworkMessage, "", "", 5, 0, 60, port, 0));
    ASSERT_TRUE(layer->JoinSession("Joiner", hostAddress, ""));
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"joined:Joiner", "accepted:0", "session-joined"}));
    EXPECT_TRUE(layer->IsNetworkGame());
    EXPECT_FALSE(layer->IsServer());
    EXPECT_FALSE(!layer->IsNetworkGame() || layer->IsServer()); // the guard
    ASSERT_NE(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_EQ(layer->GetLocalPlayerPtr()->GetIDValue(), 5u);
    EXPECT_FALSE(layer->GetSession()->HasSocket(kAnnouncementListener));
    ASSERT_TRUE(host.WaitForCount(Network::kConnectionAccepted, 1));

    Hooks()->log.clear();
    ASSERT_TRUE(layer->Shutdown());
    // Heard before Shutdown returned; the Game's callback then tried to reopen the listener
    // inside the closing session, which refuses it.
    EXPECT_EQ(Hooks()->log, (std::vector<std::string>{"left:Joiner", "ended"}));
    EXPECT_FALSE(layer->IsNetworkGame());
    EXPECT_EQ(layer->GetLocalPlayerPtr(), nullptr);
    EXPECT_EQ(layer->GetSessionPlayersCount(), 0u);
    HeldPort probe(port);
    EXPECT_TRUE(probe.bound) << "something is still bound to the broadcast port";
    probe.Release();
    ASSERT_TRUE(host.WaitForCount(Network::kConnectionClosed, 1));
    EXPECT_TRUE(NetworkTesting::WaitUntil([&] { return CountOpenDescriptors() == descriptors; }));
}

TEST_F(BeckNetTest, StartedClientPumpsAnnouncementsFromAnotherThread)
{
    BeckNet* layer = Build();
    layer->SetNetworkID("pump");
    const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_TRUE(StartClient(layer, port, &RecordingCallback, 60, 1));
    {
        AnnouncementSender sender(port, BuildAnnouncement(Network::NetAddress("127.0.0.1", 4321), 8, 2, true,
                                                          "Pumped", "pump"));
        // Frames until the pump thread has delivered, with a deadline: a count of frames passes in
        // no time at all on its own, however slowly a loaded machine runs the other threads.
        EXPECT_TRUE(NetworkTesting::WaitUntil([&] {
            layer->UpdateNetworkInput(1.0f / 60.0f);
            layer->Update(1.0f / 60.0f);
            return sender.Sent() >= 200 && !layer->GetBroadcastList().empty();
        }));
    }
    ASSERT_EQ(layer->GetBroadcastList().size(), 1u);
    const BeckBroadcast& entry = layer->GetBroadcastList()[0];
    EXPECT_EQ(entry.GetHostNameValue(), "Pumped");
    EXPECT_EQ(entry.GetNetworkIDValue(), "pump");
    EXPECT_EQ(entry.GetSessionPlayersNumberValue(), 2u);
    EXPECT_TRUE(entry.IsPasswordProtectedValue());
    EXPECT_TRUE(g_callbackLog.empty());
    EXPECT_TRUE(layer->Shutdown());
}

TEST_F(BeckNetTest, ScratchBufferOnlyGrows)
{
    BeckNet* layer = Build();
    EXPECT_EQ(layer->GetScratchCapacity(), 0u);
    std::uint8_t* first = layer->ScratchBuffer(16);
    EXPECT_EQ(layer->GetScratchCapacity(), 16u);
    EXPECT_EQ(layer->ScratchBuffer(8), first);
    EXPECT_EQ(layer->GetScratchCapacity(), 16u);
    layer->ScratchBuffer(100);
    EXPECT_EQ(layer->GetScratchCapacity(), 100u);
    layer->ScratchBuffer(4);
    EXPECT_EQ(layer->GetScratchCapacity(), 100u);
}

TEST_F(BeckNetTest, GameShutdownShutsTheLayerDown)
{
    BeckNet* layer = Build();
    ASSERT_TRUE(StartClient(layer, FreeLoopbackPort(SOCK_DGRAM)));
    EXPECT_EQ(BeckNet::GetStartedLayer(), layer);
    DestroyGame();
    EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
}

// ---- the engine's tear-down after an exception from a game callback ----

struct GameCallbackFault : std::runtime_error
{
    GameCallbackFault() : std::runtime_error("a game callback failed") {}
};

// What this program's CreateApplication hands Engine::Main next.
Engine::ApplicationHandle g_nextApplication;

// Its player-left hook throws once armed; its main loop ends once the deadline has passed, so
// that a frame that never throws cannot keep Engine::Main running.
class ThrowingGame : public HookGame
{
public:
    using HookGame::HookGame;
    void OnPlayerLeft(BeckPlayer* player) override
    {
        HookGame::OnPlayerLeft(player);
        if (std::exchange(throwOnLeave, false))
            throw GameCallbackFault();
    }
    void FrameUpdate() override
    {
        if (std::chrono::steady_clock::now() > deadline)
            Exit();
        HookGame::FrameUpdate();
    }
    bool throwOnLeave = false;

private:
    const std::chrono::steady_clock::time_point deadline =
        std::chrono::steady_clock::now() + NetworkTesting::kDefaultDeadline;
};

// Ends the process with a line naming the scope when it has not been left by the deadline: a
// thread spinning in a tear-down looks busy, not hung, to the test runner.
class HangCheck
{
public:
    HangCheck(const char* what, std::chrono::milliseconds deadline)
        : watcher(&HangCheck::Watch, this, what, deadline)
    {
    }
    ~HangCheck()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            left = true;
        }
        changed.notify_one();
        watcher.join();
    }
    HangCheck(const HangCheck&) = delete;
    HangCheck& operator=(const HangCheck&) = delete;

private:
    void Watch(const char* what, std::chrono::milliseconds deadline)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, deadline, [this] { return left; }))
            return;
        std::fprintf(stderr, "%s has not returned\n", what);
        std::abort();
    }
    std::mutex mutex;
    std::condition_variable changed;
    bool left = false;
    std::thread watcher; // last: it reads the members above
};

// Whether a connection to `address` is refused (nothing listens there).
bool IsRefused(const Network::NetAddress& address)
{
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in target = address.GetSockAddr();
    const bool refused = ::connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
                         errno == ECONNREFUSED;
    ::close(handle);
    return refused;
}

// The Game's player-left hook throws inside the layer's pump (a joined player's connection
// closed); the exception leaves the frame, and Engine::Main tears the Game down on that same
// thread, closing the pumped session there. The tear-down returns, the session's port refuses
// connections and the process has its threads, descriptors and objects back.
TEST_F(BeckNetTest, EngineTearDownAfterAGameCallbackThrowsInsideThePumpReturnsEverything)
{
    const NetworkTesting::ThreadIds threads = ListThreads();
    const std::size_t descriptors = CountOpenDescriptors();
    const int objects = Core::Object::GetLiveObjectCount();
    Network::NetAddress server;
    {
        const HangCheck check("the engine's tear-down after an exception from a game callback",
                              4 * NetworkTesting::kDefaultDeadline);
        ThrowingGame* built = BuildGame<ThrowingGame>(19, 0);
        BeckNet* layer = Layer();
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60,
                                 FreeLoopbackPort(SOCK_DGRAM), 0));
        ASSERT_TRUE(layer->HostSession("Hoster", 4, 1, 0.25f));
        server = layer->GetServerAddress();
        // Threaded, so that the layer's is the only pumped session of this thread.
        Testing::RawPeer joiner(true);
        ASSERT_GT(JoinRawPeer(joiner, *layer, "Joiner", [layer] { layer->Update(1.0f / 60.0f); }), 0);
        built->throwOnLeave = true;
        joiner.Disconnect();
        g_nextApplication = Engine::ApplicationHandle(built);
        game = nullptr;
        factory = nullptr;
        EXPECT_THROW(Engine::Main(""), GameCallbackFault);
        EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
    }
    EXPECT_EQ(WaitForNewThreadsToEnd(threads), "") << "threads left running";
    EXPECT_EQ(CountOpenDescriptors(), descriptors) << "descriptors left open";
    EXPECT_EQ(Core::Object::GetLiveObjectCount(), objects) << "objects left undeleted";
    // Another program may take the freed port at once and answer; this process never may.
    if (!IsRefused(server))
    {
        EXPECT_EQ(ListeningDescriptor(ntohs(server.GetSockAddr().sin_port)), -1)
            << "the session's port still listens";
    }
}

TEST_F(BeckNetTest, HandlersDoNothingWithoutAStartedLayer)
{
    Build();
    Network::NetworkEvent closed;
    closed.kind = Network::kSocketClosed;
    closed.socketId = kClientStream;
    EXPECT_TRUE(BeckNet::OnClientEvent(&closed));
    EXPECT_TRUE(BeckNet::OnHostEvent(&closed));
    EXPECT_TRUE(g_callbackLog.empty());
}

// The remote player's keyboard as the player-left hook sees it inside the layer's Update.
class FrameGame : public HookGame
{
public:
    using HookGame::HookGame;
    void OnPlayerLeft(BeckPlayer* player) override
    {
        HookGame::OnPlayerLeft(player);
        keysWhenLeft = player->GetKeyboard() && player->GetKeyboard()->IsAnyKeyPressed() ? 1 : 0;
    }
    int keysWhenLeft = -1;
};

TEST_F(BeckNetTest, FrameCallsUpdateNetworkInputThenUpdateOncePerFrame)
{
    FrameGame* frameGame = BuildGame<FrameGame>(19, 0);
    BeckNet* layer = Layer();
    ASSERT_NE(layer, nullptr);
    frameGame->ChangeLevel();
    ASSERT_TRUE(layer->Start(true, &Game::OnNetworkMessage, "Frames", "", 5, 0, 64, FreeLoopbackPort(SOCK_DGRAM), 0));
    ASSERT_TRUE(layer->HostSession("Host", 4, 1, 0.25f));

    // A client connection whose address names a remote player with a key held.
    NetworkTesting::RecordingSession client;
    ASSERT_TRUE(client.Init());
    ASSERT_NE(client->OpenSocket(3, SOCK_STREAM, NetworkTesting::Loopback(0), 0, 0), nullptr);
    ASSERT_TRUE(client->Connect(3, layer->GetServerAddress()));
    Network::NetAddress clientAddress;
    ASSERT_TRUE(client->GetSocketAddress(3, clientAddress));
    Core::ObjectHandle<BeckPlayer> remote(CORE_NEW BeckPlayer("Remote", false, false, clientAddress));
    remote->SetID(900);
    remote->CreateNetworkInput();
    layer->GetDefaultGroup()->AddMember(remote.Get());
    std::uint8_t record[Input::kChangeEntrySize] = {1, 0, 1, 0, 0};
    Network::MessageHeader::WriteLittleEndian(record + 8, static_cast<std::uint32_t>(Input::GetVirtualKey(53)));

    // One frame: the key is cleared, then the send clock runs one tick.
    remote->GetKeyboard()->ApplyChanges(record, sizeof record);
    const std::uint32_t ticks = layer->GetSendClock().ticksThisSecond;
    frameGame->UpdateFrame(1.0f / 64.0f);
    EXPECT_FALSE(remote->GetKeyboard()->IsAnyKeyPressed());
    EXPECT_EQ(layer->GetSendClock().ticksThisSecond, ticks + 1);

    // The connection closes: the player leaves inside Update, after its keys were cleared.
    ASSERT_TRUE(client->CloseSocket(3, true));
    // Bounded by time, not frames: a loaded machine may need many frames to see the close.
    const auto deadline = std::chrono::steady_clock::now() + NetworkTesting::kDefaultDeadline;
    while (frameGame->keysWhenLeft < 0 && std::chrono::steady_clock::now() < deadline)
    {
        remote->GetKeyboard()->ApplyChanges(record, sizeof record);
        frameGame->UpdateFrame(1.0f / 64.0f);
    }
    EXPECT_EQ(frameGame->keysWhenLeft, 0);
}

} // namespace
} // namespace Marrowbeck

// The application this program's Engine::Main runs: the one a test handed over.
Engine::ApplicationHandle CreateApplication(const char*)
{
    return std::exchange(Marrowbeck::g_nextApplication, nullptr);
}
