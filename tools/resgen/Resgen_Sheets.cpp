/*
 * Paints each sprite sheet as an RGBA bitmap. Map tiles come from PaintMapTile, with a tinted
 * gradient standing in when it returns nothing. Every other sheet is named from its path, and
 * FindDrawer picks a drawing function for that name. Each frame is drawn with cairo into its own
 * grid cell, with the origin at the cell centre and y pointing up. The cairo surface is then
 * converted from premultiplied ARGB into the bitmap's straight RGBA, and WriteSheet saves that
 * bitmap as a PNG.
 */
#include "tools/resgen/Resgen_Sheets.h"

#include "tools/resgen/Resgen_LevelFiles.h"

#include "tools/resgen/Resgen_Art.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Resgen
{
namespace
{

using namespace Art;

using Drawer = void (*)(const Frame&);

// One row of the name table: with exact set the sheet name must equal prefix, otherwise it need
// only start with it.
struct Look
{
    std::string_view prefix; // the sheet name, or the start of it
    bool exact;
    Drawer draw;
};

// Searched in order and the first matching row wins. A name that no row, key cap or menu entry
// matches gets no drawer, and its sheet stays fully transparent. RED_CLOUD1 needs its own row
// because it does not start with CLOUD.
constexpr std::array kLooks = {
    Look{"BLACK", true, [](const Frame& f) { Fill(f, {0, 0, 0}); }},
    Look{"white_bg", true, PanelPicture},
    Look{"STATE_BAR", false, BarFrame},
    Look{"HP", true, Bar},
    Look{"POW", true, Bar},
    Look{"POW_POINT", true, PowerSquare},
    Look{"STAND_0", true, HeroFrame},
    Look{"RUN_1", true, HeroFrame},
    Look{"JUMP_2", true, HeroFrame},
    Look{"SLASH_3_11", true, HeroFrame},
    Look{"OVERHEAD_4_14", true, HeroFrame},
    Look{"SMASH_5_13", true, HeroFrame},
    Look{"COMBO_6_15", true, HeroFrame},
    Look{"TAKING_DAMAGE_7", true, HeroFrame},
    Look{"HERO_DEATH_8", true, HeroFrame},
    Look{"IMP_", false, Imp},
    Look{"MINI_WRAITH", false, Wraith},
    Look{"WRAITH_", false, Wraith},
    Look{"MINI_PIG", false, Pig},
    Look{"PIG_", false, Pig},
    Look{"BASIC_", false, Platform},
    Look{"MINI_FLAT", true, Platform},
    Look{"S_MINI_FLAT", true, Platform},
    Look{"SMALL_CRUMBLY", true, Platform},
    Look{"FLAT", true, Platform},
    Look{"WALL", false, Wall},
    Look{"POTION", true, Potion},
    Look{"TELEPORT", true, Teleporter},
    Look{"TP_END", true, Teleporter},
    Look{"BLINKING_ARROW", true, Arrow},
    Look{"DIRECTION_", false, Arrow},
    Look{"FLAMES", true, Flames},
    Look{"BAT", true, Bat},
    Look{"MAIN_MENU", true, Screen},
    Look{"HIGHSCORE", true, Screen},
    Look{"GAME_OVER", true, Screen},
    Look{"GAME_MODE_", false, Screen},
    Look{"CURSOR", true, Cursor},
    Look{"CLOUD", false, Cloud},
    Look{"RED_CLOUD1", true, Cloud},
    Look{"MARROWBECK", true, Logo},
    Look{"TEAM_LOGO", true, Logo},
    Look{"CALWICK_LOGO", true, Logo},
    Look{"COPYRIGHT", true, Notice},
    Look{"TICK", false, OptionPiece},
    Look{"VOL_", false, OptionPiece},
};

// Names drawn as keyboard keys, together with A and C, which FindDrawer tests separately. KeyCap
// draws arrows for RIGHT, LEFT and UP and a text label for the rest.
constexpr std::array<std::string_view, 11> kKeyCaps = {"F12", "F6", "F7", "F8", "ESC", "BACKSPACE",
                                                       "RIGHT", "LEFT", "UP", "S", "D"};
// MenuEntry turns the first five into title-case labels; Tutorial is shown as it stands.
constexpr std::array<std::string_view, 6> kMenuEntries = {"PLAY", "CREDITS", "OPTIONS", "HIGHSC", "EXIT",
                                                          "Tutorial"};

// Key caps are tried first, then menu entries, then kLooks in order; returns nullptr when nothing
// matches.
Drawer FindDrawer(std::string_view name)
{
    if (std::find(kKeyCaps.begin(), kKeyCaps.end(), name) != kKeyCaps.end() || name == "A" || name == "C")
    {
        return KeyCap;
    }
    if (std::find(kMenuEntries.begin(), kMenuEntries.end(), name) != kMenuEntries.end())
    {
        return MenuEntry;
    }
    for (const Look& look : kLooks)
    {
        if (look.exact ? name == look.prefix : name.starts_with(look.prefix))
        {
            return look.draw;
        }
    }
    return nullptr;
}

std::string_view SheetName(std::string_view path)
{
    const std::size_t slash = path.find_last_of('\\');
    if (slash != std::string_view::npos)
    {
        path.remove_prefix(slash + 1);
    }
    if (path.ends_with(".png"))
    {
        path.remove_suffix(4);
    }
    return path;
}

// A plain backdrop for a map tile no level plan shows: a soft vertical gradient whose
// hue follows the tile, so neighbours can be told apart.
PAL::Bitmap DrawBackdrop(const ResourceRecord& record)
{
    PAL::Bitmap image;
    image.width = record.grid.columns * record.grid.frameWidth;
    image.height = record.grid.rows * record.grid.frameHeight;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const auto manifest = GetManifest();
    // record must be an element of the manifest array. Its index there, modulo 8, gives the hue,
    // so index 10 gives 2/8 = 0.25, and every eighth tile repeats a hue.
    const float hue = static_cast<float>((&record - manifest.data()) % 8) / 8.0f;
    for (int y = 0; y < image.height; ++y)
    {
        // t runs from 0 on the top row to 1 on the bottom; the max keeps a one-row image from
        // dividing by zero. The largest channel value, 125, stays well inside a byte.
        const float t = static_cast<float>(y) / static_cast<float>(std::max(1, image.height - 1));
        const std::array<float, 3> colour = {
            30.0f + 40.0f * hue + 60.0f * t,
            35.0f + 30.0f * (1.0f - hue) + 40.0f * t,
            55.0f + 50.0f * t,
        };
        for (int x = 0; x < image.width; ++x)
        {
            std::uint8_t* p = image.Pixel(x, y);
            // Bytes are written in RGBA order with full opacity.
            p[0] = static_cast<std::uint8_t>(colour[0]);
            p[1] = static_cast<std::uint8_t>(colour[1]);
            p[2] = static_cast<std::uint8_t>(colour[2]);
            p[3] = 255;
        }
    }
    return image;
}

} // namespace

PAL::Bitmap DrawSheet(const ResourceRecord& record)
{
    if (record.kind == ResourceKind::MapTile)
    {
        PAL::Bitmap tile = PaintMapTile(SheetName(record.path));
        // An empty painted tile means no level plan shows it, so the gradient takes its place.
        return tile.IsEmpty() ? DrawBackdrop(record) : tile;
    }
    const SheetGrid& grid = record.grid;
    PAL::Bitmap image;
    image.width = grid.columns * grid.frameWidth;
    image.height = grid.rows * grid.frameHeight;
    // Zero-filled, so cells without a frame and sheets without a drawer come out transparent.
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
    const std::string_view name = SheetName(record.path);
    const Drawer draw = FindDrawer(name);
    if (image.IsEmpty() || draw == nullptr)
    {
        return image;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
    cairo_t* cr = cairo_create(surface);
    // Only grid.frames cells are drawn; when that is fewer than columns times rows, the remaining
    // cells stay empty.
    for (int i = 0; i < grid.frames; ++i)
    {
        // The sheet writer's layout: frame 0 bottom-left, rows counted from the bottom edge.
        const Tools::SheetLayout layout{grid.columns, grid.rows, grid.frameWidth, grid.frameHeight, grid.frames};
        int cellLeft = 0, cellTop = 0;
        // Gives the cell's top-left pixel in image coordinates, following the sheet writer's
        // bottom-up row order.
        Tools::FrameCellOrigin(layout, i, cellLeft, cellTop);
        const double left = cellLeft;
        const double top = cellTop;
        cairo_save(cr);
        // The clip stops a drawer that overreaches from painting into neighbouring cells.
        cairo_rectangle(cr, left, top, grid.frameWidth, grid.frameHeight);
        cairo_clip(cr);
        cairo_translate(cr, left + grid.frameWidth / 2.0, top + grid.frameHeight / 2.0);
        // Moves the origin to the cell centre and flips y so drawers work upward, e.g. a title at
        // y 200 lies above the centre.
        cairo_scale(cr, 1, -1);
        draw({cr, i, grid.frames, static_cast<double>(grid.frameWidth), static_cast<double>(grid.frameHeight), name});
        cairo_restore(cr);
    }
    // Flushed before the surface's memory is read directly.
    cairo_surface_flush(surface);
    // Premultiplied native-endian ARGB to straight RGBA.
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y)
    {
        // Rows are stepped by cairo's stride, which may exceed width times four.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x)
        {
            const std::uint32_t argb = row[x];
            // Each pixel is read as a native 32-bit word, so alpha is the top byte whatever the
            // byte order.
            const unsigned a = argb >> 24;
            std::uint8_t* p = image.Pixel(x, y);
            if (a == 0)
            {
                // Fully transparent pixels keep the zeroes already in the bitmap.
                continue;
            }
            // Undoes premultiplication: stored red 64 at alpha 128 gives 64 * 255 / 128 = 127, and
            // the min caps any result above 255.
            p[0] = static_cast<std::uint8_t>(std::min(255u, ((argb >> 16) & 0xFF) * 255 / a));
            p[1] = static_cast<std::uint8_t>(std::min(255u, ((argb >> 8) & 0xFF) * 255 / a));
            p[2] = static_cast<std::uint8_t>(std::min(255u, (argb & 0xFF) * 255 / a));
            p[3] = static_cast<std::uint8_t>(a);
        }
    }
    // The context and surface are released only after their pixels have been copied.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

bool WriteSheet(const ResourceRecord& record, const std::string& path)
{
    // Returns SavePng's result, so a failed write shows as false.
    return PAL::SavePng(path, DrawSheet(record));
}

} // namespace Resgen
