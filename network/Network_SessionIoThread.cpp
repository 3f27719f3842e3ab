// The session's I/O thread: under the table lock it serves the close, connect and send queues
// and gathers the sockets to watch; it waits in poll; then it accepts, receives, completes
// connects and sends. Events are posted after the table lock is released.

#include "network/Network_Session.h"
#include "network/Network_SocketErrors.h"
#include "network/Network_StreamCut.h"

#include "core/Core_Clock.h"
#include "core/Core_PoolAllocator.h"

#include <poll.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>

namespace Network
{

namespace
{
// The most handles of one kind watched per cycle; further sockets wait for a later cycle.
constexpr std::size_t kMaximumWatched = 64;
// The datagram socket a host keeps for all its clients survives receive errors.
constexpr int kSharedDatagramId = 4;

constexpr short kReadable = POLLIN | POLLPRI | POLLERR | POLLHUP;
constexpr short kWritable = POLLOUT | POLLERR | POLLHUP;
} // namespace

void Beck_Session::IoThread(PAL::ThreadRecord* record)
{
    auto* session = static_cast<Beck_Session*>(record->GetUserData());
    session->RunIoCycles(record);
    // The last touch of the session: the shut-down waits for this flag.
    PAL::Mutex* mutex = session->exitMutex;
    PAL::ThreadManager::LockMutex(mutex);
    session->ioThreadExited = true;
    PAL::ThreadManager::SignalCondition(session->exitCondition, false);
    PAL::ThreadManager::UnlockMutex(mutex);
}

void Beck_Session::RunIoCycles(PAL::ThreadRecord* thread)
{
    struct ReadCandidate
    {
        NetSocket* record;
        bool listening;
        bool connection;
        bool mayAsk; // an accepted connection, not yet confirmed, that has not asked
        std::uint32_t flags;
        std::uint32_t options;
    };
    struct WriteCandidate
    {
        NetSocket* record;
        bool connecting;
        RequestQueue::iterator entry; // the connect or send request it serves
        bool handled;
    };
    std::vector<ReadCandidate> reads;
    std::vector<WriteCandidate> writes;
    std::vector<std::size_t> excepts; // indices into writes
    std::vector<pollfd> watched;
    std::vector<NetworkEvent> events;
    std::vector<int> failedListeners;
    Core::Stopwatch stopwatch;
    stopwatch.Start();
    double oversleep = 0.0;
    // Out of descriptors: the listeners stay unwatched until a close here frees one or the
    // retry interval has passed (descriptors freed elsewhere in the process).
    bool acceptPaused = false;
    std::chrono::steady_clock::time_point acceptPausedAt;

    const auto isWriteCandidate = [&writes](const NetSocket* record) {
        for (const WriteCandidate& candidate : writes)
            if (candidate.record == record)
                return true;
        return false;
    };
    const auto failRequest = [this, &events](EventKind kind, const QueuedRequest& request) {
        events.emplace_back(kind, this, handler, request.event.socketId, nullptr, request.event.address, nullptr, true);
    };

    for (;;)
    {
        ioCycles.fetch_add(1, std::memory_order_relaxed);
        const std::uint32_t timeout = selectTimeout.load();
        if (!PAL::ThreadManager::WriteLock(tableLock))
        {
            if (!PAL::ThreadManager::Sleep(timeout, thread))
                return;
            continue;
        }
        if (!PAL::ThreadManager::IsThreadRunning(thread))
        {
            UnlockTable();
            return;
        }
        reads.clear();
        writes.clear();
        excepts.clear();

        // Closes: a record still in use by another thread waits for a later cycle.
        for (auto it = closeQueue.begin(); it != closeQueue.end();)
        {
            const bool connection = it->event.failed;
            std::list<NetSocket>& list = connection ? connections : sockets;
            auto found = list.begin();
            for (; found != list.end(); ++found)
                if (found->GetId() == it->event.socketId && (!connection || found->GetPeerAddress() == it->event.address))
                    break;
            if (found == list.end())
            {
                it = closeQueue.erase(it);
                continue;
            }
            if (ReadUseCount(*found) > 0 || !found->Close())
            {
                ++it;
                continue;
            }
            const NetAddress peer = found->GetPeerAddress();
            acceptPaused = false;
            DestroyRecordMutexes(*found);
            list.erase(found);
            if (it->completion)
                it->completion->store(true);
            events.emplace_back(connection ? kConnectionClosed : kSocketClosed, this, handler, it->event.socketId, nullptr,
                                peer, nullptr, false);
            it = closeQueue.erase(it);
        }

        // Connects.
        for (auto it = connectQueue.begin(); it != connectQueue.end();)
        {
            NetSocket* record = FindSocket(it->event.socketId);
            if (!record || record->GetHandle() == NetSocket::kNoHandle)
            {
                failRequest(kConnectResult, *it);
                it = connectQueue.erase(it);
                continue;
            }
            if (!record->connecting)
            {
                record->connecting = true;
                if (!record->Connect(it->event.address) && GetLastSocketError() != kErrorWouldBlock)
                {
                    record->connecting = false;
                    failRequest(kConnectResult, *it);
                    it = connectQueue.erase(it);
                    continue;
                }
            }
            if (writes.size() < kMaximumWatched && !isWriteCandidate(record))
            {
                writes.push_back({record, true, it, false});
                if (excepts.size() < kMaximumWatched)
                    excepts.push_back(writes.size() - 1);
            }
            ++it;
        }

        // Sends: one message per sender and cycle, the first of its requests.
        for (auto it = sendQueue.begin(); it != sendQueue.end();)
        {
            NetSocket* record = FindSocket(it->event.socketId);
            NetSocket* sender = nullptr;
            bool keep = false;
            if (record && record->GetType() == kSocketStream && record->connected)
                sender = record->GetPeerAddress() == it->event.address ? record : nullptr;
            else if (record && record->GetType() == kSocketStream && record->connecting)
                keep = true;
            else if (record && record->GetType() == kSocketStream)
                sender = FindConnection(it->event.socketId, it->event.address);
            else if (record && record->GetType() == kSocketDatagram)
                sender = record;
            if (!sender && !keep)
            {
                Core::HeapFreeArray(it->event.message);
                failRequest(kSendResult, *it);
                it = sendQueue.erase(it);
                continue;
            }
            if (sender && sender->GetHandle() != NetSocket::kNoHandle && writes.size() < kMaximumWatched &&
                !isWriteCandidate(sender))
                writes.push_back({sender, false, it, false});
            ++it;
        }

        // Receives: a stream that neither listens nor is connected has nothing to read, and a
        // record whose close was asked for is left alone.
        if (acceptPaused && std::chrono::steady_clock::now() - acceptPausedAt >=
                                std::chrono::milliseconds(acceptRetryInterval.load()))
            acceptPaused = false;
        failedListeners.clear();
        const auto gatherReads = [&reads, &failedListeners, acceptPaused](std::list<NetSocket>& list, bool connection) {
            for (NetSocket& record : list)
            {
                if (reads.size() >= kMaximumWatched)
                    return;
                if (!(record.GetFlags() & kSocketServedByIoThread) || record.closing ||
                    record.GetHandle() == NetSocket::kNoHandle)
                    continue;
                bool listening = false;
                if (record.GetType() == kSocketStream && !record.connected)
                {
                    listening = record.IsListening();
                    // It listened and no longer does (a network error, shutdown(2)): nothing
                    // would ever wake it, so it is closed like one whose accept fails.
                    if (!listening && record.listened)
                        failedListeners.push_back(record.GetId());
                    if (!listening || acceptPaused)
                        continue;
                }
                const bool mayAsk = connection && record.accepted && !record.confirmed && !record.asked;
                reads.push_back({&record, listening, connection, mayAsk, record.GetFlags(), record.GetOptions()});
            }
        };
        gatherReads(sockets, false);
        gatherReads(connections, true);
        UnlockTable();
        for (int id : failedListeners)
        {
            ReportListenerFailure(id, EINVAL);
            CloseSocket(id, false);
        }
        PostAll(events, thread);

        // Wait.
        watched.clear();
        for (const ReadCandidate& candidate : reads)
            watched.push_back({candidate.record->GetHandle(), POLLIN | POLLPRI, 0});
        for (const WriteCandidate& candidate : writes)
            watched.push_back({candidate.record->GetHandle(), POLLOUT, 0});
        for (std::size_t index : excepts)
            watched.push_back({writes[index].record->GetHandle(), POLLPRI, 0});
        if (watched.empty())
        {
            // The carry keeps the thread from oversleeping twice for one late wake-up.
            if (stopwatch.GetElapsed() > oversleep)
            {
                stopwatch.Reset();
                stopwatch.Start();
                PAL::ThreadManager::Sleep(timeout, thread);
                oversleep = stopwatch.GetElapsed() - timeout;
                stopwatch.Reset();
                stopwatch.Start();
            }
            else
            {
                PAL::ThreadManager::Sleep(0, nullptr);
            }
            continue;
        }
        // An interruption counts as a time-out.
        if (poll(watched.data(), watched.size(), static_cast<int>(timeout)) <= 0)
            continue;
        ioWakeUps.fetch_add(1, std::memory_order_relaxed);

        // Reads.
        for (std::size_t i = 0; i < reads.size(); ++i)
        {
            if (!(watched[i].revents & kReadable))
                continue;
            NetSocket& record = *reads[i].record;
            const int id = record.GetId();
            if (reads[i].listening)
            {
                NetSocket connection;
                NetAddress peer;
                connection.SetId(id);
                connection.SetFlags(reads[i].flags);
                connection.SetOptions(reads[i].options);
                connection.SetLocalAddress(record.QueryLocalAddress());
                connection.accepted = true;
                connection.connected = true;
                bool accepted = record.Accept(connection, peer);
                connection.acceptedAt = Core::GetTimeMilliseconds();
                if (!accepted && IsOutOfResources(GetLastSocketError()))
                {
                    // The connection stays queued and the listener readable: watching it again
                    // before something is freed would only fail again at once.
                    ReportAcceptPause(id, GetLastSocketError());
                    acceptPaused = true;
                    acceptPausedAt = std::chrono::steady_clock::now();
                }
                else if (!accepted && IsListenerFailure(GetLastSocketError()))
                {
                    // It stays readable and accepts nothing: closed as its owner would close it,
                    // with the event of a close, so the owner ends what it served.
                    ReportListenerFailure(id, GetLastSocketError());
                    CloseSocket(id, false);
                    continue;
                }
                peer.UpdateHostText();
                connection.SetPeerAddress(peer);
                accepted = accepted && CreateRecordMutexes(connection);
                NetSocket* listed = nullptr;
                bool refused = false;
                if (accepted && PAL::ThreadManager::WriteLock(tableLock))
                {
                    // Here and not in the owner's event handling, which may not run for a while.
                    refused = !MakeRoomForConnection(connection);
                    try
                    {
                        if (!refused)
                            listed = &connections.emplace_back(std::move(connection));
                    }
                    catch (const std::bad_alloc&)
                    {
                    }
                    UnlockTable();
                }
                if (!listed)
                {
                    connection.Close();
                    DestroyRecordMutexes(connection);
                }
                // A refused newcomer makes no event, so a flood does not fill the event queue.
                if (!refused)
                    events.emplace_back(kConnectionAccepted, this, handler, id, listed, peer, nullptr, listed == nullptr);
                continue;
            }
            if (record.GetType() == kSocketStream)
            {
                const NetAddress& peer = record.GetPeerAddress();
                MessageBlocks blocks;
                if (ReadStreamMessages(record, blocks))
                {
                    const ReceiveBuffer& buffer = record.GetStreamBuffer();
                    if (buffer.EndedOnBadLength())
                        ReportBadStream(id, peer,
                                        ("bad message length " + Core::String::FromInt(static_cast<int>(buffer.GetBadLength())))
                                            .c_str());
                    if (reads[i].connection)
                        CloseConnection(id, peer, false);
                    else
                        CloseSocket(id, false);
                    continue;
                }
                // Its request now waits for the owner: no newer connection may close it. Other
                // messages buy no place, or a peer that says anything would hold one for good.
                if (reads[i].mayAsk)
                    record.asked = AsksAdmission(blocks);
                for (std::uint8_t* block : blocks)
                    events.emplace_back(kMessageReceived, this, handler, id, &record, peer, block, false);
                continue;
            }
            // Datagrams.
            int count = 0;
            if (ioctl(record.GetHandle(), FIONREAD, &count) != 0 || count <= 0)
                count = 1;
            if (!PAL::ThreadManager::LockMutex(record.receiveMutex))
                continue;
            NetAddress sender;
            int received = -1;
            if (record.EnsureBuffer(static_cast<std::uint32_t>(count), 0))
                received = record.ReceiveFrom(record.GetBuffer(0), count, sender, 0);
            std::uint8_t* block = nullptr;
            DatagramCheck check = DatagramCheck::Empty;
            std::uint32_t length = 0;
            if (received > 0)
            {
                check = CheckDatagram(record.GetBuffer(0), static_cast<std::size_t>(received), length);
                if (check == DatagramCheck::Valid)
                {
                    try
                    {
                        block = static_cast<std::uint8_t*>(Core::HeapAllocateArrayTracked(length, __FILE__, __LINE__));
                        std::memcpy(block, record.GetBuffer(0), length);
                    }
                    catch (const std::bad_alloc&)
                    {
                    }
                }
            }
            const int error = received < 0 ? GetLastSocketError() : 0;
            PAL::ThreadManager::UnlockMutex(record.receiveMutex);
            if (received < 0)
            {
                if (error == kErrorConnectionReset && id != kSharedDatagramId)
                    CloseSocket(id, false);
                continue;
            }
            sender.UpdateHostText();
            // An empty datagram is dropped without a word and never closes its socket.
            if (check != DatagramCheck::Valid && check != DatagramCheck::Empty)
                ReportDroppedDatagram(id, sender, DescribeDatagramCheck(check));
            if (block)
                events.emplace_back(kMessageReceived, this, handler, id, &record, sender, block, false);
        }

        // Writes: completed connects and queued sends.
        const std::size_t writeBase = reads.size();
        const auto finishConnect = [this, &events](WriteCandidate& candidate, bool failed) {
            NetSocket& record = *candidate.record;
            const int id = record.GetId();
            NetAddress peer;
            if (PAL::ThreadManager::WriteLock(tableLock))
            {
                record.connecting = false;
                record.connected = !failed;
                if (!failed)
                    record.SetPeerAddress(candidate.entry->event.address);
                peer = record.GetPeerAddress();
                connectQueue.erase(candidate.entry);
                UnlockTable();
            }
            candidate.handled = true;
            events.emplace_back(kConnectResult, this, handler, id, failed ? nullptr : &record, peer, nullptr, failed);
        };
        for (std::size_t i = 0; i < writes.size(); ++i)
        {
            const short revents = watched[writeBase + i].revents;
            if (!(revents & kWritable))
                continue;
            WriteCandidate& candidate = writes[i];
            NetSocket& record = *candidate.record;
            if (candidate.connecting)
            {
                // Linux shows a failed connect as writable with the error pending.
                const int error = record.TakePendingError();
                finishConnect(candidate, error != 0 || !(revents & POLLOUT));
                continue;
            }
            QueuedRequest& request = *candidate.entry;
            const std::uint32_t length = request.event.messageLength;
            bool failed = false;
            if (record.GetType() == kSocketDatagram)
            {
                failed = record.SendTo(request.event.message, static_cast<int>(length), request.event.address, 0) < 0;
            }
            else if (record.GetPeerAddress() == request.event.address)
            {
                // A stream keeps the unsent tail of its message for the next cycles.
                const int result = record.Send(request.event.message + request.sentBytes,
                                               static_cast<int>(length - request.sentBytes), 0);
                if (result > 0)
                    request.sentBytes += static_cast<std::uint32_t>(result);
                else
                    failed = GetLastSocketError() != kErrorWouldBlock;
                if (!failed && request.sentBytes < length)
                    continue;
            }
            else
            {
                failed = true;
            }
            const int id = request.event.socketId;
            const NetAddress target = request.event.address;
            Core::HeapFreeArray(request.event.message);
            if (PAL::ThreadManager::WriteLock(tableLock))
            {
                sendQueue.erase(candidate.entry);
                UnlockTable();
            }
            events.emplace_back(kSendResult, this, handler, id, nullptr, target, nullptr, failed);
        }

        // Failed connects that only the exception watch reported.
        const std::size_t exceptBase = writeBase + writes.size();
        for (std::size_t i = 0; i < excepts.size(); ++i)
        {
            WriteCandidate& candidate = writes[excepts[i]];
            if (candidate.handled || !(watched[exceptBase + i].revents & kReadable))
                continue;
            if (candidate.record->TakePendingError() != 0)
                finishConnect(candidate, true);
        }
        PostAll(events, thread);
    }
}

} // namespace Network
