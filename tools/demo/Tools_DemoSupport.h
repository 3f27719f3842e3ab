#pragma once

// What the demo programs share: their command line and saving the back buffer as a picture.

#include "pal/PAL_Image.h"
#include "renderer/Renderer_IRenderer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace Tools
{

struct DemoOptions
{
    int frames = 0;
    std::string png;
};

// "[--frames N] [--png picture.png]"; anything else is refused with the program's usage line.
inline DemoOptions ParseDemoOptions(const char* commandLine, const char* program, int defaultFrames)
{
    DemoOptions options;
    options.frames = defaultFrames;
    std::istringstream words(commandLine);
    std::string word;
    while (words >> word)
    {
        if (word == "--frames" && words >> word)
        {
            char* end = nullptr;
            const long frames = std::strtol(word.c_str(), &end, 10);
            if (*end != '\0' || frames < 1 || frames > 1000000)
                throw std::runtime_error("--frames wants a count from 1 to 1000000, not " + word);
            options.frames = static_cast<int>(frames);
        }
        else if (word == "--png" && words >> word)
            options.png = word;
        else
            throw std::runtime_error(std::string("usage: ") + program + " [--frames N] [--png picture.png]");
    }
    return options;
}

// The frame as drawn so far, before it is presented; rows flipped from OpenGL's bottom-up order.
inline void SaveBackBuffer(Renderer::IRenderer* renderer, int width, int height, const std::string& path)
{
    if (!renderer)
        throw std::runtime_error("no picture to save: no renderer (is there a display?)");
    std::vector<std::uint8_t> rgb;
    renderer->ReadPixels(rgb);
    PAL::Bitmap picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    if (rgb.size() < picture.pixels.size() / 4 * 3)
        throw std::runtime_error("the back buffer could not be read");
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* from = rgb.data() + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
            std::uint8_t* to = picture.Pixel(x, y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    if (!PAL::SavePng(path, picture))
        throw std::runtime_error("the picture could not be saved to " + path);
}

} // namespace Tools
