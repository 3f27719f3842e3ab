#include "network/Network_Session.h"
#include "network/Network_SessionReaper.h"
#include "network/Network_SocketErrors.h"

#include "core/Core_PoolAllocator.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <utility>

namespace Network
{

namespace
{
constexpr int kReportedDatagramDrops = 5;
constexpr int kReportedAcceptPauses = 5;
constexpr int kReportedBadStreams = 5;
constexpr int kReportedUnconfirmedCloses = 16;

// Salts the recent-accept table's hash, so which addresses share a set cannot be planned.
std::uint32_t ChooseSalt()
{
    try
    {
        return std::random_device()();
    }
    catch (const std::exception&)
    {
        return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
}

void JoinAndRelease(PAL::ThreadRecord* record)
{
    while (!PAL::ThreadManager::JoinThread(record, 1000))
    {
    }
    PAL::ThreadManager::ReleaseThread(record);
}

// The first up, non-loopback IPv4 interface that has a broadcast address.
bool FindInterfaceAddress(in_addr& found)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool ok = false;
    for (ifaddrs* entry = list; entry && !ok; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const unsigned int flags = entry->ifa_flags;
        if (!(flags & IFF_UP) || (flags & IFF_LOOPBACK) || !(flags & IFF_BROADCAST) || !entry->ifa_broadaddr)
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof address);
        found = address.sin_addr;
        ok = true;
    }
    freeifaddrs(list);
    return ok;
}
} // namespace

Beck_Session::Beck_Session() : recentAccepts(ChooseSalt()) {}

// Counts a caller inside the session's shut-down for the frame's lifetime, also when a handler
// throws.
class Beck_Session::ShutdownCall
{
public:
    explicit ShutdownCall(std::atomic<int>& counter) : calls(counter) { calls.fetch_add(1, std::memory_order_relaxed); }
    ~ShutdownCall() { calls.fetch_sub(1, std::memory_order_release); }
    ShutdownCall(const ShutdownCall&) = delete;
    ShutdownCall& operator=(const ShutdownCall&) = delete;

private:
    std::atomic<int>& calls;
};

Beck_Session::~Beck_Session()
{
    // A destructor cannot refuse: it waits until nothing of the session runs on any thread.
    {
        const ShutdownCall call(shutdownCalls);
        ShutDownOnce(true);
    }
    // Pumps of it on this thread end after their handler; those on other threads, and shut-downs
    // under way elsewhere (or finishing off a handler's thread), are waited for.
    dispatcher.EndPumps();
    if (CanBeDeleted())
        return;
    const MessageDispatcher::HandlerWait wait(&dispatcher);
    if (wait.IsRefused())
        ReportEndlessWait("deleted");
    while (!CanBeDeleted())
        PAL::ThreadManager::Sleep(1, nullptr);
}

void Beck_Session::ReportEndlessWait(const char* what)
{
    // Both threads would wait for each other for ever; the program is ended instead.
    std::fprintf(stderr,
                 "Network: session %s is %s where it must wait for a handler that waits for this thread (its own "
                 "delivery, or a handler deleting this thread's session at once); the program ends\n",
                 name.c_str(), what);
    std::fflush(stderr);
    std::abort();
}

void Beck_Session::SetHostAddressOverride(const char* dottedAddress)
{
    hostAddressOverride = dottedAddress ? dottedAddress : "";
}

bool Beck_Session::LookUpLocalHost()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return false;
    hostName = buffer;

    const char* overrideText = hostAddressOverride.Length() > 0 ? hostAddressOverride.c_str() : std::getenv(kHostAddressVariable);
    in_addr address{};
    if (overrideText && *overrideText)
    {
        if (inet_pton(AF_INET, overrideText, &address) != 1)
            return false;
    }
    else if (!FindInterfaceAddress(address))
    {
        // Debian often resolves the host name to a loopback address; the interfaces come first.
        unsigned int looked = 0;
        if (!LookupHostName(hostName.c_str(), &looked))
            return false;
        address.s_addr = looked;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr = address;
    localHostAddress = NetAddress();
    localHostAddress.SetSockAddr(local);
    localHostAddress.UpdateHostText();
    hostAddressText = localHostAddress.GetHostText();
    return true;
}

bool Beck_Session::Init(const char* sessionName, const char* sessionPassword, bool sessionPasswordFlag,
                        EventHandler eventHandler, int priority, bool threaded, std::uint32_t maximum,
                        std::uint32_t sleep, std::uint32_t timeout)
{
    // A session is set up once: its dispatcher starts once.
    if (running.load() || dispatcher.IsStarted())
        return false;
    if (!LookUpLocalHost())
        return false;
    threadManager = dispatcher.GetThreadManager();
    if (!dispatcher.Start(&Beck_Session::DeliverEvent, threaded, maximum, priority, sleep))
    {
        threadManager = nullptr;
        return false;
    }
    const auto undo = [this] {
        threadManager->DestroyCondition(std::exchange(exitCondition, nullptr));
        threadManager->DestroyMutex(std::exchange(exitMutex, nullptr));
        threadManager->DestroyReadWriteLock(std::exchange(tableLock, nullptr));
        dispatcher.Stop();
        threadManager = nullptr;
    };
    tableLock = threadManager->CreateReadWriteLock();
    exitMutex = tableLock ? threadManager->CreateMutex(0) : nullptr;
    exitCondition = exitMutex ? threadManager->CreateCondition() : nullptr;
    if (!exitCondition)
    {
        undo();
        return false;
    }
    // Everything the I/O thread reads is in place before it starts.
    handler = eventHandler;
    threadPriority = priority;
    name = sessionName ? sessionName : "";
    password = sessionPassword ? sessionPassword : "";
    passwordFlag = sessionPasswordFlag;
    selectTimeout.store(timeout);
    ioThreadExited = false;
    running.store(true);
    ioThread = threadManager->CreateThread(&Beck_Session::IoThread, nullptr, this, priority, false);
    if (!ioThread)
    {
        running.store(false);
        undo();
        return false;
    }
    NetworkEvent started(kSessionStarted, this, handler, -1, nullptr, NetAddress(), nullptr, false);
    DeliverEvent(&started);
    return true;
}

bool Beck_Session::Shutdown()
{
    // Counted, so the session is deleted only once every caller has left, the last event's
    // handler included.
    const ShutdownCall call(shutdownCalls);
    return ShutDownOnce(false);
}

bool Beck_Session::ShutDownOnce(bool deleting)
{
    if (!running.load())
        return false;
    // A handler on a delivery thread of its own would wait for that thread to end: refused, so
    // the session stays whole for the owner to shut down.
    if (dispatcher.IsDeliveringOnThisThread())
    {
        if (deleting)
            ReportEndlessWait("deleted from a handler on its own delivery thread and");
        std::fprintf(stderr, "Network: session %s cannot be shut down from a handler on its own delivery thread\n",
                     name.c_str());
        return false;
    }
    // Shutting down before not running, so IsDown never reads true between the two: the call
    // that claims the shut-down goes on.
    bool idle = false;
    if (!shuttingDown.compare_exchange_strong(idle, true))
        return false;
    // Another call's whole shut-down ran in between.
    if (!running.exchange(false))
    {
        shuttingDown.store(false);
        return false;
    }
    // Pumps of it on this thread stop after their handler; those on other threads take no
    // event more.
    dispatcher.EndPumps();

    EndBroadcastThread();

    if (PAL::ThreadManager::LockMutex(exitMutex))
    {
        threadManager->StopThread(ioThread, false);
        while (!ioThreadExited)
            PAL::ThreadManager::WaitCondition(exitCondition, exitMutex);
        PAL::ThreadManager::UnlockMutex(exitMutex);
    }
    else
    {
        threadManager->StopThread(ioThread, false);
    }
    JoinAndRelease(std::exchange(ioThread, nullptr));

    // Every socket is closed here, so its address is free once this call returns.
    std::vector<NetworkEvent> closed;
    RemoveEverything(closed);
    for (const NetworkEvent& event : closed)
        dispatcher.Post(event);

    // Inside a handler of another session, a wait for this one's handlers could close a circle
    // of waits: the rest (the wait, the last events) finishes on a thread of its own. A
    // destructor waits here, as it returns only once nothing of the session runs.
    if (!deleting && dispatcher.IsInAnotherHandler() &&
        (dispatcher.GetMode() != MessageDispatcher::kPumped || dispatcher.HasPumpsRunning()))
    {
        shutdownCalls.fetch_add(1, std::memory_order_relaxed);
        if (SessionReaper::FinishShutdown(this))
            return true;
        shutdownCalls.fetch_sub(1, std::memory_order_relaxed);
    }
    FinishShutdown(deleting);
    return true;
}

void Beck_Session::FinishHandedOverShutdown()
{
    FinishShutdown(false);
    // Taken by the hand-over: the last thing read of the session.
    shutdownCalls.fetch_sub(1, std::memory_order_release);
}

void Beck_Session::FinishShutdown(bool deleting)
{
    {
        const MessageDispatcher::HandlerWait wait(&dispatcher);
        if (wait.IsRefused())
            ReportEndlessWait(deleting ? "deleted" : "shut down");
        dispatcher.Stop();
        // A pump on another thread returns after its handler: the session's handler is entered
        // by one thread at a time.
        while (dispatcher.HasPumpsRunning())
            PAL::ThreadManager::Sleep(1, nullptr);
    }
    // Whether the last events return or a handler throws, the session ends down.
    struct Down
    {
        Beck_Session& session;
        bool done = false;
        void operator()()
        {
            if (std::exchange(done, true))
                return;
            NetworkEvent left;
            while (session.dispatcher.TakeFront(left))
                Core::HeapFreeArray(left.message);
            session.threadManager->DestroyReadWriteLock(std::exchange(session.tableLock, nullptr));
            session.threadManager->DestroyMutex(std::exchange(session.exitMutex, nullptr));
            session.threadManager->DestroyCondition(std::exchange(session.exitCondition, nullptr));
            session.serverRunning.store(false);
            session.shuttingDown.store(false);
        }
        ~Down() { (*this)(); }
    } down{*this};
    // These handlers run as the session's own: a call of theirs waits for no other's handler.
    const MessageDispatcher::DeliveryScope scope(&dispatcher);
    NetworkEvent event;
    while (dispatcher.TakeFront(event))
        DeliverEvent(&event);

    // Down before the last event: its handler may close the session through its manager.
    down();
    NetworkEvent ended(kSessionEnded, this, handler, -1, nullptr, NetAddress(), nullptr, false);
    DeliverEvent(&ended);
}

void Beck_Session::RemoveEverything(std::vector<NetworkEvent>& events)
{
    for (;;)
    {
        if (!PAL::ThreadManager::WriteLock(tableLock))
            return;
        const auto removeFrom = [this, &events](std::list<NetSocket>& list, EventKind kind) {
            for (auto it = list.begin(); it != list.end();)
            {
                it->closing = true;
                // A handler of another thread may still be in an operation on it.
                if (ReadUseCount(*it) > 0)
                {
                    ++it;
                    continue;
                }
                const int id = it->GetId();
                const NetAddress peer = it->GetPeerAddress();
                it->Close();
                DestroyRecordMutexes(*it);
                it = list.erase(it);
                events.emplace_back(kind, this, handler, id, nullptr, peer, nullptr, false);
            }
        };
        removeFrom(sockets, kSocketClosed);
        removeFrom(connections, kConnectionClosed);
        const bool done = sockets.empty() && connections.empty();
        if (done)
        {
            for (QueuedRequest& request : closeQueue)
                if (request.completion)
                    request.completion->store(true);
            closeQueue.clear();
            connectQueue.clear();
            for (QueuedRequest& request : sendQueue)
                Core::HeapFreeArray(request.event.message);
            sendQueue.clear();
        }
        PAL::ThreadManager::UnlockReadWriteLock(tableLock);
        if (done)
            return;
        PAL::ThreadManager::Sleep(1, nullptr);
    }
}

void Beck_Session::PostAll(std::vector<NetworkEvent>& events, PAL::ThreadRecord* thread)
{
    for (NetworkEvent& event : events)
    {
        if (dispatcher.PostFromThread(event, thread))
            continue;
        // A close carried out in the cycle that saw the stop request still gets its event; a
        // refused message's block would otherwise be lost.
        if (event.kind == kSocketClosed || event.kind == kConnectionClosed)
            dispatcher.Post(event);
        else if (event.kind == kMessageReceived)
            Core::HeapFreeArray(event.message);
    }
    events.clear();
}

void Beck_Session::DeliverEvent(NetworkEvent* event)
{
    if (!event)
        return;
    if (event->kind != kMessageReceived)
    {
        if (event->handler)
            event->handler(event);
        return;
    }
    bool release = true;
    try
    {
        if (event->handler)
            release = event->handler(event);
    }
    catch (...)
    {
        // A handler that throws kept nothing.
        Core::HeapFreeArray(event->message);
        event->ForgetMessage();
        throw;
    }
    if (release)
    {
        Core::HeapFreeArray(event->message);
        event->ForgetMessage();
    }
}

void Beck_Session::ProcessEvents(std::uint32_t total, std::uint32_t idle, std::int32_t* delivered, std::int32_t* remaining)
{
    dispatcher.Pump(total, idle, delivered, remaining);
}

bool Beck_Session::PostEvent(const NetworkEvent& event, PAL::ThreadRecord* thread)
{
    return dispatcher.PostFromThread(event, thread);
}

void Beck_Session::DeliverEvents(EventList& events)
{
    for (NetworkEvent& event : events)
        DeliverEvent(&event);
}

void Beck_Session::FreeEvents(EventList& events)
{
    for (NetworkEvent& event : events)
    {
        Core::HeapFreeArray(event.message);
        event.ForgetMessage();
    }
    events.clear();
}

NetSocket* Beck_Session::FindSocket(int id)
{
    for (NetSocket& record : sockets)
        if (record.GetId() == id && !record.closing)
            return &record;
    return nullptr;
}

NetSocket* Beck_Session::FindConnection(int id, const NetAddress& address)
{
    for (NetSocket& record : connections)
        if (record.GetId() == id && !record.closing && record.GetPeerAddress() == address)
            return &record;
    return nullptr;
}

bool Beck_Session::CreateRecordMutexes(NetSocket& record)
{
    record.receiveMutex = threadManager->CreateMutex(0);
    record.sendMutex = record.receiveMutex ? threadManager->CreateMutex(0) : nullptr;
    record.inUseMutex = record.sendMutex ? threadManager->CreateMutex(0) : nullptr;
    return record.inUseMutex != nullptr;
}

void Beck_Session::DestroyRecordMutexes(NetSocket& record)
{
    if (!threadManager)
        return;
    threadManager->DestroyMutex(std::exchange(record.receiveMutex, nullptr));
    threadManager->DestroyMutex(std::exchange(record.sendMutex, nullptr));
    threadManager->DestroyMutex(std::exchange(record.inUseMutex, nullptr));
}

int Beck_Session::ReadUseCount(NetSocket& record)
{
    if (!PAL::ThreadManager::LockMutex(record.inUseMutex))
        return 0;
    const int count = record.GetUseCount();
    PAL::ThreadManager::UnlockMutex(record.inUseMutex);
    return count;
}

void Beck_Session::ReportDroppedDatagram(int id, const NetAddress& sender, const char* reason)
{
    const int reported = datagramReports.fetch_add(1);
    if (reported < kReportedDatagramDrops)
        std::fprintf(stderr, "Network: dropped a datagram on socket %d from %s: %s\n", id, sender.ToString().c_str(), reason);
    else if (reported == kReportedDatagramDrops)
        std::fprintf(stderr, "Network: further dropped datagrams of this session are not reported\n");
}

void Beck_Session::ReportAcceptPause(int id, int error)
{
    const int reported = acceptReports.fetch_add(1);
    if (reported < kReportedAcceptPauses)
        std::fprintf(stderr, "Network: cannot accept on socket %d: %s; new connections wait until one is freed\n", id,
                     error == EMFILE   ? "the process has no descriptor left"
                     : error == ENFILE ? "the system has no descriptor left"
                                       : "out of socket memory");
    else if (reported == kReportedAcceptPauses)
        std::fprintf(stderr, "Network: further accept failures of this session are not reported\n");
}

void Beck_Session::ReportListenerFailure(int id, int error)
{
    // Once per listener: it is closed at once.
    std::fprintf(stderr, "Network: listening socket %d can no longer accept (%s); closing it\n", id,
                 std::strerror(error));
}

void Beck_Session::ReportBadStream(int id, const NetAddress& peer, const char* reason)
{
    // Budgeted like the datagram lines: a peer can open streams and break them without end.
    const int reported = streamReports.fetch_add(1);
    if (reported < kReportedBadStreams)
        std::fprintf(stderr, "Network: closing stream of socket %d with %s: %s\n", id, peer.ToString().c_str(), reason);
    else if (reported == kReportedBadStreams)
        std::fprintf(stderr, "Network: further closed streams of this session are not reported\n");
}

void Beck_Session::ReportUnconfirmedClose(int id, const NetAddress& peer, bool newcomer, UnconfirmedCloseReason reason)
{
    // A flood makes one line per connection: budgeted like the others.
    const int reported = unconfirmedReports.fetch_add(1);
    const char* why = reason == UnconfirmedCloseReason::AddressRenews ? "its address keeps opening connections"
                      : reason == UnconfirmedCloseReason::FromAddress ? "too many unconfirmed connections from its address"
                                                                      : "too many unconfirmed connections";
    if (reported < kReportedUnconfirmedCloses)
        std::fprintf(stderr, "Network: %s the connection from %s on socket %d%s: %s\n", newcomer ? "refused" : "closed",
                     peer.ToString().c_str(), id, newcomer ? "" : " for a newer one", why);
    else if (reported == kReportedUnconfirmedCloses)
        std::fprintf(stderr, "Network: further closes of unconfirmed connections of this session are not reported\n");
}

} // namespace Network
