#include "renderer/Renderer_PowerOfTwo.h"
#include "renderer/Renderer_Surface.h"

#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace
{

using Renderer::Pixel;

PAL::Bitmap MakeBitmap(int width, int height, std::initializer_list<Pixel> pixels)
{
    PAL::Bitmap b;
    b.width = width;
    b.height = height;
    for (const Pixel& p : pixels)
        b.pixels.insert(b.pixels.end(), {p.r, p.g, p.b, p.a});
    return b;
}

Pixel SurfacePixel(const std::vector<std::uint8_t>& pixels, int width, int x, int row)
{
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(row) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kClear{10, 20, 30, 0};

TEST(SurfaceTest, FirstRowIsTheBottomOfThePicture)
{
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
    EXPECT_EQ(SurfacePixel(between, 3, 1, 0), (Pixel{127, 0, 127, 0}));

    // Nothing visible around: the pixel keeps its own colour.
    auto alone = Renderer::SurfacePixelsFromBitmap(MakeBitmap(2, 1, {kClear, kClear}));
    EXPECT_EQ(SurfacePixel(alone, 2, 0, 0), kClear);

    // Neighbours come from the unchanged source: the fill spreads one pixel only.
    auto row = Renderer::SurfacePixelsFromBitmap(MakeBitmap(3, 1, {kRed, kClear, kClear}));
    EXPECT_EQ(SurfacePixel(row, 3, 1, 0), (Pixel{255, 0, 0, 0}));
    EXPECT_EQ(SurfacePixel(row, 3, 2, 0), kClear);

    // Partly transparent neighbours count; diagonal ones too.
    auto diagonal = Renderer::SurfacePixelsFromBitmap(
        MakeBitmap(2, 2, {kClear, Pixel{100, 100, 100, 1}, Pixel{0, 50, 0, 255}, kClear}));
    EXPECT_EQ(SurfacePixel(diagonal, 2, 0, 1), (Pixel{50, 75, 50, 0}));
}

TEST(SurfaceTest, SubstitutePicture)
{
    Renderer::Surface surface(Core::String("/no/such/file.png"));
    ASSERT_EQ(surface.GetWidth(), 256);
    ASSERT_EQ(surface.GetHeight(), 256);
    EXPECT_EQ(surface.GetPitch(), 1024);
    const std::uint8_t* p = surface.GetPixels() + (5 * 256 + 9) * 4;
    EXPECT_EQ(p[0], 5 ^ 9);
    EXPECT_EQ(p[1], 5 ^ 9);
    EXPECT_EQ(p[2], 5 ^ 9);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(Renderer::Surface(Core::String("")).GetWidth(), 256);
}

class RawSurfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path =
            std::filesystem::temp_directory_path() / ("emberhold_raw_" + std::to_string(::getpid()) + ".gif");
    }
    void TearDown() override { std::filesystem::remove(path); }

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
            EXPECT_EQ(surface.GetPixels()[0], 0x7F) << c.what;
            EXPECT_EQ(surface.GetPixels()[23], 0x7F) << c.what;
        }
    }
}

TEST_F(RawSurfaceTest, RefusalIsOneLineNamingTheFileAndTheReason)
{
    Write({0, 16384, 16384, 65536}, 1);
    testing::internal::CaptureStderr();
    Renderer::Surface surface(Core::String(path.string()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(surface.GetWidth(), 256);
    EXPECT_NE(said.find("\"" + path.string() + "\""), std::string::npos) << said;
    EXPECT_NE(said.find("fewer pixels than its header claims"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(PowerOfTwoTest, Helpers)
{
    struct Case
    {
        std::uint32_t value;
        bool isPower;
        std::uint32_t next, previous, nearest;
    };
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
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, false, false, 2048), (Sizes{{128, 64}}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, false, 2048),
              (Sizes{{128, 64}, {64, 32}, {32, 16}, {16, 8}, {8, 4}, {4, 2}, {2, 1}, {1, 1}}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, false, true, 2048), (Sizes{{100, 60}}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, true, 2048).back(), (std::pair{1, 1}));
    EXPECT_EQ(Renderer::ComputeTextureLevelSizes(100, 60, true, true, 2048)[1], (std::pair{50, 30}));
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
    auto levels = Renderer::BuildTextureLevels(source, true, true, 2048);
    ASSERT_EQ(levels.size(), 4u);
    for (const auto& level : levels)
    {
        ASSERT_EQ(level.pixels.size(), static_cast<std::size_t>(level.width) * level.height * 4);
        EXPECT_NEAR(level.pixels[1], 180, 1);
        EXPECT_EQ(level.pixels[3], 255);
    }
}

} // namespace
