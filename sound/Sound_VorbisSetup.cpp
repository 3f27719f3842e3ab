#include "sound/Sound_VorbisSetup.h"

#include "sound/Sound_VorbisHeaderBounds.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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

std::string VorbisSetupBudget::Add(int link, const unsigned char* packet, std::size_t size, VorbisSetupSize* measured,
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
    return NameLink(std::move(fault), link);
}

std::string VorbisSetupBudget::Check(int link, const unsigned char* packet, std::size_t size) const
{
    return NameLink(FindUnsafeVorbisSetup(packet, size), link);
}

std::string VorbisSetupBudget::NameLink(std::string fault, int link)
{
    if (!fault.empty() && link > 0)
        fault += " (link " + std::to_string(link) + ")";
    return fault;
}
