#pragma once
// The GUI's own mouse pointer: a 32 x 32 picture with a hot spot, queued every frame after
// every other screen-space record; and the manager that holds the pointer shown.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "math/Math_Vector2D.h"
#include "renderer/Renderer_ITexture.h"
#include "scene/Engine_ScreenObject.h"

namespace GUI
{

inline constexpr float CursorSize = 32.0f;

class Cursor : public Core::Object
{
    CORE_DECLARE_CLASS(Cursor)

public:
    // An empty cursor for Load to fill: no picture, draws nothing.
    Cursor();
    // `imagePath` is created with mipmaps; hot spot (0, 0).
    explicit Cursor(const Core::String& imagePath);
    ~Cursor() override;

    void SetHotSpot(const Math::Vector2D& value) { hotSpot = value; }
    const Math::Vector2D& GetHotSpot() const { return hotSpot; }
    const Core::String& GetImageName() const { return imageName; }
    const Renderer::TextureHandle& GetTexture() const { return texture; }
    const Core::ObjectHandle<Engine::TextRenderContext>& GetContext() const { return context; }

    // Queues the picture with its hot spot on `mouse`, over the whole screen, last of all.
    void Draw(const Math::Vector2D& mouse);

    void Save(Core::File& file) override;
    // The picture's name is cut to its last component and found again in the cursors
    // folder; a refused name gives the arrow.
    void Load(Core::File& file) override;

private:
    Math::Vector2D hotSpot;
    Core::String imageName;
    Renderer::TextureHandle texture;
    Core::ObjectHandle<Engine::TextRenderContext> context;
};

using CursorHandle = Core::ObjectHandle<Cursor>;

class CursorManager : public Core::Object
{
    CORE_DECLARE_CLASS(CursorManager)

public:
    // Becomes the process-wide manager.
    CursorManager();
    // Stops being the process-wide manager.
    ~CursorManager() override;

    // The last manager built that still lives, or null.
    static CursorManager* GetInstance();

    // An empty handle shows no pointer.
    void SetCursor(const CursorHandle& cursor) { currentCursor = cursor; }
    const CursorHandle& GetCursor() const { return currentCursor; }

    // Draws the current cursor at the mouse position.
    void Draw(float frameTime);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    CursorHandle currentCursor;
};

} // namespace GUI
