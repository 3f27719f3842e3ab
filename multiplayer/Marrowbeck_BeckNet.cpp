#include "multiplayer/Marrowbeck_BeckNet.h"

#include "core/Core_Clock.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Level.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "network/Marrowbeck_NetMessage.h"
#include "network/Network_MessageHeader.h"
#include "network/Network_NetSocket.h"
#include "network/Network_Session.h"
#include "network/Network_SharedPortSearch.h"
#include "pal/PAL_ThreadManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace Marrowbeck
{
namespace
{
std::atomic<BeckNet*> startedLayer{nullptr};

constexpr int kReportedDrops = 16;
constexpr int kReportedClosedConnections = 16;
// The kernel's queue of connections waiting to be taken in. Far above the player count, so a
// flood's connections wait there and a real player's handshake is not dropped; the session
// takes each in under the silent-connection limits.
constexpr std::uint32_t kListenBacklog = Network::Beck_Session::kLargestBacklog;

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    Network::MessageHeader::WriteLittleEndian(out, value);
}

// The session's test, on its I/O thread, of a connection's message: a join request the host
// would take, read as the host reads it. Only such a request keeps the connection's place
// while it waits for the host; anything else a stranger sends buys none.
bool AsksToJoin(std::uint32_t type, const std::uint8_t* payload, std::uint32_t length)
{
    if (type != JoinRequest)
        return false;
    Core::String password;
    BeckPlayer candidate;
    return NetProtocol::ReadJoinRequest(NetProtocol::Span(payload, length), password, candidate);
}

INetworkLayer* CreateBeckNet()
{
    return new BeckNet();
}
} // namespace

std::vector<std::uint8_t> BuildAnnouncement(const Network::NetAddress& address, std::uint32_t maximumPlayers,
                                            std::uint32_t playerCount, bool passwordFlag,
                                            const Core::String& sessionName, const Core::String& networkId)
{
    const std::uint32_t nameLength = sessionName.Length() + 1;
    std::vector<std::uint8_t> payload(BeckBroadcast::kFixedSize + nameLength + networkId.Length() + 1, 0);
    std::memcpy(payload.data(), address.GetBytes().data(), 16);
    PutU32(payload.data() + 16, maximumPlayers);
    PutU32(payload.data() + 20, playerCount);
    payload[24] = passwordFlag ? 1 : 0;
    PutU32(payload.data() + 25, nameLength);
    std::memcpy(payload.data() + BeckBroadcast::kFixedSize, sessionName.data(), sessionName.Length());
    std::memcpy(payload.data() + BeckBroadcast::kFixedSize + nameLength, networkId.data(), networkId.Length());
    return payload;
}

BeckNet::BeckNet() : manager(std::make_unique<Network::Beck_Network_Manager>())
{
    manager->Startup();
    defaultGroup = BeckGroup::CreateDefaultGroup();
    groups.push_back(defaultGroup);
    groupSet.insert(defaultGroup.Get());
}

void BeckNet::PushToScript(lua_State* state)
{
    Core::PushPointerToScript(state, this, "BeckNet");
}

BeckNet::~BeckNet()
{
    // Cleared first: the closing events of a session left running must not reach a Game that
    // is going away, nor this half-destroyed layer.
    BeckNet* self = this;
    startedLayer.compare_exchange_strong(self, nullptr);
    // Work of this layer that called out and is still on the stack stops where it is. The
    // session's or the manager's own code may be running below it (a pump, a shut-down
    // delivering its closing events): the outermost hold closes them once that has returned.
    CallOutHold* outermost = nullptr;
    for (CallOutHold* hold = holds; hold; hold = hold->outer)
    {
        hold->layer = nullptr;
        outermost = hold;
    }
    holds = nullptr;
    if (outermost)
        outermost->orphan = std::move(manager);
    else
        manager->CloseAllSessions();
    session = nullptr;
    groups.clear();
    groupSet.clear();
}

BeckNet* BeckNet::GetStartedLayer()
{
    return startedLayer.load();
}

bool BeckNet::IsStartedLayer() const
{
    return startedLayer.load() == this;
}

bool BeckNet::IsNetworkGame() const
{
    if (!localPlayer)
        return false;
    return serverFlag ? hostingFlag != 0 : connectedFlag != 0;
}

bool BeckNet::Start(bool server, NetworkEventCallback eventCallback, const Core::String& sessionName,
                    const Core::String& password, std::uint32_t total, std::uint32_t idle, std::uint32_t rate,
                    std::uint16_t announcementPort, std::uint16_t streamPort)
{
    BeckNet* expected = nullptr;
    if (!startedLayer.compare_exchange_strong(expected, this))
        return false;

    if (server)
        session = manager->CreateSession(sessionName.c_str(), password.c_str(), !password.empty(),
                                         &BeckNet::OnHostEvent, 0, false, 0, 0, 1);
    else
        session = manager->CreateSession(sessionName.c_str(), "", false, &BeckNet::OnClientEvent, 0, false, 0, 0, 1);
    if (!session)
    {
        startedLayer.store(nullptr);
        return false;
    }

    callback = eventCallback;
    broadcastPort = announcementPort;
    serverPort = streamPort;
    if (!server && !session->OpenBroadcastListener(broadcastPort))
    {
        manager->CloseSession(session);
        session = nullptr;
        startedLayer.store(nullptr);
        return false;
    }

    serverFlag = server ? 1 : 0;
    admittedConnections.clear();
    silentConnections.clear();
    droppedReports = 0;
    closedConnectionReports = 0;
    totalBudget = total;
    idleBudget = idle;
    sendRate = rate == 0 ? 1 : rate;
    sendPeriod = 1.0f / static_cast<float>(sendRate);
    sendTimer = 0.0f;
    return true;
}

bool BeckNet::Shutdown()
{
    // A callback of the closing session asking again is refused: the first one finishes.
    if (!IsStartedLayer() || shuttingDown)
        return false;
    CallOutHold hold(*this);
    shuttingDown = true;
    ++sessionGeneration;
    ClearBaseNetObjects();
    netObjects.clear();
    netObjectSet.clear();
    // The closing events reach the handlers on this thread while the layer is still started;
    // what the game's callback asks meanwhile (hosting, joining, starting) is refused.
    manager->CloseSession(session);
    // The game destroyed the layer meanwhile, which shut it down.
    if (!hold.LayerLives())
        return true;
    session = nullptr;
    shuttingDown = false;
    startedLayer.store(nullptr);
    return true;
}

bool BeckNet::OpenBroadcastSocket()
{
    return session && session->OpenBroadcastListener(broadcastPort);
}

bool BeckNet::HostSession(const Core::String& playerName, std::uint32_t maximum, std::int32_t scope, float interval)
{
    if (!IsStartedLayer() || shuttingDown || !serverFlag || hostingFlag)
        return false;
    const Network::NetAddress local(session->GetHostAddressText().c_str(), 0);
    // The port goes into the record directly: the text form keeps only ports below 32768.
    Network::NetAddress::Bytes raw = local.GetBytes();
    raw[2] = static_cast<std::uint8_t>(serverPort >> 8);
    raw[3] = static_cast<std::uint8_t>(serverPort);
    Network::NetAddress bind = local;
    bind.SetBytes(raw.data());
    // Before the first accept.
    ApplySilentConnectionLimits();
    // A port given is the host's, and a failure there is final. With none, the search gives one
    // free for both kinds of socket; another program may take it before a bind: the next.
    Network::SharedPortSearch search(bind);
    bool open = false;
    while (!open)
    {
        Network::NetSocket probe;
        Network::NetAddress at = bind;
        if (serverPort == 0 && !search.Next(probe, at))
            return false;
        const bool started = session->StartServer(at, std::max(maximum, kListenBacklog));
        probe.Close();
        if (started)
        {
            session->GetSocketAddress(kHostStream, serverAddress);
            open = session->OpenSocket(kHostDatagram, Network::kSocketDatagram, serverAddress,
                                       Network::kSocketServedByIoThread, Network::kOptionNonBlocking) != nullptr;
            if (!open)
                session->StopServer(true);
        }
        if (!open && serverPort != 0)
            return false;
    }
    maximumPlayers = maximum;
    broadcastScope = scope;
    announcementInterval = interval;
    const std::vector<std::uint8_t> announcement =
        BuildAnnouncement(serverAddress, maximumPlayers, 1, session->HasPassword(), session->GetName(), networkId);
    if (!session->StartBroadcast(broadcastPort, scope, static_cast<std::uint32_t>(interval * 1000.0f), 0,
                                 announcement.data(), static_cast<std::uint32_t>(announcement.size()), 0))
    {
        // Both sockets go, so that a later try can open them again.
        session->CloseSocket(kHostDatagram, true);
        session->StopServer(true);
        return false;
    }
    CallOutHold hold(*this);
    if (callback)
    {
        Core::ObjectHandle<NetSessionMessage> hosted(CORE_NEW NetSessionMessage(kSessionHosted, serverAddress));
        Deliver(*hosted);
        // The game shut the layer down or destroyed it meanwhile: nothing is hosted.
        if (!hold.SessionLives())
            return false;
    }
    hostingFlag = 1;
    Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(playerName, true, true, serverAddress));
    player->AssignNewId();
    localPlayer = player;
    serverAddress = player->GetAddress();
    AddSessionPlayer(player.Get());
    // True only while the session it made is still there.
    return hold.SessionLives();
}

bool BeckNet::JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                          const Core::String& password)
{
    if (!IsStartedLayer() || shuttingDown || serverFlag || connectedFlag)
        return false;
    // What a refused attempt left behind, so that the player can try again.
    session->CloseSocket(kClientDatagram, true);
    if (localPlayer)
    {
        defaultGroup->RemovePlayerById(localPlayer->GetIDValue());
        localPlayer = Core::ObjectHandle<BeckPlayer>();
    }

    // The stream socket and the datagram socket share a port free for both kinds. Another program
    // may take it before a bind: the search's next. A host that cannot be reached ends the join.
    Network::SharedPortSearch search{Network::NetAddress()};
    Network::NetAddress local;
    bool open = false;
    while (!open)
    {
        Network::NetSocket probe;
        Network::NetAddress at;
        if (!search.Next(probe, at))
            return false;
        if (!session->OpenSocket(kClientStream, Network::kSocketStream, at, 0, 0))
        {
            probe.Close();
            continue;
        }
        const bool connected = session->Connect(kClientStream, host);
        // Held while the stream connects, so no other datagram socket takes the port meanwhile.
        probe.Close();
        if (!connected)
        {
            CloseClientStream(true);
            return false;
        }
        session->GetSocketAddress(kClientStream, local);
        open = session->OpenSocket(kClientDatagram, Network::kSocketDatagram, local, Network::kSocketServedByIoThread,
                                   Network::kOptionNonBlocking) != nullptr;
        if (!open)
            CloseClientStream(true);
    }

    Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(playerName, true, false, local));
    localPlayer = player;
    // Each call out may end what this join made (the game's callback shuts the layer down,
    // destroys it or starts another session): nothing of it is touched afterwards.
    CallOutHold hold(*this);
    AddSessionPlayer(player.Get());
    if (!hold.SessionLives())
        return false;

    auto dropLocalPlayer = [this, &player] {
        defaultGroup->RemovePlayerById(player->GetIDValue());
        localPlayer = Core::ObjectHandle<BeckPlayer>();
        CloseClientStream(true);
    };
    const NetProtocol::Bytes request = NetProtocol::BuildJoinRequest(password, *player);
    if (!session->Send(kClientStream, JoinRequest, request.data(), static_cast<std::int32_t>(request.size()), host,
                       nullptr))
    {
        dropLocalPlayer();
        return false;
    }
    Network::EventList events;
    if (!session->Receive(kClientStream, events))
    {
        session->FreeEvents(events);
        dropLocalPlayer();
        return false;
    }
    Network::Beck_Session::DeliverEvents(events);
    Network::Beck_Session::FreeEvents(events);
    if (!hold.SessionLives())
        return false;

    if (!connectedFlag)
    {
        CloseClientStream(true);
        return false;
    }
    session->SetSocketFlags(kClientStream, Network::kSocketServedByIoThread);
    defaultGroup->SortPlayers();
    serverAddress = host;
    if (callback)
    {
        Core::ObjectHandle<NetSessionMessage> joined(CORE_NEW NetSessionMessage(kSessionJoined, serverAddress));
        Deliver(*joined);
    }
    return hold.SessionLives();
}

// ---- per frame ----

void BeckNet::Update(float dt)
{
    if (!IsStartedLayer())
        return;
    sendTimer += dt;
    secondTimer += dt;
    AgeBroadcasts(dt);

    // The handlers may end the session, shut the layer down, destroy it or start another
    // session (the game's callback, objects' hooks and scripts): this frame's work for the old
    // one then stops.
    CallOutHold hold(*this);
    if (serverFlag)
    {
        PingPlayers();
        UpdateBroadcastPacket();
        session->ProcessEvents(totalBudget, idleBudget, nullptr, nullptr);
        if (!hold.SessionLives())
            return;
        CloseSilentConnections();
        if (sendTimer >= sendPeriod)
        {
            RunSendTick(dt);
            SendLevelName();
            SendObjectStates();
            // An object's hook may have destroyed the layer; the clock below is the layer's own.
            if (!hold.LayerLives())
                return;
        }
    }
    else
    {
        if (sendTimer >= sendPeriod)
        {
            RunSendTick(dt);
            if (IsNetworkGame())
                SendInputStates();
        }
        session->ProcessEvents(totalBudget, idleBudget, nullptr, nullptr);
        if (!hold.SessionLives())
            return;
    }

    if (secondTimer >= 1.0f)
    {
        measuredSendRate = sendTicksThisSecond == 0 ? 1 : sendTicksThisSecond;
        sendTicksThisSecond = 0;
        secondTimer -= 1.0f;
        if (secondTimer > dt)
            secondTimer = dt;
    }
}

void BeckNet::RunSendTick(float dt)
{
    ++sendTicksThisSecond;
    sendTimer -= sendPeriod;
    // At most one tick is owed from earlier frames.
    if (sendTimer > dt)
        sendTimer = dt;
}

void BeckNet::SendLevelName()
{
    Game* game = GetGame();
    Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    if (!level || !hostingFlag)
        return;
    const Core::String& name = level->GetNameValue();
    std::uint8_t* buffer = ScratchBuffer(name.Length() + 1);
    std::memcpy(buffer, name.data(), name.Length());
    buffer[name.Length()] = 0;
    Send(LevelName, buffer, name.Length() + 1, nullptr, false);
}

void BeckNet::SendInputStates()
{
    Game* game = GetGame();
    if (!game || !localPlayer)
        return;
    const std::uint32_t id = localPlayer->GetIDValue();
    if (Input::Keyboard* keyboard = game->GetKeyboard().Get(); keyboard && keyboard->IsAnyKeyPressed())
    {
        const std::uint8_t* changes = nullptr;
        std::size_t length = 0;
        keyboard->GetChanges(changes, length);
        if (changes && length > 0 && length <= 0x100000)
        {
            std::uint8_t* buffer = ScratchBuffer(static_cast<std::uint32_t>(length) + 4);
            PutU32(buffer, id);
            std::memcpy(buffer + 4, changes, length);
            Send(KeyboardState, buffer, static_cast<std::uint32_t>(length) + 4, nullptr, false);
        }
    }
    if (Input::Mouse* mouse = game->GetMouse().Get())
    {
        const std::uint8_t* record = nullptr;
        std::size_t length = 0;
        mouse->GetChanges(record, length);
        if (record && length > 0 && length <= 0x100000)
        {
            std::uint8_t* buffer = ScratchBuffer(static_cast<std::uint32_t>(length) + 4);
            PutU32(buffer, id);
            std::memcpy(buffer + 4, record, length);
            Send(MouseState, buffer, static_cast<std::uint32_t>(length) + 4, nullptr, false);
        }
    }
}

void BeckNet::UpdateNetworkInput(float)
{
    // Only the host holds the keyboards of remote players; its own keyboard is the engine's.
    if (!IsStartedLayer() || !serverFlag)
        return;
    for (BeckPlayer* player : defaultGroup->GetPlayers())
    {
        if (player->IsLocalValue())
            continue;
        if (Input::Keyboard* keyboard = player->GetKeyboard())
            keyboard->ClearAndWaitForRelease();
    }
}

bool BeckNet::UpdateBroadcastPacket()
{
    if (!hostingFlag || !session)
        return false;
    const std::vector<std::uint8_t> announcement =
        BuildAnnouncement(localPlayer ? localPlayer->GetAddress() : serverAddress, maximumPlayers,
                          GetSessionPlayersCount(), session->HasPassword(), session->GetName(), networkId);
    return session->SetBroadcastPacket(announcement.data(), static_cast<std::uint32_t>(announcement.size()));
}

// ---- sending ----

bool BeckNet::SendOn(int socketId, std::uint32_t code, const std::uint8_t* payload, std::uint32_t size,
                     const Network::NetAddress& target)
{
    if (!session || size > 0x7FFFFFFFu)
        return false;
    return session->Send(socketId, code, payload, static_cast<std::int32_t>(size), target, nullptr);
}

bool BeckNet::Send(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, BeckGroup* group,
                   bool reliable)
{
    if (!serverFlag)
    {
        if (!connectedFlag)
            return false;
        return SendOn(reliable ? kClientStream : kClientDatagram, code, payload, size, serverAddress);
    }
    if (!hostingFlag)
        return false;
    BeckGroup* target = group ? group : defaultGroup.Get();
    bool all = true;
    for (BeckPlayer* player : target->GetPlayers())
    {
        if (player->IsLocalValue())
            continue;
        if (!SendOn(reliable ? kHostStream : kHostDatagram, code, payload, size, player->GetAddress()))
            all = false;
    }
    return all;
}

bool BeckNet::SendToPlayer(std::uint32_t code, const std::uint8_t* payload, std::uint32_t size, BeckPlayer* player,
                           bool reliable)
{
    if (serverFlag)
    {
        if (!hostingFlag || !player)
            return false;
        return SendOn(reliable ? kHostStream : kHostDatagram, code, payload, size, player->GetAddress());
    }
    if (!connectedFlag)
        return false;
    return SendOn(reliable ? kClientStream : kClientDatagram, code, payload, size, serverAddress);
}

std::uint8_t* BeckNet::ScratchBuffer(std::uint32_t size)
{
    if (size > scratchCapacity)
    {
        scratch.reset(new std::uint8_t[size]);
        scratchCapacity = size;
    }
    return scratch.get();
}

// ---- players ----

bool BeckNet::Deliver(NetMessage& message) const
{
    return callback && callback(&message);
}

bool BeckNet::AddSessionPlayer(BeckPlayer* player)
{
    if (!IsStartedLayer() || !player)
        return false;
    Core::ObjectHandle<BeckPlayer> keep(player);
    if (hostingFlag)
    {
        player->CreateNetworkInput();
        std::uint8_t* record = ScratchBuffer(player->GetRecordSize());
        player->WriteRecord(record);
        const std::uint32_t length = player->GetRecordSize();
        for (BeckPlayer* present : defaultGroup->GetPlayers())
            if (!present->IsLocalValue())
                SendOn(kHostStream, PlayerJoined, record, length, present->GetAddress());
    }
    else if (player->IsHostValue())
    {
        Network::NetAddress peer;
        if (session && session->GetSocketPeerAddress(kClientStream, peer))
            player->SetAddress(peer);
    }
    defaultGroup->AddMember(player);
    Core::ObjectHandle<NetPlayerMessage> joined(CORE_NEW NetPlayerMessage(kPlayerJoined, player));
    Deliver(*joined);
    return true;
}

void BeckNet::CloseClientStream(bool wait)
{
    // Its event arrives later, and ends nothing: a session ends by the close of the stream it
    // is joined over, which leaves it none (the client handler).
    session->CloseSocket(kClientStream, wait);
}

bool BeckNet::SendSessionState(BeckPlayer* newPlayer)
{
    if (!hostingFlag || !newPlayer)
        return false;
    for (BeckPlayer* present : defaultGroup->GetPlayers())
    {
        const std::uint32_t length = present->GetRecordSize();
        std::uint8_t* record = ScratchBuffer(length);
        present->WriteRecord(record);
        SendOn(kHostStream, PlayerJoined, record, length, newPlayer->GetAddress());
    }
    return true;
}

void BeckNet::EndSession(bool hostSide)
{
    // The end is complete before the game hears of it, so that whatever its callback does (shut
    // down, start, host or join again) is its own and nothing here undoes it afterwards.
    if (hostSide)
    {
        hostingFlag = 0;
        admittedConnections.clear();
        silentConnections.clear();
        // Nobody may join a session that is gone, and hosting again starts a broadcast of its own.
        session->StopBroadcast();
        // Every connection goes with it, so each client (one still asking to join too) hears at once.
        std::vector<Network::NetAddress> peers;
        session->GetConnectionPeers(kHostStream, peers);
        session->CloseSocket(kHostDatagram, true);
        session->StopServer(true);
        for (const Network::NetAddress& peer : peers)
            session->CloseConnection(kHostStream, peer, false);
    }
    else
    {
        connectedFlag = 0;
        CloseClientStream(true);
        session->CloseSocket(kClientDatagram, true);
    }
    defaultGroup->RemoveAllPlayers();
    localPlayer = Core::ObjectHandle<BeckPlayer>();
    ++sessionGeneration;
    Core::ObjectHandle<NetSessionMessage> closed(CORE_NEW NetSessionMessage(kSessionClosed, serverAddress));
    Deliver(*closed);
}

bool BeckNet::RemoveSessionPlayer(BeckPlayer* player)
{
    if (!IsStartedLayer() || !player || !session)
        return false;
    Core::ObjectHandle<BeckPlayer> keep(player);
    const bool wasLocal = player->IsLocalValue();
    const bool wasHost = player->IsHostValue();
    CallOutHold hold(*this);
    Core::ObjectHandle<NetPlayerMessage> left(CORE_NEW NetPlayerMessage(kPlayerLeft, player));
    Deliver(*left);
    // The game ended the session, shut the layer down or destroyed it meanwhile.
    if (!hold.SessionLives())
        return true;
    defaultGroup->RemovePlayerById(player->GetIDValue());
    if (hostingFlag)
    {
        const std::uint32_t length = player->GetRecordSize();
        std::uint8_t* record = ScratchBuffer(length);
        player->WriteRecord(record);
        for (BeckPlayer* present : defaultGroup->GetPlayers())
            if (!present->IsLocalValue())
                SendOn(kHostStream, PlayerLeft, record, length, present->GetAddress());
    }
    // An end is the last thing done here: what the game's callback starts from it stays.
    if (wasLocal && connectedFlag)
    {
        EndSession(false);
        return true;
    }
    if (wasLocal)
        localPlayer = Core::ObjectHandle<BeckPlayer>();
    if (wasHost && connectedFlag)
        EndSession(false);
    else if (wasHost && hostingFlag)
        EndSession(true);
    return true;
}

BeckPlayer* BeckNet::QueryPlayerById(std::uint32_t id) const
{
    return defaultGroup->QueryPlayerById(id);
}

BeckPlayer* BeckNet::QueryPlayerByName(const Core::String& name) const
{
    return defaultGroup->QueryPlayerByName(name);
}

std::vector<BeckPlayer*> BeckNet::GetSessionPlayersVector() const
{
    return defaultGroup->GetPlayers();
}

std::uint32_t BeckNet::GetSessionPlayersCount() const
{
    return static_cast<std::uint32_t>(defaultGroup->GetSize());
}

// ---- LAN sessions ----

void BeckNet::AddOrRefreshBroadcast(const BeckBroadcast& entry)
{
    for (BeckBroadcast& present : broadcasts)
    {
        if (present.GetAddress() == entry.GetAddress())
        {
            present = entry;
            return;
        }
    }
    broadcasts.push_back(entry);
}

void BeckNet::AgeBroadcasts(float dt)
{
    for (BeckBroadcast& entry : broadcasts)
        entry.SetAge(entry.GetAge() + dt);
    const float limit = broadcastTimeOut;
    broadcasts.erase(std::remove_if(broadcasts.begin(), broadcasts.end(),
                                    [limit](const BeckBroadcast& entry) { return entry.GetAge() >= limit; }),
                     broadcasts.end());
}

// ---- session handlers ----

bool BeckNet::OnHostEvent(Network::NetworkEvent* event)
{
    // Without a started layer nothing happens, nor for a session that is not that layer's (one
    // of a destroyed layer closing, for instance); the session frees the block.
    BeckNet* layer = startedLayer.load();
    if (!layer || !event || event->session != layer->session)
        return true;
    return layer->HandleHostEvent(*event);
}

bool BeckNet::OnClientEvent(Network::NetworkEvent* event)
{
    BeckNet* layer = startedLayer.load();
    if (!layer || !event || event->session != layer->session)
        return true;
    return layer->HandleClientEvent(*event);
}

bool BeckNet::TakeReport(int& reported, const char* what)
{
    const bool report = reported < kReportedDrops;
    if (reported == kReportedDrops)
        std::fprintf(stderr, "Multiplayer: further %s of this session are not reported\n", what);
    if (reported <= kReportedDrops)
        ++reported;
    return report;
}

void BeckNet::ReportDrop(const Network::NetworkEvent& event, const char* reason)
{
    if (TakeReport(droppedReports, "drops"))
        std::fprintf(stderr, "Multiplayer: dropped message %u on socket %d from %s: %s\n", event.messageType,
                     event.socketId, event.address.ToString().c_str(), reason);
}

void BeckNet::ReportClosedConnection(const Network::NetAddress& address, const char* reason)
{
    if (TakeReport(closedConnectionReports, "closed connections"))
        std::fprintf(stderr, "Multiplayer: closed the connection from %s: %s\n", address.ToString().c_str(), reason);
}

BeckPlayer* BeckNet::SenderOf(const Network::NetworkEvent& event, std::uint32_t playerId)
{
    BeckPlayer* player = QueryPlayerById(playerId);
    if (!player)
        return nullptr;
    // A peer speaks only for the player that joined over its connection.
    if (player->IsLocalValue() || player->GetAddress() != event.address)
    {
        ReportDrop(event, "the sender is not the player it names");
        return nullptr;
    }
    return player;
}

Core::ObjectHandle<BeckPlayer> BeckNet::RelayToGroup(const Network::NetworkEvent& event, std::uint32_t code,
                                                    std::uint32_t senderId, std::uint32_t groupId)
{
    BeckPlayer* sender = SenderOf(event, senderId);
    BeckGroup* group = sender ? QueryGroupById(groupId, sender) : nullptr;
    if (!group)
        return {};
    // Held through the relay and the caller's delivery, which may drop the player.
    Core::ObjectHandle<BeckPlayer> keep(sender);
    Send(code, event.payload, event.payloadLength, group, true);
    if (!localPlayer || !callback || !group->QueryPlayerById(localPlayer->GetIDValue()))
        return {};
    return keep;
}

bool BeckNet::HandleHostEvent(Network::NetworkEvent& event)
{
    switch (event.kind)
    {
    case Network::kMessageReceived:
        HandleHostMessage(event);
        break;
    case Network::kConnectionAccepted:
        HandleConnectionAccepted(event);
        break;
    case Network::kSocketClosed:
        // The close of an earlier socket 2 (a failed try of hosting, a session ended before) may
        // arrive after a new one has opened: only a close that leaves none ends the session.
        if (event.socketId == kHostStream && localPlayer && session && !session->HasSocket(kHostStream))
            RemoveSessionPlayer(localPlayer.Get());
        break;
    case Network::kConnectionClosed:
        ForgetConnection(event.address);
        if (BeckPlayer* player = defaultGroup->QueryPlayerByAddress(event.address))
            RemoveSessionPlayer(player);
        break;
    default:
        break;
    }
    return true;
}

void BeckNet::HandleConnectionAccepted(const Network::NetworkEvent& event)
{
    if (event.socketId != kHostStream || event.failed || !session ||
        std::find(admittedConnections.begin(), admittedConnections.end(), event.address) != admittedConnections.end())
        return;
    // Not counted against the maximum until it asks to join (a full session answers -1 then);
    // one that never asks is closed after the join-request time-out.
    // The session has kept it within the silent-connection limits.
    admittedConnections.push_back(event.address);
    silentConnections.push_back({event.address, Core::GetTimeMilliseconds()});
}

void BeckNet::ForgetConnection(const Network::NetAddress& address)
{
    std::erase(admittedConnections, address);
    std::erase_if(silentConnections, [&address](const SilentConnection& silent) { return silent.address == address; });
}

void BeckNet::CloseSilentConnection(const Network::NetAddress& address, const char* reason)
{
    ReportClosedConnection(address, reason);
    // Forgotten at once, so that nothing it still sends is taken.
    ForgetConnection(address);
    session->CloseConnection(kHostStream, address, false);
}

void BeckNet::SetSilentConnectionLimit(std::uint32_t count)
{
    silentConnectionLimit = std::max(count, 1u);
    ApplySilentConnectionLimits();
}

void BeckNet::SetSilentConnectionsPerAddress(std::uint32_t count)
{
    silentConnectionsPerAddress = std::max(count, 1u);
    ApplySilentConnectionLimits();
}

void BeckNet::SetSilentConnectionGrace(float seconds)
{
    silentConnectionGrace = seconds > 0.0f ? seconds : 0.0f;
    ApplySilentConnectionLimits();
}

void BeckNet::ApplySilentConnectionLimits()
{
    if (session && serverFlag)
        session->SetUnconfirmedLimits(silentConnectionLimit, silentConnectionsPerAddress,
                                      static_cast<double>(silentConnectionGrace) * 1000.0, &AsksToJoin);
}

void BeckNet::CloseSilentConnections()
{
    if (!hostingFlag || !session)
        return;
    const double now = Core::GetTimeMilliseconds();
    const double timeOut = static_cast<double>(joinRequestTimeOut) * 1000.0;
    std::vector<Network::NetAddress> expired;
    for (const SilentConnection& silent : silentConnections)
        if (now - silent.arrival >= timeOut)
            expired.push_back(silent.address);
    for (const Network::NetAddress& address : expired)
        CloseSilentConnection(address, "no join request in time");
}

void BeckNet::HandleHostMessage(Network::NetworkEvent& event)
{
    if (!hostingFlag || (event.socketId != kHostStream && event.socketId != kHostDatagram))
        return;
    if (event.socketId == kHostStream &&
        std::find(admittedConnections.begin(), admittedConnections.end(), event.address) == admittedConnections.end())
        return;
    const NetProtocol::Span payload(event.payload, event.payload ? event.payloadLength : 0);
    switch (event.messageType)
    {
    case JoinRequest:
        if (event.socketId == kHostStream)
            HandleJoinRequest(event);
        break;
    case GroupCreate:
    {
        NetProtocol::GroupCreatePayload read;
        if (!NetProtocol::ReadGroupCreate(payload, read))
        {
            ReportDrop(event, "malformed group");
            break;
        }
        BeckPlayer* owner = SenderOf(event, read.ownerId);
        if (!owner)
            break;
        Core::ObjectHandle<BeckGroup> group(CORE_NEW BeckGroup(read.name, owner));
        group->SetID(read.groupId);
        for (std::uint32_t id : read.memberIds)
            if (BeckPlayer* member = QueryPlayerById(id))
                group->AddMember(member);
        NewGroup(group.Get());
        break;
    }
    case GroupDestroy:
    {
        std::uint32_t senderId = 0;
        std::uint32_t groupId = 0;
        if (!NetProtocol::ReadGroupDestroy(payload, senderId, groupId))
        {
            ReportDrop(event, "malformed group removal");
            break;
        }
        if (BeckPlayer* sender = SenderOf(event, senderId))
            DeleteGroup(QueryGroupById(groupId, sender));
        break;
    }
    case TextMessage:
    {
        NetProtocol::TextPayload read;
        if (!NetProtocol::ReadText(payload, read))
        {
            ReportDrop(event, "malformed text");
            break;
        }
        if (const auto sender = RelayToGroup(event, TextMessage, read.senderId, read.groupId))
        {
            Core::ObjectHandle<NetTextMessage> record(
                CORE_NEW NetTextMessage(kTextMessage, read.text, sender.Get()));
            Deliver(*record);
        }
        break;
    }
    case DataMessage:
    {
        NetProtocol::DataPayload read;
        if (!NetProtocol::ReadData(payload, read))
        {
            ReportDrop(event, "malformed data");
            break;
        }
        if (const auto sender = RelayToGroup(event, DataMessage, read.senderId, read.groupId))
        {
            Core::ObjectHandle<NetDataMessage> record(
                CORE_NEW NetDataMessage(kDataMessage, read.dataType, read.length, read.data, sender.Get()));
            Deliver(*record);
        }
        break;
    }
    case KeyboardState:
    {
        std::uint32_t id = 0;
        NetProtocol::Span records;
        if (!NetProtocol::ReadKeyboardState(payload, id, records))
        {
            ReportDrop(event, "keyboard state that is not whole key records");
            break;
        }
        if (BeckPlayer* sender = SenderOf(event, id))
            if (Input::Keyboard* keyboard = sender->GetKeyboard())
                keyboard->ApplyChanges(records.data(), records.size());
        break;
    }
    case MouseState:
    {
        std::uint32_t id = 0;
        NetProtocol::Span record;
        if (!NetProtocol::ReadMouseState(payload, id, record))
        {
            ReportDrop(event, "mouse state of the wrong size");
            break;
        }
        if (BeckPlayer* sender = SenderOf(event, id))
            if (Input::Mouse* mouse = sender->GetMouse())
                mouse->ApplyState(record.data(), record.size());
        break;
    }
    case ObjectRemove:
        HandleHostObjectRemove(event);
        break;
    case ObjectListRequest:
    {
        std::uint32_t id = 0;
        if (!NetProtocol::ReadPlayerId(payload, id))
            break;
        if (BeckPlayer* sender = SenderOf(event, id))
            SendNetObjectList(sender);
        break;
    }
    case PingAnswer:
    {
        const double now = Core::GetTimeMilliseconds();
        std::uint32_t id = 0;
        if (!NetProtocol::ReadPlayerId(payload, id))
            break;
        BeckPlayer* sender = SenderOf(event, id);
        if (!sender)
            break;
        const auto ping = std::find_if(pingRecords.begin(), pingRecords.end(),
                                       [id](const PingRecord& record) { return record.playerId == id; });
        sender->SetPingTime(ping == pingRecords.end() ? 0.0 : now - ping->sendTime);
        break;
    }
    default:
        break;
    }
}

void BeckNet::HandleJoinRequest(Network::NetworkEvent& event)
{
    if (defaultGroup->QueryPlayerByAddress(event.address))
    {
        ReportDrop(event, "join request from a connection that already has a player");
        return;
    }
    Core::String password;
    BeckPlayer candidate;
    if (!NetProtocol::ReadJoinRequest(NetProtocol::Span(event.payload, event.payload ? event.payloadLength : 0),
                                      password, candidate))
    {
        ReportDrop(event, "malformed join request");
        return;
    }
    // It has asked: from now on it counts as a player or is refused and closed below, and no
    // newcomer closes it.
    std::erase_if(silentConnections,
                  [&event](const SilentConnection& silent) { return silent.address == event.address; });
    session->ConfirmConnection(kHostStream, event.address);
    std::int32_t answer = 0;
    Core::ObjectHandle<BeckPlayer> player;
    if (GetSessionPlayersCount() >= maximumPlayers)
        answer = kJoinSessionFull;
    else if (session->HasPassword() && password != session->GetPassword())
        answer = kJoinWrongPassword;
    else
    {
        // The address is the connection's and the player is never the host, whatever the record says.
        player = Core::ObjectHandle<BeckPlayer>(CORE_NEW BeckPlayer(candidate.GetNameValue(), false, false, event.address));
        player->AssignNewId();
        if (QueryPlayerById(player->GetIDValue()))
            answer = kJoinIdTaken;
        else
        {
            CallOutHold hold(*this);
            Core::ObjectHandle<NetPlayerMessage> request(CORE_NEW NetPlayerMessage(kJoinRequest, player.Get()));
            const bool accepted = callback ? callback(request.Get()) : true;
            // The callback ended the session (closing her connection with the others, so she
            // hears at once), shut the layer down or destroyed it: nobody is left to answer her.
            if (!hold.SessionLives())
                return;
            answer = accepted ? static_cast<std::int32_t>(player->GetIDValue()) : kJoinRefusedByGame;
        }
    }
    const NetProtocol::Bytes bytes = NetProtocol::BuildJoinAnswer(answer);
    SendOn(event.socketId, JoinAnswer, bytes.data(), static_cast<std::uint32_t>(bytes.size()), event.address);
    if (answer < 0)
    {
        session->CloseConnection(kHostStream, event.address, false);
        return;
    }
    SendSessionState(player.Get());
    AddSessionPlayer(player.Get());
}

bool BeckNet::HandleClientEvent(Network::NetworkEvent& event)
{
    switch (event.kind)
    {
    case Network::kMessageReceived:
        HandleClientMessage(event);
        break;
    case Network::kSocketClosed:
        // Only the close of the stream the joined session runs over ends it, which leaves none:
        // the close of a stream this side closed itself (a refused or failed join, an end) may
        // come while no session is joined, or after a new join has opened another.
        if (event.socketId == kClientStream && connectedFlag && localPlayer && session &&
            !session->HasSocket(kClientStream))
            RemoveSessionPlayer(localPlayer.Get());
        break;
    default:
        break;
    }
    return true;
}

void BeckNet::HandleClientMessage(Network::NetworkEvent& event)
{
    const NetProtocol::Span payload(event.payload, event.payload ? event.payloadLength : 0);
    if (event.messageType == SessionAnnouncement)
    {
        if (!connectedFlag && event.socketId == kAnnouncementListener)
        {
            BeckBroadcast entry;
            if (BeckBroadcast::ReadAnnouncement(payload.data(), payload.size(), entry))
                AddOrRefreshBroadcast(entry);
        }
        return;
    }
    if (event.socketId == kClientDatagram && event.address != serverAddress)
    {
        ReportDrop(event, "datagram from an address that is not the host");
        return;
    }
    if (event.socketId != kClientStream && event.socketId != kClientDatagram)
        return;
    if (event.messageType == JoinAnswer)
    {
        std::int32_t answer = 0;
        if (connectedFlag || event.socketId != kClientStream || !localPlayer ||
            !NetProtocol::ReadJoinAnswer(payload, answer))
            return;
        // The record carries the answer's four bytes with their length, so the Game can read them.
        Core::ObjectHandle<NetDataMessage> record(CORE_NEW NetDataMessage(kJoinAnswer, 0, 4, event.payload, nullptr));
        CallOutHold hold(*this);
        Deliver(*record);
        if (!hold.SessionLives())
            return;
        if (answer >= 0 && localPlayer)
        {
            connectedFlag = 1;
            session->StopBroadcastListener(false);
            localPlayer->SetID(static_cast<std::uint32_t>(answer));
        }
        return;
    }
    // Everything else belongs to a joined session.
    if (!connectedFlag)
        return;
    switch (event.messageType)
    {
    case PlayerJoined:
    {
        Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer());
        if (!NetProtocol::ReadPlayerRecord(payload, *player))
        {
            ReportDrop(event, "malformed player record");
            break;
        }
        if (QueryPlayerById(player->GetIDValue()))
        {
            ReportDrop(event, "a player with that id is already here");
            break;
        }
        AddSessionPlayer(player.Get());
        break;
    }
    case PlayerLeft:
    {
        BeckPlayer named;
        if (!NetProtocol::ReadPlayerRecord(payload, named))
        {
            ReportDrop(event, "malformed player record");
            break;
        }
        // The player as this side knows it, so that its own and the host's flags decide.
        if (BeckPlayer* player = QueryPlayerById(named.GetIDValue()))
            RemoveSessionPlayer(player);
        break;
    }
    case TextMessage:
    {
        NetProtocol::TextPayload read;
        if (!NetProtocol::ReadText(payload, read))
        {
            ReportDrop(event, "malformed text");
            break;
        }
        BeckPlayer* sender = QueryPlayerById(read.senderId);
        if (!sender || sender == localPlayer.Get() || !callback)
            break;
        Core::ObjectHandle<BeckPlayer> keep(sender);
        Core::ObjectHandle<NetTextMessage> record(CORE_NEW NetTextMessage(kTextMessage, read.text, sender));
        Deliver(*record);
        break;
    }
    case DataMessage:
    {
        NetProtocol::DataPayload read;
        if (!NetProtocol::ReadData(payload, read))
        {
            ReportDrop(event, "malformed data");
            break;
        }
        BeckPlayer* sender = QueryPlayerById(read.senderId);
        if (!sender || sender == localPlayer.Get() || !callback)
            break;
        Core::ObjectHandle<BeckPlayer> keep(sender);
        Core::ObjectHandle<NetDataMessage> record(
            CORE_NEW NetDataMessage(kDataMessage, read.dataType, read.length, read.data, sender));
        Deliver(*record);
        break;
    }
    case LevelName:
    {
        Core::String name;
        if (!NetProtocol::ReadLevelName(payload, name))
            break;
        Game* game = GetGame();
        Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
        if (game && (!level || level->GetNameValue() != name))
            game->GoToLevelByName(name);
        break;
    }
    case Ping:
        SendPingAnswer();
        break;
    case ObjectCreate:
    case ObjectRemove:
    case ObjectState:
    case ObjectList:
        HandleClientObjectMessage(event);
        break;
    default:
        break;
    }
}

// ---- pings ----

void BeckNet::PingPlayers()
{
    pingRecords.clear();
    if (!localPlayer || !serverFlag || !hostingFlag)
        return;
    std::uint8_t* buffer = ScratchBuffer(4);
    PutU32(buffer, localPlayer->GetIDValue());
    for (BeckPlayer* player : defaultGroup->GetPlayers())
    {
        if (player->IsLocalValue())
            continue;
        pingRecords.push_back({player->GetIDValue(), Core::GetTimeMilliseconds()});
        SendOn(kHostDatagram, Ping, buffer, 4, player->GetAddress());
    }
}

bool BeckNet::SendPingAnswer()
{
    if (!localPlayer)
        return false;
    std::uint8_t* buffer = ScratchBuffer(4);
    PutU32(buffer, localPlayer->GetIDValue());
    return SendOn(kClientDatagram, PingAnswer, buffer, 4, serverAddress);
}

// ---- groups ----

bool BeckNet::NewGroup(BeckGroup* group)
{
    if (!IsStartedLayer() || !localPlayer || !group)
        return false;
    Core::ObjectHandle<BeckGroup> keep(group);
    if (serverFlag)
    {
        if (!hostingFlag)
            return false;
        groups.push_back(keep);
        groupSet.insert(group);
        return true;
    }
    if (!connectedFlag)
        return false;
    group->SetOwner(localPlayer.Get());
    if (group->GetSize() == 0)
        return false;
    NetProtocol::GroupCreatePayload announced;
    announced.ownerId = localPlayer->GetIDValue();
    announced.groupId = group->GetIDValue();
    announced.name = group->GetNameValue();
    for (BeckPlayer* member : group->GetPlayers())
        announced.memberIds.push_back(member->GetIDValue());
    const NetProtocol::Bytes bytes = NetProtocol::BuildGroupCreate(announced);
    if (!Send(GroupCreate, bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr, true))
        return false;
    groups.push_back(keep);
    groupSet.insert(group);
    return true;
}

bool BeckNet::DeleteGroup(BeckGroup* group)
{
    // The default group carries every session message: nobody deletes it.
    if (!IsStartedLayer() || !localPlayer || !group || group == defaultGroup.Get())
        return false;
    Core::ObjectHandle<BeckGroup> keep(group);
    if (serverFlag)
    {
        if (!hostingFlag)
            return false;
    }
    else
    {
        if (!connectedFlag)
            return false;
        const NetProtocol::Bytes bytes = NetProtocol::BuildGroupDestroy(localPlayer->GetIDValue(), group->GetIDValue());
        if (!Send(GroupDestroy, bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr, true))
            return false;
    }
    if (groupSet.erase(group) != 0)
        groups.remove_if([group](const Core::ObjectHandle<BeckGroup>& entry) { return entry.Get() == group; });
    return true;
}

BeckGroup* BeckNet::QueryGroupById(std::uint32_t id, BeckPlayer* owner) const
{
    BeckPlayer* wanted = owner ? owner : localPlayer.Get();
    for (const Core::ObjectHandle<BeckGroup>& group : groups)
        if (group->GetIDValue() == id && (!group->GetOwnerPlayer() || group->GetOwnerPlayer() == wanted))
            return group.Get();
    return nullptr;
}

BeckGroup* BeckNet::QueryGroupByName(const Core::String& name, BeckPlayer* owner) const
{
    BeckPlayer* wanted = owner ? owner : localPlayer.Get();
    for (const Core::ObjectHandle<BeckGroup>& group : groups)
        if (group->GetNameValue() == name && (!group->GetOwnerPlayer() || group->GetOwnerPlayer() == wanted))
            return group.Get();
    return nullptr;
}

// ---- text and data ----

bool BeckNet::SendText(bool reliable, std::uint32_t groupId, const Core::String& text, BeckGroup* group,
                       BeckPlayer* player, bool echo)
{
    const NetProtocol::Bytes bytes = NetProtocol::BuildText(localPlayer->GetIDValue(), groupId, text);
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const bool sent = player ? SendToPlayer(TextMessage, bytes.data(), size, player, reliable)
                             : Send(TextMessage, bytes.data(), size, group, reliable);
    if (sent && echo && callback && localPlayer)
    {
        Core::ObjectHandle<NetTextMessage> record(CORE_NEW NetTextMessage(kTextMessage, text, localPlayer.Get()));
        Deliver(*record);
    }
    return sent;
}

bool BeckNet::SendData(bool reliable, std::uint32_t groupId, std::int32_t dataType, std::uint32_t length,
                       const std::uint8_t* data, BeckGroup* group, BeckPlayer* player, bool echo)
{
    if (length > 0 && !data)
        return false;
    const NetProtocol::Bytes bytes =
        NetProtocol::BuildData(localPlayer->GetIDValue(), groupId, dataType, NetProtocol::Span(data, length));
    const auto size = static_cast<std::uint32_t>(bytes.size());
    const bool sent = player ? SendToPlayer(DataMessage, bytes.data(), size, player, reliable)
                             : Send(DataMessage, bytes.data(), size, group, reliable);
    if (sent && echo && callback && localPlayer)
    {
        Core::ObjectHandle<NetDataMessage> record(
            CORE_NEW NetDataMessage(kDataMessage, dataType, length, length ? data : nullptr, localPlayer.Get()));
        Deliver(*record);
    }
    return sent;
}

bool BeckNet::BroadcastTextMessage(bool reliable, const Core::String& text, bool echo)
{
    return localPlayer && SendText(reliable, BeckGroup::kDefaultGroupId, text, nullptr, nullptr, echo);
}

bool BeckNet::SendTextMessageToGroup(bool reliable, const Core::String& text, BeckGroup* group, bool echo)
{
    return localPlayer && group && SendText(reliable, group->GetIDValue(), text, group, nullptr, echo);
}

bool BeckNet::SendTextToPlayer(bool reliable, const Core::String& text, BeckPlayer* player, bool echo)
{
    return localPlayer && player && SendText(reliable, player->GetIDValue(), text, nullptr, player, echo);
}

bool BeckNet::BroadcastDataMessage(bool reliable, std::int32_t dataType, std::uint32_t length,
                                   const std::uint8_t* data, bool echo)
{
    return localPlayer && SendData(reliable, BeckGroup::kDefaultGroupId, dataType, length, data, nullptr, nullptr, echo);
}

bool BeckNet::SendDataMessageToGroup(bool reliable, std::int32_t dataType, std::uint32_t length,
                                     const std::uint8_t* data, BeckGroup* group, bool echo)
{
    return localPlayer && group && SendData(reliable, group->GetIDValue(), dataType, length, data, group, nullptr, echo);
}

bool BeckNet::SendDataToPlayer(bool reliable, std::int32_t dataType, std::uint32_t length, const std::uint8_t* data,
                               BeckPlayer* player, bool echo)
{
    return localPlayer && player &&
           SendData(reliable, BeckGroup::kDefaultGroupId, dataType, length, data, nullptr, player, echo);
}

NetworkLayerFactory InstallBeckNetFactory()
{
    return SetNetworkLayerFactory(&CreateBeckNet);
}

} // namespace Marrowbeck
