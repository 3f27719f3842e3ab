#include "collision/testing/Collision_TileMapFiles.h"

#include <charconv>
#include <fstream>

namespace Collision2D::Testing
{

namespace
{
template <class T> std::string Text(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

template <class Get> std::string List(const TileSpec& tile, Get get)
{
    std::string line;
    for (std::size_t k = 0; k < tile.frames.size(); ++k)
    {
        if (k > 0)
            line += ' ';
        line += Text(get(tile.frames[k]));
    }
    return line;
}
} // namespace

std::string InformationText(const InformationSpec& spec, LineEnds ends)
{
    // Label lengths: 3, 3, 5, 12; per tile a blank and a title line, then 5, 11, 13, 4; then 12.
    std::string text;
    text += "Col " + Text(spec.columns) + "\n";
    text += "Row " + Text(spec.rows) + "\n";
    text += "TSize " + Text(spec.tileSize) + "\n";
    text += "Tiles count: " + Text(static_cast<std::int32_t>(spec.tiles.size())) + "\n";
    for (std::size_t i = 0; i < spec.tiles.size(); ++i)
    {
        const TileSpec& tile = spec.tiles[i];
        text += "\nTile " + Text(static_cast<int>(i)) + "\n";
        text += "Count " + Text(static_cast<std::int32_t>(tile.frames.size())) + "\n";
        text += "Durations: " + List(tile, [](const TileFrameSpec& f) { return f.duration; }) + "\n";
        text += "Image index: " + List(tile, [](const TileFrameSpec& f) { return f.image; }) + "\n";
        text += "Ids " + List(tile, [](const TileFrameSpec& f) { return f.id; }) + "\n";
    }
    text += "\nUsed cells: " + Text(static_cast<std::int32_t>(spec.usedCells.size())) + "\n";
    for (const UsedCellSpec& cell : spec.usedCells)
        text += "(" + Text(cell.column) + "," + Text(cell.row) + "," + Text(cell.tile) + ")\n";
    if (ends == LineEnds::LF)
        return text;
    std::string crlf;
    for (char c : text)
    {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

bool WriteInformationFile(const std::string& nativePath, const InformationSpec& spec, LineEnds ends)
{
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    const std::string text = InformationText(spec, ends);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return static_cast<bool>(out);
}

TileMap* NewTileMap(const InformationSpec& spec)
{
    const std::string text = InformationText(spec);
    auto* map = new TileMap();
    if (!map->ReadInformation(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "test map"))
    {
        delete map;
        return nullptr;
    }
    return map;
}

} // namespace Collision2D::Testing
