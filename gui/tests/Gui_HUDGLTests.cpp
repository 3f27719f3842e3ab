// The GUI manager under Xvfb with the OpenGL renderer: test controls stacked as their forms
// over a scene sprite drawn first, the cursor on top, read back as pixels. Skipped without a
// display.

#include "gui/Gui_HUD.h"
#include "gui/testing/Gui_TestSupport.h"
#include "pal/PAL_Image.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_Sprite.h"
#include "scene/Engine_Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int kWidth = 200;
constexpr int kHeight = 150;

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kYellow{255, 255, 0};

class GuiHUDGLTest : public GuiTesting::GuiFixture
{
protected:
    void SetUp() override { Build(true, kWidth, kHeight); }

    void TearDown() override
    {
        camera = nullptr;
        GuiFixture::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // A red sprite, depth-tested like every scene object, in the middle of the window; the
    // scene is cleared and drawn first in each frame.
    void DrawSceneSprite()
    {
        if (!camera)
            BuildScene();
        scene->UpdateAsCurrent(1.0f / 60.0f);
        scene->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
        Engine::ViewportHandle viewport(new Engine::Viewport(0, 0, kWidth, kHeight, 0));
        scene->RenderView(camera, viewport);
    }

    void BuildScene()
    {
        std::filesystem::create_directories(folder);
        PAL::Bitmap bitmap;
        bitmap.width = 16;
        bitmap.height = 16;
        bitmap.pixels.assign(16 * 16 * 4, 255);
        for (int i = 0; i < 16 * 16; ++i)
        {
            bitmap.pixels[i * 4 + 1] = 0;
            bitmap.pixels[i * 4 + 2] = 0;
        }
        const std::string path = (folder / "red.png").string();
        ASSERT_TRUE(PAL::SavePng(path, bitmap));
        Engine::SpriteAnimationHandle animation(new Engine::SpriteAnimation(
            Renderer::CreateTexture(Core::String(path), false), 16, 16, Engine::SpriteFrameList{{0, 0, 1.0f}}));
        Engine::SpriteHandle sprite(new Engine::Sprite(Engine::SpriteAnimationList{animation}));
        sprite->SetCurrentFrameIndex(0, true);
        Core::ObjectHandle<Engine::TransformationGroup> holder(new Engine::TransformationGroup());
        Core::ObjectHandle<Engine::TransformationGroup> spriteGroup(new Engine::TransformationGroup());
        // One unit per pixel at z = 0.
        camera = new Engine::Camera(45.0f, 1.0f, 10000.0f);
        Math::Matrix4x4 back;
        back.MakeTranslation(0.0f, 0.0f, static_cast<float>(kHeight / (2.0 * std::tan(0.39269908169872414))));
        holder->SetTransform(back);
        holder->AddChild(camera);
        Math::Matrix4x4 grow;
        grow.MakeScale(4.0f, 4.0f, 1.0f);
        spriteGroup->SetTransform(grow);
        spriteGroup->AddChild(sprite);
        scene->AddChild(holder);
        scene->AddChild(spriteGroup);
        scene->SetViewportsCount(1);
        scene->UpdateAsCurrent(0.0f);
    }

    // Beside the test program, for a look by eye.
    void SavePicture(const char* name) const
    {
        PAL::Bitmap shot;
        shot.width = kWidth;
        shot.height = kHeight;
        shot.pixels.assign(static_cast<std::size_t>(kWidth * kHeight * 4), 255);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const Rgb c = PixelAt(x, y);
                std::uint8_t* p = shot.Pixel(x, kHeight - 1 - y);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
        PAL::SavePng(std::string(PAL::GetExecutableDirectory()) + "/" + name, shot);
    }

    Rgb PixelAt(int x, int y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 3;
        return Rgb{pixels[at], pixels[at + 1], pixels[at + 2]};
    }

    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("emberhold_hud_gl_" + std::to_string(::getpid()) + "_" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::vector<std::uint8_t> pixels;
    Core::ObjectHandle<Engine::Camera> camera;
};

TEST_F(GuiHUDGLTest, FormsStackOverTheSceneAndTheCursorOverEverything)
{
    // The back form (green, with a yellow child) and the front form (blue) overlap in the middle.
    GuiTesting::BlockHandle backForm = AddBlockForm(40, 40, 80, 60, Color(0, 1, 0, 1));
    GuiTesting::BlockHandle child = AddBlockChild(backForm.Get(), 50, 10, 40, 20, Color(1, 1, 0, 1));
    GuiTesting::BlockHandle frontForm = AddBlockForm(100, 30, 70, 50, Color(0, 0, 1, 1));
    MoveMouse(180, 120);
    for (int frame = 0; frame < 3; ++frame)
    {
        DrawSceneSprite();
        Step();
    }
    renderer->ReadPixels(pixels);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
    SavePicture("hud_stacking.png");
    // The scene sprite shows where no GUI lies, and lies under the GUI's middle.
    EXPECT_EQ(PixelAt(100, 104), kRed) << "the scene sprite (above the forms)";
    EXPECT_EQ(PixelAt(5, 5), kBlack);
    struct Case
    {
        int x, y;
        Rgb colour;
        const char* what;
    };
    for (const Case& c : {Case{45, 45, kGreen, "back form alone"}, Case{95, 55, kYellow, "back form's child"},
                          Case{105, 35, kBlue, "front form over the back form"},
                          Case{110, 55, kBlue, "front form over the child"}, Case{160, 75, kBlue, "front form alone"},
                          Case{100, 75, kBlue, "front form over the sprite"}})
        EXPECT_EQ(PixelAt(c.x, c.y), c.colour) << c.what;

    // A press on the back form brings it to the front: now it covers the front form.
    MoveMouse(60, 60);
    DrawSceneSprite();
    Step();
    Click();
    DrawSceneSprite();
    Step();
    renderer->ReadPixels(pixels);
    EXPECT_EQ(PixelAt(105, 45), kGreen);
    EXPECT_EQ(PixelAt(110, 55), kYellow);
    EXPECT_EQ(PixelAt(160, 75), kBlue);
    // The arrow's tip on the mouse (60, 60), over the back form.
    EXPECT_NE(PixelAt(60, 59), kGreen);
    EXPECT_NE(PixelAt(61, 50), kGreen);
    EXPECT_EQ(PixelAt(59, 59), kGreen);
    EXPECT_EQ(PixelAt(60, 61), kGreen);
    (void)child;
    (void)frontForm;
}

} // namespace
