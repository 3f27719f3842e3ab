// Writes the fuzz targets' seed corpora with the engine's own writers (PNG, WAV, Ogg
// Vorbis, serialising files) and the image libraries it links (JPEG, BMP), so each fuzzer
// starts from files that reach deep into its decoder.
// Usage: fuzz_seeds <repository root>; the seeds land in <module>/fuzz/corpus/<target>/.

#include "core/Core_File.h"
#include "pal/PAL_Image.h"
#include "sound/Sound_WavToOggConverter.h"
#include "sound/Sound_WavWriter.h"

#include <png.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Returning this function from C linkage lets LeakSanitizer read it at start-up; each line of the
// returned text is one suppression rule.
extern "C"
{
#include <jpeglib.h>
}

// libvorbisenc's setup of coupled 5.1 streams leaks one block that vorbis_info_clear never frees
// (an upstream fault; the test programs suppress it too).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_encode_setup_init\n";
}

namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Set once from the command line in main before any Save call; every seed path is built under it.
fs::path g_root;

// Builds <root>/<module>/fuzz/corpus/<target>, creating missing folders, and overwrites any
// earlier seed of the same name.
void Save(const std::string& module, const std::string& target, const std::string& name, const Bytes& bytes)
{
    fs::path folder = g_root / module / "fuzz" / "corpus" / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
}

// Puts one selector byte ahead of a file; main uses 0 for PNG, 1 for JPEG, 2 for BMP and 3 for the
// raw surface in both image fuzzers.
Bytes Prefixed(std::uint8_t first, const Bytes& bytes)
{
    Bytes out{first};
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

// The extra parentheses keep the first argument an expression rather than a function declaration;
// a file that cannot be opened yields no bytes.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small picture with every kind of pixel: opaque, clear and half-transparent.
PAL::Bitmap Picture(int width, int height)
{
    PAL::Bitmap b;
    b.width = width;
    b.height = height;
    // Four bytes per pixel, with the size computed in std::size_t before the multiplication.
    b.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            std::uint8_t* p = b.Pixel(x, y);
            // Channel values wrap modulo 256, so x = 7 gives 280, stored as 24.
            p[0] = static_cast<std::uint8_t>(x * 40);
            p[1] = static_cast<std::uint8_t>(y * 40);
            p[2] = static_cast<std::uint8_t>((x + y) * 20);
            // Column 0 gets alpha 0, the rest of row 0 gets 128, and every other pixel gets 255.
            p[3] = static_cast<std::uint8_t>(x == 0 ? 0 : (y == 0 ? 128 : 255));
        }
    return b;
}

// One PNG seed: its name is also the seed's file name, and transparency asks for a tRNS chunk.
struct PngLayout
{
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced;
    bool transparency;
};

// libpng's write callback: the io pointer is the Bytes given to png_set_write_fn, and each chunk
// of output is appended to it.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t count)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + count);
}

// A 7 x 5 picture in one PNG layout, written by libpng itself: the engine's own writer knows
// only 8-bit RGBA. Odd sides give every interlace pass partial rows.
Bytes PngOf(const PngLayout& layout)
{
    constexpr int kWidth = 7;
    constexpr int kHeight = 5;
    // Gray and palette layouts both keep one sample per pixel.
    int channels = 1;
    if (layout.colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        channels = 2;
    else if (layout.colorType == PNG_COLOR_TYPE_RGB)
        channels = 3;
    else if (layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA)
        channels = 4;
    // Packed rows round up to whole bytes: 1-bit gray gives (7 + 7) / 8 = 1 byte, 16-bit RGBA
    // gives 448 bits = 56 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(kWidth) * channels * layout.bitDepth + 7) / 8;
    std::vector<Bytes> rows(kHeight, Bytes(rowBytes));
    // Filling whole bytes also fills packed palette indices, and they always stay below
    // 2^bitDepth, so every index names a palette entry.
    for (int y = 0; y < kHeight; ++y)
        for (std::size_t x = 0; x < rowBytes; ++x)
            rows[static_cast<std::size_t>(y)][x] = static_cast<std::uint8_t>(x * 37 + static_cast<std::size_t>(y) * 91);
    std::vector<png_bytep> rowPointers;
    for (Bytes& row : rows)
        rowPointers.push_back(row.data());

    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any later error; the partial output is dropped and an empty result
    // is returned, which main still saves behind its selector byte.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, layout.bitDepth, layout.colorType,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    // 2^bitDepth entries capped at 256: 2 for 1-bit, 16 for 4-bit, 256 for 8-bit; the table is
    // filled for every layout but attached only for palettes.
    const int entries = 1 << std::min(layout.bitDepth, 8);
    for (int i = 0; i < entries; ++i)
        palette[i] = {static_cast<png_byte>(i * 53), static_cast<png_byte>(255 - i * 17), static_cast<png_byte>(i * 7)};
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, entries);
    // Alphas for the first palette entries; a 1-bit palette takes only the first two.
    png_byte alpha[4] = {0, 128, 255, 64};
    // The transparent colour for gray and RGB layouts: gray reads key.gray, RGB reads red, green
    // and blue.
    png_color_16 key{};
    key.gray = 1;
    key.red = 1;
    key.green = 2;
    key.blue = 3;
    if (layout.transparency && layout.colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS(png, info, alpha, std::min(entries, 4), nullptr);
    else if (layout.transparency)
        png_set_tRNS(png, info, nullptr, 0, &key);
    // Header, then image, then end; png_write_image runs the Adam7 passes itself, so full rows are
    // supplied even when interlaced.
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// PAL::SavePng writes to a path, so the picture makes a round trip through a temporary file that
// is removed after reading; Icon reuses this.
Bytes Png(int width, int height)
{
    fs::path path = fs::temp_directory_path() / "emberhold_seed.png";
    PAL::SavePng(path.string(), Picture(width, height));
    Bytes bytes = ReadFile(path);
    fs::remove(path);
    return bytes;
}

// Encodes into a libjpeg-allocated memory buffer; the standard error manager exits the program on
// a fatal error instead of returning.
Bytes Jpeg(int width, int height, bool progressive, bool gray)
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
    info.input_components = gray ? 1 : 3;
    info.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
    // jpeg_set_defaults depends on in_color_space, so the colour space must be set first.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    // TRUE writes a complete set of tables into the stream.
    jpeg_start_compress(&info, TRUE);
    // Sizes 17 x 9 are not multiples of the 8 x 8 block, so the seeds contain partial blocks at
    // the right and bottom edges.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * info.input_components);
    while (info.next_scanline < info.image_height)
    {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>(i * 7 + info.next_scanline * 13);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // buffer and size are final only after jpeg_finish_compress; the bytes are copied out before
    // the buffer is freed.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Keeps the first `components` bytes of each RGBA pixel, so 3 drops alpha and 4 keeps it, and
// hands them to stb's BMP writer through a captureless lambda with out as its context.
Bytes Bmp(int width, int height, int components)
{
    PAL::Bitmap picture = Picture(width, height);
    std::vector<std::uint8_t> pixels;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        pixels.insert(pixels.end(), picture.pixels.begin() + i, picture.pixels.begin() + i + components);
    Bytes out;
    stbi_write_bmp_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, components, pixels.data());
    return out;
}

// Little-endian, low byte first; anything above 16 bits is cut off.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, which makes the 32-bit value little-endian as well.
void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Four little-endian 32-bit fields (zero, width, height, row stride of width * 4) and then the
// RGBA pixels; 3 x 2 gives a 16-byte header and 24 pixel bytes.
Bytes RawSurface(int width, int height)
{
    Bytes out;
    Put32(out, 0);
    Put32(out, static_cast<std::uint32_t>(width));
    Put32(out, static_cast<std::uint32_t>(height));
    Put32(out, static_cast<std::uint32_t>(width * 4));
    PAL::Bitmap picture = Picture(width, height);
    out.insert(out.end(), picture.pixels.begin(), picture.pixels.end());
    return out;
}

// An icon file with one image: a PNG, or a 32-bit bitmap with its mask.
Bytes Icon(int size, bool png)
{
    Bytes image;
    if (png)
        image = Png(size, size);
    else
    {
        // A 40-byte bitmap info header whose height is doubled to cover the colour rows and the
        // mask; planes 1, 32 bits, then six zero fields.
        Put32(image, 40);
        Put32(image, static_cast<std::uint32_t>(size));
        Put32(image, static_cast<std::uint32_t>(size * 2));
        Put16(image, 1);
        Put16(image, 32);
        for (int i = 0; i < 6; ++i)
            Put32(image, 0);
        PAL::Bitmap picture = Picture(size, size);
        image.insert(image.end(), picture.pixels.begin(), picture.pixels.end());
        // The mask's rows are padded to 32 bits: (size + 31) / 32 * 4 bytes each, so size 4 gives
        // 16 zero bytes.
        image.insert(image.end(), static_cast<std::size_t>((size + 31) / 32 * 4 * size), 0);
    }
    // Icon directory: reserved 0, type 1, one image; then its entry with 8-bit sides, zero colour
    // count, planes, depth, byte size and offset 22 (6 header bytes plus the 16-byte entry).
    Bytes out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, 1);
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(static_cast<std::uint8_t>(size));
    out.push_back(0);
    out.push_back(0);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, static_cast<std::uint32_t>(image.size()));
    Put32(out, 22);
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

// Interleaved frames in which each channel runs at its own frequency, scaled to the largest signed
// value (32767 for 16 bits) and written little-endian in bitsPerSample / 8 bytes.
Bytes Samples(const WavFormat& format, int frames)
{
    Bytes out;
    const int bytes = format.bitsPerSample / 8;
    for (int frame = 0; frame < frames; ++frame)
        for (int channel = 0; channel < format.channels; ++channel)
        {
            const double value = std::sin(frame * 0.05 * (channel + 1));
            const std::int64_t scaled = static_cast<std::int64_t>(value * ((1LL << (format.bitsPerSample - 1)) - 1));
            for (int b = 0; b < bytes; ++b)
            {
                std::uint8_t byte = static_cast<std::uint8_t>(scaled >> (8 * b));
                if (bytes == 1 && b == 0)
                    byte = static_cast<std::uint8_t>(scaled + 128); // 8-bit samples are unsigned
                out.push_back(byte);
            }
        }
    return out;
}

// When asked, the LIST chunk with a 7-byte, odd-sized payload is added before the format chunk,
// then the samples go in as the data chunk.
Bytes Wav(const WavFormat& format, int frames, bool extraChunk)
{
    WavWriter writer;
    if (extraChunk)
        writer.AddChunk("LIST", "INFOodd", 7);
    writer.AddFormatChunk(format);
    Bytes samples = Samples(format, frames);
    writer.AddDataChunk(samples.data(), static_cast<std::uint32_t>(samples.size()));
    return writer.GetBytes();
}

// The pages of an Ogg stream end where each page's header says; the offsets of their ends.
std::vector<std::size_t> OggPageEnds(const Bytes& ogg)
{
    std::vector<std::size_t> ends;
    // Each page has a 27-byte fixed header whose byte 26 counts the lacing values that follow; the
    // body is their sum, so one 30-byte segment ends the page 58 bytes on, and the walk stops at
    // the first truncated page.
    for (std::size_t at = 0; at + 27 <= ogg.size();)
    {
        const std::size_t header = 27 + ogg[at + 26];
        if (at + header > ogg.size())
            break;
        std::size_t body = 0;
        for (std::size_t i = 27; i < header; ++i)
            body += ogg[at + i];
        at += header + body;
        if (at > ogg.size())
            break;
        ends.push_back(at);
    }
    return ends;
}

// Writes a WAV to a temporary file, converts it to Ogg and reads the result back; a failed
// conversion gives no bytes, and both temporary files are removed either way.
Bytes Ogg(const WavFormat& format, int frames)
{
    fs::path wav = fs::temp_directory_path() / "emberhold_seed.wav";
    fs::path ogg = fs::temp_directory_path() / "emberhold_seed.ogg";
    Bytes samples = Samples(format, frames);
    WavWriter::WriteFile(wav.string().c_str(), format, samples.data(), static_cast<std::uint32_t>(samples.size()));
    Bytes bytes;
    if (EncodeWavFileToOgg(Core::String(wav.string()), Core::String(ogg.string()), 0.1f))
        bytes = ReadFile(ogg);
    fs::remove(wav);
    fs::remove(ogg);
    return bytes;
}

// The object file fuzzer's classes, as far as saving goes.
class SeedNode : public Core::Object
{
    CORE_DECLARE_CLASS(SeedNode)
public:
    // Writes an int32, the name, one handle, the handle vector and a fixed double 0.5, in that
    // order.
    void Save(Core::File& file) override
    {
        Core::WriteInt32(file, value);
        file << name;
        Core::WriteHandle(file, next);
        Core::WriteHandleVector(file, children);
        Core::WriteDouble(file, 0.5);
    }
    std::int32_t value = 0;
    Core::String name;
    Core::ObjectHandle<SeedNode> next;
    std::vector<Core::ObjectHandle<Core::Object>> children;
};
// Registers the class under the name Fuzz::Node.
CORE_IMPLEMENT_CLASS(SeedNode, "Fuzz::Node")

class SeedLeaf : public Core::Object
{
    CORE_DECLARE_CLASS(SeedLeaf)
public:
    void Save(Core::File& file) override { Core::WriteBool(file, true); }
};
CORE_IMPLEMENT_CLASS(SeedLeaf, "Fuzz::Leaf")

Bytes ObjectFile(int shape)
{
    // Shape 0 leaves the two nodes unlinked, shape 1 links root to child both by next and by
    // children (next to a leaf), and shape 2 adds a link from child back to root.
    Core::ObjectHandle<SeedNode> root(CORE_NEW SeedNode());
    root->name = "root";
    root->value = 7;
    Core::ObjectHandle<SeedNode> child(CORE_NEW SeedNode());
    child->name = "child";
    if (shape >= 1)
    {
        root->next = child;
        root->children.emplace_back(CORE_NEW SeedLeaf());
        root->children.emplace_back(child.Get());
    }
    if (shape >= 2)
        child->next = root; // a cycle: written once, then referred back to
    // The roots include a null handle between two objects, and child can also be reached through
    // root.
    std::vector<Core::ObjectHandle<Core::Object>> roots{root.Get(), nullptr, child.Get()};
    Core::MemoryFile file;
    Core::WriteHandleVector(file, roots);
    // Root is written a second time after the vector, so the stream refers back to an object it
    // already holds.
    Core::WriteHandle(file, root);
    // Undoes the back link after writing so root and child no longer point at each other when the
    // handles go out of scope.
    child->next = nullptr;
    const Core::MemoryBuffer& buffer = file.GetBuffer();
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

} // namespace

int main(int argc, char** argv)
{
    // Returns 2 unless exactly one argument, the repository root, is given.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds <repository root>\n");
        return 2;
    }
    g_root = argv[1];

    // Built once and saved to both image fuzzers.
    const Bytes png = Png(5, 4);
    const Bytes baseline = Jpeg(17, 9, false, false);
    const Bytes progressive = Jpeg(17, 9, true, false);
    const Bytes gray = Jpeg(8, 8, false, true);
    const Bytes bmp24 = Bmp(5, 3, 3);
    const Bytes bmp32 = Bmp(4, 4, 4);
    Save("pal", "pal_image_fuzzer", "png", Prefixed(0, png));
    const PngLayout pngLayouts[] = {
        {"png_gray1", PNG_COLOR_TYPE_GRAY, 1, false, false},
        {"png_gray2_interlaced", PNG_COLOR_TYPE_GRAY, 2, true, false},
        {"png_gray4_key", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"png_gray16", PNG_COLOR_TYPE_GRAY, 16, false, false},
        {"png_gray_alpha8_interlaced", PNG_COLOR_TYPE_GRAY_ALPHA, 8, true, false},
        {"png_gray_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"png_palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
        {"png_palette4_alpha_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
        {"png_palette8_alpha", PNG_COLOR_TYPE_PALETTE, 8, false, true},
        {"png_rgb8_key", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"png_rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
        {"png_rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
        {"png_rgba8_interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, false},
    };
    for (const PngLayout& layout : pngLayouts)
        Save("pal", "pal_image_fuzzer", layout.name, Prefixed(0, PngOf(layout)));
    Save("pal", "pal_image_fuzzer", "jpeg_baseline", Prefixed(1, baseline));
    Save("pal", "pal_image_fuzzer", "jpeg_progressive", Prefixed(1, progressive));
    Save("pal", "pal_image_fuzzer", "jpeg_gray", Prefixed(1, gray));
    Save("pal", "pal_image_fuzzer", "bmp24", Prefixed(2, bmp24));
    Save("pal", "pal_image_fuzzer", "bmp32", Prefixed(2, bmp32));

    Save("renderer", "renderer_surface_fuzzer", "png", Prefixed(0, png));
    Save("renderer", "renderer_surface_fuzzer", "jpeg_progressive", Prefixed(1, progressive));
    Save("renderer", "renderer_surface_fuzzer", "bmp24", Prefixed(2, bmp24));
    Save("renderer", "renderer_surface_fuzzer", "raw_surface", Prefixed(3, RawSurface(3, 2)));

    // Icon seeds carry no selector byte.
    Save("pal", "pal_icon_fuzzer", "icon_png", Icon(4, true));
    Save("pal", "pal_icon_fuzzer", "icon_bitmap32", Icon(4, false));

    struct Layout
    {
        const char* name;
        WavFormat format;
        bool extraChunk;
    };
    // Plain PCM at 8, 16, 24 and 32 bits plus two extensible layouts with channel masks; two rows
    // also get the odd extra chunk.
    const Layout layouts[] = {
        {"pcm8_mono", {1, 8000, 8, false, 0}, false},
        {"pcm16_stereo", {2, 22050, 16, false, 0}, true},
        {"pcm24_mono", {1, 44100, 24, false, 0}, false},
        {"pcm32_stereo", {2, 11025, 32, false, 0}, false},
        {"extensible_51", {6, 8000, 16, true, 0x3F}, false},
        {"extensible_quad", {4, 8000, 16, true, 0x33}, true},
    };
    // 64 frames each.
    for (const Layout& layout : layouts)
        Save("sound", "sound_wav_fuzzer", layout.name, Wav(layout.format, 64, layout.extraChunk));

    // Called before any of the Ogg conversions below.
    SoundData::SetUpVorbisFunctions();
    Save("sound", "sound_ogg_fuzzer", "mono", Ogg({1, 8000, 16, false, 0}, 400));
    Save("sound", "sound_ogg_fuzzer", "stereo", Ogg({2, 11025, 16, false, 0}, 400));
    // Six channels (the 5.1 mask, which the converter reorders for Vorbis) and odd rates.
    Save("sound", "sound_ogg_fuzzer", "six_channels", Ogg({6, 48000, 16, true, 0x3F}, 600));
    Save("sound", "sound_ogg_fuzzer", "mono_7350", Ogg({1, 7350, 16, false, 0}, 500));
    Save("sound", "sound_ogg_fuzzer", "stereo_37800", Ogg({2, 37800, 8, false, 0}, 700));
    Save("sound", "sound_ogg_fuzzer", "mono_96000", Ogg({1, 96000, 24, false, 0}, 900));
    // Chained: a mono link then a stereo one at another rate (each conversion takes the next
    // serial number), and a stereo link then a six-channel one.
    Bytes chained = Ogg({1, 8000, 16, false, 0}, 300);
    const Bytes second = Ogg({2, 22050, 16, false, 0}, 300);
    // Two complete streams laid end to end make one chained file.
    chained.insert(chained.end(), second.begin(), second.end());
    Save("sound", "sound_ogg_fuzzer", "chained_mono_stereo", chained);
    Bytes chainedSix = Ogg({2, 11025, 16, false, 0}, 200);
    const Bytes six = Ogg({6, 22050, 16, true, 0x3F}, 200);
    chainedSix.insert(chainedSix.end(), six.begin(), six.end());
    Save("sound", "sound_ogg_fuzzer", "chained_stereo_six", chainedSix);
    // Cut: in the middle of an audio page, and right after the three header packets' pages.
    const Bytes whole = Ogg({2, 16000, 16, false, 0}, 3000);
    const std::vector<std::size_t> ends = OggPageEnds(whole);
    // The cuts need at least three pages: two for the headers and one of audio.
    if (ends.size() >= 3)
    {
        const std::size_t lastEnd = ends.back();
        // The cut falls halfway through the last page: ends at 4000 and 5000 cut at 4500.
        const std::size_t beforeLast = ends[ends.size() - 2];
        Save("sound", "sound_ogg_fuzzer", "cut_mid_page",
             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>((beforeLast + lastEnd) / 2)));
        // Vorbis puts the identification header alone on the first page, so the end of the second
        // page follows the setup header.
        Save("sound", "sound_ogg_fuzzer", "cut_after_headers",
             Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(ends[1])));
    }

    // Saved as objects0, objects1 and objects2.
    for (int shape = 0; shape < 3; ++shape)
        Save("core", "core_file_fuzzer", "objects" + std::to_string(shape), ObjectFile(shape));
    return 0;
}
