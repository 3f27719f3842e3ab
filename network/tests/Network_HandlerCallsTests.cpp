// Shut-downs, closes and deletes of sessions from every kind of thread: the owner, a pumped
// handler, a worker's or a per-event thread's handler, a reaper's; a pumped handler entered by one
// thread at a time whoever closes its session; an exception out of a pumped handler.

#include "network/Network_NetworkManager.h"
#include "network/Network_SessionReaper.h"
#include "network/testing/Network_QuietStderr.h"
#include "network/testing/Network_TestSupport.h"
#include "network/tests/Network_ManagerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace
{
// Apart from the other session tests' names, which share one source in a unity build.
namespace HandlerCalls
{

using namespace Network;
using ManagerTesting::ClosedAtEnd;
using ManagerTesting::Delivery;
using ManagerTesting::NameOf;
using ManagerTesting::ProcessUse;
using NetworkTesting::Loopback;
using NetworkTesting::QuietStderr;
using NetworkTesting::WaitUntil;

// The socket whose close event sets a handler going.
constexpr int kPokeId = 9;

bool Start(Beck_Session& session, Delivery delivery, EventHandler handler, const char* name)
{
    session.SetHostAddressOverride("127.0.0.1");
    const bool threaded = delivery != Delivery::Pumped;
    return session.Init(name, "", false, handler, 0, threaded, delivery == Delivery::ThreadPerEvent ? 2 : 0, 1, 1);
}

// Queues an event for the session's handler: a socket's close.
void Poke(Beck_Session& session, int id = kPokeId)
{
    ASSERT_NE(session.OpenSocket(id, kSocketDatagram, Loopback(), 0, 0), nullptr);
    ASSERT_TRUE(session.CloseSocket(id, false));
}

bool IsPoke(const NetworkEvent* event, int id = kPokeId)
{
    return event->kind == kSocketClosed && event->socketId == id;
}

// Whether a socket of this process still listens on the port. Judged by the system's tables, not
// by a bind or a connect, which another program's socket on that port (just freed, so soon
// handed out again) could decide.
bool ThisProcessListensOn(std::uint16_t port)
{
    std::set<std::string> ours;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind("socket:[", 0) == 0)
            ours.insert(target.substr(8, target.size() - 9));
    }
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (state == "0A" && local.size() > 5 && local.compare(local.size() - 5, 5, wanted) == 0 && ours.count(inode))
            return true;
    }
    return false;
}

bool NothingListensOn(const NetAddress& address)
{
    return !ThisProcessListensOn(address.GetPort());
}

// ---- every call from every thread ----

enum class Caller
{
    Owner,         // in no handler
    AnotherThread, // in no handler
    PumpedHandler, // inside the owner's ProcessEvents of the calling session
    WorkerHandler,
    PerEventHandler,
    ReapersThread // the SessionEnded handler of a session whose end a handler handed over
};
enum class Target
{
    Own,
    Pumped,
    Worker,
    PerEvent
};
enum class Call
{
    Shutdown,
    Close, // the manager's
    Delete,
    DestroyManager
};
enum class Outcome
{
    AtOnce,    // done when the call returns, its last events heard on the calling thread
    OffThread, // sockets closed when the call returns, its last events heard on another thread
    Refused    // false, with a line; the session runs on
};

std::atomic<Beck_Session*> g_caller{nullptr};
std::atomic<Beck_Session*> g_relay{nullptr}; // a reaper's thread: the session whose end calls
std::atomic<Beck_Session*> g_target{nullptr};
std::atomic<Beck_Network_Manager*> g_manager{nullptr};
std::atomic<Call> g_call{Call::Shutdown};
NetAddress g_targetServer; // written before the poke
std::atomic<bool> g_acted{false};
std::atomic<bool> g_answer{false};
std::atomic<bool> g_addressFree{false};
std::atomic<bool> g_endedBeforeReturn{false};
std::atomic<bool> g_ended{false};
std::atomic<std::thread::id> g_endedOn{};
std::atomic<std::thread::id> g_actedOn{};

void Act()
{
    Beck_Session* target = g_target.load();
    bool answer = true;
    switch (g_call.load())
    {
    case Call::Shutdown:
        answer = target->Shutdown();
        break;
    case Call::Close:
        answer = g_manager.load()->CloseSession(target);
        break;
    case Call::Delete:
        delete target;
        g_target = nullptr;
        break;
    case Call::DestroyManager:
        delete g_manager.exchange(nullptr);
        break;
    }
    g_endedBeforeReturn = g_ended.load();
    g_addressFree = NothingListensOn(g_targetServer);
    g_answer = answer;
    g_actedOn = std::this_thread::get_id();
    g_acted = true;
}

bool Acting(NetworkEvent* event)
{
    if (event->kind == kSessionEnded && event->session == g_target.load())
    {
        g_endedOn = std::this_thread::get_id();
        g_ended = true;
    }
    if (event->kind == kSessionEnded && event->session == g_relay.load() && !g_acted.load())
        Act();
    else if (IsPoke(event) && event->session == g_caller.load() && !g_acted.load())
    {
        if (Beck_Session* relay = g_relay.load())
            EXPECT_TRUE(relay->Shutdown()) << "the relay's end is handed over";
        else
            Act();
    }
    return true;
}

struct CallRow
{
    Caller caller;
    Target target;
    Call call;
    Outcome outcome;
};

std::string Describe(const CallRow& row)
{
    static const char* const callers[] = {"the owner",           "another thread",
                                          "a pumped handler",    "a worker's handler",
                                          "a per-event handler", "a handler on a reaper's thread"};
    static const char* const targets[] = {"its own session", "a pumped session", "a worker session",
                                          "a per-event session"};
    static const char* const calls[] = {"Shutdown", "CloseSession", "delete", "the manager's delete, with"};
    return std::string(callers[static_cast<int>(row.caller)]) + ": " + calls[static_cast<int>(row.call)] + " " +
           targets[static_cast<int>(row.target)];
}

Delivery DeliveryOf(Caller caller)
{
    switch (caller)
    {
    case Caller::PumpedHandler:
        return Delivery::Pumped;
    case Caller::PerEventHandler:
        return Delivery::ThreadPerEvent;
    default:
        return Delivery::Worker;
    }
}

Delivery DeliveryOf(Target target, Caller caller)
{
    switch (target)
    {
    case Target::Own:
        return DeliveryOf(caller);
    case Target::Pumped:
        return Delivery::Pumped;
    case Target::Worker:
        return Delivery::Worker;
    case Target::PerEvent:
        return Delivery::ThreadPerEvent;
    }
    return Delivery::Worker;
}

// Runs one row: the caller's session (none for the owner), the target with a server, the call
// made from the caller's thread; then the owner deletes what is left.
void RunRow(const CallRow& row)
{
    const bool managed = row.call == Call::Close || row.call == Call::DestroyManager;
    auto* manager = new Beck_Network_Manager();
    g_manager = manager;
    g_call = row.call;
    g_acted = false;
    g_ended = false;
    g_endedBeforeReturn = false;
    g_answer = false;
    g_addressFree = false;
    g_endedOn = std::thread::id();
    const auto make = [&](Delivery delivery, const char* name) -> Beck_Session* {
        if (managed)
            return ManagerTesting::CreateIn(*manager, delivery, &Acting, name);
        auto* session = new Beck_Session();
        if (!Start(*session, delivery, &Acting, name))
        {
            delete session;
            return nullptr;
        }
        return session;
    };
    // The target first: a manager's delete closes it before the caller's own session.
    const bool inNoHandler = row.caller == Caller::Owner || row.caller == Caller::AnotherThread;
    Beck_Session* target = row.target == Target::Own ? nullptr : make(DeliveryOf(row.target, row.caller), "target");
    Beck_Session* caller = inNoHandler ? nullptr : make(DeliveryOf(row.caller), "caller");
    Beck_Session* relay = row.caller == Caller::ReapersThread ? make(Delivery::Worker, "relay") : nullptr;
    if (row.target == Target::Own)
        target = caller;
    ASSERT_NE(target, nullptr);
    g_caller = caller;
    g_relay = relay;
    g_target = target;
    ASSERT_TRUE(target->StartServer(Loopback(), 4));
    ASSERT_TRUE(target->GetSocketAddress(2, g_targetServer));

    if (row.caller == Caller::Owner)
        Act();
    else if (row.caller == Caller::AnotherThread)
        std::thread(&Act).join();
    else
    {
        ASSERT_NO_FATAL_FAILURE(Poke(*caller));
        if (row.caller == Caller::PumpedHandler)
        {
            EXPECT_TRUE(WaitUntil([caller] {
                if (!g_acted.load())
                    caller->ProcessEvents(5, 5, nullptr, nullptr);
                return g_acted.load();
            }));
        }
    }
    ASSERT_TRUE(WaitUntil([] { return g_acted.load(); })) << "the call hangs";
    const std::thread::id actedOn = g_actedOn.load();
    switch (row.outcome)
    {
    case Outcome::AtOnce:
        EXPECT_TRUE(g_answer.load());
        EXPECT_TRUE(g_endedBeforeReturn.load()) << "its end was heard before the call returned";
        EXPECT_EQ(g_endedOn.load(), actedOn) << "on the calling thread";
        EXPECT_TRUE(g_addressFree.load()) << "its address is free when the call returns";
        break;
    case Outcome::OffThread:
        EXPECT_TRUE(g_answer.load());
        EXPECT_TRUE(g_addressFree.load()) << "its address is free when the call returns";
        EXPECT_TRUE(WaitUntil([] { return g_ended.load(); })) << "it ends";
        EXPECT_NE(g_endedOn.load(), actedOn) << "off the calling thread";
        break;
    case Outcome::Refused:
        EXPECT_FALSE(g_answer.load());
        EXPECT_FALSE(g_addressFree.load());
        EXPECT_TRUE(target->IsRunning()) << "it stays whole for its owner";
        break;
    }

    // What is left goes from the owner's thread.
    g_caller = nullptr;
    g_relay = nullptr;
    if (managed)
    {
        if (Beck_Network_Manager* left = g_manager.exchange(nullptr))
        {
            EXPECT_TRUE(WaitUntil([left] {
                left->CloseAllSessions();
                return left->GetSessions().empty();
            }));
            delete left;
        }
        SessionReaper::WaitUntilDone();
        return;
    }
    delete g_manager.exchange(nullptr);
    SessionReaper::WaitUntilDone();
    if (Beck_Session* left = g_target.exchange(nullptr); left && left != caller)
        delete left;
    delete relay;
    delete caller;
}

// The threading table of the manager's header, a row a cell: each call made from its thread
// runs at once, finishes off the caller's thread, or is refused, as the table says.
TEST(SessionHandlerCalls, EveryCallFromEveryThreadDoesWhatTheTableSays)
{
    const CallRow kRows[] = {
        {Caller::Owner, Target::Pumped, Call::Shutdown, Outcome::AtOnce},
        {Caller::Owner, Target::Worker, Call::Shutdown, Outcome::AtOnce},
        {Caller::Owner, Target::PerEvent, Call::Close, Outcome::AtOnce},
        {Caller::Owner, Target::Worker, Call::Delete, Outcome::AtOnce},
        {Caller::Owner, Target::Worker, Call::DestroyManager, Outcome::AtOnce},
        {Caller::AnotherThread, Target::Pumped, Call::Shutdown, Outcome::AtOnce},
        {Caller::AnotherThread, Target::PerEvent, Call::Delete, Outcome::AtOnce},
        {Caller::AnotherThread, Target::Worker, Call::DestroyManager, Outcome::AtOnce},

        {Caller::PumpedHandler, Target::Own, Call::Shutdown, Outcome::AtOnce},
        {Caller::PumpedHandler, Target::Own, Call::Close, Outcome::AtOnce},
        {Caller::PumpedHandler, Target::Pumped, Call::Shutdown, Outcome::AtOnce},
        {Caller::PumpedHandler, Target::Worker, Call::Shutdown, Outcome::OffThread},
        {Caller::PumpedHandler, Target::PerEvent, Call::Close, Outcome::OffThread},
        {Caller::PumpedHandler, Target::Worker, Call::Delete, Outcome::AtOnce},
        {Caller::PumpedHandler, Target::Pumped, Call::DestroyManager, Outcome::AtOnce},
        {Caller::PumpedHandler, Target::Worker, Call::DestroyManager, Outcome::OffThread},

        {Caller::WorkerHandler, Target::Own, Call::Shutdown, Outcome::Refused},
        {Caller::WorkerHandler, Target::Own, Call::Close, Outcome::Refused},
        {Caller::WorkerHandler, Target::Pumped, Call::Shutdown, Outcome::AtOnce},
        {Caller::WorkerHandler, Target::Pumped, Call::Delete, Outcome::AtOnce},
        {Caller::WorkerHandler, Target::Worker, Call::Shutdown, Outcome::OffThread},
        {Caller::WorkerHandler, Target::Worker, Call::Close, Outcome::OffThread},
        {Caller::WorkerHandler, Target::PerEvent, Call::Shutdown, Outcome::OffThread},
        {Caller::WorkerHandler, Target::Worker, Call::Delete, Outcome::AtOnce},
        {Caller::WorkerHandler, Target::PerEvent, Call::Delete, Outcome::AtOnce},
        {Caller::WorkerHandler, Target::Pumped, Call::DestroyManager, Outcome::AtOnce},
        {Caller::WorkerHandler, Target::Worker, Call::DestroyManager, Outcome::OffThread},

        {Caller::PerEventHandler, Target::Own, Call::Shutdown, Outcome::Refused},
        {Caller::PerEventHandler, Target::Pumped, Call::Close, Outcome::AtOnce},
        {Caller::PerEventHandler, Target::Worker, Call::Shutdown, Outcome::OffThread},
        {Caller::PerEventHandler, Target::Worker, Call::Delete, Outcome::AtOnce},
        {Caller::PerEventHandler, Target::PerEvent, Call::DestroyManager, Outcome::OffThread},

        {Caller::ReapersThread, Target::Worker, Call::Shutdown, Outcome::OffThread},
        {Caller::ReapersThread, Target::Pumped, Call::Shutdown, Outcome::AtOnce},
        {Caller::ReapersThread, Target::PerEvent, Call::Delete, Outcome::AtOnce},
    };
    constexpr int kRounds = 3;
    const QuietStderr quiet;
    const ProcessUse start;
    for (const CallRow& row : kRows)
    {
        SCOPED_TRACE(Describe(row));
        for (int round = 0; round < kRounds; ++round)
            ASSERT_NO_FATAL_FAILURE(RunRow(row));
    }
    start.ExpectBack();
}

// ---- a handler deletes another running session ----

std::atomic<Beck_Session*> g_deleter{nullptr};
std::atomic<Beck_Session*> g_deleted{nullptr};
std::atomic<bool> g_deletedEnded{false};
std::atomic<bool> g_deleteDone{false};

bool Deleting(NetworkEvent* event)
{
    if (event->kind == kSessionEnded && event->session == g_deleted.load())
        g_deletedEnded = true;
    if (IsPoke(event) && event->session == g_deleter.load())
    {
        delete g_deleted.load();
        g_deleteDone = true;
    }
    return true;
}

// A's handler deletes running B while B's client sends without pause: B's threads have all
// ended and its end was heard when the delete returns, and nothing of B stays.
TEST(SessionHandlerCalls, AHandlerDeletesAnotherRunningSessionWhoseClientSends)
{
    const std::pair<Delivery, Delivery> kModes[] = {
        {Delivery::Worker, Delivery::Worker},
        {Delivery::Worker, Delivery::ThreadPerEvent},
        {Delivery::ThreadPerEvent, Delivery::Worker},
    };
    constexpr int kRounds = 6;
    for (const auto& [deleterMode, deletedMode] : kModes)
    {
        SCOPED_TRACE(std::string(NameOf(deleterMode)) + " deletes " + NameOf(deletedMode));
        const ProcessUse start;
        for (int round = 0; round < kRounds; ++round)
        {
            g_deletedEnded = false;
            g_deleteDone = false;
            Beck_Session deleter;
            g_deleter = &deleter;
            ASSERT_TRUE(Start(deleter, deleterMode, &Deleting, "deleter"));
            auto* deleted = new Beck_Session();
            g_deleted = deleted;
            ASSERT_TRUE(Start(*deleted, deletedMode, &Deleting, "deleted"));
            NetAddress server;
            NetSocket client;
            const ClosedAtEnd closeClient{client};
            ASSERT_NO_FATAL_FAILURE(ManagerTesting::ConnectToItsServer(deleted, client, server));
            std::atomic<bool> sending{true};
            std::thread sender([&client, &sending] {
                const NetworkTesting::Bytes message = NetworkTesting::Message(7, 16);
                while (sending.load())
                    if (client.Send(message.data(), static_cast<int>(message.size()), MSG_NOSIGNAL) <= 0)
                        break;
            });
            ASSERT_TRUE(WaitUntil([deleted] { return deleted->GetDispatcher().GetQueueLength() > 0; }));
            ASSERT_NO_FATAL_FAILURE(Poke(deleter));
            EXPECT_TRUE(WaitUntil([] { return g_deleteDone.load(); })) << "the delete hangs";
            EXPECT_TRUE(g_deletedEnded.load()) << "its end was heard before the delete returned";
            sending = false;
            sender.join();
            g_deleted = nullptr;
            EXPECT_TRUE(deleter.Shutdown());
        }
        start.ExpectBack();
    }
}

// ---- a handler shuts another session down ----

std::atomic<int> g_twiceAnswers{0};

bool ShuttingDownTwice(NetworkEvent* event)
{
    if (IsPoke(event) && event->session == g_caller.load())
    {
        Beck_Session* target = g_target.load();
        g_twiceAnswers = (target->Shutdown() ? 1 : 0) + (target->Shutdown() ? 10 : 0);
        g_acted = true;
    }
    if (event->kind == kSessionEnded && event->session == g_target.load())
        g_ended = true;
    return true;
}

// A's handler shuts B down: the first call answers true and B ends; a second answers false.
TEST(SessionHandlerCalls, AHandlersShutdownOfAnotherSessionEndsItOnce)
{
    for (const Delivery delivery : ManagerTesting::kThreadedDeliveries)
    {
        SCOPED_TRACE(NameOf(delivery));
        g_acted = false;
        g_ended = false;
        Beck_Session caller;
        Beck_Session target;
        g_caller = &caller;
        g_target = &target;
        ASSERT_TRUE(Start(caller, Delivery::Worker, &ShuttingDownTwice, "caller"));
        ASSERT_TRUE(Start(target, delivery, &ShuttingDownTwice, "target"));
        ASSERT_NO_FATAL_FAILURE(Poke(caller));
        ASSERT_TRUE(WaitUntil([] { return g_acted.load() && g_ended.load(); }));
        EXPECT_EQ(g_twiceAnswers.load(), 1);
        EXPECT_TRUE(WaitUntil([&target] { return target.IsDown(); }));
        EXPECT_TRUE(caller.Shutdown());
        SessionReaper::WaitUntilDone();
        g_caller = nullptr;
        g_target = nullptr;
    }
}

// ---- handlers deleting each other's sessions at once ----

std::atomic<Beck_Session*> g_crossed[2] = {nullptr, nullptr};
std::atomic<int> g_crossedEntered{0};

bool DeletingTheOther(NetworkEvent* event)
{
    if (!IsPoke(event))
        return true;
    const int self = event->session == g_crossed[0].load() ? 0 : 1;
    ++g_crossedEntered;
    WaitUntil([] { return g_crossedEntered.load() == 2; });
    delete g_crossed[1 - self].load();
    return true;
}

bool DeletingItsOwn(NetworkEvent* event)
{
    if (IsPoke(event))
        delete event->session;
    return true;
}

// Where a delete would wait for a handler that waits for its own thread, both would wait for
// ever: the program ends with a line instead.
TEST(SessionHandlerCallsDeathTest, ADeleteThatWouldWaitForItsOwnThreadEndsTheProgramWithALine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            auto* first = new Beck_Session();
            auto* second = new Beck_Session();
            g_crossed[0] = first;
            g_crossed[1] = second;
            Start(*first, Delivery::Worker, &DeletingTheOther, "first");
            Start(*second, Delivery::Worker, &DeletingTheOther, "second");
            Poke(*first);
            Poke(*second);
            WaitUntil([] { return false; });
        },
        "where it must wait for a handler that waits for this thread");
    EXPECT_DEATH(
        {
            auto* own = new Beck_Session();
            Start(*own, Delivery::Worker, &DeletingItsOwn, "own");
            Poke(*own);
            WaitUntil([] { return false; });
        },
        "deleted from a handler on its own delivery thread");
}

// ---- a pumped handler entered by one thread at a time ----

constexpr int kQueued = 200;
std::atomic<Beck_Session*> g_pumped{nullptr};
std::atomic<Beck_Session*> g_worker{nullptr};
std::atomic<int> g_inside{0};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_pumpedDeliveries{0};
std::atomic<int> g_pumpedEnds{0};
std::atomic<bool> g_closeByManager{false};
std::atomic<int> g_closeAnswer{-1};
std::mutex g_pumpLock; // the owner's: held around the check that the session is open and its pump
bool g_pumpedOpen = false; // under g_pumpLock

bool Pumped(NetworkEvent* event)
{
    if (g_inside.fetch_add(1) != 0)
        ++g_overlaps;
    if (event->kind == kSocketClosed && event->socketId >= 100)
    {
        ++g_pumpedDeliveries;
        // Long enough for a close on another thread to come in the middle.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    --g_inside;
    if (event->kind == kSessionEnded)
    {
        const std::lock_guard<std::mutex> guard(g_pumpLock);
        g_pumpedOpen = false;
        ++g_pumpedEnds;
    }
    return true;
}

bool ClosingThePumped(NetworkEvent* event)
{
    if (!IsPoke(event))
        return true;
    EXPECT_TRUE(WaitUntil([] { return g_pumpedDeliveries.load() > 0; }));
    Beck_Session* pumped = g_pumped.load();
    g_closeAnswer = (g_closeByManager.load() ? g_manager.load()->CloseSession(pumped) : pumped->Shutdown()) ? 1 : 0;
    return true;
}

// Pumps while the session is open, as the header says an owner must when another thread may
// close it.
void PumpWhileOpen(Beck_Session* session)
{
    EXPECT_TRUE(WaitUntil([session] {
        const std::lock_guard<std::mutex> guard(g_pumpLock);
        if (!g_pumpedOpen)
            return true;
        session->ProcessEvents(2, 2, nullptr, nullptr);
        return false;
    })) << "the pumped session never ended";
}

// A worker's handler closes a pumped session while its owner pumps 200 queued events: no two
// threads are ever inside its handler at once, and each event is heard once.
TEST(SessionHandlerCalls, APumpedHandlerIsNeverEnteredTwiceAtOnceWhileAWorkerHandlerClosesIt)
{
    constexpr int kRounds = 10;
    const ProcessUse start;
    for (const bool byManager : {false, true})
    {
        SCOPED_TRACE(byManager ? "CloseSession" : "Shutdown");
        for (int round = 0; round < kRounds; ++round)
        {
            Beck_Network_Manager manager;
            g_manager = &manager;
            g_closeByManager = byManager;
            g_inside = 0;
            g_overlaps = 0;
            g_pumpedDeliveries = 0;
            g_pumpedEnds = 0;
            g_closeAnswer = -1;
            Beck_Session* pumped = nullptr;
            if (byManager)
                pumped = ManagerTesting::CreateIn(manager, Delivery::Pumped, &Pumped, "pumped");
            else
            {
                pumped = new Beck_Session();
                ASSERT_TRUE(Start(*pumped, Delivery::Pumped, &Pumped, "pumped"));
            }
            ASSERT_NE(pumped, nullptr);
            g_pumped = pumped;
            Beck_Session* worker = ManagerTesting::CreateIn(manager, Delivery::Worker, &ClosingThePumped, "worker");
            ASSERT_NE(worker, nullptr);
            {
                const std::lock_guard<std::mutex> guard(g_pumpLock);
                g_pumpedOpen = true;
            }
            for (int id = 100; id < 100 + kQueued; ++id)
                ASSERT_NO_FATAL_FAILURE(Poke(*pumped, id));
            ASSERT_TRUE(WaitUntil([pumped] { return pumped->GetDispatcher().GetQueueLength() >= kQueued; }));
            ASSERT_NO_FATAL_FAILURE(Poke(*worker));
            PumpWhileOpen(pumped);
            ASSERT_TRUE(WaitUntil([] { return g_closeAnswer.load() >= 0; }));
            EXPECT_EQ(g_closeAnswer.load(), 1);
            EXPECT_EQ(g_overlaps.load(), 0) << "its handler ran on two threads at once";
            EXPECT_EQ(g_pumpedDeliveries.load(), kQueued);
            EXPECT_EQ(g_pumpedEnds.load(), 1);
            if (!byManager)
            {
                SessionReaper::WaitUntilDone();
                delete pumped;
            }
            EXPECT_TRUE(manager.CloseAllSessions());
            SessionReaper::WaitUntilDone();
        }
    }
    start.ExpectBack();
}

// ---- crossed closes of a pumped and a worker session ----

std::atomic<int> g_crossEntered{0};
std::atomic<int> g_crossAnswers[2] = {-1, -1};

bool ClosingAcross(NetworkEvent* event)
{
    if (event->kind == kSessionEnded && event->session == g_pumped.load())
    {
        const std::lock_guard<std::mutex> guard(g_pumpLock);
        g_pumpedOpen = false;
    }
    if (!IsPoke(event))
        return true;
    const bool pumpedSide = event->session == g_pumped.load();
    ++g_crossEntered;
    EXPECT_TRUE(WaitUntil([] { return g_crossEntered.load() == 2; }));
    Beck_Session* other = pumpedSide ? g_worker.load() : g_pumped.load();
    const bool answer = g_closeByManager.load() ? g_manager.load()->CloseSession(other) : other->Shutdown();
    g_crossAnswers[pumpedSide ? 0 : 1] = answer ? 1 : 0;
    return true;
}

// The owner's pumped handler closes a worker session while that session's handler closes the
// pumped one, at once: both return, and both sessions end.
TEST(SessionHandlerCalls, CrossedClosesOfAPumpedAndAWorkerSessionReturn)
{
    constexpr int kRounds = 10;
    const ProcessUse start;
    for (const bool byManager : {false, true})
    {
        SCOPED_TRACE(byManager ? "CloseSession" : "Shutdown");
        for (int round = 0; round < kRounds; ++round)
        {
            Beck_Network_Manager manager;
            g_manager = &manager;
            g_closeByManager = byManager;
            g_crossEntered = 0;
            g_crossAnswers[0] = -1;
            g_crossAnswers[1] = -1;
            Beck_Session* pumped = ManagerTesting::CreateIn(manager, Delivery::Pumped, &ClosingAcross, "pumped");
            Beck_Session* worker = ManagerTesting::CreateIn(manager, Delivery::Worker, &ClosingAcross, "worker");
            ASSERT_NE(pumped, nullptr);
            ASSERT_NE(worker, nullptr);
            g_pumped = pumped;
            g_worker = worker;
            {
                const std::lock_guard<std::mutex> guard(g_pumpLock);
                g_pumpedOpen = true;
            }
            ASSERT_NO_FATAL_FAILURE(Poke(*pumped));
            ASSERT_NO_FATAL_FAILURE(Poke(*worker));
            PumpWhileOpen(pumped);
            ASSERT_TRUE(WaitUntil([] { return g_crossAnswers[0].load() >= 0 && g_crossAnswers[1].load() >= 0; }))
                << "a close hangs";
            EXPECT_EQ(g_crossAnswers[0].load(), 1);
            EXPECT_EQ(g_crossAnswers[1].load(), 1);
            EXPECT_TRUE(WaitUntil([&manager] {
                manager.CloseAllSessions();
                return manager.GetSessions().empty();
            }));
            SessionReaper::WaitUntilDone();
        }
    }
    start.ExpectBack();
}

// ---- an exception out of a pumped handler ----

bool Throwing(NetworkEvent* event)
{
    if (IsPoke(event) || event->kind == kMessageReceived)
        throw std::runtime_error("thrown by a handler");
    return true;
}

// A pumped handler throws out of ProcessEvents, and out of the owner's shut-down: the pump and
// the session are left as a return leaves them, so the closes on that thread that follow, of
// another pumped session, of all, and the manager's delete, return with nothing left.
TEST(SessionHandlerCalls, AnExceptionOutOfAPumpedHandlerLeavesThePumpAsAReturnWould)
{
    const ProcessUse start;
    {
        auto* manager = new Beck_Network_Manager();
        Beck_Session* throwing = ManagerTesting::CreateIn(*manager, Delivery::Pumped, &Throwing, "throwing");
        Beck_Session* other = ManagerTesting::CreateIn(*manager, Delivery::Pumped, &Throwing, "other");
        ASSERT_NE(throwing, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NO_FATAL_FAILURE(Poke(*throwing));
        ASSERT_TRUE(WaitUntil([throwing] { return throwing->GetDispatcher().GetQueueLength() > 0; }));
        EXPECT_THROW(throwing->ProcessEvents(NetworkTesting::kLongerThanAnyRun, NetworkTesting::kLongerThanAnyRun,
                                             nullptr, nullptr),
                     std::runtime_error);
        // Out of a message's handler: the message's block is not lost (the leak check at exit).
        NetAddress server;
        NetSocket client;
        const ClosedAtEnd closeClient{client};
        ASSERT_NO_FATAL_FAILURE(ManagerTesting::ConnectToItsServer(throwing, client, server));
        ASSERT_NO_FATAL_FAILURE(ManagerTesting::SendAMessage(client));
        EXPECT_TRUE(WaitUntil([throwing] {
            try
            {
                throwing->ProcessEvents(5, 5, nullptr, nullptr);
            }
            catch (const std::runtime_error&)
            {
                return true;
            }
            return false;
        }));
        // Pumped again, it delivers and returns.
        ASSERT_NO_FATAL_FAILURE(Poke(*throwing, kPokeId + 1));
        std::int32_t delivered = 0;
        EXPECT_TRUE(WaitUntil([throwing, &delivered] {
            throwing->ProcessEvents(5, 5, &delivered, nullptr);
            return delivered > 0;
        }));
        EXPECT_TRUE(manager->CloseSession(other)) << "another pumped session's close";
        EXPECT_TRUE(manager->CloseAllSessions()) << "the owner's close of all";
        delete manager;
    }
    {
        // Out of the owner's shut-down, from one of its last events.
        auto* session = new Beck_Session();
        ASSERT_TRUE(Start(*session, Delivery::Pumped, &Throwing, "throwing at its end"));
        ASSERT_NO_FATAL_FAILURE(Poke(*session));
        ASSERT_TRUE(WaitUntil([session] { return session->GetDispatcher().GetQueueLength() > 0; }));
        EXPECT_THROW(session->Shutdown(), std::runtime_error);
        EXPECT_TRUE(session->IsDown());
        EXPECT_TRUE(session->CanBeDeleted());
        delete session;
    }
    SessionReaper::WaitUntilDone();
    start.ExpectBack();
}

} // namespace HandlerCalls
} // namespace
