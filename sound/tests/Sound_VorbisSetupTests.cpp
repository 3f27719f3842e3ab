#include "sound/Sound_SoundData.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"
#include "sound/tests/Sound_VorbisFixtures.h"

#include <gtest/gtest.h>

#include <ogg/ogg.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using SoundTest::TempFolder;
using namespace VorbisFixture;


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

struct BoundCase
{
    const char* name;
    std::vector<Book> books;
    const char* fault; // part of the refusal, or empty at the bounds
};

std::vector<Book> Books(std::initializer_list<std::pair<int, Book>> runs)
{
    std::vector<Book> books;
    for (const auto& [count, book] : runs)
        books.insert(books.end(), static_cast<std::size_t>(count), book);
    return books;
}

// What the decoder's set-up takes grows with the entries and table values a header lists: at
// each bound a header is accepted, one past it is refused before libvorbis sees it.
TEST(VorbisSetupPacket, WhatTheDecoderBuildsIsBounded)
{
    const Book atBook = WholeCode(kMostVorbisBookEntries);
    const Book lattice = WholeCode(kMostVorbisBookEntries, 16, true, 1); // 16 dimensions a entry
    const BoundCase cases[] = {
        {"BookAtTheBound", {atBook}, ""},
        {"BookPastTheBound", {WholeCode(kMostVorbisBookEntries + 1)}, "codebook 0 of 16385 entries, more than the 16384"},
        {"SetupAtTheBound", Books({{4, atBook}}), ""},
        {"SetupPastTheBound", Books({{4, atBook}, {1, WholeCode(1)}}),
         "more than the 65536 codebook entries the decoder is allowed (codebook 4 passes it)"},
        {"ValuesAtTheBound", {lattice}, ""},
        {"ValuesPastTheBound", {lattice, WholeCode(1, 1, true, 1)},
         "value tables hold more than the 262144 values the decoder is allowed (codebook 1 passes it)"},
    };
    for (const BoundCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::size_t readBytes = 0;
        const std::vector<std::uint8_t> packet = MakeSetup(SetupCase{c.name, c.books, 1, 0, -1}, readBytes);
        const std::string fault = FindUnsafeVorbisSetup(packet.data(), packet.size());
        if (*c.fault == '\0')
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }

    // Over the links of a chained file: the codewords set up (the most entries a setup may give,
    // all used), and the bytes unpacked and decoded (the most values a setup may give).
    struct FileCase
    {
        std::vector<Book> books;
        const char* fault;
    };
    const FileCase fileCases[] = {
        {Books({{4, atBook}}), "more than the 4194304 codewords the decoder is allowed to set up over all links"},
        {{lattice}, "take more than the 64 MB the decoder is allowed over all links"},
    };
    for (const FileCase& c : fileCases)
    {
        std::size_t readBytes = 0;
        const std::vector<std::uint8_t> packet = MakeSetup(SetupCase{"", c.books, 1, 0, -1}, readBytes);
        VorbisSetupSize one;
        ASSERT_EQ(FindUnsafeVorbisSetup(packet.data(), packet.size(), &one), "");
        const auto links = static_cast<int>(std::min(kMostVorbisFileUsedEntries / one.usedEntries,
                                                     kMostVorbisFileBytes / (one.unpackedBytes + one.decoderBytes)));
        // A link's other streams vorbisfile passes over: checked, never counted.
        VorbisSetupBudget budget;
        for (int link = 0; link < links; ++link)
        {
            ASSERT_EQ(budget.Add(link, packet.data(), packet.size()), "") << link;
            ASSERT_EQ(budget.Check(link, packet.data(), packet.size()), "") << link;
        }
        const std::string fault = budget.Add(links, packet.data(), packet.size());
        EXPECT_NE(fault.find(std::string(c.fault) + " (link " + std::to_string(links) + ")"), std::string::npos)
            << fault;
    }
}

TEST(VorbisSetupPacket, OtherPacketsAreRefused)
{
    const std::uint8_t identification[] = {1, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0};
    const std::uint8_t notVorbis[] = {5, 'v', 'o', 'r', 'b', 'i', 'z', 0, 0, 0, 0};
    EXPECT_NE(FindUnsafeVorbisSetup(identification, sizeof identification), "");
    EXPECT_NE(FindUnsafeVorbisSetup(notVorbis, sizeof notVorbis), "");
    // Larger than any header is held: refused before it is copied.
    std::vector<std::uint8_t> huge(kMostVorbisHeaderBytes + 1);
    std::memcpy(huge.data(), "\x05vorbis", 7);
    EXPECT_EQ(FindUnsafeVorbisSetup(huge.data(), huge.size()), "its Vorbis setup header takes more than 16 MB");

    // A refusal names the link the header lies in after the first, counted from 0, whether
    // vorbisfile decodes its stream or passes over it.
    const std::string why = "its third header packet is not a Vorbis setup header";
    VorbisSetupBudget budget;
    EXPECT_EQ(budget.Check(0, notVorbis, sizeof notVorbis), why);
    EXPECT_EQ(budget.Check(3, notVorbis, sizeof notVorbis), why + " (link 3)");
    EXPECT_EQ(budget.Add(0, notVorbis, sizeof notVorbis), why);
    EXPECT_EQ(budget.Add(5, notVorbis, sizeof notVorbis), why + " (link 5)");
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

// Fuzzed headers that cost libvorbis more than any real file (a stack overflow in its decoder
// set-up; seconds of sorting), and headers at and past the bounds: refused in one line before
// vorbisfile opens the file, whole or streamed; within the bounds every link still plays.
struct AskingCase
{
    const char* name;
    std::string file;                  // in the test data, or empty for a made one
    std::uint64_t entries = 0;         // a made file's entries a link
    int links = 1;
    const char* fault = "";            // part of the refusal, or empty when it loads
};

void PrintTo(const AskingCase& c, std::ostream* out)
{
    *out << c.name;
}

class VorbisSetupAsking : public ::testing::TestWithParam<AskingCase>
{
};

TEST_P(VorbisSetupAsking, IsRefusedInOneLineOrLoadsWhole)
{
    const AskingCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.Path("asking.ogg");
    if (c.file.empty())
        ASSERT_TRUE(WriteOggAsking(path, c.entries, c.links));
    else
        std::filesystem::copy_file(std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + c.file, path);
    SoundData::SetUpVorbisFunctions();
    for (bool whole : {false, true})
    {
        SCOPED_TRACE(whole ? "whole" : "streamed");
        SoundData sound;
        testing::internal::CaptureStderr();
        const int code = whole ? sound.LoadWhole(path.c_str()) : sound.Open(path.c_str());
        const std::string said = testing::internal::GetCapturedStderr();
        if (*c.fault != '\0')
        {
            EXPECT_EQ(code, kSoundBadFile);
            EXPECT_EQ(said.rfind("Refused sound \"" + path + "\": ", 0), 0u) << said;
            EXPECT_NE(said.find(c.fault), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_FALSE(sound.IsOpen());
            continue;
        }
        ASSERT_EQ(code, kSoundOk) << said;
        EXPECT_EQ(said, "");
        // Every link decodes: each decoder is built as its link is reached.
        const std::uint64_t stated = sound.GetDataSize();
        EXPECT_EQ(stated, c.links * 2205u * 4u);
        if (whole)
        {
            EXPECT_EQ(sound.GetDataSize(), stated);
            continue;
        }
        ASSERT_TRUE(sound.AllocateChunkBuffer(sound.ComputeChunkSize(0.05)));
        std::uint64_t streamed = 0;
        for (std::int32_t bytes = 1; bytes > 0;)
        {
            ASSERT_EQ(sound.ReadChunk(bytes), kSoundOk);
            streamed += static_cast<std::uint64_t>(bytes);
        }
        EXPECT_EQ(streamed, stated);
    }
    SoundData::ClearVorbisFunctions();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorbisSetupAsking,
    ::testing::Values(
        AskingCase{"OneBookOf2097152Entries", "ogg_215_bytes_one_book_2097152_entries.ogg", 0, 1,
                   "its Vorbis setup header lists codebook 1 of 2097152 entries, more than the 16384 the decoder is allowed"},
        AskingCase{"BooksOf65536Entries", "ogg_3114_bytes_255_books_65536_entries.ogg", 0, 1,
                   "lists codebook 1 of 65536 entries"},
        // vorbisfile would unpack half a gigabyte of lengths while opening it.
        AskingCase{"BooksOf2097152Entries", "ogg_3275_bytes_255_books_2097152_entries.ogg", 0, 1,
                   "lists codebook 1 of 2097152 entries"},
        AskingCase{"SetupAtTheBound", "", kMostVorbisSetupEntries, 1},
        AskingCase{"SetupPastTheBound", "", kMostVorbisSetupEntries + 1, 1, "more than the 65536 codebook entries"},
        AskingCase{"LinksAtTheBound", "", kMostVorbisSetupEntries, 64},
        // Some of the real books' entries have no codeword: a few links more pass the bound.
        AskingCase{"LinksPastTheBound", "", kMostVorbisSetupEntries, 80,
                   "more than the 4194304 codewords the decoder is allowed to set up over all links (link "}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest setup headers libvorbis's encoder writes (the most entries in all: six channels
// at quality 9; the largest book: 6561 entries, at 96 kHz) load as vorbisfile alone decodes them.
TEST(VorbisSetupFile, LargestRealSetupsLoad)
{
    SoundData::SetUpVorbisFunctions();
    for (const char* name : {"oggenc_q9_six_channels_48000.ogg", "oggenc_q5_stereo_96000.ogg"})
    {
        SCOPED_TRACE(name);
        const std::string path = std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + name;
        const SoundTest::DecodedOgg expected = SoundTest::DecodeOgg(path);
        ASSERT_TRUE(expected.opened);
        SoundData sound;
        ASSERT_EQ(sound.LoadWhole(path.c_str()), kSoundOk);
        EXPECT_EQ(sound.GetDataSize(), expected.samples.size() * 2);
        if (expected.channels == 2)
        {
            EXPECT_TRUE(std::equal(expected.samples.begin(), expected.samples.end(),
                                   reinterpret_cast<const std::int16_t*>(sound.GetData())));
        }
    }
    SoundData::ClearVorbisFunctions();
}

// vorbisfile looks for pages from the middle of others while it searches for links: a stream
// start hidden inside a page (here a copy of the first page, after the setup header's end, where
// libvorbis reads nothing) could begin a link no straight read of the pages shows.
TEST(VorbisSetupFile, AStreamStartHiddenInsideAPageIsRefused)
{
    TempFolder folder;
    const std::string plain = folder.Path("plain.ogg");
    const std::string hiding = folder.Path("hiding.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(plain, 2, 22050, 2205));
    std::vector<std::uint8_t> firstPage(58); // 27 header bytes, one lacing value, the 30-byte identification
    std::FILE* file = std::fopen(plain.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fread(firstPage.data(), 1, firstPage.size(), file), firstPage.size());
    std::fclose(file);
    ASSERT_TRUE(RewriteSetupHeader(plain, hiding, [&](std::vector<std::uint8_t> setup) {
        setup.insert(setup.end(), firstPage.begin(), firstPage.end());
        return setup;
    }));
    SoundData::SetUpVorbisFunctions();
    SoundData sound;
    ASSERT_EQ(sound.LoadWhole(plain.c_str()), kSoundOk);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sound.LoadWhole(hiding.c_str()), kSoundBadFile);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("holds what looks like the start of another stream"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    SoundData::ClearVorbisFunctions();
}

} // namespace
