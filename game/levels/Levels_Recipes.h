#pragma once
// The recipes that every level object creator follows (text, sprite, sound), the fixed-joint
// recipe, the static-collision loader and the layer builder. Each runs its steps, in its fixed
// order, through a RecipeSteps; a row gives only what differs from the recipe's defaults.

#include "core/Core_String.h"
#include "game/levels/Levels_BuildContext.h"
#include "game/levels/Levels_RecipeSteps.h"
#include "game/levels/Levels_Rows.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Levels
{

// The fixed values of the recipes.
inline constexpr float kCollisionThickness = 4.0f;
inline constexpr std::uint8_t kTileMapByRectangle = 1;
inline constexpr float kJointCorrectionFactor = 0.3f;
inline constexpr std::int32_t kSoundPositionMode = 0;
inline constexpr float kSoundIntensity = 10.0f;

// Resource paths: the program folder (no trailing separator) followed by the resource's place.
// "<dir>\Resources\Fonts\F\F" (no extension: the font loader adds its own).
Core::String FontPath(const Core::String& programDirectory, std::string_view font);
Core::String AnimationPath(const Core::String& programDirectory, std::string_view file);
Core::String SoundPath(const Core::String& programDirectory, std::string_view file);
// "<dir>\Resources\Layers Collisions\level<L>_layer<M>.txt", numbers without leading zeros.
Core::String StaticCollisionPath(const Core::String& programDirectory, std::uint32_t level, std::uint32_t layer);
// An animation is named after its sheet without ".png".
Core::String AnimationName(std::string_view file);

// True when this is not a network game, or this side is the server; IsServer is asked only in
// a network game.
bool NetworkGuard(RecipeSteps& steps);

// One object creator: builds the row's object into `slot` and queues it in layer slot M of the
// context. Layer slot 0 is the HUD layer: its texts and sprites get the HUD flag. A row whose
// class has no maker is reported and leaves the slot null.
void RunTextRecipe(const TextRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                   Marrowbeck::GameObject*& slot);
void RunSpriteRecipe(const SpriteRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                     Marrowbeck::GameObject*& slot);
void RunSoundRecipe(const SoundRow& row, std::uint32_t layerSlot, BuildContext& context, RecipeSteps& steps,
                    Marrowbeck::GameObject*& slot);
// Row k (from 1) of the table, into its level object slot.
void CreateObject(const LayerTable& table, std::uint32_t k, BuildContext& context, RecipeSteps& steps);

// Pins the object of slot k of the table's layer to the world where it stands. A joint the
// physics engine refuses (the object has no rigid body) is freed.
void CreateJoint(const LayerTable& table, std::uint32_t pinnedK, BuildContext& context, RecipeSteps& steps);

// Reads the layer's static-collision file into layer slot M.
void LoadLayerCollision(std::uint32_t level, std::uint32_t layer, BuildContext& context, RecipeSteps& steps);

// The sheets the table's sprites load, each once, in the order of their first use.
std::vector<Core::String> SheetPaths(const LayerTable& table, const Core::String& programDirectory);

// The layer builder: every row in creation order, then under the network guard (asked even
// when the layer has no joints) its joints in order, then its static-collision file.
void BuildLayer(const LayerTable& table, BuildContext& context, RecipeSteps& steps);

// One line on the standard error stream: "Levels: <message>".
void ReportLevelError(std::string_view message);

} // namespace Levels
