#include "pal/PAL_Icon.h"

#include <png.h>
#include <stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Every picture libpng decodes, counted: this program is linked with --wrap=png_read_image.
std::atomic<int> gPngPicturesRead{0};

extern "C" void __real_png_read_image(png_structp png, png_bytepp rows);
extern "C" void __wrap_png_read_image(png_structp png, png_bytepp rows)
{
    gPngPicturesRead.fetch_add(1, std::memory_order_relaxed);
    __real_png_read_image(png, rows);
}

namespace
{

using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

struct IconEntry
{
    int width;
    int height;
    int bitCount;
    Bytes data;
};

Bytes MakeIcon(const std::vector<IconEntry>& entries)
{
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(entries.size()));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const IconEntry& entry : entries)
    {
        out.push_back(static_cast<std::uint8_t>(entry.width & 0xFF));
        out.push_back(static_cast<std::uint8_t>(entry.height & 0xFF));
        out.push_back(0);
        out.push_back(0);
        Put16(out, 1);
        Put16(out, static_cast<unsigned>(entry.bitCount));
        Put32(out, static_cast<std::uint32_t>(entry.data.size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(entry.data.size());
    }
    for (const IconEntry& entry : entries)
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    return out;
}

Bytes BitmapHeader(int width, int height, int bitCount, std::uint32_t colorsUsed = 0)
{
    Bytes out;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height * 2));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bitCount));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    Put32(out, colorsUsed);
    Put32(out, 0);
    return out;
}

// 2 x 2, 32 bits: top row red (opaque), green (half); bottom row blue (clear), white.
Bytes Bitmap32()
{
    Bytes out = BitmapHeader(2, 2, 32);
    const std::uint8_t bottom[] = {255, 0, 0, 0, 255, 255, 255, 255};
    const std::uint8_t top[] = {0, 0, 255, 255, 0, 255, 0, 128};
    out.insert(out.end(), std::begin(bottom), std::end(bottom));
    out.insert(out.end(), std::begin(top), std::end(top));
    out.insert(out.end(), 8, 0); // mask, ignored: the image has alpha
    return out;
}

Bytes Png(int width, int height, std::uint8_t red)
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = red;
        pixels[i + 1] = 10;
        pixels[i + 2] = 20;
        pixels[i + 3] = 255;
    }
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size)
        {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                          static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

std::vector<std::uint8_t> PixelAt(const PAL::Bitmap& image, int x, int y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(IconTest, ThirtyTwoBitImageKeepsItsAlphaTopRowFirst)
{
    const Bytes file = MakeIcon({{2, 2, 32, Bitmap32()}});
    PAL::Bitmap image;
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(PixelAt(image, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 1, 0), (std::vector<std::uint8_t>{0, 255, 0, 128}));
    EXPECT_EQ(PixelAt(image, 0, 1), (std::vector<std::uint8_t>{0, 0, 255, 0}));
    EXPECT_EQ(PixelAt(image, 1, 1), (std::vector<std::uint8_t>{255, 255, 255, 255}));
}

TEST(IconTest, PalettedImageTakesItsTransparencyFromTheMask)
{
    // 3 x 2, one bit per pixel: palette black and yellow.
    Bytes data = BitmapHeader(3, 2, 1, 2);
    const std::uint8_t palette[] = {0, 0, 0, 0, 0, 255, 255, 0};
    data.insert(data.end(), std::begin(palette), std::end(palette));
    const std::uint8_t colors[] = {0b10100000, 0, 0, 0,  // bottom: yellow black yellow
                                   0b01000000, 0, 0, 0}; // top: black yellow black
    data.insert(data.end(), std::begin(colors), std::end(colors));
    const std::uint8_t mask[] = {0, 0, 0, 0, 0b00100000, 0, 0, 0}; // top right transparent
    data.insert(data.end(), std::begin(mask), std::end(mask));

    const Bytes file = MakeIcon({{3, 2, 1, data}});
    PAL::Bitmap image;
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(PixelAt(image, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(PixelAt(image, 1, 0), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 2, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 0, 1), (std::vector<std::uint8_t>{255, 255, 0, 255}));
    EXPECT_EQ(PixelAt(image, 1, 1), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST(IconTest, LargestReadableImageIsChosen)
{
    PAL::Bitmap image;
    Bytes file = MakeIcon({{2, 2, 32, Bitmap32()}, {4, 4, 32, Png(4, 4, 200)}, {3, 3, 32, Png(3, 3, 100)}});
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 4);
    EXPECT_EQ(PixelAt(image, 3, 3), (std::vector<std::uint8_t>{200, 10, 20, 255}));

    // A broken largest image gives way to the next.
    Bytes broken = Png(8, 8, 1);
    broken.resize(broken.size() / 2);
    file = MakeIcon({{8, 8, 32, broken}, {3, 3, 32, Png(3, 3, 100)}});
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(PixelAt(image, 0, 0)[0], 100);
}

TEST(IconTest, MalformedFilesAreRefused)
{
    const Bytes good = MakeIcon({{2, 2, 32, Bitmap32()}});
    PAL::Bitmap image;
    for (std::size_t length = 0; length < good.size(); ++length)
    {
        // Every cut of the file fails or decodes, and never reads past its end.
        if (PAL::DecodeIcon(good.data(), length, image))
        {
            EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height * 4);
        }
    }
    EXPECT_FALSE(PAL::DecodeIcon(good.data(), 6 + 16 + 40, image));
    EXPECT_TRUE(image.pixels.empty());

    Bytes cursor = good;
    cursor[2] = 2; // a cursor file, not an icon
    EXPECT_FALSE(PAL::DecodeIcon(cursor.data(), cursor.size(), image));

    Bytes huge = MakeIcon({{0, 0, 32, BitmapHeader(5000, 5000, 32)}});
    EXPECT_FALSE(PAL::DecodeIcon(huge.data(), huge.size(), image));

    // 2 x 2 at 8 bits with a two-colour palette reads; run-length compressed it does not.
    Bytes paletted = BitmapHeader(2, 2, 8, 2);
    paletted.insert(paletted.end(), {0, 0, 0, 0, 255, 255, 255, 0}); // palette
    paletted.insert(paletted.end(), {1, 0, 0, 0, 0, 1, 0, 0});       // rows
    paletted.insert(paletted.end(), 8, 0);                           // mask
    Bytes file = MakeIcon({{2, 2, 8, paletted}});
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(PixelAt(image, 1, 0), (std::vector<std::uint8_t>{255, 255, 255, 255}));
    file[6 + 16 + 16] = 1;
    EXPECT_FALSE(PAL::DecodeIcon(file.data(), file.size(), image));
    // A palette index beyond the palette reads as black.
    file[6 + 16 + 16] = 0;
    file[6 + 16 + 40 + 8] = 200;
    ASSERT_TRUE(PAL::DecodeIcon(file.data(), file.size(), image));
    EXPECT_EQ(PixelAt(image, 0, 1), (std::vector<std::uint8_t>{0, 0, 0, 255}));

    EXPECT_FALSE(PAL::DecodeIcon(nullptr, 100, image));
}

// How many PNG pictures a decode of the icon reads, and whether it decoded.
int PngPicturesRead(const Bytes& file, bool& decoded)
{
    PAL::Bitmap image;
    const int before = gPngPicturesRead.load(std::memory_order_relaxed);
    decoded = PAL::DecodeIcon(file.data(), file.size(), image);
    return gPngPicturesRead.load(std::memory_order_relaxed) - before;
}

// An icon whose entries all name one 1024 x 1024 PNG that decodes whole and then fails (its
// end chunk's checksum is wrong): the picture is decoded once, not once per entry, whatever
// sizes the entries give it, and a good picture further down the list is still found.
TEST(IconTest, APictureNamedByManyEntriesIsDecodedOnce)
{
    std::ifstream in(std::string(EMBERHOLD_PAL_TEST_DATA) + "/icon_1013_bytes_50_entries_one_bad_png.ico",
                     std::ios::binary);
    const Bytes found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(found.size(), 1013u);
    const std::size_t offset = 6 + 16 * 50;
    const Bytes png(found.begin() + offset, found.end());
    const Bytes one = MakeIcon({{0, 0, 32, png}});

    // The same picture given 50 sizes: the whole PNG and 0 to 48 bytes after it, and cut at its
    // last chunk's start (it fails then too, without decoding).
    Bytes sizes = MakeIcon(std::vector<IconEntry>(50, {0, 0, 32, {}}));
    sizes.insert(sizes.end(), png.begin(), png.end());
    sizes.insert(sizes.end(), 48, 0);
    for (std::uint32_t i = 0; i < 50; ++i)
    {
        std::uint8_t* record = sizes.data() + 6 + 16 * i;
        const std::uint32_t size = i == 49 ? static_cast<std::uint32_t>(png.size() - 12)
                                           : static_cast<std::uint32_t>(png.size() + i);
        for (int b = 0; b < 4; ++b)
        {
            record[8 + b] = static_cast<std::uint8_t>(size >> (8 * b));
            record[12 + b] = static_cast<std::uint8_t>(offset >> (8 * b));
        }
    }
    // Sixteen copies of the picture, each its own, before a good 2 x 2 bitmap: the PNG pictures
    // tried are bounded (four of this size), and the bitmap is still found after them.
    std::vector<IconEntry> entries(16, {0, 0, 32, png});
    entries.push_back({2, 2, 32, Bitmap32()});
    const Bytes copies = MakeIcon(entries);

    bool decoded = true;
    EXPECT_EQ(PngPicturesRead(one, decoded), 1);
    EXPECT_FALSE(decoded);
    const std::pair<const Bytes*, int> cases[] = {{&found, 1}, {&sizes, 1}, {&copies, 4}};
    for (const auto& [file, reads] : cases)
    {
        EXPECT_EQ(PngPicturesRead(*file, decoded), reads) << file->size() << " bytes";
        EXPECT_EQ(decoded, file == &copies);
    }
    PAL::Bitmap image;
    ASSERT_TRUE(PAL::DecodeIcon(copies.data(), copies.size(), image));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(PixelAt(image, 0, 0), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

} // namespace
