/*
 * Builds sprite-sheet pictures in memory and saves them as PNG. MakeSpriteSheet sizes a zeroed
 * RGBA bitmap, asks FrameCellOrigin where each frame's cell starts and FrameColor what fills it,
 * paints the cell inside a one-pixel border, then writes the frame's index in binary as dark
 * squares. WriteSpriteSheet only passes that picture to PAL::SavePng. Because the bitmap starts
 * all zero, borders and cells past the frame count keep alpha 0.
 */
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <algorithm>

namespace Tools
{

Rgba FrameColor(int frame)
{
    // Eight well-apart hues, then eight brightness steps of them.
    static constexpr std::uint8_t hues[8][3] = {{255, 0, 0},   {0, 200, 0},   {0, 0, 255},   {255, 200, 0},
                                                {200, 0, 200}, {0, 200, 200}, {255, 128, 64}, {128, 64, 255}};
    // Adding 8 before the second modulo keeps negative frames in 0..7: frame -1 gives ((-1 % 8) +
    // 8) % 8 = 7.
    const int hue = ((frame % 8) + 8) % 8;
    const int step = (frame / 8) % 8;
    const auto scale = [step](std::uint8_t value) {
        // Each step takes off a tenth of the value in integer arithmetic: frame 9 is hue 1, step
        // 1, so green 200 becomes 200 - 200 * 1 / 10 = 180, giving (0, 180, 0).
        return static_cast<std::uint8_t>(value - value * step / 10);
    };
    return Rgba{scale(hues[hue][0]), scale(hues[hue][1]), scale(hues[hue][2]), 255};
}

void FrameCellOrigin(const SheetLayout& layout, int frame, int& x, int& y)
{
    const int column = frame % layout.columns;
    const int rowFromBottom = frame / layout.columns;
    x = column * layout.frameWidth;
    // Rows are numbered from the bottom but y counts from the top: with 4 columns, 3 rows of
    // height 10, frame 5 is column 1, row 1 from the bottom, so x = 20 and y = (3 - 1 - 1) * 10 =
    // 10.
    y = (layout.rows - 1 - rowFromBottom) * layout.frameHeight;
}

PAL::Bitmap MakeSpriteSheet(const SheetLayout& layout)
{
    PAL::Bitmap picture;
    picture.width = layout.columns * layout.frameWidth;
    picture.height = layout.rows * layout.frameHeight;
    picture.pixels.assign(static_cast<std::size_t>(picture.width) * picture.height * 4, 0);
    // Frames beyond the number of cells are dropped rather than written outside the picture.
    const int frames = std::min(layout.frames, layout.columns * layout.rows);
    // Square size scales with cell width: 20 pixels wide gives 1, 32 gives 2.
    const int mark = std::max(1, layout.frameWidth / 16);
    for (int frame = 0; frame < frames; ++frame)
    {
        int originX, originY;
        FrameCellOrigin(layout, frame, originX, originY);
        const Rgba color = FrameColor(frame);
        for (int y = 1; y + 1 < layout.frameHeight; ++y)
            for (int x = 1; x + 1 < layout.frameWidth; ++x)
            {
                std::uint8_t* pixel = picture.Pixel(originX + x, originY + y);
                pixel[0] = color.r;
                pixel[1] = color.g;
                pixel[2] = color.b;
                pixel[3] = 255;
            }
        // Bit b of the index: a dark square at the top edge, b squares from the left.
        for (int bit = 0; (frame >> bit) != 0 && 1 + (2 * bit + 1) * mark < layout.frameWidth - 1; ++bit)
        {
            if (((frame >> bit) & 1) == 0)
                continue;
            for (int y = 1; y < 1 + mark && y + 1 < layout.frameHeight; ++y)
                for (int x = 1 + 2 * bit * mark; x < 1 + (2 * bit + 1) * mark; ++x)
                {
                    std::uint8_t* pixel = picture.Pixel(originX + x, originY + y);
                    // Alpha stays 255 from the fill above, so the marks are opaque.
                    pixel[0] = pixel[1] = pixel[2] = 16;
                }
        }
    }
    return picture;
}

bool WriteSpriteSheet(const std::string& path, const SheetLayout& layout)
{
    return PAL::SavePng(path, MakeSpriteSheet(layout));
}

} // namespace Tools
