/*
 * Builds a sprite animation's frames from a grid image and answers questions about the engine
 * animation once it exists. Each constructor checks the grid, and the texture where one is given,
 * then Build cuts the texture into equal cells, lays the frames along the rows in index order and
 * makes the engine animation. The setters keep their own copy of the name and loop frames and pass
 * each one on to the engine animation when there is one; the getters prefer the engine animation's
 * values.
 */
#include "framework/Marrowbeck_SpriteAnimation.h"

#include "renderer/Renderer_TextureOGL.h"

#include <algorithm>

namespace Marrowbeck
{

namespace
{
// A negative count gives an empty list, so Build still makes an engine animation when the texture
// is there, only with no frames.
std::vector<float> SameDelays(std::int32_t frameCount, float delay)
{
    return std::vector<float>(static_cast<std::size_t>(std::max(frameCount, 0)), delay);
}
} // namespace

SpriteAnimation::SpriteAnimation(const Core::String& imagePath, std::int32_t columns, std::int32_t rows,
                                 const std::vector<float>& delays)
{
    // The grid divides by columns and rows: without a grid there is nothing to cut.
    if (columns < 1 || rows < 1)
        return;
    Build(Renderer::CreateTexture(imagePath, true), columns, rows, delays);
}

SpriteAnimation::SpriteAnimation(const Core::String& imagePath, std::int32_t columns, std::int32_t rows,
                                 std::int32_t frameCount, float delay)
    : SpriteAnimation(imagePath, columns, rows, SameDelays(frameCount, delay))
{
}

SpriteAnimation::SpriteAnimation(const Renderer::TextureHandle& texture, std::int32_t columns, std::int32_t rows,
                                 std::int32_t frameCount, float delay)
{
    if (columns < 1 || rows < 1 || !texture)
        return;
    Build(texture, columns, rows, SameDelays(frameCount, delay));
}

void SpriteAnimation::Build(const Renderer::TextureHandle& texture, std::int32_t columns, std::int32_t rows,
                            const std::vector<float>& delays)
{
    if (!texture)
        return;
    // This is integer division: a 256 x 128 texture in 4 columns and 2 rows gives 64 x 64 frames,
    // and any leftover pixels at the right or bottom belong to no frame.
    frameWidth = texture->GetWidth() / columns;
    frameHeight = texture->GetHeight() / rows;
    frames.clear();
    frames.reserve(delays.size());
    const auto perRow = static_cast<std::uint32_t>(columns);
    for (std::size_t i = 0; i < delays.size(); ++i)
    {
        const auto index = static_cast<std::uint32_t>(i);
        // Frame i takes cell (i % columns, i / columns), so with 4 columns frame 5 is column 1 of
        // row 1.
        frames.push_back(Engine::SpriteFrame{index % perRow, index / perRow, delays[i]});
    }
    imageName = texture->GetFileName();
    // The engine animation is made only after the frame list is complete, and it is handed the
    // finished list.
    engineAnimation = CORE_NEW Engine::SpriteAnimation(texture, frameWidth, frameHeight, frames);
}

void SpriteAnimation::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "SpriteAnimation");
}

void SpriteAnimation::SetNameValue(const Core::String& value)
{
    name = value;
    if (engineAnimation)
        engineAnimation->SetName(value);
}

Core::String SpriteAnimation::GetNameValue() const
{
    // Without an engine animation, this answers the name stored by SetNameValue.
    return engineAnimation ? engineAnimation->GetName() : name;
}

std::int32_t SpriteAnimation::GetFrameWidthValue() const
{
    return engineAnimation ? engineAnimation->GetFrameWidth() : 0;
}

std::int32_t SpriteAnimation::GetFrameHeightValue() const
{
    return engineAnimation ? engineAnimation->GetFrameHeight() : 0;
}

std::int32_t SpriteAnimation::GetFramesCountValue() const
{
    return engineAnimation ? static_cast<std::int32_t>(engineAnimation->GetFramesCount()) : 0;
}

float SpriteAnimation::GetFrameDelayValue(std::int32_t frame) const
{
    // The negative check comes first, so the unsigned cast only ever sees a non-negative frame.
    if (!engineAnimation || frame < 0 || static_cast<std::uint32_t>(frame) >= engineAnimation->GetFramesCount())
        return 0.0f;
    return engineAnimation->GetFrame(static_cast<std::uint32_t>(frame)).delay;
}

void SpriteAnimation::SetLoopStartingFrameValue(std::int32_t frame)
{
    loopStartingFrame = frame;
    if (engineAnimation)
        engineAnimation->SetLoopStartingFrame(static_cast<std::uint32_t>(frame));
}

std::int32_t SpriteAnimation::GetLoopStartingFrameValue() const
{
    return engineAnimation ? static_cast<std::int32_t>(engineAnimation->GetLoopStartingFrame()) : loopStartingFrame;
}

void SpriteAnimation::SetLoopEndingFrameValue(std::int32_t frame)
{
    loopEndingFrame = frame;
    if (engineAnimation)
        engineAnimation->SetLoopEndingFrame(static_cast<std::uint32_t>(frame));
}

std::int32_t SpriteAnimation::GetLoopEndingFrameValue() const
{
    return engineAnimation ? static_cast<std::int32_t>(engineAnimation->GetLoopEndingFrame()) : loopEndingFrame;
}

} // namespace Marrowbeck
