// What lies around, between and inside the pages of an Ogg Vorbis file, and what its pages
// state: tags and padding real files carry load exactly; junk that looks like pages, pages hidden
// in others, more links than the bound and links that state no frames while holding audio are
// refused in one line, the same way on every file system.

#include "sound/Sound_SoundData.h"
#include "sound/Sound_VorbisSetup.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/tests/Sound_TestHelpers.h"
#include "sound/tests/Sound_VorbisFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using SoundTest::OggPages;
using SoundTest::ReadBytes;
using SoundTest::Reseal;
using SoundTest::TempFolder;
using Bytes = std::vector<std::uint8_t>;

Bytes DataBytes(const std::string& name)
{
    return ReadBytes(std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + name);
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes joined;
    for (const Bytes& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// An ID3v2.3 tag of one frame of `size` bytes (a picture, say) before the file.
Bytes Id3v2(std::size_t size)
{
    Bytes frame = Text("APIC");
    for (int shift : {24, 16, 8, 0})
        frame.push_back(static_cast<std::uint8_t>(size >> shift));
    frame.insert(frame.end(), {0, 0});
    std::mt19937 random(7);
    for (std::size_t i = 0; i < size; ++i)
        frame.push_back(static_cast<std::uint8_t>(random()));
    Bytes tag = Text("ID3");
    tag.insert(tag.end(), {3, 0, 0});
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<std::uint8_t>((frame.size() >> shift) & 0x7F));
    tag.insert(tag.end(), frame.begin(), frame.end());
    return tag;
}

Bytes Id3v1()
{
    Bytes tag = Text("TAG");
    tag.resize(128, 0);
    std::memcpy(tag.data() + 3, "A title", 7);
    return tag;
}

Bytes ApeV2()
{
    const Bytes item = Join({{7, 0, 0, 0, 0, 0, 0, 0}, Text("Title"), {0}, Text("A title")});
    const auto frame = [&](std::uint8_t flags)
    {
        Bytes bytes = Text("APETAGEX");
        const std::uint32_t size = static_cast<std::uint32_t>(item.size() + 32);
        for (std::uint32_t field : {2000u, size, 1u})
            for (int shift : {0, 8, 16, 24})
                bytes.push_back(static_cast<std::uint8_t>(field >> shift));
        bytes.insert(bytes.end(), {0, 0, 0, flags});
        bytes.resize(32, 0);
        return bytes;
    };
    return Join({frame(0xA0), item, frame(0x80)});
}

// "OggS" and three 0xFF bytes, repeated: every capture pattern claims 255 lacing values (about
// 41 KB) that libogg checksums before it finds no page there.
Bytes DenseFalsePages(std::size_t size)
{
    Bytes bytes(size, 0xFF);
    for (std::size_t at = 0; at + 4 <= size; at += 7)
        std::memcpy(bytes.data() + at, "OggS", 4);
    return bytes;
}

// The copy of an Ogg stream with its serial number changed, every page sealed again.
Bytes WithSerial(Bytes ogg, std::uint32_t serial)
{
    for (const auto& [at, length] : OggPages(ogg))
    {
        for (int i = 0; i < 4; ++i)
            ogg[at + 14 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
        Reseal(ogg, at, length);
    }
    return ogg;
}

void SetGranule(Bytes& ogg, std::size_t at, std::int64_t granule)
{
    for (int i = 0; i < 8; ++i)
        ogg[at + 6 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i));
}

// What a whole load and a stream read to its end give, and what the loader said.
struct Loaded
{
    int code = kSoundBadFile;
    Bytes whole;
    Bytes streamed;
    std::string said;
};

Loaded Load(const std::string& path)
{
    Loaded loaded;
    testing::internal::CaptureStderr();
    SoundData sound;
    loaded.code = sound.LoadWhole(path.c_str());
    if (loaded.code == kSoundOk)
        loaded.whole.assign(sound.GetData(), sound.GetData() + sound.GetDataSize());
    SoundData stream;
    if (stream.Open(path.c_str()) == kSoundOk && stream.AllocateChunkBuffer(stream.ComputeChunkSize(0.25)))
        for (std::int32_t bytes = 0; stream.ReadChunk(bytes) == kSoundOk && bytes > 0;)
            loaded.streamed.insert(loaded.streamed.end(), stream.GetData(), stream.GetData() + bytes);
    loaded.said = testing::internal::GetCapturedStderr();
    return loaded;
}

// Stereo noise at 44.1 kHz encoded by the engine's converter (libvorbis): a page every few KB.
Bytes Noise(const TempFolder& folder, std::uint32_t frames, float quality)
{
    const std::string wav = folder.Path("noise.wav");
    const std::string ogg = folder.Path("noise.ogg");
    WavFormat format;
    format.channels = 2;
    format.samplesPerSecond = 44100;
    format.bitsPerSample = 16;
    std::mt19937 random(11);
    Bytes pcm(frames * 4u);
    for (std::uint8_t& byte : pcm)
        byte = static_cast<std::uint8_t>(random());
    if (!WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())) ||
        !EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), quality))
        return {};
    return ReadBytes(ogg);
}

class OggPagesTest : public ::testing::Test
{
protected:
    void SetUp() override { SoundData::SetUpVorbisFunctions(); }
    void TearDown() override { SoundData::ClearVorbisFunctions(); }

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder.Path(name);
        EXPECT_TRUE(SoundTest::WriteBytes(path, bytes));
        return path;
    }

    // Refused in one line naming the file and `why`, whole and opened for a stream.
    static void ExpectRefused(const std::string& path, const std::string& why)
    {
        for (bool whole : {true, false})
        {
            SoundData sound;
            testing::internal::CaptureStderr();
            EXPECT_EQ(whole ? sound.LoadWhole(path.c_str()) : sound.Open(path.c_str()), kSoundBadFile);
            const std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(said.rfind("Refused sound \"" + path + "\": ", 0), 0u) << said;
            EXPECT_NE(said.find(why), std::string::npos) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
            EXPECT_FALSE(sound.IsOpen());
        }
    }

    TempFolder folder;
};

// About one real file in 256 ends in 0x4F ("O"). With a tag, padding or text after it, the bytes
// after its last page cannot complete a page that begins there, and it loads as it is without
// them. Only a page libogg accepts there (one vorbisfile's search could find) is refused.
TEST_F(OggPagesTest, AFileWhoseLastPageEndsInOLoadsWithWhatRealFilesPutAfterIt)
{
    const Bytes plain = DataBytes("ogg_16416_bytes_last_page_ends_in_O.ogg");
    ASSERT_EQ(plain.back(), 'O');
    const Loaded expected = Load(Write("plain.ogg", plain));
    ASSERT_EQ(expected.code, kSoundOk) << expected.said;
    ASSERT_EQ(expected.whole.size(), 177016u);
    ASSERT_EQ(expected.streamed, expected.whole);

    const std::pair<const char*, Bytes> cases[] = {
        {"id3v1_as_tagged", DataBytes("ogg_16544_bytes_last_page_ends_in_O_then_id3v1.ogg")},
        {"id3v1", Join({plain, Id3v1()})},
        {"apev2", Join({plain, ApeV2()})},
        {"apev2_id3v1", Join({plain, ApeV2(), Id3v1()})},
        {"zeros", Join({plain, Bytes(4096, 0)})},
        {"text", Join({plain, Text("Recorded at home, 2024\n")})},
        // The capture pattern goes on, but what it begins fails libogg's checksum.
        {"pattern_then_junk", Join({plain, Text("ggS"), Bytes(300, 0x11)})},
    };
    for (const auto& [name, bytes] : cases)
    {
        SCOPED_TRACE(name);
        const Loaded loaded = Load(Write(std::string(name) + ".ogg", bytes));
        EXPECT_EQ(loaded.code, kSoundOk);
        EXPECT_EQ(loaded.said, "");
        EXPECT_TRUE(loaded.whole == expected.whole);
        EXPECT_TRUE(loaded.streamed == expected.whole);
    }
}

// vorbisfile seeks into the middle of pages while it searches for links and for a sample, and
// reads on from there: a page libogg accepts that begins inside another, or across its end,
// would be met by such a search and by no straight read of the file.
TEST_F(OggPagesTest, APageHiddenInsideOrAcrossAnotherIsRefused)
{
    const Bytes endsInO = DataBytes("ogg_16416_bytes_last_page_ends_in_O.ogg");
    const std::string tone = folder.Path("tone.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(tone, 2, 22050, 22050));
    const Bytes toneBytes = ReadBytes(tone);
    const auto pages = OggPages(toneBytes);
    ASSERT_GE(pages.size(), 3u);
    // An audio page of another stream, whole.
    const Bytes audioPage =
        WithSerial(Bytes(toneBytes.begin() + static_cast<long>(pages[2].first),
                         toneBytes.begin() + static_cast<long>(pages[2].first + pages[2].second)),
                   77);

    // Its first byte is the last page's last: "O".
    const std::string across =
        Write("across.ogg", Join({endsInO, Bytes(audioPage.begin() + 1, audioPage.end())}));
    ExpectRefused(across, "begins inside the page before it (a page hidden inside or across pages)");

    // Inside the setup header, after what libvorbis reads of it.
    const std::string inside = folder.Path("inside.ogg");
    ASSERT_TRUE(VorbisFixture::RewriteSetupHeader(tone, inside,
                                                  [&](std::vector<std::uint8_t> setup)
                                                  {
                                                      setup.insert(setup.end(), audioPage.begin(),
                                                                   audioPage.end());
                                                      return setup;
                                                  }));
    ExpectRefused(inside, "begins inside the page before it (a page hidden inside or across pages)");
}

// Capture patterns that begin no page cost libogg a checksum of all the bytes their headers
// claim: "OggS" and three 0xFF bytes repeated made it checksum 41 KB for every 7 bytes, and a
// real sound with a megabyte of them after it took over half a minute to load, then played.
// Whatever their amount, before or after a real sound or inside one of its pages, they are
// refused in one line once they pass the bound; so is junk between pages past its bounds.
TEST_F(OggPagesTest, JunkThatLooksLikePagesIsRefused)
{
    const std::string tone = folder.Path("tone.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(tone, 1, 22050, 2205));
    const Bytes real = ReadBytes(tone);
    const std::string why = "of what looks like Ogg pages but is not";
    for (std::size_t size : {std::size_t{100} << 10, std::size_t{1} << 20, std::size_t{10} << 20})
    {
        SCOPED_TRACE(size);
        ExpectRefused(Write("alone.ogg", DenseFalsePages(size)), why);
        ExpectRefused(Write("after_real.ogg", Join({real, DenseFalsePages(size)})), why);
    }
    // Between two links vorbisfile searches back through junk 64 KB at a time, each step reading
    // on to the next link: a megabyte of "O" (each stops the search) cost a fifth of a second
    // and loads, ten megabytes seven seconds. Junk past the bounds between pages is refused.
    const Bytes next = WithSerial(real, 4242);
    ExpectRefused(Write("stops_between.ogg", Join({real, Bytes(2 << 20, 'O'), next})),
                  "their count times the 64 KB steps of a search back through it passes 33554432");
    ExpectRefused(Write("junk_between.ogg", Join({real, Bytes((16 << 20) + 1, 0), next})),
                  "more than 16 MB of junk between two of its Ogg pages");
    ExpectRefused(Write("junk_twice_between.ogg",
                        Join({real, Bytes(12 << 20, 0), next, Bytes(12 << 20, 0), WithSerial(real, 4343)})),
                  "too much junk between its Ogg pages: its stretches' bytes, each times the 64 KB steps");
    // False pages within their bound 4 MB into the file, but checksummed again at every step back
    // through the 8 MB stretch around them.
    ExpectRefused(Write("false_pages_far_between.ogg",
                        Join({real, Bytes(4 << 20, 0), DenseFalsePages(700), Bytes(4 << 20, 0), next})),
                  "what those claim, times the 64 KB steps of a search back through it, passes 268435456");

    // After what libvorbis reads of the setup header, on its one page (no pattern cut by the end).
    const std::string inPage = folder.Path("in_page.ogg");
    ASSERT_TRUE(VorbisFixture::RewriteSetupHeader(tone, inPage,
                                                  [&](std::vector<std::uint8_t> setup)
                                                  {
                                                      const Bytes junk = DenseFalsePages(7 * 8400);
                                                      setup.insert(setup.end(), junk.begin(), junk.end());
                                                      return setup;
                                                  }));
    ASSERT_EQ(OggPages(ReadBytes(inPage)).size(), 3u);
    ExpectRefused(inPage, why);
}

// What real files carry before, between and after their pages loads, and decodes as without it:
// vorbisfile is shown the pages alone. It looked for the first page within 64 KB, so an ID3v2
// tag with a picture before the pages made it refuse the file.
TEST_F(OggPagesTest, WhatRealFilesCarryAroundTheirPagesLoads)
{
    const std::string first = folder.Path("first.ogg");
    const std::string second = folder.Path("second.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(first, 2, 22050, 22050));
    ASSERT_TRUE(SoundTesting::WriteToneOgg(second, 2, 22050, 11025));
    const Bytes one = ReadBytes(first);
    const Bytes two = ReadBytes(second);
    const Loaded single = Load(first);
    const Loaded chain = Load(Write("chain.ogg", Join({one, two})));
    ASSERT_EQ(single.code, kSoundOk);
    ASSERT_EQ(chain.code, kSoundOk);
    ASSERT_EQ(chain.whole.size(), (22050u + 11025u) * 4);
    const Bytes three = WithSerial(one, 5151);
    const Loaded chain3 = Load(Write("chain3.ogg", Join({one, two, three})));
    ASSERT_EQ(chain3.code, kSoundOk);

    std::mt19937 random(3);
    Bytes noise(1 << 20);
    for (std::uint8_t& byte : noise)
        byte = static_cast<std::uint8_t>(random());
    const std::tuple<const char*, Bytes, const Loaded*> cases[] = {
        {"picture_tag_before", Join({Id3v2(300 << 10), one}), &single},
        {"zeros_before", Join({Bytes(1 << 20, 0), one}), &single},
        {"noise_after", Join({one, noise}), &single},
        {"zeros_between_links", Join({one, Bytes(1 << 20, 0), two}), &chain},
        {"noise_between_links", Join({one, noise, two}), &chain},
        {"tags_between_links", Join({one, Id3v1(), Id3v2(300 << 10), two}), &chain},
        {"stops_between_links", Join({one, Bytes(1 << 20, 'O'), two}), &chain},
        // More junk in all than the bound on one stretch, in stretches under it.
        {"zeros_between_three_links", Join({one, Bytes(17 << 19, 0), two, Bytes(17 << 19, 0), three}),
         &chain3},
    };
    for (const auto& [name, bytes, expected] : cases)
    {
        SCOPED_TRACE(name);
        const Loaded loaded = Load(Write(std::string(name) + ".ogg", bytes));
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.said, "");
        EXPECT_TRUE(loaded.whole == expected->whole);
        EXPECT_TRUE(loaded.streamed == expected->whole);
    }

    // Damaged pages are skipped as vorbisfile alone skips them, decoding on after each gap. So
    // is a run of damaged pages longer than the bound on false pages: each claims only its own
    // bytes.
    Bytes damaged = Noise(folder, 44100, 0.5f);
    const auto pages = OggPages(damaged);
    ASSERT_GE(pages.size(), 6u);
    for (std::size_t page : {3u, 5u})
        damaged[pages[page].first + pages[page].second / 2] ^= 0x20;
    const Bytes brokenPage(damaged.begin() + static_cast<long>(pages[3].first),
                           damaged.begin() + static_cast<long>(pages[3].first + pages[3].second));
    Bytes stretch;
    while (stretch.size() < (std::size_t{3} << 19))
        stretch.insert(stretch.end(), brokenPage.begin(), brokenPage.end());
    Bytes damagedThrough = damaged;
    damagedThrough.insert(damagedThrough.begin() + static_cast<long>(pages[4].first), stretch.begin(),
                          stretch.end());
    for (const auto& [name, bytes] :
         {std::pair{"damaged", damaged}, std::pair{"damaged_through", damagedThrough}})
    {
        SCOPED_TRACE(name);
        const std::string path = Write(std::string(name) + ".ogg", bytes);
        Bytes alone;
        OggVorbis_File file;
        ASSERT_EQ(ov_fopen(path.c_str(), &file), 0);
        char buffer[4096];
        for (long count; (count = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, nullptr)) != 0;)
            if (count > 0)
                alone.insert(alone.end(), buffer, buffer + count);
        ov_clear(&file);
        ASSERT_LT(alone.size(), 44100u * 4);
        const Loaded loaded = Load(path);
        ASSERT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == alone);
        EXPECT_TRUE(loaded.streamed == alone);
    }
}

// 30,000 tiny links overflowed the stack of vorbisfile's recursive search for links. A chain of
// up to kMostOggLinks links (a link of 189 bytes: three packets of short blocks) loads whole and
// streamed; one more is refused before vorbisfile sees it.
TEST_F(OggPagesTest, ChainsUpToTheLinkBoundLoadAndOneMoreIsRefused)
{
    Bytes link = DataBytes("ogg_189_bytes_one_tiny_link.ogg");
    const auto pages = OggPages(link);
    ASSERT_EQ(pages.size(), 3u);
    link[pages[0].first + 56] = 0x88; // 256-frame blocks, long and short
    SetGranule(link, pages[2].first, 256);
    const auto chain = [&](int links)
    {
        Bytes bytes;
        for (int i = 0; i < links; ++i)
        {
            const Bytes copy = WithSerial(link, 1000u + static_cast<std::uint32_t>(i));
            bytes.insert(bytes.end(), copy.begin(), copy.end());
        }
        return bytes;
    };
    const Loaded atBound = Load(Write("at_bound.ogg", chain(kMostOggLinks)));
    ASSERT_EQ(atBound.code, kSoundOk) << atBound.said;
    EXPECT_EQ(atBound.whole.size(), kMostOggLinks * 256u * 4u);
    EXPECT_TRUE(atBound.streamed == atBound.whole);
    ExpectRefused(Write("past_bound.ogg", chain(kMostOggLinks + 1)), "it chains more than 512 links");
}

// vorbisfile gives up a file with a later link it cannot read, and loses what it had built for
// the links before (their headers, its lists of serial numbers): a few KB each time such a file
// was opened. Such a link, and a page of no stream its link began (which vorbisfile takes for
// the start of a link), are refused before vorbisfile opens the file.
TEST_F(OggPagesTest, ALinkVorbisfileCannotReadIsRefused)
{
    const Bytes link = DataBytes("ogg_189_bytes_one_tiny_link.ogg");
    const auto pages = OggPages(link);
    ASSERT_EQ(pages.size(), 3u);
    const auto page = [&](const Bytes& bytes, std::size_t index)
    {
        return Bytes(bytes.begin() + static_cast<long>(pages[index].first),
                     bytes.begin() + static_cast<long>(pages[index].first + pages[index].second));
    };
    const Bytes next = WithSerial(link, 4242);
    const Bytes last = WithSerial(link, 4343);
    Bytes notVorbis = next;
    notVorbis[pages[0].first + 27 + 1 + 6] = 'z'; // "\x01vorbiz"
    Reseal(notVorbis, pages[0].first, pages[0].second);
    Bytes brokenComment = next;
    const std::size_t comment = pages[1].first + 27 + brokenComment[pages[1].first + 26];
    ASSERT_EQ(std::memcmp(brokenComment.data() + comment, "\x03vorbis", 7), 0);
    brokenComment[comment + 10] = 0x7F; // a vendor string longer than the packet
    Reseal(brokenComment, pages[1].first, pages[1].second);

    const std::pair<const char*, Bytes> cases[] = {
        {"its link 1 has no whole Vorbis headers", page(next, 0)},
        {"its link 1 has no Vorbis stream", notVorbis},
        {"its link 1 has no whole Vorbis headers", brokenComment},
        // Looking for its first granule position, vorbisfile reads the next link's first page.
        {"its link 1 has no page after its Vorbis headers that gives a granule position",
         Join({page(next, 0), page(next, 1), last})},
        {"belongs to no stream its link began", Join({page(WithSerial(link, 77), 2), next})},
        {"its Ogg stream 4242 begins twice in one link", Join({page(notVorbis, 0), next})},
    };
    int index = 0;
    for (const auto& [why, after] : cases)
    {
        SCOPED_TRACE(why);
        ExpectRefused(Write("chain" + std::to_string(index++) + ".ogg", Join({link, after})), why);
    }
}

struct GranuleCase
{
    const char* name;
    std::function<Bytes(const TempFolder&)> make;
    const char* refusal;   // part of the one line, or empty when it loads
    std::size_t bytes = 0; // when it loads
};

void PrintTo(const GranuleCase& c, std::ostream* out)
{
    *out << c.name;
}

// The pages of a real encoding at the highest quality (73 KB), its audio pages' granule
// positions set to `granule` (0, or -1 for none): the stream states no frames while 64 KB of
// pages hold audio, and vorbisfile's guess for its start divided 0 by 0 and sought near 2^63. On
// tmpfs that seek succeeded and vorbisfile stepped back 64 KB at a time for good; on disk it
// failed and the file was refused.
Bytes Silenced(const TempFolder& folder, std::int64_t granule)
{
    Bytes bytes = Noise(folder, 44100 * 3 / 2, 1.0f);
    const auto pages = OggPages(bytes);
    for (std::size_t page = 2; page < pages.size(); ++page)
    {
        SetGranule(bytes, pages[page].first, granule);
        Reseal(bytes, pages[page].first, pages[page].second);
    }
    return bytes;
}

// An encoding of `frames` frames by the engine's converter (libvorbis): an empty input gives the
// headers and one audio page at granule position 0.
Bytes Encoded(const TempFolder& folder, std::uint32_t frames)
{
    const std::string wav = folder.Path("short.wav");
    const std::string ogg = folder.Path("short.ogg");
    WavFormat format;
    format.channels = 2;
    format.samplesPerSecond = 44100;
    format.bitsPerSample = 16;
    const Bytes pcm(frames * 4u, 0x10);
    if (!WavWriter::WriteFile(wav.c_str(), format, pcm.data(), static_cast<std::uint32_t>(pcm.size())) ||
        !EncodeWavFileToOgg(wav.c_str(), ogg.c_str(), 0.4f))
        return {};
    return ReadBytes(ogg);
}

class OggGranules : public ::testing::TestWithParam<GranuleCase>
{
protected:
    void SetUp() override { SoundData::SetUpVorbisFunctions(); }
    void TearDown() override { SoundData::ClearVorbisFunctions(); }
};

// Each shape gives one answer from a tmpfs folder and from a disk folder: vorbisfile's seeks stay
// within the file, and a link that states no frames while two or more of its pages hold audio is
// refused before vorbisfile opens it. Empty and very short encodings load or are refused as
// before.
TEST_P(OggGranules, OneAnswerOnEveryFileSystem)
{
    const GranuleCase& c = GetParam();
    TempFolder scratch;
    const Bytes bytes = c.make(scratch);
    ASSERT_FALSE(bytes.empty());
    std::vector<std::string> parents = {"/var/tmp"};
    if (access("/dev/shm", W_OK) == 0)
        parents.push_back("/dev/shm");
    std::vector<std::string> answers;
    for (const std::string& parent : parents)
    {
        SCOPED_TRACE(parent);
        TempFolder folder(parent);
        ASSERT_TRUE(folder.IsMade());
        const std::string path = folder.Path("sound.ogg");
        ASSERT_TRUE(SoundTest::WriteBytes(path, bytes));
        const Loaded loaded = Load(path);
        if (*c.refusal == '\0')
        {
            EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
            EXPECT_EQ(loaded.said, "");
            EXPECT_EQ(loaded.whole.size(), c.bytes);
            EXPECT_TRUE(loaded.streamed == loaded.whole);
        }
        else
        {
            EXPECT_EQ(loaded.code, kSoundBadFile);
            // The whole load's line and the stream's open's line.
            const std::string line = "Refused sound \"" + path + "\": ";
            EXPECT_EQ(loaded.said.rfind(line, 0), 0u) << loaded.said;
            EXPECT_NE(loaded.said.find(c.refusal), std::string::npos) << loaded.said;
            EXPECT_EQ(std::count(loaded.said.begin(), loaded.said.end(), '\n'), 2) << loaded.said;
        }
        std::string answer = loaded.said;
        for (std::size_t at; (at = answer.find(path)) != std::string::npos;)
            answer.replace(at, path.size(), "<path>");
        answers.push_back(answer + std::to_string(loaded.whole.size()));
    }
    EXPECT_EQ(std::count(answers.begin(), answers.end(), answers.front()), static_cast<long>(answers.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, OggGranules,
    ::testing::Values(
        GranuleCase{"GranulesZeroed", [](const TempFolder& f) { return Silenced(f, 0); },
                    "its Vorbis stream states no frames"},
        GranuleCase{"GranulesUnset", [](const TempFolder& f) { return Silenced(f, -1); },
                    "its Vorbis stream states no frames"},
        GranuleCase{
            "FuzzedStatingItsFirstFrameLast",
            [](const TempFolder&) { return DataBytes("ogg_77393_bytes_seek_near_2_63_on_tmpfs.ogg"); },
            "its Vorbis stream states no frames (its last granule position is 960, its first frame 960)"},
        GranuleCase{"FuzzedWithAPageHiddenInAnother",
                    [](const TempFolder&)
                    { return DataBytes("ogg_72054_bytes_seek_near_2_63_on_tmpfs.ogg"); },
                    "begins inside the page before it"},
        GranuleCase{"EmptyEncoding", [](const TempFolder& f) { return Encoded(f, 0); }, "", 0},
        GranuleCase{"OneFrame", [](const TempFolder& f) { return Encoded(f, 1); }, "", 4},
        // The headers alone, as ffmpeg's libvorbis encoder writes an empty input.
        GranuleCase{"HeadersOnly",
                    [](const TempFolder& f)
                    {
                        Bytes bytes = Encoded(f, 0);
                        const auto pages = OggPages(bytes);
                        bytes.resize(pages.size() == 3 ? pages[2].first : 0);
                        return bytes;
                    },
                    "it holds no sound"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
