// The sprite demo runs the framework's frame on its own for a few frames and saves its last
// picture: the level's sprites, lines and circles through its camera and viewport.

#include "pal/PAL_Image.h"
#include "testing/Testing_ChildProgram.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

struct Rgb
{
    int r, g, b;
};

bool Near(const std::uint8_t* pixel, const Rgb& expected, int tolerance = 24)
{
    return std::abs(pixel[0] - expected.r) <= tolerance && std::abs(pixel[1] - expected.g) <= tolerance &&
           std::abs(pixel[2] - expected.b) <= tolerance;
}

// Whether some pixel of the square around (x, y) (picture rows from the top) is near `colour`.
bool AnyNear(const PAL::Bitmap& picture, int x, int y, int half, const Rgb& colour)
{
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx)
            if (Near(picture.Pixel(x + dx, y + dy), colour))
                return true;
    return false;
}

// Whether some pixel of that square is yellowish: strong red and green, little blue (thin lines
// are drawn blended into the background).
bool AnyYellowish(const PAL::Bitmap& picture, int x, int y, int half)
{
    for (int dy = -half; dy <= half; ++dy)
        for (int dx = -half; dx <= half; ++dx)
        {
            const std::uint8_t* p = picture.Pixel(x + dx, y + dy);
            if (p[0] > 110 && p[1] > 90 && p[2] < 90)
                return true;
        }
    return false;
}

TEST(SpriteDemoTest, RunsItsFramesAndShowsTheLevel)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const std::filesystem::path png = std::filesystem::temp_directory_path() /
                                      ("emberhold_sprite_demo_test_" + std::to_string(::getpid()) + ".png");
    const std::string command =
        std::string("\"") + EMBERHOLD_SPRITE_DEMO_PROGRAM + "\" --frames 5 --png \"" + png.string() + "\"";
    const int status = Testing::RunChildProgram(command);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    PAL::Bitmap picture;
    std::string reason;
    ASSERT_TRUE(PAL::LoadImageFile(png.string(), picture, &reason)) << reason;
    std::filesystem::remove(png);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);

    // The viewport's clear colour in a corner.
    EXPECT_TRUE(Near(picture.Pixel(5, 5), Rgb{26, 51, 102}));
    // The walker at (-180, -100) from the centre, y up: one of its four frames.
    bool walkerFound = false;
    for (int frame = 0; frame < 4; ++frame)
    {
        const Tools::Rgba colour = Tools::FrameColor(frame);
        walkerFound = walkerFound || AnyNear(picture, 320 - 180 + 6, 240 + 100 + 6, 2, Rgb{colour.r, colour.g, colour.b});
    }
    EXPECT_TRUE(walkerFound);
    // The yellow line along y = -160 and the outline of the orange circle of radius 60 at (150, -60).
    EXPECT_TRUE(AnyYellowish(picture, 320 + 100, 240 + 160, 2));
    EXPECT_TRUE(AnyYellowish(picture, 320 + 150 + 60, 240 + 60, 2));
    EXPECT_TRUE(AnyYellowish(picture, 320 + 150, 240 + 60 + 60, 2));
    // Nothing yellowish away from them.
    EXPECT_FALSE(AnyYellowish(picture, 320 + 150, 240 + 60, 20));
}

} // namespace
