// Arbitrary bytes through every image decoder; the first byte picks the decoder.

#include "pal/PAL_Image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const PAL::ImageKind kinds[] = {PAL::ImageKind::Png, PAL::ImageKind::Jpg, PAL::ImageKind::Bmp};
    PAL::Bitmap bitmap;
    if (PAL::DecodeImage(data + 1, size - 1, kinds[data[0] % 3], bitmap))
    {
        // A decoded picture must be fully backed by its pixel buffer.
        volatile std::uint8_t last = bitmap.pixels.at(bitmap.pixels.size() - 1);
        (void)last;
        if (bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) * bitmap.height * 4)
            __builtin_trap();
    }
    return 0;
}
