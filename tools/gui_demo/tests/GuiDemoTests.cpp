// The GUI demo runs a few frames on its own and saves its last picture: two forms over the
// scene.

#include "pal/PAL_Image.h"
#include "testing/Testing_ChildProgram.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

TEST(GuiDemoTest, RunsItsFramesAndShowsTwoFormsOverTheScene)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    const std::filesystem::path png =
        std::filesystem::temp_directory_path() / ("emberhold_gui_demo_test_" + std::to_string(::getpid()) + ".png");
    const std::string command =
        std::string("\"") + EMBERHOLD_GUI_DEMO_PROGRAM + "\" --frames 5 --png \"" + png.string() + "\"";
    const int status = Testing::RunChildProgram(command);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);

    PAL::Bitmap picture;
    std::string reason;
    ASSERT_TRUE(PAL::LoadImageFile(png.string(), picture, &reason)) << reason;
    std::filesystem::remove(png);
    ASSERT_EQ(picture.width, 640);
    ASSERT_EQ(picture.height, 480);
    // Rows from the top. The scene's clear colour in a corner no form covers.
    const std::uint8_t* corner = picture.Pixel(630, 10);
    EXPECT_NEAR(corner[0], 26, 3);
    EXPECT_NEAR(corner[1], 51, 3);
    EXPECT_NEAR(corner[2], 102, 3);
    // Each form's grey picture in its client area: the settings form at (40, 200) of 300 x
    // 220, the about form at (280, 80) of 280 x 180 (y up from the bottom).
    for (auto [x, yUp] : {std::pair{200, 300}, std::pair{450, 150}})
    {
        const std::uint8_t* p = picture.Pixel(x, 479 - yUp);
        EXPECT_NEAR(p[0], p[1], 8) << x;
        EXPECT_NEAR(p[1], p[2], 8) << x;
        EXPECT_GT(p[0], 60) << x;
    }
}

} // namespace
