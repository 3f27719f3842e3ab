#pragma once
// The plans of the play levels (0, 1, 2 and 12) and of the controls screen's bouncing figure:
// floors, ledges, map edges, turn markers, exits, teleports, fire and the tutorial's hint
// sections, each with its user id and collision group, together with the bodies the level
// places (starts and spawn points) and the hero's route from start to exit. The layer-1
// static-collision files and the map pictures are both made from these plans, so what is
// drawn is what collides; level tests drive the hero along the same routes.
//
// World coordinates, y up. A piece is a polyline whose segments keep their active side on the
// left going from one point to the next: floors run left to right.

#include "math/Math_Vector2D.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace Resgen::Plans
{

enum class PieceKind
{
    Floor,    // ground, id 0 (or a hint section 70-75 of the tutorial), painted with its ground mass
    Surface,  // the top of a platform sprite that has no shapes of its own: ground, not painted
    MapEdge,  // a wall at the map's edge, id 99: solid, not ground; not painted
    Rock,     // a closed mass of rock, id 99: solid all round, not ground; painted as earth
    Marker,   // a turn marker, ids 1 and 10: invisible
    Exit,     // ids 55, 56, 58: solid, no ground; a door
    Teleport, // id 57: solid, no ground; a portal
    Fire,     // id 60: a short piece in the floor under flames
};

// User ids and groups the game reads.
namespace Ids
{
constexpr std::uint32_t kGround = 0;
constexpr std::uint32_t kTurnLeftEnd = 1;   // enemies walking left turn here (every level)
constexpr std::uint32_t kTurnRightEnd = 10; // survival enemies walking right turn here
constexpr std::uint32_t kExitTutorial = 55;
constexpr std::uint32_t kExitStageI = 56;
constexpr std::uint32_t kTeleport = 57;
constexpr std::uint32_t kExitStageII = 58;
constexpr std::uint32_t kFire = 60;
constexpr std::uint32_t kFirstHint = 70;
constexpr std::uint32_t kLastHint = 75;
constexpr std::uint32_t kMapEdge = 99; // a value the game never reads: touching it is not ground
constexpr std::uint8_t kHazardGroup = 50; // every hero enables it, no body holds it: the hero's alone
} // namespace Ids

struct Piece
{
    PieceKind kind = PieceKind::Floor;
    std::uint32_t userId = 0;
    std::uint8_t group = 0;
    std::vector<Math::Vector2D> points;
};

struct Circle
{
    Math::Vector2D center; // relative to the body's position
    float radius = 0.0f;
};

// A body the level places or spawns, with the shapes it collides with and the static groups it
// meets. A patrolling body walks at its y between markers.
struct Body
{
    std::string_view name;
    Math::Vector2D position;
    std::vector<Circle> circles;
    std::vector<std::pair<Math::Vector2D, Math::Vector2D>> segments; // relative: platforms and walls
    std::vector<std::uint8_t> meets;            // groups of statics it is tested against
    bool patrols = false;
    bool survival = false; // turns at id 10 walking right, id 1 walking left
};

// A platform that rides up and down: its surface segment at its lowest and highest stops.
struct Ride
{
    std::string_view name;
    float left = 0.0f;  // the surface's x extent
    float right = 0.0f;
    float lowSurface = 0.0f;
    float highSurface = 0.0f;
    float bodyBottom = 0.0f; // how far the body reaches below its surface
};

// One stop on the hero's way; `ride` marks a stop reached by riding a platform, not by a jump.
struct RoutePoint
{
    Math::Vector2D position; // the hero's position standing there
    bool ride = false;
};

struct Tile
{
    std::string_view name; // the picture's file name without ".png"
    Math::Vector2D center;
};

struct LevelPlan
{
    int level = 0;
    Math::Vector2D gridOrigin;
    float gridWidth = 0.0f;
    float gridHeight = 0.0f;
    Math::Vector2D heroStart;
    std::vector<std::uint8_t> heroMeets;
    std::vector<Piece> pieces;
    std::vector<Body> bodies;
    std::vector<Ride> rides;
    std::vector<RoutePoint> route;
    std::vector<Tile> tiles;
    // The place the teleport puts the hero (level 12 only).
    bool hasTeleportTarget = false;
    Math::Vector2D teleportTarget;
};

// The hero's body circle, relative to its position.
constexpr float kHeroCircleY = -50.0f;
constexpr float kHeroRadius = 20.0f;
// The highest step up a route asks the hero to jump.
constexpr float kMaxStepUp = 104.0f;
// What a play level's camera shows beside its position: half the width of the map seen with its
// 50 degree field of view from 724.264 away (450.3). The hero's bounds stand this much inside
// the view at the camera's farthest positions, so the body stays on screen.
constexpr float kViewHalfWidth = 450.0f;
constexpr float kHeroBoundInset = 20.0f;
// The heights the levels share in the campaign: level 1's upper rows are level 12's lower ones.
constexpr float kSharedRowsBottom = 600.0f;
constexpr float kSharedRowsTop = 1800.0f;

// The play levels 0, 1, 2 and 12.
std::span<const int> GetPlayLevels();
// The plan of a play level; null for any other level.
const LevelPlan* GetPlan(int level);
// The controls screen's floor below "jump" (level 5, layer 1).
const LevelPlan& GetControlsPlan();
// The plan whose layer-1 file is level `level`'s: a play level's or the controls screen's.
const LevelPlan* GetLayerPlan(int level, int layer);
// Every tile picture the plans paint ("tt1".."tt8", "c1".."c16", "S1", "S2") and the plans that
// show it (the campaign's shared rows belong to levels 1 and 12).
std::vector<const LevelPlan*> GetPlansShowing(std::string_view tile);

} // namespace Resgen::Plans
