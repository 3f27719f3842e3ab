/*
 * Shared cairo drawing helpers for the sprite frames: setting a colour, adding disc,
 * rounded-rectangle and polygon sub-paths, and drawing or sizing centred text. The shape helpers
 * only add to the current path, so the caller picks a source and fills or strokes afterwards,
 * while Text paints and fills on its own. ReleaseDrawingCaches frees the process-wide cairo and
 * fontconfig data once drawing is done.
 */
#include "tools/resgen/Resgen_Art.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <string>

namespace Resgen::Art
{

void Colour(cairo_t* cr, Rgb c, double alpha)
{
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void Disc(cairo_t* cr, double x, double y, double r)
{
    // Starting a new sub-path keeps cairo_arc from drawing a line from the current point to the
    // circle's start.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, 2 * kPi);
}

void RoundRect(cairo_t* cr, double x0, double y0, double x1, double y1, double radius)
{
    // The radius is clamped to half the shorter side, so a 10 x 30 box asked for radius 8 gets
    // radius 5 and its two short sides become full semicircles.
    radius = std::min({radius, (x1 - x0) / 2, (y1 - y0) / 2});
    cairo_new_sub_path(cr);
    // The four corner arcs, in increasing angle from the (x1, y1) corner, join into one closed
    // outline.
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, kPi / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, kPi / 2, kPi);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, kPi, 1.5 * kPi);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, 1.5 * kPi, 2 * kPi);
    cairo_close_path(cr);
}

// Text centred on (x, y) in DejaVu Sans, upright although the frame's y axis points up,
// with a dark outline so it reads on any background.
void Text(cairo_t* cr, std::string_view text, double x, double y, double size, Rgb colour, bool bold,
          double outline)
{
    const std::string line(text);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Flipping y back makes the glyphs upright in the y-up frame; the translate first puts (x, y)
    // at the local origin.
    cairo_scale(cr, 1, -1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    // The bearings shift the ink box's own centre, not the pen position, onto the origin.
    cairo_move_to(cr, -extents.width / 2 - extents.x_bearing, -extents.height / 2 - extents.y_bearing);
    cairo_text_path(cr, line.c_str());
    if (outline > 0)
    {
        cairo_set_source_rgba(cr, 0.05, 0.04, 0.06, 1);
        cairo_set_line_width(cr, outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The dark outline is stroked first and the fill goes over it, so only its outer half
        // shows.
        cairo_stroke_preserve(cr);
    }
    Colour(cr, colour);
    cairo_fill(cr);
    cairo_restore(cr);
}

// Largest text size whose line fits the box.
double FitText(cairo_t* cr, std::string_view text, double width, double height)
{
    const std::string line(text);
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 100);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    cairo_restore(cr);
    return std::min(100 * width / std::max(1.0, extents.width), 100 * height / std::max(1.0, extents.height));
}

void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points)
{
    bool first = true;
    for (const auto& [x, y] : points)
    {
        if (first)
        {
            cairo_move_to(cr, x, y);
            first = false;
        }
        else
        {
            cairo_line_to(cr, x, y);
        }
    }
    cairo_close_path(cr);
}

void ReleaseDrawingCaches()
{
    cairo_debug_reset_static_data();
    // Both calls reset global state, so no surface, context or face from earlier drawing may still
    // be in use.
    FcFini();
}

} // namespace Resgen::Art
