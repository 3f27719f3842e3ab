// Drawing views through the OpenGL renderer (Mesa under Xvfb in the test script), read back
// as pixels; every test is skipped when no window can be opened.

#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"
#include "scene/Engine_Text.h"

#include "FontTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using namespace Engine;

// Window and read-back size. Overlay content with no translation lands around the centre pixel
// (80, 60).
constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Read-back colour as ints, so failing EXPECT_EQ calls print readable values through the
// operator<< below.
struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Queues one overlay quad, as a sprite on a HUD layer does.
class OverlayQuad : public Node
{
public:
    std::size_t GetSize() const override { return sizeof(OverlayQuad); }
    // Builds one green overlay quad scaled to size and textured with texture, and queues it.
    // AddItem then supplies the shared quad mesh and the coloured-textured effect.
    void Draw() override
    {
        RenderItem item;
        item.quad = true;
        item.overlay = true;
        item.batchIndex = 0;
        item.worldMatrix.MakeScale(size, size, 1.0f);
        item.color = Color(0.0f, 1.0f, 0.0f, 1.0f);
        item.texture = texture;
        RenderQueue::GetInstance()->AddItem(item);
    }
    // Side length in units; the overlay pass shows one unit per pixel, so 20 units make 20 pixels.
    float size = 20.0f;
    Renderer::TextureHandle texture;
};

class RenderViewGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is named by process id, so separate test processes don't share picture files.
        folder = std::filesystem::temp_directory_path() / ("emberhold_scene_gl_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        // Without a window the test is skipped. TearDown still runs, with the renderer and root
        // left empty.
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<Renderer::RendererInit>();
        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        ASSERT_TRUE(renderer);
        // The scene graph is given the renderer's raw pointer, which is why TearDown releases root
        // before the renderer.
        root = new SceneGraph(renderer.Get());
        root->SetViewportsCount(1);
        root->AddChild(holder);
        holder->AddChild(camera);
        Math::Matrix4x4 back;
        back.MakeTranslation(0.0f, 0.0f, 500.0f);
        // Moves the camera's group 500 units along z.
        holder->SetTransform(back);
        root->UpdateAsCurrent(0.0f);
        // Cleared to black, so any pixel nothing drew reads (0, 0, 0).
        root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
    }

    // Releases in reverse order of creation: scene, renderer, library, window.
    void TearDown() override
    {
        root = nullptr;
        renderer = Renderer::RendererHandle();
        library.reset();
        window.reset();
        std::filesystem::remove_all(folder);
    }

    // A picture whose left half is `left` and right half `right`, opaque.
    Core::String WriteHalves(const char* name, int width, int height, Rgb left, Rgb right)
    {
        PAL::Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        // Every byte starts at 255, so alpha stays opaque; there are four bytes per pixel and only
        // RGB are written below.
        bitmap.pixels.assign(static_cast<std::size_t>(width) * height * 4, 255);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // For width 32, columns 0 to 15 take left and 16 to 31 take right, which matches
                // the 16-pixel frames of the sprite sheet.
                const Rgb& c = x < width / 2 ? left : right;
                std::uint8_t* p = bitmap.Pixel(x, y);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
        const std::string path = (folder / name).string();
        EXPECT_TRUE(PAL::SavePng(path, bitmap));
        return Core::String(path);
    }

    Core::String WriteFlatPicture(const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        PAL::Bitmap bitmap;
        bitmap.width = 8;
        bitmap.height = 8;
        bitmap.pixels.assign(8 * 8 * 4, 255);
        for (int i = 0; i < 64; ++i)
        {
            bitmap.pixels[i * 4] = r;
            bitmap.pixels[i * 4 + 1] = g;
            bitmap.pixels[i * 4 + 2] = b;
        }
        const std::string path = (folder / name).string();
        EXPECT_TRUE(PAL::SavePng(path, bitmap));
        return Core::String(path);
    }

    Rgb PixelAt(int x, int y)
    {
        // Three bytes per pixel in rows of kWidth. For example, (40, 30) starts at (30 × 160 + 40)
        // × 3 = 14520.
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    // Reads the whole window into pixels; PixelAt indexes that buffer.
    void ReadBack() { renderer->ReadPixels(pixels); }

    std::filesystem::path folder;
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<Renderer::RendererInit> library;
    Renderer::RendererHandle renderer;
    Core::ObjectHandle<SceneGraph> root;
    // Made fresh for each test, so no test inherits another's transform or camera.
    Core::ObjectHandle<TransformationGroup> holder{new TransformationGroup()};
    Core::ObjectHandle<Camera> camera{new Camera(45.0f, 0.1f, 10000.0f)};
    std::vector<std::uint8_t> pixels;
};

TEST_F(RenderViewGLTest, AViewClearsOnlyItsViewport)
{
    // Covers columns 40 to 99 and rows 30 to 79. The checks take each edge pixel and the pixel
    // just outside it.
    ViewportHandle viewport(new Viewport(40, 30, 60, 50, 0));
    viewport->SetClearColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
    root->RenderView(camera, viewport);
    ReadBack();
    EXPECT_EQ(PixelAt(40, 30), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(99, 79), (Rgb{255, 0, 0}));
    EXPECT_EQ(PixelAt(39, 30), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(100, 79), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(40, 80), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(40, 29), (Rgb{0, 0, 0}));
}

TEST_F(RenderViewGLTest, AnOverlayQuadLandsOneUnitPerPixelCentredInTheWindow)
{
    Core::ObjectHandle<OverlayQuad> quad(new OverlayQuad());
    quad->texture = Renderer::CreateTexture(WriteFlatPicture("white.png", 255, 255, 255), false);
    quad->SetOverlay(true);
    root->AddChild(quad);
    ViewportHandle viewport(new Viewport(0, 0, kWidth, kHeight, 0));
    root->RenderView(camera, viewport);
    ReadBack();
    // 20 x 20 pixels around the centre (80, 60): columns and rows 70 to 89.
    for (auto [x, y] : {std::pair{70, 50}, std::pair{89, 50}, std::pair{70, 69}, std::pair{89, 69},
                        std::pair{80, 60}})
        EXPECT_EQ(PixelAt(x, y), (Rgb{0, 255, 0})) << x << ", " << y;
    // Both one and two pixels beyond each edge must stay black.
    for (auto [x, y] : {std::pair{68, 60}, std::pair{91, 60}, std::pair{80, 48}, std::pair{80, 71}, std::pair{69, 60},
                        std::pair{90, 60}, std::pair{80, 49}, std::pair{80, 70}})
        EXPECT_EQ(PixelAt(x, y), (Rgb{0, 0, 0})) << x << ", " << y;
}

TEST_F(RenderViewGLTest, ABackgroundPictureFillsItsViewport)
{
    // Covers columns 20 to 99 and rows 10 to 69. Each corner must be blue and each pixel just
    // outside black.
    ViewportHandle viewport(new Viewport(20, 10, 80, 60, 0));
    viewport->SetBackground(WriteFlatPicture("back.png", 0, 0, 255));
    root->RenderView(camera, viewport);
    ReadBack();
    for (auto [x, y] : {std::pair{20, 10}, std::pair{99, 10}, std::pair{20, 69}, std::pair{99, 69}, std::pair{60, 40}})
        EXPECT_EQ(PixelAt(x, y), (Rgb{0, 0, 255})) << x << ", " << y;
    for (auto [x, y] : {std::pair{19, 10}, std::pair{100, 40}, std::pair{60, 9}, std::pair{60, 70}})
        EXPECT_EQ(PixelAt(x, y), (Rgb{0, 0, 0})) << x << ", " << y;
}

TEST_F(RenderViewGLTest, ASpriteFrameAndATextShowTheirColours)
{
    // A sheet of two 16 x 16 frames: red on the left, blue on the right. The sprite shows frame 1.
    const Core::String sheet = WriteHalves("sheet.png", 32, 16, Rgb{255, 0, 0}, Rgb{0, 0, 255});
    SpriteAnimationHandle animation(new SpriteAnimation(Renderer::CreateTexture(sheet, false), 16, 16,
                                                        SpriteFrameList{{0, 0, 1.0f}, {1, 0, 1.0f}}));
    SpriteHandle sprite(new Sprite(SpriteAnimationList{animation}));
    // Frame 1 is the right half of the sheet, so the sprite must show blue.
    sprite->SetCurrentFrameIndex(1, true);
    sprite->SetOverlay(true);
    Core::ObjectHandle<TransformationGroup> spriteGroup(new TransformationGroup());
    Math::Matrix4x4 left;
    left.MakeTranslation(-40.0f, 0.0f, 0.0f);
    spriteGroup->SetTransform(left);
    spriteGroup->AddChild(sprite);
    root->AddChild(spriteGroup);

    // A white font picture of 16-pixel cells, drawn in green.
    const std::string fontPath = (folder / "font").string();
    SceneTesting::FontFile::Write(fontPath + ".fbf", SceneTesting::FontFile().Bytes());
    const Core::String fontPicture = WriteFlatPicture("font.png", 255, 255, 255);
    // The picture is moved to share the base path of the .fbf file, the same base path given to
    // BitmapFont.
    std::filesystem::rename(std::string(fontPicture.c_str()), fontPath + ".png");
    TextHandle text(new Text("H", false));
    text->SetFont(BitmapFontHandle(new BitmapFont(Core::String(fontPath))));
    text->SetModulationColor(Color(0.0f, 1.0f, 0.0f, 1.0f));
    text->SetOverlay(true);
    Core::ObjectHandle<TransformationGroup> textGroup(new TransformationGroup());
    Math::Matrix4x4 right;
    right.MakeTranslation(20.0f, 0.0f, 0.0f);
    textGroup->SetTransform(right);
    textGroup->AddChild(text);
    root->AddChild(textGroup);

    root->UpdateAsCurrent(0.0f);
    ViewportHandle viewport(new Viewport(0, 0, kWidth, kHeight, 0));
    root->RenderView(camera, viewport);
    ReadBack();
    // The sprite: 16 x 16 around (80 - 40, 60); the text's quad: from (80 + 20, 60) up and right.
    EXPECT_EQ(PixelAt(40, 60), (Rgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(33, 53), (Rgb{0, 0, 255}));
    EXPECT_EQ(PixelAt(46, 66), (Rgb{0, 0, 255}));
    // Column 30 lies left of the sprite's columns, about 32 to 47.
    EXPECT_EQ(PixelAt(30, 60), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(108, 68), (Rgb{0, 255, 0}));
    EXPECT_EQ(PixelAt(101, 61), (Rgb{0, 255, 0}));
    // Column 98 lies left of where the text starts at 100; row 78 lies above the 16-pixel cell
    // starting at 60.
    EXPECT_EQ(PixelAt(98, 68), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(108, 78), (Rgb{0, 0, 0}));
}

} // namespace

namespace
{

// A z order lifts an overlay item off the plane the overlay pass shows one unit per pixel, which
// enlarges it (1.4 % at z 2 in this 120-pixel-high window; 0.7 % at z 5 in the game's): its
// texels are still drawn on whole pixels, so a one-texel stroke stays one pixel at full strength
// instead of two at part strength.
TEST_F(RenderViewGLTest, AnOverlaySpriteLiftedByItsZOrderKeepsItsTexelsOnWholePixels)
{
    PAL::Bitmap bitmap;
    bitmap.width = 8;
    bitmap.height = 8;
    bitmap.pixels.assign(8 * 8 * 4, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            std::uint8_t* p = bitmap.Pixel(x, y);
            // A cross: column 3 and row 5 white, everything else black, all fully opaque.
            const std::uint8_t value = (x == 3 || y == 5) ? 255 : 0;
            p[0] = p[1] = p[2] = value;
            p[3] = 255;
        }
    const std::string path = (folder / "cross.png").string();
    ASSERT_TRUE(PAL::SavePng(path, bitmap));
    SpriteAnimationHandle animation(new SpriteAnimation(Renderer::CreateTexture(Core::String(path), false), 8, 8,
                                                        SpriteFrameList{{0, 0, 1.0f}}));
    SpriteHandle sprite(new Sprite(SpriteAnimationList{animation}));
    sprite->SetOverlay(true);
    Core::ObjectHandle<TransformationGroup> group(new TransformationGroup());
    Math::Matrix4x4 lifted;
    // Moves the frame's centre from the window centre (80, 60) to about (30, 20), lifted to z 2.
    lifted.MakeTranslation(-50.0f, -40.0f, 2.0f);
    group->SetTransform(lifted);
    group->AddChild(sprite);
    root->AddChild(group);
    root->UpdateAsCurrent(0.0f);
    root->RenderView(camera, ViewportHandle(new Viewport(0, 0, kWidth, kHeight, 0)));
    ReadBack();
    // The 8 x 8 frame lands near columns 25 to 33 and rows 15 to 24 from the bottom: find the
    // brightest column of a row away from the cross's bar, and the bar's row in a column away
    // from its stroke.
    const auto brightestColumn = [&](int row) {
        // Starts from column 0, which lies outside the sprite and is black, so any lit column in
        // 20 to 39 wins.
        int best = 0;
        for (int x = 20; x < 40; ++x)
            if (PixelAt(x, row).g > PixelAt(best, row).g)
                best = x;
        return best;
    };
    const int column = brightestColumn(20);
    int barRow = 10;
    for (int y = 10; y < 30; ++y)
        if (PixelAt(column + 2, y).g > PixelAt(column + 2, barRow).g)
            barRow = y;
    // A single full-white pixel with black neighbours on both sides means the stroke hit one pixel
    // instead of spreading over two.
    EXPECT_EQ(PixelAt(column, 20), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(column - 1, 20), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(column + 1, 20), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(column + 2, barRow), (Rgb{255, 255, 255}));
    EXPECT_EQ(PixelAt(column + 2, barRow - 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(PixelAt(column + 2, barRow + 1), (Rgb{0, 0, 0}));
}

} // namespace

namespace
{

// Two sprites side by side, both lifted by the same z order, meet without a dark seam and
// without one covering the other, wherever between two pixels they stand: the snap to whole
// pixels moves items that touch as one.
TEST_F(RenderViewGLTest, AbuttingLiftedSpritesKeepTouchingAtEverySubPixelOffset)
{
    // Both sprites are 32 x 8 and single-coloured; WriteHalves is given the same colour for both
    // halves.
    const Core::String red = WriteHalves("red.png", 32, 8, Rgb{255, 0, 0}, Rgb{255, 0, 0});
    const Core::String green = WriteHalves("green.png", 32, 8, Rgb{0, 255, 0}, Rgb{0, 255, 0});
    const auto makeSprite = [](const Core::String& path) {
        SpriteAnimationHandle animation(
            new SpriteAnimation(Renderer::CreateTexture(path, false), 32, 8, SpriteFrameList{{0, 0, 1.0f}}));
        SpriteHandle sprite(new Sprite(SpriteAnimationList{animation}));
        sprite->SetOverlay(true);
        return sprite;
    };
    Core::ObjectHandle<TransformationGroup> left(new TransformationGroup());
    Core::ObjectHandle<TransformationGroup> right(new TransformationGroup());
    left->AddChild(makeSprite(red));
    right->AddChild(makeSprite(green));
    root->AddChild(left);
    root->AddChild(right);
    // Three lifts, each tried at twenty x offsets 0.05 apart.
    for (const float z : {1.0f, 2.0f, 3.0f})
        for (int step = 0; step < 20; ++step)
        {
            // x runs from -40 to -39.05, covering one whole pixel's worth of sub-pixel positions.
            const float x = -40.0f + static_cast<float>(step) / 20.0f;
            Math::Matrix4x4 at;
            at.MakeTranslation(x, 3.25f, z);
            left->SetTransform(at);
            // The right sprite sits exactly one sprite width, 32, to the right, so the edges
            // touch.
            at.MakeTranslation(x + 32.0f, 3.25f, z);
            right->SetTransform(at);
            root->UpdateAsCurrent(0.0f);
            // Cleared every time, so pixels from the previous position can't show through.
            root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
            root->RenderView(camera, ViewportHandle(new Viewport(0, 0, kWidth, kHeight, 0)));
            ReadBack();
            // The row through the sprites' middles: red columns, then green, nothing between.
            const int row = kHeight / 2 + 3;
            std::string seen;
            for (int column = 0; column < kWidth; ++column)
            {
                const Rgb c = PixelAt(column, row);
                // Any blended or partial colour becomes '?', which breaks the expected pattern.
                const char mark = c == Rgb{255, 0, 0} ? 'r' : c == Rgb{0, 255, 0} ? 'g' : c == Rgb{0, 0, 0} ? '.' : '?';
                // Records a mark only when it changes, so ".rg." means black, one red run, one
                // green run, black.
                if (seen.empty() || seen.back() != mark)
                    seen += mark;
            }
            int reds = 0, greens = 0;
            for (int column = 0; column < kWidth; ++column)
            {
                reds += PixelAt(column, row) == Rgb{255, 0, 0};
                greens += PixelAt(column, row) == Rgb{0, 255, 0};
            }
            EXPECT_EQ(seen, ".rg.") << "z " << z << ", x " << x;
            // Exactly 32 pixels of each colour: none lost to a seam and none covered by the
            // neighbour.
            EXPECT_EQ(reds, 32) << "z " << z << ", x " << x;
            EXPECT_EQ(greens, 32) << "z " << z << ", x " << x;
        }
}

} // namespace
