#pragma once
// The text box's blinking text cursor: a small quad ("Caret.png" of the cursors folder) that
// its owner places and sizes; on and off every half second, kept on while a key is held or the
// left button goes down.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "gui/Gui_Rectangle.h"
#include "math/Math_Vector2D.h"
#include "renderer/Renderer_ITexture.h"
#include "scene/Engine_ScreenObject.h"

namespace GUI
{

class Caret : public Core::Object
{
    CORE_DECLARE_CLASS(Caret)

public:
    Caret();
    ~Caret() override;

    void SetPosition(const Math::Vector2D& value) { position = value; }
    void SetClipRectangle(const NRectangle& value) { clipRectangle = value; }
    void SetOrder(float value) { order = value; }
    void SetWidth(float value) { width = value; }
    void SetHeight(float value) { height = value; }
    void SetOpacity(float value) { opacity = value; }
    void SetActive(bool value) { active = value; }
    const NRectangle& GetClipRectangle() const { return clipRectangle; }
    const Math::Vector2D& GetPosition() const { return position; }
    float GetOrder() const { return order; }
    float GetWidth() const { return width; }
    float GetHeight() const { return height; }
    float GetOpacity() const { return opacity; }
    bool IsShown() const { return shown; }
    bool IsActive() const { return active; }
    float GetElapsed() const { return elapsed; }
    const Core::ObjectHandle<Engine::TextRenderContext>& GetContext() const { return context; }

    // Blinks, and queues its quad while shown.
    void Update(float dt);

    void Save(Core::File& file) override;
    // Applies nothing when the file fails.
    void Load(Core::File& file) override;

private:
    Renderer::TextureHandle texture;
    Math::Vector2D position;
    NRectangle clipRectangle;
    Core::ObjectHandle<Engine::TextRenderContext> context;
    float order = 0.0f;
    float width = 32.0f;
    float height = 32.0f;
    float blinkInterval = 0.5f;
    float elapsed = 0.0f;
    float opacity = 1.0f;
    bool active = true;
    bool shown = true;
};

using CaretHandle = Core::ObjectHandle<Caret>;

} // namespace GUI
