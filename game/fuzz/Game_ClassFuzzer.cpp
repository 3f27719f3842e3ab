// Saved games name the game's classes: arbitrary bytes are read as the saved form of the game
// class the first byte chooses (behind the object reference a save writes for it, the form's
// inside a saved GUI state read by the GUI manager). Whatever is read must save again, run its
// frames (the form in the GUI manager) and let go without a fault or a leak. Textures are
// made without a graphics context.

#include "core/Core_File.h"
#include "framework/Marrowbeck_Level.h"
#include "game/GameClasses.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace
{

struct World
{
    World()
    {
        RegisterGameClasses();
        queue.SetRenderer(renderer.Get());
        const auto window = reinterpret_cast<PAL::WindowHandle>(static_cast<std::uintptr_t>(0x5000));
        device.areas[window] = PAL::ClientArea{PAL::Point{0, 0}, 800, 600};
        device.cursor = PAL::Point{400, 300};
        mouse = Input::CreateMouse();
        mouse->SetWindow(window);
        keyboard = Input::CreateKeyboard();
        for (int i = 0; i < 4; ++i)
        {
            mouse->Update();
            keyboard->Update();
        }
        hud = std::make_unique<GUI::HUD>();
    }

    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer();
    Engine::RenderQueue queue;
    Engine::FontCache fonts;
    InputTest::FakeInputDevice device;
    Core::ObjectHandle<Input::Mouse> mouse;
    Core::ObjectHandle<Input::Keyboard> keyboard;
    std::unique_ptr<GUI::HUD> hud;
};

World& GetWorld()
{
    // Made once: the manager, the input and the renderer live for the whole run.
    static World world;
    return world;
}

void Frame(World& world, int x, int y, bool left, int keyIndex)
{
    world.device.cursor = PAL::Point{x, y};
    world.device.buttons[0] = left;
    world.device.ReleaseAll();
    if (keyIndex >= 0)
        world.device.Hold(Input::GetVirtualKey(keyIndex));
    world.mouse->Update();
    world.keyboard->Update();
    world.hud->Update(1.0f / 60.0f);
    world.hud->Render();
    world.renderer->ClearLog();
}

// What a save writes for an object of `name` met first, with `data` as its saved fields.
std::vector<std::uint8_t> Reference(const char* name, const std::uint8_t* data, std::size_t size, bool inFormList)
{
    Core::MemoryFile file;
    if (inFormList)
        Core::WriteInt32(file, 1);
    file.Write8(1);
    Core::String::WriteToFile(file, Core::String(name));
    file.Write32(1);
    file.Write(data, size);
    const Core::MemoryBuffer& buffer = file.GetBuffer();
    return std::vector<std::uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

void FuzzForm(World& world, const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes = Reference(name, data, size, true);
    {
        Core::MemoryFile file(bytes.data(), bytes.size());
        world.hud->Load(file);
    }
    // Over the loaded form: still, pressed, released over where OK stands, typed into, Enter.
    Frame(world, 450, 274, false, -1);
    Frame(world, 450, 274, true, -1);
    Frame(world, 450, 274, false, 53);
    Frame(world, 300, 260, false, 9);
    {
        Core::MemoryFile copy;
        world.hud->Save(copy);
    }
    world.hud->Clear();
    Frame(world, 400, 300, false, -1);
}

void FuzzObject(const char* name, const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes = Reference(name, data, size, false);
    Core::MemoryFile file(bytes.data(), bytes.size());
    Core::ObjectHandle<Core::Object> object(file.ReadObjectAs<Core::Object>());
    if (!object)
        return;
    Core::MemoryFile saved;
    saved.WriteObject(object.Get());
    if (auto* level = dynamic_cast<Marrowbeck::Level*>(object.Get()))
        level->End();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = GetWorld();
    if (size == 0)
        return 0;
    const std::span<const GameClassEntry> classes = GetGameClasses();
    const GameClassEntry& entry = classes[data[0] % classes.size()];
    if (std::strcmp(entry.name, "HighScoreForm") == 0)
        FuzzForm(world, entry.name, data + 1, size - 1);
    else
        FuzzObject(entry.name, data + 1, size - 1);
    return 0;
}
