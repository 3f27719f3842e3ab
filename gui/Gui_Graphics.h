#pragma once
// The GUI's one drawing context: the current settings (colour, opacity, order, clip, font,
// flips, smoothing) and the turning of rectangles and strings into screen-space records of
// the render queue. Callers reset it, set what they need, then set up and submit records.

#include "gui/Engine_StringRenderContext.h"
#include "gui/Gui_ImageEffect.h"
#include "gui/Gui_Rectangle.h"
#include "scene/Engine_BitmapFont.h"
#include "scene/Engine_ScreenObject.h"

#include <cstdint>

namespace Core
{
class File;
}

namespace GUI
{

// A string record holds at most this many glyph quads: its indices are 16 bits.
inline constexpr std::size_t MaximumGlyphQuads = 16384;

class Graphics
{
public:
    Graphics();
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // Clip to the whole screen, order 0, opacity 1, white, flips and smoothing off; the font
    // and the effects stay.
    void Reset();

    void SetClipRectangle(const NRectangle& rectangle) { clipRectangle = rectangle; }
    void SetOrder(float value) { order = value; }
    void SetOpacity(float value) { opacity = value; }
    void SetColor(const Color& value) { color = value; }
    void SetSmooth(bool value) { smooth = value; }
    void SetFont(const Engine::BitmapFontHandle& value) { font = value; }
    void SetFlipHorizontal(bool value) { flipHorizontal = value; }
    void SetFlipVertical(bool value) { flipVertical = value; }
    void SetExtraValues(std::int32_t intValue, std::uint16_t shortValue, bool flag)
    {
        extraInt = intValue;
        extraShort = shortValue;
        extraFlag = flag;
    }

    const NRectangle& GetClipRectangle() const { return clipRectangle; }
    float GetOrder() const { return order; }
    float GetOpacity() const { return opacity; }
    const Color& GetColor() const { return color; }
    bool IsSmooth() const { return smooth; }
    const Engine::BitmapFontHandle& GetFont() const { return font; }
    bool IsFlipHorizontal() const { return flipHorizontal; }
    bool IsFlipVertical() const { return flipVertical; }
    std::int32_t GetExtraInt() const { return extraInt; }
    std::uint16_t GetExtraShort() const { return extraShort; }
    bool GetExtraFlag() const { return extraFlag; }
    const ImageEffectHandle& GetImageEffect() const { return imageEffect; }
    const ImageEffectHandle& GetSmoothImageEffect() const { return smoothImageEffect; }
    const Renderer::EffectHandle& GetTexturedAlphaEffect() const { return texturedAlphaEffect; }
    const Renderer::TextureHandle& GetBlankTexture() const { return blankTexture; }

    // Fills `context` with `rectangle` clipped to the clip rectangle; clears its visible flag
    // when less than 1 x 1 remains.
    void SetupImage(Engine::TextRenderContext& context, const TRectangle& rectangle,
                    const Renderer::TextureHandle& texture);
    // Fills `record` with the glyph quads of `text` in `font`, its first line standing on y
    // and starting at x. Bytes outside 32..127 other than tab, line feed and carriage return
    // draw nothing and advance like a space; glyphs beyond MaximumGlyphQuads are dropped.
    void DrawBatch(Engine::StringRenderContextHandle record, float x, float y, const Core::String& text,
                   Engine::BitmapFontHandle font);

    // Queue a visible record for the render queue. The record must be held through a counted
    // handle by its owner (the queue keeps a counted reference until it draws); an uncounted
    // record is not queued.
    void SubmitImage(Engine::TextRenderContext& context);
    void DrawImage(const Core::ObjectHandle<Engine::TextRenderContext>& context);
    void SubmitText(Engine::StringRenderContext& record);

    void Save(Core::File& file) const;
    // Applies nothing when the file fails. The font is found again by name through the font
    // cache; an empty or refused name means no font.
    void Load(Core::File& file);

    // The context every GUI part draws through; set and cleared by its owner.
    static Graphics* GetInstance();
    static void SetInstance(Graphics* graphics);

private:
    Color color;
    ImageEffectHandle imageEffect;
    ImageEffectHandle smoothImageEffect;
    Renderer::EffectHandle texturedAlphaEffect;
    Engine::BitmapFontHandle font;
    Renderer::TextureHandle blankTexture;
    NRectangle clipRectangle;
    float order = 0.0f;
    float opacity = 1.0f;
    std::int32_t extraInt = 1;
    std::uint16_t extraShort = 0xAAAA;
    bool extraFlag = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool smooth = false;
};

// The screen size from the current renderer's settings; 0 without a renderer.
int GetScreenWidth();
int GetScreenHeight();

} // namespace GUI
