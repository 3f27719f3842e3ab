#pragma once
// The entry point of the socket engine: starts the system's sockets once and owns the sessions
// it creates. On Linux the start and the clean-up have nothing to do; the started flag keeps its
// answers, and the clean-ups are counted so a test can see that exactly one happens.
//
// Threads. A session's shut-down (Beck_Session::Shutdown, CloseSession, CloseAllSessions) and its
// delete do what this table says, by the calling thread and the session:
//
//   calling thread                  | its own session          | another, pumped | another, worker or per event
//   --------------------------------+--------------------------+-----------------+-----------------------------
//   the owner or another thread, in | -                        | at once         | at once
//   no handler                      |                          |                 |
//   a pumped handler                | at once (its pump ends)  | at once (1)     | off the caller's thread (2)
//   a worker or per-event handler   | refused (3)              | at once (1)     | off the caller's thread (2)
//   a handler on a reaper's thread, | down: false              | at once (1)     | off the caller's thread (2)
//   or of a shut-down's last events |                          |                 |
//
// At once: on the calling thread the session's sockets close, its handlers on other threads are
// waited for, and its last events (the closes, then SessionEnded) are delivered, before the call
// returns. Off the caller's thread: its sockets close before the call returns true (its addresses
// are free then); the wait and its last events follow on a reaper's thread (SessionReaper), so no
// handler waits for another's, and two handlers that shut each other's sessions down at once both
// return. (1) Off the caller's thread while a pump of it runs on another thread: a session's
// handler is entered by one thread at a time, whoever closes it, so a pump takes no event once the
// close has begun and the rest is delivered once it has returned. (2) A delete there is at once. (3) Refused, with a line: false,
// the session runs on, whole, for its owner; a delete there is not allowed. A pumped handler that
// has shut its own session down calls as from no handler: nothing waits for it any more.
// Destroying the manager (from any of these threads) shuts each of its sessions down as the table
// says and deletes it once nothing of it runs; a handler's own worker or per-event session goes
// to the reaper.
// A delete (the session's destructor) is always at once, as it cannot refuse: it returns once
// nothing of the session runs, shut-downs of it elsewhere and pumps of it on other threads
// included. Not allowed, so the program ends with a line rather than wait for ever: a delete that
// must wait for a handler which waits for the deleting thread (from the session's own delivery
// thread or inside its own shut-down on this thread, or two handlers deleting each other's
// sessions at once). CloseSession and CloseAllSessions shut down as the table says and delete the
// session once nothing of it runs (the reaper, when that is later); CreateSession and GetSessions
// come from any thread, also at once; Startup and IsStarted from the owner's. The manager's lock
// is never held while a session starts, shuts down or is deleted.
// An owner that pumps a session another thread may close holds one lock of its own around the
// check that the session is still open and its ProcessEvents; the session's SessionEnded handler
// takes that lock and marks it closed. Handlers still running on a reaper's thread at exit are
// the program's to wait for: SessionReaper::WaitUntilDone, from a thread in no handler.
// Not allowed, and not told: the manager's destructor while another thread is in a call of it
// (but for a close of the very session whose handler destroys it); a call on a session, but
// Shutdown and ProcessEvents, while another thread closes it; any call on a session once it is
// closed.
//
// A handler may destroy the manager, on any thread. The sessions it leaves are shut down off that
// handler's stack, by a close under way inside their shut-down or by the reaper: their handlers
// still hear the closes of their sockets and connections and SessionEnded (on the reaper's
// thread, or the close's), when the manager is gone and must not be called. Until a session's
// shut-down is done its sockets stay open: its listening address may accept a connection for some
// milliseconds after the destructor has returned. A session whose handler destroys the manager at
// SessionStarted, inside CreateSession, goes the same way: CreateSession answers null.

#include "network/Network_Session.h"

#include "core/Core_Object.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace Network
{

class Beck_Network_Manager : public Core::Object
{
public:
    Beck_Network_Manager() = default;
    // Shuts down and deletes every session (creation order), then cleans up when started. A
    // session that cannot close on this thread (the handler's own, one whose shut-down is under
    // way) goes on a close of its own further up
    // this thread's stack (or one that waits for its shut-down), which deletes it once that
    // shut-down returns, and else to the reaper (SessionReaper), which shuts it down once its
    // handlers have returned and deletes it: nothing of them stays, and nothing is said.
    ~Beck_Network_Manager() override;
    Beck_Network_Manager(const Beck_Network_Manager&) = delete;
    Beck_Network_Manager& operator=(const Beck_Network_Manager&) = delete;

    // True the first time, false afterwards.
    bool Startup();
    bool IsStarted() const { return started; }
    // The arguments go unchanged to Beck_Session::Init; null when it fails (nothing is left) or
    // a handler destroyed the manager at its start (the session goes with the manager's others).
    Beck_Session* CreateSession(const char* name, const char* password, bool passwordFlag, EventHandler handler,
                                int priority, bool threaded, std::uint32_t threadLimit, std::uint32_t workerSleep,
                                std::uint32_t selectTimeout);
    // A session is deleted only once it is down and no close is inside its shut-down. False for
    // a session that is not this manager's or not running, or whose shut-down this call cannot
    // make: refused on its own delivery thread (it stays listed, whole, for its owner), or under
    // way in another call (which ends it). True when it closed (also off this thread, as the
    // table says) or went to the reaper; when a
    // handler destroyed the manager meanwhile, true only when this close deleted the session.
    bool CloseSession(Beck_Session* session);
    // Shuts down and deletes, in creation order, the sessions listed when it begins; one a
    // handler creates meanwhile stays its creator's. A session that cannot close from this
    // thread (as CloseSession) stays listed and whole: false then, true when all went. False
    // when a handler destroyed the manager meanwhile.
    bool CloseAllSessions();
    // The sessions listed at the moment of the call.
    std::list<Beck_Session*> GetSessions() const;

    // Clean-ups made by destroyed managers of this process.
    static int GetCleanupCount();

private:
    // A close under way: the sessions it still means to close, in order, and the one whose
    // shut-down it is inside. A session deleted meanwhile (by another close) is cleared from
    // every one; `live` goes false when the manager itself is destroyed under it, with `deletes`
    // set when the close then deletes its session once the shut-down returns.
    struct Closing
    {
        std::vector<Beck_Session*> pending; // under the lock
        Beck_Session* shutting = nullptr;   // under the lock
        std::thread::id thread = std::this_thread::get_id();
        bool deletes = false; // written under the lock before `live` goes false
        std::atomic<bool> live{true};
    };
    // A close under way that creates (nothing to close) is one too: its `live` tells the
    // creation whether the manager outlived the session's start.
    // Shuts the session down; deletes it when it is down, still pending and no other close is
    // inside its shut-down. False when it stays. The caller has put `closing` on the list and
    // set its `shutting` under the lock; false with nothing of the manager read when it died.
    bool CloseListed(Beck_Session* session, Closing& closing);
    // Takes a close record off the list when its frame ends, by a return or an exception (but
    // when the manager went under it). List it under the lock.
    class ListedClosing
    {
    public:
        ListedClosing(Beck_Network_Manager& owner, Closing& record) : manager(owner), closing(record) {}
        ~ListedClosing();
        ListedClosing(const ListedClosing&) = delete;
        ListedClosing& operator=(const ListedClosing&) = delete;
        void List();

    private:
        Beck_Network_Manager& manager;
        Closing& closing;
        bool listed = false;
    };
    // The destructor leaves the sessions of this thread's own delivery to be handed over.
    bool CloseAll(bool destroying);
    // Under the lock: takes the session off the list and every close's pending; answers it
    // when nobody is inside its shut-down, else keeps it to be deleted by the last one out.
    Beck_Session* Unlist(Beck_Session* session);
    // Under the lock: a kept session nobody is inside the shut-down of any more.
    Beck_Session* TakeUnlistedNobodyShuts(Beck_Session* session);
    bool IsBeingShut(const Beck_Session* session) const;
    void RemoveClosing(const Closing& closing);
    // Under the lock, in the destructor: every session left goes to a close inside its
    // shut-down, else into `reaped`; every close under way learns that the manager is gone.
    void HandOverLeftSessions(std::vector<Beck_Session*>& reaped);

    bool started = false;
    mutable std::mutex lock;
    std::list<Beck_Session*> sessions;
    std::vector<Closing*> closings;
    // Closed sessions whose deletion waits for a close still inside their shut-down.
    std::vector<Beck_Session*> unlisted;
};

} // namespace Network
