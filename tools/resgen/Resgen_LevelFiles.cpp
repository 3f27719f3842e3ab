/*
 * Turns the level plans into game files and pictures: collision text listing each plan segment,
 * 800 x 600 background tiles for the map, and quarter-scale review pictures. Painting sets a
 * world-to-pixel transform from a View, then PaintPlans lays the sky, ground masses, rocks, fire,
 * floor edges and doors or portals in that fixed order, so later layers cover earlier ones. Review
 * pictures add coloured outlines of every piece and body, patrol beats, the hero's start and
 * route. Each picture is drawn on a cairo ARGB surface and converted to straight RGBA by ToBitmap.
 */
#include "tools/resgen/Resgen_LevelFiles.h"

#include "tools/resgen/Resgen_Art.h"

#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Resgen
{
namespace
{

using Plans::LevelPlan;
using Plans::Piece;
using Plans::PieceKind;

// Plain decimals whatever the locale: the shortest text that reads back to the same float.
void AppendNumber(std::string& out, float value)
{
    // Fixed notation with no precision gives the shortest digits that read back to the same float,
    // with no exponent, and 64 chars hold even the largest float written this way.
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
    out.append(buffer, error == std::errc() ? end : buffer);
}

// ---- painting ----

constexpr int kTileWidth = 800;
// Map tiles are painted at one pixel per world unit, so a tile covers 800 x 600 world units.
constexpr int kTileHeight = 600;
// Used both for the earth under each floor segment and for the depth of the fire bed.
constexpr double kGroundDepth = 70.0; // the ground mass under a floor
// In world units, so it is 4 pixels on a map tile and 1 pixel in a review picture at scale 0.25.
constexpr double kEdgeWidth = 4.0;

struct Theme
{
    // skyTop and skyBottom are the ends of the vertical sky gradient; hills fills the distant hill
    // band.
    Art::Rgb skyTop, skyBottom, hills;
};

// Dark blue skies and warm ground: the tiles show at 0.6 over dark grey, some of them tinted,
// so the two stay far apart in hue and the floor's edge is the brightest thing on the map.
Theme ThemeOf(int level)
{
    // Levels 0 and 2 get their own palettes; every other level shares the default one.
    switch (level)
    {
    case 0:
        return {{0.16, 0.18, 0.40}, {0.09, 0.11, 0.27}, {0.12, 0.14, 0.32}};
    case 2:
        return {{0.20, 0.16, 0.36}, {0.10, 0.09, 0.24}, {0.14, 0.12, 0.30}};
    default:
        return {{0.13, 0.19, 0.36}, {0.07, 0.10, 0.24}, {0.10, 0.14, 0.30}};
    }
}

// The world rectangle a picture shows and its scale (pixels per world unit).
struct View
{
    // World x at the picture's left edge.
    double left;
    // World y at the picture's top edge; y grows upward in the world.
    double top;
    double scale;
    int width;
    // width and height are in pixels, so the world extent is width / scale by height / scale.
    int height;
};

void SetWorldTransform(cairo_t* cr, const View& view)
{
    cairo_matrix_t m;
    // Maps world (x, y) to pixel (scale * (x - left), scale * (top - y)): at scale 1 with left 100
    // and top 600, world (100, 600) is pixel (0, 0) and world (100, 0) is pixel (0, 600).
    cairo_matrix_init(&m, view.scale, 0, 0, -view.scale, -view.left * view.scale, view.top * view.scale);
    cairo_set_matrix(cr, &m);
}

void PaintSky(cairo_t* cr, const Theme& theme, const View& view, int level)
{
    // World y of the picture's bottom edge and world x of its right edge.
    const double bottom = view.top - view.height / view.scale;
    const double right = view.left + view.width / view.scale;
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, view.top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(sky, 0, theme.skyTop.r, theme.skyTop.g, theme.skyTop.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, theme.skyBottom.r, theme.skyBottom.g, theme.skyBottom.b);
    cairo_set_source(cr, sky);
    cairo_rectangle(cr, view.left, bottom, right - view.left, view.top - bottom);
    cairo_fill(cr);
    cairo_pattern_destroy(sky);
    // Distant hills and stars, laid out by world position so neighbouring tiles meet.
    Art::Colour(cr, theme.hills);
    cairo_move_to(cr, view.left, bottom);
    // Samples lie on multiples of 20 in world x and the base on a multiple of 600 below, so two
    // tiles sharing a border compute the same hill line; with a base at 0 the hills rise between
    // 20 and 160.
    for (double x = std::floor(view.left / 20) * 20; x <= right + 20; x += 20)
    {
        const double h = 90 + 45 * std::sin(x / 310.0 + level) + 25 * std::sin(x / 97.0);
        cairo_line_to(cr, x, std::floor(bottom / 600) * 600 + h);
    }
    cairo_line_to(cr, right, bottom);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0.75, 0.8, 1.0, 0.55);
    for (double x = std::floor(view.left / 53) * 53; x < right; x += 53)
    {
        for (double y = std::floor(bottom / 47) * 47; y < view.top; y += 47)
        {
            // The fractional part of a scaled sine acts as a repeatable hash per grid point, so
            // neighbouring tiles draw the same stars; about 8% of points get one, shifted by under
            // 24 and 16 units.
            const double hash = std::fmod(std::abs(std::sin(x * 12.9898 + y * 78.233) * 43758.5453), 1.0);
            if (hash < 0.08)
            {
                // The radius stays near 1.2 pixels at any scale: 1.2 units on a tile, 4.8 at scale
                // 0.25, never over 2.4 units below scale 0.5.
                Art::Disc(cr, x + hash * 300, y + hash * 200, 1.2 / std::max(view.scale, 0.5));
                cairo_fill(cr);
            }
        }
    }
}

void PolylinePath(cairo_t* cr, const Piece& piece)
{
    // Clearing the path first keeps leftovers from an earlier drawing out of this piece's stroke
    // or fill.
    cairo_new_path(cr);
    for (std::size_t i = 0; i < piece.points.size(); ++i)
    {
        if (i == 0)
            cairo_move_to(cr, piece.points[i].x, piece.points[i].y);
        else
            cairo_line_to(cr, piece.points[i].x, piece.points[i].y);
    }
}

void PaintGround(cairo_t* cr, const Piece& piece)
{
    // Each segment gets its own earth quadrilateral hanging kGroundDepth below it.
    for (std::size_t i = 1; i < piece.points.size(); ++i)
    {
        const Math::Vector2D a = piece.points[i - 1];
        const Math::Vector2D b = piece.points[i];
        if (a.x == b.x)
            continue; // a riser: the masses on both sides cover it
        // The gradient runs from the segment's higher end down to kGroundDepth below its lower
        // end, so the lighter colour sits at the surface.
        cairo_pattern_t* earth = cairo_pattern_create_linear(0, std::max(a.y, b.y), 0, std::min(a.y, b.y) - kGroundDepth);
        cairo_pattern_add_color_stop_rgb(earth, 0, 0.62, 0.40, 0.22);
        cairo_pattern_add_color_stop_rgb(earth, 1, 0.36, 0.22, 0.12);
        cairo_set_source(cr, earth);
        cairo_move_to(cr, a.x, a.y);
        cairo_line_to(cr, b.x, b.y);
        cairo_line_to(cr, b.x, b.y - kGroundDepth);
        cairo_line_to(cr, a.x, a.y - kGroundDepth);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_pattern_destroy(earth);
        // Stones in the earth.
        cairo_set_source_rgba(cr, 0.28, 0.16, 0.09, 0.8);
        // Stones sit on world multiples of 37, stopping 8 units short of the segment's right end,
        // so they line up across tiles.
        for (double x = std::ceil(a.x / 37) * 37; x < b.x - 8; x += 37)
        {
            const double t = (x - a.x) / (b.x - a.x);
            const double y = a.y + (b.y - a.y) * t;
            // Depth below the surface runs from 22 to 52: at x = 37, 37 * 0.37 = 13.69 gives 22 +
            // 0.69 * 30, about 42.7; each stone is 14 x 8.
            const double depth = 22 + std::fmod(std::abs(x * 0.37), 1.0) * 30;
            Art::RoundRect(cr, x, y - depth - 8, x + 14, y - depth, 3);
            cairo_fill(cr);
        }
    }
}

// Earth like the ground's, closed by its outline; its faces are not walked on, so no bright edge.
void PaintRock(cairo_t* cr, const Piece& piece)
{
    // The piece's lowest and highest y set the gradient's span; the piece needs at least one
    // point.
    double bottom = piece.points.front().y;
    double top = bottom;
    for (const Math::Vector2D& point : piece.points)
    {
        bottom = std::min(bottom, static_cast<double>(point.y));
        top = std::max(top, static_cast<double>(point.y));
    }
    cairo_pattern_t* earth = cairo_pattern_create_linear(0, top, 0, bottom);
    cairo_pattern_add_color_stop_rgb(earth, 0, 0.46, 0.29, 0.16);
    cairo_pattern_add_color_stop_rgb(earth, 1, 0.36, 0.22, 0.12);
    cairo_set_source(cr, earth);
    PolylinePath(cr, piece);
    cairo_close_path(cr);
    // The preserved path is stroked again for the dark outline after the fill.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(earth);
    cairo_set_source_rgb(cr, 0.25, 0.14, 0.08);
    cairo_set_line_width(cr, kEdgeWidth);
    cairo_stroke(cr);
}

void PaintEdge(cairo_t* cr, const Piece& piece)
{
    // The hint sections shine a little greener than plain ground.
    const bool hint = piece.userId >= Plans::Ids::kFirstHint && piece.userId <= Plans::Ids::kLastHint;
    cairo_set_source_rgb(cr, 1.0, hint ? 0.98 : 0.92, hint ? 0.62 : 0.55);
    cairo_set_line_width(cr, kEdgeWidth);
    // Butt caps end the bright line exactly at the polyline's first and last points.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    PolylinePath(cr, piece);
    cairo_stroke(cr);
}

void PaintFire(cairo_t* cr, const Piece& piece)
{
    // Only the first and last points matter: the bed spans their x range and hangs from the first
    // point's height.
    const Math::Vector2D a = piece.points.front();
    const Math::Vector2D b = piece.points.back();
    // A bed of glowing coals in the floor, embers rising from it.
    cairo_set_source_rgb(cr, 0.55, 0.1, 0.04);
    cairo_rectangle(cr, a.x, a.y - kGroundDepth, b.x - a.x, kGroundDepth);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1.0, 0.45, 0.1);
    cairo_rectangle(cr, a.x, a.y - 8, b.x - a.x, 8);
    cairo_fill(cr);
    for (double x = a.x + 5; x < b.x - 3; x += 9)
    {
        // Embers every 9 units rise between 6 and 32 units above the floor, set by x alone so the
        // pattern is the same on every run.
        const double rise = 6 + std::fmod(std::abs(x * 0.73), 1.0) * 26;
        cairo_set_source_rgba(cr, 1.0, 0.75, 0.2, 0.9);
        Art::Disc(cr, x, a.y + rise, 2.5);
        cairo_fill(cr);
    }
}

void PaintDoor(cairo_t* cr, const Piece& piece)
{
    const Math::Vector2D a = piece.points.front();
    // The door spans the piece's two end heights: a 64-wide frame, a 50-wide dark panel 7 units
    // shorter at the top, and a knob at 45% of the height.
    const double bottom = std::min(a.y, piece.points.back().y);
    const double top = std::max(a.y, piece.points.back().y);
    cairo_set_source_rgb(cr, 0.85, 0.7, 0.25); // the frame
    Art::RoundRect(cr, a.x - 32, bottom, a.x + 32, top, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.35, 0.2, 0.1);
    Art::RoundRect(cr, a.x - 25, bottom, a.x + 25, top - 7, 8);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1.0, 0.9, 0.5);
    Art::Disc(cr, a.x + 15, bottom + (top - bottom) * 0.45, 4);
    cairo_fill(cr);
}

void PaintPortal(cairo_t* cr, const Piece& piece)
{
    const Math::Vector2D a = piece.points.front();
    const double bottom = std::min(a.y, piece.points.back().y);
    const double top = std::max(a.y, piece.points.back().y);
    const double cy = (bottom + top) / 2;
    // Five nested rings of radius 35, 29, 23, 17 and 11, each lighter than the last, squashed or
    // stretched so the outer one spans the piece's height.
    for (int ring = 0; ring < 5; ++ring)
    {
        cairo_save(cr);
        cairo_translate(cr, a.x, cy);
        cairo_scale(cr, 1.0, (top - bottom) / 70.0);
        cairo_set_source_rgba(cr, 0.55 + 0.08 * ring, 0.3 + 0.1 * ring, 0.95, 0.9);
        cairo_arc(cr, 0, 0, 35 - 6 * ring, 0, 2 * Art::kPi);
        // Cairo keeps the path in device space, so restoring the transform before the fill keeps
        // the ellipse shape.
        cairo_restore(cr);
        cairo_fill(cr);
    }
}

void PaintPlans(cairo_t* cr, const std::vector<const LevelPlan*>& plans, const View& view)
{
    SetWorldTransform(cr, view);
    // The sky's theme and hill phase come from the first plan only.
    PaintSky(cr, ThemeOf(plans.front()->level), view, plans.front()->level);
    // Ground first, then every edge over it, then what stands on the floors; markers and the
    // platforms' own surfaces (their sprites draw them) are not painted.
    for (const LevelPlan* plan : plans)
        for (const Piece& piece : plan->pieces)
            if (piece.kind == PieceKind::Floor)
                PaintGround(cr, piece);
    for (const LevelPlan* plan : plans)
        for (const Piece& piece : plan->pieces)
            if (piece.kind == PieceKind::Rock)
                PaintRock(cr, piece);
    for (const LevelPlan* plan : plans)
        for (const Piece& piece : plan->pieces)
            if (piece.kind == PieceKind::Fire)
                PaintFire(cr, piece);
    for (const LevelPlan* plan : plans)
        for (const Piece& piece : plan->pieces)
            if (piece.kind == PieceKind::Floor)
                PaintEdge(cr, piece);
    for (const LevelPlan* plan : plans)
    {
        for (const Piece& piece : plan->pieces)
        {
            if (piece.kind == PieceKind::Exit)
                PaintDoor(cr, piece);
            else if (piece.kind == PieceKind::Teleport)
                PaintPortal(cr, piece);
        }
    }
}

// Cairo's premultiplied native-endian ARGB to straight RGBA.
PAL::Bitmap ToBitmap(cairo_surface_t* surface)
{
    // Flushing ensures cairo's pending drawing is in the pixel data before it is read.
    cairo_surface_flush(surface);
    PAL::Bitmap image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
    {
        // Rows are stride bytes apart, which can exceed width * 4.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint32_t argb = row[x];
            const unsigned a = argb >> 24;
            // Fully transparent pixels stay all zero.
            if (a == 0)
                continue;
            std::uint8_t* p = image.Pixel(x, y);
            // Un-premultiplying: premultiplied red 64 at alpha 128 gives 64 * 255 / 128 = 127; the
            // min keeps rounding from passing 255.
            p[0] = static_cast<std::uint8_t>(std::min(255u, ((argb >> 16) & 0xFF) * 255 / a));
            p[1] = static_cast<std::uint8_t>(std::min(255u, ((argb >> 8) & 0xFF) * 255 / a));
            p[2] = static_cast<std::uint8_t>(std::min(255u, (argb & 0xFF) * 255 / a));
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    return image;
}

// ---- the review picture ----

Art::Rgb ColourOf(std::uint32_t id)
{
    // The first matching test wins, and ids no test matches are grey.
    if (id == 0)
        return {1, 1, 1};
    if (id == Plans::Ids::kTurnLeftEnd)
        return {1, 1, 0};
    if (id == Plans::Ids::kTurnRightEnd)
        return {1, 0.55, 0};
    if (id == Plans::Ids::kTeleport)
        return {1, 0, 1};
    if (id == Plans::Ids::kFire)
        return {1, 0.1, 0.1};
    if (id >= 55 && id <= 58)
        return {0, 1, 0.3};
    if (id >= Plans::Ids::kFirstHint && id <= Plans::Ids::kLastHint)
        return {0, 1, 1};
    return {0.6, 0.6, 0.6};
}

// The x of the nearest marker that stops a walk from `from` along `direction` at height y.
double BeatEnd(const LevelPlan& plan, const Plans::Body& body, double from, int direction, double y)
{
    // If no marker qualifies, the walk ends where it started.
    double best = from;
    double bestDistance = std::numeric_limits<double>::max();
    const std::uint32_t wanted =
        direction < 0 || !body.survival ? Plans::Ids::kTurnLeftEnd : Plans::Ids::kTurnRightEnd;
    for (const Piece& piece : plan.pieces)
    {
        if (piece.kind != PieceKind::Marker || piece.userId != wanted)
            continue;
        const Math::Vector2D a = piece.points.front();
        const Math::Vector2D b = piece.points.back();
        // Distance is positive only for markers strictly ahead in the walk's direction, and y must
        // fall within the marker's vertical span.
        const double distance = (a.x - from) * direction;
        if (distance > 0 && distance < bestDistance && y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y))
        {
            bestDistance = distance;
            best = a.x;
        }
    }
    return best;
}

} // namespace

std::string MakeLayerCollisionText(int level, int layer)
{
    // With no plan for the level and layer, the text is just "LineSegments 0" and "Circles 0".
    const LevelPlan* plan = Plans::GetLayerPlan(level, layer);
    std::string records;
    int count = 0;
    if (plan != nullptr)
    {
        for (const Piece& piece : plan->pieces)
        {
            // Each pair of neighbouring points gives one record, so a piece of 3 points yields 2
            // lines and a piece of one point none.
            for (std::size_t i = 1; i < piece.points.size(); ++i)
            {
                const Math::Vector2D a = piece.points[i - 1];
                const Math::Vector2D b = piece.points[i];
                AppendNumber(records, a.x);
                records += " , ";
                AppendNumber(records, a.y);
                records += " , ";
                AppendNumber(records, b.x);
                records += " , ";
                AppendNumber(records, b.y);
                // A record reads "ax , ay , bx , by , group , userId".
                records += " , " + std::to_string(piece.group) + " , " + std::to_string(piece.userId) + "\n";
                ++count;
            }
        }
    }
    // The count heads the records, so they are gathered first and the header is built last.
    return "LineSegments " + std::to_string(count) + "\n" + records + "Circles 0\n";
}

PAL::Bitmap PaintMapTile(std::string_view tile)
{
    const std::vector<const LevelPlan*> plans = Plans::GetPlansShowing(tile);
    // No plan shows this tile, so the result is an empty bitmap.
    if (plans.empty())
        return {};
    Math::Vector2D center;
    for (const Plans::Tile& t : plans.front()->tiles)
        if (t.name == tile)
            center = t.center;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTileWidth, kTileHeight);
    cairo_t* cr = cairo_create(surface);
    // The view is centred on the tile: a centre of (1200, 300) shows world x 800 to 1600 and y 0
    // to 600.
    PaintPlans(cr, plans, View{center.x - kTileWidth / 2.0, center.y + kTileHeight / 2.0, 1.0, kTileWidth, kTileHeight});
    // The context is destroyed before the pixels are read; ToBitmap flushes the surface itself.
    cairo_destroy(cr);
    PAL::Bitmap image = ToBitmap(surface);
    cairo_surface_destroy(surface);
    return image;
}

PAL::Bitmap PaintLevelReview(const LevelPlan& plan)
{
    constexpr double scale = 0.25;
    // A quarter-scale picture of the plan's grid: a grid 4000 units wide gives 1000 pixels, with
    // the top edge at the grid's origin y plus its height.
    const View view{plan.gridOrigin.x, plan.gridOrigin.y + plan.gridHeight, scale,
                    static_cast<int>(std::ceil(plan.gridWidth * scale)), static_cast<int>(std::ceil(plan.gridHeight * scale))};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, view.width, view.height);
    cairo_t* cr = cairo_create(surface);
    PaintPlans(cr, {&plan}, view);
    // One pixel is 4 world units, so every overlay line is 2 pixels wide.
    const double pixel = 1.0 / scale;
    cairo_set_line_width(cr, 2 * pixel);
    for (const Piece& piece : plan.pieces)
    {
        // Every piece, markers included, is outlined in its id's colour over the painted scene.
        Art::Colour(cr, ColourOf(piece.userId));
        PolylinePath(cr, piece);
        cairo_stroke(cr);
    }
    for (const Plans::Body& body : plan.bodies)
    {
        // Patrolling bodies are red, others blue; their circles and segments are relative to the
        // body's position.
        Art::Colour(cr, body.patrols ? Art::Rgb{1, 0.3, 0.3} : Art::Rgb{0.3, 0.8, 1});
        for (const Plans::Circle& c : body.circles)
        {
            cairo_new_path(cr);
            cairo_arc(cr, body.position.x + c.center.x, body.position.y + c.center.y, c.radius, 0, 2 * Art::kPi);
            cairo_stroke(cr);
        }
        for (const auto& [a, b] : body.segments)
        {
            cairo_move_to(cr, body.position.x + a.x, body.position.y + a.y);
            cairo_line_to(cr, body.position.x + b.x, body.position.y + b.y);
            cairo_stroke(cr);
        }
        // A translucent line at the body's height joins the ends of its beat to the left and
        // right.
        if (body.patrols)
        {
            const double y = body.position.y;
            cairo_set_source_rgba(cr, 1, 0.3, 0.3, 0.7);
            cairo_move_to(cr, BeatEnd(plan, body, body.position.x, -1, y), y);
            cairo_line_to(cr, BeatEnd(plan, body, body.position.x, 1, y), y);
            cairo_stroke(cr);
        }
    }
    // The hero's start: a green cross; the route in green.
    cairo_set_source_rgb(cr, 0.2, 1, 0.2);
    cairo_move_to(cr, plan.heroStart.x - 30, plan.heroStart.y);
    cairo_line_to(cr, plan.heroStart.x + 30, plan.heroStart.y);
    cairo_move_to(cr, plan.heroStart.x, plan.heroStart.y - 30);
    cairo_line_to(cr, plan.heroStart.x, plan.heroStart.y + 30);
    cairo_stroke(cr);
    cairo_set_source_rgba(cr, 0.2, 1, 0.2, 0.6);
    for (std::size_t i = 0; i < plan.route.size(); ++i)
    {
        const Math::Vector2D at = plan.route[i].position;
        // A ride entry starts a new sub-path, so the route shows a gap instead of a line across
        // each ride.
        if (i == 0 || plan.route[i].ride)
            cairo_move_to(cr, at.x, at.y);
        else
            cairo_line_to(cr, at.x, at.y);
    }
    cairo_stroke(cr);
    cairo_destroy(cr);
    PAL::Bitmap image = ToBitmap(surface);
    cairo_surface_destroy(surface);
    return image;
}

} // namespace Resgen
