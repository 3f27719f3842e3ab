// The socket operations of a session: open, close, listen, accept, connect, receive, send.
// The lookup pattern: under the table lock (reading) find the record, read the fields other
// threads change, raise its in-use count; work without the lock; lower the count.

#include "network/Network_Session.h"
#include "network/Network_SocketErrors.h"
#include "network/Network_StreamCut.h"

#include "core/Core_Clock.h"
#include "core/Core_PoolAllocator.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <vector>

namespace Network
{

namespace
{
using Clock = std::chrono::steady_clock;

// Clamps to zero because poll treats a negative timeout as waiting forever. A deadline that has
// already passed therefore gives a poll that returns at once.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the handle is ready for `events` or the deadline passes (interruptions retried).
bool WaitReady(int handle, short events, Clock::time_point deadline)
{
    for (;;)
    {
        pollfd entry{handle, events, 0};
        const int result = poll(&entry, 1, MillisecondsLeft(deadline));
        if (result > 0)
            return true;
        // A result of 0 is a timeout. Any error other than EINTR ends the wait. After an EINTR the
        // loop polls again with the time that is left.
        if (result == 0 || errno != EINTR || Clock::now() >= deadline)
            return false;
    }
}

// A blocking connect that gives up at the deadline: the socket connects non-blocking and is
// switched back once the outcome is known.
bool ConnectWithin(NetSocket& socket, const NetAddress& target, Clock::time_point deadline)
{
    const int handle = socket.GetHandle();
    const int modes = fcntl(handle, F_GETFL, 0);
    // If the socket's mode cannot be read or changed, it falls back to a plain Connect with no
    // deadline.
    if (modes < 0 || fcntl(handle, F_SETFL, modes | O_NONBLOCK) != 0)
        return socket.Connect(target);
    bool ok = socket.Connect(target);
    // A would-block result means the connect is in progress. Once the handle is writable, the
    // socket's pending error decides: zero means the socket connected. If the deadline passes,
    // `ok` stays false.
    if (!ok && GetLastSocketError() == kErrorWouldBlock && WaitReady(handle, POLLOUT, deadline))
        ok = socket.TakePendingError() == 0;
    // The original mode is restored on every path that switched it.
    fcntl(handle, F_SETFL, modes);
    return ok;
}

int BytesWaiting(int handle)
{
    int count = 0;
    // Returns -1 when the ioctl fails, which callers treat as an error rather than as zero bytes
    // waiting.
    return ioctl(handle, FIONREAD, &count) == 0 ? count : -1;
}

// Turns an allocation failure into null, so callers can check the result instead of catching.
std::uint8_t* AllocateBlock(std::size_t length)
{
    try
    {
        return static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(length, __FILE__, __LINE__));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

// Copies, under the read lock, the fields that other threads change into `use`, so the caller can
// work without the lock. The raised in-use count keeps the record alive until the caller calls
// ReleaseUse on `use.record`. On failure `use` is left untouched and nothing needs releasing.
bool Beck_Session::AcquireSocket(int id, RecordUse& use)
{
    if (!PAL::ThreadManager::ReadLock(tableLock))
        return false;
    NetSocket* record = FindSocket(id);
    if (!record)
    {
        UnlockTable();
        return false;
    }
    use.record = record;
    use.type = record->GetType();
    use.connected = record->connected;
    use.flags = record->GetFlags();
    use.options = record->GetOptions();
    use.peer = record->GetPeerAddress();
    record->AddUse();
    UnlockTable();
    return true;
}

// Under the write lock it rejects a duplicate id and any call made once `running` is false. Only
// the socket-level option bits go to Open. Flags, options and the local address are stored even
// when opening fails, so the close path sees a complete record. ApplyOptions runs only if every
// earlier step succeeded. The kSocketOpened event is delivered after the lock is released.
NetSocket* Beck_Session::OpenSocket(int id, int type, const NetAddress& address, std::uint32_t flags,
                                    std::uint32_t options)
{
    if (!PAL::ThreadManager::WriteLock(tableLock))
        return nullptr;
    // Once the shut-down has begun a new socket would never be closed.
    if (!running.load() || FindSocket(id))
    {
        UnlockTable();
        return nullptr;
    }
    NetSocket* record = nullptr;
    try
    {
        record = &sockets.emplace_back();
    }
    catch (const std::bad_alloc&)
    {
        UnlockTable();
        return nullptr;
    }
    record->SetId(id);
    // Because of the short-circuit, the record's mutexes are created only if Open succeeds.
    bool ok = record->Open(type, address, options & kSocketLevelOptions) && CreateRecordMutexes(*record);
    record->SetLocalAddress(address);
    record->SetFlags(flags);
    record->SetOptions(options);
    ok = ok && record->ApplyOptions(options);
    UnlockTable();
    // CloseSocket takes the write lock itself, so it can only run after UnlockTable.
    if (!ok)
    {
        // The half-made record goes through the close queue (SocketClosed follows).
        CloseSocket(id, false);
        return nullptr;
    }
    NetworkEvent opened(kSocketOpened, this, handler, id, nullptr, NetAddress(), nullptr, false);
    DeliverEvent(&opened);
    return record;
}

// Finds the record only while the session is running. It queues a close request and marks the
// record closing. When `wait` is set, `done` lives on this stack frame and its address sits in the
// queued request, so the loop must not return before the flag is set. The wait yields with
// Sleep(0) for the first 100 turns, then sleeps 1 ms per turn.
bool Beck_Session::QueueClose(bool connection, int id, const NetAddress& peer, bool wait, bool)
{
    if (!PAL::ThreadManager::WriteLock(tableLock))
        return false;
    NetSocket* record = running.load() ? (connection ? FindConnection(id, peer) : FindSocket(id)) : nullptr;
    if (!record)
    {
        UnlockTable();
        return false;
    }
    std::atomic<bool> done{false};
    if (!QueueCloseLocked(*record, connection, id, peer, wait ? &done : nullptr))
    {
        UnlockTable();
        return false;
    }
    UnlockTable();
    // Ends when the I/O thread has closed the record, or the shut-down has removed it.
    for (int turn = 0; wait && !done.load(); ++turn)
        PAL::ThreadManager::Sleep(turn < 100 ? 0 : 1, nullptr);
    return true;
}

// The caller must hold the write lock. The request carries the peer only for a connection.
// `closing` is set only after the push succeeds, so a failed push leaves the record as it was.
bool Beck_Session::QueueCloseLocked(NetSocket& record, bool connection, int id, const NetAddress& peer,
                                    std::atomic<bool>* completion)
{
    try
    {
        closeQueue.push_back(QueuedRequest{
            NetworkEvent(kCloseRequest, this, nullptr, id, nullptr, connection ? peer : NetAddress(), nullptr, connection),
            completion, 0});
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    record.closing = true;
    return true;
}

bool Beck_Session::CloseSocket(int id, bool wait)
{
    return QueueClose(false, id, NetAddress(), wait, false);
}

bool Beck_Session::CloseConnection(int id, const NetAddress& peer, bool wait)
{
    return QueueClose(true, id, peer, wait, false);
}

void Beck_Session::CloseBrokenStream(const RecordUse&, int id, const NetAddress& peer, bool connection)
{
    // Never waits for the close, because callers reach this from the receive and send paths.
    QueueClose(connection, id, peer, false, false);
}

// Listens without the table lock, working only from the raised in-use count. The `listened` mark
// is then set under the write lock.
bool Beck_Session::Listen(int id, int backlog)
{
    RecordUse use;
    if (!AcquireSocket(id, use))
        return false;
    const bool listening = use.record->Listen(backlog);
    if (listening && PAL::ThreadManager::WriteLock(tableLock))
    {
        use.record->listened = true;
        UnlockTable();
    }
    use.record->ReleaseUse();
    return listening;
}

bool Beck_Session::Accept(int id, NetAddress& peer)
{
    RecordUse use;
    if (!AcquireSocket(id, use))
        return false;
    NetSocket* listener = use.record;
    // A socket served by the I/O thread is not accepted on here.
    bool ok = !(use.flags & kSocketServedByIoThread);
    // The connection is built on the stack with the listener's id, flags, options and local
    // address. It enters the table only at the end, so each failure path below closes it and
    // destroys its mutexes itself.
    NetSocket connection;
    NetAddress connectionPeer;
    if (ok)
    {
        connection.SetId(id);
        connection.SetFlags(use.flags);
        connection.SetOptions(use.options);
        connection.SetLocalAddress(listener->QueryLocalAddress());
        connection.accepted = true;
        connection.connected = true;
        ok = listener->Accept(connection, connectionPeer);
        // The stamp is taken after Accept returns, and the grace in MakeRoomForConnection counts
        // from it.
        connection.acceptedAt = Core::GetTimeMilliseconds();
    }
    // The listener's use is released before the write lock is taken, so a blocking accept never
    // holds the table.
    listener->ReleaseUse();
    if (!ok)
        return false;
    connectionPeer.UpdateHostText();
    connection.SetPeerAddress(connectionPeer);
    if (!CreateRecordMutexes(connection))
    {
        connection.Close();
        DestroyRecordMutexes(connection);
        return false;
    }
    if (!PAL::ThreadManager::WriteLock(tableLock))
    {
        connection.Close();
        DestroyRecordMutexes(connection);
        return false;
    }
    // MakeRoomForConnection may queue closes of older connections, or refuse the newcomer.
    if (!running.load() || !MakeRoomForConnection(connection))
    {
        UnlockTable();
        connection.Close();
        DestroyRecordMutexes(connection);
        return false;
    }
    connections.push_back(std::move(connection));
    UnlockTable();
    peer = connectionPeer;
    return true;
}

// The caller holds the write lock. If both limits are zero, every newcomer is admitted and its
// address is not added to recentAccepts. Otherwise the address is recorded, and the newcomer is
// admitted at once when it stays within both limits. When it would not, the per-address limit is
// enforced first by closing old places of that address. The total limit is then enforced by taking
// a place from a renewing address, or by closing the oldest places of any address. If neither
// frees room, the newcomer is refused and reported.
bool Beck_Session::MakeRoomForConnection(const NetSocket& newcomer)
{
    const std::uint32_t total = unconfirmedLimit.load();
    const std::uint32_t perAddress = unconfirmedPerAddress.load();
    if (total == 0 && perAddress == 0)
        return true;
    const int id = newcomer.GetId();
    const std::uint32_t host = newcomer.GetPeerAddress().GetAddress();
    const double now = Core::GetTimeMilliseconds();
    // The threshold is expressed in the units RecentAccepts counts in: kRenewingAccepts times
    // kOne.
    constexpr std::uint32_t kRenewing = kRenewingAccepts * RecentAccepts::kOne;
    const std::uint32_t newcomerCount = recentAccepts.Add(host, now);
    // The places: the unconfirmed connections of the listener, in accept order (oldest first);
    // records already closing hold none.
    const auto holds = [id](const NetSocket& record) {
        return record.accepted && !record.confirmed && !record.closing && record.GetId() == id;
    };
    // Counted without building anything: below the limits that is all an accept costs.
    std::size_t inAll = 0;
    std::size_t ofAddress = 0;
    for (const NetSocket& record : connections)
    {
        if (!holds(record))
            continue;
        ++inAll;
        ofAddress += record.GetPeerAddress().GetAddress() == host ? 1 : 0;
    }
    // The comparison is `>=` because the newcomer adds one place. For example, with perAddress 3
    // and 3 places already held by the host, admitting it would make 4. Closing one old place of
    // that host brings it back to 2, and the newcomer then makes 3.
    const bool overAddress = perAddress != 0 && ofAddress >= perAddress;
    if (!overAddress && (total == 0 || inAll < total))
        return true;

    const double grace = unconfirmedGrace.load();
    // Queues the close, reports it, and lowers `inAll` and `ofAddress` so the loops see the new
    // counts. It returns false when queueing fails, which stops the caller's loop.
    const auto close = [&](NetSocket& record, UnconfirmedCloseReason reason) {
        const NetAddress peer = record.GetPeerAddress();
        if (!QueueCloseLocked(record, true, id, peer, nullptr))
            return false;
        ReportUnconfirmedClose(id, peer, false, reason);
        --inAll;
        ofAddress -= peer.GetAddress() == host ? 1 : 0;
        return true;
    };
    // Closes the oldest places past the grace that have not asked (of the newcomer's address
    // only, or of any) until fewer than `limit` are left; whether that was done.
    const auto closeOld = [&](bool ofHost, std::uint32_t limit) {
        // `count` refers to the live counter, so each close made by `close` can end this loop.
        const std::size_t& count = ofHost ? ofAddress : inAll;
        for (NetSocket& record : connections)
        {
            if (count < limit)
                break;
            if (!holds(record) || record.asked || now - record.acceptedAt < grace ||
                (ofHost && record.GetPeerAddress().GetAddress() != host))
                continue;
            if (!close(record, ofHost ? UnconfirmedCloseReason::FromAddress : UnconfirmedCloseReason::InAll))
                break;
        }
        return count < limit;
    };
    // A place of the renewing address with the highest count (on equal counts the one whose
    // oldest place came first, as the first seen in accept order is kept), when that count is
    // above the newcomer's own: its oldest that has not asked, else its oldest. A household that
    // has come back a few times stays below a flood's count. One pass, a count looked up a place.
    const auto takeFromRenewing = [&]() {
        NetSocket* first = nullptr;
        NetSocket* silent = nullptr;
        std::uint32_t chosen = 0;
        std::uint32_t highest = 0;
        for (NetSocket& record : connections)
        {
            if (!holds(record))
                continue;
            const std::uint32_t address = record.GetPeerAddress().GetAddress();
            if (first && address == chosen)
            {
                // For the chosen address, keeps the first of its records that has not asked. Once
                // such a record is found, it stays chosen.
                silent = silent || record.asked ? silent : &record;
                continue;
            }
            const std::uint32_t count = recentAccepts.Count(address, now);
            // The candidate must reach the renewing threshold and be strictly above the newcomer's
            // count and the highest count so far. The strict comparison lets an earlier address
            // win a tie.
            if (count < kRenewing || count <= newcomerCount || count <= highest)
                continue;
            chosen = address;
            highest = count;
            first = &record;
            silent = record.asked ? nullptr : &record;
        }
        // The grace is not checked here. A record that has asked is closed only if every place of
        // the address has asked.
        return first && close(silent ? *silent : *first, UnconfirmedCloseReason::AddressRenews);
    };
    try
    {
        // If the host's old places cannot be closed, the newcomer is refused even when the total
        // limit still has room.
        if (overAddress && !closeOld(true, perAddress))
        {
            ReportUnconfirmedClose(id, newcomer.GetPeerAddress(), true, UnconfirmedCloseReason::FromAddress);
            return false;
        }
        // The per-address closes may already have brought `inAll` under `total`. Otherwise the
        // renewing address is tried before the oldest places of any address.
        if (total == 0 || inAll < total || takeFromRenewing() || closeOld(false, total))
            return true;
        ReportUnconfirmedClose(id, newcomer.GetPeerAddress(), true, UnconfirmedCloseReason::InAll);
        return false;
    }
    catch (const std::bad_alloc&)
    {
        // Closes queued before an allocation failure stay queued, and the newcomer is refused.
        return false;
    }
}

// Without an installed check, nothing counts as asking. The header length includes the header, so
// the callback receives the payload after the header and its length minus kSize. The first block
// that is a request returns true.
bool Beck_Session::AsksAdmission(const MessageBlocks& blocks) const
{
    const AdmissionRequestCheck isRequest = admissionRequestCheck.load();
    if (!isRequest)
        return false;
    for (const std::uint8_t* block : blocks)
    {
        const MessageHeader header = MessageHeader::Read(block);
        if (isRequest(header.type, block + MessageHeader::kSize,
                      header.length - static_cast<std::uint32_t>(MessageHeader::kSize)))
            return true;
    }
    return false;
}

bool Beck_Session::Connect(int id, const NetAddress& target)
{
    RecordUse use;
    if (!AcquireSocket(id, use))
        return false;
    NetSocket* record = use.record;
    bool ok = false;
    // A non-blocking socket only queues the request, at most one per id. So true means queued, not
    // connected.
    if (use.options & kOptionNonBlocking)
    {
        if (PAL::ThreadManager::WriteLock(tableLock))
        {
            bool queued = false;
            for (const QueuedRequest& request : connectQueue)
                queued = queued || request.event.socketId == id;
            if (!queued && running.load())
            {
                try
                {
                    connectQueue.push_back(
                        QueuedRequest{NetworkEvent(kConnectRequest, this, handler, id, nullptr, target, nullptr, false)});
                    ok = true;
                }
                catch (const std::bad_alloc&)
                {
                }
            }
            UnlockTable();
        }
    }
    else if (ConnectWithin(*record, target, Clock::now() + std::chrono::milliseconds(receiveTimeout.load())))
    {
        if (PAL::ThreadManager::WriteLock(tableLock))
        {
            record->connected = true;
            record->SetPeerAddress(target);
            UnlockTable();
            ok = true;
        }
    }
    record->ReleaseUse();
    return ok;
}

// Returns the number of bytes waiting, or -1 on an error, on timeout, or when nothing is waiting
// on a non-blocking socket.
int Beck_Session::WaitForData(NetSocket& socket, bool nonBlocking)
{
    const int handle = socket.GetHandle();
    int count = BytesWaiting(handle);
    if (count > 0)
        return count;
    if (count < 0 || nonBlocking)
        return -1;
    if (!WaitReady(handle, POLLIN, Clock::now() + std::chrono::milliseconds(receiveTimeout.load())))
        return -1;
    count = BytesWaiting(handle);
    // Readable with nothing counted: an end of stream or an empty datagram; the read tells.
    return count < 0 ? -1 : (count > 0 ? count : 1);
}

// Reads, under the receive mutex, what is waiting into buffer 0. CutStreamMessages splits it into
// message blocks and calls `readMore` to finish a message that is only partly there. Every result
// other than Done marks the stream broken, because its framing is lost. A failed or empty first
// read returns false without marking it broken.
bool Beck_Session::ReceiveStream(NetSocket& socket, int id, const NetAddress& peer, bool nonBlocking, EventList& events,
                                 bool& broken)
{
    const int count = WaitForData(socket, nonBlocking);
    if (count < 0 || !PAL::ThreadManager::LockMutex(socket.receiveMutex))
        return false;
    if (!socket.EnsureBuffer(static_cast<std::uint32_t>(count), 0))
    {
        PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
        return false;
    }
    const int received = socket.Receive(socket.GetBuffer(0), count, 0);
    if (received <= 0)
    {
        PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
        return false;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(receiveTimeout.load());
    // The deadline is fixed once, so all extra reads made for one call share a single timeout.
    const ReadMoreFunction readMore = [&socket, deadline](std::uint8_t* buffer, int size) {
        if (!WaitReady(socket.GetHandle(), POLLIN, deadline))
            return -1;
        return socket.Receive(buffer, size, 0);
    };
    MessageBlocks blocks;
    std::uint32_t badLength = 0;
    // If cutting throws bad_alloc, `result` stays Incomplete and the stream is treated as broken.
    CutResult result = CutResult::Incomplete;
    try
    {
        result = CutStreamMessages(socket.GetBuffer(0), static_cast<std::size_t>(received), readMore, blocks, &badLength);
    }
    catch (const std::bad_alloc&)
    {
    }
    PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
    // Blocks cut before a failure are still delivered as events.
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        try
        {
            events.emplace_back(kMessageReceived, this, handler, id, &socket, peer, blocks[i], false);
        }
        catch (const std::bad_alloc&)
        {
            // The blocks before `i` already belong to events in the list. Only the ones from `i`
            // on are freed here.
            for (std::size_t j = i; j < blocks.size(); ++j)
                Core::HeapFreeArray(blocks[j]);
            return false;
        }
    }
    if (result == CutResult::Done)
        return true;
    // The stream's framing is lost: what follows would be taken for headers.
    if (result == CutResult::BadLength)
        ReportBadStream(id, peer, ("bad message length " + Core::String::FromInt(static_cast<int>(badLength))).c_str());
    broken = true;
    return false;
}

// Reads one datagram per turn under the receive mutex and loops while more bytes are waiting. A
// valid datagram is copied into its own block before the mutex is released, because the buffer is
// reused. Empty datagrams are dropped silently, and the other failed checks are reported.
bool Beck_Session::ReceiveDatagrams(NetSocket& socket, int id, bool nonBlocking, EventList& events)
{
    int count = WaitForData(socket, nonBlocking);
    if (count < 0)
        return false;
    for (;;)
    {
        if (!PAL::ThreadManager::LockMutex(socket.receiveMutex))
            return false;
        if (!socket.EnsureBuffer(static_cast<std::uint32_t>(count), 0))
        {
            PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
            return false;
        }
        NetAddress sender;
        const int received = socket.ReceiveFrom(socket.GetBuffer(0), count, sender, 0);
        if (received < 0)
        {
            PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
            return false;
        }
        sender.UpdateHostText();
        std::uint32_t length = 0;
        const DatagramCheck check = CheckDatagram(socket.GetBuffer(0), static_cast<std::size_t>(received), length);
        // Only `length` bytes, as given by CheckDatagram, are copied into the block.
        std::uint8_t* block = check == DatagramCheck::Valid ? AllocateBlock(length) : nullptr;
        if (block)
            std::memcpy(block, socket.GetBuffer(0), length);
        PAL::ThreadManager::UnlockMutex(socket.receiveMutex);
        if (check != DatagramCheck::Valid && check != DatagramCheck::Empty)
            ReportDroppedDatagram(id, sender, DescribeDatagramCheck(check));
        if (block)
        {
            try
            {
                events.emplace_back(kMessageReceived, this, handler, id, &socket, sender, block, false);
            }
            catch (const std::bad_alloc&)
            {
                Core::HeapFreeArray(block);
                return false;
            }
        }
        count = BytesWaiting(socket.GetHandle());
        if (count <= 0)
            return true;
    }
}

// For a stream socket that is not connected itself, this serves its accepted connections. It
// raises the in-use count of each connection that is not closing, then polls them all together
// with one deadline, which is zero when non-blocking.
bool Beck_Session::ReceiveOnConnections(int id, bool nonBlocking, EventList& events)
{
    struct Collected
    {
        NetSocket* record;
        NetAddress peer;
    };
    std::vector<Collected> collected;
    if (!PAL::ThreadManager::ReadLock(tableLock))
        return false;
    for (NetSocket& record : connections)
    {
        if (record.GetId() != id || record.closing)
            continue;
        collected.push_back({&record, record.GetPeerAddress()});
        record.AddUse();
    }
    UnlockTable();
    if (collected.empty())
        return false;
    std::vector<pollfd> entries;
    for (const Collected& connection : collected)
        entries.push_back(pollfd{connection.record->GetHandle(), POLLIN, 0});
    const auto deadline = Clock::now() + std::chrono::milliseconds(nonBlocking ? 0 : receiveTimeout.load());
    int ready = 0;
    do
        ready = poll(entries.data(), entries.size(), MillisecondsLeft(deadline));
    while (ready < 0 && errno == EINTR && Clock::now() < deadline);
    bool ok = ready > 0;
    for (std::size_t i = 0; ok && i < collected.size(); ++i)
    {
        // POLLHUP and POLLERR are included so the read can see the end of the stream or the error.
        if (!(entries[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        bool broken = false;
        // The read is non-blocking because poll already showed data. The loop stops at the first
        // failure, but every collected use is still released below.
        ok = ReceiveStream(*collected[i].record, id, collected[i].peer, true, events, broken);
        if (broken)
            QueueClose(true, id, collected[i].peer, false, false);
    }
    for (const Collected& connection : collected)
        connection.record->ReleaseUse();
    return ok;
}

// Dispatches on the copied type and state: a connected stream, a stream's accepted connections, or
// a datagram socket. A socket served by the I/O thread is not read here.
bool Beck_Session::Receive(int id, EventList& events)
{
    RecordUse use;
    if (!AcquireSocket(id, use))
        return false;
    NetSocket& socket = *use.record;
    const bool nonBlocking = (use.options & kOptionNonBlocking) != 0;
    bool ok = false;
    bool broken = false;
    if (use.flags & kSocketServedByIoThread)
        ok = false;
    else if (use.type == kSocketStream && use.connected)
        ok = ReceiveStream(socket, id, use.peer, nonBlocking, events, broken);
    else if (use.type == kSocketStream)
        ok = ReceiveOnConnections(id, nonBlocking, events);
    else if (use.type == kSocketDatagram)
        ok = ReceiveDatagrams(socket, id, nonBlocking, events);
    socket.ReleaseUse();
    if (broken)
        CloseBrokenStream(use, id, use.peer, false);
    return ok;
}

// Loops over partial sends, retrying after EINTR and waiting on would-block until the deadline.
// Any other error, or a zero result, stops it. For example, if 40 of 100 bytes go out and a
// would-block then outlasts the deadline, `halfSent` is true and it returns false.
bool Beck_Session::SendWhole(NetSocket& socket, const std::uint8_t* data, std::uint32_t length, bool& halfSent)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(receiveTimeout.load());
    std::uint32_t done = 0;
    while (done < length)
    {
        const int result = socket.Send(data + done, static_cast<int>(length - done), 0);
        if (result > 0)
        {
            done += static_cast<std::uint32_t>(result);
            continue;
        }
        const int error = result < 0 ? GetLastSocketError() : 0;
        if (error == EINTR)
            continue;
        if (error != kErrorWouldBlock || !WaitReady(socket.GetHandle(), POLLOUT, deadline))
            break;
    }
    halfSent = done > 0 && done < length;
    return done == length;
}

bool Beck_Session::Send(int id, std::uint32_t type, const void* payload, std::int32_t payloadLength,
                        const NetAddress& target, std::int32_t* sent, bool)
{
    if (payloadLength < 0 || (payloadLength > 0 && !payload))
        return false;
    // The sum is computed in 64 bits so that a payload near the 32-bit maximum plus the header
    // cannot wrap before the check.
    const std::uint64_t total = static_cast<std::uint64_t>(payloadLength) + MessageHeader::kSize;
    // A peer refuses longer messages (and ends the stream that carries one).
    if (total > kMaximumMessageLength)
        return false;
    const auto length = static_cast<std::uint32_t>(total);
    RecordUse use;
    if (!AcquireSocket(id, use))
        return false;
    NetSocket& socket = *use.record;
    const auto build = [&](std::uint8_t* block) {
        MessageHeader(type, length).Write(block);
        if (payloadLength > 0)
            std::memcpy(block + MessageHeader::kSize, payload, static_cast<std::size_t>(payloadLength));
    };

    // A queued send hands the block to sendQueue, which then owns it. Otherwise the block is freed
    // here.
    if (use.flags & kSocketQueuedSends)
    {
        std::uint8_t* block = AllocateBlock(length);
        bool queued = false;
        if (block)
        {
            build(block);
            if (PAL::ThreadManager::WriteLock(tableLock))
            {
                if (running.load())
                {
                    try
                    {
                        sendQueue.push_back(QueuedRequest{
                            NetworkEvent(kSendRequest, this, handler, id, nullptr, target, block, false)});
                        queued = true;
                    }
                    catch (const std::bad_alloc&)
                    {
                    }
                }
                UnlockTable();
            }
            if (!queued)
                Core::HeapFreeArray(block);
        }
        socket.ReleaseUse();
        return queued;
    }

    bool ok = false;
    bool halfSent = false;
    bool connectionBroken = false;
    if (use.type == kSocketStream && use.connected)
    {
        // A connected stream sends only to its own peer. Buffer 1 is the send buffer and is used
        // only under the send mutex.
        if (target == use.peer && PAL::ThreadManager::LockMutex(socket.sendMutex))
        {
            if (socket.EnsureBuffer(length, 1))
            {
                build(socket.GetBuffer(1));
                ok = SendWhole(socket, socket.GetBuffer(1), length, halfSent);
            }
            PAL::ThreadManager::UnlockMutex(socket.sendMutex);
        }
    }
    else if (use.type == kSocketStream)
    {
        NetSocket* connection = nullptr;
        if (PAL::ThreadManager::ReadLock(tableLock))
        {
            connection = FindConnection(id, target);
            if (connection)
                connection->AddUse();
            UnlockTable();
        }
        if (connection)
        {
            // Every immediate send through one listening socket goes one at a time.
            if (PAL::ThreadManager::LockMutex(socket.sendMutex))
            {
                if (socket.EnsureBuffer(length, 1))
                {
                    build(socket.GetBuffer(1));
                    // The listener's send buffer is written to the connection, whose raised in-use
                    // count keeps it alive during the send.
                    ok = SendWhole(*connection, socket.GetBuffer(1), length, connectionBroken);
                }
                PAL::ThreadManager::UnlockMutex(socket.sendMutex);
            }
            connection->ReleaseUse();
        }
    }
    else if (use.type == kSocketDatagram)
    {
        if (PAL::ThreadManager::LockMutex(socket.sendMutex))
        {
            if (socket.EnsureBuffer(length, 1))
            {
                build(socket.GetBuffer(1));
                // A datagram that goes out short counts as a failure.
                ok = socket.SendTo(socket.GetBuffer(1), static_cast<int>(length), target, 0) == static_cast<int>(length);
            }
            PAL::ThreadManager::UnlockMutex(socket.sendMutex);
        }
    }
    socket.ReleaseUse();
    // A stream left half-sent would make every later message mis-framed.
    if (halfSent)
        CloseBrokenStream(use, id, use.peer, false);
    if (connectionBroken)
        CloseBrokenStream(use, id, target, true);
    // `*sent` counts the header as well as the payload.
    if (ok && sent)
        *sent = static_cast<std::int32_t>(length);
    return ok;
}

} // namespace Network
