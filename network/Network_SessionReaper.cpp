#include "network/Network_SessionReaper.h"

#include "network/Network_Session.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

namespace Network
{

namespace
{

// Set on a reaper's thread: a wait there for every reaper would wait for itself.
thread_local bool t_reaping = false;

// The reapers under way. Never destroyed, and its threads detached: at exit nothing is waited
// for, and a reaper that outlives the static objects still finds its own.
class Registry
{
public:
    // `finishing`: one session whose shut-down was handed over, finished and not deleted.
    bool Start(const std::vector<Beck_Session*>& sessions, bool finishing)
    {
        std::lock_guard<std::mutex> guard(lock);
        try
        {
            std::thread([this, sessions, finishing] { Run(sessions, finishing); }).detach();
        }
        catch (const std::exception&)
        {
            return false;
        }
        ++running;
        return true;
    }

    void WaitUntilDone()
    {
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [this] { return running == 0; });
    }

private:
    void Run(const std::vector<Beck_Session*>& sessions, bool finishing)
    {
        t_reaping = true;
        for (Beck_Session* session : sessions)
        {
            if (finishing)
            {
                session->FinishHandedOverShutdown();
                continue;
            }
            // Waits for the session's delivery threads, so for the handler that handed it over.
            session->Shutdown();
            // Shut down by another caller meanwhile, or pumped on another thread: deleted once
            // that call has returned.
            while (!session->CanBeDeleted())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            delete session;
        }
        // The registry lives on, so this is safe however late it comes.
        std::lock_guard<std::mutex> guard(lock);
        --running;
        done.notify_all();
    }

    std::mutex lock;
    std::condition_variable done;
    std::size_t running = 0; // under the lock
};

Registry& GetRegistry()
{
    // Reachable from here for the leak check, and never destroyed.
    static Registry* const registry = new Registry();
    return *registry;
}

} // namespace

bool SessionReaper::Reap(const std::vector<Beck_Session*>& sessions)
{
    return sessions.empty() || GetRegistry().Start(sessions, false);
}

bool SessionReaper::FinishShutdown(Beck_Session* session)
{
    return GetRegistry().Start({session}, true);
}

bool SessionReaper::WaitUntilDone()
{
    if (t_reaping || MessageDispatcher::IsDeliveryThread())
    {
        std::fprintf(stderr, "Network: cannot wait for the reapers from a handler: it may be what they wait for\n");
        return false;
    }
    GetRegistry().WaitUntilDone();
    return true;
}

} // namespace Network
