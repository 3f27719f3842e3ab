/*
 * Copies and clones effects, and gives bounds-checked access to their techniques and texture
 * slots. The particle effect has a hook that pushes its blend factors into a linked blending
 * state.
 */
#include "renderer/Renderer_Effect.h"

namespace Renderer
{

Effect::Effect(const Effect& other)
    : Core::Object(other), textures(other.textures), transparent(other.transparent)
{
    // Reserves once, then appends each technique's Create result in the source's order.
    techniques.reserve(other.techniques.size());
    for (const TechniqueHandle& technique : other.techniques)
        techniques.push_back(TechniqueHandle(technique->Create()));
}

Effect* Effect::Create()
{
    return CORE_NEW Effect(*this);
}

void Effect::ApplyParameters() {}

void Effect::AddTechnique(const TechniqueHandle& technique)
{
    // Empty handles are dropped, so the copy constructor can dereference every stored technique.
    if (technique)
        techniques.push_back(technique);
}

TechniqueHandle Effect::GetTechnique(unsigned int index) const
{
    if (index >= techniques.size())
        return TechniqueHandle();
    return techniques[index];
}

void Effect::SetTexture(unsigned int index, const TextureHandle& texture)
{
    if (index < EffectTextureSlotCount)
        textures[index] = texture;
}

TextureHandle Effect::GetTexture(unsigned int index) const
{
    if (index >= EffectTextureSlotCount)
        return TextureHandle();
    return textures[index];
}

ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Effect(other), sourceFactor(other.sourceFactor), destinationFactor(other.destinationFactor)
{
}

ParticleEffect* ParticleEffect::Create()
{
    return CORE_NEW ParticleEffect(*this);
}

void ParticleEffect::ApplyParameters()
{
    if (!blendingLink)
        return;
    // Both factors are written on every call, overwriting whatever the linked state held.
    blendingLink->sourceFactor = sourceFactor;
    blendingLink->destinationFactor = destinationFactor;
}

} // namespace Renderer
