// Reads arbitrary bytes as a bitmap font's ".fbf" metrics file, then measures and lays out
// text in the font.

#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_Text.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Writes the input bytes to a per-process temporary .fbf file and constructs a bitmap font from
// that path without the extension. It then measures all 256 byte values as one string and lays the
// same string out as a text node in that font. Nothing is checked, so only crashes or sanitizer
// reports count; an empty input still creates the file, with no bytes written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Renderer::Testing::FakeTextureScope textures;
    const std::string path = "/tmp/emberhold_font_fuzz_" + std::to_string(::getpid());
    if (std::FILE* file = std::fopen((path + ".fbf").c_str(), "wb"))
    {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    Engine::BitmapFontHandle font(new Engine::BitmapFont(Core::String(path)));
    std::string sample;
    for (int c = 0; c < 256; ++c)
        sample.push_back(static_cast<char>(c));
    float width = 0, height = 0;
    font->MeasureText(Core::String(sample.c_str(), sample.size()), width, height);
    Engine::TextHandle text(new Engine::Text(Core::String(sample.c_str(), sample.size()), false));
    text->SetFont(font);
    Math::Vector2D low, high;
    text->LayoutGlyphs(low, high);
    return 0;
}
