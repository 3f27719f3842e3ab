// Settings and queries of a session's sockets and connections, found by id (and peer).
// Flags and option words are written under the table lock taken for writing: the I/O thread and
// the operations read them under the same lock.

#include "network/Network_Session.h"

namespace Network
{

// Takes the table lock, for writing when `exclusive` is set and for reading otherwise. When `peer`
// is given it looks up a connection, and otherwise a socket. On a hit it returns with the lock
// still held, so every caller must call UnlockTable once it is done with the record. On a miss it
// releases the lock itself and returns null. If the lock cannot be taken it also returns null,
// without holding anything.
NetSocket* Beck_Session::LockAndFind(bool exclusive, int id, const NetAddress* peer)
{
    const bool locked = exclusive ? PAL::ThreadManager::WriteLock(tableLock) : PAL::ThreadManager::ReadLock(tableLock);
    if (!locked)
        return nullptr;
    NetSocket* record = peer ? FindConnection(id, *peer) : FindSocket(id);
    if (!record)
        UnlockTable();
    return record;
}

// Releases the table lock, whether it was taken for reading or for writing.
void Beck_Session::UnlockTable()
{
    PAL::ThreadManager::UnlockReadWriteLock(tableLock);
}

bool Beck_Session::HasSocket(int id)
{
    if (!LockAndFind(false, id, nullptr))
        return false;
    UnlockTable();
    return true;
}

bool Beck_Session::HasConnection(int id, const NetAddress& peer)
{
    if (!LockAndFind(false, id, &peer))
        return false;
    UnlockTable();
    return true;
}

// Clears `peers` only after the lock is taken, so a failed lock leaves the vector as it was.
// Connections already marked closing are skipped. It returns true even when no connection of `id`
// exists, leaving `peers` empty.
bool Beck_Session::GetConnectionPeers(int id, std::vector<NetAddress>& peers)
{
    if (!PAL::ThreadManager::ReadLock(tableLock))
        return false;
    peers.clear();
    for (const NetSocket& record : connections)
        if (record.GetId() == id && !record.closing)
            peers.push_back(record.GetPeerAddress());
    UnlockTable();
    return true;
}

bool Beck_Session::GetSocketType(int id, int& type)
{
    NetSocket* record = LockAndFind(false, id, nullptr);
    if (!record)
        return false;
    type = record->GetType();
    UnlockTable();
    return true;
}

bool Beck_Session::GetSocketAddress(int id, NetAddress& address)
{
    NetSocket* record = LockAndFind(false, id, nullptr);
    if (!record)
        return false;
    address = record->QueryLocalAddress();
    UnlockTable();
    return true;
}

bool Beck_Session::GetConnectionAddress(int id, const NetAddress& peer, NetAddress& address)
{
    NetSocket* record = LockAndFind(false, id, &peer);
    if (!record)
        return false;
    address = record->QueryLocalAddress();
    UnlockTable();
    return true;
}

bool Beck_Session::GetSocketPeerAddress(int id, NetAddress& address)
{
    NetSocket* record = LockAndFind(false, id, nullptr);
    if (!record)
        return false;
    address = record->GetPeerAddress();
    UnlockTable();
    return true;
}

// Stores the option word under the write lock, then applies the bits to the socket after the lock
// is released. The stored word is updated even when SwitchOptions fails. The return value only
// tells whether the socket switch worked.
bool Beck_Session::SetOptionsOf(int id, const NetAddress* peer, std::uint32_t bits)
{
    NetSocket* record = LockAndFind(true, id, peer);
    if (!record)
        return false;
    // The word keeps earlier bits; the socket mirrors the bits of this call.
    record->SetOptions(record->GetOptions() | bits);
    // The in-use count is raised before the lock is dropped, so the record is still there while
    // SwitchOptions runs without the lock.
    record->AddUse();
    UnlockTable();
    const bool switched = record->SwitchOptions(bits);
    record->ReleaseUse();
    return switched;
}

bool Beck_Session::SetSocketOptions(int id, std::uint32_t bits)
{
    return SetOptionsOf(id, nullptr, bits);
}

bool Beck_Session::SetConnectionOptions(int id, const NetAddress& peer, std::uint32_t bits)
{
    return SetOptionsOf(id, &peer, bits);
}

bool Beck_Session::GetSocketOptions(int id, std::uint32_t& bits)
{
    NetSocket* record = LockAndFind(false, id, nullptr);
    if (!record)
        return false;
    bits = record->GetOptions();
    UnlockTable();
    return true;
}

bool Beck_Session::GetConnectionOptions(int id, const NetAddress& peer, std::uint32_t& bits)
{
    NetSocket* record = LockAndFind(false, id, &peer);
    if (!record)
        return false;
    bits = record->GetOptions();
    UnlockTable();
    return true;
}

// Replaces the whole flag word, unlike SetOptionsOf, which ORs new bits into the old ones. No
// socket call is made, so success only means the record was found.
bool Beck_Session::SetFlagsOf(int id, const NetAddress* peer, std::uint32_t flags)
{
    NetSocket* record = LockAndFind(true, id, peer);
    if (!record)
        return false;
    record->SetFlags(flags);
    UnlockTable();
    return true;
}

bool Beck_Session::SetSocketFlags(int id, std::uint32_t flags)
{
    return SetFlagsOf(id, nullptr, flags);
}

bool Beck_Session::SetConnectionFlags(int id, const NetAddress& peer, std::uint32_t flags)
{
    return SetFlagsOf(id, &peer, flags);
}

bool Beck_Session::GetSocketFlags(int id, std::uint32_t& flags)
{
    NetSocket* record = LockAndFind(false, id, nullptr);
    if (!record)
        return false;
    flags = record->GetFlags();
    UnlockTable();
    return true;
}

bool Beck_Session::GetConnectionFlags(int id, const NetAddress& peer, std::uint32_t& flags)
{
    NetSocket* record = LockAndFind(false, id, &peer);
    if (!record)
        return false;
    flags = record->GetFlags();
    UnlockTable();
    return true;
}

// Each value is a separate atomic store with no lock around the group, so a concurrent accept may
// see some old values and some new ones. A zero `total` or `perAddress` turns that limit off in
// MakeRoomForConnection.
void Beck_Session::SetUnconfirmedLimits(std::uint32_t total, std::uint32_t perAddress, double graceMilliseconds,
                                        AdmissionRequestCheck isRequest)
{
    admissionRequestCheck.store(isRequest);
    unconfirmedLimit.store(total);
    unconfirmedPerAddress.store(perAddress);
    // A grace that is not positive is stored as zero. For example, -5.0 becomes 0.0, so every
    // unconfirmed connection is at once old enough to be closed.
    unconfirmedGrace.store(graceMilliseconds > 0.0 ? graceMilliseconds : 0.0);
}

// A confirmed connection no longer holds one of the unconfirmed places counted in
// MakeRoomForConnection.
bool Beck_Session::ConfirmConnection(int id, const NetAddress& peer)
{
    NetSocket* record = LockAndFind(true, id, &peer);
    if (!record)
        return false;
    record->confirmed = true;
    UnlockTable();
    return true;
}

} // namespace Network
