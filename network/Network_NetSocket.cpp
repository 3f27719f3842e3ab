/*
 * Wraps one IPv4 socket descriptor with its state flags, two grow-only scratch buffers, a stream
 * buffer made on demand and a use count kept under a mutex. Open creates, configures and binds in
 * one step. Each failing system call is passed to RecordSocketError before the method reports
 * false or -1, so the caller can read the cause afterwards. Options can be added one set at a time
 * (ApplyOptions) or all set at once (SwitchOptions). ChooseSharedPort uses pairs of these sockets
 * to find one port that both a stream and a datagram socket can bind.
 */
#include "network/Network_NetSocket.h"
#include "network/Network_SocketErrors.h"

#include "core/Core_PoolAllocator.h"
#include "pal/PAL_ThreadManager.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <new>
#include <utility>
#include <vector>

namespace Network
{

NetSocket::~NetSocket()
{
    FreeBuffers();
}

NetSocket::NetSocket(NetSocket&& other) noexcept
{
    *this = std::move(other);
}

NetSocket& NetSocket::operator=(NetSocket&& other) noexcept
{
    // Without this check a self-move would free the buffers and then take back null pointers and
    // zero sizes.
    if (this == &other)
        return *this;
    // The buffers this object held are freed before the source's are taken, so they are not
    // leaked.
    FreeBuffers();
    // Every member is taken over and the source reset to its empty value, so its destructor frees
    // nothing now owned here and its handle reads kNoHandle.
    receiveMutex = std::exchange(other.receiveMutex, nullptr);
    sendMutex = std::exchange(other.sendMutex, nullptr);
    inUseMutex = std::exchange(other.inUseMutex, nullptr);
    accepted = std::exchange(other.accepted, false);
    connecting = std::exchange(other.connecting, false);
    connected = std::exchange(other.connected, false);
    closing = std::exchange(other.closing, false);
    confirmed = std::exchange(other.confirmed, false);
    asked = std::exchange(other.asked, false);
    acceptedAt = std::exchange(other.acceptedAt, 0.0);
    handle = std::exchange(other.handle, kNoHandle);
    type = std::exchange(other.type, kSocketNone);
    receiveBuffer = std::exchange(other.receiveBuffer, nullptr);
    sendBuffer = std::exchange(other.sendBuffer, nullptr);
    receiveBufferSize = std::exchange(other.receiveBufferSize, 0);
    sendBufferSize = std::exchange(other.sendBufferSize, 0);
    id = std::exchange(other.id, -1);
    flags = std::exchange(other.flags, 0);
    options = std::exchange(other.options, 0);
    localAddress = std::exchange(other.localAddress, NetAddress());
    inUseCount = std::exchange(other.inUseCount, 0);
    peerAddress = std::exchange(other.peerAddress, NetAddress());
    streamBuffer = std::move(other.streamBuffer);
    return *this;
}

// Sizes go back to zero with the pointers, so EnsureBuffer allocates afresh on its next call.
void NetSocket::FreeBuffers()
{
    Core::HeapFreeArray(receiveBuffer);
    Core::HeapFreeArray(sendBuffer);
    receiveBuffer = sendBuffer = nullptr;
    receiveBufferSize = sendBufferSize = 0;
    streamBuffer.reset();
}

bool NetSocket::SetSocketOption(int level, int name, int value)
{
    // Each option here is an int flag passed by address; a failure is recorded and reported as
    // false.
    if (setsockopt(handle, level, name, &value, sizeof value) != 0)
    {
        RecordSocketError();
        return false;
    }
    return true;
}

bool NetSocket::ApplyOptionBits(std::uint32_t bits)
{
    static constexpr struct
    {
        std::uint32_t bit;
        int name;
    } kSocketLevel[] = {{kOptionBroadcast, SO_BROADCAST},
                        {kOptionDebug, SO_DEBUG},
                        {kOptionDontRoute, SO_DONTROUTE},
                        {kOptionKeepAlive, SO_KEEPALIVE},
                        {kOptionReuseAddress, SO_REUSEADDR}};
    // Bits only switch options on. A failed option is recorded and the rest are still tried; the
    // result is false if any one failed.
    bool allSet = true;
    for (const auto& option : kSocketLevel)
        if ((bits & option.bit) && !SetSocketOption(SOL_SOCKET, option.name, 1))
            allSet = false;
    // No-delay and linger are TCP options: on a datagram socket their bits are skipped without
    // counting as a failure.
    const bool stream = type == kSocketStream;
    if ((bits & kOptionNoDelay) && stream && !SetSocketOption(IPPROTO_TCP, TCP_NODELAY, 1))
        allSet = false;
    if (bits & kOptionNonBlocking)
    {
        int on = 1;
        if (ioctl(handle, FIONBIO, &on) != 0)
        {
            RecordSocketError();
            allSet = false;
        }
    }
    if ((bits & kOptionLinger) && stream)
    {
        // Never a zero-second linger: that resets the connection on close.
        const linger value{1, kLingerSeconds};
        if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        {
            RecordSocketError();
            allSet = false;
        }
    }
    return allSet;
}

bool NetSocket::ApplyOptions(std::uint32_t bits)
{
    // No descriptor: false, with no error recorded.
    if (handle == kNoHandle)
        return false;
    return ApplyOptionBits(bits);
}

bool NetSocket::SwitchOptions(std::uint32_t bits)
{
    if (handle == kNoHandle)
        return false;
    static constexpr struct
    {
        std::uint32_t bit;
        int name;
    } kSocketLevel[] = {{kOptionBroadcast, SO_BROADCAST},
                        {kOptionDebug, SO_DEBUG},
                        {kOptionDontRoute, SO_DONTROUTE},
                        {kOptionKeepAlive, SO_KEEPALIVE},
                        {kOptionReuseAddress, SO_REUSEADDR}};
    // Unlike ApplyOptionBits, each option is set on or off from the bits, and the first failure
    // ends the call with the earlier options already changed. Example: bits holding only
    // kOptionKeepAlive turn keep-alive on, turn broadcast, debug, don't-route and reuse off, and
    // make the socket blocking.
    for (const auto& option : kSocketLevel)
        if (!SetSocketOption(SOL_SOCKET, option.name, (bits & option.bit) ? 1 : 0))
            return false;
    const bool stream = type == kSocketStream;
    if (stream && !SetSocketOption(IPPROTO_TCP, TCP_NODELAY, (bits & kOptionNoDelay) ? 1 : 0))
        return false;
    int nonBlocking = (bits & kOptionNonBlocking) ? 1 : 0;
    if (ioctl(handle, FIONBIO, &nonBlocking) != 0)
    {
        RecordSocketError();
        return false;
    }
    if (stream)
    {
        // Linger off writes {0, 0}; the zero seconds are unused, so close keeps its default
        // behaviour.
        const linger value{(bits & kOptionLinger) ? 1 : 0, (bits & kOptionLinger) ? kLingerSeconds : 0};
        if (setsockopt(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        {
            RecordSocketError();
            return false;
        }
    }
    return true;
}

bool NetSocket::Open(int socketType, const NetAddress& address, std::uint32_t socketLevelOptions)
{
    // An open socket is left as it is: no new options, no new bind, and true.
    if (handle != kNoHandle)
        return true;
    const int created = socket(AF_INET, socketType | SOCK_CLOEXEC, 0);
    if (created < 0)
    {
        RecordSocketError();
        return false;
    }
    handle = created;
    type = socketType;
    const sockaddr_in local = address.GetSockAddr();
    // Only bits within kSocketLevelOptions are applied, and before bind; a failed option skips the
    // bind.
    bool bound = ApplyOptionBits(socketLevelOptions & kSocketLevelOptions);
    if (bound && bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0)
    {
        RecordSocketError();
        bound = false;
    }
    // Any failure closes the new descriptor, so the object is back to no handle and no type.
    if (!bound)
    {
        close(std::exchange(handle, kNoHandle));
        type = kSocketNone;
        return false;
    }
    // Refreshes the stored local address, so an address with port 0 reads back as the port the
    // system chose.
    GetLocalAddress();
    return true;
}

bool NetSocket::Close()
{
    if (handle == kNoHandle)
        return true;
    // Linux releases the descriptor even when close fails; retrying could close another socket.
    const int result = close(std::exchange(handle, kNoHandle));
    if (result != 0)
        RecordSocketError();
    // The stream buffer was built with the old descriptor, so it goes; the scratch buffers stay
    // for reuse.
    type = kSocketNone;
    streamBuffer.reset();
    return result == 0;
}

bool NetSocket::Listen(int backlog)
{
    if (handle == kNoHandle)
        return false;
    if (listen(handle, backlog) != 0)
    {
        RecordSocketError();
        return false;
    }
    return true;
}

bool NetSocket::Accept(NetSocket& connection, NetAddress& peer)
{
    if (handle == kNoHandle)
        return false;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The peer is set to the empty address first, so after a failure it reads as port 0 of the any
    // address; its text is kept.
    peer.SetSockAddr(address);
    // Linux does not pass the listener's non-blocking mode on to the connection.
    const int acceptFlags = SOCK_CLOEXEC | ((options & kOptionNonBlocking) ? SOCK_NONBLOCK : 0);
    const int accepted = accept4(handle, reinterpret_cast<sockaddr*>(&address), &length, acceptFlags);
    if (accepted < 0)
    {
        RecordSocketError();
        return false;
    }
    peer.SetSockAddr(address);
    // Only the descriptor and type are set on the connection; its options and flags are left to
    // the caller.
    connection.handle = accepted;
    connection.type = kSocketStream;
    return true;
}

bool NetSocket::Connect(const NetAddress& address)
{
    if (handle == kNoHandle)
        return false;
    const sockaddr_in target = address.GetSockAddr();
    if (connect(handle, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0)
    {
        RecordSocketError();
        return false;
    }
    return true;
}

int NetSocket::TakePendingError()
{
    if (handle == kNoHandle)
        return 0;
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears the pending error, so a second call answers 0. A failed
    // getsockopt answers the recorded error instead.
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return RecordSocketError();
    return error == 0 ? 0 : MapSocketError(error);
}

bool NetSocket::IsListening() const
{
    if (handle == kNoHandle || type != kSocketStream)
        return false;
    int listening = 0;
    socklen_t length = sizeof listening;
    // The system is asked each time whether the socket is listening; datagram sockets and a closed
    // socket answer false.
    return getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

int NetSocket::Receive(void* buffer, int size, int receiveFlags)
{
    // Bad arguments answer -1 without recording an error. A 0 from a stream socket means the peer
    // closed its side.
    if (handle == kNoHandle || !buffer || size < 1)
        return -1;
    const ssize_t result = recv(handle, buffer, static_cast<std::size_t>(size), receiveFlags);
    if (result < 0)
        RecordSocketError();
    return static_cast<int>(result);
}

int NetSocket::ReceiveFrom(void* buffer, int size, NetAddress& sender, int receiveFlags)
{
    if (handle == kNoHandle || !buffer || size < 1)
        return -1;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // The sender is cleared first and filled only on success, so after an error it reads as the
    // empty address.
    sender.SetSockAddr(address);
    const ssize_t result =
        recvfrom(handle, buffer, static_cast<std::size_t>(size), receiveFlags, reinterpret_cast<sockaddr*>(&address), &length);
    if (result < 0)
        RecordSocketError();
    else
        sender.SetSockAddr(address);
    return static_cast<int>(result);
}

int NetSocket::Send(const void* data, int length, int sendFlags)
{
    if (handle == kNoHandle || !data || length < 1)
        return -1;
    // With MSG_NOSIGNAL, a send to a peer that has gone fails with EPIPE instead of raising
    // SIGPIPE.
    const ssize_t result = send(handle, data, static_cast<std::size_t>(length), sendFlags | MSG_NOSIGNAL);
    if (result < 0)
        RecordSocketError();
    return static_cast<int>(result);
}

int NetSocket::SendTo(const void* data, int length, const NetAddress& address, int sendFlags)
{
    // Unlike Send, a length of 0 is passed on and sends an empty datagram.
    if (handle == kNoHandle || !data || length < 0)
        return -1;
    const sockaddr_in target = address.GetSockAddr();
    const ssize_t result = sendto(handle, data, static_cast<std::size_t>(length), sendFlags | MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&target), sizeof target);
    if (result < 0)
        RecordSocketError();
    return static_cast<int>(result);
}

bool NetSocket::EnsureBuffer(std::uint32_t size, int index)
{
    // Index 0 is the receive buffer, 1 the send buffer. Buffers only grow: with 1024 bytes held, a
    // request for 512 keeps them, while one for 2048 frees them (contents lost) and allocates
    // 2048.
    if (index != 0 && index != 1)
        return false;
    std::uint8_t*& block = index == 0 ? receiveBuffer : sendBuffer;
    std::uint32_t& blockSize = index == 0 ? receiveBufferSize : sendBufferSize;
    if (size <= blockSize)
        return true;
    // The old block is freed before allocating, so on bad_alloc the slot is empty with size 0 and
    // false comes back.
    Core::HeapFreeArray(block);
    block = nullptr;
    blockSize = 0;
    try
    {
        block = static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(size, __FILE__, __LINE__));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    blockSize = size;
    return true;
}

void NetSocket::AddUse()
{
    // When LockMutex reports failure, the count is left unchanged and nothing is reported.
    if (!PAL::ThreadManager::LockMutex(inUseMutex))
        return;
    ++inUseCount;
    PAL::ThreadManager::UnlockMutex(inUseMutex);
}

void NetSocket::ReleaseUse()
{
    if (!PAL::ThreadManager::LockMutex(inUseMutex))
        return;
    --inUseCount;
    PAL::ThreadManager::UnlockMutex(inUseMutex);
}

ReceiveBuffer& NetSocket::GetStreamBuffer()
{
    // Made on first use with the descriptor current at that moment; Close drops it, so a reopened
    // socket gets a new one.
    if (!streamBuffer)
        streamBuffer = std::make_unique<ReceiveBuffer>(handle);
    return *streamBuffer;
}

const NetAddress& NetSocket::GetLocalAddress()
{
    if (handle != kNoHandle)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        // On failure, or without a descriptor, the last stored address comes back unchanged.
        if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        {
            localAddress.SetSockAddr(address);
            localAddress.UpdateHostText();
        }
    }
    return localAddress;
}

NetAddress NetSocket::QueryLocalAddress() const
{
    // The const form starts from the stored address and never updates it.
    NetAddress result = localAddress;
    if (handle != kNoHandle)
    {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        {
            result.SetSockAddr(address);
            result.UpdateHostText();
        }
    }
    return result;
}

namespace
{
// Indexed by kind: 0 stream, 1 datagram, as in the arrays below.
constexpr int kSocketTypes[] = {kSocketStream, kSocketDatagram};

// A failed pick, kept bound so that the system's next pick of its kind is another port.
struct HeldPick
{
    std::uint16_t port = 0;
    NetSocket socket;
};
} // namespace

bool ChooseSharedPort(const NetAddress& address, NetSocket& probe, NetAddress& chosen, SharedPortFindings* findings)
{
    // The probe is closed first, so after a failed search it holds no descriptor.
    probe.Close();
    // By kind: 0 stream, 1 datagram. A bare socket leaves closing to its owner.
    std::vector<HeldPick> held[2];
    // Which ports each kind holds, so that a pick is checked against them in one step.
    std::bitset<65536> holds[2];
    bool usedUp[2] = {false, false};
    bool found = false;
    bool ended = false;
    // After each round the kind switches (stream, then datagram, and so on) unless the other kind
    // is used up, in which case the search stays with this one.
    for (int kind = 0; !found && !ended; kind = usedUp[1 - kind] ? kind : 1 - kind)
    {
        const int other = 1 - kind;
        NetSocket pick;
        // EADDRINUSE once this kind has had every port of the range: the other kind's picks go on,
        // each tested with a bind of this kind. Anything else (no descriptor left) ends the search.
        if (!pick.Open(kSocketTypes[kind], address))
        {
            usedUp[kind] = GetLastSocketError() == EADDRINUSE;
            // Example: stream runs out while datagram has not, so usedUp[0] becomes true and ended
            // stays false; from then on every round picks a datagram port. Once both run out, or
            // on any other error, the search ends.
            ended = !usedUp[kind] || usedUp[other];
            continue;
        }
        chosen = pick.GetLocalAddress();
        const std::uint16_t port = chosen.GetPort();
        NetSocket test;
        // A port held here for the other kind that another program freed for this one meanwhile
        // (found at most once: it ends the search).
        if (holds[other].test(port))
            test = std::move(std::find_if(held[other].begin(), held[other].end(),
                                          [port](const HeldPick& p) { return p.port == port; })
                                 ->socket);
        else if (!test.Open(kSocketTypes[other], chosen) && GetLastSocketError() != EADDRINUSE)
            ended = true;
        // No socket of the other kind holds the port: the pick is kept bound in its kind's list
        // and bitset.
        if (test.GetHandle() == NetSocket::kNoHandle)
        {
            holds[kind].set(port);
            held[kind].push_back(HeldPick{port, std::move(pick)});
            continue;
        }
        // The probe is the datagram socket; the caller binds its own stream socket there.
        probe = std::move(kSocketTypes[kind] == kSocketDatagram ? pick : test);
        // Whichever socket went into the probe is empty now, so these calls close only the stream
        // socket of the pair, leaving its port free.
        pick.Close();
        test.Close();
        found = true;
    }
    // Every held socket is closed, including one moved into the pair, whose Close returns at once.
    for (std::vector<HeldPick>& picks : held)
        for (HeldPick& p : picks)
            p.socket.Close();
    // Findings are written only for a failed search: the held ports of each kind, in ascending
    // order.
    if (findings && !found)
    {
        for (int kind = 0; kind < 2; ++kind)
        {
            findings->held[kind].clear();
            for (const HeldPick& p : held[kind])
                findings->held[kind].push_back(p.port);
            std::sort(findings->held[kind].begin(), findings->held[kind].end());
        }
        // Complete only when both kinds hit EADDRINUSE, meaning the search ran through the range
        // rather than stopping on another error.
        findings->complete = usedUp[0] && usedUp[1];
    }
    return found;
}

} // namespace Network
