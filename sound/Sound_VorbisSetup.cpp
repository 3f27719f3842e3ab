#include "sound/Sound_VorbisSetup.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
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
};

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
            for (std::uint32_t i = 0; i < entries; ++i)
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
    return {};
}

std::string NoDimensions(const char* user, std::uint32_t index, std::uint32_t book)
{
    return std::string("its Vorbis setup header gives ") + user + " " + std::to_string(index) + " codebook " +
           std::to_string(book) + ", which has no dimensions (the decoder would divide by zero)";
}

} // namespace

std::string FindUnsafeVorbisSetup(const unsigned char* packet, std::size_t size, VorbisSetupSize* measured)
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
    for (std::uint32_t i = 0; i < books.size(); ++i)
    {
        std::string fault = ReadCodebook(bits, i, books[i]);
        if (!fault.empty())
            return fault;
        asked.entries += books[i].entries;
        if (books[i].lookupType != 0)
            asked.values += std::uint64_t{books[i].entries} * books[i].dimensions;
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
        *measured = asked;
    return {};
}

std::string VorbisSetupBudget::Add(const unsigned char* packet, std::size_t size)
{
    VorbisSetupSize asked;
    std::string fault = FindUnsafeVorbisSetup(packet, size, &asked);
    if (fault.empty())
    {
        total.entries += asked.entries;
        total.values += asked.values;
        if (total.entries > kMostVorbisFileEntries)
            fault = "its Vorbis setup headers list more than the " + std::to_string(kMostVorbisFileEntries) +
                    " codebook entries the decoder is allowed over all links";
        else if (total.values > kMostVorbisFileValues)
            fault = "its Vorbis setup headers' value tables hold more than the " +
                    std::to_string(kMostVorbisFileValues) + " values the decoder is allowed over all links";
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
};

// Whether the bytes of `page` after its own start hold what looks like the first page of a
// Vorbis stream: its capture pattern, version 0, the flag that begins a stream and the start of
// an identification header, each as far as the page holds it. The checksum is not worked out:
// what it covers may lie past this page.
bool HoldsStreamStart(const ogg_page& page)
{
    // libogg keeps a page's header and body one after the other.
    const unsigned char* bytes = page.header;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    if (page.body != page.header + page.header_len)
        return false;
    for (std::size_t at = 1; at + 4 <= size; ++at)
    {
        const auto* found = static_cast<const unsigned char*>(std::memchr(bytes + at, 'O', size - at));
        if (!found)
            return false;
        at = static_cast<std::size_t>(found - bytes);
        if (at + 4 > size || std::memcmp(found, "OggS", 4) != 0)
            continue;
        const std::size_t left = size - at;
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
        return true;
    }
    return false;
}

// Whether `page` ends with the first bytes of a capture pattern, which bytes that are not a page
// could complete.
bool EndsInCapturePattern(const ogg_page& page)
{
    const unsigned char* end = page.body + page.body_len;
    const std::size_t size = static_cast<std::size_t>(page.header_len + page.body_len);
    for (std::size_t count = 1; count <= 3 && count < size; ++count)
        if (std::memcmp(end - count, "OggS", count) == 0)
            return true;
    return false;
}

} // namespace

std::string FindUnsafeOggVorbisHeaders(std::FILE* file)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    std::vector<std::unique_ptr<StreamHeaders>> reading;
    VorbisSetupBudget budget;
    std::string fault;
    std::uint64_t offset = 0;
    bool ended = false;
    bool pageEndsInPattern = false; // the last thing read was a page that does
    while (fault.empty())
    {
        ogg_page page;
        const long result = ogg_sync_pageseek(&sync, &page);
        if (result < 0)
        {
            // Bytes that are not a page: with the end of the page before, they may begin one.
            if (pageEndsInPattern)
                fault = "its Ogg page before byte " + std::to_string(offset) +
                        " ends in what looks like the start of another page (a page hidden across pages)";
            pageEndsInPattern = false;
            offset += static_cast<std::uint64_t>(-result); // bytes before the next page
            continue;
        }
        if (result == 0)
        {
            if (ended)
                break;
            char* space = ogg_sync_buffer(&sync, kReadBytes);
            if (!space)
            {
                fault = "there is not enough memory to read its pages";
                break;
            }
            const std::size_t got = std::fread(space, 1, kReadBytes, file);
            if (got == 0 && std::ferror(file))
                fault = "it cannot be read";
            ended = got == 0;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            continue;
        }
        if (HoldsStreamStart(page))
        {
            fault = "its Ogg page at byte " + std::to_string(offset) +
                    " holds what looks like the start of another stream (a page hidden inside a page)";
            break;
        }
        offset += static_cast<std::uint64_t>(result);
        pageEndsInPattern = EndsInCapturePattern(page);

        const int serial = ogg_page_serialno(&page);
        auto headers = std::find_if(reading.begin(), reading.end(),
                                    [&](const std::unique_ptr<StreamHeaders>& s) { return s->serial == serial; });
        if (ogg_page_bos(&page))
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
                done = packet.bytes < 7 || std::memcmp(packet.packet, "\x01vorbis", 7) != 0;
            else if (stream.packets == 3)
            {
                fault = budget.Add(packet.packet, static_cast<std::size_t>(packet.bytes));
                done = true;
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
    ogg_sync_clear(&sync);
    return fault;
}
