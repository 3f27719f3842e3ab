#pragma once
// The window rectangle one camera's view is drawn into, its clear colour and an optional
// background picture.

#include "core/Core_Object.h"
#include "core/Core_String.h"
#include "math/Math_Color.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_ScissorState.h"

#include <cstdint>

namespace Engine
{

class Viewport : public Core::Object
{
public:
    Viewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::int32_t reserved);

    std::size_t GetSize() const override { return sizeof(Viewport); }

    void SetClearColor(const Color& color) { clearColor = color; }
    const Color& GetClearColor() const { return clearColor; }
    // Background := the texture of that file (without mipmaps).
    void SetBackground(const Core::String& fileName);
    const Renderer::TextureHandle& GetBackground() const { return background; }

    // Saves the renderer's viewport and scissor, then sets both to this rectangle (scissor on).
    void Apply(Renderer::IRenderer& renderer);
    // Gives back the viewport, then the scissor, saved by Apply.
    void Restore(Renderer::IRenderer& renderer);
    // Colour, depth (1.0) and stencil (0), inside the scissor.
    void Clear(Renderer::IRenderer& renderer);
    void ClearColorBuffer(Renderer::IRenderer& renderer);
    // Queues the background as a text record filling the rectangle; nothing without one.
    void DrawBackground();

    // Moves and resizes the rectangle (taken as given).
    void SetRect(std::int32_t x_, std::int32_t y_, std::int32_t width_, std::int32_t height_)
    {
        x = x_;
        y = y_;
        width = width_;
        height = height_;
    }
    std::int32_t GetX() const { return x; }
    std::int32_t GetY() const { return y; }
    std::int32_t GetWidth() const { return width; }
    std::int32_t GetHeight() const { return height; }

private:
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    std::int32_t reserved;
    Color clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    Renderer::ViewportRecord savedViewport;
    Renderer::ScissorState savedScissor{0, 0, 640, 480, false};
    Renderer::TextureHandle background;
};

using ViewportHandle = Core::ObjectHandle<Viewport>;

} // namespace Engine
