// Icon files come from the game's folders: any bytes must decode or be refused cleanly.

#include "pal/PAL_Icon.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PAL::Bitmap image;
    if (PAL::DecodeIcon(data, size, image))
    {
        if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
            __builtin_trap();
    }
    return 0;
}
