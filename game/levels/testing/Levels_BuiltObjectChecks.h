#pragma once
// The check every level's tests run over a layer built by the real factory: each object, read
// back from the engine objects (its game object, drawable node, animations, collision body,
// rigid body, sound data), carries the values of its row and of the recipe's defaults.
//     EXPECT_TRUE(LayerBuiltAsRows(*levelFactory, table, true));

#include "collision/Collision_CollisionActor.h"
#include "framework/Marrowbeck_GameObject.h"
#include "game/levels/Levels_Rows.h"
#include "game/levels/MyLevelFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace Levels::Testing
{

struct BuiltExpectation
{
    // The program folder every path begins with.
    std::string programDirectory;
    // False on a network client: no collision body and no rigid body.
    bool bodies = true;
    // The actor the row's body must carry (the factory's actor slot of the row's index).
    const Collision2D::CollisionActor* actor = nullptr;
    // The collision layer index of the object's layer (bits 24 to 31 of its collision id).
    std::uint8_t collisionLayer = 0;
};

// Success, or a failure naming level, layer and k and listing every value that differs from
// the table's row of creation number k. Layer 0's objects must carry the HUD flag, every other
// one not.
::testing::AssertionResult BuiltAsRow(const Marrowbeck::GameObject* object, const LayerTable& table, std::uint32_t k,
                                      const BuiltExpectation& expectation);

// Every row of the table against the object in its level object slot of the factory, which has
// just built the table's level into the running Game; one failure lists every object that
// differs.
::testing::AssertionResult LayerBuiltAsRows(const MyLevelFactory& factory, const LayerTable& table, bool bodies);

} // namespace Levels::Testing
