#include "sound/Sound_SoundData.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using SoundTest::TempFolder;

// Packs fields from the lowest bit of each byte up, as Vorbis does.
class BitWriter
{
public:
    void Write(std::uint64_t value, int count)
    {
        for (int i = 0; i < count; ++i, ++at)
        {
            if (at % 8 == 0)
                bytes.push_back(0);
            bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1u) << (at % 8));
        }
    }
    std::uint64_t BitsWritten() const { return at; }
    std::vector<std::uint8_t> bytes;

private:
    std::uint64_t at = 0;
};

struct Book
{
    std::uint32_t dimensions = 1;
    std::vector<int> lengths{1, 2, 2}; // 0: an unused entry of a sparse book
    bool valueTable = false;
    int lookupType = 2; // of a value table: 1 a lattice, 2 a listed value per entry and dimension
};

struct SetupCase
{
    const char* name;
    std::vector<Book> books;
    int floorType = 1;      // floor 0 reads its vectors with book 0
    int classBook = 0;      // the residue's classifying book
    int stageBook = -1;     // the residue's one cascade book, or none
    bool cutShort = false;  // the packet ends inside the residue
    const char* fault = ""; // part of the refusal, or empty when the header is safe
};

void PrintTo(const SetupCase& c, std::ostream* out)
{
    *out << c.name;
}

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
            // A lattice is only written here without dimensions, which the check refuses first.
            const std::size_t values = book.lookupType == 2 ? book.lengths.size() * book.dimensions : 0;
            for (std::size_t i = 0; i < values; ++i)
                bits.Write(i & 15, 4);
        }
}

// The packet, and in `readBytes` how many of its bytes the check must read.
std::vector<std::uint8_t> MakeSetup(const SetupCase& c, std::size_t& readBytes)
{
    BitWriter bits;
    bits.Write(5, 8);
    for (char letter : std::string("vorbis"))
        bits.Write(static_cast<unsigned char>(letter), 8);
    bits.Write(c.books.size() - 1, 8);
    for (const Book& book : c.books)
        WriteBook(bits, book);
    bits.Write(0, 6); // one time placeholder
    bits.Write(0, 16);
    bits.Write(0, 6); // one floor
    bits.Write(c.floorType, 16);
    if (c.floorType == 0)
    {
        bits.Write(0, 8 + 16 + 16 + 6 + 8);
        bits.Write(0, 4); // one book: book 0
        bits.Write(0, 8);
    }
    else
    {
        bits.Write(0, 5); // no partitions
        bits.Write(0, 2);
        bits.Write(8, 4);
    }
    bits.Write(0, 6); // one residue
    bits.Write(1, 16);
    bits.Write(0, 24);
    bits.Write(256, 24);
    readBytes = static_cast<std::size_t>(bits.BitsWritten() + 7) / 8;
    if (c.cutShort)
        return bits.bytes;
    bits.Write(31, 24);
    bits.Write(0, 6); // one classification
    bits.Write(c.classBook, 8);
    bits.Write(c.stageBook >= 0 ? 1 : 0, 3);
    bits.Write(0, 1);
    if (c.stageBook >= 0)
        bits.Write(c.stageBook, 8);
    readBytes = static_cast<std::size_t>(bits.BitsWritten() + 7) / 8;
    bits.Write(0, 8); // what follows (mappings, modes) is not read
    return bits.bytes;
}

class VorbisSetup : public ::testing::TestWithParam<SetupCase>
{
};

TEST_P(VorbisSetup, UnsafeHeadersAreNamedAndSafeOnesPass)
{
    const SetupCase& c = GetParam();
    std::size_t readBytes = 0;
    const std::vector<std::uint8_t> packet = MakeSetup(c, readBytes);
    const std::string fault = FindUnsafeVorbisSetup(packet.data(), packet.size());
    if (*c.fault == '\0')
        EXPECT_EQ(fault, "");
    else
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    // A packet cut before what the check reads is refused, and never read past its end.
    for (std::size_t size = 0; size < readBytes; ++size)
    {
        const std::vector<std::uint8_t> cut(packet.begin(), packet.begin() + static_cast<long>(size));
        EXPECT_NE(FindUnsafeVorbisSetup(cut.data(), cut.size()), "") << size;
    }
}

const Book kScalar{};
const Book kPair{2, {1, 2, 2}, true};

// 64 codewords of 6 bits, a whole tree; with `gaps`, an unused entry before each (a sparse book).
// Long enough that the check reads runs of entries at once.
Book SixBitTree(bool gaps)
{
    Book book{1, {}};
    for (int i = 0; i < 64; ++i)
    {
        if (gaps)
            book.lengths.push_back(0);
        book.lengths.push_back(6);
    }
    return book;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorbisSetup,
    ::testing::Values(
        SetupCase{"WholeCodeTrees", {kScalar, kPair}, 1, 0, 1},
        SetupCase{"SingleEntryOfOneBit", {Book{1, {1}}, kPair}, 1, 0, 1},
        SetupCase{"SparseWholeTree", {Book{1, {0, 1, 0, 2, 2}}, kPair}, 1, 0, 1},
        SetupCase{"LongWholeTree", {SixBitTree(false), kPair}, 1, 0, 1},
        SetupCase{"LongSparseWholeTree", {SixBitTree(true), kPair}, 1, 0, 1},
        SetupCase{"ScalarBookOfNoDimensionsForFloor1Only", {kScalar, Book{0, {1, 1}}}, 1, 0, -1},
        SetupCase{"FloorZeroWithVectors", {kPair}, 0, 0, 0},
        SetupCase{"OverfullTree", {Book{1, {1, 1, 2}}, kPair}, 1, 0, 1, false, "codebook 0 codeword lengths"},
        SetupCase{"UnderfullTree", {kScalar, Book{2, {1, 2}, true}}, 1, 0, 1, false,
                  "codebook 1 codeword lengths"},
        SetupCase{"SingleEntryOfTwoBits", {Book{1, {2}}, kPair}, 1, 0, 1, false, "codebook 0 codeword"},
        SetupCase{"ClassBookOfNoDimensions", {Book{0, {1, 2, 2}}, kPair}, 1, 0, 1, false,
                  "residue 0 codebook 0, which has no dimensions"},
        SetupCase{"StageBookOfNoDimensions", {kScalar, Book{0, {1, 1}}}, 1, 0, 1, false,
                  "residue 0 codebook 1, which has no dimensions"},
        SetupCase{"FloorZeroBookOfNoDimensions", {Book{0, {1, 1}}}, 0, 0, -1, false,
                  "floor 0 codebook 0, which has no dimensions"},
        // The Vorbis I format allows a listed table of no dimensions; no vector reads it.
        SetupCase{"UnusedValueListOfNoDimensions", {kScalar, Book{0, {1, 1}, true}}, 1, 0, -1},
        SetupCase{"UsedValueListOfNoDimensions", {kScalar, Book{0, {1, 1}, true}}, 1, 0, 1, false,
                  "residue 0 codebook 1, which has no dimensions"},
        SetupCase{"LatticeOfNoDimensions", {kScalar, Book{0, {1, 1}, true, 1}}, 1, 0, -1, false,
                  "codebook 1 a value lattice but no dimensions"},
        SetupCase{"BookPastTheList", {kScalar}, 1, 7, -1, false, "names codebook 7 of 1"},
        SetupCase{"EndsInsideTheResidue", {kScalar, kPair}, 1, 0, 1, true, "ends early"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VorbisSetupPacket, OtherPacketsAreRefused)
{
    const std::uint8_t identification[] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0};
    const std::uint8_t notVorbis[] = {5, 'v', 'o', 'r', 'b', 'i', 'z', 0, 0, 0, 0};
    EXPECT_NE(FindUnsafeVorbisSetup(identification, sizeof identification), "");
    EXPECT_NE(FindUnsafeVorbisSetup(notVorbis, sizeof notVorbis), "");
}

// Reads fields from the lowest bit of each byte up; past the end it reads zeros.
class BitReader
{
public:
    explicit BitReader(const std::vector<std::uint8_t>& bytes) : bytes(bytes) {}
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
    bits.Read(24);
    const std::uint64_t dimensions = bits.Read(16);
    const std::uint64_t entries = bits.Read(24);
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
    bits.Read(64);
    const int valueBits = static_cast<int>(bits.Read(4)) + 1;
    bits.Read(1);
    std::uint64_t values = entries * dimensions;
    if (lookup == 1)
    {
        auto power = [&](std::uint64_t r) {
            std::uint64_t result = 1;
            for (std::uint64_t i = 0; i < dimensions && result <= entries; ++i)
                result *= r;
            return result;
        };
        values = 1;
        while (power(values + 1) <= entries)
            ++values;
    }
    bits.at += values * static_cast<std::uint64_t>(valueBits);
}

// The setup header with `book` added after its last codebook, used by nothing.
std::vector<std::uint8_t> AddCodebook(const std::vector<std::uint8_t>& setup, const Book& book)
{
    BitReader reader(setup);
    reader.Read(56);
    const std::uint64_t count = reader.Read(8) + 1;
    for (std::uint64_t i = 0; i < count; ++i)
        SkipCodebook(reader);
    const std::uint64_t booksEnd = reader.at;
    BitWriter writer;
    BitReader copy(setup);
    writer.Write(copy.Read(56), 56);
    copy.Read(8);
    writer.Write(count, 8);
    while (copy.at < booksEnd)
        writer.Write(copy.Read(1), 1);
    WriteBook(writer, book);
    while (copy.at < setup.size() * 8)
        writer.Write(copy.Read(1), 1);
    return writer.bytes;
}

// Copies a one-link Ogg Vorbis file with its setup header changed by `change`, keeping every
// page's end (and so its granule position) where it was.
template <typename Change>
bool RewriteSetupHeader(const std::string& from, const std::string& to, Change change)
{
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    if (!in || !out)
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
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
        if (packets == 0)
        {
            ogg_stream_init(&input, ogg_page_serialno(&page));
            ogg_stream_init(&output, ogg_page_serialno(&page));
        }
        ogg_stream_pagein(&input, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&input, &packet) == 1)
        {
            std::vector<std::uint8_t> changed;
            if (packets == 2)
            {
                changed = change(std::vector<std::uint8_t>(packet.packet, packet.packet + packet.bytes));
                packet.packet = changed.data();
                packet.bytes = static_cast<long>(changed.size());
            }
            ogg_stream_packetin(&output, &packet);
            ++packets;
            if (packets == 1 || packets == 3 || packet.granulepos != -1 || packet.e_o_s)
                while (ogg_stream_flush(&output, &page) != 0)
                {
                    std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), out);
                    std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), out);
                }
        }
    }
    if (packets > 0)
    {
        ogg_stream_clear(&input);
        ogg_stream_clear(&output);
    }
    ogg_sync_clear(&sync);
    std::fclose(in);
    return std::fclose(out) == 0 && packets > 3;
}

// The Vorbis I format allows a codebook that lists values for no dimensions (lookup type
// 2); no floor or residue here reads vectors with it. Such a stream plays as it did without it.
TEST(VorbisSetupFile, UnusedValueListOfNoDimensionsPlays)
{
    TempFolder folder;
    WavFormat format;
    format.channels = 2;
    format.samplesPerSecond = 22050;
    format.bitsPerSample = 16;
    const std::vector<std::uint8_t> pcm = SoundTest::MakeTones({440.0, 660.0}, 22050, 22050, 16);
    const std::string wav = folder.Path("tones.wav");
    const std::string plain = folder.Path("plain.ogg");
    const std::string withBook = folder.Path("with_book.ogg");
    ASSERT_TRUE(WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())));
    ASSERT_TRUE(EncodeWavFileToOgg(wav.c_str(), plain.c_str(), 0.4f));
    const Book listOfNoDimensions{0, {1, 2, 2}, true, 2};
    ASSERT_TRUE(RewriteSetupHeader(plain, withBook, [&](const std::vector<std::uint8_t>& setup) {
        return AddCodebook(setup, listOfNoDimensions);
    }));

    SoundData::SetUpVorbisFunctions();
    SoundData expected;
    ASSERT_EQ(expected.LoadWhole(plain.c_str()), kSoundOk);
    SoundData sound;
    ASSERT_EQ(sound.LoadWhole(withBook.c_str()), kSoundOk);
    ASSERT_EQ(sound.GetDataSize(), expected.GetDataSize());
    EXPECT_TRUE(std::equal(sound.GetData(), sound.GetData() + sound.GetDataSize(), expected.GetData()));
    SoundData::ClearVorbisFunctions();
}

// A stream the fuzz target found: its second link's setup header holds a codebook whose lengths
// do not fill the code tree, and libvorbis divided by zero on it once the stream was read on.
TEST(VorbisSetupFile, StreamLibvorbisDividedByZeroOnIsRefusedInOneLine)
{
    TempFolder folder;
    const std::string path = folder.Path("unfilled_code_tree.ogg");
    std::filesystem::copy_file(std::string(EMBERHOLD_SOUND_TEST_DATA) + "/unfilled_code_tree.ogg", path);
    SoundData::SetUpVorbisFunctions();
    for (bool whole : {false, true})
    {
        SoundData sound;
        testing::internal::CaptureStderr();
        EXPECT_EQ(whole ? sound.LoadWhole(path.c_str()) : sound.Open(path.c_str()), kSoundBadFile);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("Refused sound \"" + path + "\": ", 0), 0u) << said;
        EXPECT_NE(said.find("codebook 10 codeword lengths"), std::string::npos) << said;
        EXPECT_NE(said.find("(link 1)"), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_FALSE(sound.IsOpen());
        EXPECT_EQ(sound.GetDataSize(), 0u);
        std::int32_t bytes = -1;
        EXPECT_EQ(sound.ReadChunk(bytes), kSoundNotOpen);
    }
    SoundData::ClearVorbisFunctions();
}

} // namespace
