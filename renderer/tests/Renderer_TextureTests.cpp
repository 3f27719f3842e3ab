// Textures on a real OpenGL context (Mesa under Xvfb in the test script); skipped when no
// window can be opened.

#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_TextureCache.h"
#include "renderer/Renderer_TextureOGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

namespace
{

using namespace Renderer;

constexpr int kWidth = 64;
constexpr int kHeight = 64;
const char* const kNonPowerOfTwo = "GL_ARB_texture_non_power_of_two";

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("emberhold_textures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<RendererInit>();
        RenderingContextSettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = CreateRenderer(settings);
        ASSERT_TRUE(renderer);
    }

    void TearDown() override
    {
        SetGLExtensionHidden(kNonPowerOfTwo, false);
        renderer = RendererHandle();
        library.reset();
        window.reset();
        std::filesystem::remove_all(folder);
    }

    // A picture of flat quadrants: top-left, top-right, bottom-left, bottom-right.
    Core::String WritePicture(const char* name, int width, int height, const Pixel (&quadrants)[4])
    {
        PAL::Bitmap bitmap;
        bitmap.width = width;
        bitmap.height = height;
        bitmap.pixels.resize(static_cast<std::size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const Pixel& p = quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
                std::uint8_t* out = bitmap.Pixel(x, y);
                out[0] = p.r;
                out[1] = p.g;
                out[2] = p.b;
                out[3] = p.a;
            }
        std::string path = (folder / name).string();
        EXPECT_TRUE(PAL::SavePng(path, bitmap));
        return Core::String(path);
    }

    static std::pair<int, int> LevelSize(ITexture& texture, int level)
    {
        glBindTexture(GL_TEXTURE_2D, texture.GetTextureName());
        GLint w = 0;
        GLint h = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
        return {w, h};
    }

    std::filesystem::path folder;
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<RendererInit> library;
    RendererHandle renderer;
};

const Pixel kFour[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

TEST_F(TextureTest, OneTexturePerLivingName)
{
    Core::String path = WritePicture("shared.png", 8, 8, kFour);
    TextureHandle first = CreateTexture(path, true);
    TextureHandle second = CreateTexture(path, false);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_TRUE(second->HasMipmaps()) << "the flag of a request for a living texture is ignored";
    EXPECT_EQ(TextureCache::Find(path), first.Get());
    unsigned int oldName = first->GetTextureName();
    EXPECT_NE(oldName, 0u);

    first = TextureHandle();
    second = TextureHandle();
    EXPECT_EQ(TextureCache::Find(path), nullptr) << "a dead texture leaves the cache";
    EXPECT_FALSE(glIsTexture(oldName));
    TextureHandle again = CreateTexture(path, false);
    EXPECT_FALSE(again->HasMipmaps());
    EXPECT_EQ(TextureCache::GetCount(), 1u);
}

TEST_F(TextureTest, SizesAndMipLevelsAsOpenGLReportsThem)
{
    Core::String path = WritePicture("odd.png", 100, 60, kFour);
    {
        TextureHandle free = CreateTexture(path, false);
        EXPECT_EQ(free->GetWidth(), 100);
        EXPECT_EQ(free->GetHeight(), 60);
        EXPECT_EQ(LevelSize(*free, 0), (std::pair{100, 60}));
    }
    SetGLExtensionHidden(kNonPowerOfTwo, true);
    ASSERT_FALSE(HasGLExtension(kNonPowerOfTwo));
    {
        TextureHandle powers = CreateTexture(path, true);
        EXPECT_EQ(powers->GetWidth(), 100) << "the file's size, not the uploaded one";
        EXPECT_EQ(powers->GetHeight(), 60);
        const std::pair<int, int> expected[] = {{128, 64}, {64, 32}, {32, 16}, {16, 8},
                                                {8, 4},    {4, 2},   {2, 1},   {1, 1}};
        for (int level = 0; level < 8; ++level)
            EXPECT_EQ(LevelSize(*powers, level), expected[level]) << level;
    }
}

TEST_F(TextureTest, MissingAndUnreadableFilesGiveTheStandIn)
{
    std::string garbage = (folder / "bad.png").string();
    FILE* f = std::fopen(garbage.c_str(), "wb");
    std::fputs("definitely not a png", f);
    std::fclose(f);
    for (const Core::String& name : {Core::String((folder / "missing.png").string()), Core::String(garbage)})
    {
        TextureHandle texture = CreateTexture(name, false);
        EXPECT_EQ(texture->GetWidth(), 256);
        EXPECT_EQ(texture->GetHeight(), 256);
        EXPECT_NE(texture->GetTextureName(), 0u);
    }
}

TEST_F(TextureTest, ReloadAndReleaseKeepNoStaleName)
{
    Core::String path = WritePicture("reload.png", 4, 4, kFour);
    TextureHandle texture = CreateTexture(path, false);
    unsigned int before = texture->GetTextureName();
    texture->Reload();
    EXPECT_NE(texture->GetTextureName(), 0u);
    EXPECT_TRUE(glIsTexture(texture->GetTextureName()));
    if (texture->GetTextureName() != before)
    {
        EXPECT_FALSE(glIsTexture(before)) << "the old name is deleted before reloading";
    }
    texture->ReleaseGLTexture();
    EXPECT_EQ(texture->GetTextureName(), 0u);
}

TEST_F(TextureTest, SpriteSheetDrawnOnAQuadShowsItsColours)
{
    Core::String path = WritePicture("sheet.png", 16, 16, kFour);
    TextureHandle texture = CreateTexture(path, false);
    renderer->ClearColorBuffer(Color(0.0f, 0.0f, 0.0f, 1.0f));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->GetTextureName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    std::vector<std::uint8_t> pixels;
    renderer->ReadPixels(pixels);
    auto at = [&](int x, int y) {
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        return Pixel{p[0], p[1], p[2], 255};
    };
    // Read-back row 0 is the bottom of the window, and v = 0 the bottom of the picture.
    EXPECT_EQ(at(8, 8), kFour[2]);
    EXPECT_EQ(at(kWidth - 8, 8), kFour[3]);
    EXPECT_EQ(at(8, kHeight - 8), kFour[0]);
    EXPECT_EQ(at(kWidth - 8, kHeight - 8), kFour[1]);
}

} // namespace
