/*
 * Loads a bitmap font from two files sharing one base path: a mipmapped texture from .png and
 * binary glyph metrics from .fbf, then derives each glyph's texture coordinates from the cell size
 * and the texture width. A small little-endian reader decodes the metrics, which replace the
 * defaults only when the whole block is present; otherwise the font keeps default metrics. Glyph
 * lookups map any code outside the font's range to glyph 0, and text measurement walks the string
 * with those metrics. FontCache creates each font once per name and registers itself as the global
 * instance.
 */
#include "scene/Engine_BitmapFont.h"

#include "core/Core_File.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_TextureOGL.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Engine
{

float GetFloatMax()
{
    return std::numeric_limits<float>::max();
}

namespace
{
constexpr std::size_t kHeaderValues = 8;
// One glyph record: a 16-bit code, five 32-bit ints, a float and two more ints, 2+20+4+8 = 34
// bytes.
constexpr std::size_t kGlyphBytes = 34;
// Far beyond any real metrics file; a bigger one is refused before it is read.
constexpr std::uint64_t kMaximumMetricsBytes = 1 << 20;

// Set by the FontCache constructor and cleared by its destructor.
FontCache* g_fontCache = nullptr;

// Reads little-endian values in order; the reads do not check bounds, so callers check Has for a
// whole block first.
class Reader
{
public:
    Reader(const std::uint8_t* data_, std::size_t size_) : data(data_), size(size_) {}
    // Compares with the bytes left, not position + count, so a huge count cannot wrap the sum.
    bool Has(std::size_t count) const { return count <= size - position; }
    std::uint32_t U32()
    {
        // The top byte is cast before the shift by 24, so a value of 128 or more does not shift
        // into an int's sign bit.
        std::uint32_t value = data[position] | data[position + 1] << 8 | data[position + 2] << 16 |
                              static_cast<std::uint32_t>(data[position + 3]) << 24;
        position += 4;
        return value;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    float F32()
    {
        const std::uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    std::uint16_t U16()
    {
        const std::uint16_t value = static_cast<std::uint16_t>(data[position] | data[position + 1] << 8);
        position += 2;
        return value;
    }
    void Skip(std::size_t count) { position += count; }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};
} // namespace

bool FontMetrics::Parse(const std::uint8_t* data, std::size_t size)
{
    *this = FontMetrics();
    Reader reader(data, size);
    if (!reader.Has(4))
        return false;
    const std::int32_t nameLength = reader.I32();
    // The name length counts 2-byte units, which are skipped unread; a negative length fails.
    if (nameLength < 0 || !reader.Has(static_cast<std::size_t>(nameLength) * 2))
        return false;
    reader.Skip(static_cast<std::size_t>(nameLength) * 2);
    // One check covers the eight header ints and every glyph record, so the reads below cannot run
    // past the data; trailing bytes are ignored.
    if (!reader.Has(kHeaderValues * 4 + GlyphCount * kGlyphBytes))
        return false;
    FontMetrics read;
    std::int32_t* header[kHeaderValues] = {&read.header1,       &read.ascentOffset, &read.header3,    &read.cellSize,
                                           &read.header5,       &read.descentOffset, &read.lineHeight, &read.header8};
    for (std::int32_t* value : header)
        *value = reader.I32();
    for (BitmapGlyph& glyph : read.glyphs)
    {
        glyph.code = reader.U16();
        glyph.width = reader.I32();
        glyph.advance = reader.I32();
        glyph.height = reader.I32();
        glyph.value5 = reader.I32();
        glyph.value6 = reader.I32();
        glyph.xOffset = reader.F32();
        glyph.kerning = reader.I32();
        glyph.yOffset = reader.I32();
    }
    *this = read;
    return true;
}

Core::String BitmapFont::GetDefaultPath()
{
    // Built with backslashes, as engine paths are written.
    return Core::String(PAL::GetExecutableDirectory()) + "\\Resources\\Fonts\\DefaultFont\\DefaultFont";
}

BitmapFont::BitmapFont(const Core::String& name) : path(name.empty() ? GetDefaultPath() : name)
{
    // An empty name picks the default font; the texture is requested with mipmaps.
    texture = Renderer::CreateTexture(path + ".png", true);
    Core::DiskFile file;
    if (file.Open(path + ".fbf", Core::DiskFile::ReadMode))
    {
        const std::uint64_t size = file.GetBytesLeft();
        // A file over 1 MiB is not read; an empty one skips the read and then fails Parse, so both
        // keep default metrics.
        if (size <= kMaximumMetricsBytes)
        {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
            if (!bytes.empty())
                file.Read(bytes.data(), bytes.size());
            if (!file.HasFailed())
                metrics.Parse(bytes.data(), bytes.size());
        }
        file.Close();
    }
    // Runs after both loads, since it needs the texture width and the cell size.
    ComputeGlyphTexCoords();
}

void BitmapFont::ComputeGlyphTexCoords()
{
    const float w = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    const float c = static_cast<float>(metrics.cellSize);
    for (int i = 0; i < GlyphCount; ++i)
    {
        float* out = texCoords[i];
        // No texture or zero width gives all-zero coordinates.
        if (w <= 0.0f)
        {
            std::fill(out, out + 8, 0.0f);
            continue;
        }
        // Ten cells per row, rows counted down from the top while v runs up. With cellSize 32 and
        // width 512, glyph 13 is column 3, row 1: u from 96/512 to 128/512, v from 480/512 down to
        // 448/512.
        const float column = static_cast<float>(i % 10), row = static_cast<float>(i / 10);
        const float left = column * c / w, right = (column * c + c) / w;
        const float top = (w - row * c) / w, bottom = (w - row * c - c) / w;
        const float values[8] = {left, bottom, right, bottom, right, top, left, top};
        std::copy(values, values + 8, out);
    }
}

int BitmapFont::GlyphIndex(int code)
{
    return code >= FirstGlyphCode && code < FirstGlyphCode + GlyphCount ? code - FirstGlyphCode : 0;
}

BitmapGlyph BitmapFont::GetGlyph(int code) const
{
    return metrics.glyphs[GlyphIndex(code)];
}

void BitmapFont::GetGlyphTexCoords(int code, float out[8]) const
{
    std::copy(texCoords[GlyphIndex(code)], texCoords[GlyphIndex(code)] + 8, out);
}

void BitmapFont::MeasureText(const Core::String& text, float& width, float& height) const
{
    width = 0.0f;
    height = 0.0f;
    bool hasBox = false;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    auto unite = [&](float x, float y, float w, float h) {
        if (!hasBox)
        {
            minX = x, minY = y, maxX = x + w, maxY = y + h;
            hasBox = true;
            return;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x + w);
        maxY = std::max(maxY, y + h);
    };
    const BitmapGlyph& space = metrics.glyphs[0];
    const float lineHeight = static_cast<float>(metrics.lineHeight);
    float penX = 0.0f;
    float penY = static_cast<float>(metrics.cellSize);
    for (unsigned char c : text)
    {
        // A carriage return only moves the pen back to the left; the line stays.
        if (c == '\r')
        {
            penX = 0.0f;
            continue;
        }
        if (c == '\n')
        {
            // A 1-wide box a full line tall keeps empty lines in the height.
            unite(penX, penY, 1.0f, lineHeight);
            penY += lineHeight;
            // The next line starts at the left again, so the widest line is what counts.
            penX = 0.0f;
            continue;
        }
        const BitmapGlyph glyph = GetGlyph(c);
        // Mid-line, with kerning 2 and advance 10, the box starts 2 past the pen and the pen ends
        // 10 further on, as the advance step takes the kerning back.
        if (penX != 0.0f)
            penX += static_cast<float>(glyph.kerning);
        if (c == ' ' || c == '\t')
        {
            // Uses glyph 0's advance, four times over for a tab; the 1-tall box lets trailing
            // blanks widen the result.
            const float advance = static_cast<float>(space.advance) * (c == '\t' ? 4.0f : 1.0f);
            unite(penX, penY - static_cast<float>(metrics.ascentOffset), advance, 1.0f);
            penX += advance;
            continue;
        }
        // In floats: the metrics come from a file and may be any 32-bit values.
        unite(penX,
              penY - (static_cast<float>(metrics.descentOffset) + static_cast<float>(metrics.ascentOffset)) +
                  static_cast<float>(glyph.yOffset),
              static_cast<float>(glyph.width), static_cast<float>(glyph.height));
        penX += static_cast<float>(glyph.advance) - static_cast<float>(glyph.kerning);
    }
    if (hasBox)
    {
        width = maxX - minX;
        height = maxY - minY;
    }
}

// ---- cache ----

FontCache::FontCache()
{
    g_fontCache = this;
}

FontCache::~FontCache()
{
    // Clears only if still registered, so destroying an older cache does not unregister a newer
    // one.
    if (g_fontCache == this)
        g_fontCache = nullptr;
}

FontCache* FontCache::GetInstance()
{
    return g_fontCache;
}

BitmapFontHandle FontCache::GetFont(const Core::String& name)
{
    // Keyed by the name as given, so an empty name and the default path are separate entries.
    const std::string key(name.c_str(), name.size());
    auto found = fonts.find(key);
    if (found != fonts.end())
        return found->second;
    BitmapFontHandle font(CORE_NEW BitmapFont(name));
    fonts.emplace(key, font);
    return font;
}

} // namespace Engine
