// A window with two forms holding labels, buttons and radio buttons over a scene; the mouse is
// free to click and drag them.
//
//     gui_demo [--frames N] [--png picture.png]
//
// Ends by itself after N frames (default: runs until the window is closed); with --png the
// last frame is saved as read from the back buffer before it is presented.

#include "app/Engine_Main.h"
#include "app/Engine_RenderingApplication.h"
#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_RadioButton.h"
#include "tools/demo/Tools_DemoSupport.h"
#include "scene/Engine_Lines.h"
#include "scene/Engine_SceneGraph.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call; Mesa's software rasteriser keeps blocks it never frees, found
// as leaks at exit now and then on a loaded machine (status 1 from a sound run).
extern "C" const char* __lsan_default_suppressions()
{
    // Each line of the returned text names one shared library whose leak reports are suppressed.
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace
{

// The window, the viewport and the saved picture all use this size, so SaveBackBuffer reads
// exactly the area drawn.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

using Options = Tools::DemoOptions;

// A default of 0 frames makes the frame check in FrameUpdate never fire, so the demo runs until
// the window is closed; an unknown word throws with the usage line.
Options ParseOptions(const char* commandLine)
{
    return Tools::ParseDemoOptions(commandLine, "gui_demo", 0);
}

class DemoApplication : public Engine::RenderingApplication
{
public:
    DemoApplication(const Engine::RenderingSettings& settings, const Options& options_)
        : RenderingApplication(settings), options(options_)
    {
        // Without a renderer (no display), root and hud stay null, and FrameUpdate only counts
        // frames and may exit.
        if (!GetRenderer())
            return;
        root = new Engine::SceneGraph(GetRenderer().Get());
        root->SetViewportsCount(1);
        viewport = new Engine::Viewport(0, 0, kWidth, kHeight, 0);
        viewport->SetClearColor(Color(0.1f, 0.2f, 0.4f, 1.0f));
        Core::ObjectHandle<Engine::TransformationGroup> holder(new Engine::TransformationGroup());
        camera = new Engine::Camera(45.0f, 1.0f, 10000.0f);
        Math::Matrix4x4 back;
        // The angle is half of the camera's 45-degree field of view in radians, so the distance is
        // 480 / (2 × 0.4142) ≈ 579.4. From there the view spans 480 units top to bottom, one unit
        // per pixel.
        back.MakeTranslation(0.0f, 0.0f, static_cast<float>(kHeight / (2.0 * std::tan(0.39269908169872414))));
        holder->SetTransform(back);
        holder->AddChild(camera);
        root->AddChild(holder);
        Core::ObjectHandle<Engine::Circle> circle(new Engine::Circle(150.0f, 5));
        circle->SetModulationColor(Color(1.0f, 0.8f, 0.0f, 1.0f));
        root->AddChild(circle);

        // BuildForms adds its forms to the HUD, so the HUD must exist before it is called.
        hud = std::make_unique<GUI::HUD>();
        BuildForms();
    }

    ~DemoApplication() override
    {
        // The HUD, which holds the forms and their handlers pointing back at this object, goes
        // before the scene graph is released.
        hud.reset();
        root = nullptr;
    }

    std::size_t GetSize() const override { return sizeof(DemoApplication); }

    // Every frame advances by a fixed 1/60 s, matching the locked rate set in CreateApplication.
    // Input is read before the HUD update so this frame's clicks reach the forms. The HUD is drawn
    // after the scene so the forms lie on top.
    void FrameUpdate() override
    {
        ++frame;
        if (root && hud)
        {
            GetMouse()->Update();
            GetKeyboard()->Update();
            hud->Update(1.0f / 60.0f);
            root->UpdateAsCurrent(1.0f / 60.0f);
            root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
            root->RenderView(camera, viewport);
            hud->Render();
        }
        // This check comes after drawing, so the saved picture holds this frame before it is
        // presented.
        if (options.frames > 0 && frame >= options.frames)
        {
            if (!options.png.empty())
                SavePicture();
            Exit();
        }
    }

    // Both buttons share this handler and one counter, e.g. a second click on OK shows "Clicked 2
    // times: OK".
    void OnClick(GUI::Control* control)
    {
        ++clicks;
        if (status)
            status->SetTextValue(("Clicked " + std::to_string(clicks) + " times: " + control->GetTextValue()).c_str());
    }

private:
    void BuildForms()
    {
        GUI::FormHandle settings(CORE_NEW GUI::Form());
        settings->SetControlSizeValue(Math::Vector2D(300, 220));
        settings->SetPositionXY(40, 200);
        settings->SetTextValue("Settings");
        const char* choices[] = {"Easy", "Normal", "Hard"};
        for (int i = 0; i < 3; ++i)
        {
            GUI::RadioButtonHandle radio(CORE_NEW GUI::RadioButton());
            radio->SetPositionXY(12, 140.0f - 24.0f * i);
            settings->AddControlPtr(radio);
            Core::ObjectHandle<GUI::Label> label(CORE_NEW GUI::Label());
            label->SetTextValue(choices[i]);
            // Each label sits 20 pixels right of and 3 below its radio button, and rows step down
            // by 24.
            label->SetPositionXY(32, 137.0f - 24.0f * i);
            settings->AddControlPtr(label);
        }
        GUI::ButtonHandle apply(CORE_NEW GUI::Button());
        apply->SetControlSizeValue(Math::Vector2D(75, 25));
        apply->SetPositionXY(12, 12);
        apply->SetTextValue("Apply");
        apply->AddEventHandler(GUI::EventClick, this, &DemoApplication::OnClick);
        settings->AddControlPtr(apply);
        hud->AddFormPtr(settings);

        GUI::FormHandle about(CORE_NEW GUI::Form());
        about->SetControlSizeValue(Math::Vector2D(280, 180));
        about->SetPositionXY(280, 80);
        about->SetTextValue("About");
        Core::ObjectHandle<GUI::Label> line(CORE_NEW GUI::Label());
        line->SetTextValue("Drag the forms by their caption.");
        line->SetPositionXY(12, 110);
        about->AddControlPtr(line);
        // This label is kept as a member so OnClick can rewrite its text later.
        status = CORE_NEW GUI::Label();
        status->SetTextValue("Not clicked yet");
        status->SetPositionXY(12, 80);
        about->AddControlPtr(status);
        GUI::ButtonHandle ok(CORE_NEW GUI::Button());
        ok->SetControlSizeValue(Math::Vector2D(75, 25));
        ok->SetPositionXY(12, 12);
        ok->SetTextValue("OK");
        ok->AddEventHandler(GUI::EventClick, this, &DemoApplication::OnClick);
        about->AddControlPtr(ok);
        hud->AddFormPtr(about);
    }

    // SaveBackBuffer throws when there is no renderer, when the back buffer is short, or when the
    // PNG cannot be written.
    void SavePicture() { Tools::SaveBackBuffer(GetRenderer().Get(), kWidth, kHeight, options.png); }

    Options options;
    int frame = 0;
    int clicks = 0;
    Core::ObjectHandle<Engine::SceneGraph> root;
    Engine::ViewportHandle viewport;
    Core::ObjectHandle<Engine::Camera> camera;
    std::unique_ptr<GUI::HUD> hud;
    Core::ObjectHandle<GUI::Label> status;
};

} // namespace

Engine::ApplicationHandle CreateApplication(const char* commandLine)
{
    // Options are parsed before the application is built, so a bad command line throws before any
    // window opens.
    const Options options = ParseOptions(commandLine);
    Engine::RenderingSettings settings(kWidth, kHeight);
    settings.fullScreen = false;
    settings.verticalSync = false;
    Engine::ApplicationHandle application(new DemoApplication(settings, options));
    // The handle holds the DemoApplication made on the line above, so this downcast matches its
    // type.
    auto* demo = static_cast<DemoApplication*>(application.Get());
    demo->SetDesiredFrameRate(60.0);
    demo->LockFrameRate(true);
    demo->GetWindow().SetTitle("Emberhold GUI demo");
    return application;
}

int main(int argc, char** argv)
{
    return Engine::RunProgram(argc, argv);
}
