#pragma once
// Drawing the sprite sheets' frames with cairo: the frame being drawn and the shared helpers.
// Each look draws one frame in its actor's coordinates: origin at the cell's centre, y up.

#include "tools/resgen/Resgen_AttackShapes.h"

#include <cairo.h>

#include <initializer_list>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace Resgen::Art
{

constexpr double kPi = std::numbers::pi;

struct Rgb
{
    double r, g, b;
};

// One frame being drawn: the context is set to the actor's coordinates and clipped to the cell.
struct Frame
{
    cairo_t* cr;
    int index;
    int count;
    double width;
    double height;
    std::string_view name; // the sheet's name without ".png"
    // 0 for the first frame up to nearly 1 for the last, for motion through the animation.
    double Phase() const { return count > 0 ? static_cast<double>(index) / count : 0.0; }
};

void Colour(cairo_t* cr, Rgb c, double alpha = 1.0);
void Disc(cairo_t* cr, double x, double y, double r);
void RoundRect(cairo_t* cr, double x0, double y0, double x1, double y1, double radius);
// Text centred on (x, y) in DejaVu Sans, upright although y points up, optionally outlined dark.
void Text(cairo_t* cr, std::string_view text, double x, double y, double size, Rgb colour, bool bold = true,
          double outline = 0.0);
// Frees what cairo and fontconfig keep for the process (faces looked up for text); drawing
// may start again afterwards.
void ReleaseDrawingCaches();
// Largest text size whose line fits the box.
double FitText(cairo_t* cr, std::string_view text, double width, double height);
void Polygon(cairo_t* cr, std::initializer_list<std::pair<double, double>> points);

// The looks of the game's actors: the hero, enemies and props (Resgen_ActorArt.cpp).
void HeroFrame(const Frame& f);
// The hero's blows of one frame of animation 3, 4, 5 or 6 alone, over its attack shapes.
void Blows(cairo_t* cr, int animation, int frame);
// The closed outlines among one frame's attack segments (ends joined within a few units), and the
// segments left over, each drawn as a streak.
std::vector<std::vector<std::pair<double, double>>> Outlines(std::vector<AttackSegment> segments,
                                                             std::vector<AttackSegment>& loose);
void Imp(const Frame& f);
void Wraith(const Frame& f);
void Pig(const Frame& f);
void Platform(const Frame& f);
void Wall(const Frame& f);
void Potion(const Frame& f);
void Teleporter(const Frame& f);
void Arrow(const Frame& f);
void Flames(const Frame& f);
void Bat(const Frame& f);

// The HUD, screens and menus (Resgen_ScreenArt.cpp).
void KeyCap(const Frame& f);
void BarFrame(const Frame& f);
void Bar(const Frame& f);
void PowerSquare(const Frame& f);
void Fill(const Frame& f, Rgb colour);
void PanelPicture(const Frame& f);
void Screen(const Frame& f);
void MenuEntry(const Frame& f);
void Cursor(const Frame& f);
void Cloud(const Frame& f);
void Logo(const Frame& f);
void OptionPiece(const Frame& f);
void Notice(const Frame& f);

} // namespace Resgen::Art
