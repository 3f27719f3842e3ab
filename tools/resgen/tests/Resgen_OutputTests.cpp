// Checks the files the build wrote beside the game (the resources target runs before these
// tests are built), read back through the engine's own readers.

#include "core/Core_File.h"
#include "gui/Gui_GuiImage.h"
#include "pal/PAL_Icon.h"
#include "pal/PAL_Image.h"
#include "scene/Engine_BitmapFont.h"
#include "sound/Sound_LoudnessMeter.h"
#include "sound/Sound_SoundData.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Manifest.h"
#include "tools/resgen/Resgen_Sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

namespace
{

using Resgen::ResourceKind;
using Resgen::ResourceRecord;

// Every output path below is resolved against this folder, which is fixed when the tests are
// built.
const std::filesystem::path kOutput = RESGEN_OUTPUT_FOLDER;

std::filesystem::path OutputFile(const ResourceRecord& record)
{
    return kOutput / Resgen::GetOutputPath(record);
}

// Reads the whole file as bytes through stream iterators; a file that cannot be opened yields an
// empty vector.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Pcm
{
    WaveInfo info;
    std::vector<std::int16_t> samples;
};

// Load failures are recorded without stopping the test, so the caller still receives a Pcm.
Pcm LoadPcm(const std::filesystem::path& path)
{
    SoundData data;
    Pcm pcm;
    EXPECT_EQ(data.LoadWhole(path.string().c_str()), kSoundOk) << path;
    pcm.info = data.GetWaveInfo();
    // The header's data pointer is cleared, so callers work only from the copied samples vector.
    pcm.info.data = nullptr;
    // The byte size is halved into 16-bit samples, so 88200 bytes give 44100 samples; an odd
    // trailing byte is dropped.
    pcm.samples.resize(data.GetDataSize() / 2);
    // When there is no data, the vector keeps its zero-filled samples.
    if (data.GetData() != nullptr)
    {
        std::memcpy(pcm.samples.data(), data.GetData(), pcm.samples.size() * 2);
    }
    return pcm;
}

// Zero-lag correlation over the common length, normalised by both energies.
double Correlation(const std::vector<std::int16_t>& a, const std::vector<std::int16_t>& b)
{
    // Only the shorter length is compared, so the tail of the longer signal is ignored.
    const std::size_t n = std::min(a.size(), b.size());
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        ab += static_cast<double>(a[i]) * b[i];
        aa += static_cast<double>(a[i]) * a[i];
        bb += static_cast<double>(b[i]) * b[i];
    }
    // If either signal is all zero the result is 1.0, which fails the callers' below-0.5 checks
    // instead of dividing by zero. For a = {1000, -1000} and b its negation, ab is -2e6 while aa
    // and bb are 2e6 each. The result is -1, and its absolute value of 1 counts as alike.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}

int Peak(const std::vector<std::int16_t>& samples)
{
    int peak = 0;
    for (std::int16_t s : samples)
    {
        // Widening to int before abs keeps -32768 from overflowing; it reads as 32768.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

} // namespace

// High scores are left out of the expected set because the walk below covers only the Resources
// folder, yet the loop still requires their file to exist.
TEST(ResgenOutputTest, ResourcesHoldsExactlyTheListedFiles)
{
    std::set<std::string> expected;
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::HighScores)
        {
            expected.insert(Resgen::GetOutputPath(record));
        }
        EXPECT_TRUE(std::filesystem::is_regular_file(OutputFile(record))) << record.path;
    }
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kOutput / "Resources"))
    {
        if (entry.is_regular_file())
        {
            // generic_string gives forward-slash paths relative to the output folder, so the sets
            // match only if GetOutputPath uses that same form.
            found.insert(std::filesystem::relative(entry.path(), kOutput).generic_string());
        }
    }
    EXPECT_EQ(found, expected);
}

TEST(ResgenOutputTest, PictureSizesAreGridTimesFrame)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sheet && record.kind != ResourceKind::MapTile)
        {
            continue;
        }
        const std::vector<std::uint8_t> bytes = ReadAll(OutputFile(record));
        ASSERT_GE(bytes.size(), 24u) << record.path;
        // A PNG opens with its eight-byte signature, then the IHDR chunk's four-byte length and
        // four-byte type. The width therefore sits big-endian at byte 16 and the height at byte
        // 20, so 24 bytes are needed to read both.
        ASSERT_EQ(std::memcmp(bytes.data(), "\x89PNG", 4), 0) << record.path;
        auto big = [&](std::size_t at) {
            return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
        };
        // HP.png, for example, with 3 columns of 94-pixel frames and 2 rows of 14, must be 282 by
        // 28 pixels.
        EXPECT_EQ(big(16), record.grid.columns * record.grid.frameWidth) << record.path;
        EXPECT_EQ(big(20), record.grid.rows * record.grid.frameHeight) << record.path;
    }
}

TEST(ResgenOutputTest, SoundsAreShortMonoPcmThatNeverClips)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sound && record.kind != ResourceKind::Music)
        {
            continue;
        }
        const Pcm pcm = LoadPcm(OutputFile(record));
        // Format tag 1 is uncompressed PCM in the WAVE format; with one channel at 16 bits, the
        // sample vector is the whole signal.
        EXPECT_EQ(pcm.info.formatTag, 1) << record.path;
        EXPECT_EQ(pcm.info.channels, 1) << record.path;
        EXPECT_EQ(pcm.info.bitsPerSample, 16) << record.path;
        EXPECT_GT(pcm.samples.size(), 0u) << record.path;
        // The peak must stay under 32000, short of the 32767 ceiling of 16-bit samples.
        EXPECT_LT(Peak(pcm.samples), 32000) << record.path;
        if (record.kind == ResourceKind::Sound)
        {
            EXPECT_LT(pcm.info.dataSize, 262144u) << record.path; // kept whole in memory
        }
        if (record.repeats)
        {
            EXPECT_GE(pcm.info.duration, 20.0) << record.path;
        }
    }
}

// Every effect peaks at one level, and every track sounds at one loudness (BS.1770 integrated, as
// one channel) whatever its peaks. How the loudest burst of a fight sounds over each track in the
// game's stereo mix is measured where the game mixes them (the level mix tests).
TEST(ResgenOutputTest, EffectsPeakAtOneLevelAndTracksSoundAtOneLoudness)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sound && record.kind != ResourceKind::Music)
        {
            continue;
        }
        const Pcm pcm = LoadPcm(OutputFile(record));
        if (record.kind == ResourceKind::Sound)
        {
            // The peak as a fraction of full scale must lie within 0.001 of kEffectPeak, about 33
            // sample steps either way.
            EXPECT_NEAR(static_cast<float>(Peak(pcm.samples)) / 32767.0f, Resgen::kEffectPeak, 0.001f) << record.path;
            continue;
        }
        std::vector<float> samples(pcm.samples.size());
        // Samples are scaled into the -1 to 1 range and measured as a single channel at the file's
        // own rate. The integrated value must fall within 0.1 of kMusicLoudness.
        std::transform(pcm.samples.begin(), pcm.samples.end(), samples.begin(),
                       [](std::int16_t sample) { return static_cast<float>(sample) / 32767.0f; });
        const int rate = static_cast<int>(pcm.info.samplesPerSecond);
        EXPECT_NEAR(Loudness::Measure(samples, 1, rate).integrated, Resgen::kMusicLoudness, 0.1) << record.path;
    }
}

TEST(ResgenOutputTest, EachEventSoundsDifferentAndItsCopiesAlike)
{
    std::map<std::string, std::vector<std::int16_t>> events;
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Sound)
        {
            continue;
        }
        const std::string event(Resgen::GetEffectEvent(record.path));
        const std::vector<std::int16_t> samples = LoadPcm(OutputFile(record)).samples;
        // The first copy of an event becomes its reference, and every later copy must hold exactly
        // the same samples.
        auto [at, inserted] = events.emplace(event, samples);
        if (!inserted)
        {
            EXPECT_EQ(at->second, samples) << record.path << " differs from the other copies";
        }
    }
    EXPECT_EQ(events.size(), Resgen::GetEffectEvents().size());
    for (auto a = events.begin(); a != events.end(); ++a)
    {
        for (auto b = std::next(a); b != events.end(); ++b)
        {
            // Each pair of events is compared once; an absolute correlation under 0.5 counts as
            // different, whichever sign the likeness has.
            EXPECT_LT(std::abs(Correlation(a->second, b->second)), 0.5) << a->first << " and " << b->first;
        }
    }
}

TEST(ResgenOutputTest, TracksDifferAndRepeatingOnesHaveNoSeam)
{
    std::vector<std::pair<std::string, std::vector<std::int16_t>>> tracks;
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Music)
        {
            continue;
        }
        const std::vector<std::int16_t> samples = LoadPcm(OutputFile(record)).samples;
        // More than two samples keep the divisor of the step average at two or more.
        ASSERT_GT(samples.size(), 2u);
        if (record.repeats)
        {
            // The step from the last sample back to the first is no larger than the music's
            // own steps usually are.
            double stepSquares = 0;
            for (std::size_t i = 1; i < samples.size(); ++i)
            {
                // The root mean square of sample-to-sample steps gives the typical step. With a
                // typical step of 100, the wrap from the last sample to the first may jump at most
                // 301.
                const double step = samples[i] - samples[i - 1];
                stepSquares += step * step;
            }
            const double typical = std::sqrt(stepSquares / static_cast<double>(samples.size() - 1));
            EXPECT_LE(std::abs(samples.back() - samples.front()), 3.0 * typical + 1.0) << record.path;
        }
        tracks.emplace_back(std::string(record.path), samples);
    }
    // All tracks, repeating or not, are compared pair by pair as the effects are.
    for (std::size_t a = 0; a < tracks.size(); ++a)
    {
        for (std::size_t b = a + 1; b < tracks.size(); ++b)
        {
            EXPECT_LT(std::abs(Correlation(tracks[a].second, tracks[b].second)), 0.5)
                << tracks[a].first << " and " << tracks[b].first;
        }
    }
}

TEST(ResgenOutputTest, IconDecodesToItsLargestImage)
{
    const ResourceRecord* record = Resgen::FindResource("GameIcon\\GameIcon.ico");
    ASSERT_NE(record, nullptr);
    const std::vector<std::uint8_t> bytes = ReadAll(OutputFile(*record));
    PAL::Bitmap image;
    // The decoded image must be the 256 by 256 one; index 3 of a pixel is read as its alpha.
    ASSERT_TRUE(PAL::DecodeIcon(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.Pixel(128, 128)[3], 255); // the emblem is opaque at its centre
    EXPECT_EQ(image.Pixel(0, 0)[3], 0);       // and round
}

TEST(ResgenOutputTest, HighScoresAreFivePairsLowestFirstInShortLines)
{
    // getline drops each newline, so a final one adds no empty line, and ten lines make five name
    // and score pairs.
    std::istringstream text(Resgen::MakeHighScores());
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
    {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 10u);
    long previous = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        // Names and scores alike must fit in nine characters.
        EXPECT_LE(lines[i].size(), 9u) << lines[i];
        // Odd lines are scores: digits only, no leading zero, each strictly above the one before.
        // Starting previous at -1 lets the first score be any value.
        if (i % 2 == 1)
        {
            ASSERT_FALSE(lines[i].empty());
            EXPECT_TRUE(std::all_of(lines[i].begin(), lines[i].end(), ::isdigit)) << lines[i];
            EXPECT_NE(lines[i][0], '0');
            const long score = std::stol(lines[i]);
            EXPECT_GT(score, previous);
            previous = score;
        }
    }
}

TEST(ResgenOutputTest, AnExistingHighScoreFileIsKept)
{
    // The process id in the folder name keeps concurrent runs apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("resgen_scores_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "Saves");
    {
        // The inner block closes the stream, so the file is complete before WriteResource looks at
        // it.
        std::ofstream(folder / "Saves" / "highscores.txt") << "Mine\n7\n";
    }
    const ResourceRecord* record = Resgen::FindResource("Saves\\highscores.txt");
    ASSERT_NE(record, nullptr);
    std::string error;
    EXPECT_TRUE(Resgen::WriteResource(*record, folder.string(), error)) << error;
    const std::vector<std::uint8_t> bytes = ReadAll(folder / "Saves" / "highscores.txt");
    // WriteResource must report success yet leave the existing file byte for byte as it was.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Mine\n7\n");
    std::filesystem::remove_all(folder);
}

TEST(ResgenOutputTest, AFolderThatCannotBeMadeGivesOneLineNamingIt)
{
    const std::filesystem::path blocker =
        std::filesystem::temp_directory_path() / ("resgen_blocker_" + std::to_string(::getpid()));
    {
        // A plain file stands where the output folder should be, so making folders beneath it must
        // fail.
        std::ofstream(blocker) << "a file where the output folder should be";
    }
    const ResourceRecord* record = Resgen::FindResource("Sounds\\note.wav");
    ASSERT_NE(record, nullptr);
    std::string error;
    EXPECT_FALSE(Resgen::WriteResource(*record, blocker.string(), error));
    // The error must name the blocking path and stay on a single line.
    EXPECT_NE(error.find(blocker.string()), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    std::filesystem::remove(blocker);
}

TEST(ResgenOutputTest, FontsKeepTheirInkInTheirCells)
{
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Font || !record.path.ends_with(".fbf"))
        {
            continue;
        }
        const std::vector<std::uint8_t> bytes = ReadAll(OutputFile(record));
        Engine::FontMetrics metrics;
        ASSERT_TRUE(metrics.Parse(bytes.data(), bytes.size())) << record.path;
        // Glyphs lie ten square cells to a row; a line height taller than a cell fails.
        const int cell = metrics.cellSize;
        ASSERT_GT(cell, 0) << record.path;
        EXPECT_LE(metrics.lineHeight, cell) << record.path;
        std::filesystem::path picturePath = OutputFile(record);
        picturePath.replace_extension(".png");
        PAL::Bitmap picture;
        ASSERT_TRUE(PAL::LoadImageFile(picturePath.string(), picture)) << picturePath;
        ASSERT_GE(picture.width, 10 * cell) << record.path;
        for (int glyph = 0; glyph < Engine::GlyphCount; ++glyph)
        {
            // Glyph 23, for example, sits at column 3 and row 2, so its cell starts 3 cells across
            // and 2 cells down. Each pixel with nonzero alpha in it adds one to the ink count.
            const int left = (glyph % 10) * cell;
            const int top = (glyph / 10) * cell;
            int ink = 0;
            for (int y = 0; y < cell; ++y)
            {
                for (int x = 0; x < cell; ++x)
                {
                    ink += picture.Pixel(left + x, top + y)[3] > 0;
                }
            }
            // Every visible character has ink in its cell and measures no larger than it.
            const Engine::BitmapGlyph& metricsOf = metrics.glyphs[glyph];
            EXPECT_LE(metricsOf.width, cell) << record.path << " glyph " << glyph;
            EXPECT_LE(metricsOf.height, cell) << record.path << " glyph " << glyph;
            const int code = glyph + Engine::FirstGlyphCode;
            // Only codes 33 to 126 must carry ink; the space and codes outside that range may be
            // blank.
            if (code > ' ' && code < 127)
            {
                EXPECT_GT(ink, 0) << record.path << " glyph " << code;
            }
        }
    }
}

TEST(ResgenOutputTest, SkinRecordsLieInsideTheirPictures)
{
    int skins = 0;
    for (const ResourceRecord& record : Resgen::GetManifest())
    {
        if (record.kind != ResourceKind::Gui || !record.path.ends_with(".gui"))
        {
            continue;
        }
        ++skins;
        std::vector<GUI::SkinState> states;
        Core::DiskFile file(Core::String(OutputFile(record).string()), Core::DiskFile::ReadMode);
        ASSERT_TRUE(GUI::ReadSkinStates(file, states)) << record.path;
        // No bytes may be left after the last state, so the file holds nothing beyond its records.
        EXPECT_EQ(file.GetBytesLeft(), 0u) << record.path;
        ASSERT_FALSE(states.empty()) << record.path;
        std::filesystem::path picturePath = OutputFile(record);
        picturePath.replace_extension(".png");
        PAL::Bitmap picture;
        ASSERT_TRUE(PAL::LoadImageFile(picturePath.string(), picture)) << picturePath;
        for (std::size_t k = 0; k < states.size(); ++k)
        {
            const GUI::SkinState& s = states[k];
            EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.width > 0 && s.height > 0) << record.path << " record " << k;
            EXPECT_LE(s.x + s.width, static_cast<float>(picture.width)) << record.path << " record " << k;
            EXPECT_LE(s.y + s.height, static_cast<float>(picture.height)) << record.path << " record " << k;
            // Cuts must be ordered within each record's width and height, left up to right and
            // bottom up to top.
            EXPECT_TRUE(0 <= s.leftCut && s.leftCut <= s.rightCut && s.rightCut <= s.width)
                << record.path << " record " << k;
            EXPECT_TRUE(0 <= s.bottomCut && s.bottomCut <= s.topCut && s.topCut <= s.height)
                << record.path << " record " << k;
        }
    }
    EXPECT_EQ(skins, 10);
}

namespace
{

// The ink of a text as Engine::Text lays it out (the first line's cells standing on the
// position, left-aligned, later lines a line height lower each; a blank advances by the
// space's advance, a tab by four), at scale 1, in screen units from the text's position.
struct InkBox
{
    // The extremes start inverted so that the first ink pixel sets all four sides; text with no
    // ink leaves left above right, which callers test for.
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
};
// With `lettersOnly` only the letters count, not a white font's dark halo round them.
InkBox MeasureTextInk(const std::string& fontName, const std::string& text, bool lettersOnly = false)
{
    const std::filesystem::path base = kOutput / "Resources" / "Fonts" / fontName / fontName;
    const std::vector<std::uint8_t> bytes = ReadAll(base.string() + ".fbf");
    Engine::FontMetrics metrics;
    EXPECT_TRUE(metrics.Parse(bytes.data(), bytes.size())) << fontName;
    PAL::Bitmap picture;
    EXPECT_TRUE(PAL::LoadImageFile(base.string() + ".png", picture)) << fontName;
    InkBox box;
    const int cell = metrics.cellSize;
    // The glyph index is the character code minus 32, so entry 0 is the space.
    const Engine::BitmapGlyph& space = metrics.glyphs[0];
    float penX = 0, penY = 0;
    for (const char c : text)
    {
        if (c == '\n' || c == ' ' || c == '\t')
        {
            // With a space advance of 8, a tab moves the pen 32 units.
            penX = c == '\n' ? 0 : penX + static_cast<float>(space.advance) * (c == '\t' ? 4.0f : 1.0f);
            penY -= c == '\n' ? static_cast<float>(metrics.lineHeight) : 0.0f;
            continue;
        }
        const Engine::BitmapGlyph& glyph = metrics.glyphs[static_cast<unsigned char>(c) - 32];
        float shift = glyph.xOffset;
        // The first glyph of a line keeps its offset and gets no kerning; later glyphs round the
        // offset up and add kerning before their left edge is placed.
        if (penX != 0)
        {
            shift = std::ceil(glyph.xOffset);
            penX += static_cast<float>(glyph.kerning);
        }
        const float left = penX - shift;
        penX += static_cast<float>(glyph.advance);
        // Taken with the additions above, a later glyph moves the pen by exactly its advance,
        // while a line's first glyph leaves the pen short by the kerning. With advance 10 and
        // kerning 2, the pen goes from 0 to 8, then from 8 to 18, and the second glyph's left edge
        // is 10 minus its rounded offset.
        if (penX != 0)
        {
            penX -= static_cast<float>(glyph.kerning);
        }
        const int i = static_cast<unsigned char>(c) - 32;
        for (int y = 0; y < cell; ++y)
        {
            for (int x = 0; x < cell; ++x)
            {
                const std::uint8_t* p = picture.Pixel((i % 10) * cell + x, (i / 10) * cell + y);
                // Transparent pixels never count. With lettersOnly, a pixel whose first channel is
                // below 128 is taken as halo and skipped.
                if (p[3] == 0 || (lettersOnly && p[0] < 128))
                {
                    continue;
                }
                box.left = std::min(box.left, left + static_cast<float>(x));
                box.right = std::max(box.right, left + static_cast<float>(x + 1));
                // Picture rows run downward and screen heights upward, so row y of a cell covers
                // heights cell minus 1 minus y up to cell minus y above the pen. With a 16-pixel
                // cell, row 0 spans 15 to 16.
                box.bottom = std::min(box.bottom, penY + static_cast<float>(cell - 1 - y));
                box.top = std::max(box.top, penY + static_cast<float>(cell - y));
            }
        }
    }
    return box;
}

} // namespace

TEST(ResgenOutputTest, BackAndPlayStandInsideTheBoxesTheirCursorsAnswerTo)
{
    struct Case
    {
        const char* where;
        const char* text;
        float x, y;                         // the text's position
        float left, right, bottom, top;     // the box its cursor class tests
    };
    const Case cases[] = {
        {"controls screen", "Back", 101, -282, 40, 169, -305, -250},
        {"controls screen", "Play", -249, -283, -313, -190, -305, -250},
        {"options, high-score and credits screens", "Back", 250, -270, 190, 310, -280, -240},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " on the " + c.where);
        // The word the player aims at: its letters, the halo round them reading as ground.
        const InkBox ink = MeasureTextInk("HIT_FONT", c.text, true);
        // An empty ink box stops the case before the box is compared.
        ASSERT_LT(ink.left, ink.right);
        // The ink, shifted by the text's position, must lie strictly inside the box. For Back on
        // the controls screen at x 101, ink.left must exceed 40 - 101 = -61.
        EXPECT_GT(c.x + ink.left, c.left);
        EXPECT_LT(c.x + ink.right, c.right);
        EXPECT_GT(c.y + ink.bottom, c.bottom);
        EXPECT_LT(c.y + ink.top, c.top);
    }
}

TEST(ResgenOutputTest, TheCreditsStandOnTheirPanel)
{
    // The credits' layout with names of a usual length in their places: eighteen lines, their
    // leading tabs and blanks as the credits screen writes them.
    const std::string name = "Alexandra Whitfield";
    const std::string tabs9 = std::string(9, '\t'), tabs13 = std::string(13, '\t');
    const std::string credits = tabs9 + "     ''Emberhold'' by Team Nightfall\n" +
                                std::string(7, '\t') + "  Programmed, designed and animated by\n" +
                                std::string(5, '\t') + "  " + name + ", " + name + ", " + name + "\n" + "\n" +
                                std::string(8, '\t') + "President:    " + name + "\n" + "\n" +
                                std::string(7, '\t') + "Instructors:     " + name + "\n" + tabs13 + "   " + name +
                                "\n" + tabs13 + "\n" + std::string(24, ' ') + "Special thanks:   " + name + "\n" +
                                "  \t\t\t   " + tabs9 + "   " + name + "\n" + std::string(14, '\t') + name + "\n" + "\n" +
                                std::string(12, ' ') + "Teaching Assistants:    " + name + " \n" +
                                std::string(56, ' ') + name + "\n" + std::string(56, ' ') + name + "\n" + "\n" +
                                "Copyright (C) 2026 Team Nightfall. All rights reserved.\n";
    // Eighteen newlines give the eighteen lines the layout describes.
    ASSERT_EQ(std::count(credits.begin(), credits.end(), '\n'), 18);
    const InkBox ink = MeasureTextInk("Help_font", credits);
    ASSERT_LT(ink.left, ink.right);
    // The text at (-230, 203) scaled (0.7, 0.8); the panel "white_bg" (one 64 x 64 frame)
    // centred on (3, 29) and scaled (10.7, 7.5).
    const ResourceRecord* panel = Resgen::FindResource("Animations\\white_bg.png");
    ASSERT_NE(panel, nullptr);
    // With the 64-pixel frame, the half sizes are 342.4 and 240. The scaled ink must therefore lie
    // between x -339.4 and 345.4 and between y -211 and 269, which puts ink.right under 822 and
    // ink.top under 82.5 in unscaled units.
    const float halfWidth = static_cast<float>(panel->grid.frameWidth) * 10.7f / 2;
    const float halfHeight = static_cast<float>(panel->grid.frameHeight) * 7.5f / 2;
    EXPECT_GT(-230 + 0.7f * ink.left, 3 - halfWidth);
    EXPECT_LT(-230 + 0.7f * ink.right, 3 + halfWidth);
    EXPECT_GT(203 + 0.8f * ink.bottom, 29 - halfHeight);
    EXPECT_LT(203 + 0.8f * ink.top, 29 + halfHeight);
}
