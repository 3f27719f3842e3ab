#include "network/Network_SessionReaper.h"

#include "network/Network_Session.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <list>
#include <mutex>
#include <thread>

namespace Network
{

namespace
{

struct Reaping
{
    std::thread thread;
    bool finished = false; // under the registry's lock
};

// The reapers of the process. Made at the first hand-over, so it goes before what it uses at exit.
class Registry
{
public:
    ~Registry() { JoinFinished(true); }

    bool Start(const std::vector<Beck_Session*>& sessions)
    {
        JoinFinished(false);
        std::lock_guard<std::mutex> guard(lock);
        try
        {
            reapings.emplace_back();
            const auto reaping = std::prev(reapings.end());
            // The thread marks its entry under this lock, so it cannot finish before it is stored.
            reaping->thread = std::thread([this, sessions, reaping] { Run(sessions, reaping); });
        }
        catch (const std::exception&)
        {
            if (!reapings.empty() && !reapings.back().thread.joinable())
                reapings.pop_back();
            return false;
        }
        return true;
    }

    // Joins the threads that have finished; with `all`, waits until every one has.
    void JoinFinished(bool all)
    {
        std::list<Reaping> ended;
        {
            std::unique_lock<std::mutex> guard(lock);
            if (all)
                done.wait(guard, [this] {
                    for (const Reaping& reaping : reapings)
                        if (!reaping.finished)
                            return false;
                    return true;
                });
            for (auto it = reapings.begin(); it != reapings.end();)
            {
                const auto next = std::next(it);
                if (it->finished)
                    ended.splice(ended.end(), reapings, it);
                it = next;
            }
        }
        for (Reaping& reaping : ended)
            reaping.thread.join();
    }

private:
    void Run(const std::vector<Beck_Session*>& sessions, std::list<Reaping>::iterator reaping)
    {
        for (Beck_Session* session : sessions)
        {
            // Waits for the session's delivery threads, so for the handler that handed it over.
            session->Shutdown();
            // Shut down by a caller of its own meanwhile: deleted once that is done.
            while (!session->IsDown())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            delete session;
        }
        std::lock_guard<std::mutex> guard(lock);
        reaping->finished = true;
        done.notify_all();
    }

    std::mutex lock;
    std::condition_variable done;
    std::list<Reaping> reapings;
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

bool SessionReaper::Reap(const std::vector<Beck_Session*>& sessions)
{
    return sessions.empty() || GetRegistry().Start(sessions);
}

void SessionReaper::WaitUntilDone()
{
    GetRegistry().JoinFinished(true);
}

} // namespace Network
