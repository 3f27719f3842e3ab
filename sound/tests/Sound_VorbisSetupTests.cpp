#include "sound/Sound_SoundData.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/tests/Sound_TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The packet, and in `readBytes` how many of its bytes the check must read.
std::vector<std::uint8_t> MakeSetup(const SetupCase& c, std::size_t& readBytes)
{
    BitWriter bits;
    bits.Write(5, 8);
    for (char letter : std::string("vorbis"))
        bits.Write(static_cast<unsigned char>(letter), 8);
    bits.Write(c.books.size() - 1, 8);
    for (const Book& book : c.books)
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
        bits.Write(book.valueTable ? 2 : 0, 4); // a value per entry and dimension
        if (book.valueTable)
        {
            bits.Write(0, 32);
            bits.Write(0, 32);
            bits.Write(3, 4); // 4-bit values
            bits.Write(0, 1);
            for (std::size_t i = 0; i < book.lengths.size() * book.dimensions; ++i)
                bits.Write(i & 15, 4);
        }
    }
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

INSTANTIATE_TEST_SUITE_P(
    Cases, VorbisSetup,
    ::testing::Values(
        SetupCase{"WholeCodeTrees", {kScalar, kPair}, 1, 0, 1},
        SetupCase{"SingleEntryOfOneBit", {Book{1, {1}}, kPair}, 1, 0, 1},
        SetupCase{"SparseWholeTree", {Book{1, {0, 1, 0, 2, 2}}, kPair}, 1, 0, 1},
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
        SetupCase{"ValueTableOfNoDimensions", {kScalar, Book{0, {1, 1}, true}}, 1, 0, -1, false,
                  "codebook 1 a value table but no dimensions"},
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
