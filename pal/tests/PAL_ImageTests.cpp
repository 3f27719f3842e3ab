#include "pal/PAL_Image.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

struct JpegOptions
{
    bool progressive = false;
    bool arithmetic = false;
    J_COLOR_SPACE input = JCS_RGB; // JCS_CMYK takes four values a pixel
    J_COLOR_SPACE stored = JCS_UNKNOWN; // the file's colour space when not the library's default
    int quality = 90;
    int restartRows = 0; // MCU rows per restart interval, 0 for none
    std::vector<jpeg_scan_info> scans; // a scan script of our own instead of the library's
};

// A JPEG compressed in memory; `pixel` gives the input values of a pixel (3 or 4 of them).
template <typename Pixel>
std::string MakeJpeg(int width, int height, const JpegOptions& options, Pixel pixel)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    const int components = options.input == JCS_CMYK ? 4 : options.input == JCS_GRAYSCALE ? 1 : 3;
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = options.input;
    jpeg_set_defaults(&info);
    if (options.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&info, options.stored);
    jpeg_set_quality(&info, options.quality, TRUE);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    info.restart_in_rows = options.restartRows;
    if (options.progressive)
        jpeg_simple_progression(&info);
    if (!options.scans.empty())
    {
        info.scan_info = options.scans.data();
        info.num_scans = static_cast<int>(options.scans.size());
        info.optimize_coding = TRUE;
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * components);
    while (info.next_scanline < info.image_height)
    {
        for (int x = 0; x < width; ++x)
            pixel(x, static_cast<int>(info.next_scanline), row.data() + static_cast<std::size_t>(x) * components);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string bytes(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return bytes;
}

// A flat grey JPEG, progressive or baseline.
std::string MakeJpeg(int width, int height, bool progressive)
{
    JpegOptions options;
    options.progressive = progressive;
    return MakeJpeg(width, height, options, [](int, int, unsigned char* out) { out[0] = out[1] = out[2] = 128; });
}

// Colours that change from pixel to pixel, so that every block carries data as in a photo.
void NoisyPixel(int x, int y, unsigned char* out)
{
    unsigned value = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    for (int c = 0; c < 3; ++c, value = value * 1103515245u + 12345u)
        out[c] = static_cast<unsigned char>((value >> 16) & 0xFF);
}

bool DecodeJpegBytes(const std::string& bytes, PAL::Bitmap& out, std::string& reason)
{
    return PAL::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), PAL::ImageKind::Jpg,
                            out, &reason);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string TestData(const char* name)
{
    return std::string(EMBERHOLD_PAL_TEST_DATA) + "/" + name;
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

// Writes a frame size into the first frame header of a JPEG.
void SetJpegSize(std::string& bytes, unsigned width, unsigned height)
{
    std::size_t frame = std::string::npos;
    for (unsigned char code : {0xC0, 0xC2, 0xC9, 0xCA})
        frame = std::min(frame, FindMarker(bytes, code));
    ASSERT_NE(frame, std::string::npos);
    bytes[frame + 5] = static_cast<char>(height >> 8);
    bytes[frame + 6] = static_cast<char>(height & 0xFF);
    bytes[frame + 7] = static_cast<char>(width >> 8);
    bytes[frame + 8] = static_cast<char>(width & 0xFF);
}

TEST(JpegLimitsTest, TinyFilesClaimingHugePicturesAreRefusedBeforeTheyCostMemory)
{
    // Two files the fuzz target found: a few hundred bytes of progressive JPEG claiming 36 and 64
    // million pixels, which decoded for seconds into a grey picture.
    const std::string found15633 = ReadFile(TestData("jpeg_claims_15633x2304_in_329_bytes.jpg"));
    const std::string found16384 = ReadFile(TestData("jpeg_claims_16384x4096_in_518_bytes.jpg"));
    ASSERT_EQ(found15633.size(), 329u);
    ASSERT_EQ(found16384.size(), 518u);
    // The same shape arithmetic-coded, where a few bytes may legally stand for any size.
    JpegOptions arithmetic;
    arithmetic.arithmetic = true;
    std::string sequential = MakeJpeg(16, 16, arithmetic, NoisyPixel);
    SetJpegSize(sequential, 4096, 4096);
    arithmetic.progressive = true;
    std::string progressive = MakeJpeg(16, 16, arithmetic, NoisyPixel);
    SetJpegSize(progressive, 4096, 4096);

    const long peakBefore = PeakResidentKilobytes();
    const std::pair<const std::string*, const char*> cases[] = {
        {&found15633, "header claims 15633 x 2304 pixels, more than the file holds"},
        {&found16384, "header claims 16384 x 4096 pixels, more than the file holds"},
        {&sequential, "arithmetic-coded files are not read"},
        {&progressive, "arithmetic-coded files are not read"},
    };
    for (const auto& [bytes, why] : cases)
    {
        PAL::Bitmap out;
        std::string reason;
        EXPECT_FALSE(DecodeJpegBytes(*bytes, out, reason)) << why;
        EXPECT_TRUE(out.IsEmpty());
        EXPECT_EQ(reason, std::string("JPEG: ") + why);
    }
    EXPECT_LT(PeakResidentKilobytes() - peakBefore, 64 * 1024);
}

TEST(JpegLimitsTest, PhotoCutShortStillLoadsUnlessMostOfItIsMissing)
{
    for (bool progressive : {false, true})
        {
            JpegOptions options;
            options.progressive = progressive;
            const std::string photo = MakeJpeg(256, 256, options, NoisyPixel);
            const std::string label = progressive ? "progressive" : "sequential";
            PAL::Bitmap whole;
            std::string reason;
            ASSERT_TRUE(DecodeJpegBytes(photo, whole, reason)) << label << ": " << reason;

            // Cut a little short: the picture loads, its top rows as in the whole file.
            PAL::Bitmap cut;
            ASSERT_TRUE(DecodeJpegBytes(photo.substr(0, photo.size() * 9 / 10), cut, reason)) << label << ": " << reason;
            ASSERT_EQ(cut.width, 256);
            ASSERT_EQ(cut.height, 256);
            if (!progressive)
            {
                EXPECT_TRUE(std::equal(cut.pixels.begin(), cut.pixels.begin() + 256 * 4 * 16, whole.pixels.begin()))
                    << label;
            }

            // Cut inside the pass that gives the blocks their first values, before half of the
            // picture: at the end of the file, or by the end marker in the middle of the scan.
            const std::size_t firstScan = FindMarker(photo, 0xDA);
            const std::size_t end = progressive ? firstScan + 300 : photo.size() / 4;
            for (const std::string& bytes : {photo.substr(0, end), photo.substr(0, end) + "\xFF\xD9"})
            {
                reason.clear();
                EXPECT_FALSE(DecodeJpegBytes(bytes, cut, reason)) << label;
                EXPECT_TRUE(cut.IsEmpty());
                EXPECT_NE(reason.find("JPEG: the file ends "), std::string::npos) << label << ": " << reason;
            }
        }
}

TEST(JpegLimitsTest, DamagedRestartIntervalNearTheTopStillLoads)
{
    JpegOptions options;
    options.restartRows = 1;
    const std::string photo = MakeJpeg(256, 256, options, NoisyPixel);
    // The first interval loses its last hundred bytes: it ends early at its restart marker, and
    // decoding picks up again after it.
    const std::size_t restart = FindMarker(photo, 0xD0);
    ASSERT_NE(restart, std::string::npos);
    const std::string damaged = photo.substr(0, restart - 100) + photo.substr(restart);
    PAL::Bitmap out;
    std::string reason;
    ASSERT_TRUE(DecodeJpegBytes(damaged, out, reason)) << reason;
    EXPECT_EQ(out.width, 256);
    EXPECT_EQ(out.height, 256);
}

jpeg_scan_info Scan(int Ss, int Se, int Ah, int Al)
{
    jpeg_scan_info scan{};
    scan.comps_in_scan = 1;
    scan.Ss = Ss;
    scan.Se = Se;
    scan.Ah = Ah;
    scan.Al = Al;
    return scan;
}

// A flat grey picture whose first scan gives every block its DC value in one bit, followed by
// `acScans` valid AC scans that say nothing: each one coefficient, first at 7 bits down, then
// refined a bit at a time. Every scan is a pass over every block, for a few bytes.
std::string FlatJpegWithScans(int side, int acScans)
{
    JpegOptions options;
    options.input = JCS_GRAYSCALE;
    options.scans.push_back(Scan(0, 0, 0, 0));
    for (int k = 1; k <= 63 && static_cast<int>(options.scans.size()) <= acScans; ++k)
        for (int bit = 7; bit >= 0 && static_cast<int>(options.scans.size()) <= acScans; --bit)
            options.scans.push_back(bit == 7 ? Scan(k, k, 0, 7) : Scan(k, k, bit + 1, bit));
    return MakeJpeg(side, side, options, [](int, int, unsigned char* out) { *out = 128; });
}

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

// Progressive files as the common tools write them (cjpeg, ImageMagick and Pillow, of
// ImageMagick's built-in rose picture), whole and cut at nine tenths as a broken download leaves them.
TEST(JpegWorkTest, ProgressiveFilesOfCommonEncodersLoadWholeAndCut)
{
    for (const char* name : {"cjpeg_progressive.jpg", "cjpeg_progressive_gray.jpg", "cjpeg_progressive_restart.jpg",
                             "imagemagick_progressive.jpg", "imagemagick_progressive_444.jpg",
                             "pillow_progressive.jpg", "pillow_progressive_optimized_444.jpg"})
    {
        const std::string bytes = ReadFile(TestData(name));
        ASSERT_FALSE(bytes.empty()) << name;
        for (const std::string& file : {bytes, bytes.substr(0, bytes.size() * 9 / 10)})
        {
            PAL::Bitmap out;
            std::string reason;
            ASSERT_TRUE(DecodeJpegBytes(file, out, reason)) << name << " " << file.size() << ": " << reason;
            EXPECT_EQ(out.width, 70) << name;
            EXPECT_EQ(out.height, 46) << name;
        }
    }
}

// Valid files of a flat picture whose scans add nothing, a pass over every block each: up to the
// budget they load, beyond it they are refused before decoding, in less time than one pass over
// the picture takes.
TEST(JpegWorkTest, ScansGoingOverThePictureTooOftenAreRefusedBeforeDecoding)
{
    for (int passes : {PAL::kMaximumJpegPasses, PAL::kMaximumJpegPasses + 1})
    {
        PAL::Bitmap out;
        std::string reason;
        const bool loaded = DecodeJpegBytes(FlatJpegWithScans(64, passes - 1), out, reason);
        EXPECT_EQ(loaded, passes <= PAL::kMaximumJpegPasses) << passes << ": " << reason;
    }

    // As found: 498 AC scans after the DC scan (a few hundred bytes for a 1024 x 1024 picture).
    const std::string flat = FlatJpegWithScans(1024, 0);
    const std::string scans = FlatJpegWithScans(1024, 498);
    PAL::Bitmap out;
    std::string reason;
    double start = ThreadSeconds();
    ASSERT_TRUE(DecodeJpegBytes(flat, out, reason)) << reason;
    const double onePass = ThreadSeconds() - start;
    // The least of a few refusals: one alone can take a page fault or a busy sibling core. A
    // fresh bitmap each, so that freeing the decoded picture is not counted.
    double refused = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        PAL::Bitmap none;
        start = ThreadSeconds();
        EXPECT_FALSE(DecodeJpegBytes(scans, none, reason));
        refused = std::min(refused, ThreadSeconds() - start);
        EXPECT_EQ(reason, "JPEG: its scans go over the picture more than 16 times");
        EXPECT_TRUE(none.IsEmpty());
    }
    EXPECT_LT(refused, onePass / 4) << "refused in " << refused << " s; one pass takes " << onePass << " s";
}

// A scan that gives again bits of coefficients already given is one no encoder writes; libjpeg
// only warns and decodes it as a new pass over every block.
TEST(JpegWorkTest, ScansRepeatingARefinementAreRefused)
{
    JpegOptions options;
    options.input = JCS_GRAYSCALE;
    options.scans = {Scan(0, 0, 0, 0), Scan(1, 63, 0, 1), Scan(1, 63, 1, 0)};
    const std::string valid = MakeJpeg(256, 256, options,
                                       [](int x, int y, unsigned char* out)
                                       {
                                           unsigned char rgb[3];
                                           NoisyPixel(x, y, rgb);
                                           *out = rgb[0];
                                       });
    PAL::Bitmap out;
    std::string reason;
    ASSERT_TRUE(DecodeJpegBytes(valid, out, reason)) << reason;

    // The last scan (from its start marker to the end marker) three times more.
    const std::size_t lastScan = valid.rfind("\xFF\xDA");
    ASSERT_NE(lastScan, std::string::npos);
    const std::string refinement = valid.substr(lastScan, valid.size() - 2 - lastScan);
    const std::string repeated = valid.substr(0, valid.size() - 2) + refinement + refinement + refinement + "\xFF\xD9";
    EXPECT_FALSE(DecodeJpegBytes(repeated, out, reason));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(reason, "JPEG: its scans repeat or skip bits of the picture (an inconsistent progression)");
}

// CMYK and YCCK files as Adobe's programs write them: every value stored inverted, 255 for no ink.
TEST(JpegColourTest, CmykAndYcckReadAsInvertedInk)
{
    const std::array<std::array<unsigned char, 4>, 4> colours = {
        {{255, 255, 255, 255}, {40, 200, 120, 180}, {255, 0, 128, 255}, {200, 200, 200, 0}}};
    for (J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK})
        for (const auto& colour : colours)
        {
            JpegOptions options;
            options.input = JCS_CMYK;
            options.stored = space;
            options.quality = 100;
            const std::string bytes =
                MakeJpeg(16, 16, options, [&](int, int, unsigned char* out) { std::memcpy(out, colour.data(), 4); });
            PAL::Bitmap out;
            std::string reason;
            ASSERT_TRUE(DecodeJpegBytes(bytes, out, reason)) << reason;
            const std::uint8_t* pixel = out.Pixel(8, 8);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pixel[c], colour[c] * colour[3] / 255.0, 2.5)
                    << (space == JCS_CMYK ? "CMYK" : "YCCK") << " channel " << c << " of colour "
                    << int{colour[0]} << "," << int{colour[1]} << "," << int{colour[2]} << "," << int{colour[3]};
            EXPECT_EQ(pixel[3], 255);
        }
}

TEST(JpegColourTest, CmykPhotoReadsAsAnotherReaderShowsIt)
{
    PAL::Bitmap photo;
    PAL::Bitmap reference;
    std::string reason;
    ASSERT_TRUE(PAL::LoadImageFile(TestData("cmyk_photo.jpg"), photo, &reason)) << reason;
    ASSERT_TRUE(PAL::LoadImageFile(TestData("cmyk_photo_as_pillow_reads_it.png"), reference, &reason)) << reason;
    ASSERT_EQ(photo.width, reference.width);
    ASSERT_EQ(photo.height, reference.height);
    ASSERT_EQ(photo.pixels.size(), reference.pixels.size());
    double difference = 0;
    for (std::size_t i = 0; i < photo.pixels.size(); ++i)
    {
        if (i % 4 == 3)
            EXPECT_EQ(photo.pixels[i], 255);
        else
            difference += std::abs(photo.pixels[i] - reference.pixels[i]);
    }
    EXPECT_LT(difference / (photo.pixels.size() / 4 * 3), 0.2);
}

// Sizes above the engine's limit are refused in the engine's own line, also those above a
// library's own limit (libpng's user limits, libjpeg's 65500, a BMP reader's).
TEST_F(ImageTest, PicturesAboveTheEnginesLimitAreRefusedInItsOwnWords)
{
    ASSERT_TRUE(PAL::SavePng(Path("small.png"), Sample()));
    const std::string png = ReadFile(Path("small.png"));
    ASSERT_TRUE(stbi_write_bmp(Path("small.bmp").c_str(), 3, 2, 4, Sample().pixels.data()));
    const std::string bmp = ReadFile(Path("small.bmp"));
    const std::string jpeg = MakeJpeg(16, 16, false);
    struct Case
    {
        PAL::ImageKind kind;
        unsigned width;
        unsigned height;
        const char* line;
    };
    const Case cases[] = {
        {PAL::ImageKind::Png, 16385, 1, "PNG: 16385 x 1 pixels"},
        {PAL::ImageKind::Png, 3, 2000000, "PNG: 3 x 2000000 pixels"},
        {PAL::ImageKind::Png, 9000, 9000, "PNG: 9000 x 9000 pixels"},
        {PAL::ImageKind::Jpg, 16385, 16, "JPEG: 16385 x 16 pixels"},
        {PAL::ImageKind::Jpg, 16, 65535, "JPEG: 16 x 65535 pixels"},
        {PAL::ImageKind::Bmp, 16385, 2, "BMP: 16385 x 2 pixels"},
        {PAL::ImageKind::Bmp, 3, 20000000, "BMP: 3 x 20000000 pixels"},
    };
    for (const Case& c : cases)
    {
        std::string bytes;
        if (c.kind == PAL::ImageKind::Png)
        {
            bytes = png;
            PutBigEndian(bytes, 16, c.width);
            PutBigEndian(bytes, 20, c.height);
            PutBigEndian(bytes, 29, Crc32(bytes.substr(12, 17)));
        }
        else if (c.kind == PAL::ImageKind::Jpg)
        {
            bytes = jpeg;
            SetJpegSize(bytes, c.width, c.height);
        }
        else
        {
            bytes = bmp;
            for (int i = 0; i < 4; ++i)
            {
                bytes[18 + i] = static_cast<char>(c.width >> (8 * i));
                bytes[22 + i] = static_cast<char>(c.height >> (8 * i));
            }
        }
        PAL::Bitmap out;
        std::string reason;
        EXPECT_FALSE(PAL::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), c.kind, out,
                                      &reason))
            << c.line;
        EXPECT_EQ(reason, std::string(c.line) + " is larger than any picture the engine takes");
    }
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
