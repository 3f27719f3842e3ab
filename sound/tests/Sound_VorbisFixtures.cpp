/*
 * Builds Vorbis setup headers for tests. A bit reader walks the codebooks of an existing setup
 * header to find where they end, a bit writer packs new books lowest bit first, and AddCodebook
 * splices a book in after the last one. RewritePackets copies an Ogg file packet by packet through
 * libogg, passing each packet through a change function and ending output pages where the input's
 * did. ToEntries adds whole-tree books until a header lists a set number of entries, and
 * WriteOggAsking joins rewritten copies of one tone file into a chained file.
 */
#include "sound/tests/Sound_VorbisFixtures.h"

#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_VorbisfileStreams.h"
#include "sound/testing/Sound_TestSupport.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace VorbisFixture
{

namespace
{

// The largest r with r^dimensions <= entries: the values of a lattice.
std::uint64_t LatticeValues(std::uint64_t entries, std::uint64_t dimensions)
{
    // Without this guard power() would return 1 for every r, and the search below would never end.
    if (dimensions == 0)
        return 0; // a lattice of no dimensions is refused before its values are read
    // Stops multiplying once the product passes entries, so it cannot overflow for 24-bit entry
    // counts. For entries 9 and dimensions 2, power(3) is 9 and power(4) is 16, so the result is
    // 3.
    auto power = [&](std::uint64_t r) {
        std::uint64_t result = 1;
        for (std::uint64_t i = 0; i < dimensions && result <= entries; ++i)
            result *= r;
        return result;
    };
    std::uint64_t values = 1;
    while (power(values + 1) <= entries)
        ++values;
    return values;
}

// Reads fields from the lowest bit of each byte up; past the end it reads zeros.
class BitReader
{
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}
    // Bit `at` of the stream is bit at % 8 of byte at / 8. The i-th bit read becomes bit i of the
    // value, and `at` advances even past the end.
    std::uint64_t Read(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i, ++at)
            if (at / 8 < bytes.size())
                value |= static_cast<std::uint64_t>((bytes[at / 8] >> (at % 8)) & 1u) << i;
        return value;
    }
    std::uint64_t at = 0;

private:
    const std::vector<std::uint8_t>& bytes;
};

// The bit width of a value: 0 gives 0, 1 gives 1, 4 gives 3.
int BitsOf(std::uint64_t value)
{
    int count = 0;
    for (; value != 0; value >>= 1)
        ++count;
    return count;
}

// Passes over one codebook of a setup header.
void SkipCodebook(BitReader& bits)
{
    // The 24-bit sync pattern is passed over without being checked.
    bits.Read(24);
    const std::uint64_t dimensions = bits.Read(16);
    const std::uint64_t entries = bits.Read(24);
    // An unordered book gives a 5-bit length for each entry, preceded by a used flag when sparse.
    // An ordered book gives a 5-bit first length, then run counts whose width fits the entries
    // still left.
    if (bits.Read(1) == 0)
    {
        const bool sparse = bits.Read(1) != 0;
        for (std::uint64_t i = 0; i < entries; ++i)
            if (!sparse || bits.Read(1) != 0)
                bits.Read(5);
    }
    else
    {
        bits.Read(5);
        for (std::uint64_t current = 0; current < entries;)
            current += bits.Read(BitsOf(entries - current));
    }
    const std::uint64_t lookup = bits.Read(4);
    if (lookup == 0)
        return;
    // Skips the 32-bit minimum and 32-bit delta, reads the value width minus one, and skips the
    // sequence flag.
    bits.Read(64);
    const int valueBits = static_cast<int>(bits.Read(4)) + 1;
    bits.Read(1);
    const std::uint64_t values = lookup == 1 ? LatticeValues(entries, dimensions) : entries * dimensions;
    // The value table is jumped over by moving the position rather than by reading it.
    bits.at += values * static_cast<std::uint64_t>(valueBits);
}

} // namespace

// A zero byte is appended at each byte boundary, so bytes always holds ceil(at / 8) bytes.
void BitWriter::Write(std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i, ++at)
    {
        if (at % 8 == 0)
            bytes.push_back(0);
        bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << (at % 8));
    }
}

// Writes the same layout SkipCodebook reads: always unordered, sparse when any length is 0, and
// each length minus one in 5 bits, so lengths must lie in 1..32. A table has zero minimum and
// delta, 4-bit values, and values cycling 0 to 15.
void WriteBook(BitWriter& bits, const Book& book)
{
        bits.Write(0x564342, 24);
        bits.Write(book.dimensions, 16);
        bits.Write(book.lengths.size(), 24);
        const bool sparse = std::count(book.lengths.begin(), book.lengths.end(), 0) > 0;
        bits.Write(0, 1); // unordered
        bits.Write(sparse, 1);
        for (int length : book.lengths)
        {
            if (sparse)
                bits.Write(length != 0, 1);
            if (length != 0)
                bits.Write(length - 1, 5);
        }
        bits.Write(book.valueTable ? book.lookupType : 0, 4);
        if (book.valueTable)
        {
            bits.Write(0, 32);
            bits.Write(0, 32);
            bits.Write(3, 4); // 4-bit values
            bits.Write(0, 1);
            const std::uint64_t values = book.lookupType == 2 ? book.lengths.size() * book.dimensions
                                                             : LatticeValues(book.lengths.size(), book.dimensions);
            for (std::uint64_t i = 0; i < values; ++i)
                bits.Write(i & 15, 4);
        }
}

// The packet, and in `readBytes` how many of its bytes the check must read.

Book WholeCode(std::uint32_t entries, std::uint32_t dimensions, bool valueTable, int lookupType)
{
    Book book{dimensions, {}, valueTable, lookupType};
    // A single entry needs the one 1-bit codeword. The general case below would give it length 0.
    if (entries == 1)
    {
        book.lengths = {1};
        return book;
    }
    // a codewords of length-1 bits and b of length bits fill the tree: 2a + b = 2^length.
    int length = 1;
    while ((std::uint64_t{1} << length) < entries)
        ++length;
    // For 5 entries: length 3, shorter 3, giving lengths {2,2,2,3,3}. That is 3·2 + 2 = 8 = 2^3, a
    // full tree.
    const std::uint64_t shorter = (std::uint64_t{1} << length) - entries;
    book.lengths.assign(shorter, length - 1);
    book.lengths.resize(entries, length);
    return book;
}

std::vector<std::uint8_t> AddCodebook(const std::vector<std::uint8_t>& setup, const Book& book)
{
    BitReader reader(setup);
    // Skips the packet type byte and the six letters. The next byte holds the book count minus
    // one.
    reader.Read(56);
    const std::uint64_t count = reader.Read(8) + 1;
    for (std::uint64_t i = 0; i < count; ++i)
        SkipCodebook(reader);
    const std::uint64_t booksEnd = reader.at;
    BitWriter writer;
    BitReader copy(setup);
    writer.Write(copy.Read(56), 56);
    copy.Read(8);
    // Writing the old count works because the new total, count + 1, is stored minus one.
    writer.Write(count, 8);
    while (copy.at < booksEnd)
        writer.Write(copy.Read(1), 1);
    WriteBook(writer, book);
    // Copies the rest bit by bit, since the new book leaves it off byte alignment. The old last
    // byte's padding bits come along too.
    while (copy.at < setup.size() * 8)
        writer.Write(copy.Read(1), 1);
    return writer.bytes;
}

bool RewriteSetupHeader(const std::string& from, const std::string& to, const SetupChange& change, int serial)
{
    return RewriteHeaderPacket(from, to, 2, change, serial);
}

bool RewriteHeaderPacket(const std::string& from, const std::string& to, int index, const SetupChange& change,
                         int serial)
{
    return RewritePackets(
        from, to,
        [&](int at, std::int64_t, const std::vector<std::uint8_t>& packet)
        { return at == index || index < 0 ? change(packet) : packet; },
        serial);
}

bool RewritePackets(const std::string& from, const std::string& to, const PacketChange& change, int serial)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out)
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    // The whole file is fed to the sync state before any page is taken out.
    for (std::size_t got = 1; got > 0;)
    {
        char* space = ogg_sync_buffer(&sync, 4096);
        got = std::fread(space, 1, 4096, in);
        ogg_sync_wrote(&sync, static_cast<long>(got));
    }
    ogg_stream_state input;
    ogg_stream_state output;
    ogg_page page;
    int packets = 0;
    while (ogg_sync_pageout(&sync, &page) == 1)
    {
        // The first page's serial number starts the input stream. The output uses `serial` only
        // when it is not negative.
        if (packets == 0)
        {
            StartOggStream(input, ogg_page_serialno(&page));
            ogg_stream_init(&output, serial >= 0 ? serial : ogg_page_serialno(&page));
        }
        ogg_stream_pagein(&input, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&input, &packet) == 1)
        {
            std::vector<std::uint8_t> changed =
                change(packets, packet.granulepos, std::vector<std::uint8_t>(packet.packet, packet.packet + packet.bytes));
            // ogg_stream_packetin copies the packet data, so `changed` may go out of scope
            // afterwards.
            packet.packet = changed.data();
            packet.bytes = static_cast<long>(changed.size());
            ogg_stream_packetin(&output, &packet);
            ++packets;
            // Flushing after the identification packet and after the setup header puts the headers
            // on pages of their own. Flushing at each packet with a granule position ends pages
            // where the input's ended.
            if (packets == 1 || packets == 3 || packet.granulepos != -1 || packet.e_o_s)
                while (ogg_stream_flush(&output, &page) != 0)
                {
                    std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), out);
                    std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), out);
                }
        }
    }
    // The streams were only initialised if at least one page was read.
    if (packets > 0)
    {
        ogg_stream_clear(&input);
        ogg_stream_clear(&output);
    }
    ogg_sync_clear(&sync);
    std::fclose(in);
    // Success needs the three header packets plus at least one audio packet.
    return std::fclose(out) == 0 && packets > 3;
}


std::vector<std::uint8_t> ToEntries(const std::vector<std::uint8_t>& setup, std::uint64_t entries)
{
    VorbisSetupSize asked;
    // Refused when the check finds a fault, or when the header already lists more entries than
    // asked.
    if (!FindUnsafeVorbisSetup(setup.data(), setup.size(), &asked).empty() || asked.entries > entries)
        return {};
    std::vector<std::uint8_t> result = setup;
    for (std::uint64_t left = entries - asked.entries; left > 0;)
    {
        // Each added book is capped at kMostVorbisBookEntries, so any remainder comes as a smaller
        // last book.
        const auto book = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kMostVorbisBookEntries));
        result = AddCodebook(result, WholeCode(book));
        left -= book;
    }
    return result;
}

bool WriteOggAsking(const std::string& path, std::uint64_t entries, int links)
{
    const std::string tone = path + ".tone.ogg";
    const std::string link = path + ".link.ogg";
    if (!SoundTesting::WriteToneOgg(tone, 2, 22050, 2205))
        return false;
    std::ofstream out(path, std::ios::binary);
    // ToEntries runs on the first link only. Every link rewrites the same tone file, so its result
    // serves them all.
    std::vector<std::uint8_t> changed; // the same for every link
    bool ok = true;
    for (int i = 0; i < links && ok; ++i)
    {
        ok = RewriteSetupHeader(tone, link, [&](const std::vector<std::uint8_t>& setup) {
            if (changed.empty())
                changed = ToEntries(setup, entries);
            return changed;
        }, 1000 + i);
        std::ifstream in(link, std::ios::binary);
        out << in.rdbuf();
    }
    std::remove(tone.c_str());
    std::remove(link.c_str());
    out.close();
    // Checked after close, so failed appends of any link show up here.
    return ok && out.good();
}

} // namespace VorbisFixture
