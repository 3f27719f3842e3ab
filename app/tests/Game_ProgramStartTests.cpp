// The game's program started from a working directory other than its folder, as a launcher or
// the run script starts it: it runs from its own folder, where its high-score table lies.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class StartedProgram
{
public:
    StartedProgram(const fs::path& program, const fs::path& workingDirectory)
    {
        pid = fork();
        if (pid == 0)
        {
            if (chdir(workingDirectory.c_str()) != 0)
                _exit(126);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~StartedProgram()
    {
        if (pid <= 0 || exited)
            return;
        // The quit message first; a program that does not end on it is killed.
        kill(pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }

    // Whether it still runs; reaps it when it has ended.
    bool Running()
    {
        if (exited)
            return false;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
        {
            exited = true;
            exitStatus = status;
        }
        return !exited;
    }

    fs::path WorkingDirectory() const
    {
        std::error_code error;
        const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
        return error ? fs::path() : cwd;
    }

    pid_t pid = -1;
    bool exited = false;
    int exitStatus = 0;
};

TEST(ProgramStartTest, StartedFromAnotherFolderTheGameRunsFromItsOwnWhereItsHighScoresLie)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const fs::path program = fs::canonical(EMBERHOLD_GAME_PROGRAM);
    const fs::path folder = program.parent_path();
    // The table the build installed beside the game.
    ASSERT_TRUE(fs::is_regular_file(folder / "Saves" / "highscores.txt"));

    char pattern[] = "/tmp/eh_start_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path elsewhere = fs::canonical(pattern);
    {
        StartedProgram game(program, elsewhere);
        ASSERT_GT(game.pid, 0);
        fs::path cwd;
        // Waits for the move however long a loaded machine takes to start the game (the test
        // runner stops a start that hangs), or for the game's end.
        while (game.Running())
        {
            cwd = game.WorkingDirectory();
            if (cwd == folder)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(cwd, folder) << "exit status " << game.exitStatus << (game.exited ? " (ended)" : "");
        EXPECT_TRUE(game.Running());
    }
    // Nothing was made where it was started.
    EXPECT_TRUE(fs::is_empty(elsewhere));
    fs::remove_all(elsewhere);
}

} // namespace
