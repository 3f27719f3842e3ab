/*
 * Decodes an icon container into one RGBA Bitmap. The directory is read, entries whose data lies
 * inside the buffer are ranked by largest area and then by colour depth, and each is tried in turn
 * until one decodes. An entry is either a PNG, recognised by its signature and handed to
 * DecodeImage after size checks, or a bitmap decoded here from colour rows and a one-bit
 * transparency mask. A pixel budget shared by all PNG attempts bounds the work one file can cause,
 * and the output is reset after each failed entry.
 */
#include "pal/PAL_Icon.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace PAL
{
namespace
{

// Little-endian, like every field of the directory and the bitmap header.
std::uint16_t Read16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Read32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// One directory record that passed the bounds check: offset and size lie inside the buffer.
struct Entry
{
    int width;
    int height;
    int bitCount;
    std::size_t offset;
    std::size_t size;
};

// PNG stores its numbers big-endian, unlike the rest of the container.
std::uint32_t ReadBigEndian32(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// Width and height sit at 16 and 20: after the 8-byte signature come the first chunk's 4-byte
// length and 4-byte type. The pixels are taken from the shared budget before decoding, so an
// attempt that then fails still spends them; a budget of 1000 refuses a 32x32 picture (1024).
bool DecodePng(const std::uint8_t* data, std::size_t size, Bitmap& image, std::uint64_t& pixelsLeft)
{
    // The size sits in the header chunk; a picture too large for an icon is not decoded at all.
    if (size < 24)
        return false;
    const std::uint32_t width = ReadBigEndian32(data + 16);
    const std::uint32_t height = ReadBigEndian32(data + 20);
    if (width == 0 || height == 0 || width > kMaximumIconSize || height > kMaximumIconSize)
        return false;
    const std::uint64_t pixels = std::uint64_t{width} * height;
    if (pixels > pixelsLeft)
        return false;
    pixelsLeft -= pixels;
    return DecodeImage(data, size, ImageKind::Png, image);
}

std::size_t RowBytes(int width, int bitCount)
{
    // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 72 bits, and (72 + 31) / 32
    // * 4 = 12 bytes, three of them padding.
    return (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
}

bool DecodeBitmap(const std::uint8_t* data, std::size_t size, Bitmap& image)
{
    if (size < 40)
        return false;
    // Info header fields: header size at 0, width at 4, height at 8, bit count at 14, compression
    // at 16, colours used at 32.
    const std::uint32_t headerSize = Read32(data);
    const std::int32_t width = static_cast<std::int32_t>(Read32(data + 4));
    const std::int32_t doubleHeight = static_cast<std::int32_t>(Read32(data + 8));
    const int bitCount = Read16(data + 14);
    const std::uint32_t compression = Read32(data + 16);
    const std::uint32_t colorsUsed = Read32(data + 32);
    // The stored height covers the colour image and the mask below it.
    const std::int32_t height = doubleHeight / 2;
    if (headerSize < 40 || headerSize > size || width <= 0 || height <= 0 || width > kMaximumIconSize ||
        height > kMaximumIconSize)
        return false;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return false;
    // Plain pixels only (bit fields are accepted for 32 bits in the usual order).
    if (compression != 0 && !(compression == 3 && bitCount == 32))
        return false;

    std::size_t paletteCount = 0;
    if (bitCount <= 8)
    {
        // Zero colours used means the full palette for the depth; a larger count, such as 300 at 8
        // bits, is refused.
        paletteCount = colorsUsed != 0 ? colorsUsed : (1u << bitCount);
        if (paletteCount > (1u << bitCount))
            return false;
    }
    std::size_t position = headerSize;
    if (compression == 3)
        position += 12; // the three colour masks
    const std::uint8_t* palette = data + position;
    // Palette entries take 4 bytes each, read below as blue, green, red.
    position += paletteCount * 4;
    const std::size_t colorRow = RowBytes(width, bitCount);
    const std::size_t maskRow = RowBytes(width, 1);
    const std::size_t colorBytes = colorRow * static_cast<std::size_t>(height);
    const std::size_t maskBytes = maskRow * static_cast<std::size_t>(height);
    // position is compared with size first, so size - position cannot wrap.
    if (position > size || colorBytes > size - position)
        return false;
    const std::uint8_t* colors = data + position;
    // Some writers leave out the mask of 32-bit images; their alpha channel is enough.
    const bool hasMask = maskBytes <= size - position - colorBytes;
    if (!hasMask && bitCount != 32)
        return false;
    const std::uint8_t* mask = colors + colorBytes;

    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y)
    {
        // Rows are stored bottom first.
        const std::uint8_t* row = colors + colorRow * static_cast<std::size_t>(height - 1 - y);
        std::uint8_t* out = &image.pixels[static_cast<std::size_t>(y) * width * 4];
        for (int x = 0; x < width; ++x, out += 4)
        {
            if (bitCount == 32)
            {
                const std::uint8_t* p = row + x * 4;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = p[3];
                anyAlpha = anyAlpha || p[3] != 0;
                continue;
            }
            if (bitCount == 24)
            {
                const std::uint8_t* p = row + x * 3;
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                out[3] = 255;
                continue;
            }
            // Packed pixels keep the leftmost in the high bits. At 4 bits, x = 1 is bit 4 with
            // shift 8 - 4 - 4 = 0, the low nibble; at 1 bit, x = 0 shifts by 7.
            const std::size_t bit = static_cast<std::size_t>(x) * bitCount;
            const int shift = 8 - bitCount - static_cast<int>(bit % 8);
            const std::size_t index = (row[bit / 8] >> shift) & ((1u << bitCount) - 1);
            // An index past the palette leaves the colour at the zeroed start value, black, but
            // still opaque.
            if (index < paletteCount)
            {
                out[0] = palette[index * 4 + 2];
                out[1] = palette[index * 4 + 1];
                out[2] = palette[index * 4 + 0];
            }
            out[3] = 255;
        }
    }
    // The mask marks transparent pixels, unless a 32-bit image carries its own alpha.
    if (hasMask && !(bitCount == 32 && anyAlpha))
    {
        for (int y = 0; y < height; ++y)
        {
            const std::uint8_t* row = mask + maskRow * static_cast<std::size_t>(height - 1 - y);
            for (int x = 0; x < width; ++x)
            {
                // A set mask bit, leftmost pixel in the high bit, makes the pixel transparent; a
                // clear one makes it opaque, replacing the alpha written above.
                const bool transparent = (row[x / 8] >> (7 - x % 8)) & 1;
                image.pixels[(static_cast<std::size_t>(y) * width + x) * 4 + 3] = transparent ? 0 : 255;
            }
        }
    }
    return true;
}

bool IsPng(const std::uint8_t* data, std::size_t size)
{
    // The standard PNG file signature.
    static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

// The bytes of a PNG through the end of its IEND chunk, or 0 when the data does not hold it whole.
std::size_t PngLength(const std::uint8_t* data, std::size_t size)
{
    // Chunks start after the signature, each being length, type, data and CRC, so length + 12
    // bytes. A length that would run past the data ends the search with 0.
    for (std::size_t at = 8; at + 12 <= size;)
    {
        const std::size_t length = ReadBigEndian32(data + at);
        if (length > size - at - 12)
            return 0;
        at += length + 12;
        // After advancing, the type sits at at - length - 8: an IEND chunk (length 0) starting at
        // 100 moves at to 112, and its type is read at 104.
        if (std::memcmp(data + at - length - 8, "IEND", 4) == 0)
            return at;
    }
    return 0;
}

} // namespace

bool DecodeIcon(const std::uint8_t* data, std::size_t size, Bitmap& image)
{
    image = Bitmap();
    // The header must be a zero word followed by 1, then the entry count.
    if (!data || size < 6 || Read16(data) != 0 || Read16(data + 2) != 1)
        return false;
    const std::size_t count = Read16(data + 4);
    // Each record is 16 bytes after the 6-byte header, so 3 entries need at least 54 bytes.
    if (count == 0 || count > (size - 6) / 16)
        return false;

    std::vector<Entry> entries;
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint8_t* record = data + 6 + i * 16;
        Entry entry;
        // A stored 0 stands for 256.
        entry.width = record[0] != 0 ? record[0] : 256;
        entry.height = record[1] != 0 ? record[1] : 256;
        entry.bitCount = Read16(record + 6);
        entry.size = Read32(record + 8);
        entry.offset = Read32(record + 12);
        // Records pointing outside the buffer are dropped quietly. Comparing size against size -
        // offset keeps the sum from overflowing.
        if (entry.offset < size && entry.size != 0 && entry.size <= size - entry.offset)
            entries.push_back(entry);
    }
    // The sort is stable, so entries of equal area and depth keep their file order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b)
                     {
                         const long areaA = static_cast<long>(a.width) * a.height;
                         const long areaB = static_cast<long>(b.width) * b.height;
                         return areaA != areaB ? areaA > areaB : a.bitCount > b.bitCount;
                     });
    // A PNG decodes to the same picture from every entry that holds it whole, and fails from one
    // that cuts it: each is decoded once, however many entries name it, and those tried together
    // are bounded. (A bitmap entry is refused before any work, or decodes.)
    struct Png
    {
        std::size_t length = 0;
        bool tried = false;
    };
    std::map<std::size_t, Png> pngs; // by offset
    std::uint64_t pngPixelsLeft = kMaximumIconPngPixels;
    for (const Entry& entry : entries)
    {
        const std::uint8_t* start = data + entry.offset;
        if (IsPng(start, entry.size))
        {
            auto [png, fresh] = pngs.try_emplace(entry.offset);
            if (fresh)
                png->second.length = PngLength(start, size - entry.offset);
            // Skips an entry whose size cuts the PNG, and any PNG already tried, which must have
            // failed since a success returns.
            if (png->second.length == 0 || png->second.length > entry.size || png->second.tried)
                continue;
            png->second.tried = true;
            if (DecodePng(start, png->second.length, image, pngPixelsLeft))
                return true;
        }
        else if (DecodeBitmap(start, entry.size, image))
            return true;
        // Clears whatever a failed decode left before the next entry is tried.
        image = Bitmap();
    }
    // No entry decoded, and the image is left empty.
    return false;
}

} // namespace PAL
