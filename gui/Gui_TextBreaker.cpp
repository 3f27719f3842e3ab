/*
 * Keeps a text as three parallel vectors: lines, prebuilt text records and measured widths, always
 * the same length and indexed alike. SetText, AddLine, SetLine and RemoveLine edit them and
 * refresh the total height and widest line, while the drawing setters only raise a dirty flag.
 * Draw pushes the settings into the shared graphics state, rebuilds the visible lines' records
 * when dirty and queues them. Load reads everything into locals and replaces the state only when
 * the whole read succeeded.
 */
#include "gui/Gui_TextBreaker.h"

#include "core/Core_File.h"
#include "gui/Gui_Folders.h"
#include "gui/Gui_Graphics.h"

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

NRectangle Screen()
{
    return NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
}

float Measure(const Engine::BitmapFontHandle& font, const Core::String& line)
{
    if (!font)
        return 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    font->MeasureText(line, width, height);
    return width;
}

} // namespace

TextBreaker::TextBreaker() : area(Screen()), clipRectangle(Screen())
{
    if (Engine::FontCache* cache = Engine::FontCache::GetInstance())
        font = cache->GetFont(GetFontPath("DefaultFont"));
}

float TextBreaker::LineHeight() const
{
    return font ? font->GetLineHeight() : 0.0f;
}

void TextBreaker::SetText(const Core::String& value)
{
    text = value;
    widestLine = totalHeight = 0.0f;
    lines.clear();
    records.clear();
    lineWidths.clear();
    Core::StringList pieces;
    // A line-feed piece adds an empty line only when it is last or another line feed follows. So
    // pieces a, LF, LF, b give lines a, empty, b, and a, LF gives a and an empty line, the same
    // text GetText joins back. Trimming trailing carriage returns makes CR LF text split the same
    // way.
    text.Split(Core::CharacterSet{'\n'}, pieces, true);
    const Core::CharacterSet carriageReturn{'\r'};
    for (std::size_t i = 0; i < pieces.size(); ++i)
    {
        if (pieces[i].IsNewLine())
        {
            if (i + 1 == pieces.size() || pieces[i + 1].IsNewLine())
                AddLine(Core::String());
            continue;
        }
        Core::String line = pieces[i];
        line.TrimRight(carriageReturn);
        AddLine(line);
    }
    UpdateExtent();
}

const Core::String& TextBreaker::GetText()
{
    // The reference points at a line or a member. For a single line it is that line itself and
    // text is left as it was; with two or more lines text is rebuilt. It holds until the lines or
    // the text change.
    if (lines.empty())
        return emptyText;
    if (lines.size() == 1)
        return lines[0];
    text.clear();
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (i > 0)
            text.push_back('\n');
        text += lines[i];
    }
    return text;
}

void TextBreaker::AddLine(const Core::String& line)
{
    lines.push_back(line);
    // Each line gets its own record at the same index; BuildLine fills it at once for the new last
    // line.
    records.push_back(Engine::StringRenderContextHandle(CORE_NEW Engine::StringRenderContext()));
    lineWidths.push_back(Measure(font, line));
    UpdateExtent();
    BuildLine(static_cast<std::uint32_t>(lines.size() - 1));
}

void TextBreaker::SetLine(std::uint32_t index, const Core::String& line)
{
    if (index >= lines.size())
        return;
    lines[index] = line;
    lineWidths[index] = Measure(font, line);
    UpdateExtent();
    BuildLine(index);
}

void TextBreaker::RemoveLine(std::uint32_t index)
{
    if (index >= lines.size())
        return;
    // All three vectors lose the same index, which keeps them aligned.
    lines.erase(lines.begin() + index);
    records.erase(records.begin() + index);
    lineWidths.erase(lineWidths.begin() + index);
    UpdateExtent();
}

const Core::String& TextBreaker::GetLine(std::uint32_t index) const
{
    return index < lines.size() ? lines[index] : emptyText;
}

void TextBreaker::SetColor(const Color& value)
{
    // Only a real change sets dirty, so TextBox::Draw calling these setters every frame causes no
    // rebuild.
    if (IsColorDifferent(value, color))
    {
        color = value;
        dirty = true;
    }
}

void TextBreaker::SetOpacity(float value)
{
    if (value != opacity)
    {
        opacity = value;
        dirty = true;
    }
}

void TextBreaker::SetArea(const NRectangle& value)
{
    if (IsRectangleDifferent(value, area))
    {
        area = value;
        dirty = true;
    }
}

void TextBreaker::SetClipRectangle(const NRectangle& value)
{
    if (IsRectangleDifferent(value, clipRectangle))
    {
        clipRectangle = value;
        dirty = true;
    }
}

void TextBreaker::SetOrder(float value)
{
    if (value != order)
    {
        order = value;
        dirty = true;
    }
}

void TextBreaker::SetFont(const Engine::BitmapFontHandle& value)
{
    if (value != font)
    {
        font = value;
        dirty = true;
    }
}

void TextBreaker::UpdateExtent()
{
    // Example: three lines at a 20 px line height give a total height of 60; the widest line is
    // the largest measured width, or 0 without lines.
    totalHeight = LineHeight() * static_cast<float>(lineWidths.size());
    widestLine = 0.0f;
    for (float width : lineWidths)
        widestLine = std::max(widestLine, width);
}

void TextBreaker::SetUpContext() const
{
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    // Resetting first keeps settings left by an earlier caller out of the text's state.
    graphics->Reset();
    graphics->SetClipRectangle(clipRectangle);
    graphics->SetFont(font);
    graphics->SetOrder(order);
    graphics->SetOpacity(opacity);
    graphics->SetColor(color);
}

void TextBreaker::BuildLine(std::uint32_t index)
{
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics || index >= lines.size())
        return;
    SetUpContext();
    const float y = area.GetTop() - static_cast<float>(index + 1) * LineHeight();
    graphics->DrawBatch(records[index], area.GetLeft(), y, lines[index], font);
}

void TextBreaker::GetVisibleLines(std::uint32_t& first, std::uint32_t& end) const
{
    first = end = 0;
    const float h = LineHeight();
    // A zero, negative or NaN line height, as without a font, shows no lines.
    if (!(h > 0.0f))
        return;
    // In double: outside values from a file or a far scroll must not overflow the integers.
    const double top = std::floor((static_cast<double>(area.GetTop()) - clipRectangle.GetTop()) / h);
    const double count = std::ceil(static_cast<double>(area.GetHeight()) / h);
    const double lineCount = static_cast<double>(lines.size());
    // Clamping to the line count keeps both casts in range and keeps end from passing the last
    // line.
    const double from = std::isfinite(top) ? std::clamp(top, 0.0, lineCount) : 0.0;
    const double span = std::isfinite(count) ? std::clamp(count, 0.0, lineCount) : 0.0;
    first = static_cast<std::uint32_t>(from);
    end = static_cast<std::uint32_t>(std::min(from + span + 1.0, lineCount));
}

void TextBreaker::Draw()
{
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics)
        return;
    SetUpContext();
    std::uint32_t first = 0;
    std::uint32_t end = 0;
    GetVisibleLines(first, end);
    if (dirty)
    {
        for (std::uint32_t i = first; i < end; ++i)
            BuildLine(i);
        dirty = false;
    }
    for (std::uint32_t i = first; i < end; ++i)
        graphics->SubmitText(*records[i]);
}

void TextBreaker::Save(Core::File& file) const
{
    // Load reads these fields in exactly this order. For the records only their count is written,
    // since their contents are rebuilt after loading.
    Core::WriteInt32(file, reserved0);
    Core::WriteInt32(file, reserved1);
    Core::WriteInt32(file, static_cast<std::int32_t>(currentLine));
    Core::WriteFloat(file, color.r);
    Core::WriteFloat(file, color.g);
    Core::WriteFloat(file, color.b);
    Core::WriteFloat(file, color.a);
    file << text;
    file << emptyText;
    WriteRectangle(file, area);
    WriteRectangle(file, clipRectangle);
    Core::WriteFloat(file, opacity);
    Core::WriteFloat(file, order);
    Core::WriteFloat(file, widestLine);
    Core::WriteFloat(file, totalHeight);
    Core::WriteInt32(file, static_cast<std::int32_t>(lines.size()));
    for (const Core::String& line : lines)
        file << line;
    Core::WriteInt32(file, static_cast<std::int32_t>(records.size()));
    Core::WriteInt32(file, static_cast<std::int32_t>(lineWidths.size()));
    for (float width : lineWidths)
        Core::WriteFloat(file, width);
}

void TextBreaker::Load(Core::File& file)
{
    // Every value goes into a local first, so a failed or short read leaves the breaker as it was.
    std::int32_t readReserved0 = reserved0, readReserved1 = reserved1, readCurrent = 0;
    Color readColor = color;
    Core::String readText, readEmpty;
    NRectangle readArea, readClip;
    float readOpacity = opacity, readOrder = order, readWidest = 0.0f, readTotal = 0.0f;
    Core::ReadInt32(file, readReserved0);
    Core::ReadInt32(file, readReserved1);
    Core::ReadInt32(file, readCurrent);
    Core::ReadFloat(file, readColor.r);
    Core::ReadFloat(file, readColor.g);
    Core::ReadFloat(file, readColor.b);
    Core::ReadFloat(file, readColor.a);
    file >> readText;
    file >> readEmpty;
    ReadRectangle(file, readArea);
    ReadRectangle(file, readClip);
    Core::ReadFloat(file, readOpacity);
    Core::ReadFloat(file, readOrder);
    Core::ReadFloat(file, readWidest);
    Core::ReadFloat(file, readTotal);
    std::int32_t lineCount = 0;
    Core::ReadInt32(file, lineCount);
    // A string takes at least its length.
    if (file.HasFailed() || !file.CheckLength(lineCount, 4))
        return;
    std::vector<Core::String> readLines(static_cast<std::size_t>(lineCount));
    for (Core::String& line : readLines)
        file >> line;
    std::int32_t recordCount = 0;
    std::int32_t widthCount = 0;
    Core::ReadInt32(file, recordCount);
    Core::ReadInt32(file, widthCount);
    // Draw and BuildLine index lines, records and widths with one line number, so the three counts
    // must agree.
    if (file.HasFailed() || recordCount != lineCount || widthCount != lineCount || !file.CheckLength(widthCount, 4))
    {
        file.MarkFailed();
        return;
    }
    std::vector<float> readWidths(static_cast<std::size_t>(widthCount));
    for (float& width : readWidths)
        Core::ReadFloat(file, width);
    if (file.HasFailed())
        return;
    // From here on the read has succeeded. The font is not in the data, so the owner sets it;
    // TextBox::Load does so before calling.
    reserved0 = readReserved0;
    reserved1 = readReserved1;
    color = readColor;
    text = readText;
    emptyText = readEmpty;
    area = readArea;
    clipRectangle = readClip;
    opacity = readOpacity;
    order = readOrder;
    widestLine = readWidest;
    totalHeight = readTotal;
    lines.swap(readLines);
    lineWidths.swap(readWidths);
    // Records come back empty, one per line; setting dirty below makes the next Draw build the
    // visible ones.
    records.clear();
    for (std::int32_t i = 0; i < recordCount; ++i)
        records.push_back(Engine::StringRenderContextHandle(CORE_NEW Engine::StringRenderContext()));
    // Example: with 3 lines, a stored current line of 7 or -1 becomes 2.
    const std::uint32_t last = lines.empty() ? 0u : static_cast<std::uint32_t>(lines.size() - 1);
    currentLine = readCurrent < 0 || static_cast<std::uint32_t>(readCurrent) > last ? last
                                                                                    : static_cast<std::uint32_t>(readCurrent);
    dirty = true;
}

} // namespace GUI
