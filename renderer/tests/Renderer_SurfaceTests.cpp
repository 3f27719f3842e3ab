/*
 * Tests the CPU side of picture loading: turning a decoded bitmap into surface pixels (rows
 * flipped so row 0 is the bottom, fully clear pixels recoloured from visible neighbours), the
 * 256x256 substitute a Surface builds when a file is missing or refused, the raw header checks,
 * the power-of-two helpers, and mip level sizes and contents. The last group compares the level
 * builder byte for byte with plain reference versions of the resize and the surface conversion, on
 * seeded pseudo-random pictures, so any change in rounding or in the order of steps shows.
 */
#include "renderer/Renderer_PowerOfTwo.h"
#include "renderer/Renderer_Surface.h"

#include "math/Math_Random.h"
#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <unistd.h>
#include <utility>

#include <filesystem>
#include <fstream>

namespace
{

using Renderer::Pixel;

// Pixels are given row by row from the top of the picture and packed as RGBA bytes; the list must
// hold width*height entries.
PAL::Bitmap MakeBitmap(int width, int height, std::initializer_list<Pixel> pixels)
{
    PAL::Bitmap b;
    b.width = width;
    b.height = height;
    for (const Pixel& p : pixels)
        b.pixels.insert(b.pixels.end(), {p.r, p.g, p.b, p.a});
    return b;
}

// Reads a tightly packed RGBA buffer; in surface pixels, row 0 is the bottom of the picture.
Pixel SurfacePixel(const std::vector<std::uint8_t>& pixels, int width, int x, int row)
{
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(row) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
// Clear but coloured, so a test can tell whether padding replaced the colour.
constexpr Pixel kClear{10, 20, 30, 0};

TEST(SurfaceTest, FirstRowIsTheBottomOfThePicture)
{
    // Top row red, red; bottom row blue, then (1,2,3). After the flip, surface row 0 holds the
    // bottom row.
    PAL::Bitmap b = MakeBitmap(2, 2, {kRed, kRed, kBlue, Pixel{1, 2, 3, 255}});
    auto pixels = Renderer::SurfacePixelsFromBitmap(b);
    EXPECT_EQ(SurfacePixel(pixels, 2, 0, 0), kBlue);
    EXPECT_EQ(SurfacePixel(pixels, 2, 1, 0), (Pixel{1, 2, 3, 255}));
    EXPECT_EQ(SurfacePixel(pixels, 2, 0, 1), kRed);
}

TEST(SurfaceTest, TransparentPixelsTakeTheirVisibleNeighboursColour)
{
    // Between red and blue only: purple, alpha kept at 0.
    auto between = Renderer::SurfacePixelsFromBitmap(MakeBitmap(3, 1, {kRed, kClear, kBlue}));
    // Red and blue each come out as (255+0)/2 = 127, truncated.
    EXPECT_EQ(SurfacePixel(between, 3, 1, 0), (Pixel{127, 0, 127, 0}));

    // Nothing visible around: the pixel keeps its own colour.
    auto alone = Renderer::SurfacePixelsFromBitmap(MakeBitmap(2, 1, {kClear, kClear}));
    EXPECT_EQ(SurfacePixel(alone, 2, 0, 0), kClear);

    // Neighbours come from the unchanged source: the fill spreads one pixel only.
    auto row = Renderer::SurfacePixelsFromBitmap(MakeBitmap(3, 1, {kRed, kClear, kClear}));
    EXPECT_EQ(SurfacePixel(row, 3, 1, 0), (Pixel{255, 0, 0, 0}));
    // Pixel 2's only neighbour is pixel 1, which is clear in the source, so pixel 2 keeps its own
    // colour although pixel 1 became red.
    EXPECT_EQ(SurfacePixel(row, 3, 2, 0), kClear);

    // Partly transparent neighbours count; diagonal ones too.
    auto diagonal = Renderer::SurfacePixelsFromBitmap(
        MakeBitmap(2, 2, {kClear, Pixel{100, 100, 100, 1}, Pixel{0, 50, 0, 255}, kClear}));
    // Surface row 1 is the top row, so this is the clear top-left pixel. Its visible neighbours
    // are the alpha-1 grey and the green below it; the clear diagonal is skipped. The average is
    // not alpha-weighted: (100+0)/2 = 50, (100+50)/2 = 75, (100+0)/2 = 50.
    EXPECT_EQ(SurfacePixel(diagonal, 2, 0, 1), (Pixel{50, 75, 50, 0}));
}

TEST(SurfaceTest, SubstitutePicture)
{
    // A path that cannot be opened gives the substitute: 256x256 RGBA, pitch 256*4 = 1024 bytes.
    Renderer::Surface surface(Core::String("/no/such/file.png"));
    ASSERT_EQ(surface.GetWidth(), 256);
    ASSERT_EQ(surface.GetHeight(), 256);
    EXPECT_EQ(surface.GetPitch(), 1024);
    // Each colour channel is row XOR column: row 5, column 9 gives 5^9 = 12, fully opaque.
    const std::uint8_t* p = surface.GetPixels() + (5 * 256 + 9) * 4;
    EXPECT_EQ(p[0], 5 ^ 9);
    EXPECT_EQ(p[1], 5 ^ 9);
    EXPECT_EQ(p[2], 5 ^ 9);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(Renderer::Surface(Core::String("")).GetWidth(), 256);
}

// Writes headered raw files to a per-process temp path, so concurrent runs do not share one, and
// deletes the file after each test.
class RawSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path =
            std::filesystem::temp_directory_path() / ("emberhold_raw_" + std::to_string(::getpid()) + ".gif");
    }
    void TearDown() override { std::filesystem::remove(path); }

    // Each header value goes out as 4 bytes in host order, then pixelBytes bytes of 0x7F; the
    // cases read the header as format, width, height, pitch.
    void Write(std::initializer_list<std::int32_t> header, std::size_t pixelBytes)
    {
        std::ofstream out(path, std::ios::binary);
        for (std::int32_t v : header)
            out.write(reinterpret_cast<const char*>(&v), 4);
        std::string pixels(pixelBytes, '\x7F');
        out << pixels;
    }

    std::filesystem::path path;
};

TEST_F(RawSurfaceTest, TrustedOnlyWithSaneHeader)
{
    struct Case
    {
        const char* what;
        std::initializer_list<std::int32_t> header;
        std::size_t pixelBytes;
        int expectedWidth; // 256 means the stand-in
    };
    // {0, 3, 2, 12} is format 0, 3x2 pixels and 12-byte rows (3*4), needing 24 pixel bytes; every
    // other case breaks one rule and must give the 256-wide substitute. In the overflowing case,
    // width 0x40000001 times 4 is 0x100000004, which cut to 32 bits equals the claimed pitch 4, so
    // it must be refused all the same.
    const Case cases[] = {
        {"good", {0, 3, 2, 12}, 24, 3},
        {"short pixels", {0, 3, 2, 12}, 5, 256},
        {"claims a gigabyte in a 17-byte file", {0, 16384, 16384, 65536}, 1, 256},
        {"other format", {1, 3, 2, 12}, 24, 256},
        {"zero width", {0, 0, 2, 0}, 0, 256},
        {"negative height", {0, 3, -2, 12}, 24, 256},
        {"pitch mismatch", {0, 3, 2, 16}, 24, 256},
        {"huge", {0, 0x40000000, 0x40000000, 0}, 0, 256},
        {"wider than the texture limit", {0, 20000, 2, 80000}, 0, 256},
        {"taller than the texture limit", {0, 2, 20000, 8}, 0, 256},
        {"overflowing pitch", {0, 0x40000001, 1, 4}, 0, 256},
        {"header cut short", {0, 3}, 0, 256},
    };
    for (const Case& c : cases)
    {
        Write(c.header, c.pixelBytes);
        Renderer::Surface surface(Core::String(path.string()));
        EXPECT_EQ(surface.GetWidth(), c.expectedWidth) << c.what;
        if (c.expectedWidth == 3)
        {
            // Bytes 0 and 23 are the first and last of the 24 pixel bytes.
            EXPECT_EQ(surface.GetPixels()[0], 0x7F) << c.what;
            EXPECT_EQ(surface.GetPixels()[23], 0x7F) << c.what;
        }
    }
}

TEST_F(RawSurfaceTest, RefusalIsOneLineNamingTheFileAndTheReason)
{
    // 16384*16384*4 bytes are claimed against 1 byte on disk; the refusal must be one stderr line
    // that quotes the path and gives the reason.
    Write({0, 16384, 16384, 65536}, 1);
    testing::internal::CaptureStderr();
    Renderer::Surface surface(Core::String(path.string()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(surface.GetWidth(), 256);
    // Appended, not "literal" + string: gcc 12 misjudges that insert's byte ranges (-Wrestrict).
    EXPECT_NE(said.find(std::string("\"").append(path.string()).append("\"")), std::string::npos) << said;
    EXPECT_NE(said.find("fewer pixels than its header claims"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// The engine's path keeps backslashes; the line names the file with the system's separator.
TEST_F(RawSurfaceTest, RefusalNamesAnEnginePathAsTheSystemDoes)
{
    Write({0, 16384, 16384, 65536}, 1);
    // An existing file with a bad header and an absent one are each named with backslash
    // separators; the message must show forward slashes and contain no backslash.
    std::string enginePath = path.string();
    std::replace(enginePath.begin(), enginePath.end(), '/', '\\');
    const std::string missing = path.string() + ".missing.png";
    std::string missingEnginePath = missing;
    std::replace(missingEnginePath.begin(), missingEnginePath.end(), '/', '\\');
    for (const auto& [engineName, shown] : {std::pair{enginePath, path.string()}, std::pair{missingEnginePath, missing}})
    {
        testing::internal::CaptureStderr();
        Renderer::Surface surface{Core::String(engineName)};
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Refused picture \"" + shown + "\""), std::string::npos) << said;
        EXPECT_EQ(said.find('\\'), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(PowerOfTwoTest, Helpers)
{
    struct Case
    {
        std::uint32_t value;
        bool isPower;
        std::uint32_t next, previous, nearest;
    };
    // 0 is not a power and maps to 1 in all three helpers; Next is strictly greater (2 gives 4);
    // Previous is the largest power not above the value; Nearest breaks ties upward (3 gives 4, 48
    // gives 64), while 40 gives 32. For 0x80000001 no next power fits in 32 bits, so its expected
    // 0 makes the loop skip that check.
    const Case cases[] = {
        {0, false, 1, 1, 1},
        {1, true, 2, 1, 1},
        {2, true, 4, 1, 2},
        {3, false, 4, 2, 4},
        {40, false, 64, 32, 32},
        {48, false, 64, 32, 64},
        {100, false, 128, 64, 128},
        {256, true, 512, 128, 256},
        {0x80000001u, false, 0, 0x80000000u, 0x80000000u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Renderer::IsPowerOfTwo(c.value), c.isPower) << c.value;
        if (c.next)
        {
            EXPECT_EQ(Renderer::NextPowerOfTwo(c.value), c.next) << c.value;
        }
        EXPECT_EQ(Renderer::PreviousPowerOfTwo(c.value), c.previous) << c.value;
        EXPECT_EQ(Renderer::NearestPowerOfTwo(c.value), c.nearest) << c.value;
    }
}

TEST(TextureLevelsTest, SizesWithAndWithoutFreeSizes)
{
    using Sizes = std::vector<std::pair<int, int>>;
    // Without free sizes each side takes its nearest power: 100 becomes 128, 60 becomes 64.
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, false, false, 2048), (Sizes{{128, 64}}));
    // The third argument asks for the mip chain: sides halve and stop at 1, so 64 reaches 1 a
    // level before 128 does.
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, false, 2048),
              (Sizes{{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, false, true, 2048), (Sizes{{100, 60}}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, true, 2048).back(), (std::pair{1, 1}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, true, 2048)[1], (std::pair{50, 30}));
    // The size limit holds with free sizes too: 4096 is cut to 2048.
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(4096, 16, false, true, 2048), (Sizes{{2048, 16}}));
}

TEST(TextureLevelsTest, EachLevelIsDrawnFromTheSource)
{
    PAL::Bitmap source;
    source.width = 8;
    source.height = 4;
    source.pixels.assign(8 * 4 * 4, 0);
    for (std::size_t i = 0; i < source.pixels.size(); i += 4)
    {
        source.pixels[i + 1] = 180;
        source.pixels[i + 3] = 255;
    }
    // Levels are 8x4, 4x2, 2x1 and 1x1; a flat opaque colour must survive each resize within one
    // unit of rounding.
    auto levels = Renderer::BuildTextureLevels(source, true, true, 2048);
    ASSERT_EQ(levels.size(), 4u);
    for (const auto& level : levels)
    {
        ASSERT_EQ(level.pixels.size(), static_cast<std::size_t>(level.width) * level.height * 4);
        EXPECT_NEAR(level.pixels[1], 180, 1);
        EXPECT_EQ(level.pixels[3], 255);
    }
}

// ---- The fast level builder against the straightforward drawing ----

// The bilinear, alpha-weighted resize written plainly, one target pixel at a time.
PAL::Bitmap ReferenceResize(const PAL::Bitmap& source, int width, int height)
{
    if (width == source.width && height == source.height)
        return source;
    PAL::Bitmap out;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    // Maps target index i to a source position with centres aligned, (i+0.5)*source/target-0.5,
    // clamped to the picture; for 100 to 50, i = 0 gives 0.5, so texels 0 and 1 weigh 0.5 each.
    // The cast floors because the position is at least 0.
    const auto tap = [](int i, int target, int sourceSize, int& first, int& second)
    {
        double at = (i + 0.5) * (static_cast<double>(sourceSize) / target) - 0.5;
        at = std::clamp(at, 0.0, static_cast<double>(sourceSize - 1));
        first = static_cast<int>(at);
        second = std::min(first + 1, sourceSize - 1);
        return static_cast<float>(at - first);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            int x0, x1, y0, y1;
            const float wx = tap(x, width, source.width, x0, x1);
            const float wy = tap(y, height, source.height, y0, y1);
            const std::uint8_t* texel[4] = {source.Pixel(x0, y0), source.Pixel(x1, y0), source.Pixel(x0, y1),
                                            source.Pixel(x1, y1)};
            const float weight[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
            float alpha = 0;
            float colour[3] = {0, 0, 0};
            float plain[3] = {0, 0, 0};
            for (int t = 0; t < 4; ++t)
            {
                // Colour is weighted by bilinear weight times alpha, so clear texels add nothing
                // to it; plain keeps the unweighted blend for when all four taps are clear.
                const float a = weight[t] * texel[t][3];
                alpha += a;
                for (int c = 0; c < 3; ++c)
                {
                    colour[c] += a * texel[t][c];
                    plain[c] += weight[t] * texel[t][c];
                }
            }
            std::uint8_t* target = out.Pixel(x, y);
            // Adding 0.5 before the cast rounds to nearest.
            for (int c = 0; c < 3; ++c)
                target[c] = static_cast<std::uint8_t>(
                    std::clamp((alpha > 0 ? colour[c] / alpha : plain[c]) + 0.5f, 0.0f, 255.0f));
            target[3] = static_cast<std::uint8_t>(std::clamp(alpha + 0.5f, 0.0f, 255.0f));
        }
    return out;
}

// Rows flipped and each clear pixel padded from the unchanged picture, one pixel at a time.
std::vector<std::uint8_t> ReferenceSurface(const PAL::Bitmap& source)
{
    std::vector<std::uint8_t> out;
    // Bottom source row first, so output row 0 is the picture's bottom.
    for (int y = source.height - 1; y >= 0; --y)
        for (int x = 0; x < source.width; ++x)
        {
            Pixel p = Renderer::FetchPixel(source, x, y);
            if (p.a == 0)
                p = Renderer::PadTransparentPixel(source, x, y);
            out.insert(out.end(), {p.r, p.g, p.b, p.a});
        }
    return out;
}

// A sheet-like picture: clear texels (black or tinted), flat patches and noisy edges.
PAL::Bitmap SheetLikePicture(int width, int height, int clearPercent)
{
    PAL::Bitmap b;
    b.width = width;
    b.height = height;
    const std::array<std::uint8_t, 4> patch = {200, 40, 90, 255};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Draws from the global generator, so each picture depends on every call before it;
            // the test seeds it once so the pictures repeat between runs.
            const int roll = Math::NextRandomValue() % 100;
            std::array<std::uint8_t, 4> texel{};
            // Flat opaque patches in a diagonal band pattern; elsewhere roll gives clearPercent
            // odds of a clear texel, a third of them tinted, and otherwise four random bytes
            // including alpha.
            if ((x / 5 + y / 3) % 4 == 0)
                texel = patch;
            else if (roll < clearPercent)
                texel = roll % 3 == 0 ? std::array<std::uint8_t, 4>{10, 20, 30, 0} : std::array<std::uint8_t, 4>{};
            else
                for (std::uint8_t& channel : texel)
                    channel = static_cast<std::uint8_t>(Math::NextRandomValue() & 0xFF);
            b.pixels.insert(b.pixels.end(), texel.begin(), texel.end());
        }
    return b;
}

TEST(TextureLevelsTest, MatchTheStraightforwardDrawingBitForBit)
{
    struct Case
    {
        int width;
        int height;
        int clearPercent;
        bool freeSizes;
    };
    const Case cases[] = {
        {1, 1, 50, true},    {1, 9, 50, true},    {9, 1, 50, false},  {2, 2, 100, true},  {3, 3, 0, true},
        {64, 33, 70, true},  {64, 33, 70, false}, {129, 65, 90, true}, {100, 60, 30, false}, {37, 200, 95, true},
        {256, 128, 100, true}, {17, 17, 60, false},
    };
    Math::SeedRandomGenerator(4242);
    for (const Case& c : cases)
    {
        const PAL::Bitmap source = SheetLikePicture(c.width, c.height, c.clearPercent);
        const auto levels = Renderer::BuildTextureLevels(source, true, c.freeSizes, 2048);
        const auto sizes = Renderer::ComputeTextureLevelSizes(c.width, c.height, true, c.freeSizes, 2048);
        ASSERT_EQ(levels.size(), sizes.size());
        for (std::size_t i = 0; i < levels.size(); ++i)
        {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " level " + std::to_string(i));
            ASSERT_EQ((std::pair{levels[i].width, levels[i].height}), sizes[i]);
            // Resize followed by surface conversion: each built level must already be flipped and
            // padded.
            const std::vector<std::uint8_t> expected =
                ReferenceSurface(ReferenceResize(source, sizes[i].first, sizes[i].second));
            ASSERT_TRUE(std::equal(levels[i].pixels.begin(), levels[i].pixels.end(), expected.begin(), expected.end()));
        }
        // A level at the picture's own size is the plain surface conversion too.
        EXPECT_EQ(Renderer::SurfacePixelsFromBitmap(source), ReferenceSurface(source));
        // And PAL's resize is the same drawing.
        const PAL::Bitmap half = PAL::ResizeBitmap(source, std::max(c.width / 2, 1), std::max(c.height / 2, 1));
        EXPECT_EQ(half.pixels, ReferenceResize(source, half.width, half.height).pixels);
    }
}

} // namespace
