#pragma once
// Tile maps: a grid of square cells laid over the world, each unused or showing one animated tile.
// Bodies collide with the used cells; the map is read from a small information file.

#include "collision/Collision_BeckRect.h"
#include "collision/Collision_Grid.h"
#include "collision/Collision_LoadLimits.h"
#include "collision/Collision_MainObject.h"
#include "core/Core_FollowedPointer.h"
#include "core/Core_String.h"
#include "math/Math_Vector2D.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

struct lua_State;
class LuaScript;

namespace Core
{
class File;
}

namespace Collision2D
{

class DynamicObject;

// One animated tile. It owns its frame arrays: copies and assignments copy them. A followed value:
// scripts get handles to the tiles a map owns.
class Tile final : public Core::ScriptFollowedValue
{
public:
    // What a tile reports without frames.
    static constexpr std::int32_t kNoImage = 0;
    static constexpr std::uint8_t kNoId = 255;

    Tile() = default;
    explicit Tile(lua_State*) {}
    Tile(const Tile&) = default;
    Tile& operator=(const Tile&) = default;
    ~Tile() = default;

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "Tile" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // Takes the first `count` values of each list (missing ones read as 0); frame 0, timer 0,
    // activated. A count below 0 gives no frames.
    void SetFrames(std::int32_t count, const std::vector<std::int32_t>& imageIds, const std::vector<float>& frameDurations,
                   const std::vector<std::uint8_t>& frameIds);
    // At most one frame forward per call; the time beyond the duration is dropped.
    void Update(float dt);
    std::int32_t GetCurrentImage() const;
    std::uint8_t GetCurrentId() const;

    void Save(Core::File& file) const;
    // Checks the frame count against the bytes left and the budget, and the current frame against
    // the frames; a refused stream fails the file and leaves the tile as it was.
    void Load(Core::File& file, LoadBudget& budget);

    HeapVector<std::int32_t> images;
    HeapVector<float> durations;
    HeapVector<std::uint8_t> ids;
    std::int32_t numberOfFrames = 0;
    std::int32_t currentFrame = 0;
    float timer = 0.0f;
    bool isActivated = false;
};

// One cell of the grid; its tile belongs to the map. A followed value, like the tile. A script may
// point it at any tile (another map's, one it made), so the pointer reads as null once that tile
// goes; the map links its own cells to its own tiles without following.
struct Cell final : public Core::ScriptFollowedValue
{
    Cell() = default;
    explicit Cell(lua_State*) {}
    Cell(const Cell&) = default;
    Cell& operator=(const Cell&) = default;
    ~Cell() = default;

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "Cell" metatable; one result.
    virtual int PushToScript(lua_State* state);

    // The tile's current id, 255 without a tile.
    std::uint8_t GetId() const { return MyTile ? MyTile->GetCurrentId() : Tile::kNoId; }
    std::int32_t GetMyImage() const { return MyTile ? MyTile->GetCurrentImage() : Tile::kNoImage; }

    void Save(Core::File& file) const;
    // Re-links the tile: an index of -1 gives none; any other index outside the tiles fails the file.
    void Load(Core::File& file, Tile* tiles, std::int32_t numberOfTiles);

    Core::FollowedPointer<Tile> MyTile;
    bool isUsed = false;
    std::int32_t myTileIndex = -1;
};

namespace Detail
{

// The geometry and contents an information file gives.
struct TileMapContents
{
    std::int32_t numberOfColumns = 0;
    std::int32_t numberOfRows = 0;
    std::int32_t tileSize = 0;
    HeapVector<Tile> tiles;
    // Column-major: cell (column, row) at column * rows + row.
    HeapVector<Cell> cells;
};

// The characters of an information file, from memory or from an open file, with the CR of each
// CR LF pair dropped; the parser knows only the line feed.
class InformationCharacters
{
public:
    static constexpr int kEnd = -1;

    InformationCharacters(const std::uint8_t* data, std::size_t size) : next(data), end(data + size) {}
    explicit InformationCharacters(std::FILE* file_) : file(file_) {}
    InformationCharacters(const InformationCharacters&) = delete;
    InformationCharacters& operator=(const InformationCharacters&) = delete;

    // The next character, or kEnd.
    int Next();

private:
    int NextByte();
    bool Refill();

    const std::uint8_t* next = nullptr;
    const std::uint8_t* end = nullptr;
    std::FILE* file = nullptr;
    int pending = kEnd - 1;
    std::vector<std::uint8_t> buffer;
};

// False with a one-line reason for a file outside the format or beyond the limits. Cells link into
// `contents.tiles`.
bool ParseTileMapInformation(InformationCharacters& characters, TileMapContents& contents, std::string& reason);

} // namespace Detail

class TileMap final : public MainCollisionObject
{
public:
    // What an information file or a map stream may hold.
    static constexpr std::int32_t kLargestTileSize = 65536;
    static constexpr std::int64_t kMostCells = 1048576;
    static constexpr std::int32_t kMostTiles = 4096;
    static constexpr std::int32_t kMostFrames = 1024;
    // Results name a map by its instance id plus this.
    static constexpr int kResultIdBase = kTileMapBase;

    TileMap();
    explicit TileMap(lua_State*) : TileMap() {}
    // The source's geometry, place, z and rectangle with a new id; fresh tiles without frames and
    // unused cells.
    TileMap(const TileMap& other);
    // The same, keeping this map's id.
    TileMap& operator=(const TileMap& other);
    ~TileMap() = default;

    virtual LuaScript* GetScript();
    // A userdata holding this pointer with the "CollisionTileMap" metatable; one result.
    virtual int PushToScript(lua_State* state);

    TileMap* Clone() const { return new TileMap(*this); }

    // Builds tiles and cells from the information file `fileName` (an engine path). A file that
    // cannot be opened or is refused leaves the map unchanged, reports one line and answers false.
    bool ReadInformationFile(Core::String fileName);
    // The same from bytes in memory; `name` only names them in the report.
    bool ReadInformation(const std::uint8_t* data, std::size_t size, std::string_view name);

    // Animates the tiles, then moves the bounding rectangle by the position.
    void Update(float dt);

    void SetPositionValue(const Math::Vector2D& p) { position = p.Subtract(center); }
    Math::Vector2D GetPositionValue() const { return position; }
    // Keeps the given position where it was.
    void SetCenter(const Math::Vector2D& c);
    Math::Vector2D GetCenterValue() const { return center; }
    void SetZCollisionValue(std::uint8_t z) { zCollision = z; }
    std::uint8_t GetZCollisionValue() const { return zCollision; }
    void SetBoundingRectangleValue(float top, float left, float right, float bottom)
    {
        boundingRectangle = BeckRect(top, left, right, bottom);
    }
    BeckRect GetBoundingRectangleValue() const { return boundingRectangle; }
    BeckRect GetCurrentBoundingRectangleValue() const { return currentBoundingRectangle; }
    void SetCurrentBoundingRectangleValue(const BeckRect& rectangle) { currentBoundingRectangle = rectangle; }
    std::int32_t GetIdValue() const { return id; }
    std::int32_t GetTileSize() const { return tileSize; }
    std::int32_t GetWidthValue() const { return width; }
    std::int32_t GetHeightValue() const { return height; }
    std::int32_t GetNumberOfRowsValue() const { return numberOfRows; }
    std::int32_t GetNumberOfColumnsValue() const { return numberOfColumns; }
    std::int32_t GetNumberOfTilesValue() const { return numberOfTiles; }
    const HeapVector<Tile>& GetTiles() const { return tiles; }
    HeapVector<Tile>& GetTiles() { return tiles; }

    bool IsCellInside(std::int32_t column, std::int32_t row) const
    {
        return column >= 0 && column < numberOfColumns && row >= 0 && row < numberOfRows;
    }
    // False outside the grid.
    bool IsCellUsed(std::int32_t column, std::int32_t row) const;
    // Nothing outside the grid.
    void SetCellUsed(std::int32_t column, std::int32_t row, bool used);
    // Null outside the grid.
    Cell* GetCellAt(std::int32_t column, std::int32_t row);
    const Cell* GetCellAt(std::int32_t column, std::int32_t row) const;
    // A map without cells (or without a tile size) takes part in no test.
    bool HasCells() const { return !cells.empty() && tileSize > 0; }

    // Column or row of a map-relative coordinate: the quotient truncated toward zero, clamped in
    // float first (NaN gives 0), so the strip just left of or below the map is column or row 0.
    std::int32_t CellIndexOf(float offset) const;
    // Offset from `position` of the left or lower boundary of a column or row. Worked in 64 bits:
    // a far body's cell numbers reach 2^30, and their product with the tile size leaves an int.
    float CellEdge(std::int64_t cell) const { return static_cast<float>(cell * tileSize); }

    // Collision tests (they write the body's current tile-map record).
    bool CollideWithDynamicObject(DynamicObject& object, std::uint8_t layerNumber);
    bool CollideBoundingRectangle(DynamicObject& object);
    void CollideRectangleSide(DynamicObject& object, std::int32_t side, bool& hit);
    bool CollideHotSpots(DynamicObject& object);
    void CollideHotSpot(DynamicObject& object, std::int32_t index, bool& hit);
    // Not called by the layer; a step not above 0 answers false.
    bool CollideSweptBoundingRectangle(DynamicObject& object, float step);

    // Cell queries.
    std::uint8_t GetCellIdAtPoint(const Math::Vector2D& point, std::int32_t direction) const;
    void CollectCellsWithBoundingRectangle(const DynamicObject& object, std::int32_t direction,
                                           HeapVector<std::uint8_t>& list) const;
    void CollectCellsWithHotSpots(const DynamicObject& object, std::int32_t direction,
                                  HeapVector<std::uint8_t>& list) const;

    static void ResetIdCounter() { s_idCounter = 1; }
    static std::int32_t GetIdCounter() { return s_idCounter; }

    void Save(Core::File& file) const;
    // On a fresh map; checks the kind, the counter, the sizes, every tile and cell before use. A
    // refused stream fails the file and leaves a map safe to destroy.
    void Load(Core::File& file, LoadBudget& budget);
    void Load(Core::File& file);

private:
    void CopyGeometryFrom(const TileMap& other);
    bool TakeContents(Detail::InformationCharacters& characters, std::string_view name);

public:
    HeapVector<Tile> tiles;
    BeckRect currentBoundingRectangle;
    std::int32_t id;
    BeckRect boundingRectangle;
    Math::Vector2D position;
    Math::Vector2D center;
    std::uint8_t zCollision = 0;
    std::int32_t tileSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t numberOfRows = 0;
    std::int32_t numberOfColumns = 0;
    std::int32_t numberOfTiles = 0;
    // Column-major: cell (column, row) at column * numberOfRows + row.
    HeapVector<Cell> cells;

private:
    static inline std::int32_t s_idCounter = 1;
};

} // namespace Collision2D
