/*
 * Renders every sheet and map tile in the manifest, plus a sample line of each font, into one PNG
 * for inspection. WriteMontage gathers the records and sizes a canvas: ten 220-pixel tiles per
 * row, an 18-pixel label band under each row, and one 40-pixel line per font at the bottom.
 * ToSurface turns each bitmap into a premultiplied cairo surface. Frame cells are outlined in the
 * sheet's own scaled coordinates. Font glyphs are cut out of the font picture by clipping.
 */
#include "tools/resgen/Resgen_Montage.h"

#include "tools/resgen/Resgen_Art.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Manifest.h"
#include "tools/resgen/Resgen_Sheets.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

namespace Resgen
{
namespace
{

constexpr int kTile = 220;    // room for one sheet
constexpr int kLabel = 18;    // the name under it
constexpr int kColumns = 10;
constexpr int kFontLine = 40; // one line of each font

// A cairo surface holding the bitmap, premultiplied as cairo wants it.
cairo_surface_t* ToSurface(const PAL::Bitmap& image)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
    {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint8_t* p = image.Pixel(x, y);
            const std::uint32_t a = p[3];
            // Bytes 0 to 2 become red, green and blue, each scaled by alpha; red 200 at alpha 128
            // becomes 200 * 128 / 255 = 100 after integer division, and alpha 255 leaves colours
            // as they are.
            row[x] = (a << 24) | ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

} // namespace

bool WriteMontage(const std::string& path, std::string& error)
{
    std::vector<const ResourceRecord*> sheets;
    for (const ResourceRecord& record : GetManifest())
    {
        if (record.kind == ResourceKind::Sheet || record.kind == ResourceKind::MapTile)
        {
            sheets.push_back(&record);
        }
    }
    std::vector<const ResourceRecord*> fonts;
    for (const ResourceRecord& record : GetManifest())
    {
        if (record.kind == ResourceKind::Font && record.path.ends_with(".png"))
        {
            fonts.push_back(&record);
        }
    }
    // Rounds up so that a partial last row still gets space: 23 sheets give (23 + 9) / 10 = 3
    // rows, or 3 * 238 = 714 pixels, before the font lines.
    const int rows = static_cast<int>((sheets.size() + kColumns - 1) / kColumns);
    const int sheetsHeight = rows * (kTile + kLabel);
    cairo_surface_t* montage = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, kColumns * kTile, sheetsHeight + static_cast<int>(fonts.size()) * kFontLine);
    cairo_t* cr = cairo_create(montage);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.38); // mid grey, so light and dark pictures both show
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    for (std::size_t i = 0; i < sheets.size(); ++i)
    {
        const ResourceRecord& record = *sheets[i];
        const PAL::Bitmap image = DrawSheet(record);
        const double x0 = static_cast<double>(i % kColumns) * kTile;
        const double y0 = static_cast<double>(i / kColumns) * (kTile + kLabel);
        // The scale can shrink a picture but never enlarge it. An 800 x 600 tile gets 212 / 800 =
        // 0.265 and is drawn 212 x 159, with its left at x0 + 4 and its top at y0 + 30.5. A 100 x
        // 50 sheet stays at scale 1.
        const double scale = std::min(1.0, (kTile - 8.0) / std::max(image.width, image.height));
        const double left = x0 + (kTile - image.width * scale) / 2;
        const double top = y0 + (kTile - image.height * scale) / 2;
        cairo_surface_t* picture = ToSurface(image);
        cairo_save(cr);
        cairo_translate(cr, left, top);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, picture, 0, 0);
        cairo_paint(cr);
        // Each used frame's cell, which is its actor's bounding rectangle.
        cairo_set_source_rgba(cr, 1, 0.2, 0.2, 0.9);
        // The stroke runs before the restore, while the scale still applies, so a width of 1 /
        // scale comes out as one montage pixel.
        cairo_set_line_width(cr, 1 / scale);
        for (int frame = 0; frame < record.grid.frames; ++frame)
        {
            const int column = frame % record.grid.columns;
            // Rows count up from the picture's bottom edge, as the grid is defined: with 4 columns
            // and 3 rows, frame 5 is at column 1, row 3 - 1 - 1 = 1 from the top.
            const int row = record.grid.rows - 1 - frame / record.grid.columns;
            cairo_rectangle(cr, column * record.grid.frameWidth + 0.5, row * record.grid.frameHeight + 0.5,
                            record.grid.frameWidth - 1, record.grid.frameHeight - 1);
        }
        cairo_stroke(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
        // Drops everything up to and including the first backslash; with no backslash, npos + 1
        // wraps to 0 and the whole path is kept.
        const std::string name(record.path.substr(record.path.find('\\') + 1));
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_move_to(cr, x0 + 4, y0 + kTile + 12);
        cairo_show_text(cr, name.c_str());
    }
    // A line of each font, glyph by glyph from its picture as the game's texts draw them.
    for (std::size_t i = 0; i < fonts.size(); ++i)
    {
        Tools::GeneratedFont font;
        std::string reason;
        if (!MakeGameFont(*fonts[i], font, reason))
        {
            // A font that cannot be built leaves its line blank, because each line's position
            // comes from its index, not from how many lines were drawn.
            continue;
        }
        cairo_surface_t* picture = ToSurface(font.picture);
        const int cell = font.metrics.cellSize;
        const std::string name(fonts[i]->path.substr(6, fonts[i]->path.find('\\', 6) - 6));
        const std::string line = name + ": The quick brown fox jumps over 0123456789!";
        double pen = 8;
        const double top = sheetsHeight + static_cast<double>(i) * kFontLine + 4;
        for (char c : line)
        {
            // Characters 32 to 127 map to glyphs 0 to 95, ten per row in the picture; 'A' (65) is
            // glyph 33, at column 3, row 3.
            const int glyph = static_cast<unsigned char>(c) - 32;
            if (glyph < 0 || glyph >= 96)
            {
                continue;
            }
            const int cellX = glyph % 10 * cell, cellY = glyph / 10 * cell;
            cairo_save(cr);
            cairo_rectangle(cr, pen, top, cell, cell);
            cairo_clip(cr);
            // The whole picture is shifted so the glyph's cell lands at the pen, and the clip to
            // one cell hides every other glyph.
            cairo_set_source_surface(cr, picture, pen - cellX, top - cellY);
            cairo_paint(cr);
            cairo_restore(cr);
            pen += font.metrics.glyphs[glyph].advance;
        }
        cairo_surface_destroy(picture);
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(montage, path.c_str());
    cairo_surface_destroy(montage);
    Art::ReleaseDrawingCaches();
    if (status != CAIRO_STATUS_SUCCESS)
    {
        error = path + ": cannot write the montage (" + cairo_status_to_string(status) + ")";
        return false;
    }
    return true;
}

} // namespace Resgen
