#pragma once
// One animation of a sprite as the level editor describes it: an image cut into a grid of
// equal frames, run along a row and on to the next, each frame shown for its own delay. It
// builds the engine animation that actually plays and answers questions about it.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "renderer/Renderer_ITexture.h"
#include "scene/Engine_Sprite.h"

#include <cstdint>
#include <vector>

namespace Marrowbeck
{

class SpriteAnimation : public Core::Object
{
public:
    // No engine animation, empty strings.
    SpriteAnimation() = default;
    // One frame per delay. Columns or rows below 1 build no engine animation (the image is
    // not loaded either).
    SpriteAnimation(const Core::String& imagePath, std::int32_t columns, std::int32_t rows,
                    const std::vector<float>& delays);
    // `frameCount` frames (none when negative), all shown for `delay`.
    SpriteAnimation(const Core::String& imagePath, std::int32_t columns, std::int32_t rows, std::int32_t frameCount,
                    float delay);
    // The same with a texture already made; a null texture builds nothing.
    SpriteAnimation(const Renderer::TextureHandle& texture, std::int32_t columns, std::int32_t rows,
                    std::int32_t frameCount, float delay);

    LuaScript* GetScript() override { return nullptr; }
    void PushToScript(lua_State* state) override;

    // Each getter answers the engine animation's value when there is one.
    void SetNameValue(const Core::String& value);
    Core::String GetNameValue() const;
    std::int32_t GetFrameWidthValue() const;
    std::int32_t GetFrameHeightValue() const;
    std::int32_t GetFramesCountValue() const;
    // 0 without an engine animation and for a frame outside the animation.
    float GetFrameDelayValue(std::int32_t frame) const;
    void SetLoopStartingFrameValue(std::int32_t frame);
    std::int32_t GetLoopStartingFrameValue() const;
    void SetLoopEndingFrameValue(std::int32_t frame);
    std::int32_t GetLoopEndingFrameValue() const;

    const Engine::SpriteAnimationHandle& GetEngineAnimation() const { return engineAnimation; }
    const Engine::SpriteFrameList& GetFrames() const { return frames; }
    // The texture's file name as the texture reports it.
    const Core::String& GetImageName() const { return imageName; }

private:
    // Cuts the texture into columns x rows cells and gives frame i delay i.
    void Build(const Renderer::TextureHandle& texture, std::int32_t columns, std::int32_t rows,
               const std::vector<float>& delays);

    Engine::SpriteAnimationHandle engineAnimation;
    Engine::SpriteFrameList frames;
    Core::String imageName;
    Core::String name;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    std::int32_t loopStartingFrame = 0;
    std::int32_t loopEndingFrame = 0;
};

using SpriteAnimationHandle = Core::ObjectHandle<SpriteAnimation>;
using SpriteAnimationList = std::vector<SpriteAnimationHandle>;

} // namespace Marrowbeck
