/*
 * Maps errno onto the socket engine's codes and keeps each thread's last mapped error, classifies
 * codes for callers deciding whether to retry, and sends host-name lookups through a function
 * pointer that defaults to an IPv4-only getaddrinfo and can be swapped at run time.
 */
#include "network/Network_SocketErrors.h"
#include "network/Network_MessageHeader.h"

#include "core/Core_PoolAllocator.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace Network
{
namespace
{
// thread_local, so each thread sees only its own failures; it reads 0 until a set or record on
// that thread.
thread_local int lastError = 0;

bool SystemHostLookup(const char* name, unsigned int* address)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* results = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &results) != 0 || !results)
        return false;
    bool found = false;
    for (addrinfo* entry = results; entry; entry = entry->ai_next)
    {
        // Family and length are checked before the copy, so memcpy never reads past a shorter
        // address; the first IPv4 entry wins.
        if (entry->ai_family == AF_INET && entry->ai_addr && entry->ai_addrlen >= sizeof(sockaddr_in))
        {
            sockaddr_in in{};
            std::memcpy(&in, entry->ai_addr, sizeof in);
            *address = in.sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(results);
    return found;
}

// Atomic, so swapping the lookup on one thread while another thread looks a name up does not race
// on the pointer.
std::atomic<HostLookupFunction> hostLookup{&SystemHostLookup};
} // namespace

int MapSocketError(int errnoValue)
{
    switch (errnoValue)
    {
    // The EWOULDBLOCK label is only compiled where it differs from EAGAIN, since equal values
    // would be a duplicate case label.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return kErrorWouldBlock;
    case ECONNABORTED:
        return kErrorConnectionAborted;
    case ECONNRESET:
    case EPIPE:
        return kErrorConnectionReset;
    default:
        return errnoValue;
    }
}

bool IsOutOfResources(int code)
{
    return code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM;
}

bool IsListenerFailure(int code)
{
    return code == EINVAL || code == EBADF || code == ENOTSOCK;
}

int GetLastSocketError()
{
    return lastError;
}

void SetLastSocketError(int code)
{
    lastError = code;
}

int RecordSocketError()
{
    // errno is read first thing, so this must be called straight after the failing call, before
    // anything else can overwrite errno.
    lastError = MapSocketError(errno);
    return lastError;
}

bool LookupHostName(const char* name, unsigned int* address)
{
    return hostLookup.load()(name, address);
}

HostLookupFunction SetHostLookup(HostLookupFunction lookup)
{
    // Null is replaced by the system lookup, so LookupHostName never calls through a null pointer.
    return hostLookup.exchange(lookup ? lookup : &SystemHostLookup);
}

void FreeMessageBlocks(MessageBlocks& blocks)
{
    for (std::uint8_t* block : blocks)
        Core::HeapFreeArray(block);
    // Cleared after freeing, so the vector holds no freed pointers.
    blocks.clear();
}

} // namespace Network
