// The high-score file is outside input: arbitrary bytes go through the reader, whose lines must
// keep to the format's bounds whatever the bytes are.

#include "game/HighScoreFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Marrowbeck::HighScoreLines lines = Marrowbeck::ParseHighScoreLines(bytes);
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
    return 0;
}
