#pragma once
// The high-score file: ten lines, five pairs of a name line and a score line, from the lowest
// score to the highest. The reader takes lines of at most nine characters; a longer line, or a
// read past the end, ends the reading, and everything after the tenth line is ignored.

#include <array>
#include <cstddef>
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

} // namespace Marrowbeck
