#pragma once
// A session's record of one socket or accepted connection, and the thin operations over single
// socket calls. The session does the locking. Records are move-only: a block is never shared.

#include "network/Network_NetAddress.h"
#include "network/Network_ReceiveBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace PAL
{
struct Mutex;
}

namespace Network
{

enum SocketType : int
{
    kSocketNone = -1,
    kSocketStream = 1,
    kSocketDatagram = 2
};

// Which of the session's services a socket uses.
enum SocketFlags : std::uint32_t
{
    kSocketServedByIoThread = 1,
    kSocketQueuedSends = 2
};

// Settings applied while a socket opens, in increasing bit order. Higher bits are ignored.
enum SocketOptions : std::uint32_t
{
    kOptionBroadcast = 1,
    kOptionDebug = 2,
    kOptionDontRoute = 4,
    kOptionKeepAlive = 8,
    kOptionReuseAddress = 16,
    kOptionNoDelay = 32,     // stream sockets only
    kOptionNonBlocking = 64,
    kOptionLinger = 128,     // stream sockets only: closing lingers a few seconds
    kSocketLevelOptions = 31
};

class NetSocket
{
public:
    static constexpr int kNoHandle = -1;
    static constexpr int kLingerSeconds = 5;

    NetSocket() = default;
    ~NetSocket();
    NetSocket(NetSocket&& other) noexcept;
    NetSocket& operator=(NetSocket&& other) noexcept;
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    // Creates (close-on-exec) and binds a socket. The socket-level option bits (1-16) are set
    // before the bind, so address reuse helps that bind. A record that has a socket: true.
    bool Open(int type, const NetAddress& localAddress, std::uint32_t socketLevelOptions = 0);
    // Closes the socket once and drops the handle whatever close answers; frees the stream's
    // receive buffer, so a later socket with the same number never sees its bytes.
    bool Close();
    // Applies option bits 1-128 in increasing order; false when any selected option is refused.
    bool ApplyOptions(std::uint32_t options);
    // Switches every option of bits 1-128 on when its bit is set and off when it is clear (no
    // delay and linger on stream sockets only); stops at the first refusal with false.
    bool SwitchOptions(std::uint32_t bits);

    bool Listen(int backlog);
    // A listener with the non-blocking option gives non-blocking connections.
    bool Accept(NetSocket& connection, NetAddress& peer);
    // A pending non-blocking connect fails here with error 10035.
    bool Connect(const NetAddress& address);
    // The socket's pending error (SO_ERROR, mapped as GetLastSocketError maps it), which a
    // failed non-blocking connect leaves; 0 when none. Reading it clears it.
    int TakePendingError();
    // True for a stream socket that listens.
    bool IsListening() const;
    int Receive(void* buffer, int size, int flags);
    int ReceiveFrom(void* buffer, int size, NetAddress& sender, int flags);
    int Send(const void* data, int length, int flags);
    int SendTo(const void* data, int length, const NetAddress& address, int flags);

    // Index 0 the receive buffer, 1 the send buffer. A larger size replaces the block (contents
    // not kept); a size not above the current one keeps it.
    bool EnsureBuffer(std::uint32_t size, int index);
    std::uint8_t* GetBuffer(int index) const { return index == 0 ? receiveBuffer : index == 1 ? sendBuffer : nullptr; }
    std::uint32_t GetBufferSize(int index) const { return index == 0 ? receiveBufferSize : index == 1 ? sendBufferSize : 0; }

    // Count of operations of other threads using the record; unchanged when the mutex fails.
    void AddUse();
    void ReleaseUse();
    int GetUseCount() const { return inUseCount; }

    // Stream framing state of this socket, made at the first read.
    ReceiveBuffer& GetStreamBuffer();
    bool HasStreamBuffer() const { return streamBuffer != nullptr; }
    void FreeStreamBuffer() { streamBuffer.reset(); }

    int GetHandle() const { return handle; }
    int GetType() const { return type; }
    int GetId() const { return id; }
    void SetId(int value) { id = value; }
    std::uint32_t GetFlags() const { return flags; }
    void SetFlags(std::uint32_t value) { flags = value; }
    std::uint32_t GetOptions() const { return options; }
    void SetOptions(std::uint32_t value) { options = value; }
    // Re-reads the bound address when there is a socket.
    const NetAddress& GetLocalAddress();
    // The same answer without storing it, so readers on several threads may ask at once.
    NetAddress QueryLocalAddress() const;
    void SetLocalAddress(const NetAddress& address) { localAddress = address; }
    const NetAddress& GetPeerAddress() const { return peerAddress; }
    void SetPeerAddress(const NetAddress& address) { peerAddress = address; }

    PAL::Mutex* receiveMutex = nullptr;
    PAL::Mutex* sendMutex = nullptr;
    PAL::Mutex* inUseMutex = nullptr;
    bool accepted = false;
    bool connecting = false;
    bool connected = false;
    bool closing = false;
    // Its listen succeeded (guarded like `closing`): a stream that listened and no longer does
    // has failed.
    bool listened = false;
    // An accepted connection: its owner has vouched for it (guarded like `closing`), a message
    // asking its owner to take it in has come from it (the I/O thread's own), and the engine
    // clock (ms) at its accept.
    bool confirmed = false;
    bool asked = false;
    double acceptedAt = 0.0;

private:
    bool SetSocketOption(int level, int name, int value);
    bool ApplyOptionBits(std::uint32_t bits);
    void FreeBuffers();

    int handle = kNoHandle;
    int type = kSocketNone;
    std::uint8_t* receiveBuffer = nullptr;
    std::uint8_t* sendBuffer = nullptr;
    std::uint32_t receiveBufferSize = 0;
    std::uint32_t sendBufferSize = 0;
    int id = -1;
    std::uint32_t flags = 0;
    std::uint32_t options = 0;
    NetAddress localAddress;
    int inUseCount = 0;
    NetAddress peerAddress;
    std::unique_ptr<ReceiveBuffer> streamBuffer;
};

// What a search for a shared port that found none saw: by kind (0 stream, 1 datagram), the ports
// that kind got and the other kind's bind refused, in increasing order; and whether it went
// through the whole range (both kinds had every port), rather than ending for want of a socket.
struct SharedPortFindings
{
    std::vector<std::uint16_t> held[2];
    bool complete = false;
};

// A port of `address`'s range (its port 0) where a stream socket and a datagram socket can both
// bind. The system picks a port for one kind of socket without looking at the other kind's,
// which any program may hold, and gives a bound stream socket an odd port while one is free; so
// the search takes the system's picks of each kind in turn, stream first, tests each for the
// other kind, and keeps every pick that failed bound, so that the next pick of its kind is a port
// not yet tried. It ends at the first port free for both, or when both kinds have had every port
// of the range (or no socket can be made); what it held is closed before it returns. True with
// `chosen` that address and `probe` (closed first) a datagram socket bound to it: the caller
// opens its stream socket there, then closes `probe` before its datagram socket binds (a bare
// socket is not closed by its destructor). The port is not held for streams, so another program
// may take it before the caller's bind: the caller may search again. False, with `probe` closed,
// when no port of the range was free for both when each kind tried it (what it saw goes to
// `findings` when given); another program that held the only such port for a moment meanwhile
// makes it end so too: SharedPortSearch says when another search is worth its cost.
bool ChooseSharedPort(const NetAddress& address, NetSocket& probe, NetAddress& chosen,
                      SharedPortFindings* findings = nullptr);
inline constexpr unsigned int kSharedPortSearchPauseMilliseconds = 1;

} // namespace Network
