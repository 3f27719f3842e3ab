#pragma once
// The animated picture among the game objects: one engine sprite node under the object's scene
// group, whose animation, frame and flips the sprite hands to its dynamic collision object every
// update, so the collision shapes follow the picture. It can show its current collision shapes
// and bounding rectangle with line and circle objects of its layer.

#include "core/Core_ObjectHandle.h"
#include "framework/Marrowbeck_GameObject.h"
#include "framework/Marrowbeck_LineCircle.h"
#include "framework/Marrowbeck_SpriteAnimation.h"
#include "math/Math_Color.h"
#include "scene/Engine_Sprite.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Marrowbeck
{

class Level;
class Viewport;

class Sprite : public GameObject
{
    CORE_DECLARE_CLASS(Sprite)

public:
    // The id that a collision result whose partner has gone is saved as.
    static constexpr std::uint32_t kNoPartnerId = 0xFFFFFFFFu;
    // How far above the sprite its display objects sit.
    static constexpr float kDisplayZStep = 0.1f;

    // No drawable node (until Load).
    Sprite();
    // A node over the animations' engine animations, in the list's order.
    explicit Sprite(const SpriteAnimationList& animations);
    // The whole image as one frame shown for 0 seconds.
    explicit Sprite(const Core::String& fileName);
    explicit Sprite(const SpriteAnimationHandle& animation);
    // The game object's clone with a copy of the node (sharing the animations), the actor index,
    // both display flags and colours; no display objects yet.
    Sprite(const Sprite& other);
    ~Sprite() override;

    void PushToScript(lua_State* state) override;
    Sprite* Create() override;
    // After the game object's part: the animations, the animation state, the actor index and
    // the display state (not the rectangle's colour nor its edges).
    void Save(Core::File& file) override;
    // The animations' sheets are found in the program's "\Resources\Animations"; the collision
    // actor is attached again from the Game's collision assets.
    void Load(Core::File& file) override;
    using GameObject::NetworkLoad;
    using GameObject::NetworkSave;
    void NetworkSyncSend(Core::File& file) override;
    // Stops the animation first: a remote copy shows the frames it is sent.
    void NetworkSyncReceive(Core::File& file) override;
    // Hands the animation state to the dynamic collision object and refreshes the display, then
    // the game object's update.
    void Update(float dt) override;
    void UpdateScript(float dt) override { GameObject::UpdateScript(dt); }
    // Opacity and colour reach the node.
    void UpdateKind(float dt) override;
    // Asks the display objects to go too, then the game object's release.
    void Release() override;

    // A new node from the animations; every sprite field back to its default.
    void InitAnimations(const SpriteAnimationList& animations);

    // Animation control. Without a node nothing happens and the getters answer empty values.
    // Play false is StopAnimation.
    void PlayAnimation(bool play);
    void StopAnimation();
    void PauseAnimation();
    bool IsPlayingValue() const;
    bool IsPausedValue() const;
    bool IsEndOfAnimationValue() const;
    void SetLoopValue(bool loop);
    bool GetLoopValue() const;
    // A negative speed is stored as 0.
    void SetAnimationSpeedValue(float speed);
    float GetAnimationSpeedValue() const;
    // Each acts only when the value differs from the current one: asking for the current
    // animation or frame again never restarts it, whatever the flag.
    void SetCurrentAnimationIndexValue(std::int32_t index, bool restart);
    void SetCurrentAnimationNameValue(const Core::String& name, bool restart);
    void SetCurrentFrameIndexValue(std::int32_t index, bool force);
    std::int32_t GetCurrentAnimationIndexValue() const;
    Core::String GetCurrentAnimationNameValue() const;
    std::int32_t GetAnimationsCountValue() const;
    std::int32_t GetCurrentFrameIndexValue() const;
    void GoToFirstFrameValue(bool force);
    void GoToLastFrameValue(bool force);
    // Act only on a change.
    void SetFlipHorizontalValue(bool flip);
    void SetFlipVerticalValue(bool flip);
    bool GetFlipHorizontalValue() const;
    bool GetFlipVerticalValue() const;
    // Frame data; 0 for an animation or frame outside the node's.
    float GetCurrentFrameDelayValue() const;
    float GetFrameDelayValue(std::int32_t animation, std::int32_t frame) const;
    std::int32_t GetFramesCountValue(std::int32_t animation) const;
    std::int32_t GetFrameWidthValue(std::int32_t animation) const;
    std::int32_t GetFrameHeightValue(std::int32_t animation) const;

    // The sprite's collision actor in the Game's collision assets (-1: none).
    void SetCollisionActorIndexValue(std::int32_t index) { collisionActorIndex = index; }
    std::int32_t GetCollisionActorIndexValue() const { return collisionActorIndex; }

    // The collision display. Switching a display off asks every object it made to go.
    void SetVisibleCollisionDataValue(bool visible);
    bool GetVisibleCollisionDataValue() const { return collisionDataVisible; }
    void SetVisibleBoundingRectangleValue(bool visible);
    bool GetVisibleBoundingRectangleValue() const { return boundingRectangleVisible; }
    // Taken at the next display update.
    void SetCollisionDataColorValue(float r, float g, float b, float a) { collisionDataColor = Color(r, g, b, a); }
    const Color& GetCollisionDataColorValue() const { return collisionDataColor; }
    void SetBoundingRectangleColorValue(float r, float g, float b, float a)
    {
        boundingRectangleColor = Color(r, g, b, a);
    }
    const Color& GetBoundingRectangleColorValue() const { return boundingRectangleColor; }
    // One line or circle object per shape of the dynamic object's current frame, and the four
    // edges of its bounding rectangle, in the sprite's layer; objects beyond this frame's shapes
    // are hidden. Nothing without an actor index, a dynamic object or a layer.
    void UpdateCollisionDisplay();

    // The HUD flag: the node's overlay flag.
    void SetDrawableOverlay(bool overlay);
    bool IsDrawableOverlay() const;

    // False without a viewport, its camera or a node; otherwise whether the node's box is not
    // wholly outside what the camera sees through a view of the viewport's size.
    bool IsInViewportValue(const Viewport* viewport) const;

    // A level's save and load, after the collision state: the partner of each bounding-rectangle
    // and dynamic-geometry result by its game object id. Loading looks for bounding-rectangle
    // partners in `level` (the level being loaded) and dynamic-geometry partners in the
    // sprite's own layer; an id found nowhere reads as no partner.
    void SaveCollisionResults(Core::File& file);
    void LoadCollisionResults(Core::File& file, const Level* level);
    // The sprite filed under `id` in the first layer, in index order, that has one: of the
    // current level, or of `level`. Null without a level.
    static Sprite* FindSpriteById(std::uint32_t id);
    static Sprite* FindSpriteById(const Level* level, std::uint32_t id);

    const Engine::SpriteHandle& GetEngineSprite() const { return engineSprite; }
    const std::vector<Core::ObjectHandle<Line>>& GetSegmentDisplayObjects() const { return segmentDisplayObjects; }
    const std::vector<Core::ObjectHandle<Circle>>& GetCircleDisplayObjects() const { return circleDisplayObjects; }
    std::int32_t GetSegmentDisplayCount() const { return segmentDisplayCount; }
    std::int32_t GetCircleDisplayCount() const { return circleDisplayCount; }
    // Top, right, bottom, left; null until first shown.
    const std::array<Core::ObjectHandle<Line>, 4>& GetBoundingRectangleLines() const { return boundingRectangleLines; }

private:
    void MakeNode(const SpriteAnimationList& animations);
    void ResetSpriteFields();
    void ShowSegments(Collision2D::DynamicObject& body);
    void ShowCircles(Collision2D::DynamicObject& body);
    void ShowBoundingRectangle(Collision2D::DynamicObject& body);
    // Places a new display object just above the sprite and hands it to the sprite's layer.
    void AddDisplayObject(GameObject& object, const Color& color);
    void DestroyCollisionDisplay();
    void DestroyBoundingRectangleDisplay();

    Engine::SpriteHandle engineSprite;
    std::int32_t collisionActorIndex = -1;
    // Counted: a display object stays valid here even after its layer let it go.
    std::vector<Core::ObjectHandle<Line>> segmentDisplayObjects;
    std::vector<Core::ObjectHandle<Circle>> circleDisplayObjects;
    std::int32_t segmentDisplayCount = 0;
    std::int32_t circleDisplayCount = 0;
    bool collisionDataVisible = false;
    std::array<Core::ObjectHandle<Line>, 4> boundingRectangleLines;
    bool boundingRectangleVisible = false;
    Color collisionDataColor{0.0f, 0.0f, 0.0f, 1.0f};
    Color boundingRectangleColor{0.0f, 0.0f, 0.0f, 1.0f};
};

using SpriteHandle = Core::ObjectHandle<Sprite>;

} // namespace Marrowbeck
