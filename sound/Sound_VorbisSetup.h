#pragma once
// A bounded reading of Vorbis setup headers (the third header packet of a stream), made
// before libvorbis builds anything from them. libvorbis 1.3.7 accepts a codebook of no
// dimensions and later divides by its dimension count while decoding residues (an integer
// division by zero that ends the process), or loops over it without end. It also takes any
// codebook size: it unpacks every link's books (a byte an entry) when vorbisfile opens the file,
// and builds each book's decoder with 12 bytes of stack an entry (alloca) and a sort. We cannot
// change the library, so such headers are refused here.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// What libvorbis's encoder writes (oggenc, ffmpeg, sox, GStreamer and our converter all use it,
// at any quality, channel count and rate): at most 6,561 entries a book, 19,413 a setup header
// and 85,928 table values; ffmpeg's own encoder less. The bounds leave a wide margin.
// A book's decoder set-up takes 12 bytes of stack an entry: 192 KB at the bound.
constexpr std::uint32_t kMostVorbisBookEntries = 16384;
constexpr std::uint64_t kMostVorbisSetupEntries = 65536;
// Entries times dimensions of the books with value tables: the floats of their decoders.
constexpr std::uint64_t kMostVorbisSetupValues = 262144;
// Over all links of a chained file, what vorbisfile keeps while the file is open: every link's
// unpacked setup header, and the decoder of every link decoded so far (a whole load decodes
// them all), in bytes as libvorbis allocates them (oggenc's 44.1 kHz stereo link: about 36 KB
// unpacked, 39 KB decoded); and the codewords whose decoders it sets up, a sort each (about
// 100 ns a codeword). Building a decoder costs about 11 ns a byte of it, codewords and values
// alike: at the bounds, well under a second.
constexpr std::uint64_t kMostVorbisFileBytes = 64u << 20;
constexpr std::uint64_t kMostVorbisFileUsedEntries = 4194304;
// The header packets held at once while they are read (a comment header may carry pictures),
// and the streams whose headers are read at once, and that a link begins.
constexpr std::size_t kMostVorbisHeaderBytes = 16u << 20;
constexpr std::size_t kMostOggStreamsAtOnce = 16;

struct VorbisSetupSize
{
    std::uint64_t entries = 0;
    std::uint64_t values = 0;
    std::uint64_t usedEntries = 0;   // entries with a codeword
    std::uint64_t unpackedBytes = 0; // what libvorbis allocates unpacking the header
    std::uint64_t decoderBytes = 0;  // and building the decoder from it
    // Read when the stream's channel count is given: its modes, and which use the long block
    // (bit i for mode i). No modes when the mappings or modes are ones libvorbis refuses.
    int modes = 0;
    std::uint64_t longModes = 0;
};

// Empty when the header is safe to decode with; otherwise the reason, for a refusal line.
// Never reads past `size` bytes and never trusts a count before the bits behind it exist.
// `measured`, when given, receives what the header asks for, and with `channels` (from the
// identification header) its modes.
std::string FindUnsafeVorbisSetup(const unsigned char* packet, std::size_t size,
                                  VorbisSetupSize* measured = nullptr, int channels = 0);

// The setup headers of one file's links, counted together.
class VorbisSetupBudget
{
public:
    // Checks the next link's setup header; empty while it and all before it are within bounds.
    // `measured` and `channels` as for FindUnsafeVorbisSetup.
    std::string Add(const unsigned char* packet, std::size_t size, VorbisSetupSize* measured = nullptr,
                    int channels = 0);
    int GetLinks() const { return links; }

private:
    VorbisSetupSize total;
    int links = 0;
};

// Links of a chained file (a link: a run of pages that begin streams, then those streams' pages).
// vorbisfile finds them with one level of recursion a link, keeps about 15 KB a link while the
// file is open, and 30,000 tiny links overflowed its stack. A real chain is one link a song
// (a stream recorder's file); within the bounds over all links above, a chain of any mono or
// stereo setup libvorbis's encoder writes (at most 122 KB a link) reaches this bound, and one
// of its six-channel setups 114 to 235 links (586 to 285 KB a link).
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

// A stretch of the file vorbisfile is shown.
struct OggFilePiece
{
    std::int64_t begin = 0; // in the file
    std::int64_t size = 0;
};

// What the walk below found. vorbisfile is shown only the pieces, one after another, within
// [begin, end) of the file: junk before the first page and after the last never reaches it, nor
// the pages, after the pages that begin streams, of the streams of a link it does not decode
// (with the junk after them). It passes over those, but searching back for the last page of its
// stream it started again before each (64 KB read a page), and a seek's search stepped back
// 64 KB at a time through them, each step reading on to their end.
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
    std::uint64_t walkFalsePageBytes = 0; // what all the walk met claim
    std::uint64_t gapBytes = 0; // junk between pages
    std::uint64_t gapStops = 0; // its bytes where libogg's search stops to look ("O")
    std::uint64_t gapSearchBytes = 0;      // each stretch's bytes times its search steps, summed
    std::uint64_t gapSearchStops = 0;      // each stretch's stops times its search steps, summed
    std::uint64_t gapSearchFalseBytes = 0; // each stretch's false pages' bytes times its steps, summed
    std::int64_t frames = 0; // the length vorbisfile states, over all links
};

// Reads every Ogg page of `file` from where it stands to its end, the way libogg finds them,
// and checks the setup header of each logical stream that begins as Vorbis: everything
// vorbisfile unpacks when it opens the file. Also refused:
// - a page libogg accepts that begins inside another page or across its end. vorbisfile seeks
//   into the middle of pages while it searches for links and samples, and reads on from there;
//   after each page this walk goes on from the page's first capture pattern ("OggS" after its
//   start, or "O", "Og" or "Ogg" as its last bytes), so every page a search from anywhere can
//   meet is a page this walk meets;
// - a page that holds what looks like the start of another Vorbis stream, as far as the page
//   holds it (its checksum may cover bytes past the page);
// - false pages vorbisfile can meet (between pages shown, and inside pages shown past their
//   share) claiming more than kMostOggFalsePageBytes beyond the bytes up to them, and false pages
//   anywhere claiming more than kOggFalseBytesPerByte times the bytes up to them and
//   kMostOggFalsePageBytes more;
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
//   a page of no stream its link began (it takes it for the start of a link), a link after the
//   first without whole Vorbis headers libvorbis takes (identification, comment, and a setup
//   header whose modes it reads), and a link after the first with no page after its headers that
//   gives a granule position, when a link follows (looking for one, vorbisfile reads the next
//   link's first page, then looks for that link after it). The first link's headers vorbisfile
//   reports on itself;
// - a link whose Vorbis stream holds audio on two or more pages after its headers but states no
//   frames: the granule position of its last page is not past its first frame. vorbisfile counts
//   that from the first page after the headers with a granule position, less a quarter of each
//   two successive block sizes of the packets up to there; its guess for the start of such a
//   stream divides 0 by 0 and seeks near 2^63. An empty encoding has at most one audio page
//   (libvorbis writes its end-of-stream page at granule position 0, ffmpeg's libvorbis none).
// Empty when the file is safe to open; `layout`, when given, receives where the pages lie, the
// pieces vorbisfile is shown and what was counted. Offsets count from where the file stood.
// Reads the file once, keeping at most one page, the false pages it meets, the header packets
// being read and a piece for each run of pages left out.
std::string FindUnsafeOggVorbisHeaders(std::FILE* file, OggFileLayout* layout = nullptr);
