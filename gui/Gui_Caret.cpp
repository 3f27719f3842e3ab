/*
 * Draws and blinks the text cursor. Update counts frame time while the caret is active, restarts
 * the blink on any held key or a trigger of mouse button 0, and flips visibility each time the
 * count reaches the interval. While the caret is shown, Update sets up the graphics state and
 * submits one textured quad through the caret's own render context. Save writes the fields in a
 * fixed order; Load reads them back into copies and commits them only when the whole read
 * succeeded.
 */
#include "gui/Gui_Caret.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"
#include "input/Input_Keyboard.h"
#include "input/Input_Mouse.h"
#include "renderer/Renderer_TextureOGL.h"

namespace GUI
{

CORE_IMPLEMENT_CLASS(Caret, "GUI::Caret")

Caret::Caret()
    : texture(Renderer::CreateTexture(GetCursorFile("Caret.png"), true)),
      clipRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight())),
      context(CORE_NEW Engine::TextRenderContext())
{
}

Caret::~Caret() = default;

void Caret::Update(float dt)
{
    if (!active)
        return;
    Input::Keyboard* keyboard = Input::GetKeyboard();
    Input::Mouse* mouse = Input::GetMouse();
    // Input restarts the blink: elapsed goes back to zero and the caret is shown, so it stays
    // visible while keys are being pressed.
    if ((keyboard && keyboard->IsAnyKeyPressed()) || (mouse && mouse->IsButtonTriggered(0)))
    {
        elapsed = 0.0f;
        shown = true;
    }
    else
    {
        elapsed += dt;
    }
    // With an interval of 0.5 and frames of 0.2, elapsed reaches 0.6 on the third frame and flips
    // shown; elapsed restarts at zero, so the 0.1 excess is dropped.
    if (elapsed >= blinkInterval)
    {
        elapsed = 0.0f;
        shown = !shown;
    }
    Graphics* graphics = Graphics::GetInstance();
    if (!shown || !graphics || !context)
        return;
    // The graphics state is reset and then set field by field for this quad before the quad is
    // queued.
    graphics->Reset();
    graphics->SetClipRectangle(clipRectangle);
    graphics->SetOrder(order);
    graphics->SetOpacity(opacity);
    graphics->SetupImage(*context, TRectangle(position.x, position.y, width, height), texture);
    graphics->SubmitImage(*context);
}

void Caret::Save(Core::File& file)
{
    Core::WriteFloat(file, position.x);
    Core::WriteFloat(file, position.y);
    WriteRectangle(file, clipRectangle);
    Core::WriteFloat(file, order);
    Core::WriteFloat(file, width);
    Core::WriteFloat(file, height);
    Core::WriteFloat(file, blinkInterval);
    Core::WriteFloat(file, elapsed);
    Core::WriteFloat(file, opacity);
    Core::WriteBool(file, active);
    Core::WriteBool(file, shown);
}

void Caret::Load(Core::File& file)
{
    Math::Vector2D readPosition = position;
    NRectangle readClip = clipRectangle;
    // The copies are seeded with the current values and are read in exactly the order Save wrote
    // them.
    float values[6] = {order, width, height, blinkInterval, elapsed, opacity};
    bool readActive = active;
    bool readShown = shown;
    Core::ReadFloat(file, readPosition.x);
    Core::ReadFloat(file, readPosition.y);
    ReadRectangle(file, readClip);
    for (float& value : values)
        Core::ReadFloat(file, value);
    Core::ReadBool(file, readActive);
    Core::ReadBool(file, readShown);
    // A failure anywhere leaves every field as it was, not a mix of old and new values.
    if (file.HasFailed())
        return;
    position = readPosition;
    clipRectangle = readClip;
    order = values[0];
    width = values[1];
    height = values[2];
    blinkInterval = values[3];
    elapsed = values[4];
    opacity = values[5];
    active = readActive;
    shown = readShown;
}

} // namespace GUI
