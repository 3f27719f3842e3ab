// Runs the engine's main loop with a small scene: a sprite walking on a generated sheet, the
// measured frame rate in the default font and a circle, through one camera and viewport.
//
//     smoke [--frames N] [--png picture.png]
//
// Ends by itself after N frames (default 120); with --png the last frame is saved as read
// from the back buffer before it is presented.

#include "app/Engine_Main.h"
#include "app/Engine_RenderingApplication.h"
#include "tools/demo/Tools_DemoSupport.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Lines.h"
#include "scene/Engine_SceneGraph.h"
#include "scene/Engine_Sprite.h"
#include "scene/Engine_Text.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call; Mesa's software rasteriser keeps blocks it never frees, found
// as leaks at exit now and then on a loaded machine (status 1 from a sound run).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace
{

constexpr int kWidth = 640;
constexpr int kHeight = 480;

using Options = Tools::DemoOptions;

Options ParseOptions(const char* commandLine)
{
    return Tools::ParseDemoOptions(commandLine, "smoke", 120);
}

Math::Matrix4x4 Translation(float x, float y, float z)
{
    Math::Matrix4x4 matrix;
    matrix.MakeTranslation(x, y, z);
    return matrix;
}

class SmokeApplication : public Engine::RenderingApplication
{
public:
    SmokeApplication(const Engine::RenderingSettings& settings, const Options& options_)
        : RenderingApplication(settings), options(options_)
    {
        folder = std::filesystem::temp_directory_path() / ("emberhold_smoke_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        if (GetRenderer())
            BuildScene();
    }
    ~SmokeApplication() override
    {
        root = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::size_t GetSize() const override { return sizeof(SmokeApplication); }

    void FrameUpdate() override
    {
        ++frame;
        if (root)
        {
            // The walker crosses the lower half of the view, one step a frame.
            walkerPlace->SetTransform(Translation(-200.0f + static_cast<float>((frame * 4) % 400), -100.0f, 0.0f));
            char rate[64];
            std::snprintf(rate, sizeof rate, "%.0f frames a second", GetCurrentFrameRate());
            rateText->SetText(rate);
            root->UpdateAsCurrent(1.0f / 60.0f);
            root->ClearScreen(Color(0.0f, 0.0f, 0.0f, 1.0f));
            root->RenderView(camera, viewport);
        }
        if (frame >= options.frames)
        {
            if (!options.png.empty())
                SavePicture();
            Exit();
        }
    }

private:
    void BuildScene()
    {
        root = new Engine::SceneGraph(GetRenderer().Get());
        root->SetViewportsCount(1);
        viewport = new Engine::Viewport(0, 0, kWidth, kHeight, 0);
        viewport->SetClearColor(Color(0.1f, 0.2f, 0.4f, 1.0f));

        // A camera whose view at z = 0 shows one unit per pixel.
        Core::ObjectHandle<Engine::TransformationGroup> holder(new Engine::TransformationGroup());
        camera = new Engine::Camera(45.0f, 1.0f, 10000.0f);
        holder->SetTransform(Translation(0.0f, 0.0f, static_cast<float>(kHeight / (2.0 * std::tan(0.39269908169872414)))));
        holder->AddChild(camera);
        root->AddChild(holder);

        const Tools::SheetLayout layout{4, 1, 48, 48, 4};
        const std::string sheet = (folder / "walk.png").string();
        if (!Tools::WriteSpriteSheet(sheet, layout))
            throw std::runtime_error("the sprite sheet could not be written to " + sheet);
        Engine::SpriteFrameList frames;
        for (std::uint32_t i = 0; i < 4; ++i)
            frames.push_back(Engine::SpriteFrame{i, 0, 0.1f});
        Engine::SpriteAnimationHandle walk(new Engine::SpriteAnimation(
            Renderer::CreateTexture(Core::String(sheet.c_str()), true), 48, 48, frames));
        Engine::SpriteHandle walker(new Engine::Sprite(Engine::SpriteAnimationList{walk}));
        walker->SetPlaying(true);
        walkerPlace = Place(walker, -200.0f, -100.0f);

        rateText = new Engine::Text("", false);
        rateText->SetFont(GetFontCache().GetFont(""));
        if (rateText->GetFont()->GetCellSize() <= 0)
            throw std::runtime_error("the default font is missing beside the program");
        Place(rateText, -300.0f, 180.0f);

        Core::ObjectHandle<Engine::Circle> circle(new Engine::Circle(60.0f, 5));
        circle->SetModulationColor(Color(1.0f, 0.8f, 0.0f, 1.0f));
        Place(circle, 150.0f, 50.0f);
    }

    Core::ObjectHandle<Engine::TransformationGroup> Place(const Engine::NodeHandle& node, float x, float y)
    {
        Core::ObjectHandle<Engine::TransformationGroup> group(new Engine::TransformationGroup());
        group->SetTransform(Translation(x, y, 0.0f));
        group->AddChild(node);
        root->AddChild(group);
        return group;
    }

    void SavePicture() { Tools::SaveBackBuffer(GetRenderer().Get(), kWidth, kHeight, options.png); }

    Options options;
    std::filesystem::path folder;
    int frame = 0;
    Core::ObjectHandle<Engine::SceneGraph> root;
    Engine::ViewportHandle viewport;
    Core::ObjectHandle<Engine::Camera> camera;
    Core::ObjectHandle<Engine::TransformationGroup> walkerPlace;
    Engine::TextHandle rateText;
};

} // namespace

Engine::ApplicationHandle CreateApplication(const char* commandLine)
{
    const Options options = ParseOptions(commandLine);
    Engine::RenderingSettings settings(kWidth, kHeight);
    settings.fullScreen = false;
    settings.verticalSync = false;
    Engine::ApplicationHandle application(new SmokeApplication(settings, options));
    auto* smoke = static_cast<SmokeApplication*>(application.Get());
    smoke->SetDesiredFrameRate(60.0);
    smoke->LockFrameRate(true);
    smoke->GetWindow().SetTitle("Emberhold smoke");
    return application;
}

int main(int argc, char** argv)
{
    return Engine::RunProgram(argc, argv);
}
