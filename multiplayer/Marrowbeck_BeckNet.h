#pragma once
// The game's multiplayer layer: one network session between a host and its clients in a star,
// the players and groups of that session, the LAN sessions heard, and the per-frame work that
// pumps the session's events on the main thread and runs the periodic sends.
//
// One layer may be started per process; the session's handlers reach it through the started
// layer (GetStartedLayer) and do nothing while none is started, nor with another session's events.

#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_NetworkLayer.h"
#include "framework/Marrowbeck_GameObject.h"
#include "multiplayer/Marrowbeck_NetProtocol.h"
#include "network/Marrowbeck_BeckBroadcast.h"
#include "network/Marrowbeck_BeckComponent.h"
#include "network/Marrowbeck_BeckGroup.h"
#include "network/Marrowbeck_BeckPlayer.h"
#include "network/Marrowbeck_NetworkFile.h"
#include "network/Network_NetAddress.h"
#include "network/Network_NetworkEvent.h"
#include "network/Network_NetworkManager.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Marrowbeck
{

// Socket ids of a multiplayer session.
enum BeckNetSocket : int
{
    kAnnouncementSender = 0,
    kAnnouncementListener = 1,
    kHostStream = 2,
    kClientStream = 3,
    kHostDatagram = 4,
    kClientDatagram = 5
};

// The announcement payload: address, maximum players, player count, password flag, session
// name (with its length and zero), network id (with its zero).
std::vector<std::uint8_t> BuildAnnouncement(const Network::NetAddress& address, std::uint32_t maximumPlayers,
                                            std::uint32_t playerCount, bool passwordFlag,
                                            const Core::String& sessionName, const Core::String& networkId);

class BeckNet final : public INetworkLayer
{
public:
    BeckNet();
    ~BeckNet() override;
    BeckNet(const BeckNet&) = delete;
    BeckNet& operator=(const BeckNet&) = delete;

    // The started layer of the process, or null.
    static BeckNet* GetStartedLayer();

    LuaScript* GetScript() override { return nullptr; }
    // A userdata of the script name "BeckNet".
    void PushToScript(lua_State* state) override;
    void Update(float dt) override;
    void UpdateNetworkInput(float dt) override;

    bool IsNetworkGame() const override;
    bool IsServer() const override { return serverFlag != 0; }

    bool Start(bool server, NetworkEventCallback callback, const Core::String& sessionName,
               const Core::String& password, std::uint32_t totalBudget, std::uint32_t idleBudget,
               std::uint32_t sendRate, std::uint16_t broadcastPort, std::uint16_t serverPort) override;
    bool Shutdown() override;
    // A server-started layer opens its sockets, announces itself and makes the host's player.
    bool HostSession(const Core::String& playerName, std::uint32_t maximumPlayers, std::int32_t scope,
                     float interval) override;
    // Connects, asks to join and waits for the answer; the connect and the wait each end after
    // the session's receive time-out, so the caller's thread is never held longer.
    bool JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                     const Core::String& password) override;
    bool OpenBroadcastSocket() override;

    // Networked objects. The host is the authority: it networks objects (code 7 to every
    // player), sends their states each send tick (code 9) and the whole list to a client that
    // asks (code 13); clients clone them from templates registered under base names.
    void ClearBaseNetObjects() override;
    // Queues every networked object's removal from its layer and empties the list.
    void DestroyNetObjects() override;
    // Host, in a network game: gives the object a new identity (owner: the player, or the local
    // one), announces it and lists it; false for an object already listed.
    bool AddNetObject(GameObject* object, std::uint32_t layerIndex, BeckPlayer* owner) override;
    // Sends code 8 for an object with an identity; the host unlists it (true), a client waits
    // for the host's code 8 (false).
    bool RemoveNetObject(GameObject* object) override;
    GameObject* FindBaseNetObject(const Core::String& name) const override;
    bool ListNetObject(GameObject* object);
    bool UnlistNetObject(GameObject* object);
    // The first listed, not destroyed object with that identity, or null.
    GameObject* FindNetObject(std::uint32_t ownerId, std::uint32_t objectId) const;
    // False when the base name is taken (the first template stays).
    bool RegisterBaseNetObject(GameObject* object, const Core::String& baseName);
    void RemoveNetObjectsOwnedBy(BeckPlayer* player);
    // Host: the list to one player (code 13); sent also when empty, so the client takes the
    // object messages that follow.
    void SendNetObjectList(BeckPlayer* player);
    bool AddObjectComponents(BeckObjectComponent* set);
    const std::vector<Core::ObjectHandle<GameObject>>& GetNetObjects() const { return netObjects; }
    const std::vector<Core::ObjectHandle<GameObject>>& GetBaseNetObjects() const { return baseNetObjects; }
    const std::list<Core::ObjectHandle<BeckObjectComponent>>& GetComponentSets() const { return componentSets; }

    // No group: the default group.
    bool Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, bool reliable) override
    {
        return Send(code, payload, size, nullptr, reliable);
    }
    bool Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, BeckGroup* group, bool reliable);
    bool SendToPlayer(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, BeckPlayer* player,
                      bool reliable);

    // Players: entering one, and taking one out (which ends the session for the local player or
    // the host's player).
    bool AddSessionPlayer(BeckPlayer* player);
    bool RemoveSessionPlayer(BeckPlayer* player);
    // Host: every current player's record to the newcomer.
    bool SendSessionState(BeckPlayer* newPlayer);

    // Host, every frame: a ping to each remote player (the records live for this frame).
    void PingPlayers();
    // Client, on a ping: the answer with the local player's id.
    bool SendPingAnswer();
    struct PingRecord
    {
        std::uint32_t playerId;
        double sendTime;
    };
    const std::vector<PingRecord>& GetPingRecords() const { return pingRecords; }

    // Groups. A client announces its groups to the host only; the default group is never deleted.
    bool NewGroup(BeckGroup* group);
    bool DeleteGroup(BeckGroup* group);
    // Null owner: the local player. The first group with the id (or name) that has no owner or
    // that owner.
    BeckGroup* QueryGroupById(std::uint32_t id, BeckPlayer* owner) const;
    BeckGroup* QueryGroupByName(const Core::String& name, BeckPlayer* owner) const;

    // Text and data messages; with echo the sender's own game hears them too.
    bool BroadcastTextMessage(bool reliable, const Core::String& text, bool echo);
    bool SendTextMessageToGroup(bool reliable, const Core::String& text, BeckGroup* group, bool echo);
    bool SendTextToPlayer(bool reliable, const Core::String& text, BeckPlayer* player, bool echo);
    bool BroadcastDataMessage(bool reliable, std::int32_t dataType, std::uint32_t length, const std::uint8_t* data,
                              bool echo);
    bool SendDataMessageToGroup(bool reliable, std::int32_t dataType, std::uint32_t length, const std::uint8_t* data,
                                BeckGroup* group, bool echo);
    bool SendDataToPlayer(bool reliable, std::int32_t dataType, std::uint32_t length, const std::uint8_t* data,
                          BeckPlayer* player, bool echo);

    BeckPlayer* GetLocalPlayerPtr() const override { return localPlayer.Get(); }
    BeckPlayer* QueryPlayerById(std::uint32_t id) const override;
    BeckPlayer* QueryPlayerByName(const Core::String& name) const;
    std::vector<BeckPlayer*> GetSessionPlayersVector() const;
    std::uint32_t GetSessionPlayersCount() const;
    BeckGroup* GetDefaultGroup() const { return defaultGroup.Get(); }
    const std::list<Core::ObjectHandle<BeckGroup>>& GetGroups() const { return groups; }
    bool HoldsGroup(const BeckGroup* group) const { return groupSet.count(group) != 0; }

    void SetNetworkID(const Core::String& id) override { networkId = id; }
    const Core::String& GetNetworkIDValue() const override { return networkId; }
    const BeckBroadcastList& GetBroadcastList() const override { return broadcasts; }
    void AddOrRefreshBroadcast(const BeckBroadcast& entry);
    // Every entry ages by dt; those whose age reaches the time-out leave.
    void AgeBroadcasts(float dt);
    float GetBroadcastTimeOutValue() const { return broadcastTimeOut; }
    void SetBroadcastTimeOut(float seconds) { broadcastTimeOut = seconds; }
    // Host: a connection that has not asked to join within this time is closed. Its age is read
    // on the engine clock from when the host took it in, not summed from frame times, so a long
    // frame (a level load) does not close a client that has only just connected. Only
    // connections that asked count against the maximum players; joined players never time out.
    float GetJoinRequestTimeOutValue() const { return joinRequestTimeOut; }
    void SetJoinRequestTimeOut(float seconds) { joinRequestTimeOut = seconds; }
    // Host: the most connections kept that the host has neither taken in as a player nor
    // refused (places), in all and from one IPv4 address (at least 1 each). A connection has
    // asked once the host's reader has a well-formed join request of it; anything else it sends
    // is not asking. A place is young for the grace, and old once past it without having asked.
    // The session applies the limits as it accepts, also while no frame runs (a level load), so a
    // flood holds a bounded number of descriptors. Every accept counts for its address; the
    // count halves every 4,096 ms (in sixteen steps), and an address whose count is 6 or more is
    // renewing, any other calm (the session's table holds 256 addresses; a new one takes the
    // entry with the lowest count of its set of 8). A newcomer's count includes its own accept.
    // For a newcomer, in order:
    // - beyond the limit of its address, that address's oldest old places are closed, or else the
    //   newcomer is closed;
    // - beyond the limit in all, of the renewing addresses holding places whose count is above
    //   the newcomer's, the one with the highest count (equal counts: the one whose oldest place
    //   came first) loses one place: its oldest that has not asked, else its oldest (that request
    //   goes unanswered); the newcomer is kept;
    // - failing that, the oldest old places of any address are closed, or else the newcomer is
    //   closed.
    // A refused request is answered before its connection is closed, and holds no place from
    // then on. So: a young or asked place is taken only from a renewing address, for a newcomer
    // whose address has opened fewer lately. A player from a calm address keeps her place while
    // young (the grace, or the join-request time-out if shorter) and, once she has asked, until
    // she is answered, whatever else comes; a player gets a place whenever a renewing address
    // that has opened more lately than hers holds one, or an old place exists, whether or not her
    // address holds places (below its limit), however fast a flood comes and whatever its
    // connections send. A flood that keeps its places young opens each again within the grace
    // (two a second or more for an address holding two: renewing at every moment from 4.5 s on,
    // from 2.1 s on at two every 600 ms), while a household opens one connection per player and
    // a few retries, and one that comes back again and again opens fewer than a flood that
    // renews its places. A player who shares her address with a flood shares its count.
    // Its limit: the rule holds while the flood's addresses count as renewing. An address that
    // opens a sustained 0.93 connections a second or more comes to a count of 6 at each of its
    // accepts (the count halving every 4,096 ms, 1 / (1 - 2^(-1 / (0.93 x 4.096))) = 6); one that
    // opens fewer never does. So a silent flood that keeps every place reopened within the grace
    // keeps everyone out once each of its addresses opens fewer than 0.93 a second: from more than
    // (its connections a second) / 0.93 addresses, at the least places / (grace in seconds x 0.93),
    // about 17 with 16 places and a 1 s grace. Measured by EMBERHOLD_SILENT_FLOOD_ADDRESSES=N
    // scripts/with-display.sh build/asan/multiplayer/tests/multiplayer_tests
    // --gtest_filter=HostProtocolTest.MeasureFreshPlayersAgainstASilentFloodInTurnFromAddresses (16
    // places, 1 s grace, a flood of 18 connections a second, so the bound is 19.4 addresses; once
    // the flood has run 30 s, a fresh player 10 times a run, 2.1 of the flood's cycles apart): she
    // got in 10/10 in each of 3 runs with 12, 16 and 17 addresses and each of 5 with 19 (1.5 to
    // 0.95 connections a second each), and 0/10 or 1/10 in each of 2 runs with 21 and 5 with 24
    // (0.86 and 0.75), only where the flood, renewing a place, left it empty or past its grace for
    // a moment. And a player who asks only after the grace loses her place to any flood that fills
    // the places, although the join-request time-out is 5 s.
    std::uint32_t GetSilentConnectionLimitValue() const { return silentConnectionLimit; }
    void SetSilentConnectionLimit(std::uint32_t count);
    std::uint32_t GetSilentConnectionsPerAddressValue() const { return silentConnectionsPerAddress; }
    void SetSilentConnectionsPerAddress(std::uint32_t count);
    float GetSilentConnectionGraceValue() const { return silentConnectionGrace; }
    void SetSilentConnectionGrace(float seconds);
    std::size_t GetSilentConnectionCount() const { return silentConnections.size(); }

    std::uint32_t GetMeasuredSendRate() const { return measuredSendRate; }
    std::int32_t GetIntegerSettingValue() const { return integerSetting; }
    void SetIntegerSetting(std::int32_t value) { integerSetting = value; }

    // While hosting: the announcement with the current player count.
    bool UpdateBroadcastPacket();

    // The session's handlers.
    static bool OnHostEvent(Network::NetworkEvent* event);
    static bool OnClientEvent(Network::NetworkEvent* event);

    // The send clock, for tests and diagnostics.
    struct SendClock
    {
        float sendPeriod;
        float sendTimer;
        float secondTimer;
        std::uint32_t ticksThisSecond;
        std::uint32_t measuredRate;
    };
    SendClock GetSendClock() const
    {
        return {sendPeriod, sendTimer, secondTimer, sendTicksThisSecond, measuredSendRate};
    }
    Network::Beck_Session* GetSession() const { return session; }
    const Network::NetAddress& GetServerAddress() const { return serverAddress; }
    std::uint32_t GetMaximumPlayersValue() const { return maximumPlayers; }

    // The payload buffer: at least `size` bytes, grows to the largest size asked for, never shrinks.
    std::uint8_t* ScratchBuffer(std::uint32_t size);
    std::uint32_t GetScratchCapacity() const { return scratchCapacity; }

private:
    bool IsStartedLayer() const;

    // Made on the stack by work of this layer that calls out (the game's callback, an object's
    // hook or script), and read afterwards before anything of the layer is touched again: whether
    // this layer still exists, and whether its session is still the one it was. Holds nest; the
    // destructor flips every hold under way and leaves the manager, whose code may be on the stack
    // below the call out, to the outermost hold, which frees it once that code has returned.
    class CallOutHold
    {
    public:
        explicit CallOutHold(BeckNet& held) : layer(&held), outer(held.holds), generation(held.sessionGeneration)
        {
            held.holds = this;
        }
        ~CallOutHold()
        {
            if (layer)
                layer->holds = outer;
        }
        CallOutHold(const CallOutHold&) = delete;
        CallOutHold& operator=(const CallOutHold&) = delete;
        bool LayerLives() const { return layer != nullptr; }
        bool SessionLives() const { return layer && layer->sessionGeneration == generation; }

    private:
        friend class BeckNet;
        BeckNet* layer;
        CallOutHold* outer;
        std::uint64_t generation;
        std::unique_ptr<Network::Beck_Network_Manager> orphan;
    };
    bool Deliver(NetMessage& message) const;
    // The host's side also stops the session's announcements and closes every connection, so
    // that nobody is shown or kept in a session that is gone and the layer can host again. The
    // session-closed message comes last, after the end is complete.
    void EndSession(bool hostSide);
    void CloseClientStream(bool wait);
    void RunSendTick(float dt);
    void SendLevelName();
    void SendInputStates();
    bool SendOn(int socketId, std::uint32_t code, const std::uint8_t* payload, std::uint32_t size,
                const Network::NetAddress& target);

    bool HandleHostEvent(Network::NetworkEvent& event);
    bool HandleClientEvent(Network::NetworkEvent& event);
    void HandleHostMessage(Network::NetworkEvent& event);
    void HandleClientMessage(Network::NetworkEvent& event);
    void HandleJoinRequest(Network::NetworkEvent& event);
    void HandleConnectionAccepted(const Network::NetworkEvent& event);
    // Host, every frame: closes the connections that have not asked to join within the
    // join-request time-out.
    void CloseSilentConnections();
    void CloseSilentConnection(const Network::NetAddress& address, const char* reason);
    // Hands the silent-connection limits to the session.
    void ApplySilentConnectionLimits();
    void ForgetConnection(const Network::NetAddress& address);
    // The player the payload names, when the message came from that player's address.
    BeckPlayer* SenderOf(const Network::NetworkEvent& event, std::uint32_t playerId);
    // One line on stderr per dropped message or closed connection, for the first few of a
    // session; each kind has its own budget, so a flood of connections does not silence the
    // reports of malformed messages.
    void ReportDrop(const Network::NetworkEvent& event, const char* reason);
    void ReportClosedConnection(const Network::NetAddress& address, const char* reason);
    static bool TakeReport(int& reported, const char* what);
    // Passes a group's text or data message from its sender on to the group (the host's relay).
    // Answers the sender, held, when the local player is in the group and the message is to be
    // delivered here too; null otherwise (also for an unknown sender or group).
    Core::ObjectHandle<BeckPlayer> RelayToGroup(const Network::NetworkEvent& event, std::uint32_t code,
                                                std::uint32_t senderId, std::uint32_t groupId);
    bool SendText(bool reliable, std::uint32_t groupId, const Core::String& text, BeckGroup* group,
                  BeckPlayer* player, bool echo);
    bool SendData(bool reliable, std::uint32_t groupId, std::int32_t dataType, std::uint32_t length,
                  const std::uint8_t* data, BeckGroup* group, BeckPlayer* player, bool echo);

    // Networked objects.
    void SendObjectStates();
    void HandleHostObjectRemove(Network::NetworkEvent& event);
    void HandleClientObjectMessage(Network::NetworkEvent& event);
    // Reads one entry (layer index, base name, network-save data) and adds its clone; false when
    // the entry cannot be read or has no template (the next entry's start is then unknown).
    bool ReadObjectEntry(NetworkFile& file, bool& added);
    std::uint32_t WriteObjectEntry(NetworkFile& file, GameObject& object, std::uint32_t layerIndex);

    friend struct BeckNetTesting;

    // On the heap: a layer destroyed by a call out leaves it to the outermost hold.
    std::unique_ptr<Network::Beck_Network_Manager> manager;
    Network::Beck_Session* session = nullptr;
    CallOutHold* holds = nullptr;
    // Changes when a session of this layer ends or the layer shuts down.
    std::uint64_t sessionGeneration = 0;
    NetworkEventCallback callback = nullptr;
    std::uint32_t idleBudget = 0;
    std::uint32_t totalBudget = 0;
    std::uint8_t serverFlag = 0;
    std::uint8_t hostingFlag = 0;
    std::uint8_t connectedFlag = 0;
    std::uint16_t broadcastPort = 0;
    std::uint16_t serverPort = 0;
    std::int32_t broadcastScope = 0;
    float announcementInterval = 0.0f;
    std::uint32_t maximumPlayers = 0;
    std::uint32_t sendRate = 1;
    std::uint32_t measuredSendRate = 1;
    std::uint32_t sendTicksThisSecond = 0;
    float sendPeriod = 0.0f;
    float sendTimer = 0.0f;
    float secondTimer = 0.0f;
    std::unique_ptr<std::uint8_t[]> scratch;
    std::uint32_t scratchCapacity = 0;
    BeckBroadcastList broadcasts;
    float broadcastTimeOut = 0.5f;
    std::int32_t integerSetting = 8;
    Core::ObjectHandle<BeckGroup> defaultGroup;
    std::list<Core::ObjectHandle<BeckGroup>> groups;
    // Beside the lists, so that refusing a repeat costs constant time however long they grow.
    std::unordered_set<const BeckGroup*> groupSet;
    Core::ObjectHandle<BeckPlayer> localPlayer;
    Network::NetAddress serverAddress;
    std::vector<Core::ObjectHandle<GameObject>> netObjects;
    std::unordered_set<const GameObject*> netObjectSet;
    std::vector<Core::ObjectHandle<GameObject>> baseNetObjects;
    std::list<Core::ObjectHandle<BeckObjectComponent>> componentSets;
    // Each object's first component set.
    std::unordered_map<const Core::Object*, BeckObjectComponent*> componentSetOf;
    Core::String networkId;
    std::vector<PingRecord> pingRecords;
    // Client connections the host keeps (joined, or not yet asked to join), in accept order.
    std::vector<Network::NetAddress> admittedConnections;
    // Of those, the ones that have not asked to join yet, oldest first, with the engine clock's
    // time (ms) at which the host took each in.
    struct SilentConnection
    {
        Network::NetAddress address;
        double arrival = 0.0;
    };
    std::vector<SilentConnection> silentConnections;
    float joinRequestTimeOut = 5.0f;
    std::uint32_t silentConnectionLimit = 16;
    std::uint32_t silentConnectionsPerAddress = 4;
    float silentConnectionGrace = 1.0f;
    int droppedReports = 0;
    int closedConnectionReports = 0;
    // Inside Shutdown: the closing session's callbacks may not start, host or join.
    bool shuttingDown = false;
};

// Installs the framework's creation hook so that the next Game owns a BeckNet; answers the
// hook installed before.
NetworkLayerFactory InstallBeckNetFactory();

} // namespace Marrowbeck
