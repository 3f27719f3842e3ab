#include "renderer/Renderer_Surface.h"

#include "renderer/Renderer_PowerOfTwo.h"

#include "pal/PAL_Image.h"

#include "core/Core_Log.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <new>

namespace Renderer
{

namespace
{
int g_maximumSide = 16384;
}

void Surface::SetMaximumSide(int side)
{
    g_maximumSide = side > 0 ? side : 1;
}

int Surface::GetMaximumSide()
{
    return g_maximumSide;
}

Surface::Surface(int w, int h, int f) : format(f), width(std::max(w, 0)), height(std::max(h, 0)), pitch(width * 4)
{
    pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

Surface::Surface(const Core::String& fileName)
{
    std::string imageReason;
    std::string rawReason = "no file name";
    if (LoadImageFile(fileName, &imageReason))
        return;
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
    if (!PAL::LoadImageFile(fileName, bitmap, reason))
        return false;
    SetFromBitmap(bitmap);
    return true;
}

bool Surface::LoadRawSurface(const Core::String& fileName, std::string* reason)
{
    auto refuse = [reason](const char* why) {
        if (reason)
            *reason = why;
        return false;
    };
    std::ifstream file(Core::ToNativePath(fileName), std::ios::binary | std::ios::ate);
    if (!file)
        return refuse("cannot be opened");
    std::streamoff fileSize = file.tellg();
    file.seekg(0);
    std::uint8_t header[16];
    if (fileSize < 16 || !file.read(reinterpret_cast<char*>(header), sizeof(header)))
        return refuse("raw surface: shorter than its 16-byte header");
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
    if (rawWidth <= 0 || rawHeight <= 0 || rawWidth > g_maximumSide || rawHeight > g_maximumSide)
        return refuse("raw surface: size outside what a texture can hold");
    if (static_cast<std::int64_t>(rawPitch) != static_cast<std::int64_t>(rawWidth) * 4)
        return refuse("raw surface: row pitch is not four bytes a pixel");
    std::uint64_t bytes = static_cast<std::uint64_t>(rawWidth) * static_cast<std::uint64_t>(rawHeight) * 4;
    // Checked before anything is allocated: a tiny file must not cost the size it claims.
    if (static_cast<std::uint64_t>(fileSize - 16) < bytes)
        return refuse("raw surface: the file holds fewer pixels than its header claims");
    std::vector<std::uint8_t> read;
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
    pixels.swap(read);
    format = 0;
    width = rawWidth;
    height = rawHeight;
    pitch = rawPitch;
    return true;
}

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
    if (x < 0 || y < 0 || x >= source.width || y >= source.height)
        return {};
    const std::uint8_t* p = source.Pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

Pixel PadTransparentPixel(const PAL::Bitmap& source, int x, int y)
{
    static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    int count = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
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
    if (count == 0)
        return FetchPixel(source, x, y);
    return {static_cast<std::uint8_t>(red / count), static_cast<std::uint8_t>(green / count),
            static_cast<std::uint8_t>(blue / count), 0};
}

std::vector<std::uint8_t> SurfacePixelsFromBitmap(const PAL::Bitmap& source)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(source.width, 0)) * std::max(source.height, 0) * 4);
    std::size_t index = 0;
    for (int y = source.height - 1; y >= 0; --y)
        for (int x = 0; x < source.width; ++x)
        {
            const std::uint8_t* texel = source.Pixel(x, y);
            Pixel p{texel[0], texel[1], texel[2], texel[3]};
            if (p.a == 0)
                p = PadTransparentPixel(source, x, y);
            out[index++] = p.r;
            out[index++] = p.g;
            out[index++] = p.b;
            out[index++] = p.a;
        }
    return out;
}

std::vector<std::pair<int, int>> ComputeTextureLevelSizes(int width, int height, bool mipmaps, bool freeSizes,
                                                          int maximum)
{
    std::vector<std::pair<int, int>> levels;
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
        PAL::Bitmap scaled = PAL::ResizeBitmap(source, w, h);
        levels.push_back({w, h, SurfacePixelsFromBitmap(scaled)});
    }
    return levels;
}

} // namespace Renderer
