// Opens the window, draws a few coloured triangles through the renderer for some frames
// and can save the last picture as a PNG.
//
//     render_demo [--frames N] [--png picture.png] [--vsync]

#include "core/Core_Startup.h"
#include "math/Math_Matrix4x4.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_PrimitiveType.h"
#include "renderer/Renderer_RenderingContextSettings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call; Mesa's software rasteriser keeps blocks it never frees, found
// as leaks at exit now and then on a loaded machine (status 1 from a sound run).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace
{

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Options
{
    int frames = 60;
    std::string png;
    bool vsync = false;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            options.frames = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc)
            options.png = argv[++i];
        else if (std::strcmp(argv[i], "--vsync") == 0)
            options.vsync = true;
        else
            return false;
    }
    return true;
}

// The frame as read back (RGB, bottom row first) turned into a top-row-first RGBA picture.
PAL::Bitmap ToBitmap(const std::vector<std::uint8_t>& rgb, int width, int height)
{
    PAL::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* from = &rgb[(static_cast<std::size_t>(height - 1 - y) * width + x) * 3];
            std::uint8_t* to = bitmap.Pixel(x, y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = 255;
        }
    return bitmap;
}

void DrawFrame(Renderer::IRenderer& renderer, int frame)
{
    // Three triangles with a colour at each corner, one of them turning.
    static const float vertices[] = {
        -0.9f, -0.8f, 0.0f, -0.3f, -0.8f, 0.0f, -0.6f, -0.1f, 0.0f, // bottom left
        0.3f,  -0.8f, 0.0f, 0.9f,  -0.8f, 0.0f, 0.6f,  -0.1f, 0.0f, // bottom right
        -0.4f, -0.2f, 0.0f, 0.4f,  -0.2f, 0.0f, 0.0f,  0.5f,  0.0f, // turning, in the middle
    };
    static const float colors[] = {
        1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, // red
        0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, // blue
        1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, // red, green, blue corners
    };

    renderer.ClearAll(Color(0.1f, 0.1f, 0.15f, 1.0f), 1.0f, 0);
    renderer.SetVertexArray(vertices);
    renderer.SetColorArray(colors);
    renderer.SetPrimitiveType(Renderer::PrimitiveTriangles);

    renderer.SetWorldMatrix(Math::Matrix4x4());
    renderer.DrawArrays(Renderer::PrimitiveTriangles, 0, 2);

    Math::Matrix4x4 turn;
    turn.MakeRotationZ(static_cast<float>(frame) * 3.0f);
    renderer.SetWorldMatrix(turn);
    renderer.DrawArrays(Renderer::PrimitiveTriangles, 6, 1);

    renderer.SetColorArray(nullptr);
    renderer.SetVertexArray(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
    {
        std::fprintf(stderr, "usage: %s [--frames N] [--png picture.png] [--vsync]\n", argv[0]);
        return 2;
    }

    Core::Initialize();
    int result = 0;
    {
        PAL::Window window(kWidth, kHeight);
        if (!window.GetHandle())
        {
            std::fprintf(stderr, "render_demo: no display to open a window on\n");
            Core::Shutdown();
            return 1;
        }
        Renderer::RendererInit library;
        window.SetTitle("Emberhold render demo");
        window.SetResizable(false);
        window.SetVisible(true);

        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = &window;
        settings.verticalSync = options.vsync;
        Renderer::RendererHandle renderer = Renderer::CreateRenderer(settings);

        std::vector<std::uint8_t> pixels;
        for (int frame = 0; frame < options.frames; ++frame)
        {
            if (!PAL::PumpMessages())
                break;
            DrawFrame(*renderer, frame);
            // The back buffer is read before the swap, while its contents are still defined.
            if (frame == options.frames - 1 && !options.png.empty())
                renderer->ReadPixels(pixels);
            renderer->Present();
        }

        if (!options.png.empty())
        {
            if (!pixels.empty() && PAL::SavePng(options.png, ToBitmap(pixels, kWidth, kHeight)))
            {
                std::printf("render_demo: saved %s\n", options.png.c_str());
            }
            else
            {
                std::fprintf(stderr, "render_demo: could not save %s\n", options.png.c_str());
                result = 1;
            }
        }
    }
    Core::Shutdown();
    return result;
}
