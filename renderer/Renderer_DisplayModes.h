#pragma once
// The display modes of the main screen, grouped by colour depth and resolution, and the
// search for the listed mode closest to a wanted one.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Renderer
{

struct DisplayMode
{
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t colorBits = 0;
    std::int32_t refreshRate = 0; // hertz; 0 when the system does not say

    bool operator==(const DisplayMode&) const = default;
};

// Width and height, ordered by width, then height.
using Resolution = std::pair<std::uint32_t, std::uint32_t>;

class DisplayModes
{
public:
    // The modes the system lists; writes "DisplayModes.txt" when diagnostics are on.
    DisplayModes();
    // The given modes, as if the system had listed them (diagnostics likewise).
    explicit DisplayModes(std::vector<DisplayMode> modes);

    // The screen's current mode; false, with the mode untouched, without a display.
    static bool GetCurrentDisplayMode(DisplayMode& mode);

    // Every listed mode in the system's order, duplicates kept.
    const std::vector<DisplayMode>& GetModes() const { return modes; }
    // Ascending.
    std::vector<std::uint32_t> GetColorBitsList() const;
    std::vector<Resolution> GetResolutions(std::uint32_t colorBits) const;
    std::vector<std::uint32_t> GetRefreshRates(std::uint32_t colorBits, const Resolution& resolution) const;

    // The first listed depth not below the wanted one (else the largest), in it the first
    // resolution not below the wanted one by width, then height (else the last), in that the
    // first rate not below the wanted one (else the highest). Comparisons are unsigned.
    // Without any listed mode the wanted mode comes back unchanged.
    DisplayMode FindClosestMode(const DisplayMode& wanted) const;

    // The text of "DisplayModes.txt".
    std::string FormatModeTable() const;

private:
    void Group();
    void WriteDiagnosticFile() const;

    std::vector<DisplayMode> modes;
    std::map<std::uint32_t, std::map<Resolution, std::set<std::uint32_t>>> grouped;
};

} // namespace Renderer
