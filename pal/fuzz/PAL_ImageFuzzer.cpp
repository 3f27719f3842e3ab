// Arbitrary bytes through every image decoder; the first byte picks the decoder.

#include "pal/PAL_Image.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace
{

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// Writes every whole chunk's CRC again, in place: libpng refuses a chunk whose CRC does not
// match, so without this nearly every mutation of a PNG stops there. Stops at IEND or at a
// chunk the input does not hold whole.
void SealPngChunks(std::uint8_t* png, std::size_t size)
{
    for (std::size_t at = 8; at + 12 <= size;)
    {
        const std::size_t length = ReadBigEndian32(png + at);
        if (length > size - at - 12)
            return;
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(crc32(0L, Z_NULL, 0), png + at + 4, static_cast<uInt>(length + 4)));
        std::uint8_t* out = png + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        if (std::memcmp(png + at + 4, "IEND", 4) == 0)
            return;
        at += length + 12;
    }
}

} // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    // The PNG branch; one mutation in sixteen keeps its broken CRCs, so refusals stay reachable.
    if (size > 1 && data[0] % 3 == 0 && seed % 16 != 0)
        SealPngChunks(data + 1, size - 1);
    return size;
}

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
