#pragma once
// Shuts down and deletes, off the caller's stack, sessions that cannot be shut down where they are
// let go: those a network manager leaves when a handler destroys it, and closed ones that another
// thread still pumps or shuts down; and finishes the shut-downs that handlers of other sessions
// begin (their wait for the session's handlers would wait for other handlers). Each hand-over gets
// a thread of its own, which shuts the sessions down (a shut-down waits until their handlers on
// other threads have returned; their closing events and SessionEnded come on this thread),
// deletes each once nothing of it is on any stack (Beck_Session::CanBeDeleted) and ends.
//
// Threads: Reap may come from any thread, WaitUntilDone from any thread but a handler's (it may
// wait for that handler's own return): on a delivery thread (worker or per event) or a reaper's
// thread it is refused with a line; a handler of a pumped session must not call it. At exit nothing waits for a reaper: a thread inside
// exit() may be the one a reaper waits for, or a handler may never return. Sessions still being
// reaped then end with the process (the system closes their sockets; their handlers may not hear
// their end) and stay reachable from their reaper, so they are no leak. A program whose handlers
// must hear every end, or use objects that exit destroys, calls WaitUntilDone before it ends.

#include <vector>

namespace Network
{

class Beck_Session;

class SessionReaper
{
public:
    // Takes the sessions over. False when no thread can be started: they stay the caller's.
    static bool Reap(const std::vector<Beck_Session*>& sessions);
    // Finishes a shut-down begun inside a handler of another session (waits for the session's
    // handlers, delivers its last events and SessionEnded) without deleting it. False when no
    // thread can be started.
    static bool FinishShutdown(Beck_Session* session);
    // Returns once every session handed over so far is deleted and its reaper is done; false
    // at once when refused.
    static bool WaitUntilDone();
};

} // namespace Network
