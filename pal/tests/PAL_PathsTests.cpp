/*
 * Checks the path helpers that let engine paths, written with backslashes, work on a POSIX
 * filesystem. They cover the running program's name and folder, the working directory, file names,
 * attributes and directory listings. Tests that touch the disk make a TempFolder under /tmp and
 * compare the helpers against std::filesystem. The program's location is read from /proc/self/exe,
 * so these tests rely on Linux.
 */
#include "pal/PAL_Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

class TempFolder
{
public:
    // mkdtemp replaces the trailing X's in place with a unique name and creates the folder. The
    // result is copied into path before the local pattern goes away.
    TempFolder()
    {
        char pattern[] = "/tmp/eh_pal_XXXXXX";
        path = mkdtemp(pattern);
    }
    // Removes the folder and everything the test put in it.
    ~TempFolder() { fs::remove_all(path); }
    std::string path;
};

TEST(PathsTest, ExecutableNameAndFolderComeFromTheRunningProgram)
{
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_STREQ(PAL::GetExecutableName(), self.filename().c_str());
    const std::string directory = PAL::GetExecutableDirectory();
    EXPECT_EQ(directory, self.parent_path().string());
    ASSERT_FALSE(directory.empty());
    // There is no trailing slash here, so the backslash joined below is the only separator between
    // the folder and the name.
    EXPECT_NE(directory.back(), '/');
    // Engine paths are built by appending a backslash part.
    EXPECT_FALSE(PAL::IsSystemFile((directory + "\\" + PAL::GetExecutableName()).c_str()));
}

TEST(PathsTest, AnOverriddenProgramFolderStandsUntilCleared)
{
    const std::string real = PAL::GetExecutableDirectory();
    // The override replaces the returned folder until nullptr clears it, after which the real
    // folder is reported again.
    PAL::SetExecutableDirectoryOverride("/tmp/eh_program_folder");
    EXPECT_STREQ(PAL::GetExecutableDirectory(), "/tmp/eh_program_folder");
    PAL::SetExecutableDirectoryOverride(nullptr);
    EXPECT_EQ(std::string(PAL::GetExecutableDirectory()), real);
}

TEST(PathsTest, TheWorkingDirectoryIsEnteredOnlyWhenItExists)
{
    const fs::path before = fs::current_path();
    TempFolder folder;
    fs::create_directory(fs::path(folder.path) / "Saves");
    // Engine paths keep their backslashes.
    EXPECT_TRUE(PAL::SetWorkingDirectory((folder.path + "\\Saves").c_str()));
    EXPECT_EQ(fs::current_path(), fs::path(folder.path) / "Saves");
    EXPECT_TRUE(PAL::SetWorkingDirectory(PAL::GetExecutableDirectory()));
    EXPECT_EQ(fs::current_path(), fs::read_symlink("/proc/self/exe").parent_path());
    // An empty string enters the root folder.
    EXPECT_TRUE(PAL::SetWorkingDirectory(""));
    EXPECT_EQ(fs::current_path(), fs::path("/"));
    // A folder that cannot be entered leaves the working directory as it was.
    const fs::path kept = fs::current_path();
    EXPECT_FALSE(PAL::SetWorkingDirectory((folder.path + "/missing").c_str()));
    EXPECT_FALSE(PAL::SetWorkingDirectory(nullptr));
    std::ofstream(fs::path(folder.path) / "file") << "x";
    EXPECT_FALSE(PAL::SetWorkingDirectory((folder.path + "/file").c_str()));
    EXPECT_EQ(fs::current_path(), kept);
    // The working directory is process-wide, so it is put back for the tests that follow.
    fs::current_path(before);
}

TEST(PathsTest, FileNameIsTheLastComponent)
{
    // Both slash kinds separate components, even mixed in one path. A path ending in a separator
    // has an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Games\\Resources\\font.fbf", "font.fbf"},
        {"/opt/game\\Resources\\Sounds\\hit.wav", "hit.wav"},
        {"/opt/game/level.txt", "level.txt"},
        {"plain.txt", "plain.txt"},
        {"folder\\", ""},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(Core::GetFileName(path), Core::String(name)) << path;
}

TEST(PathsTest, AttributesOfFoldersFilesDevicesAndMissingPaths)
{
    TempFolder folder;
    std::ofstream(folder.path + "/file.txt") << "x";
    struct Case
    {
        std::string path;
        bool directory;
        bool system;
    };
    const Case cases[] = {
        {folder.path, true, false},
        {folder.path + "\\file.txt", false, false},
        {folder.path + "/file.txt", false, false},
        {"/dev/null", false, true},
        {folder.path + "\\missing", true, true}, // a missing path has every attribute
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PAL::IsDirectory(c.path.c_str()), c.directory) << c.path;
        EXPECT_EQ(PAL::IsSystemFile(c.path.c_str()), c.system) << c.path;
    }
    // A null path is reported as a directory, like a missing one.
    EXPECT_TRUE(PAL::IsDirectory(nullptr));
}

TEST(PathsTest, ListingAppendsEveryEntryInAnyOrder)
{
    TempFolder folder;
    fs::create_directory(folder.path + "/Saves");
    std::ofstream(folder.path + "/Saves/run_gameSaved") << "a";
    std::ofstream(folder.path + "/Saves/run_replayData") << "b";
    fs::create_directory(folder.path + "/Saves/sub");

    Core::StringList list = {Core::String("kept")};
    // The list is appended to, not replaced, so "kept" survives. Entries include . and .., and
    // sorting makes the unspecified order comparable.
    PAL::ListDirectory((folder.path + "\\Saves").c_str(), list);
    std::sort(list.begin(), list.end());
    const Core::StringList expected = {".", "..", "kept", "run_gameSaved", "run_replayData", "sub"};
    EXPECT_EQ(list, expected);

    Core::StringList none;
    // A missing folder, a regular file and a null path all append nothing.
    PAL::ListDirectory((folder.path + "\\missing").c_str(), none);
    PAL::ListDirectory((folder.path + "/Saves/run_gameSaved").c_str(), none);
    PAL::ListDirectory(nullptr, none);
    EXPECT_TRUE(none.empty());
}

} // namespace
