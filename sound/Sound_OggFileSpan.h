#pragma once
// The part of an open Ogg file vorbisfile is shown, and vorbisfile's file callbacks over it.

#include "sound/Sound_OggFileLayout.h"
#include "sound/Sound_OggReadMeter.h"

// The stock callback tables in vorbisfile.h are unused statics in every includer.
#ifndef OV_EXCLUDE_STATIC_CALLBACKS
#define OV_EXCLUDE_STATIC_CALLBACKS
#endif
#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The span: an open file's pages, from where the first begins to where the last vorbisfile needs
// ends (FindUnsafeOggVorbisHeaders), less the runs of pages it passes over. Junk before and after
// them never reaches vorbisfile, and no seek it asks for leaves them, whatever the file system
// allows.
struct OggSpanPiece
{
    std::int64_t fileBegin = 0; // where the piece begins in the file
    std::int64_t spanBegin = 0; // and in the span
};

// Its meter counts what vorbisfile reads and seeks through it.
struct OggFileSpan : OggReadMeter
{
    std::FILE* file = nullptr;
    std::int64_t begin = 0;    // where the span starts in the file
    std::int64_t size = 0;     // its bytes
    std::int64_t position = 0; // within the span
    // When runs of pages are left out: every piece, the first at `begin`; empty for one piece.
    std::vector<OggSpanPiece> pieces;
    std::size_t piece = 0; // the piece the file stands in
};

// Builds the span of `file` over the pieces `layout` found (FindUnsafeOggVorbisHeaders), priced as
// it says, the file left at its start; false when it cannot be positioned there.
bool MakeOggFileSpan(std::FILE* file, const OggFileLayout& layout, OggFileSpan& span);
// Where position `at` of the span lies in the file.
std::int64_t OggSpanToFile(const OggFileSpan& span, std::int64_t at);

// Prices what the walk found (each link, and searches back through junk between pages) into the
// budget of `span`.
void PriceOggReadMeter(OggFileSpan& span, const OggFileLayout& layout);
// Arms the meter of `span` for one open or one seek: its counts start again from 0.
void ArmOggReadMeter(OggFileSpan& span);
// Lifts the budget (reads while decoding go straight on); the counts go on.
void DisarmOggReadMeter(OggFileSpan& span);
// The line that says what passed the budget it was last armed with (lifted or not).
std::string DescribeOggReadBudget(const OggFileSpan& span, const char* during);

// vorbisfile's file callbacks over an OggFileSpan: stdio reads cut at the span's end, and run on
// from one piece to the next; seeks within [0, size] of it (any other refused), positions counted
// from its start; reads and seeks metered; closing closes the file.
ov_callbacks GetOggSpanCallbacks();
