#include "game/HighScoreFile.h"

#include "core/Core_String.h"

#include <cstdio>
#include <memory>

namespace Marrowbeck
{

namespace
{

// Ten lines of nine characters with CR LF: nothing past this can change what is read.
constexpr std::size_t kMostBytesUsed = kHighScoreLineCount * (kHighScoreLineLength + 2);

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

HighScoreLines ParseHighScoreLines(std::string_view bytes)
{
    HighScoreLines result;
    std::size_t position = 0;
    while (result.count < kHighScoreLineCount && position < bytes.size())
    {
        std::size_t end = bytes.find('\n', position);
        bool terminated = end != std::string_view::npos;
        std::string_view line = bytes.substr(position, (terminated ? end : bytes.size()) - position);
        if (terminated && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kHighScoreLineLength)
            break;
        result.lines[static_cast<std::size_t>(result.count++)] = std::string(line);
        if (!terminated)
            break;
        position = end + 1;
    }
    return result;
}

bool ReadHighScoreFile(const std::string& enginePath, HighScoreLines& lines)
{
    // "r+b" asks for writing too and never creates, as the form that rewrites the file does.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(Core::ToNativePath(enginePath).c_str(), "r+b"));
    if (!file)
        return false;
    std::string bytes(kMostBytesUsed, '\0');
    std::size_t read = std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(read);
    lines = ParseHighScoreLines(bytes);
    return true;
}

} // namespace Marrowbeck
