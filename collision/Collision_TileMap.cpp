/*
 * Implements the collision tile map: tiles that step through timed frames, cells that each carry a
 * used flag and point at one tile, and the map that owns both arrays. Contents come from an
 * information file or a memory buffer through the Detail parser. They replace the map's arrays
 * only after the parser accepts them, so a refusal leaves the map as it was. Save writes the map
 * fields, every tile, then the cells column by column, and Load reads them back in that order into
 * temporaries, checking each count against the bytes left and the budget. Tiles must be loaded
 * before cells, because cells link to tiles by index.
 */
#include "collision/Collision_TileMap.h"

#include "core/Core_Object.h"
#include "core/Core_File.h"
#include "core/Core_Log.h"

#include <cmath>
#include <cstdio>

namespace Collision2D
{

namespace
{
// Names the file kind in each refusal report from ReadInformationFile and TakeContents.
constexpr const char* kWhat = "tile-map information file";
} // namespace

LuaScript* Tile::GetScript()
{
    return nullptr;
}

int Tile::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "Tile");
}

void Tile::SetFrames(std::int32_t count, const std::vector<std::int32_t>& imageIds,
                     const std::vector<float>& frameDurations, const std::vector<std::uint8_t>& frameIds)
{
    // A negative count becomes zero, so the arrays below are empty and the getters return their
    // no-frame values.
    numberOfFrames = count > 0 ? count : 0;
    const std::size_t n = static_cast<std::size_t>(numberOfFrames);
    images.assign(n, 0);
    durations.assign(n, 0.0f);
    ids.assign(n, 0);
    // Missing list entries stay 0; e.g. count 3 with two durations gives a third frame of duration
    // 0, which ends on its next Update.
    for (std::size_t k = 0; k < n; ++k)
    {
        if (k < imageIds.size())
            images[k] = imageIds[k];
        if (k < frameDurations.size())
            durations[k] = frameDurations[k];
        if (k < frameIds.size())
            ids[k] = frameIds[k];
    }
    currentFrame = 0;
    timer = 0.0f;
    isActivated = true;
}

void Tile::Update(float dt)
{
    // One frame never changes, and with no frames durations is empty, so the indexing below would
    // be out of range.
    if (!isActivated || numberOfFrames < 2)
        return;
    timer += dt;
    // Example: durations {0.5, 0.2}, timer 0.4 and dt 0.3 give a timer of 0.7, which reaches 0.5,
    // so frame 1 starts with timer 0 and the 0.2 overshoot is lost.
    if (durations[static_cast<std::size_t>(currentFrame)] <= timer)
    {
        // Wraps from the last frame back to frame 0.
        currentFrame = (currentFrame + 1) % numberOfFrames;
        timer = 0.0f;
    }
}

std::int32_t Tile::GetCurrentImage() const
{
    // Without frames the arrays are empty, so the fixed kNoImage is returned instead of indexing.
    return numberOfFrames > 0 ? images[static_cast<std::size_t>(currentFrame)] : kNoImage;
}

std::uint8_t Tile::GetCurrentId() const
{
    return numberOfFrames > 0 ? ids[static_cast<std::size_t>(currentFrame)] : kNoId;
}

void Tile::Save(Core::File& file) const
{
    // Per tile: the frame count, then 9 bytes per frame (image, duration, id), then the current
    // frame, timer and activated byte, in the order Load reads them.
    Core::WriteInt32(file, numberOfFrames);
    for (std::int32_t k = 0; k < numberOfFrames; ++k)
    {
        Core::WriteInt32(file, images[static_cast<std::size_t>(k)]);
        Core::WriteFloat(file, durations[static_cast<std::size_t>(k)]);
        file.Write8(ids[static_cast<std::size_t>(k)]);
    }
    Core::WriteInt32(file, currentFrame);
    Core::WriteFloat(file, timer);
    file.Write8(isActivated ? 1 : 0);
}

void Tile::Load(Core::File& file, LoadBudget& budget)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // The failed read has already marked the file, so this returns without marking it again.
    if (file.HasFailed())
        return;
    // Each frame takes 9 bytes.
    if (count < 0 || count > TileMap::kMostFrames || !file.CheckLength(count, 9) || !budget.Take(count, file))
    {
        // Reached for a negative count, one above kMostFrames, one larger than the remaining bytes
        // allow at 9 per frame, or one beyond the budget, before the count sizes any allocation.
        file.MarkFailed();
        return;
    }
    // Reads into temporaries, so a failure partway through leaves the tile's arrays untouched.
    HeapVector<std::int32_t> readImages(static_cast<std::size_t>(count));
    HeapVector<float> readDurations(static_cast<std::size_t>(count));
    HeapVector<std::uint8_t> readIds(static_cast<std::size_t>(count));
    for (std::size_t k = 0; k < readImages.size(); ++k)
    {
        Core::ReadInt32(file, readImages[k]);
        Core::ReadFloat(file, readDurations[k]);
        file.Read8(readIds[k]);
    }
    std::int32_t frame = 0;
    float readTimer = 0.0f;
    std::uint8_t activated = 0;
    Core::ReadInt32(file, frame);
    Core::ReadFloat(file, readTimer);
    file.Read8(activated);
    if (file.HasFailed())
        return;
    // With frames, the current frame must index one of them (count 3 accepts 0 to 2). With none,
    // only 0 is accepted.
    if (frame < 0 || (count > 0 ? frame >= count : frame != 0))
    {
        file.MarkFailed();
        return;
    }
    // Swapping commits the new arrays together, and the old ones leave with the temporaries.
    images.swap(readImages);
    durations.swap(readDurations);
    ids.swap(readIds);
    numberOfFrames = count;
    currentFrame = frame;
    timer = readTimer;
    isActivated = activated != 0;
}

LuaScript* Cell::GetScript()
{
    return nullptr;
}

int Cell::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "Cell");
}

void Cell::Save(Core::File& file) const
{
    Core::WriteInt32(file, myTileIndex);
    file.Write8(isUsed ? 1 : 0);
}

void Cell::Load(Core::File& file, Tile* tiles, std::int32_t numberOfTiles)
{
    std::int32_t index = -1;
    std::uint8_t used = 0;
    Core::ReadInt32(file, index);
    file.Read8(used);
    if (file.HasFailed())
        return;
    // -1 means no tile, the same as the default myTileIndex. Any other value must index one of the
    // numberOfTiles entries of tiles.
    if (index < -1 || index >= numberOfTiles)
    {
        file.MarkFailed();
        return;
    }
    myTileIndex = index;
    isUsed = used != 0;
    // Links by address into the caller's array, so that array's buffer must outlive the link, as
    // TileMap::Load ensures by swapping its read buffer into tiles.
    MyTile.SetKept(index >= 0 ? &tiles[index] : nullptr);
}

// Each new map takes the next value of the shared counter as its id.
TileMap::TileMap() : id(s_idCounter++)
{
    kind = KindTileMap;
}

// The base is copied first, and the id comes from the counter rather than from other.
TileMap::TileMap(const TileMap& other) : MainCollisionObject(other), id(s_idCounter++)
{
    CopyGeometryFrom(other);
}

TileMap& TileMap::operator=(const TileMap& other)
{
    // Skipping self-assignment keeps this map's tiles, which CopyGeometryFrom would otherwise
    // replace with frameless ones.
    if (this != &other)
    {
        MainCollisionObject::operator=(other);
        CopyGeometryFrom(other);
    }
    return *this;
}

void TileMap::CopyGeometryFrom(const TileMap& other)
{
    tileSize = other.tileSize;
    width = other.width;
    height = other.height;
    numberOfRows = other.numberOfRows;
    numberOfColumns = other.numberOfColumns;
    numberOfTiles = other.numberOfTiles;
    zCollision = other.zCollision;
    boundingRectangle = other.boundingRectangle;
    position = other.position;
    center = other.center;
    // Fresh tiles without frames and unused cells.
    HeapVector<Tile>(static_cast<std::size_t>(other.tiles.size())).swap(tiles);
    // The new cells have no tile linked, so none of them points into other's tiles.
    HeapVector<Cell>(other.cells.size()).swap(cells);
}

LuaScript* TileMap::GetScript()
{
    return nullptr;
}

int TileMap::PushToScript(lua_State* state)
{
    return Core::PushPointerToScript(state, this, "CollisionTileMap");
}

bool TileMap::TakeContents(Detail::InformationCharacters& characters, std::string_view name)
{
    Detail::TileMapContents contents;
    std::string reason;
    // The parser fills a local contents object, so a refusal has touched nothing in the map.
    if (!Detail::ParseTileMapInformation(characters, contents, reason))
    {
        Core::ReportRefusedFile(kWhat, name, reason);
        return false;
    }
    // Swapping moves the buffers, so the cells' tile pointers stay valid.
    tiles.swap(contents.tiles);
    cells.swap(contents.cells);
    numberOfColumns = contents.numberOfColumns;
    numberOfRows = contents.numberOfRows;
    tileSize = contents.tileSize;
    numberOfTiles = static_cast<std::int32_t>(tiles.size());
    // Width and height are in world units: 20 columns of 16-unit tiles give width 320.
    width = numberOfColumns * tileSize;
    height = numberOfRows * tileSize;
    return true;
}

bool TileMap::ReadInformationFile(Core::String fileName)
{
    // Binary mode is used because InformationCharacters drops the CR of each CR LF pair itself.
    std::FILE* file = std::fopen(Core::ToNativePath(fileName).c_str(), "rb");
    if (!file)
    {
        Core::ReportRefusedFile(kWhat, fileName, "it cannot be opened");
        return false;
    }
    Detail::InformationCharacters characters(file);
    const bool accepted = TakeContents(characters, fileName);
    // The handle is closed only after parsing, because the characters object reads from it as the
    // parse goes.
    std::fclose(file);
    return accepted;
}

bool TileMap::ReadInformation(const std::uint8_t* data, std::size_t size, std::string_view name)
{
    // The bytes are read in place, so data must stay valid for the whole call.
    Detail::InformationCharacters characters(data, size);
    return TakeContents(characters, name);
}

void TileMap::Update(float dt)
{
    for (Tile& tile : tiles)
        tile.Update(dt);
    // The stored rectangle is relative to position; e.g. top 0 with position.y 100 gives a current
    // top of 100.
    currentBoundingRectangle.top = boundingRectangle.top + position.y;
    currentBoundingRectangle.bottom = boundingRectangle.bottom + position.y;
    currentBoundingRectangle.left = boundingRectangle.left + position.x;
    currentBoundingRectangle.right = boundingRectangle.right + position.x;
}

void TileMap::SetCenter(const Math::Vector2D& c)
{
    // Keeps position + center, the value SetPositionValue was given, unchanged: position (10,10)
    // with center (0,0), moved to center (4,4), becomes (6,6).
    position = position.Add(center).Subtract(c);
    center = c;
}

bool TileMap::IsCellUsed(std::int32_t column, std::int32_t row) const
{
    const Cell* cell = GetCellAt(column, row);
    return cell && cell->isUsed;
}

void TileMap::SetCellUsed(std::int32_t column, std::int32_t row, bool used)
{
    if (Cell* cell = GetCellAt(column, row))
        cell->isUsed = used;
}

Cell* TileMap::GetCellAt(std::int32_t column, std::int32_t row)
{
    if (!IsCellInside(column, row))
        return nullptr;
    // Column-major: with 5 rows, cell (2, 3) sits at 2*5+3 = 13, and the size_t arithmetic cannot
    // overflow an int.
    const std::size_t index =
        static_cast<std::size_t>(column) * static_cast<std::size_t>(numberOfRows) + static_cast<std::size_t>(row);
    // Guards against cells holding fewer entries than columns times rows.
    return index < cells.size() ? &cells[index] : nullptr;
}

const Cell* TileMap::GetCellAt(std::int32_t column, std::int32_t row) const
{
    // Reuses the non-const lookup, which does not modify the map.
    return const_cast<TileMap*>(this)->GetCellAt(column, row);
}

std::int32_t TileMap::CellIndexOf(float offset) const
{
    // Without a tile size every offset maps to cell 0 instead of dividing by zero.
    if (tileSize <= 0)
        return 0;
    const float value = offset / static_cast<float>(tileSize);
    // NaN is the only value not equal to itself.
    if (!(value == value))
        return 0;
    // 2^30 fits an int32, and clamping in float before the cast avoids converting an out-of-range
    // float to int, which is undefined.
    constexpr float kLimit = 1073741824.0f;
    if (value > kLimit)
        return static_cast<std::int32_t>(kLimit);
    if (value < -kLimit)
        return -static_cast<std::int32_t>(kLimit);
    // Truncation: offset 40 with tile size 16 gives 2.5 and so column 2.
    return static_cast<std::int32_t>(value);
}

void TileMap::Save(Core::File& file) const
{
    // The write order must match Load field for field: base data, counter, id, rectangle,
    // position, z, six sizes, tiles, cells.
    MainCollisionObject::Save(file);
    // The class-wide counter is stored with each map so that loading restores the next id to hand
    // out.
    Core::WriteInt32(file, s_idCounter);
    Core::WriteInt32(file, id);
    boundingRectangle.Save(file);
    position.Write(file);
    file.Write8(zCollision);
    Core::WriteInt32(file, tileSize);
    Core::WriteInt32(file, width);
    Core::WriteInt32(file, height);
    Core::WriteInt32(file, numberOfRows);
    Core::WriteInt32(file, numberOfColumns);
    Core::WriteInt32(file, numberOfTiles);
    for (const Tile& tile : tiles)
        tile.Save(file);
    // Cells are written column by column, their storage order, so Load can read them straight into
    // a flat array.
    for (std::int32_t column = 0; column < numberOfColumns; ++column)
        for (std::int32_t row = 0; row < numberOfRows; ++row)
            if (const Cell* cell = GetCellAt(column, row))
                cell->Save(file);
}

void TileMap::Load(Core::File& file, LoadBudget& budget)
{
    std::int32_t readKind = KindUnset;
    Core::ReadInt32(file, readKind);
    // owner is cleared whether or not the stream is accepted.
    owner = nullptr;
    std::int32_t counter = 0;
    std::int32_t readId = 0;
    BeckRect readRectangle;
    Math::Vector2D readPosition;
    std::uint8_t readZ = 0;
    std::int32_t sizes[6] = {};
    Core::ReadInt32(file, counter);
    Core::ReadInt32(file, readId);
    readRectangle.Load(file);
    readPosition.Read(file);
    file.Read8(readZ);
    for (std::int32_t& value : sizes)
        Core::ReadInt32(file, value);
    if (file.HasFailed())
        return;
    const std::int32_t readTileSize = sizes[0];
    const std::int32_t readWidth = sizes[1];
    const std::int32_t readHeight = sizes[2];
    const std::int32_t rows = sizes[3];
    const std::int32_t columns = sizes[4];
    const std::int32_t tileCount = sizes[5];
    // A 64-bit product, so columns times rows cannot overflow before the comparison with
    // kMostCells.
    const std::int64_t cellCount = static_cast<std::int64_t>(columns) * rows;
    // A map that never read a file has all sizes 0; one with cells has a tile size.
    const bool sizesFit = readTileSize >= 0 && readTileSize <= kLargestTileSize && rows >= 0 && columns >= 0 &&
                          cellCount <= kMostCells && (cellCount == 0 || readTileSize >= 1) &&
                          static_cast<std::int64_t>(columns) * readTileSize == readWidth &&
                          static_cast<std::int64_t>(rows) * readTileSize == readHeight && tileCount >= 0 &&
                          tileCount <= kMostTiles;
    // A tile takes at least 13 bytes, a cell 5.
    if (readKind != KindTileMap || counter < 1 || !sizesFit || !file.CheckLength(tileCount, 13) ||
        !budget.Take(tileCount, file))
    {
        // Refuses a wrong kind, a counter below 1, sizes that disagree (10 columns of 16-unit
        // tiles need width 160), or a tile count the bytes or budget cannot cover.
        file.MarkFailed();
        return;
    }
    HeapVector<Tile> readTiles(static_cast<std::size_t>(tileCount));
    for (Tile& tile : readTiles)
    {
        tile.Load(file, budget);
        // A refused tile has marked the file itself, and returning here leaves the map untouched.
        if (file.HasFailed())
            return;
    }
    // Cells are checked only after the tiles, once the bytes left exclude the tiles' frames.
    if (!file.CheckLength(cellCount, 5) || !budget.Take(cellCount, file))
        return;
    HeapVector<Cell> readCells(static_cast<std::size_t>(cellCount));
    for (Cell& cell : readCells)
    {
        // Cells link to readTiles' elements, and the swap below moves that buffer into tiles, so
        // the links stay valid.
        cell.Load(file, readTiles.data(), tileCount);
        if (file.HasFailed())
            return;
    }
    kind = readKind;
    s_idCounter = counter;
    id = readId;
    boundingRectangle = readRectangle;
    position = readPosition;
    // The center is not saved, so it resets to zero while position is restored as stored.
    center = Math::Vector2D();
    zCollision = readZ;
    tileSize = readTileSize;
    width = readWidth;
    height = readHeight;
    numberOfRows = rows;
    numberOfColumns = columns;
    numberOfTiles = tileCount;
    tiles.swap(readTiles);
    cells.swap(readCells);
}

void TileMap::Load(Core::File& file)
{
    // A fresh budget bounds the allocations of this one map.
    LoadBudget budget;
    Load(file, budget);
}

} // namespace Collision2D
