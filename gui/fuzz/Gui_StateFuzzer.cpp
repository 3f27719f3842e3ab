// Loads arbitrary bytes as a saved GUI state (controls, forms, labels, buttons, radio
// buttons, text boxes with their breakers and carets) into the GUI manager, then runs frames with the mouse moving and pressing over
// whatever was loaded, saves the state again and clears it.

#include "core/Core_File.h"
#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_RadioButton.h"
#include "gui/Gui_TextBox.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

struct World
{
    World()
    {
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

// Every widget class is linked in, so a saved state can name any of them.
[[maybe_unused]] const Core::ClassRegistration* const g_widgetClasses[] = {
    &GUI::Form::s_classRegistration, &GUI::Label::s_classRegistration, &GUI::Button::s_classRegistration,
    &GUI::RadioButton::s_classRegistration, &GUI::TextBox::s_classRegistration, &GUI::Caret::s_classRegistration};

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    World& world = GetWorld();
    {
        Core::MemoryFile file(data, size);
        world.hud->Load(file);
    }
    // Over the loaded controls: still, pressed, moved while held, released, Tab and Enter.
    for (int i = 0; i < 6; ++i)
        Frame(world, 10 + 37 * i, 590 - 41 * i, i == 2 || i == 3, i == 4 ? 7 : i == 5 ? 9 : i == 1 ? 53 : i == 0 ? 6 : -1);
    {
        Core::MemoryFile copy;
        world.hud->Save(copy);
    }
    world.hud->Clear();
    Frame(world, 400, 300, false, -1);
    return 0;
}
