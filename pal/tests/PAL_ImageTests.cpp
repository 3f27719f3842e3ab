#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

extern "C"
{
#include <jpeglib.h>
}

namespace
{

namespace fs = std::filesystem;

// A flat grey JPEG, progressive or baseline, compressed in memory.
std::string MakeJpeg(int width, int height, bool progressive)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3, 128);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// Offset of the first marker 0xFF `code`, or npos.
std::size_t FindMarker(const std::string& bytes, unsigned char code)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == code)
            return i;
    return std::string::npos;
}

class ImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("emberhold_images_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string Path(const char* name) const { return (folder / name).string(); }

    // 3 x 2 picture: top row red, green, blue; bottom row white, black, half-transparent grey.
    static PAL::Bitmap Sample()
    {
        PAL::Bitmap b;
        b.width = 3;
        b.height = 2;
        b.pixels = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                    255, 255, 255, 255, 0, 0,   0, 255, 128, 128, 128, 128};
        return b;
    }

    fs::path folder;
};

TEST(ImageKindTest, ExtensionComparedUpperCased)
{
    struct Case
    {
        const char* name;
        PAL::ImageKind kind;
    };
    const Case cases[] = {
        {"a.png", PAL::ImageKind::Png},      {"A.PNG", PAL::ImageKind::Png},
        {"x.Bmp", PAL::ImageKind::Bmp},      {"y.jpg", PAL::ImageKind::Jpg},
        {"y.jpeg", PAL::ImageKind::Unknown}, {"z.gif", PAL::ImageKind::Unknown},
        {"png", PAL::ImageKind::Unknown},    {".png", PAL::ImageKind::Png},
        {"", PAL::ImageKind::Unknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PAL::GetImageKind(c.name), c.kind) << c.name;
}

TEST_F(ImageTest, PngRoundTripKeepsRowOrderAndBytes)
{
    PAL::Bitmap sample = Sample();
    ASSERT_TRUE(PAL::SavePng(Path("sample.png"), sample));
    PAL::Bitmap read;
    ASSERT_TRUE(PAL::LoadImageFile(Path("sample.png"), read));
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.pixels, sample.pixels);
}

TEST_F(ImageTest, BmpAndJpgDecodeToRgbaTopRowFirst)
{
    PAL::Bitmap sample = Sample();
    ASSERT_TRUE(stbi_write_bmp(Path("sample.bmp").c_str(), 3, 2, 4, sample.pixels.data()));
    PAL::Bitmap bmp;
    ASSERT_TRUE(PAL::LoadImageFile(Path("sample.bmp"), bmp));
    ASSERT_EQ(bmp.width, 3);
    EXPECT_EQ(bmp.pixels, sample.pixels);

    // A flat 16 x 16 orange picture survives JPEG compression closely.
    std::vector<std::uint8_t> orange(16 * 16 * 3);
    for (std::size_t i = 0; i < orange.size(); i += 3)
    {
        orange[i] = 250;
        orange[i + 1] = 120;
        orange[i + 2] = 10;
    }
    ASSERT_TRUE(stbi_write_jpg(Path("flat.jpg").c_str(), 16, 16, 3, orange.data(), 95));
    PAL::Bitmap jpg;
    ASSERT_TRUE(PAL::LoadImageFile(Path("flat.jpg"), jpg));
    ASSERT_EQ(jpg.width, 16);
    ASSERT_EQ(jpg.height, 16);
    const std::uint8_t* p = jpg.Pixel(7, 7);
    EXPECT_NEAR(p[0], 250, 4);
    EXPECT_NEAR(p[1], 120, 4);
    EXPECT_NEAR(p[2], 10, 4);
    EXPECT_EQ(p[3], 255);
}

TEST_F(ImageTest, BadFilesFailCleanly)
{
    PAL::Bitmap sample = Sample();
    ASSERT_TRUE(PAL::SavePng(Path("good.png"), sample));
    std::ifstream in(Path("good.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::pair<const char*, std::string> cases[] = {
        {"truncated.png", bytes.substr(0, bytes.size() / 2)},
        {"header_only.png", bytes.substr(0, 8)},
        {"garbage.jpg", std::string(100, '\x42')},
        {"empty.bmp", std::string()},
        {"text.png", std::string("not a picture")},
        {"wrong_kind.jpg", bytes},
    };
    for (const auto& [name, content] : cases)
    {
        std::ofstream(Path(name), std::ios::binary) << content;
        PAL::Bitmap out;
        out.width = 5;
        EXPECT_FALSE(PAL::LoadImageFile(Path(name), out)) << name;
        EXPECT_TRUE(out.IsEmpty()) << name;
    }
    PAL::Bitmap out;
    EXPECT_FALSE(PAL::LoadImageFile(Path("missing.png"), out));
    EXPECT_FALSE(PAL::LoadImageFile(Path("good.gif"), out)) << "other extensions are not decoded";
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBigEndian(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

// Peak resident memory of this process, in kB.
long PeakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

TEST_F(ImageTest, HeaderClaimingMoreThanTheFileHoldsIsRefused)
{
    long peakBefore = PeakResidentKilobytes();
    // A tiny but well-formed file whose header claims a picture of a gigabyte: refused
    // before anything that size is allocated.
    ASSERT_TRUE(PAL::SavePng(Path("small.png"), Sample()));
    std::ifstream in(Path("small.png"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.substr(12, 4), "IHDR");
    for (auto [width, height] : {std::pair{16384u, 16384u}, std::pair{8192u, 8192u}, std::pair{40000u, 2u}})
    {
        PutBigEndian(bytes, 16, width);
        PutBigEndian(bytes, 20, height);
        PutBigEndian(bytes, 29, Crc32(bytes.substr(12, 17)));
        std::ofstream(Path("claims.png"), std::ios::binary) << bytes;
        PAL::Bitmap out;
        EXPECT_FALSE(PAL::LoadImageFile(Path("claims.png"), out)) << width << " x " << height;
        EXPECT_TRUE(out.pixels.empty());
    }
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024) << "nothing near the claimed size was touched";
}

TEST_F(ImageTest, ChunksAndRowsClaimingMoreThanTheFileHoldsCostNothing)
{
    long peakBefore = PeakResidentKilobytes();
    // A PNG whose text chunk after the header claims 1.75 GB: the picture's own data is cut
    // off there, so it is refused, and the claimed buffer is never allocated.
    ASSERT_TRUE(PAL::SavePng(Path("text.png"), Sample()));
    std::ifstream in(Path("text.png"), std::ios::binary);
    std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string bomb = png.substr(0, 33) + std::string("\x68\x68\x68\x68zTXt", 8) + std::string(40, 'h');
    // A BMP whose header claims 14085 x 4198 one-bit pixels in 30 bytes.
    const std::string bmp("BMf\0\0\0\0\0\x0c\0\0\0\0\0\x28\0\0\0\x05\x37\0\0\x66\x10\0\0\x01\0\x01\0", 30);
    const std::pair<const char*, const std::string*> cases[] = {{"bomb.png", &bomb}, {"claims.bmp", &bmp}};
    for (const auto& [name, bytes] : cases)
    {
        std::ofstream(Path(name), std::ios::binary) << *bytes;
        PAL::Bitmap out;
        std::string reason;
        EXPECT_FALSE(PAL::LoadImageFile(Path(name), out, &reason)) << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
}

TEST(JpegLimitsTest, CraftedProgressiveFilesAreRefusedBeforeDecoding)
{
    const std::string progressive = MakeJpeg(16, 16, true);
    PAL::Bitmap out;
    std::string reason;
    ASSERT_TRUE(PAL::DecodeImage(reinterpret_cast<const std::uint8_t*>(progressive.data()), progressive.size(),
                                 PAL::ImageKind::Jpg, out, &reason))
        << reason;
    EXPECT_EQ(out.width, 16);

    // A few hundred bytes that declare 16392 x 65031 pixels: refused at the header.
    std::string huge = progressive;
    const std::size_t frame = FindMarker(huge, 0xC2);
    ASSERT_NE(frame, std::string::npos);
    huge[frame + 5] = static_cast<char>(65031 >> 8);
    huge[frame + 6] = static_cast<char>(65031 & 0xFF);
    huge[frame + 7] = static_cast<char>(16392 >> 8);
    huge[frame + 8] = static_cast<char>(16392 & 0xFF);

    // The same picture with its first scan repeated far beyond any real file.
    const std::size_t scan = FindMarker(progressive, 0xDA);
    const std::size_t nextScan = FindMarker(progressive.substr(scan + 2), 0xC4) + scan + 2;
    ASSERT_LT(nextScan, progressive.size());
    std::string repeated = progressive.substr(0, nextScan);
    const std::string firstScan = progressive.substr(scan, nextScan - scan);
    for (int i = 0; i < PAL::kMaximumJpegScans + 20; ++i)
        repeated += firstScan;
    repeated += progressive.substr(nextScan);

    long peakBefore = PeakResidentKilobytes();
    const std::pair<const std::string*, const char*> cases[] = {{&huge, "16392 x 65031"}, {&repeated, "scans"}};
    for (const auto& [bytes, why] : cases)
    {
        reason.clear();
        EXPECT_FALSE(PAL::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(),
                                      PAL::ImageKind::Jpg, out, &reason))
            << why;
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_NE(reason.find(why), std::string::npos) << reason;
    }
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
}

TEST_F(ImageTest, EnginePathsWithBackslashesOpen)
{
    ASSERT_TRUE(PAL::SavePng(Path("slash.png"), Sample()));
    std::string enginePath = Path("slash.png");
    for (char& c : enginePath)
        if (c == '/')
            c = '\\';
    PAL::Bitmap out;
    EXPECT_TRUE(PAL::LoadImageFile(enginePath, out));
}

TEST(ImageResizeTest, SizesAndFlatColourKept)
{
    PAL::Bitmap flat;
    flat.width = 100;
    flat.height = 60;
    flat.pixels.assign(100 * 60 * 4, 0);
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4)
    {
        flat.pixels[i] = 200;
        flat.pixels[i + 3] = 255;
    }
    for (auto [w, h] : {std::pair{128, 64}, std::pair{1, 1}, std::pair{64, 32}, std::pair{100, 60}})
    {
        PAL::Bitmap r = PAL::ResizeBitmap(flat, w, h);
        ASSERT_EQ(r.width, w);
        ASSERT_EQ(r.height, h);
        EXPECT_NEAR(r.Pixel(w / 2, h / 2)[0], 200, 1);
        EXPECT_EQ(r.Pixel(w / 2, h / 2)[3], 255);
    }
    EXPECT_TRUE(PAL::ResizeBitmap(flat, 0, 5).IsEmpty());
}

PAL::Bitmap Row(std::vector<std::array<std::uint8_t, 4>> texels)
{
    PAL::Bitmap row;
    row.width = static_cast<int>(texels.size());
    row.height = 1;
    for (const auto& texel : texels)
        row.pixels.insert(row.pixels.end(), texel.begin(), texel.end());
    return row;
}

TEST(ImageResizeTest, BilinearBetweenPixelCentresAndAlphaWeighted)
{
    // Halving lands between two source centres: their mean.
    PAL::Bitmap halved = PAL::ResizeBitmap(Row({{0, 0, 0, 255}, {200, 100, 50, 255}}), 1, 1);
    EXPECT_EQ(halved.Pixel(0, 0)[0], 100);
    EXPECT_EQ(halved.Pixel(0, 0)[1], 50);
    EXPECT_EQ(halved.Pixel(0, 0)[3], 255);

    // Doubling: the outer pixels keep the edge colours, the inner ones blend a quarter of the way.
    PAL::Bitmap doubled = PAL::ResizeBitmap(Row({{0, 0, 0, 255}, {200, 0, 0, 255}}), 4, 1);
    const int expected[4] = {0, 50, 150, 200};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(doubled.Pixel(x, 0)[0], expected[x]) << x;

    // A transparent texel's colour does not darken its opaque neighbour; only the alpha blends.
    PAL::Bitmap edge = PAL::ResizeBitmap(Row({{0, 0, 0, 0}, {250, 250, 250, 255}}), 1, 1);
    EXPECT_EQ(edge.Pixel(0, 0)[0], 250);
    EXPECT_EQ(edge.Pixel(0, 0)[3], 128);

    // A large shrink reads only a few source pixels but stays inside the image.
    PAL::Bitmap wide = PAL::ResizeBitmap(Row(std::vector<std::array<std::uint8_t, 4>>(1000, {9, 8, 7, 255})), 3, 1);
    EXPECT_EQ(wide.Pixel(2, 0)[0], 9);
}

} // namespace
