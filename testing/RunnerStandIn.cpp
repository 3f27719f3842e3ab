// A stand-in test program for the runner's own checks (testing/runner-tests.sh) whose second case
// hangs with other threads still running, which a shell stand-in cannot do:
//     runner-stand-in deadlock [GoogleTest flags]: the test thread deadlocks with a helper while
//         two other helper threads spin;
//     runner-stand-in ticker [GoogleTest flags]: the test thread waits in short timed waits for
//         an event that never comes while a ticker thread wakes and works every few milliseconds.
// It prints what a GoogleTest program prints and writes its report when asked.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace
{

std::atomic<bool> stop{false};

void Spin()
{
    while (!stop.load(std::memory_order_relaxed))
    {
    }
}

void Deadlock()
{
    static std::mutex first, second;
    std::atomic<int> holding{0};
    std::thread(Spin).detach();
    std::thread(Spin).detach();
    std::thread([&] {
        std::lock_guard<std::mutex> b(second);
        holding.fetch_add(1);
        while (holding.load() < 2)
            std::this_thread::yield();
        std::lock_guard<std::mutex> a(first);
    }).detach();
    std::lock_guard<std::mutex> a(first);
    holding.fetch_add(1);
    while (holding.load() < 2)
        std::this_thread::yield();
    std::lock_guard<std::mutex> b(second);
}

void WaitWithTicker()
{
    std::thread([] {
        for (;;)
        {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < until)
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
        }
    }).detach();
    std::mutex mutex;
    std::condition_variable event;
    std::unique_lock<std::mutex> lock(mutex);
    bool happened = false;
    while (!happened)
        event.wait_for(lock, std::chrono::milliseconds(20));
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    std::string filter, json;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strncmp(argv[i], "--gtest_filter=", 15) == 0)
            filter = argv[i] + 15;
        if (std::strncmp(argv[i], "--gtest_output=json:", 20) == 0)
            json = argv[i] + 20;
    }
    if (mode != "deadlock" && mode != "ticker")
    {
        std::fprintf(stderr, "usage: runner-stand-in deadlock|ticker [GoogleTest flags]\n");
        return 2;
    }
    int tests = 0;
    for (const char* name : {"Fake.First", "Fake.Second"})
    {
        if (!filter.empty() && filter != name)
            continue;
        ++tests;
        std::printf("[ RUN      ] %s\n", name);
        std::fflush(stdout);
        if (std::strcmp(name, "Fake.Second") == 0)
        {
            std::printf("waiting for the other side\n");
            std::fflush(stdout);
            if (mode == "deadlock")
                Deadlock();
            else
                WaitWithTicker();
        }
        std::printf("[       OK ] %s (0 ms)\n", name);
        std::fflush(stdout);
    }
    if (!json.empty())
        std::ofstream(json) << "{\n  \"tests\": " << tests << ",\n  \"failures\": 0,\n  \"disabled\": 0,\n  \"errors\": 0\n}\n";
    stop = true;
    return 0;
}
