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
    // The glyphs' width and advances times this (below 1: a narrower face), the height kept.
    double widthScale = 1.0;
    // The line height written to the metrics; 0 takes the face's.
    int lineHeight = 0;
    // Rows from the cell's bottom edge up to the baseline; -1 takes the face's descender plus the
    // outline and one clear row, so the lowest ink and its outline stay off the cell's edge. A
    // larger value lifts the ink off the bottom of the line (a text box's line stands below its
    // centre piece); a smaller one keeps the ink where it stands without an outline, the
    // outline under the descenders cut off the cell's last row.
    int baseline = -1;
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

// Where a font's ink lies: rows above the cell's bottom edge, over every glyph from 33 to 126
// (bottom = the lowest inked row, top = one past the highest). False when no glyph has ink.
struct InkRows
{
    int bottom = 0;
    int top = 0;
};
bool MeasureInkRows(const GeneratedFont& font, InkRows& rows);

// A font with given metrics for tests that pin the layout exactly: every glyph gets the
// default width, advance and height, apart from the glyphs listed; its ink is a solid block
// exactly where its measured box lies, so the picture agrees with the metrics.
struct FixedGlyph
{
    char code;
    int advance;
    float xOffset;
    int shift; // the metrics' kerning value
};
struct FixedFontSettings
{
    std::string name = "Fixed";
    int cellSize = 16;
    int lineHeight = 20;
    int ascent = 2;
    int descent = 3;
    int width = 8;
    int advance = 10;
    int height = 12;
    int yOffset = 1;
    std::vector<FixedGlyph> glyphs;
};
GeneratedFont MakeFixedFont(const FixedFontSettings& settings);

// The ".fbf" bytes of a font.
std::vector<std::uint8_t> SerializeMetrics(const Engine::FontMetrics& metrics, const std::u16string& name);

// Writes <pathWithoutExtension>.png and .fbf (engine paths allowed).
bool WriteFont(const GeneratedFont& font, const std::string& pathWithoutExtension, std::string* reason = nullptr);

} // namespace Tools
