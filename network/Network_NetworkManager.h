#pragma once
// The entry point of the socket engine: starts the system's sockets once and owns the sessions
// it creates. On Linux the start and the clean-up have nothing to do; the started flag keeps its
// answers, and the clean-ups are counted so a test can see that exactly one happens.

#include "network/Network_Session.h"

#include "core/Core_Object.h"

#include <cstdint>
#include <list>

namespace Network
{

class Beck_Network_Manager : public Core::Object
{
public:
    Beck_Network_Manager() = default;
    // Shuts down and deletes every session (creation order), then cleans up when started.
    ~Beck_Network_Manager() override;

    // True the first time, false afterwards.
    bool Startup();
    bool IsStarted() const { return started; }
    // The arguments go unchanged to Beck_Session::Init; null when it fails (nothing is left).
    Beck_Session* CreateSession(const char* name, const char* password, bool passwordFlag, EventHandler handler,
                                int priority, bool threaded, std::uint32_t threadLimit, std::uint32_t workerSleep,
                                std::uint32_t selectTimeout);
    // False for a session that is not this manager's, or whose shut-down fails (it stays listed).
    bool CloseSession(Beck_Session* session);
    void CloseAllSessions();
    const std::list<Beck_Session*>& GetSessions() const { return sessions; }

    // Clean-ups made by destroyed managers of this process.
    static int GetCleanupCount();

private:
    bool started = false;
    std::list<Beck_Session*> sessions;
};

} // namespace Network
