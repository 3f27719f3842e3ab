// One GUI manager update of eight forms holding 25 widgets each (labels and captioned
// buttons), the records it queues cleared each iteration, the recording renderer current.
// Goal: at most 1 ms per frame on one core in a Release build.
// A text breaker of 1,000 lines of 80 characters in an area showing a few of them: Draw in a
// frame in which nothing changed. Goal: at most 20 us in a Release build; beside it, the same
// Draw after a drawing setting changed (the visible lines rebuilt) and a new text (every line
// measured and built).

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_Graphics.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "gui/Gui_TextBreaker.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

void GuiUpdateOfEightForms(benchmark::State& state)
{
    Renderer::Testing::FakeTextureScope textures;
    auto renderer = Renderer::Testing::CreateRecordingRenderer(1024, 768);
    Engine::RenderQueue queue;
    queue.SetRenderer(renderer.Get());
    Engine::FontCache fonts;
    auto hud = std::make_unique<GUI::HUD>();
    for (int f = 0; f < 8; ++f)
    {
        GUI::FormHandle form(CORE_NEW GUI::Form());
        form->SetControlSizeValue(Math::Vector2D(300, 420));
        form->SetPositionXY(static_cast<float>(40 * f), static_cast<float>(20 * f));
        form->SetTextValue(("Form " + std::to_string(f)).c_str());
        for (int w = 0; w < 25; ++w)
        {
            const float y = static_cast<float>(360 - 14 * w);
            if (w % 2 == 0)
            {
                Core::ObjectHandle<GUI::Label> label(CORE_NEW GUI::Label());
                label->SetTextValue(("Label number " + std::to_string(w)).c_str());
                label->SetPositionXY(10, y);
                form->AddControlPtr(label);
            }
            else
            {
                GUI::ButtonHandle button(CORE_NEW GUI::Button());
                button->SetControlSizeValue(Math::Vector2D(75, 25));
                button->SetPositionXY(150, y);
                button->SetTextValue(("OK " + std::to_string(w)).c_str());
                form->AddControlPtr(button);
            }
        }
        hud->AddFormPtr(form);
    }
    for (auto _ : state)
    {
        hud->Update(1.0f / 60.0f);
        benchmark::DoNotOptimize(queue.GetScreenObjects().size());
        queue.ClearScreenObjects();
    }
    state.counters["records"] = 0;
    hud->Update(1.0f / 60.0f);
    state.counters["records"] = static_cast<double>(queue.GetScreenObjects().size());
    queue.ClearScreenObjects();
}
BENCHMARK(GuiUpdateOfEightForms)->Unit(benchmark::kMicrosecond);

// n forms given to a new manager, each twice, then queued for destruction twice, as scripts may:
// linear in n means the same time a form.
void FormsAddedToTheManager(benchmark::State& state)
{
    Renderer::Testing::FakeTextureScope textures;
    auto renderer = Renderer::Testing::CreateRecordingRenderer(1024, 768);
    Engine::RenderQueue queue;
    queue.SetRenderer(renderer.Get());
    Engine::FontCache fonts;
    std::vector<GUI::ControlHandle> forms(static_cast<std::size_t>(state.range(0)));
    for (auto& form : forms)
        form = GUI::ControlHandle(CORE_NEW GUI::Control());
    for (auto _ : state)
    {
        auto hud = std::make_unique<GUI::HUD>();
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& form : forms)
                hud->AddFormPtr(form);
        for (int twice = 0; twice < 2; ++twice)
            for (const auto& form : forms)
                hud->QueueDestroy(form.Get());
        benchmark::DoNotOptimize(hud->GetDestructionQueue().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FormsAddedToTheManager)->Arg(1000)->Arg(3000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

struct BreakerWorld
{
    BreakerWorld()
    {
        queue.SetRenderer(renderer.Get());
        GUI::Graphics::SetInstance(graphics.get());
        for (int i = 0; i < 1000; ++i)
        {
            std::string line = "Line " + std::to_string(i) + " ";
            while (line.size() < 80)
                line += static_cast<char>('a' + line.size() % 26);
            text += line;
            text += '\n';
        }
        text.pop_back();
        breaker.SetText(text.c_str());
        const float h = breaker.GetFont() ? breaker.GetFont()->GetLineHeight() : 16.0f;
        // The area's top 400 lines above the clip, which shows four lines.
        breaker.SetClipRectangle(GUI::NRectangle(10, 100, 600, 4 * h));
        breaker.SetArea(GUI::NRectangle(10, 100 + 400 * h, 600, 4 * h));
    }
    ~BreakerWorld() { GUI::Graphics::SetInstance(nullptr); }

    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> renderer = Renderer::Testing::CreateRecordingRenderer(1024, 768);
    Engine::RenderQueue queue;
    Engine::FontCache fonts;
    std::unique_ptr<GUI::Graphics> graphics = std::make_unique<GUI::Graphics>();
    std::string text;
    GUI::TextBreaker breaker;
};

void BreakerDrawUnchanged(benchmark::State& state)
{
    BreakerWorld world;
    world.breaker.Draw();
    world.queue.ClearScreenObjects();
    for (auto _ : state)
    {
        world.breaker.Draw();
        benchmark::DoNotOptimize(world.queue.GetScreenObjects().size());
        world.queue.ClearScreenObjects();
    }
    state.counters["records"] = 0;
    world.breaker.Draw();
    state.counters["records"] = static_cast<double>(world.queue.GetScreenObjects().size());
    world.queue.ClearScreenObjects();
}
BENCHMARK(BreakerDrawUnchanged)->Unit(benchmark::kMicrosecond);

void BreakerDrawAfterASettingChanged(benchmark::State& state)
{
    BreakerWorld world;
    float order = 0.0f;
    for (auto _ : state)
    {
        world.breaker.SetOrder(order += 1.0f);
        world.breaker.Draw();
        world.queue.ClearScreenObjects();
    }
}
BENCHMARK(BreakerDrawAfterASettingChanged)->Unit(benchmark::kMicrosecond);

void BreakerNewText(benchmark::State& state)
{
    BreakerWorld world;
    for (auto _ : state)
    {
        world.breaker.SetText(world.text.c_str());
        world.breaker.Draw();
        world.queue.ClearScreenObjects();
    }
}
BENCHMARK(BreakerNewText)->Unit(benchmark::kMillisecond);

} // namespace
