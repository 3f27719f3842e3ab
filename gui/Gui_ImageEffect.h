#pragma once
// The effect of every GUI quad: textured (modulated by the vertex colour), alpha-blended,
// alpha-tested so fully transparent pixels leave the scene alone, depth tested but never
// written, unlit. Its one variable is the texture filter.

#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_TexturingState.h"

#include <cstdint>

namespace GUI
{

class ImageEffect : public Renderer::Effect
{
public:
    ImageEffect();
    ~ImageEffect() override;
    ImageEffect(const ImageEffect&) = delete;
    ImageEffect& operator=(const ImageEffect&) = delete;

    // A new effect with this one's filter applied.
    ImageEffect* Create() override;
    std::size_t GetSize() const override { return sizeof(ImageEffect); }

    // The effect's hook: copies the filter into the texture state.
    void ApplyParameters() override { ApplyFilter(); }
    void ApplyFilter();

    // 0 nearest, 1 linear; takes effect at the next ApplyFilter.
    void SetFilter(std::int32_t filter_) { filter = filter_; }
    std::int32_t GetFilter() const { return filter; }
    const Core::ObjectHandle<Renderer::TextureUnit0State>& GetTextureState() const { return textureState; }

private:
    std::int32_t filter = 0;
    Core::ObjectHandle<Renderer::TextureUnit0State> textureState;
};

using ImageEffectHandle = Core::ObjectHandle<ImageEffect>;

} // namespace GUI
