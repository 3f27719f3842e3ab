#pragma once
// How a thing is drawn: techniques of render-state passes and 32 texture slots. The render
// queue draws with pass 0 of technique 0 and binds slot 1 to texture unit 0.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_PoolStdAllocator.h"
#include "renderer/Renderer_AlphaBlendingState.h"
#include "renderer/Renderer_ITexture.h"
#include "renderer/Renderer_StateCodes.h"
#include "renderer/Renderer_Technique.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Renderer
{

inline constexpr unsigned int EffectTextureSlotCount = 32;

class Effect : public Core::Object
{
public:
    Effect() = default;
    // Shares the source's textures; techniques are copied through Technique::Create.
    Effect(const Effect& other);
    Effect& operator=(const Effect&) = delete;

    Effect* Create() override;
    std::size_t GetSize() const override { return sizeof(Effect); }

    // Called after a particle item's blend factors were written and before the pass is applied.
    virtual void ApplyParameters();

    // An empty reference is not added.
    void AddTechnique(const TechniqueHandle& technique);
    // Empty for an index at or beyond the count.
    TechniqueHandle GetTechnique(unsigned int index) const;
    unsigned int GetTechniqueCount() const { return static_cast<unsigned int>(techniques.size()); }

    // Slots 0-31; other indices are ignored (and read as empty).
    void SetTexture(unsigned int index, const TextureHandle& texture);
    TextureHandle GetTexture(unsigned int index) const;

    // Items whose effect is transparent are sorted by depth and drawn after the opaque ones.
    void SetTransparent(bool transparent) { this->transparent = transparent; }
    bool IsTransparent() const { return transparent; }

private:
    std::vector<TechniqueHandle, Core::PoolStdAllocator<TechniqueHandle>> techniques;
    std::array<TextureHandle, EffectTextureSlotCount> textures;
    bool transparent = false;
};

// Draws particles with blend factors the render queue sets per item: ApplyParameters writes
// them into the blending state that the effect's pass holds.
class ParticleEffect : public Effect
{
public:
    ParticleEffect() = default;
    // As for an effect, with the source's factors; the copy has no blending link.
    ParticleEffect(const ParticleEffect& other);

    ParticleEffect* Create() override;
    std::size_t GetSize() const override { return sizeof(ParticleEffect); }

    // Without a blending link (as in a copy) nothing changes.
    void ApplyParameters() override;

    void SetBlendingLink(const Core::ObjectHandle<AlphaBlendingState>& blending) { blendingLink = blending; }
    const Core::ObjectHandle<AlphaBlendingState>& GetBlendingLink() const { return blendingLink; }

    void SetSourceFactor(std::int32_t factor) { sourceFactor = factor; }
    std::int32_t GetSourceFactor() const { return sourceFactor; }
    void SetDestinationFactor(std::int32_t factor) { destinationFactor = factor; }
    std::int32_t GetDestinationFactor() const { return destinationFactor; }

private:
    Core::ObjectHandle<AlphaBlendingState> blendingLink;
    std::int32_t sourceFactor = BlendSourceAlpha;
    std::int32_t destinationFactor = BlendOneMinusSourceAlpha;
};

using EffectHandle = Core::ObjectHandle<Effect>;

// The predefined effects: one technique with one pass each.
EffectHandle CreateDefaultEffect();
EffectHandle CreateTexturedAlphaEffect();
EffectHandle CreateTexturedAlphaEffect2();
EffectHandle CreateTexturedOpaqueEffect();
EffectHandle CreateColoredTexturedEffect();
EffectHandle CreateParticleEffect(); // a ParticleEffect
EffectHandle CreateColoredEffect();
EffectHandle CreateColoredEffect2();

} // namespace Renderer
