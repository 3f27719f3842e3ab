#include "sound/Sound_OggFileSpan.h"

#include "pal/PAL_File.h"
#include "sound/Sound_OggPageWalk.h"

#include <algorithm>
#include <cerrno>
#include <limits>

namespace
{

// The piece of the span that `at` lies in: at a boundary, the piece after it; at the span's end,
// the last.
std::size_t FindPiece(const OggFileSpan& span, std::int64_t at)
{
    const auto after = std::upper_bound(span.pieces.begin(), span.pieces.end(), at,
                                        [](std::int64_t value, const OggSpanPiece& piece)
                                        { return value < piece.spanBegin; });
    return after == span.pieces.begin() ? 0 : static_cast<std::size_t>(after - span.pieces.begin()) - 1;
}

// Reads across pieces: the file stands at the current piece's position until a read passes its
// end, then moves to the next piece's start.
std::size_t ReadPieces(OggFileSpan& span, unsigned char* destination, std::size_t want)
{
    std::size_t total = 0;
    while (total < want)
    {
        const std::int64_t at = span.position + static_cast<std::int64_t>(total);
        const std::int64_t pieceEnd =
            span.piece + 1 < span.pieces.size() ? span.pieces[span.piece + 1].spanBegin : span.size;
        if (at >= pieceEnd)
        {
            if (span.piece + 1 >= span.pieces.size() ||
                !PAL::SeekFile(span.file, span.pieces[span.piece + 1].fileBegin, SEEK_SET))
                break;
            ++span.piece;
            continue;
        }
        const auto part = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(want - total), pieceEnd - at));
        const std::size_t got = std::fread(destination + total, 1, part, span.file);
        total += got;
        if (got < part)
            break;
    }
    return total;
}

// File callbacks over stdio, positioned with 64-bit offsets, within the span of the file's pages.
std::size_t ReadCallback(void* destination, std::size_t size, std::size_t count, void* source)
{
    auto& span = *static_cast<OggFileSpan*>(source);
    const std::int64_t left = span.size - span.position;
    if (size == 0 || left <= 0)
        return 0;
    if (!span.MayRead())
    {
        // vorbisfile takes nothing read with errno set for a failed read.
        errno = EIO;
        return 0;
    }
    count = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left) / size);
    std::size_t bytes = 0;
    if (span.pieces.empty())
        bytes = std::fread(destination, size, count, span.file) * size;
    else
        bytes = ReadPieces(span, static_cast<unsigned char*>(destination), count * size);
    span.position += static_cast<std::int64_t>(bytes);
    span.bytesRead += bytes;
    return bytes / size;
}

// vorbisfile's seek guess divides 0 by 0 for a stream that states no frames; on tmpfs a seek to
// near 2^63 succeeded, and it stepped back 64 KB at a time from there.
int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    auto& span = *static_cast<OggFileSpan*>(source);
    std::int64_t from = 0;
    if (origin == SEEK_CUR)
        from = span.position;
    else if (origin == SEEK_END)
        from = span.size;
    else if (origin != SEEK_SET)
        return -1;
    if (offset < -from || offset > span.size - from)
        return -1;
    if (!span.TakeSeek())
        return -1;
    const std::int64_t to = from + offset;
    if (!PAL::SeekFile(span.file, OggSpanToFile(span, to), SEEK_SET))
        return -1;
    span.position = to;
    span.piece = span.pieces.empty() ? 0 : FindPiece(span, to);
    return 0;
}

int CloseCallback(void* source)
{
    auto& span = *static_cast<OggFileSpan*>(source);
    const int result = span.file ? std::fclose(span.file) : 0;
    span = OggFileSpan();
    return result;
}

long TellCallback(void* source)
{
    return static_cast<long>(static_cast<OggFileSpan*>(source)->position);
}

} // namespace

bool MakeOggFileSpan(std::FILE* file, const OggFileLayout& layout, OggFileSpan& span)
{
    const std::vector<OggFilePiece>& pieces = layout.pieces;
    span = OggFileSpan();
    PriceOggReadMeter(span, layout);
    span.file = file;
    span.begin = pieces.empty() ? 0 : pieces.front().begin;
    for (const OggFilePiece& piece : pieces)
    {
        if (pieces.size() > 1)
            span.pieces.push_back({piece.begin, span.size});
        span.size += piece.size;
    }
    return PAL::SeekFile(file, span.begin, SEEK_SET);
}

std::int64_t OggSpanToFile(const OggFileSpan& span, std::int64_t at)
{
    if (span.pieces.empty())
        return span.begin + at;
    const OggSpanPiece& piece = span.pieces[FindPiece(span, at)];
    return piece.fileBegin + (at - piece.spanBegin);
}

ov_callbacks GetOggSpanCallbacks()
{
    return {&ReadCallback, &SeekCallback, &CloseCallback, &TellCallback};
}

void PriceOggReadMeter(OggFileSpan& span, const OggFileLayout& layout)
{
    const auto links = static_cast<std::uint64_t>(std::max(layout.links, 0));
    // Each search step through junk is a seek and reads on to the junk's end.
    span.pricedBytes = kOggReadBudgetPerLink * links + layout.gapSearchBytes;
    span.pricedSeeks = kOggReadBudgetSeeksPerLink * links + layout.gapSearchBytes / kOggSearchStepBytes;
}

void ArmOggReadMeter(OggFileSpan& span)
{
    const auto shown = static_cast<std::uint64_t>(std::max<std::int64_t>(span.size, 0));
    span.bytesRead = 0;
    span.seeks = 0;
    span.overBudget = false;
    span.mostBytesRead = kOggReadBudgetBytes + kOggReadBudgetPerShownByte * shown + span.pricedBytes;
    span.mostSeeks = kOggReadBudgetSeeks + kOggReadBudgetSeeksPerShownKB * (shown >> 10) + span.pricedSeeks;
    span.armedBytes = span.mostBytesRead;
    span.armedSeeks = span.mostSeeks;
}

void DisarmOggReadMeter(OggFileSpan& span)
{
    span.mostBytesRead = std::numeric_limits<std::uint64_t>::max();
    span.mostSeeks = std::numeric_limits<std::uint64_t>::max();
}

std::string DescribeOggReadBudget(const OggFileSpan& span, const char* during)
{
    return std::string("the Vorbis decoder read ") + std::to_string(span.bytesRead) + " bytes in " +
           std::to_string(span.seeks) + " seeks of its " + std::to_string(span.size) + " bytes of pages " +
           during + ", past the most it may (" + std::to_string(span.armedBytes) + " bytes, " +
           std::to_string(span.armedSeeks) + " seeks): its pages make the decoder search again and again";
}
