// GUI records drawn through the OpenGL renderer and the render queue over a cleared scene
// (Mesa under Xvfb in the test script), read back as pixels; skipped without a display.

#include "core/Core_File.h"
#include "gui/Gui_Cursor.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_GuiImage.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_RenderQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The read-back buffer holds kWidth by kHeight RGB triples, and PixelAt indexes it row by row with
// this width.
constexpr int kWidth = 200;
constexpr int kHeight = 150;

// The channels are ints so that read-back bytes can be compared and printed as numbers. The
// defaulted == serves EXPECT_EQ, and the operator<< below names both colours when a probe fails.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// kScene is the clear colour: SetUp passes 0, 0 and 64/255 (about 0.251) to ClearAll. A probe
// expecting kScene therefore checks that nothing was drawn there.
const Rgb kScene{0, 0, 64};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};

class GuiDrawGLTest : public ::testing::Test
{
protected:
    // The folder name carries the process id and the test name, so each test writes its skin to
    // its own place. The window must exist before the renderer, which is created from settings
    // that point at it. The queue is bound to that renderer, and the Graphics object is installed
    // as the global instance before anything is drawn.
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("emberhold_gui_gl_" + std::to_string(::getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        // When the window has no handle the test is skipped before any renderer is made, so the
        // test body is not run.
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<Renderer::RendererInit>();
        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        ASSERT_TRUE(renderer);
        queue = std::make_unique<Engine::RenderQueue>();
        queue->SetRenderer(renderer.Get());
        graphics = std::make_unique<GUI::Graphics>();
        GUI::Graphics::SetInstance(graphics.get());
        renderer->ClearAll(Color(kScene.r / 255.0f, kScene.g / 255.0f, kScene.b / 255.0f, 1.0f), 1.0f, 0);
    }

    // Objects are released in the reverse order of SetUp. The global instance is cleared before
    // its Graphics is destroyed, the queue before the renderer it points at, and the renderer
    // before the library and window it was built on.
    void TearDown() override
    {
        GUI::Graphics::SetInstance(nullptr);
        graphics.reset();
        queue.reset();
        renderer = Renderer::RendererHandle();
        library.reset();
        window.reset();
        std::filesystem::remove_all(folder);
    }

    // A 16 x 16 skin, one record over the whole picture with borders of 4: corners red,
    // borders green, centre blue; the bottom-left pixel transparent, its right neighbour half.
    Core::String WriteTestSkin()
    {
        PAL::Bitmap bitmap;
        bitmap.width = 16;
        bitmap.height = 16;
        bitmap.pixels.resize(16 * 16 * 4);
        for (int row = 0; row < 16; ++row)
            for (int x = 0; x < 16; ++x)
            {
                // Bitmap rows are counted from the top, while y counts from the bottom. This lets
                // the 4 and 12 bounds below be read in the same bottom-up sense as the window's
                // pixels.
                const int y = 15 - row; // from the bottom
                // Worked cases: x 2, y 14 is both side and edge, so red; x 8, y 2 is only edge, so
                // green; x 8, y 8 is neither, so blue.
                const bool side = x < 4 || x >= 12, edge = y < 4 || y >= 12;
                const Rgb c = side && edge ? kRed : (side || edge ? kGreen : kBlue);
                std::uint8_t* p = bitmap.Pixel(x, row);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
                p[3] = 255;
            }
        // Row 15 is y 0, so pixel (0, 15) is the picture's bottom-left corner; its alpha is set to
        // 0, and the pixel to its right gets alpha 128.
        bitmap.Pixel(0, 15)[3] = 0;
        bitmap.Pixel(1, 15)[3] = 128;
        const std::string base = (folder / "Test").string();
        EXPECT_TRUE(PAL::SavePng(base + ".png", bitmap));
        Core::DiskFile file(Core::String(base + ".gui"), Core::DiskFile::WriteMode);
        // The 4 and 12 in the record match the side and edge bounds used to colour the bitmap.
        GUI::WriteSkinStates(file, {GUI::SkinState{0, 0, 16, 16, 4, 12, 4, 12}});
        EXPECT_TRUE(file.Close());
        // The .png and .gui files share this base name, which is returned without an extension.
        return Core::String(base);
    }

    // Everything drawn since SetUp is only queued until DrawScreenObjects runs, so pixels must be
    // read after it and never before.
    void DrawAndReadBack()
    {
        queue->DrawScreenObjects();
        renderer->ReadPixels(pixels);
    }

    Rgb PixelAt(int x, int y) const
    {
        // Worked example: x 1, y 2 gives (2 * 200 + 1) * 3 = 1203. The probes in the tests count y
        // upwards from the bottom of the window.
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    std::filesystem::path folder;
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<Renderer::RendererInit> library;
    Renderer::RendererHandle renderer;
    std::unique_ptr<Engine::RenderQueue> queue;
    std::unique_ptr<GUI::Graphics> graphics;
    std::vector<std::uint8_t> pixels;
};

TEST_F(GuiDrawGLTest, ASkinKeepsItsCornersAndStretchesItsBordersAtTwoSizes)
{
    const Core::String skin = WriteTestSkin();
    struct Placement
    {
        int x, y, w, h;
    };
    // A 40 x 30 and a 110 x 100 placement stretch the borders by different amounts, while the
    // 4-pixel corners must stay the same at both sizes.
    const Placement placements[] = {{10, 10, 40, 30}, {70, 20, 110, 100}};
    std::vector<Core::ObjectHandle<GUI::GuiImage>> images;
    for (const Placement& p : placements)
    {
        images.emplace_back(new GUI::GuiImage(skin, Math::Vector2D(static_cast<float>(p.w), static_cast<float>(p.h))));
        images.back()->SetPosition(Math::Vector2D(static_cast<float>(p.x), static_cast<float>(p.y)));
        images.back()->Draw(GUI::NRectangle(0, 0, kWidth, kHeight));
    }
    DrawAndReadBack();
    for (const Placement& p : placements)
    {
        // right and top are the last inked column and row, inclusive: 49 and 39 for the first
        // placement.
        const int right = p.x + p.w - 1, top = p.y + p.h - 1;
        struct Probe
        {
            int x, y;
            Rgb expected;
        };
        // p.x + 3 is the last corner column and p.x + 4 the first border column. For the first
        // placement, (14, 11) must be green. The four kScene probes lie one pixel outside each
        // side.
        const Probe probes[] = {
            {p.x + 3, p.y + 3, kRed},      {p.x + 3, p.y + 1, kRed},     {right, top, kRed},
            {right - 3, top - 3, kRed},    {right, p.y, kRed},           {p.x, top, kRed},
            {p.x + 4, p.y + 1, kGreen},    {right - 4, top, kGreen},     {p.x + p.w / 2, p.y + 2, kGreen},
            {p.x + 1, p.y + p.h / 2, kGreen}, {right - 1, p.y + p.h / 2, kGreen},
            {p.x + 4, p.y + 4, kBlue},     {right - 4, top - 4, kBlue},  {p.x + p.w / 2, p.y + p.h / 2, kBlue},
            {p.x - 1, p.y + 5, kScene},    {right + 1, p.y + 5, kScene}, {p.x + 5, p.y - 1, kScene},
            {p.x + 5, top + 1, kScene},
        };
        for (const Probe& probe : probes)
            EXPECT_EQ(PixelAt(probe.x, probe.y), probe.expected) << probe.x << ", " << probe.y;
    }
}

TEST_F(GuiDrawGLTest, TransparentPixelsLeaveTheSceneAndHalfTransparentOnesBlend)
{
    // The 40 x 40 image at (30, 30) puts the skin's bottom-left pixel at window pixel (30, 30).
    const Core::ObjectHandle<GUI::GuiImage> image(new GUI::GuiImage(WriteTestSkin(), Math::Vector2D(40, 40)));
    image->SetPosition(Math::Vector2D(30, 30));
    image->Draw(GUI::NRectangle(0, 0, kWidth, kHeight));
    DrawAndReadBack();
    EXPECT_EQ(PixelAt(30, 30), kScene);
    // Half alpha over the scene: red gives 255 * 128/255, about 128; blue keeps about half of the
    // scene's 64, about 32; green stays 0. The tolerance of 3 allows for rounding in the blend.
    const Rgb half = PixelAt(31, 30);
    EXPECT_NEAR(half.r, 128, 3);
    EXPECT_EQ(half.g, 0);
    EXPECT_NEAR(half.b, 32, 3);
    // The third pixel of the bottom row is opaque, so the red corner shows unchanged.
    EXPECT_EQ(PixelAt(32, 30), kRed);
}

TEST_F(GuiDrawGLTest, AClippedImageInksOnlyInsideItsClip)
{
    // The image covers x 20 to 119 and y 20 to 79. The clip covers x 50 to 89 and y 30 to 59,
    // which lies wholly in the blue centre. The scan also runs a margin beyond the image, so any
    // ink outside the clip would be found.
    const Core::ObjectHandle<GUI::GuiImage> image(new GUI::GuiImage(WriteTestSkin(), Math::Vector2D(100, 60)));
    image->SetPosition(Math::Vector2D(20, 20));
    image->Draw(GUI::NRectangle(50, 30, 40, 30));
    DrawAndReadBack();
    for (int y = 15; y < 85; y += 1)
        for (int x = 15; x < 125; x += 1)
        {
            // ASSERT stops at the first wrong pixel rather than reporting thousands of them.
            const bool inside = x >= 50 && x < 90 && y >= 30 && y < 60;
            if (!inside)
                ASSERT_EQ(PixelAt(x, y), kScene) << x << ", " << y;
            else
                ASSERT_EQ(PixelAt(x, y), kBlue) << x << ", " << y;
        }
}

TEST_F(GuiDrawGLTest, TheArrowsTipIsAtTheMouse)
{
    GUI::CursorManager manager;
    GUI::CursorHandle arrow(new GUI::Cursor(GUI::GetCursorFile("Arrow.png")));
    // The chosen hot spot places the picture's top-left corner at the point passed to Draw.
    arrow->SetHotSpot(Math::Vector2D(0, 32));
    // Without a mouse the position is (0, 0); draw the cursor itself at a chosen point.
    arrow->Draw(Math::Vector2D(60, 90));
    DrawAndReadBack();
    // The tip is the picture's top-left pixel: window pixel (60, 89) just below the point.
    EXPECT_NE(PixelAt(60, 89), kScene);
    EXPECT_EQ(PixelAt(59, 89), kScene);
    EXPECT_EQ(PixelAt(60, 90), kScene);
    EXPECT_EQ(PixelAt(61, 89), kScene); // the arrow widens downwards
    // Nine rows lower, the column is still inked, because the arrow's left edge runs straight down
    // from the tip.
    EXPECT_NE(PixelAt(60, 80), kScene);
}

TEST_F(GuiDrawGLTest, DefaultFontTextInksOnlyInsideItsClip)
{
    // A cell size of 0 is taken as the font not having loaded.
    const Engine::BitmapFontHandle font(new Engine::BitmapFont(GUI::GetFontPath("DefaultFont")));
    ASSERT_GT(font->GetCellSize(), 0) << "the generated DefaultFont is missing";
    const GUI::NRectangle clip(40, 20, 60, 60);
    // The clip covers x 40 to 99 and y 20 to 79. The text starts at x 10, left of the clip, and
    // its two 18-character lines run far past the right edge, so both sides are cut. The yellow
    // colour makes the ink differ from the scene.
    graphics->SetClipRectangle(clip);
    graphics->SetColor(Color(1, 1, 0, 1));
    Engine::StringRenderContextHandle text(new Engine::StringRenderContext());
    graphics->DrawBatch(text, 10, 50, "WMWMWMWMWMWMWMWMWM\nHHHHHHHHHHHHHHHHHH", font);
    // DrawBatch only fills the context; SubmitText queues it, which must happen before
    // DrawAndReadBack.
    graphics->SubmitText(*text);
    DrawAndReadBack();
    int inked = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            const bool inside = x >= 40 && x < 100 && y >= 20 && y < 80;
            // Any pixel that differs from the scene counts as ink, and it must lie inside the
            // clip. More than 50 inked pixels shows that text was drawn at all, not just clipped
            // away.
            if (PixelAt(x, y) == kScene)
                continue;
            ASSERT_TRUE(inside) << "ink at " << x << ", " << y;
            ++inked;
        }
    EXPECT_GT(inked, 50);
}

} // namespace
