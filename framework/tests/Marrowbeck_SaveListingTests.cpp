// The Game's listings of the "Saves" folder under the program folder (a temp folder here).

#include "framework/Marrowbeck_Game.h"
#include "framework/testing/Marrowbeck_GameFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

using Marrowbeck::Game;

// Copies the names into standard strings and sorts them, so the comparisons do not depend on the
// order in which the folder is read.
std::vector<std::string> Sorted(const Core::StringList& list)
{
    std::vector<std::string> names;
    for (const Core::String& name : list)
        names.push_back(name.ToStd());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveListingTest : public ::testing::Test
{
protected:
    // Writes one byte so that each entry is a non-empty regular file inside Saves.
    void MakeFile(const std::string& name) { std::ofstream(folder.Path("Saves/" + name)) << "x"; }

    // A temporary program folder for each test; the Game's program directory points at it.
    Marrowbeck::Testing::TempProgramFolder folder;
};

TEST_F(SaveListingTest, WithoutSavesFolderEveryListingIsEmpty)
{
    // The "stale" entries show that the replay and saved-game listings clear their lists before
    // filling them.
    Core::StringList files, replays{"stale"}, saved{"stale"};
    Game::ListSaveFiles(files);
    Game::ListReplayFiles(replays);
    Game::ListSavedGames(saved);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(replays.empty());
    EXPECT_TRUE(saved.empty());
}

TEST_F(SaveListingTest, PlainFilesOnlySortedBySuffixInAnyCase)
{
    // These are folders, one even carrying the replay suffix, and no listing shows them.
    std::filesystem::create_directories(folder.Path("Saves/folder_replayData"));
    std::filesystem::create_directories(folder.Path("Saves/plainFolder"));
    for (const char* name : {"a", "a_gameSaved", "a_replayData", "b_REPLAYDATA", "c_GameSaved", "d_RePlAyDaTa",
                             "gameSaved_OnReplayStart", "e.txt"})
        MakeFile(name);
    // A named pipe is a system file.
    ASSERT_EQ(mkfifo(folder.Path("Saves/pipe_replayData").c_str(), 0600), 0);

    Core::StringList files{"kept"};
    Game::ListSaveFiles(files);
    // All regular files are listed whatever their suffix, after the "kept" entry that was already
    // there.
    EXPECT_EQ(Sorted(files), (std::vector<std::string>{"a", "a_gameSaved", "a_replayData", "b_REPLAYDATA",
                                                       "c_GameSaved", "d_RePlAyDaTa", "e.txt",
                                                       "gameSaved_OnReplayStart", "kept"}))
        << "ListSaveFiles appends";

    Core::StringList replays{"stale"};
    Game::ListReplayFiles(replays);
    // Replay files end in _replayData in any letter case and are listed without that suffix, so
    // the names are a, b and d.
    EXPECT_EQ(Sorted(replays), (std::vector<std::string>{"a", "b", "d"}));

    Core::StringList saved{"stale"};
    Game::ListSavedGames(saved);
    // Saved games are the regular files that end in neither suffix in any case. A suffix word at
    // the start of a name does not count, so gameSaved_OnReplayStart is listed.
    EXPECT_EQ(Sorted(saved), (std::vector<std::string>{"a", "e.txt", "gameSaved_OnReplayStart"}));
}

TEST_F(SaveListingTest, AnEmptySavesFolderListsNothing)
{
    std::filesystem::create_directories(folder.Path("Saves"));
    Core::StringList files, replays, saved;
    Game::ListSaveFiles(files);
    Game::ListReplayFiles(replays);
    Game::ListSavedGames(saved);
    EXPECT_TRUE(files.empty());
    EXPECT_TRUE(replays.empty());
    EXPECT_TRUE(saved.empty());
}

TEST_F(SaveListingTest, ProgramDirectoryIsTheFolderWithoutTrailingSeparator)
{
    // The program directory is exactly the temporary folder's path, with no trailing separator.
    EXPECT_EQ(Game::GetProgramDirectory().ToStd(), folder.Path());
    EXPECT_NE(Game::GetProgramDirectory().ToStd().back(), '/');
}

} // namespace
