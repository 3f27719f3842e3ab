#pragma once
// The error codes the socket engine acts on, and the one place that maps errno onto them.

namespace Network
{

inline constexpr int kErrorWouldBlock = 10035;        // also a connect still in progress
inline constexpr int kErrorConnectionAborted = 10053;
inline constexpr int kErrorConnectionReset = 10054;   // also a write to a stream the peer closed

// EAGAIN, EWOULDBLOCK, EINPROGRESS -> 10035; ECONNABORTED -> 10053; ECONNRESET, EPIPE -> 10054;
// any other value passes unchanged (errno values stay far below these codes).
int MapSocketError(int errnoValue);

// The process or the system is out of descriptors or socket memory (EMFILE, ENFILE, ENOBUFS,
// ENOMEM): retrying at once fails the same way until something is freed.
bool IsOutOfResources(int code);

// A listening socket that can no longer accept (EINVAL: no longer listening, as after a network
// error or shutdown(2); EBADF, ENOTSOCK): waiting on it again would only fail again.
bool IsListenerFailure(int code);

// The mapped error of this thread's last failed socket operation; 0 when none failed yet.
int GetLastSocketError();
void SetLastSocketError(int code);
// Maps errno into this thread's last error and answers it.
int RecordSocketError();

// Name lookup of a host text that is not a dotted address: true with the IPv4 address in
// network byte order, false when the name does not resolve. Replaceable so tests need no DNS.
using HostLookupFunction = bool (*)(const char* name, unsigned int* address);
bool LookupHostName(const char* name, unsigned int* address);
// Installs a lookup (null restores the system's) and answers the one it replaces.
HostLookupFunction SetHostLookup(HostLookupFunction lookup);

} // namespace Network
