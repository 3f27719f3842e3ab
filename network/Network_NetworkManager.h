#pragma once
// The entry point of the socket engine: starts the system's sockets once and owns the sessions
// it creates. On Linux the start and the clean-up have nothing to do; the started flag keeps its
// answers, and the clean-ups are counted so a test can see that exactly one happens.

#include "network/Network_Session.h"

#include "core/Core_Object.h"

#include <cstdint>
#include <list>
#include <vector>

namespace Network
{

class Beck_Network_Manager : public Core::Object
{
public:
    Beck_Network_Manager() = default;
    // Shuts down and deletes every session (creation order), then cleans up when started. A
    // session that cannot close on this thread (CloseAllSessions) is left whole, with a line.
    ~Beck_Network_Manager() override;
    Beck_Network_Manager(const Beck_Network_Manager&) = delete;
    Beck_Network_Manager& operator=(const Beck_Network_Manager&) = delete;

    // True the first time, false afterwards.
    bool Startup();
    bool IsStarted() const { return started; }
    // The arguments go unchanged to Beck_Session::Init; null when it fails (nothing is left).
    Beck_Session* CreateSession(const char* name, const char* password, bool passwordFlag, EventHandler handler,
                                int priority, bool threaded, std::uint32_t threadLimit, std::uint32_t workerSleep,
                                std::uint32_t selectTimeout);
    // A session is deleted only once it is down. False for a session that is not this
    // manager's, or whose shut-down fails: refused on its own delivery thread, or already under
    // way on this thread's stack (it stays listed, whole, for its owner).
    bool CloseSession(Beck_Session* session);
    // Shuts down and deletes, in creation order, the sessions listed when it begins; one a
    // handler creates meanwhile stays its creator's. A session that cannot close from this
    // thread (as CloseSession) stays listed and whole: false then, true when all went.
    bool CloseAllSessions();
    const std::list<Beck_Session*>& GetSessions() const { return sessions; }

    // Clean-ups made by destroyed managers of this process.
    static int GetCleanupCount();

private:
    // A close on the stack: the sessions it still means to close, in order. A session deleted
    // meanwhile (by a handler's close) is cleared from every one; `live` goes false when the
    // manager itself is destroyed under it.
    struct Closing
    {
        std::vector<Beck_Session*> pending;
        bool live = true;
        Closing* outer = nullptr;
    };
    // Shuts the session down; deletes it when it is down and still listed. False when it stays.
    // `closing` is the caller's, already on the chain; false with nothing read when it died.
    bool CloseListed(Beck_Session* session, Closing& closing);

    bool started = false;
    std::list<Beck_Session*> sessions;
    Closing* closings = nullptr;
};

} // namespace Network
