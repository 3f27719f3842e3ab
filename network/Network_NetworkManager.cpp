#include "network/Network_NetworkManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace Network
{

namespace
{
std::atomic<int> g_cleanups{0};
} // namespace

Beck_Network_Manager::~Beck_Network_Manager()
{
    CloseAllSessions();
    // Destroyed by a handler under a close of its own: that close reads nothing more of it.
    for (Closing* closing = closings; closing; closing = closing->outer)
        closing->live = false;
    // Deleting one of these would free it under its own delivery or shut-down: it is left.
    for (Beck_Session* session : sessions)
        std::fprintf(stderr, "Network: session %s is left undeleted: its manager went from a handler of it\n",
                     session->GetName().c_str());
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

bool Beck_Network_Manager::CloseListed(Beck_Session* session, Closing& closing)
{
    session->Shutdown();
    // A handler destroyed the manager, or closed this session itself.
    if (!closing.live || std::find(closing.pending.begin(), closing.pending.end(), session) == closing.pending.end())
        return closing.live;
    // Refused on its own delivery thread, or its shut-down is under way further up this stack.
    if (!session->IsDown())
        return false;
    sessions.remove(session);
    for (Closing* other = closings; other; other = other->outer)
        std::replace(other->pending.begin(), other->pending.end(), session, static_cast<Beck_Session*>(nullptr));
    delete session;
    return true;
}

bool Beck_Network_Manager::CloseSession(Beck_Session* session)
{
    if (!session || std::find(sessions.begin(), sessions.end(), session) == sessions.end())
        return false;
    Closing closing{{session}, true, closings};
    closings = &closing;
    const bool closed = session->IsRunning() && CloseListed(session, closing);
    if (closing.live)
        closings = closing.outer;
    return closed;
}

bool Beck_Network_Manager::CloseAllSessions()
{
    Closing closing{{sessions.begin(), sessions.end()}, true, closings};
    closings = &closing;
    bool all = true;
    for (std::size_t i = 0; i < closing.pending.size(); ++i)
    {
        Beck_Session* session = closing.pending[i];
        // Null: a handler closed it meanwhile.
        if (session && !CloseListed(session, closing))
            all = false;
        if (!closing.live)
            return false;
    }
    closings = closing.outer;
    return all;
}

} // namespace Network
