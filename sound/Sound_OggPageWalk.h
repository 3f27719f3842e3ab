#pragma once
// The walk through an Ogg file's pages made before vorbisfile is shown the file: it reads every
// page the way libogg finds them, checks each Vorbis stream's headers (Sound_VorbisSetup.h), its streams started and the one
// each link decodes picked as vorbisfile does (Sound_VorbisfileStreams.h), and
// finds what vorbisfile may be shown and what that costs its searches (Sound_OggFileLayout.h).
// Its steps, each with the rule it enforces, are the methods of OggPageWalk
// (Sound_OggPageWalk.cpp).

#include "sound/Sound_OggFileLayout.h"
#include "sound/Sound_VorbisHeaderBounds.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Links of a chained file (a link: a run of pages that begin streams, then those streams' pages).
// vorbisfile finds them with one level of recursion a link, keeps about 15 KB a link while the
// file is open, and 30,000 tiny links overflowed its stack. A real chain is one link a song
// (a stream recorder's file); within the bounds over all links (Sound_VorbisSetup.h), a chain of
// any setup libvorbis's encoder writes for one, two or four channels, or six at rates other than
// 44.1 and 48 kHz (at most 122 KB a link) reaches this bound; its six-channel setups at 44.1 and
// 48 kHz stop a chain at 264 (quality -1, 253 KB a link) down to 114 links (quality 9, 587 KB).
constexpr int kMostOggLinks = 512;
// What libogg checksums for capture patterns that begin no page it accepts: a pattern between
// pages whose checksum fails (libogg works out the checksum of all the bytes its header claims,
// up to 65,307), or one inside a page, which a search from inside that page (vorbisfile seeks
// into the middle of pages while it bisects) would checksum. A damaged page costs its own length;
// random bytes hold a pattern once in 4 GB; text that mentions "OggS" (a comment line does,
// written by vorbiscomment: about 7 KB a mention, 112 times the bytes of the page it lies on);
// "OggS" and three 0xFF bytes repeated claim 41 KB a pattern, 7 bytes apart (5,900 times).
// A search meets those between pages, and those inside the one page it starts in: a page's own
// claim up to kOggFalseBytesPerByte times its length costs a search at most 16 MB of checksum,
// and is taken. What pages shown claim past that, with what lies between them, is bounded at
// kMostOggFalsePageBytes beyond the bytes up to them, so a file damaged all through loads as
// vorbisfile decodes it, and so does text in tags and comments in any amount.
constexpr std::uint64_t kMostOggFalsePageBytes = 1u << 20;
// The walk itself checksums every pattern once, wherever it lies (before the first page too):
// at most this many times the bytes up to them, and kMostOggFalsePageBytes more.
constexpr std::uint64_t kOggFalseBytesPerByte = 256;
// Five running totals bound what capture patterns claim, each counted as the walk meets them and
// each bounded at the bytes up to the pattern counted (N) times a factor, and
// kMostOggFalsePageBytes more:
// - every false page the walk's own search checksums (N times kOggFalseBytesPerByte);
// - false pages in the junk between and after pages (N);
// - false pages a search by vorbisfile can meet: in the junk between pages shown, and inside
//   pages shown past each page's share (N);
// - patterns inside pages past their page's share, counted before libogg checksums them (N);
// - patterns inside pages that begin a stream and run past their page, counted whole (N).
// A pattern counts in the first and in at most two of the others, so they overlap; their bounds
// add up to (kOggFalseBytesPerByte + 4) times N and 5 * kMostOggFalsePageBytes (260 N and 5 MB),
// the most the five together reach before the walk refuses the file.
// Junk between pages, the first's start and the last's end (what lies before and after them
// vorbisfile never sees): vorbisfile searches back through a stretch of it from the page after
// it kOggSearchStepBytes at a time, each step reading on to where it began (before a link, and
// when a seek's bisection lands in it), so its cost grows with the square of the stretch; every
// "O" in it stops libogg's search to look for a capture pattern, and every false page in it is
// checksummed again. So the walk counts each stretch's bytes, stops and false pages' bytes
// times its steps (upper bounds on what searches back read, meet and checksum), summed over the
// stretches, each bounded by what one stretch of kMostOggGapBytes may cost. Real files hold tags
// there (an ID3v2 tag with a picture between concatenated files: random bytes, a stop every 256
// bytes) and damaged pages, each a short stretch however many there are. A megabyte of nothing
// but "O" stays within the bounds (vorbisfile's searches cost 0.2 s of processor time); at them
// (16 MB in one stretch) 1.7 s.
constexpr std::uint64_t kMostOggGapBytes = 16u << 20;
constexpr std::uint64_t kOggSearchStepBytes = 1u << 16;
constexpr std::uint64_t kMostOggGapSearchBytes = kMostOggGapBytes * (kMostOggGapBytes / kOggSearchStepBytes);
constexpr std::uint64_t kMostOggGapSearchStops = (1u << 17) * (kMostOggGapBytes / kOggSearchStepBytes);
constexpr std::uint64_t kMostOggGapSearchFalseBytes =
    kMostOggFalsePageBytes * (kMostOggGapBytes / kOggSearchStepBytes);

// The pieces vorbisfile may be shown (16 bytes each): a video muxed beside its sound leaves out a
// run of pages between every two pages of the sound, a few a second. Past them the rest is shown
// as it is, and what vorbisfile reads there is metered.
constexpr std::size_t kMostOggPieces = 1u << 20;

// Reads every Ogg page of `file` from where it stands to its end, the way libogg finds them,
// and checks the setup header of the stream each link decodes: everything vorbisfile unpacks when
// it opens the file (the other streams' headers are only bounded by the bytes held while they are
// read). Also refused:
// - a page libogg accepts that begins inside another page or across its end. vorbisfile seeks
//   into the middle of pages while it searches for links and samples, and reads on from there;
//   after each page this walk goes on from the page's first capture pattern ("OggS" after its
//   start, or "O", "Og" or "Ogg" as its last bytes), so every page a search from anywhere can
//   meet is a page this walk meets. A pattern whose page runs past the end of the file is passed
//   a byte at a time, as such a search passes it, and keeps what follows it shown;
// - a page that holds what looks like the first page of another Vorbis stream wholly inside it:
//   version 0, the flag that begins a stream, and as much of an identification header as that
//   page holds (its checksum is not worked out);
// - capture patterns inside pages, of any version and flags, counted before libogg's search from
//   the page's capture checksums them: those whose headers begin a stream and whose pages run
//   past the page they lie in claiming more than kMostOggFalsePageBytes beyond the bytes up to
//   them (a real file holds next to none: after text that mentions "OggS" comes another
//   version), and the others claiming as much past their page's share, kOggFalseBytesPerByte
//   times its length (text in a comment stays within it);
// - false pages vorbisfile can meet (between pages shown, and inside pages shown past their
//   share), and false pages in the junk between and after pages, claiming more than
//   kMostOggFalsePageBytes beyond the bytes up to them, and false pages anywhere claiming more
//   than kOggFalseBytesPerByte times the bytes up to them and kMostOggFalsePageBytes more;
// - junk between pages of more than kMostOggGapBytes in one stretch, more than
//   kMostOggGapSearchBytes search bytes, kMostOggGapSearchStops search stops or
//   kMostOggGapSearchFalseBytes search bytes of false pages;
// - more than kMostOggLinks links. A link is a run of pages that begin streams, then those
//   streams' pages: the next begins with the first page that begins a stream after one that
//   does not;
// - more than kMostOggStreamsAtOnce streams begun in a link or with headers being read, a stream
//   begun twice in a link or again before its headers end, and more than kMostVorbisHeaderBytes
//   of header packets held;
// - what makes vorbisfile give a chained file up (losing what it had built for the links before):
//   a page of no stream its link began (it takes it for the start of a link), a link that begins
//   an earlier link's Vorbis stream beside others (vorbisfile tells links apart by the serial
//   numbers the link that started its own began, wherever their pages lie, so it would start a
//   link at a page inside this one; a link that begins the same streams as an earlier one it may
//   read as more of that one), a link that begins other streams an earlier link began beside new
//   ones where vorbisfile's search for links, run over the pages shown, lands on a page of such a
//   stream past where a link begins, a link after the first without whole Vorbis headers libvorbis
//   takes (identification, comment, and a setup header within the bounds whose modes it reads
//   and that libvorbis itself takes), a link after the first that the file ends with the pages that
//   begin its streams (vorbisfile reads a page after each), a link after the first with 65,536
//   bytes or more without a page among the pages vorbisfile reads for its headers (it looks that
//   far for each: after each page that begins a stream, and after each page until the decoded
//   stream's setup header ends) or with what looks like a page running past the file's end among
//   those pages (libogg waits for the rest there), and a link after the first with no page after its headers that
//   gives a granule position, when a link follows (looking for one, vorbisfile reads the next
//   link's first page, then looks for that link after it). The first link's headers vorbisfile
//   reports on itself;
// - a link whose Vorbis stream holds audio on two or more pages after its headers but states no
//   frames: the granule position of its last page is not past its first frame. vorbisfile counts
//   that from the first page after the headers with a granule position, less a quarter of each
//   two successive block sizes of the packets up to there, the packets after the setup header on
//   its page first (as ov_pcm_total states the link); its guess for the start of such a
//   stream divides 0 by 0 and seeks near 2^63. An empty encoding has at most one audio page
//   (libvorbis writes its end-of-stream page at granule position 0, ffmpeg's libvorbis none).
// Empty when the file is safe to open; `layout`, when given, receives where the pages lie, the
// pieces vorbisfile is shown and what was counted. Offsets count from where the file stood.
// Reads the file once, keeping at most one page, the false pages it meets, the header packets
// being read and a piece for each run of pages left out; a file with a link that begins other
// streams an earlier link began beside new ones it reads again from where it stood, keeping
// where each page shown lies.
std::string FindUnsafeOggVorbisHeaders(std::FILE* file, OggFileLayout* layout = nullptr);
