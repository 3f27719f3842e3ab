// Saved games and peers' payloads through the sprite's readers: the saved form (sprites with
// their animations and display objects by class name) and the per-frame network state. The
// first byte chooses the reader. Whatever is read must
// animate, update, save and clone without a fault; nothing may leak. Textures are made without
// a graphics context.

#include "core/Core_File.h"
#include "framework/Marrowbeck_Sprite.h"
#include "renderer/Renderer_TextureOGL.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <cstdint>
#include <vector>

namespace
{

void Exercise(Marrowbeck::Sprite& sprite)
{
    sprite.PlayAnimation(true);
    sprite.SetCurrentAnimationIndexValue(sprite.GetAnimationsCountValue() - 1, true);
    sprite.GoToLastFrameValue(true);
    sprite.GetCurrentFrameDelayValue();
    sprite.GetFrameWidthValue(sprite.GetCurrentAnimationIndexValue());
    sprite.SetCollisionActorIndexValue(0);
    sprite.Update(0.5f);
    if (const Engine::SpriteHandle& node = sprite.GetEngineSprite())
    {
        node->Update(0.5f);
        Math::BoundingBox box;
        node->GetBoundingBox(box);
        node->ComputeTextureMatrix();
    }
    Core::MemoryFile saved;
    saved.WriteObject(&sprite);
    Core::MemoryFile state;
    sprite.NetworkSyncSend(state);
    Marrowbeck::SpriteHandle clone(sprite.Create());
    clone->Update(0.1f);
    sprite.SetVisibleCollisionDataValue(false);
    sprite.SetVisibleBoundingRectangleValue(false);
}

void FuzzSaved(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Marrowbeck::SpriteHandle> read;
    for (int i = 0; i < 4 && !file.HasFailed() && file.GetBytesLeft() > 0; ++i)
    {
        Marrowbeck::SpriteHandle sprite(file.ReadObjectAs<Marrowbeck::Sprite>());
        if (!sprite)
            break;
        Exercise(*sprite);
        read.push_back(sprite);
    }
}

Marrowbeck::SpriteHandle TwoAnimations()
{
    const Renderer::TextureHandle sheet = Renderer::CreateTexture("walk.png", true);
    Marrowbeck::SpriteAnimationHandle walk(new Marrowbeck::SpriteAnimation(sheet, 4, 2, 6, 0.1f));
    walk->SetNameValue("walk");
    Marrowbeck::SpriteAnimationHandle jump(new Marrowbeck::SpriteAnimation(sheet, 2, 1, 2, 0.0f));
    jump->SetNameValue("jump");
    return Marrowbeck::SpriteHandle(new Marrowbeck::Sprite(Marrowbeck::SpriteAnimationList{walk, jump}));
}

void FuzzState(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    Marrowbeck::SpriteHandle sprite = TwoAnimations();
    sprite->NetworkSyncReceive(file);
    Exercise(*sprite);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The kinds are made by class name only: keep their registrations in the program.
    static Core::Object* (*const kinds[])() = {&Marrowbeck::Sprite::CreateInstance, &Marrowbeck::Line::CreateInstance,
                                              &Marrowbeck::Circle::CreateInstance};
    (void)kinds;
    static Renderer::Testing::FakeTextureScope textures;
    if (size == 0)
        return 0;
    if (data[0] % 2 == 0)
        FuzzSaved(data + 1, size - 1);
    else
        FuzzState(data + 1, size - 1);
    return 0;
}
