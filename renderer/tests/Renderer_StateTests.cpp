/*
 * Checks every renderer state class through one table. Each row gives the setter and getter that
 * Apply and ReadBack must call, a factory for a default instance, a function that changes every
 * field, and the expected defaults as the flat number list GetStateValues produces. Each test
 * walks the whole table and compares these lists, so a row's defaults must follow the order
 * GetStateValues gives the fields. A class added to the renderer needs its own row here, or none
 * of these tests reach it.
 */
#include "renderer/Renderer_States.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using Renderer::StateHandle;
using Renderer::Testing::GetStateValues;

// One row per state class: its defaults, a change of every field, and the renderer
// operations its Apply and ReadBack must reach.
struct StateCase
{
    // Name the recording renderer must log when Apply runs.
    const char* setter;
    // Name the recording renderer must log when ReadBack runs.
    const char* getter;
    // Allocates a default instance; callers wrap it in a StateHandle at once.
    std::function<Renderer::State*()> make;
    // Takes the base class and casts to the row's class, so one table can hold every type.
    std::function<void(Renderer::State&)> changeEveryField;
    // Expected flattened defaults, in GetStateValues order.
    std::vector<double> defaults;
};

// The dynamic_cast to a reference throws std::bad_cast if a row's factory builds a different class
// than its change function expects.
template <class T> std::function<void(Renderer::State&)> Change(std::function<void(T&)> change)
{
    return [change](Renderer::State& state) { change(dynamic_cast<T&>(state)); };
}

// Shared by all eight texture-unit rows, since those classes carry the same eight fields.
template <class T> void ChangeTextureUnit(T& s)
{
    s.environmentMode = 2;
    s.filter = 1;
    s.wrapS = 2;
    s.wrapT = 3;
    s.reservedCode = 9;
    s.enabled = true;
    s.textureGeneration = true;
    s.oneDimensional = true;
}

// The lambda captures nothing and builds T, so each unit row differs only in its class and its two
// names.
template <class T> StateCase TextureUnitCase(const char* setter, const char* getter)
{
    return {
        setter, getter, [] { return new T(); }, Change<T>(ChangeTextureUnit<T>), {1, 0, 0, 0, 0, 0, 0, 0}};
}

// Built anew on each call, so every test gets fresh functions and no shared state.
std::vector<StateCase> AllStateCases()
{
    using namespace Renderer;
    return {
        {"SetMaterial",
         "GetMaterial",
         [] { return new Material(); },
         Change<Material>(
             [](Material& s)
             {
                 // Every component gets a distinct number, so two swapped fields show up as a
                 // mismatch in the list.
                 s.ambient = Color(1, 2, 3, 4);
                 s.diffuse = Color(5, 6, 7, 8);
                 s.specular = Color(9, 10, 11, 12);
                 s.emission = Color(13, 14, 15, 16);
                 s.shininess = 17;
             }),
         {0.2f, 0.2f, 0.2f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0}},
        {"SetLighting",
         "GetLighting",
         [] { return new LightingState(); },
         Change<LightingState>(
             [](LightingState& s)
             {
                 // Alpha changes too, so all four ambient components are covered.
                 s.ambient = Color(0.5f, 0.5f, 0.5f, 0.5f);
                 s.localViewer = false;
                 s.enabled = true;
             }),
         {0.2f, 0.2f, 0.2f, 1, 1, 0}},
        TextureUnitCase<TextureUnit0State>("SetTextureUnit0State", "GetTextureUnit0State"),
        TextureUnitCase<TextureUnit1State>("SetTextureUnit1State", "GetTextureUnit1State"),
        TextureUnitCase<TextureUnit2State>("SetTextureUnit2State", "GetTextureUnit2State"),
        TextureUnitCase<TextureUnit3State>("SetTextureUnit3State", "GetTextureUnit3State"),
        TextureUnitCase<TextureUnit4State>("SetTextureUnit4State", "GetTextureUnit4State"),
        TextureUnitCase<TextureUnit5State>("SetTextureUnit5State", "GetTextureUnit5State"),
        TextureUnitCase<TextureUnit6State>("SetTextureUnit6State", "GetTextureUnit6State"),
        TextureUnitCase<TextureUnit7State>("SetTextureUnit7State", "GetTextureUnit7State"),
        {"SetDepthBuffer",
         "GetDepthBuffer",
         [] { return new DepthBufferState(); },
         Change<DepthBufferState>(
             [](DepthBufferState& s)
             {
                 s.compare = 6;
                 s.enabled = false;
                 s.write = false;
             }),
         {1, 1, 1}},
        {"SetCulling",
         "GetCulling",
         [] { return new CullingState(); },
         Change<CullingState>(
             [](CullingState& s)
             {
                 s.face = 1;
                 s.enabled = false;
             }),
         {0, 1}},
        {"SetAlphaBlending",
         "GetAlphaBlending",
         [] { return new AlphaBlendingState(); },
         Change<AlphaBlendingState>(
             [](AlphaBlendingState& s)
             {
                 s.sourceFactor = 1;
                 s.destinationFactor = 1;
                 s.enabled = true;
             }),
         {6, 7, 0}},
        {"SetNormalizeNormals",
         "GetNormalizeNormals",
         [] { return new NormalizeNormalsState(); },
         Change<NormalizeNormalsState>([](NormalizeNormalsState& s) { s.enabled = true; }),
         {0}},
        {"SetScissor",
         "GetScissor",
         [] { return new ScissorState(); },
         Change<ScissorState>([](ScissorState& s) { s = ScissorState(1, 2, 3, 4, true); }),
         {0, 0, 640, 480, 0}},
        {"SetLine",
         "GetLine",
         [] { return new LineState(); },
         Change<LineState>([](LineState& s) { s.width = 3; }),
         {1}},
        {"SetPoint",
         "GetPoint",
         [] { return new PointState(); },
         Change<PointState>([](PointState& s) { s.size = 4; }),
         {1}},
        {"SetDithering",
         "GetDithering",
         [] { return new DitheringState(); },
         Change<DitheringState>([](DitheringState& s) { s.enabled = false; }),
         {1}},
        {"SetTriangleOffset",
         "GetTriangleOffset",
         [] { return new TriangleOffsetState(); },
         Change<TriangleOffsetState>(
             [](TriangleOffsetState& s)
             {
                 s.factor = 1;
                 s.units = 2;
                 s.enabled = true;
             }),
         {0, 0, 0}},
        {"SetStencilBuffer",
         "GetStencilBuffer",
         [] { return new StencilBufferState(); },
         Change<StencilBufferState>(
             [](StencilBufferState& s)
             {
                 s.compare = 2;
                 s.failOperation = 1;
                 s.depthFailOperation = 2;
                 s.passOperation = 3;
                 s.reference = 5;
                 // The masks flatten to -1 by default, so both of these patterns read as changes.
                 s.compareMask = 0xF;
                 s.writeMask = 0xF0;
                 s.enabled = true;
             }),
         {7, 0, 0, 0, 0, -1, -1, 0}},
        {"SetShading",
         "GetShading",
         [] { return new ShadingState(); },
         Change<ShadingState>([](ShadingState& s) { s.mode = 0; }),
         {1}},
        {"SetFilling",
         "GetFilling",
         [] { return new FillingState(); },
         Change<FillingState>([](FillingState& s) { s.mode = 1; }),
         {2}},
        {"SetColorMask",
         "GetColorMask",
         [] { return new ColorMaskState(); },
         Change<ColorMaskState>([](ColorMaskState& s) { s.red = s.green = s.blue = s.alpha = false; }),
         {1, 1, 1, 1}},
        {"SetFog",
         "GetFog",
         [] { return new FogState(); },
         Change<FogState>([](FogState& s) { s = FogState(2, 0.1f, 0.2f, 0.3f, 0.4f, 5, 6, 0.7f, true); }),
         {0, 1, 1, 1, 1, 0, 100, 0, 0}},
        {"SetAlphaTesting",
         "GetAlphaTesting",
         [] { return new AlphaTestingState(); },
         Change<AlphaTestingState>(
             [](AlphaTestingState& s)
             {
                 s.compare = 4;
                 s.reference = 0.5f;
                 s.enabled = true;
             }),
         {7, 0, 0}},
        {"SetCurrentColor",
         "GetCurrentColor",
         [] { return new CurrentColorState(); },
         Change<CurrentColorState>([](CurrentColorState& s) { s.color = Color(0.1f, 0.2f, 0.3f, 0.4f); }),
         {1, 1, 1, 1}},
    };
}

// Rounds each expected value through float, so expected lists compare equal to values that went
// through single precision.
std::vector<double> AsFloats(std::vector<double> values)
{
    for (double& value : values)
        value = static_cast<float>(value);
    return values;
}

TEST(StateTest, NewStatesHoldTheirClassDefaults)
{
    for (const StateCase& row : AllStateCases())
    {
        // Names the row on failure, since every row runs inside one test.
        SCOPED_TRACE(row.setter);
        StateHandle state(row.make());
        EXPECT_EQ(GetStateValues(*state), AsFloats(row.defaults));
    }
}

// Reset brings back the defaults, except a fog state's colour and a texture unit's
// generation and one-dimensional flags.
TEST(StateTest, ResetRestoresDefaultsWithTheStatedExceptions)
{
    for (const StateCase& row : AllStateCases())
    {
        SCOPED_TRACE(row.setter);
        StateHandle state(row.make());
        // Every field is changed first, so a field that Reset leaves alone stands out.
        row.changeEveryField(*state);
        state->Reset();
        std::vector<double> expected = AsFloats(row.defaults);
        // Fog's four colour values keep the changed 0.1 to 0.4 through Reset, while its other
        // values, including the first (set to 2), go back to their defaults.
        if (std::string(row.setter) == "SetFog")
            expected = AsFloats({0, 0.1f, 0.2f, 0.3f, 0.4f, 0, 100, 0, 0});
        else if (std::string(row.setter).starts_with("SetTextureUnit"))
            expected = {1, 0, 0, 0, 0, 0, 1, 1};
        EXPECT_EQ(GetStateValues(*state), expected);
    }
}

TEST(StateTest, ResetMaterialGivesBlackDiffuseNotTheRendererStartValue)
{
    // Built with the renderer's start values; Reset then gives the class default diffuse of black
    // with alpha 1, not 0.8.
    Renderer::Material material(0.2f, 0.2f, 0.2f, 1, 0.8f, 0.8f, 0.8f, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    material.Reset();
    EXPECT_EQ(material.diffuse, Color(0, 0, 0, 1));
}

TEST(StateTest, CreateCopiesEveryValueIntoAFreshObjectOfTheSameClass)
{
    for (const StateCase& row : AllStateCases())
    {
        SCOPED_TRACE(row.setter);
        StateHandle state(row.make());
        row.changeEveryField(*state);
        // Create is expected to return a new object of the same dynamic class holding the same
        // values, with one reference once the handle holds it.
        StateHandle copy(state->Create());
        EXPECT_NE(copy.Get(), state.Get());
        const Renderer::State& copied = *copy;
        const Renderer::State& original = *state;
        // typeid on a reference to a polymorphic object gives its dynamic class, so this checks
        // the exact class.
        EXPECT_EQ(typeid(copied), typeid(original));
        EXPECT_EQ(copy->GetReferenceCount(), 1);
        EXPECT_EQ(GetStateValues(*copy), GetStateValues(*state));
        EXPECT_EQ(copy->GetSize(), state->GetSize());
    }
}

TEST(StateTest, ApplyAndReadBackReachTheSetterAndGetterOfTheirClass)
{
    // One renderer serves every row; its log is cleared before each Apply and each ReadBack so
    // only that step's calls are counted.
    auto renderer = Renderer::Testing::CreateRecordingRenderer();
    for (const StateCase& row : AllStateCases())
    {
        SCOPED_TRACE(row.setter);
        StateHandle state(row.make());
        row.changeEveryField(*state);
        // Captured before Apply, so the checks compare against exactly what was handed over.
        const std::vector<double> changed = GetStateValues(*state);

        renderer->ClearLog();
        state->Apply(*renderer);
        // DumpLog is streamed into the failure message to show any extra or missing calls.
        ASSERT_EQ(renderer->GetLog().size(), 1u) << renderer->DumpLog();
        EXPECT_EQ(renderer->GetLog()[0].name, row.setter);
        // The setter's logged numbers must equal the flattened state, so the logged order matches
        // GetStateValues.
        EXPECT_EQ(renderer->GetLog()[0].values, changed);

        // A fresh default instance can only end up with the changed values if ReadBack copies each
        // one from the renderer.
        StateHandle fresh(row.make());
        renderer->ClearLog();
        fresh->ReadBack(*renderer);
        ASSERT_EQ(renderer->GetLog().size(), 1u) << renderer->DumpLog();
        EXPECT_EQ(renderer->GetLog()[0].name, row.getter);
        EXPECT_EQ(GetStateValues(*fresh), changed);
    }
}

TEST(StateTest, ClassIdentityIsTheExactClass)
{
    // Holds one instance of every class in the table.
    std::vector<StateHandle> states;
    for (const StateCase& row : AllStateCases())
        states.push_back(StateHandle(row.make()));

    for (std::size_t i = 0; i < states.size(); ++i)
    {
        StateHandle sameClass(states[i]->Create());
        EXPECT_TRUE(Renderer::IsSameStateType(states[i], sameClass));
        // The ordering must be irreflexive: a state never sorts before another of its own class.
        EXPECT_FALSE(Renderer::CompareStatesByType(states[i], sameClass));
        for (std::size_t j = 0; j < states.size(); ++j)
        {
            if (i == j)
                continue;
            SCOPED_TRACE(std::to_string(i) + " against " + std::to_string(j));
            EXPECT_FALSE(Renderer::IsSameStateType(states[i], states[j]));
            // A strict total order: exactly one of the two comes first.
            EXPECT_NE(Renderer::CompareStatesByType(states[i], states[j]),
                      Renderer::CompareStatesByType(states[j], states[i]));
        }
    }
}

} // namespace
