#include "sound/Sound_VorbisSetup.h"

#include "sound/Sound_Bytes.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Vorbis packs fields from the lowest bit of each byte up. The packet is copied with zero bytes
// behind it, so any field of up to 32 bits starting at or before its end is one 8-byte load: a
// setup header lists thousands of codeword lengths of a few bits each, and each field taken
// a byte at a time (with its bound checked twice) was most of the time the check took.
class BitReader
{
public:
    static constexpr std::size_t kPadBytes = 8;

    BitReader(const unsigned char* packet, std::size_t size) : bytes(size + kPadBytes), bits(std::uint64_t{size} * 8)
    {
        if (size > 0)
            std::memcpy(bytes.data(), packet, size);
    }

    // False, reading nothing, when fewer than `count` (at most 32) bits are left.
    bool Read(int count, std::uint32_t& value)
    {
        if (static_cast<unsigned>(count) > 32u || bits - at < static_cast<std::uint64_t>(count))
            return false;
        value = Take(count);
        return true;
    }

    // The next `count` (at most 32) bits, unchecked: only while Position() <= End(), where the
    // padding covers the load (bits past the end read as zeros). The caller checks the bound.
    std::uint32_t Take(int count)
    {
        const std::uint32_t value = Peek(count);
        at += static_cast<std::uint64_t>(count);
        return value;
    }

    // As Take, without moving on.
    std::uint32_t Peek(int count) const
    {
        std::uint64_t window = 0;
        std::memcpy(&window, bytes.data() + (at >> 3), sizeof window);
        window = ToLittle(window) >> (at & 7);
        return static_cast<std::uint32_t>(window & ((std::uint64_t{1} << count) - 1));
    }

    void Advance(std::uint64_t count) { at += count; }

    bool Skip(std::uint64_t count)
    {
        if (bits - at < count)
            return false;
        at += count;
        return true;
    }

    std::uint64_t Left() const { return bits - at; }
    std::uint64_t Position() const { return at; }
    std::uint64_t End() const { return bits; }

private:
    static std::uint64_t ToLittle(std::uint64_t word)
    {
        if constexpr (std::endian::native == std::endian::big)
            return __builtin_bswap64(word);
        return word;
    }

    std::vector<unsigned char> bytes;
    std::uint64_t bits;
    std::uint64_t at = 0;
};

// Bits needed to write `value`: 0 for 0, 1 for 1, 2 for 2 and 3, and so on.
int BitCount(std::uint32_t value)
{
    int count = 0;
    for (; value != 0; value >>= 1)
        ++count;
    return count;
}

// value^power, or a number above `limit` when it would pass it.
std::uint64_t PowerUpTo(std::uint64_t value, std::uint32_t power, std::uint64_t limit)
{
    std::uint64_t result = 1;
    for (std::uint32_t i = 0; i < power; ++i)
    {
        if (value != 0 && result > limit / value)
            return limit + 1;
        result *= value;
    }
    return result;
}

// The largest r with r^dimensions <= entries: the value count of a lookup-type-1 table.
std::uint64_t LatticeValues(std::uint32_t entries, std::uint32_t dimensions)
{
    if (entries == 0 || dimensions == 0)
        return 0;
    auto r = static_cast<std::uint64_t>(std::floor(std::pow(static_cast<double>(entries), 1.0 / dimensions)));
    while (PowerUpTo(r + 1, dimensions, entries) <= entries)
        ++r;
    while (r > 1 && PowerUpTo(r, dimensions, entries) > entries)
        --r;
    return r == 0 ? 1 : r;
}

struct Codebook
{
    std::uint32_t dimensions = 0;
    std::uint32_t entries = 0;
    std::uint32_t lookupType = 0;
    std::uint32_t used = 0;          // entries of a codeword (a sparse book leaves some out)
    std::uint64_t quantValues = 0;   // the values its table lists
};

// What libvorbis 1.3.7 allocates for a stream's setup (x86-64; each allocation with 16 bytes of
// the allocator's own). vorbisfile unpacks the header of every link while it opens the file and
// keeps it until the file is closed: the codec set-up, a mode, mapping, floor and residue
// record each, and each book's lengths (a byte an entry) and listed values (8 bytes each). The
// first time a link is decoded, it builds the link's decoder from them and keeps it, not them,
// until the file is closed: for each used entry its codeword, index and length (9 bytes) and its
// values as floats, and a lookup table of up to 256 words a book.
constexpr std::uint64_t kAllocationBytes = 16;
constexpr std::uint64_t kSetupRecordBytes = 56 + 5784 + 2 * kAllocationBytes + 64 * (16 + kAllocationBytes);
constexpr std::uint64_t kMappingRecordBytes = 3208 + kAllocationBytes;
constexpr std::uint64_t kMostMappings = 64;
constexpr std::uint64_t kFloorRecordBytes = 1120 + kAllocationBytes;
constexpr std::uint64_t kResidueRecordBytes = 2848 + kAllocationBytes;

// A book unpacked: its record, lengths and (with a table) listed values.
constexpr std::uint64_t kUnpackedBookBytes = 72 + 2 * kAllocationBytes;
constexpr std::uint64_t kUnpackedTableBytes = kAllocationBytes;
// A book's decoder: its record and four lists, and with a table its floats.
constexpr std::uint64_t kDecoderBookBytes = 96 + 4 * kAllocationBytes;
constexpr std::uint64_t kDecoderTableBytes = kAllocationBytes;

// The decoder's lookup table of a book: 2^(bits of its used entries - 4) words, 32 to 256.
std::uint64_t LookupTableBytes(std::uint32_t used)
{
    return std::uint64_t{4} << std::clamp(static_cast<int>(std::bit_width(used)) - 4, 5, 8);
}

constexpr const char* kCutShort = "its Vorbis setup header ends early or is malformed";

// libvorbis builds a book's decoder only from lengths that fill the code tree exactly (one
// entry of one bit being the single exception). When that fails it leaves the book zeroed, and
// a later attempt on the same stream decodes with it: a dimension count of 0 again.
bool FillsCodeTree(const std::uint64_t (&lengthCounts)[33])
{
    std::uint64_t used = 0, space = 0;
    for (int length = 1; length <= 32; ++length)
    {
        used += lengthCounts[length];
        space += lengthCounts[length] << (32 - length);
    }
    if (used == 1)
        return lengthCounts[1] == 1;
    return used == 0 || space == std::uint64_t{1} << 32;
}

// Reads codebook `index`; an empty answer when it is well formed.
std::string ReadCodebook(BitReader& bits, std::uint32_t index, Codebook& book)
{
    std::uint32_t sync = 0, entries = 0, ordered = 0;
    if (!bits.Read(24, sync) || sync != 0x564342 || !bits.Read(16, book.dimensions) || !bits.Read(24, entries) ||
        !bits.Read(1, ordered))
        return kCutShort;
    // Before its lengths are read: an ordered book codes millions of them in a few bytes.
    if (entries > kMostVorbisBookEntries)
        return "its Vorbis setup header lists codebook " + std::to_string(index) + " of " + std::to_string(entries) +
               " entries, more than the " + std::to_string(kMostVorbisBookEntries) + " the decoder is allowed";
    book.entries = entries;
    std::uint64_t lengthCounts[33] = {};
    if (ordered == 0)
    {
        std::uint32_t sparse = 0;
        if (!bits.Read(1, sparse))
            return kCutShort;
        if (sparse == 0)
        {
            // Five bits an entry: a count larger than the packet holds is refused before reading.
            if (bits.Left() / 5 < entries)
                return kCutShort;
            std::uint32_t i = 0;
            for (; i + 1 < entries; i += 2)
            {
                const std::uint32_t two = bits.Take(10);
                ++lengthCounts[(two & 31) + 1];
                ++lengthCounts[(two >> 5) + 1];
            }
            if (i < entries)
                ++lengthCounts[bits.Take(5) + 1];
        }
        else
        {
            // A flag, then five bits for a used entry: one to six bits. A run of entries that
            // surely ends inside the packet is read unchecked; when under six bits are left, one
            // entry at a time, refused once it ends past the end. So a count larger than the
            // packet stops at its end, and no entry starts past it.
            for (std::uint32_t i = 0; i < entries;)
            {
                const std::uint32_t run =
                    static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bits.Left() / 6, 1, entries - i));
                for (std::uint32_t j = 0; j < run; ++j)
                {
                    // An unused entry counts at length 0, which no code tree reads.
                    const std::uint32_t field = bits.Peek(6);
                    const std::uint32_t used = field & 1u;
                    ++lengthCounts[used * ((field >> 1) + 1)];
                    bits.Advance(1 + 5 * used);
                }
                i += run;
                if (bits.Position() > bits.End())
                    return kCutShort;
            }
        }
    }
    else
    {
        std::uint32_t length = 0;
        if (!bits.Read(5, length))
            return kCutShort;
        ++length;
        for (std::uint32_t current = 0; current < entries; ++length)
        {
            std::uint32_t number = 0;
            if (length > 32 || !bits.Read(BitCount(entries - current), number) || number > entries - current)
                return kCutShort;
            lengthCounts[length] += number;
            current += number;
        }
    }
    book.used = entries - static_cast<std::uint32_t>(lengthCounts[0]);
    if (!FillsCodeTree(lengthCounts))
        return "its Vorbis setup header gives codebook " + std::to_string(index) +
               " codeword lengths that do not make a whole code (the decoder would divide by zero)";
    if (!bits.Read(4, book.lookupType))
        return kCutShort;
    if (book.lookupType == 0)
        return {};
    if (book.lookupType > 2)
        return kCutShort;
    std::uint32_t minimum = 0, delta = 0, valueBits = 0, sequence = 0;
    if (!bits.Read(32, minimum) || !bits.Read(32, delta) || !bits.Read(4, valueBits) || !bits.Read(1, sequence))
        return kCutShort;
    ++valueBits;
    const std::uint64_t values = book.lookupType == 1 ? LatticeValues(entries, book.dimensions)
                                                     : std::uint64_t{entries} * book.dimensions;
    if (values > bits.Left() / valueBits || !bits.Skip(values * valueBits))
        return kCutShort;
    book.quantValues = values;
    return {};
}

// Reads the mappings and modes that end a setup header, as libvorbis does, for the block size
// flag of each mode; answers the modes, or 0 when libvorbis would refuse them.
int ReadModes(BitReader& bits, std::uint32_t channels, std::uint32_t floors, std::uint32_t residues,
              std::uint64_t& longModes, std::uint32_t& mappings)
{
    std::uint32_t count = 0;
    if (channels == 0 || !bits.Read(6, count))
        return 0;
    mappings = count + 1;
    const int channelBits = BitCount(channels - 1);
    for (std::uint32_t mapping = 0; mapping < mappings; ++mapping)
    {
        std::uint32_t type = 0, flag = 0, submaps = 0, steps = 0, reserved = 0;
        if (!bits.Read(16, type) || type != 0 || !bits.Read(1, flag) || (flag != 0 && !bits.Read(4, submaps)))
            return 0;
        ++submaps;
        if (!bits.Read(1, flag) || (flag != 0 && !bits.Read(8, steps)))
            return 0;
        for (std::uint32_t step = 0; flag != 0 && step <= steps; ++step)
        {
            std::uint32_t magnitude = 0, angle = 0;
            if (!bits.Read(channelBits, magnitude) || !bits.Read(channelBits, angle) || magnitude == angle ||
                magnitude >= channels || angle >= channels)
                return 0;
        }
        if (!bits.Read(2, reserved) || reserved != 0)
            return 0;
        for (std::uint32_t channel = 0; submaps > 1 && channel < channels; ++channel)
        {
            std::uint32_t submap = 0;
            if (!bits.Read(4, submap) || submap >= submaps)
                return 0;
        }
        for (std::uint32_t submap = 0; submap < submaps; ++submap)
        {
            std::uint32_t floor = 0, residue = 0;
            if (!bits.Skip(8) || !bits.Read(8, floor) || floor >= floors || !bits.Read(8, residue) ||
                residue >= residues)
                return 0;
        }
    }
    if (!bits.Read(6, count))
        return 0;
    longModes = 0;
    for (std::uint32_t mode = 0; mode <= count; ++mode)
    {
        std::uint32_t blockFlag = 0, window = 0, transform = 0, mapping = 0;
        if (!bits.Read(1, blockFlag) || !bits.Read(16, window) || window != 0 || !bits.Read(16, transform) ||
            transform != 0 || !bits.Read(8, mapping) || mapping >= mappings)
            return 0;
        longModes |= std::uint64_t{blockFlag} << mode;
    }
    std::uint32_t framing = 0;
    if (!bits.Read(1, framing) || framing != 1)
        return 0;
    return static_cast<int>(count + 1);
}

std::string NoDimensions(const char* user, std::uint32_t index, std::uint32_t book)
{
    return std::string("its Vorbis setup header gives ") + user + " " + std::to_string(index) + " codebook " +
           std::to_string(book) + ", which has no dimensions (the decoder would divide by zero)";
}

} // namespace

std::string FindUnsafeVorbisSetup(const unsigned char* packet, std::size_t size, VorbisSetupSize* measured,
                                  int channels)
{
    // Before the copy: no setup header comes near this, and the reader's padding must not wrap.
    if (size > kMostVorbisHeaderBytes)
        return "its Vorbis setup header takes more than " + std::to_string(kMostVorbisHeaderBytes >> 20) + " MB";
    BitReader bits(packet, size);
    std::uint32_t type = 0;
    if (size < 7 || !bits.Read(8, type) || type != 5 || std::memcmp(packet + 1, "vorbis", 6) != 0 ||
        !bits.Skip(48))
        return "its third header packet is not a Vorbis setup header";

    std::uint32_t count = 0;
    if (!bits.Read(8, count))
        return kCutShort;
    std::vector<Codebook> books(count + 1);
    VorbisSetupSize asked;
    std::uint64_t tables = 0, quantValues = 0, usedValues = 0, lookupTables = 0;
    for (std::uint32_t i = 0; i < books.size(); ++i)
    {
        std::string fault = ReadCodebook(bits, i, books[i]);
        if (!fault.empty())
            return fault;
        asked.entries += books[i].entries;
        asked.usedEntries += books[i].used;
        lookupTables += LookupTableBytes(books[i].used);
        if (books[i].lookupType != 0)
        {
            asked.values += std::uint64_t{books[i].entries} * books[i].dimensions;
            ++tables;
            quantValues += books[i].quantValues;
            usedValues += std::uint64_t{books[i].used} * books[i].dimensions;
        }
        if (asked.entries > kMostVorbisSetupEntries)
            return "its Vorbis setup header lists more than the " + std::to_string(kMostVorbisSetupEntries) +
                   " codebook entries the decoder is allowed (codebook " + std::to_string(i) + " passes it)";
        if (asked.values > kMostVorbisSetupValues)
            return "its Vorbis setup header's value tables hold more than the " +
                   std::to_string(kMostVorbisSetupValues) + " values the decoder is allowed (codebook " +
                   std::to_string(i) + " passes it)";
        // A lattice over no dimensions: libvorbis's count of its values never ends. A listed
        // table (lookup type 2) of no dimensions holds no values and is allowed; a floor or
        // residue that would read vectors with it is refused below.
        if (books[i].dimensions == 0 && books[i].lookupType == 1)
            return "its Vorbis setup header gives codebook " + std::to_string(i) +
                   " a value lattice but no dimensions";
    }
    // A book index the decoder would use for vectors must name a book with dimensions.
    auto vectorBook = [&](const char* user, std::uint32_t index, std::uint32_t book) -> std::string {
        if (book >= books.size())
            return std::string("its Vorbis setup header names codebook ") + std::to_string(book) + " of " +
                   std::to_string(books.size()) + " in " + user + " " + std::to_string(index);
        if (books[book].dimensions == 0)
            return NoDimensions(user, index, book);
        return {};
    };

    // Time-domain transforms: placeholders, 16 bits each.
    if (!bits.Read(6, count) || !bits.Skip((std::uint64_t{count} + 1) * 16))
        return kCutShort;

    if (!bits.Read(6, count))
        return kCutShort;
    const std::uint32_t floors = count + 1;
    for (std::uint32_t floor = 0; floor <= count; ++floor)
    {
        if (!bits.Read(16, type))
            return kCutShort;
        if (type == 0)
        {
            // Order, rate, bark map size, amplitude bits and offset, then the books.
            std::uint32_t bookCount = 0;
            if (!bits.Skip(8 + 16 + 16 + 6 + 8) || !bits.Read(4, bookCount))
                return kCutShort;
            for (std::uint32_t j = 0; j <= bookCount; ++j)
            {
                std::uint32_t book = 0;
                if (!bits.Read(8, book))
                    return kCutShort;
                std::string fault = vectorBook("floor", floor, book);
                if (!fault.empty())
                    return fault;
            }
        }
        else if (type == 1)
        {
            // Floor 1 reads its books one scalar at a time: their dimensions do not matter.
            std::uint32_t partitions = 0;
            if (!bits.Read(5, partitions))
                return kCutShort;
            std::uint32_t partitionClass[32] = {};
            std::uint32_t classes = 0;
            for (std::uint32_t j = 0; j < partitions; ++j)
            {
                if (!bits.Read(4, partitionClass[j]))
                    return kCutShort;
                classes = std::max(classes, partitionClass[j] + 1);
            }
            std::uint32_t classDimensions[16] = {};
            for (std::uint32_t j = 0; j < classes; ++j)
            {
                std::uint32_t subclasses = 0;
                if (!bits.Read(3, classDimensions[j]) || !bits.Read(2, subclasses))
                    return kCutShort;
                ++classDimensions[j];
                if (!bits.Skip((subclasses != 0 ? 8 : 0) + (std::uint64_t{1} << subclasses) * 8))
                    return kCutShort;
            }
            std::uint32_t rangeBits = 0;
            if (!bits.Skip(2) || !bits.Read(4, rangeBits))
                return kCutShort;
            for (std::uint32_t j = 0; j < partitions; ++j)
                if (!bits.Skip(std::uint64_t{classDimensions[partitionClass[j]]} * rangeBits))
                    return kCutShort;
        }
        else
        {
            return kCutShort;
        }
    }

    if (!bits.Read(6, count))
        return kCutShort;
    const std::uint32_t residues = count + 1;
    for (std::uint32_t residue = 0; residue <= count; ++residue)
    {
        std::uint32_t classifications = 0, classBook = 0;
        // Type, begin, end and partition size, then the classifications and their book.
        if (!bits.Read(16, type) || type > 2 || !bits.Skip(24 + 24 + 24) || !bits.Read(6, classifications) ||
            !bits.Read(8, classBook))
            return kCutShort;
        ++classifications;
        // The classifying book's dimension count is the partitions per word libvorbis divides by.
        std::string fault = vectorBook("residue", residue, classBook);
        if (!fault.empty())
            return fault;
        std::uint32_t cascades[64] = {};
        for (std::uint32_t j = 0; j < classifications; ++j)
        {
            std::uint32_t low = 0, more = 0, high = 0;
            if (!bits.Read(3, low) || !bits.Read(1, more) || (more != 0 && !bits.Read(5, high)))
                return kCutShort;
            cascades[j] = high << 3 | low;
        }
        for (std::uint32_t j = 0; j < classifications; ++j)
            for (std::uint32_t stage = 0; stage < 8; ++stage)
            {
                if ((cascades[j] >> stage & 1u) == 0)
                    continue;
                std::uint32_t book = 0;
                if (!bits.Read(8, book))
                    return kCutShort;
                fault = vectorBook("residue", residue, book);
                if (!fault.empty())
                    return fault;
            }
    }
    if (measured)
    {
        // Without the channel count only the mappings' count is read (at the most there may be
        // when it is missing).
        std::uint32_t mappings = kMostMappings;
        if (channels > 0)
            asked.modes =
                ReadModes(bits, static_cast<std::uint32_t>(channels), floors, residues, asked.longModes, mappings);
        else if (std::uint32_t count = 0; bits.Read(6, count))
            mappings = count + 1;
        asked.unpackedBytes = kSetupRecordBytes + floors * kFloorRecordBytes + residues * kResidueRecordBytes +
                              mappings * kMappingRecordBytes + books.size() * kUnpackedBookBytes + asked.entries +
                              tables * kUnpackedTableBytes + 8 * quantValues;
        asked.decoderBytes = books.size() * kDecoderBookBytes + lookupTables + 9 * asked.usedEntries +
                             tables * kDecoderTableBytes + 4 * usedValues;
        *measured = asked;
    }
    return {};
}

std::string VorbisSetupBudget::Add(const unsigned char* packet, std::size_t size, VorbisSetupSize* measured,
                                   int channels)
{
    VorbisSetupSize asked;
    std::string fault = FindUnsafeVorbisSetup(packet, size, &asked, channels);
    if (measured)
        *measured = asked;
    if (fault.empty())
    {
        total.usedEntries += asked.usedEntries;
        total.unpackedBytes += asked.unpackedBytes;
        total.decoderBytes += asked.decoderBytes;
        if (total.usedEntries > kMostVorbisFileUsedEntries)
            fault = "its Vorbis setup headers give more than the " + std::to_string(kMostVorbisFileUsedEntries) +
                    " codewords the decoder is allowed to set up over all links";
        else if (total.unpackedBytes + total.decoderBytes > kMostVorbisFileBytes)
            fault = "its Vorbis setup headers and their decoders take more than the " +
                    std::to_string(kMostVorbisFileBytes >> 20) + " MB the decoder is allowed over all links";
    }
    if (!fault.empty() && links > 0)
        fault += " (link " + std::to_string(links) + ")";
    ++links;
    return fault;
}

namespace
{

constexpr long kReadBytes = 1 << 16;

// The header packets of one logical stream, read as vorbisfile reads them.
struct StreamHeaders
{
    explicit StreamHeaders(int serial) : serial(serial) { ready = ogg_stream_init(&stream, serial) == 0; }
    ~StreamHeaders()
    {
        if (ready)
            ogg_stream_clear(&stream);
    }
    StreamHeaders(const StreamHeaders&) = delete;
    StreamHeaders& operator=(const StreamHeaders&) = delete;

    int serial;
    bool ready = false;
    ogg_stream_state stream{};
    int packets = 0;
    int channels = 0;          // from the identification header
    long blockSizes[2] = {};
};

constexpr std::size_t kPageHeaderBytes = 27;
// A page header, its 255 lacing values and 255 segments of 255 bytes.
constexpr std::uint64_t kLargestPage = kPageHeaderBytes + 255 + 255 * 255;

// The bytes libogg checksums for a capture pattern at `at` with `available` bytes readable from
// there: all its header claims, or the largest page when its lacing values are not all readable.
std::uint64_t ClaimedPageBytes(const unsigned char* at, std::size_t available)
{
    if (available < kPageHeaderBytes || available < kPageHeaderBytes + at[26])
        return kLargestPage;
    std::uint64_t bytes = kPageHeaderBytes + at[26];
    for (std::size_t i = 0; i < at[26]; ++i)
        bytes += at[kPageHeaderBytes + i];
    return bytes;
}

// Whether a capture pattern whose page runs past the end of the page it lies in begins a page
// libogg takes, judged on the bytes that follow in the file as libogg judges them: its header and
// lacing values, its whole page and its checksum. A page the file ends inside libogg never takes.
// `readable`: the bytes held from the pattern on; -1 when more are needed (the file goes on).
int BeginsPageAcross(const unsigned char* found, std::size_t readable, bool ended)
{
    const auto held = [&](std::size_t bytes) { return readable >= bytes ? 1 : ended ? 0 : -1; };
    if (const int header = held(kPageHeaderBytes); header <= 0)
        return header;
    if (const int lacing = held(kPageHeaderBytes + found[26]); lacing <= 0)
        return lacing;
    const auto bytes = static_cast<std::size_t>(ClaimedPageBytes(found, readable));
    if (const int whole = held(bytes); whole <= 0)
        return whole;
    unsigned char header[kPageHeaderBytes + 255];
    const std::size_t headerBytes = kPageHeaderBytes + found[26];
    std::memcpy(header, found, headerBytes);
    ogg_page copy{header, static_cast<long>(headerBytes), const_cast<unsigned char*>(found + headerBytes),
                  static_cast<long>(bytes - headerBytes)};
    ogg_page_checksum_set(&copy);
    return std::memcmp(header + 22, found + 22, 4) == 0 ? 1 : 0;
}

// Whether the bytes of `page` after its own start hold what looks like the first page of a
// Vorbis stream: its capture pattern, version 0, the flag that begins a stream and the start of
// an identification header, each as far as the page holds it. The checksum is not worked out:
// what it covers may lie past this page. A pattern whose page runs past this page's end is judged
// on what follows it in the file, as libogg would (BeginsPageAcross): a search that meets it
// reads those bytes (the walk checksums such a pattern and shows what it claims whole). `from`:
// where the first capture pattern lies; `held`: the bytes readable from the page's start, the
// file having `ended` there. -1 when more of the file is needed to tell.
int HoldsStreamStart(const ogg_page& page, std::size_t from, std::size_t held, bool ended)
{
    // libogg keeps a page's header and body one after the other, and what it read after them.
    const unsigned char* bytes = page.header;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    for (std::size_t at = from; at + 4 <= size; ++at)
    {
        const auto* found = static_cast<const unsigned char*>(std::memchr(bytes + at, 'O', size - at));
        if (!found)
            return 0;
        at = static_cast<std::size_t>(found - bytes);
        if (at + 4 > size || std::memcmp(found, "OggS", 4) != 0)
            continue;
        const std::size_t left = size - at;
        if (left < kPageHeaderBytes || left < ClaimedPageBytes(found, left))
        {
            // Past the page, the bytes that follow it in the file.
            const std::size_t readable = held - at;
            if ((readable > 4 && found[4] != 0) || (readable > 5 && (found[5] & 0x02) == 0))
                continue;
            const int begins = BeginsPageAcross(found, readable, ended);
            if (begins < 0)
                return -1;
            if (begins == 0)
                continue;
            const std::size_t body = kPageHeaderBytes + std::size_t{found[26]};
            const std::size_t compared = std::min<std::size_t>(7, ClaimedPageBytes(found, readable) - body);
            if (std::memcmp(found + body, "\x01vorbis", compared) != 0)
                continue;
            return 1;
        }
        if (left > 4 && found[4] != 0)
            continue;
        if (left > 5 && (found[5] & 0x02) == 0)
            continue;
        if (left > 26)
        {
            const std::size_t body = 27 + std::size_t{found[26]};
            const char ident[] = "\x01vorbis";
            const std::size_t compared = std::min<std::size_t>(7, left > body ? left - body : 0);
            if (compared > 0 && std::memcmp(found + body, ident, compared) != 0)
                continue;
        }
        return 1;
    }
    return 0;
}

// Where the first capture pattern in `page` after its own start lies, whole or cut by the page's
// end ("O", "Og" or "Ogg" as its last bytes): a search for pages from inside the page could find
// a page there. The page's size when there is none.
std::size_t FindCaptureInside(const ogg_page& page)
{
    const unsigned char* bytes = page.header;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    for (std::size_t at = 1; at < size; ++at)
    {
        const auto* found = static_cast<const unsigned char*>(std::memchr(bytes + at, 'O', size - at));
        if (!found)
            break;
        at = static_cast<std::size_t>(found - bytes);
        // Four bytes compared at once (as a constant length, a load), the last few one by one.
        const std::size_t left = size - at;
        if (left >= 4 ? std::memcmp(found, "OggS", 4) == 0 : std::memcmp(found, "OggS", left) == 0)
            return at;
    }
    return size;
}

// Whether libvorbis takes `packet` as an identification header: version 0, channels and a rate,
// block sizes from 64 to 8192 (the short no longer than the long), the framing bit.
bool IsVorbisIdentification(const ogg_packet& packet)
{
    if (packet.bytes < 30 || std::memcmp(packet.packet, "\x01vorbis", 7) != 0)
        return false;
    const unsigned char* bytes = packet.packet;
    const int shortBlock = bytes[28] & 15, longBlock = bytes[28] >> 4;
    return ReadLittle32(bytes + 7) == 0 && bytes[11] != 0 && ReadLittle32(bytes + 12) != 0 && shortBlock >= 6 &&
           longBlock >= shortBlock && longBlock <= 13 && (bytes[29] & 1) != 0;
}

// Whether libvorbis takes `packet` as a comment header: a vendor string and a count of comments,
// each within the packet as libvorbis measures it, then the framing bit.
bool IsVorbisComment(const ogg_packet& packet)
{
    const auto size = static_cast<std::uint64_t>(packet.bytes);
    if (size < 7 || std::memcmp(packet.packet, "\x03vorbis", 7) != 0)
        return false;
    std::uint64_t at = 7;
    // A length read as libvorbis's signed 32-bit field; false past the packet or negative.
    const auto read = [&](std::uint64_t& value) {
        if (at + 4 > size || (packet.packet[at + 3] & 0x80) != 0)
            return false;
        value = ReadLittle32(packet.packet + at);
        at += 4;
        return true;
    };
    std::uint64_t vendor = 0, comments = 0;
    if (!read(vendor) || vendor + 8 > size)
        return false;
    at += vendor;
    if (!read(comments) || at > size || comments > (size - at) / 4)
        return false;
    for (std::uint64_t i = 0; i < comments; ++i)
    {
        std::uint64_t length = 0;
        if (!read(length) || length > size - at)
            return false;
        at += length;
    }
    return at < size && (packet.packet[at] & 1) != 0;
}

// The Vorbis stream of the link being read (vorbisfile decodes the link's first stream that
// begins as Vorbis), and the length vorbisfile will state for the link: the granule position of
// the stream's last page, less the frames before its first audio packet. Those it works out from
// the first page after the headers that gives a granule position, less what the packets up to
// there decode to (the block sizes of each two that follow one another, a quarter each).
struct LinkStream
{
    std::vector<int> serials; // the streams the link began
    int serial = 0;
    bool found = false;       // a stream of the link began as Vorbis
    bool headersRead = false; // its setup header ended
    bool headersTaken = true; // libvorbis takes its identification and comment headers
    int audioPages = 0;
    std::int64_t lastGranule = 0;
    // The stream's packets after its headers, until a page gives a granule position.
    std::unique_ptr<StreamHeaders> counting;
    VorbisSetupSize setup;
    std::int64_t firstFrames = 0; // vorbisfile's offset of the first frame, once counted
    long lastBlock = -1;

    // vorbisfile's vorbis_packet_blocksize: -1 for a packet that is not audio or names no mode.
    long BlockSize(const ogg_packet& packet) const
    {
        if (setup.modes <= 0 || packet.bytes < 1 || (packet.packet[0] & 1) != 0)
            return -1;
        // At most 64 modes: the packet type and the mode fit in the first byte.
        const int modeBits = BitCount(static_cast<std::uint32_t>(setup.modes - 1));
        const std::uint32_t mode = (packet.packet[0] >> 1) & ((1u << modeBits) - 1);
        if (mode >= static_cast<std::uint32_t>(setup.modes))
            return -1;
        return counting->blockSizes[(setup.longModes >> mode) & 1];
    }

    // Takes the next page of the stream while its first frames are counted.
    void Count(ogg_page& page)
    {
        ogg_stream_pagein(&counting->stream, &page);
        ogg_packet packet;
        for (int out; (out = ogg_stream_packetout(&counting->stream, &packet)) != 0;)
        {
            const long block = out > 0 ? BlockSize(packet) : -1;
            if (block < 0)
                continue;
            if (lastBlock != -1)
                firstFrames += (lastBlock + block) >> 2;
            lastBlock = block;
        }
        // vorbisfile's subtraction wraps for a granule position near the least (in C, as built).
        if (ogg_page_granulepos(&page) != -1)
            StopCounting(static_cast<std::int64_t>(static_cast<std::uint64_t>(ogg_page_granulepos(&page)) -
                                                   static_cast<std::uint64_t>(firstFrames)));
    }

    void StopCounting(std::int64_t frames)
    {
        firstFrames = std::max<std::int64_t>(frames, 0);
        counting.reset();
    }

    // Adds the link's stated length to `frames`; empty unless the link holds audio on two or more
    // pages and states no frames, or is a link after the first that vorbisfile cannot read: it
    // then gives the whole file up, and loses what it had built for the links before. Such a
    // link has no whole Vorbis headers libvorbis takes (the first link's vorbisfile reports on
    // itself), or, with a link after it, no page after them that gives a granule position:
    // looking for one, vorbisfile reads the next link's first page, then looks for that link
    // after it. `more`: another link follows.
    std::string Finish(int link, bool more, std::int64_t& frames)
    {
        const bool granuleFound = !counting;
        if (counting)
            StopCounting(firstFrames); // no page gave a granule position
        if (link > 0 && (!found || !headersRead || !headersTaken || setup.modes <= 0))
            return "its link " + std::to_string(link) +
                   (found ? " has no whole Vorbis headers" : " has no Vorbis stream") + " (damaged or cut short)";
        if (link > 0 && more && !granuleFound)
            return "its link " + std::to_string(link) +
                   " has no page after its Vorbis headers that gives a granule position (damaged or cut short)";
        if (found && lastGranule > firstFrames)
            frames = lastGranule - firstFrames > std::numeric_limits<std::int64_t>::max() - frames
                         ? std::numeric_limits<std::int64_t>::max()
                         : frames + (lastGranule - firstFrames);
        if (!found || audioPages < 2 || lastGranule > firstFrames)
            return {};
        std::string fault = "its Vorbis stream states no frames (its last granule position is " +
                            std::to_string(lastGranule) + ", its first frame " + std::to_string(firstFrames) +
                            ") while " + std::to_string(audioPages) + " of its pages hold audio";
        if (link > 0)
            fault += " (link " + std::to_string(link) + ")";
        return fault;
    }
};

} // namespace

std::string FindUnsafeOggVorbisHeaders(std::FILE* file, OggFileLayout* layout)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<std::unique_ptr<StreamHeaders>> reading;
    VorbisSetupBudget budget;
    OggFileLayout found;
    LinkStream linkStream;
    std::string fault;
    std::int64_t bufferStart = 0; // where the byte at sync.data lies in the file
    std::int64_t pagesEnd = -1;   // where the last page ends
    std::uint64_t gapStops = 0;   // the junk's stops after it
    std::uint64_t gapFalseBytes = 0; // what the junk's false pages claim
    bool ended = false;
    bool previousBegins = false; // the page before begins a stream
    // What vorbisfile is shown: pieces of the file that end where a run of pages it does not
    // need begins. A false page that begins before such an end and reaches past it would be
    // checksummed over other bytes in what it is shown, so no run is left out after one.
    std::int64_t pieceBegin = -1;
    std::int64_t shownEnd = -1;     // where the last page shown ends
    bool hiding = false;            // the pages after it are left out
    bool lastShown = false;         // the last page is shown
    std::int64_t shownReach = 0;    // the farthest a false page that begins before shownEnd reaches
    std::int64_t gapReach = 0;      // the same for those after shownEnd
    // False pages a search by vorbisfile can meet: between pages shown, and inside a page shown,
    // where a search that starts in it meets them; what a page's own claim up to
    // kOggFalseBytesPerByte times its length costs such a search is taken, the rest counted.
    std::uint64_t shownGapFalseBytes = 0;
    std::uint64_t pagesFalseBytes = 0; // past their pages' own share
    std::uint64_t pageFalseBytes = 0;  // inside the last page
    std::uint64_t pageShare = 0;       // its share
    const auto pastShare = [&] { return pageFalseBytes > pageShare ? pageFalseBytes - pageShare : 0; };
    const auto meetBound = [&](std::int64_t start)
    {
        found.falsePageBytes = shownGapFalseBytes + pagesFalseBytes + pastShare();
        const std::uint64_t most = kMostOggFalsePageBytes + static_cast<std::uint64_t>(start);
        if (found.falsePageBytes > most && fault.empty())
            fault = "it holds more of what looks like Ogg pages but is not (capture patterns whose pages are "
                    "damaged or made up) where a search for its pages meets them than " +
                    std::to_string(kMostOggFalsePageBytes >> 10) + " KB beyond the bytes up to them: " +
                    std::to_string(found.falsePageBytes) + " bytes by byte " + std::to_string(start);
    };
    // Damaged pages claim no more than the bytes they lie in, so the bounds grow with the bytes
    // read: a long file damaged all through still loads, while patterns packed close together,
    // each claiming tens of KB, pass them within a few hundred bytes.
    const auto falsePage = [&](std::uint64_t bytes, std::int64_t start)
    {
        found.walkFalsePageBytes += bytes;
        const std::uint64_t most =
            kMostOggFalsePageBytes + kOggFalseBytesPerByte * static_cast<std::uint64_t>(start);
        if (found.walkFalsePageBytes > most && fault.empty())
            fault = "it holds more of what looks like Ogg pages but is not (capture patterns whose pages are "
                    "damaged or made up) than " +
                    std::to_string(kOggFalseBytesPerByte) + " times the bytes up to them and " +
                    std::to_string(kMostOggFalsePageBytes >> 10) + " KB more: " +
                    std::to_string(found.walkFalsePageBytes) + " bytes by byte " + std::to_string(start);
        if (start < pagesEnd && lastShown)
        {
            pageFalseBytes += bytes;
            meetBound(start);
        }
    };
    const auto readMore = [&]
    {
        bufferStart += sync.returned; // ogg_sync_buffer moves out what was returned
        char* space = ogg_sync_buffer(&sync, kReadBytes);
        if (!space)
        {
            fault = "there is not enough memory to read its pages";
            return;
        }
        const std::size_t got = std::fread(space, 1, kReadBytes, file);
        if (got == 0 && std::ferror(file))
            fault = "it cannot be read";
        ended = got == 0;
        ogg_sync_wrote(&sync, static_cast<long>(got));
    };
    while (fault.empty())
    {
        ogg_page page;
        const int before = sync.returned;
        const long result = ogg_sync_pageseek(&sync, &page);
        if (result < 0)
        {
            // A capture pattern here was checksummed whole, and was no page.
            const unsigned char* skipped = sync.data + before;
            const auto available = static_cast<std::size_t>(sync.fill - before);
            if (available >= kPageHeaderBytes && std::memcmp(skipped, "OggS", 4) == 0)
            {
                const std::uint64_t claimed = ClaimedPageBytes(skipped, available);
                const std::int64_t start = bufferStart + before;
                falsePage(claimed, start);
                // A search through the file as it is reads it whole; one shown the file up to
                // the last page must be able to read it too, if it begins before that page ends.
                const std::int64_t reach = start + static_cast<std::int64_t>(claimed);
                if (start < shownEnd)
                    shownReach = std::max(shownReach, reach);
                else
                    gapReach = std::max(gapReach, reach);
                if (pagesEnd >= 0 && start >= pagesEnd)
                    gapFalseBytes += claimed;
            }
            // Past the last page (not the rest of it read again): junk, until a page follows.
            if (pagesEnd >= 0 && bufferStart + before >= pagesEnd)
                ++gapStops;
            continue;
        }
        if (result == 0)
        {
            if (ended)
            {
                // A pattern whose page would run past the end of the file: libogg waits for the
                // rest, while a search from past its start goes on. So does this one.
                if (sync.fill - sync.returned < static_cast<int>(kPageHeaderBytes))
                    break;
                sync.returned += 1;
                sync.headerbytes = 0;
                sync.bodybytes = 0;
                continue;
            }
            readMore();
            continue;
        }
        const std::int64_t pageStart = bufferStart + (page.header - sync.data);
        if (pageStart < pagesEnd)
        {
            fault = "its Ogg page at byte " + std::to_string(pageStart) +
                    " begins inside the page before it (a page hidden inside or across pages)";
            break;
        }
        const std::size_t capture = FindCaptureInside(page);
        const int holds = capture < static_cast<std::size_t>(result)
                              ? HoldsStreamStart(page, capture, static_cast<std::size_t>(sync.fill - before), ended)
                              : 0;
        if (holds < 0)
        {
            // What follows the page is read, and the page found again.
            sync.returned = before;
            readMore();
            continue;
        }
        if (holds > 0)
        {
            fault = "its Ogg page at byte " + std::to_string(pageStart) +
                    " holds what looks like the start of another stream (a page hidden inside a page)";
            break;
        }
        const std::uint64_t gapFalse = gapFalseBytes;
        if (pagesEnd < 0)
            found.begin = pageStart;
        else if (pageStart > pagesEnd)
        {
            const auto gap = static_cast<std::uint64_t>(pageStart - pagesEnd);
            found.gapBytes += gap;
            found.gapStops += gapStops;
            const auto steps = [] { return std::to_string(kOggSearchStepBytes >> 10) + " KB steps"; };
            if (gap > kMostOggGapBytes)
                fault = "it holds more than " + std::to_string(kMostOggGapBytes >> 20) +
                        " MB of junk between two of its Ogg pages";
            else
            {
                // Within one stretch's bound, neither product can overflow.
                const std::uint64_t searchSteps = (gap + kOggSearchStepBytes - 1) / kOggSearchStepBytes;
                found.gapSearchBytes += gap * searchSteps;
                found.gapSearchStops += gapStops * searchSteps;
                found.gapSearchFalseBytes += gapFalseBytes * searchSteps;
                if (found.gapSearchBytes > kMostOggGapSearchBytes)
                    fault = "it holds too much junk between its Ogg pages: its stretches' bytes, each "
                            "times the " +
                            steps() + " of a search back through it, pass " +
                            std::to_string(kMostOggGapSearchBytes) + " (" +
                            std::to_string(kMostOggGapBytes >> 20) + " MB in one stretch)";
                else if (found.gapSearchStops > kMostOggGapSearchStops)
                    fault = "the junk between its Ogg pages holds too many \"O\" bytes (where a search for "
                            "pages stops to look) for its length: their count times the " +
                            steps() + " of a search back through it passes " +
                            std::to_string(kMostOggGapSearchStops);
                else if (found.gapSearchFalseBytes > kMostOggGapSearchFalseBytes)
                    fault = "the junk between its Ogg pages holds too much of what looks like Ogg pages but "
                            "is not for its length: what those claim, times the " +
                            steps() + " of a search back through it, passes " +
                            std::to_string(kMostOggGapSearchFalseBytes);
            }
            if (!fault.empty())
                break;
        }
        gapStops = 0;
        gapFalseBytes = 0;
        const bool previousShown = lastShown;
        if (lastShown)
            pagesFalseBytes += pastShare();
        pageFalseBytes = 0;
        pageShare = kOggFalseBytesPerByte * static_cast<std::uint64_t>(result);
        pagesEnd = pageStart + result;
        // vorbisfile seeks into the middle of pages while it searches: from a capture pattern in
        // this one, the search goes on as libogg would from there. A page it finds there is one
        // vorbisfile could find and no straight read shows, and is refused above; so every search,
        // from wherever it starts, meets the pages this one meets.
        sync.returned -= static_cast<int>(static_cast<std::size_t>(result) - capture);

        const int serial = ogg_page_serialno(&page);
        const bool begins = ogg_page_bos(&page) != 0;
        if (begins && !previousBegins)
        {
            // The first page that begins a stream after pages that do not: the next link.
            fault = linkStream.Finish(found.links - 1, true, found.frames);
            if (fault.empty() && ++found.links > kMostOggLinks)
                fault = "it chains more than " + std::to_string(kMostOggLinks) + " links";
            if (!fault.empty())
                break;
            linkStream = LinkStream();
        }
        previousBegins = begins;
        // vorbisfile tells links apart by the streams they begin: a page of a stream its link did
        // not begin it takes for the start of the next link, and gives the file up there (losing
        // what it had built), as it does a link that begins a stream twice.
        const bool known =
            std::find(linkStream.serials.begin(), linkStream.serials.end(), serial) != linkStream.serials.end();
        if (begins && known)
            fault = "its Ogg stream " + std::to_string(serial) + " begins twice in one link";
        else if (begins && linkStream.serials.size() >= kMostOggStreamsAtOnce)
            fault = "it begins more than " + std::to_string(kMostOggStreamsAtOnce) + " Ogg streams in one link";
        else if (!begins && !known && found.links > 0)
            fault = "its Ogg page at byte " + std::to_string(pageStart) + " belongs to no stream its link began";
        if (!fault.empty())
            break;
        if (begins)
            linkStream.serials.push_back(serial);
        // vorbisfile needs the pages that begin the link's streams and those of the one it
        // decodes; it passes over the others, and is not shown them.
        const bool needed = begins || !linkStream.found || serial == linkStream.serial;
        if (!needed && (hiding || (shownReach <= shownEnd && found.pieces.size() + 1 < kMostOggPieces)))
        {
            if (!hiding)
                found.pieces.push_back({pieceBegin, shownEnd - pieceBegin});
            hiding = true;
            lastShown = false;
            ++found.hiddenPages;
        }
        else
        {
            if (hiding || pieceBegin < 0)
                pieceBegin = pageStart; // what lay since the last page shown is left out with the run
            else
                shownReach = std::max(shownReach, gapReach);
            if (previousShown)
            {
                shownGapFalseBytes += gapFalse;
                meetBound(pageStart);
            }
            hiding = false;
            lastShown = true;
            gapReach = 0;
            shownEnd = pagesEnd;
            if (!fault.empty())
                break;
        }
        if (linkStream.headersRead && serial == linkStream.serial)
        {
            ++linkStream.audioPages;
            linkStream.lastGranule = ogg_page_granulepos(&page);
            if (linkStream.counting)
                linkStream.Count(page);
        }
        auto headers = std::find_if(reading.begin(), reading.end(),
                                    [&](const std::unique_ptr<StreamHeaders>& s) { return s->serial == serial; });
        if (begins)
        {
            // vorbisfile would read on into the stream it began: which packet is its setup
            // header would then depend on where it began.
            if (headers != reading.end())
            {
                fault = "its Ogg stream " + std::to_string(serial) + " begins again before its headers end";
                break;
            }
            if (reading.size() >= kMostOggStreamsAtOnce)
            {
                fault = "it begins more than " + std::to_string(kMostOggStreamsAtOnce) + " Ogg streams at once";
                break;
            }
            reading.push_back(std::make_unique<StreamHeaders>(serial));
            headers = reading.end() - 1;
            if (!(*headers)->ready)
            {
                fault = "there is not enough memory to read its pages";
                break;
            }
        }
        else if (headers == reading.end())
        {
            continue;
        }
        StreamHeaders& stream = **headers;
        // A page libogg refuses (another version) is skipped by vorbisfile too.
        if (ogg_stream_pagein(&stream.stream, &page) != 0)
            continue;
        bool done = false;
        ogg_packet packet;
        for (int out; !done && fault.empty() && (out = ogg_stream_packetout(&stream.stream, &packet)) != 0;)
        {
            // A gap among the headers: vorbisfile refuses the stream itself.
            done = out < 0;
            if (done)
                break;
            ++stream.packets;
            if (stream.packets == 1)
            {
                done = packet.bytes < 7 || std::memcmp(packet.packet, "\x01vorbis", 7) != 0;
                if (!done && packet.bytes >= 30)
                {
                    stream.channels = packet.packet[11];
                    stream.blockSizes[0] = 1L << (packet.packet[28] & 15);
                    stream.blockSizes[1] = 1L << (packet.packet[28] >> 4);
                }
                if (!done && !linkStream.found)
                {
                    linkStream.found = true;
                    linkStream.serial = serial;
                    linkStream.headersTaken = IsVorbisIdentification(packet);
                }
            }
            else if (stream.packets == 2 && linkStream.found && serial == linkStream.serial)
            {
                linkStream.headersTaken = linkStream.headersTaken && IsVorbisComment(packet);
            }
            else if (stream.packets == 3)
            {
                const bool decoded = linkStream.found && serial == linkStream.serial;
                fault = budget.Add(packet.packet, static_cast<std::size_t>(packet.bytes),
                                   decoded ? &linkStream.setup : nullptr, stream.channels);
                done = true;
                if (decoded)
                {
                    // The packets after the headers, this page's included, are counted on.
                    linkStream.headersRead = true;
                    linkStream.lastGranule = ogg_page_granulepos(&page);
                    linkStream.counting = std::move(*headers);
                }
            }
        }
        if (done)
            reading.erase(headers);
        std::size_t held = 0;
        for (const std::unique_ptr<StreamHeaders>& other : reading)
            held += static_cast<std::size_t>(other->stream.body_fill - other->stream.body_returned);
        if (fault.empty() && held > kMostVorbisHeaderBytes)
            fault = "its Vorbis headers take more than " + std::to_string(kMostVorbisHeaderBytes >> 20) + " MB";
    }
    if (fault.empty())
        fault = linkStream.Finish(found.links - 1, false, found.frames);
    if (pieceBegin >= 0)
    {
        found.end = std::min(hiding ? shownEnd : std::max(shownEnd, shownReach), bufferStart + sync.fill);
        if (!hiding)
            found.pieces.push_back({pieceBegin, found.end - pieceBegin});
    }
    ogg_sync_clear(&sync);
    if (layout)
        *layout = found;
    return fault;
}
