#pragma once
// The level content as data: one row per object of a layer, in creation order, holding only
// what differs from its recipe's defaults. A kind (an enemy, a tile, a pop-up) is written once
// as a row and its instances are copies with their own values set through the chained setters:
//     constexpr SpriteRow kImp = SpriteRow{...};
//     kImp.Named("imp").At(2441, 887).StartFrame(1)
// Everything is a literal type, so a layer's rows can be a constexpr table.

#include "math/Math_Vector2D.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

namespace Levels
{

// The default collided-groups list: group 0 alone.
inline constexpr std::uint8_t kGroupZeroOnly[] = {0};

struct Rgba
{
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
};

// One animation of a sprite: a sheet under "\Resources\Animations\", cut into columns x rows
// cells, one frame per duration (seconds).
struct AnimationRow
{
    std::string_view file{};
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::span<const float> durations{};
};

// The collision body of a sprite: thickness 4 and tile-map mode 1 are the recipe's.
struct BodyRow
{
    std::uint8_t collisionType = 1;
    std::uint8_t group = 0;
    // In the order they are set; every list begins with group 0.
    std::span<const std::uint8_t> collidedGroups = kGroupZeroOnly;
    std::uint8_t updateOnIdle = 1;
};

// A body tested by bounding rectangles only: group 0, meets group 0, not updated while idle.
inline constexpr BodyRow kRectangleBody{0, 0, kGroupZeroOnly, 0};
// A shape-by-shape body updated while idle, the usual type-1 body.
constexpr BodyRow ShapeBody(std::uint8_t group, std::span<const std::uint8_t> collidedGroups)
{
    return BodyRow{1, group, collidedGroups, 1};
}

// A constant force of direction times magnitude times mass.
struct GravityRow
{
    Math::Vector2D direction{};
    float magnitude = 0.0f;
};

// The rigid body of a sprite: inertia 0, centre of mass (0, 0), explicit Euler and angular
// velocity 0 are the recipe's.
struct PhysicsRow
{
    float mass = 1.0f;
    Math::Vector2D velocity{};
    const GravityRow* gravity = nullptr;
};

inline constexpr PhysicsRow kUnitMass{};

// A copy of a row with one field set. A namespace-scope template, defined before the rows: a
// member template that the row's own constexpr setters call is not yet defined when clang
// evaluates them in a constant initialiser.
template <class Row, class T, class V> constexpr Row CopyWith(const Row& row, T Row::*field, V value)
{
    Row copy = row;
    copy.*field = value;
    return copy;
}

struct TextRow
{
    std::string_view className = "Marrowbeck::Text";
    std::string_view text{};
    // The font's name F: its files are "\Resources\Fonts\F\F" with ".png" and ".fbf".
    std::string_view font{};
    std::string_view name{};
    Math::Vector2D position{};
    bool visible = true;
    float rotation = 0.0f;
    Math::Vector2D scale{1.0f, 1.0f};
    float opacity = 1.0f;
    float zOrder = 0.0f;
    const Rgba* colour = nullptr;

    constexpr TextRow Named(std::string_view value) const { return CopyWith(*this, &TextRow::name, value); }
    constexpr TextRow Saying(std::string_view value) const { return CopyWith(*this, &TextRow::text, value); }
    constexpr TextRow At(float x, float y) const
    {
        return CopyWith(*this, &TextRow::position, Math::Vector2D(x, y));
    }
    constexpr TextRow Visible(bool value) const { return CopyWith(*this, &TextRow::visible, value); }
    constexpr TextRow Rotated(float degrees) const { return CopyWith(*this, &TextRow::rotation, degrees); }
    constexpr TextRow Scaled(float x, float y) const
    {
        return CopyWith(*this, &TextRow::scale, Math::Vector2D(x, y));
    }
    constexpr TextRow Opacity(float value) const { return CopyWith(*this, &TextRow::opacity, value); }
    constexpr TextRow Z(float value) const { return CopyWith(*this, &TextRow::zOrder, value); }
    constexpr TextRow Coloured(const Rgba* value) const { return CopyWith(*this, &TextRow::colour, value); }
};

struct SpriteRow
{
    std::string_view className = "Marrowbeck::Sprite";
    std::string_view name{};
    std::span<const AnimationRow> animations{};
    // Every sprite names its collision actor; a body attaches the actor of the same slot.
    std::int32_t actorIndex = 0;
    const BodyRow* body = nullptr;
    float opacity = 1.0f;
    Math::Vector2D position{};
    std::int32_t startFrame = 0;
    float speed = 1.0f;
    bool flipHorizontal = false;
    bool flipVertical = false;
    bool visible = true;
    float rotation = 0.0f;
    Math::Vector2D scale{1.0f, 1.0f};
    float zOrder = 0.0f;
    const Rgba* colour = nullptr;
    const PhysicsRow* physics = nullptr;

    constexpr SpriteRow Named(std::string_view value) const
    {
        return CopyWith(*this, &SpriteRow::name, value);
    }
    constexpr SpriteRow Actor(std::int32_t value) const
    {
        return CopyWith(*this, &SpriteRow::actorIndex, value);
    }
    constexpr SpriteRow Body(const BodyRow* value) const { return CopyWith(*this, &SpriteRow::body, value); }
    constexpr SpriteRow Opacity(float value) const { return CopyWith(*this, &SpriteRow::opacity, value); }
    constexpr SpriteRow At(float x, float y) const
    {
        return CopyWith(*this, &SpriteRow::position, Math::Vector2D(x, y));
    }
    constexpr SpriteRow StartFrame(std::int32_t value) const
    {
        return CopyWith(*this, &SpriteRow::startFrame, value);
    }
    constexpr SpriteRow Speed(float value) const { return CopyWith(*this, &SpriteRow::speed, value); }
    constexpr SpriteRow FlipHorizontal(bool value) const
    {
        return CopyWith(*this, &SpriteRow::flipHorizontal, value);
    }
    constexpr SpriteRow FlipVertical(bool value) const
    {
        return CopyWith(*this, &SpriteRow::flipVertical, value);
    }
    constexpr SpriteRow Visible(bool value) const { return CopyWith(*this, &SpriteRow::visible, value); }
    constexpr SpriteRow Rotated(float degrees) const
    {
        return CopyWith(*this, &SpriteRow::rotation, degrees);
    }
    constexpr SpriteRow Scaled(float x, float y) const
    {
        return CopyWith(*this, &SpriteRow::scale, Math::Vector2D(x, y));
    }
    constexpr SpriteRow Z(float value) const { return CopyWith(*this, &SpriteRow::zOrder, value); }
    constexpr SpriteRow Coloured(const Rgba* value) const
    {
        return CopyWith(*this, &SpriteRow::colour, value);
    }
    constexpr SpriteRow Physics(const PhysicsRow* value) const
    {
        return CopyWith(*this, &SpriteRow::physics, value);
    }
};

// A sound effect: the file under "\Resources\Sounds\"; placement mode 0, intensity 10, not
// looping, no loop point and not loaded whole are the recipe's.
struct SoundRow
{
    std::string_view className = "Marrowbeck::Sound";
    std::string_view file{};
    std::string_view name{};
    Math::Vector2D position{};
    float volume = 1.0f;
    float pitch = 1.0f;

    constexpr SoundRow At(float x, float y) const
    {
        SoundRow copy = *this;
        copy.position = Math::Vector2D(x, y);
        return copy;
    }
    constexpr SoundRow Volume(float value) const
    {
        SoundRow copy = *this;
        copy.volume = value;
        return copy;
    }
    constexpr SoundRow Pitch(float value) const
    {
        SoundRow copy = *this;
        copy.pitch = value;
        return copy;
    }
};

using ObjectRow = std::variant<TextRow, SpriteRow, SoundRow>;

// One layer of one level: its rows in creation order k (row i is k = i + 1), the k of each
// object a fixed joint pins, in joint order; its static-collision file is
// "\Resources\Layers Collisions\level<level>_layer<layer>.txt".
struct LayerTable
{
    std::uint32_t level = 0;
    std::uint32_t layer = 0;
    std::span<const ObjectRow> rows{};
    std::span<const std::uint32_t> joints{};

    // The row of creation number k (from 1); null past the table's rows.
    constexpr const ObjectRow* RowAt(std::uint32_t k) const
    {
        return k >= 1 && k <= rows.size() ? &rows[k - 1] : nullptr;
    }
};

// The class name a row is made by.
constexpr std::string_view ClassNameOf(const ObjectRow& row)
{
    return std::visit([](const auto& r) { return r.className; }, row);
}

} // namespace Levels
