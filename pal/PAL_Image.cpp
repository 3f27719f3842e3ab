#include "pal/PAL_Image.h"

#include "core/Core_String.h"

#include <png.h>
#include <stb_image.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

extern "C"
{
#include <jpeglib.h>
#include <jerror.h>
}

namespace PAL
{

ImageKind GetImageKind(std::string_view name)
{
    if (name.size() < 4)
        return ImageKind::Unknown;
    char extension[5] = {};
    for (int i = 0; i < 4; ++i)
    {
        char c = name[name.size() - 4 + i];
        extension[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (std::strcmp(extension, ".PNG") == 0)
        return ImageKind::Png;
    if (std::strcmp(extension, ".BMP") == 0)
        return ImageKind::Bmp;
    if (std::strcmp(extension, ".JPG") == 0)
        return ImageKind::Jpg;
    return ImageKind::Unknown;
}

namespace
{

void SetReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

std::string SizeText(long long width, long long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

bool SizeIsSane(long long width, long long height)
{
    return width > 0 && height > 0 && width <= kMaximumImageSide && height <= kMaximumImageSide &&
           width * height <= kMaximumImagePixels;
}

// Deflate packs at most about 1032 bytes into one; a header claiming more raw image data
// than the file could hold is corrupt, and is refused before anything is allocated.
bool PngDataCanHold(std::size_t fileSize, long long width, long long height, int channels, int bitDepth)
{
    long long rowBytes = (width * channels * bitDepth + 7) / 8 + 1;
    return static_cast<unsigned long long>(rowBytes * height) <= 1032ULL * fileSize + 1024ULL;
}

// Allocates a picture's pixels; false when memory runs out.
bool AllocatePixels(Bitmap& bitmap, int width, int height)
{
    try
    {
        bitmap.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    }
    catch (const std::bad_alloc&)
    {
        bitmap = Bitmap();
        return false;
    }
    bitmap.width = width;
    bitmap.height = height;
    return true;
}

// Reserves a picture's pixels without touching them; false when memory runs out.
bool ReservePixels(Bitmap& bitmap, std::size_t bytes)
{
    try
    {
        bitmap.pixels.reserve(bytes);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

// ---- PNG ----

struct PngSource
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position)
        png_error(png, "truncated");
    std::memcpy(out, source->data + source->position, count);
    source->position += count;
}

void PngError(png_structp png, png_const_charp message)
{
    if (auto* reason = static_cast<std::string*>(png_get_error_ptr(png)))
        *reason = std::string("PNG: ") + (message ? message : "error");
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// The part of PNG decoding between libpng's jump points: it makes no strings (a jump past a
// string's construction is undefined), it only records why it refused.
struct PngOutcome
{
    int refusal = 0; // 1 too large, 2 more than the file holds, 3 out of memory
    png_uint_32 width = 0;
    png_uint_32 height = 0;
};

bool ReadPng(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* errors, PngOutcome& outcome)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, errors, &PngError, &PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{data, size, 0};
    // Everything the jump can skip lives outside this frame's automatic C++ objects.
    Bitmap* result = &out;
    PngOutcome* told = &outcome;
    std::vector<png_bytep>* rows = new std::vector<png_bytep>();
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_read_fn(png, &source, &PngRead);
        png_set_user_limits(png, kMaximumImageSide, kMaximumImageSide);
        png_set_chunk_malloc_max(png, kMaximumPngChunk);
        png_set_chunk_cache_max(png, 128);
#ifdef PNG_IGNORE_ADLER32
        // Every chunk's CRC is still checked; zlib's own checksum would be one more pass over
        // every decoded byte.
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
        png_read_info(png, info);
        png_uint_32 width = png_get_image_width(png, info);
        png_uint_32 height = png_get_image_height(png, info);
        int colorType = png_get_color_type(png, info);
        int bitDepth = png_get_bit_depth(png, info);
        told->width = width;
        told->height = height;
        if (!SizeIsSane(width, height))
            told->refusal = 1;
        else if (!PngDataCanHold(size, width, height, png_get_channels(png, info), bitDepth))
            told->refusal = 2;
        else if (!AllocatePixels(*result, static_cast<int>(width), static_cast<int>(height)))
            told->refusal = 3;
        else
        {
            if (bitDepth == 16)
                png_set_strip_16(png);
            if (colorType == PNG_COLOR_TYPE_PALETTE)
                png_set_palette_to_rgb(png);
            if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
                png_set_expand_gray_1_2_4_to_8(png);
            if (png_get_valid(png, info, PNG_INFO_tRNS))
                png_set_tRNS_to_alpha(png);
            if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
                png_set_gray_to_rgb(png);
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            png_set_interlace_handling(png);
            png_read_update_info(png, info);
            rows->resize(height);
            for (png_uint_32 y = 0; y < height; ++y)
                (*rows)[y] = result->pixels.data() + static_cast<std::size_t>(y) * width * 4;
            png_read_image(png, rows->data());
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    delete rows;
    return ok;
}

std::uint32_t ReadPngNumber(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* reason)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
    {
        SetReason(reason, "no PNG signature");
        return false;
    }
    // libpng allocates a chunk's buffer at its declared length before reading it: a chunk
    // that claims more bytes than the file has left is refused here, before libpng sees it.
    for (std::size_t at = 8; at + 8 <= size;)
    {
        const std::uint64_t length = ReadPngNumber(data + at);
        const char type[5] = {static_cast<char>(data[at + 4]), static_cast<char>(data[at + 5]),
                              static_cast<char>(data[at + 6]), static_cast<char>(data[at + 7]), 0};
        if (length + 12 > size - at)
        {
            SetReason(reason, std::string("PNG: chunk ") + type + " claims " + std::to_string(length) +
                                  " bytes, more than the file holds");
            return false;
        }
        // libpng refuses a size above its limits only as "Invalid IHDR data": the engine's own line first.
        if (at == 8 && std::memcmp(type, "IHDR", 4) == 0 && length >= 8)
        {
            const long long width = ReadPngNumber(data + 16);
            const long long height = ReadPngNumber(data + 20);
            if (width > 0 && height > 0 && !SizeIsSane(width, height))
            {
                SetReason(reason,
                          "PNG: " + SizeText(width, height) + " pixels is larger than any picture the engine takes");
                return false;
            }
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        at += static_cast<std::size_t>(length) + 12;
    }
    std::string errors;
    PngOutcome outcome;
    const bool ok = ReadPng(data, size, out, &errors, outcome);
    if (ok)
        return true;
    out = Bitmap();
    const std::string claimed = SizeText(outcome.width, outcome.height);
    if (outcome.refusal == 1)
        errors = "PNG: " + claimed + " pixels is larger than any picture the engine takes";
    else if (outcome.refusal == 2)
        errors = "PNG: header claims " + claimed + " pixels, more than the file holds";
    else if (outcome.refusal == 3)
        errors = "PNG: out of memory";
    else if (errors.empty())
        errors = "PNG: cannot be decoded";
    SetReason(reason, errors);
    return false;
}

// ---- JPG ----

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr info, const char* message)
{
    auto* error = reinterpret_cast<JpegError*>(info->err);
    std::snprintf(error->message, sizeof(error->message), "%s", message);
    std::longjmp(error->jump, 1);
}

void JpegErrorExit(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    JpegFail(info, message);
}

void JpegOutputMessage(j_common_ptr) {}

// Each Huffman-coded block takes at least one bit in the scan that gives it its first DC value.
std::uint64_t JpegBlocks(const jpeg_decompress_struct& info)
{
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += std::uint64_t{info.comp_info[i].width_in_blocks} * info.comp_info[i].height_in_blocks;
    return blocks;
}

[[noreturn]] void FailTooManyPasses(j_common_ptr common)
{
    char message[96];
    std::snprintf(message, sizeof(message), "its scans go over the picture more than %d times", kMaximumJpegPasses);
    JpegFail(common, message);
}

struct JpegWork
{
    jpeg_progress_mgr manager{};
    int scan = 0;
    std::uint64_t blockPasses = 0;
};

// A progressive file may add scans without end, each one a pass over every block of its
// components, however few bytes it has: the scans' passes are counted against the picture's
// blocks as each scan starts, before it is decoded.
void JpegProgress(j_common_ptr common)
{
    if (!common->is_decompressor)
        return;
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (info->input_scan_number > kMaximumJpegScans)
        JpegFail(common, "more than 500 scans");
    auto* work = reinterpret_cast<JpegWork*>(common->progress);
    if (info->input_scan_number == work->scan)
        return;
    work->scan = info->input_scan_number;
    for (int i = 0; i < info->comps_in_scan; ++i)
        work->blockPasses +=
            std::uint64_t{info->cur_comp_info[i]->width_in_blocks} * info->cur_comp_info[i]->height_in_blocks;
    if (work->blockPasses > kMaximumJpegPasses * JpegBlocks(*info))
        FailTooManyPasses(common);
}

// What the markers say before libjpeg reads them: the frame's size (libjpeg refuses sizes above
// its own limit in words of its own), the entropy-coded bytes of the scans that give blocks
// their first DC values, and the blocks all scans go over together.
struct JpegLayout
{
    unsigned width = 0;
    unsigned height = 0;
    std::uint64_t firstPassBytes = 0;
    std::uint64_t blockPasses = 0;
};

struct JpegFrameComponent
{
    std::uint8_t id = 0;
    std::uint64_t blocks = 0;
};

// The frame's components and the blocks each has, as libjpeg counts them.
std::vector<JpegFrameComponent> ReadJpegFrameComponents(const std::uint8_t* segment, std::size_t segmentSize)
{
    std::vector<JpegFrameComponent> components;
    const std::size_t count = segment[5];
    if (count > MAX_COMPONENTS || segmentSize < 6 + 3 * count)
        return components;
    const std::uint64_t height = static_cast<unsigned>(segment[1] << 8 | segment[2]);
    const std::uint64_t width = static_cast<unsigned>(segment[3] << 8 | segment[4]);
    unsigned maxH = 1;
    unsigned maxV = 1;
    for (std::size_t i = 0; i < count; ++i)
    {
        maxH = std::max(maxH, static_cast<unsigned>(segment[7 + 3 * i] >> 4));
        maxV = std::max(maxV, static_cast<unsigned>(segment[7 + 3 * i] & 15));
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const unsigned h = segment[7 + 3 * i] >> 4;
        const unsigned v = segment[7 + 3 * i] & 15;
        const std::uint64_t across = (width * h + maxH * 8 - 1) / (maxH * 8);
        const std::uint64_t down = (height * v + maxV * 8 - 1) / (maxV * 8);
        components.push_back({segment[6 + 3 * i], across * down});
    }
    return components;
}

JpegLayout ReadJpegLayout(const std::uint8_t* data, std::size_t size)
{
    JpegLayout layout;
    bool frameSeen = false;
    std::vector<JpegFrameComponent> frameComponents;
    std::size_t at = 2;
    while (at + 1 < size)
    {
        // Like libjpeg, stray bytes and fill bytes before a marker are passed over.
        if (data[at] != 0xFF || data[at + 1] == 0xFF)
        {
            ++at;
            continue;
        }
        const std::uint8_t code = data[at + 1];
        at += 2;
        if (code == 0xD9)
            break;
        if (code == 0x01 || code == 0x00 || (code >= 0xD0 && code <= 0xD7))
            continue;
        if (size - at < 2)
            break;
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        if (length < 2 || length > size - at)
            break;
        const std::uint8_t* segment = data + at + 2;
        const std::size_t segmentSize = length - 2;
        at += length;
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame && !frameSeen && segmentSize >= 5)
        {
            frameSeen = true;
            layout.height = static_cast<unsigned>(segment[1] << 8 | segment[2]);
            layout.width = static_cast<unsigned>(segment[3] << 8 | segment[4]);
            if (segmentSize >= 6)
                frameComponents = ReadJpegFrameComponents(segment, segmentSize);
        }
        if (code != 0xDA || segmentSize < 1)
            continue;
        const std::size_t components = segment[0];
        for (std::size_t i = 0; i < components && i < MAX_COMPS_IN_SCAN && 1 + 2 * i < segmentSize; ++i)
            for (const JpegFrameComponent& component : frameComponents)
                if (component.id == segment[1 + 2 * i])
                {
                    layout.blockPasses += component.blocks;
                    break;
                }
        const bool firstPass = segmentSize >= 1 + 2 * components + 3 && segment[1 + 2 * components] == 0 &&
                               (segment[3 + 2 * components] >> 4) == 0;
        // The scan's data runs to the next marker that is not a restart marker.
        const std::size_t start = at;
        while (at + 1 < size &&
               !(data[at] == 0xFF && data[at + 1] != 0 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7)))
            ++at;
        if (at + 1 >= size)
            at = size;
        if (firstPass)
            layout.firstPassBytes += at - start;
    }
    return layout;
}

// Blocks that the data never reached decode as flat grey. A file whose data ends before half of
// the picture got its first values would be mostly grey, and decoding the rest would cost as much
// as a whole picture: it stops here. A picture cut a little short still loads.
void JpegEmitMessage(j_common_ptr common, int level)
{
    if (level >= 0)
        return;
    ++common->err->num_warnings;
    // No encoder writes a scan that repeats or skips bits already given; decoding goes on over
    // such scans as if each were new, so a file of them costs passes that add nothing.
    if (common->err->msg_code == JWRN_BOGUS_PROGRESSION)
        JpegFail(common, "its scans repeat or skip bits of the picture (an inconsistent progression)");
    auto* info = reinterpret_cast<j_decompress_ptr>(common);
    // A restart marker only ends one damaged interval: decoding picks up again after it.
    const bool restart = info->unread_marker >= JPEG_RST0 && info->unread_marker <= JPEG_RST0 + 7;
    if (!common->is_decompressor || common->err->msg_code != JWRN_HIT_MARKER || restart || info->Ss != 0 ||
        info->Ah != 0 || info->input_iMCU_row * 2 >= info->total_iMCU_rows)
        return;
    const unsigned rowHeight = static_cast<unsigned>(info->max_v_samp_factor) * DCTSIZE;
    char message[128];
    std::snprintf(message, sizeof(message), "the file ends %u rows into its %u x %u picture",
                  static_cast<unsigned>(info->input_iMCU_row) * rowHeight, static_cast<unsigned>(info->image_width),
                  static_cast<unsigned>(info->image_height));
    JpegFail(common, message);
}

// (x * y + 127) / 255 rounded as the common image libraries round it.
std::uint8_t MultiplyBy255ths(unsigned x, unsigned y)
{
    const unsigned product = x * y + 128;
    return static_cast<std::uint8_t>(((product >> 8) + product) >> 8);
}

// CMYK as Adobe's programs write it (and as the common viewers read every CMYK JPEG): each value
// stored inverted, 255 for no ink. Red is what neither cyan nor black takes away.
void CmykRowToRgba(std::uint8_t* row, std::size_t pixels)
{
    for (std::size_t i = 0; i < pixels; ++i, row += 4)
    {
        const unsigned k = row[3];
        row[0] = MultiplyBy255ths(row[0], k);
        row[1] = MultiplyBy255ths(row[1], k);
        row[2] = MultiplyBy255ths(row[2], k);
        row[3] = 255;
    }
}

bool DecodeJpg(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* reason)
{
    if (size < 4)
    {
        SetReason(reason, "too short for a JPEG");
        return false;
    }
    const JpegLayout layout = ReadJpegLayout(data, size);
    if (layout.width > 0 && layout.height > 0 && !SizeIsSane(layout.width, layout.height))
    {
        SetReason(reason, "JPEG: " + SizeText(layout.width, layout.height) +
                              " pixels is larger than any picture the engine takes");
        return false;
    }
    jpeg_decompress_struct info;
    JpegError error;
    error.message[0] = 0;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = &JpegErrorExit;
    error.manager.output_message = &JpegOutputMessage;
    error.manager.emit_message = &JpegEmitMessage;
    JpegWork work;
    work.manager.progress_monitor = &JpegProgress;
    Bitmap* result = &out;
    volatile bool ok = false;
    if (setjmp(error.jump) == 0)
    {
        jpeg_create_decompress(&info);
        info.mem->max_memory_to_use = kMaximumJpegMemory;
        info.progress = &work.manager;
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
        jpeg_read_header(&info, TRUE);
        // Starting the decoder already allocates whole-image buffers: check the size first.
        if (!SizeIsSane(info.image_width, info.image_height))
        {
            char message[96];
            std::snprintf(message, sizeof(message), "%u x %u pixels is larger than any picture the engine takes",
                          static_cast<unsigned>(info.image_width), static_cast<unsigned>(info.image_height));
            JpegFail(reinterpret_cast<j_common_ptr>(&info), message);
        }
        // Arithmetic coding has no smallest code: a few bytes may stand for any size, and a scan
        // may end early by design. The system codec the engine was made for never read it either.
        if (info.arith_code)
            JpegFail(reinterpret_cast<j_common_ptr>(&info), "arithmetic-coded files are not read");
        if (layout.blockPasses > kMaximumJpegPasses * JpegBlocks(info))
            FailTooManyPasses(reinterpret_cast<j_common_ptr>(&info));
        if (layout.firstPassBytes * 8 < JpegBlocks(info))
        {
            char message[96];
            std::snprintf(message, sizeof(message), "header claims %u x %u pixels, more than the file holds",
                          static_cast<unsigned>(info.image_width), static_cast<unsigned>(info.image_height));
            JpegFail(reinterpret_cast<j_common_ptr>(&info), message);
        }
        // libjpeg converts YCCK to CMYK but neither to RGB; that step is ours.
        const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
        info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
        jpeg_start_decompress(&info);
        if (info.output_components != 4)
            JpegFail(reinterpret_cast<j_common_ptr>(&info), "unexpected colour layout");
        // Rows are added as they are decoded, so memory is touched only for data the file holds.
        const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * 4;
        if (!ReservePixels(*result, rowBytes * info.output_height))
            JpegFail(reinterpret_cast<j_common_ptr>(&info), "out of memory");
        while (info.output_scanline < info.output_height)
        {
            const std::size_t at = result->pixels.size();
            result->pixels.resize(at + rowBytes);
            JSAMPROW row = result->pixels.data() + at;
            if (jpeg_read_scanlines(&info, &row, 1) != 1)
                JpegFail(reinterpret_cast<j_common_ptr>(&info), "no row decoded");
            if (cmyk)
                CmykRowToRgba(row, info.output_width);
        }
        result->width = static_cast<int>(info.output_width);
        result->height = static_cast<int>(info.output_height);
        jpeg_finish_decompress(&info);
        ok = true;
    }
    jpeg_destroy_decompress(&info);
    if (!ok)
    {
        *result = Bitmap();
        SetReason(reason, std::string("JPEG: ") + error.message);
    }
    return ok;
}

// ---- BMP ----

std::uint32_t ReadLittle32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, Bitmap& out, std::string* reason)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M' || size > 0x7FFFFFFF)
    {
        SetReason(reason, "no BMP signature");
        return false;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels))
    {
        SetReason(reason, std::string("BMP: ") + stbi_failure_reason());
        return false;
    }
    if (!SizeIsSane(width, height))
    {
        SetReason(reason, "BMP: " + SizeText(width, height) + " pixels is larger than any picture the engine takes");
        return false;
    }
    // The reader takes only uncompressed rows (and masks); rows the file cannot hold would be
    // read as zeros after allocating and converting the whole picture.
    const std::uint32_t headerSize = size >= 18 ? ReadLittle32(data + 14) : 0;
    const std::size_t bitsAt = headerSize == 12 ? 24 : 28;
    const unsigned bits = size >= bitsAt + 2 ? static_cast<unsigned>(data[bitsAt] | data[bitsAt + 1] << 8) : 0;
    const unsigned long long rowBytes = (static_cast<unsigned long long>(width) * bits + 31) / 32 * 4;
    if (bits > 0 && rowBytes * static_cast<unsigned long long>(height) > size)
    {
        SetReason(reason, "BMP: header claims " + SizeText(width, height) + " pixels, more than the file holds");
        return false;
    }
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
    if (!pixels)
    {
        SetReason(reason, std::string("BMP: ") + stbi_failure_reason());
        return false;
    }
    bool ok = AllocatePixels(out, width, height);
    if (!ok)
        SetReason(reason, "BMP: out of memory");
    if (ok)
        std::memcpy(out.pixels.data(), pixels, out.pixels.size());
    stbi_image_free(pixels);
    return ok;
}

} // namespace

bool DecodeImage(const std::uint8_t* data, std::size_t size, ImageKind kind, Bitmap& out, std::string* reason)
{
    out = Bitmap();
    if (!data)
    {
        SetReason(reason, "no data");
        return false;
    }
    switch (kind)
    {
    case ImageKind::Png:
        return DecodePng(data, size, out, reason);
    case ImageKind::Jpg:
        return DecodeJpg(data, size, out, reason);
    case ImageKind::Bmp:
        return DecodeBmp(data, size, out, reason);
    default:
        SetReason(reason, "not a PNG, BMP or JPG name");
        return false;
    }
}

bool LoadImageFile(std::string_view enginePath, Bitmap& out, std::string* reason)
{
    out = Bitmap();
    ImageKind kind = GetImageKind(enginePath);
    if (kind == ImageKind::Unknown)
    {
        SetReason(reason, "not a PNG, BMP or JPG name");
        return false;
    }
    std::ifstream file(Core::ToNativePath(enginePath), std::ios::binary | std::ios::ate);
    if (!file)
    {
        SetReason(reason, "cannot be opened");
        return false;
    }
    const std::streamoff size = file.tellg();
    std::vector<std::uint8_t> bytes;
    if (size > 0)
    {
        // Read whole; a size the stream cannot tell falls back to reading byte by byte.
        bytes.resize(static_cast<std::size_t>(size));
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        {
            SetReason(reason, "read error");
            return false;
        }
    }
    else
    {
        file.clear();
        file.seekg(0);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    return DecodeImage(bytes.data(), bytes.size(), kind, out, reason);
}

// Bilinear with pixel centres at +0.5, the default interpolation of the image library the textures
// were made for. Each target pixel reads four source pixels, so a whole mipmap chain drawn from the
// source costs about as much as one copy of it (a wide filter kernel made every level switch take
// seconds). Colours are weighted by alpha so transparent texels do not bleed into the edges.
Bitmap ResizeBitmap(const Bitmap& source, int width, int height)
{
    Bitmap result;
    if (source.IsEmpty() || width <= 0 || height <= 0)
        return result;
    result.width = width;
    result.height = height;
    if (width == source.width && height == source.height)
    {
        result.pixels = source.pixels;
        return result;
    }
    result.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    const BitmapResizer resizer(source, width, height);
    for (int y = 0; y < height; ++y)
        resizer.DrawRow(y, result.Pixel(0, y));
    return result;
}

namespace
{
std::vector<BitmapResizer::Tap> ResizeTaps(int target, int sourceSize)
{
    std::vector<BitmapResizer::Tap> list(static_cast<std::size_t>(std::max(target, 0)));
    const double scale = static_cast<double>(sourceSize) / target;
    for (int i = 0; i < target; ++i)
    {
        double at = (i + 0.5) * scale - 0.5;
        at = std::clamp(at, 0.0, static_cast<double>(sourceSize - 1));
        const int first = static_cast<int>(at);
        const int second = std::min(first + 1, sourceSize - 1);
        list[static_cast<std::size_t>(i)] = {first, second, static_cast<float>(at - first)};
    }
    return list;
}

std::uint32_t TexelValue(const std::uint8_t* texel)
{
    std::uint32_t value;
    std::memcpy(&value, texel, 4);
    return value;
}
} // namespace

BitmapResizer::BitmapResizer(const Bitmap& source, int width, int height) : source(source), width(width)
{
    if (source.IsEmpty() || width <= 0 || height <= 0)
        return;
    columns = ResizeTaps(width, source.width);
    rows = ResizeTaps(height, source.height);
}

void BitmapResizer::DrawRow(int y, std::uint8_t* target) const
{
    if (y < 0 || static_cast<std::size_t>(y) >= rows.size())
        return;
    const std::size_t stride = static_cast<std::size_t>(source.width) * 4;
    const Tap& row = rows[static_cast<std::size_t>(y)];
    const std::uint8_t* upper = source.pixels.data() + static_cast<std::size_t>(row.first) * stride;
    const std::uint8_t* lower = source.pixels.data() + static_cast<std::size_t>(row.second) * stride;
    for (int x = 0; x < width; ++x, target += 4)
    {
        const Tap& column = columns[static_cast<std::size_t>(x)];
        const std::uint8_t* texel[4] = {upper + column.first * 4, upper + column.second * 4,
                                        lower + column.first * 4, lower + column.second * 4};
        // Four equal texels (the clear or flat parts of a sheet) blend to themselves.
        const std::uint32_t first = TexelValue(texel[0]);
        if (first == TexelValue(texel[1]) && first == TexelValue(texel[2]) && first == TexelValue(texel[3]))
        {
            std::memcpy(target, texel[0], 4);
            continue;
        }
        const float weight[4] = {(1 - column.weight) * (1 - row.weight), column.weight * (1 - row.weight),
                                 (1 - column.weight) * row.weight, column.weight * row.weight};
        float alpha = 0;
        float colour[3] = {0, 0, 0};
        float plain[3] = {0, 0, 0};
        for (int t = 0; t < 4; ++t)
        {
            const float a = weight[t] * texel[t][3];
            alpha += a;
            for (int c = 0; c < 3; ++c)
            {
                colour[c] += a * texel[t][c];
                plain[c] += weight[t] * texel[t][c];
            }
        }
        for (int c = 0; c < 3; ++c)
        {
            const float value = alpha > 0 ? colour[c] / alpha : plain[c];
            target[c] = static_cast<std::uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
        }
        target[3] = static_cast<std::uint8_t>(std::clamp(alpha + 0.5f, 0.0f, 255.0f));
    }
}

namespace
{
void PngWriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, file) != length)
        png_error(png, "write failed");
}
void PngFlush(png_structp) {}
} // namespace

bool SavePng(std::string_view enginePath, const Bitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return false;
    std::FILE* file = std::fopen(Core::ToNativePath(enginePath).c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PngError, &PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    volatile bool ok = false;
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_set_write_fn(png, file, &PngWriteData, &PngFlush);
        png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap.width),
                     static_cast<png_uint_32>(bitmap.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        // Unfiltered rows: our pictures are flat drawings, which the filters make neither smaller
        // nor faster to read (the textures of a level decode about a third faster without them).
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_write_info(png, info);
        for (int y = 0; y < bitmap.height; ++y)
            png_write_row(png, const_cast<png_bytep>(bitmap.Pixel(0, y)));
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0 && ok;
}

} // namespace PAL
