#include "tools/resgen/Resgen_Art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace Resgen::Art
{

// ---- HUD ---------------------------------------------------------------------------------------

void KeyCap(const Frame& f)
{
    cairo_t* cr = f.cr;
    // The function keys' cells are large; their rows set them beside captions and one above the
    // other, so the key itself keeps to the middle of the cell.
    const double side = f.name.starts_with("F") ? std::min(f.width, f.height) * 0.62 : 0.0;
    const double w = (side > 0 ? side : f.width) / 2 - 3;
    // The return-to-menu key stands at 0.8 of its size with its centre 24 pixels under the pause
    // title's baseline: a key the cell's full height would reach the title's letters, so it is a
    // low, wide key, its top clear of the line above.
    const double h = f.name == "BACKSPACE" ? 0.38 * f.height : (side > 0 ? side : f.height) / 2 - 3;
    const double corner = std::min(w, h) * 0.25;
    RoundRect(cr, -w, -h, w, h, corner);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.34);
    cairo_fill(cr);
    RoundRect(cr, -w + 0.12 * std::min(w, h) * 2, -h + 0.22 * std::min(w, h) * 2, w - 0.12 * std::min(w, h) * 2,
              h - 0.06 * std::min(w, h) * 2, corner * 0.8);
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.9);
    cairo_fill(cr);
    const double cy = 0.08 * h;
    const double size = std::min(w, h);
    auto arrow = [&](double angle) {
        cairo_save(cr);
        cairo_translate(cr, 0, cy);
        cairo_rotate(cr, angle);
        Polygon(cr, {{-0.45 * size, 0.12 * size}, {0.05 * size, 0.12 * size}, {0.05 * size, 0.35 * size},
                     {0.5 * size, 0}, {0.05 * size, -0.35 * size}, {0.05 * size, -0.12 * size},
                     {-0.45 * size, -0.12 * size}});
        cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
        cairo_fill(cr);
        cairo_restore(cr);
    };
    if (f.name == "RIGHT")
    {
        arrow(0);
    }
    else if (f.name == "LEFT")
    {
        arrow(kPi);
    }
    else if (f.name == "UP")
    {
        arrow(kPi / 2);
    }
    else
    {
        const std::string_view label = f.name == "BACKSPACE" ? "Back" : (f.name == "ESC" ? "Esc" : f.name);
        Text(cr, label, 0, cy, FitText(cr, label, 1.2 * w, 0.8 * h), {0.15, 0.15, 0.2});
    }
}

// The HUD's bar frame sits at (-239, 249); the bars and squares show through windows in it.
struct Window
{
    double x0, y0, x1, y1;
};
// Full health bar (94 x 14 at scale 1.1) centred at (54, 4), power bar (scale 1.1 x 1) at
// (-27, -29), the three combo squares (14 x 14) at x 38, 56 and 74, y -13.
constexpr std::array<Window, 5> kBarWindows = {{
    {2, -4, 106, 12},
    {-79, -36, 25, -22},
    {31, -20, 45, -6},
    {49, -20, 63, -6},
    {67, -20, 81, -6},
}};

void BarFrame(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool front = f.name == "STATE_BAR_FRONT";
    if (!front) // the dark troughs behind the bars
    {
        RoundRect(cr, -150, -44, 150, 44, 10);
        cairo_set_source_rgb(cr, 0.1, 0.08, 0.1);
        cairo_fill(cr);
        for (const Window& w : kBarWindows)
        {
            cairo_rectangle(cr, w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
        }
        cairo_set_source_rgb(cr, 0.22, 0.18, 0.2);
        cairo_fill(cr);
        return;
    }
    // Opaque but for the windows.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    RoundRect(cr, -158, -46, 158, 46, 12);
    for (const Window& w : kBarWindows)
    {
        cairo_rectangle(cr, w.x0, w.y0, w.x1 - w.x0, w.y1 - w.y0);
    }
    cairo_pattern_t* metal = cairo_pattern_create_linear(0, 46, 0, -46);
    cairo_pattern_add_color_stop_rgb(metal, 0, 0.7, 0.62, 0.45);
    cairo_pattern_add_color_stop_rgb(metal, 0.5, 0.45, 0.36, 0.25);
    cairo_pattern_add_color_stop_rgb(metal, 1, 0.3, 0.24, 0.16);
    cairo_set_source(cr, metal);
    cairo_fill(cr);
    cairo_pattern_destroy(metal);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0.12, 0.1, 0.08);
    cairo_set_line_width(cr, 2);
    for (const Window& w : kBarWindows)
    {
        cairo_rectangle(cr, w.x0 - 1, w.y0 - 1, w.x1 - w.x0 + 2, w.y1 - w.y0 + 2);
    }
    cairo_stroke(cr);
    // The health heart and the power bolt, beside their bars.
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.15);
    Disc(cr, -10, 7, 5);
    Disc(cr, -2, 7, 5);
    cairo_fill(cr);
    Polygon(cr, {{-15, 5}, {-6, -6}, {3, 5}});
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.95, 0.8, 0.1);
    Polygon(cr, {{-92, -22}, {-100, -30}, {-94, -30}, {-98, -38}, {-88, -28}, {-94, -28}});
    cairo_fill(cr);
}

void Bar(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool health = f.name == "HP";
    // The health bar holds its first frame and then flashes brighter frame by frame.
    const double flash = health ? 0.12 * f.index : 0.0;
    const Rgb c = health ? Rgb{0.8 + flash, 0.1 + flash * 2, 0.12 + flash * 2} : Rgb{0.2, 0.55, 0.95};
    cairo_pattern_t* shade = cairo_pattern_create_linear(0, 7, 0, -7);
    cairo_pattern_add_color_stop_rgb(shade, 0, std::min(1.0, c.r + 0.3), std::min(1.0, c.g + 0.3), std::min(1.0, c.b + 0.3));
    cairo_pattern_add_color_stop_rgb(shade, 1, c.r * 0.6, c.g * 0.6, c.b * 0.6);
    cairo_set_source(cr, shade);
    cairo_rectangle(cr, -47, -7, 94, 14);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);
}

void PowerSquare(const Frame& f)
{
    cairo_t* cr = f.cr;
    const bool lit = f.index == 1;
    cairo_set_source_rgb(cr, lit ? 1.0 : 0.35, lit ? 0.85 : 0.25, lit ? 0.2 : 0.1);
    cairo_rectangle(cr, -7, -7, 14, 14);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, lit ? 0.8 : 0.2);
    cairo_rectangle(cr, -5, 2, 5, 3);
    cairo_fill(cr);
}

// The panel picture's grey and the backdrop's behind it: their half-and-half mix is 122.5 of 255.
constexpr double kPanelGrey = 214.0 / 255.0;
constexpr double kBehindPanelGrey = 31.0 / 255.0;

void Fill(const Frame& f, Rgb colour)
{
    Colour(f.cr, colour);
    cairo_paint(f.cr);
}

void PanelPicture(const Frame& f)
{
    // Light grey, shown at half opacity as the screens' panel over the backdrop's dark grey: the
    // mix is a grey on which the credits' black ink keeps a contrast above 4.5 : 1 (the white
    // HIT_FONT texts stand in their own dark halo). Its bronze frame lies on its own edge: each screen places and
    // stretches the panel differently over one backdrop, and the frame follows the panel.
    Fill(f, {kPanelGrey, kPanelGrey, kPanelGrey});
    cairo_t* cr = f.cr;
    const double line = 1.5;
    cairo_rectangle(cr, -f.width / 2 + line / 2, -f.height / 2 + line / 2, f.width - line, f.height - line);
    cairo_set_source_rgb(cr, 0.55, 0.38, 0.12);
    cairo_set_line_width(cr, line);
    cairo_stroke(cr);
}

// ---- screens and menus -------------------------------------------------------------------------

void Backdrop(cairo_t* cr, Rgb top, Rgb bottom)
{
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 300, 0, -300);
    cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    // Distant hills.
    cairo_set_source_rgba(cr, 0.05, 0.04, 0.08, 0.6);
    cairo_move_to(cr, -400, -300);
    for (int x = -400; x <= 400; x += 50)
    {
        cairo_line_to(cr, x, -170 + 40 * std::sin(x * 0.013) + 20 * std::sin(x * 0.041));
    }
    cairo_line_to(cr, 400, -300);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void Panel(cairo_t* cr, double x0, double y0, double x1, double y1, Rgb colour, double alpha)
{
    RoundRect(cr, x0, y0, x1, y1, 16);
    Colour(cr, colour, alpha);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0.85, 0.65, 0.3, 0.9);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
}

void Screen(const Frame& f)
{
    cairo_t* cr = f.cr;
    if (f.name == "MAIN_MENU")
    {
        Backdrop(cr, {0.12, 0.1, 0.25}, {0.5, 0.25, 0.15});
        Text(cr, "EMBERHOLD", 0, 200, 86, {1.0, 0.7, 0.25}, true, 8);
        Panel(cr, -300, -265, 330, -40, {0.08, 0.06, 0.1}, 0.75); // under the six entries
    }
    else if (f.name == "HIGHSCORE")
    {
        // Flat dark grey where the screens lay their panels and texts (the panel's grey is
        // measured against it), darkening towards the corners.
        Fill(f, {kBehindPanelGrey, kBehindPanelGrey, kBehindPanelGrey});
        cairo_pattern_t* shade = cairo_pattern_create_radial(0, 0, 420, 0, 0, 560);
        cairo_pattern_add_color_stop_rgba(shade, 0, 0, 0, 0, 0);
        cairo_pattern_add_color_stop_rgba(shade, 1, 0, 0, 0, 0.6);
        cairo_set_source(cr, shade);
        cairo_paint(cr);
        cairo_pattern_destroy(shade);
    }
    else if (f.name == "GAME_OVER")
    {
        Backdrop(cr, {0.25, 0.02, 0.03}, {0.05, 0.0, 0.0});
        Text(cr, "GAME OVER", 0, 40, 96, {0.9, 0.15, 0.1}, true, 8);
    }
    else // the two game modes, the lit one on the left or the right
    {
        Backdrop(cr, {0.1, 0.12, 0.25}, {0.3, 0.15, 0.12});
        Text(cr, "Choose your game", 0, 230, 44, {1, 0.85, 0.5}, true, 5);
        const bool left = f.name == "GAME_MODE_1";
        for (int side : {-1, 1})
        {
            const bool lit = (side < 0) == left;
            const double x = side * 190;
            Panel(cr, x - 160, -170, x + 160, 150, lit ? Rgb{0.45, 0.3, 0.1} : Rgb{0.1, 0.1, 0.12}, lit ? 0.95 : 0.7);
            Text(cr, side < 0 ? "Campaign" : "Survival", x, 100, 40,
                 lit ? Rgb{1, 0.95, 0.7} : Rgb{0.5, 0.5, 0.55}, true, 4);
        }
    }
}

void MenuEntry(const Frame& f)
{
    std::string_view label = f.name;
    if (f.name == "PLAY") label = "Play";
    else if (f.name == "CREDITS") label = "Credits";
    else if (f.name == "OPTIONS") label = "Options";
    else if (f.name == "HIGHSC") label = "High Scores";
    else if (f.name == "EXIT") label = "Exit";
    const double size = FitText(f.cr, label, f.width - 6, f.height - 8);
    Text(f.cr, label, 0, 0, size, {1.0, 0.85, 0.55}, true, std::max(2.0, size / 8));
}

void Cursor(const Frame& f)
{
    cairo_t* cr = f.cr;
    // Drawn light, tinted by the game: a pointing arrow head with a pulsing glow.
    const double pulse = 0.5 + 0.5 * std::sin(2 * kPi * f.Phase());
    cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 5, 0, 0, 70);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.3 + 0.4 * pulse);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_set_source(cr, glow);
    Disc(cr, 0, 0, 70);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    Polygon(cr, {{-40, 28}, {40, 0}, {-40, -28}, {-22, 0}});
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
}

void Cloud(const Frame& f)
{
    // Nine clouds drift over the main menu's title and entries for seconds at a time: thin,
    // soft wisps in the middle of the cell, never dense enough to hide what lies below.
    cairo_t* cr = f.cr;
    const bool red = f.name == "RED_CLOUD1";
    const double sx = f.width / 560, sy = f.height / 336;
    cairo_save(cr);
    cairo_scale(cr, sx, sy);
    const std::array<std::array<double, 3>, 5> puffs = {{
        {-120, -6, 46}, {-50, 8, 58}, {30, 10, 62}, {105, -4, 48}, {0, -14, 52},
    }};
    const Rgb core = red ? Rgb{1.0, 0.62, 0.5} : Rgb{1.0, 1.0, 1.0};
    for (const auto& puff : puffs)
    {
        cairo_pattern_t* shade = cairo_pattern_create_radial(puff[0], puff[1], 0, puff[0], puff[1], puff[2]);
        cairo_pattern_add_color_stop_rgba(shade, 0, core.r, core.g, core.b, 0.07);
        cairo_pattern_add_color_stop_rgba(shade, 0.6, core.r, core.g, core.b, 0.04);
        cairo_pattern_add_color_stop_rgba(shade, 1, core.r, core.g, core.b, 0.0);
        cairo_set_source(cr, shade);
        Disc(cr, puff[0], puff[1], puff[2]);
        cairo_fill(cr);
        cairo_pattern_destroy(shade);
    }
    cairo_restore(cr);
}

void Logo(const Frame& f)
{
    cairo_t* cr = f.cr;
    if (f.name == "TEAM_LOGO")
    {
        // A shield with the team's ember.
        Polygon(cr, {{-70, 120}, {70, 120}, {70, -20}, {0, -120}, {-70, -20}});
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.3);
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.85, 0.7, 0.35);
        cairo_set_line_width(cr, 6);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 1, 0.5, 0.1);
        Polygon(cr, {{0, 80}, {28, 10}, {0, -40}, {-28, 10}});
        cairo_fill(cr);
        Text(cr, "ORVESK", 0, -135, 26, {0.9, 0.85, 0.75}, true, 3);
        return;
    }
    const std::string_view label = f.name == "MARROWBECK" ? "MARROWBECK" : "CALWICK";
    const Rgb colour = f.name == "MARROWBECK" ? Rgb{0.75, 0.85, 1.0} : Rgb{1.0, 0.8, 0.4};
    Text(cr, label, 0, 0, FitText(cr, label, f.width - 20, f.height - 16), colour, true, 4);
}

void OptionPiece(const Frame& f)
{
    cairo_t* cr = f.cr;
    cairo_set_line_width(cr, 3);
    if (f.name == "TICK_FRAME" || f.name == "VOL_BAR_FRAME") // light frames, tinted red by the game
    {
        cairo_rectangle(cr, -14, -14, 28, 28);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_stroke(cr);
    }
    else if (f.name == "VOL_BAR")
    {
        cairo_rectangle(cr, -6, -14, 12, 28);
        cairo_set_source_rgb(cr, 0.95, 0.8, 0.25);
        cairo_fill(cr);
    }
    else if (f.name == "TICK")
    {
        cairo_set_line_width(cr, 14);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, -35, 0);
        cairo_line_to(cr, -10, -30);
        cairo_line_to(cr, 38, 35);
        cairo_set_source_rgb(cr, 0.3, 0.95, 0.3);
        cairo_stroke(cr);
    }
    else // VOL_PLUS, VOL_MINUS
    {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, -10, -2.5, 20, 5);
        if (f.name == "VOL_PLUS")
        {
            cairo_rectangle(cr, -2.5, -10, 5, 20);
        }
        cairo_fill(cr);
    }
}

void Notice(const Frame& f)
{
    cairo_t* cr = f.cr;
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_set_line_width(cr, 4);
    Disc(cr, 0, 0, 26);
    cairo_stroke(cr);
    Text(cr, "C", 0, 0, 30, {0.9, 0.9, 0.9});
}

} // namespace Resgen::Art
