#include "pal/PAL_Image.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#ifndef EMBERHOLD_DEFAULT_FACE
#define EMBERHOLD_DEFAULT_FACE ""
#endif

namespace
{

class ToolsTest : public ::testing::Test
{
protected:
    ToolsTest()
    {
        folder = std::filesystem::temp_directory_path() / ("emberhold_tools_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~ToolsTest() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

bool SameGlyph(const Engine::BitmapGlyph& a, const Engine::BitmapGlyph& b)
{
    return a.code == b.code && a.width == b.width && a.advance == b.advance && a.height == b.height &&
           a.value5 == b.value5 && a.value6 == b.value6 && a.xOffset == b.xOffset && a.kerning == b.kerning &&
           a.yOffset == b.yOffset;
}

TEST_F(ToolsTest, GeneratedFontsReadBackExactly)
{
    ASSERT_TRUE(std::filesystem::exists(EMBERHOLD_DEFAULT_FACE)) << EMBERHOLD_DEFAULT_FACE;
    const struct
    {
        int pixelSize, cellSize;
    } sizes[] = {{16, 24}, {11, 16}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(size.pixelSize);
        Tools::FontSettings settings;
        settings.faceFile = EMBERHOLD_DEFAULT_FACE;
        settings.pixelSize = size.pixelSize;
        settings.cellSize = size.cellSize;
        settings.name = "Sans";
        Tools::GeneratedFont font;
        std::string reason;
        ASSERT_TRUE(Tools::GenerateFont(settings, font, &reason)) << reason;
        const std::string path = (folder / ("Sans" + std::to_string(size.pixelSize))).string();
        ASSERT_TRUE(Tools::WriteFont(font, path, &reason)) << reason;

        // The picture: a power of two of at least ten cells, read back pixel for pixel.
        const int side = font.picture.width;
        EXPECT_EQ(side, font.picture.height);
        EXPECT_GE(side, 10 * size.cellSize);
        EXPECT_EQ(side & (side - 1), 0);
        PAL::Bitmap decoded;
        ASSERT_TRUE(PAL::LoadImageFile(path + ".png", decoded));
        EXPECT_EQ(decoded.width, side);
        EXPECT_TRUE(decoded.pixels == font.picture.pixels);

        // The metrics, through the engine's reader.
        Renderer::Testing::FakeTextureScope textures;
        textures.SetSize(Core::String(path.c_str()) + ".png", side, side);
        Engine::BitmapFont read{Core::String(path.c_str())};
        const Engine::FontMetrics& metrics = read.GetMetrics();
        EXPECT_EQ(metrics.cellSize, size.cellSize);
        EXPECT_EQ(metrics.ascentOffset, font.metrics.ascentOffset);
        EXPECT_EQ(metrics.descentOffset, font.metrics.descentOffset);
        EXPECT_EQ(metrics.lineHeight, font.metrics.lineHeight);
        EXPECT_GT(metrics.lineHeight, 0);
        for (int i = 0; i < Engine::GlyphCount; ++i)
            EXPECT_TRUE(SameGlyph(metrics.glyphs[i], font.metrics.glyphs[i])) << "glyph " << i + 32;
        EXPECT_TRUE(SameGlyph(read.GetGlyph(127), [&] {
            Engine::BitmapGlyph space = font.metrics.glyphs[0];
            space.code = 127;
            return space;
        }()));

        // Every glyph's texture coordinates address the cell holding its ink; no ink outside cells.
        std::vector<bool> inCell(static_cast<std::size_t>(side) * side, false);
        for (int i = 0; i < Engine::GlyphCount; ++i)
        {
            float tc[8];
            read.GetGlyphTexCoords(32 + i, tc);
            const int left = static_cast<int>(tc[0] * side + 0.5f), right = static_cast<int>(tc[2] * side + 0.5f);
            const int top = side - static_cast<int>(tc[5] * side + 0.5f);
            const int bottom = side - static_cast<int>(tc[1] * side + 0.5f);
            EXPECT_EQ(left, (i % 10) * size.cellSize);
            EXPECT_EQ(top, (i / 10) * size.cellSize);
            EXPECT_EQ(right - left, size.cellSize);
            EXPECT_EQ(bottom - top, size.cellSize);
            for (int y = top; y < bottom; ++y)
                for (int x = left; x < right; ++x)
                    inCell[static_cast<std::size_t>(y) * side + x] = true;
        }
        int inkOutside = 0, ink = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const std::uint8_t* pixel = font.picture.Pixel(x, y);
                EXPECT_EQ(pixel[0] & pixel[1] & pixel[2], 255);
                if (pixel[3] != 0)
                {
                    ++ink;
                    inkOutside += inCell[static_cast<std::size_t>(y) * side + x] ? 0 : 1;
                }
            }
        EXPECT_GT(ink, 1000);
        EXPECT_EQ(inkOutside, 0);
    }
}

TEST_F(ToolsTest, AFaceThatCannotBeReadOrGlyphsThatDoNotFitAreRefused)
{
    Tools::FontSettings settings;
    settings.faceFile = (folder / "missing.ttf").string();
    Tools::GeneratedFont font;
    std::string reason;
    EXPECT_FALSE(Tools::GenerateFont(settings, font, &reason));
    EXPECT_NE(reason.find("missing.ttf"), std::string::npos);
    settings.faceFile = EMBERHOLD_DEFAULT_FACE;
    settings.pixelSize = 40;
    settings.cellSize = 12;
    EXPECT_FALSE(Tools::GenerateFont(settings, font, &reason));
    EXPECT_NE(reason.find("does not fit"), std::string::npos);
}

TEST_F(ToolsTest, SheetCellsHoldTheirFramesColourRowsFromTheBottom)
{
    const Tools::SheetLayout layout{4, 3, 20, 10, 11};
    const std::string path = (folder / "sheet.png").string();
    ASSERT_TRUE(Tools::WriteSpriteSheet(path, layout));
    PAL::Bitmap sheet;
    ASSERT_TRUE(PAL::LoadImageFile(path, sheet));
    ASSERT_EQ(sheet.width, 80);
    ASSERT_EQ(sheet.height, 30);
    for (int frame = 0; frame < 12; ++frame)
    {
        SCOPED_TRACE(frame);
        // Rows counted from the bottom edge: frame 0 bottom-left, frame 4 one row up.
        const int column = frame % 4, rowFromBottom = frame / 4;
        const int centreX = column * 20 + 10, centreY = sheet.height - 1 - (rowFromBottom * 10 + 5);
        const std::uint8_t* centre = sheet.Pixel(centreX, centreY);
        if (frame < 11)
        {
            const Tools::Rgba color = Tools::FrameColor(frame);
            EXPECT_EQ((Tools::Rgba{centre[0], centre[1], centre[2], centre[3]}), color);
        }
        else
            EXPECT_EQ(centre[3], 0); // an unused cell is transparent
        EXPECT_EQ(sheet.Pixel(column * 20, centreY)[3], 0); // the border
    }
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            EXPECT_FALSE(Tools::FrameColor(a) == Tools::FrameColor(b)) << a << " " << b;
}

} // namespace

TEST_F(ToolsTest, GlyphsTakeTheirColourOverADarkOutlineInsideTheirCells)
{
    if (std::string(EMBERHOLD_DEFAULT_FACE).empty())
        GTEST_SKIP() << "no face";
    Tools::FontSettings settings;
    settings.faceFile = EMBERHOLD_DEFAULT_FACE;
    settings.pixelSize = 16;
    settings.cellSize = 24;
    settings.red = 255;
    settings.green = 40;
    settings.blue = 40;
    settings.outline = 1;
    Tools::GeneratedFont font;
    std::string reason;
    ASSERT_TRUE(Tools::GenerateFont(settings, font, &reason)) << reason;
    // "A" (glyph 33): column 3, row 3 from the top.
    int coloured = 0, dark = 0;
    for (int y = 72; y < 96; ++y)
        for (int x = 72; x < 96; ++x)
        {
            const std::uint8_t* p = font.picture.Pixel(x, y);
            coloured += p[3] == 255 && p[0] == 255 && p[1] == 40;
            dark += p[3] > 128 && p[0] < 40;
        }
    EXPECT_GT(coloured, 10);
    EXPECT_GT(dark, 10);
}
