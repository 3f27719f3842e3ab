#pragma once
// What the level plans become: the static-collision file of every level layer, the map tiles
// painted from the plans and, for review, a picture of each play level with its geometry.

#include "pal/PAL_Image.h"
#include "tools/resgen/Resgen_LevelPlans.h"

#include <string>
#include <string_view>

namespace Resgen
{

// The text of "level<L>_layer<M>.txt": "LineSegments N", N records "x1 , y1 , x2 , y2 , z , id",
// "Circles 0"; numbers in plain decimals. A layer without geometry: two empty sections.
std::string MakeLayerCollisionText(int level, int layer);

// The 800 x 600 tile picture "tt1".."tt8", "c1".."c16", "S1" or "S2": pixel (px, py) of the
// tile at (x, y) shows world (x - 400 + px, y + 300 - py). Empty for any other name.
PAL::Bitmap PaintMapTile(std::string_view tile);

// The level's whole collision grid at a quarter of its size: the painted map, every static
// coloured by its user id, the hero's start, the bodies and their beats.
PAL::Bitmap PaintLevelReview(const Plans::LevelPlan& plan);

} // namespace Resgen
