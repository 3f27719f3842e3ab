// Runs the game framework's frame over one level: a camera object and a viewport, animated
// sprites cut from generated sheets, and a few line and circle objects.
//
//     sprite_demo [--frames N] [--png picture.png]
//
// Ends by itself after N frames (default 120); with --png the last frame is saved as read from
// the back buffer before it is presented.

#include "app/Engine_Main.h"
#include "framework/Marrowbeck_Camera.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Level.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_Sprite.h"
#include "framework/Marrowbeck_Viewport.h"
#include "tools/demo/Tools_DemoSupport.h"
#include "tools/spritesheet/Tools_SpriteSheet.h"

#include <cmath>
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
    return Tools::ParseDemoOptions(commandLine, "sprite_demo", 120);
}

using Marrowbeck::GameObject;

// One level: the sheets are written into `folder` when the level is built.
class DemoLevelFactory : public Marrowbeck::LevelFactory
{
public:
    explicit DemoLevelFactory(std::filesystem::path folder_) : folder(std::move(folder_)) {}
    std::size_t GetSize() const override { return sizeof(DemoLevelFactory); }

    std::uint32_t GetLevelsCount() const override { return 1; }
    Marrowbeck::LevelHandle CreateLevel(std::uint32_t index) override
    {
        return index == 0 ? Build() : Marrowbeck::LevelHandle();
    }
    void OnLevelCreated(std::uint32_t) override {}
    void Reset() override {}
    bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const override
    {
        if (name != "Sprites")
            return false;
        index = 0;
        return true;
    }

private:
    Marrowbeck::SpriteAnimationHandle Animation(const char* file, const Tools::SheetLayout& layout, float delay)
    {
        const std::string path = (folder / file).string();
        if (!Tools::WriteSpriteSheet(path, layout))
            throw std::runtime_error("the sprite sheet could not be written to " + path);
        Marrowbeck::SpriteAnimationHandle animation(new Marrowbeck::SpriteAnimation(
            Core::String(path.c_str()), layout.columns, layout.rows,
            std::vector<float>(static_cast<std::size_t>(layout.frames), delay)));
        animation->SetNameValue(std::filesystem::path(file).stem().string().c_str());
        return animation;
    }

    static void Place(Marrowbeck::Layer& layer, GameObject* object, float x, float y, const Color& color)
    {
        object->SetPositionXY(x, y);
        object->SetModulationColorValue(color);
        object->SetVisibleValue(true);
        layer.Add(object, false, nullptr);
    }

    Marrowbeck::LevelHandle Build()
    {
        Marrowbeck::LevelHandle level(new Marrowbeck::Level());
        level->SetNameValue("Sprites");
        Core::ObjectHandle<Marrowbeck::Layer> layer(new Marrowbeck::Layer(0.0f));
        level->AppendLayer(layer.Get());

        // A camera whose view at z = 0 shows one unit per pixel.
        auto* camera = new Marrowbeck::Camera(45.0f);
        camera->SetZOrderValue(static_cast<float>(kHeight / (2.0 * std::tan(0.39269908169872414))));
        layer->Add(camera, false, nullptr);
        Core::ObjectHandle<Marrowbeck::Viewport> viewport(new Marrowbeck::Viewport(0, 0, kWidth, kHeight));
        viewport->SetClearColorValue(Color(0.1f, 0.2f, 0.4f, 1.0f));
        viewport->SetCameraValue(camera);
        level->AppendViewport(viewport.Get());

        const Color white(1.0f, 1.0f, 1.0f, 1.0f);
        auto* walker = new Marrowbeck::Sprite(Marrowbeck::SpriteAnimationList{
            Animation("walk.png", Tools::SheetLayout{4, 1, 48, 48, 4}, 0.1f),
            Animation("spin.png", Tools::SheetLayout{4, 2, 32, 32, 8}, 0.05f)});
        walker->PlayAnimation(true);
        Place(*layer, walker, -180.0f, -100.0f, white);

        auto* spinner = new Marrowbeck::Sprite(*walker);
        spinner->SetCurrentAnimationNameValue("spin", true);
        spinner->SetFlipHorizontalValue(true);
        spinner->SetAnimationSpeedValue(0.5f);
        spinner->SetScaleXY(2.0f, 2.0f);
        Place(*layer, spinner, 120.0f, 100.0f, white);

        Place(*layer, new Marrowbeck::Line(Math::Vector2D(-300.0f, 0.0f), Math::Vector2D(300.0f, 0.0f)), 0.0f,
              -160.0f, Color(1.0f, 1.0f, 0.0f, 1.0f));
        Place(*layer, new Marrowbeck::Line(Math::Vector2D(0.0f, -60.0f), Math::Vector2D(0.0f, 60.0f)), -260.0f,
              80.0f, Color(0.0f, 1.0f, 1.0f, 1.0f));
        Place(*layer, new Marrowbeck::Circle(60.0f), 150.0f, -60.0f, Color(1.0f, 0.8f, 0.0f, 1.0f));
        Place(*layer, new Marrowbeck::Circle(25.0f), -60.0f, 120.0f, Color(1.0f, 0.3f, 0.3f, 1.0f));
        return level;
    }

    std::filesystem::path folder;
};

class DemoGame : public Marrowbeck::Game
{
public:
    DemoGame(Marrowbeck::LevelFactory* factory, const Engine::RenderingSettings& settings, const Options& options_,
             std::filesystem::path folder_)
        : Game(factory, settings, 0), options(options_), folder(std::move(folder_))
    {
    }
    ~DemoGame() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::size_t GetSize() const override { return sizeof(DemoGame); }

    void FrameUpdate() override
    {
        Game::FrameUpdate();
        if (++frame < options.frames)
            return;
        if (!options.png.empty())
            SavePicture();
        Exit();
    }

private:
    void SavePicture() { Tools::SaveBackBuffer(GetRenderer().Get(), kWidth, kHeight, options.png); }

    Options options;
    std::filesystem::path folder;
    int frame = 0;
};

} // namespace

Engine::ApplicationHandle CreateApplication(const char* commandLine)
{
    const Options options = ParseOptions(commandLine);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("emberhold_sprite_demo_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Engine::RenderingSettings settings(kWidth, kHeight);
    settings.fullScreen = false;
    settings.verticalSync = false;
    Engine::ApplicationHandle application(
        new DemoGame(new DemoLevelFactory(folder), settings, options, folder));
    auto* game = static_cast<DemoGame*>(application.Get());
    game->SetDesiredFrameRate(60.0);
    game->LockFrameRate(true);
    game->GetWindow().SetTitle("Emberhold sprites");
    return application;
}

int main(int argc, char** argv)
{
    return Engine::RunProgram(argc, argv);
}
