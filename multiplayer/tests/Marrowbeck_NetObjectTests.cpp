// Networked game objects in one process: a hosting layer (lists, identities, templates,
// removal, components) against a raw client, and a joined client layer against a raw host
// (creations, states, removals, lists, and the messages it must ignore).

#include "multiplayer/tests/Marrowbeck_BeckNetFixture.h"
#include "multiplayer/testing/Marrowbeck_RawPeer.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "network/Marrowbeck_NetObjectID.h"
#include "script/Script_ScriptEngine.h"

#include <lua.hpp>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

namespace Marrowbeck
{
namespace
{

using NetworkTesting::FreeLoopbackPort;
using Testing::RawPeer;

// Tests networked game objects in one process against a raw peer that speaks the wire protocol
// directly. NetObjectTest builds a game of three levels with two layers each, drives it one frame
// at a time and plays the host: it checks how adding objects lists them under owner and running
// id, how templates, removals and component sets behave, and which bytes a raw client receives for
// creations, states and lists. ClientObjectTest swaps the roles: a raw host answers the join with
// a player record for itself, then feeds a joined client creations, states, removals and lists,
// some of them malformed, and checks what the client lists. The last test runs Lua hooks inside
// message delivery that stop, restart or re-host networking. kHostId is the player id the raw host
// claims and owns its objects under.
constexpr std::uint32_t kHostId = 900;

// Bytes of a network file.
NetProtocol::Bytes BytesOf(const NetworkFile& file)
{
    // Copies the whole buffer, so a payload matches only when both sides wrote the identical byte
    // sequence.
    return NetProtocol::Bytes(file.GetData(), file.GetData() + file.GetSize());
}

// Code 7 or one entry of code 13: layer index, base name, the object's network-save data.
void WriteEntry(NetworkFile& file, std::uint32_t layer, const char* baseName, GameObject& object)
{
    // The field order is the one the tests compare byte for byte; for objects not made from a
    // template the host writes an empty base name, as the expected payloads show.
    Core::WriteUInt32(file, layer);
    Core::WriteString(file, baseName);
    object.NetworkSave(static_cast<Core::File&>(file));
}

// Builds a free object that is in no layer. With id zero it has no network identity, so a layer in
// a network game assigns one when the object is added. A nonzero id fixes the owner/id pair the
// way a raw host would send it.
GameObjectHandle MakeObject(const char* name, Math::Vector2D at, std::uint32_t owner = 0, std::uint32_t id = 0)
{
    GameObjectHandle object(new GameObject());
    object->SetNameValue(name);
    object->SetPositionPoint(at);
    if (id != 0)
        object->SetNetworkIdPtr(CORE_NEW NetObjectID(owner, id));
    return object;
}

class NetObjectTest : public BeckNetTest
{
protected:
    // Levels of two layers each.
    BeckNet* BuildWithLayers()
    {
        // Three levels; the builder names each one by its index, so levels can be told apart after
        // a switch.
        auto* levels = new Testing::TestLevelFactory(3);
        levels->builder = [](std::uint32_t index) {
            LevelHandle level(new Level());
            level->SetNameValue(("Level" + std::to_string(index)).c_str());
            // Two layers per level, so tests can check that a layer index of 0 or 1 in a creation
            // or list picks the right layer.
            for (int i = 0; i < 2; ++i)
            {
                Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer());
                level->AppendLayer(layer.Get());
            }
            return level;
        };
        // Starts on level 0, and the update makes the current level and its layers exist before
        // LayerAt is used.
        BuildGameOver<HookGame>(levels, 0);
        game->Update();
        // The fixture's network layer, which may be null; every caller asserts it.
        return Layer();
    }
    Marrowbeck::Layer* LayerAt(std::uint32_t index) const { return game->GetCurrentLevelPtr()->GetLayerAt(index); }
    // One fixed step at 60 Hz; layers let go of removed objects only when a frame runs, which is
    // why a Frame() sits between each removal and its GetLayerPtr check.
    void Frame() { game->UpdateFrame(1.0f / 60.0f); }
    std::function<void()> Pump()
    {
        // Handed to the waits so the game keeps running while they poll.
        return [this] { Frame(); };
    }
    bool Host(BeckNet* layer)
    {
        // The && skips HostSession when Start fails, so a true result means both steps succeeded.
        return layer->Start(true, &Game::OnNetworkMessage, "Hall", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0) &&
               layer->HostSession("Host", 4, 1, 0.25f);
    }
    // Returns the player id the host gave the raw peer; callers treat a value above zero as a
    // join.
    std::int32_t JoinRaw(BeckNet* layer, RawPeer& peer) { return JoinRawPeer(peer, *layer, "Raw", Pump()); }
};

TEST_F(NetObjectTest, HostNetworksObjectsInANetworkGameOnly)
{
    BeckNet* layer = BuildWithLayers();
    ASSERT_NE(layer, nullptr);
    GameObjectHandle early = MakeObject("early", {0, 0});
    // Before hosting, AddNetObject refuses, and Add with networking requested keeps the object out
    // of the layer altogether.
    EXPECT_FALSE(layer->AddNetObject(early.Get(), 0, nullptr));
    LayerAt(0)->Add(early.Get(), true);
    EXPECT_EQ(early->GetLayerPtr(), nullptr) << "refused outside a network game";

    ASSERT_TRUE(Host(layer));
    // An object added without an owner takes this host player id as its owner.
    const std::uint32_t hostId = layer->GetLocalPlayerPtr()->GetIDValue();
    GameObjectHandle first = MakeObject("first", {1, 2});
    GameObjectHandle second = MakeObject("second", {3, 4});
    LayerAt(0)->Add(first.Get(), true);
    ASSERT_EQ(first->GetLayerPtr(), LayerAt(0));
    ASSERT_TRUE(first->HasNetworkId());
    EXPECT_EQ(first->GetNetworkIdPtr()->GetOwnerID(), hostId);
    EXPECT_TRUE(first->GetNetworkIdPtr()->IsCreatedHere());
    EXPECT_FALSE(layer->AddNetObject(first.Get(), 0, nullptr)) << "already listed";

    // A player known only to this test and used purely as an owner, so the object added for it
    // carries 4242.
    BeckPlayer other("Other", false, false, Network::NetAddress("127.0.0.1", 1));
    other.SetID(4242);
    LayerAt(1)->Add(second.Get(), true, &other);
    ASSERT_TRUE(second->HasNetworkId());
    EXPECT_EQ(second->GetNetworkIdPtr()->GetOwnerID(), 4242u);
    // One counter serves every owner: the second object gets the first one's id plus one, even
    // though the owners differ.
    EXPECT_EQ(second->GetNetworkIdPtr()->GetID(), first->GetNetworkIdPtr()->GetID() + 1);
    EXPECT_EQ(layer->GetNetObjects().size(), 2u);
    // Lookup needs both the owner and the id.
    EXPECT_EQ(layer->FindNetObject(4242, second->GetNetworkIdPtr()->GetID()), second.Get());

    // The host's removal through the layer unlists the object and the layer lets it go.
    Frame();
    // The removal takes the object off the list at once, but the layer releases it only on the
    // following frame.
    LayerAt(0)->Remove(first.Get());
    EXPECT_EQ(layer->GetNetObjects().size(), 1u);
    Frame();
    EXPECT_EQ(first->GetLayerPtr(), nullptr);
    // Unlisted, it may be listed again, once.
    EXPECT_TRUE(layer->AddNetObject(first.Get(), 0, nullptr));
    EXPECT_FALSE(layer->AddNetObject(first.Get(), 0, nullptr)) << "already listed";
    EXPECT_EQ(layer->GetNetObjects().size(), 2u);
    // Undoes the manual listing, bringing the count back to the single object owned by 4242.
    layer->UnlistNetObject(first.Get());
    EXPECT_EQ(layer->GetNetObjects().size(), 1u);

    // Objects of one owner.
    layer->RemoveNetObjectsOwnedBy(&other);
    EXPECT_TRUE(layer->GetNetObjects().empty());

    // Templates: a second one under a taken name is refused; all go at a level switch.
    GameObjectHandle box = MakeObject("box", {0, 0});
    GameObjectHandle otherBox = MakeObject("box2", {0, 0});
    // Registering stamps the template name onto the object, which is read back below.
    EXPECT_TRUE(layer->RegisterBaseNetObject(box.Get(), "Box"));
    EXPECT_FALSE(layer->RegisterBaseNetObject(otherBox.Get(), "Box"));
    EXPECT_EQ(layer->FindBaseNetObject("Box"), box.Get());
    EXPECT_EQ(box->GetNetworkTemplateName(), "Box");
    // The frame lets the level switch take effect, and the switch clears every template.
    game->GoToLevelByIndex(1);
    Frame();
    EXPECT_EQ(layer->FindBaseNetObject("Box"), nullptr);

    // Everything listed goes with DestroyNetObjects.
    GameObjectHandle third = MakeObject("third", {0, 0});
    LayerAt(0)->Add(third.Get(), true);
    Frame();
    // The list empties at once; as with a single removal, the object leaves its layer only on the
    // next frame.
    layer->DestroyNetObjects();
    EXPECT_TRUE(layer->GetNetObjects().empty());
    Frame();
    EXPECT_EQ(third->GetLayerPtr(), nullptr);
}

TEST_F(NetObjectTest, ComponentSetsMergePerObject)
{
    BeckNet* layer = BuildWithLayers();
    ASSERT_NE(layer, nullptr);
    GameObjectHandle object = MakeObject("o", {0, 0});
    // Zeroed backing bytes; a and b point at disjoint four-byte slices of it.
    std::uint8_t bytes[16] = {};
    Core::ObjectHandle<BeckComponent> a(CORE_NEW BeckComponent(bytes, 4, false, 0));
    Core::ObjectHandle<BeckComponent> b(CORE_NEW BeckComponent(bytes + 4, 4, false, 0));
    Core::ObjectHandle<BeckObjectComponent> firstSet(CORE_NEW BeckObjectComponent(object.Get()));
    firstSet->AddComponent(a.Get());
    // Component sets are refused until a session is hosted, like AddNetObject.
    EXPECT_FALSE(layer->AddObjectComponents(firstSet.Get())) << "no session hosted";
    ASSERT_TRUE(Host(layer));
    ASSERT_TRUE(layer->AddObjectComponents(firstSet.Get()));
    Core::ObjectHandle<BeckObjectComponent> secondSet(CORE_NEW BeckObjectComponent(object.Get()));
    secondSet->AddComponent(a.Get());
    secondSet->AddComponent(b.Get());
    // A second set for the same object merges into the first instead of being listed. The list
    // keeps one set, and the first set ends with two components, so the shared a is not counted
    // twice.
    ASSERT_TRUE(layer->AddObjectComponents(secondSet.Get()));
    ASSERT_EQ(layer->GetComponentSets().size(), 1u);
    EXPECT_EQ(firstSet->GetComponentCount(), 2u);
    GameObjectHandle another = MakeObject("p", {0, 0});
    Core::ObjectHandle<BeckObjectComponent> thirdSet(CORE_NEW BeckObjectComponent(another.Get()));
    // A set for another object gets its own entry, even though it is empty.
    ASSERT_TRUE(layer->AddObjectComponents(thirdSet.Get()));
    EXPECT_EQ(layer->GetComponentSets().size(), 2u);
}

TEST_F(NetObjectTest, HostSendsCreationsStatesAndListsAndTakesOnlyOwnersRemovals)
{
    BeckNet* layer = BuildWithLayers();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(Host(layer));
    RawPeer client;
    const auto clientId = static_cast<std::uint32_t>(JoinRaw(layer, client));
    ASSERT_GT(clientId, 0u);

    // Asked before any object exists, the host answers with an empty list.
    client.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(clientId));
    ASSERT_TRUE(client.WaitForMessages(ObjectList, 1, Pump()));
    // The empty list is only its count: four zero bytes.
    EXPECT_EQ(client.Messages(ObjectList)[0].payload, NetProtocol::Bytes({0, 0, 0, 0}));

    GameObjectHandle hostOwned = MakeObject("mine", {5, 6});
    GameObjectHandle clientOwned = MakeObject("yours", {7, 8});
    LayerAt(1)->Add(hostOwned.Get(), true);
    // Owned by the raw client's player, so that client may remove it later.
    LayerAt(0)->Add(clientOwned.Get(), true, layer->QueryPlayerById(clientId));
    // Each add sends one creation; they arrive in add order, so index 0 is the host-owned object.
    ASSERT_TRUE(client.WaitForMessages(ObjectCreate, 2, Pump()));
    NetworkFile expected;
    // Layer index 1, where the object was added, and an empty base name because no template was
    // used.
    WriteEntry(expected, 1, "", *hostOwned);
    EXPECT_EQ(client.Messages(ObjectCreate)[0].payload, BytesOf(expected));

    // States every send tick: count, owner, object, the object's state.
    ASSERT_TRUE(client.WaitForMessages(ObjectState, 2, Pump()));
    // Reads only the header of the first state: a count of 2 for both listed objects, then the
    // first object's owner and id.
    NetworkFile reader(client.Messages(ObjectState)[0].payload.data(), client.Messages(ObjectState)[0].payload.size());
    std::uint32_t count = 0, owner = 0, id = 0;
    Core::ReadUInt32(reader, count);
    Core::ReadUInt32(reader, owner);
    Core::ReadUInt32(reader, id);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(owner, hostOwned->GetNetworkIdPtr()->GetOwnerID());
    EXPECT_EQ(id, hostOwned->GetNetworkIdPtr()->GetID());

    // The list now holds both, with their layers.
    client.Clear();
    client.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(clientId));
    ASSERT_TRUE(client.WaitForMessages(ObjectList, 1, Pump()));
    NetworkFile list;
    // A list payload is a count, then one creation entry per object, in list order.
    Core::WriteUInt32(list, 2);
    WriteEntry(list, 1, "", *hostOwned);
    WriteEntry(list, 0, "", *clientOwned);
    EXPECT_EQ(client.Messages(ObjectList)[0].payload, BytesOf(list));

    // A client may remove only its own objects.
    const NetObjectID* hostIdentity = hostOwned->GetNetworkIdPtr();
    const NetObjectID* clientIdentity = clientOwned->GetNetworkIdPtr();
    // Three removals that must be dropped: another owner's object, an id the client owns but which
    // is not listed, and a payload too short to parse.
    client.SendReliable(ObjectRemove, NetProtocol::BuildObjectRemove(hostIdentity->GetOwnerID(), hostIdentity->GetID()));
    client.SendReliable(ObjectRemove, NetProtocol::BuildObjectRemove(clientId, 999999));
    client.SendReliable(ObjectRemove, NetProtocol::Bytes{1, 2, 3});
    const NetProtocol::Bytes own = NetProtocol::BuildObjectRemove(clientIdentity->GetOwnerID(), clientIdentity->GetID());
    client.SendReliable(ObjectRemove, own);
    // The host sends the accepted removal back; only one ObjectRemove arrives, so the three
    // earlier ones got no reply.
    ASSERT_TRUE(client.WaitForMessages(ObjectRemove, 1, Pump()));
    EXPECT_EQ(client.Messages(ObjectRemove)[0].payload, own);
    // The object is unlisted at once and leaves its layer at the next frame.
    EXPECT_EQ(layer->GetNetObjects().size(), 1u);
    EXPECT_EQ(layer->FindNetObject(hostIdentity->GetOwnerID(), hostIdentity->GetID()), hostOwned.Get());
    Frame();
    EXPECT_EQ(clientOwned->GetLayerPtr(), nullptr);
    EXPECT_EQ(hostOwned->GetLayerPtr(), LayerAt(1));
}

class ClientObjectTest : public NetObjectTest
{
protected:
    void SetUp() override
    {
        NetObjectTest::SetUp();
        // The raw host answers only join requests: first a join answer, then a PlayerJoined record
        // naming itself as kHostId, so the client has a host player.
        host.onEvent = [this](Network::NetworkEvent& event) {
            if (event.kind != Network::kMessageReceived || event.messageType != JoinRequest)
                return;
            const NetProtocol::Bytes answer = NetProtocol::BuildJoinAnswer(5);
            host.Session().Send(event.socketId, JoinAnswer, answer.data(), 4, event.address, nullptr);
            BeckPlayer record("Keeper", false, true, host.Address());
            record.SetID(kHostId);
            const NetProtocol::Bytes bytes = NetProtocol::BuildPlayerRecord(record);
            host.Session().Send(event.socketId, PlayerJoined, bytes.data(), static_cast<std::int32_t>(bytes.size()),
                                event.address, nullptr);
        };
        ASSERT_TRUE(host.Host());
    }
    BeckNet* JoinedClient()
    {
        // Returns null if building, starting as a non-server or joining fails.
        BeckNet* layer = BuildWithLayers();
        if (!layer || !layer->Start(false, &Game::OnNetworkMessage, "", "", 5, 0, 60, FreeLoopbackPort(SOCK_DGRAM), 0) ||
            !layer->JoinSession("Joiner", host.Address(), ""))
            return nullptr;
        // The address that SendToClient targets.
        layer->GetSession()->GetSocketAddress(kClientStream, client);
        return layer;
    }
    void SendToClient(std::uint32_t code, const NetProtocol::Bytes& payload, bool reliable = true)
    {
        // When reliable is false, a plain datagram is sent; the tests use that for states.
        if (reliable)
            host.SendReliableTo(client, code, payload);
        else
            host.SendDatagramTo(client, code, payload);
    }
    NetProtocol::Bytes Creation(std::uint32_t layerIndex, const char* baseName, GameObject& source)
    {
        NetworkFile file;
        WriteEntry(file, layerIndex, baseName, source);
        return BytesOf(file);
    }
    NetProtocol::Bytes State(GameObject& source)
    {
        NetworkFile file;
        // A state for one object: count 1, owner, id, then the object's sync data, the same layout
        // the host test reads.
        Core::WriteUInt32(file, 1);
        Core::WriteUInt32(file, source.GetNetworkIdPtr()->GetOwnerID());
        Core::WriteUInt32(file, source.GetNetworkIdPtr()->GetID());
        source.NetworkSyncSend(file);
        return BytesOf(file);
    }
    // Frames until the client lists `count` objects; false when it never does.
    bool SettleWith(BeckNet* layer, std::size_t count)
    {
        // Polls under WaitFor's default limit until the count matches exactly.
        return host.WaitFor([&] { return layer->GetNetObjects().size() == count; }, Pump());
    }
    // Frames for a while; true when the client never listed `count` objects meanwhile.
    bool NeverListed(BeckNet* layer, std::size_t count)
    {
        // Runs the full 1.5 s whenever it succeeds; true only if the exact count never showed up
        // in that time.
        return !host.WaitFor([&] { return layer->GetNetObjects().size() == count; }, Pump(), std::chrono::milliseconds(1500));
    }

    RawPeer host{true};
    Network::NetAddress client;
};

TEST_F(ClientObjectTest, ObjectsFollowTheHostAfterTheFirstList)
{
    BeckNet* layer = JoinedClient();
    ASSERT_NE(layer, nullptr);
    GameObjectHandle base = MakeObject("template", {0, 0});
    // Creations that name Box use this client-side template; a name that is not registered is
    // refused, as checked below.
    ASSERT_TRUE(layer->RegisterBaseNetObject(base.Get(), "Box"));
    // Carries the pair (kHostId, 77), under which the client lists the object it makes.
    GameObjectHandle source = MakeObject("crate", {10, 20}, kHostId, 77);

    // Before the first list creations and states are ignored.
    SendToClient(ObjectCreate, Creation(1, "Box", *source));
    SendToClient(ObjectState, State(*source), false);
    // Nothing was created within the window.
    EXPECT_TRUE(NeverListed(layer, 1));
    // An empty list marks the first list as received; only after it does the client act on
    // creations.
    SendToClient(ObjectList, NetProtocol::Bytes{0, 0, 0, 0});
    ASSERT_TRUE(host.WaitFor([&] { return layer->GetLocalPlayerPtr()->objectListReceived; }, Pump()));

    // A creation in the layer it names, remote-controlled, with the template's base name.
    SendToClient(ObjectCreate, Creation(1, "Box", *source));
    ASSERT_TRUE(SettleWith(layer, 1));
    GameObject* made = layer->FindNetObject(kHostId, 77);
    ASSERT_NE(made, nullptr);
    const GameObjectHandle keepMade(made); // looked at after its layer let it go
    // The creation lists the object at once, but it enters its layer on the next frame.
    Frame();
    EXPECT_EQ(made->GetLayerPtr(), LayerAt(1));
    // The name comes from the creation's saved data, not from the template.
    EXPECT_EQ(made->GetNameValue(), "crate");
    EXPECT_EQ(made->GetNetworkTemplateName(), "Box");
    EXPECT_TRUE(made->IsRemoteControlled());

    // States move it; a state for an unknown pair, an unknown template, a layer that does not
    // exist and cut payloads change nothing.
    source->SetPositionPoint({30, 40});
    SendToClient(ObjectState, State(*source), false);
    // States arrive as datagrams; waiting on the position proves one was applied.
    ASSERT_TRUE(host.WaitFor([&] { return made->GetPositionValue() == Math::Vector2D(30, 40); }, Pump()));
    GameObjectHandle stranger = MakeObject("stranger", {1, 1}, kHostId, 78);
    SendToClient(ObjectState, State(*stranger), false);
    SendToClient(ObjectCreate, Creation(0, "Nope", *stranger));
    SendToClient(ObjectCreate, Creation(9, "Box", *stranger));
    // Dropping the last three bytes leaves an entry too short to read.
    NetProtocol::Bytes cut = Creation(0, "Box", *stranger);
    cut.resize(cut.size() - 3);
    SendToClient(ObjectCreate, cut);
    // Claims a count of 1 but holds only three bytes, too few for even the header.
    SendToClient(ObjectState, NetProtocol::Bytes{1, 0, 0});
    // During the window no second object appears, and the first is neither moved nor put in
    // another layer.
    EXPECT_TRUE(NeverListed(layer, 2));
    EXPECT_EQ(layer->GetNetObjects().size(), 1u);
    EXPECT_EQ(made->GetLayerPtr(), LayerAt(1));
    EXPECT_EQ(made->GetPositionValue(), Math::Vector2D(30, 40));

    // The client's own removal asks the host and keeps the object until the host's code 8.
    EXPECT_FALSE(layer->RemoveNetObject(made));
    ASSERT_TRUE(host.WaitForMessages(ObjectRemove, 1, Pump()));
    EXPECT_EQ(host.Messages(ObjectRemove)[0].payload, NetProtocol::BuildObjectRemove(kHostId, 77));
    EXPECT_EQ(layer->FindNetObject(kHostId, 77), made);
    // The host's confirmation for the same pair removes the object.
    SendToClient(ObjectRemove, NetProtocol::BuildObjectRemove(kHostId, 77));
    ASSERT_TRUE(SettleWith(layer, 0));
    Frame();
    EXPECT_EQ(made->GetLayerPtr(), nullptr);

    // A list cut short starts the list afresh with what it could read.
    SendToClient(ObjectCreate, Creation(0, "Box", *stranger));
    ASSERT_TRUE(SettleWith(layer, 1));
    NetworkFile list;
    // Claims three entries but carries one, and then loses its last two bytes, so not even that
    // one reads fully; the client still replaces its list and ends up empty.
    Core::WriteUInt32(list, 3);
    WriteEntry(list, 0, "Box", *source);
    NetProtocol::Bytes cutList = BytesOf(list);
    cutList.resize(cutList.size() - 2);
    SendToClient(ObjectList, cutList);
    EXPECT_TRUE(SettleWith(layer, 0));
}

TEST_F(ClientObjectTest, SessionEndRemovesEveryNetworkedObject)
{
    BeckNet* layer = JoinedClient();
    ASSERT_NE(layer, nullptr);
    GameObjectHandle base = MakeObject("template", {0, 0});
    ASSERT_TRUE(layer->RegisterBaseNetObject(base.Get(), "Box"));
    GameObjectHandle a = MakeObject("a", {0, 0}, kHostId, 1);
    GameObjectHandle b = MakeObject("b", {0, 0}, kHostId, 2);
    NetworkFile list;
    // Two entries, one for each layer.
    Core::WriteUInt32(list, 2);
    WriteEntry(list, 0, "Box", *a);
    WriteEntry(list, 1, "Box", *b);
    SendToClient(ObjectList, BytesOf(list));
    ASSERT_TRUE(SettleWith(layer, 2));
    Frame();
    GameObject* madeA = layer->FindNetObject(kHostId, 1);
    ASSERT_NE(madeA, nullptr);
    // Keeps the made object alive so its layer can be read after the session ends.
    GameObjectHandle keep(madeA);
    EXPECT_EQ(madeA->GetLayerPtr(), LayerAt(0));

    BeckPlayer record("Keeper", false, true, host.Address());
    record.SetID(kHostId);
    // A PlayerLeft for the host's own record ends the session on the client.
    SendToClient(PlayerLeft, NetProtocol::BuildPlayerRecord(record));
    ASSERT_TRUE(host.WaitFor([&] { return !layer->IsNetworkGame(); }, Pump()));
    // The objects are unlisted as networking ends, and each leaves its layer at the next frame.
    EXPECT_TRUE(layer->GetNetObjects().empty());
    Frame();
    EXPECT_EQ(madeA->GetLayerPtr(), nullptr);
}

// The test's word to a script's hook, taken once by the hook.
std::string g_scriptAction;

// NetAction for Lua returns the pending word and empties it in the same step. The first hook to
// run after a word is set consumes it, and the test's wait for an empty string shows that a hook
// ran.
int NetActionFunction(lua_State* state)
{
    lua_pushstring(state, std::exchange(g_scriptAction, std::string()).c_str());
    return 1;
}

// Each network hook that runs inside the layer's event delivery stops, restarts or hosts anew
// through the Game's script methods when the test says so.
constexpr const char* kActingScript = R"(
function Act()
    local action = NetAction()
    if action == "stop" then Game:NetworkShutdown()
    elseif action == "start" then Game:NetworkStart("again")
    elseif action == "host" then Game:HostNetworkGame("Hooked", "Hall", "", 4) end
end
function NetworkSave() Act() end
function NetworkLoad() Act() end
function NetworkSyncReceive() Act() end
)";

// A script in a hook run inside the pump (a joined client loading the object list, taking an
// object's state; the host saving the list a client asked for) may stop networking, start it
// again or host anew: the layer reads nothing it freed, and what the script started is there.
TEST_F(ClientObjectTest, AScriptInAHookInsideThePumpMayStopStartOrHost)
{
    // acting.lua holds the hooks; quiet.lua is empty, so source objects with it do nothing in
    // their hooks.
    const std::filesystem::path scripts = programFolder.Path("Resources/Scripts");
    std::filesystem::create_directories(scripts);
    std::ofstream(scripts / "acting.lua") << kActingScript;
    std::ofstream(scripts / "quiet.lua") << "\n";
    // The Game's script methods, as the program registers them.
    RegisterFrameworkScriptClasses();
    BeckNet* layer = BuildWithLayers();
    ASSERT_NE(layer, nullptr);
    // Registered after the game is built, on the engine state that the scripts run in.
    lua_register(ScriptEngine::GetLuaState(), "NetAction", &NetActionFunction);
    // Builds an object with its script started; a nonzero id gives it the raw host as owner.
    const auto scripted = [](const char* name, const char* script, std::uint32_t id) {
        GameObjectHandle object(new GameObject(nullptr));
        object->SetNameValue(name);
        object->SetScriptName(script);
        object->StartScript(false);
        if (id != 0)
            object->SetNetworkIdPtr(CORE_NEW NetObjectID(kHostId, id));
        return object;
    };

    enum Hook
    {
        kLoad,
        kSyncReceive,
        kSave
    };
    struct Case
    {
        const char* name;
        Hook hook;
        const char* action;
    };
    const Case kCases[] = {
        {"NetworkLoad stops", kLoad, "stop"},         {"NetworkLoad starts", kLoad, "start"},
        {"NetworkLoad hosts", kLoad, "host"},         {"NetworkSyncReceive stops", kSyncReceive, "stop"},
        {"NetworkSyncReceive starts", kSyncReceive, "start"}, {"NetworkSyncReceive hosts", kSyncReceive, "host"},
        {"NetworkSave stops", kSave, "stop"},         {"NetworkSave starts", kSave, "start"},
        {"NetworkSave hosts", kSave, "host"},
    };
    // Raised once per case, so each case's source object has a pair that has not been used before.
    std::uint32_t id = 100;
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a stopped layer. A stop case already leaves it stopped; the others
        // leave it running.
        if (BeckNet::GetStartedLayer() == layer)
            layer->Shutdown();
        g_scriptAction.clear();
        ++id;
        RawPeer raw;
        GameObjectHandle saved;
        // The host saves the acting object when a client asks for the list. The word is set only
        // after the join, so no earlier save can consume it.
        if (c.hook == kSave)
        {
            ASSERT_TRUE(Host(layer));
            saved = scripted("saved", "acting.lua", 0);
            LayerAt(0)->Add(saved.Get(), true);
            ASSERT_EQ(layer->GetNetObjects().size(), 1u);
            const auto rawId = static_cast<std::uint32_t>(JoinRaw(layer, raw));
            ASSERT_GT(rawId, 0u);
            g_scriptAction = c.action;
            raw.SendReliable(ObjectListRequest, NetProtocol::BuildPlayerId(rawId));
        }
        else
        {
            const std::uint16_t port = FreeLoopbackPort(SOCK_DGRAM);
            ASSERT_TRUE(layer->Start(false, &Game::OnNetworkMessage, "", "", 5, 0, 60, port, 0));
            ASSERT_TRUE(layer->JoinSession("Joiner", host.Address(), ""));
            layer->GetSession()->GetSocketAddress(kClientStream, client);
            // A client template with the acting script, so objects made from it run its hooks.
            GameObjectHandle base(new GameObject(nullptr));
            base->SetScriptName("acting.lua");
            ASSERT_TRUE(layer->RegisterBaseNetObject(base.Get(), "Acting"));
            GameObjectHandle source = scripted("source", "quiet.lua", id);
            NetworkFile list;
            Core::WriteUInt32(list, 1);
            WriteEntry(list, 0, "Acting", *source);
            // For load, the word is set before the list arrives, so loading the list consumes it.
            // For sync receive, it is set only after the object is listed, so the load does not
            // take it first.
            if (c.hook == kLoad)
                g_scriptAction = c.action;
            SendToClient(ObjectList, BytesOf(list));
            if (c.hook == kSyncReceive)
            {
                ASSERT_TRUE(SettleWith(layer, 1));
                g_scriptAction = c.action;
                SendToClient(ObjectState, State(*source), false);
            }
        }
        // Ends once a hook has taken the word; the three frames afterwards let what it started or
        // stopped settle.
        ASSERT_TRUE(host.WaitFor([] { return g_scriptAction.empty(); }, Pump()));
        for (int i = 0; i < 3; ++i)
            Frame();

        const std::string action = c.action;
        if (action == "stop")
        {
            // After a stop, no layer is started.
            EXPECT_EQ(BeckNet::GetStartedLayer(), nullptr);
            continue;
        }
        // Both start and host leave this layer as the started one.
        ASSERT_EQ(BeckNet::GetStartedLayer(), layer);
        if (action == "start")
        {
            // NetworkStart alone neither hosts nor joins.
            EXPECT_FALSE(layer->IsServer());
            EXPECT_FALSE(layer->IsNetworkGame());
            continue;
        }
        // Hosting anew: a player joins at the new session's address.
        EXPECT_TRUE(layer->IsServer());
        EXPECT_TRUE(layer->IsNetworkGame());
        RawPeer late;
        // A successful join shows the new session answers.
        EXPECT_GT(JoinRaw(layer, late), 0);
    }
    // The last case hosts, so the layer is still running and must be shut down here.
    if (BeckNet::GetStartedLayer() == layer)
        EXPECT_TRUE(layer->Shutdown());
}

} // namespace
} // namespace Marrowbeck
