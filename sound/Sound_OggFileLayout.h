#pragma once
// What the page walk (Sound_OggPageWalk.h) found in an Ogg file: where its pages lie, the pieces
// vorbisfile is shown, and what was counted against the walk's bounds.

#include <cstdint>
#include <vector>

// A stretch of the file vorbisfile is shown.
struct OggFilePiece
{
    std::int64_t begin = 0; // in the file
    std::int64_t size = 0;
};

// vorbisfile is shown only the pieces, one after another, within [begin, end) of the file: junk
// before the first page and after the last never reaches it, nor the pages, after the pages that
// begin streams, of the streams of a link it does not decode (with the junk after them). It
// passes over those, but searching back for the last page of its stream it started again before
// each (64 KB read a page), and a seek's search stepped back 64 KB at a time through them, each
// step reading on to their end.
struct OggFileLayout
{
    std::int64_t begin = 0; // where the first page begins (0 when there is none)
    // Where the last page shown ends, or past it the end of a false page that begins before it (a
    // search through the whole file would read it whole, and so must one shown the span).
    std::int64_t end = 0;
    // The stretches shown, in the file's order, from begin to end; one while nothing is passed over.
    std::vector<OggFilePiece> pieces;
    std::uint64_t hiddenPages = 0; // pages of streams vorbisfile does not decode, not shown
    int links = 0;
    // What the false pages vorbisfile can meet claim: those between pages shown, and those inside
    // pages shown past each page's share.
    std::uint64_t falsePageBytes = 0;
    std::uint64_t walkFalsePageBytes = 0;  // what all the walk met claim
    std::uint64_t gapBytes = 0;            // junk between pages
    std::uint64_t gapStops = 0;            // its bytes where libogg's search stops to look ("O")
    std::uint64_t gapSearchBytes = 0;      // each stretch's bytes times its search steps, summed
    std::uint64_t gapSearchStops = 0;      // each stretch's stops times its search steps, summed
    std::uint64_t gapSearchFalseBytes = 0; // each stretch's false pages' bytes times its steps, summed
    std::int64_t frames = 0;               // the length vorbisfile states, over all links
};
