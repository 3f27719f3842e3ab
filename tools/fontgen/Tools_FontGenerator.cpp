#include "tools/fontgen/Tools_FontGenerator.h"

#include "core/Core_File.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>
#include <cstring>
#include <memory>

namespace Tools
{
namespace
{
void SetReason(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

int PowerOfTwoAtLeast(int value)
{
    int side = 1;
    while (side < value)
        side *= 2;
    return side;
}

struct Library
{
    FT_Library handle = nullptr;
    ~Library()
    {
        if (handle)
            FT_Done_FreeType(handle);
    }
};

struct Face
{
    FT_Face handle = nullptr;
    ~Face()
    {
        if (handle)
            FT_Done_Face(handle);
    }
};

constexpr int FirstInkCode = 33, LastInkCode = 126;

int Pixels(FT_Pos value26_6)
{
    return static_cast<int>((value26_6 + 32) >> 6);
}
// Paints the glyphs in their colour over a dark outline: the outline's alpha is the largest
// coverage within `outline` pixels, taken only from the same cell so it never leaves it, and
// never on a cell's last row (a filtered sample there takes in the cell below).
void Colourise(const FontSettings& settings, PAL::Bitmap& picture)
{
    const int cell = settings.cellSize;
    const int radius = std::max(0, settings.outline);
    const std::vector<std::uint8_t> source = picture.pixels;
    auto coverageAt = [&](int x, int y) { return source[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3]; };
    for (int y = 0; y < std::min(picture.height, 10 * cell); ++y)
    {
        for (int x = 0; x < std::min(picture.width, 10 * cell); ++x)
        {
            const int cellLeft = x / cell * cell, cellTop = y / cell * cell;
            int halo = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx)
                {
                    const int sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy > radius * radius || sx < cellLeft || sy < cellTop ||
                        sx >= cellLeft + cell || sy >= cellTop + cell || y == cellTop + cell - 1)
                        continue;
                    halo = std::max(halo, static_cast<int>(coverageAt(sx, sy)));
                }
            const int ink = coverageAt(x, y);
            std::uint8_t* p = picture.Pixel(x, y);
            // Glyph colour where the glyph covers the pixel, dark where only the outline does.
            const int mix = halo > 0 ? ink * 255 / halo : 255;
            p[0] = static_cast<std::uint8_t>(settings.red * mix / 255 + 16 * (255 - mix) / 255);
            p[1] = static_cast<std::uint8_t>(settings.green * mix / 255 + 12 * (255 - mix) / 255);
            p[2] = static_cast<std::uint8_t>(settings.blue * mix / 255 + 20 * (255 - mix) / 255);
            p[3] = static_cast<std::uint8_t>(std::max(ink, halo));
        }
    }
}

} // namespace

bool GenerateFont(const FontSettings& settings, GeneratedFont& out, std::string* reason)
{
    out = GeneratedFont();
    const int cell = settings.cellSize;
    if (cell <= 0 || settings.pixelSize <= 0)
    {
        SetReason(reason, "cell and pixel sizes must be positive");
        return false;
    }
    Library library;
    Face face;
    if (FT_Init_FreeType(&library.handle) != 0 ||
        FT_New_Face(library.handle, settings.faceFile.c_str(), 0, &face.handle) != 0 ||
        FT_Set_Pixel_Sizes(face.handle, 0, static_cast<FT_UInt>(settings.pixelSize)) != 0)
    {
        SetReason(reason, "cannot read the face \"" + settings.faceFile + "\"");
        return false;
    }
    if (settings.widthScale != 1.0)
    {
        // Applied to the outlines and the advances after hinting at the face's size.
        FT_Matrix narrow{static_cast<FT_Fixed>(settings.widthScale * 0x10000), 0, 0, 0x10000};
        FT_Set_Transform(face.handle, &narrow, nullptr);
    }
    const FT_Size_Metrics& size = face.handle->size->metrics;
    const int ascender = Pixels(size.ascender);
    const int outline = std::max(0, settings.outline);
    // Rows from the cell's bottom edge to the baseline. No ink touches a cell's top or bottom
    // edge: a filtered sample on a cell's edge would take in the ink of the cell next to it.
    const int descender = settings.baseline >= 0 ? settings.baseline : -Pixels(size.descender) + outline + 1;
    const int lineHeight = settings.lineHeight > 0 ? settings.lineHeight : Pixels(size.height);

    const int side = PowerOfTwoAtLeast(10 * cell);
    PAL::Bitmap& picture = out.picture;
    picture.width = side;
    picture.height = side;
    picture.pixels.assign(static_cast<std::size_t>(side) * side * 4, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = picture.pixels[i + 1] = picture.pixels[i + 2] = 255; // white, alpha 0

    Engine::FontMetrics& metrics = out.metrics;
    metrics.ascentOffset = ascender;
    metrics.cellSize = cell;
    metrics.descentOffset = descender;
    metrics.lineHeight = lineHeight;
    // The baseline sits `descender` rows above the cell's bottom edge.
    const int baselineRow = cell - descender;

    Engine::BitmapGlyph space;
    for (int i = 0; i < Engine::GlyphCount; ++i)
    {
        const int code = Engine::FirstGlyphCode + i;
        Engine::BitmapGlyph& glyph = metrics.glyphs[i];
        glyph.code = static_cast<std::uint16_t>(code);
        const FT_UInt index = FT_Get_Char_Index(face.handle, static_cast<FT_ULong>(code));
        if (index == 0 || FT_Load_Glyph(face.handle, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face.handle->glyph, FT_RENDER_MODE_NORMAL) != 0)
        {
            // No glyph: an empty cell with the space's metrics.
            glyph = space;
            glyph.code = static_cast<std::uint16_t>(code);
            continue;
        }
        const FT_GlyphSlot slot = face.handle->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        const int inkWidth = static_cast<int>(bitmap.width);
        const int inkHeight = static_cast<int>(bitmap.rows);
        // Ink never starts left of the pen, so a measured box from the pen holds it. An outline
        // gets room left of the ink; the x offset moves the cell back by as much, so the ink
        // stays where it would be without one.
        const int penLeft = std::max(0, static_cast<int>(slot->bitmap_left));
        const int left = penLeft + outline;
        const int topRow = baselineRow - slot->bitmap_top;
        glyph.advance = Pixels(slot->advance.x);
        glyph.xOffset = static_cast<float>(outline);
        glyph.kerning = 0;
        if (inkWidth > 0 && inkHeight > 0)
        {
            // A baseline given low leaves the outline under the descenders less room: it is cut
            // there, off the cell's last row; the ink itself always fits.
            const int below = settings.baseline >= 0 ? 0 : outline;
            if (left + inkWidth + outline > cell || topRow - outline < 1 || topRow + inkHeight + below > cell - 1)
            {
                SetReason(reason, "glyph " + std::to_string(code) + " does not fit in a cell of " +
                                      std::to_string(cell) + " pixels");
                return false;
            }
            const int cellX = (i % 10) * cell, cellY = (i / 10) * cell;
            for (int y = 0; y < inkHeight; ++y)
                for (int x = 0; x < inkWidth; ++x)
                {
                    const std::uint8_t coverage =
                        bitmap.buffer[static_cast<std::ptrdiff_t>(y) * bitmap.pitch + x];
                    picture.Pixel(cellX + left + x, cellY + topRow + y)[3] = coverage;
                }
            // The measured box: from the pen to the right edge of the ink and its outline, the
            // rows of both. Measuring
            // places a box at pen y - (descent + ascent) + y offset, with pen y = cell on the first
            // line and y counted down from the cell's top.
            glyph.width = penLeft + inkWidth + outline;
            glyph.height = inkHeight + 2 * outline;
            glyph.yOffset = topRow - outline - cell + descender + ascender;
        }
        else
        {
            glyph.width = glyph.advance;
            glyph.height = 0;
            glyph.yOffset = 0;
        }
        if (code == ' ')
            space = glyph;
    }
    Colourise(settings, picture);
    out.name.assign(settings.name.begin(), settings.name.end());
    return true;
}

bool MeasureInkRows(const GeneratedFont& font, InkRows& rows)
{
    const int cell = font.metrics.cellSize;
    bool found = false;
    if (cell <= 0 || font.picture.width < 10 * cell || font.picture.height < 10 * cell)
        return false;
    for (int code = FirstInkCode; code <= LastInkCode; ++code)
    {
        const int i = code - Engine::FirstGlyphCode;
        const int cellX = (i % 10) * cell, cellY = (i / 10) * cell;
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
            {
                if (font.picture.Pixel(cellX + x, cellY + y)[3] == 0)
                    continue;
                const int above = cell - 1 - y; // the pixel's bottom edge, from the cell's bottom
                rows.bottom = found ? std::min(rows.bottom, above) : above;
                rows.top = found ? std::max(rows.top, above + 1) : above + 1;
                found = true;
            }
    }
    return found;
}

GeneratedFont MakeFixedFont(const FixedFontSettings& settings)
{
    GeneratedFont out;
    const int cell = std::max(1, settings.cellSize);
    Engine::FontMetrics& metrics = out.metrics;
    metrics.ascentOffset = settings.ascent;
    metrics.cellSize = cell;
    metrics.descentOffset = settings.descent;
    metrics.lineHeight = settings.lineHeight;
    for (int i = 0; i < Engine::GlyphCount; ++i)
    {
        Engine::BitmapGlyph& glyph = metrics.glyphs[i];
        glyph.code = static_cast<std::uint16_t>(Engine::FirstGlyphCode + i);
        glyph.width = settings.width;
        glyph.advance = settings.advance;
        glyph.height = settings.height;
        glyph.yOffset = settings.yOffset;
    }
    for (const FixedGlyph& special : settings.glyphs)
    {
        const int code = static_cast<unsigned char>(special.code);
        if (code < Engine::FirstGlyphCode || code >= Engine::FirstGlyphCode + Engine::GlyphCount)
            continue;
        Engine::BitmapGlyph& glyph = metrics.glyphs[code - Engine::FirstGlyphCode];
        glyph.advance = special.advance;
        glyph.xOffset = special.xOffset;
        glyph.kerning = special.shift;
    }

    const int side = PowerOfTwoAtLeast(10 * cell);
    PAL::Bitmap& picture = out.picture;
    picture.width = side;
    picture.height = side;
    picture.pixels.assign(static_cast<std::size_t>(side) * side * 4, 0);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
        picture.pixels[i] = picture.pixels[i + 1] = picture.pixels[i + 2] = 255;
    // The measured box's top row in the cell, as GenerateFont writes it.
    const int topRow = settings.yOffset + cell - settings.descent - settings.ascent;
    for (int i = 1; i < Engine::GlyphCount; ++i)
    {
        const int cellX = (i % 10) * cell, cellY = (i / 10) * cell;
        for (int y = std::max(0, topRow); y < std::min(cell, topRow + settings.height); ++y)
            for (int x = 0; x < std::min(cell, settings.width); ++x)
                picture.Pixel(cellX + x, cellY + y)[3] = 255;
    }
    out.name.assign(settings.name.begin(), settings.name.end());
    return out;
}

std::vector<std::uint8_t> SerializeMetrics(const Engine::FontMetrics& metrics, const std::u16string& name)
{
    std::vector<std::uint8_t> bytes;
    auto put16 = [&bytes](std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto put32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put32(static_cast<std::uint32_t>(name.size()));
    for (char16_t unit : name)
        put16(static_cast<std::uint16_t>(unit));
    for (std::int32_t value : {metrics.header1, metrics.ascentOffset, metrics.header3, metrics.cellSize, metrics.header5,
                               metrics.descentOffset, metrics.lineHeight, metrics.header8})
        put32(static_cast<std::uint32_t>(value));
    for (const Engine::BitmapGlyph& glyph : metrics.glyphs)
    {
        put16(glyph.code);
        std::uint32_t offset;
        std::memcpy(&offset, &glyph.xOffset, 4);
        for (std::uint32_t value :
             {static_cast<std::uint32_t>(glyph.width), static_cast<std::uint32_t>(glyph.advance),
              static_cast<std::uint32_t>(glyph.height), static_cast<std::uint32_t>(glyph.value5),
              static_cast<std::uint32_t>(glyph.value6), offset, static_cast<std::uint32_t>(glyph.kerning),
              static_cast<std::uint32_t>(glyph.yOffset)})
            put32(value);
    }
    return bytes;
}

bool WriteFont(const GeneratedFont& font, const std::string& pathWithoutExtension, std::string* reason)
{
    if (!PAL::SavePng(pathWithoutExtension + ".png", font.picture))
    {
        SetReason(reason, "cannot write \"" + pathWithoutExtension + ".png\"");
        return false;
    }
    const std::vector<std::uint8_t> bytes = SerializeMetrics(font.metrics, font.name);
    Core::DiskFile file;
    if (!file.Open(Core::String(pathWithoutExtension.c_str()) + ".fbf", Core::DiskFile::WriteMode))
    {
        SetReason(reason, "cannot write \"" + pathWithoutExtension + ".fbf\"");
        return false;
    }
    file.Write(bytes.data(), bytes.size());
    if (!file.Close())
    {
        SetReason(reason, "cannot write \"" + pathWithoutExtension + ".fbf\"");
        return false;
    }
    return true;
}

} // namespace Tools
