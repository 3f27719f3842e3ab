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

#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using SoundTest::LoadedSound;
using SoundTest::LoadWholeAndStreamed;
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

using Loaded = LoadedSound;

Loaded Load(const std::string& path)
{
    return LoadWholeAndStreamed(path);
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
                    "it holds no sound"},
        // Its first audio page near the least granule position: vorbisfile's count of the frames
        // before the first wraps past the greatest, and the stream states none.
        GranuleCase{"FirstAudioPageNearTheLeast",
                    [](const TempFolder& f)
                    {
                        Bytes bytes = Noise(f, 44100, 0.5f);
                        const auto pages = OggPages(bytes);
                        SetGranule(bytes, pages[2].first, std::numeric_limits<std::int64_t>::min() + 700);
                        Reseal(bytes, pages[2].first, pages[2].second);
                        return bytes;
                    },
                    "its Vorbis stream states no frames (its last granule position is "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace
{

// A page of stream `serial` holding `packet` whole (no segments when it is empty).
Bytes Page(std::uint32_t serial, std::uint32_t sequence, std::uint8_t flags, std::int64_t granule,
           const Bytes& packet)
{
    Bytes page = Text("OggS");
    page.push_back(0);
    page.push_back(flags);
    for (int i = 0; i < 8; ++i)
        page.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(granule) >> (8 * i)));
    for (std::uint32_t field : {serial, sequence, 0u})
        for (int i = 0; i < 4; ++i)
            page.push_back(static_cast<std::uint8_t>(field >> (8 * i)));
    Bytes lacing(packet.size() / 255, 255);
    if (!packet.empty())
        lacing.push_back(static_cast<std::uint8_t>(packet.size() % 255));
    page.push_back(static_cast<std::uint8_t>(lacing.size()));
    page = Join({page, lacing, packet});
    Reseal(page, 0, page.size());
    return page;
}

std::int64_t Granule(const Bytes& ogg, std::size_t at)
{
    std::uint64_t granule = 0;
    for (int i = 7; i >= 0; --i)
        granule = (granule << 8) | ogg[at + 6 + static_cast<std::size_t>(i)];
    return static_cast<std::int64_t>(granule);
}

std::uint32_t Serial(const Bytes& ogg, std::size_t at)
{
    return static_cast<std::uint32_t>(ogg[at + 14]) | static_cast<std::uint32_t>(ogg[at + 15]) << 8 |
           static_cast<std::uint32_t>(ogg[at + 16]) << 16 | static_cast<std::uint32_t>(ogg[at + 17]) << 24;
}

Bytes PageAt(const Bytes& ogg, std::pair<std::size_t, std::size_t> page)
{
    return Bytes(ogg.begin() + static_cast<long>(page.first),
                 ogg.begin() + static_cast<long>(page.first + page.second));
}

// The pages of `ogg` of stream `serial` alone.
Bytes StreamAlone(const Bytes& ogg, std::uint32_t serial)
{
    Bytes alone;
    for (const auto& page : OggPages(ogg))
        if (Serial(ogg, page.first) == serial)
            alone = Join({alone, PageAt(ogg, page)});
    return alone;
}

enum class Second
{
    Other, // its first packet is not Vorbis
    Vorbis // the first stream's headers again, under another serial
};

// A real one-stream file whose link also begins a second stream; after the first stream's last
// page, the second's pages (one `packet` each) fill the file to `size`. Every `interleave`th page
// of the first stream after its headers is followed by one of the second's.
Bytes WithSecondStream(const Bytes& real, std::size_t size, Second kind, const Bytes& packet, int interleave = 0)
{
    const auto pages = OggPages(real);
    const std::uint32_t serial = Serial(real, 0) ^ 0x3C3C3Cu;
    std::size_t headers = 1;
    while (headers < pages.size() && Granule(real, pages[headers].first) == 0)
        ++headers;
    Bytes out = PageAt(real, pages[0]);
    Bytes secondHeaders;
    std::uint32_t sequence = 0;
    if (kind == Second::Other)
        out = Join({out, Page(serial, sequence++, 0x02, 0, Text("\x80notvorb"))});
    else
    {
        Bytes copy = WithSerial(Bytes(real.begin(), real.begin() + static_cast<long>(pages[headers].first)), serial);
        const auto copied = OggPages(copy);
        out = Join({out, PageAt(copy, copied[0])});
        for (std::size_t i = 1; i < copied.size(); ++i)
            secondHeaders = Join({secondHeaders, PageAt(copy, copied[i])});
        sequence = static_cast<std::uint32_t>(copied.size());
    }
    for (std::size_t i = 1; i < headers; ++i)
        out = Join({out, PageAt(real, pages[i])});
    out = Join({out, secondHeaders});
    const auto append = [&](const Bytes& page) { out.insert(out.end(), page.begin(), page.end()); };
    for (std::size_t i = headers; i < pages.size(); ++i)
    {
        append(PageAt(real, pages[i]));
        if (interleave > 0 && (i - headers) % static_cast<std::size_t>(interleave) == 0)
            append(Page(serial, sequence++, 0, -1, packet));
    }
    while (out.size() < size)
        append(Page(serial, sequence++, 0, -1, packet));
    return out;
}

OggFileLayout Walk(const std::string& path)
{
    OggFileLayout layout;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (file)
    {
        EXPECT_EQ(FindUnsafeOggVorbisHeaders(file, &layout), "");
        std::fclose(file);
    }
    return layout;
}

// What vorbisfile reads when shown `pieces` of the file: in its open, and in a seek to `frame`.
struct Reads
{
    bool opened = false;
    std::uint64_t open = 0;
    std::uint64_t seek = 0;
};

Reads ReadsWhenShown(const std::string& path, const std::vector<OggFilePiece>& pieces, std::int64_t frame = -1)
{
    Reads reads;
    OggFileLayout layout;
    layout.pieces = pieces;
    OggFileSpan span;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file || !MakeOggFileSpan(file, layout, span))
        return reads;
    OggVorbis_File ogg;
    if (ov_open_callbacks(&span, &ogg, nullptr, 0, GetOggSpanCallbacks()) != 0)
    {
        std::fclose(file);
        return reads;
    }
    reads.opened = true;
    reads.open = span.bytesRead;
    if (frame >= 0)
    {
        ArmOggReadMeter(span);
        DisarmOggReadMeter(span);
        EXPECT_EQ(ov_pcm_seek(&ogg, frame), 0);
        reads.seek = span.bytesRead;
    }
    ov_clear(&ogg);
    return reads;
}

std::vector<OggFilePiece> AllPages(const std::string& path, const OggFileLayout& layout)
{
    return {{layout.begin, static_cast<std::int64_t>(ReadBytes(path).size()) - layout.begin}};
}

} // namespace

// A stream of another kind (video, say) that goes on after the sound's last page: vorbisfile
// looked for the sound's last page by searching back 64 KB from the end, and started again just
// before each page of the other stream, one search a page (2.4 GB read for a 1 MB tail of empty
// pages). It is not shown those pages, nor any of the other stream's after the pages that begin
// the streams, and the file loads exactly as the sound alone, its rewinds as before.
TEST_F(OggPagesTest, AnotherStreamsPagesAreNotShownToTheDecoder)
{
    const std::string tone = folder.Path("tone.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(tone, 2, 22050, 22050));
    const Bytes real = ReadBytes(tone);
    const Loaded expected = Load(tone);
    ASSERT_EQ(expected.code, kSoundOk);

    struct Case
    {
        const char* name;
        std::size_t size;
        Second kind;
        std::size_t body;
        int interleave;
    };
    const Case cases[] = {
        {"other_256k_empty", 256 << 10, Second::Other, 0, 0},   {"other_256k_one_byte", 256 << 10, Second::Other, 1, 0},
        {"vorbis_256k_empty", 256 << 10, Second::Vorbis, 0, 0}, {"other_1m_empty", 1 << 20, Second::Other, 0, 0},
        {"vorbis_1m_one_byte", 1 << 20, Second::Vorbis, 1, 0},  {"other_interleaved", 64 << 10, Second::Other, 300, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Bytes bytes = WithSecondStream(real, c.size, c.kind, Bytes(c.body, 'x'), c.interleave);
        const std::string path = Write(std::string(c.name) + ".ogg", bytes);
        const Loaded loaded = Load(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.said, "");
        EXPECT_TRUE(loaded.whole == expected.whole);
        EXPECT_TRUE(loaded.streamed == expected.whole);
        // The span ends with the sound's last page.
        const OggFileLayout layout = Walk(path);
        EXPECT_GT(layout.hiddenPages, 0u);
        std::int64_t shown = 0;
        for (const OggFilePiece& piece : layout.pieces)
            shown += piece.size;
        EXPECT_LT(shown, static_cast<std::int64_t>(real.size()) + 1024);

        // A rewind after the last frame starts the sound again.
        SoundData stream;
        ASSERT_EQ(stream.Open(path.c_str()), kSoundOk);
        ASSERT_TRUE(stream.AllocateChunkBuffer(stream.ComputeChunkSize(0.25)));
        std::int32_t bytesRead = 0;
        while (stream.ReadChunk(bytesRead) == kSoundOk && bytesRead > 0)
        {
        }
        ASSERT_EQ(stream.Rewind(), kSoundOk);
        ASSERT_EQ(stream.ReadChunk(bytesRead), kSoundOk);
        ASSERT_GT(bytesRead, 0);
        EXPECT_TRUE(std::equal(stream.GetData(), stream.GetData() + bytesRead, expected.whole.begin()));
    }

    // The other stream's pages in a link before the last are left out too.
    const Bytes next = WithSerial(real, 6161);
    const Loaded chain = Load(Write("chain.ogg", Join({real, next})));
    ASSERT_EQ(chain.code, kSoundOk);
    const std::string middle = Write("middle.ogg", Join({WithSecondStream(real, 256 << 10, Second::Other, {}), next}));
    const Loaded loaded = Load(middle);
    EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
    EXPECT_TRUE(loaded.whole == chain.whole);
    EXPECT_TRUE(loaded.streamed == chain.whole);
    EXPECT_EQ(Walk(middle).pieces.size(), 2u);
}

// Made by a video tool: one page a packet, the video going on for 19 s after a second of sound.
// It loads as the sound's stream alone, every page of the video left out after its first.
TEST_F(OggPagesTest, AVideoThatOutlastsItsSoundLoadsAsTheSoundAlone)
{
    const std::string path = std::string(EMBERHOLD_SOUND_TEST_DATA) +
                             "/ogg_38553_bytes_theora_video_outlasts_vorbis_audio.ogg";
    const Bytes video = ReadBytes(path);
    ASSERT_EQ(video.size(), 38553u);
    std::uint32_t sound = 0;
    for (const auto& page : OggPages(video))
        if (std::memcmp(video.data() + page.first + 28 + video[page.first + 26] - 1, "\x01vorbis", 7) == 0)
            sound = Serial(video, page.first);
    ASSERT_NE(sound, 0u);
    const Loaded alone = Load(Write("sound_alone.ogg", StreamAlone(video, sound)));
    ASSERT_EQ(alone.code, kSoundOk);
    ASSERT_EQ(alone.whole.size(), 44100u * 2);
    const Loaded loaded = Load(path);
    EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
    EXPECT_TRUE(loaded.whole == alone.whole);
    EXPECT_TRUE(loaded.streamed == alone.whole);
    const OggFileLayout layout = Walk(path);
    EXPECT_GT(layout.pieces.size(), 1u);
    const Reads reads = ReadsWhenShown(path, layout.pieces);
    EXPECT_TRUE(reads.opened);
    EXPECT_LT(reads.open, 4 * video.size());
}

// Text that mentions "OggS" in a comment: each mention looks like a page claiming about 7 KB,
// which libogg checksums before it finds none. A search meets them only when it starts in their
// page, and a page's own share is taken, so files tagged so load exactly, as do tags before the
// pages that vorbisfile never sees; dense patterns stay refused (JunkThatLooksLikePagesIsRefused).
TEST_F(OggPagesTest, TextThatMentionsAPageLoads)
{
    const std::string tagged = std::string(EMBERHOLD_SOUND_TEST_DATA) +
                               "/ogg_39319_bytes_vorbiscomment_150_lines_mention_OggS.ogg";
    const SoundTest::DecodedOgg decoded = SoundTest::DecodeOgg(tagged);
    ASSERT_TRUE(decoded.opened);
    ASSERT_EQ(decoded.comments.size(), 150u);
    const Bytes pcm(reinterpret_cast<const std::uint8_t*>(decoded.samples.data()),
                    reinterpret_cast<const std::uint8_t*>(decoded.samples.data() + decoded.samples.size()));
    const Loaded loaded = Load(tagged);
    EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
    EXPECT_TRUE(loaded.whole == pcm);
    EXPECT_TRUE(loaded.streamed == pcm);

    const std::string tone = folder.Path("tone.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(tone, 2, 22050, 22050));
    const Loaded plain = Load(tone);
    ASSERT_EQ(plain.code, kSoundOk);
    for (int lines : {150, 1000, 3000})
    {
        SCOPED_TRACE(lines);
        const std::string path = folder.Path("comments_" + std::to_string(lines) + ".ogg");
        ASSERT_TRUE(VorbisFixture::RewriteHeaderPacket(
            tone, path, 1,
            [&](const Bytes&)
            {
                Bytes packet = Join({Text("\x03vorbis"), {4, 0, 0, 0}, Text("test")});
                for (int i = 0; i < 4; ++i)
                    packet.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(lines) >> (8 * i)));
                for (int line = 0; line < lines; ++line)
                {
                    const Bytes text = Text("COMMENT=take " + std::to_string(line) +
                                            " recorded to OggS before the mix, kept as it was");
                    for (int i = 0; i < 4; ++i)
                        packet.push_back(static_cast<std::uint8_t>(text.size() >> (8 * i)));
                    packet = Join({packet, text});
                }
                packet.push_back(1);
                return packet;
            }));
        const Loaded commented = Load(path);
        EXPECT_EQ(commented.code, kSoundOk) << commented.said;
        EXPECT_TRUE(commented.whole == plain.whole);
    }

    // An ID3v2 comment frame of such lines before the pages.
    Bytes frame = Text("COMM");
    Bytes text = Text(std::string("\0eng\0", 5));
    for (int line = 0; line < 600; ++line)
        text = Join({text, Text("Mastered from OggS take " + std::to_string(line) + "\n")});
    for (int shift : {24, 16, 8, 0})
        frame.push_back(static_cast<std::uint8_t>(text.size() >> shift));
    frame = Join({frame, {0, 0}, text});
    Bytes tag = Join({Text("ID3"), {3, 0, 0}});
    for (int shift : {21, 14, 7, 0})
        tag.push_back(static_cast<std::uint8_t>((frame.size() >> shift) & 0x7F));
    const Loaded before = Load(Write("id3v2_text.ogg", Join({tag, frame, ReadBytes(tone)})));
    EXPECT_EQ(before.code, kSoundOk) << before.said;
    EXPECT_TRUE(before.whole == plain.whole);
}

// Shapes the walk does not price are metered: what vorbisfile reads through the callbacks in one
// open, or one seek, is bounded by a budget linear in the bytes it is shown (beside what the walk
// priced). Here the sound's last packet runs on over megabytes of pages that complete no packet:
// a seek near the end steps back 64 KB at a time through them, each step reading on to their end.
TEST_F(OggPagesTest, WhatTheDecoderReadsIsMetered)
{
    const std::string tone = Write("noise_pages.ogg", Noise(folder, 88200, 0.5f));
    ASSERT_GE(OggPages(ReadBytes(tone)).size(), 8u);
    const Loaded expected = Load(tone);
    ASSERT_EQ(expected.code, kSoundOk) << expected.said;
    int packets = 0;
    ASSERT_TRUE(VorbisFixture::RewriteHeaderPacket(tone, folder.Path("copy.ogg"), -1,
                                                   [&](const Bytes& packet)
                                                   {
                                                       ++packets;
                                                       return packet;
                                                   }));
    const auto padded = [&](std::size_t bytes)
    {
        const std::string path = folder.Path("padded_" + std::to_string(bytes) + ".ogg");
        // The decoder reads the bits it needs of a packet and passes over the rest.
        EXPECT_TRUE(VorbisFixture::RewriteHeaderPacket(tone, path, packets - 1,
                                                       [&](const Bytes& packet)
                                                       { return Join({packet, Bytes(bytes, 0)}); }));
        return path;
    };

    // Half a megabyte: every seek within the budget, and the sound as it was.
    const auto decoded = [](const std::string& path)
    {
        const SoundTest::DecodedOgg ogg = SoundTest::DecodeOgg(path);
        return Bytes(reinterpret_cast<const std::uint8_t*>(ogg.samples.data()),
                     reinterpret_cast<const std::uint8_t*>(ogg.samples.data() + ogg.samples.size()));
    };
    const std::string half = padded(512 << 10);
    const Loaded small = Load(half);
    EXPECT_EQ(small.code, kSoundOk) << small.said;
    EXPECT_TRUE(small.whole == expected.whole);
    EXPECT_TRUE(small.whole == decoded(half));

    // 6 MB: opening reads little; a seek near the end would read about 300 MB. It fails in one
    // line and the stream stops; a seek to the start plays again.
    const std::string large = padded(6 << 20);
    const Bytes sound = decoded(large);
    SoundData stream;
    ASSERT_EQ(stream.Open(large.c_str()), kSoundOk);
    ASSERT_TRUE(stream.AllocateChunkBuffer(stream.ComputeChunkSize(0.1)));
    testing::internal::CaptureStderr();
    EXPECT_EQ(stream.Seek(88200 - 100), kSoundBadFile);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(said.rfind("Refused sound \"" + large + "\": the Vorbis decoder read ", 0), 0u) << said;
    EXPECT_NE(said.find(" while seeking in it, past the most it may ("), std::string::npos) << said;
    std::int32_t bytes = -1;
    EXPECT_EQ(stream.ReadChunk(bytes), kSoundOk);
    EXPECT_EQ(bytes, 0);
    ASSERT_EQ(stream.Seek(0), kSoundOk);
    ASSERT_EQ(stream.ReadChunk(bytes), kSoundOk);
    ASSERT_GT(bytes, 0);
    EXPECT_TRUE(std::equal(stream.GetData(), stream.GetData() + bytes, sound.begin()));
}

// Every place where vorbisfile read through pages of a stream it does not decode again and again,
// shown the whole span of pages as before and the pieces now: its open searching back for the
// last page of its stream from the end of the last link and of a link before it, a seek's
// bisection stepping back 64 KB at a time from the end of a link, and a seek stepping back a page
// at a time to the page where the packet it landed in begins. Each reads little now, and the file
// decodes exactly as without those pages.
TEST_F(OggPagesTest, EveryPlaceTheDecoderSearchedThroughAnotherStreamsPages)
{
    const Bytes real = Noise(folder, 88200, 0.5f);
    const std::string plain = Write("plain.ogg", real);
    const std::uint32_t serial = Serial(real, 0);
    const Bytes next = WithSerial(real, 7171);
    const Loaded one = Load(plain);
    const Loaded two = Load(Write("two.ogg", Join({real, next})));
    ASSERT_EQ(one.code, kSoundOk);
    ASSERT_EQ(two.code, kSoundOk);

    // A packet on a page of its own, its first part on the page before: a middle page's last
    // packet with 100 KB more (the decoder passes over what it does not read).
    std::vector<std::int64_t> granules;
    ASSERT_TRUE(VorbisFixture::RewritePackets(plain, folder.Path("scan.ogg"),
                                              [&](int, std::int64_t granule, const Bytes& packet)
                                              {
                                                  if (granule > 0)
                                                      granules.push_back(granule);
                                                  return packet;
                                              }));
    ASSERT_GE(granules.size(), 6u);
    const std::int64_t split = granules[granules.size() / 2];
    const std::string long_packet = folder.Path("long_packet.ogg");
    ASSERT_TRUE(VorbisFixture::RewritePackets(plain, long_packet,
                                              [&](int, std::int64_t granule, const Bytes& packet)
                                              { return granule == split ? Join({packet, Bytes(100 << 10, 0)}) : packet; }));
    const Bytes longBytes = ReadBytes(long_packet);
    const Loaded longAlone = Load(long_packet);
    ASSERT_EQ(longAlone.code, kSoundOk);
    // Another stream begun beside it, 2,000 empty pages of it between the packet's two pages.
    Bytes between = Join({PageAt(longBytes, OggPages(longBytes)[0]),
                          Page(serial ^ 0x3C3C3Cu, 0, 0x02, 0, Text("\x80notvorb"))});
    std::uint32_t sequence = 1;
    for (const auto& page : OggPages(longBytes))
    {
        if (page.first == 0)
            continue;
        if ((longBytes[page.first + 5] & 1) != 0 && Granule(longBytes, page.first) == split)
            for (int i = 0; i < 2000; ++i)
            {
                const Bytes empty = Page(serial ^ 0x3C3C3Cu, sequence++, 0, -1, {});
                between.insert(between.end(), empty.begin(), empty.end());
            }
        const Bytes copy = PageAt(longBytes, page);
        between.insert(between.end(), copy.begin(), copy.end());
    }
    ASSERT_EQ(sequence, 2001u);

    struct Place
    {
        const char* name;
        Bytes bytes;
        const Loaded* expected;
        std::int64_t seekTo; // -1: the open is what reads
    };
    const Place places[] = {
        {"open: the last link's end", WithSecondStream(real, real.size() + (96 << 10), Second::Other, {}), &one, -1},
        {"open: the end of a link before the last",
         Join({WithSecondStream(real, real.size() + (96 << 10), Second::Other, {}), next}), &two, -1},
        {"seek: stepping back from a link's end",
         WithSecondStream(real, real.size() + (2 << 20), Second::Other, Bytes(32 << 10, 'x')), &one, 88200 - 100},
        {"seek: back to where its packet begins", between, &longAlone, split + 1},
    };
    for (const Place& place : places)
    {
        SCOPED_TRACE(place.name);
        const std::string path = Write("place.ogg", place.bytes);
        const Loaded loaded = Load(path);
        EXPECT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == place.expected->whole);
        EXPECT_TRUE(loaded.streamed == place.expected->whole);
        const OggFileLayout layout = Walk(path);
        const Reads before = ReadsWhenShown(path, AllPages(path, layout), place.seekTo);
        const Reads after = ReadsWhenShown(path, layout.pieces, place.seekTo);
        ASSERT_TRUE(before.opened && after.opened);
        const std::uint64_t was = place.seekTo < 0 ? before.open : before.seek;
        const std::uint64_t now = place.seekTo < 0 ? after.open : after.seek;
        EXPECT_GT(was, std::uint64_t{20} << 20);
        EXPECT_LT(now, std::uint64_t{1} << 20);
    }
}

// ---------------------------------------------------------------------------------------------
// A refusal states the budget that was in force; a stream recorder's chain of a real encoder's
// links loads; a capture pattern cut by the end of its page is judged on what follows it.

namespace
{

// The figures of a read-budget refusal: what was read, what was shown, and the bounds named.
struct BudgetLine
{
    unsigned long long read = 0, seeks = 0, shown = 0, mostBytes = 0, mostSeeks = 0;
};

bool ReadBudgetLine(const std::string& said, BudgetLine& line)
{
    const std::size_t read = said.find("the Vorbis decoder read ");
    const std::size_t most = said.find("past the most it may (");
    return read != std::string::npos && most != std::string::npos &&
           std::sscanf(said.c_str() + read, "the Vorbis decoder read %llu bytes in %llu seeks of its %llu bytes",
                       &line.read, &line.seeks, &line.shown) == 3 &&
           std::sscanf(said.c_str() + most, "past the most it may (%llu bytes, %llu seeks)", &line.mostBytes,
                       &line.mostSeeks) == 2;
}

// The budget of one open or seek of a file whose walk found `layout`.
std::pair<std::uint64_t, std::uint64_t> BudgetOf(const OggFileLayout& layout)
{
    std::uint64_t shown = 0;
    for (const OggFilePiece& piece : layout.pieces)
        shown += static_cast<std::uint64_t>(piece.size);
    const auto links = static_cast<std::uint64_t>(layout.links);
    return {kOggReadBudgetBytes + kOggReadBudgetPerShownByte * shown + kOggReadBudgetPerLink * links +
                layout.gapSearchBytes,
            kOggReadBudgetSeeks + kOggReadBudgetSeeksPerShownKB * (shown >> 10) + kOggReadBudgetSeeksPerLink * links +
                layout.gapSearchBytes / kOggSearchStepBytes};
}

Bytes Pcm(const SoundTest::DecodedOgg& decoded)
{
    return Bytes(reinterpret_cast<const std::uint8_t*>(decoded.samples.data()),
                 reinterpret_cast<const std::uint8_t*>(decoded.samples.data() + decoded.samples.size()));
}

} // namespace

// Every refusal of the read meter is built after the meter was lifted (the seek's, and those of
// finding the start after an open or before a whole load): each names the budget it was armed
// with, not the lifted meter's 2^64 - 1.
TEST_F(OggPagesTest, AReadBudgetRefusalNamesTheBudgetInForce)
{
    OggFileSpan span;
    span.size = 3 << 20;
    span.pricedBytes = 12345;
    span.pricedSeeks = 67;
    ArmOggReadMeter(span);
    const std::uint64_t bytes = kOggReadBudgetBytes + kOggReadBudgetPerShownByte * (3u << 20) + 12345;
    const std::uint64_t seeks = kOggReadBudgetSeeks + kOggReadBudgetSeeksPerShownKB * 3072 + 67;
    DisarmOggReadMeter(span);
    for (const char* during : {"while opening it", "while finding its start", "while seeking in it"})
    {
        BudgetLine line;
        const std::string said = DescribeOggReadBudget(span, during);
        ASSERT_TRUE(ReadBudgetLine(said, line)) << said;
        EXPECT_EQ(line.mostBytes, bytes) << said;
        EXPECT_EQ(line.mostSeeks, seeks) << said;
        EXPECT_NE(said.find(during), std::string::npos) << said;
    }

    // A seek that passes its budget: the line's figures are the file's.
    const std::string tone = Write("noise_pages.ogg", Noise(folder, 88200, 0.5f));
    int packets = 0;
    ASSERT_TRUE(VorbisFixture::RewriteHeaderPacket(tone, folder.Path("copy.ogg"), -1,
                                                   [&](const Bytes& packet)
                                                   {
                                                       ++packets;
                                                       return packet;
                                                   }));
    const std::string large = folder.Path("padded.ogg");
    ASSERT_TRUE(VorbisFixture::RewriteHeaderPacket(tone, large, packets - 1,
                                                   [&](const Bytes& packet)
                                                   { return Join({packet, Bytes(6 << 20, 0)}); }));
    const auto [mostBytes, mostSeeks] = BudgetOf(Walk(large));
    SoundData stream;
    ASSERT_EQ(stream.Open(large.c_str()), kSoundOk);
    testing::internal::CaptureStderr();
    EXPECT_EQ(stream.Seek(88200 - 100), kSoundBadFile);
    const std::string said = testing::internal::GetCapturedStderr();
    BudgetLine line;
    ASSERT_TRUE(ReadBudgetLine(said, line)) << said;
    EXPECT_EQ(line.mostBytes, mostBytes) << said;
    EXPECT_EQ(line.mostSeeks, mostSeeks) << said;
    EXPECT_TRUE(line.read >= line.mostBytes || line.seeks >= line.mostSeeks) << said;
    EXPECT_GT(line.shown, 6u << 20) << said;
}

// A stream recorder keeps a radio stream as one file, a link a song, each its own serial: every
// link carries oggenc's 44.1 kHz stereo setup (about 11,000 entries, 3,200 with codewords).
// vorbisfile keeps each link's unpacked header and, once decoded, its decoder: about 75 KB a
// link. Such chains load up to the link bound with exactly vorbisfile's own PCM.
TEST_F(OggPagesTest, AStreamRecordersChainLoadsAsVorbisfileDecodesIt)
{
    const Bytes song = DataBytes("oggenc_q3_stereo_44100_half_second.ogg");
    for (int links : {100, 400})
    {
        SCOPED_TRACE(links);
        Bytes chain;
        for (int i = 0; i < links; ++i)
        {
            const Bytes link = WithSerial(song, 0x10000u + static_cast<std::uint32_t>(i));
            chain.insert(chain.end(), link.begin(), link.end());
        }
        const std::string path = Write("chain_" + std::to_string(links) + ".ogg", chain);
        const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path);
        ASSERT_TRUE(plain.opened);
        const Bytes pcm = Pcm(plain);
        ASSERT_EQ(pcm.size(), static_cast<std::size_t>(links) * 22050u * 4u);
        const Loaded loaded = Load(path);
        ASSERT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
}

namespace
{

// A link of `sound`'s stream (serial `serial`) that also begins a second Vorbis stream (serial
// `serial` + 1) holding the header pages of `other`, as a muxer writes them: the second's first
// page right after the first's, its other header pages before the first's.
Bytes WithSecondVorbisStream(const Bytes& sound, const Bytes& other, std::uint32_t serial)
{
    const Bytes first = WithSerial(sound, serial);
    const Bytes second = WithSerial(other, serial + 1);
    const auto firstPages = OggPages(first);
    const auto secondPages = OggPages(second);
    Bytes link = Join({PageAt(first, firstPages[0]), PageAt(second, secondPages[0])});
    for (std::size_t i = 1; i < secondPages.size() && Granule(second, secondPages[i].first) == 0; ++i)
        link = Join({link, PageAt(second, secondPages[i])});
    for (std::size_t i = 1; i < firstPages.size(); ++i)
        link = Join({link, PageAt(first, firstPages[i])});
    return link;
}

// Interleaved six-channel PCM from Vorbis order to the engine's (OpenAL's).
Bytes InOpenAlOrder(Bytes pcm)
{
    auto* samples = reinterpret_cast<std::int16_t*>(pcm.data());
    for (std::size_t frame = 0; frame + 6 <= pcm.size() / 2; frame += 6)
    {
        std::swap(samples[frame + 1], samples[frame + 2]);
        std::swap(samples[frame + 3], samples[frame + 5]);
        std::swap(samples[frame + 4], samples[frame + 5]);
    }
    return pcm;
}

} // namespace

// A link may begin several Vorbis streams; vorbisfile decodes the first and unpacks no other
// setup header. The bounds over all links count the one it decodes in each link, and a refusal
// names the link it lies in as every refusal line counts links (from 0). Every link here is
// six-channel sound at 44.1 kHz, quality -1 (about 253 KB a link): such chains load up to 264
// links with exactly vorbisfile's own PCM, beside a copy of their headers or a mono stream's,
// and the 265th link is refused.
TEST_F(OggPagesTest, TheBoundsOverAllLinksCountTheStreamsVorbisfileDecodes)
{
    const std::string soundPath = folder.Path("six_channels.ogg");
    const std::string monoPath = folder.Path("mono.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(soundPath, 6, 44100, 2205, -0.1f));
    ASSERT_TRUE(SoundTesting::WriteToneOgg(monoPath, 1, 8000, 800, -0.1f));
    const Bytes sound = ReadBytes(soundPath);
    const Bytes mono = ReadBytes(monoPath);
    struct ChainCase
    {
        const char* name;
        const Bytes& second; // whose headers the second stream of each link holds
        int links;
        bool loads;
    };
    const ChainCase cases[] = {
        {"beside a mono stream's headers", mono, 265, false},
        {"beside a copy of its headers", sound, 265, false},
        {"beside a copy of its headers", sound, 133, true},
        {"beside a mono stream's headers", mono, 264, true},
    };
    for (const ChainCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.links) + " links");
        Bytes chain;
        for (int i = 0; i < c.links; ++i)
        {
            const Bytes link = WithSecondVorbisStream(sound, c.second, 0x10000u + 2u * static_cast<std::uint32_t>(i));
            chain.insert(chain.end(), link.begin(), link.end());
        }
        const std::string path = Write("chain.ogg", chain);
        if (!c.loads)
        {
            ExpectRefused(path, "its Vorbis setup headers and their decoders take more than the 64 MB the decoder is "
                                "allowed over all links (link 264)");
            continue;
        }
        const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path, true);
        ASSERT_TRUE(plain.opened);
        const Bytes pcm = InOpenAlOrder(Pcm(plain));
        ASSERT_EQ(pcm.size(), static_cast<std::size_t>(c.links) * 2205u * 12u);
        const Loaded loaded = Load(path);
        ASSERT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
}

// vorbiscomment's text that mentions "OggS" puts those four bytes at the very end of a page in
// about one layout in 38; a setup header may end in them too. What follows them in the file is
// the next page's header, and libogg finds no page there: such files load exactly. The rest of a
// stream's first page after them is a page libogg finds across the two, and is refused; with its
// checksum wrong it is no page, and the comments load as without it.
TEST_F(OggPagesTest, ACapturePatternThatEndsAPageIsJudgedOnWhatFollowsIt)
{
    const std::string tone = folder.Path("tone.ogg");
    ASSERT_TRUE(SoundTesting::WriteToneOgg(tone, 2, 22050, 22050));
    const std::string setupEnds = folder.Path("setup_ends_in_OggS.ogg");
    ASSERT_TRUE(VorbisFixture::RewriteSetupHeader(tone, setupEnds,
                                                  [](const Bytes& setup) { return Join({setup, Text("OggS")}); }));
    const Bytes toneBytes = ReadBytes(tone);
    const Bytes firstPage = WithSerial(Bytes(toneBytes.begin(), toneBytes.begin() + 58), 4343);
    ASSERT_EQ(OggPages(firstPage).size(), 1u);

    const std::string comments = std::string(EMBERHOLD_SOUND_TEST_DATA) +
                                 "/ogg_87406_bytes_vorbiscomment_2000_lines_page_ends_in_OggS.ogg";
    for (const std::string& path : {comments, setupEnds})
    {
        SCOPED_TRACE(path);
        const Bytes bytes = ReadBytes(path);
        const auto pages = OggPages(bytes);
        const auto cut = std::find_if(pages.begin(), pages.end(), [&](const auto& page)
                                      { return std::memcmp(&bytes[page.first + page.second - 4], "OggS", 4) == 0; });
        ASSERT_NE(cut, pages.end());
        const std::size_t end = cut->first + cut->second;
        const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path);
        ASSERT_TRUE(plain.opened);
        const Loaded loaded = Load(path);
        ASSERT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_TRUE(loaded.whole == Pcm(plain));
        EXPECT_TRUE(loaded.streamed == Pcm(plain));

        const auto across = [&](bool sealed)
        {
            Bytes rest(firstPage.begin() + 4, firstPage.end());
            if (!sealed)
                rest.back() ^= 1;
            return Join({Bytes(bytes.begin(), bytes.begin() + static_cast<long>(end)), rest,
                         Bytes(bytes.begin() + static_cast<long>(end), bytes.end())});
        };
        ExpectRefused(Write("across.ogg", across(true)),
                      "its Ogg page at byte " + std::to_string(cut->first) +
                          " holds what looks like the start of another stream");
        // Between two pages of the comment header (vorbisfile's seek to the first frame fails on
        // junk right before it, and the file is refused for that).
        if (path != comments)
            continue;
        const Loaded damaged = Load(Write("damaged.ogg", across(false)));
        EXPECT_EQ(damaged.code, kSoundOk) << damaged.said;
        EXPECT_TRUE(damaged.whole == Pcm(plain));
    }
}

// ---------------------------------------------------------------------------------------------
// Every page vorbisfile can meet in what it is shown is a page the walk met; judging capture
// patterns past their page costs what the walk counts.

namespace
{

// The bytes vorbisfile is shown of `file`, and where each of them lies in the file.
struct Shown
{
    Bytes bytes;
    std::vector<std::size_t> fileAt;
};

Shown ShownBytes(const Bytes& file, const OggFileLayout& layout)
{
    Shown shown;
    for (const OggFilePiece& piece : layout.pieces)
        for (std::int64_t i = 0; i < piece.size; ++i)
        {
            const auto at = static_cast<std::size_t>(piece.begin + i);
            shown.bytes.push_back(file[at]);
            shown.fileAt.push_back(at);
        }
    return shown;
}

// The pages libogg accepts at a capture pattern of what vorbisfile is shown (a search from
// anywhere meets no others) that are not the same bytes at the same place in the file: pages
// only the pieces put together make, which the walk never judged. Their offsets in the shown bytes.
std::vector<std::size_t> PagesOnlyShown(const Bytes& file, const OggFileLayout& layout)
{
    const Shown shown = ShownBytes(file, layout);
    std::vector<std::size_t> made;
    for (std::size_t at = 0; at + 27 <= shown.bytes.size(); ++at)
    {
        if (std::memcmp(&shown.bytes[at], "OggS", 4) != 0)
            continue;
        ogg_sync_state sync;
        ogg_sync_init(&sync);
        const std::size_t bytes = std::min<std::size_t>(shown.bytes.size() - at, 27 + 255 + 255 * 255);
        char* space = ogg_sync_buffer(&sync, static_cast<long>(bytes));
        std::memcpy(space, &shown.bytes[at], bytes);
        ogg_sync_wrote(&sync, static_cast<long>(bytes));
        ogg_page page;
        const long size = ogg_sync_pageseek(&sync, &page);
        if (size > 0)
        {
            const std::size_t begin = shown.fileAt[at];
            const auto length = static_cast<std::size_t>(size);
            if (begin + length > file.size() || std::memcmp(&file[begin], &shown.bytes[at], length) != 0)
                made.push_back(at);
        }
        ogg_sync_clear(&sync);
    }
    return made;
}

// The PCM plain vorbisfile decodes, up to the length it states (the engine drops what a damaged
// stream decodes past it).
Bytes StatedPcm(const std::string& path)
{
    const SoundTest::DecodedOgg plain = SoundTest::DecodeOgg(path);
    EXPECT_TRUE(plain.opened);
    Bytes pcm = Pcm(plain);
    pcm.resize(std::min<std::size_t>(pcm.size(), static_cast<std::size_t>(plain.totalFrames) *
                                                     static_cast<std::size_t>(plain.channels) * 2u));
    return pcm;
}

// A page of another stream after the sound, holding "OggS", version 0 and the flag that begins a
// stream every 14 bytes, the rest 0xFF: each pattern claims about 44 KB, a page running past the
// page it lies in.
Bytes StreamStartsPastTheirPage(std::size_t size)
{
    Bytes bytes(size, 0xFF);
    for (std::size_t at = 0; at + 6 <= size; at += 14)
        std::memcpy(bytes.data() + at, "OggS\0\x02", 6);
    return bytes;
}

} // namespace

// A page shown that ends in "OggS", then a page of another stream whose checksum is made so that
// the pattern claims a page running past the end of the file, then the sound's last page, made so
// that "OggS" and its first bytes are a page libogg accepts (tools: mkforge2.py). The walk passed
// over the cut pattern a byte at a time and left the other stream's page out, so vorbisfile was
// shown that pattern followed by the last page: a page the walk never judged, which a search back
// from inside the page before it meets. With the page before it a little longer, that search met
// it and the file stated 189,408,124,883,815 frames. A pattern cut by the file's end keeps what
// follows it shown: both load as plain vorbisfile decodes them, as do the files whose pages end in
// "OggS" or mention it, while pages hidden inside or across pages stay refused
// (APageHiddenInsideOrAcrossAnotherIsRefused, ACapturePatternThatEndsAPageIsJudgedOnWhatFollowsIt).
TEST_F(OggPagesTest, EveryPageTheDecoderCanMeetInWhatItIsShownIsOneTheWalkMet)
{
    for (const char* name : {"ogg_75882_bytes_page_ending_in_OggS_then_a_cut_page_then_a_forged_one.ogg",
                             "ogg_78616_bytes_cut_page_then_a_forged_one_states_189408124883815_frames.ogg",
                             "ogg_87406_bytes_vorbiscomment_2000_lines_page_ends_in_OggS.ogg",
                             "ogg_39319_bytes_vorbiscomment_150_lines_mention_OggS.ogg",
                             "ogg_16544_bytes_last_page_ends_in_O_then_id3v1.ogg",
                             "ogg_38553_bytes_theora_video_outlasts_vorbis_audio.ogg"})
    {
        SCOPED_TRACE(name);
        const std::string path = std::string(EMBERHOLD_SOUND_TEST_DATA) + "/" + name;
        const OggFileLayout layout = Walk(path);
        EXPECT_EQ(PagesOnlyShown(ReadBytes(path), layout), std::vector<std::size_t>());
        const Bytes pcm = StatedPcm(path);
        const Loaded loaded = Load(path);
        ASSERT_EQ(loaded.code, kSoundOk) << loaded.said;
        EXPECT_EQ(loaded.said, "");
        EXPECT_TRUE(loaded.whole == pcm);
        EXPECT_TRUE(loaded.streamed == pcm);
    }
    // The cut pattern shows the rest of the file: nothing after it is left out.
    const OggFileLayout forged = Walk(std::string(EMBERHOLD_SOUND_TEST_DATA) +
                                      "/ogg_78616_bytes_cut_page_then_a_forged_one_states_189408124883815_frames.ogg");
    EXPECT_EQ(forged.pieces.size(), 1u);
    EXPECT_EQ(forged.hiddenPages, 0u);
    EXPECT_EQ(forged.end, 78616);
}

// Pages of a second stream after a real sound, each holding capture patterns that begin a stream
// every 14 bytes, each claiming a page running past its own: the walk checksummed every such
// pattern of a page before its bounds counted any, and again after reading on: after 834 KB of
// sound, 14 such pages of 8,000 bytes cost an open 1.5 billion instructions (200 times the
// sound's own) and the file then loaded. What libogg will checksum for them is counted first,
// against what false pages a search meets may claim: the file is refused within the first such
// page, having checksummed about a megabyte more than the bytes before.
TEST_F(OggPagesTest, PatternsThatBeginStreamsPastTheirPageAreCountedBeforeTheyAreChecksummed)
{
    const Bytes real = Noise(folder, 88200, 0.5f);
    ASSERT_FALSE(real.empty());
    // In pages of 60,000 bytes the first patterns lie wholly inside their page, and what they
    // claim past its share is counted first.
    const struct
    {
        std::size_t body;
        const char* why;
    } cases[] = {
        {8000, "it holds more of what looks like the start of Ogg streams running past the pages it lies in"},
        {60000, "it holds more of what looks like Ogg pages but is not inside its pages"},
    };
    for (const auto& [body, why] : cases)
    {
        SCOPED_TRACE(body);
        const Bytes bytes =
            WithSecondStream(real, real.size() + 4 * body, Second::Other, StreamStartsPastTheirPage(body));
        const std::string path = Write("starts_past_their_page.ogg", bytes);
        ExpectRefused(path, why);
        testing::internal::CaptureStderr();
        SoundData sound;
        EXPECT_EQ(sound.Open(path.c_str()), kSoundBadFile);
        const std::string said = testing::internal::GetCapturedStderr();
        const std::size_t by = said.rfind("by byte ");
        ASSERT_NE(by, std::string::npos) << said;
        const std::size_t firstDense = real.size() + 36; // after the second stream's first page
        const auto at = static_cast<std::size_t>(std::stoull(said.substr(by + 8)));
        EXPECT_GT(at, firstDense) << said;
        EXPECT_LT(at, firstDense + 28 + body) << said;
    }
}

// Capture patterns of every version and flag claim pages libogg checksums whole before it finds
// none: "OggS" then version 255 or 1 (7 bytes apart), version 0 without flags (8 apart) or with
// the flag that begins a stream (14 apart), in pages of a second stream or in a tail after the
// last page. After 838 KB of sound a megabyte of them cost an open 0.7 to 0.9 billion
// instructions (over 100 times the sound's own), counted only once checksummed, against 256
// times the bytes up to them. What they claim is counted before libogg checksums them, against
// about a megabyte beyond the bytes up to them: each file is refused within its first dense
// page, or its tail's first page's worth, having checksummed no more than that.
TEST_F(OggPagesTest, DensePatternsOfEveryKindAreCountedBeforeTheyAreChecksummed)
{
    const Bytes real = Noise(folder, 88200, 0.5f);
    ASSERT_FALSE(real.empty());
    const auto fill = [](const Bytes& unit, std::size_t size)
    {
        Bytes bytes;
        while (bytes.size() < size)
            bytes.insert(bytes.end(), unit.begin(), unit.end());
        bytes.resize(size);
        return bytes;
    };
    const struct
    {
        const char* name;
        Bytes unit;
    } kinds[] = {
        {"v255", Join({Text("OggS"), Bytes(3, 0xFF)})},
        {"v1", Join({Text("OggS"), {1}, Bytes(2, 0xFF)})},
        {"v0nobos", Join({Text("OggS"), {0, 0}, Bytes(2, 0xFF)})},
        {"v0bos", Join({Text("OggS"), {0, 2}, Bytes(8, 0xFF)})},
    };
    constexpr std::size_t kTail = 0; // no second stream: the patterns follow the last page
    for (const auto& [name, unit] : kinds)
        for (std::size_t body : {std::size_t{8000}, std::size_t{60000}, kTail})
        {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(body));
            const std::size_t dense = body == kTail ? 60000 : body;
            const Bytes bytes = body == kTail ? Join({real, fill(unit, 4 * dense)})
                                              : WithSecondStream(real, real.size() + 4 * body, Second::Other,
                                                                 fill(unit, body));
            const std::string path = Write("dense.ogg", bytes);
            ExpectRefused(path, "it holds more of what looks like");
            testing::internal::CaptureStderr();
            SoundData sound;
            EXPECT_EQ(sound.Open(path.c_str()), kSoundBadFile);
            const std::string said = testing::internal::GetCapturedStderr();
            // "...: <counted> bytes by byte <where>"
            const std::size_t by = said.rfind(" bytes by byte ");
            const std::size_t colon = said.rfind(": ", by);
            ASSERT_NE(by, std::string::npos) << said;
            ASSERT_NE(colon, std::string::npos) << said;
            const auto counted = static_cast<std::uint64_t>(std::stoull(said.substr(colon + 2)));
            const auto at = static_cast<std::uint64_t>(std::stoull(said.substr(by + 15)));
            const std::size_t firstDense = body == kTail ? real.size() : real.size() + 36;
            EXPECT_GE(at, firstDense) << said;
            EXPECT_LT(at, firstDense + 28 + 282 + dense) << said;
            // Past the bound by no more than one pattern's claim (a page at most).
            EXPECT_LE(counted, (1u << 20) + at + 65307) << said;
        }
}
