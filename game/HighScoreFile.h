#pragma once
// The high-score file: ten lines, five pairs of a name line and a score line, from the lowest
// score to the highest. The reader takes lines of at most nine characters; a longer line, or a
// read past the end, ends the reading, and everything after the tenth line is ignored.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Marrowbeck
{

inline constexpr const char* kHighScoreFilePath = "Saves\\highscores.txt";
inline constexpr int kHighScoreLineCount = 10;
inline constexpr std::size_t kHighScoreLineLength = 9;

struct HighScoreLines
{
    std::array<std::string, kHighScoreLineCount> lines;
    int count = 0; // lines read before the reading ended
};

// The lines the file's bytes give. A line ends at LF and one CR before the LF is dropped, so
// files written with CR LF and with LF read alike.
HighScoreLines ParseHighScoreLines(std::string_view bytes);

// Opens the file (an engine path, relative to the working directory) for reading and writing
// without creating it and reads its lines. False, `lines` untouched, when it cannot be opened:
// missing, read-only or not a regular file.
bool ReadHighScoreFile(const std::string& enginePath, HighScoreLines& lines);

// A score line's value as atoi reads it: leading blanks, one sign, then digits up to the first
// other character; 0 without digits. Values past the int32 range stop at its bounds.
std::int32_t ReadHighScoreValue(std::string_view line);

// Puts (name, score) into the table read: pair k is lines 2k and 2k + 1, lowest first. The pair
// goes below the first stored pair whose score is at least `score` (so an older equal score
// ranks higher) and the lowest pair drops out; false, the lines untouched, when `score` does not
// beat the lowest stored score. Lines past the reading's end count as empty (score 0); on a
// merge every line counts as read.
bool MergeHighScore(HighScoreLines& lines, std::string_view name, std::int32_t score);

// A name as written: without control characters (a line break would shift every later line),
// then cut to nine characters.
std::string CleanHighScoreName(std::string_view name);

// The ten lines as written: names cleaned, every line cut to nine characters and ended with
// CR LF.
std::string FormatHighScoreLines(const HighScoreLines& lines);

enum class HighScoreMerge
{
    NotOpened, // missing, read-only or not a regular file: nothing written
    NotEntered, // the score does not beat the lowest stored one: nothing written
    Written
};

// Reads the file, merges the pair and, when it enters, rewrites the file in place from its
// start without shortening it (bytes past the written ten lines stay). Never creates the file.
HighScoreMerge MergeIntoHighScoreFile(const std::string& enginePath, std::string_view name, std::int32_t score);

} // namespace Marrowbeck
