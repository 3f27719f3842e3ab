#pragma once
// Bitmap fonts made from a TrueType face: a square picture of 96 cells (characters 32 to 127,
// ten to a row from the top-left, white with the glyph's coverage as alpha) and the ".fbf"
// metrics that Engine::BitmapFont reads.

#include "pal/PAL_Image.h"
#include "scene/Engine_BitmapFont.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tools
{

struct FontSettings
{
    std::string faceFile;  // a TrueType file
    int pixelSize = 16;    // the face's size in pixels
    int cellSize = 24;     // side of one cell, on the picture and on screen
    std::string name = "Font";
    // The glyphs' colour, and a dark outline this many pixels wide round them, clipped to the
    // glyph's own cell (0: none).
    std::uint8_t red = 255, green = 255, blue = 255;
    int outline = 0;
};

struct GeneratedFont
{
    PAL::Bitmap picture;         // rows from the top
    Engine::FontMetrics metrics; // exactly what the ".fbf" holds
    std::u16string name;
};

// Renders the face's glyphs into their cells. False, with a one-line reason, when the face
// cannot be read or a glyph does not fit in its cell.
bool GenerateFont(const FontSettings& settings, GeneratedFont& out, std::string* reason = nullptr);

// The ".fbf" bytes of a font.
std::vector<std::uint8_t> SerializeMetrics(const Engine::FontMetrics& metrics, const std::u16string& name);

// Writes <pathWithoutExtension>.png and .fbf (engine paths allowed).
bool WriteFont(const GeneratedFont& font, const std::string& pathWithoutExtension, std::string* reason = nullptr);

} // namespace Tools
