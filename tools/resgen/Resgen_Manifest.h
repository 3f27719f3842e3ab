#pragma once
// The list of every file the game loads from its resource folders: where it lies, what kind
// of file it is, the numbers its loader relies on and which part of the game asks for it.
// The generator writes exactly these files; level tests ask it whether a path is listed.

#include <span>
#include <string_view>

namespace Resgen
{

enum class ResourceKind
{
    Sheet,          // sprite sheet drawn in code
    MapTile,        // one 800 x 600 backdrop picture
    LayerCollision, // static-collision file of one level layer
    Sound,          // sound effect, 16-bit mono PCM WAV loaded whole
    Music,          // juke-box track, 16-bit mono PCM WAV, streamed
    Icon,           // window icon
    HighScores,     // the high-score file, below the working directory rather than Resources
    Font,           // bitmap font: its picture (".png") or its metrics (".fbf")
    Gui,            // GUI file: a skin's picture or piece file, a plain picture, a cursor, a form picture
};

// A sheet's grid and cell: frame i sits at column i mod columns, row i div columns counted
// from the picture's bottom edge; the cell is the frame's collision actor's rectangle.
struct SheetGrid
{
    int columns = 0;
    int rows = 0;
    int frames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    int actor = -1;     // collision actor whose rectangle gives the cell
    int animation = -1; // the actor's animation the sheet plays
};

struct ResourceRecord
{
    // Below "Resources" with backslashes, case, blanks and commas as the game writes it
    // (the high-score file: below the working directory).
    std::string_view path;
    ResourceKind kind = ResourceKind::Sheet;
    SheetGrid grid;        // sheets and map tiles
    bool repeats = false;  // music the juke-box repeats
    std::string_view usedBy;
};

std::span<const ResourceRecord> GetManifest();

// The record of a path; null when the path is not listed. The path may be given below
// "Resources" or from the program directory ("\Resources\..."), with either separator.
const ResourceRecord* FindResource(std::string_view path);
inline bool IsListed(std::string_view path)
{
    return FindResource(path) != nullptr;
}

const char* GetKindName(ResourceKind kind);

} // namespace Resgen
