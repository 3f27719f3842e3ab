/*
 * Implements the test helpers. A registry keyed by each recorder's embedded session lets the
 * plain-function Handler find the RecordingSession that owns an event's session. Events then go
 * from the session through Handler and Record into a locked list, and the query methods copy that
 * list out. The constructor registers the recorder, and the destructor shuts the session down
 * before unregistering it. WaitFor either waits on the condition variable in threaded mode or
 * pumps the session itself, so Init must store which mode was chosen. The free helpers read /proc
 * for descriptors and threads, bind a throwaway socket to learn a free loopback port, and build
 * framed messages.
 */
#include "network/testing/Network_TestSupport.h"

#include "network/Network_MessageHeader.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace NetworkTesting
{

namespace
{
// Guards g_registry. It is held only for a lookup or a change, never while an event is recorded.
std::mutex g_registryLock;
// Maps the address of each live recorder's member session to that recorder. The constructor adds
// the entry and the destructor removes it.
std::map<const Network::Beck_Session*, RecordingSession*> g_registry;

// Answers null for a session no recorder owns, including one whose recorder has already
// unregistered.
RecordingSession* Find(const Network::Beck_Session* session)
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    const auto found = g_registry.find(session);
    return found == g_registry.end() ? nullptr : found->second;
}

// Uses the directory_iterator overload without an error_code, so a folder that cannot be read
// throws instead of giving a count.
std::size_t CountEntries(const char* folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}
} // namespace

Network::NetAddress Loopback(std::uint16_t port)
{
    return Network::NetAddress("127.0.0.1", port);
}

std::uint16_t FreeLoopbackPort(int type)
{
    // Any type other than kSocketDatagram gives a stream socket. SOCK_CLOEXEC keeps the descriptor
    // out of child processes.
    const int handle = socket(AF_INET, (type == Network::kSocketDatagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return 0;
    sockaddr_in address = Loopback().GetSockAddr();
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(handle);
    return port;
}

std::size_t CountOpenDescriptors()
{
    // Each entry is one open descriptor. Before and after counts are taken the same way, so
    // comparing them is meaningful.
    return CountEntries("/proc/self/fd");
}

ThreadIds ListThreads()
{
    // ThreadSanitizer starts a thread of its own at the program's first thread creation; one
    // thread made and joined beforehand keeps it out of every comparison.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    ThreadIds ids;
    std::error_code error;
    // Each entry name is a thread id. With the error_code overload, a directory that cannot be
    // read gives an empty set instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
        ids.insert(std::strtol(entry.path().filename().c_str(), nullptr, 10));
    return ids;
}

std::string WaitForNewThreadsToEnd(const ThreadIds& before, std::chrono::milliseconds deadline)
{
    // Finds the ids now running that `before` lacks. It lists again on every poll, so threads that
    // end in the meantime drop out.
    const auto newThreads = [&before] {
        std::vector<long> found;
        for (const long id : ListThreads())
            if (!before.count(id))
                found.push_back(id);
        return found;
    };
    if (WaitUntil([&] { return newThreads().empty(); }, deadline))
        return {};
    std::string left;
    for (const long id : newThreads())
    {
        // Reads each leftover thread's name. For a thread that ended between the list and the
        // read, getline fails and leaves the name empty, giving an entry such as "1234 ()".
        std::ifstream comm("/proc/self/task/" + std::to_string(id) + "/comm");
        std::string name;
        std::getline(comm, name);
        left += (left.empty() ? "" : ", ") + std::to_string(id) + " (" + name + ")";
    }
    return left;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is checked before the clock, so a condition that already holds returns true
    // even with a zero deadline. Checks are about 1 ms apart.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Bytes Message(std::uint32_t type, std::uint32_t payloadLength, std::uint8_t first)
{
    // The length in the header counts the 8 header bytes as well as the payload. Payload bytes
    // wrap modulo 256: Message(3, 4, 254) gives bytes 254, 255, 0, 1 after the header.
    Bytes bytes(8 + payloadLength);
    Network::MessageHeader(type, 8 + payloadLength).Write(bytes.data());
    for (std::uint32_t i = 0; i < payloadLength; ++i)
        bytes[8 + i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

RecordingSession::RecordingSession()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    // Keyed by the member's address. Copying is deleted, so the key stays valid for the recorder's
    // whole life.
    g_registry[&session] = this;
}

RecordingSession::~RecordingSession()
{
    // Shuts the session down before unregistering, so events delivered during shutdown still find
    // and record into this recorder.
    session.Shutdown();
    std::lock_guard<std::mutex> guard(g_registryLock);
    g_registry.erase(&session);
}

bool RecordingSession::Init(bool isThreaded, std::uint32_t maximum, std::uint32_t selectTimeout, std::uint32_t sleep,
                            const char* hostAddress)
{
    // Stored because WaitFor chooses between waiting and pumping by it.
    threaded = isThreaded;
    session.SetHostAddressOverride(hostAddress);
    return session.Init("test session", "", false, &RecordingSession::Handler, 0, isThreaded, maximum, sleep,
                        selectTimeout);
}

bool RecordingSession::Handler(Network::NetworkEvent* event)
{
    RecordingSession* self = Find(event->session);
    // The session takes a plain function, so the recorder is found through the registry. Events of
    // an unknown session are answered true without being recorded.
    return self ? self->Record(*event) : true;
}

bool RecordingSession::Record(Network::NetworkEvent& event)
{
    // Copies the fields so the record outlives the event. The payload is copied only when the
    // pointer is non-null, and stays empty otherwise. The socket record pointer is kept as is.
    RecordedEvent recorded;
    recorded.kind = event.kind;
    recorded.socketId = event.socketId;
    recorded.address = event.address;
    recorded.failed = event.failed;
    recorded.messageType = event.messageType;
    recorded.messageLength = event.messageLength;
    if (event.payload)
        recorded.payload.assign(event.payload, event.payload + event.payloadLength);
    recorded.record = event.socketRecord;
    recorded.thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> guard(lock);
        events.push_back(std::move(recorded));
    }
    // Notifies after the lock is released, which wakes WaitFor in threaded mode without waiting
    // for its 2 ms slice to end.
    changed.notify_all();
    // onEvent runs outside the lock, so it may call Count or Events; the mutex is not recursive,
    // so calling them under the lock would deadlock.
    return onEvent ? onEvent(event) : true;
}

std::vector<RecordedEvent> RecordingSession::Events()
{
    std::lock_guard<std::mutex> guard(lock);
    // Returns a copy, so callers can iterate it while handlers keep appending.
    return events;
}

std::vector<RecordedEvent> RecordingSession::EventsOf(Network::EventKind kind)
{
    std::vector<RecordedEvent> found;
    std::lock_guard<std::mutex> guard(lock);
    for (const RecordedEvent& event : events)
        if (event.kind == kind)
            found.push_back(event);
    return found;
}

std::size_t RecordingSession::Count(Network::EventKind kind)
{
    std::lock_guard<std::mutex> guard(lock);
    std::size_t count = 0;
    for (const RecordedEvent& event : events)
        count += event.kind == kind ? 1 : 0;
    return count;
}

void RecordingSession::ClearEvents()
{
    std::lock_guard<std::mutex> guard(lock);
    events.clear();
}

std::size_t RecordingSession::RecordedCount()
{
    std::lock_guard<std::mutex> guard(lock);
    return events.size();
}

void RecordingSession::TakeOutSince(std::size_t since, const std::function<bool(const RecordedEvent&)>& match)
{
    std::lock_guard<std::mutex> guard(lock);
    // A `since` at or past the end removes nothing. remove_if keeps the survivors in order. For
    // example, with five events, since 3 and a match on the last one, only the event at index 4 is
    // removed.
    if (since < events.size())
        events.erase(std::remove_if(events.begin() + static_cast<std::ptrdiff_t>(since), events.end(), match),
                     events.end());
}

bool RecordingSession::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // The condition is evaluated without holding `lock`, because conditions such as Count take
    // that lock themselves.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (threaded)
        {
            std::unique_lock<std::mutex> guard(lock);
            // Sleeps up to 2 ms, or until Record notifies, and then checks the condition again.
            changed.wait_for(guard, std::chrono::milliseconds(2));
        }
        else
        {
            std::int32_t delivered = 0;
            std::int32_t remaining = 0;
            // In mode 0 nothing delivers events unless someone pumps, so the waiting thread drives
            // the session itself.
            session.ProcessEvents(2, 1, &delivered, &remaining);
        }
    }
    return true;
}

bool RecordingSession::WaitForCount(Network::EventKind kind, std::size_t count, std::chrono::milliseconds deadline)
{
    // A count of 0 holds at once.
    return WaitFor([this, kind, count] { return Count(kind) >= count; }, deadline);
}

} // namespace NetworkTesting
