// Arbitrary payloads of the object messages (7 create, 8 remove, 9 state, 13 list) into a
// joined client layer that the test seam prepares before each input: templates "Box" and "Ball"
// registered, three listed objects (owner 1, ids 1 to 3), the first object list received or not
// as the input says. There is no Game, so clones find no layer and are released after loading.
// Nothing may crash or read past the payload.

#include "multiplayer/Marrowbeck_BeckNet.h"

#include "network/Marrowbeck_NetObjectID.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace Marrowbeck
{

struct BeckNetTesting
{
    static void Client(BeckNet& layer, const std::vector<GameObjectHandle>& objects, bool listReceived)
    {
        layer.serverFlag = 0;
        layer.hostingFlag = 0;
        layer.connectedFlag = 1;
        layer.droppedReports = 1000;
        if (!layer.localPlayer)
        {
            Core::ObjectHandle<BeckPlayer> own(CORE_NEW BeckPlayer("Self", true, false, Network::NetAddress("127.0.0.1", 9)));
            own->SetID(5);
            layer.localPlayer = own;
            layer.defaultGroup->AddMember(own.Get());
        }
        layer.localPlayer->objectListReceived = listReceived;
        layer.netObjects.assign(objects.begin(), objects.end());
    }
};

} // namespace Marrowbeck

namespace
{
using namespace Marrowbeck;

BeckNet* g_layer = nullptr;
std::vector<GameObjectHandle>* g_objects = nullptr;
std::vector<GameObjectHandle>* g_templates = nullptr;

void StartLayer()
{
    setenv("EMBERHOLD_NET_HOST_ADDRESS", "127.0.0.1", 1);
    setenv("EMBERHOLD_NET_BROADCAST_ADDRESS", "127.255.255.255", 1);
    setenv("EMBERHOLD_NET_LISTEN_ADDRESS", "127.255.255.255", 1);
    g_layer = new BeckNet();
    if (!g_layer->Start(false, nullptr, "", "", 0, 0, 60, 0, 0))
    {
        std::fprintf(stderr, "multiplayer_objects_fuzzer: cannot start a client layer on 127.0.0.1\n");
        std::abort();
    }
    g_objects = new std::vector<GameObjectHandle>();
    g_templates = new std::vector<GameObjectHandle>();
    for (std::uint32_t id = 1; id <= 3; ++id)
    {
        GameObjectHandle object(new GameObject());
        object->SetNetworkIdPtr(CORE_NEW NetObjectID(1, id));
        g_objects->push_back(object);
    }
    for (const char* name : {"Box", "Ball"})
    {
        GameObjectHandle base(new GameObject());
        g_templates->push_back(base);
        g_layer->RegisterBaseNetObject(base.Get(), name);
    }
    std::atexit([] {
        g_layer->Shutdown();
        delete g_layer;
        delete g_objects;
        delete g_templates;
    });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!g_layer)
        StartLayer();
    if (size < 1)
        return 0;
    static const std::uint32_t codes[] = {ObjectCreate, ObjectState, ObjectList, ObjectRemove};
    BeckNetTesting::Client(*g_layer, *g_objects, (data[0] & 4) == 0);
    std::vector<std::uint8_t> payload(data + 1, data + size);
    Network::NetworkEvent event;
    event.kind = Network::kMessageReceived;
    // The layer takes only its own session's events.
    event.session = g_layer->GetSession();
    event.socketId = kClientStream;
    event.messageType = codes[data[0] & 3];
    event.payload = payload.empty() ? nullptr : payload.data();
    event.payloadLength = static_cast<std::uint32_t>(payload.size());
    event.messageLength = event.payloadLength + 8;
    if (!BeckNet::OnClientEvent(&event))
        std::abort();
    return 0;
}
