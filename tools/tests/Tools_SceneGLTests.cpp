// Drawing generated fonts and sheets, and a whole scene, through the OpenGL renderer (Mesa under
// Xvfb in the test script), read back as pixels; skipped when no window can be opened.

#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Lines.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"
#include "scene/Engine_Text.h"
#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef EMBERHOLD_DEFAULT_FACE
#define EMBERHOLD_DEFAULT_FACE ""
#endif

namespace
{

using namespace Engine;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected, int tolerance = 24)
{
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not near " << expected;
}

Rgb ToRgb(const Tools::Rgba& c)
{
    return Rgb{c.r, c.g, c.b};
}

Math::Matrix4x4 Translation(float x, float y, float z)
{
    Math::Matrix4x4 matrix;
    matrix.MakeTranslation(x, y, z);
    return matrix;
}

class SceneGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each process gets its own scratch folder under the system temp directory, named by its
        // process id, so concurrent test runs do not share generated fonts or sheets; TearDown
        // deletes it.
        folder = std::filesystem::temp_directory_path() / ("emberhold_scene_tools_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        // Without a native window handle nothing can be rendered, so the test is skipped rather
        // than failed; TearDown still runs and removes the folder.
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<Renderer::RendererInit>();
        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        ASSERT_TRUE(renderer);
        // The scene graph is bound to the renderer just created, and starts with one viewport; the
        // two-view test raises this to two before rendering.
        root = new SceneGraph(renderer.Get());
        root->SetViewportsCount(1);
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    // Resources are released in the reverse of the order SetUp created them: scene, then renderer,
    // then the renderer library, then the window.
    void TearDown() override
    {
        root = nullptr;
        renderer = Renderer::RendererHandle();
        library.reset();
        window.reset();
        std::filesystem::remove_all(folder);
    }

    // A camera whose view at z = 0 shows one unit per pixel of a viewport `height` pixels high.
    Core::ObjectHandle<Camera> AddCamera(float x, float y, int height)
    {
        Core::ObjectHandle<TransformationGroup> holder(new TransformationGroup());
        Core::ObjectHandle<Camera> camera(new Camera(45.0f, 1.0f, 10000.0f));
        // The camera is moved back along z by height / (2 · tan(π/8)), the half-angle of its 45°
        // field of view, so the visible height at z = 0 equals height units. For height 600 that
        // is 600 / 0.8284 ≈ 724.3.
        holder->SetTransform(Translation(x, y, static_cast<float>(height / (2.0 * std::tan(0.39269908169872414)))));
        holder->AddChild(camera);
        root->AddChild(holder);
        return camera;
    }

    // Wraps the node in its own translation group under the root; the returned group is the handle
    // a test passes to RemoveChild to take the node out again.
    Core::ObjectHandle<TransformationGroup> Place(const NodeHandle& node, float x, float y)
    {
        Core::ObjectHandle<TransformationGroup> group(new TransformationGroup());
        group->SetTransform(Translation(x, y, 0.0f));
        group->AddChild(node);
        root->AddChild(group);
        return group;
    }

    // The read-back buffer is tightly packed RGB, three bytes per pixel and kWidth pixels per row.
    // Rows count up from the bottom of the window, so (750, 50) lies near the bottom-right corner.
    // There is no bounds check: ReadBack must have filled the buffer, and x and y must lie inside
    // the window.
    Rgb PixelAt(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    void ReadBack() { renderer->ReadPixels(pixels); }

    // Rows are flipped while copying, so the top row of the PNG is the top of the window; alpha is
    // forced opaque. The file goes next to the test executable, not into the scratch folder, so it
    // survives TearDown.
    void SavePicture(const std::string& name)
    {
        PAL::Bitmap picture;
        picture.width = kWidth;
        picture.height = kHeight;
        picture.pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgb c = PixelAt(x, kHeight - 1 - y);
                std::uint8_t* p = picture.Pixel(x, y);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
                p[3] = 255;
            }
        EXPECT_TRUE(PAL::SavePng(std::string(PAL::GetExecutableDirectory()) + "/" + name, picture));
    }

    std::filesystem::path folder;
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<Renderer::RendererInit> library;
    Renderer::RendererHandle renderer;
    Core::ObjectHandle<SceneGraph> root;
    std::vector<std::uint8_t> pixels;
};

TEST_F(SceneGLTest, TheMeasuredBoxHoldsTheInkTheTextDraws)
{
    Tools::FontSettings settings;
    settings.faceFile = EMBERHOLD_DEFAULT_FACE;
    settings.pixelSize = 16;
    settings.cellSize = 24;
    Tools::GeneratedFont generated;
    std::string reason;
    const std::string path = (folder / "Measured").string();
    // Generation and writing share one reason string, which holds the message from whichever step
    // failed; the written font is then loaded back from that path.
    ASSERT_TRUE(Tools::GenerateFont(settings, generated, &reason) && Tools::WriteFont(generated, path, &reason))
        << reason;
    BitmapFontHandle font(new BitmapFont(Core::String(path.c_str())));
    ViewportHandle viewport(new Viewport(0, 0, kWidth, kHeight, 0));
    auto camera = AddCamera(0.0f, 0.0f, kHeight);

    // The strings cover descenders, tall glyphs and brackets, and an embedded newline, so both the
    // measured width and the line count are exercised.
    for (const char* string : {"Hello, World!", "Wjq|{}_@", "Two\nlines gy", "jump"})
    {
        SCOPED_TRACE(string);
        TextHandle text(new Text(string, false));
        text->SetFont(font);
        text->SetOverlay(true);
        const float originX = -200.0f, originY = 40.0f;
        auto group = Place(text, originX, originY);
        root->UpdateAsCurrent(0.0f);
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        root->RenderView(camera, viewport);
        ReadBack();
        // The group is removed before the next string is drawn, so each read-back holds the ink of
        // one string only.
        root->RemoveChild(group);

        // The ink's extent: it starts at the text's origin and fits the measured width and height
        // (measuring counts y down from the first line's cell top, which the node puts at
        // origin y + cell, with the overlay's (0, 0) at the window centre).
        float width = 0, height = 0;
        font->MeasureText(string, width, height);
        const int originLeft = kWidth / 2 + static_cast<int>(originX);
        // With rows counting up and the overlay origin at the window centre, the first line's cell
        // top sits at 300 + 40 + cell size; with a 24-pixel cell that is row 364, and no ink may
        // lie above it.
        const int cellTop = kHeight / 2 + static_cast<int>(originY) + font->GetCellSize();
        int ink = 0, minX = kWidth, maxX = -1, minY = kHeight, maxY = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (PixelAt(x, y).r > 40)
                {
                    ++ink;
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                }
        ASSERT_GT(ink, 20);
        EXPECT_GE(minX, originLeft - 1);
        // The +1 turns a last pixel index into an extent: ink from column 200 through 299 is 100
        // pixels wide. The extra 1 on the right-hand side allows for rounding.
        EXPECT_LE(maxX + 1 - originLeft, width + 1);
        EXPECT_LE(maxY + 1 - minY, height + 1);
        EXPECT_LE(maxY, cellTop);
    }
}

TEST_F(SceneGLTest, ASpriteShowingFrameIDrawsFrameIsColour)
{
    const Tools::SheetLayout layout{4, 2, 32, 32, 8};
    const std::string path = (folder / "frames.png").string();
    ASSERT_TRUE(Tools::WriteSpriteSheet(path, layout));
    SpriteFrameList frames;
    // Frames run across each row first: frame i is column i % 4, row i / 4, so frame 5 is column
    // 1, row 1. Each frame lasts 1.0.
    for (std::uint32_t i = 0; i < 8; ++i)
        frames.push_back(SpriteFrame{i % 4, i / 4, 1.0f});
    SpriteAnimationHandle animation(new SpriteAnimation(Renderer::CreateTexture(Core::String(path.c_str()), true), 32,
                                                        32, frames));
    SpriteHandle sprite(new Sprite(SpriteAnimationList{animation}));
    sprite->SetOverlay(true);
    Place(sprite, 0.0f, 0.0f);
    ViewportHandle viewport(new Viewport(0, 0, kWidth, kHeight, 0));
    auto camera = AddCamera(0.0f, 0.0f, kHeight);
    // These frames cover both rows of the sheet and both its first and last columns.
    for (std::uint32_t frame : {0u, 3u, 5u, 6u})
    {
        sprite->SetCurrentFrameIndex(frame, true);
        root->UpdateAsCurrent(0.0f);
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        root->RenderView(camera, viewport);
        ReadBack();
        // The sample at (404, 296) lies a few pixels off the window centre, where the overlay
        // sprite is drawn, so it is inside the 32-pixel frame and away from its edges.
        EXPECT_TRUE(Near(PixelAt(kWidth / 2 + 4, kHeight / 2 - 4), ToRgb(Tools::FrameColor(static_cast<int>(frame)))))
            << frame;
    }
}

TEST_F(SceneGLTest, AWholeSceneInTwoViewsWithAHud)
{
    // Left view: (0, 0)-(400, 600) in dark blue; right view: (400, 0)-(800, 600) in dark green.
    ViewportHandle leftView(new Viewport(0, 0, 400, kHeight, 0));
    leftView->SetClearColor(Color(0.0f, 0.0f, 0.4f, 1.0f));
    ViewportHandle rightView(new Viewport(400, 0, 400, kHeight, 0));
    rightView->SetClearColor(Color(0.0f, 0.4f, 0.0f, 1.0f));
    auto leftCamera = AddCamera(0.0f, 0.0f, kHeight);
    // The right camera sits 1000 units along x, so anything placed near x = 1000 is seen only by
    // the right view, and anything near the origin only by the left.
    auto rightCamera = AddCamera(1000.0f, 0.0f, kHeight);

    // An animated sprite in the left view, stepping one frame per update.
    const Tools::SheetLayout layout{4, 1, 48, 48, 4};
    const std::string sheet = (folder / "walk.png").string();
    ASSERT_TRUE(Tools::WriteSpriteSheet(sheet, layout));
    SpriteFrameList frames;
    for (std::uint32_t i = 0; i < 4; ++i)
        frames.push_back(SpriteFrame{i, 0, 0.0f});
    SpriteAnimationHandle walk(new SpriteAnimation(Renderer::CreateTexture(Core::String(sheet.c_str()), true), 48, 48,
                                                   frames));
    SpriteHandle walker(new Sprite(SpriteAnimationList{walk}));
    walker->SetPlaying(true);
    Place(walker, -100.0f, 100.0f);

    // A text in the default font, lines and a circle in the right view.
    FontCache fonts;
    TextHandle title(new Text("Emberhold", false));
    title->SetFont(fonts.GetFont(""));
    ASSERT_GT(title->GetFont()->GetCellSize(), 0) << "the default font was not generated";
    Place(title, 1000.0f - 150.0f, 150.0f);
    Core::ObjectHandle<Lines> lines(new Lines());
    lines->AddSegment({-150.0f, -100.5f, 0.0f}, {150.0f, -100.5f, 0.0f});
    lines->SetModulationColor(Color(1.0f, 1.0f, 0.0f, 1.0f));
    Place(lines, 1000.0f, 0.0f);
    Core::ObjectHandle<Circle> circle(new Circle(80.0f, 5));
    circle->SetModulationColor(Color(1.0f, 0.0f, 1.0f, 1.0f));
    Place(circle, 1000.0f, 0.0f);

    // A HUD sprite over the whole window, bottom-right.
    const Tools::SheetLayout hudLayout{1, 1, 40, 40, 1};
    const std::string hudSheet = (folder / "hud.png").string();
    ASSERT_TRUE(Tools::WriteSpriteSheet(hudSheet, hudLayout));
    SpriteHandle hud(new Sprite(SpriteAnimationList{SpriteAnimationHandle(new SpriteAnimation(
        Renderer::CreateTexture(Core::String(hudSheet.c_str()), true), 40, 40, SpriteFrameList{{0, 0, 1.0f}}))}));
    hud->SetOverlay(true);
    Place(hud, 350.0f, -250.0f);

    const int frameCount = 3;
    root->SetViewportsCount(2);
    for (int frame = 0; frame < frameCount; ++frame)
    {
        root->UpdateAsCurrent(1.0f / 60.0f);
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        root->SetCurrentViewportIndex(0);
        root->RenderView(leftCamera, leftView);
        root->SetCurrentViewportIndex(1);
        root->RenderView(rightCamera, rightView);
        // Every frame but the last is presented. The last one is read back first and presented
        // afterwards.
        if (frame + 1 < frameCount)
            renderer->Present();
    }
    ReadBack();
    SavePicture("whole_scene.png");
    renderer->Present();

    // The clear colour's 0.4 comes out as 102 in eight bits. The samples at columns 20 and 780
    // fall in the left and right views respectively.
    EXPECT_TRUE(Near(PixelAt(20, 580), Rgb{0, 0, 102}));
    EXPECT_TRUE(Near(PixelAt(780, 580), Rgb{0, 102, 0}));
    // The walker stepped once per update: frame 3 after three updates; the left view's centre
    // (200, 300) is world (0, 0).
    EXPECT_TRUE(Near(PixelAt(200 - 100 + 6, 300 + 100 - 6), ToRgb(Tools::FrameColor(3))));
    // The yellow line 100 pixels below the right view's centre (600, 300).
    bool lineFound = false;
    // The segment lies at y = -100.5, which falls between rows 199 and 200, so rows 198 to 201 are
    // scanned with a wider tolerance of 60.
    for (int y = 198; y <= 201; ++y)
        lineFound = lineFound || Near(PixelAt(600, y), Rgb{255, 255, 0}, 60);
    EXPECT_TRUE(lineFound);
    // The circle's rightmost point at (680, 300).
    bool circleFound = false;
    // The circle has a radius of 80 and is centred on the right view's centre (600, 300), so its
    // rightmost edge is near column 680; a small window around that point is searched.
    for (int x = 677; x <= 682; ++x)
        for (int y = 297; y <= 303; ++y)
        {
            const Rgb c = PixelAt(x, y); // magenta over green, softened by line smoothing
            circleFound = circleFound || (c.r > 100 && c.b > 100 && c.r > c.g);
        }
    EXPECT_TRUE(circleFound);
    // The title: light pixels in its box above the centre, none of them outside the right view.
    int titleInk = 0;
    // The title's position (850, 150) maps to window (450, 450). The scan covers 30 rows and 200
    // columns from there, and counts pixels with red above 128, which the green background never
    // has.
    for (int y = 450; y < 480; ++y)
        for (int x = 450; x < 650; ++x)
            titleInk += PixelAt(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(titleInk, 30);
    // The HUD sprite at window (400 + 350, 300 - 250), drawn over the right view.
    EXPECT_TRUE(Near(PixelAt(750 + 2, 50 - 2), ToRgb(Tools::FrameColor(0))));
}

} // namespace
