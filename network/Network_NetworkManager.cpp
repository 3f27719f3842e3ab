#include "network/Network_NetworkManager.h"

#include "network/Network_SessionReaper.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace Network
{

namespace
{
std::atomic<int> g_cleanups{0};

void ReportUndeleted(const Beck_Session* session)
{
    std::fprintf(stderr, "Network: session %s is left undeleted: no thread could be started to shut it down\n",
                 session->GetName().c_str());
}

// Deletes a session that is down once nothing of it is on any stack: at once when nothing is,
// else by the reaper, which waits for the calls still under way (this thread's own included).
void DeleteOnceFree(Beck_Session* session)
{
    if (session->CanBeDeleted())
        delete session;
    else if (!SessionReaper::Reap({session}))
        ReportUndeleted(session);
}
} // namespace

Beck_Network_Manager::~Beck_Network_Manager()
{
    CloseAll(true);
    std::vector<Beck_Session*> reaped;
    {
        std::lock_guard<std::mutex> guard(lock);
        HandOverLeftSessions(reaped);
    }
    if (!SessionReaper::Reap(reaped))
        for (Beck_Session* session : reaped)
            ReportUndeleted(session);
    if (started)
        g_cleanups.fetch_add(1);
}

void Beck_Network_Manager::HandOverLeftSessions(std::vector<Beck_Session*>& reaped)
{
    const auto handOver = [this, &reaped](Beck_Session* session) {
        // A close inside its shut-down deletes it once that returns: this thread's first, as
        // that shut-down is further up this very stack.
        Closing* heir = nullptr;
        for (Closing* closing : closings)
            if (closing->shutting == session && !closing->deletes &&
                (!heir || (closing->thread == std::this_thread::get_id() && heir->thread != closing->thread)))
                heir = closing;
        if (heir)
            heir->deletes = true;
        else
            reaped.push_back(session);
    };
    for (Beck_Session* session : sessions)
        handOver(session);
    for (Beck_Session* session : unlisted)
        handOver(session);
    for (Closing* closing : closings)
        closing->live.store(false, std::memory_order_release);
    sessions.clear();
    unlisted.clear();
    closings.clear();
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
    // Its first event reaches a handler, which may call this manager (without the lock) or
    // destroy it: a close record with nothing to close tells this call which.
    Closing creating;
    {
        std::lock_guard<std::mutex> guard(lock);
        closings.push_back(&creating);
    }
    bool initialised = false;
    try
    {
        initialised = session->Init(name, password, passwordFlag, handler, priority, threaded, threadLimit,
                                    workerSleep, selectTimeout);
    }
    catch (...)
    {
        // Its start's handler threw: the session is nobody's, and the record goes as on a return.
        if (creating.live.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> guard(lock);
            RemoveClosing(creating);
        }
        delete session;
        throw;
    }
    if (!creating.live.load(std::memory_order_acquire))
    {
        // The manager went under it: the session goes as the manager's others did, off this
        // thread, and is not the caller's.
        if (!initialised)
            delete session;
        else if (!SessionReaper::Reap({session}))
            ReportUndeleted(session);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        RemoveClosing(creating);
        if (initialised)
        {
            sessions.push_back(session);
            return session;
        }
    }
    delete session;
    return nullptr;
}

std::list<Beck_Session*> Beck_Network_Manager::GetSessions() const
{
    std::lock_guard<std::mutex> guard(lock);
    return sessions;
}

bool Beck_Network_Manager::IsBeingShut(const Beck_Session* session) const
{
    return std::any_of(closings.begin(), closings.end(),
                       [session](const Closing* closing) { return closing->shutting == session; });
}

void Beck_Network_Manager::RemoveClosing(const Closing& closing)
{
    closings.erase(std::find(closings.begin(), closings.end(), &closing));
}

Beck_Session* Beck_Network_Manager::Unlist(Beck_Session* session)
{
    sessions.remove(session);
    for (Closing* other : closings)
        std::replace(other->pending.begin(), other->pending.end(), session, static_cast<Beck_Session*>(nullptr));
    if (!IsBeingShut(session))
        return session;
    unlisted.push_back(session);
    return nullptr;
}

Beck_Session* Beck_Network_Manager::TakeUnlistedNobodyShuts(Beck_Session* session)
{
    const auto found = std::find(unlisted.begin(), unlisted.end(), session);
    if (found == unlisted.end() || IsBeingShut(session))
        return nullptr;
    unlisted.erase(found);
    return session;
}

void Beck_Network_Manager::ListedClosing::List()
{
    manager.closings.push_back(&closing);
    listed = true;
}

Beck_Network_Manager::ListedClosing::~ListedClosing()
{
    // A manager destroyed under the close has dropped the record already.
    if (!listed || !closing.live.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> guard(manager.lock);
    manager.RemoveClosing(closing);
}

bool Beck_Network_Manager::CloseListed(Beck_Session* session, Closing& closing)
{
    // True also when its end finishes off this thread (a handler's close): deleted once done.
    const bool shut = session->Shutdown();
    // A handler destroyed the manager under this shut-down: only this close's own fields.
    if (!closing.live.load(std::memory_order_acquire))
    {
        if (closing.deletes)
            DeleteOnceFree(session);
        return closing.deletes;
    }
    Beck_Session* deleted = nullptr;
    bool closed = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        closing.shutting = nullptr;
        if (std::find(closing.pending.begin(), closing.pending.end(), session) == closing.pending.end())
        {
            // Another close took it meanwhile; the last one out of its shut-down deletes it.
            closed = true;
            deleted = TakeUnlistedNobodyShuts(session);
        }
        // Refused on its own delivery thread, or its shut-down is under way elsewhere.
        else if (shut || session->IsDown())
        {
            closed = true;
            deleted = Unlist(session);
        }
    }
    if (deleted)
        DeleteOnceFree(deleted);
    return closed;
}

bool Beck_Network_Manager::CloseSession(Beck_Session* session)
{
    Closing closing;
    ListedClosing listed(*this, closing);
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!session || std::find(sessions.begin(), sessions.end(), session) == sessions.end() ||
            !session->IsRunning())
            return false;
        // Its shut-down refuses, with its line; being its handler, this thread keeps it whole.
        if (session->GetDispatcher().IsDeliveringOnThisThread())
            return session->Shutdown();
        closing.pending.push_back(session);
        closing.shutting = session;
        listed.List();
    }
    return CloseListed(session, closing);
}

bool Beck_Network_Manager::CloseAllSessions()
{
    return CloseAll(false);
}

bool Beck_Network_Manager::CloseAll(bool destroying)
{
    Closing closing;
    ListedClosing listed(*this, closing);
    {
        std::lock_guard<std::mutex> guard(lock);
        closing.pending.assign(sessions.begin(), sessions.end());
        listed.List();
    }
    bool all = true;
    for (std::size_t i = 0;; ++i)
    {
        Beck_Session* session = nullptr;
        bool own = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (i == closing.pending.size())
                return all;
            // Null: another close took it meanwhile.
            session = closing.pending[i];
            if (!session)
                continue;
            if (session->GetDispatcher().IsDeliveringOnThisThread())
            {
                // The destructor leaves the handler's own session to be handed over with what is
                // left; a close of all is refused it (below, with the shut-down's line).
                if (destroying)
                    continue;
                own = true;
            }
            else
                closing.shutting = session;
        }
        if (own)
        {
            session->Shutdown();
            all = false;
            continue;
        }
        if (!CloseListed(session, closing))
            all = false;
        if (!closing.live.load(std::memory_order_acquire))
            return false;
    }
}

} // namespace Network
