#pragma once
// Runs a step that must not wait on a named pipe. Should it still be waiting after a generous
// deadline, the pipe is fed until the step returns, so a reader that blocks on the pipe fails
// its test instead of hanging the suite.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <unistd.h>

namespace GameTesting
{

// True when `step` returned before the pipe at `pipePath` had to be fed.
inline bool ReturnsWithoutThePipe(const std::string& pipePath, const std::function<void()>& step)
{
    std::promise<void> done;
    std::shared_future<void> finished = done.get_future().share();
    std::atomic<bool> fed{false};
    std::thread watchdog([&pipePath, finished, &fed] {
        if (finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready)
            return;
        fed = true;
        const std::string lines(4096, '\n');
        while (finished.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        {
            const int handle = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
            if (handle >= 0)
            {
                [[maybe_unused]] const ssize_t written = write(handle, lines.data(), lines.size());
                close(handle);
            }
        }
    });
    step();
    done.set_value();
    watchdog.join();
    return !fed;
}

} // namespace GameTesting
