#pragma once
// A network layer that logs every call ("net.Start" with its arguments as text, "net.Shutdown",
// "net.Destroyed" when deleted ...) and answers what the test sets. It keeps a started flag like
// the real layer: Start succeeds (when `startAnswer` allows) only while not started, Shutdown
// answers whether it was started. Messages the test queues reach the callback given to Start:
// `shutdownMessages` inside Shutdown (as a closing session delivers them), `updateMessages` in
// the next Update, or at once through Deliver.

#include "core/Core_ObjectHandle.h"
#include "framework/Marrowbeck_NetworkLayer.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetMessage.h"

#include <map>
#include <string>
#include <vector>

namespace Marrowbeck::Testing
{

class RecordingNetworkLayer final : public INetworkLayer
{
public:
    RecordingNetworkLayer();
    ~RecordingNetworkLayer() override;

    LuaScript* GetScript() override { return nullptr; }
    void PushToScript(lua_State* state) override;
    void Update(float dt) override;
    void UpdateNetworkInput(float dt) override;
    // Counted, not logged: the framework asks them every frame.
    bool IsNetworkGame() const override
    {
        ++networkGameQueries;
        return networkGame;
    }
    bool IsServer() const override
    {
        ++serverQueries;
        return server;
    }
    bool Start(bool server, NetworkEventCallback callback, const Core::String& sessionName,
               const Core::String& password, std::uint32_t totalBudget, std::uint32_t idleBudget,
               std::uint32_t sendRate, std::uint16_t broadcastPort, std::uint16_t serverPort) override;
    bool Shutdown() override;
    bool HostSession(const Core::String& playerName, std::uint32_t maximumPlayers, std::int32_t scope,
                     float interval) override;
    bool JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                     const Core::String& password) override;
    bool OpenBroadcastSocket() override;
    void ClearBaseNetObjects() override;
    void DestroyNetObjects() override;
    bool Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, bool reliable) override;
    BeckPlayer* GetLocalPlayerPtr() const override { return localPlayer.Get(); }
    BeckPlayer* QueryPlayerById(std::uint32_t id) const override;
    void SetNetworkID(const Core::String& id) override;
    const Core::String& GetNetworkIDValue() const override { return networkId; }
    const BeckBroadcastList& GetBroadcastList() const override { return broadcasts; }
    bool AddNetObject(GameObject* object, std::uint32_t layerIndex, BeckPlayer* owner) override;
    bool RemoveNetObject(GameObject* object) override;
    GameObject* FindBaseNetObject(const Core::String& name) const override;

    // Hands the message to the callback given to the last Start; false without one.
    bool Deliver(NetMessage& message);

    // Answers and state set by the test.
    bool networkGame = false;
    bool server = false;
    bool started = false;
    bool startAnswer = true;
    bool hostAnswer = true;
    bool joinAnswer = true;
    bool openBroadcastAnswer = true;
    bool sendAnswer = true;
    bool addNetObjectAnswer = true;
    bool removeNetObjectAnswer = true;
    Core::ObjectHandle<BeckPlayer> localPlayer;
    std::vector<Core::ObjectHandle<BeckPlayer>> players;
    BeckBroadcastList broadcasts;
    std::map<std::string, GameObject*> baseObjects;
    std::vector<Core::ObjectHandle<NetMessage>> shutdownMessages;
    std::vector<Core::ObjectHandle<NetMessage>> updateMessages;
    // How often each question was asked.
    mutable std::uint32_t networkGameQueries = 0;
    mutable std::uint32_t serverQueries = 0;

    NetworkEventCallback GetCallback() const { return callback; }

    // The layer alive now (the last one made), or null.
    static RecordingNetworkLayer* GetLive();

private:
    void DeliverAll(std::vector<Core::ObjectHandle<NetMessage>>& messages);

    NetworkEventCallback callback = nullptr;
    Core::String networkId;
};

// The creation hook: SetNetworkLayerFactory(&CreateRecordingNetworkLayer).
INetworkLayer* CreateRecordingNetworkLayer();

} // namespace Marrowbeck::Testing
