// The network manager and a session's stream server.

#include "network/Network_NetworkManager.h"
#include "network/Network_SessionReaper.h"
#include "network/testing/Network_QuietStderr.h"
#include "network/testing/Network_TestSupport.h"
#include "network/tests/Network_ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Network;
using NetworkTesting::Loopback;
using NetworkTesting::QuietStderr;
using ManagerTesting::ClosedAtEnd;
using ManagerTesting::ConnectToItsServer;
using ManagerTesting::CreateIn;
using ManagerTesting::Delivery;
using ManagerTesting::kDeliveries;
using ManagerTesting::NameOf;
using ManagerTesting::ProcessUse;

// Sessions whose end RecordEnd heard, in the order heard. The lock guards it for whichever thread
// a handler runs on.
std::mutex g_endedLock;
std::vector<Beck_Session*> g_ended;

// Appends the ending session for kSessionEnded only and answers true to every event, whatever its
// kind.
bool RecordEnd(NetworkEvent* event)
{
    if (event->kind == kSessionEnded)
    {
        std::lock_guard<std::mutex> guard(g_endedLock);
        g_ended.push_back(event->session);
    }
    return true;
}

// A pumped session named "s": threaded false and limit 0, as CreateIn passes for Delivery::Pumped.
// It differs from CreateIn in the argument before last (0 here, 1 there).
Beck_Session* Create(Beck_Network_Manager& manager)
{
    return manager.CreateSession("s", "", false, &RecordEnd, 0, false, 0, 0, 1);
}

// The cleanup count is process-wide, so each check is relative to `before`. Only a manager whose
// Startup succeeded adds one when it is destroyed.
TEST(NetworkManager, StartsOnceAndCleansUpOnceOnlyWhenStarted)
{
    const int before = Beck_Network_Manager::GetCleanupCount();
    {
        Beck_Network_Manager manager;
        EXPECT_TRUE(manager.Startup());
        // A second Startup on a started manager answers false.
        EXPECT_FALSE(manager.Startup());
        EXPECT_TRUE(manager.IsStarted());
    }
    // The started manager's destruction counted exactly one cleanup.
    EXPECT_EQ(Beck_Network_Manager::GetCleanupCount(), before + 1);
    {
        Beck_Network_Manager neverStarted;
        // A session is made without Startup. Destroying this manager, which then owns it, still
        // leaves the count at before + 1.
        ASSERT_NE(Create(neverStarted), nullptr) << "sessions do not need the start";
    }
    EXPECT_EQ(Beck_Network_Manager::GetCleanupCount(), before + 1);
}

// A manager's CloseSession answers false for a session it does not list and for nullptr. It leaves
// that session running and listed by its own manager.
TEST(NetworkManager, ClosesOnlyItsOwnSessions)
{
    Beck_Network_Manager first;
    Beck_Network_Manager second;
    Beck_Session* session = Create(second);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(first.CloseSession(session));
    EXPECT_FALSE(first.CloseSession(nullptr));
    EXPECT_TRUE(session->IsRunning()) << "another manager's session keeps running";
    // Still the one session: first's refused close took nothing from second's list.
    EXPECT_EQ(second.GetSessions().size(), 1u);
    EXPECT_TRUE(second.CloseSession(session));
    EXPECT_TRUE(second.GetSessions().empty());
}

// Two sessions are closed by their manager's destruction. RecordEnd must hear their ends in
// creation order. Nothing else may end in between, since g_ended must equal created exactly.
TEST(NetworkManager, SessionsEndInCreationOrderWhenTheManagerGoes)
{
    {
        // Cleared under the lock because any earlier test's sessions that used RecordEnd appended
        // here.
        std::lock_guard<std::mutex> guard(g_endedLock);
        g_ended.clear();
    }
    std::vector<Beck_Session*> created;
    {
        Beck_Network_Manager manager;
        ASSERT_TRUE(manager.Startup());
        created.push_back(Create(manager));
        created.push_back(Create(manager));
        ASSERT_NE(created[0], nullptr);
        ASSERT_NE(created[1], nullptr);
    }
    std::lock_guard<std::mutex> guard(g_endedLock);
    EXPECT_EQ(g_ended, created);
}

TEST(NetworkManager, AFailedInitLeavesNoSession)
{
    // getenv's string may not outlive a later setenv, so the old value is copied into `previous`
    // before the variable is changed.
    const char* saved = std::getenv(Beck_Session::kHostAddressVariable);
    const std::string previous = saved ? saved : "";
    // A host address that does not parse makes the session's init fail. CreateSession then answers
    // nullptr and lists nothing.
    setenv(Beck_Session::kHostAddressVariable, "no address", 1);
    Beck_Network_Manager manager;
    EXPECT_EQ(Create(manager), nullptr);
    EXPECT_TRUE(manager.GetSessions().empty());
    // Only EXPECTs come before, so this restore always runs, putting back the old value or
    // removing a variable that was unset.
    if (saved)
        setenv(Beck_Session::kHostAddressVariable, previous.c_str(), 1);
    else
        unsetenv(Beck_Session::kHostAddressVariable);
}

// The pumped session's handler in the table below: records what it hears and, at the event the
// case waits for, runs the case's action once.
Beck_Session* g_pumped = nullptr;
// The event kind at which ActingHandler runs g_action. It is set per case before the trigger's
// cause.
EventKind g_trigger = kEventNone;
// Taken out with std::exchange before it runs, so it runs at most once. Events delivered
// re-entrantly while it runs find it empty, such as the old session's end during its close.
std::function<void()> g_action;
// Every kind ActingHandler heard, from the old session and from any replacement, in order. It is
// cleared per case and again before the replacement's connection.
std::vector<EventKind> g_heard;

// Acts only on events with socket id 2, the id the tests read the server's address from. A
// datagram or other socket's event therefore cannot set the action off.
bool ActingHandler(NetworkEvent* event)
{
    g_heard.push_back(event->kind);
    if (event->kind == g_trigger && event->socketId == 2)
        if (auto act = std::exchange(g_action, nullptr))
            act();
    return true;
}

// A handler inside the pump may shut its session down, close it through the manager (which
// destroys it) or put a new one in its place: the pump ends after that handler, reading nothing
// of the old session. A listening socket that fails (shutdown(2) stands in for a network error)
// is closed with the event of a close, and the I/O thread does not spin on it.
TEST(NetworkManager, AHandlerInsideThePumpMayShutDownDestroyOrReplaceItsSession)
{
    // One way to raise an event of `kind`: `cause` works on the connected client or on the
    // listener's raw descriptor.
    struct Trigger
    {
        const char* name;
        EventKind kind;
        std::function<void(NetSocket& client, int listener)> cause;
    };
    const Trigger kTriggers[] = {
        {"a message", kMessageReceived,
         [](NetSocket& client, int) {
             const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
             const auto size = static_cast<int>(message.size());
             ASSERT_EQ(client.Send(message.data(), size, 0), size);
         }},
        {"a peer's close", kConnectionClosed, [](NetSocket& client, int) { client.Close(); }},
        {"a failing listener", kSocketClosed,
         [](NetSocket&, int listener) { ASSERT_EQ(::shutdown(listener, SHUT_RDWR), 0); }},
    };
    // What the action leaves behind, checked after the pump: the session still running, shut down,
    // destroyed, or destroyed with a new one in g_pumped.
    enum class After
    {
        Running,
        Stopped,
        Gone,
        Replaced
    };
    struct Action
    {
        const char* name;
        After after;
    };
    // Every trigger is crossed with every action: 3 times 4 cases, each with a fresh manager and
    // session.
    const Action kActions[] = {
        {"nothing", After::Running},
        {"Shutdown", After::Stopped},
        {"CloseSession", After::Gone},
        {"CloseSession and CreateSession", After::Replaced},
    };
    for (const Trigger& trigger : kTriggers)
    {
        for (const Action& action : kActions)
        {
            SCOPED_TRACE(std::string(trigger.name) + ", then " + action.name);
            Beck_Network_Manager manager;
            // Gone before the manager, whose end delivers events, also when a check stops the case.
            struct Forget
            {
                ~Forget()
                {
                    g_action = nullptr;
                    g_pumped = nullptr;
                }
            } forget;
            // Unthreaded, so its events reach ActingHandler only inside ProcessEvents on this
            // thread.
            Beck_Session* session = manager.CreateSession("s", "", false, &ActingHandler, 0, false, 0, 0, 1);
            ASSERT_NE(session, nullptr);
            g_pumped = session;
            g_heard.clear();
            NetAddress server;
            NetSocket client;
            // Declared after the manager, so the client is closed before the manager goes.
            const ClosedAtEnd closeClient{client};
            ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(session, client, server));
            // The listener's descriptor: the newest stream socket bound to the server's port.
            int listener = -1;
            // Linux's /proc/self/fd lists this process's descriptors. Non-sockets fail getsockopt
            // and are skipped, as are sockets not listening. Among listeners bound to the server's
            // port, the highest number is kept.
            for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            {
                const int handle = std::atoi(entry.path().filename().c_str());
                int listening = 0;
                socklen_t length = sizeof listening;
                if (::getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening)
                    continue;
                sockaddr_in bound{};
                socklen_t boundLength = sizeof bound;
                // Both ports are in network byte order, so they compare without conversion.
                if (::getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0 &&
                    bound.sin_port == server.GetSockAddr().sin_port)
                    listener = std::max(listener, handle);
            }
            ASSERT_GE(listener, 0);
            // Each poll pumps whatever g_pumped holds at that moment. After Gone nothing is
            // pumped; after Replaced the new session is. So no call ever reaches a destroyed
            // session.
            const auto pumpUntil = [&](const std::function<bool()>& done) {
                return NetworkTesting::WaitUntil([&] {
                    if (g_pumped)
                        g_pumped->ProcessEvents(5, 0, nullptr, nullptr);
                    return done();
                });
            };
            // Exactly one accept must be heard first, so the connection exists before a message is
            // sent or the peer closes.
            ASSERT_TRUE(pumpUntil([&] {
                return std::count(g_heard.begin(), g_heard.end(), kConnectionAccepted) == 1;
            }));

            bool acted = false;
            g_trigger = trigger.kind;
            // Captures the case's locals by reference. It is cleared at the end of the case and by
            // `forget`, so it cannot outlive them.
            g_action = [&] {
                acted = true;
                if (action.after == After::Stopped)
                {
                    EXPECT_TRUE(g_pumped->Shutdown());
                }
                if (action.after == After::Gone || action.after == After::Replaced)
                {
                    // g_pumped is nulled before the close, so a later pumpUntil does not pump the
                    // destroyed session.
                    EXPECT_TRUE(manager.CloseSession(std::exchange(g_pumped, nullptr)));
                    EXPECT_TRUE(manager.GetSessions().empty());
                }
                if (action.after == After::Replaced)
                    g_pumped = manager.CreateSession("t", "", false, &ActingHandler, 0, false, 0, 0, 1);
            };
            // The listener's shutdown makes it fail, which must reach the handler as
            // kSocketClosed.
            trigger.cause(client, listener);
            // Pumped from outside: the pump ends after the acting handler, whatever it did.
            ASSERT_TRUE(pumpUntil([&] { return acted; }));
            // True only for Stopped and Gone. With Running the session never ended, and Replaced
            // expects some other kind heard last.
            const bool ended = action.after != After::Running && action.after != After::Replaced;
            EXPECT_EQ(g_heard.back() == kSessionEnded, ended)
                << "the old session's end is the last thing its handler heard";
            g_action = nullptr;

            // A shut-down session delivers nothing more: one further pump leaves g_heard's size
            // unchanged.
            if (action.after == After::Stopped)
            {
                EXPECT_FALSE(g_pumped->IsRunning());
                const std::size_t heard = g_heard.size();
                g_pumped->ProcessEvents(5, 0, nullptr, nullptr);
                EXPECT_EQ(g_heard.size(), heard);
            }
            if (action.after == After::Gone)
            {
                // The action nulled g_pumped and nothing set it again.
                EXPECT_EQ(g_pumped, nullptr);
            }
            if (action.after == After::Replaced)
            {
                ASSERT_NE(g_pumped, nullptr);
                // The new session works: it serves a connection.
                NetAddress again;
                NetSocket second;
                const ClosedAtEnd closeSecond{second};
                ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(g_pumped, second, again));
                // Cleared after connecting, so the accept waited for is the new session's, not
                // something left from the old one.
                g_heard.clear();
                EXPECT_TRUE(pumpUntil([&] { return !g_heard.empty() && g_heard.back() == kConnectionAccepted; }));
            }
            // Only with no action does the session still exist to be asked about its failed
            // listener.
            if (action.after == After::Running && trigger.kind == kSocketClosed)
            {
                // The failed listener is gone: no busy loop, and the server starts again.
                EXPECT_FALSE(session->HasSocket(2));
                const std::uint64_t wakeUps = session->GetIoWakeUpCount();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Over 100 ms, fewer than 20 wake-ups are allowed, which a thread polling the dead
                // descriptor would exceed.
                EXPECT_LT(session->GetIoWakeUpCount() - wakeUps, 20u) << "the I/O thread keeps waking";
                // Socket 2 was removed, so the one-server rule no longer blocks a new start.
                EXPECT_TRUE(session->StartServer(Loopback(), 4));
            }
            g_pumped = nullptr;
        }
    }
}

TEST(StreamServer, StartsOnceStopsAndStartsAgain)
{
    // The session is reached through the RecordingSession's operator->. WaitForCount waits for its
    // recorded events without pumping.
    NetworkTesting::RecordingSession session;
    ASSERT_TRUE(session.Init());
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
    EXPECT_TRUE(session->IsServerRunning());
    NetAddress server;
    ASSERT_TRUE(session->GetSocketAddress(2, server));
    EXPECT_FALSE(session->StartServer(Loopback(), 4)) << "one server at a time";
    std::uint32_t flags = 0;
    std::uint32_t options = 0;
    ASSERT_TRUE(session->GetSocketFlags(2, flags));
    ASSERT_TRUE(session->GetSocketOptions(2, options));
    // The server's socket is marked only as served by the I/O thread, and its only option is
    // non-blocking.
    EXPECT_EQ(flags, kSocketServedByIoThread);
    EXPECT_EQ(options, kOptionNonBlocking);

    // The first server keeps listening: a client is accepted by the I/O thread.
    NetSocket client;
    ASSERT_TRUE(client.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(client.Connect(server));
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
    EXPECT_EQ(session.EventsOf(kConnectionAccepted)[0].socketId, 2);

    // StopServer takes socket 2 away along with the server.
    ASSERT_TRUE(session->StopServer(true));
    EXPECT_FALSE(session->IsServerRunning());
    EXPECT_FALSE(session->HasSocket(2));
    ASSERT_TRUE(session->StartServer(Loopback(), 4));

    // Socket 2 closed by other means: a new start works, and a stop then answers false.
    ASSERT_TRUE(session->CloseSocket(2, true));
    // A start after CloseSocket(2) succeeds: the server slot is free once socket 2 is gone, with
    // no StopServer needed.
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
    ASSERT_TRUE(session->CloseSocket(2, true));
    // With socket 2 already closed there is nothing to stop, so StopServer answers false and no
    // server counts as running.
    EXPECT_FALSE(session->StopServer(false));
    EXPECT_FALSE(session->IsServerRunning());
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
}

// `taken` already listens on its bound loopback address. A start on that same address must fail
// and leave no server, and a start on a fresh loopback address must then work.
TEST(StreamServer, AnAddressThatCannotBeBoundFails)
{
    NetSocket taken;
    ASSERT_TRUE(taken.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(taken.Listen(1));
    NetworkTesting::RecordingSession session;
    ASSERT_TRUE(session.Init());
    EXPECT_FALSE(session->StartServer(taken.GetLocalAddress(), 4));
    EXPECT_FALSE(session->IsServerRunning());
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
}

// On a delivery thread of its own (one worker, or a thread an event), a handler's shut-down would
// wait for the thread it runs on: refused, and the session stays whole and listed for its owner,
// which closes it as usual afterwards. The manager's closes say so; what else they close goes.
enum class OwnThreadCall
{
    Shutdown,
    CloseSession,
    CloseAllSessions
};

// Atomics, since the handler reads them on a delivery thread while the test thread writes and
// reads them.
std::atomic<Beck_Network_Manager*> g_threadedManager{nullptr};
std::atomic<Beck_Session*> g_threadedSession{nullptr};
std::atomic<OwnThreadCall> g_threadedCall{OwnThreadCall::Shutdown};
std::atomic<int> g_threadedAnswer{-1}; // -1 until the call returned, then 0 or 1
// Exchanged to true by the first message, so a repeated message makes no second call.
std::atomic<bool> g_threadedActed{false};

// At the session's first message, it makes the chosen call from the delivery thread carrying that
// message. The answer is published through g_threadedAnswer.
bool CallingFromItsOwnThread(NetworkEvent* event)
{
    if (event->kind == kMessageReceived && !g_threadedActed.exchange(true))
    {
        Beck_Session* session = g_threadedSession.load();
        Beck_Network_Manager* manager = g_threadedManager.load();
        bool answer = false;
        switch (g_threadedCall.load())
        {
        case OwnThreadCall::Shutdown:
            answer = session->Shutdown();
            break;
        case OwnThreadCall::CloseSession:
            answer = manager->CloseSession(session);
            break;
        case OwnThreadCall::CloseAllSessions:
            answer = manager->CloseAllSessions();
            break;
        }
        g_threadedAnswer = answer ? 1 : 0;
    }
    return true;
}

TEST(NetworkManager, AHandlerOnItsOwnDeliveryThreadIsRefusedItsSessionsCloseAndItsOwnerClosesItAfter)
{
    struct Case
    {
        const char* name;
        OwnThreadCall call;
        bool ownerClosesAll; // the owner's close afterwards
    };
    const Case kCases[] = {
        {"Shutdown", OwnThreadCall::Shutdown, false},
        {"CloseSession", OwnThreadCall::CloseSession, false},
        {"CloseAllSessions, then the owner's CloseSession", OwnThreadCall::CloseAllSessions, false},
        {"CloseAllSessions, then the owner's CloseAllSessions", OwnThreadCall::CloseAllSessions, true},
    };
    // A limit of 0 is one worker and 2 is a thread an event, as CreateIn maps them. Each limit
    // runs all four cases.
    for (const std::uint32_t threadLimit : {0u, 2u})
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(threadLimit == 0 ? "one worker, " : "a thread an event, ") + c.name);
            const QuietStderr quiet;
            Beck_Network_Manager manager;
            g_threadedManager = &manager;
            g_threadedCall = c.call;
            g_threadedAnswer = -1;
            g_threadedActed = false;
            // Made first: a close of all from the handler ends it, as it is no handler's own.
            Beck_Session* other = Create(manager);
            ASSERT_NE(other, nullptr);
            // Threaded, with the loop's thread limit, so its handler runs off the test thread.
            Beck_Session* session =
                manager.CreateSession("s", "", false, &CallingFromItsOwnThread, 0, true, threadLimit, 1, 1);
            ASSERT_NE(session, nullptr);
            g_threadedSession = session;
            NetAddress server;
            NetSocket client;
            const ClosedAtEnd closeClient{client};
            ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(session, client, server));
            const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
            const auto size = static_cast<int>(message.size());
            ASSERT_EQ(client.Send(message.data(), size, 0), size);
            // Waits until the handler's call has returned. WaitUntil gives up only after its own
            // timeout.
            ASSERT_TRUE(NetworkTesting::WaitUntil([] { return g_threadedAnswer.load() >= 0; }));
            EXPECT_EQ(g_threadedAnswer.load(), 0) << "refused: it cannot close from its own thread";
            EXPECT_TRUE(session->IsRunning());
            // A handler's close of all removes `other` but refuses its own session. Shutdown and
            // CloseSession remove nothing, so both stay listed in creation order.
            const std::list<Beck_Session*> expected =
                c.call == OwnThreadCall::CloseAllSessions ? std::list<Beck_Session*>{session}
                                                          : std::list<Beck_Session*>{other, session};
            EXPECT_EQ(manager.GetSessions(), expected) << "listed whole for its owner; the other closes";
            EXPECT_TRUE(session->HasSocket(2)) << "its server still stands";
            // Its owner closes it as usual.
            if (c.ownerClosesAll)
            {
                EXPECT_TRUE(manager.CloseAllSessions());
            }
            else
            {
                EXPECT_TRUE(manager.CloseSession(session));
            }
            // None are left when either close was a close of all. Otherwise `other` is still
            // listed, to be closed when the manager goes.
            EXPECT_EQ(manager.GetSessions().size(), c.call == OwnThreadCall::CloseAllSessions || c.ownerClosesAll ? 0u : 1u);
            g_threadedSession = nullptr;
            g_threadedManager = nullptr;
        }
    }
}

// A close of all sessions ends only those listed when it began: one a handler makes meanwhile,
// on hearing its session end, is its maker's and keeps running; one a handler closes meanwhile is
// not touched again, even when a new one takes its place (and, maybe, its address).
enum class WhileClosing
{
    Create,
    CloseNextAndCreate
};
// Plain globals: every session here is unthreaded, so the handler runs only on the test thread.
Beck_Network_Manager* g_closingManager = nullptr;
Beck_Session* g_first = nullptr;
Beck_Session* g_next = nullptr;
WhileClosing g_whileClosing = WhileClosing::Create;
bool g_closeAllInPump = false;
std::vector<Beck_Session*> g_made;
bool g_closeAllAnswer = false;

// Acts only for first's events. Every other session's events, including made's, pass through with
// true.
bool MakingOnItsEnd(NetworkEvent* event)
{
    if (event->session != g_first)
        return true;
    // Pumped: a socket's close, heard inside ProcessEvents, closes every session from there.
    if (event->kind == kSocketClosed && std::exchange(g_closeAllInPump, false))
        g_closeAllAnswer = g_closingManager->CloseAllSessions();
    if (event->kind != kSessionEnded)
        return true;
    // With CloseNextAndCreate, next is closed from inside the close of all. The close of all must
    // not touch it again afterwards.
    if (g_whileClosing == WhileClosing::CloseNextAndCreate)
    {
        EXPECT_TRUE(g_closingManager->CloseSession(std::exchange(g_next, nullptr)));
    }
    // Made through the same handler, but it is not g_first, so its own events do nothing.
    Beck_Session* made = g_closingManager->CreateSession("made", "", false, &MakingOnItsEnd, 0, false, 0, 0, 1);
    EXPECT_NE(made, nullptr);
    g_made.push_back(made);
    return true;
}

// Three sessions are listed when the close of all begins. first's end makes one more, so at the
// end only that one may be left and running.
TEST(NetworkManager, AClosingOfAllEndsOnlyTheSessionsListedWhenItBegan)
{
    struct Case
    {
        const char* name;
        WhileClosing whileClosing;
        bool fromPump;
    };
    const Case kCases[] = {
        {"made on hearing its end", WhileClosing::Create, false},
        {"the next closed and one made", WhileClosing::CloseNextAndCreate, false},
        {"made on hearing its end, closing from inside the pump", WhileClosing::Create, true},
        {"the next closed and one made, closing from inside the pump", WhileClosing::CloseNextAndCreate, true},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        Beck_Network_Manager manager;
        g_closingManager = &manager;
        g_whileClosing = c.whileClosing;
        g_made.clear();
        g_first = manager.CreateSession("first", "", false, &MakingOnItsEnd, 0, false, 0, 0, 1);
        g_next = manager.CreateSession("next", "", false, &MakingOnItsEnd, 0, false, 0, 0, 1);
        Beck_Session* last = manager.CreateSession("last", "", false, &MakingOnItsEnd, 0, false, 0, 0, 1);
        ASSERT_NE(g_first, nullptr);
        ASSERT_NE(g_next, nullptr);
        ASSERT_NE(last, nullptr);
        if (c.fromPump)
        {
            g_closeAllInPump = true;
            g_closeAllAnswer = false;
            // Opening and closing datagram socket 7 on first queues a kSocketClosed. The pump
            // delivers it, and the handler closes all from there.
            ASSERT_NE(g_first->OpenSocket(7, kSocketDatagram, Loopback(), 0, 0), nullptr);
            ASSERT_TRUE(g_first->CloseSocket(7, false));
            // The loop's first pump that delivers the close ends first and fills g_made. The check
            // then stops the loop, so the destroyed session is never pumped again.
            Beck_Session* pumped = g_first;
            // The pump ends after the handler that closed its session, reading nothing of it.
            ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                pumped->ProcessEvents(5, 0, nullptr, nullptr);
                return !g_made.empty();
            }));
            EXPECT_TRUE(g_closeAllAnswer);
        }
        else
        {
            EXPECT_TRUE(manager.CloseAllSessions());
        }
        // Exactly one session is made, since only first's end makes one.
        ASSERT_EQ(g_made.size(), 1u);
        Beck_Session* made = g_made[0];
        EXPECT_EQ(manager.GetSessions(), std::list<Beck_Session*>{made}) << "only the one made meanwhile is left";
        EXPECT_TRUE(made->IsRunning());
        EXPECT_EQ(made->GetName(), "made");
        EXPECT_TRUE(manager.CloseSession(made));
        g_first = nullptr;
        g_next = nullptr;
        g_closingManager = nullptr;
    }
}

// A manager that a handler of its own session destroys, on the session's own delivery thread or
// inside a close of the manager's: once the handler has returned (and the reaper is done),
// nothing of it runs, listens or stays.
enum class DestroyedIn
{
    ItsOwnDelivery,
    TheOwnersClose,
    TheOwnersCloseOfAll,
    AHandlersCloseOfAll
};
// The manager a handler deletes. Exchanged to nullptr, so only one handler call deletes it,
// whichever delivery thread it is on.
std::atomic<Beck_Network_Manager*> g_doomed{nullptr};
std::atomic<EventKind> g_destroyOn{kEventNone};
std::atomic<bool> g_destroyed{false};
// The session whose message makes its handler close all: the other's close then destroys.
std::atomic<Beck_Session*> g_closesAll{nullptr};

// Two roles. A message to g_closesAll makes it close all sessions. An event of kind g_destroyOn
// deletes the manager once and sets g_destroyed.
bool DestroyingItsManager(NetworkEvent* event)
{
    if (event->kind == kMessageReceived && event->session == g_closesAll.load())
    {
        g_closesAll = nullptr;
        EXPECT_FALSE(g_doomed.load()->CloseAllSessions()) << "the manager went under it";
        return true;
    }
    if (event->kind != g_destroyOn.load())
        return true;
    if (Beck_Network_Manager* manager = g_doomed.exchange(nullptr))
    {
        delete manager;
        g_destroyed = true;
    }
    return true;
}

// Three deliveries times four cases, eight rounds each. After each case's rounds, threads,
// descriptors and live objects must be back at the case's start.
TEST(NetworkManager, DestroyedFromAHandlerOfItsOwnSessionNothingOfItRunsOrStays)
{
    struct Case
    {
        const char* name;
        DestroyedIn in;
        EventKind on;
    };
    const Case kCases[] = {
        {"at a message, on its own delivery", DestroyedIn::ItsOwnDelivery, kMessageReceived},
        {"at a connection's close, inside the owner's close", DestroyedIn::TheOwnersClose, kConnectionClosed},
        {"at the server's close, inside the owner's close of all", DestroyedIn::TheOwnersCloseOfAll, kSocketClosed},
        {"at the other's socket's close, inside a handler's close of all", DestroyedIn::AHandlersCloseOfAll,
         kSocketClosed},
    };
    constexpr int kRounds = 8;
    const QuietStderr quiet;
    for (const Delivery delivery : kDeliveries)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(NameOf(delivery)) + ", " + c.name);
            const ProcessUse start;
            for (int round = 0; round < kRounds; ++round)
            {
                // On the heap, as a handler, not the test, deletes it.
                auto* manager = new Beck_Network_Manager();
                // Another session beside it goes as well; closed by a handler, its socket's close
                // destroys the manager.
                const bool byTheOther = c.in == DestroyedIn::AHandlersCloseOfAll;
                // For AHandlersCloseOfAll, `other` uses the destroying handler and gets datagram
                // socket 7. That socket's close, during the handler's close of all, is the
                // kSocketClosed that deletes the manager.
                Beck_Session* other = byTheOther ? manager->CreateSession("o", "", false, &DestroyingItsManager, 0,
                                                                          false, 0, 0, 1)
                                                 : Create(*manager);
                ASSERT_NE(other, nullptr);
                if (byTheOther)
                {
                    ASSERT_NE(other->OpenSocket(7, kSocketDatagram, Loopback(), 0, 0), nullptr);
                }
                Beck_Session* session = CreateIn(*manager, delivery, &DestroyingItsManager);
                ASSERT_NE(session, nullptr);
                NetAddress server;
                NetSocket client;
                const ClosedAtEnd closeClient{client};
                ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(session, client, server));
                // Set only after the sessions exist and the client is connected, so no earlier
                // event of the same kind deletes the manager.
                g_destroyOn = c.on;
                g_destroyed = false;
                g_doomed = manager;
                if (byTheOther)
                    g_closesAll = session;
                // These two cases start with a message to the session. The other two start with
                // the owner's close below, with no message at all.
                if (c.in == DestroyedIn::ItsOwnDelivery || byTheOther)
                {
                    const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
                    const auto size = static_cast<int>(message.size());
                    ASSERT_EQ(client.Send(message.data(), size, 0), size);
                    // Pumped, the handler deletes the session under this very pump.
                    ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                        // Pumping stops once g_doomed is null, as the manager and its session are
                        // gone by then.
                        if (delivery == Delivery::Pumped && g_doomed.load())
                            session->ProcessEvents(5, 0, nullptr, nullptr);
                        return g_destroyed.load();
                    }));
                }
                else
                {
                    // Waits until the session lists the client's connection, so the owner's close
                    // has a connection whose close can be heard.
                    ASSERT_TRUE(NetworkTesting::WaitUntil([&] {
                        if (delivery == Delivery::Pumped)
                            session->ProcessEvents(5, 0, nullptr, nullptr);
                        return session->HasConnection(2, client.GetLocalAddress());
                    }));
                    // The close's own shut-down delivers the event that destroys the manager.
                    if (c.in == DestroyedIn::TheOwnersClose)
                    {
                        EXPECT_TRUE(manager->CloseSession(session)) << "the close still deletes its session";
                    }
                    else
                    {
                        EXPECT_FALSE(manager->CloseAllSessions()) << "the manager went under it";
                    }
                    EXPECT_TRUE(g_destroyed.load());
                }
                // Waits for the reaper, so the checks after it see only what remains once the
                // reaper is done.
                SessionReaper::WaitUntilDone();
                NetSocket again;
                const ClosedAtEnd closeAgain{again};
                ASSERT_TRUE(again.Open(kSocketStream, Loopback()));
                // The server's port must refuse a connect: no listener of the destroyed manager
                // remains.
                EXPECT_FALSE(again.Connect(server)) << "a connect is accepted at the destroyed manager's server";
            }
            start.ExpectBack();
        }
    }
    g_doomed = nullptr;
    g_closesAll = nullptr;
}

// The owner's close beside a close of a handler on the session's own delivery thread: each call
// returns with an answer true to the list, the owner's close ends the session, and the manager
// stays sound. "Inside": the owner begins while the handler's close is inside the shut-down of
// the other session; "beside": both just go.
enum class HandlerCall
{
    CloseAll,
    CloseOther
};
enum class OwnerCall
{
    CloseSession,
    CloseAll
};
// Atomics, as the handlers read them on delivery threads while the test thread sets them each
// round.
std::atomic<Beck_Network_Manager*> g_shared{nullptr};
std::atomic<Beck_Session*> g_worked{nullptr};
std::atomic<Beck_Session*> g_idle{nullptr};
std::atomic<HandlerCall> g_handlerCall{HandlerCall::CloseAll};
std::atomic<bool> g_waitForOwner{false};
std::atomic<bool> g_handlerEntered{false};
std::atomic<bool> g_insideIdlesEnd{false};
std::atomic<int> g_handlerAnswer{-1};
// The test thread. The idle session's end heard here, during the owner's close of all, must not
// block, or the owner's close would wait on itself.
std::thread::id g_ownerThread;

// At worked's first message, it makes the handler's close from the delivery thread. When `inside`,
// it holds idle's end, heard on a delivery thread, until the owner's close stops worked.
bool ClosingBesideItsOwner(NetworkEvent* event)
{
    if (event->kind == kMessageReceived && event->session == g_worked.load() && !g_handlerEntered.exchange(true))
    {
        Beck_Network_Manager* manager = g_shared.load();
        const bool answer = g_handlerCall.load() == HandlerCall::CloseAll ? manager->CloseAllSessions()
                                                                           : manager->CloseSession(g_idle.load());
        g_handlerAnswer = answer ? 1 : 0;
    }
    // The idle session's end, heard inside the handler's close: the owner's close begins now.
    if (event->kind == kSessionEnded && event->session == g_idle.load() && g_waitForOwner.load() &&
        std::this_thread::get_id() != g_ownerThread)
    {
        g_insideIdlesEnd = true;
        // This blocks the delivery thread inside the handler's close, so the owner's close below
        // overlaps it.
        EXPECT_TRUE(NetworkTesting::WaitUntil([] { return !g_worked.load()->IsRunning(); }));
    }
    return true;
}

// Two threaded deliveries, inside and beside, four cases, ten rounds each. The process's use is
// checked once at the end.
TEST(NetworkManager, TheOwnersCloseBesideAHandlersCloseOnItsDeliveryThread)
{
    struct Case
    {
        const char* name;
        HandlerCall handler;
        OwnerCall owner;
    };
    const Case kCases[] = {
        {"the handler closes all, the owner its session", HandlerCall::CloseAll, OwnerCall::CloseSession},
        {"the handler closes the other, the owner its session", HandlerCall::CloseOther, OwnerCall::CloseSession},
        {"the handler closes all, the owner all", HandlerCall::CloseAll, OwnerCall::CloseAll},
        {"the handler closes the other, the owner all", HandlerCall::CloseOther, OwnerCall::CloseAll},
    };
    constexpr int kRounds = 10;
    const QuietStderr quiet;
    const ProcessUse start;
    g_ownerThread = std::this_thread::get_id();
    for (const Delivery delivery : {Delivery::Worker, Delivery::ThreadPerEvent})
    {
        for (const bool inside : {true, false})
        {
            for (const Case& c : kCases)
            {
                SCOPED_TRACE(std::string(NameOf(delivery)) + (inside ? ", inside: " : ", beside: ") + c.name);
                for (int round = 0; round < kRounds; ++round)
                {
                    // An optional, so the manager can be destroyed at a chosen point in the round,
                    // before the globals pointing at it are cleared.
                    std::optional<Beck_Network_Manager> manager(std::in_place);
                    g_shared = &*manager;
                    g_handlerCall = c.handler;
                    g_waitForOwner = inside;
                    g_handlerEntered = false;
                    g_insideIdlesEnd = false;
                    g_handlerAnswer = -1;
                    Beck_Session* idle = manager->CreateSession("idle", "", false, &ClosingBesideItsOwner, 0, false, 0, 0, 1);
                    ASSERT_NE(idle, nullptr);
                    g_idle = idle;
                    Beck_Session* worked = CreateIn(*manager, delivery, &ClosingBesideItsOwner);
                    ASSERT_NE(worked, nullptr);
                    g_worked = worked;
                    NetAddress server;
                    NetSocket client;
                    const ClosedAtEnd closeClient{client};
                    ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(worked, client, server));
                    const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
                    const auto size = static_cast<int>(message.size());
                    ASSERT_EQ(client.Send(message.data(), size, 0), size);
                    // Inside waits until the handler holds idle's end. Beside only waits until the
                    // handler has entered, so the two closes race.
                    ASSERT_TRUE(NetworkTesting::WaitUntil([inside] {
                        return inside ? g_insideIdlesEnd.load() : g_handlerEntered.load();
                    }));

                    const bool ownerAnswer =
                        c.owner == OwnerCall::CloseSession ? manager->CloseSession(worked) : manager->CloseAllSessions();
                    // The owner's close waited for the delivery thread, so the handler has answered.
                    ASSERT_NE(g_handlerAnswer.load(), -1);
                    if (c.owner == OwnerCall::CloseSession)
                    {
                        EXPECT_TRUE(ownerAnswer) << "the owner's close ends the session";
                    }
                    // The handler cannot close its own session; it closes the other unless the
                    // owner's close of all took that first.
                    if (c.handler == HandlerCall::CloseAll)
                    {
                        EXPECT_EQ(g_handlerAnswer.load(), 0);
                    }
                    else if (inside || c.owner == OwnerCall::CloseSession)
                    {
                        EXPECT_EQ(g_handlerAnswer.load(), 1);
                    }
                    EXPECT_TRUE(manager->GetSessions().empty()) << "both sessions went";
                    // Its record of closes under way is sound: a close afterwards walks it.
                    Beck_Session* later = Create(*manager);
                    ASSERT_NE(later, nullptr);
                    EXPECT_TRUE(manager->CloseSession(later));
                    // Destroyed before the globals are cleared, while they still name this round's
                    // manager.
                    manager.reset();
                    g_shared = nullptr;
                    g_worked = nullptr;
                    g_idle = nullptr;
                }
            }
        }
    }
    // Every round's threads, descriptors and objects must be gone by now.
    start.ExpectBack();
}

} // namespace
