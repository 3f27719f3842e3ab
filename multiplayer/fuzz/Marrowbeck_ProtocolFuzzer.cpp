// Arbitrary codes, payloads, senders and sockets into the handlers of a started layer, which
// the test seam puts into one of two states before each input: hosting with two remote players
// (ids 2 and 3) and the host's own (id 1), or a joined client (own id 5, host id 1). Replies go
// only to 127.0.0.1. Nothing may crash, read past the payload or leave the state inconsistent.

#include "multiplayer/Marrowbeck_BeckNet.h"

#include "network/Marrowbeck_NetMessage.h"
#include "network/Network_Session.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Marrowbeck
{

// The seam: sets the layer's session state directly.
struct BeckNetTesting
{
    static void Host(BeckNet& layer, const Network::NetAddress& server, const std::vector<Network::NetAddress>& remotes)
    {
        layer.serverFlag = 1;
        layer.hostingFlag = 1;
        layer.connectedFlag = 0;
        layer.maximumPlayers = 4;
        layer.serverAddress = server;
        layer.admittedConnections = remotes;
        Reset(layer);
        // Silent connections up to the per-address limit, as the session keeps them (ports below
        // 32768: the text form keeps no higher port).
        for (std::uint16_t port = 30010; port < 30010 + layer.silentConnectionsPerAddress; ++port)
        {
            const Network::NetAddress quiet("127.0.0.1", port);
            layer.admittedConnections.push_back(quiet);
            layer.silentConnections.push_back({quiet, 1000.0});
        }
        Core::ObjectHandle<BeckPlayer> own(CORE_NEW BeckPlayer("Host", true, true, server));
        own->SetID(1);
        layer.localPlayer = own;
        layer.defaultGroup->AddMember(own.Get());
        for (std::size_t i = 0; i < remotes.size(); ++i)
        {
            Core::ObjectHandle<BeckPlayer> remote(CORE_NEW BeckPlayer("Remote", false, false, remotes[i]));
            remote->SetID(static_cast<std::uint32_t>(2 + i));
            remote->CreateNetworkInput();
            layer.defaultGroup->AddMember(remote.Get());
            layer.pingRecords.push_back({remote->GetIDValue(), 1000.0});
        }
    }
    static void Client(BeckNet& layer, const Network::NetAddress& server)
    {
        layer.serverFlag = 0;
        layer.hostingFlag = 0;
        layer.connectedFlag = 1;
        layer.serverAddress = server;
        layer.admittedConnections.clear();
        Reset(layer);
        Core::ObjectHandle<BeckPlayer> own(CORE_NEW BeckPlayer("Self", true, false, Network::NetAddress("127.0.0.1", 9)));
        own->SetID(5);
        layer.localPlayer = own;
        layer.defaultGroup->AddMember(own.Get());
        Core::ObjectHandle<BeckPlayer> host(CORE_NEW BeckPlayer("Host", false, true, server));
        host->SetID(1);
        layer.defaultGroup->AddMember(host.Get());
    }
    static void Reset(BeckNet& layer)
    {
        layer.defaultGroup->RemoveAllPlayers();
        layer.groups.clear();
        layer.groups.push_back(layer.defaultGroup);
        layer.pingRecords.clear();
        layer.silentConnections.clear();
        // Keep stderr quiet after the first reports.
        layer.droppedReports = 1000;
        layer.closedConnectionReports = 1000;
    }
    static bool Consistent(const BeckNet& layer)
    {
        if (layer.groups.empty() || layer.groups.front().Get() != layer.defaultGroup.Get())
            return false;
        const std::vector<BeckPlayer*> players = layer.defaultGroup->GetPlayers();
        for (std::size_t i = 1; i < players.size(); ++i)
            if (players[i - 1]->GetIDValue() >= players[i]->GetIDValue())
                return false;
        // Connections that have not asked to join (the session bounds how many it accepts) are
        // listed once each, are kept and have no player.
        for (const BeckNet::SilentConnection& silent : layer.silentConnections)
            if (std::count_if(layer.silentConnections.begin(), layer.silentConnections.end(),
                              [&silent](const BeckNet::SilentConnection& other) {
                                  return other.address == silent.address;
                              }) != 1)
                return false;
        for (const BeckNet::SilentConnection& silent : layer.silentConnections)
            if (std::find(layer.admittedConnections.begin(), layer.admittedConnections.end(), silent.address) ==
                    layer.admittedConnections.end() ||
                layer.defaultGroup->QueryPlayerByAddress(silent.address))
                return false;
        return true;
    }
};

} // namespace Marrowbeck

namespace
{
using namespace Marrowbeck;

bool g_joinAnswer = true;

bool Callback(NetMessage* message)
{
    return message->GetType() == kJoinRequest ? g_joinAnswer : true;
}

BeckNet* g_layer = nullptr;
Network::NetAddress g_server;
std::vector<Network::NetAddress> g_remotes;

void StartLayer()
{
    setenv("EMBERHOLD_NET_HOST_ADDRESS", "127.0.0.1", 1);
    setenv("EMBERHOLD_NET_BROADCAST_ADDRESS", "127.255.255.255", 1);
    setenv("EMBERHOLD_NET_LISTEN_ADDRESS", "127.255.255.255", 1);
    g_layer = new BeckNet();
    // Port 0 everywhere: the system picks free loopback ports.
    if (!g_layer->Start(true, &Callback, "Hall", "pw", 0, 0, 60, 0, 0) || !g_layer->HostSession("Host", 4, 1, 60.0f))
    {
        std::fprintf(stderr, "multiplayer_protocol_fuzzer: cannot host on 127.0.0.1\n");
        std::abort();
    }
    // The session's threads end before the process does.
    std::atexit([] {
        g_layer->Shutdown();
        delete g_layer;
        g_layer = nullptr;
    });
    g_server = g_layer->GetServerAddress();
    g_remotes = {Network::NetAddress("127.0.0.1", 30001), Network::NetAddress("127.0.0.1", 30002)};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!g_layer)
        StartLayer();
    if (size < 4)
        return 0;
    const bool hostSide = (data[0] & 1) == 0;
    g_joinAnswer = (data[0] & 2) == 0;
    const int kindChoice = (data[0] >> 2) & 7;
    const Network::NetAddress senders[] = {g_remotes[0], g_remotes[1], Network::NetAddress("127.0.0.1", 30009), g_server};
    const Network::NetAddress& sender = senders[data[1] & 3];
    const int socketId = data[2] % 7;
    const std::uint32_t code = data[3] < 200 ? data[3] % 20 : data[3];

    if (hostSide)
        BeckNetTesting::Host(*g_layer, g_server, g_remotes);
    else
        BeckNetTesting::Client(*g_layer, g_server);

    // The payload in a block of its own, so a read past it is caught.
    std::vector<std::uint8_t> payload(data + 4, data + size);
    Network::NetworkEvent event;
    // No connection ever has the host's own address.
    const bool ownAddress = (data[1] & 3) == 3;
    event.kind = kindChoice == 1 && !ownAddress   ? Network::kConnectionAccepted
                 : kindChoice == 2 && !ownAddress ? Network::kConnectionClosed
                                                  : Network::kMessageReceived;
    // The layer takes only its own session's events.
    event.session = g_layer->GetSession();
    event.socketId = socketId;
    event.address = sender;
    event.messageType = code;
    event.payload = payload.empty() ? nullptr : payload.data();
    event.payloadLength = static_cast<std::uint32_t>(payload.size());
    event.messageLength = event.payloadLength + 8;
    const bool freed = hostSide ? BeckNet::OnHostEvent(&event) : BeckNet::OnClientEvent(&event);
    if (!freed || !BeckNetTesting::Consistent(*g_layer))
        std::abort();
    return 0;
}
