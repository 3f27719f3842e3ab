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
#include <string>

// What libvorbis's encoder writes (oggenc, ffmpeg, sox, GStreamer and our converter all use it,
// at any quality, channel count and rate): at most 6,561 entries a book, 19,413 a setup header
// and 85,928 table values; ffmpeg's own encoder less. The bounds leave a wide margin.
// A book's decoder set-up takes 12 bytes of stack an entry: 192 KB at the bound.
constexpr std::uint32_t kMostVorbisBookEntries = 16384;
constexpr std::uint64_t kMostVorbisSetupEntries = 65536;
// Entries times dimensions of the books with value tables: the floats of their decoders.
constexpr std::uint64_t kMostVorbisSetupValues = 262144;
// Over all links of a chained file, what vorbisfile keeps while the file is open: in every link
// the unpacked setup header of the one stream it decodes, and the decoder of every link decoded so
// far (a whole load decodes them all), in bytes as libvorbis allocates them (oggenc's 44.1 kHz
// stereo link: about 36 KB unpacked, 39 KB decoded); and the codewords whose decoders it sets
// up, a sort each (about 100 ns a codeword). Building a decoder costs about 11 ns a byte of it,
// codewords and values alike: at the bounds, well under a second.
constexpr std::uint64_t kMostVorbisFileBytes = 64u << 20;
constexpr std::uint64_t kMostVorbisFileUsedEntries = 4194304;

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

// The setup headers of one file's links, counted together. In each link vorbisfile unpacks the
// setup header of the stream it decodes (by its rule: TakeBeginningPage, Sound_VorbisfileStreams.h)
// and no other: it passes over the rest of the link's streams.
class VorbisSetupBudget
{
public:
    // Checks the setup header of the stream vorbisfile decodes in link `link` (counted from 0, as
    // every refusal line counts links, and named in the refusal after the first); empty while it
    // and those of the links before are within bounds. `measured` and `channels` as for
    // FindUnsafeVorbisSetup.
    std::string Add(int link, const unsigned char* packet, std::size_t size, VorbisSetupSize* measured = nullptr,
                    int channels = 0);
    // Checks the setup header of another stream of link `link` by itself: it is not counted.
    std::string Check(int link, const unsigned char* packet, std::size_t size) const;

private:
    static std::string NameLink(std::string fault, int link);

    VorbisSetupSize total;
};
