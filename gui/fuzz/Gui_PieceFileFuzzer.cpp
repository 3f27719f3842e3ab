// Reads arbitrary bytes through a skin image: as a ".gui" piece file (first byte even) or as
// a saved image (first byte odd), then lays out, places and draws it at a few sizes.

#include "core/Core_File.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_GuiImage.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_RenderQueue.h"

#include <cstddef>
#include <cstdint>

namespace
{

struct World
{
    World()
    {
        queue.SetRenderer(renderer.Get());
        GUI::Graphics::SetInstance(&graphics);
        textures.SetSize("fuzz\\Skin.png", 64, 32);
    }

    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Engine::RenderQueue queue;
    GUI::Graphics graphics;
};

World& GetWorld()
{
    // The stand-in skin's missing piece file is reported once, on the first run.
    static World world;
    return world;
}

void Exercise(GUI::GuiImage& image, World& world)
{
    const float sizes[][2] = {{100, 50}, {3, 2}, {0.5f, 40}};
    for (std::uint32_t state = 0; state < 3; ++state)
    {
        image.SetState(state);
        for (const auto& size : sizes)
        {
            image.SetWidth(size[0]);
            image.SetHeight(size[1]);
            image.Draw(GUI::NRectangle(0, 0, 800, 600));
            image.Draw(GUI::NRectangle(20, 10, 50, 30));
        }
    }
    world.queue.DrawScreenObjects();
    world.renderer->ClearLog();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    World& world = GetWorld();
    Core::MemoryFile file(data + 1, size - 1);
    if ((data[0] & 1) == 0)
    {
        Core::ObjectHandle<GUI::GuiImage> image(new GUI::GuiImage("fuzz\\Skin", Math::Vector2D(40, 40)));
        image->LoadPieces(file);
        Exercise(*image, world);
    }
    else
    {
        Core::ObjectHandle<GUI::GuiImage> image(new GUI::GuiImage());
        image->Load(file);
        Exercise(*image, world);
    }
    return 0;
}
