// Textures on a real OpenGL context (Mesa under Xvfb in the test script); skipped when no
// window can be opened.

#include "pal/PAL_Image.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_GLExtensions.h"
#include "renderer/Renderer_OGLRenderer.h"
#include "renderer/Renderer_PreparedTextures.h"
#include "renderer/Renderer_TextureCache.h"
#include "renderer/Renderer_TextureOGL.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using namespace Renderer;

// Size of both the window and the read-back; the quad test indexes pixels by it.
constexpr int kWidth = 64;
constexpr int kHeight = 64;
// Hiding this extension makes the renderer use power-of-two texture sizes.
const char* const kNonPowerOfTwo = "GL_ARB_texture_non_power_of_two";

// Gives each test a picture folder, a window, the renderer library and a renderer whose context
// the raw GL calls use.
class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart.
        folder = std::filesystem::temp_directory_path() / ("emberhold_textures_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        // No display means no handle; the skip ends SetUp and the test body is not run.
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
        // Unhidden even when a test stopped midway, so the next test sees the context's real
        // extensions.
        SetGLExtensionHidden(kNonPowerOfTwo, false);
        // Released in reverse order of creation: renderer, library, window, then the files.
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
                // Index is (lower half ? 2 : 0) + (right half ? 1 : 0) with row 0 at the top; in
                // an 8x8 picture, pixel (5,2) takes quadrants[1]. On odd sides the extra column or
                // row goes to the right or lower quadrant.
                const Pixel& p = quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
                std::uint8_t* out = bitmap.Pixel(x, y);
                out[0] = p.r;
                out[1] = p.g;
                out[2] = p.b;
                out[3] = p.a;
            }
        std::string path = (folder / name).string();
        // A failed save fails only the expectation; the path is returned anyway.
        EXPECT_TRUE(PAL::SavePng(path, bitmap));
        return Core::String(path);
    }

    // Every level of the texture as OpenGL holds it.
    static std::vector<std::vector<std::uint8_t>> ReadLevels(ITexture& texture)
    {
        std::vector<std::vector<std::uint8_t>> levels;
        glBindTexture(GL_TEXTURE_2D, texture.GetTextureName());
        // Alignment 1 matches the w*h*4 buffers, which have no row padding.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        for (int level = 0;; ++level)
        {
            const auto [w, h] = LevelSize(texture, level);
            // OpenGL reports 0x0 for a level that does not exist, which ends the chain.
            if (w <= 0 || h <= 0)
                break;
            levels.emplace_back(static_cast<std::size_t>(w) * h * 4);
            glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, levels.back().data());
        }
        return levels;
    }

    static std::pair<int, int> LevelSize(ITexture& texture, int level)
    {
        // Binds the texture itself, so it works without ReadLevels.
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

// Opaque red, green, blue and white for top-left, top-right, bottom-left, bottom-right.
const Pixel kFour[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

TEST_F(TextureTest, OneTexturePerLivingName)
{
    Core::String path = WritePicture("shared.png", 8, 8, kFour);
    TextureHandle first = CreateTexture(path, true);
    TextureHandle second = CreateTexture(path, false);
    // Both requests share one texture while a handle lives.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_TRUE(second->HasMipmaps()) << "the flag of a request for a living texture is ignored";
    EXPECT_EQ(TextureCache::Find(path), first.Get());
    unsigned int oldName = first->GetTextureName();
    EXPECT_NE(oldName, 0u);

    // Only when both handles are gone does the texture die and its GL name get deleted.
    first = TextureHandle();
    second = TextureHandle();
    EXPECT_EQ(TextureCache::Find(path), nullptr) << "a dead texture leaves the cache";
    EXPECT_FALSE(glIsTexture(oldName));
    TextureHandle again = CreateTexture(path, false);
    // A fresh load honours its own flag, and the cache again holds just that texture.
    EXPECT_FALSE(again->HasMipmaps());
    EXPECT_EQ(TextureCache::GetCount(), 1u);
}

TEST_F(TextureTest, SizesAndMipLevelsAsOpenGLReportsThem)
{
    Core::String path = WritePicture("odd.png", 100, 60, kFour);
    {
        // Relies on the context having non-power-of-two support; the scope drops the handle so the
        // next request loads the file again rather than sharing this texture.
        TextureHandle free = CreateTexture(path, false);
        EXPECT_EQ(free->GetWidth(), 100);
        EXPECT_EQ(free->GetHeight(), 60);
        EXPECT_EQ(LevelSize(*free, 0), (std::pair{100, 60}));
    }
    // With the extension hidden, 100x60 is uploaded as 128x64, the nearest powers, with 8 levels
    // down to 1x1.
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
    // Bytes that are not a PNG test the decode failure, beside a file that is absent.
    std::string garbage = (folder / "bad.png").string();
    FILE* f = std::fopen(garbage.c_str(), "wb");
    std::fputs("definitely not a png", f);
    std::fclose(f);
    for (const Core::String& name : {Core::String((folder / "missing.png").string()), Core::String(garbage)})
    {
        TextureHandle texture = CreateTexture(name, false);
        EXPECT_EQ(texture->GetWidth(), 256);
        EXPECT_EQ(texture->GetHeight(), 256);
        // Even the substitute has a live GL name.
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
    // OpenGL may reuse a deleted name, so the old one is checked only when it differs.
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
    // Identity matrices make the quad's -1..1 corners fill the viewport; nearest filtering and
    // GL_REPLACE put texel colours on screen unchanged.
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
        // ReadPixels fills 3 bytes per pixel.
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        return Pixel{p[0], p[1], p[2], 255};
    };
    // Read-back row 0 is the bottom of the window, and v = 0 the bottom of the picture.
    EXPECT_EQ(at(8, 8), kFour[2]);
    // Each sample is 8 pixels in from a corner, well inside one quadrant.
    EXPECT_EQ(at(kWidth - 8, 8), kFour[3]);
    EXPECT_EQ(at(8, kHeight - 8), kFour[0]);
    EXPECT_EQ(at(kWidth - 8, kHeight - 8), kFour[1]);
}

// Sheets with clear parts, plain and tinted, so that the padding and the alpha weighting show.
const Pixel kSheet[4] = {{255, 0, 0, 255}, {0, 0, 0, 0}, {10, 20, 30, 0}, {0, 255, 40, 128}};

TEST_F(TextureTest, PreparedOnWorkerThreadsEqualsLoadedOnTheRenderingThread)
{
    struct Sheet
    {
        const char* name;
        int width;
        int height;
    };
    // Sides of 1, odd sides, long thin shapes and one past a power of two cover the rounding and
    // clamping of every level.
    const Sheet sheets[] = {{"a.png", 100, 60}, {"b.png", 33, 17}, {"c.png", 64, 64}, {"d.png", 1, 1},
                            {"e.png", 300, 7},  {"f.png", 7, 300}, {"g.png", 257, 129}};
    std::vector<Core::String> names;
    for (const Sheet& sheet : sheets)
        names.push_back(WritePicture(sheet.name, sheet.width, sheet.height, kSheet));
    // A file that is not there gets the stand-in both ways.
    names.push_back(Core::String((folder / "missing.png").string()));

    // Reference levels are loaded one at a time on this thread; each handle dies at the end of its
    // loop pass, so the cache is empty afterwards.
    std::vector<std::vector<std::vector<std::uint8_t>>> serial;
    std::vector<std::pair<int, int>> serialSizes;
    for (const Core::String& name : names)
    {
        TextureHandle texture = CreateTexture(name, true);
        serial.push_back(ReadLevels(*texture));
        serialSizes.emplace_back(texture->GetWidth(), texture->GetHeight());
    }
    ASSERT_EQ(TextureCache::GetCount(), 0u);

    for (const bool freeSizes : {true, false})
    {
        SetGLExtensionHidden(kNonPowerOfTwo, !freeSizes);
        // The power-of-two pass first rebuilds the references with the extension hidden, since
        // sizes and levels differ.
        if (!freeSizes)
        {
            serial.clear();
            serialSizes.clear();
            for (const Core::String& name : names)
            {
                TextureHandle texture = CreateTexture(name, true);
                serial.push_back(ReadLevels(*texture));
                serialSizes.emplace_back(texture->GetWidth(), texture->GetHeight());
            }
        }
        std::vector<Core::String> asked = names;
        asked.push_back(names[0]); // named twice, prepared once
        PrepareTextures(asked, true);
        // Workers are required only with more than one hardware thread.
        if (std::thread::hardware_concurrency() > 1)
        {
            EXPECT_GE(GetPreparationWorkerCount(), 1u);
        }
        // Taken last first: some are ready, some still on a worker, some not begun.
        std::vector<TextureHandle> made(names.size());
        for (std::size_t i = names.size(); i-- > 0;)
        {
            // Whether the texture was ready, still on a worker or not begun, its sizes and every
            // level's bytes must equal the serial load.
            made[i] = CreateTexture(names[i], true);
            EXPECT_EQ((std::pair{made[i]->GetWidth(), made[i]->GetHeight()}), serialSizes[i]) << names[i].ToStd();
            EXPECT_TRUE(ReadLevels(*made[i]) == serial[i]) << names[i].ToStd() << (freeSizes ? "" : " in powers of two");
        }
        // Frees whatever was prepared and not taken before the next pass.
        DropPreparedTextures();
    }
}

TEST_F(TextureTest, PreparationSkipsLivingTexturesAndMakersAndFreesWhatIsNotTaken)
{
    const Core::String living = WritePicture("living.png", 20, 20, kSheet);
    const Core::String ahead = WritePicture("ahead.png", 40, 20, kSheet);
    const Core::String unused = WritePicture("unused.png", 500, 500, kSheet);
    // The current renderer settings, so the takes below ask with the same settings PrepareTextures
    // ran under.
    const bool freeSizes = TexturesMayHaveFreeSizes();
    const int maximum = GetMaximumTextureSize();
    TextureHandle held = CreateTexture(living, true);

    PrepareTextures({living, ahead, unused}, true);
    PreparedTexture taken;
    EXPECT_FALSE(TakePreparedTexture(living, true, freeSizes, maximum, taken)) << "a living texture is not read again";
    EXPECT_FALSE(TakePreparedTexture(ahead, false, freeSizes, maximum, taken)) << "prepared with other settings";
    ASSERT_TRUE(TakePreparedTexture(ahead, true, freeSizes, maximum, taken));
    EXPECT_EQ((std::pair{taken.width, taken.height}), (std::pair{40, 20}));
    // With power-of-two sizes 40x20 becomes 32x16, also 6 levels, so the count holds either way;
    // width and height stay the file's.
    EXPECT_EQ(taken.levels.size(), 6u); // 40 x 20 down to 1 x 1
    EXPECT_FALSE(TakePreparedTexture(ahead, true, freeSizes, maximum, taken)) << "taken once only";
    // "unused" is freed with its workers (the sanitizers see any leak or late write).
    DropPreparedTextures();
    // Dropping also ends the workers.
    EXPECT_EQ(GetPreparationWorkerCount(), 0u);
    EXPECT_FALSE(TakePreparedTexture(unused, true, freeSizes, maximum, taken));

    // Textures a maker answers for are never read here.
    const TextureMaker previous = SetTextureMaker([](const Core::String&, bool) { return TextureHandle(); });
    PrepareTextures({ahead, unused}, true);
    EXPECT_EQ(GetPreparationWorkerCount(), 0u);
    EXPECT_FALSE(TakePreparedTexture(ahead, true, freeSizes, maximum, taken));
    SetTextureMaker(previous);
    DropPreparedTextures();
}

} // namespace
