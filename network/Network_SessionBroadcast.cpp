// LAN announcements: a thread of the session sends one datagram (socket 0) again and again to a
// broadcast address; a listener (socket 1, served by the I/O thread) hears them. The stream
// server (socket 2) of a hosting session lives here too.

#include "network/Network_BroadcastData.h"
#include "network/Network_Session.h"

#include "core/Core_PoolAllocator.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace Network
{

namespace
{
// Fixed ids in the session's socket table: the announcer sends on 0, the listener hears on 1, and
// a hosting session's stream server is 2, so these calls take those ids for themselves.
constexpr int kSendingSocket = 0;
constexpr int kListeningSocket = 1;
constexpr int kServerSocket = 2;
// Both announcement sockets get the same options: broadcast allowed, address reuse, and
// non-blocking I/O.
constexpr std::uint32_t kAnnouncementOptions = kOptionBroadcast | kOptionReuseAddress | kOptionNonBlocking; // 81

// The setter's text, else the environment variable's; null when neither is set.
const char* OverrideText(const Core::String& setter, const char* variable)
{
    // The setter wins over the environment; an empty setter text counts as unset, and so does an
    // empty variable.
    if (!setter.empty())
        return setter.c_str();
    const char* text = std::getenv(variable);
    return text && *text ? text : nullptr;
}

// A dotted IPv4 text and a port (host order) as an address; false when the text is not dotted.
bool DottedAddress(const char* text, std::uint16_t port, NetAddress& address)
{
    // Zero-initialised so unset fields stay zero; the port is stored in network order.
    sockaddr_in value{};
    value.sin_family = AF_INET;
    value.sin_port = htons(port);
    // For AF_INET, inet_pton accepts only four-part dotted decimal, so host names and short forms
    // fail here, and `address` is left untouched.
    if (inet_pton(AF_INET, text, &value.sin_addr) != 1)
        return false;
    address = NetAddress();
    address.SetSockAddr(value);
    address.UpdateHostText();
    return true;
}

std::uint8_t* AllocatePacket(std::uint32_t type, const void* data, std::uint32_t length)
{
    std::uint8_t* block = nullptr;
    try
    {
        // The block is the header followed by the payload, and the header's length counts both.
        // For example, a 20-byte payload gives a block of 20 + kSize bytes. A failed allocation
        // answers null rather than throwing, so callers only test the pointer.
        block = static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(length + MessageHeader::kSize, __FILE__, __LINE__));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    MessageHeader(type, length + static_cast<std::uint32_t>(MessageHeader::kSize)).Write(block);
    if (length > 0)
        std::memcpy(block + MessageHeader::kSize, data, length);
    return block;
}
} // namespace

// The packet belongs to the data and goes with it; EndBroadcastThread releases the mutex and the
// socket use before the delete.
Beck_Broadcast_Data::~Beck_Broadcast_Data()
{
    Core::HeapFreeArray(packet);
}

NetAddress ScopeBroadcastAddress(const NetAddress& host, int scope, std::uint16_t port)
{
    sockaddr_in value = host.GetSockAddr();
    auto* bytes = reinterpret_cast<std::uint8_t*>(&value.sin_addr);
    const int kept = scope >= 1 && scope <= 3 ? 4 - scope : 0;
    for (int i = kept; i < 4; ++i)
        bytes[i] = 255;
    value.sin_family = AF_INET;
    value.sin_port = htons(port);
    NetAddress target;
    target.SetSockAddr(value);
    target.UpdateHostText();
    return target;
}

void Beck_Session::SetBroadcastAddressOverride(const char* dottedAddress)
{
    broadcastAddressOverride = dottedAddress ? dottedAddress : "";
}

void Beck_Session::SetListenAddressOverride(const char* dottedAddress)
{
    listenAddressOverride = dottedAddress ? dottedAddress : "";
}

bool Beck_Session::StartBroadcast(std::uint16_t port, int scope, std::uint32_t interval, std::uint32_t type,
                                  const void* data, std::uint32_t length, int priority)
{
    // Refuses a second broadcast, a session that is not running, a missing payload, or one whose
    // header plus payload would pass the maximum message length.
    if (broadcastThread || !running.load() || (length > 0 && !data) ||
        length > kMaximumMessageLength - MessageHeader::kSize)
        return false;
    NetAddress target;
    if (const char* text = OverrideText(broadcastAddressOverride, kBroadcastAddressVariable))
    {
        // An override that is not dotted makes the start fail; it does not fall back to the scope
        // rule.
        if (!DottedAddress(text, port, target))
            return false;
    }
    else
    {
        target = ScopeBroadcastAddress(localHostAddress, scope, port);
    }
    // The sender binds the default address, and flags 0 keep it off the I/O thread's watch.
    if (!OpenSocket(kSendingSocket, kSocketDatagram, NetAddress(), 0, kAnnouncementOptions))
        return false;
    std::uint8_t* packet = AllocatePacket(type, data, length);
    // Tried only when the packet was allocated; on success it returns with the table lock held for
    // writing, and UnlockTable below ends that hold.
    NetSocket* record = packet ? LockAndFind(true, kSendingSocket, nullptr) : nullptr;
    if (!record)
    {
        Core::HeapFreeArray(packet);
        CloseSocket(kSendingSocket, false);
        return false;
    }
    // Kept in use while the thread sends through it, so no close can take it away.
    record->SetPeerAddress(target);
    record->AddUse();
    UnlockTable();

    auto* broadcast = new Beck_Broadcast_Data();
    broadcast->socket = record;
    broadcast->packet = packet;
    broadcast->interval = interval;
    broadcast->target = target;
    // The mutex keeps SetBroadcastPacket from replacing or rewriting the packet while the thread
    // is sending it.
    broadcast->mutex = threadManager->CreateMutex(0);
    PAL::ThreadRecord* thread =
        broadcast->mutex ? threadManager->CreateThread(&Beck_Session::BroadcastThread, nullptr, broadcast, priority, false)
                         : nullptr;
    // On failure everything is undone in reverse order: mutex, data, the socket's use, then socket
    // 0.
    if (!thread)
    {
        threadManager->DestroyMutex(broadcast->mutex);
        delete broadcast;
        record->ReleaseUse();
        CloseSocket(kSendingSocket, false);
        return false;
    }
    // Set only after the thread exists, because a non-null broadcastThread is what IsBroadcasting
    // and the guards of the other broadcast calls read.
    broadcastThread = thread;
    broadcastData = broadcast;
    return true;
}

void Beck_Session::BroadcastThread(PAL::ThreadRecord* record)
{
    auto* broadcast = static_cast<Beck_Broadcast_Data*>(record->GetUserData());
    for (;;)
    {
        // A lock that fails skips this cycle's send but still sleeps, so the thread keeps trying.
        if (PAL::ThreadManager::LockMutex(broadcast->mutex))
        {
            if (!PAL::ThreadManager::IsThreadRunning(record))
            {
                PAL::ThreadManager::UnlockMutex(broadcast->mutex);
                break;
            }
            // The length is the packet's own; a failed send waits for the next interval.
            const std::uint32_t length = MessageHeader::Read(broadcast->packet).length;
            broadcast->socket->SendTo(broadcast->packet, static_cast<int>(length), broadcast->target, 0);
            PAL::ThreadManager::UnlockMutex(broadcast->mutex);
        }
        // A false answer from Sleep ends the loop, just as the stop check above does.
        if (!PAL::ThreadManager::Sleep(broadcast->interval, record))
            break;
    }
    // The data belong to the session, which frees them after joining this thread.
}

bool Beck_Session::SetBroadcastPacket(const void* data, std::uint32_t length)
{
    if (!broadcastThread || (length > 0 && !data) || length > kMaximumMessageLength - MessageHeader::kSize ||
        !PAL::ThreadManager::LockMutex(broadcastData->mutex))
        return false;
    // If the old block counts kSize + 100 bytes and the new payload is 60, the packet is rewritten
    // in place with length kSize + 60, and the thread sends only that many bytes. A 150-byte
    // payload needs a new block.
    const MessageHeader old = MessageHeader::Read(broadcastData->packet);
    const std::uint32_t total = length + static_cast<std::uint32_t>(MessageHeader::kSize);
    bool replaced = true;
    if (old.length < total)
    {
        // The block is never shrunk: a longer payload takes a new one.
        std::uint8_t* packet = AllocatePacket(old.type, data, length);
        if (packet)
        {
            Core::HeapFreeArray(broadcastData->packet);
            broadcastData->packet = packet;
        }
        // If the allocation fails, the old packet stays in place and keeps being sent, and the
        // call answers false.
        replaced = packet != nullptr;
    }
    else
    {
        MessageHeader(old.type, total).Write(broadcastData->packet);
        if (length > 0)
            std::memcpy(broadcastData->packet + MessageHeader::kSize, data, length);
    }
    PAL::ThreadManager::UnlockMutex(broadcastData->mutex);
    return replaced;
}

void Beck_Session::EndBroadcastThread()
{
    if (!broadcastThread)
        return;
    // Joined in 1 s steps until the thread ends, so the data are never freed while the thread
    // still reads them.
    threadManager->StopThread(broadcastThread, false);
    while (!PAL::ThreadManager::JoinThread(broadcastThread, 1000))
    {
    }
    PAL::ThreadManager::ReleaseThread(std::exchange(broadcastThread, nullptr));
    Beck_Broadcast_Data* broadcast = std::exchange(broadcastData, nullptr);
    // Releases the use that StartBroadcast took, so the close of socket 0 can go ahead.
    broadcast->socket->ReleaseUse();
    threadManager->DestroyMutex(broadcast->mutex);
    delete broadcast;
}

bool Beck_Session::StopBroadcast()
{
    if (!broadcastThread)
        return false;
    EndBroadcastThread();
    // Closed without waiting, and only after the thread is joined and its use released.
    CloseSocket(kSendingSocket, false);
    return true;
}

bool Beck_Session::OpenBroadcastListener(std::uint16_t port)
{
    NetAddress address;
    const char* text = OverrideText(listenAddressOverride, kListenAddressVariable);
    // With no override, the listener binds the any address on the port.
    if (!DottedAddress(text ? text : "0.0.0.0", port, address))
        return false;
    return OpenSocket(kListeningSocket, kSocketDatagram, address, kSocketServedByIoThread, kAnnouncementOptions) != nullptr;
}

bool Beck_Session::StopBroadcastListener(bool wait)
{
    return CloseSocket(kListeningSocket, wait);
}

bool Beck_Session::StartServer(const NetAddress& localAddress, std::uint32_t backlog)
{
    // A server whose socket was closed by other means no longer counts as running.
    if (serverRunning.load() && HasSocket(kServerSocket))
        return false;
    // Cleared before the attempt, so a failed start leaves the server not running.
    serverRunning.store(false);
    if (!OpenSocket(kServerSocket, kSocketStream, localAddress, kSocketServedByIoThread, kOptionNonBlocking))
        return false;
    // Kept as an int for Listen; kLargestBacklog (65535) fits.
    serverBacklog = static_cast<int>(backlog);
    if (!Listen(kServerSocket, serverBacklog))
    {
        // A failed listen closes the socket it just opened, so id 2 is free for a retry.
        CloseSocket(kServerSocket, false);
        return false;
    }
    serverRunning.store(true);
    return true;
}

bool Beck_Session::StopServer(bool wait)
{
    const bool closed = CloseSocket(kServerSocket, wait);
    // Cleared also when socket 2 was already gone, so a later start works.
    serverRunning.store(false);
    return closed;
}

} // namespace Network
