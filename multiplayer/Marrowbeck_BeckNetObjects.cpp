// The networked game objects of the multiplayer layer: the object lists, the templates, the
// object messages (7 create, 8 remove, 9 state, 13 list, 16 list request) on both sides.

#include "multiplayer/Marrowbeck_BeckNet.h"

#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"
#include "framework/Marrowbeck_Level.h"
#include "network/Marrowbeck_NetObjectID.h"
#include "network/Network_MessageHeader.h"
#include "network/Network_Session.h"

#include <algorithm>

namespace Marrowbeck
{
namespace
{
// Sets the object's network-file field for the length of one of its network operations.
class StreamScope
{
public:
    StreamScope(GameObject& target, Core::File& file) : object(target) { object.SetNetworkStream(&file); }
    ~StreamScope() { object.SetNetworkStream(nullptr); }
    StreamScope(const StreamScope&) = delete;
    StreamScope& operator=(const StreamScope&) = delete;

private:
    GameObject& object;
};
} // namespace

// ---- lists and templates ----

bool BeckNet::ListNetObject(GameObject* object)
{
    if (!object || !IsNetworkGame())
        return false;
    netObjects.emplace_back(object);
    netObjectSet.insert(object);
    return true;
}

bool BeckNet::UnlistNetObject(GameObject* object)
{
    if (!IsNetworkGame())
        return false;
    if (netObjectSet.erase(object) != 0)
        std::erase_if(netObjects,
                      [object](const Core::ObjectHandle<GameObject>& entry) { return entry.Get() == object; });
    return true;
}

GameObject* BeckNet::FindNetObject(std::uint32_t ownerId, std::uint32_t objectId) const
{
    for (const Core::ObjectHandle<GameObject>& entry : netObjects)
    {
        GameObject* object = entry.Get();
        const NetObjectID* identity = object ? object->GetNetworkIdPtr() : nullptr;
        if (identity && !object->IsDestroyedValue() && identity->GetOwnerID() == ownerId && identity->GetID() == objectId)
            return object;
    }
    return nullptr;
}

bool BeckNet::RegisterBaseNetObject(GameObject* object, const Core::String& baseName)
{
    if (!object || FindBaseNetObject(baseName))
        return false;
    object->SetNetworkTemplateName(baseName);
    baseNetObjects.emplace_back(object);
    return true;
}

GameObject* BeckNet::FindBaseNetObject(const Core::String& name) const
{
    for (const Core::ObjectHandle<GameObject>& entry : baseNetObjects)
        if (entry && entry->GetNetworkTemplateName() == name)
            return entry.Get();
    return nullptr;
}

void BeckNet::ClearBaseNetObjects()
{
    baseNetObjects.clear();
}

void BeckNet::DestroyNetObjects()
{
    // Taken out first: a layer's removal must not find the list half emptied.
    std::vector<Core::ObjectHandle<GameObject>> objects;
    objects.swap(netObjects);
    netObjectSet.clear();
    for (const Core::ObjectHandle<GameObject>& entry : objects)
        if (entry && entry->GetLayerPtr())
            entry->GetLayerPtr()->QueueRemove(entry.Get());
}

void BeckNet::RemoveNetObjectsOwnedBy(BeckPlayer* player)
{
    if (!player)
        return;
    std::vector<Core::ObjectHandle<GameObject>> owned;
    for (const Core::ObjectHandle<GameObject>& entry : netObjects)
        if (entry && entry->GetNetworkIdPtr() && entry->GetNetworkIdPtr()->GetOwnerID() == player->GetIDValue())
            owned.push_back(entry);
    for (const Core::ObjectHandle<GameObject>& object : owned)
        if (Layer* layer = object->GetLayerPtr())
            layer->Remove(object.Get());
}

bool BeckNet::AddObjectComponents(BeckObjectComponent* set)
{
    if (!IsStartedLayer() || !hostingFlag || !set)
        return false;
    const auto present = componentSetOf.find(set->GetObject().Get());
    if (present != componentSetOf.end())
    {
        for (BeckComponent* component : set->GetComponents())
            present->second->AddComponent(component);
        return true;
    }
    componentSets.emplace_back(set);
    componentSetOf.emplace(set->GetObject().Get(), set);
    return true;
}

// ---- the host ----

std::uint32_t BeckNet::WriteObjectEntry(NetworkFile& file, GameObject& object, std::uint32_t layerIndex)
{
    Core::WriteUInt32(file, layerIndex);
    Core::WriteString(file, object.GetNetworkTemplateName());
    StreamScope scope(object, file);
    object.NetworkSave(static_cast<Core::File&>(file));
    return static_cast<std::uint32_t>(file.GetSize());
}

bool BeckNet::AddNetObject(GameObject* object, std::uint32_t layerIndex, BeckPlayer* owner)
{
    if (!object || !IsNetworkGame() || !serverFlag || netObjectSet.count(object) != 0)
        return false;
    BeckPlayer* controller = owner ? owner : localPlayer.Get();
    object->SetNetworkIdPtr(CORE_NEW NetObjectID(controller ? controller->GetIDValue() : 0, true));
    NetworkFile file;
    CallOutHold hold(*this);
    WriteObjectEntry(file, *object, layerIndex);
    // Its hook ended the session, shut the layer down or destroyed it.
    if (!hold.SessionLives())
        return false;
    Send(ObjectCreate, file.GetData(), static_cast<std::uint32_t>(file.GetSize()), nullptr, true);
    netObjects.emplace_back(object);
    netObjectSet.insert(object);
    return true;
}

bool BeckNet::RemoveNetObject(GameObject* object)
{
    if (!object || !IsNetworkGame() || !object->HasNetworkId())
        return false;
    const NetObjectID* identity = object->GetNetworkIdPtr();
    std::uint8_t* buffer = ScratchBuffer(8);
    Network::MessageHeader::WriteLittleEndian(buffer, identity->GetOwnerID());
    Network::MessageHeader::WriteLittleEndian(buffer + 4, identity->GetID());
    Send(ObjectRemove, buffer, 8, nullptr, true);
    if (!serverFlag)
        return false;
    UnlistNetObject(object);
    return true;
}

void BeckNet::SendObjectStates()
{
    if (!hostingFlag || netObjects.empty())
        return;
    const auto count = static_cast<std::uint32_t>(netObjects.size());
    // A copy: a hook run by a state send may change the list, end the session or destroy the layer.
    const std::vector<Core::ObjectHandle<GameObject>> objects = netObjects;
    CallOutHold hold(*this);
    for (const Core::ObjectHandle<GameObject>& object : objects)
    {
        const NetObjectID* identity = object ? object->GetNetworkIdPtr() : nullptr;
        if (!identity)
            continue;
        NetworkFile file;
        Core::WriteUInt32(file, count);
        Core::WriteUInt32(file, identity->GetOwnerID());
        Core::WriteUInt32(file, identity->GetID());
        {
            StreamScope scope(*object, file);
            object->NetworkSyncSend(file);
        }
        if (!hold.SessionLives())
            return;
        Send(ObjectState, file.GetData(), static_cast<std::uint32_t>(file.GetSize()), nullptr, false);
    }
}

void BeckNet::SendNetObjectList(BeckPlayer* player)
{
    if (!player || !hostingFlag)
        return;
    NetworkFile file;
    Core::WriteUInt32(file, static_cast<std::uint32_t>(netObjects.size()));
    // Copies, held: each object's hook runs, and may remove the player who asked, end the
    // session, shut the layer down or destroy it (then nobody is left to send the list to).
    const std::vector<Core::ObjectHandle<GameObject>> objects = netObjects;
    const Core::ObjectHandle<BeckPlayer> asker(player);
    CallOutHold hold(*this);
    for (const Core::ObjectHandle<GameObject>& object : objects)
    {
        Layer* layer = object ? object->GetLayerPtr() : nullptr;
        WriteObjectEntry(file, *object, layer ? layer->GetIndexValue() : 0);
        if (!hold.SessionLives())
            return;
    }
    if (QueryPlayerById(asker->GetIDValue()) != asker.Get())
        return;
    SendOn(kHostStream, ObjectList, file.GetData(), static_cast<std::uint32_t>(file.GetSize()), asker->GetAddress());
}

void BeckNet::HandleHostObjectRemove(Network::NetworkEvent& event)
{
    std::uint32_t ownerId = 0;
    std::uint32_t objectId = 0;
    if (!NetProtocol::ReadObjectRemove(NetProtocol::Span(event.payload, event.payload ? event.payloadLength : 0), ownerId,
                                       objectId))
    {
        ReportDrop(event, "malformed object removal");
        return;
    }
    // A client removes only what it owns: the owner named must be the sender's own player.
    if (!SenderOf(event, ownerId))
        return;
    GameObject* object = FindNetObject(ownerId, objectId);
    if (!object)
        return;
    Core::ObjectHandle<GameObject> keep(object);
    if (Layer* layer = object->GetLayerPtr())
        layer->QueueRemove(object);
    UnlistNetObject(object);
    Send(ObjectRemove, event.payload, event.payloadLength, nullptr, true);
}

// ---- a client ----

bool BeckNet::ReadObjectEntry(NetworkFile& file, bool& added)
{
    added = false;
    std::uint32_t layerIndex = 0;
    Core::String baseName;
    Core::ReadUInt32(file, layerIndex);
    Core::ReadString(file, baseName);
    if (file.HasFailed())
        return false;
    // Held: the clone's making and loading run its hooks, which may let the templates go, end
    // the session, shut the layer down or destroy it: the clone then goes with its handle, and
    // the caller reads its own hold.
    const Core::ObjectHandle<GameObject> base(FindBaseNetObject(baseName));
    if (!base)
        return false;
    CallOutHold hold(*this);
    Core::ObjectHandle<GameObject> clone(base->Create());
    if (!clone || !hold.SessionLives())
        return false;
    {
        StreamScope scope(*clone, file);
        clone->NetworkLoad(static_cast<Core::File&>(file));
    }
    if (file.HasFailed() || !hold.SessionLives())
        return false;
    clone->SetNetworkTemplateName(base->GetNetworkTemplateName());
    Game* game = GetGame();
    Level* level = game ? game->GetCurrentLevelPtr() : nullptr;
    Layer* layer = level ? level->GetLayerAt(layerIndex) : nullptr;
    // A clone without identity or layer is released, not listed; the next entry still reads.
    if (!layer || !clone->HasNetworkId())
        return true;
    layer->QueueAdd(clone.Get());
    ListNetObject(clone.Get());
    added = true;
    return true;
}

void BeckNet::HandleClientObjectMessage(Network::NetworkEvent& event)
{
    if (!localPlayer)
        return;
    const std::uint8_t* bytes = event.payload;
    const std::size_t length = bytes ? event.payloadLength : 0;
    switch (event.messageType)
    {
    case ObjectCreate:
    {
        if (!localPlayer->objectListReceived)
            return;
        NetworkFile file(bytes, length);
        bool added = false;
        CallOutHold hold(*this);
        if (!ReadObjectEntry(file, added) && hold.SessionLives())
            ReportDrop(event, "object without template or cut short");
        return;
    }
    case ObjectRemove:
    {
        std::uint32_t ownerId = 0;
        std::uint32_t objectId = 0;
        if (!NetProtocol::ReadObjectRemove(NetProtocol::Span(bytes, length), ownerId, objectId))
            return;
        if (GameObject* object = FindNetObject(ownerId, objectId))
        {
            Core::ObjectHandle<GameObject> keep(object);
            if (Layer* layer = object->GetLayerPtr())
                layer->QueueRemove(object);
            UnlistNetObject(object);
        }
        return;
    }
    case ObjectState:
    {
        if (!localPlayer->objectListReceived)
            return;
        NetworkFile file(bytes, length);
        std::uint32_t count = 0;
        std::uint32_t ownerId = 0;
        std::uint32_t objectId = 0;
        Core::ReadUInt32(file, count);
        Core::ReadUInt32(file, ownerId);
        Core::ReadUInt32(file, objectId);
        if (file.HasFailed())
            return;
        if (GameObject* object = FindNetObject(ownerId, objectId))
        {
            // Held: its script may end the session, and the list lets it go.
            const Core::ObjectHandle<GameObject> keep(object);
            StreamScope scope(*object, file);
            object->NetworkSyncReceive(file);
        }
        return;
    }
    case ObjectList:
    {
        // The objects themselves stay where they are; only the list starts afresh.
        netObjects.clear();
        netObjectSet.clear();
        NetworkFile file(bytes, length);
        std::uint32_t count = 0;
        Core::ReadUInt32(file, count);
        if (file.HasFailed())
            return;
        bool added = false;
        CallOutHold hold(*this);
        // An entry without template ends the reading: the next entry's start is unknown.
        for (std::uint32_t i = 0; i < count && ReadObjectEntry(file, added); ++i)
        {
        }
        if (!hold.SessionLives() || !localPlayer)
            return;
        localPlayer->objectListReceived = true;
        return;
    }
    default:
        return;
    }
}

} // namespace Marrowbeck
