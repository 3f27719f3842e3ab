#pragma once
// The meter on what vorbisfile reads and how often it seeks through the span of an Ogg file
// (Sound_OggFileSpan.h, which prices and arms it), in one open or one seek: past its budget, reads
// and seeks fail and vorbisfile gives up what it was doing.

#include <cstdint>
#include <limits>

// What vorbisfile may read and how often it may move in one open, or one seek, of a span of
// `shownBytes`: a real file needs a link's headers and a 64 KB search back from each link's end
// (the whole file when it is smaller), a seek's bisection a few 64 KB steps. Beside what the
// walk priced (each link, and searches back through junk between pages), the budget is linear in
// the bytes shown, many times what any real file was measured to need (tools/ogg_probe meter).
constexpr std::uint64_t kOggReadBudgetBytes = 8u << 20;
constexpr std::uint64_t kOggReadBudgetPerShownByte = 16;
constexpr std::uint64_t kOggReadBudgetPerLink = 256u << 10;
constexpr std::uint64_t kOggReadBudgetSeeks = 4096;
constexpr std::uint64_t kOggReadBudgetSeeksPerShownKB = 4;
constexpr std::uint64_t kOggReadBudgetSeeksPerLink = 16;

// What vorbisfile read and how often it moved since the meter was last armed, and the most it
// may: past either, reads and seeks fail.
struct OggReadMeter
{
    std::uint64_t bytesRead = 0;
    std::uint64_t seeks = 0;
    std::uint64_t mostBytesRead = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mostSeeks = std::numeric_limits<std::uint64_t>::max();
    bool overBudget = false;
    // The budget the meter was last armed with: still what a refusal names once it is lifted.
    std::uint64_t armedBytes = 0;
    std::uint64_t armedSeeks = 0;
    // What the file's links and the junk between its pages were priced at (OggFileLayout).
    std::uint64_t pricedBytes = 0;
    std::uint64_t pricedSeeks = 0;

    // False, and over budget from then on, once the reads reached the most they may.
    bool MayRead()
    {
        if (bytesRead < mostBytesRead)
            return true;
        overBudget = true;
        return false;
    }

    // Counts a seek; false, and over budget from then on, once the seeks reached the most they may.
    bool TakeSeek()
    {
        if (seeks >= mostSeeks)
        {
            overBudget = true;
            return false;
        }
        ++seeks;
        return true;
    }
};
