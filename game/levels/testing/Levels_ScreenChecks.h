#pragma once
// Checks shared by the screen levels' tests: a layer's table (or its row-less stand-in), the
// steps of a layer-dump line with and without what only the network guard decides, and the
// frame as drawn, saved as a PNG for a person to look at and sampled.

#include "game/levels/Levels_Rows.h"

#include <cstdint>
#include <string>
#include <vector>

class MyGame;

namespace Levels::Testing
{

// The compiled-in table of the layer, or a table without rows (guard and loader only).
LayerTable TableOf(std::uint32_t level, std::uint32_t layer);

// A dump line's steps: "Name(arguments)" each, after the line's "k1:" or "layer:" label.
std::vector<std::string> StepsOfLine(const std::string& line);
std::string NameOfStep(const std::string& step);
// The guard's questions, the collision body, the rigid body with its force and velocities.
bool IsGuardedStep(const std::string& name);
// The line's steps without the guarded ones (the centre set again for a rigid body included).
std::vector<std::string> WithoutGuarded(const std::string& line);

// The frame as drawn: 800 x 600 RGB rows, bottom row first; saved upright as `path`.
std::vector<std::uint8_t> SavePicture(MyGame& game, const std::string& path);
// Such a frame (perhaps altered) saved upright as `path`.
void SaveFrame(const std::vector<std::uint8_t>& rgb, const std::string& path);
// The mean brightness of the pixels (0 to 255); -1 for no picture.
double Brightness(const std::vector<std::uint8_t>& rgb);
// The colour at layer position (x, y) of a picture from SavePicture (y up, (0, 0) the centre).
struct Rgb
{
    int r = -1;
    int g = -1;
    int b = -1;
};
Rgb PixelAt(const std::vector<std::uint8_t>& rgb, int x, int y);

} // namespace Levels::Testing
