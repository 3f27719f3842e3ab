/*
 * Tests bitmap fonts and text: glyph lookup and texture coordinates, metrics parsing and bad
 * metrics files, glyph layout into a quad mesh, measuring, the font cache, queued drawing,
 * copying, and saving. FontTest writes metrics files into a per-process temporary folder. It
 * registers a fake texture size for the matching .png before building a BitmapFont from the path
 * without an extension. FontFile's defaults, given in MeasureTextTakesTheWidestLine, are glyphs 8
 * by 12 with advance 10, 16-pixel cells and 20-unit lines, and tests change single glyphs from
 * there.
 */
#include "FontTestSupport.h"
#include "RenderTestSupport.h"
#include "SceneTestSupport.h"

#include "core/Core_File.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Engine;
using namespace SceneTesting;

class FontTest : public RenderTest
{
protected:
    FontTest()
    {
        // The process id in the folder name keeps concurrently running test processes from sharing
        // a folder.
        folder = std::filesystem::temp_directory_path() / ("emberhold_fonts_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~FontTest() override { std::filesystem::remove_all(folder); }

    // A font whose picture is `pictureSize` wide (a fake texture) and whose metrics are `file`.
    BitmapFontHandle MakeFont(const FontFile& file, int pictureSize = 256, const char* name = "font")
    {
        // Metrics are written to <path>.fbf and the picture is looked up as <path>.png, so both
        // must share the same stem.
        const std::string path = (folder / name).string();
        FontFile::Write(path + ".fbf", file.Bytes());
        textures.SetSize(Core::String(path + ".png"), pictureSize, pictureSize);
        return BitmapFontHandle(new BitmapFont(Core::String(path)));
    }

    TextHandle MakeText(const char* string, const BitmapFontHandle& font)
    {
        TextHandle text(new Text(string, false));
        text->SetFont(font);
        return text;
    }

    std::vector<float> VertexXs(const Text& text)
    {
        std::vector<float> xs;
        for (const auto& vertex : text.GetMesh()->vertices)
            xs.push_back(vertex.x);
        return xs;
    }

    std::filesystem::path folder;
    Renderer::Testing::FakeTextureScope textures;
};

TEST_F(FontTest, GlyphTexCoordsTenCellsToARowFromTheTopLeft)
{
    // A 256 picture with 16-pixel cells gives cells 0.0625 wide. Glyphs start at the space, ten to
    // a row from the top. 'A' is 33 places on, so it sits in column 3 of row 3: u 0.1875..0.25,
    // and v 0.75..0.8125 counting down from 1. Corners run bottom-left, bottom-right, top-right,
    // top-left.
    auto font = MakeFont(FontFile());
    float tc[8];
    font->GetGlyphTexCoords('A', tc);
    EXPECT_EQ(std::vector<float>(tc, tc + 8),
              (std::vector<float>{0.1875f, 0.75f, 0.25f, 0.75f, 0.25f, 0.8125f, 0.1875f, 0.8125f}));
    font->GetGlyphTexCoords(' ', tc);
    EXPECT_EQ(std::vector<float>(tc, tc + 8), (std::vector<float>{0.0f, 0.9375f, 0.0625f, 0.9375f, 0.0625f, 1.0f,
                                                                  0.0f, 1.0f}));
    float outside[8];
    // Code 200 is out of range and gets the space's coordinates.
    font->GetGlyphTexCoords(200, outside);
    EXPECT_EQ(std::vector<float>(outside, outside + 8), std::vector<float>(tc, tc + 8));
}

TEST_F(FontTest, GetGlyphOutsideThePrintableRangeGivesTheSpace)
{
    FontFile file;
    file.Glyph(' ').advance = 7;
    file.Glyph('~').advance = 3;
    auto font = MakeFont(file);
    // Negative codes, control codes and codes of 128 and above resolve to the space, while 127
    // stays itself.
    for (int code : {0, 9, 31, 128, 255, -1})
        EXPECT_EQ(font->GetGlyph(code).advance, 7) << code;
    EXPECT_EQ(font->GetGlyph('~').advance, 3);
    EXPECT_EQ(font->GetGlyph(127).code, 127);
    EXPECT_EQ(font->GetCellSize(), 16);
    EXPECT_EQ(font->GetLineHeight(), 20.0f);
}

TEST_F(FontTest, MissingOrMalformedMetricsLeaveEverythingZero)
{
    FontFile good;
    // These are three damaged copies of a good file: one byte short, and two with a header byte
    // changed, giving the "negative" and "huge" name cases.
    std::vector<std::uint8_t> shortFile = good.Bytes();
    shortFile.pop_back();
    std::vector<std::uint8_t> negativeName = good.Bytes();
    negativeName[3] = 0x80;
    std::vector<std::uint8_t> hugeName = good.Bytes();
    hugeName[2] = 0x10;
    const struct
    {
        const char* name;
        const std::vector<std::uint8_t>* bytes;
    } cases[] = {{"short", &shortFile}, {"negative", &negativeName}, {"huge", &hugeName}, {"missing", nullptr}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / c.name).string();
        if (c.bytes)
            FontFile::Write(path + ".fbf", *c.bytes);
        BitmapFont font{Core::String(path)};
        EXPECT_EQ(font.GetCellSize(), 0);
        EXPECT_EQ(font.GetGlyph('A').advance, 0);
        float width = -1, height = -1;
        font.MeasureText("AB", width, height);
        EXPECT_EQ(width, 0.0f);
        ASSERT_TRUE(font.GetTexture()); // the picture is still asked for
        EXPECT_EQ(std::string(font.GetTexture()->GetFileName().c_str()), path + ".png");
    }
    FontMetrics parsed;
    const auto bytes = good.Bytes();
    EXPECT_TRUE(parsed.Parse(bytes.data(), bytes.size()));
    // Glyphs are stored from the space on, so entry 33 is 'A' (65).
    EXPECT_EQ(parsed.glyphs[33].code, 65);
}

TEST_F(FontTest, LayoutPlacesGlyphsWithShiftAndKerning)
{
    FontFile file;
    for (char c : {'A', 'B'})
    {
        file.Glyph(c).advance = 10;
        file.Glyph(c).kerning = 1;
        file.Glyph(c).xOffset = 0.5f;
    }
    auto text = MakeText("AB", MakeFont(file));
    Math::Vector2D low, high;
    text->LayoutGlyphs(low, high);
    const auto xs = VertexXs(*text);
    // Two glyphs at six vertices each.
    ASSERT_EQ(xs.size(), 12u);
    // Corner order 1 2 3 3 4 1 of each quad; A at -0.5, B at 9 (shift 1 away from the line start).
    EXPECT_EQ(std::vector<float>(xs.begin(), xs.begin() + 6),
              (std::vector<float>{-0.5f, 15.5f, 15.5f, 15.5f, -0.5f, -0.5f}));
    EXPECT_EQ(xs[6], 9.0f);
    EXPECT_EQ(low.x, -0.5f);
    // high.x is the end of B's 16-wide quad, 9 + 16 = 25, and high.y is one cell.
    EXPECT_EQ(high.x, 25.0f);
    EXPECT_EQ(high.y, 16.0f);
    // The single batch spans vertices 0 to 11.
    EXPECT_EQ(text->GetMesh()->batches.at(0), (MeshBatch{0, 11, -1, 1}));
    EXPECT_EQ(text->GetEffect()->GetTexture(1), text->GetFont()->GetTexture());
    // Texture coordinates follow the corners.
    float tc[8];
    text->GetFont()->GetGlyphTexCoords('B', tc);
    // Vertex 8 is B's third vertex, which is corner 3 in the order 1 2 3 3 4 1, so it takes tc[4]
    // and tc[5].
    EXPECT_EQ(text->GetMesh()->texCoords[8], (TexCoord{tc[4], tc[5]}));
}

TEST_F(FontTest, LayoutOfControlCharactersAndBlankQuads)
{
    FontFile file;
    file.Glyph(' ').advance = 6;
    auto font = MakeFont(file);
    const struct
    {
        const char* string;
        float lastX, lastY; // first vertex of the last quad
    } cases[] = {
        {"A\nB", 0.0f, -20.0f},  // line feed: down a line, back to x 0
        {"A\rB", 10.0f, 0.0f},   // carriage return: the pen stays
        {"A\tB", 34.0f, 0.0f},   // tab: four spaces
        {"A B", 16.0f, 0.0f},    // space
        {"A\x01" "B", 16.0f, 0.0f}, // other control bytes draw as the space glyph
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.string);
        auto text = MakeText(c.string, font);
        Math::Vector2D low, high;
        text->LayoutGlyphs(low, high);
        const auto& vertices = text->GetMesh()->vertices;
        // Three characters give three quads even when the middle one is a control byte, so vertex
        // 12 starts the last quad.
        ASSERT_EQ(vertices.size(), 18u);
        EXPECT_EQ(vertices[12].x, c.lastX);
        EXPECT_EQ(vertices[12].y, c.lastY);
    }
    // A blank quad sits at the pen with no size and does not widen the box.
    auto spaces = MakeText("A  ", font);
    Math::Vector2D low, high;
    spaces->LayoutGlyphs(low, high);
    EXPECT_EQ(spaces->GetMesh()->vertices[17], Math::Vector3D(22.0f, 0.0f, 0.0f));
    // The box stays at A's 16-wide cell, because the blank quads add no width.
    EXPECT_EQ(high.x, 16.0f);
    float tc[8];
    font->GetGlyphTexCoords(' ', tc);
    auto control = MakeText("\x01", font);
    control->LayoutGlyphs(low, high);
    // A control byte's quad takes the space's texture coordinates.
    EXPECT_EQ(control->GetMesh()->texCoords[0], (TexCoord{tc[0], tc[1]}));
}

TEST_F(FontTest, MeasureTextTakesTheWidestLine)
{
    FontFile file; // width 8, height 12, advance 10, y offset 1; ascent 2, descent 3, cell 16, line 20
    file.Glyph(' ').advance = 6;
    auto font = MakeFont(file);
    const struct
    {
        const char* string;
        float width, height;
    } cases[] = {
        {"", 0.0f, 0.0f},
        {"A", 8.0f, 12.0f},
        {"AB", 18.0f, 12.0f},
        {"AB\nA", 21.0f, 32.0f}, // the line feed's own box is one unit wide at the pen
        {"A\nAB", 18.0f, 32.0f},
        {"AB\r\nA", 18.0f, 32.0f},
        {"A\rB", 8.0f, 12.0f},
        {" ", 6.0f, 1.0f},
        {"\t", 24.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        float width = -1.0f, height = -1.0f;
        font->MeasureText(c.string, width, height);
        EXPECT_EQ(width, c.width) << c.string;
        EXPECT_EQ(height, c.height) << c.string;
    }
}

TEST_F(FontTest, FontCacheSharesByNameAndEmptyMeansTheDefault)
{
    FontCache cache;
    // The newest cache becomes the instance.
    EXPECT_EQ(FontCache::GetInstance(), &cache);
    const std::string path = (folder / "cached").string();
    auto first = cache.GetFont(Core::String(path));
    EXPECT_EQ(cache.GetFont(Core::String(path)), first);
    // An empty name resolves to the default font below the executable's Resources\Fonts folder.
    auto fallback = cache.GetFont("");
    EXPECT_EQ(fallback->GetPath(), Core::String(PAL::GetExecutableDirectory()) +
                                       "\\Resources\\Fonts\\DefaultFont\\DefaultFont");
    // Two fonts are cached: the named path and the default.
    EXPECT_EQ(cache.GetCount(), 2u);
    EXPECT_EQ(GetFloatMax(), 3.4028235e38f);
}

TEST_F(FontTest, TextDrawQueuesItsMeshCulledUnlessOverlayAndCopiesOwnTheirEffect)
{
    auto font = MakeFont(FontFile());
    Core::ObjectHandle<TransformationGroup> holder(new TransformationGroup());
    Core::ObjectHandle<Camera> camera(new Camera(45.0f, 0.1f, 10000.0f));
    root->AddChild(holder);
    holder->AddChild(camera);
    holder->SetTransform(Translation(0.0f, 0.0f, 500.0f));
    Core::ObjectHandle<TransformationGroup> near(new TransformationGroup()), far(new TransformationGroup());
    root->AddChild(near);
    root->AddChild(far);
    far->SetTransform(Translation(100000.0f, 0.0f, 0.0f));
    auto shown = MakeText("Hi", font);
    shown->SetModulationColor(Color(0.1f, 0.2f, 0.3f, 0.9f));
    shown->SetOpacity(0.5f);
    auto culled = MakeText("Far", font);
    auto overlay = MakeText("HUD", font);
    overlay->SetOverlay(true);
    auto empty = MakeText("", font);
    near->AddChild(shown);
    near->AddChild(empty);
    far->AddChild(culled);
    far->AddChild(overlay);
    root->UpdateAsCurrent(0.0f);
    ViewportHandle viewport(new Viewport(0, 0, 800, 600, 0));
    renderer->ClearLog();
    root->RenderView(camera, viewport);
    // Only "Hi" (red 0.1) and the overlay (default red 1.0) are drawn. The empty text queues
    // nothing, and "Far" is culled.
    EXPECT_EQ(RedAtDraws(), (std::vector<float>{0.1f, 1.0f}));
    const auto ranges = renderer->FindCalls("DrawRange");
    ASSERT_EQ(ranges.size(), 2u);
    // Each DrawRange covers six vertices per glyph: two glyphs give 0..11, three give 0..17.
    EXPECT_EQ(ranges[0]->values, (std::vector<double>{0, 11}));
    EXPECT_EQ(ranges[1]->values, (std::vector<double>{0, 17}));

    // The copy shares the font but gets its own effect and mesh.
    TextHandle copy(shown->Create());
    EXPECT_EQ(copy->GetFont(), shown->GetFont());
    EXPECT_NE(copy->GetEffect(), shown->GetEffect());
    EXPECT_NE(copy->GetMesh(), shown->GetMesh());
    EXPECT_EQ(copy->GetText(), "Hi");
    EXPECT_EQ(copy->GetOpacity(), 0.5f);
    EXPECT_STREQ(copy->GetClassName(), "Engine::Text");
}

TEST_F(FontTest, SaveAndLoadRebuildTheFontPathBelowTheFontsFolder)
{
    const std::string exe = PAL::GetExecutableDirectory();
    const struct
    {
        const char* stored;
        std::string loadedAs;
    } cases[] = {{"C:\\game\\Resources\\Fonts\\Arial\\Arial", exe + "\\Resources\\Fonts\\Arial\\Arial"},
                 {"/tmp/fonts/Mono", exe + "\\Resources\\Fonts\\Mono\\Mono"},
                 {"..", exe + "\\Resources\\Fonts\\DefaultFont\\DefaultFont"},
                 {"", exe + "\\Resources\\Fonts\\DefaultFont\\DefaultFont"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        TextHandle text(new Text("Score: 10", false));
        text->SetFont(BitmapFontHandle(new BitmapFont(c.stored)));
        text->SetModulationColor(Color(0.5f, 0.25f, 1.0f, 1.0f));
        text->SetOpacity(0.75f);
        Core::MemoryFile out;
        out.WriteObject(text.Get());
        Core::MemoryFile in(out.GetBuffer().GetData(), out.GetBuffer().GetSize());
        TextHandle loaded;
        Core::ReadHandle(in, loaded);
        ASSERT_FALSE(in.HasFailed());
        ASSERT_TRUE(loaded);
        // Loading consumes the whole stream.
        EXPECT_EQ(in.GetBytesLeft(), 0u);
        EXPECT_EQ(loaded->GetText(), "Score: 10");
        ASSERT_TRUE(loaded->GetFont());
        EXPECT_EQ(std::string(loaded->GetFont()->GetPath().c_str()), c.loadedAs);
        EXPECT_EQ(loaded->GetModulationColor(), Color(0.5f, 0.25f, 1.0f, 1.0f));
        EXPECT_EQ(loaded->GetOpacity(), 0.75f);
        EXPECT_TRUE(loaded->GetEffect());
    }
}

} // namespace
