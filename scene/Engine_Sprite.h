#pragma once
// Animated pictures: frames cut from a sprite sheet and stepped through by time.

#include "core/Core_PoolStdAllocator.h"
#include "core/Core_String.h"
#include "math/Math_BoundingBox.h"
#include "math/Math_Color.h"
#include "renderer/Renderer_ITexture.h"
#include "scene/Engine_Node.h"

#include <cstdint>
#include <vector>

namespace Engine
{

// The folder that loaded animations find their sheets in (an engine path); empty until set.
void SetTextureFolder(const Core::String& folder);
const Core::String& GetTextureFolder();

struct SpriteFrame
{
    std::uint32_t column = 0; // low 8 bits used, from the left
    std::uint32_t row = 0;    // low 8 bits used, from the bottom edge of the sheet
    float delay = 0.0f;       // seconds at speed 1

    bool operator==(const SpriteFrame&) const = default;
};

using SpriteFrameList = std::vector<SpriteFrame, Core::PoolStdAllocator<SpriteFrame>>;

class SpriteAnimation : public Core::Object
{
    CORE_DECLARE_CLASS(SpriteAnimation)
public:
    SpriteAnimation() = default;
    SpriteAnimation(const Renderer::TextureHandle& texture, std::int32_t frameWidth, std::int32_t frameHeight,
                    const SpriteFrameList& frames);

    void Save(Core::File& file) override;
    // The sheet comes from the texture folder and the last component of the stored name.
    void Load(Core::File& file) override;

    void SetName(const Core::String& name_) { name = name_; }
    const Core::String& GetName() const { return name; }
    std::int32_t GetFrameWidth() const { return frameWidth; }
    std::int32_t GetFrameHeight() const { return frameHeight; }
    // Not checked here; the sprite keeps them within the frames when it uses them.
    void SetLoopStartingFrame(std::uint32_t frame) { loopStart = frame; }
    std::uint32_t GetLoopStartingFrame() const { return loopStart; }
    void SetLoopEndingFrame(std::uint32_t frame) { loopEnd = frame; }
    std::uint32_t GetLoopEndingFrame() const { return loopEnd; }
    std::uint32_t GetFramesCount() const { return static_cast<std::uint32_t>(frames.size()); }
    // Index below the count.
    const SpriteFrame& GetFrame(std::uint32_t index) const { return frames[index]; }
    const Renderer::TextureHandle& GetTexture() const { return texture; }

private:
    SpriteFrameList frames;
    Core::String name;
    Renderer::TextureHandle texture;
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 0;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
};

using SpriteAnimationHandle = Core::ObjectHandle<SpriteAnimation>;
using SpriteAnimationList = std::vector<SpriteAnimationHandle, Core::PoolStdAllocator<SpriteAnimationHandle>>;

class Sprite : public Node
{
    CORE_DECLARE_CLASS(Sprite)
public:
    // No animations, colour (0, 0, 0, 1): for loading.
    Sprite();
    explicit Sprite(const SpriteAnimationList& animations);
    // Shares the animations; copies every state field and flag.
    Sprite(const Sprite& other);

    Sprite* Create() override;
    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

    void Update(float dt) override;
    void Render(const Math::Frustum&) override { Draw(); }
    void Draw() override;
    void DrawAll() override { Draw(); }

    // Takes the list and starts over: animation 0, frame 0, stopped, looping, white, unflipped.
    void SetAnimations(const SpriteAnimationList& animations);
    std::uint32_t GetAnimationsCount() const { return static_cast<std::uint32_t>(animations.size()); }
    SpriteAnimationHandle GetAnimation(std::uint32_t index) const;
    SpriteAnimationHandle GetCurrentAnimation() const { return GetAnimation(currentAnimation); }
    std::uint32_t GetCurrentAnimationIndex() const { return currentAnimation; }
    Core::String GetCurrentAnimationName() const;
    // The first animation of exactly that name, else 0.
    std::uint32_t GetAnimationIndex(const Core::String& name) const;
    void SetCurrentAnimationIndex(std::uint32_t index, bool restart);
    void SetCurrentAnimationName(const Core::String& name, bool restart);

    std::uint32_t GetCurrentFrameIndex() const { return currentFrame; }
    // A zero frame when the animation has none.
    SpriteFrame GetCurrentFrame() const;
    void SetCurrentFrameIndex(std::uint32_t index, bool force);
    void GoToFirstFrame(bool force) { SetCurrentFrameIndex(0, force); }
    void GoToLastFrame(bool force);
    bool IsEndOfAnimation() const { return endOfAnimation; }

    void SetPlaying(bool play);
    bool IsPlaying() const { return playing; }
    void Pause();
    bool IsPaused() const { return paused; }
    void SetLoop(bool loop_) { loop = loop_; }
    bool GetLoop() const { return loop; }
    void SetAnimationSpeed(float speed_) { speed = speed_; }
    float GetAnimationSpeed() const { return speed; }
    float GetFrameTimer() const { return frameTimer; }

    void SetFlipHorizontal(bool flip) { flipHorizontal = flip; }
    bool GetFlipHorizontal() const { return flipHorizontal; }
    void SetFlipVertical(bool flip) { flipVertical = flip; }
    bool GetFlipVertical() const { return flipVertical; }
    void SetOpacity(float opacity_) { opacity = opacity_; }
    float GetOpacity() const { return opacity; }
    void SetModulationColor(const Color& color) { modulationColor = color; }
    const Color& GetModulationColor() const { return modulationColor; }

    // Steps the current animation by dt seconds (at most one frame).
    void AdvanceAnimation(float dt);
    // Cuts the current frame out of the sheet for the unit quad's 0..1 coordinates.
    Math::Matrix4x4 ComputeTextureMatrix() const;
    // The current frame's box in the world.
    void GetBoundingBox(Math::BoundingBox& box);

private:
    // The current animation when it has frames, else null.
    const SpriteAnimation* GetPlayableAnimation() const;
    Math::Matrix4x4 FrameScale() const;

    SpriteAnimationList animations;
    Color modulationColor{0.0f, 0.0f, 0.0f, 1.0f};
    float opacity = 1.0f;
    float frameTimer = 0.0f;
    float speed = 1.0f;
    std::uint32_t currentFrame = 0;
    std::uint32_t currentAnimation = 0;
    bool endOfAnimation = false;
    bool loop = true;
    bool playing = false;
    bool paused = false;
    bool flipHorizontal = false;
    bool flipVertical = false;
};

using SpriteHandle = Core::ObjectHandle<Sprite>;

// The last component of a stored resource name (either separator), or empty when that is
// empty, "." or "..".
Core::String SafeResourceName(const Core::String& stored);

} // namespace Engine
