// The smoke program runs the main loop on its own for a few frames and saves its last picture.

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

TEST(SmokeTest, RunsItsFramesAndShowsTheScene)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const std::filesystem::path png =
        std::filesystem::temp_directory_path() / ("emberhold_smoke_test_" + std::to_string(::getpid()) + ".png");
    const std::string command = std::string("\"") + EMBERHOLD_SMOKE_PROGRAM + "\" --frames 5 --png \"" + png.string() + "\"";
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
    // The walker after five steps: placed at (-180, -100) from the centre, y up.
    const std::uint8_t* walker = picture.Pixel(320 - 180 + 6, 240 + 100 + 6);
    bool walkerFound = false;
    for (int frame = 0; frame < 4; ++frame)
    {
        const Tools::Rgba colour = Tools::FrameColor(frame);
        walkerFound = walkerFound || Near(walker, Rgb{colour.r, colour.g, colour.b});
    }
    EXPECT_TRUE(walkerFound) << int(walker[0]) << ", " << int(walker[1]) << ", " << int(walker[2]);
    // The frame-rate text: light ink near its place at (-300, 180) from the centre.
    int ink = 0;
    for (int y = 240 - 180 - 40; y < 240 - 180 + 20; ++y)
        for (int x = 20; x < 320; ++x)
        {
            const std::uint8_t* pixel = picture.Pixel(x, y);
            ink += pixel[0] > 160 && pixel[1] > 160 && pixel[2] > 160 ? 1 : 0;
        }
    EXPECT_GT(ink, 30);
}

} // namespace
