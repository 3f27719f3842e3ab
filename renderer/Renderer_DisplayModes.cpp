/*
 * Lists display modes, either from the platform or from a given vector, and keeps them as given.
 * It also indexes them into a three-level ordered map from colour depth to resolution to a set of
 * refresh rates. The constructors build that index once, before anything reads it. The query
 * methods, the closest-mode search and the diagnostic table read only the index, so duplicate
 * modes collapse there while GetModes still returns them. Every depth and resolution entry is
 * created by inserting a rate, so no inner map or set is ever empty.
 */
#include "renderer/Renderer_DisplayModes.h"

#include "pal/PAL_GLContext.h"
#include "renderer/Renderer_GLExtensions.h"

#include <cstdio>
#include <iterator>

namespace Renderer
{
namespace
{

DisplayMode FromRecord(const PAL::DisplayModeRecord& record)
{
    return DisplayMode{record.width, record.height, record.bitsPerPixel, record.refreshRate};
}

std::vector<DisplayMode> ListSystemModes()
{
    std::vector<DisplayMode> modes;
    for (const PAL::DisplayModeRecord& record : PAL::ListDisplayModes())
        modes.push_back(FromRecord(record));
    return modes;
}

// Narrows the value to int, formats it with snprintf and appends only the characters it reports; a
// zero or negative result appends nothing.
void AppendFormatted(std::string& text, const char* format, std::int64_t value)
{
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof(buffer), format, static_cast<int>(value));
    if (length > 0)
        text.append(buffer, static_cast<std::size_t>(length));
}

} // namespace

DisplayModes::DisplayModes() : DisplayModes(ListSystemModes()) {}

DisplayModes::DisplayModes(std::vector<DisplayMode> modes_) : modes(std::move(modes_))
{
    // Group must run first, because the diagnostic file's table is built from the grouped index.
    Group();
    if (WriteDiagnosticFiles)
        WriteDiagnosticFile();
}

bool DisplayModes::GetCurrentDisplayMode(DisplayMode& mode)
{
    PAL::DisplayModeRecord record;
    if (!PAL::GetCurrentDisplayMode(record))
        return false;
    mode = FromRecord(record);
    return true;
}

void DisplayModes::Group()
{
    for (const DisplayMode& mode : modes)
    {
        // Signed fields become unsigned keys, so a negative value sorts after every positive one.
        // Example: 800x600 at 32 bits, listed at 60 Hz and at 75 Hz, gives grouped[32][(800, 600)]
        // = {60, 75}, and a repeated 60 Hz is stored once.
        const Resolution resolution(static_cast<std::uint32_t>(mode.width),
                                    static_cast<std::uint32_t>(mode.height));
        grouped[static_cast<std::uint32_t>(mode.colorBits)][resolution].insert(
            static_cast<std::uint32_t>(mode.refreshRate));
    }
}

std::vector<std::uint32_t> DisplayModes::GetColorBitsList() const
{
    std::vector<std::uint32_t> list;
    for (const auto& entry : grouped)
        list.push_back(entry.first);
    return list;
}

std::vector<Resolution> DisplayModes::GetResolutions(std::uint32_t colorBits) const
{
    std::vector<Resolution> list;
    const auto depth = grouped.find(colorBits);
    if (depth != grouped.end())
        for (const auto& entry : depth->second)
            list.push_back(entry.first);
    return list;
}

std::vector<std::uint32_t> DisplayModes::GetRefreshRates(std::uint32_t colorBits,
                                                         const Resolution& resolution) const
{
    std::vector<std::uint32_t> list;
    const auto depth = grouped.find(colorBits);
    if (depth == grouped.end())
        return list;
    const auto rates = depth->second.find(resolution);
    if (rates != depth->second.end())
        list.assign(rates->second.begin(), rates->second.end());
    return list;
}

DisplayMode DisplayModes::FindClosestMode(const DisplayMode& wanted) const
{
    if (grouped.empty())
        return wanted;

    // Each level takes lower_bound and falls back to its last entry; std::prev is valid because no
    // level is empty. Example: depths {16, 32}, wanted 24 bits at 1024x768 and 70 Hz, 32-bit
    // resolutions {(800, 600), (1024, 768)}, rates {60, 75}. The result is depth 32, (1024, 768)
    // and 75 Hz. A wanted (1024, 900) finds no entry and so takes (1024, 768).
    auto depth = grouped.lower_bound(static_cast<std::uint32_t>(wanted.colorBits));
    if (depth == grouped.end())
        depth = std::prev(grouped.end());

    // Resolutions in their order: the first one not below the wanted (width, then height).
    const auto& resolutions = depth->second;
    const Resolution wantedResolution(static_cast<std::uint32_t>(wanted.width),
                                      static_cast<std::uint32_t>(wanted.height));
    auto resolution = resolutions.lower_bound(wantedResolution);
    if (resolution == resolutions.end())
        resolution = std::prev(resolutions.end());

    const auto& rates = resolution->second;
    auto rate = rates.lower_bound(static_cast<std::uint32_t>(wanted.refreshRate));
    if (rate == rates.end())
        rate = std::prev(rates.end());

    return DisplayMode{static_cast<std::int32_t>(resolution->first.first),
                       static_cast<std::int32_t>(resolution->first.second),
                       static_cast<std::int32_t>(depth->first), static_cast<std::int32_t>(*rate)};
}

std::string DisplayModes::FormatModeTable() const
{
    std::string text = "Color Bits    Resolution    Refresh Rates\n"
                       "==========    ==========    =============\n";
    // Each depth gets a line of its own. Each resolution row then holds the width right-aligned in
    // 17 columns, " X ", the height in 4 columns, four spaces, and each rate followed by a space.
    for (const auto& [colorBits, resolutions] : grouped)
    {
        AppendFormatted(text, "%d\n", colorBits);
        for (const auto& [resolution, rates] : resolutions)
        {
            AppendFormatted(text, "%17d", resolution.first);
            text += " X ";
            AppendFormatted(text, "%4d", resolution.second);
            text += "    ";
            for (const std::uint32_t rate : rates)
                AppendFormatted(text, "%d ", rate);
            text += "\n";
        }
    }
    return text;
}

void DisplayModes::WriteDiagnosticFile() const
{
    std::FILE* file = std::fopen(GetDiagnosticFilePath("DisplayModes.txt").c_str(), "w");
    // A file that cannot be opened is skipped without any report.
    if (!file)
        return;
    const std::string text = FormatModeTable();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

} // namespace Renderer
