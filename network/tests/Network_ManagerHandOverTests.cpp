// The network manager's calls from its owner and from handlers on delivery threads at once, and a
// manager destroyed from a handler: every call returns, nothing is deleted under a caller, the
// sessions left go without a word, and a handler may end the process.

#include "network/Network_NetworkManager.h"
#include "network/Network_SessionReaper.h"
#include "network/testing/Network_QuietStderr.h"
#include "network/testing/Network_TestSupport.h"
#include "network/tests/Network_ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace
{
// Apart from the other manager tests' names, which share one source in a unity build.
namespace HandOver
{

using namespace Network;
using namespace ManagerTesting;
using NetworkTesting::QuietStderr;
using NetworkTesting::WaitUntil;

// Whether a connect to a destroyed manager's server is refused.
bool Refused(const NetAddress& server)
{
    NetSocket again;
    const ClosedAtEnd closeAgain{again};
    return again.Open(kSocketStream, NetworkTesting::Loopback()) && !again.Connect(server);
}

// ---- the owner's own shut-down beside a handler that destroys the manager ----

std::atomic<Beck_Network_Manager*> g_ownersManager{nullptr};
std::atomic<bool> g_ownersEntered{false};
std::atomic<bool> g_ownersDestroyed{false};
std::atomic<std::size_t> g_ownersEndReads{0};
std::thread::id g_ownersThread;

bool DestroyingBesideTheOwnersShutdown(NetworkEvent* event)
{
    if (event->kind == kMessageReceived && !g_ownersEntered.exchange(true))
    {
        // The owner's shut-down has begun: it waits for this thread.
        EXPECT_TRUE(WaitUntil([event] { return event->session->IsShuttingDown(); }));
        delete g_ownersManager.exchange(nullptr);
        g_ownersDestroyed = true;
    }
    if (event->kind == kSessionEnded && std::this_thread::get_id() == g_ownersThread)
    {
        // A log line's worth of time on the owner's thread, reading the session the event names.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (std::chrono::steady_clock::now() < until)
        {
            g_ownersEndReads += event->session->GetName().Length();
            std::this_thread::yield();
        }
    }
    return true;
}

// The owner shuts its session down itself while the session's handler, waited for by that
// shut-down, destroys the manager: the session goes to the reaper, which deletes it only once the
// owner's shut-down (its last event included) has returned.
TEST(NetworkManagerHandOver, TheOwnersShutdownBesideAHandlerThatDestroysTheManagerReturnsBeforeTheSessionGoes)
{
    constexpr int kRounds = 8;
    g_ownersThread = std::this_thread::get_id();
    for (const Delivery delivery : kThreadedDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        const ProcessUse start;
        for (int round = 0; round < kRounds; ++round)
        {
            auto* manager = new Beck_Network_Manager();
            g_ownersManager = manager;
            g_ownersEntered = false;
            g_ownersDestroyed = false;
            g_ownersEndReads = 0;
            Beck_Session* session = CreateIn(*manager, delivery, &DestroyingBesideTheOwnersShutdown);
            ASSERT_NE(session, nullptr);
            NetAddress server;
            NetSocket client;
            const ClosedAtEnd closeClient{client};
            ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(session, client, server));
            ASSERT_NO_FATAL_FAILURE(SendAMessage(client));
            ASSERT_TRUE(WaitUntil([] { return g_ownersEntered.load(); }));
            EXPECT_TRUE(session->Shutdown()) << "the owner's own shut-down";
            EXPECT_TRUE(g_ownersDestroyed.load());
            EXPECT_GT(g_ownersEndReads.load(), 0u) << "its last event was heard on the owner's thread";
            SessionReaper::WaitUntilDone();
            EXPECT_TRUE(Refused(server));
        }
        start.ExpectBack();
    }
}

// ---- the process ended from a handler, or from main while a reaper runs ----

enum class ExitFrom
{
    TheDestroyingHandler,
    TheEndThatFollows,
    MainBesideAHandlerThatNeverReturns,
    MainWhileTheReaperRuns
};
std::atomic<ExitFrom> g_exitFrom{ExitFrom::TheDestroyingHandler};
std::atomic<Beck_Network_Manager*> g_exitManager{nullptr};
std::atomic<bool> g_exitDestroyed{false};

bool EndingTheProcess(NetworkEvent* event)
{
    const ExitFrom from = g_exitFrom.load();
    if (event->kind == kMessageReceived)
    {
        if (Beck_Network_Manager* manager = g_exitManager.exchange(nullptr))
        {
            delete manager;
            g_exitDestroyed = true;
            if (from == ExitFrom::TheDestroyingHandler)
                std::exit(0);
            if (from == ExitFrom::MainBesideAHandlerThatNeverReturns)
                for (;;)
                    pause();
        }
    }
    // Heard on the reaper's thread.
    if (event->kind == kSessionEnded && from == ExitFrom::TheEndThatFollows)
        std::exit(0);
    return true;
}

// Runs in a child process, which must end with status 0; a watchdog reports one that does not.
[[noreturn]] void RunUntilTheProcessEnds(Delivery delivery, ExitFrom from)
{
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        std::fputs("the process has not ended\n", stderr);
        std::_Exit(3);
    }).detach();
    g_exitFrom = from;
    auto* manager = new Beck_Network_Manager();
    g_exitManager = manager;
    Beck_Session* session = CreateIn(*manager, delivery, &EndingTheProcess);
    NetAddress server;
    static NetSocket client;
    if (!session || !session->StartServer(NetworkTesting::Loopback(), 4) || !session->GetSocketAddress(2, server) ||
        !client.Open(kSocketStream, NetworkTesting::Loopback()) || !client.Connect(server))
        std::_Exit(4);
    const NetworkTesting::Bytes message = NetworkTesting::Message(7, 4);
    if (client.Send(message.data(), static_cast<int>(message.size()), 0) != static_cast<int>(message.size()))
        std::_Exit(5);
    if (from == ExitFrom::MainBesideAHandlerThatNeverReturns || from == ExitFrom::MainWhileTheReaperRuns)
    {
        while (!g_exitDestroyed.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::exit(0);
    }
    for (;;)
        pause();
}

// exit() from a handler that destroyed its manager, or from the end of its session that follows
// on the reaper's thread, ends the process with its status; so does exit() from main while the
// reaper waits for a handler that never returns, or while it runs.
TEST(NetworkManagerHandOver, ExitFromAnyThreadEndsTheProcessWithItsStatus)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        ExitFrom from;
    };
    const Case kCases[] = {
        {"from the handler that destroyed its manager", ExitFrom::TheDestroyingHandler},
        {"from the end of its session that follows", ExitFrom::TheEndThatFollows},
        {"from main beside a destroying handler that never returns", ExitFrom::MainBesideAHandlerThatNeverReturns},
        {"from main while the reaper runs", ExitFrom::MainWhileTheReaperRuns},
    };
    for (const Delivery delivery : kThreadedDeliveries)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(NameOf(delivery)) + ", " + c.name);
            EXPECT_EXIT(RunUntilTheProcessEnds(delivery, c.from), testing::ExitedWithCode(0), "");
        }
    }
}

// ---- two handlers closing each other's sessions at once ----

enum class MutualClose
{
    TheOther,
    All,
    ShutdownOfTheOther
};
std::atomic<Beck_Network_Manager*> g_mutualManager{nullptr};
std::atomic<Beck_Session*> g_mutual[2] = {nullptr, nullptr};
std::atomic<MutualClose> g_mutualClose{MutualClose::TheOther};
std::atomic<bool> g_mutualActed[2] = {false, false};
std::atomic<int> g_mutualEntered{0};
std::atomic<int> g_mutualAnswers[2] = {-1, -1};

bool ClosingEachOther(NetworkEvent* event)
{
    if (event->kind != kMessageReceived)
        return true;
    const int self = event->session == g_mutual[0].load() ? 0 : 1;
    if (g_mutualActed[self].exchange(true))
        return true;
    ++g_mutualEntered;
    // Both handlers are on their delivery threads before either closes.
    EXPECT_TRUE(WaitUntil([] { return g_mutualEntered.load() == 2; }));
    Beck_Network_Manager* manager = g_mutualManager.load();
    Beck_Session* other = g_mutual[1 - self].load();
    const MutualClose close = g_mutualClose.load();
    const bool answer = close == MutualClose::TheOther ? manager->CloseSession(other)
                        : close == MutualClose::All    ? manager->CloseAllSessions()
                                                       : other->Shutdown();
    g_mutualAnswers[self] = answer ? 1 : 0;
    return true;
}

// Two sessions with delivery threads whose handlers, at once, close the other or all: neither
// close waits for the other's delivery thread, both return, and both sessions go with their
// threads. A shut-down of the other does the same: its end finishes off the handler's thread,
// and the owner deletes both once they are down.
TEST(NetworkManagerHandOver, TwoHandlersClosingEachOthersSessionsBothReturn)
{
    struct Case
    {
        const char* name;
        MutualClose close;
        int answer; // each close's; -1: a close of all that began after the other took its own is true
    };
    const Case kCases[] = {
        {"each closes the other", MutualClose::TheOther, 1},
        {"each closes all, refused its own", MutualClose::All, -1},
        {"each shuts the other down", MutualClose::ShutdownOfTheOther, 1},
    };
    constexpr int kRounds = 8;
    const QuietStderr quiet;
    for (const Delivery delivery : kThreadedDeliveries)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(NameOf(delivery)) + ", " + c.name);
            const ProcessUse start;
            for (int round = 0; round < kRounds; ++round)
            {
                auto* manager = new Beck_Network_Manager();
                g_mutualManager = manager;
                g_mutualClose = c.close;
                g_mutualEntered = 0;
                NetSocket clients[2];
                const ClosedAtEnd closeFirst{clients[0]};
                const ClosedAtEnd closeSecond{clients[1]};
                NetAddress servers[2];
                for (int i = 0; i < 2; ++i)
                {
                    g_mutualActed[i] = false;
                    g_mutualAnswers[i] = -1;
                    g_mutual[i] = CreateIn(*manager, delivery, &ClosingEachOther);
                    ASSERT_NE(g_mutual[i].load(), nullptr);
                }
                for (int i = 0; i < 2; ++i)
                    ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(g_mutual[i].load(), clients[i], servers[i]));
                for (int i = 0; i < 2; ++i)
                    ASSERT_NO_FATAL_FAILURE(SendAMessage(clients[i]));
                ASSERT_TRUE(WaitUntil([] { return g_mutualAnswers[0].load() >= 0 && g_mutualAnswers[1].load() >= 0; }))
                    << "the closes hang";
                if (c.answer >= 0)
                {
                    EXPECT_EQ(g_mutualAnswers[0].load(), c.answer);
                    EXPECT_EQ(g_mutualAnswers[1].load(), c.answer);
                }
                if (c.close == MutualClose::ShutdownOfTheOther)
                {
                    EXPECT_TRUE(WaitUntil([] { return g_mutual[0].load()->IsDown() && g_mutual[1].load()->IsDown(); }))
                        << "both ended";
                    EXPECT_TRUE(manager->CloseAllSessions()) << "their owner deletes them";
                }
                EXPECT_TRUE(manager->GetSessions().empty()) << "both sessions went";
                SessionReaper::WaitUntilDone();
                EXPECT_TRUE(Refused(servers[0]));
                EXPECT_TRUE(Refused(servers[1]));
                delete manager;
                g_mutual[0] = nullptr;
                g_mutual[1] = nullptr;
            }
            start.ExpectBack();
        }
    }
}

// ---- a handler destroys the manager while another handler closes its session ----

std::atomic<Beck_Network_Manager*> g_closedManager{nullptr};
std::atomic<Beck_Session*> g_destroying{nullptr};
std::atomic<Beck_Session*> g_closer{nullptr};
std::atomic<bool> g_destroyingEntered{false};
std::atomic<bool> g_closedDestroyed{false};
std::atomic<int> g_closerAnswer{-1};

bool DestroyingWhileClosed(NetworkEvent* event)
{
    if (event->kind != kMessageReceived)
        return true;
    if (event->session == g_closer.load() && g_closerAnswer.load() == -1)
    {
        EXPECT_TRUE(WaitUntil([] { return g_destroyingEntered.load(); }));
        g_closerAnswer = g_closedManager.load()->CloseSession(g_destroying.load()) ? 1 : 0;
    }
    else if (event->session == g_destroying.load() && !g_destroyingEntered.exchange(true))
    {
        // The other handler's close has begun this session's shut-down.
        EXPECT_TRUE(WaitUntil([event] { return event->session->IsShuttingDown() || !event->session->IsRunning(); }));
        delete g_closedManager.exchange(nullptr);
        g_closedDestroyed = true;
    }
    return true;
}

// Session S's handler destroys the manager while session B's handler is inside CloseSession(S):
// the destructor's close of B does not wait for B's delivery thread, which does not wait for S's.
TEST(NetworkManagerHandOver, ADestroyWhileAnotherHandlerClosesTheDestroyingSessionLeavesNothing)
{
    constexpr int kRounds = 8;
    for (const Delivery delivery : kThreadedDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        const ProcessUse start;
        for (int round = 0; round < kRounds; ++round)
        {
            auto* manager = new Beck_Network_Manager();
            g_closedManager = manager;
            g_destroyingEntered = false;
            g_closedDestroyed = false;
            g_closerAnswer = -1;
            g_destroying = CreateIn(*manager, delivery, &DestroyingWhileClosed, "destroying");
            g_closer = CreateIn(*manager, delivery, &DestroyingWhileClosed, "closer");
            ASSERT_NE(g_destroying.load(), nullptr);
            ASSERT_NE(g_closer.load(), nullptr);
            NetSocket clients[2];
            const ClosedAtEnd closeFirst{clients[0]};
            const ClosedAtEnd closeSecond{clients[1]};
            NetAddress servers[2];
            ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(g_destroying.load(), clients[0], servers[0]));
            ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(g_closer.load(), clients[1], servers[1]));
            ASSERT_NO_FATAL_FAILURE(SendAMessage(clients[0]));
            ASSERT_NO_FATAL_FAILURE(SendAMessage(clients[1]));
            ASSERT_TRUE(WaitUntil([] { return g_closedDestroyed.load() && g_closerAnswer.load() >= 0; }))
                << "the destroy or the close hangs";
            EXPECT_EQ(g_closerAnswer.load(), 1) << "the close ends the session";
            SessionReaper::WaitUntilDone();
            EXPECT_TRUE(Refused(servers[0]));
            EXPECT_TRUE(Refused(servers[1]));
            g_destroying = nullptr;
            g_closer = nullptr;
        }
        start.ExpectBack();
    }
}

// ---- a handler on a delivery thread closes a pumped session while its owner pumps it ----

enum class PumpedClose
{
    CloseSession,
    CloseAllSessions
};
std::atomic<Beck_Network_Manager*> g_pumpsManager{nullptr};
std::atomic<Beck_Session*> g_pumpedSession{nullptr};
std::atomic<PumpedClose> g_pumpedClose{PumpedClose::CloseSession};
std::atomic<bool> g_insidePump{false};
std::atomic<bool> g_pumpedActed{false};
std::atomic<int> g_pumpedAnswer{-1};

bool HeardInsideThePump(NetworkEvent* event)
{
    if (event->kind == kSocketClosed && event->socketId == 7)
        g_insidePump = true;
    return true;
}

bool ClosingThePumped(NetworkEvent* event)
{
    if (event->kind != kMessageReceived || g_pumpedActed.exchange(true))
        return true;
    // The owner is inside ProcessEvents of the pumped session, waiting for its next event.
    EXPECT_TRUE(WaitUntil([] { return g_insidePump.load(); }));
    Beck_Network_Manager* manager = g_pumpsManager.load();
    const bool answer = g_pumpedClose.load() == PumpedClose::CloseSession ? manager->CloseSession(g_pumpedSession.load())
                                                                          : manager->CloseAllSessions();
    g_pumpedAnswer = answer ? 1 : 0;
    return true;
}

// A handler on a delivery thread closes a pumped session while the owner is inside its
// ProcessEvents: the pump ends once the session is down, and the session is deleted only after.
TEST(NetworkManagerHandOver, AHandlersCloseOfAPumpedSessionBeingPumpedEndsThePumpBeforeTheSessionGoes)
{
    struct Case
    {
        const char* name;
        PumpedClose close;
        int answer;
    };
    const Case kCases[] = {
        {"CloseSession", PumpedClose::CloseSession, 1},
        {"CloseAllSessions, refused its own", PumpedClose::CloseAllSessions, 0},
    };
    constexpr int kRounds = 20;
    const QuietStderr quiet;
    for (const Delivery delivery : kThreadedDeliveries)
    {
        for (const Case& c : kCases)
        {
            SCOPED_TRACE(std::string(NameOf(delivery)) + ", " + c.name);
            const ProcessUse start;
            for (int round = 0; round < kRounds; ++round)
            {
                Beck_Network_Manager manager;
                g_pumpsManager = &manager;
                g_pumpedClose = c.close;
                g_insidePump = false;
                g_pumpedActed = false;
                g_pumpedAnswer = -1;
                Beck_Session* pumped = CreateIn(manager, Delivery::Pumped, &HeardInsideThePump, "pumped");
                ASSERT_NE(pumped, nullptr);
                g_pumpedSession = pumped;
                Beck_Session* worked = CreateIn(manager, delivery, &ClosingThePumped, "worked");
                ASSERT_NE(worked, nullptr);
                NetAddress server;
                NetSocket client;
                const ClosedAtEnd closeClient{client};
                ASSERT_NO_FATAL_FAILURE(ConnectToItsServer(worked, client, server));
                ASSERT_NE(pumped->OpenSocket(7, kSocketDatagram, NetworkTesting::Loopback(), 1, 0), nullptr);
                ASSERT_TRUE(pumped->CloseSocket(7, false));
                ASSERT_NO_FATAL_FAILURE(SendAMessage(client));
                // Ends once the handler's close has shut the session down.
                pumped->ProcessEvents(NetworkTesting::kLongerThanAnyRun, NetworkTesting::kLongerThanAnyRun, nullptr,
                                      nullptr);
                ASSERT_TRUE(WaitUntil([] { return g_pumpedAnswer.load() >= 0; }));
                EXPECT_EQ(g_pumpedAnswer.load(), c.answer);
                EXPECT_EQ(manager.GetSessions(), std::list<Beck_Session*>{worked});
                EXPECT_TRUE(manager.CloseSession(worked));
                SessionReaper::WaitUntilDone();
                g_pumpedSession = nullptr;
                g_pumpsManager = nullptr;
            }
            start.ExpectBack();
        }
    }
}

// ---- a handler destroys the manager at its session's start ----

std::atomic<Beck_Network_Manager*> g_startManager{nullptr};
std::atomic<int> g_startEnds{0};

bool DestroyingAtItsStart(NetworkEvent* event)
{
    if (event->kind == kSessionStarted)
        delete g_startManager.exchange(nullptr);
    if (event->kind == kSessionEnded)
        ++g_startEnds;
    return true;
}

// The new session's handler destroys the manager inside CreateSession: the creation answers null
// (the session is not the caller's: it goes with the manager), and nothing of either stays.
TEST(NetworkManagerHandOver, ADestroyAtTheNewSessionsStartLeavesNothing)
{
    constexpr int kRounds = 8;
    for (const Delivery delivery : kDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        const ProcessUse start;
        for (int round = 0; round < kRounds; ++round)
        {
            auto* manager = new Beck_Network_Manager();
            ASSERT_NE(CreateIn(*manager, Delivery::Pumped, &DestroyingAtItsStart, "before"), nullptr);
            g_startManager = manager;
            g_startEnds = 0;
            EXPECT_EQ(CreateIn(*manager, delivery, &DestroyingAtItsStart), nullptr) << "the manager went under it";
            EXPECT_EQ(g_startManager.load(), nullptr);
            SessionReaper::WaitUntilDone();
            EXPECT_EQ(g_startEnds.load(), 2) << "both sessions ended";
        }
        start.ExpectBack();
    }
}

// ---- no line on a supported destroy ----

std::atomic<Beck_Network_Manager*> g_quietManager{nullptr};
std::atomic<bool> g_quietDestroyed{false};

bool DestroyingOnAMessage(NetworkEvent* event)
{
    if (event->kind == kMessageReceived)
        if (Beck_Network_Manager* manager = g_quietManager.exchange(nullptr))
        {
            delete manager;
            g_quietDestroyed = true;
        }
    return true;
}

TEST(NetworkManagerHandOver, ADestroyFromAHandlerOnItsOwnDeliveryThreadSaysNothing)
{
    for (const Delivery delivery : kThreadedDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        testing::internal::CaptureStderr();
        {
            auto* manager = new Beck_Network_Manager();
            g_quietDestroyed = false;
            g_quietManager = manager;
            Beck_Session* session = CreateIn(*manager, delivery, &DestroyingOnAMessage);
            NetAddress server;
            NetSocket client;
            const ClosedAtEnd closeClient{client};
            if (session)
            {
                ConnectToItsServer(session, client, server);
                SendAMessage(client);
                EXPECT_TRUE(WaitUntil([] { return g_quietDestroyed.load(); }));
            }
            SessionReaper::WaitUntilDone();
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said, "");
    }
}

// ---- a wait for the reapers from a handler ----

std::atomic<Beck_Network_Manager*> g_waitingManager{nullptr};
std::atomic<int> g_waitAnswers{0}; // refused and answered
std::atomic<int> g_waits{0};

bool WaitingForTheReapers(NetworkEvent* event)
{
    // On its delivery thread, where it destroys the manager, and on the reaper's at its end.
    if (event->kind == kMessageReceived || event->kind == kSessionEnded)
    {
        if (!SessionReaper::WaitUntilDone())
            ++g_waitAnswers;
        ++g_waits;
    }
    if (event->kind == kMessageReceived)
        delete g_waitingManager.exchange(nullptr);
    return true;
}

// On a delivery thread, and on a reaper's thread, a wait for every reaper may wait for itself:
// refused with a line.
TEST(NetworkManagerHandOver, AWaitForTheReapersFromAHandlerIsRefused)
{
    for (const Delivery delivery : kThreadedDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        g_waitAnswers = 0;
        g_waits = 0;
        testing::internal::CaptureStderr();
        {
            auto* manager = new Beck_Network_Manager();
            g_waitingManager = manager;
            Beck_Session* session = CreateIn(*manager, delivery, &WaitingForTheReapers);
            NetAddress server;
            NetSocket client;
            const ClosedAtEnd closeClient{client};
            if (session)
            {
                ConnectToItsServer(session, client, server);
                SendAMessage(client);
                EXPECT_TRUE(WaitUntil([] { return g_waits.load() == 2; }));
            }
            EXPECT_TRUE(SessionReaper::WaitUntilDone());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_waitAnswers.load(), 2) << "both refused";
        EXPECT_NE(said.find("cannot wait for the reapers from a handler"), std::string::npos) << said;
    }
}

} // namespace HandOver
} // namespace
