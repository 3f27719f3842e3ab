// The GUI's share: the manager over the recording renderer, a form holding a label, a button, a
// text box and two radio buttons, a loose label, and the manager itself.

#include "fuzz/bindings/Script_BindingsFuzzer.h"

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_RadioButton.h"
#include "gui/Gui_TextBox.h"
#include "gui/script/Gui_ScriptSupport.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"

#include <cstdint>

namespace
{

struct World
{
    World()
    {
        queue.SetRenderer(renderer.Get());
        const auto window = reinterpret_cast<PAL::WindowHandle>(static_cast<std::uintptr_t>(0x5000));
        device.areas[window] = PAL::ClientArea{PAL::Point{0, 0}, 800, 600};
        mouse = Input::CreateMouse();
        mouse->SetWindow(window);
        keyboard = Input::CreateKeyboard();
        hud = std::make_unique<GUI::HUD>();
    }

    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer =
        Renderer::Testing::CreateRecordingRenderer();
    Engine::RenderQueue queue;
    Engine::FontCache fonts;
    InputTest::FakeInputDevice device;
    Core::ObjectHandle<Input::Mouse> mouse;
    Core::ObjectHandle<Input::Keyboard> keyboard;
    std::unique_ptr<GUI::HUD> hud;
};

World& GetWorld()
{
    static World world;
    return world;
}

// Holds the controls; after the host is gone the manager runs one update (queued destruction) and
// lets go of its forms.
struct Controls
{
    ~Controls()
    {
        World& world = GetWorld();
        world.hud->Update(1.0f / 60.0f);
        world.hud->Clear();
        // The loose label belongs to no form, so the manager never ends it: its owner takes it
        // apart (a script may have made it its own user data).
        if (loose)
            loose->TakeApart();
    }
    std::vector<GUI::ControlHandle> held;
    GUI::ControlHandle loose;
};

template <class W> W* Make(Controls& controls, GUI::Control* parent, const char* name)
{
    Core::ObjectHandle<W> widget(CORE_NEW W());
    widget->SetNameValue(name);
    controls.held.push_back(widget);
    if (parent)
        parent->AddControlPtr(widget);
    return widget.Get();
}

std::shared_ptr<void> MakeGui(std::vector<BindingsFuzz::Target>& targets)
{
    GUI::RegisterGuiScriptClasses();
    World& world = GetWorld();
    auto controls = std::make_shared<Controls>();
    GUI::Form* form = Make<GUI::Form>(*controls, nullptr, "Main");
    world.hud->AddFormPtr(GUI::ControlHandle(form));
    GUI::Control* widgets[] = {
        form,
        Make<GUI::Label>(*controls, form, "label"),
        Make<GUI::Button>(*controls, form, "button"),
        Make<GUI::TextBox>(*controls, form, "box"),
        Make<GUI::RadioButton>(*controls, form, "radio1"),
        Make<GUI::RadioButton>(*controls, form, "3"),
        Make<GUI::Label>(*controls, nullptr, "loose"),
    };
    controls->loose = widgets[std::size(widgets) - 1];
    const char* const classes[] = {"Form",        "Label",       "Button", "TextBox",
                                   "RadioButton", "RadioButton", "Label"};
    for (std::size_t i = 0; i < std::size(widgets); ++i)
    {
        GUI::Control* control = widgets[i];
        targets.push_back({classes[i], [control](lua_State* state) { control->PushToScript(state); }});
    }
    GUI::HUD* hud = world.hud.get();
    targets.push_back({"HUD", [hud](lua_State* state) { hud->PushToScript(state); }});
    targets.push_back(
        {"NRectangle", [form](lua_State* state) { GUI::PushRectangleCopy(state, form->GetRectangle()); }});
    return controls;
}

const bool g_added = BindingsFuzz::AddPart(&MakeGui);

} // namespace
