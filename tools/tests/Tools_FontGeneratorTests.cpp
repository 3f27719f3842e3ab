/*
 * Checks the font generator and sprite-sheet tool against what they write and what the engine
 * reads back. Most tests call Tools::GenerateFont with a face file and then inspect the
 * GeneratedFont's picture directly, measure its ink rows with Tools::MeasureInkRows, or write it
 * with Tools::WriteFont and load it through Engine::BitmapFont under a FakeTextureScope that
 * reports the PNG's size. The glyph walks place glyph i (code 32 + i) in column i mod 10 and row i
 * div 10 of square cells from the picture's top-left. The ToolsTest fixture gives each test a
 * folder named by process id, removed in its destructor.
 */
#include "pal/PAL_Image.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>

#ifndef EMBERHOLD_DEFAULT_FACE
#define EMBERHOLD_DEFAULT_FACE ""
#endif

namespace
{

// Each test gets its own fixture object, so the folder is created before and removed after every
// test.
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

// Compares every glyph field the tests check, so one glyph differing in any of them fails the
// read-back comparison.
bool SameGlyph(const Engine::BitmapGlyph& a, const Engine::BitmapGlyph& b)
{
    return a.code == b.code && a.width == b.width && a.advance == b.advance && a.height == b.height &&
           a.value5 == b.value5 && a.value6 == b.value6 && a.xOffset == b.xOffset && a.kerning == b.kerning &&
           a.yOffset == b.yOffset;
}

TEST_F(ToolsTest, GeneratedFontsReadBackExactly)
{
    // Unlike the later tests, this one fails rather than skips when the face file is absent.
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
        // Ten cells across: with cell 24 the side must be at least 240, so a power of two like
        // 256.
        EXPECT_GE(side, 10 * size.cellSize);
        // A power of two has a single bit set, so clearing its lowest bit leaves zero: 256 & 255 =
        // 0.
        EXPECT_EQ(side & (side - 1), 0);
        PAL::Bitmap decoded;
        ASSERT_TRUE(PAL::LoadImageFile(path + ".png", decoded));
        EXPECT_EQ(decoded.width, side);
        // The decoded PNG must match the generated picture byte for byte, alpha included.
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
        // Code 127 is read back as the space glyph (glyph 0) with only its code changed.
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
            // Coordinates are rounded to the nearest pixel before comparing, so float error in the
            // stored coordinates does not shift a cell edge.
            const int left = static_cast<int>(tc[0] * side + 0.5f), right = static_cast<int>(tc[2] * side + 0.5f);
            // Texture v counts up from the bottom, so top and bottom rows are flipped against the
            // side: glyph 13 with cell 24 must give left 72 and top 24.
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
                // All three colour channels must be 255 on every pixel, so ink is carried by alpha
                // alone.
                EXPECT_EQ(pixel[0] & pixel[1] & pixel[2], 255);
                if (pixel[3] != 0)
                {
                    ++ink;
                    inkOutside += inCell[static_cast<std::size_t>(y) * side + x] ? 0 : 1;
                }
            }
        // The lower bound guards against a picture with almost no ink passing the cell check
        // trivially.
        EXPECT_GT(ink, 1000);
        EXPECT_EQ(inkOutside, 0);
    }
}

// One test covers both refusals: a face that cannot be read, whose reason names the file, and a
// size too large for its cell.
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
    // Four columns, three rows of 20 by 10 pixels and 11 frames, so the twelfth cell is unused.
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
        // Picture rows run from the top, so the centre of a cell counted from the bottom is
        // flipped: frame 4 is row 1 from the bottom, centreY = 30 - 1 - 15 = 14.
        const int centreX = column * 20 + 10, centreY = sheet.height - 1 - (rowFromBottom * 10 + 5);
        const std::uint8_t* centre = sheet.Pixel(centreX, centreY);
        if (frame < 11)
        {
            const Tools::Rgba color = Tools::FrameColor(frame);
            EXPECT_EQ((Tools::Rgba{centre[0], centre[1], centre[2], centre[3]}), color);
        }
        else
            EXPECT_EQ(centre[3], 0); // an unused cell is transparent
        // The cell's leftmost column is the transparent border.
        EXPECT_EQ(sheet.Pixel(column * 20, centreY)[3], 0); // the border
    }
    // Every pair of the first 16 frame colours must differ.
    for (int a = 0; a < 16; ++a)
        for (int b = a + 1; b < 16; ++b)
            EXPECT_FALSE(Tools::FrameColor(a) == Tools::FrameColor(b)) << a << " " << b;
}

} // namespace

// Checks that a coloured glyph with outline 1 has pixels of exactly the given colour and dark
// outline pixels inside its own cell.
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
    // 'A' is code 65, glyph 33: column 3, row 3, so with cell 24 the cell spans 72 to 95 on both
    // axes.
    for (int y = 72; y < 96; ++y)
        for (int x = 72; x < 96; ++x)
        {
            const std::uint8_t* p = font.picture.Pixel(x, y);
            coloured += p[3] == 255 && p[0] == 255 && p[1] == 40;
            // Dark means mostly opaque with little red, which the glyph colour (red 255) never is.
            dark += p[3] > 128 && p[0] < 40;
        }
    EXPECT_GT(coloured, 10);
    EXPECT_GT(dark, 10);
}

namespace
{

// The first and last inked columns of glyph `code`'s cell, from the cell's left edge.
std::pair<int, int> InkColumns(const Tools::GeneratedFont& font, int code)
{
    const int cell = font.metrics.cellSize, i = code - Engine::FirstGlyphCode;
    // If the cell has no ink the result stays {cell, -1}, which no inked cell gives.
    int first = cell, last = -1;
    for (int y = 0; y < cell; ++y)
        for (int x = 0; x < cell; ++x)
            if (font.picture.Pixel((i % 10) * cell + x, (i / 10) * cell + y)[3] != 0)
            {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

// Builds a font from the face with the given pixel size, cell, line height, baseline and outline;
// the tests compare fonts made with 0 and -1 for line height and baseline against ones given
// explicit values.
Tools::GeneratedFont Generate(int pixels, int cell, int lineHeight, int baseline, int outline)
{
    Tools::FontSettings settings;
    settings.faceFile = EMBERHOLD_DEFAULT_FACE;
    settings.pixelSize = pixels;
    settings.cellSize = cell;
    settings.lineHeight = lineHeight;
    settings.baseline = baseline;
    settings.outline = outline;
    Tools::GeneratedFont font;
    std::string reason;
    // A failure here is recorded but the font is still returned, so the calling test goes on with
    // it.
    EXPECT_TRUE(Tools::GenerateFont(settings, font, &reason)) << reason;
    return font;
}

} // namespace

TEST_F(ToolsTest, LineHeightAndBaselineSettingsMoveTheInkInItsLine)
{
    if (std::string(EMBERHOLD_DEFAULT_FACE).empty())
        GTEST_SKIP() << "no face";
    const struct
    {
        int pixels, cell, lineHeight, baseline;
    } cases[] = {{16, 24, 19, 6}, {14, 20, 17, 5}, {16, 24, 23, 9}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pixels);
        const Tools::GeneratedFont face = Generate(c.pixels, c.cell, 0, -1, 0);
        const Tools::GeneratedFont lifted = Generate(c.pixels, c.cell, c.lineHeight, c.baseline, 0);
        EXPECT_EQ(lifted.metrics.lineHeight, c.lineHeight);
        EXPECT_EQ(lifted.metrics.descentOffset, c.baseline);
        EXPECT_EQ(lifted.metrics.ascentOffset, face.metrics.ascentOffset);
        Tools::InkRows faceRows, liftedRows;
        ASSERT_TRUE(Tools::MeasureInkRows(face, faceRows));
        ASSERT_TRUE(Tools::MeasureInkRows(lifted, liftedRows));
        // The whole ink moves up by the lift, glyph shapes untouched.
        const int lift = c.baseline - face.metrics.descentOffset;
        // Ink rows are measured from the cell's bottom edge, so lifting the ink raises both bottom
        // and top by the same amount.
        EXPECT_EQ(liftedRows.bottom, faceRows.bottom + lift);
        EXPECT_EQ(liftedRows.top, faceRows.top + lift);
        for (int i = 0; i < Engine::GlyphCount; ++i)
        {
            const Engine::BitmapGlyph& a = face.metrics.glyphs[i];
            const Engine::BitmapGlyph& b = lifted.metrics.glyphs[i];
            EXPECT_EQ(a.advance, b.advance);
            EXPECT_EQ(a.width, b.width);
            EXPECT_EQ(a.height, b.height);
        }
        // The measured box still lies on the ink: "|" measures exactly its inked rows.
        Renderer::Testing::FakeTextureScope textures;
        const std::string path = (folder / ("lifted" + std::to_string(c.pixels))).string();
        std::string reason;
        ASSERT_TRUE(Tools::WriteFont(lifted, path, &reason)) << reason;
        textures.SetSize(Core::String(path.c_str()) + ".png", lifted.picture.width, lifted.picture.height);
        const Engine::BitmapFont read{Core::String(path.c_str())};
        const Engine::BitmapGlyph bar = read.GetGlyph('|');
        // The glyph's top row in the cell, from the top, is the cell minus descent and ascent plus
        // its y offset; every row from there for bar.height rows must hold ink and no other row
        // may.
        const int topRow = c.cell - read.GetMetrics().descentOffset - read.GetMetrics().ascentOffset + bar.yOffset;
        const int i = '|' - 32;
        for (int y = 0; y < c.cell; ++y)
        {
            bool ink = false;
            for (int x = 0; x < c.cell; ++x)
                ink = ink || lifted.picture.Pixel((i % 10) * c.cell + x, (i / 10) * c.cell + y)[3] != 0;
            EXPECT_EQ(ink, y >= topRow && y < topRow + bar.height) << "row " << y;
        }
    }
    // A baseline that leaves no room for the ink is refused.
    Tools::FontSettings settings;
    settings.faceFile = EMBERHOLD_DEFAULT_FACE;
    settings.pixelSize = 16;
    settings.cellSize = 24;
    // Baseline 12 in a 24-pixel cell with pixel size 16 leaves too little room above it, and the
    // generator refuses it.
    settings.baseline = 12;
    Tools::GeneratedFont font;
    std::string reason;
    EXPECT_FALSE(Tools::GenerateFont(settings, font, &reason));
    EXPECT_NE(reason.find("does not fit"), std::string::npos) << reason;
}

TEST_F(ToolsTest, AnOutlineIsNeverCutByTheCellAndLeavesTheInkWhereItWas)
{
    if (std::string(EMBERHOLD_DEFAULT_FACE).empty())
        GTEST_SKIP() << "no face";
    const Tools::GeneratedFont plain = Generate(20, 28, 0, -1, 0);
    const Tools::GeneratedFont outlined = Generate(20, 28, 0, -1, 1);
    Tools::InkRows plainRows, outlinedRows;
    ASSERT_TRUE(Tools::MeasureInkRows(plain, plainRows));
    ASSERT_TRUE(Tools::MeasureInkRows(outlined, outlinedRows));
    // One row of outline below the lowest ink and above the highest, none cut off.
    EXPECT_EQ(outlinedRows.bottom, plainRows.bottom);
    // The glyph moves up one row and the outline adds one more above it, hence +2, while the
    // outline below lands on the old bottom row.
    EXPECT_EQ(outlinedRows.top, plainRows.top + 2);
    for (char code : {'I', 'W', 'j', '_', '|'})
    {
        SCOPED_TRACE(code);
        const auto [plainFirst, plainLast] = InkColumns(plain, code);
        const auto [first, last] = InkColumns(outlined, code);
        // The cell moves one column left on screen (x offset 1), the ink one right in the cell,
        // so the ink keeps its place and the outline has a column on each side.
        EXPECT_EQ(outlined.metrics.glyphs[code - 32].xOffset, 1.0f);
        // The ink moves one column right in the cell and the outline fills the column it left, so
        // the first inked column stays and the last grows by 1 + 1 = 2.
        EXPECT_EQ(first, plainFirst);
        EXPECT_EQ(last, plainLast + 2);
        // The glyph's width grows by one column for the outline.
        EXPECT_EQ(outlined.metrics.glyphs[code - 32].width, plain.metrics.glyphs[code - 32].width + 1);
    }
}

TEST_F(ToolsTest, ABaselineGivenWithAnOutlineKeepsTheInkInPlaceAndCutsTheOutlineUnderDescenders)
{
    // A halo added to a font whose texts must keep their place: the baseline where the plain
    // face has it, the outline under the descenders cut, never on the cell's last row.
    if (std::string(EMBERHOLD_DEFAULT_FACE).empty())
        GTEST_SKIP() << "no face";
    const Tools::GeneratedFont plain = Generate(20, 28, 0, -1, 0);
    const int baseline = plain.metrics.descentOffset;
    // Outline 3 with the baseline pinned to the plain face's descent, so the letters must not move
    // vertically.
    const Tools::GeneratedFont haloed = Generate(20, 28, 0, baseline, 3);
    EXPECT_EQ(haloed.metrics.descentOffset, baseline);
    Tools::InkRows plainRows, haloedRows;
    ASSERT_TRUE(Tools::MeasureInkRows(plain, plainRows));
    ASSERT_TRUE(Tools::MeasureInkRows(haloed, haloedRows));
    // The full three outline rows are added above the ink.
    EXPECT_EQ(haloedRows.top, plainRows.top + 3) << "the outline above whole";
    // Below, the outline is cut so the lowest inked row is 1 from the bottom, leaving the cell's
    // last row empty.
    EXPECT_EQ(haloedRows.bottom, 1) << "the outline below cut off the last row";
    const int cell = 28;
    for (const char code : {'I', 'j', 'g'})
    {
        SCOPED_TRACE(code);
        const int i = code - 32, cellX = (i % 10) * cell, cellY = (i / 10) * cell;
        // The letters' own pixels (opaque and light) stand where the plain face has its ink.
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x + 3 < cell; ++x)
            {
                const bool plainInk = plain.picture.Pixel(cellX + x, cellY + y)[3] == 255;
                // With outline 3 each letter pixel sits 3 columns right of where the plain face
                // has it, so x + 3 < cell keeps the comparison inside the cell.
                const std::uint8_t* p = haloed.picture.Pixel(cellX + x + 3, cellY + y);
                if (plainInk)
                {
                    // A letter pixel must stay opaque with full red, so the outline never paints
                    // over it.
                    EXPECT_TRUE(p[3] == 255 && p[0] == 255) << x << ", " << y;
                }
            }
        for (int x = 0; x < cell; ++x)
            EXPECT_EQ(haloed.picture.Pixel(cellX + x, cellY + cell - 1)[3], 0) << "column " << x;
    }
}

TEST_F(ToolsTest, NoInkLiesOnACellsTopOrBottomRow)
{
    // A text's glyph quads take their cells whole, and a filtered sample on a cell's edge takes
    // in the neighbouring cell's edge: ink there shows as a stray mark over or under a glyph.
    if (std::string(EMBERHOLD_DEFAULT_FACE).empty())
        GTEST_SKIP() << "no face";
    struct Case
    {
        int pixels, cell, outline;
    };
    // The cases mix cell sizes and outlines of 0, 1 and 2, so the guarantee holds with and without
    // outlines.
    for (const Case& c : {Case{20, 28, 0}, Case{20, 28, 1}, Case{28, 40, 2}, Case{15, 22, 1}})
    {
        SCOPED_TRACE(std::to_string(c.pixels) + " in " + std::to_string(c.cell) + ", outline " + std::to_string(c.outline));
        const Tools::GeneratedFont font = Generate(c.pixels, c.cell, 0, -1, c.outline);
        for (int i = 0; i < Engine::GlyphCount; ++i)
        {
            const int cellX = (i % 10) * c.cell, cellY = (i / 10) * c.cell;
            for (int x = 0; x < c.cell; ++x)
                for (const int row : {0, c.cell - 1})
                    EXPECT_EQ(font.picture.Pixel(cellX + x, cellY + row)[3], 0)
                        << "'" << static_cast<char>(i + 32) << "' row " << row;
        }
    }
}

TEST_F(ToolsTest, FixedFontsCarryTheGivenMetricsAndInkOnTheirMeasuredBoxes)
{
    Tools::FixedFontSettings settings;
    settings.name = "Fixed";
    // Only 'C' and '~' are given; each entry is code, advance, x offset and shift, and the shift
    // is read back as kerning.
    settings.glyphs = {{'C', 12, 0.5f, 1}, {'~', 3, 2.0f, -2}};
    const Tools::GeneratedFont font = Tools::MakeFixedFont(settings);
    EXPECT_EQ(font.picture.width, 256);
    EXPECT_EQ(font.picture.height, 256);

    const std::string path = (folder / "Fixed").string();
    std::string reason;
    ASSERT_TRUE(Tools::WriteFont(font, path, &reason)) << reason;
    Renderer::Testing::FakeTextureScope textures;
    // The reader is told the PNG is 256 by 256, matching the picture checked above.
    textures.SetSize(Core::String(path.c_str()) + ".png", 256, 256);
    const Engine::BitmapFont read{Core::String(path.c_str())};
    const Engine::FontMetrics& metrics = read.GetMetrics();
    EXPECT_EQ(metrics.cellSize, 16);
    EXPECT_EQ(metrics.lineHeight, 20);
    EXPECT_EQ(metrics.ascentOffset, 2);
    EXPECT_EQ(metrics.descentOffset, 3);
    const struct
    {
        char code;
        int advance;
        float xOffset;
        int shift;
    } glyphs[] = {{'A', 10, 0.0f, 0}, {'C', 12, 0.5f, 1}, {'~', 3, 2.0f, -2}, {' ', 10, 0.0f, 0}};
    for (const auto& g : glyphs)
    {
        SCOPED_TRACE(g.code);
        const Engine::BitmapGlyph glyph = read.GetGlyph(g.code);
        EXPECT_EQ(glyph.code, static_cast<std::uint16_t>(g.code));
        EXPECT_EQ(glyph.advance, g.advance);
        EXPECT_EQ(glyph.xOffset, g.xOffset);
        EXPECT_EQ(glyph.kerning, g.shift);
        EXPECT_EQ(glyph.width, 8);
        EXPECT_EQ(glyph.height, 12);
        EXPECT_EQ(glyph.yOffset, 1);
    }
    // "A"'s ink is the block its measured box names, from the cell's top-left.
    float width = 0, height = 0;
    read.MeasureText(Core::String("A"), width, height);
    EXPECT_EQ(width, 8.0f);
    // Same formula as for '|' above: cell 16, descent 3, ascent 2, y offset 1, so the ink begins
    // at row 12 from the cell's top.
    const int topRow = 16 - 3 - 2 + 1;
    const auto [first, last] = InkColumns(font, 'A');
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 7);
    Tools::InkRows rows;
    ASSERT_TRUE(Tools::MeasureInkRows(font, rows));
    // Rows are counted from the cell's bottom edge, so ink starting at row 12 of 16 tops out at 4.
    EXPECT_EQ(rows.top, 16 - topRow);
    EXPECT_EQ(rows.bottom, 0); // the 12 rows of the box run past the cell and are cut there
}
