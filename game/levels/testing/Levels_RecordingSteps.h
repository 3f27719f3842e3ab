#pragma once
// The recipes' steps logged instead of carried out, for tests of their order and arguments.
// Objects are plain game objects the recorder keeps (none for a class without a maker of the
// recipe, as with the real steps), named "object1", "object2" ... in the order
// made, bodies "body1" ...; each step is logged with its arguments as text (numbers as an
// ostream writes them, flags as "true"/"false", the durations as "[1,0.5]"). Not logged: the
// program folder, which every path starts with. The answers are the test's to set.

#include "framework/Marrowbeck_GameObject.h"
#include "game/levels/Levels_RecipeSteps.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Levels::Testing
{

struct RecordedStep
{
    std::string name;
    std::vector<std::string> arguments;
};

class RecordingSteps final : public RecipeSteps
{
public:
    // Answers.
    std::string programDirectory = "C:\\Program";
    bool networkGame = false;
    bool server = false;
    std::uint8_t collisionLayerId = 3;

    const std::vector<RecordedStep>& Steps() const { return steps; }
    // The step names in order, from `from` on.
    std::vector<std::string> Names(std::size_t from = 0) const;
    // The first step of that name at or after `from`, or null.
    const RecordedStep* Find(const std::string& name, std::size_t from = 0) const;
    std::size_t Count(const std::string& name) const;
    void Clear() { steps.clear(); }
    // The label of an object the recorder made ("object2"), or "null".
    std::string Label(const Marrowbeck::GameObject* object) const;
    // The text a pointer argument is logged as (an actor, a joint).
    static std::string PointerText(const void* pointer);

    // GetPhysicsId answers 1, 2 ... for the objects given a rigid body here, in that order, and
    // 0 for any other.
    LEVELS_RECIPE_STEPS_OVERRIDES

private:
    void Log(std::string name, std::vector<std::string> arguments = {});
    Marrowbeck::GameObject* Keep(bool hasMaker, std::string name, std::vector<std::string> arguments);
    std::string BodyLabel(const Collision2D::DynamicObject& body) const;

    std::vector<RecordedStep> steps;
    std::vector<Marrowbeck::GameObjectHandle> objects;
    std::map<const Collision2D::DynamicObject*, std::string> bodies;
    std::map<const Marrowbeck::GameObject*, std::uint32_t> physicsIds;
    std::uint32_t animationsMade = 0;
};

} // namespace Levels::Testing
