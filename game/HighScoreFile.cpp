/*
 * Reads, merges and rewrites the ten-line high-score file. The file is opened once for reading and
 * writing, and at most kMostBytesUsed bytes are read and split into lines by ParseHighScoreLines.
 * MergeHighScore then slides pairs down to make room for the new entry, and FormatHighScoreLines
 * turns the table back into bytes that are written over the start of the same open stream.
 * ReadHighScoreValue gives each score line its value for the comparisons, and CleanHighScoreName
 * keeps a name from producing extra lines.
 */
#include "game/HighScoreFile.h"

#include "core/Core_String.h"
#include "pal/PAL_File.h"

#include <cstdio>
#include <limits>
#include <memory>

namespace Marrowbeck
{

namespace
{

// Ten lines of nine characters with CR LF: nothing past this can change what is read.
constexpr std::size_t kMostBytesUsed = kHighScoreLineCount * (kHighScoreLineLength + 2);

// Deleter for the unique_ptr: the stream is closed when the FilePointer leaves scope, on every
// return path of the reader and the merge; unique_ptr does not call it for a null pointer.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

using FilePointer = std::unique_ptr<std::FILE, FileCloser>;

// Asks for writing too and never creates: the form rewrites the file it read. Only a plain file
// is taken: a pipe there would hang the reader and a link would redirect the rewrite.
FilePointer OpenForUpdate(const std::string& enginePath)
{
    // The engine path is turned into the platform's form before opening; a null result leaves the
    // FilePointer empty, which both callers test.
    return FilePointer(PAL::OpenRegularFileForUpdate(Core::ToNativePath(enginePath).c_str()));
}

HighScoreLines ReadOpenFile(std::FILE* file)
{
    // One fread of at most 10 × 11 = 110 bytes. A shorter file, or a read error, just yields fewer
    // bytes, and the resize drops the zero padding so the parser sees only what came in.
    std::string bytes(kMostBytesUsed, '\0');
    std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file);
    bytes.resize(read);
    return ParseHighScoreLines(bytes);
}

bool IsBlank(char c)
{
    // The six characters the C locale's isspace accepts, tested directly so the answer does not
    // depend on the locale or on the sign of char.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsControl(char c)
{
    // ASCII controls and DEL only; bytes from 0x80 up are kept.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

std::string Cut(std::string_view line)
{
    // At most the first nine bytes; a shorter line comes back whole.
    return std::string(line.substr(0, kHighScoreLineLength));
}

} // namespace

HighScoreLines ParseHighScoreLines(std::string_view bytes)
{
    HighScoreLines result;
    std::size_t position = 0;
    while (result.count < kHighScoreLineCount && position < bytes.size())
    {
        // Example: "Ann\r\n120\n" gives "Ann", with the CR dropped because an LF follows, and then
        // "120". A last line with no LF is taken as it stands, with any CR kept.
        std::size_t end = bytes.find('\n', position);
        bool terminated = end != std::string_view::npos;
        std::string_view line = bytes.substr(position, (terminated ? end : bytes.size()) - position);
        if (terminated && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A line over nine characters stops the reading: it and every later line are left out, and
        // count stays at the lines taken before it.
        if (line.size() > kHighScoreLineLength)
            break;
        result.lines[static_cast<std::size_t>(result.count++)] = std::string(line);
        // Bytes that end without an LF made this the last line. A trailing LF instead ends the
        // loop through the position test, so no empty extra line is added.
        if (!terminated)
            break;
        position = end + 1;
    }
    return result;
}

bool ReadHighScoreFile(const std::string& enginePath, HighScoreLines& lines)
{
    FilePointer file = OpenForUpdate(enginePath);
    if (!file)
        return false;
    lines = ReadOpenFile(file.get());
    return true;
}

std::int32_t ReadHighScoreValue(std::string_view line)
{
    // Example: "  -42x" skips the two blanks, takes the minus, reads 42 and stops at the x, giving
    // -42; "abc" gives 0.
    std::size_t at = 0;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    bool negative = false;
    if (at < line.size() && (line[at] == '+' || line[at] == '-'))
        negative = line[at++] == '-';
    // kLimit is one past INT32_MAX. The magnitude is clamped to it while digits are read, so value
    // cannot overflow however long the line is. A negative can therefore reach INT32_MIN exactly,
    // and a positive at kLimit is brought down to INT32_MAX.
    constexpr std::int64_t kLimit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;
    std::int64_t value = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at)
    {
        value = value * 10 + (line[at] - '0');
        if (value > kLimit)
            value = kLimit;
    }
    if (negative)
        return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(value >= kLimit ? kLimit - 1 : value);
}

bool MergeHighScore(HighScoreLines& lines, std::string_view name, std::int32_t score)
{
    // Five pairs. scoreOf gives pair k's score line, or 0 for a pair the reading did not reach.
    constexpr int kPairs = kHighScoreLineCount / 2;
    const auto scoreOf = [&lines](int pair) {
        return pair * 2 + 1 < lines.count ? ReadHighScoreValue(lines.lines[static_cast<std::size_t>(pair * 2 + 1)]) : 0;
    };
    // k counts the lowest pairs scoring below the new one. Example: stored 10, 20, 30, 40, 50 and
    // a new 35 give k = 3. Pairs 1 and 2 move down to 0 and 1, the 10 is dropped, and the new pair
    // becomes pair 2, just below the 40.
    int k = 0;
    while (k < kPairs && scoreOf(k) < score)
        ++k;
    // Returning before any change keeps the lines and count exactly as read.
    if (k == 0)
        return false;
    // Lines past the reading's end are emptied, so each of the ten lines formatted later has a
    // defined value.
    for (int line = lines.count; line < kHighScoreLineCount; ++line)
        lines.lines[static_cast<std::size_t>(line)].clear();
    lines.count = kHighScoreLineCount;
    // Each pair below the insertion point moves down one place, lowest first, which overwrites
    // pair 0's old contents.
    for (int i = 0; i + 1 < k; ++i)
    {
        lines.lines[static_cast<std::size_t>(2 * i)] = std::move(lines.lines[static_cast<std::size_t>(2 * i + 2)]);
        lines.lines[static_cast<std::size_t>(2 * i + 1)] = std::move(lines.lines[static_cast<std::size_t>(2 * i + 3)]);
    }
    // The name is stored raw here; it is cleaned and cut only when FormatHighScoreLines writes it.
    lines.lines[static_cast<std::size_t>(2 * k - 2)] = std::string(name);
    lines.lines[static_cast<std::size_t>(2 * k - 1)] = std::to_string(score);
    return true;
}

std::string CleanHighScoreName(std::string_view name)
{
    std::string clean;
    for (char c : name)
        if (!IsControl(c))
            clean.push_back(c);
    return Cut(clean);
}

std::string FormatHighScoreLines(const HighScoreLines& lines)
{
    std::string bytes;
    for (int i = 0; i < kHighScoreLineCount; ++i)
    {
        const std::string& line = lines.lines[static_cast<std::size_t>(i)];
        // Even lines are names and odd lines are scores. Both are cut to nine characters, so each
        // line is at most eleven bytes with CR LF, and the whole output is at most kMostBytesUsed.
        bytes += i % 2 == 0 ? CleanHighScoreName(line) : Cut(line);
        bytes += "\r\n";
    }
    return bytes;
}

HighScoreMerge MergeIntoHighScoreFile(const std::string& enginePath, std::string_view name, std::int32_t score)
{
    // One stream serves both the read and the write, so the rewrite goes to the same file that was
    // read.
    FilePointer file = OpenForUpdate(enginePath);
    if (!file)
        return HighScoreMerge::NotOpened;
    HighScoreLines lines = ReadOpenFile(file.get());
    if (!MergeHighScore(lines, name, score))
        return HighScoreMerge::NotEntered;
    // Binary stream: the CR LF line ends are written as they stand. Write errors go unreported.
    const std::string bytes = FormatHighScoreLines(lines);
    // The read may have set end-of-file or the error flag. Clearing it and seeking are needed
    // before an update stream can switch from reading to writing.
    std::clearerr(file.get());
    if (std::fseek(file.get(), 0, SEEK_SET) == 0)
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    return HighScoreMerge::Written;
}

} // namespace Marrowbeck
