#pragma once
// Image files decoded to 8-bit RGBA, in place of the system image codec.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PAL
{

// RGBA pixels, four bytes each, rows from the top of the picture down.
struct Bitmap
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool IsEmpty() const { return width <= 0 || height <= 0; }
    std::uint8_t* Pixel(int x, int y)
    {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    const std::uint8_t* Pixel(int x, int y) const
    {
        return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
};

enum class ImageKind
{
    Unknown,
    Png,
    Bmp,
    Jpg
};

// Pictures larger than this on either side, or with more pixels in all, are refused.
constexpr int kMaximumImageSide = 16384;
constexpr long long kMaximumImagePixels = 64LL * 1024 * 1024;
// The JPEG decoder's working memory (progressive files keep every coefficient) and scan count.
constexpr long kMaximumJpegMemory = 512L * 1024 * 1024;
constexpr int kMaximumJpegScans = 500;
// How many times a JPEG's scans together may go over each block of its picture. Each scan costs
// a pass over every block of its components, even one that says nothing about them; the
// progressive files common encoders write go over each block at most 6 times.
constexpr int kMaximumJpegPasses = 16;
// The largest PNG chunk whose data is kept (text, profiles); larger ancillary chunks are skipped.
constexpr unsigned long kMaximumPngChunk = 8UL * 1024 * 1024;

// The kind by the name's last four characters, compared upper-cased (".PNG", ".BMP", ".JPG").
ImageKind GetImageKind(std::string_view name);

// Decodes an engine path (backslashes allowed). False for another extension, a missing
// file or data the decoder cannot read; never throws or aborts. When given, `reason`
// receives a short phrase saying why a picture was refused.
bool LoadImageFile(std::string_view enginePath, Bitmap& out, std::string* reason = nullptr);
bool DecodeImage(const std::uint8_t* data, std::size_t size, ImageKind kind, Bitmap& out,
                 std::string* reason = nullptr);

// Redraws the whole picture at a new size: bilinear between pixel centres, colours weighted by alpha.
Bitmap ResizeBitmap(const Bitmap& source, int width, int height);

// The same drawing one row at a time, so that a caller can work on each row while it is in the
// cache. The source must outlive the resizer and stay unchanged.
class BitmapResizer
{
public:
    BitmapResizer(const Bitmap& source, int width, int height);
    // Writes the width * 4 bytes of target row y (0 is the top); nothing for a row outside.
    void DrawRow(int y, std::uint8_t* out) const;

    struct Tap
    {
        int first;
        int second;
        float weight; // of the second
    };

private:
    const Bitmap& source;
    int width = 0;
    std::vector<Tap> columns;
    std::vector<Tap> rows;
};

// Writes a PNG (used for screenshots and generated resources).
bool SavePng(std::string_view enginePath, const Bitmap& bitmap);

} // namespace PAL
