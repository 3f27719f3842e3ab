#pragma once
// Bitmap fonts: a picture of 96 character cells (characters 32 to 127, ten to a row from the
// top-left) and a ".fbf" metrics file; and the cache that shares them by name.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "renderer/Renderer_ITexture.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace Engine
{

// The largest finite float.
float GetFloatMax();

// One character's metrics; 34 packed bytes in a ".fbf" file, the aligned 36 bytes here.
struct BitmapGlyph
{
    std::uint16_t code = 0;
    std::int32_t width = 0;
    std::int32_t advance = 0;
    std::int32_t height = 0;
    std::int32_t value5 = 0;
    std::int32_t value6 = 0;
    float xOffset = 0.0f;
    std::int32_t kerning = 0;
    std::int32_t yOffset = 0;
};
static_assert(sizeof(BitmapGlyph) == 36 && offsetof(BitmapGlyph, advance) == 8 &&
              offsetof(BitmapGlyph, xOffset) == 24 && offsetof(BitmapGlyph, kerning) == 28);

inline constexpr int GlyphCount = 96;
inline constexpr int FirstGlyphCode = 32;

// The contents of a ".fbf" file.
struct FontMetrics
{
    std::int32_t header1 = 0;
    std::int32_t ascentOffset = 0;
    std::int32_t header3 = 0;
    std::int32_t cellSize = 0;
    std::int32_t header5 = 0;
    std::int32_t descentOffset = 0;
    std::int32_t lineHeight = 0;
    std::int32_t header8 = 0;
    BitmapGlyph glyphs[GlyphCount];

    // Reads the layout field by field; a malformed or short input leaves everything zero and
    // answers false.
    bool Parse(const std::uint8_t* data, std::size_t size);
};

class BitmapFont : public Core::Object
{
public:
    // `path` without extension; empty means the default font below the program's folder.
    explicit BitmapFont(const Core::String& path);

    std::size_t GetSize() const override { return sizeof(BitmapFont); }

    // Codes outside 32..127 give the space's.
    BitmapGlyph GetGlyph(int code) const;
    // Four corners (u, v): bottom-left, bottom-right, top-right, top-left.
    void GetGlyphTexCoords(int code, float out[8]) const;
    const Renderer::TextureHandle& GetTexture() const { return texture; }
    float GetLineHeight() const { return static_cast<float>(metrics.lineHeight); }
    std::int32_t GetCellSize() const { return metrics.cellSize; }
    const Core::String& GetPath() const { return path; }
    const FontMetrics& GetMetrics() const { return metrics; }
    // Width of the widest line and total height, y counted downwards.
    void MeasureText(const Core::String& text, float& width, float& height) const;
    void ComputeGlyphTexCoords();

    static Core::String GetDefaultPath();

private:
    static int GlyphIndex(int code);

    FontMetrics metrics;
    float texCoords[GlyphCount][8] = {};
    Core::String path;
    Renderer::TextureHandle texture;
};

using BitmapFontHandle = Core::ObjectHandle<BitmapFont>;

// Fonts by the name they were asked for. The rendering application keeps one; the last one
// built is the process-wide cache until it is destroyed.
class FontCache
{
public:
    FontCache();
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    static FontCache* GetInstance();
    // The font stored under exactly that name, else a new one stored under it.
    BitmapFontHandle GetFont(const Core::String& name);
    std::size_t GetCount() const { return fonts.size(); }

private:
    std::map<std::string, BitmapFontHandle> fonts;
};

} // namespace Engine
