#include "GuiTestSupport.h"

#include <string>

namespace
{

using namespace GuiTesting;
using GUI::TexCoord;

// Fonts written with exact metrics: cell 16 on a 256 x 256 picture, line height 20, every
// glyph 10 wide with advance 10, x offset 0 and shift 0 unless a case says otherwise.
class DrawBatchTest : public GuiTest
{
protected:
    Engine::BitmapFontHandle Font(const std::vector<GlyphMetrics>& special = {})
    {
        return WriteFont("font" + std::to_string(fontCount++), special);
    }

    Engine::StringRenderContextHandle Batch(float x, float y, const std::string& text,
                                            const Engine::BitmapFontHandle& font)
    {
        Engine::StringRenderContextHandle record(new Engine::StringRenderContext());
        graphics.DrawBatch(record, x, y, Core::String(text), font);
        return record;
    }

    // Quad k's left and bottom.
    static std::pair<float, float> Corner(const Engine::StringRenderContext& record, std::size_t quad)
    {
        return {record.vertices[quad * 4].x, record.vertices[quad * 4].y};
    }

    int fontCount = 0;
};

TEST_F(DrawBatchTest, PlacesGlyphsAlongThePen)
{
    const Engine::BitmapFontHandle font = Font({{'C', 10, 0.5f, 1}});
    struct Case
    {
        const char* what;
        float x, y;
        std::string text;
        std::vector<std::pair<float, float>> quads;
    };
    const Case cases[] = {
        {"plain", 100, 200, "AB", {{100, 200}, {110, 200}}},
        {"space", 100, 200, "A B", {{100, 200}, {120, 200}}},
        {"tab: four spaces", 100, 200, "A\tB", {{100, 200}, {150, 200}}},
        {"line feed", 100, 200, "A\nB", {{100, 200}, {100, 180}}},
        {"carriage return: nothing", 100, 200, "A\rB", {{100, 200}, {110, 200}}},
        {"control code: a space, no quad", 100, 200, "A\x01" "B", {{100, 200}, {120, 200}}},
        {"high code: a space, no quad", 100, 200, "A\xC8" "B", {{100, 200}, {120, 200}}},
        // Pen not at 0: the offset 0.5 rounds up to 1 and the shift 1 moves the pen first;
        // the quad's left is the origin minus the rounded offset, and the shift is taken off
        // again after the advance.
        {"offset and shift", 100, 200, "CA", {{100, 200}, {110, 200}}},
        // Pen at 0: the offset stays 0.5 and no shift is added before; after the advance the
        // pen is not 0, so the shift is taken off.
        {"offset and shift at 0", 0, 200, "CA", {{-0.5f, 200}, {9, 200}}},
    };
    graphics.SetClipRectangle(GUI::NRectangle(-50, -50, 1000, 1000));
    for (const Case& c : cases)
    {
        const auto record = Batch(c.x, c.y, c.text, font);
        EXPECT_TRUE(record->visible) << c.what;
        ASSERT_EQ(record->vertices.size(), c.quads.size() * 4) << c.what;
        ASSERT_EQ(record->texCoords.size(), c.quads.size() * 4) << c.what;
        ASSERT_EQ(record->indices.size(), c.quads.size() * 6) << c.what;
        for (std::size_t k = 0; k < c.quads.size(); ++k)
        {
            EXPECT_EQ(Corner(*record, k), c.quads[k]) << c.what << " quad " << k;
            EXPECT_EQ(record->vertices[k * 4 + 2].x, c.quads[k].first + 16) << c.what << " quad " << k;
            EXPECT_EQ(record->vertices[k * 4 + 2].y, c.quads[k].second + 16) << c.what << " quad " << k;
        }
    }
}

TEST_F(DrawBatchTest, FillsTextureCoordinatesIndicesAndDrawingValues)
{
    const Engine::BitmapFontHandle font = Font();
    graphics.SetColor(Color(0.2f, 0.4f, 0.6f, 0.1f));
    graphics.SetOpacity(0.5f);
    graphics.SetOrder(3.1f);
    const auto record = Batch(100, 200, "AB", font);
    EXPECT_EQ(record->effect, graphics.GetImageEffect().Get());
    EXPECT_EQ(record->texture, font->GetTexture());
    EXPECT_EQ(record->color, Color(0.2f, 0.4f, 0.6f, 0.5f));
    EXPECT_EQ(record->order, 3.1f);
    EXPECT_EQ(record->indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // "A" (glyph 33) lies in column 3, row 3 of the 256 x 256 picture.
    const TexCoord a[4] = {{0.1875f, 0.75f}, {0.25f, 0.75f}, {0.25f, 0.8125f}, {0.1875f, 0.8125f}};
    for (int corner = 0; corner < 4; ++corner)
        EXPECT_EQ(record->texCoords[corner], a[corner]) << corner;
    EXPECT_TRUE(record->HasEffect());
}

TEST_F(DrawBatchTest, ClippedGlyphsKeepTheirAdvanceAndIndicesCountOnlyKeptGlyphs)
{
    const Engine::BitmapFontHandle font = Font();
    // The clip starts at 117: "A" (100..116) goes, "B" (110..126) is cut, "C" (120..136) stays.
    graphics.SetClipRectangle(GUI::NRectangle(117, 0, 800, 600));
    const auto record = Batch(100, 200, "ABC", font);
    ASSERT_TRUE(record->visible);
    ASSERT_EQ(record->vertices.size(), 8u);
    EXPECT_EQ(Corner(*record, 0), (std::pair{117.0f, 200.0f}));
    EXPECT_EQ(Corner(*record, 1), (std::pair{120.0f, 200.0f}));
    EXPECT_EQ(record->indices, (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // "B" is glyph 34: column 4, u from 0.25 to 0.3125, cut by 7 of 16 pixels on the left.
    EXPECT_FLOAT_EQ(record->texCoords[0].u, 0.25f + 0.0625f * 7 / 16);
    EXPECT_FLOAT_EQ(record->texCoords[1].u, 0.3125f);
}

TEST_F(DrawBatchTest, TextOutsideTheClipGivesAnInvisibleEmptyRecord)
{
    const Engine::BitmapFontHandle font = Font();
    Engine::StringRenderContextHandle record(new Engine::StringRenderContext());
    graphics.DrawBatch(record, 100, 200, "AB", font);
    ASSERT_FALSE(record->vertices.empty());
    graphics.SetClipRectangle(GUI::NRectangle(0, 0, 50, 50));
    graphics.DrawBatch(record, 100, 200, "AB", font);
    EXPECT_FALSE(record->visible);
    EXPECT_TRUE(record->vertices.empty());
    EXPECT_TRUE(record->texCoords.empty());
    EXPECT_TRUE(record->indices.empty());
    graphics.SubmitText(*record);
    EXPECT_TRUE(Queued().empty());

    graphics.Reset();
    graphics.DrawBatch(record, 100, 200, "", font);
    EXPECT_FALSE(record->visible);
    graphics.DrawBatch(record, 100, 200, "AB", Engine::BitmapFontHandle());
    EXPECT_FALSE(record->visible);
}

TEST_F(DrawBatchTest, AtMostSixteenThousandQuadsAreKept)
{
    const Engine::BitmapFontHandle font = Font();
    graphics.SetClipRectangle(GUI::NRectangle(-1e9f, -1e9f, 2e9f, 2e9f));
    const auto record = Batch(0, 0, std::string(GUI::MaximumGlyphQuads + 10, 'A'), font);
    EXPECT_EQ(record->vertices.size(), GUI::MaximumGlyphQuads * 4);
    EXPECT_EQ(record->indices.size(), GUI::MaximumGlyphQuads * 6);
    EXPECT_EQ(record->indices.back(), 65535);
}

} // namespace
