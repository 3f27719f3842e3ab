#pragma once
// A rectangle of the window that shows what one camera object sees: it owns the engine
// viewport (rectangle, clear colour, background) and keeps its camera alive through a handle.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_Camera.h"
#include "math/Math_Color.h"
#include "math/Math_Vector2D.h"
#include "scene/Engine_Viewport.h"

#include <cstdint>

namespace Marrowbeck
{

class Viewport : public Core::Object
{
    CORE_DECLARE_CLASS(Viewport)

public:
    // A negative width or height becomes 0.
    explicit Viewport(std::int32_t x = 0, std::int32_t y = 0, std::int32_t width = 800, std::int32_t height = 600);

    void PushToScript(lua_State* state) override;
    // Name, camera, rectangle, clear colour, the current level's name and the background's
    // file name.
    void Save(Core::File& file) override;
    // The background is loaded again from the level's folder of viewport backgrounds.
    void Load(Core::File& file) override;

    // Every setter turns a negative width or height into 0; positions given as floats are
    // truncated toward zero.
    void SetRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void GetRect(std::int32_t& x, std::int32_t& y, std::int32_t& width, std::int32_t& height) const;
    void SetWidthValue(std::int32_t width);
    void SetHeightValue(std::int32_t height);
    std::int32_t GetWidthValue() const { return engineViewport->GetWidth(); }
    std::int32_t GetHeightValue() const { return engineViewport->GetHeight(); }
    void SetPositionPoint(const Math::Vector2D& point) { SetPositionXY(point.x, point.y); }
    void SetPositionXY(float x, float y);
    void SetPositionXValue(float x);
    void SetPositionYValue(float y);
    Math::Vector2D GetPositionValue() const;
    void GetPositionXY(float& x, float& y) const;
    float GetPositionXValue() const { return static_cast<float>(engineViewport->GetX()); }
    float GetPositionYValue() const { return static_cast<float>(engineViewport->GetY()); }

    void SetClearColorValue(const Color& color) { engineViewport->SetClearColor(color); }
    const Color& GetClearColorValue() const { return engineViewport->GetClearColor(); }
    // May be null.
    void SetCameraValue(Camera* value) { camera = value; }
    Camera* GetCameraObject() const { return camera.Get(); }
    // Stores the path as given and loads that picture.
    void SetBackgroundValue(const Core::String& path);
    const Core::String& GetBackgroundValue() const { return background; }
    void SetNameValue(const Core::String& value) { name = value; }
    const Core::String& GetNameValue() const { return name; }

    // Renders the whole scene through the camera into the rectangle; nothing without a camera,
    // with a released one or without a Game.
    void PrepareRender(float dt);

    const Engine::ViewportHandle& GetEngineViewport() const { return engineViewport; }

private:
    Engine::ViewportHandle engineViewport;
    Core::String name;
    Core::String background;
    Core::ObjectHandle<Camera> camera;
};

using ViewportHandle = Core::ObjectHandle<Viewport>;

} // namespace Marrowbeck
