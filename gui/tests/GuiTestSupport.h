#pragma once
// A recording renderer, a render queue, fake textures and the drawing context for the GUI's
// headless tests, plus a temporary folder for skin files.

#include "core/Core_File.h"
#include "gui/Gui_GuiImage.h"
#include "gui/Gui_Graphics.h"
#include "renderer/Renderer_TextureOGL.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"
#include "tools/fontgen/Tools_FontGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace GuiTesting
{

class GuiTest : public ::testing::Test
{
protected:
    GuiTest()
    {
        queue.SetRenderer(renderer.Get());
        GUI::Graphics::SetInstance(&graphics);
        std::filesystem::create_directories(folder);
    }
    ~GuiTest() override
    {
        GUI::Graphics::SetInstance(nullptr);
        std::filesystem::remove_all(folder);
    }

    // Writes <folder>/<name>.gui with `states` and gives <folder>/<name>.png the size
    // width x height; answers the skin path (without extension).
    Core::String WriteSkin(const std::string& name, const std::vector<GUI::SkinState>& states, int width,
                           int height)
    {
        const std::string base = (folder / name).string();
        WriteBytes(base + ".gui", SkinBytes(states));
        textures.SetSize(Core::String(base + ".png"), width, height);
        return Core::String(base);
    }

    static std::vector<std::uint8_t> SkinBytes(const std::vector<GUI::SkinState>& states)
    {
        Core::MemoryFile file;
        GUI::WriteSkinStates(file, states);
        return file.GetBuffer().bytes;
    }

    static void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
    {
        Core::DiskFile file(Core::String(path), Core::DiskFile::WriteMode);
        if (!bytes.empty())
            file.Write(bytes.data(), bytes.size());
        file.Close();
    }

    // A font of cell 16 and line height 20 on a 256 x 256 picture, every glyph 8 x 12 with
    // advance 10, x offset 0 and shift 0 apart from the glyphs listed.
    using GlyphMetrics = Tools::FixedGlyph;
    Engine::BitmapFontHandle WriteFont(const std::string& name, const std::vector<GlyphMetrics>& glyphs)
    {
        Tools::FixedFontSettings settings;
        settings.name = name;
        settings.glyphs = glyphs;
        const Tools::GeneratedFont font = Tools::MakeFixedFont(settings);
        const std::string base = (folder / name).string();
        // Only the metrics: the fake texture maker gives the picture its size.
        WriteBytes(base + ".fbf", Tools::SerializeMetrics(font.metrics, font.name));
        textures.SetSize(Core::String(base + ".png"), font.picture.width, font.picture.height);
        return Engine::BitmapFontHandle(new Engine::BitmapFont(Core::String(base)));
    }

    // Records the queue holds, in the order they were added.
    const std::vector<Engine::ScreenObjectHandle>& Queued() const { return queue.GetScreenObjects(); }

    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Engine::RenderQueue queue;
    GUI::Graphics graphics;
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("emberhold_gui_" + std::to_string(::getpid()) + "_" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// A state record from a region and its four border sizes.
inline GUI::SkinState Region(float x, float y, float width, float height, float left, float right, float bottom,
                             float top)
{
    return GUI::SkinState{x, y, width, height, left, width - right, bottom, height - top};
}

} // namespace GuiTesting
