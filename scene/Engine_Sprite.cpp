/*
 * Plays sprite-sheet animations as textured quads in the scene. A SpriteAnimation holds its frames
 * (sheet column, row and delay), a loop range, the frame size in pixels and its sheet texture. It
 * saves the sheet by file name only, so Load rebuilds it under the shared texture folder. A Sprite
 * shares a list of animations and keeps the playback state: Update runs the node callback and then
 * AdvanceAnimation, and Draw scales the parent's world matrix by the frame size, culls, and queues
 * a quad whose texture matrix cuts the current frame out of the sheet. Reads of the current
 * animation go through GetPlayableAnimation, and the frame index is checked against its count
 * before it is used.
 */
#include "scene/Engine_Sprite.h"

#include "core/Core_File.h"
#include "math/Math_Vector4D.h"
#include "pal/PAL_Paths.h"
#include "renderer/Renderer_TextureOGL.h"
#include "scene/Engine_Group.h"
#include "scene/Engine_RenderQueue.h"
#include "scene/Engine_SceneGraph.h"

#include <algorithm>

#include <utility>

namespace Engine
{

CORE_IMPLEMENT_CLASS(SpriteAnimation, "Engine::SpriteAnimation")
CORE_IMPLEMENT_CLASS(Sprite, "Engine::Sprite")

namespace
{
// A function-local static is created on its first call, so the folder can be set or read from any
// file regardless of static initialisation order.
Core::String& TextureFolder()
{
    // Never destroyed: a rendering application released from an exit handler clears it.
    static auto* folder = new Core::String();
    return *folder;
}
} // namespace

void SetTextureFolder(const Core::String& folder)
{
    TextureFolder() = folder;
}

const Core::String& GetTextureFolder()
{
    return TextureFolder();
}

Core::String SafeResourceName(const Core::String& stored)
{
    // Only the last component is kept, so "sheets/hero.png" gives "hero.png"; "." and ".." would
    // still name a directory, so they come back empty.
    Core::String name = Core::GetFileName(stored);
    if (name == "." || name == "..")
        return Core::String();
    return name;
}

// ---- animation ----

SpriteAnimation::SpriteAnimation(const Renderer::TextureHandle& texture_, std::int32_t frameWidth_,
                                 std::int32_t frameHeight_, const SpriteFrameList& frames_)
    : frames(frames_), texture(texture_),
      loopEnd(frames_.empty() ? 0 : static_cast<std::uint32_t>(frames_.size() - 1)), frameWidth(frameWidth_),
      frameHeight(frameHeight_)
{
}

// The field order here is the format Load reads back: frame count, frames, name, sheet file name,
// loop range, frame size. Only the sheet's file name is written, not its directory, and an empty
// name is written when there is no texture.
void SpriteAnimation::Save(Core::File& file)
{
    Core::WriteInt32(file, static_cast<std::int32_t>(frames.size()));
    for (const SpriteFrame& frame : frames)
    {
        Core::WriteUInt32(file, frame.column);
        Core::WriteUInt32(file, frame.row);
        Core::WriteFloat(file, frame.delay);
    }
    file << name;
    file << (texture ? Core::GetFileName(texture->GetFileName()) : Core::String());
    Core::WriteUInt32(file, loopStart);
    Core::WriteUInt32(file, loopEnd);
    Core::WriteInt32(file, frameWidth);
    Core::WriteInt32(file, frameHeight);
}

void SpriteAnimation::Load(Core::File& file)
{
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    // The count is checked against 12 bytes per frame, the size Save writes for one frame (two
    // 32-bit integers and a float), before resize allocates for it.
    if (file.HasFailed() || !file.CheckLength(count, 12))
        return;
    frames.resize(static_cast<std::size_t>(count));
    for (SpriteFrame& frame : frames)
    {
        Core::ReadUInt32(file, frame.column);
        Core::ReadUInt32(file, frame.row);
        Core::ReadFloat(file, frame.delay);
    }
    file >> name;
    Core::String stored;
    file >> stored;
    Core::ReadUInt32(file, loopStart);
    Core::ReadUInt32(file, loopEnd);
    Core::ReadInt32(file, frameWidth);
    Core::ReadInt32(file, frameHeight);
    // After a failed read the texture is left as it was rather than being built from partly read
    // data.
    if (file.HasFailed())
        return;
    // A refused name loads like a missing file: the stand-in picture.
    const Core::String safe = SafeResourceName(stored);
    // Example: folder "Data\Sheets" and stored "art/hero.png" load "Data\Sheets\hero.png"; an
    // empty safe name passes an empty path to CreateTexture.
    texture = Renderer::CreateTexture(safe.empty() ? Core::String() : GetTextureFolder() + "\\" + safe, true);
}

// ---- sprite ----

Sprite::Sprite() = default;

Sprite::Sprite(const SpriteAnimationList& list)
{
    // The playback reset and the unit local box are set only in SetAnimations and Load, not by the
    // default constructor.
    SetAnimations(list);
}

Sprite::Sprite(const Sprite& other)
    : Node(other), animations(other.animations), modulationColor(other.modulationColor), opacity(other.opacity),
      frameTimer(other.frameTimer), speed(other.speed), currentFrame(other.currentFrame),
      currentAnimation(other.currentAnimation), endOfAnimation(other.endOfAnimation), loop(other.loop),
      playing(other.playing), paused(other.paused), flipHorizontal(other.flipHorizontal),
      flipVertical(other.flipVertical)
{
}

Sprite* Sprite::Create()
{
    // Uses the copy constructor, so the clone shares the same SpriteAnimation objects and starts
    // at the same frame, timer and flags.
    return CORE_NEW Sprite(*this);
}

void Sprite::SetAnimations(const SpriteAnimationList& list)
{
    animations = list;
    frameTimer = 0.0f;
    currentAnimation = 0;
    speed = 1.0f;
    currentFrame = 0;
    opacity = 1.0f;
    endOfAnimation = false;
    loop = true;
    playing = false;
    paused = false;
    flipHorizontal = false;
    flipVertical = false;
    modulationColor = Color(1.0f, 1.0f, 1.0f, 1.0f);
    Math::BoundingBox unit;
    // Unit quad with x and y from -0.5 to 0.5 and z from -1 to 0; FrameScale later stretches it to
    // the frame size in pixels.
    unit.SetExtents(Math::Vector3D(-0.5f, -0.5f, -1.0f), Math::Vector3D(0.5f, 0.5f, 0.0f));
    boundingVolume.localBox = unit;
}

SpriteAnimationHandle Sprite::GetAnimation(std::uint32_t index) const
{
    // An index past the list gives an empty handle instead of reading out of range.
    return index < animations.size() ? animations[index] : SpriteAnimationHandle();
}

Core::String Sprite::GetCurrentAnimationName() const
{
    const SpriteAnimation* animation = GetAnimation(currentAnimation).Get();
    return animation ? animation->GetName() : Core::String();
}

std::uint32_t Sprite::GetAnimationIndex(const Core::String& wanted) const
{
    for (std::uint32_t i = 0; i < animations.size(); ++i)
        if (animations[i] && animations[i]->GetName() == wanted)
            return i;
    // Not found also returns 0, so it cannot be told from a match at index 0;
    // SetCurrentAnimationName with an unknown name switches to animation 0.
    return 0;
}

void Sprite::SetCurrentAnimationIndex(std::uint32_t index, bool restart)
{
    if (index >= animations.size())
        return;
    // With restart the index is taken even if it is already current, and frame, timer and end flag
    // reset only when the new animation has frames; neither path changes the playing flag.
    if (restart)
    {
        currentAnimation = index;
        if (animations[index] && animations[index]->GetFramesCount() > 0)
        {
            frameTimer = 0.0f;
            currentFrame = 0;
            endOfAnimation = false;
        }
        return;
    }
    // Without restart, choosing the current animation again keeps its frame and timer.
    if (index == currentAnimation)
        return;
    currentAnimation = index;
    // Whatever the new animation holds, the frame index must not point past its frames.
    if (!GetPlayableAnimation())
        currentFrame = 0;
    // Forced, so frame 0 and a zero timer are set even when currentFrame is already 0; it does
    // nothing when the new animation has no frames.
    SetCurrentFrameIndex(0, true);
}

void Sprite::SetCurrentAnimationName(const Core::String& name_, bool restart)
{
    SetCurrentAnimationIndex(GetAnimationIndex(name_), restart);
}

const SpriteAnimation* Sprite::GetPlayableAnimation() const
{
    if (currentAnimation >= animations.size())
        return nullptr;
    const SpriteAnimation* animation = animations[currentAnimation].Get();
    // A null handle and an animation with no frames both count as none, so callers that get a
    // pointer can read frame 0.
    return animation && animation->GetFramesCount() > 0 ? animation : nullptr;
}

SpriteFrame Sprite::GetCurrentFrame() const
{
    const SpriteAnimation* animation = GetPlayableAnimation();
    // Without a playable animation, or with an index not below the count, a default frame (column
    // 0, row 0, delay 0) is returned.
    if (!animation || currentFrame >= animation->GetFramesCount())
        return SpriteFrame();
    return animation->GetFrame(currentFrame);
}

void Sprite::SetCurrentFrameIndex(std::uint32_t index, bool force)
{
    const SpriteAnimation* animation = GetPlayableAnimation();
    if (!animation || index >= animation->GetFramesCount())
        return;
    // Without force, choosing the current frame keeps the accumulated timer; the end flag is
    // cleared either way.
    if (force || index != currentFrame)
    {
        currentFrame = index;
        frameTimer = 0.0f;
    }
    endOfAnimation = false;
}

void Sprite::GoToLastFrame(bool force)
{
    const SpriteAnimation* animation = GetPlayableAnimation();
    if (animation)
        SetCurrentFrameIndex(animation->GetFramesCount() - 1, force);
}

void Sprite::SetPlaying(bool play)
{
    if (play)
    {
        // Only starting a stopped, unpaused sprite whose animation has ended rewinds to frame 0;
        // resuming after Pause keeps the frame.
        if (!playing && !paused && endOfAnimation)
            currentFrame = 0;
        playing = true;
    }
    else
    {
        playing = false;
        // Stopping rewinds to frame 0 but leaves the timer as it is.
        currentFrame = 0;
    }
    paused = false;
}

void Sprite::Pause()
{
    playing = false;
    paused = true;
}

void Sprite::Update(float dt)
{
    // The node callback runs first, so it can change the animation or the playing state before
    // this step.
    RunUpdateCallback(dt);
    AdvanceAnimation(dt);
}

void Sprite::AdvanceAnimation(float dt)
{
    const SpriteAnimation* animation = GetPlayableAnimation();
    if (!animation || !playing)
        return;
    const std::uint32_t count = animation->GetFramesCount();
    // Covers a frame index left from a longer animation or read from a file.
    if (currentFrame >= count)
        currentFrame = 0;
    endOfAnimation = false;
    frameTimer += speed * dt;
    // At most one frame per call, and the timer restarts at 0 instead of keeping the excess: with
    // delay 0.1, speed 1 and dt 0.25 one frame advances and 0.15 seconds are dropped.
    if (animation->GetFrame(currentFrame).delay < frameTimer)
    {
        ++currentFrame;
        frameTimer = 0.0f;
    }
    std::uint32_t first;
    std::uint32_t limit;
    // Example: 5 frames, loop start 2, loop end 9 give limit = min(10, 5) = 5 and first = min(2,
    // 4) = 2, so stepping past frame 4 goes back to 2. The 64-bit sum keeps a loop end equal to
    // the largest 32-bit value from wrapping to 0.
    if (loop)
    {
        // Loop settings are stored unchecked: keep them within the frames here.
        limit = std::min<std::uint64_t>(static_cast<std::uint64_t>(animation->GetLoopEndingFrame()) + 1, count);
        first = std::min(animation->GetLoopStartingFrame(), count - 1);
    }
    else
    {
        // Without loop, stepping past the last frame holds on it (first = count - 1), marks the
        // end and stops playing.
        limit = count;
        first = count - 1;
    }
    if (currentFrame >= limit)
    {
        currentFrame = first;
        endOfAnimation = true;
        if (!loop)
            playing = false;
    }
}

Math::Matrix4x4 Sprite::FrameScale() const
{
    // The width and height are negated to mirror the quad; with no playable animation both are 0.
    const SpriteAnimation* animation = GetPlayableAnimation();
    float width = animation ? static_cast<float>(animation->GetFrameWidth()) : 0.0f;
    float height = animation ? static_cast<float>(animation->GetFrameHeight()) : 0.0f;
    if (flipHorizontal)
        width = -width;
    if (flipVertical)
        height = -height;
    Math::Matrix4x4 scale;
    scale.MakeScale(width, height, 1.0f);
    return scale;
}

Math::Matrix4x4 Sprite::ComputeTextureMatrix() const
{
    const SpriteAnimation* animation = GetPlayableAnimation();
    if (!animation)
        return Math::Matrix4x4();
    const Renderer::TextureHandle& texture = animation->GetTexture();
    const int textureWidth = texture ? texture->GetWidth() : 0;
    const int textureHeight = texture ? texture->GetHeight() : 0;
    // The frame size as a fraction of the sheet; a sheet of zero size gives 0 instead of a
    // division. Example: 32x32 frames on a 256x128 sheet give sx = 0.125 and sy = 0.25.
    const float sx = textureWidth > 0 ? static_cast<float>(animation->GetFrameWidth()) / textureWidth : 0.0f;
    const float sy = textureHeight > 0 ? static_cast<float>(animation->GetFrameHeight()) / textureHeight : 0.0f;
    const SpriteFrame frame = GetCurrentFrame();
    // Translation (column x sx, row x sy) times scale (sx, sy, 1), written out.
    Math::Matrix4x4 result;
    result.m[0] = sx;
    result.m[5] = sy;
    // In that example, column 3 and row 1 shift the coordinates by (0.375, 0.25).
    result.m[12] = static_cast<float>(frame.column & 0xFF) * sx;
    result.m[13] = static_cast<float>(frame.row & 0xFF) * sy;
    return result;
}

void Sprite::GetBoundingBox(Math::BoundingBox& box)
{
    // With no parent the default matrix is used; the unit local box is moved by parent times frame
    // scale and read back from currentBox.
    const Math::Matrix4x4 parentWorld = parent ? parent->GetTransform() : Math::Matrix4x4();
    Math::Matrix4x4 world;
    parentWorld.Multiply(FrameScale(), world);
    boundingVolume.Transform(world);
    box = boundingVolume.currentBox;
}

void Sprite::Draw()
{
    if (!visible)
        return;
    const SpriteAnimation* animation = GetPlayableAnimation();
    RenderQueue* queue = RenderQueue::GetInstance();
    if (!animation || !queue)
        return;
    const Math::Matrix4x4& parentWorld = parent ? parent->GetWorldTransform() : Math::Matrix4x4::Identity();
    RenderItem item;
    // Parent world times the frame scale: the first two columns scaled.
    const Math::Matrix4x4 scale = FrameScale();
    item.worldMatrix = parentWorld;
    // Only m[0] and m[5] of FrameScale differ from identity, so scaling column 0 by the width and
    // column 1 by the height equals parentWorld times the scale. Example: width 32 turns the
    // quad's -0.5..0.5 into -16..16 along the parent's x axis.
    for (int row = 0; row < 4; ++row)
    {
        item.worldMatrix.m[row] *= scale.m[0];
        item.worldMatrix.m[4 + row] *= scale.m[5];
    }
    // Overlay sprites skip culling; the others move the bounding volume by the draw matrix and are
    // dropped when the scene graph finds it outside the view.
    if (!overlay)
    {
        boundingVolume.Transform(item.worldMatrix);
        const SceneGraph* sceneGraph = GetCurrentSceneGraph();
        if (sceneGraph && sceneGraph->IsOutsideView(boundingVolume.currentBox))
            return;
    }
    item.textureMatrix = ComputeTextureMatrix();
    // Opacity replaces the modulation colour's own alpha.
    item.color = Color(modulationColor.r, modulationColor.g, modulationColor.b, opacity);
    item.texture = animation->GetTexture();
    item.batchIndex = 0;
    item.primitiveType = 4;
    item.overlay = overlay;
    item.quad = true;
    queue->AddItem(std::move(item));
}

void Sprite::Save(Core::File& file)
{
    // After the Node data, in the order Load reads: animation count and objects, colour, opacity,
    // timer, speed, frame and animation indices, then six one-byte flags.
    Node::Save(file);
    Core::WriteInt32(file, static_cast<std::int32_t>(animations.size()));
    for (const auto& animation : animations)
        file.WriteObject(animation.Get());
    Math::WriteVector4D(file, modulationColor);
    Core::WriteFloat(file, opacity);
    Core::WriteFloat(file, frameTimer);
    Core::WriteFloat(file, speed);
    Core::WriteUInt32(file, currentFrame);
    Core::WriteUInt32(file, currentAnimation);
    for (bool flag : {endOfAnimation, loop, playing, paused, flipHorizontal, flipVertical})
        file.Write8(flag ? 1 : 0);
}

void Sprite::Load(Core::File& file)
{
    Node::Load(file);
    std::int32_t count = 0;
    Core::ReadInt32(file, count);
    if (file.HasFailed() || !file.CheckLength(count, 1))
        return;
    for (std::int32_t i = 0; i < count && !file.HasFailed(); ++i)
    {
        SpriteAnimationHandle animation;
        Core::ReadHandle(file, animation);
        // Null handles read back are dropped, so later indices shift down; the checks at the end
        // of Load keep the indices within the list.
        if (animation)
            animations.push_back(animation);
    }
    Math::ReadVector4D(file, modulationColor);
    Core::ReadFloat(file, opacity);
    Core::ReadFloat(file, frameTimer);
    Core::ReadFloat(file, speed);
    Core::ReadUInt32(file, currentFrame);
    Core::ReadUInt32(file, currentAnimation);
    // Same flag order as Save; any non-zero byte reads as true.
    bool* flags[6] = {&endOfAnimation, &loop, &playing, &paused, &flipHorizontal, &flipVertical};
    for (bool* flag : flags)
    {
        std::uint8_t byte = *flag ? 1 : 0;
        file.Read8(byte);
        *flag = byte != 0;
    }
    // The draw scales the unit quad by the frame size, so that is the box to move.
    Math::BoundingBox unit;
    unit.SetExtents(Math::Vector3D(-0.5f, -0.5f, -1.0f), Math::Vector3D(0.5f, 0.5f, 0.0f));
    boundingVolume.localBox = unit;
    // Indices from the file are not trusted: past their counts they start over at 0.
    if (currentAnimation >= animations.size())
        currentAnimation = 0;
    const SpriteAnimation* animation = GetAnimation(currentAnimation).Get();
    if (!animation || currentFrame >= animation->GetFramesCount())
        currentFrame = 0;
}

} // namespace Engine
