// Arbitrary bytes as a picture file: the image decoders, the raw-surface reader and the
// stand-in picture, exactly as a texture reads a file, then the texture levels a decodable
// picture gives (free sizes or powers of two, under a small maximum). The first byte picks the
// extension and the level settings.

#include "pal/PAL_Image.h"
#include "renderer/Renderer_Surface.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const char* const extensions[] = {".png", ".JPG", ".bmp", ".raw"};
    static const std::string base = "/tmp/emberhold_surface_fuzz_" + std::to_string(::getpid());
    std::string path = base + extensions[data[0] % 4];
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    Renderer::Surface surface{Core::String(path)};
    std::size_t bytes = static_cast<std::size_t>(surface.GetWidth()) * surface.GetHeight() * 4;
    if (surface.GetWidth() <= 0 || surface.GetHeight() <= 0 || surface.GetPixelVector().size() != bytes ||
        surface.GetPitch() != surface.GetWidth() * 4)
        __builtin_trap();
    PAL::Bitmap bitmap;
    if (PAL::LoadImageFile(path, bitmap))
    {
        const bool freeSizes = (data[0] & 4) != 0;
        const int maximum = (data[0] & 8) != 0 ? 16 : 256;
        const auto sizes = Renderer::ComputeTextureLevelSizes(bitmap.width, bitmap.height, true, freeSizes, maximum);
        const auto levels = Renderer::BuildTextureLevels(bitmap, true, freeSizes, maximum);
        if (levels.size() != sizes.size())
            __builtin_trap();
        for (std::size_t i = 0; i < levels.size(); ++i)
            if (levels[i].width != sizes[i].first || levels[i].height != sizes[i].second ||
                levels[i].pixels.size() != static_cast<std::size_t>(levels[i].width) * levels[i].height * 4)
                __builtin_trap();
    }
    std::remove(path.c_str());
    return 0;
}
