// One GUI manager update of eight forms holding 25 widgets each (labels and captioned
// buttons), the records it queues cleared each iteration, the recording renderer current.
// Goal: at most 1 ms per frame on one core in a Release build.

#include "gui/Gui_Button.h"
#include "gui/Gui_Form.h"
#include "gui/Gui_HUD.h"
#include "gui/Gui_Label.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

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

} // namespace
