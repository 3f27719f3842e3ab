/*
 * Test support for the GUI: a fixture that builds either an OpenGL window with a scene graph or a
 * recording renderer over fake textures, plus a scripted input device whose client area lies at
 * (100, 50), a mouse, a keyboard, a font cache and a HUD. The helpers change the scripted device's
 * cursor, buttons and keys, and each change takes effect at the next Step. Step updates input,
 * then the HUD, then renders, and on the recording path it lists the records actually drawn, in
 * draw order. BlockControl is a plain coloured rectangle that counts its live instances, and
 * EventLog records the events of the controls it watches.
 */
#include "gui/testing/Gui_TestSupport.h"

#include "gui/Gui_Graphics.h"
#include "renderer/Renderer_RenderingContextSettings.h"
#include "pal/PAL_Image.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_Sprite.h"
#include "scene/Engine_Viewport.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <algorithm>

namespace GuiTesting
{

CORE_IMPLEMENT_CLASS(BlockControl, "GuiTesting::BlockControl")

namespace
{
// Counts the BlockControls constructed minus those destroyed, through both constructors, so a test
// can check through GetLiveCount that blocks were freed.
int g_liveBlocks = 0;
} // namespace

// Each block owns one TextRenderContext record that every Draw reuses, so the queued record can be
// matched to the block by identity.
BlockControl::BlockControl() : record(CORE_NEW Engine::TextRenderContext())
{
    ++g_liveBlocks;
}

BlockControl::~BlockControl()
{
    --g_liveBlocks;
}

int BlockControl::GetLiveCount()
{
    return g_liveBlocks;
}

BlockControl::BlockControl(float x, float y, float width_, float height_, const Color& color)
    : GUI::Control(Math::Vector2D(x, y), Math::Vector2D(width_, height_)), record(CORE_NEW Engine::TextRenderContext())
{
    ++g_liveBlocks;
    // The colour is kept as the modulation colour that Draw paints the block with.
    modulationColor = color;
}

void BlockControl::Draw(float)
{
    GUI::Graphics* graphics = GUI::Graphics::GetInstance();
    // With no Graphics instance, or with the block or any ancestor hidden, nothing is submitted
    // this frame.
    if (!graphics || !IsVisibleRecursive())
        return;
    // Reset clears the state left by the previous control before the clip, order, colour and
    // opacity are set; the blank texture is then stretched over the block's absolute rectangle.
    graphics->Reset();
    graphics->SetClipRectangle(GetDrawClipRectangle());
    graphics->SetOrder(zOrder);
    graphics->SetColor(modulationColor);
    graphics->SetOpacity(GetEffectiveOpacity());
    const Math::Vector2D absolute = GetAbsolutePosition();
    graphics->SetupImage(*record, GUI::TRectangle(absolute.x, absolute.y, width, height), graphics->GetBlankTexture());
    graphics->SubmitImage(*record);
}

void EventLog::Watch(GUI::Control* control)
{
    // One handler for each event id from 0 to 12, each a separate Handle instantiation, so every
    // handler carries its id fixed at compile time.
    control->AddEventHandler(0, this, &EventLog::Handle<0>);
    control->AddEventHandler(1, this, &EventLog::Handle<1>);
    control->AddEventHandler(2, this, &EventLog::Handle<2>);
    control->AddEventHandler(3, this, &EventLog::Handle<3>);
    control->AddEventHandler(4, this, &EventLog::Handle<4>);
    control->AddEventHandler(5, this, &EventLog::Handle<5>);
    control->AddEventHandler(6, this, &EventLog::Handle<6>);
    control->AddEventHandler(7, this, &EventLog::Handle<7>);
    control->AddEventHandler(8, this, &EventLog::Handle<8>);
    control->AddEventHandler(9, this, &EventLog::Handle<9>);
    control->AddEventHandler(10, this, &EventLog::Handle<10>);
    control->AddEventHandler(11, this, &EventLog::Handle<11>);
    control->AddEventHandler(12, this, &EventLog::Handle<12>);
}

std::vector<int> EventLog::Events(const GUI::Control* control) const
{
    // A null control returns every entry's event; otherwise only that control's events, in the
    // order they were logged.
    std::vector<int> result;
    for (const EventEntry& entry : entries)
    {
        if (!control || entry.control == control)
            result.push_back(entry.event);
    }
    return result;
}

std::vector<EventEntry> EventLog::Entries(const GUI::Control* control) const
{
    std::vector<EventEntry> result;
    for (const EventEntry& entry : entries)
    {
        if (!control || entry.control == control)
            result.push_back(entry);
    }
    return result;
}

void GuiFixture::SetUp()
{
    Build(false);
}

void GuiFixture::Build(bool useOpenGL, int width, int height)
{
    openGL = useOpenGL;
    screenWidth = width;
    screenHeight = height;
    if (openGL)
    {
        // The OpenGL path needs a display; with no window handle the test is skipped.
        window = std::make_unique<PAL::Window>(width, height);
        if (!window->GetHandle())
            GTEST_SKIP() << "no display";
        library = std::make_unique<Renderer::RendererInit>();
        RenderingContextSettings settings(width, height);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
        ASSERT_TRUE(renderer);
        scene = new Engine::SceneGraph(renderer.Get());
        windowHandle = window->GetHandle();
    }
    else
    {
        textures = std::make_unique<Renderer::Testing::FakeTextureScope>();
        recording = Renderer::Testing::CreateRecordingRenderer(width, height);
        renderer = recording.Get();
        queue = std::make_unique<Engine::RenderQueue>();
        queue->SetRenderer(renderer.Get());
        // The recording path has no real window; a fixed non-null handle serves as the key for the
        // client area and for the mouse's window.
        windowHandle = reinterpret_cast<PAL::WindowHandle>(static_cast<std::uintptr_t>(0x5000));
    }
    fonts = std::make_unique<Engine::FontCache>();

    // The client area lies at (100, 50) on the scripted screen.
    area = PAL::ClientArea{PAL::Point{100, 50}, width, height};
    device.areas[windowHandle] = area;
    // The cursor starts at the centre of the area, for example (420, 290) on a 640 x 480 screen.
    device.cursor = PAL::Point{area.origin.x + width / 2, area.origin.y + height / 2};
    mouse = Input::CreateMouse();
    mouse->SetWindow(windowHandle);
    keyboard = Input::CreateKeyboard();
    // A new mouse waits for a still cursor, a new keyboard for released keys.
    for (int i = 0; i < 4; ++i)
    {
        mouse->Update();
        keyboard->Update();
    }
    hud = std::make_unique<GUI::HUD>();
}

// Only the OpenGL path has a scene. The first call builds it, and later calls reuse the camera and
// only update and render.
void GuiFixture::RenderScene()
{
    if (!scene)
        return;
    if (!sceneCamera)
    {
        // A red 16 x 16 picture, drawn four times its size by a camera showing one unit per pixel.
        sceneFolder = (std::filesystem::temp_directory_path() /
                       ("emberhold_gui_scene_" + std::to_string(::getpid())))
                          .string();
        std::filesystem::create_directories(sceneFolder);
        PAL::Bitmap bitmap;
        bitmap.width = bitmap.height = 16;
        bitmap.pixels.assign(16 * 16 * 4, 255);
        // Every byte starts at 255; zeroing channels 1 and 2 of each four-byte pixel leaves
        // channels 0 and 3 at full value.
        for (int i = 0; i < 16 * 16; ++i)
            bitmap.pixels[i * 4 + 1] = bitmap.pixels[i * 4 + 2] = 0;
        const std::string path = sceneFolder + "/red.png";
        PAL::SavePng(path, bitmap);
        Engine::SpriteAnimationHandle animation(new Engine::SpriteAnimation(
            Renderer::CreateTexture(Core::String(path), false), 16, 16, Engine::SpriteFrameList{{0, 0, 1.0f}}));
        Engine::SpriteHandle sprite(new Engine::Sprite(Engine::SpriteAnimationList{animation}));
        Core::ObjectHandle<Engine::TransformationGroup> holder(new Engine::TransformationGroup());
        Core::ObjectHandle<Engine::TransformationGroup> spriteGroup(new Engine::TransformationGroup());
        sceneCamera = new Engine::Camera(45.0f, 1.0f, 10000.0f);
        Math::Matrix4x4 back;
        back.MakeTranslation(0.0f, 0.0f, static_cast<float>(screenHeight / (2.0 * std::tan(0.39269908169872414))));
        holder->SetTransform(back);
        holder->AddChild(sceneCamera);
        Math::Matrix4x4 grow;
        grow.MakeScale(4.0f, 4.0f, 1.0f);
        spriteGroup->SetTransform(grow);
        spriteGroup->AddChild(sprite);
        scene->AddChild(holder);
        scene->AddChild(spriteGroup);
        scene->SetViewportsCount(1);
    }
    scene->UpdateAsCurrent(1.0f / 60.0f);
    scene->ClearScreen(Color(0.0f, 0.25f, 0.0f, 1.0f));
    // A fresh viewport covering the whole screen is made for each render and cleared to the same
    // colour as the screen.
    Engine::ViewportHandle viewport(new Engine::Viewport(0, 0, screenWidth, screenHeight, 0));
    viewport->SetClearColor(Color(0.0f, 0.25f, 0.0f, 1.0f));
    scene->RenderView(sceneCamera, viewport);
}

void GuiFixture::TearDown()
{
    // Releases run roughly in reverse of Build: the HUD goes before input and fonts, the renderer
    // handle before the recording renderer and the fake textures, and the window last.
    sceneCamera = nullptr;
    if (!sceneFolder.empty())
    {
        std::error_code ignored;
        std::filesystem::remove_all(sceneFolder, ignored);
    }
    hud.reset();
    queued.clear();
    keyboard = nullptr;
    mouse = nullptr;
    fonts.reset();
    queue.reset();
    scene = nullptr;
    renderer = Renderer::RendererHandle();
    recording = nullptr;
    textures.reset();
    library.reset();
    window.reset();
}

void GuiFixture::Step(float dt)
{
    // Input is updated before the HUD, so this frame's Update sees the scripted device's current
    // state.
    mouse->Update();
    keyboard->Update();
    hud->Update(dt);
    queued.clear();
    // The records queued after Update are captured before Render, and clearing the log first
    // limits it to this frame's calls.
    if (Engine::RenderQueue* current = Queue())
        queued = current->GetScreenObjects();
    if (recording)
        recording->ClearLog();
    hud->Render();
    drawn.clear();
    if (!recording)
        return;
    // Each record's vertices are handed over just before it is drawn.
    for (const Renderer::Testing::RecordedCall& call : recording->GetLog())
    {
        // Each SetVertexArray call whose object is a queued record's vertex array marks that
        // record as drawn. drawn follows the log, so it is in draw order, and calls that match no
        // queued record are skipped.
        if (call.name != "SetVertexArray" || !call.object)
            continue;
        for (const Engine::ScreenObjectHandle& record : queued)
        {
            if (static_cast<const void*>(record->GetVertices()) == call.object)
            {
                drawn.push_back(record.Get());
                break;
            }
        }
    }
}

void GuiFixture::StepFrames(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        Step(dt);
}

void GuiFixture::MoveMouse(float x, float y)
{
    // GUI y grows upward from the bottom while screen y grows downward: on a 480-high area at
    // origin (100, 50), the point (5, 5) becomes (105, 524). Fractions are truncated.
    device.cursor = PAL::Point{area.origin.x + static_cast<int>(x), area.origin.y + area.height - 1 - static_cast<int>(y)};
}

void GuiFixture::MoveMouseOutside(int distance)
{
    // The cursor goes distance pixels left of the area, at its vertical middle.
    device.cursor = PAL::Point{area.origin.x - distance, area.origin.y + area.height / 2};
}

void GuiFixture::Press(int button)
{
    device.buttons[button] = true;
}

void GuiFixture::Release(int button)
{
    device.buttons[button] = false;
}

void GuiFixture::Click(int button, float dt)
{
    // A frame between the press and the release lets the HUD see the button down, then up.
    Press(button);
    Step(dt);
    Release(button);
    Step(dt);
}

void GuiFixture::HoldKey(int keyIndex)
{
    // keyIndex is mapped to the device's key through GetVirtualKey; the held state counts from the
    // next Step.
    device.Hold(Input::GetVirtualKey(keyIndex));
}

void GuiFixture::ReleaseKey(int keyIndex)
{
    device.Release(Input::GetVirtualKey(keyIndex));
}

void GuiFixture::TapKey(int keyIndex, float dt)
{
    HoldKey(keyIndex);
    Step(dt);
    ReleaseKey(keyIndex);
    Step(dt);
}

BlockHandle GuiFixture::AddBlockForm(float x, float y, float width, float height, const Color& color)
{
    // The block becomes a top-level form of the HUD, and the returned handle shares it with the
    // manager.
    BlockHandle block(CORE_NEW BlockControl(x, y, width, height, color));
    hud->AddFormPtr(block);
    return block;
}

BlockHandle GuiFixture::AddBlockChild(GUI::Control* parent, float x, float y, float width, float height,
                                      const Color& color)
{
    BlockHandle block(CORE_NEW BlockControl(x, y, width, height, color));
    parent->AddControlPtr(block);
    return block;
}

const Engine::ScreenObject* GuiFixture::QueuedRecordOf(const BlockControl* block) const
{
    for (const Engine::ScreenObjectHandle& record : queued)
    {
        // Matched by identity against the block's record; the result is null when the block queued
        // nothing this frame.
        if (record.Get() == block->GetRecord().Get())
            return record.Get();
    }
    return nullptr;
}

std::vector<float> GuiFixture::QueuedOrders() const
{
    std::vector<float> orders;
    for (const Engine::ScreenObjectHandle& record : queued)
        orders.push_back(record->GetOrder());
    // Sorted ascending, so tests can compare orders whatever the queue order was.
    std::sort(orders.begin(), orders.end());
    return orders;
}

} // namespace GuiTesting
