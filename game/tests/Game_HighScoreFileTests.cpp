#include "game/HighScoreFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using Marrowbeck::HighScoreLines;
using Marrowbeck::ParseHighScoreLines;
using Marrowbeck::ReadHighScoreFile;

struct ParseCase
{
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
};

class HighScoreParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(HighScoreParse, GivesTheLinesBeforeTheReadingEnds)
{
    const ParseCase& c = GetParam();
    HighScoreLines read = ParseHighScoreLines(c.bytes);
    ASSERT_EQ(read.count, static_cast<int>(c.lines.size()));
    for (std::size_t i = 0; i < read.lines.size(); ++i)
        EXPECT_EQ(read.lines[i], i < c.lines.size() ? c.lines[i] : std::string()) << "line " << i;
}

const std::vector<std::string> kFull = {"ann", "100", "bob", "200", "cid", "300", "dee", "400", "eve", "500"};

INSTANTIATE_TEST_SUITE_P(
    Files, HighScoreParse,
    ::testing::Values(
        ParseCase{"CrLf", "ann\r\n100\r\nbob\r\n200\r\ncid\r\n300\r\ndee\r\n400\r\neve\r\n500\r\n", kFull},
        ParseCase{"Lf", "ann\n100\nbob\n200\ncid\n300\ndee\n400\neve\n500\n", kFull},
        ParseCase{"LastLineWithoutEnd", "ann\n100\nbob\n200\ncid\n300\ndee\n400\neve\n500", kFull},
        ParseCase{"EmptyLineIsEmptyText", "\r\n0\r\nbob\r\n", {"", "0", "bob"}},
        ParseCase{"NineCharactersWithCrLf", "abcdefghi\r\n123456789\r\n", {"abcdefghi", "123456789"}},
        ParseCase{"TenCharactersEndTheReading", "ann\n100\nabcdefghij\n200\n", {"ann", "100"}},
        ParseCase{"TwelveCharacterThirdLine", "ann\r\n100\r\nabcdefghijkl\r\n200\r\n", {"ann", "100"}},
        ParseCase{"OnlyOneCrDropped", "abcdefgh\r\r\nx\n", {"abcdefgh\r", "x"}},
        ParseCase{"TwoCrTooLong", "abcdefghi\r\r\nx\n", {}},
        ParseCase{"LoneCrAtTheEndKept", "ab\r", {"ab\r"}},
        ParseCase{"FewerThanTen", "ann\n100\nbob\n", {"ann", "100", "bob"}},
        ParseCase{"AfterTheTenthIgnored",
                  "ann\n100\nbob\n200\ncid\n300\ndee\n400\neve\n500\nan older, longer tail\nzed\n", kFull},
        ParseCase{"Empty", "", {}},
        ParseCase{"OnlyLf", "\n", {""}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.label); });

// A fresh temporary folder as the working directory, the old one restored afterwards.
class HighScoreFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "highscoresXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Saves");
    }
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::permissions(folder / "Saves" / "highscores.txt", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(folder, error);
    }
    static void Write(const std::string& bytes)
    {
        std::ofstream("Saves/highscores.txt", std::ios::binary) << bytes;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

HighScoreLines Untouched()
{
    HighScoreLines lines;
    lines.lines[0] = "as built";
    lines.count = 1;
    return lines;
}

TEST_F(HighScoreFileTest, ReadsTheFileRelativeToTheWorkingDirectory)
{
    Write("ann\r\n100\r\nbob\r\n200\r\ncid\r\n300\r\ndee\r\n400\r\neve\r\n500\r\n");
    HighScoreLines lines = Untouched();
    ASSERT_TRUE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.count, 10);
    EXPECT_EQ(lines.lines[0], "ann");
    EXPECT_EQ(lines.lines[9], "500");
    // Reading never changes the file.
    std::ifstream in("Saves/highscores.txt", std::ios::binary);
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "ann\r\n100\r\nbob\r\n200\r\ncid\r\n300\r\ndee\r\n400\r\neve\r\n500\r\n");
}

TEST_F(HighScoreFileTest, ALargeFileReadsOnlyItsStart)
{
    Write("a\n1\n" + std::string(1 << 20, 'x'));
    HighScoreLines lines = Untouched();
    ASSERT_TRUE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.count, 2);
    EXPECT_EQ(lines.lines[1], "1");
}

TEST_F(HighScoreFileTest, AMissingFileIsNotCreatedAndLeavesTheLines)
{
    HighScoreLines lines = Untouched();
    EXPECT_FALSE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.lines[0], "as built");
    EXPECT_FALSE(std::filesystem::exists("Saves/highscores.txt"));
}

TEST_F(HighScoreFileTest, AFolderUnderTheNameIsNotRead)
{
    std::filesystem::create_directory("Saves/highscores.txt");
    HighScoreLines lines = Untouched();
    EXPECT_FALSE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.lines[0], "as built");
}

TEST_F(HighScoreFileTest, AReadOnlyFileIsNotRead)
{
    Write("ann\n100\n");
    std::filesystem::permissions("Saves/highscores.txt",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                     std::filesystem::perms::others_read);
    if (std::ofstream("Saves/highscores.txt", std::ios::in | std::ios::out | std::ios::binary).is_open())
        GTEST_SKIP() << "this user may write a read-only file (root)";
    HighScoreLines lines = Untouched();
    EXPECT_FALSE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.lines[0], "as built");
}

} // namespace
