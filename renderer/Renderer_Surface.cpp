/*
 * Loads pictures into 32-bit surfaces and builds texture levels from bitmaps. Loading tries a
 * decoded image file, then the engine's raw surface layout, then a generated grey pattern. Surface
 * rows are stored bottom row first: DrawSurfaceRows writes them flipped from the source's
 * top-first order. RowPadder then gives each fully transparent texel that touches a visible one
 * the mean colour of its visible neighbours, so linear filtering beside an edge blends towards
 * that colour rather than the clear texels' own. A process-wide maximum side, changed through
 * SetMaximumSide, bounds raw surfaces. ComputeTextureLevelSizes decides the sizes that
 * BuildTextureLevels fills.
 */
#include "renderer/Renderer_Surface.h"

#include "renderer/Renderer_PowerOfTwo.h"

#include "pal/PAL_Image.h"

#include "core/Core_Log.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <new>

namespace Renderer
{

namespace
{
// The limit is 16384 until SetMaximumSide changes it; raw surfaces with a larger side are refused.
int g_maximumSide = 16384;
}

void Surface::SetMaximumSide(int side)
{
    // Zero or negative sides become 1, so the limit is never below one pixel.
    g_maximumSide = side > 0 ? side : 1;
}

int Surface::GetMaximumSide()
{
    return g_maximumSide;
}

// Negative sizes become 0, every byte starts at 0, and the pitch is four bytes a pixel. For
// example, Surface(3, -2, f) has width 3, height 0, pitch 12 and no pixels.
Surface::Surface(int w, int h, int f) : format(f), width(std::max(w, 0)), height(std::max(h, 0)), pitch(width * 4)
{
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

Surface::Surface(const Core::String& fileName)
{
    std::string imageReason;
    std::string rawReason = "no file name";
    // Each loader leaves the surface untouched when it fails, so the next attempt starts from the
    // same state.
    if (LoadImageFile(fileName, &imageReason))
        return;
    // An empty name skips the raw attempt and keeps the "no file name" reason for the report.
    if (!fileName.empty() && LoadRawSurface(fileName, &rawReason))
        return;
    // A picture's name says what it was meant to be; any other name was meant as a raw surface.
    bool picture = PAL::GetImageKind(fileName) != PAL::ImageKind::Unknown;
    Core::ReportRefusedFile("picture", fileName, (picture ? imageReason : rawReason) + "; the grey stand-in is used");
    MakeSubstitute();
}

bool Surface::LoadImageFile(const Core::String& fileName, std::string* reason)
{
    PAL::Bitmap bitmap;
    // A failed decode returns false with the surface unchanged.
    if (!PAL::LoadImageFile(fileName, bitmap, reason))
        return false;
    SetFromBitmap(bitmap);
    return true;
}

bool Surface::LoadRawSurface(const Core::String& fileName, std::string* reason)
{
    // Stores the reason only when the caller asked for one, and always answers false so that each
    // check can return it.
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Opened at the end so that tellg gives the file size before the header is read.
    std::ifstream file(Core::ToNativePath(fileName), std::ios::binary | std::ios::ate);
    if (!file)
        return refuse("cannot be opened");
    std::streamoff fileSize = file.tellg();
    file.seekg(0);
    std::uint8_t header[16];
    // Files under 16 bytes are refused before any read, so a short file never reaches the header
    // fields.
    if (fileSize < 16 || !file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return refuse("raw surface: shorter than its 16-byte header");
    // Field i is the i-th 32-bit little-endian integer, assembled byte by byte so the host byte
    // order does not matter; for example, bytes 40 00 00 00 give 64.
    auto field = [&](int i) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(header[i * 4]) |
                                         static_cast<std::uint32_t>(header[i * 4 + 1]) << 8 |
                                         static_cast<std::uint32_t>(header[i * 4 + 2]) << 16 |
                                         static_cast<std::uint32_t>(header[i * 4 + 3]) << 24);
    };
    std::int32_t rawFormat = field(0);
    std::int32_t rawWidth = field(1);
    std::int32_t rawHeight = field(2);
    std::int32_t rawPitch = field(3);
    // The header is trusted for nothing: only our own layout with sane sizes.
    if (rawFormat != 0)
        return refuse("raw surface: unknown pixel format");
    // Positive 32-bit sides keep width × height × 4 below 2^64, so the 64-bit byte count below
    // cannot wrap.
    if (rawWidth <= 0 || rawHeight <= 0 || rawWidth > g_maximumSide || rawHeight > g_maximumSide)
        return refuse("raw surface: size outside what a texture can hold");
    // Compared in 64 bits so that rawWidth * 4 cannot overflow; only tightly packed rows are
    // accepted.
    if (static_cast<std::int64_t>(rawPitch) != static_cast<std::int64_t>(rawWidth) * 4)
        return refuse("raw surface: row pitch is not four bytes a pixel");
    std::uint64_t bytes = static_cast<std::uint64_t>(rawWidth) * static_cast<std::uint64_t>(rawHeight) * 4;
    // Checked before anything is allocated: a tiny file must not cost the size it claims.
    if (static_cast<std::uint64_t>(fileSize - 16) < bytes)
        return refuse("raw surface: the file holds fewer pixels than its header claims");
    std::vector<std::uint8_t> read;
    // An allocation failure becomes a refusal instead of an exception leaving the constructor.
    try
    {
        read.resize(static_cast<std::size_t>(bytes));
    }
    catch (const std::bad_alloc&)
    {
        return refuse("raw surface: out of memory");
    }
    if (!file.read(reinterpret_cast<char*>(read.data()), static_cast<std::streamsize>(bytes)))
        return refuse("raw surface: read error");
    // Members change only after every check and the read have succeeded.
    pixels.swap(read);
    format = 0;
    width = rawWidth;
    height = rawHeight;
    pitch = rawPitch;
    return true;
}

// Fills a 256×256 opaque pattern whose grey is the row XOR the column; for example, row 3, column
// 5 gives 6. Every texel is written, so resize need not clear.
void Surface::MakeSubstitute()
{
    format = 0;
    width = 256;
    height = 256;
    pitch = 1024;
    pixels.resize(256 * 256 * 4);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c)
        {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(r) * 256 + c) * 4];
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(r ^ c);
            p[3] = 255;
        }
}

// The rows come from SurfacePixelsFromBitmap, so they are flipped and padded; the pitch assumes
// packed rows.
void Surface::SetFromBitmap(const PAL::Bitmap& bitmap)
{
    format = 0;
    width = bitmap.width;
    height = bitmap.height;
    pitch = width * 4;
    pixels = SurfacePixelsFromBitmap(bitmap);
}

Pixel FetchPixel(const PAL::Bitmap& source, int x, int y)
{
    // Positions outside the bitmap answer a zero pixel, which the padding counts as transparent.
    if (x < 0 || y < 0 || x >= source.width || y >= source.height)
        return {};
    const std::uint8_t* p = source.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

Pixel PadTransparentPixel(const PAL::Bitmap& source, int x, int y)
{
    // The eight neighbours, clockwise from the top-left with y growing downwards.
    static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    int count = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    // Inside means all eight neighbours exist, so the fast path reads the source rows at width × 4
    // bytes apart. Edge texels go through FetchPixel, where missing neighbours count as
    // transparent.
    const bool inside = x > 0 && y > 0 && x + 1 < source.width && y + 1 < source.height;
    if (inside)
    {
        // Sheets are mostly transparent: read the neighbours straight from the rows, no bounds checks.
        const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(source.width) * 4;
        const std::uint8_t* centre = source.Pixel(x, y);
        for (const auto& offset : offsets)
        {
            const std::uint8_t* neighbour = centre + offset[1] * stride + offset[0] * 4;
            if (neighbour[3] == 0)
                continue;
            ++count;
            red += neighbour[0];
            green += neighbour[1];
            blue += neighbour[2];
        }
    }
    else
        for (const auto& offset : offsets)
        {
            Pixel neighbour = FetchPixel(source, x + offset[0], y + offset[1]);
            if (neighbour.a == 0)
                continue;
            ++count;
            red += neighbour.r;
            green += neighbour.g;
            blue += neighbour.b;
        }
    // With no visible neighbour the texel comes back unchanged, alpha included. Otherwise the
    // result is the mean colour with alpha 0: visible neighbours (200,0,0) and (100,50,0) give
    // (150,25,0,0).
    if (count == 0)
        return FetchPixel(source, x, y);
    return {static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
            static_cast<std::uint8_t>(blue / count), 0};
}

namespace
{

// Pads the transparent texels of rows already in the surface's order: each takes the mean colour
// of its visible neighbours. Done in place, one row at a time once the row below it is written: a
// padded texel keeps alpha 0, so no neighbour ever reads its new colour. Sheets are mostly clear,
// so each row is first scanned for the few texels next to a visible one.
class RowPadder
{
public:
    // visible has a zero at each end, so columns 0 and width-1 see nothing outside the row. The
    // pad flags are rounded up to a multiple of eight so the word scan never reads past them;
    // width 10 gives 16 flags.
    explicit RowPadder(int width)
        : columns(static_cast<std::size_t>(std::max(width, 0))), clearRow(columns * 4, 0), visible(columns + 2, 0),
          pad((columns + 7) / 8 * 8, 0)
    {
    }

    // Rows outside the picture are null.
    void PadRow(std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below)
    {
        // A missing row reads as the all-clear row, so the top and bottom need no special case.
        if (!above)
            above = clearRow.data();
        if (!below)
            below = clearRow.data();
        std::uint32_t clearSeen = 0;
        // First pass: notes whether the row has any clear texel and, for each column, whether any
        // of the three rows is visible there.
        for (std::size_t x = 0; x < columns; ++x)
        {
            const std::uint32_t own = Texel(row, x);
            clearSeen |= (own & kAlpha) == 0;
            visible[x + 1] = ((own | Texel(above, x) | Texel(below, x)) & kAlpha) != 0;
        }
        // A row with no clear texel needs no padding.
        if (!clearSeen)
            return;
        // A clear texel is flagged when any of the three columns around it is visible in any of
        // the three rows, that is, when a visible texel touches it.
        for (std::size_t x = 0; x < columns; ++x)
            pad[x] = (Texel(row, x) & kAlpha) == 0 && (visible[x] | visible[x + 1] | visible[x + 2]) != 0;
        // Skips eight columns at once when none is flagged; flags past the last column stay 0 from
        // construction.
        for (std::size_t word = 0; word < columns; word += 8)
        {
            std::uint64_t flags;
            std::memcpy(&flags, pad.data() + word, 8);
            if (flags == 0)
                continue;
            for (std::size_t x = word; x < std::min(word + 8, columns); ++x)
                if (pad[x])
                    PadTexel(row, above, below, x);
        }
    }

private:
    static constexpr std::uint32_t kAlpha = 0xFF000000u; // the fourth byte of a little-endian load
    static_assert(std::endian::native == std::endian::little);

    static std::uint32_t Texel(const std::uint8_t* line, std::size_t x)
    {
        std::uint32_t value;
        std::memcpy(&value, line + x * 4, 4);
        return value;
    }

    // Called only for flagged texels and reading the same three rows and columns the flags
    // covered, so at least one neighbour is visible and count is never zero.
    void PadTexel(std::uint8_t* row, const std::uint8_t* above, const std::uint8_t* below, std::size_t x) const
    {
        int count = 0;
        int red = 0;
        int green = 0;
        int blue = 0;
        // The texel itself is clear and adds nothing.
        for (const std::uint8_t* line : {above, static_cast<const std::uint8_t*>(row), below})
            for (std::size_t n = x == 0 ? 0 : x - 1; n <= x + 1 && n < columns; ++n)
            {
                const std::uint8_t* neighbour = line + n * 4;
                if (neighbour[3] == 0)
                    continue;
                ++count;
                red += neighbour[0];
                green += neighbour[1];
                blue += neighbour[2];
            }
        std::uint8_t* target = row + x * 4;
        target[0] = static_cast<std::uint8_t>(red / count);
        target[1] = static_cast<std::uint8_t>(green / count);
        target[2] = static_cast<std::uint8_t>(blue / count);
    }

    std::size_t columns;
    // An all-zero row that stands in for a missing neighbour row.
    std::vector<std::uint8_t> clearRow;
    // visible[x + 1]: a visible texel in column x of the row or the rows next to it.
    std::vector<std::uint8_t> visible;
    // Padded to whole words so the scan reads eight flags at a time.
    std::vector<std::uint8_t> pad;
};

// Fills `out` (bottom row first) with the rows that drawTopRow(y, target) draws, y counted from the
// top, and pads each row while it and its neighbours are still in the cache.
template <class DrawTopRow>
void DrawSurfaceRows(int width, int height, std::uint8_t* out, DrawTopRow drawTopRow)
{
    // An empty size writes nothing.
    if (width <= 0 || height <= 0)
        return;
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    const auto row = [&](int r) { return out + static_cast<std::size_t>(r) * stride; };
    RowPadder padder(width);
    for (int r = 0; r < height; ++r)
    {
        // Output row r takes top row height-1-r, so the order flips. Row r-1 is padded once its
        // lower neighbour r is drawn; row r-2 is already padded, but padding keeps alpha 0, so its
        // visibility is unchanged. With height 3: draw 0; draw 1, pad 0; draw 2, pad 1; then row 2
        // after the loop.
        drawTopRow(height - 1 - r, row(r));
        if (r > 0)
            padder.PadRow(row(r - 1), r > 1 ? row(r - 2) : nullptr, row(r));
    }
    // The last row has no row after it, and with height 1 none before it either.
    padder.PadRow(row(height - 1), height > 1 ? row(height - 2) : nullptr, nullptr);
}

void CopySurfaceRows(const PAL::Bitmap& source, std::uint8_t* out)
{
    const std::size_t stride = static_cast<std::size_t>(source.width) * 4;
    // Copies source row y whole; source rows are read width × 4 bytes apart.
    DrawSurfaceRows(source.width, source.height, out,
                    [&](int y, std::uint8_t* target)
                    { std::memcpy(target, source.pixels.data() + static_cast<std::size_t>(y) * stride, stride); });
}

} // namespace

std::vector<std::uint8_t> SurfacePixelsFromBitmap(const PAL::Bitmap& source)
{
    // An empty bitmap gives no pixels.
    if (source.IsEmpty())
        return {};
    std::vector<std::uint8_t> out(static_cast<std::size_t>(source.width) * source.height * 4);
    CopySurfaceRows(source, out.data());
    return out;
}

// With free sizes, maximum 256 and mipmaps, a 300×100 picture gives 256×100, 128×50, 64×25, 32×12,
// 16×6, 8×3, 4×1, 2×1 and 1×1: nine levels. Each side is clamped on its own, and a maximum of 0 or
// less means no limit.
std::vector<std::pair<int, int>> ComputeTextureLevelSizes(int width, int height, bool mipmaps, bool freeSizes,
                                                          int maximum)
{
    std::vector<std::pair<int, int>> levels;
    // Empty or negative sizes give no levels.
    if (width <= 0 || height <= 0)
        return levels;
    int targetWidth = width;
    int targetHeight = height;
    if (!freeSizes)
    {
        targetWidth = static_cast<int>(NearestPowerOfTwo(static_cast<std::uint32_t>(width)));
        targetHeight = static_cast<int>(NearestPowerOfTwo(static_cast<std::uint32_t>(height)));
    }
    if (maximum > 0)
    {
        targetWidth = std::min(targetWidth, maximum);
        targetHeight = std::min(targetHeight, maximum);
    }
    for (int level = 0;; ++level)
    {
        int w = std::max(targetWidth >> level, 1);
        int h = std::max(targetHeight >> level, 1);
        levels.emplace_back(w, h);
        // Without mipmaps there is only level 0. With them, shifting goes on until both sides
        // reach 1, and a side that reaches 1 first stays at 1.
        if (!mipmaps || (w == 1 && h == 1))
            break;
    }
    return levels;
}

std::vector<TextureLevel> BuildTextureLevels(const PAL::Bitmap& source, bool mipmaps, bool freeSizes, int maximum)
{
    std::vector<TextureLevel> levels;
    for (auto [w, h] : ComputeTextureLevelSizes(source.width, source.height, mipmaps, freeSizes, maximum))
    {
        // Every byte is written below: the buffer is not cleared first.
        TextureLevel level{w, h, TexelBuffer(static_cast<std::size_t>(w) * h * 4)};
        // A level the size of the source is copied, and any other size is resampled row by row by
        // BitmapResizer. Both paths flip and pad the rows.
        if (w == source.width && h == source.height)
            CopySurfaceRows(source, level.pixels.data());
        else
        {
            const PAL::BitmapResizer resizer(source, w, h);
            DrawSurfaceRows(w, h, level.pixels.data(),
                            [&](int y, std::uint8_t* target) { resizer.DrawRow(y, target); });
        }
        levels.push_back(std::move(level));
    }
    return levels;
}

} // namespace Renderer
