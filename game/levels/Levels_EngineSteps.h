#pragma once
// The recipes' steps on the real classes, in the Game that is running (its program folder,
// network layer, collision and physics engines). A step meant for another kind of object (a
// sprite setter on a text, say) does nothing.

#include "framework/Marrowbeck_SpriteAnimation.h"
#include "game/levels/Levels_RecipeSteps.h"

namespace Levels
{

class EngineSteps : public RecipeSteps
{
public:
    LEVELS_RECIPE_STEPS_OVERRIDES
    void PrepareSheets(const std::vector<Core::String>& paths) override;
    void EndPreparedSheets() override;

private:
    // The creator's animation list, handed to the next sprite.
    Marrowbeck::SpriteAnimationList animations;
};

} // namespace Levels
