#pragma once
// Sprite sheets of equal cells for tests and generated resources: frame i sits in column
// i mod columns and row i div columns counted from the bottom edge (frame 0 bottom-left), in a
// colour of its own with its index marked, inside a transparent border.

#include "pal/PAL_Image.h"

#include <cstdint>
#include <string>

namespace Tools
{

struct SheetLayout
{
    int columns = 1;
    int rows = 1;
    int frameWidth = 32;
    int frameHeight = 32;
    int frames = 1; // at most columns x rows
};

struct Rgba
{
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// The colour that fills frame i (opaque, different for every frame of a sheet up to 64 frames).
Rgba FrameColor(int frame);

// Left and top pixel of frame i's cell in the picture (rows from the top).
void FrameCellOrigin(const SheetLayout& layout, int frame, int& x, int& y);

// The picture: frame cells filled with their colour; a one-pixel transparent border (alpha 0)
// round each cell; the frame's index in binary as dark squares along the cell's top edge; unused
// cells transparent.
PAL::Bitmap MakeSpriteSheet(const SheetLayout& layout);

// Writes the picture as a PNG (engine paths allowed).
bool WriteSpriteSheet(const std::string& path, const SheetLayout& layout);

} // namespace Tools
