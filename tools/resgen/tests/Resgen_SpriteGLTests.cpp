// A generated sheet played by the engine's sprite through OpenGL (Mesa under Xvfb in the test
// script), read back: each step shows the next frame of the grid. Skipped without a display.

#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"
#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

namespace
{

using namespace Engine;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

class ResgenSpriteGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<Renderer::RendererInit>();
        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        ASSERT_TRUE(renderer);
        root = new SceneGraph(renderer.Get());
        root->SetViewportsCount(1);
        root->AddChild(holder);
        holder->AddChild(camera);
        Math::Matrix4x4 back;
        back.MakeTranslation(0.0f, 0.0f, 500.0f);
        holder->SetTransform(back);
        root->UpdateAsCurrent(0.0f);
    }

    void TearDown() override
    {
        root = nullptr;
        renderer = Renderer::RendererHandle();
        library.reset();
        window.reset();
    }

    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<Renderer::RendererInit> library;
    Renderer::RendererHandle renderer;
    Core::ObjectHandle<SceneGraph> root;
    Core::ObjectHandle<TransformationGroup> holder{new TransformationGroup()};
    Core::ObjectHandle<Camera> camera{new Camera(45.0f, 0.1f, 10000.0f)};
};

TEST_F(ResgenSpriteGLTest, SheetFramesShowInOrder)
{
    // Five 64 x 64 frames on a 3 x 2 grid: frames 3 and 4 lie on the upper row.
    const Resgen::ResourceRecord* record = Resgen::FindResource("Animations\\MINI_WRAITH_DEATH.png");
    ASSERT_NE(record, nullptr);
    const Resgen::SheetGrid& grid = record->grid;
    const std::string path = (std::filesystem::path(RESGEN_OUTPUT_FOLDER) / Resgen::GetOutputPath(*record)).string();
    PAL::Bitmap sheet;
    ASSERT_TRUE(PAL::LoadImageFile(path, sheet));

    SpriteFrameList frames;
    for (int i = 0; i < grid.frames; ++i)
        frames.push_back({static_cast<std::uint32_t>(i % grid.columns), static_cast<std::uint32_t>(i / grid.columns), 0.05f});
    SpriteAnimationHandle animation(new SpriteAnimation(Renderer::CreateTexture(Core::String(path.c_str()), false),
                                                        grid.frameWidth, grid.frameHeight, frames));
    SpriteHandle sprite(new Sprite(SpriteAnimationList{animation}));
    sprite->SetOverlay(true);
    sprite->SetPlaying(true);
    root->AddChild(sprite);
    ViewportHandle viewport(new Viewport(0, 0, kWidth, kHeight, 0));

    // How far the window's centre square is from frame f of the sheet, composited over black.
    auto distance = [&](const std::vector<std::uint8_t>& pixels, int f) {
        const int left = (f % grid.columns) * grid.frameWidth;
        const int top = (grid.rows - 1 - f / grid.columns) * grid.frameHeight;
        long total = 0;
        for (int y = 0; y < grid.frameHeight; ++y)
            for (int x = 0; x < grid.frameWidth; ++x)
            {
                const std::uint8_t* texel = sheet.Pixel(left + x, top + y);
                // Read-back rows run from the bottom of the window.
                const int wx = kWidth / 2 - grid.frameWidth / 2 + x;
                const int wy = kHeight / 2 + grid.frameHeight / 2 - 1 - y;
                const std::size_t at = (static_cast<std::size_t>(wy) * kWidth + wx) * 3;
                for (int c = 0; c < 3; ++c)
                    total += std::abs(pixels[at + c] - texel[c] * texel[3] / 255);
            }
        return total;
    };

    for (int step = 0; step < grid.frames; ++step)
    {
        ASSERT_EQ(sprite->GetCurrentFrameIndex(), static_cast<std::uint32_t>(step));
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        root->UpdateAsCurrent(0.0f);
        root->RenderView(camera, viewport);
        std::vector<std::uint8_t> pixels;
        renderer->ReadPixels(pixels);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
        int closest = -1;
        long best = std::numeric_limits<long>::max();
        for (int f = 0; f < grid.frames; ++f)
        {
            const long d = distance(pixels, f);
            if (d < best)
            {
                best = d;
                closest = f;
            }
        }
        EXPECT_EQ(closest, step) << "the window shows frame " << closest << " at step " << step;
        sprite->AdvanceAnimation(0.06f); // past the frame's delay: on to the next one
    }
}


// A map tile drawn as the levels draw it, at opacity 0.6 and its level's tint over the viewport's
// dark grey, still shows the bright edge of a floor against the sky above and the ground below.
TEST_F(ResgenSpriteGLTest, TintedTilesStillShowTheirFloorsEdge)
{
    struct Case
    {
        const char* path;
        int px, py; // a floor's edge in the tile's picture
        Color tint;
    };
    const Case cases[] = {
        {"Animations\\tt5.png", 300, 600 - 285, Color(1.0f, 0.6f, 1.0f, 0.6f)},    // the tutorial's start row
        {"Animations\\c10.png", 400, 1200 - 848, Color(1.0f, 0.6f, 0.6f, 0.6f)},   // stage II's tint
        {"Animations\\c14.png", 300, 600 - 254, Color(1.0f, 1.0f, 1.0f, 0.6f)},    // stage I: untinted
        {"Animations\\S2.png", 300, 600 - 114, Color(1.0f, 1.0f, 1.0f, 0.6f)},     // the survival arena
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const Resgen::ResourceRecord* record = Resgen::FindResource(c.path);
        ASSERT_NE(record, nullptr);
        const std::string path = (std::filesystem::path(RESGEN_OUTPUT_FOLDER) / Resgen::GetOutputPath(*record)).string();
        SpriteAnimationHandle animation(new SpriteAnimation(Renderer::CreateTexture(Core::String(path.c_str()), false),
                                                            800, 600, SpriteFrameList{{0, 0, 1.0f}}));
        SpriteHandle tile(new Sprite(SpriteAnimationList{animation}));
        tile->SetOverlay(true);
        tile->SetOpacity(c.tint.a);
        tile->SetModulationColor(Color(c.tint.r, c.tint.g, c.tint.b, 1.0f));
        // The edge's picture pixel to the window's centre.
        Core::ObjectHandle<TransformationGroup> place(new TransformationGroup());
        Math::Matrix4x4 shift;
        shift.MakeTranslation(static_cast<float>(400 - c.px), static_cast<float>(c.py - 300), 0.0f);
        place->SetTransform(shift);
        place->AddChild(tile);
        root->AddChild(place);
        root->ClearScreen(Color(64.0f / 255.0f, 64.0f / 255.0f, 64.0f / 255.0f, 1.0f));
        root->UpdateAsCurrent(0.0f);
        root->RenderView(camera, ViewportHandle(new Viewport(0, 0, kWidth, kHeight, 0)));
        std::vector<std::uint8_t> pixels;
        renderer->ReadPixels(pixels);
        root->RemoveChild(place);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth) * kHeight * 3);
        // Read-back rows run from the bottom: the edge is near the middle row.
        auto brightness = [&](int row) {
            const std::size_t at = (static_cast<std::size_t>(row) * kWidth + kWidth / 2) * 3;
            return pixels[at] + pixels[at + 1] + pixels[at + 2];
        };
        int edge = 0;
        for (int row = kHeight / 2 - 4; row <= kHeight / 2 + 4; ++row)
            edge = std::max(edge, brightness(row));
        EXPECT_GT(edge, brightness(kHeight / 2 + 8) + 60) << "the sky above";
        EXPECT_GT(edge, brightness(kHeight / 2 - 12) + 60) << "the ground below";
    }
}

} // namespace
