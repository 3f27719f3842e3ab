#pragma once
// What the framework calls of the multiplayer layer. The layer sits above the framework: it
// implements this interface and installs a creation hook before the Game is built. Without a
// hook the Game gets a layer that was never started and refuses every start, host, join and
// registration. The values passed around are the multiplayer values of network/.

#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Network_NetAddress.h"

#include <cstdint>
#include <vector>

struct lua_State;
class LuaScript;

namespace Marrowbeck
{

class BeckPlayer;
class GameObject;
class NetMessage;

// The game's receiver of session events; its answer matters only for a join request.
using NetworkEventCallback = bool (*)(NetMessage* message);
using BeckBroadcastList = std::vector<BeckBroadcast>;

// A followed value: the Game owns its network layer, and a script's handle to it reads as gone
// once the Game deletes it.
class INetworkLayer : public Core::ScriptFollowedValue
{
public:
    virtual ~INetworkLayer() = default;

    virtual LuaScript* GetScript() = 0;
    virtual void PushToScript(lua_State* state) = 0;
    // The layer's per-frame work while a session exists (dt in seconds).
    virtual void Update(float dt) = 0;
    // Per frame before Update: the network keyboards of the remote players.
    virtual void UpdateNetworkInput(float dt) = 0;

    // A local player exists and the session runs (hosting or connected).
    virtual bool IsNetworkGame() const = 0;
    // This side hosts.
    virtual bool IsServer() const = 0;

    // Starts the layer as host (`server`) or client; false when it cannot (one at a time).
    virtual bool Start(bool server, NetworkEventCallback callback, const Core::String& sessionName,
                       const Core::String& password, std::uint32_t totalBudget, std::uint32_t idleBudget,
                       std::uint32_t sendRate, std::uint16_t broadcastPort, std::uint16_t serverPort) = 0;
    // Ends the session; false when the layer was not started.
    virtual bool Shutdown() = 0;
    virtual bool HostSession(const Core::String& playerName, std::uint32_t maximumPlayers, std::int32_t scope,
                             float interval) = 0;
    virtual bool JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                             const Core::String& password) = 0;
    // Opens the socket that hears LAN announcements again (a client after its session ended).
    virtual bool OpenBroadcastSocket() = 0;

    // Empties the base network-object list (level switch).
    virtual void ClearBaseNetObjects() = 0;
    // Removes every networked object from the game (session closed).
    virtual void DestroyNetObjects() = 0;
    // One application message to every other player (host) or to the host (client).
    virtual bool Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, bool reliable) = 0;

    virtual BeckPlayer* GetLocalPlayerPtr() const = 0;
    // The player of the default group with that id, or null.
    virtual BeckPlayer* QueryPlayerById(std::uint32_t id) const = 0;

    // The id by which the game filters the heard sessions (the session name of the Game's calls).
    virtual void SetNetworkID(const Core::String& id) = 0;
    virtual const Core::String& GetNetworkIDValue() const = 0;
    // The LAN sessions heard, in the order they were first heard.
    virtual const BeckBroadcastList& GetBroadcastList() const = 0;

    // Registers a game object as networked, owned by `owner` (null: the local player); answers
    // whether it did (host only, once per object).
    virtual bool AddNetObject(GameObject* object, std::uint32_t layerIndex, BeckPlayer* owner) = 0;
    // Unregisters a networked object and announces its removal; answers whether it did.
    virtual bool RemoveNetObject(GameObject* object) = 0;
    // The registered template object of that template name, or null.
    virtual GameObject* FindBaseNetObject(const Core::String& name) const = 0;
};

// A layer that was never started: no network game, not the server, every request refused.
class IdleNetworkLayer final : public INetworkLayer
{
public:
    LuaScript* GetScript() override { return nullptr; }
    void PushToScript(lua_State*) override {}
    void Update(float) override {}
    void UpdateNetworkInput(float) override {}
    bool IsNetworkGame() const override { return false; }
    bool IsServer() const override { return false; }
    bool Start(bool, NetworkEventCallback, const Core::String&, const Core::String&, std::uint32_t, std::uint32_t,
               std::uint32_t, std::uint16_t, std::uint16_t) override
    {
        return false;
    }
    bool Shutdown() override { return false; }
    bool HostSession(const Core::String&, std::uint32_t, std::int32_t, float) override { return false; }
    bool JoinSession(const Core::String&, const Network::NetAddress&, const Core::String&) override { return false; }
    bool OpenBroadcastSocket() override { return false; }
    void ClearBaseNetObjects() override {}
    void DestroyNetObjects() override {}
    bool Send(std::uint32_t, const std::uint8_t*, std::uint32_t, bool) override { return false; }
    BeckPlayer* GetLocalPlayerPtr() const override { return nullptr; }
    BeckPlayer* QueryPlayerById(std::uint32_t) const override { return nullptr; }
    void SetNetworkID(const Core::String& id) override { networkId = id; }
    const Core::String& GetNetworkIDValue() const override { return networkId; }
    const BeckBroadcastList& GetBroadcastList() const override { return broadcasts; }
    bool AddNetObject(GameObject*, std::uint32_t, BeckPlayer*) override { return false; }
    bool RemoveNetObject(GameObject*) override { return false; }
    GameObject* FindBaseNetObject(const Core::String&) const override { return nullptr; }

private:
    Core::String networkId;
    BeckBroadcastList broadcasts;
};

// Makes the Game's network layer (with the global operator new; the Game deletes it).
using NetworkLayerFactory = INetworkLayer* (*)();
// Installs the hook the next Game is built with; null goes back to the idle layer. Answers the
// hook installed before.
NetworkLayerFactory SetNetworkLayerFactory(NetworkLayerFactory factory);
// What the hook makes, or the idle layer without a hook (or when the hook makes none).
INetworkLayer* CreateNetworkLayer();

} // namespace Marrowbeck
