#pragma once
// One network session: sockets addressed by ids the owner chooses, an I/O thread that serves
// them, a dispatcher that hands the resulting events to the owner's handler, and the session's
// identity (local host name and address, name, password).
//
// Locks: the table lock (read-write) guards both socket lists, the three queues, the record
// fields other threads read (flags, options, connected, connecting, peer, closing, confirmed)
// and the recent accepts (counted at each accept, with the lock held for writing).
// Order: table lock before a record's in-use mutex; a record's send or receive mutex only
// without the table lock. Events are posted to the dispatcher only after the table lock is
// released.

#include "network/Network_MessageDispatcher.h"
#include "network/Network_MessageHeader.h"
#include "network/Network_NetAddress.h"
#include "network/Network_NetSocket.h"
#include "network/Network_NetworkEvent.h"
#include "network/Network_RecentAccepts.h"

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "pal/PAL_ThreadManager.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

namespace Network
{

using EventList = std::list<NetworkEvent>;

class Beck_Session : public Core::Object
{
public:
    // Environment variable that overrides the local host address (dotted IPv4).
    static constexpr const char* kHostAddressVariable = "EMBERHOLD_NET_HOST_ADDRESS";
    static constexpr std::uint32_t kDefaultReceiveTimeout = 5000;
    static constexpr std::uint32_t kDefaultAcceptRetryInterval = 100;

    Beck_Session();
    ~Beck_Session() override;

    // ---- set-up and shut-down ----
    // Threaded false: dispatcher mode 0 (pumped by ProcessEvents); true: a worker (maximum 0) or
    // a thread per event with at most `maximum` running. `sleep` is the dispatcher's idle wait,
    // `selectTimeout` the I/O thread's wait per cycle (ms). SessionStarted is delivered on the
    // calling thread before a successful Init returns; a failed Init delivers nothing.
    bool Init(const char* name, const char* password, bool passwordFlag, EventHandler handler, int threadPriority,
              bool threaded, std::uint32_t maximum, std::uint32_t sleep, std::uint32_t selectTimeout);
    // Ends the threads, closes every socket and connection with its event, delivers what is
    // queued and then SessionEnded, on the calling thread or, from a handler of another session,
    // off it: the network manager's header has the table of which. False when not running (or its
    // shut-down is under way in another call, which does not wait for that one); refused, with a
    // line, from a handler on the session's own delivery thread (worker or per-event modes).
    // Pumps of it on other threads take no event more. The destructor shuts down the same way but
    // always on the calling thread, and returns once nothing of the session runs.
    bool Shutdown();

    // The end of a shut-down that a handler of another session began, on the thread it was
    // handed to (SessionReaper's).
    void FinishHandedOverShutdown();

    // ---- events ----
    // The dispatcher's handler: calls the event's handler; for MessageReceived a true answer (or
    // no handler) frees the message block.
    static void DeliverEvent(NetworkEvent* event);
    void ProcessEvents(std::uint32_t total, std::uint32_t idle, std::int32_t* delivered, std::int32_t* remaining);
    bool PostEvent(const NetworkEvent& event, PAL::ThreadRecord* thread);
    // Hands every event to DeliverEvent in order; the list is not changed. Reads nothing of a
    // session, so a handler may close the session that received them.
    static void DeliverEvents(EventList& events);
    // Frees every event's block and empties the list (reads nothing of a session).
    static void FreeEvents(EventList& events);

    // ---- lookups (the caller holds the table lock) ----
    NetSocket* FindSocket(int id);
    NetSocket* FindConnection(int id, const NetAddress& address);

    // ---- socket operations ----
    NetSocket* OpenSocket(int id, int type, const NetAddress& address, std::uint32_t flags, std::uint32_t options);
    // Queues the close; with `wait` returns once it is done (or the shut-down did it).
    bool CloseSocket(int id, bool wait);
    bool CloseConnection(int id, const NetAddress& peer, bool wait);
    bool Listen(int id, int backlog);
    // For a listening socket the I/O thread does not serve; no event.
    bool Accept(int id, NetAddress& peer);
    // Non-blocking sockets queue the connect (ConnectResult follows); others connect at once,
    // giving up after the receive time-out.
    bool Connect(int id, const NetAddress& target);
    // For a socket the I/O thread does not serve; appends MessageReceived events whose blocks the
    // caller owns. Waits at most the receive time-out; a non-blocking socket does not wait.
    bool Receive(int id, EventList& events);
    // Queued-send sockets queue the message (SendResult follows); others send it whole at once.
    bool Send(int id, std::uint32_t type, const void* payload, std::int32_t payloadLength, const NetAddress& target,
              std::int32_t* sent, bool final = false);

    // ---- settings and queries ----
    bool HasSocket(int id);
    bool HasConnection(int id, const NetAddress& peer);
    bool GetConnectionPeers(int id, std::vector<NetAddress>& peers);
    bool GetSocketType(int id, int& type);
    bool GetSocketAddress(int id, NetAddress& address);
    bool GetConnectionAddress(int id, const NetAddress& peer, NetAddress& address);
    bool GetSocketPeerAddress(int id, NetAddress& address);
    bool SetSocketOptions(int id, std::uint32_t bits);
    bool GetSocketOptions(int id, std::uint32_t& bits);
    bool SetConnectionOptions(int id, const NetAddress& peer, std::uint32_t bits);
    bool GetConnectionOptions(int id, const NetAddress& peer, std::uint32_t& bits);
    bool SetSocketFlags(int id, std::uint32_t flags);
    bool GetSocketFlags(int id, std::uint32_t& flags);
    bool SetConnectionFlags(int id, const NetAddress& peer, std::uint32_t flags);
    bool GetConnectionFlags(int id, const NetAddress& peer, std::uint32_t& flags);

    // ---- identity ----
    // Host name from the system; address: the override (setter, else the environment variable),
    // else the first up, non-loopback IPv4 interface with a broadcast address, else the host
    // name's lookup. False when none gives an address (or the override is not dotted IPv4).
    bool LookUpLocalHost();
    // Null or empty: no override. Read by the next LookUpLocalHost.
    void SetHostAddressOverride(const char* dottedAddress);
    const Core::String& GetHostName() const { return hostName; }
    const Core::String& GetHostAddressText() const { return hostAddressText; }
    const NetAddress& GetLocalHostAddress() const { return localHostAddress; }
    const Core::String& GetName() const { return name; }
    bool HasPassword() const { return passwordFlag; }
    const Core::String& GetPassword() const { return password; }

    // ---- stream server (socket 2) ----
    // A backlog that asks for the system's longest queue (the system caps it at its maximum).
    static constexpr std::uint32_t kLargestBacklog = 65535;
    // Opens socket 2 (stream, served, non-blocking) and listens. False while a server listens.
    bool StartServer(const NetAddress& localAddress, std::uint32_t backlog);
    // Closes socket 2; the server counts as stopped afterwards even when that answers false.
    bool StopServer(bool wait);
    bool IsServerRunning() const { return serverRunning.load(); }

    // ---- LAN announcements (socket 0 sends, socket 1 listens) ----
    // Dotted IPv4 texts that replace the scope rule's target and the listener's any address.
    static constexpr const char* kBroadcastAddressVariable = "EMBERHOLD_NET_BROADCAST_ADDRESS";
    static constexpr const char* kListenAddressVariable = "EMBERHOLD_NET_LISTEN_ADDRESS";
    // Sends the framed payload every `interval` ms on a thread of the session, to the scope's
    // broadcast address (or the override) on `port`. False while one runs.
    bool StartBroadcast(std::uint16_t port, int scope, std::uint32_t interval, std::uint32_t type, const void* data,
                        std::uint32_t length, int priority);
    // Replaces the payload (the type stays) from the next send on.
    bool SetBroadcastPacket(const void* data, std::uint32_t length);
    // Stops and joins the thread, then closes socket 0.
    bool StopBroadcast();
    bool IsBroadcasting() const { return broadcastThread != nullptr; }
    // Opens socket 1 on the port: datagram, served by the I/O thread.
    bool OpenBroadcastListener(std::uint16_t port);
    bool StopBroadcastListener(bool wait);
    // Null or empty: the environment variable, else the rule of the Part (read at each start).
    void SetBroadcastAddressOverride(const char* dottedAddress);
    void SetListenAddressOverride(const char* dottedAddress);
    static void BroadcastThread(PAL::ThreadRecord* record);

    // ---- session state ----
    bool IsRunning() const { return running.load(); }
    // True while a Shutdown is under way (its closing events are being delivered).
    bool IsShuttingDown() const { return shuttingDown.load(); }
    // Shut down and done: neither running nor shutting down (its last event may still be on
    // its way, as that event's handler may close it).
    bool IsDown() const { return !running.load() && !shuttingDown.load(); }
    // Down, and no call of Shutdown (nor the end of one handed off its thread) nor of
    // ProcessEvents (but one a shut-down on its own thread ended) is under way: nothing of it is
    // on any stack, so its delete waits for nothing.
    bool CanBeDeleted() const
    {
        return IsDown() && shutdownCalls.load(std::memory_order_acquire) == 0 && !dispatcher.HasPumpsRunning();
    }
    PAL::ThreadManager* GetThreadManager() { return threadManager; }
    MessageDispatcher& GetDispatcher() { return dispatcher; }
    std::uint32_t GetSelectTimeout() const { return selectTimeout.load(); }
    void SetSelectTimeout(std::uint32_t milliseconds) { selectTimeout.store(milliseconds); }
    // How long a synchronous receive and an immediate send wait for the socket (default 5 s).
    std::uint32_t GetReceiveTimeout() const { return receiveTimeout.load(); }
    void SetReceiveTimeout(std::uint32_t milliseconds) { receiveTimeout.store(milliseconds); }
    // When an accept fails for want of descriptors (or socket memory), the listening sockets
    // leave the I/O thread's watch until this session closes a socket or this time (ms) has
    // passed, so a pending connection does not wake the thread again and again.
    std::uint32_t GetAcceptRetryInterval() const { return acceptRetryInterval.load(); }
    void SetAcceptRetryInterval(std::uint32_t milliseconds) { acceptRetryInterval.store(milliseconds); }
    // Tells, on the I/O thread, whether a whole message of an unconfirmed connection asks its
    // owner to take it in (type, payload after the header, payload length). It may read only
    // the bytes given: it runs beside the owner's thread.
    using AdmissionRequestCheck = bool (*)(std::uint32_t type, const std::uint8_t* payload, std::uint32_t length);
    // Limits on accepted connections that their owner has not confirmed (places), applied at
    // each accept (by the I/O thread or the synchronous accept), so they hold while the owner
    // handles no event. A place has asked when a message of it `isRequest` has been read; it is
    // young for `grace` ms on the engine clock, and old once past the grace without having asked.
    // Every accept while a limit is set, kept or not, counts for its IPv4 address among the
    // recent accepts (RecentAccepts: each count halves every 4,096 ms; a fixed table of 256
    // addresses, where a new address takes the lowest entry of its set of 8); an address is
    // renewing while its count is kRenewingAccepts or more, and calm otherwise. A newcomer's
    // count includes its own accept. For each newcomer, in this order:
    // 1. When its address holds `perAddress` places or more, that address's oldest old places
    //    are closed until it holds fewer; when they cannot be, the newcomer is closed.
    // 2. When the listener holds `total` places or more, of the renewing addresses holding
    //    places whose count is above the newcomer's, the one whose count is highest (on equal
    //    counts, the one whose oldest place came first) loses one place: its oldest that has not
    //    asked, else its oldest; the newcomer is kept.
    // 3. Failing that, the oldest old places of any address are closed until fewer than `total`
    //    are held; when they cannot be, the newcomer is closed.
    // A closed newcomer makes no event. So a young or asked place is taken only from a renewing
    // address, for a newcomer whose address has opened fewer lately: a calm address's young and
    // asked places are never taken. A newcomer gets a place whenever a renewing address that has
    // opened more lately than hers holds one, or an old place exists, whether or not her own
    // address holds places (fewer than `perAddress`): a household that comes back again and
    // again still gets in past a flood that opens more than it. Other messages buy no place. 0:
    // no limit of that kind (the default; with both 0 nothing is counted); no check: no message
    // asks.
    // Its limit: the rule holds while the flood's addresses count as renewing. An address that
    // opens a sustained 0.93 connections a second or more comes to a count of 6 at each of its
    // accepts (the count halving every 4,096 ms, 1 / (1 - 2^(-1 / (0.93 x 4.096))) = 6); one that
    // opens fewer never does. So a silent flood that keeps every place reopened within the grace
    // keeps everyone out once each of its addresses opens fewer than 0.93 a second: from more than
    // (its connections a second) / 0.93 addresses, at the least places / (grace in seconds x 0.93),
    // about 17 with 16 places and a 1 s grace. Measured by EMBERHOLD_SILENT_FLOOD_ADDRESSES=N
    // scripts/with-display.sh build/asan/multiplayer/tests/multiplayer_tests
    // --gtest_filter=HostProtocolTest.MeasureFreshPlayersAgainstASilentFloodInTurnFromAddresses (16
    // places, 1 s grace, a flood of 18 connections a second, so the bound is 19.4 addresses; once
    // the flood has run 30 s, a fresh player 10 times a run, 2.1 of the flood's cycles apart): she
    // got in 10/10 in each of 3 runs with 12, 16 and 17 addresses and each of 5 with 19 (1.5 to
    // 0.95 connections a second each), and 0/10 or 1/10 in each of 2 runs with 21 and 5 with 24
    // (0.86 and 0.75), only where the flood, renewing a place, left it empty or past its grace for
    // a moment. And a player who asks only after the grace loses her place to any flood that fills
    // the places, although the join-request time-out is 5 s.
    static constexpr std::uint32_t kRenewingAccepts = 6;
    void SetUnconfirmedLimits(std::uint32_t total, std::uint32_t perAddress, double graceMilliseconds,
                              AdmissionRequestCheck isRequest = nullptr);
    // Takes the connection out of those limits for good. False when there is no such connection.
    bool ConfirmConnection(int id, const NetAddress& peer);
    // The I/O thread's cycles, and its waits that ended because a watched socket was ready.
    std::uint64_t GetIoCycleCount() const { return ioCycles.load(); }
    std::uint64_t GetIoWakeUpCount() const { return ioWakeUps.load(); }

private:
    struct QueuedRequest
    {
        NetworkEvent event;
        std::atomic<bool>* completion = nullptr; // a waiting close's flag
        std::uint32_t sentBytes = 0;             // a queued stream send's bytes already out
    };
    using RequestQueue = std::list<QueuedRequest>;

    // A record found by the lookup pattern, with the fields read under the table lock.
    struct RecordUse
    {
        NetSocket* record = nullptr;
        int type = kSocketNone;
        bool connected = false;
        std::uint32_t flags = 0;
        std::uint32_t options = 0;
        NetAddress peer;
    };

    static void IoThread(PAL::ThreadRecord* record);
    // Stops and joins the broadcast thread, then frees what it used (socket 0 stays).
    void EndBroadcastThread();
    void RunIoCycles(PAL::ThreadRecord* thread);

    bool AcquireSocket(int id, RecordUse& use);
    bool CreateRecordMutexes(NetSocket& record);
    void DestroyRecordMutexes(NetSocket& record);
    int ReadUseCount(NetSocket& record);
    bool QueueClose(bool connection, int id, const NetAddress& peer, bool wait, bool tryOnly);
    // The same with the table lock held for writing and the record found.
    bool QueueCloseLocked(NetSocket& record, bool connection, int id, const NetAddress& peer,
                          std::atomic<bool>* completion);
    // With the table lock held for writing: applies the unconfirmed limits for a newcomer not
    // yet listed, closing older connections as they allow; false when the newcomer must go.
    bool MakeRoomForConnection(const NetSocket& newcomer);
    // Whether one of the blocks asks its owner to take the connection in (the owner's check).
    bool AsksAdmission(const MessageBlocks& blocks) const;
    enum class UnconfirmedCloseReason
    {
        InAll,
        FromAddress,
        AddressRenews
    };
    void ReportUnconfirmedClose(int id, const NetAddress& peer, bool newcomer, UnconfirmedCloseReason reason);
    // Closes a stream whose framing is lost (bad length, half sent or half read).
    void CloseBrokenStream(const RecordUse& use, int id, const NetAddress& peer, bool connection);
    bool SendWhole(NetSocket& socket, const std::uint8_t* data, std::uint32_t length, bool& halfSent);
    // Waits until the socket can be read: the byte count waiting (at least 1), or -1.
    int WaitForData(NetSocket& socket, bool nonBlocking);
    bool ReceiveStream(NetSocket& socket, int id, const NetAddress& peer, bool nonBlocking, EventList& events,
                       bool& broken);
    bool ReceiveDatagrams(NetSocket& socket, int id, bool nonBlocking, EventList& events);
    bool ReceiveOnConnections(int id, bool nonBlocking, EventList& events);
    void ReportDroppedDatagram(int id, const NetAddress& sender, const char* reason);
    void ReportBadStream(int id, const NetAddress& peer, const char* reason);
    void ReportAcceptPause(int id, int error);
    void ReportListenerFailure(int id, int error);
    // Takes the table lock (for writing when `exclusive`) and finds the socket (peer null) or the
    // connection; null with the lock released when either fails. UnlockTable ends the hold.
    NetSocket* LockAndFind(bool exclusive, int id, const NetAddress* peer);
    void UnlockTable();
    bool SetOptionsOf(int id, const NetAddress* peer, std::uint32_t bits);
    bool SetFlagsOf(int id, const NetAddress* peer, std::uint32_t flags);
    class ShutdownCall;
    // The shut-down of one call; `deleting`: the destructor's, which never hands its end over.
    bool ShutDownOnce(bool deleting);
    // Waits for the session's handlers, delivers what is queued and then SessionEnded.
    void FinishShutdown(bool deleting);
    [[noreturn]] void ReportEndlessWait(const char* what);
    // Removes every record and request (shut-down); in-use records are waited for.
    void RemoveEverything(std::vector<NetworkEvent>& events);
    void PostAll(std::vector<NetworkEvent>& events, PAL::ThreadRecord* thread);

    MessageDispatcher dispatcher;
    PAL::ThreadManager* threadManager = nullptr;
    std::atomic<bool> running{false};
    std::atomic<bool> shuttingDown{false};
    std::atomic<int> shutdownCalls{0}; // callers inside Shutdown
    bool passwordFlag = false;
    std::atomic<bool> serverRunning{false};
    int threadPriority = 0;
    int serverBacklog = 0;
    Core::String hostName;
    Core::String hostAddressText;
    NetAddress localHostAddress;
    Core::String name;
    Core::String password;
    std::list<NetSocket> sockets;
    std::list<NetSocket> connections;
    RequestQueue closeQueue;
    RequestQueue connectQueue;
    RequestQueue sendQueue;
    PAL::ThreadRecord* ioThread = nullptr;
    PAL::ThreadRecord* broadcastThread = nullptr;
    PAL::ReadWriteLock* tableLock = nullptr;
    PAL::Mutex* exitMutex = nullptr;
    PAL::Condition* exitCondition = nullptr;
    std::atomic<std::uint32_t> selectTimeout{0};
    EventHandler handler = nullptr;

    bool ioThreadExited = false; // under the exit mutex
    Core::String hostAddressOverride;
    Core::String broadcastAddressOverride;
    Core::String listenAddressOverride;
    class Beck_Broadcast_Data* broadcastData = nullptr; // the broadcast thread's, freed after its end
    std::atomic<std::uint32_t> receiveTimeout{kDefaultReceiveTimeout};
    std::atomic<int> datagramReports{0};
    std::atomic<std::uint32_t> acceptRetryInterval{kDefaultAcceptRetryInterval};
    std::atomic<std::uint64_t> ioCycles{0};
    std::atomic<std::uint64_t> ioWakeUps{0};
    std::atomic<int> acceptReports{0};
    std::atomic<int> streamReports{0};
    std::atomic<std::uint32_t> unconfirmedLimit{0};
    std::atomic<std::uint32_t> unconfirmedPerAddress{0};
    std::atomic<double> unconfirmedGrace{0.0};
    std::atomic<AdmissionRequestCheck> admissionRequestCheck{nullptr};
    std::atomic<int> unconfirmedReports{0};
    RecentAccepts recentAccepts;
};

} // namespace Network
