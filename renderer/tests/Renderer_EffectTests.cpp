/*
 * Checks the effect classes: a pass holds at most one state per state class, a technique builds
 * restore states from its passes, and each predefined effect carries a fixed list of states. A
 * recording renderer from CreateRecordingRenderer acts as the current renderer. Save, apply and
 * restore calls reach it, it logs each call, and it keeps a state block that the tests compare
 * before and after. State contents are compared as the number lists that GetStateValues produces,
 * and classes are compared by their dynamic type.
 */
#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_States.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace
{

using namespace Renderer;
using Renderer::Testing::CreateRecordingRenderer;
using Renderer::Testing::GetStateValues;

// typeid on the dereferenced State yields its dynamic class, because State is polymorphic (it is
// the source of dynamic_cast below). This lets the tests tell, for example, TextureUnit0State from
// TextureUnit1State.
std::type_index TypeOf(const StateHandle& handle)
{
    const State& state = *handle;
    return typeid(state);
}

std::vector<std::type_index> ClassesOf(const Pass& pass)
{
    std::vector<std::type_index> classes;
    for (unsigned int i = 0; i < pass.GetStateCount(); ++i)
        classes.push_back(TypeOf(pass.GetState(i)));
    return classes;
}

// Restore states need not follow any pass's slot order, so callers sort this list before comparing
// it.
std::vector<std::type_index> RestoreClassesOf(const Technique& technique)
{
    std::vector<std::type_index> classes;
    for (unsigned int i = 0; i < technique.GetRestoreStateCount(); ++i)
        classes.push_back(TypeOf(technique.GetRestoreState(i)));
    return classes;
}

template <class T> Core::ObjectHandle<T> Make()
{
    // The new object starts with the one reference held by the returned handle, so a pass that
    // keeps it brings the count to 2.
    return Core::ObjectHandle<T>(CORE_NEW T());
}

TEST(PassTest, SetStateReplacesTheStateOfTheSameClassInPlace)
{
    Pass pass;
    auto unit0 = Make<TextureUnit0State>();
    auto firstDepth = Make<DepthBufferState>();
    // SetState returns the slot it used, and a class the pass does not hold yet goes to the end.
    EXPECT_EQ(pass.SetState(unit0), 0);
    EXPECT_EQ(pass.SetState(firstDepth), 1);
    EXPECT_EQ(firstDepth->GetReferenceCount(), 2);

    auto secondDepth = Make<DepthBufferState>();
    // A second DepthBufferState takes over slot 1 instead of being appended, so the count and the
    // slot order stay as they were.
    EXPECT_EQ(pass.SetState(secondDepth), 1);
    EXPECT_EQ(pass.GetStateCount(), 2u);
    EXPECT_EQ(pass.GetState(0).Get(), unit0.Get());
    EXPECT_EQ(pass.GetState(1).Get(), secondDepth.Get());
    EXPECT_EQ(firstDepth->GetReferenceCount(), 1); // the pass let go of the old one
}

TEST(PassTest, TextureUnitsAreDifferentClassesAndEmptyReferencesAreRefused)
{
    Pass pass;
    // The two texture-unit state classes are distinct types, so each one gets its own slot.
    EXPECT_EQ(pass.SetState(Make<TextureUnit0State>()), 0);
    EXPECT_EQ(pass.SetState(Make<TextureUnit1State>()), 1);
    // An empty handle is refused with -1 and adds no slot, and asking past the end gives an empty
    // handle.
    EXPECT_EQ(pass.SetState(StateHandle()), -1);
    EXPECT_EQ(pass.GetStateCount(), 2u);
    EXPECT_FALSE(pass.GetState(2));
}

TEST(TechniqueTest, PassesSharingAStateClassGetOneDefaultValuedRestoreState)
{
    auto depth1 = Make<DepthBufferState>();
    depth1->write = false;
    auto depth2 = Make<DepthBufferState>();
    depth2->compare = CompareAlways;
    PassHandle first(CORE_NEW Pass());
    first->SetState(depth1);
    first->SetState(Make<AlphaBlendingState>());
    PassHandle second(CORE_NEW Pass());
    second->SetState(depth2);

    Technique technique;
    technique.AddPass(first);
    technique.AddPass(second);
    technique.BuildRestoreStates();

    // There is one restore entry per state class found in any pass: DepthBufferState from both
    // passes counts once, plus AlphaBlendingState, which gives 2.
    ASSERT_EQ(technique.GetRestoreStateCount(), 2u);
    auto classes = RestoreClassesOf(technique);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), std::type_index(typeid(DepthBufferState))), 1);
    EXPECT_EQ(std::count(classes.begin(), classes.end(), std::type_index(typeid(AlphaBlendingState))), 1);
    for (unsigned int i = 0; i < technique.GetRestoreStateCount(); ++i)
    {
        StateHandle restore = technique.GetRestoreState(i);
        // Restore entries are new objects, not the passes' own states. They hold class defaults,
        // which are checked against a fresh instance of the same class after Reset.
        EXPECT_NE(restore.Get(), depth1.Get());
        EXPECT_NE(restore.Get(), depth2.Get());
        StateHandle defaults(restore->Create());
        defaults->Reset();
        EXPECT_EQ(GetStateValues(*restore), GetStateValues(*defaults));
    }
}

TEST(TechniqueTest, BuildingAgainAddsNoDuplicateAndLaterPassesAreNotCovered)
{
    PassHandle pass(CORE_NEW Pass());
    pass->SetState(Make<CullingState>());
    Technique technique;
    technique.AddPass(pass);
    technique.BuildRestoreStates();
    StateHandle culling = technique.GetRestoreState(0);

    // A second build keeps the existing entry object and adds no second culling entry.
    technique.BuildRestoreStates();
    ASSERT_EQ(technique.GetRestoreStateCount(), 1u);
    EXPECT_EQ(technique.GetRestoreState(0).Get(), culling.Get()); // the entry already there stays

    PassHandle later(CORE_NEW Pass());
    later->SetState(Make<FogState>());
    // Adding a pass after building does not by itself extend the restore states, so the FogState
    // pass leaves the count at 1.
    technique.AddPass(later);
    EXPECT_EQ(technique.GetRestoreStateCount(), 1u);
}

TEST(TechniqueTest, EmptyTechniqueHasNoRestoreStatesAndTouchesNothing)
{
    auto renderer = CreateRecordingRenderer();
    Technique technique;
    technique.BuildRestoreStates();
    EXPECT_EQ(technique.GetRestoreStateCount(), 0u);
    technique.SaveStates();
    technique.RestoreStates();
    // With no restore states, saving and restoring make no renderer calls at all, not even
    // queries.
    EXPECT_TRUE(renderer->GetLog().empty()) << renderer->DumpLog();
}

TEST(TechniqueTest, RestoreWithoutSaveAppliesClassDefaults)
{
    auto renderer = CreateRecordingRenderer();
    EffectHandle effect = CreateDefaultEffect();
    // Without an earlier SaveStates, the restore states still hold their class defaults, so
    // restoring sends those.
    effect->GetTechnique(0)->RestoreStates();
    const auto* culling = renderer->FindCall("SetCulling");
    ASSERT_NE(culling, nullptr);
    EXPECT_EQ(culling->values, (std::vector<double>{0, 1})); // the class default: culling on
}

TEST(TechniqueTest, WithoutACurrentRendererSaveApplyAndRestoreDoNothing)
{
    // This needs every recording renderer from earlier tests to be gone. The test passes as long
    // as the three calls below return.
    ASSERT_FALSE(GetRenderer());
    EffectHandle effect = CreateTexturedAlphaEffect();
    effect->GetTechnique(0)->SaveStates();
    effect->GetTechnique(0)->GetPass(0)->Apply();
    effect->GetTechnique(0)->RestoreStates();
}

TEST(TechniqueTest, CopyHasPassesAndRestoreStatesOfItsOwn)
{
    EffectHandle effect = CreateDefaultEffect();
    TechniqueHandle source = effect->GetTechnique(0);
    // Create on a technique builds a deep copy: its pass and its restore states are new objects,
    // while the pass keeps the same classes in the same order.
    TechniqueHandle copy(source->Create());
    ASSERT_EQ(copy->GetPassCount(), 1u);
    EXPECT_NE(copy->GetPass(0).Get(), source->GetPass(0).Get());
    EXPECT_EQ(ClassesOf(*copy->GetPass(0)), ClassesOf(*source->GetPass(0)));
    ASSERT_EQ(copy->GetRestoreStateCount(), source->GetRestoreStateCount());
    for (unsigned int i = 0; i < copy->GetRestoreStateCount(); ++i)
        EXPECT_NE(copy->GetRestoreState(i).Get(), source->GetRestoreState(i).Get());
}

// --- Predefined effects ---

std::vector<double> TextureUnit0Values(std::int32_t environment, std::int32_t filter, std::int32_t wrap)
{
    // These are the expected TextureUnit0State values in GetStateValues order: environment,
    // filter, the same wrap value twice, then four fixed values.
    return {double(environment), double(filter), double(wrap), double(wrap), 0, 1, 0, 0};
}

struct StateRow
{
    std::type_index type;
    std::vector<double> values;
};

// These are the expected value lists, in GetStateValues order, for the states the predefined
// effects share.
const StateRow DepthRow{typeid(DepthBufferState), {1, 1, 0}};                   // test on, no writes, less
const StateRow BlendingRow{typeid(AlphaBlendingState), {6, 7, 1}};              // source alpha, one minus
const StateRow AlphaTestRow{typeid(AlphaTestingState), {6, 0, 1}};              // not equal 0
const StateRow CullingRow{typeid(CullingState), {0, 0}};                        // off
const StateRow LightingRow{typeid(LightingState), {0.2f, 0.2f, 0.2f, 1, 1, 0}}; // off, local viewer
const StateRow ColorRow{typeid(CurrentColorState), {1, 1, 1, 1}};               // white

StateRow Unit0Row(std::int32_t environment, std::int32_t filter, std::int32_t wrap)
{
    return {typeid(TextureUnit0State), TextureUnit0Values(environment, filter, wrap)};
}

// Each row holds one factory, the classes and values its single pass must hold in slot order, and
// whether the effect must be transparent and be a ParticleEffect.
struct EffectCase
{
    const char* name;
    std::function<EffectHandle()> create;
    std::vector<StateRow> states;
    bool transparent;
    bool particle;
};

std::vector<EffectCase> AllPredefinedEffects()
{
    const auto modulate = TextureEnvironmentModulate;
    const auto linear = TextureFilterLinear;
    return {
        {"default", CreateDefaultEffect, {DepthRow, BlendingRow, CullingRow}, true, false},
        {"textured alpha",
         CreateTexturedAlphaEffect,
         {Unit0Row(modulate, linear, TextureWrapRepeat), DepthRow, BlendingRow, AlphaTestRow, LightingRow,
          CullingRow},
         false,
         false},
        {"textured alpha 2",
         CreateTexturedAlphaEffect2,
         {Unit0Row(modulate, TextureFilterNearest, TextureWrapClampToEdge), DepthRow, BlendingRow,
          AlphaTestRow, LightingRow},
         false,
         false},
        {"textured opaque",
         CreateTexturedOpaqueEffect,
         {Unit0Row(TextureEnvironmentReplace, linear, TextureWrapRepeat), DepthRow},
         false,
         false},
        {"coloured textured",
         CreateColoredTexturedEffect,
         {ColorRow, Unit0Row(modulate, linear, TextureWrapClampToEdge), DepthRow, BlendingRow, AlphaTestRow,
          LightingRow, CullingRow},
         true,
         false},
        {"particle",
         CreateParticleEffect,
         {ColorRow, Unit0Row(modulate, linear, TextureWrapRepeat), DepthRow, BlendingRow, AlphaTestRow,
          LightingRow, CullingRow},
         true,
         true},
        {"coloured",
         CreateColoredEffect,
         {ColorRow, LightingRow, DepthRow, BlendingRow, AlphaTestRow},
         false,
         false},
        {"coloured 2",
         CreateColoredEffect2,
         {ColorRow, LightingRow, DepthRow, BlendingRow, AlphaTestRow},
         false,
         false},
    };
}

std::vector<double> AsFloats(std::vector<double> values)
{
    // Rounding each expected value through float makes it match states that store floats: 0.2 as a
    // double differs from float 0.2, and EXPECT_EQ compares exactly.
    for (double& value : values)
        value = static_cast<float>(value);
    return values;
}

TEST(PredefinedEffectTest, EachHasOneTechniqueWithOnePassHoldingItsStatesInOrder)
{
    for (const EffectCase& row : AllPredefinedEffects())
    {
        SCOPED_TRACE(row.name);
        EffectHandle effect = row.create();
        EXPECT_EQ(effect->IsTransparent(), row.transparent);
        EXPECT_EQ(dynamic_cast<ParticleEffect*>(effect.Get()) != nullptr, row.particle);
        ASSERT_EQ(effect->GetTechniqueCount(), 1u);
        TechniqueHandle technique = effect->GetTechnique(0);
        ASSERT_EQ(technique->GetPassCount(), 1u);
        PassHandle pass = technique->GetPass(0);

        // ASSERT stops the case before the slot loop could index past a shorter expected list.
        ASSERT_EQ(pass->GetStateCount(), row.states.size());
        for (unsigned int i = 0; i < pass->GetStateCount(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(TypeOf(pass->GetState(i)), row.states[i].type);
            EXPECT_EQ(GetStateValues(*pass->GetState(i)), AsFloats(row.states[i].values));
        }

        // One restore state for every class the pass sets.
        auto passClasses = ClassesOf(*pass);
        auto restoreClasses = RestoreClassesOf(*technique);
        // Both class lists are sorted, because restore states follow their own order rather than
        // the pass order.
        std::sort(passClasses.begin(), passClasses.end());
        std::sort(restoreClasses.begin(), restoreClasses.end());
        EXPECT_EQ(restoreClasses, passClasses);

        // A freshly created predefined effect has no texture in any slot.
        for (unsigned int slot = 0; slot < EffectTextureSlotCount; ++slot)
            EXPECT_FALSE(effect->GetTexture(slot));
    }
}

// Puts a value other than the start value into the renderer for every class the effects touch,
// so that restoring defaults instead of the saved values would show.
void ChangeRendererStates(IRenderer& renderer)
{
    DepthBufferState depth;
    depth.compare = CompareLessOrEqual;
    depth.enabled = false;
    depth.write = true;
    renderer.SetDepthBuffer(depth);
    AlphaBlendingState blending;
    blending.sourceFactor = BlendOne;
    blending.destinationFactor = BlendOne;
    blending.enabled = false;
    renderer.SetAlphaBlending(blending);
    AlphaTestingState alphaTest;
    alphaTest.compare = CompareGreater;
    alphaTest.reference = 0.25f;
    renderer.SetAlphaTesting(alphaTest);
    CullingState culling;
    culling.face = CullFront;
    renderer.SetCulling(culling);
    LightingState lighting;
    lighting.enabled = true;
    lighting.localViewer = false;
    lighting.ambient = Color(0.5f, 0.4f, 0.3f, 1);
    renderer.SetLighting(lighting);
    TextureUnit0State unit0;
    unit0.environmentMode = TextureEnvironmentBlend;
    unit0.filter = TextureFilterLinear;
    unit0.wrapS = TextureWrapClamp;
    unit0.wrapT = TextureWrapClampToBorder;
    unit0.textureGeneration = true;
    renderer.SetTextureUnit0State(unit0);
    // The current colour is set apart from the state block, and the tests read it back separately
    // with GetCurrentColor.
    renderer.SetCurrentColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
}

TEST(PredefinedEffectTest, SaveApplyAndRestoreLeaveTheRecordedStatesAsTheyWere)
{
    auto renderer = CreateRecordingRenderer();
    ChangeRendererStates(*renderer);
    const StateBlock before = renderer->GetStateBlock(); // a deep copy
    const Color colorBefore = renderer->GetCurrentColor();

    // All eight effects run against one renderer, so each one starts from the block the previous
    // one restored, and a failed restore would also spoil the later cases.
    for (const EffectCase& row : AllPredefinedEffects())
    {
        SCOPED_TRACE(row.name);
        EffectHandle effect = row.create();
        TechniqueHandle technique = effect->GetTechnique(0);
        technique->SaveStates();
        // ApplyParameters comes before Apply, so parameters such as particle blend factors reach
        // the pass's states before those states are sent.
        effect->ApplyParameters();
        technique->GetPass(0)->Apply();
        EXPECT_FALSE(renderer->GetStateBlock() == before); // the pass did change something
        // ChangeRendererStates turned depth writes on and every predefined pass turns them off, so
        // each case must show this change.
        EXPECT_FALSE(renderer->GetStateBlock().depthBuffer->write);
        technique->RestoreStates();

        // Both the block and the separately held current colour must match what was there before
        // saving.
        EXPECT_TRUE(renderer->GetStateBlock() == before);
        EXPECT_EQ(renderer->GetCurrentColor(), colorBefore);
    }
}

TEST(PredefinedEffectTest, SavingReadsTheRecordedBlockOnly)
{
    auto renderer = CreateRecordingRenderer();
    EffectHandle effect = CreateDefaultEffect();
    // Saving issues only queries, one for each restore class of the default effect. They come in
    // the order checked below, which is not the pass order of depth, blending, culling.
    effect->GetTechnique(0)->SaveStates();
    for (const auto& call : renderer->GetLog())
        EXPECT_TRUE(call.IsQuery()) << call.ToString();
    EXPECT_EQ(renderer->GetCallNames(),
              (std::vector<std::string>{"GetAlphaBlending", "GetCulling", "GetDepthBuffer"}));
}

// --- Particle effect ---

TEST(ParticleEffectTest, FactorsReachTheBlendingStateThePassHolds)
{
    auto renderer = CreateRecordingRenderer();
    EffectHandle effect = CreateParticleEffect();
    auto* particle = dynamic_cast<ParticleEffect*>(effect.Get());
    ASSERT_NE(particle, nullptr);
    EXPECT_EQ(particle->GetSourceFactor(), BlendSourceAlpha);
    EXPECT_EQ(particle->GetDestinationFactor(), BlendOneMinusSourceAlpha);

    PassHandle pass = effect->GetTechnique(0)->GetPass(0);
    // Slot 3 holds the blending state the effect links to, after colour, texture unit 0 and depth.
    ASSERT_EQ(pass->GetState(3).Get(), particle->GetBlendingLink().Get());

    particle->SetSourceFactor(BlendSourceAlpha);
    particle->SetDestinationFactor(BlendOne);
    // Setting the factors only changes the effect. ApplyParameters copies them into the linked
    // state, and Apply then sends that state.
    particle->ApplyParameters();
    pass->Apply();
    const auto* blending = renderer->FindLastCall("SetAlphaBlending");
    ASSERT_NE(blending, nullptr);
    // The logged values are the source factor, the destination factor and the enabled flag.
    EXPECT_EQ(blending->values, (std::vector<double>{BlendSourceAlpha, BlendOne, 1}));

    // Additive from then on.
    renderer->ClearLog();
    // The factors stay written in the pass's state, so a later Apply without ApplyParameters still
    // sends them.
    pass->Apply();
    EXPECT_EQ(renderer->FindLastCall("SetAlphaBlending")->values,
              (std::vector<double>{BlendSourceAlpha, BlendOne, 1}));
}

TEST(ParticleEffectTest, CopyKeepsFactorsButHasNoBlendingLink)
{
    EffectHandle effect = CreateParticleEffect();
    auto* particle = dynamic_cast<ParticleEffect*>(effect.Get());
    particle->SetSourceFactor(BlendOne);
    particle->SetDestinationFactor(BlendZero);

    // The copy carries the factors but has no link to a blending state, and it stays transparent.
    EffectHandle copy(effect->Create());
    auto* particleCopy = dynamic_cast<ParticleEffect*>(copy.Get());
    ASSERT_NE(particleCopy, nullptr);
    EXPECT_EQ(particleCopy->GetSourceFactor(), BlendOne);
    EXPECT_EQ(particleCopy->GetDestinationFactor(), BlendZero);
    EXPECT_FALSE(particleCopy->GetBlendingLink());
    EXPECT_TRUE(particleCopy->IsTransparent());

    // Without a link nothing changes, in the copy or in the source.
    particleCopy->ApplyParameters();
    auto copyBlending = copy->GetTechnique(0)->GetPass(0)->GetState(3);
    // The copy's blending state keeps the values it was created with.
    EXPECT_EQ(GetStateValues(*copyBlending), (std::vector<double>{6, 7, 1}));
    // The source's linked state still holds BlendSourceAlpha, because its factors were changed but
    // never applied.
    EXPECT_EQ(particle->GetBlendingLink()->sourceFactor, BlendSourceAlpha);
}

// --- Copies and texture slots ---

TEST(EffectTest, CopySharesTexturesAndCopiesStates)
{
    EffectHandle source = CreateColoredTexturedEffect();
    Core::ObjectHandle<ITexture> texture(CORE_NEW Testing::FakeTexture("sheet.png"));
    source->SetTexture(1, texture);
    // The effect's slot holds a second reference to the texture.
    EXPECT_EQ(texture->GetReferenceCount(), 2);

    // Create shares textures by reference, which raises the count to 3, but it builds new
    // techniques, passes and states.
    EffectHandle copy(source->Create());
    EXPECT_EQ(copy->GetTexture(1).Get(), texture.Get());
    EXPECT_EQ(texture->GetReferenceCount(), 3);
    EXPECT_TRUE(copy->IsTransparent());
    ASSERT_EQ(copy->GetTechniqueCount(), 1u);
    EXPECT_NE(copy->GetTechnique(0).Get(), source->GetTechnique(0).Get());

    // Switching blending off in the copy leaves the source alone.
    PassHandle copyPass = copy->GetTechnique(0)->GetPass(0);
    PassHandle sourcePass = source->GetTechnique(0)->GetPass(0);
    EXPECT_NE(copyPass->GetState(3).Get(), sourcePass->GetState(3).Get());
    dynamic_cast<AlphaBlendingState&>(*copyPass->GetState(3)).enabled = false;
    EXPECT_TRUE(dynamic_cast<AlphaBlendingState&>(*sourcePass->GetState(3)).enabled);

    // Releasing the copy drops its texture reference, so the count goes back to 2.
    copy.ReleaseReference();
    EXPECT_EQ(texture->GetReferenceCount(), 2);
}

TEST(EffectTest, IndicesOutsideTheTablesAreIgnored)
{
    Effect effect;
    Core::ObjectHandle<ITexture> texture(CORE_NEW Testing::FakeTexture());
    // Slot 31 is accepted and slot 32 is ignored, so the count of 2 is the local handle plus slot
    // 31.
    effect.SetTexture(31, texture);
    effect.SetTexture(32, texture);
    EXPECT_EQ(effect.GetTexture(31).Get(), texture.Get());
    EXPECT_FALSE(effect.GetTexture(32));
    EXPECT_EQ(texture->GetReferenceCount(), 2);
    // Lookups past the end give empty handles, and an empty technique handle is not added.
    EXPECT_FALSE(effect.GetTechnique(0));
    effect.AddTechnique(TechniqueHandle());
    EXPECT_EQ(effect.GetTechniqueCount(), 0u);
    EXPECT_FALSE(Technique().GetPass(0));
}

} // namespace
