// The network manager and a session's stream server.

#include "network/Network_NetworkManager.h"
#include "network/testing/Network_TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Network;
using NetworkTesting::Loopback;

std::mutex g_endedLock;
std::vector<Beck_Session*> g_ended;

bool RecordEnd(NetworkEvent* event)
{
    if (event->kind == kSessionEnded)
    {
        std::lock_guard<std::mutex> guard(g_endedLock);
        g_ended.push_back(event->session);
    }
    return true;
}

Beck_Session* Create(Beck_Network_Manager& manager)
{
    return manager.CreateSession("s", "", false, &RecordEnd, 0, false, 0, 0, 1);
}

TEST(NetworkManager, StartsOnceAndCleansUpOnceOnlyWhenStarted)
{
    const int before = Beck_Network_Manager::GetCleanupCount();
    {
        Beck_Network_Manager manager;
        EXPECT_TRUE(manager.Startup());
        EXPECT_FALSE(manager.Startup());
        EXPECT_TRUE(manager.IsStarted());
    }
    EXPECT_EQ(Beck_Network_Manager::GetCleanupCount(), before + 1);
    {
        Beck_Network_Manager neverStarted;
        ASSERT_NE(Create(neverStarted), nullptr) << "sessions do not need the start";
    }
    EXPECT_EQ(Beck_Network_Manager::GetCleanupCount(), before + 1);
}

TEST(NetworkManager, ClosesOnlyItsOwnSessions)
{
    Beck_Network_Manager first;
    Beck_Network_Manager second;
    Beck_Session* session = Create(second);
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(first.CloseSession(session));
    EXPECT_FALSE(first.CloseSession(nullptr));
    EXPECT_TRUE(session->IsRunning()) << "another manager's session keeps running";
    EXPECT_EQ(second.GetSessions().size(), 1u);
    EXPECT_TRUE(second.CloseSession(session));
    EXPECT_TRUE(second.GetSessions().empty());
}

TEST(NetworkManager, SessionsEndInCreationOrderWhenTheManagerGoes)
{
    {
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
    const char* saved = std::getenv(Beck_Session::kHostAddressVariable);
    const std::string previous = saved ? saved : "";
    setenv(Beck_Session::kHostAddressVariable, "no address", 1);
    Beck_Network_Manager manager;
    EXPECT_EQ(Create(manager), nullptr);
    EXPECT_TRUE(manager.GetSessions().empty());
    if (saved)
        setenv(Beck_Session::kHostAddressVariable, previous.c_str(), 1);
    else
        unsetenv(Beck_Session::kHostAddressVariable);
}

TEST(StreamServer, StartsOnceStopsAndStartsAgain)
{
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
    EXPECT_EQ(flags, kSocketServedByIoThread);
    EXPECT_EQ(options, kOptionNonBlocking);

    // The first server keeps listening: a client is accepted by the I/O thread.
    NetSocket client;
    ASSERT_TRUE(client.Open(kSocketStream, Loopback()));
    ASSERT_TRUE(client.Connect(server));
    ASSERT_TRUE(session.WaitForCount(kConnectionAccepted, 1));
    EXPECT_EQ(session.EventsOf(kConnectionAccepted)[0].socketId, 2);

    ASSERT_TRUE(session->StopServer(true));
    EXPECT_FALSE(session->IsServerRunning());
    EXPECT_FALSE(session->HasSocket(2));
    ASSERT_TRUE(session->StartServer(Loopback(), 4));

    // Socket 2 closed by other means: a new start works, and a stop then answers false.
    ASSERT_TRUE(session->CloseSocket(2, true));
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
    ASSERT_TRUE(session->CloseSocket(2, true));
    EXPECT_FALSE(session->StopServer(false));
    EXPECT_FALSE(session->IsServerRunning());
    ASSERT_TRUE(session->StartServer(Loopback(), 4));
}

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

} // namespace
