// The high-score file is outside input: arbitrary bytes go through the reader, whose lines must
// keep to the format's bounds whatever the bytes are; then the same bytes, as the file in a
// temporary folder, take a merge and the write-back of a pair made from them. The file must
// come out as ten readable lines (names without control characters) followed by whatever of
// the old bytes lay past them, or unchanged when the pair does not enter.

#include "game/HighScoreFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace
{

void CheckLines(const Marrowbeck::HighScoreLines& lines)
{
    if (lines.count < 0 || lines.count > Marrowbeck::kHighScoreLineCount)
        std::abort();
    for (int i = 0; i < Marrowbeck::kHighScoreLineCount; ++i)
    {
        const std::string& line = lines.lines[static_cast<std::size_t>(i)];
        if (line.size() > Marrowbeck::kHighScoreLineLength || (i >= lines.count && !line.empty()))
            std::abort();
        if (i < lines.count && line.find('\n') != std::string::npos)
            std::abort();
    }
}

const std::string& Folder()
{
    static const std::string folder =
        (std::filesystem::temp_directory_path() / ("eh_high_score_fuzzer_" + std::to_string(::getpid()))).string();
    return folder;
}

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(Folder(), ignored);
}

const std::string& FilePath()
{
    static const std::string path = Folder() + "/highscores.txt";
    // Registered after the folder's name is built, so it runs before that name goes.
    static const bool made = (std::filesystem::create_directories(Folder()), std::atexit(&RemoveFolder) == 0);
    (void)made;
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void FuzzMerge(std::string_view bytes)
{
    // The pair: the last twelve bytes as the name, a score from -100 to 1099 from their sum.
    const std::string_view name = bytes.substr(bytes.size() > 12 ? bytes.size() - 12 : 0);
    std::uint32_t sum = 0;
    for (char c : bytes)
        sum += static_cast<unsigned char>(c);
    const std::int32_t score = static_cast<std::int32_t>(sum % 1200) - 100;

    const std::string& path = FilePath();
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file the system could not write whole (a full disk) says nothing about the merge.
    if (ReadAll(path) != bytes)
        return;
    const Marrowbeck::HighScoreMerge result = Marrowbeck::MergeIntoHighScoreFile(path, name, score);
    const std::string after = ReadAll(path);
    if (result == Marrowbeck::HighScoreMerge::NotOpened)
        std::abort();
    if (result == Marrowbeck::HighScoreMerge::NotEntered)
    {
        if (after != bytes)
            std::abort();
        return;
    }
    // Ten lines of at most nine characters and CR LF each, then the old bytes past them.
    std::size_t end = 0;
    for (int i = 0; i < Marrowbeck::kHighScoreLineCount; ++i)
    {
        const std::size_t lineEnd = after.find("\r\n", end);
        if (lineEnd == std::string::npos || lineEnd - end > Marrowbeck::kHighScoreLineLength)
            std::abort();
        if (i % 2 == 0)
            for (std::size_t k = end; k < lineEnd; ++k)
                if (static_cast<unsigned char>(after[k]) < 0x20 || after[k] == 0x7F)
                    std::abort();
        end = lineEnd + 2;
    }
    if (after.size() != std::max(end, bytes.size()) || std::string_view(after).substr(end) != bytes.substr(std::min(end, bytes.size())))
        std::abort();
    const Marrowbeck::HighScoreLines again = Marrowbeck::ParseHighScoreLines(after);
    CheckLines(again);
    if (again.count != Marrowbeck::kHighScoreLineCount)
        std::abort();
    // The pair stands in the table.
    const std::string written = Marrowbeck::CleanHighScoreName(name);
    const std::string value = std::to_string(score).substr(0, Marrowbeck::kHighScoreLineLength);
    bool found = false;
    for (int k = 0; k < 5 && !found; ++k)
        found = again.lines[static_cast<std::size_t>(2 * k)] == written &&
                again.lines[static_cast<std::size_t>(2 * k + 1)] == value;
    if (!found)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckLines(Marrowbeck::ParseHighScoreLines(bytes));
    FuzzMerge(bytes);
    return 0;
}
