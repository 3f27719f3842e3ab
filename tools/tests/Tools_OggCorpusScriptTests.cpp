// The corpus comparison (scripts/ogg-corpus.sh compare) run with two stand-in probes: every file
// is compared, each that differs is listed, the count line is printed, and the exit status says
// whether any differed. The leak check (scripts/ogg-leakcheck.sh) likewise with a stand-in that
// writes the sanitizer's report for some files and hangs on one.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#ifndef EMBERHOLD_SOURCE_DIR
// Script paths are built as <source dir>/scripts/..., so without the definition they are looked up
// from the working directory.
#define EMBERHOLD_SOURCE_DIR "."
#endif

namespace
{

namespace fs = std::filesystem;

// The stream is a temporary, so the file is closed before permissions are changed; executable adds
// owner read, write and execute.
void WriteFile(const fs::path& path, const std::string& text, bool executable = false)
{
    std::ofstream(path) << text;
    if (executable)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

// A probe that prints one line per file: `code=1` for the files named in `refused`.
std::string StandInProbe(const std::string& refused)
{
    return "#!/bin/sh\n"
           "way=$1; shift\n"
           "for f in \"$@\"; do\n"
           "  case \"$f\" in " + refused + ") code=1 ;; *) code=0 ;; esac\n"
           "  if [ \"$way\" = all ]; then echo \"open $f code=$code\"; fi\n"
           "done\n";
}

// status stays -1 if the command could not be started or did not exit normally.
struct ScriptRun
{
    std::string output;
    int status = -1;
};

ScriptRun RunCommand(const std::string& command)
{
    ScriptRun run;
    // Standard error is merged in, so messages the scripts print there are searched as well.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer{};
    // Reads until fread returns 0, so output of any length is kept.
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        run.output.append(buffer.data(), got);
    // pclose waits for the command and gives its wait status, decoded below into an exit code.
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(OggCorpusScript, CompareGoesOnPastDifferingFilesListsEachAndFailsAtTheEnd)
{
    // The folder is named by process id and cleared first, so leftovers from an earlier run cannot
    // change the counts.
    const fs::path folder = fs::temp_directory_path() / ("emberhold_corpus_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "files");
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg", "d.ogg"})
        WriteFile(folder / "files" / name, "");
    WriteFile(folder / "old", StandInProbe("*/none"), true);
    WriteFile(folder / "same", StandInProbe("*/none"), true);
    // The new probe refuses a.ogg and c.ogg, so exactly 2 of the 4 files differ from old.
    WriteFile(folder / "new", StandInProbe("*/a.ogg|*/c.ogg"), true);
    const std::string script = std::string("bash ") + EMBERHOLD_SOURCE_DIR + "/scripts/ogg-corpus.sh compare ";

    const ScriptRun differing = RunCommand(script + folder.string() + " " + (folder / "old").string() + " " +
                                     (folder / "new").string());
    SCOPED_TRACE(differing.output);
    EXPECT_NE(differing.status, 0);
    EXPECT_NE(differing.output.find("DIFFERS " + (folder / "files" / "a.ogg").string()), std::string::npos);
    EXPECT_NE(differing.output.find("DIFFERS " + (folder / "files" / "c.ogg").string()), std::string::npos);
    EXPECT_EQ(differing.output.find("DIFFERS " + (folder / "files" / "b.ogg").string()), std::string::npos);
    // Of 4 files, the 2 with unchanged results decode as before and none that failed before loads
    // now.
    EXPECT_NE(differing.output.find("4 files: 2 decode as before, 0 load now"), std::string::npos);
    EXPECT_NE(differing.output.find("2 differ"), std::string::npos);

    const ScriptRun alike = RunCommand(script + folder.string() + " " + (folder / "old").string() + " " +
                                 (folder / "same").string());
    // Identical probes must give exit status 0.
    EXPECT_EQ(alike.status, 0) << alike.output;
    EXPECT_NE(alike.output.find("4 files: 4 decode as before, 0 load now"), std::string::npos) << alike.output;
    fs::remove_all(folder);
}

// A probe that reads its files as the loader does, only when named .ogg, and answers by their
// text: "leak" writes a leak report where the sanitizer would (log_path.<pid>), "hang" sleeps.
std::string StandInLeakProbe()
{
    // The probe takes log_path from ASAN_OPTIONS by splitting it on ':', writes the report to that
    // path with its own process id appended, and exits 23; it shifts off its first argument and
    // skips any path not ending in .ogg.
    return "#!/bin/sh\n"
           "log=$(echo \"$ASAN_OPTIONS\" | tr ':' '\\n' | sed -n 's/^log_path=//p')\n"
           "shift\n"
           "for f in \"$@\"; do\n"
           "  case \"$f\" in *.ogg) ;; *) continue ;; esac\n"
           "  case \"$(cat \"$f\")\" in\n"
           "    leak) printf 'ERROR: LeakSanitizer: detected memory leaks\\n"
           "SUMMARY: AddressSanitizer: 317 byte(s) leaked in 3 allocation(s).\\n' > \"$log.$$\"; exit 23 ;;\n"
           "    hang) sleep 30 ;;\n"
           "  esac\n"
           "done\n";
}

TEST(OggLeakCheckScript, NamesEachFileThatLeavesMemoryBehindOrHangsAndFails)
{
    const fs::path folder = fs::temp_directory_path() / ("emberhold_leakcheck_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "corpus");
    // Fuzz corpus files have no name ending.
    WriteFile(folder / "corpus" / "0a1b2c", "leak");
    WriteFile(folder / "corpus" / "3d4e5f", "");
    WriteFile(folder / "leaks.ogg", "leak");
    WriteFile(folder / "hangs.ogg", "hang");
    WriteFile(folder / "probe", StandInLeakProbe(), true);
    // SECONDS_EACH=1 makes the probe's 30-second sleep run past the limit, which the output
    // reports as "hung (over 1 s)".
    const std::string script = "OGG_PROBE=" + (folder / "probe").string() + " SECONDS_EACH=1 bash " +
                               EMBERHOLD_SOURCE_DIR + "/scripts/ogg-leakcheck.sh ";

    const ScriptRun found =
        RunCommand(script + (folder / "corpus").string() + " " + (folder / "leaks.ogg").string() + " " +
                   (folder / "hangs.ogg").string());
    SCOPED_TRACE(found.output);
    EXPECT_NE(found.status, 0);
    EXPECT_NE(
        found.output.find("leak 317 bytes in 3 allocation(s) " + (folder / "corpus" / "0a1b2c").string()),
        std::string::npos);
    EXPECT_NE(found.output.find("leak 317 bytes in 3 allocation(s) " + (folder / "leaks.ogg").string()),
              std::string::npos);
    EXPECT_NE(found.output.find("hung (over 1 s) " + (folder / "hangs.ogg").string()), std::string::npos);
    // The empty file neither leaks nor hangs and must not be named at all.
    EXPECT_EQ(found.output.find("3d4e5f"), std::string::npos);
    // Four files: the two corpus files, leaks.ogg and hangs.ogg; 2 leak (0a1b2c and leaks.ogg) and
    // 1 hangs.
    EXPECT_NE(found.output.find("4 files, 2 leak, 1 fail or hang"), std::string::npos);

    const ScriptRun clean = RunCommand(script + (folder / "corpus" / "3d4e5f").string());
    // A run over only the empty file finds nothing and must exit with status 0.
    EXPECT_EQ(clean.status, 0) << clean.output;
    EXPECT_NE(clean.output.find("1 files, 0 leak, 0 fail or hang"), std::string::npos) << clean.output;
    fs::remove_all(folder);
}

} // namespace
