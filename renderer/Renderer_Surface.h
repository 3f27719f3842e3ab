#pragma once
// 32-bit pixel buffers: decoded pictures, raw surface files and the stand-in picture.

#include "core/Core_Object.h"
#include "core/Core_String.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace PAL
{
struct Bitmap;
}

namespace Renderer
{

// Red, green, blue, alpha, one byte each; row 0 is the bottom row of the picture.
class Surface : public Core::Object
{
public:
    Surface() = default;
    Surface(int width, int height, int format = 0);
    // A picture file, else a raw surface file, else the 256 x 256 stand-in.
    explicit Surface(const Core::String& fileName);

    int GetFormat() const { return format; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetPitch() const { return pitch; }
    std::uint8_t* GetPixels() { return pixels.data(); }
    const std::uint8_t* GetPixels() const { return pixels.data(); }
    const std::vector<std::uint8_t>& GetPixelVector() const { return pixels; }

    // When given, `reason` receives why the file was refused.
    bool LoadImageFile(const Core::String& fileName, std::string* reason = nullptr);
    bool LoadRawSurface(const Core::String& fileName, std::string* reason = nullptr);
    void MakeSubstitute();
    void SetFromBitmap(const PAL::Bitmap& bitmap);

    // Raw surface files larger than this on either side are refused (the renderer sets
    // it to the driver's texture limit).
    static void SetMaximumSide(int side);
    static int GetMaximumSide();

    std::size_t GetSize() const override { return sizeof(Surface); }

private:
    int format = 0;
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<std::uint8_t> pixels;
};

struct Pixel
{
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
};

// A pixel of a top-row-first picture; outside the picture reads as four zeros.
Pixel FetchPixel(const PAL::Bitmap& source, int x, int y);

// A fully transparent pixel takes the average colour of its visible neighbours (alpha
// stays 0) so that filtering does not bleed dark fringes; without any it keeps its own.
Pixel PadTransparentPixel(const PAL::Bitmap& source, int x, int y);

// Surface pixels from a top-row-first picture: rows flipped, transparent pixels padded.
std::vector<std::uint8_t> SurfacePixelsFromBitmap(const PAL::Bitmap& source);

// Level sizes of a texture: the picture's size, or the nearest powers of two without
// free sizes, cut to the maximum; with mipmaps every halving down to 1 x 1.
std::vector<std::pair<int, int>> ComputeTextureLevelSizes(int width, int height, bool mipmaps, bool freeSizes,
                                                          int maximum);

// Bytes that a resize leaves uninitialised: for buffers that are written whole right after.
template <class T>
struct UninitialisedAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using TexelBuffer = std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>>;

struct TextureLevel
{
    int width = 0;
    int height = 0;
    TexelBuffer pixels;
};

// Each level redrawn from the source picture (never from the previous level).
std::vector<TextureLevel> BuildTextureLevels(const PAL::Bitmap& source, bool mipmaps, bool freeSizes, int maximum);

} // namespace Renderer
