// The engine's predefined effects. None of them writes depth, so within a view what is
// drawn later lies on top and the render queue's sort order decides the stacking.

#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_States.h"

namespace Renderer
{
namespace
{

// The depth test is on with a less-than compare but writing is off, so nearer depth already in the
// buffer hides these draws, while they never hide later ones.
StateHandle MakeDepthBuffer()
{
    DepthBufferState* state = CORE_NEW DepthBufferState();
    state->enabled = true;
    state->write = false;
    state->compare = CompareLess;
    return StateHandle(state);
}

// Source-alpha over one-minus-source-alpha. For example, alpha 0.25 gives 0.25 of the new color
// plus 0.75 of what was already there.
void SetBlendingOn(AlphaBlendingState& state)
{
    state.enabled = true;
    state.sourceFactor = BlendSourceAlpha;
    state.destinationFactor = BlendOneMinusSourceAlpha;
}

StateHandle MakeAlphaBlending()
{
    AlphaBlendingState* state = CORE_NEW AlphaBlendingState();
    SetBlendingOn(*state);
    return StateHandle(state);
}

// Discards fragments whose alpha is exactly 0.
StateHandle MakeAlphaTesting()
{
    AlphaTestingState* state = CORE_NEW AlphaTestingState();
    state->enabled = true;
    state->compare = CompareNotEqual;
    state->reference = 0.0f;
    return StateHandle(state);
}

StateHandle MakeCullingOff()
{
    CullingState* state = CORE_NEW CullingState();
    state->enabled = false;
    // The face matters only if culling is turned on later; setting it gives the state a defined
    // value.
    state->face = CullBack;
    return StateHandle(state);
}

StateHandle MakeLightingOff()
{
    LightingState* state = CORE_NEW LightingState();
    state->enabled = false;
    // Only the enabled flag turns lighting off. The 0.2 grey ambient matches OpenGL's default
    // light-model ambient.
    state->localViewer = true;
    state->ambient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    return StateHandle(state);
}

StateHandle MakeCurrentColorWhite()
{
    return StateHandle(CORE_NEW CurrentColorState(Color(1.0f, 1.0f, 1.0f, 1.0f)));
}

// Makes unit 0 a two-dimensional texture with no coordinate generation, and uses one wrap mode for
// both S and T.
StateHandle MakeTextureUnit0(std::int32_t environmentMode, std::int32_t filter, std::int32_t wrap)
{
    TextureUnit0State* state = CORE_NEW TextureUnit0State();
    state->enabled = true;
    state->oneDimensional = false;
    state->textureGeneration = false;
    state->environmentMode = environmentMode;
    state->filter = filter;
    state->wrapS = wrap;
    state->wrapT = wrap;
    return StateHandle(state);
}

// One technique with `pass` as its only pass, its restore states built once.
void Finish(Effect& effect, const PassHandle& pass, bool transparent)
{
    TechniqueHandle technique(CORE_NEW Technique());
    technique->AddPass(pass);
    technique->BuildRestoreStates();
    effect.AddTechnique(technique);
    effect.SetTransparent(transparent);
}

// Used by both colored effects. It sets white current color, lighting off, the non-writing depth
// test, blending and the alpha test, and marks the effect as not transparent.
EffectHandle MakeColoredEffect()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    // Every SetState here adds a new class, so the pass applies its states in exactly this call
    // order.
    pass->SetState(MakeCurrentColorWhite());
    pass->SetState(MakeLightingOff());
    pass->SetState(MakeDepthBuffer());
    pass->SetState(MakeAlphaBlending());
    pass->SetState(MakeAlphaTesting());
    Finish(*effect, pass, false);
    return effect;
}

} // namespace

// Untextured: non-writing depth test, blending and culling off. This one is marked transparent.
EffectHandle CreateDefaultEffect()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    pass->SetState(MakeDepthBuffer());
    pass->SetState(MakeAlphaBlending());
    pass->SetState(MakeCullingOff());
    Finish(*effect, pass, true);
    return effect;
}

EffectHandle CreateTexturedAlphaEffect()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    // Linear filtering and repeat wrapping; culling is off. The next function differs only in
    // these choices.
    pass->SetState(MakeTextureUnit0(TextureEnvironmentModulate, TextureFilterLinear, TextureWrapRepeat));
    pass->SetState(MakeDepthBuffer());
    pass->SetState(MakeAlphaBlending());
    pass->SetState(MakeAlphaTesting());
    pass->SetState(MakeLightingOff());
    pass->SetState(MakeCullingOff());
    Finish(*effect, pass, false);
    return effect;
}

EffectHandle CreateTexturedAlphaEffect2()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    // Nearest filtering and edge clamping. This pass adds no culling state, so it never changes
    // culling.
    pass->SetState(
        MakeTextureUnit0(TextureEnvironmentModulate, TextureFilterNearest, TextureWrapClampToEdge));
    pass->SetState(MakeDepthBuffer());
    pass->SetState(MakeAlphaBlending());
    pass->SetState(MakeAlphaTesting());
    pass->SetState(MakeLightingOff());
    Finish(*effect, pass, false);
    return effect;
}

EffectHandle CreateTexturedOpaqueEffect()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    // Replace ignores the current color, so the texture shows unmodulated. The pass has no
    // blending or alpha-test state.
    pass->SetState(MakeTextureUnit0(TextureEnvironmentReplace, TextureFilterLinear, TextureWrapRepeat));
    pass->SetState(MakeDepthBuffer());
    Finish(*effect, pass, false);
    return effect;
}

EffectHandle CreateColoredTexturedEffect()
{
    EffectHandle effect(CORE_NEW Effect());
    PassHandle pass(CORE_NEW Pass());
    pass->SetState(MakeCurrentColorWhite());
    // Like the textured alpha effect but with white current color, edge clamping, and the
    // transparent mark.
    pass->SetState(MakeTextureUnit0(TextureEnvironmentModulate, TextureFilterLinear, TextureWrapClampToEdge));
    pass->SetState(MakeDepthBuffer());
    pass->SetState(MakeAlphaBlending());
    pass->SetState(MakeAlphaTesting());
    pass->SetState(MakeLightingOff());
    pass->SetState(MakeCullingOff());
    Finish(*effect, pass, true);
    return effect;
}

EffectHandle CreateParticleEffect()
{
    // A plain pointer is kept beside the handle so the ParticleEffect-only link calls can be made
    // on it.
    ParticleEffect* particleEffect = CORE_NEW ParticleEffect();
    EffectHandle effect(particleEffect);
    PassHandle pass(CORE_NEW Pass());
    pass->SetState(MakeCurrentColorWhite());
    pass->SetState(MakeTextureUnit0(TextureEnvironmentModulate, TextureFilterLinear, TextureWrapRepeat));
    pass->SetState(MakeDepthBuffer());
    // The pass holds the very object the effect links to, so the per-item factors reach it.
    Core::ObjectHandle<AlphaBlendingState> blending(CORE_NEW AlphaBlendingState());
    particleEffect->SetBlendingLink(blending);
    SetBlendingOn(*particleEffect->GetBlendingLink());
    pass->SetState(StateHandle(blending));
    pass->SetState(MakeAlphaTesting());
    pass->SetState(MakeLightingOff());
    pass->SetState(MakeCullingOff());
    Finish(*effect, pass, true);
    return effect;
}

// Both names build their effect separately through MakeColoredEffect. Each call makes new state
// objects, so changing one effect's states leaves the other as it was.
EffectHandle CreateColoredEffect()
{
    return MakeColoredEffect();
}

EffectHandle CreateColoredEffect2()
{
    return MakeColoredEffect();
}

} // namespace Renderer
