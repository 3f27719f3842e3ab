#pragma once
// A multi-line text cut at line feeds, one text record per line, drawing only the lines that
// can show inside a clip rectangle, stacked down from the top of a text area. No wrapping.

#include "core/Core_String.h"
#include "gui/Engine_StringRenderContext.h"
#include "gui/Gui_Rectangle.h"
#include "math/Math_Color.h"
#include "scene/Engine_BitmapFont.h"

#include <cstdint>
#include <vector>

namespace Core
{
class File;
}

namespace GUI
{

class TextBreaker
{
public:
    // The whole screen as area and clip, DefaultFont from the font cache.
    TextBreaker();

    void SetText(const Core::String& value);
    // The lines joined with line feeds (none after the last).
    const Core::String& GetText();
    void AddLine(const Core::String& line);
    // Nothing for an index outside the lines.
    void SetLine(std::uint32_t index, const Core::String& line);
    // Nothing for an index outside the lines. The records below keep their places until a
    // drawing setting changes.
    void RemoveLine(std::uint32_t index);
    const Core::String& GetLine(std::uint32_t index) const;
    std::uint32_t GetLineCount() const { return static_cast<std::uint32_t>(lines.size()); }
    void SetCurrentLine(std::uint32_t index) { currentLine = index; }
    std::uint32_t GetCurrentLine() const { return currentLine; }

    // Each marks the records for rebuilding only when the value changes.
    void SetColor(const Color& value);
    void SetOpacity(float value);
    void SetArea(const NRectangle& value);
    void SetClipRectangle(const NRectangle& value);
    void SetOrder(float value);
    void SetFont(const Engine::BitmapFontHandle& value);
    Engine::BitmapFontHandle GetFont() const { return font; }

    const NRectangle& GetArea() const { return area; }
    const NRectangle& GetClipRectangle() const { return clipRectangle; }
    float GetWidestLine() const { return widestLine; }
    float GetTotalHeight() const { return totalHeight; }
    float GetLineWidth(std::uint32_t index) const { return index < lineWidths.size() ? lineWidths[index] : 0.0f; }
    std::size_t GetRecordCount() const { return records.size(); }
    std::size_t GetWidthCount() const { return lineWidths.size(); }
    const Engine::StringRenderContextHandle& GetRecord(std::uint32_t index) const { return records[index]; }
    bool IsDirty() const { return dirty; }

    // Queues the lines that can show inside the clip rectangle, building their records first
    // when a drawing setting changed.
    void Draw();
    // The first and one-past-last lines Draw handles (first is never negative).
    void GetVisibleLines(std::uint32_t& first, std::uint32_t& end) const;

    void Save(Core::File& file) const;
    // Counts are checked against the file; line, record and width counts must be equal, or the
    // file is marked failed and the breaker keeps what it held. A current line past the last
    // line becomes the last one (0 without lines).
    void Load(Core::File& file);

private:
    void UpdateExtent();
    void BuildLine(std::uint32_t index);
    void SetUpContext() const;
    float LineHeight() const;

    std::int32_t reserved0 = 0;
    std::int32_t reserved1 = 0;
    std::uint32_t currentLine = 0;
    Color color{0.0f, 0.0f, 0.0f, 1.0f};
    Core::String text;
    Core::String emptyText;
    NRectangle area;
    NRectangle clipRectangle;
    Engine::BitmapFontHandle font;
    float opacity = 1.0f;
    float order = 0.0f;
    float widestLine = 0.0f;
    float totalHeight = 0.0f;
    std::vector<Core::String> lines;
    std::vector<Engine::StringRenderContextHandle> records;
    std::vector<float> lineWidths;
    bool dirty = true;
};

} // namespace GUI
