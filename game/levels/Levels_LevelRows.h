#pragma once
// The nineteen levels and the thirteen juke-boxes as compiled-in rows, read by the level
// factory's one level-builder recipe and its one juke-box recipe.

#include "math/Math_Vector2D.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Levels
{

inline constexpr std::uint32_t kLevelCount = 19;
inline constexpr std::int32_t kNoMusic = -1;
inline constexpr std::uint32_t kMaxLayers = 4;
inline constexpr std::int32_t kGridCellSize = 100;

// The seven musics, in the order of the factory's juke-box slots.
enum class Music : std::int32_t
{
    Tutorial,
    Campaign,
    Survival,
    Menu,
    GameOver,
    Victory,
    StageCleared,
    Count
};

struct GridRow
{
    Math::Vector2D origin{-400.0f, -300.0f};
    std::int32_t width = 800;
    std::int32_t height = 600;
};

// The standard grid: the 800 x 600 screen around the origin.
inline constexpr GridRow kStandardGrid{};

struct LayerRow
{
    // Empty for the HUD layer: it is named after the level with "_HUD" appended.
    std::string_view name{};
    float z = 0.0f;
    GridRow grid{};
};

struct LevelRow
{
    std::string_view name{};
    // A level class registered in the class registry.
    std::string_view levelClass{};
    // Only level 15 clears the back buffer, to opaque black.
    bool clearBackBuffer = false;
    std::int32_t music = kNoMusic;
    std::string_view cameraClass{};
    float fieldOfView = 45.0f;
    std::string_view cameraName{};
    Math::Vector2D cameraPosition{};
    // The creation order k of "hero" in layer 1, whose object carries the camera; 0: no mount.
    std::uint32_t heroK = 0;
    std::uint32_t layerCount = 3;
    std::array<LayerRow, kMaxLayers> layers{};
};

struct JukeBoxRow
{
    std::uint32_t level = 0;
    Music music = Music::Menu;
    // Appended to the program folder.
    std::string_view path{};
    float fadeTime = 1.0f;
    bool repeat = true;
    float volume = 1.0f;
};

// Levels 0 to 18 in index order.
std::span<const LevelRow> GetLevelRows();
// The juke-box rows in level order (levels 10, 13 and 15 to 18 have none).
std::span<const JukeBoxRow> GetJukeBoxRows();
// The row of a level's juke-box; null for a level without music.
const JukeBoxRow* FindJukeBoxRow(std::uint32_t level);

} // namespace Levels
