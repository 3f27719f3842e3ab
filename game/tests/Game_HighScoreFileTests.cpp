/*
 * Tests the high-score file code through the functions it exports: ParseHighScoreLines turns raw
 * bytes into at most ten lines, ReadHighScoreFile loads Saves/highscores.txt from the working
 * directory, ReadHighScoreValue and CleanHighScoreName prepare a score and a name, and
 * MergeHighScore, FormatHighScoreLines and MergeIntoHighScoreFile put a name and score pair into
 * the table. The parse rules are table-driven through one parameterized test. Every test that
 * touches the disk runs in a fresh temporary working directory that holds a Saves folder.
 * Untouched gives a recognizable table, so a test can tell that a failed read left its output
 * alone.
 */
#include "game/HighScoreFile.h"
#include "game/tests/Game_PipeWatchdog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace
{

using Marrowbeck::HighScoreLines;
using Marrowbeck::ParseHighScoreLines;
using Marrowbeck::ReadHighScoreFile;
using Marrowbeck::HighScoreMerge;

// One parse input: the raw bytes, and the lines expected before the reading ends, whose size is
// also the expected count.
struct ParseCase
{
    // Becomes the generated test's name through the lambda at the end of the instantiation, so it
    // must be unique and use only letters, digits and underscores, as gtest requires.
    const char* label;
    std::string bytes;
    std::vector<std::string> lines;
};

class HighScoreParse : public ::testing::TestWithParam<ParseCase>
{
};

// Checks count against the expected size, then every slot and not only the first count slots:
// slots at or past the count must be empty, so a reading that stops early leaves no text behind.
TEST_P(HighScoreParse, GivesTheLinesBeforeTheReadingEnds)
{
    const ParseCase& c = GetParam();
    HighScoreLines read = ParseHighScoreLines(c.bytes);
    ASSERT_EQ(read.count, static_cast<int>(c.lines.size()));
    for (std::size_t i = 0; i < read.lines.size(); ++i)
        EXPECT_EQ(read.lines[i], i < c.lines.size() ? c.lines[i] : std::string()) << "line " << i;
}

// Five name and score pairs, the ten lines that a full table parses to.
const std::vector<std::string> kFull = {"ann", "100", "bob", "200", "cid", "300", "dee", "400", "eve", "500"};

// The limits these cases pin down: a line keeps at most nine characters after one trailing CR is
// dropped, and a tenth character ends the reading with only the earlier lines counted. So
// "abcdefgh\r\r\n" keeps one CR and has nine characters, while "abcdefghi\r\r\n" has ten and gives
// count 0. A final line needs no LF, a lone CR at the end stays, anything after the tenth line is
// ignored however long it is, "" gives no lines and "\n" gives one empty line.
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
    // Remembers the working directory so it can be restored. mkdtemp replaces the XXXXXX in place,
    // so it needs the writable buffer of pattern, and a null result fails the test before the
    // directory is changed. The Saves folder is made so that kHighScoreFilePath, used as a
    // relative path, resolves inside the temporary folder.
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "highscoresXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        std::filesystem::create_directory("Saves");
    }
    // Leaves the temporary folder before deleting it. It gives the owner full rights back on
    // whatever sits at the file's name, which the read-only test took away. The error_code
    // overloads keep a missing entry from throwing.
    void TearDown() override
    {
        std::filesystem::current_path(previous);
        std::error_code error;
        std::filesystem::permissions(folder / "Saves" / "highscores.txt", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
        std::filesystem::remove_all(folder, error);
    }
    // Binary mode, so CR LF and every other byte reaches the disk exactly as given.
    static void Write(const std::string& bytes)
    {
        std::ofstream("Saves/highscores.txt", std::ios::binary) << bytes;
    }

    std::filesystem::path previous;
    std::filesystem::path folder;
};

// A table with one marked line and count 1. After a failed read it must come back exactly like
// this.
HighScoreLines Untouched()
{
    HighScoreLines lines;
    lines.lines[0] = "as built";
    lines.count = 1;
    return lines;
}

// Rereads the file in binary after the read, so any rewrite or change of line ends would show as a
// byte difference.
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

// Two short lines and then one line of 1 MiB of x. The long third line ends the reading, so count
// is 2 and the read still succeeds.
TEST_F(HighScoreFileTest, ALargeFileReadsOnlyItsStart)
{
    Write("a\n1\n" + std::string(1 << 20, 'x'));
    HighScoreLines lines = Untouched();
    ASSERT_TRUE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.count, 2);
    EXPECT_EQ(lines.lines[1], "1");
}

// A failed read returns false, keeps the marked table and must not create the file as a side
// effect.
TEST_F(HighScoreFileTest, AMissingFileIsNotCreatedAndLeavesTheLines)
{
    HighScoreLines lines = Untouched();
    EXPECT_FALSE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.lines[0], "as built");
    EXPECT_FALSE(std::filesystem::exists("Saves/highscores.txt"));
}

// A directory at the file's name counts as a failed read.
TEST_F(HighScoreFileTest, AFolderUnderTheNameIsNotRead)
{
    std::filesystem::create_directory("Saves/highscores.txt");
    HighScoreLines lines = Untouched();
    EXPECT_FALSE(ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines));
    EXPECT_EQ(lines.lines[0], "as built");
}

// The probe opens the file for reading and writing. When that still succeeds despite the read-only
// rights, the expectation below cannot be tested, so the test is skipped. Otherwise a file that
// cannot be opened for writing must not be read.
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

// Each case removes whatever the last case left at the name, resets the target file and then puts
// a FIFO (mode 0600) or a symbolic link there. Both the read and the merge run inside
// GameTesting::ReturnsWithoutThePipe, which must return true. read and merged start at the
// opposite of the expected results, so the checks fail if the lambda never ran.
TEST_F(HighScoreFileTest, APipeOrALinkUnderTheNameIsNeitherReadNorWritten)
{
    // The link leads to a file of the same form that the merge would rewrite if it followed.
    const std::string target = (folder / "elsewhere.txt").string();
    // A full table in which "neo" at 45 would replace ann at 10, so a followed link would change
    // these bytes.
    const std::string targetBytes = "ann\r\n10\r\nbob\r\n20\r\ncid\r\n30\r\ndee\r\n40\r\neve\r\n50\r\n";
    struct Case
    {
        const char* what;
        bool pipe;
    };
    for (const Case& c : {Case{"named pipe", true}, Case{"symbolic link", false}})
    {
        SCOPED_TRACE(c.what);
        // On the first pass nothing is there yet; remove then returns false without throwing.
        std::filesystem::remove("Saves/highscores.txt");
        std::ofstream(target, std::ios::binary | std::ios::trunc) << targetBytes;
        if (c.pipe)
            ASSERT_EQ(mkfifo("Saves/highscores.txt", 0600), 0);
        else
            std::filesystem::create_symlink(target, "Saves/highscores.txt");
        HighScoreLines lines = Untouched();
        bool read = true;
        HighScoreMerge merged = HighScoreMerge::Written;
        EXPECT_TRUE(GameTesting::ReturnsWithoutThePipe("Saves/highscores.txt", [&] {
            read = ReadHighScoreFile(Marrowbeck::kHighScoreFilePath, lines);
            merged = Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, "neo", 45);
        }));
        EXPECT_FALSE(read);
        EXPECT_EQ(lines.lines[0], "as built");
        EXPECT_EQ(lines.count, 1);
        EXPECT_EQ(merged, HighScoreMerge::NotOpened);
        std::ifstream in(target, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), targetBytes);
    }
}

// Leading whitespace, including \r \n \v \f, is skipped; an optional sign is followed by digits up
// to the first non-digit; no digits give 0; "- 3" is 0 because a space follows the sign. Overflow
// is clamped to the int32 limits, for example "2147483648" gives 2147483647. The minimum is
// written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
TEST(HighScoreValue, ReadsAsAtoiDoes)
{
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0},          {"123", 123},      {"  42", 42},          {"\t+7", 7},        {"-5", -5},
        {"12abc", 12},     {"abc", 0},        {"", 0},               {"+", 0},           {"- 3", 0},
        {"999999999", 999999999},             {"2147483647", 2147483647},              {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},     {"99999999999999999999", 2147483647},   {"\r\n\v\f 8", 8},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Marrowbeck::ReadHighScoreValue(text), value) << text;
}

// Control bytes (NUL, CR, LF, tab, ESC, DEL) are dropped before the cut to nine. So three tabs in
// front of eleven letters still leave nine letters, and the printable "[2J" of an escape sequence
// stays. Bytes above 0x7f, such as 0xe9, are kept.
TEST(HighScoreName, ControlCharactersAreDroppedThenTheNameIsCutToNine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"neo", "neo"},
        {"", ""},
        {"abcdefghi", "abcdefghi"},
        {"abcdefghijkl", "abcdefghi"},
        {"a\r\nb", "ab"},
        {std::string("a\0b", 3), "ab"},
        {"\x1b[2Jab\x7f", "[2Jab"},
        {"\xe9t\xe9", "\xe9t\xe9"},
        {"\t\t\tabcdefghijk", "abcdefghi"},
    };
    for (const auto& [name, written] : cases)
        EXPECT_EQ(Marrowbeck::CleanHighScoreName(name), written) << name;
}

// The base ends in a tail with no line end. A score of 10 only equals the lowest score, so it
// gives NotEntered and the bytes stay identical. At 45, the pair in the lowest slot (ann 10) is
// dropped, the higher pairs move down, and neo lands between dee 40 and eve 50. The new pair has
// the same length as ann's pair, so "old tail" follows directly. A missing file or a directory
// gives NotOpened, and nothing is created.
TEST_F(HighScoreFileTest, TheMergeRewritesInPlaceOnlyWhenThePairEnters)
{
    const std::string base = "ann\r\n10\r\nbob\r\n20\r\ncid\r\n30\r\ndee\r\n40\r\neve\r\n50\r\nold tail";
    Write(base);
    EXPECT_EQ(Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, "neo", 10), HighScoreMerge::NotEntered);
    std::ifstream unchanged("Saves/highscores.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(unchanged)), std::istreambuf_iterator<char>()), base);

    EXPECT_EQ(Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, "neo", 45), HighScoreMerge::Written);
    std::ifstream merged("Saves/highscores.txt", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(merged)), std::istreambuf_iterator<char>()),
              "bob\r\n20\r\ncid\r\n30\r\ndee\r\n40\r\nneo\r\n45\r\neve\r\n50\r\nold tail");

    std::filesystem::remove("Saves/highscores.txt");
    EXPECT_EQ(Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, "neo", 45), HighScoreMerge::NotOpened);
    EXPECT_FALSE(std::filesystem::exists("Saves/highscores.txt"));
    std::filesystem::create_directory("Saves/highscores.txt");
    EXPECT_EQ(Marrowbeck::MergeIntoHighScoreFile(Marrowbeck::kHighScoreFilePath, "neo", 45), HighScoreMerge::NotOpened);
}

TEST(HighScoreMergeLines, ANegativeOrHugeScoreKeepsTheTableReadable)
{
    // Four lines, count 4. The first merge drops a at -9 and moves b and the three empty pairs
    // down, so max lands in the top pair. The second merge then removes b from the lowest slot.
    HighScoreLines lines = ParseHighScoreLines("a\n-9\nb\n-8\n");
    ASSERT_TRUE(Marrowbeck::MergeHighScore(lines, "max", 2147483647));
    ASSERT_TRUE(Marrowbeck::MergeHighScore(lines, "min", -5));
    const std::string written = Marrowbeck::FormatHighScoreLines(lines);
    // The score of ten digits is cut to nine when written, as every line is.
    // Pairs past the reading count as score 0: "min" beats only the lowest, b.
    EXPECT_EQ(written, "min\r\n-5\r\n\r\n\r\n\r\n\r\n\r\n\r\nmax\r\n214748364\r\n");
    HighScoreLines again = ParseHighScoreLines(written);
    EXPECT_EQ(again.count, 10);
}

} // namespace
