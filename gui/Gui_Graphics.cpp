/*
 * Holds one set of drawing state (colour, clip rectangle, order, opacity, flips, smoothing, font)
 * and turns an image rectangle or a string into render records clipped to that state. SetupImage
 * and DrawBatch fill a record; SubmitImage and SubmitText hand it to the render queue only when it
 * is visible. Callers such as Form::Draw call Reset, then setters, then a fill, then a submit. One
 * instance is published through SetInstance and GetInstance. Save and Load persist the state, with
 * the font kept by file name.
 */
#include "gui/Gui_Graphics.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_RenderQueue.h"

#include <algorithm>
#include <cmath>

namespace GUI
{
namespace
{

// Set by SetInstance; cleared only by the destructor of the instance it points at.
Graphics* g_graphics = nullptr;

// Which clipped corner goes to vertex 0..3 for each combination of flips.
constexpr int kCornerOrder[4][4] = {
    {0, 1, 2, 3}, // none
    {1, 0, 3, 2}, // horizontal
    {3, 2, 1, 0}, // vertical
    {2, 3, 0, 1}, // both: half a turn
};

// Without a render queue the record is dropped without being queued.
void QueueRecord(Engine::ScreenObject& record)
{
    Engine::RenderQueue* queue = Engine::RenderQueue::GetInstance();
    // A record nobody counts would be freed when the queue lets go of it.
    if (!queue || record.GetReferenceCount() <= 0)
        return;
    queue->AddScreenObject(Engine::ScreenObjectHandle(&record));
}

} // namespace

// Only the smooth effect gets linear filtering; the plain one keeps its default filter. Reset sets
// the drawing state last.
Graphics::Graphics()
    : imageEffect(CORE_NEW ImageEffect()), smoothImageEffect(CORE_NEW ImageEffect()),
      texturedAlphaEffect(Renderer::CreateTexturedAlphaEffect()),
      blankTexture(Renderer::CreateTexture(GetSkinFile("White.png"), true))
{
    smoothImageEffect->SetFilter(Renderer::TextureFilterLinear);
    smoothImageEffect->ApplyFilter();
    Reset();
}

Graphics::~Graphics()
{
    if (g_graphics == this)
        g_graphics = nullptr;
}

// Without a renderer the screen size is 0, so the clip becomes 0 × 0.
void Graphics::Reset()
{
    color = Color::White;
    clipRectangle = NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    order = 0.0f;
    opacity = 1.0f;
    extraInt = 1;
    extraShort = 0xAAAA;
    extraFlag = false;
    flipHorizontal = false;
    flipVertical = false;
    smooth = false;
}

// When clipping leaves nothing, only visible is cleared and the context's other fields keep their
// old values. The alpha comes from opacity, not from color.a.
void Graphics::SetupImage(Engine::TextRenderContext& context, const TRectangle& rectangle,
                          const Renderer::TextureHandle& texture)
{
    TRectangle clipped;
    if (!ClipTexturedRectangle(clipped, rectangle, clipRectangle))
    {
        context.visible = false;
        return;
    }
    context.visible = true;
    context.effect = smooth ? smoothImageEffect : imageEffect;
    context.texture = texture;
    context.color = Color(color.r, color.g, color.b, opacity);
    const float left = clipped.GetLeft(), right = clipped.GetRight();
    const float bottom = clipped.GetBottom(), top = clipped.GetTop();
    context.corners[0] = Math::Vector3D(left, bottom, 0.0f);
    context.corners[1] = Math::Vector3D(right, bottom, 0.0f);
    context.corners[2] = Math::Vector3D(right, top, 0.0f);
    context.corners[3] = Math::Vector3D(left, top, 0.0f);
    context.order = order;
    // The row is flipHorizontal + 2 × flipVertical. With a horizontal flip, vertex 0 (left-bottom)
    // takes texture corner 1, which mirrors the image.
    const int* corners = kCornerOrder[(flipHorizontal ? 1 : 0) + (flipVertical ? 2 : 0)];
    for (int vertex = 0; vertex < 4; ++vertex)
        context.texCoords[vertex] = clipped.GetTexCoord(corners[vertex]);
}

void Graphics::DrawBatch(Engine::StringRenderContextHandle record, float x, float y, const Core::String& text,
                         Engine::BitmapFontHandle font_)
{
    if (!record)
        return;
    Engine::StringRenderContext& out = *record;
    // Records are reused, so the old geometry is cleared before any early return.
    out.vertices.clear();
    out.texCoords.clear();
    out.indices.clear();
    if (!font_)
    {
        out.visible = false;
        return;
    }
    const Engine::BitmapFont& f = *font_;

    float width = 0.0f, height = 0.0f;
    f.MeasureText(text, width, height);
    NRectangle area;
    // The whole string's measured box is tested first; a string lying fully outside the clip gives
    // an invisible record with no quads.
    if (!IntersectRectangles(area, NRectangle(x, y, width, height), clipRectangle))
    {
        out.visible = false;
        return;
    }
    out.visible = true;
    // The reserved capacity is capped at MaximumGlyphQuads, matching the cap on kept quads below.
    const std::size_t quads = std::min<std::size_t>(text.size(), MaximumGlyphQuads);
    out.vertices.reserve(quads * 4);
    out.texCoords.reserve(quads * 4);
    out.indices.reserve(quads * 6);

    const float cell = static_cast<float>(f.GetCellSize());
    const float spaceAdvance = static_cast<float>(f.GetGlyph(' ').advance);
    const Color recordColor(color.r, color.g, color.b, opacity);
    float penX = x, penY = y;
    std::size_t kept = 0;
    for (const char byte : text)
    {
        const int code = static_cast<unsigned char>(byte);
        // A tab advances four space widths. A newline moves the pen one line down (y grows upward)
        // and back to x. A carriage return is skipped. Codes outside the glyph range advance like
        // a space.
        if (code == '\t')
        {
            penX += 4.0f * spaceAdvance;
            continue;
        }
        if (code == '\n')
        {
            penY -= f.GetLineHeight();
            penX = x;
            continue;
        }
        if (code == '\r')
            continue;
        if (code == ' ' || code < Engine::FirstGlyphCode || code >= Engine::FirstGlyphCode + Engine::GlyphCount)
        {
            penX += spaceAdvance;
            continue;
        }

        const Engine::BitmapGlyph glyph = f.GetGlyph(code);
        float offset = glyph.xOffset;
        const float shift = static_cast<float>(glyph.kerning);
        // Kerning shifts only where the glyph is drawn: with the pen at 10, kerning 2 and advance
        // 8, the quad starts at 12 and the pen ends at 18. At a pen of exactly 0, neither kerning
        // nor rounding of the offset is applied.
        if (penX != 0.0f)
        {
            offset = std::ceil(offset);
            penX += shift;
        }
        const float origin = penX;
        penX = origin + static_cast<float>(glyph.advance);
        if (penX != 0.0f)
            penX -= shift;

        TRectangle quad(origin - offset, penY, cell, cell);
        float coords[8];
        f.GetGlyphTexCoords(code, coords);
        for (int corner = 0; corner < 4; ++corner)
            quad.SetTexCoord(corner, TexCoord{coords[corner * 2], coords[corner * 2 + 1]});

        TRectangle clipped;
        // Quads past the cap or clipped away add nothing and leave kept unchanged, so the next
        // quad's indices follow without a gap.
        if (kept >= MaximumGlyphQuads || !ClipTexturedRectangle(clipped, quad, clipRectangle))
            continue;
        // Effect, texture, colour and order are set only once a glyph survives clipping.
        out.effect = imageEffect;
        out.texture = f.GetTexture();
        out.color = recordColor;
        out.order = order;
        const float left = clipped.GetLeft(), right = clipped.GetRight();
        const float bottom = clipped.GetBottom(), top = clipped.GetTop();
        out.vertices.emplace_back(left, bottom, 0.0f);
        out.vertices.emplace_back(right, bottom, 0.0f);
        out.vertices.emplace_back(right, top, 0.0f);
        out.vertices.emplace_back(left, top, 0.0f);
        for (int corner = 0; corner < 4; ++corner)
            out.texCoords.push_back(clipped.GetTexCoord(corner));
        // For kept = 2 the indices are 8, 9, 10, 8, 10, 11: two triangles over vertices 8 to 11.
        const auto first = static_cast<std::uint16_t>(4 * kept);
        for (int step : {0, 1, 2, 0, 2, 3})
            out.indices.push_back(static_cast<std::uint16_t>(first + step));
        ++kept;
    }
}

void Graphics::SubmitImage(Engine::TextRenderContext& context)
{
    if (context.IsVisible())
        QueueRecord(context);
}

void Graphics::DrawImage(const Core::ObjectHandle<Engine::TextRenderContext>& context)
{
    if (context)
        SubmitImage(*context);
}

void Graphics::SubmitText(Engine::StringRenderContext& record)
{
    if (record.IsVisible())
        QueueRecord(record);
}

// The font is stored by file name only, and Load resolves it under the fonts folder.
void Graphics::Save(Core::File& file) const
{
    Core::WriteFloat(file, color.r);
    Core::WriteFloat(file, color.g);
    Core::WriteFloat(file, color.b);
    Core::WriteFloat(file, color.a);
    WriteRectangle(file, clipRectangle);
    Core::WriteFloat(file, order);
    Core::WriteFloat(file, opacity);
    Core::WriteInt32(file, extraInt);
    // Written as the raw bytes of its in-memory value; Load reads the same number of bytes back.
    file.Write(&extraShort, sizeof(extraShort));
    Core::WriteBool(file, extraFlag);
    Core::WriteBool(file, flipHorizontal);
    Core::WriteBool(file, flipVertical);
    Core::WriteBool(file, smooth);
    file << (font ? Core::GetFileName(font->GetPath()) : Core::String());
}

void Graphics::Load(Core::File& file)
{
    // Values are read into locals and copied into the members only after a read without failure,
    // so a failed read leaves the state unchanged.
    Color readColor = color;
    NRectangle readClip = clipRectangle;
    float readOrder = order, readOpacity = opacity;
    std::int32_t readInt = extraInt;
    std::uint16_t readShort = extraShort;
    bool readFlag = extraFlag, readFlipH = flipHorizontal, readFlipV = flipVertical, readSmooth = smooth;
    Core::String fontName;
    Core::ReadFloat(file, readColor.r);
    Core::ReadFloat(file, readColor.g);
    Core::ReadFloat(file, readColor.b);
    Core::ReadFloat(file, readColor.a);
    ReadRectangle(file, readClip);
    Core::ReadFloat(file, readOrder);
    Core::ReadFloat(file, readOpacity);
    Core::ReadInt32(file, readInt);
    file.Read(&readShort, sizeof(readShort));
    Core::ReadBool(file, readFlag);
    Core::ReadBool(file, readFlipH);
    Core::ReadBool(file, readFlipV);
    Core::ReadBool(file, readSmooth);
    file >> fontName;
    if (file.HasFailed())
        return;

    color = readColor;
    clipRectangle = readClip;
    order = readOrder;
    opacity = readOpacity;
    extraInt = readInt;
    extraShort = readShort;
    extraFlag = readFlag;
    flipHorizontal = readFlipH;
    flipVertical = readFlipV;
    smooth = readSmooth;

    // An empty or "."/".." name clears the font. Any other name becomes <fonts>\name\name, taken
    // from the font cache when one exists, otherwise loaded as a new font.
    const Core::String name = GetSafeName(fontName);
    if (name.empty())
    {
        font = Engine::BitmapFontHandle();
        return;
    }
    const Core::String path = GetFontPath(name);
    if (Engine::FontCache* cache = Engine::FontCache::GetInstance())
        font = cache->GetFont(path);
    else
        font = Engine::BitmapFontHandle(CORE_NEW Engine::BitmapFont(path));
}

Graphics* Graphics::GetInstance()
{
    return g_graphics;
}

void Graphics::SetInstance(Graphics* graphics)
{
    g_graphics = graphics;
}

// Returns 0 without a renderer, and the height below does the same.
int GetScreenWidth()
{
    const Renderer::RendererHandle renderer = Renderer::GetRenderer();
    return renderer ? renderer->GetContextSettings().width : 0;
}

int GetScreenHeight()
{
    const Renderer::RendererHandle renderer = Renderer::GetRenderer();
    return renderer ? renderer->GetContextSettings().height : 0;
}

} // namespace GUI
