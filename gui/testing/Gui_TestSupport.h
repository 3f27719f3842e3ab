#pragma once
// Test support for the GUI and the game's GUI tests: a GUI manager over the recording renderer
// (or the OpenGL renderer under Xvfb) with a render queue, the texture maker, a font cache and
// a polling keyboard and mouse on a scripted input device; frames stepped with a chosen dt; a
// small test widget; a log of a control's events.
//
// Typical use:
//     class MyTest : public GuiTesting::GuiFixture {};
//     TEST_F(MyTest, Something)
//     {
//         auto block = AddBlockForm(10, 10, 50, 40);
//         GuiTesting::EventLog log;
//         log.Watch(block.Get());
//         MoveMouse(20, 20);
//         Step();               // the control is under the mouse after this frame
//         Click(Input::LeftButton);
//         EXPECT_EQ(log.Events(), (std::vector<int>{5, 10, 0, 3, 9}));
//     }

#include "core/Core_ObjectHandle.h"
#include "gui/Gui_Control.h"
#include "gui/Gui_HUD.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "input/testing/Input_FakeInputDevice.h"
#include "pal/PAL_Window.h"
#include "renderer/Renderer_AdapterInformation.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_Camera.h"
#include "scene/Engine_SceneGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace GuiTesting
{

// A test widget: a solid block of its modulation colour (the blank white picture) at its z
// order, clipped as widgets clip, with its effective opacity. Counts the hooks it gets.
class BlockControl : public GUI::Control
{
    CORE_DECLARE_CLASS(BlockControl)

public:
    BlockControl();
    BlockControl(float x, float y, float width, float height, const Color& color = Color::White);
    ~BlockControl() override;

    // Block controls alive now (tests of loads that must free what they made).
    static int GetLiveCount();

    void Draw(float dt) override;
    void UpdateImageState() override { ++imageStateUpdates; }
    void ApplyOpacity() override { ++opacityUpdates; }
    void FitToText() override { ++fits; }
    void OnSkinChanged() override { ++skinChanges; }
    void UpdateLayout() override
    {
        ++layouts;
        GUI::Control::UpdateLayout();
    }

    const Core::ObjectHandle<Engine::TextRenderContext>& GetRecord() const { return record; }

    int imageStateUpdates = 0;
    int opacityUpdates = 0;
    int fits = 0;
    int skinChanges = 0;
    int layouts = 0;

private:
    Core::ObjectHandle<Engine::TextRenderContext> record;
};

using BlockHandle = Core::ObjectHandle<BlockControl>;

// One raised event.
struct EventEntry
{
    const GUI::Control* control = nullptr;
    int event = -1;
    int button = -1; // the record's button; -1 for events without a record
    float x = 0.0f;
    float y = 0.0f;
};

// Registers a handler on every event list of the controls it watches and logs each call.
class EventLog
{
public:
    void Watch(GUI::Control* control);
    // The event indices raised, in order; only those of `control` when given.
    std::vector<int> Events(const GUI::Control* control = nullptr) const;
    std::vector<EventEntry> Entries(const GUI::Control* control = nullptr) const;
    void Clear() { entries.clear(); }

    template <int Index> void Handle(GUI::Control* control, GUI::MouseEventRecord* record)
    {
        EventEntry entry;
        entry.control = control;
        entry.event = Index;
        if (record)
        {
            entry.button = record->button;
            entry.x = record->x;
            entry.y = record->y;
        }
        entries.push_back(entry);
    }

    std::vector<EventEntry> entries;
};

class GuiFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the parts: the recording renderer with the fake texture maker, or (openGL) a
    // window, the OpenGL renderer and a scene graph (skipped without a display).
    void Build(bool openGL, int width = 320, int height = 240);

    // One frame: mouse and keyboard polled, the manager's update, the queued records kept
    // (Queued), then the manager's render (Drawn).
    void Step(float dt = 1.0f / 60.0f);
    void StepFrames(int count, float dt = 1.0f / 60.0f);

    // The scripted device, in GUI coordinates (window pixels, y up).
    void MoveMouse(float x, float y);
    // Leaves the window by `distance` pixels to its left.
    void MoveMouseOutside(int distance = 20);
    void Press(int button);
    void Release(int button);
    // Press, one frame, release, one frame.
    void Click(int button = Input::LeftButton, float dt = 1.0f / 60.0f);
    void HoldKey(int keyIndex);
    void ReleaseKey(int keyIndex);
    // Hold, one frame, release, one frame.
    void TapKey(int keyIndex, float dt = 1.0f / 60.0f);

    // A block control added as a form / as a child.
    BlockHandle AddBlockForm(float x, float y, float width, float height, const Color& color = Color::White);
    BlockHandle AddBlockChild(GUI::Control* parent, float x, float y, float width, float height,
                              const Color& color = Color::White);

    // OpenGL only: clears the screen to dark green and draws the scene: a red sprite 64 pixels
    // square in the middle of the window, depth-tested like every scene object. Call it before
    // Step, as the game draws its level before the GUI.
    void RenderScene();

    // The records the last step's update queued, in the order they were queued.
    const std::vector<Engine::ScreenObjectHandle>& Queued() const { return queued; }
    // With the recording renderer: the last step's records in the order the render drew them.
    const std::vector<const Engine::ScreenObject*>& Drawn() const { return drawn; }
    // The queued record of a block control, or null when it queued none.
    const Engine::ScreenObject* QueuedRecordOf(const BlockControl* block) const;
    // The order values of the last step's records, ascending.
    std::vector<float> QueuedOrders() const;

    GUI::HUD& Hud() { return *hud; }
    Engine::RenderQueue* Queue() const { return Engine::RenderQueue::GetInstance(); }

    int screenWidth = 320;
    int screenHeight = 240;
    bool openGL = false;
    InputTest::FakeInputDevice device;
    PAL::ClientArea area;
    PAL::WindowHandle windowHandle = nullptr;
    std::unique_ptr<PAL::Window> window;
    std::unique_ptr<Renderer::RendererInit> library;
    std::unique_ptr<Renderer::Testing::FakeTextureScope> textures;
    Core::ObjectHandle<Renderer::Testing::RecordingRenderer> recording;
    Renderer::RendererHandle renderer;
    Core::ObjectHandle<Engine::SceneGraph> scene;
    std::unique_ptr<Engine::RenderQueue> queue;
    std::unique_ptr<Engine::FontCache> fonts;
    Core::ObjectHandle<Input::Mouse> mouse;
    Core::ObjectHandle<Input::Keyboard> keyboard;
    std::unique_ptr<GUI::HUD> hud;
    std::vector<Engine::ScreenObjectHandle> queued;
    std::vector<const Engine::ScreenObject*> drawn;
    Core::ObjectHandle<Engine::Camera> sceneCamera;
    std::string sceneFolder;
};

} // namespace GuiTesting
