/*
 * Checks the GUI image effect: its one technique has one pass of five render states in a fixed
 * order (texture unit 0, depth buffer, alpha blending, alpha testing, lighting) and five restore
 * states. A filter set on the effect reaches the shared texture state only through
 * ApplyParameters, and Create copies the filter into a texture state of its own. The drawing test
 * queues an image record and a text record and reads the renderer's call log: each DrawRange comes
 * after all five setters and is followed by an alpha testing setter from the restore states,
 * leaving testing and blending off and depth writes on.
 */
#include "GuiTestSupport.h"

#include "gui/Gui_ImageEffect.h"
#include "renderer/Renderer_States.h"

namespace
{

using namespace GuiTesting;

TEST(GuiImageEffect, OnePassOfTexturedBlendedTestedUnlitStates)
{
    Core::ObjectHandle<GUI::ImageEffect> effect(new GUI::ImageEffect());
    ASSERT_EQ(effect->GetTechniqueCount(), 1u);
    const Renderer::TechniqueHandle technique = effect->GetTechnique(0);
    ASSERT_EQ(technique->GetPassCount(), 1u);
    const Renderer::PassHandle pass = technique->GetPass(0);
    // The indices below depend on this order; a state added or moved shifts every cast.
    ASSERT_EQ(pass->GetStateCount(), 5u);
    EXPECT_EQ(technique->GetRestoreStateCount(), 5u);

    auto* texture = dynamic_cast<Renderer::TextureUnit0State*>(pass->GetState(0).Get());
    ASSERT_NE(texture, nullptr);
    // The pass holds the same texture state object the effect exposes, so changing that state
    // changes what the pass applies.
    EXPECT_EQ(texture, effect->GetTextureState().Get());
    EXPECT_TRUE(texture->enabled);
    EXPECT_EQ(texture->environmentMode, Renderer::TextureEnvironmentModulate);
    EXPECT_EQ(texture->filter, Renderer::TextureFilterNearest);
    EXPECT_EQ(texture->wrapS, Renderer::TextureWrapClampToEdge);
    EXPECT_EQ(texture->wrapT, Renderer::TextureWrapClampToEdge);
    EXPECT_FALSE(texture->oneDimensional);
    EXPECT_FALSE(texture->textureGeneration);

    auto* depth = dynamic_cast<Renderer::DepthBufferState*>(pass->GetState(1).Get());
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->compare, Renderer::CompareLess);
    EXPECT_TRUE(depth->enabled);
    // Depth is tested against the scene but never written, so GUI quads do not hide each other
    // through the depth buffer.
    EXPECT_FALSE(depth->write);

    auto* blending = dynamic_cast<Renderer::AlphaBlendingState*>(pass->GetState(2).Get());
    ASSERT_NE(blending, nullptr);
    EXPECT_EQ(blending->sourceFactor, Renderer::BlendSourceAlpha);
    EXPECT_EQ(blending->destinationFactor, Renderer::BlendOneMinusSourceAlpha);
    EXPECT_TRUE(blending->enabled);

    auto* testing = dynamic_cast<Renderer::AlphaTestingState*>(pass->GetState(3).Get());
    ASSERT_NE(testing, nullptr);
    // With compare not-equal and reference 0, fragments whose alpha is exactly 0 fail the test and
    // are dropped.
    EXPECT_EQ(testing->compare, Renderer::CompareNotEqual);
    EXPECT_EQ(testing->reference, 0.0f);
    EXPECT_TRUE(testing->enabled);

    auto* lighting = dynamic_cast<Renderer::LightingState*>(pass->GetState(4).Get());
    ASSERT_NE(lighting, nullptr);
    EXPECT_EQ(lighting->ambient, Color(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_TRUE(lighting->localViewer);
    // The lighting state is in the pass but disabled, so the quads are drawn unlit.
    EXPECT_FALSE(lighting->enabled);
}

TEST(GuiImageEffect, TheFilterReachesTheTextureStateOnlyWhenApplied)
{
    Core::ObjectHandle<GUI::ImageEffect> effect(new GUI::ImageEffect());
    effect->SetFilter(Renderer::TextureFilterLinear);
    // SetFilter alone leaves the texture state at nearest.
    EXPECT_EQ(effect->GetTextureState()->filter, Renderer::TextureFilterNearest);
    effect->ApplyParameters(); // the effect's hook
    EXPECT_EQ(effect->GetTextureState()->filter, Renderer::TextureFilterLinear);
    Core::ObjectHandle<Renderer::Effect> copy(effect->Create());
    auto* copied = dynamic_cast<GUI::ImageEffect*>(copy.Get());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->GetTextureState()->filter, Renderer::TextureFilterLinear);
    // The copy has its own texture state, so a filter applied to one effect does not reach the
    // other.
    EXPECT_NE(copied->GetTextureState(), effect->GetTextureState());
}

class ImageEffectDrawTest : public GuiTest
{
};

TEST_F(ImageEffectDrawTest, EachRecordIsDrawnUnderTheStatesAndTheyAreRestoredAfter)
{
    Core::ObjectHandle<GUI::ImageRenderContext> quad(new GUI::ImageRenderContext());
    graphics.SetupImage(*quad, GUI::TRectangle(10, 10, 20, 20), Renderer::CreateTexture("quad.png", false));
    Core::ObjectHandle<Engine::StringRenderContext> text(new Engine::StringRenderContext());
    // The text record uses the graphics' image effect, so both records draw under the same states;
    // six indices over four vertices make two triangles.
    text->effect = graphics.GetImageEffect();
    text->texture = Renderer::CreateTexture("font.png", false);
    text->vertices.resize(4);
    text->texCoords.resize(4);
    text->indices = {0, 1, 2, 0, 2, 3};
    graphics.SubmitImage(*quad);
    graphics.SubmitText(*text);
    ASSERT_EQ(Queued().size(), 2u);
    // Clearing the log drops the calls made while setting up, so only those of the draw below are
    // searched.
    renderer->ClearLog();
    queue.DrawScreenObjects();

    const auto draws = renderer->FindCalls("DrawRange");
    ASSERT_EQ(draws.size(), 2u);
    std::size_t from = 0;
    for (int record = 0; record < 2; ++record)
    {
        const std::ptrdiff_t draw = renderer->IndexOfCall("DrawRange", from);
        ASSERT_GE(draw, 0);
        // Applied before the draw, with the effect's values.
        for (const char* setter : {"SetTextureUnit0State", "SetDepthBuffer", "SetAlphaBlending", "SetAlphaTesting",
                                   "SetLighting"})
        {
            const std::ptrdiff_t at = renderer->IndexOfCall(setter, from);
            EXPECT_GE(at, 0) << setter;
            EXPECT_LT(at, draw) << setter;
        }
        // Put back after it: the restore states carry the defaults.
        const std::ptrdiff_t restore = renderer->IndexOfCall("SetAlphaTesting", static_cast<std::size_t>(draw));
        ASSERT_GT(restore, draw) << renderer->DumpLog();
        // The next record's search starts past this restore, so its setters and draw are not
        // confused with the first record's.
        from = static_cast<std::size_t>(restore) + 1;
    }
    // After both records the renderer holds the restore states' values.
    Renderer::AlphaTestingState testing;
    renderer->GetAlphaTesting(testing);
    EXPECT_FALSE(testing.enabled);
    Renderer::DepthBufferState depth;
    renderer->GetDepthBuffer(depth);
    EXPECT_TRUE(depth.write);
    Renderer::AlphaBlendingState blending;
    renderer->GetAlphaBlending(blending);
    EXPECT_FALSE(blending.enabled);
}

} // namespace
