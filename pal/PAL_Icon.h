#pragma once
// Reads icon files (.ico) for the window icon: bitmap images of 1, 4, 8, 24 or 32 bits
// per pixel with their transparency masks, and PNG images.

#include "pal/PAL_Image.h"

#include <cstddef>
#include <cstdint>

namespace PAL
{

// Larger images are refused rather than allocated.
constexpr int kMaximumIconSize = 1024;
// The pixels of all the PNG pictures of one file that are tried, those that fail included:
// a picture that fails decodes whole first, and a file may hold hundreds of them.
constexpr long kMaximumIconPngPixels = 4L * kMaximumIconSize * kMaximumIconSize;

// Decodes the largest image of the file (the deepest among equal sizes; the next one when it
// cannot be read). False, image cleared, when no image can be read.
bool DecodeIcon(const std::uint8_t* data, std::size_t size, Bitmap& image);

} // namespace PAL
