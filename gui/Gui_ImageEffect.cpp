/*
 * Builds the single-pass technique every GUI quad is drawn with and keeps a handle to that pass's
 * texture state, so the filter can change after construction. Create gives a fresh effect this
 * effect's filter and pushes it into the new texture state. ApplyFilter does the same for an
 * existing effect whenever its parameters are applied.
 */
#include "gui/Gui_ImageEffect.h"

#include "renderer/Renderer_States.h"

namespace GUI
{

ImageEffect::ImageEffect()
{
    Renderer::TechniqueHandle technique(CORE_NEW Renderer::Technique());
    Renderer::PassHandle pass(CORE_NEW Renderer::Pass());

    textureState = CORE_NEW Renderer::TextureUnit0State();
    textureState->enabled = true;
    textureState->environmentMode = Renderer::TextureEnvironmentModulate;
    // The filter member still holds its default here; a later SetFilter takes effect only through
    // ApplyFilter.
    textureState->filter = filter;
    textureState->wrapS = Renderer::TextureWrapClampToEdge;
    textureState->wrapT = Renderer::TextureWrapClampToEdge;
    textureState->oneDimensional = false;
    textureState->textureGeneration = false;
    // The state lives both in the pass and in textureState, so ApplyFilter can edit it in place
    // without rebuilding the pass.
    pass->SetState(Renderer::StateHandle(textureState.Get()));

    Renderer::DepthBufferState* depth = CORE_NEW Renderer::DepthBufferState();
    depth->compare = Renderer::CompareLess;
    depth->enabled = true;
    depth->write = false;
    pass->SetState(Renderer::StateHandle(depth));

    Renderer::AlphaBlendingState* blending = CORE_NEW Renderer::AlphaBlendingState();
    blending->sourceFactor = Renderer::BlendSourceAlpha;
    blending->destinationFactor = Renderer::BlendOneMinusSourceAlpha;
    blending->enabled = true;
    pass->SetState(Renderer::StateHandle(blending));

    Renderer::AlphaTestingState* testing = CORE_NEW Renderer::AlphaTestingState();
    testing->compare = Renderer::CompareNotEqual;
    testing->reference = 0.0f;
    testing->enabled = true;
    pass->SetState(Renderer::StateHandle(testing));

    Renderer::LightingState* lighting = CORE_NEW Renderer::LightingState();
    lighting->ambient = Color(0.2f, 0.2f, 0.2f, 1.0f);
    lighting->localViewer = true;
    lighting->enabled = false;
    pass->SetState(Renderer::StateHandle(lighting));

    technique->AddPass(pass);
    technique->BuildRestoreStates();
    AddTechnique(technique);
}

ImageEffect::~ImageEffect() = default;

ImageEffect* ImageEffect::Create()
{
    ImageEffect* effect = CORE_NEW ImageEffect();
    // Without ApplyFilter the new texture state would keep the filter its constructor copied, not
    // this one's.
    effect->filter = filter;
    effect->ApplyFilter();
    return effect;
}

void ImageEffect::ApplyFilter()
{
    textureState->filter = filter;
}

} // namespace GUI
