/*
 * Turns an InformationSpec into the text of a tile-map information file, then either writes it to
 * disk or feeds it straight to TileMap::ReadInformation. InformationText always builds LF text
 * first, and converts it to CRLF afterwards by putting a carriage return before each newline.
 * WriteInformationFile and NewTileMap both go through InformationText, so a file on disk and an
 * in-memory map come from the same text.
 */
#include "collision/testing/Collision_TileMapFiles.h"

#include <charconv>
#include <fstream>

namespace Collision2D::Testing
{

namespace
{
// std::to_chars ignores the locale and writes the shortest form, so a duration of 1.0f becomes "1"
// and 0.5f becomes "0.5".
template <class T> std::string Text(T value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Joins one field from each frame with single blanks and no trailing blank. Images 0 and 3 give "0
// 3", and a tile with no frames gives an empty string.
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
    // Each call writes label, value and newline. Labels that begin with '\n' add the blank line
    // before each tile block and before the used-cells block.
    const auto line = [&text](const char* label, const std::string& value) {
        text.append(label).append(value).append("\n");
    };
    line("Col ", Text(spec.columns));
    line("Row ", Text(spec.rows));
    line("TSize ", Text(spec.tileSize));
    line("Tiles count: ", Text(static_cast<std::int32_t>(spec.tiles.size())));
    for (std::size_t i = 0; i < spec.tiles.size(); ++i)
    {
        const TileSpec& tile = spec.tiles[i];
        line("\nTile ", Text(static_cast<int>(i)));
        line("Count ", Text(static_cast<std::int32_t>(tile.frames.size())));
        line("Durations: ", List(tile, [](const TileFrameSpec& f) { return f.duration; }));
        line("Image index: ", List(tile, [](const TileFrameSpec& f) { return f.image; }));
        line("Ids ", List(tile, [](const TileFrameSpec& f) { return f.id; }));
    }
    line("\nUsed cells: ", Text(static_cast<std::int32_t>(spec.usedCells.size())));
    for (const UsedCellSpec& cell : spec.usedCells)
        text.append("(").append(Text(cell.column)).append(",").append(Text(cell.row)).append(",").append(Text(cell.tile)).append(")\n");
    if (ends == LineEnds::LF)
        return text;
    std::string crlf;
    // Every '\n' becomes "\r\n", including those inside labels, so "\nTile 0\n" turns into
    // "\r\nTile 0\r\n".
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
    // Binary mode keeps the stream from translating newlines, so the chosen line ends reach the
    // file unchanged, and trunc drops any earlier content.
    std::ofstream out(nativePath, std::ios::binary | std::ios::trunc);
    const std::string text = InformationText(spec, ends);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    // Checked after close, so a failed open, write or flush all give false.
    return static_cast<bool>(out);
}

TileMap* NewTileMap(const InformationSpec& spec)
{
    const std::string text = InformationText(spec);
    auto* map = new TileMap();
    // On refusal the map is deleted here, so the caller receives either a map it owns or null.
    if (!map->ReadInformation(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), "test map"))
    {
        delete map;
        return nullptr;
    }
    return map;
}

} // namespace Collision2D::Testing
