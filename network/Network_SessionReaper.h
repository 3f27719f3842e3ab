#pragma once
// Shuts down and deletes, off the caller's stack, the sessions a network manager leaves when a
// handler of one of them destroys it on the session's own delivery thread (worker or per-event):
// there the shut-down would wait for the very thread it runs on. Each hand-over gets a thread of
// its own, which shuts the sessions down (a shut-down waits until their delivery threads have
// left their handlers), deletes them and ends.
//
// Threads: Reap and WaitUntilDone may come from any thread; WaitUntilDone not from a handler of
// a session handed over (it would wait for itself). Threads still reaping at process exit are
// waited for then, before the leak check.

#include <vector>

namespace Network
{

class Beck_Session;

class SessionReaper
{
public:
    // Takes the sessions over. False when no thread can be started: they stay the caller's.
    static bool Reap(const std::vector<Beck_Session*>& sessions);
    // Returns once every session handed over so far is deleted and its thread has ended.
    static void WaitUntilDone();
};

} // namespace Network
