/*
 * Tests for GUI::Graphics, exercised through the fixture's `graphics` object and its draw queue.
 * SetupImage fills a render record from the current colour, opacity, order, clip and flips.
 * SubmitImage, DrawImage and SubmitText decide which records reach the queue. Reset restores the
 * defaults, and the clip follows the renderer's screen size. Save and Load round-trip every
 * setting, with the font written by name and resolved again through the font cache; a load that
 * fails leaves the object unchanged.
 */
#include "GuiTestSupport.h"

#include "gui/Gui_Folders.h"

namespace
{

using namespace GuiTesting;
using GUI::TexCoord;

class GraphicsTest : public GuiTest
{
protected:
    // Each record is made on the heap and held by a counted handle; the queueing test shows that
    // only such counted records are taken by the queue.
    Core::ObjectHandle<Engine::TextRenderContext> Record() { return new Engine::TextRenderContext(); }
};

TEST_F(GraphicsTest, ConstructionAndResetGiveTheDefaults)
{
    // The same checks run after construction and after Reset, so Reset must bring back exactly the
    // constructed defaults for every one of these values.
    auto expectDefaults = [this](const char* when) {
        EXPECT_EQ(graphics.GetColor(), Color::White) << when;
        // The default clip is the whole screen, 800 x 600 here, which is the size of the fixture's
        // renderer.
        EXPECT_FALSE(GUI::IsRectangleDifferent(graphics.GetClipRectangle(), GUI::NRectangle(0, 0, 800, 600))) << when;
        EXPECT_EQ(graphics.GetOrder(), 0.0f) << when;
        EXPECT_EQ(graphics.GetOpacity(), 1.0f) << when;
        EXPECT_EQ(graphics.GetExtraInt(), 1) << when;
        EXPECT_EQ(graphics.GetExtraShort(), 0xAAAA) << when;
        EXPECT_FALSE(graphics.GetExtraFlag()) << when;
        EXPECT_FALSE(graphics.IsFlipHorizontal()) << when;
        EXPECT_FALSE(graphics.IsFlipVertical()) << when;
        EXPECT_FALSE(graphics.IsSmooth()) << when;
    };
    expectDefaults("constructed");
    // SetSmooth picks between these two effects: nearest filtering when off, linear filtering when
    // on.
    EXPECT_EQ(graphics.GetImageEffect()->GetTextureState()->filter, Renderer::TextureFilterNearest);
    EXPECT_EQ(graphics.GetSmoothImageEffect()->GetTextureState()->filter, Renderer::TextureFilterLinear);
    ASSERT_TRUE(graphics.GetTexturedAlphaEffect());
    ASSERT_TRUE(graphics.GetBlankTexture());
    EXPECT_EQ(graphics.GetBlankTexture()->GetFileName(), GUI::GetSkinFile("White.png"));
    EXPECT_TRUE(graphics.GetBlankTexture()->HasMipmaps());

    // The path does not exist; only the handle's identity is compared later, so nothing needs to
    // load.
    const Engine::BitmapFontHandle font(new Engine::BitmapFont(Core::String((folder / "none").string())));
    graphics.SetFont(font);
    graphics.SetColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
    graphics.SetClipRectangle(GUI::NRectangle(1, 2, 3, 4));
    graphics.SetOrder(3);
    graphics.SetOpacity(0.25f);
    graphics.SetExtraValues(9, 7, true);
    graphics.SetFlipHorizontal(true);
    graphics.SetFlipVertical(true);
    graphics.SetSmooth(true);
    // Every value checked by expectDefaults was changed above, so each one must come back through
    // Reset.
    graphics.Reset();
    expectDefaults("reset");
    // Reset leaves the font alone.
    EXPECT_EQ(graphics.GetFont(), font);
}

TEST_F(GraphicsTest, SetupImageClipsColoursAndOrders)
{
    const Renderer::TextureHandle texture = Renderer::CreateTexture("picture.png", false);
    auto record = Record();
    graphics.SetClipRectangle(GUI::NRectangle(0, 0, 50, 100));
    graphics.SetColor(Color(0.25f, 0.5f, 0.75f, 0.1f));
    graphics.SetOpacity(0.6f);
    graphics.SetOrder(12.5f);
    // The clip's right edge at 50 cuts the rectangle (25, 10, 50 x 20) in half, so the record
    // keeps only x 25 to 50.
    graphics.SetupImage(*record, GUI::TRectangle(25, 10, 50, 20), texture);

    EXPECT_TRUE(record->visible);
    EXPECT_EQ(record->effect, graphics.GetImageEffect().Get());
    EXPECT_EQ(record->texture, texture);
    EXPECT_EQ(record->color, Color(0.25f, 0.5f, 0.75f, 0.6f)); // opacity is the alpha
    EXPECT_EQ(record->order, 12.5f);
    // Corners go round from (left, bottom): (25, 10), then right, then up to y 10 + 20 = 30.
    const Math::Vector3D corners[4] = {{25, 10, 0}, {50, 10, 0}, {50, 30, 0}, {25, 30, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record->corners[i], corners[i]) << i;
    // Only 25 of the 50 units survive the clip, so u stops at 25 / 50 = 0.5, while v spans the
    // whole height.
    const TexCoord expected[4] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(record->texCoords[i], expected[i]) << i;

    graphics.SetSmooth(true);
    graphics.SetupImage(*record, GUI::TRectangle(25, 10, 50, 20), texture);
    EXPECT_EQ(record->effect, graphics.GetSmoothImageEffect().Get());

    // Clipped away: invisible, and not queued.
    graphics.SetupImage(*record, GUI::TRectangle(49.5f, 10, 50, 20), texture);
    // The rectangle starts at 49.5, so only half a unit is left inside the clip; the record is
    // marked invisible.
    EXPECT_FALSE(record->visible);
    // DrawImage of an invisible record adds nothing to the queue.
    graphics.DrawImage(record);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(GraphicsTest, FlipsReorderTheTextureCorners)
{
    struct Case
    {
        bool horizontal, vertical;
        TexCoord corners[4];
    };
    // A horizontal flip swaps u between the left and right corners, and a vertical flip swaps v
    // between the bottom and top corners.
    const Case cases[] = {
        {false, false, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {true, false, {{1, 0}, {0, 0}, {0, 1}, {1, 1}}},
        {false, true, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {true, true, {{1, 1}, {0, 1}, {0, 0}, {1, 0}}}, // half a turn
    };
    auto record = Record();
    for (const Case& c : cases)
    {
        graphics.SetFlipHorizontal(c.horizontal);
        graphics.SetFlipVertical(c.vertical);
        // A null texture is enough here, since only the texture coordinates are checked.
        graphics.SetupImage(*record, GUI::TRectangle(10, 10, 20, 20), Renderer::TextureHandle());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(record->texCoords[i], c.corners[i]) << c.horizontal << c.vertical << " vertex " << i;
    }
}

TEST_F(GraphicsTest, OnlyVisibleCountedRecordsAreQueued)
{
    const Renderer::TextureHandle texture = Renderer::CreateTexture("picture.png", false);
    auto shown = Record();
    graphics.SetupImage(*shown, GUI::TRectangle(10, 10, 20, 20), texture);
    auto hidden = Record();
    graphics.SetupImage(*hidden, GUI::TRectangle(10, 10, 20, 20), texture);
    hidden->visible = false;
    graphics.SubmitImage(*shown);
    graphics.SubmitImage(*hidden);
    graphics.DrawImage(shown);
    graphics.DrawImage(Core::ObjectHandle<Engine::TextRenderContext>());
    {
        // Nobody counts this one: the queue must not take (and later free) it.
        Engine::TextRenderContext loose;
        graphics.SetupImage(loose, GUI::TRectangle(10, 10, 20, 20), texture);
        graphics.SubmitImage(loose);
    }
    // Both entries are the one shown record: SubmitImage and DrawImage each queue it, and the
    // queue keeps the duplicate. The hidden record, the null handle and the stack record are all
    // refused.
    ASSERT_EQ(Queued().size(), 2u);
    EXPECT_EQ(Queued()[0], shown.Get());
    EXPECT_EQ(Queued()[1], shown.Get());

    Core::ObjectHandle<Engine::StringRenderContext> text(new Engine::StringRenderContext());
    graphics.SubmitText(*text); // no effect or texture yet: the queue refuses it
    text->effect = graphics.GetImageEffect();
    text->texture = texture;
    text->visible = false;
    // Even with an effect and a texture, an invisible text record stays out of the queue.
    graphics.SubmitText(*text);
    EXPECT_EQ(Queued().size(), 2u);
    text->visible = true;
    graphics.SubmitText(*text);
    EXPECT_EQ(Queued().size(), 3u);
}

TEST_F(GraphicsTest, TheScreenSizeComesFromTheRenderer)
{
    EXPECT_EQ(GUI::GetScreenWidth(), 800);
    EXPECT_EQ(GUI::GetScreenHeight(), 600);
    // While this recording renderer exists, the screen size reads 320 x 200.
    auto small = Renderer::Testing::CreateRecordingRenderer(320, 200);
    EXPECT_EQ(GUI::GetScreenWidth(), 320);
    // Reset takes the clip from the current screen size, giving 0, 0, 320, 200.
    graphics.Reset();
    EXPECT_FALSE(GUI::IsRectangleDifferent(graphics.GetClipRectangle(), GUI::NRectangle(0, 0, 320, 200)));
}

TEST_F(GraphicsTest, SaveAndLoadRoundTripWithTheFontByName)
{
    Engine::FontCache cache;
    graphics.SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    graphics.SetClipRectangle(GUI::NRectangle(5, 6, 70, 80));
    graphics.SetOrder(2.5f);
    graphics.SetOpacity(0.75f);
    graphics.SetExtraValues(-3, 0x1234, true);
    graphics.SetFlipVertical(true);
    graphics.SetSmooth(true);
    graphics.SetFont(cache.GetFont(GUI::GetFontPath("DefaultFont")));
    Core::MemoryFile file;
    graphics.Save(file);
    // Colour, clip, order, opacity, int, short, four flags, then the name "DefaultFont".
    EXPECT_EQ(file.GetBuffer().GetSize(), 16u + 16u + 4u + 4u + 4u + 2u + 4u + 4u + 11u);

    GUI::Graphics loaded;
    loaded.Load(file);
    ASSERT_FALSE(file.HasFailed());
    EXPECT_EQ(loaded.GetColor(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FALSE(GUI::IsRectangleDifferent(loaded.GetClipRectangle(), GUI::NRectangle(5, 6, 70, 80)));
    EXPECT_EQ(loaded.GetOrder(), 2.5f);
    EXPECT_EQ(loaded.GetOpacity(), 0.75f);
    EXPECT_EQ(loaded.GetExtraInt(), -3);
    EXPECT_EQ(loaded.GetExtraShort(), 0x1234);
    EXPECT_TRUE(loaded.GetExtraFlag());
    EXPECT_FALSE(loaded.IsFlipHorizontal());
    EXPECT_TRUE(loaded.IsFlipVertical());
    EXPECT_TRUE(loaded.IsSmooth());
    // Load resolves the name through the font cache, which is still alive here, so it gets the
    // very same font object.
    EXPECT_EQ(loaded.GetFont(), graphics.GetFont()); // the cached font of that path
}

TEST_F(GraphicsTest, LoadedFontNamesAreCutAndAnEmptyNameMeansNoFont)
{
    Engine::FontCache cache;
    struct Case
    {
        const char* saved;
        const char* fontPath; // null: no font
    };
    const Case cases[] = {
        {"", nullptr},
        {"..", nullptr},
        {"C:\\elsewhere\\Evil", "Evil"},
        {"../../Other", "Other"},
    };
    for (const Case& c : cases)
    {
        Core::MemoryFile file;
        GUI::Graphics source;
        source.Save(file);
        // Replace the saved name (an empty string: four zero bytes at the end).
        file.GetBuffer().bytes.resize(file.GetBuffer().GetSize() - 4);
        file << Core::String(c.saved);
        // A font is set before each load, so the no-font cases prove that Load clears it.
        graphics.SetFont(cache.GetFont(GUI::GetFontPath("DefaultFont")));
        graphics.Load(file);
        ASSERT_FALSE(file.HasFailed()) << c.saved;
        if (!c.fontPath)
            EXPECT_FALSE(graphics.GetFont()) << c.saved;
        else
        {
            ASSERT_TRUE(graphics.GetFont()) << c.saved;
            EXPECT_EQ(graphics.GetFont()->GetPath(), GUI::GetFontPath(c.fontPath)) << c.saved;
        }
    }
}

TEST_F(GraphicsTest, AFailedLoadChangesNothing)
{
    Core::MemoryFile file;
    GUI::Graphics source;
    source.SetOrder(9);
    source.Save(file);
    // One byte short, so the read fails partway through.
    Core::MemoryFile truncated(file.GetBuffer().GetData(), file.GetBuffer().GetSize() - 1);
    graphics.SetOrder(4);
    graphics.Load(truncated);
    EXPECT_TRUE(truncated.HasFailed());
    // The order of 9 read before the failure is not applied; the earlier 4 stays.
    EXPECT_EQ(graphics.GetOrder(), 4.0f);
}

} // namespace
