#pragma once
// The check every level's tests run over their sprite rows: a sprite's animations must match
// its collision actor animation for animation (the same count, the same frames in each), since
// the sprite hands its animation and frame to its body every update.
//     EXPECT_TRUE(Levels::Testing::AnimationsMatchActor(row, actorFrameCounts));

#include "collision/Collision_CollisionActor.h"
#include "game/levels/Levels_Rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Levels::Testing
{

// The frames of each animation of a row (its durations) and of an actor.
std::vector<std::uint32_t> FrameCountsOf(const SpriteRow& row);
std::vector<std::uint32_t> FrameCountsOf(const Collision2D::CollisionActor& actor);

// Success, or a failure naming the row and the first difference.
::testing::AssertionResult AnimationsMatchActor(const SpriteRow& row, std::span<const std::uint32_t> actorFrameCounts);
::testing::AssertionResult AnimationsMatchActor(const SpriteRow& row, const Collision2D::CollisionActor* actor);

// Every sprite row of the tables against the actor the game builds for it; the first failure
// names the level, layer and row.
::testing::AssertionResult EverySpriteRowMatchesItsActor(std::span<const LayerTable> tables);

// Every resource path the tables' rows make the game read (static-collision files, fonts, sheets,
// sounds), under an empty program folder, for the manifest check.
std::vector<std::string> PathsTheRowsRead(std::span<const LayerTable> tables);

} // namespace Levels::Testing
