/*
 * Stands in for the recipe steps by logging each call as a step name with its arguments turned
 * into text, so a test can compare the order and values the recipes use. The making steps go
 * through Keep, which logs first and then makes a plain game object only when the class has a
 * maker; the object's place in `objects` gives its label. Bodies from MakeBody stay labelled in
 * `bodies` until AddCollisionObject takes them. MakeAnimation counts its calls for the next
 * MakeSprite, and CreateRigidBody hands out the ids GetPhysicsId answers with.
 */
#include "game/levels/testing/Levels_RecordingSteps.h"

#include "game/levels/Levels_ClassMakers.h"

#include <cstdio>
#include <sstream>

namespace Levels::Testing
{
namespace
{
// Default ostream formatting: 3 gives "3", 0.5 gives "0.5", and six significant digits, so 1234567
// gives "1.23457e+06". Because the parameter is a double, std::uint8_t arguments print as numbers,
// not as characters.
std::string Number(double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string Flag(bool value)
{
    return value ? "true" : "false";
}

// No space after the comma: (1.5, -2) is logged as "(1.5,-2)".
std::string Point(const Math::Vector2D& point)
{
    // Appended, not "literal" + string: gcc 12 misjudges that insert's byte ranges (-Wrestrict).
    std::string text = "(";
    text += Number(point.x);
    text += ',';
    text += Number(point.y);
    text += ')';
    return text;
}
} // namespace

// A `from` at or past the end gives an empty list.
std::vector<std::string> RecordingSteps::Names(std::size_t from) const
{
    std::vector<std::string> names;
    for (std::size_t i = from; i < steps.size(); ++i)
        names.push_back(steps[i].name);
    return names;
}

// The pointer points into `steps`, so any later Log or Clear can invalidate it.
const RecordedStep* RecordingSteps::Find(const std::string& name, std::size_t from) const
{
    for (std::size_t i = from; i < steps.size(); ++i)
        if (steps[i].name == name)
            return &steps[i];
    return nullptr;
}

// Counts over every step, with no starting index.
std::size_t RecordingSteps::Count(const std::string& name) const
{
    std::size_t count = 0;
    for (const RecordedStep& step : steps)
        count += step.name == name ? 1 : 0;
    return count;
}

// A linear search by address: the object at index 1 is "object2". Null, or an object the recorder
// did not make, gives "null". `objects` is never cleared, so labels stay valid across Clear.
std::string RecordingSteps::Label(const Marrowbeck::GameObject* object) const
{
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].Get() == object)
            return "object" + std::to_string(i + 1);
    return "null";
}

// Null is written out explicitly, because "%p" output for null depends on the platform; other
// pointers differ from run to run and are only good for matching the same pointer in two steps.
std::string RecordingSteps::PointerText(const void* pointer)
{
    if (!pointer)
        return "null";
    char text[32];
    std::snprintf(text, sizeof(text), "%p", pointer);
    return text;
}

void RecordingSteps::Log(std::string name, std::vector<std::string> arguments)
{
    steps.push_back(RecordedStep{std::move(name), std::move(arguments)});
}

// The step is logged even when there is no maker. In that case nothing is kept and null is
// returned, so the next object made still takes the next label number.
Marrowbeck::GameObject* RecordingSteps::Keep(bool hasMaker, std::string name, std::vector<std::string> arguments)
{
    Log(std::move(name), std::move(arguments));
    if (!hasMaker)
        return nullptr;
    // Held for the recorder's lifetime, so no two live objects share an address and a label.
    objects.emplace_back(new Marrowbeck::GameObject());
    return objects.back().Get();
}

std::string RecordingSteps::BodyLabel(const Collision2D::DynamicObject& body) const
{
    const auto found = bodies.find(&body);
    return found == bodies.end() ? "unknown body" : found->second;
}

Core::String RecordingSteps::GetProgramDirectory()
{
    return Core::String(programDirectory);
}

// Logged, then answered from the field the test set.
bool RecordingSteps::IsNetworkGame()
{
    Log("IsNetworkGame");
    return networkGame;
}

bool RecordingSteps::IsServer()
{
    Log("IsServer");
    return server;
}

Marrowbeck::GameObject* RecordingSteps::MakeText(std::string_view className, const Core::String& text,
                                                 const Core::String& fontPath)
{
    // The text and the font path are logged in full as given.
    return Keep(FindTextMaker(className) != nullptr, "MakeText", {std::string(className), text.ToStd(), fontPath.ToStd()});
}

Marrowbeck::GameObject* RecordingSteps::MakeSound(std::string_view className, const Core::String& path,
                                                  std::int32_t positionMode, float intensity, bool looping,
                                                  float loopPoint, bool loadWhole)
{
    return Keep(FindSoundMaker(className) != nullptr, "MakeSound", {std::string(className), path.ToStd(), Number(positionMode), Number(intensity),
                              Flag(looping), Number(loopPoint), Flag(loadWhole)});
}

// Durations {1, 0.5} are logged as "[1,0.5]", and an empty list as "[]".
void RecordingSteps::MakeAnimation(const Core::String& path, std::int32_t columns, std::int32_t rows,
                                   const std::vector<float>& durations)
{
    std::string list = "[";
    for (std::size_t i = 0; i < durations.size(); ++i)
    {
        if (i)
            list += ',';
        list += Number(durations[i]);
    }
    list += "]";
    // Read and reset by the next MakeSprite, so each sprite logs how many animations came before
    // it.
    ++animationsMade;
    Log("MakeAnimation", {path.ToStd(), Number(columns), Number(rows), list});
}

void RecordingSteps::NameAnimation(const Core::String& name)
{
    Log("NameAnimation", {name.ToStd()});
}

// The count is reset even when no object is made, so animations never carry over to a later
// sprite.
Marrowbeck::GameObject* RecordingSteps::MakeSprite(std::string_view className)
{
    const std::uint32_t animations = animationsMade;
    animationsMade = 0;
    return Keep(FindSpriteMaker(className) != nullptr, "MakeSprite", {std::string(className), Number(animations)});
}

BodyPointer RecordingSteps::MakeBody()
{
    BodyPointer body(new Collision2D::DynamicObject());
    // Count runs before Log, so the first body is "body1". Because Count reads the logged steps,
    // numbering starts again at "body1" after Clear.
    bodies[body.get()] = "body" + std::to_string(Count("MakeBody") + 1);
    Log("MakeBody");
    return body;
}

void RecordingSteps::AttachCollisionData(Collision2D::DynamicObject& body, Collision2D::CollisionActor* actor,
                                         std::uint32_t animation, std::uint32_t frame)
{
    // A body no longer in `bodies`, for example one already given to AddCollisionObject, logs as
    // "unknown body".
    Log("AttachCollisionData", {BodyLabel(body), PointerText(actor), Number(animation), Number(frame)});
}

void RecordingSteps::SetCollisionType(Collision2D::DynamicObject& body, std::uint8_t type)
{
    Log("SetCollisionType", {BodyLabel(body), Number(type)});
}

void RecordingSteps::SetCollisionThickness(Collision2D::DynamicObject& body, float thickness)
{
    Log("SetCollisionThickness", {BodyLabel(body), Number(thickness)});
}

void RecordingSteps::SetBoundingRectangleCheckingTileMap(Collision2D::DynamicObject& body, std::uint8_t mode)
{
    Log("SetBoundingRectangleCheckingTileMap", {BodyLabel(body), Number(mode)});
}

void RecordingSteps::SetZCollision(Collision2D::DynamicObject& body, std::uint8_t group)
{
    Log("SetZCollision", {BodyLabel(body), Number(group)});
}

void RecordingSteps::SetCanCollid(Collision2D::DynamicObject& body, std::uint8_t group, std::uint8_t flag)
{
    Log("SetCanCollid", {BodyLabel(body), Number(group), Number(flag)});
}

void RecordingSteps::SetUpdateOnIdle(Collision2D::DynamicObject& body, std::uint8_t flag)
{
    Log("SetUpdateOnIdle", {BodyLabel(body), Number(flag)});
}

// Every layer gets the same answer, `collisionLayerId` (3 unless the test changes it).
std::uint8_t RecordingSteps::GetCollisionId(Marrowbeck::Layer& layer)
{
    Log("GetCollisionId", {layer.GetNameValue().ToStd()});
    return collisionLayerId;
}

void RecordingSteps::AddCollisionObject(Marrowbeck::GameObject& object, BodyPointer body, std::uint8_t collisionLayer)
{
    // The label is logged before the entry is erased, so this step still names the body.
    Log("AddCollisionObject", {Label(&object), BodyLabel(*body), Number(collisionLayer)});
    bodies.erase(body.get());
}

void RecordingSteps::SetName(Marrowbeck::GameObject& object, const Core::String& name)
{
    Log("SetName", {Label(&object), name.ToStd()});
}

void RecordingSteps::SetCollisionActorIndex(Marrowbeck::GameObject& object, std::int32_t index)
{
    Log("SetCollisionActorIndex", {Label(&object), Number(index)});
}

void RecordingSteps::SetOpacity(Marrowbeck::GameObject& object, float opacity)
{
    Log("SetOpacity", {Label(&object), Number(opacity)});
}

void RecordingSteps::PlayAnimation(Marrowbeck::GameObject& object, bool play)
{
    Log("PlayAnimation", {Label(&object), Flag(play)});
}

void RecordingSteps::SetPosition(Marrowbeck::GameObject& object, const Math::Vector2D& position)
{
    Log("SetPosition", {Label(&object), Point(position)});
}

void RecordingSteps::SetCurrentAnimationIndex(Marrowbeck::GameObject& object, std::int32_t index, bool restart)
{
    Log("SetCurrentAnimationIndex", {Label(&object), Number(index), Flag(restart)});
}

void RecordingSteps::SetCurrentFrameIndex(Marrowbeck::GameObject& object, std::int32_t index, bool force)
{
    Log("SetCurrentFrameIndex", {Label(&object), Number(index), Flag(force)});
}

void RecordingSteps::SetLoop(Marrowbeck::GameObject& object, bool loop)
{
    Log("SetLoop", {Label(&object), Flag(loop)});
}

void RecordingSteps::SetAnimationSpeed(Marrowbeck::GameObject& object, float speed)
{
    Log("SetAnimationSpeed", {Label(&object), Number(speed)});
}

void RecordingSteps::SetFlipHorizontal(Marrowbeck::GameObject& object, bool flip)
{
    Log("SetFlipHorizontal", {Label(&object), Flag(flip)});
}

void RecordingSteps::SetFlipVertical(Marrowbeck::GameObject& object, bool flip)
{
    Log("SetFlipVertical", {Label(&object), Flag(flip)});
}

void RecordingSteps::SetLifeTime(Marrowbeck::GameObject& object, float seconds)
{
    Log("SetLifeTime", {Label(&object), Number(seconds)});
}

void RecordingSteps::SetVisible(Marrowbeck::GameObject& object, bool visible)
{
    Log("SetVisible", {Label(&object), Flag(visible)});
}

void RecordingSteps::SetRotationAngle(Marrowbeck::GameObject& object, float degrees)
{
    Log("SetRotationAngle", {Label(&object), Number(degrees)});
}

void RecordingSteps::SetScale(Marrowbeck::GameObject& object, float x, float y)
{
    Log("SetScale", {Label(&object), Number(x), Number(y)});
}

void RecordingSteps::SetCenter(Marrowbeck::GameObject& object, const Math::Vector2D& center)
{
    Log("SetCenter", {Label(&object), Point(center)});
}

void RecordingSteps::SetZOrder(Marrowbeck::GameObject& object, float z)
{
    Log("SetZOrder", {Label(&object), Number(z)});
}

void RecordingSteps::SetHUDObject(Marrowbeck::GameObject& object, bool hud)
{
    Log("SetHUDObject", {Label(&object), Flag(hud)});
}

void RecordingSteps::SetModulationColor(Marrowbeck::GameObject& object, const Color& colour)
{
    // The four channels are logged as four separate arguments, in the order r, g, b, a.
    Log("SetModulationColor",
        {Label(&object), Number(colour.r), Number(colour.g), Number(colour.b), Number(colour.a)});
}

void RecordingSteps::SetVolume(Marrowbeck::GameObject& object, float volume)
{
    Log("SetVolume", {Label(&object), Number(volume)});
}

void RecordingSteps::SetPitch(Marrowbeck::GameObject& object, float pitch)
{
    Log("SetPitch", {Label(&object), Number(pitch)});
}

void RecordingSteps::CreateRigidBody(Marrowbeck::GameObject& object, const Physics2D::MassProperties& properties,
                                     std::int32_t solverKind)
{
    Log("CreateRigidBody", {Label(&object), Number(properties.GetMassValue()), Number(properties.GetInertiaValue()),
                            Point(properties.GetCenterOfMassValue()), Number(solverKind)});
    // Only an object's first rigid body gives it an id. Ids follow the map's size, so the first
    // object gets 1, the second 2, and a repeated call keeps the earlier id.
    if (!physicsIds.count(&object))
    {
        const std::uint32_t id = static_cast<std::uint32_t>(physicsIds.size()) + 1;
        physicsIds[&object] = id;
    }
}

void RecordingSteps::AddGravityForce(Marrowbeck::GameObject& object, const Math::Vector2D& direction,
                                     float magnitude)
{
    Log("AddGravityForce", {Label(&object), Point(direction), Number(magnitude)});
}

void RecordingSteps::SetVelocity(Marrowbeck::GameObject& object, const Math::Vector2D& velocity)
{
    Log("SetVelocity", {Label(&object), Point(velocity)});
}

void RecordingSteps::SetAngularVelocity(Marrowbeck::GameObject& object, float velocity)
{
    Log("SetAngularVelocity", {Label(&object), Number(velocity)});
}

void RecordingSteps::AddToLayer(Marrowbeck::Layer& layer, Marrowbeck::GameObject& object, bool network,
                                std::uint32_t owner)
{
    Log("AddToLayer", {layer.GetNameValue().ToStd(), Label(&object), Flag(network), Number(owner)});
}

JointHandle RecordingSteps::MakeFixedJoint(float correctionFactor)
{
    JointHandle joint(new Physics2D::JointFixed(correctionFactor));
    // The joint's address is logged so a later AttachJoint can be matched to this joint by its
    // pointer text.
    Log("MakeFixedJoint", {Number(correctionFactor), PointerText(joint.Get())});
    return joint;
}

std::uint32_t RecordingSteps::GetPhysicsId(Marrowbeck::GameObject* object)
{
    Log("GetPhysicsId", {Label(object)});
    const auto found = physicsIds.find(object);
    // Objects never given a rigid body here, and null, get 0.
    return found == physicsIds.end() ? 0 : found->second;
}

void RecordingSteps::AttachJoint(std::int32_t firstBody, std::int32_t secondBody, Physics2D::Joint* joint)
{
    // The joint is logged as pointer text, the same way MakeFixedJoint logs it.
    Log("AttachJoint", {Number(firstBody), Number(secondBody), PointerText(joint)});
}

void RecordingSteps::ReadStaticCollisionFile(Marrowbeck::Layer& layer, const Core::String& path)
{
    Log("ReadStaticCollisionFile", {layer.GetNameValue().ToStd(), path.ToStd()});
}

} // namespace Levels::Testing
