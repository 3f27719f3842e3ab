#pragma once
// Writes tile-map information files from plain descriptions, for tests, fuzz seeds and benchmarks.

#include "collision/Collision_TileMap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Collision2D::Testing
{

struct TileFrameSpec
{
    float duration = 1.0f;
    std::int32_t image = 0;
    std::int32_t id = 0;
};

struct TileSpec
{
    std::vector<TileFrameSpec> frames;
};

struct UsedCellSpec
{
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t tile = 0;
};

struct InformationSpec
{
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t tileSize = 32;
    std::vector<TileSpec> tiles;
    std::vector<UsedCellSpec> usedCells;
};

enum class LineEnds
{
    LF,
    CRLF
};

// The file's text: labels of the lengths the reader skips, numbers written the same in any locale.
std::string InformationText(const InformationSpec& spec, LineEnds ends = LineEnds::LF);
// Writes the text to a native path; false when the file cannot be written.
bool WriteInformationFile(const std::string& nativePath, const InformationSpec& spec, LineEnds ends = LineEnds::LF);
// A new map read from the spec's text (the caller owns it); null when the reader refuses it.
TileMap* NewTileMap(const InformationSpec& spec);

} // namespace Collision2D::Testing
