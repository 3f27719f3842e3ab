#include "network/Network_NetworkManager.h"

#include <algorithm>
#include <atomic>

namespace Network
{

namespace
{
std::atomic<int> g_cleanups{0};
} // namespace

Beck_Network_Manager::~Beck_Network_Manager()
{
    CloseAllSessions();
    if (started)
        g_cleanups.fetch_add(1);
}

int Beck_Network_Manager::GetCleanupCount()
{
    return g_cleanups.load();
}

bool Beck_Network_Manager::Startup()
{
    if (started)
        return false;
    started = true;
    return true;
}

Beck_Session* Beck_Network_Manager::CreateSession(const char* name, const char* password, bool passwordFlag,
                                                  EventHandler handler, int priority, bool threaded,
                                                  std::uint32_t threadLimit, std::uint32_t workerSleep,
                                                  std::uint32_t selectTimeout)
{
    auto* session = new Beck_Session();
    if (!session->Init(name, password, passwordFlag, handler, priority, threaded, threadLimit, workerSleep, selectTimeout))
    {
        delete session;
        return nullptr;
    }
    sessions.push_back(session);
    return session;
}

bool Beck_Network_Manager::CloseSession(Beck_Session* session)
{
    const auto found = std::find(sessions.begin(), sessions.end(), session);
    if (!session || found == sessions.end())
        return false;
    if (!session->Shutdown())
        return false;
    sessions.erase(found);
    delete session;
    return true;
}

void Beck_Network_Manager::CloseAllSessions()
{
    for (Beck_Session* session : sessions)
    {
        session->Shutdown();
        delete session;
    }
    sessions.clear();
}

} // namespace Network
