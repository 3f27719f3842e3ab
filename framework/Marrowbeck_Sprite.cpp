/*
 * Shows an engine sprite node with its animations as a game object, and wraps the node's
 * animation, flip and overlay controls so each one does nothing without a node. Each Update
 * selects the dynamic collision object's frame to match the current animation frame and flips,
 * then refreshes debug lines and circles drawn from its shapes. Those display objects are reused
 * by index, and surplus ones are hidden rather than removed. Save and Load use one field order,
 * and Load rebuilds the node and reattaches collision data by actor index. The network sync
 * methods carry only the current animation, frame, flips and overlay.
 */
#include "framework/Marrowbeck_Sprite.h"

#include "collision/Collision_DynamicObject.h"
#include "core/Core_File.h"
#include "framework/Marrowbeck_Game.h"
#include "framework/Marrowbeck_Layer.h"

#include <algorithm>

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Sprite, "Marrowbeck::Sprite")

namespace
{
template <class T> void WriteObjectList(Core::File& file, const std::vector<Core::ObjectHandle<T>>& list)
{
    // The count comes first, so the reader knows how many objects follow.
    Core::WriteUInt32(file, static_cast<std::uint32_t>(list.size()));
    for (const Core::ObjectHandle<T>& object : list)
        file.WriteObject(object.Get());
}

// Elements the file cannot name (null or of another class) are left out.
template <class T> void ReadObjectList(Core::File& file, std::vector<Core::ObjectHandle<T>>& list)
{
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    list.clear();
    // When the count fails CheckLength, or the read has already failed, the list is left empty.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    // Reading stops at the first failure. Skipped elements make the list shorter than count, so
    // positions can shift.
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
    {
        if (T* object = file.ReadObjectAs<T>())
            list.emplace_back(object);
    }
}
} // namespace

// Construction.

Sprite::Sprite() = default;

Sprite::Sprite(const SpriteAnimationList& animations)
{
    // Builds the node from these animations and puts it in the scene group.
    MakeNode(animations);
}

// Wraps the single file in one animation, then delegates through the handle and list constructors.
Sprite::Sprite(const Core::String& fileName) : Sprite(SpriteAnimationHandle(CORE_NEW SpriteAnimation(fileName, 1, 1, 1, 0.0f)))
{
}

Sprite::Sprite(const SpriteAnimationHandle& animation) : Sprite(SpriteAnimationList{animation})
{
}

// The display-object lists are not copied and start empty, so the copy builds its own display on
// its first Update.
Sprite::Sprite(const Sprite& other)
    : GameObject(other), collisionActorIndex(other.collisionActorIndex),
      collisionDataVisible(other.collisionDataVisible), boundingRectangleVisible(other.boundingRectangleVisible),
      collisionDataColor(other.collisionDataColor), boundingRectangleColor(other.boundingRectangleColor)
{
    if (other.engineSprite)
    {
        // The copy gets its own node, made from the original's and added to the copy's scene
        // group.
        engineSprite = other.engineSprite->Create();
        GetSceneGroup()->AddChild(engineSprite);
    }
    if (IsScriptCopied())
        CallOnClone(const_cast<Sprite*>(&other));
}

Sprite::~Sprite()
{
    // After Release the display objects are already destroyed, so they are destroyed here only
    // when Release has not run.
    if (!IsReleasedValue())
    {
        DestroyCollisionDisplay();
        DestroyBoundingRectangleDisplay();
    }
    segmentDisplayObjects.clear();
    circleDisplayObjects.clear();
    engineSprite = nullptr;
}

void Sprite::MakeNode(const SpriteAnimationList& animations)
{
    Engine::SpriteAnimationList engineAnimations;
    for (const SpriteAnimationHandle& animation : animations)
    {
        // Null handles and animations without an engine animation are skipped. Example: a list of
        // 3 with one null gives a node with 2, so later indices move down by one.
        if (animation && animation->GetEngineAnimation())
            engineAnimations.push_back(animation->GetEngineAnimation());
    }
    engineSprite = CORE_NEW Engine::Sprite(engineAnimations);
    GetSceneGroup()->AddChild(engineSprite);
}

void Sprite::ResetSpriteFields()
{
    // Defaults: actor index -1 (which turns the collision display off), no display objects, both
    // displays hidden, both colors opaque black.
    collisionActorIndex = -1;
    segmentDisplayObjects.clear();
    circleDisplayObjects.clear();
    segmentDisplayCount = 0;
    circleDisplayCount = 0;
    collisionDataVisible = false;
    boundingRectangleLines = {};
    boundingRectangleVisible = false;
    collisionDataColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    boundingRectangleColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
}

void Sprite::InitAnimations(const SpriteAnimationList& animations)
{
    MakeNode(animations);
    // The node is made first, then the fields are reset, so both initial paths end with default
    // display settings.
    ResetSpriteFields();
}

void Sprite::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Sprite");
}

Sprite* Sprite::Create()
{
    return CORE_NEW Sprite(*this);
}

void Sprite::Release()
{
    // A second Release returns here, so display objects are destroyed only once.
    if (IsReleasedValue())
        return;
    // The display objects show this sprite's shapes: they go with it.
    DestroyCollisionDisplay();
    DestroyBoundingRectangleDisplay();
    GameObject::Release();
}

// Animation control.

void Sprite::PlayAnimation(bool play)
{
    // Every control in this group does nothing without a node, and every getter then returns false
    // or 0.
    if (engineSprite)
        engineSprite->SetPlaying(play);
}

void Sprite::StopAnimation()
{
    PlayAnimation(false);
}

void Sprite::PauseAnimation()
{
    if (engineSprite)
        engineSprite->Pause();
}

bool Sprite::IsPlayingValue() const
{
    return engineSprite && engineSprite->IsPlaying();
}

bool Sprite::IsPausedValue() const
{
    return engineSprite && engineSprite->IsPaused();
}

bool Sprite::IsEndOfAnimationValue() const
{
    return engineSprite && engineSprite->IsEndOfAnimation();
}

void Sprite::SetLoopValue(bool loop)
{
    if (engineSprite)
        engineSprite->SetLoop(loop);
}

bool Sprite::GetLoopValue() const
{
    return engineSprite && engineSprite->GetLoop();
}

void Sprite::SetAnimationSpeedValue(float speed)
{
    // Negative speeds clamp to 0; for example, -2 stops the animation rather than reversing it.
    if (engineSprite)
        engineSprite->SetAnimationSpeed(speed < 0.0f ? 0.0f : speed);
}

float Sprite::GetAnimationSpeedValue() const
{
    return engineSprite ? engineSprite->GetAnimationSpeed() : 0.0f;
}

void Sprite::SetCurrentAnimationIndexValue(std::int32_t index, bool restart)
{
    // Unchanged indices are skipped. Example: with animation 2 current,
    // SetCurrentAnimationIndexValue(2, true) does not restart it.
    if (engineSprite && index != GetCurrentAnimationIndexValue())
        engineSprite->SetCurrentAnimationIndex(static_cast<std::uint32_t>(index), restart);
}

void Sprite::SetCurrentAnimationNameValue(const Core::String& name, bool restart)
{
    // Same skip as for the index, compared by name.
    if (engineSprite && name != engineSprite->GetCurrentAnimationName())
        engineSprite->SetCurrentAnimationName(name, restart);
}

void Sprite::SetCurrentFrameIndexValue(std::int32_t index, bool force)
{
    // The frame setter is also skipped when unchanged, so force has no effect on the current
    // frame.
    if (engineSprite && index != GetCurrentFrameIndexValue())
        engineSprite->SetCurrentFrameIndex(static_cast<std::uint32_t>(index), force);
}

std::int32_t Sprite::GetCurrentAnimationIndexValue() const
{
    return engineSprite ? static_cast<std::int32_t>(engineSprite->GetCurrentAnimationIndex()) : 0;
}

Core::String Sprite::GetCurrentAnimationNameValue() const
{
    return engineSprite ? engineSprite->GetCurrentAnimationName() : Core::String();
}

std::int32_t Sprite::GetAnimationsCountValue() const
{
    return engineSprite ? static_cast<std::int32_t>(engineSprite->GetAnimationsCount()) : 0;
}

std::int32_t Sprite::GetCurrentFrameIndexValue() const
{
    return engineSprite ? static_cast<std::int32_t>(engineSprite->GetCurrentFrameIndex()) : 0;
}

void Sprite::GoToFirstFrameValue(bool force)
{
    if (engineSprite)
        engineSprite->GoToFirstFrame(force);
}

void Sprite::GoToLastFrameValue(bool force)
{
    if (engineSprite)
        engineSprite->GoToLastFrame(force);
}

void Sprite::SetFlipHorizontalValue(bool flip)
{
    if (engineSprite && flip != engineSprite->GetFlipHorizontal())
        engineSprite->SetFlipHorizontal(flip);
}

void Sprite::SetFlipVerticalValue(bool flip)
{
    if (engineSprite && flip != engineSprite->GetFlipVertical())
        engineSprite->SetFlipVertical(flip);
}

bool Sprite::GetFlipHorizontalValue() const
{
    return engineSprite && engineSprite->GetFlipHorizontal();
}

bool Sprite::GetFlipVerticalValue() const
{
    return engineSprite && engineSprite->GetFlipVertical();
}

float Sprite::GetCurrentFrameDelayValue() const
{
    return GetFrameDelayValue(GetCurrentAnimationIndexValue(), GetCurrentFrameIndexValue());
}

float Sprite::GetFrameDelayValue(std::int32_t animation, std::int32_t frame) const
{
    // A negative animation or a missing node gives an empty handle. A frame outside the range
    // gives 0; for example, frame 5 of a 5-frame animation returns 0.
    const Engine::SpriteAnimationHandle held =
        engineSprite && animation >= 0 ? engineSprite->GetAnimation(static_cast<std::uint32_t>(animation))
                                       : Engine::SpriteAnimationHandle();
    if (!held || frame < 0 || static_cast<std::uint32_t>(frame) >= held->GetFramesCount())
        return 0.0f;
    return held->GetFrame(static_cast<std::uint32_t>(frame)).delay;
}

std::int32_t Sprite::GetFramesCountValue(std::int32_t animation) const
{
    const Engine::SpriteAnimationHandle held =
        engineSprite && animation >= 0 ? engineSprite->GetAnimation(static_cast<std::uint32_t>(animation))
                                       : Engine::SpriteAnimationHandle();
    // An unknown animation counts 0 frames; the width and height getters below follow the same
    // rule.
    return held ? static_cast<std::int32_t>(held->GetFramesCount()) : 0;
}

std::int32_t Sprite::GetFrameWidthValue(std::int32_t animation) const
{
    const Engine::SpriteAnimationHandle held =
        engineSprite && animation >= 0 ? engineSprite->GetAnimation(static_cast<std::uint32_t>(animation))
                                       : Engine::SpriteAnimationHandle();
    return held ? held->GetFrameWidth() : 0;
}

std::int32_t Sprite::GetFrameHeightValue(std::int32_t animation) const
{
    const Engine::SpriteAnimationHandle held =
        engineSprite && animation >= 0 ? engineSprite->GetAnimation(static_cast<std::uint32_t>(animation))
                                       : Engine::SpriteAnimationHandle();
    return held ? held->GetFrameHeight() : 0;
}

void Sprite::SetDrawableOverlay(bool overlay)
{
    if (engineSprite)
        engineSprite->SetOverlay(overlay);
}

bool Sprite::IsDrawableOverlay() const
{
    return engineSprite && engineSprite->IsOverlay();
}

// Per frame.

void Sprite::Update(float dt)
{
    // Collision work runs only for a non-zero collision id, and before the base update.
    if (GetCollisionIdValue() != 0)
    {
        // Only a dynamic object takes an animation frame; other collision kinds are left alone.
        if (Collision2D::DynamicObject* body = GetCollisionObjectPtr(); body && engineSprite)
            body->SelectCollisionFrame(GetCurrentAnimationIndexValue(), GetCurrentFrameIndexValue(),
                                       GetFlipHorizontalValue(), GetFlipVerticalValue());
        // Refreshed after the frame is selected, so the display shows the shapes of the new frame.
        UpdateCollisionDisplay();
    }
    GameObject::Update(dt);
}

void Sprite::UpdateKind(float)
{
    if (!engineSprite)
        return;
    // Copies the object's opacity and modulation color onto the node on each call.
    engineSprite->SetOpacity(GetOpacityValue());
    engineSprite->SetModulationColor(GetModulationColorValue());
}

// Collision display.

void Sprite::UpdateCollisionDisplay()
{
    // Index -1, the default, turns the whole collision display off.
    if (collisionActorIndex < 0)
        return;
    Collision2D::DynamicObject* body = GetCollisionObjectPtr();
    if (!body)
        return;
    if (collisionDataVisible)
    {
        ShowSegments(*body);
        ShowCircles(*body);
    }
    if (boundingRectangleVisible)
        ShowBoundingRectangle(*body);
}

void Sprite::ShowSegments(Collision2D::DynamicObject& body)
{
    const auto& segments = body.GetCurrentLineSegmentList();
    for (std::size_t i = 0; i < segments.size(); ++i)
    {
        const Math::LineSegment2D& segment = segments[i];
        if (i < segmentDisplayObjects.size())
        {
            Line& line = *segmentDisplayObjects[i];
            line.SetPointA(segment.pointA);
            line.SetPointB(segment.pointB);
            line.SetVisibleValue(true);
            line.SetModulationColorValue(collisionDataColor);
        }
        else if (GetLayerPtr())
        {
            Core::ObjectHandle<Line> line(CORE_NEW Line(segment.pointA, segment.pointB));
            segmentDisplayObjects.push_back(line);
            AddDisplayObject(*line, collisionDataColor);
        }
    }
    for (std::size_t i = segments.size(); i < segmentDisplayObjects.size(); ++i)
        segmentDisplayObjects[i]->SetVisibleValue(false);
    // Counts the shapes even when no layer allowed new display objects to be created.
    segmentDisplayCount = static_cast<std::int32_t>(segments.size());
}

void Sprite::ShowCircles(Collision2D::DynamicObject& body)
{
    const auto& circles = body.GetCurrentCircleList();
    // Same reuse, hide and count scheme as ShowSegments, applied to circles.
    for (std::size_t i = 0; i < circles.size(); ++i)
    {
        const Math::Circle2D& shape = circles[i];
        if (i < circleDisplayObjects.size())
        {
            Circle& circle = *circleDisplayObjects[i];
            circle.SetRadius(shape.radius);
            circle.SetPositionPoint(shape.center);
            circle.SetVisibleValue(true);
            circle.SetModulationColorValue(collisionDataColor);
        }
        else if (GetLayerPtr())
        {
            Core::ObjectHandle<Circle> circle(CORE_NEW Circle(shape.radius));
            circle->SetPositionPoint(shape.center);
            circleDisplayObjects.push_back(circle);
            AddDisplayObject(*circle, collisionDataColor);
        }
    }
    for (std::size_t i = circles.size(); i < circleDisplayObjects.size(); ++i)
        circleDisplayObjects[i]->SetVisibleValue(false);
    circleDisplayCount = static_cast<std::int32_t>(circles.size());
}

void Sprite::ShowBoundingRectangle(Collision2D::DynamicObject& body)
{
    const Collision2D::BeckRect r = body.GetCurrentBoundingRectangleValue();
    const Math::Vector2D topLeft(r.left, r.top), topRight(r.right, r.top);
    const Math::Vector2D bottomRight(r.right, r.bottom), bottomLeft(r.left, r.bottom);
    // Edges in the order top, right, bottom, left, each running from corner to corner.
    const std::array<std::array<Math::Vector2D, 2>, 4> edges{
        {{topLeft, topRight}, {topRight, bottomRight}, {bottomRight, bottomLeft}, {bottomLeft, topLeft}}};
    for (std::size_t i = 0; i < edges.size(); ++i)
    {
        Core::ObjectHandle<Line>& line = boundingRectangleLines[i];
        // Lines are created on demand; without a layer the slots stay null and are retried on the
        // next update.
        if (line)
        {
            line->SetPointA(edges[i][0]);
            line->SetPointB(edges[i][1]);
            line->SetVisibleValue(true);
            line->SetModulationColorValue(boundingRectangleColor);
        }
        else if (GetLayerPtr())
        {
            line = CORE_NEW Line(edges[i][0], edges[i][1]);
            AddDisplayObject(*line, boundingRectangleColor);
        }
    }
}

void Sprite::DestroyCollisionDisplay()
{
    // Destruction is requested for every display object, after which the lists and counts are
    // emptied.
    for (const Core::ObjectHandle<Circle>& circle : circleDisplayObjects)
        circle->RequestDestroy();
    for (const Core::ObjectHandle<Line>& line : segmentDisplayObjects)
        line->RequestDestroy();
    circleDisplayObjects.clear();
    segmentDisplayObjects.clear();
    circleDisplayCount = 0;
    segmentDisplayCount = 0;
}

void Sprite::DestroyBoundingRectangleDisplay()
{
    for (Core::ObjectHandle<Line>& line : boundingRectangleLines)
    {
        // Slots still null are skipped, but every slot ends null.
        if (line)
            line->RequestDestroy();
        line = nullptr;
    }
}

void Sprite::SetVisibleCollisionDataValue(bool visible)
{
    collisionDataVisible = visible;
    // Hiding destroys the display objects; showing again recreates them on the next update.
    if (!visible)
        DestroyCollisionDisplay();
}

void Sprite::SetVisibleBoundingRectangleValue(bool visible)
{
    boundingRectangleVisible = visible;
    if (!visible)
        DestroyBoundingRectangleDisplay();
}

// Saved form.

void Sprite::Save(Core::File& file)
{
    GameObject::Save(file);
    // Zero animations are written when there is no node.
    const std::uint32_t count = engineSprite ? engineSprite->GetAnimationsCount() : 0;
    Core::WriteUInt32(file, count);
    for (std::uint32_t i = 0; i < count; ++i)
        file.WriteObject(engineSprite->GetAnimation(i).Get());
    Core::WriteBool(file, GetFlipHorizontalValue());
    Core::WriteBool(file, GetFlipVerticalValue());
    Core::WriteBool(file, GetLoopValue());
    Core::WriteFloat(file, GetAnimationSpeedValue());
    Core::WriteBool(file, IsPausedValue());
    Core::WriteBool(file, IsPlayingValue());
    // Indices are written unsigned and cast back by Load.
    Core::WriteUInt32(file, static_cast<std::uint32_t>(GetCurrentAnimationIndexValue()));
    Core::WriteUInt32(file, static_cast<std::uint32_t>(GetCurrentFrameIndexValue()));
    Core::WriteBool(file, IsDrawableOverlay());
    Core::WriteInt32(file, collisionActorIndex);
    Core::WriteBool(file, collisionDataVisible);
    Core::WriteBool(file, boundingRectangleVisible);
    Core::WriteInt32(file, segmentDisplayCount);
    Core::WriteInt32(file, circleDisplayCount);
    // Written in r, g, b, a order. The bounding rectangle color is not saved, and Load resets it
    // to black.
    for (float value : {collisionDataColor.r, collisionDataColor.g, collisionDataColor.b, collisionDataColor.a})
        Core::WriteFloat(file, value);
    // Circles are written before segments, and Load reads them in the same order.
    WriteObjectList(file, circleDisplayObjects);
    WriteObjectList(file, segmentDisplayObjects);
}

void Sprite::Load(Core::File& file)
{
    GameObject::Load(file);
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    // An early return keeps the old node and state untouched.
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    // Saved animations name only their sheet's file: it is looked for in the animations folder.
    const Core::String folder = Game::GetProgramDirectory() + "\\Resources\\Animations";
    // Goes through the Game when there is one, otherwise straight to the engine.
    if (Game* game = Game::GetInstance())
        game->SetTextureFolder(folder);
    else
        Engine::SetTextureFolder(folder);
    Engine::SpriteAnimationList animations;
    for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i)
    {
        if (Engine::SpriteAnimation* animation = file.ReadObjectAs<Engine::SpriteAnimation>())
            animations.emplace_back(animation);
    }
    // A failure part-way through keeps the old node.
    if (file.HasFailed())
        return;
    if (engineSprite)
        GetSceneGroup()->RemoveChild(engineSprite);
    engineSprite = CORE_NEW Engine::Sprite(animations);
    GetSceneGroup()->AddChild(engineSprite);
    // Reapplies the object's visibility to the new node.
    SetVisibleValue(GetVisibleValue());

    const bool flipHorizontal = Core::ReadFlag(file);
    const bool flipVertical = Core::ReadFlag(file);
    const bool loop = Core::ReadFlag(file);
    float speed = 1.0f;
    Core::ReadFloat(file, speed);
    const bool paused = Core::ReadFlag(file);
    const bool playing = Core::ReadFlag(file);
    std::uint32_t animation = 0;
    std::uint32_t frame = 0;
    Core::ReadUInt32(file, animation);
    Core::ReadUInt32(file, frame);
    const bool overlay = Core::ReadFlag(file);
    std::int32_t actorIndex = -1;
    Core::ReadInt32(file, actorIndex);
    if (file.HasFailed())
        return;
    SetFlipHorizontalValue(flipHorizontal);
    SetFlipVerticalValue(flipVertical);
    SetLoopValue(loop);
    SetAnimationSpeedValue(speed);
    // Playing wins over paused; with neither flag set the animation is stopped.
    if (playing)
        PlayAnimation(true);
    else if (paused)
        PauseAnimation();
    else
        StopAnimation();
    // Animation before frame, so that the frame index is applied within the restored animation.
    SetCurrentAnimationIndexValue(static_cast<std::int32_t>(animation), true);
    SetCurrentFrameIndexValue(static_cast<std::int32_t>(frame), true);
    SetDrawableOverlay(overlay);
    collisionActorIndex = actorIndex;

    if (Collision2D::DynamicObject* body = GetCollisionObjectPtr())
    {
        // The body's owner is this object seen as a GameObject.
        body->SetOwner(static_cast<void*>(static_cast<GameObject*>(this)));
        const std::vector<Collision2D::CollisionActor*> actors = Game::GetInstance()->GetCollisionAssetsList();
        // Collision data is attached only for an index inside the game's collision asset list, at
        // the restored animation and frame.
        if (collisionActorIndex >= 0 && static_cast<std::size_t>(collisionActorIndex) < actors.size())
            body->AttachCollisionData(actors[static_cast<std::size_t>(collisionActorIndex)],
                                      static_cast<std::uint32_t>(GetCurrentAnimationIndexValue()),
                                      static_cast<std::uint32_t>(GetCurrentFrameIndexValue()));
    }

    collisionDataVisible = Core::ReadFlag(file);
    boundingRectangleVisible = Core::ReadFlag(file);
    Core::ReadInt32(file, segmentDisplayCount);
    Core::ReadInt32(file, circleDisplayCount);
    Core::ReadFloat(file, collisionDataColor.r);
    Core::ReadFloat(file, collisionDataColor.g);
    Core::ReadFloat(file, collisionDataColor.b);
    Core::ReadFloat(file, collisionDataColor.a);
    // Bounding lines start empty and are recreated on update while the rectangle is shown.
    boundingRectangleColor = Color(0.0f, 0.0f, 0.0f, 1.0f);
    boundingRectangleLines = {};
    // The lists hold only the objects the file could name as Circle or Line.
    ReadObjectList(file, circleDisplayObjects);
    ReadObjectList(file, segmentDisplayObjects);
}

// Network synchronisation.

void Sprite::NetworkSyncSend(Core::File& file)
{
    GameObject::NetworkSyncSend(file);
    // Both the name and the index are sent; the receiver applies them in that order.
    Core::WriteString(file, GetCurrentAnimationNameValue());
    Core::WriteUInt32(file, static_cast<std::uint32_t>(GetCurrentAnimationIndexValue()));
    Core::WriteUInt32(file, static_cast<std::uint32_t>(GetCurrentFrameIndexValue()));
    Core::WriteBool(file, GetFlipHorizontalValue());
    Core::WriteBool(file, GetFlipVerticalValue());
    Core::WriteBool(file, IsDrawableOverlay());
}

void Sprite::NetworkSyncReceive(Core::File& file)
{
    // A remote copy never runs its own animation clock.
    PlayAnimation(false);
    // The animation clock is stopped before the base data is read.
    GameObject::NetworkSyncReceive(file);
    Core::String name;
    std::uint32_t animation = 0;
    std::uint32_t frame = 0;
    Core::ReadString(file, name);
    Core::ReadUInt32(file, animation);
    Core::ReadUInt32(file, frame);
    const bool flipHorizontal = Core::ReadFlag(file);
    const bool flipVertical = Core::ReadFlag(file);
    const bool overlay = Core::ReadFlag(file);
    if (file.HasFailed())
        return;
    SetCurrentAnimationNameValue(name, false);
    // Applied after the name, so the index wins whenever the two disagree. Neither setter restarts
    // the animation, and the frame is set last within the result.
    SetCurrentAnimationIndexValue(static_cast<std::int32_t>(animation), false);
    SetCurrentFrameIndexValue(static_cast<std::int32_t>(frame), false);
    SetFlipHorizontalValue(flipHorizontal);
    SetFlipVerticalValue(flipVertical);
    SetDrawableOverlay(overlay);
}

} // namespace Marrowbeck
