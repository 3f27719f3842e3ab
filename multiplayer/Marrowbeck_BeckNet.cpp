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

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Marrowbeck
{
namespace
{
std::atomic<BeckNet*> startedLayer{nullptr};

constexpr std::uint32_t kJoinRequestCode = 1;
constexpr std::uint32_t kJoinAnswerCode = 2;
constexpr std::uint32_t kPlayerJoinedCode = 3;
constexpr std::uint32_t kPlayerLeftCode = 4;

void PutU32(std::uint8_t* out, std::uint32_t value)
{
    Network::MessageHeader::WriteLittleEndian(out, value);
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

BeckNet::BeckNet()
{
    manager.Startup();
    defaultGroup = BeckGroup::CreateDefaultGroup();
    groups.push_back(defaultGroup);
}

BeckNet::~BeckNet()
{
    // Cleared first: the closing events of a session left running must not reach a Game that
    // is going away, nor this half-destroyed layer.
    BeckNet* self = this;
    startedLayer.compare_exchange_strong(self, nullptr);
    manager.CloseAllSessions();
    session = nullptr;
    groups.clear();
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
        session = manager.CreateSession(sessionName.c_str(), password.c_str(), !password.empty(), &BeckNet::OnHostEvent,
                                        0, false, 0, 0, 1);
    else
        session = manager.CreateSession(sessionName.c_str(), "", false, &BeckNet::OnClientEvent, 0, false, 0, 0, 1);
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
        manager.CloseSession(session);
        session = nullptr;
        startedLayer.store(nullptr);
        return false;
    }

    serverFlag = server ? 1 : 0;
    totalBudget = total;
    idleBudget = idle;
    sendRate = rate == 0 ? 1 : rate;
    sendPeriod = 1.0f / static_cast<float>(sendRate);
    sendTimer = 0.0f;
    return true;
}

bool BeckNet::Shutdown()
{
    if (!IsStartedLayer())
        return false;
    ClearBaseNetObjects();
    netObjects.clear();
    // The closing events reach the handlers on this thread while the layer is still started.
    manager.CloseSession(session);
    session = nullptr;
    startedLayer.store(nullptr);
    return true;
}

bool BeckNet::OpenBroadcastSocket()
{
    return session && session->OpenBroadcastListener(broadcastPort);
}

bool BeckNet::HostSession(const Core::String& playerName, std::uint32_t maximum, std::int32_t scope, float interval)
{
    if (!IsStartedLayer() || !serverFlag || hostingFlag)
        return false;
    const Network::NetAddress local(session->GetHostAddressText().c_str(), 0);
    // The port goes into the record directly: the text form keeps only ports below 32768.
    Network::NetAddress::Bytes raw = local.GetBytes();
    raw[2] = static_cast<std::uint8_t>(serverPort >> 8);
    raw[3] = static_cast<std::uint8_t>(serverPort);
    Network::NetAddress bind = local;
    bind.SetBytes(raw.data());
    if (!session->StartServer(bind, maximum))
        return false;
    maximumPlayers = maximum;
    session->GetSocketAddress(kHostStream, serverAddress);
    if (!session->OpenSocket(kHostDatagram, Network::kSocketDatagram, serverAddress, Network::kSocketServedByIoThread,
                           Network::kOptionNonBlocking))
    {
        session->StopServer(true);
        return false;
    }
    broadcastScope = scope;
    announcementInterval = interval;
    const std::vector<std::uint8_t> announcement =
        BuildAnnouncement(serverAddress, maximumPlayers, 1, session->HasPassword(), session->GetName(), networkId);
    if (!session->StartBroadcast(broadcastPort, scope, static_cast<std::uint32_t>(interval * 1000.0f), 0,
                                 announcement.data(), static_cast<std::uint32_t>(announcement.size()), 0))
    {
        session->StopServer(true);
        return false;
    }
    if (callback)
    {
        Core::ObjectHandle<NetSessionMessage> hosted(CORE_NEW NetSessionMessage(kSessionHosted, serverAddress));
        Deliver(*hosted);
    }
    hostingFlag = 1;
    Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(playerName, true, true, serverAddress));
    player->AssignNewId();
    localPlayer = player;
    AddSessionPlayer(player.Get());
    serverAddress = player->GetAddress();
    return true;
}

bool BeckNet::JoinSession(const Core::String& playerName, const Network::NetAddress& host,
                          const Core::String& password)
{
    if (!IsStartedLayer() || serverFlag || connectedFlag)
        return false;
    // What a refused attempt left behind, so that the player can try again.
    session->CloseSocket(kClientDatagram, true);
    if (localPlayer)
    {
        defaultGroup->RemovePlayerById(localPlayer->GetIDValue());
        localPlayer = Core::ObjectHandle<BeckPlayer>();
    }

    if (!session->OpenSocket(kClientStream, Network::kSocketStream, Network::NetAddress(), 0, 0))
        return false;
    if (!session->Connect(kClientStream, host))
    {
        session->CloseSocket(kClientStream, true);
        return false;
    }
    Network::NetAddress local;
    session->GetSocketAddress(kClientStream, local);
    if (!session->OpenSocket(kClientDatagram, Network::kSocketDatagram, local, Network::kSocketServedByIoThread,
                             Network::kOptionNonBlocking))
    {
        session->CloseSocket(kClientStream, true);
        return false;
    }

    Core::ObjectHandle<BeckPlayer> player(CORE_NEW BeckPlayer(playerName, true, false, local));
    localPlayer = player;
    AddSessionPlayer(player.Get());

    auto dropLocalPlayer = [this, &player] {
        defaultGroup->RemovePlayerById(player->GetIDValue());
        localPlayer = Core::ObjectHandle<BeckPlayer>();
        session->CloseSocket(kClientStream, true);
    };
    const std::uint32_t requestLength = password.Length() + 1 + player->GetRecordSize();
    std::vector<std::uint8_t> request(requestLength, 0);
    std::memcpy(request.data(), password.data(), password.Length());
    player->WriteRecord(request.data() + password.Length() + 1);
    if (!session->Send(kClientStream, kJoinRequestCode, request.data(), static_cast<std::int32_t>(requestLength),
                       host, nullptr))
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
    session->DeliverEvents(events);
    session->FreeEvents(events);

    if (!connectedFlag)
    {
        session->CloseSocket(kClientStream, true);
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
    return true;
}

void BeckNet::ClearBaseNetObjects()
{
    baseNetObjects.clear();
}

void BeckNet::DestroyNetObjects()
{
    netObjects.clear();
}

bool BeckNet::AddNetObject(GameObject*, std::uint32_t, BeckPlayer*)
{
    return false;
}

bool BeckNet::RemoveNetObject(GameObject*)
{
    return false;
}

GameObject* BeckNet::FindBaseNetObject(const Core::String&) const
{
    return nullptr;
}

// ---- per frame ----

void BeckNet::Update(float dt)
{
    if (!IsStartedLayer())
        return;
    sendTimer += dt;
    secondTimer += dt;
    AgeBroadcasts(dt);

    if (serverFlag)
    {
        // Pings of remote players come with the protocol; the records live for one frame.
        pingRecords.clear();
        UpdateBroadcastPacket();
        session->ProcessEvents(totalBudget, idleBudget, nullptr, nullptr);
        if (!IsStartedLayer())
            return;
        if (sendTimer >= sendPeriod)
        {
            RunSendTick(dt);
            SendLevelName();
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
        if (!IsStartedLayer())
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
    Send(kLevelNameCode, buffer, name.Length() + 1, nullptr, false);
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
            Send(kKeyboardStateCode, buffer, static_cast<std::uint32_t>(length) + 4, nullptr, false);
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
            Send(kMouseStateCode, buffer, static_cast<std::uint32_t>(length) + 4, nullptr, false);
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
                SendOn(kHostStream, kPlayerJoinedCode, record, length, present->GetAddress());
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

void BeckNet::EndSession(bool hostSide)
{
    if (hostSide)
    {
        hostingFlag = 0;
        session->CloseSocket(kHostStream, false);
        session->CloseSocket(kHostDatagram, false);
    }
    else
    {
        connectedFlag = 0;
        session->CloseSocket(kClientStream, false);
        session->CloseSocket(kClientDatagram, false);
    }
    Core::ObjectHandle<NetSessionMessage> closed(CORE_NEW NetSessionMessage(kSessionClosed, serverAddress));
    Deliver(*closed);
    defaultGroup->RemoveAllPlayers();
    localPlayer = Core::ObjectHandle<BeckPlayer>();
    if (hostSide)
        session->StopServer(false);
}

bool BeckNet::RemoveSessionPlayer(BeckPlayer* player)
{
    if (!IsStartedLayer() || !player || !session)
        return false;
    Core::ObjectHandle<BeckPlayer> keep(player);
    const bool wasLocal = player->IsLocalValue();
    const bool wasHost = player->IsHostValue();
    Core::ObjectHandle<NetPlayerMessage> left(CORE_NEW NetPlayerMessage(kPlayerLeft, player));
    Deliver(*left);
    defaultGroup->RemovePlayerById(player->GetIDValue());
    if (hostingFlag)
    {
        const std::uint32_t length = player->GetRecordSize();
        std::uint8_t* record = ScratchBuffer(length);
        player->WriteRecord(record);
        for (BeckPlayer* present : defaultGroup->GetPlayers())
            if (!present->IsLocalValue())
                SendOn(kHostStream, kPlayerLeftCode, record, length, present->GetAddress());
    }
    if (wasLocal)
    {
        if (connectedFlag)
            EndSession(false);
        localPlayer = Core::ObjectHandle<BeckPlayer>();
    }
    if (wasHost)
    {
        if (connectedFlag)
            EndSession(false);
        if (hostingFlag)
            EndSession(true);
    }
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
    // Without a started layer nothing happens; the session frees the block.
    BeckNet* layer = startedLayer.load();
    if (!layer)
        return true;
    return event ? layer->HandleHostEvent(*event) : true;
}

bool BeckNet::OnClientEvent(Network::NetworkEvent* event)
{
    // Without a started layer nothing happens; the session frees the block.
    BeckNet* layer = startedLayer.load();
    if (!layer)
        return true;
    return event ? layer->HandleClientEvent(*event) : true;
}

bool BeckNet::HandleHostEvent(Network::NetworkEvent& event)
{
    switch (event.kind)
    {
    case Network::kSocketClosed:
        if (event.socketId == kHostStream && localPlayer)
            RemoveSessionPlayer(localPlayer.Get());
        break;
    case Network::kConnectionClosed:
        if (BeckPlayer* player = defaultGroup->QueryPlayerByAddress(event.address))
            RemoveSessionPlayer(player);
        break;
    default:
        break;
    }
    return true;
}

bool BeckNet::HandleClientEvent(Network::NetworkEvent& event)
{
    switch (event.kind)
    {
    case Network::kMessageReceived:
        if (event.messageType == 0 && !connectedFlag && event.socketId == kAnnouncementListener)
        {
            BeckBroadcast entry;
            if (BeckBroadcast::ReadAnnouncement(event.payload, event.payloadLength, entry))
                AddOrRefreshBroadcast(entry);
        }
        else if (event.messageType == kJoinAnswerCode && event.socketId == kClientStream && event.payloadLength >= 4)
        {
            const auto answer = static_cast<std::int32_t>(Network::MessageHeader::ReadLittleEndian(event.payload));
            // The record carries the answer's four bytes with their length, so the Game can read them.
            Core::ObjectHandle<NetDataMessage> record(CORE_NEW NetDataMessage(kJoinAnswer, 0, 4, event.payload, nullptr));
            Deliver(*record);
            if (answer >= 0 && localPlayer)
            {
                connectedFlag = 1;
                session->StopBroadcastListener(false);
                localPlayer->SetID(static_cast<std::uint32_t>(answer));
            }
        }
        break;
    case Network::kSocketClosed:
        if (event.socketId == kClientStream && localPlayer)
            RemoveSessionPlayer(localPlayer.Get());
        break;
    default:
        break;
    }
    return true;
}

NetworkLayerFactory InstallBeckNetFactory()
{
    return SetNetworkLayerFactory(&CreateBeckNet);
}

} // namespace Marrowbeck
