/*
 * Exercises the state block, the recording renderer used in tests, the current-renderer registry
 * and the rendering context settings. The recording renderer logs every call it receives, getters
 * included, by name with its numeric values and an optional copied state or object pointer. It
 * also keeps a state block and the other last-set values, which its getters copy back. Each test
 * drives it through the renderer interface and then inspects the log or the getters. The
 * current-renderer tests rely on the helper making each new renderer current and putting back the
 * renderer factory it found.
 */
#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateBlock.h"
#include "renderer/Renderer_States.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using namespace Renderer;
using Renderer::Testing::CreateRecordingRenderer;
using Renderer::Testing::GetStateValues;
using Renderer::Testing::RecordingRenderer;

TEST(StateBlockTest, StartsWithTheRendererStartValues)
{
    // A default-built block is expected to hold one state object per class, reached through
    // pointer-like members, plus an indexed lookup over the per-unit texture states.
    StateBlock block;
    // Culling and depth test read as on although nothing was sent to the graphics API.
    EXPECT_TRUE(block.culling->enabled);
    EXPECT_EQ(block.culling->face, CullBack);
    EXPECT_TRUE(block.depthBuffer->enabled);
    EXPECT_TRUE(block.depthBuffer->write);
    EXPECT_EQ(block.depthBuffer->compare, CompareLess);
    // The material starts with the graphics API's defaults, not the class defaults.
    EXPECT_EQ(block.material->ambient, Color(0.2f, 0.2f, 0.2f, 1));
    EXPECT_EQ(block.material->diffuse, Color(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(block.material->specular, Color(0, 0, 0, 1));
    EXPECT_EQ(block.material->emission, Color(0, 0, 0, 1));
    EXPECT_EQ(block.fog->color, Color(1, 1, 1, 1));
    // Every texture unit is expected to start with both flags off.
    for (int unit = 0; unit < TextureUnitStateCount; ++unit)
    {
        EXPECT_FALSE(block.GetTextureUnit(unit)->textureGeneration);
        EXPECT_FALSE(block.GetTextureUnit(unit)->oneDimensional);
    }
    // Index 8 lies past the last per-unit state, so the lookup is expected to give null rather
    // than fail.
    EXPECT_EQ(block.GetTextureUnit(8), nullptr);
    // Unlike the material, these two states are expected to equal a freshly built object of their
    // class.
    EXPECT_EQ(*block.stencilBuffer, StencilBufferState());
    EXPECT_EQ(*block.scissor, ScissorState());
}

TEST(StateBlockTest, CopiesAreDeepAndCompareByValue)
{
    StateBlock block;
    // Copy construction is expected to allocate new state objects, so the pointers differ while
    // operator== compares the contents.
    StateBlock copy(block);
    EXPECT_NE(copy.depthBuffer.Get(), block.depthBuffer.Get());
    EXPECT_TRUE(copy == block);
    // Changing one field in the copy alone shows that the two blocks share no state object.
    copy.textureUnit5->reservedCode = 3;
    EXPECT_FALSE(copy == block);
    // Assignment copies the values back but keeps each block's own objects, as the final check
    // shows.
    block = copy;
    EXPECT_TRUE(copy == block);
    EXPECT_NE(copy.textureUnit5.Get(), block.textureUnit5.Get());
}

TEST(RecordingRendererTest, ConstructionRecordsStartValuesWithoutCalls)
{
    // The size given here becomes the viewport width and height checked below.
    auto renderer = CreateRecordingRenderer(320, 200);
    EXPECT_TRUE(renderer->GetLog().empty());
    EXPECT_TRUE(renderer->GetStateBlock() == StateBlock());

    CullingState culling;
    // The field is set to false first, so the getter's copy-back of the start value is visible.
    culling.enabled = false;
    renderer->GetCulling(culling);
    EXPECT_TRUE(culling.enabled);
    // The start viewport covers the whole 320 by 200 size with a depth range of 0 to 1.
    EXPECT_EQ(renderer->GetViewport(), (ViewportRecord{0, 0, 320, 200, 0.0f, 1.0f}));
    EXPECT_EQ(renderer->GetCurrentColor(), Color(0, 0, 0, 1));
    EXPECT_EQ(renderer->GetPrimitiveType(), 4);
    EXPECT_FALSE(renderer->IsLineStippleEnabled());
    EXPECT_EQ(renderer->GetLineStipplePattern(), 0xAAAA);
    EXPECT_EQ(renderer->GetLineStippleFactor(), 1);
    EXPECT_FALSE(renderer->GetTexture(0));
    EXPECT_FALSE(renderer->GetLight(0));
    const Math::Matrix4x4 identity;
    const Math::Matrix4x4 world = renderer->GetWorldMatrix();
    // Matrices are compared element by element against a default-built matrix.
    EXPECT_TRUE(std::equal(std::begin(world.m), std::end(world.m), std::begin(identity.m)));
}

TEST(RecordingRendererTest, SettersRecordEveryCallAndGettersCopyBack)
{
    auto renderer = CreateRecordingRenderer();
    StencilBufferState stencil;
    stencil.enabled = true;
    stencil.compare = CompareEqual;
    stencil.reference = 3;
    renderer->SetStencilBuffer(stencil);
    renderer->SetStencilBuffer(stencil); // no filtering of repeated values
    stencil.reference = 9;               // the log keeps what was handed over

    // Both identical calls are counted, since the setter does not drop repeated values.
    EXPECT_EQ(renderer->CountCalls("SetStencilBuffer"), 2u);
    const auto* call = renderer->FindCall("SetStencilBuffer");
    ASSERT_NE(call, nullptr);
    // The call keeps a copy of the state that can be fetched by its exact class; asking for
    // another class gives null.
    ASSERT_NE(call->GetStateAs<StencilBufferState>(), nullptr);
    EXPECT_EQ(call->GetStateAs<StencilBufferState>()->reference, 3);
    EXPECT_EQ(call->GetStateAs<DepthBufferState>(), nullptr);

    StencilBufferState readBack;
    renderer->GetStencilBuffer(readBack);
    EXPECT_EQ(readBack.reference, 3);
    EXPECT_TRUE(readBack.enabled);
    EXPECT_EQ(readBack.compare, CompareEqual);
    // The setter also writes into the renderer's state block, not only into the log.
    EXPECT_EQ(renderer->GetStateBlock().stencilBuffer->reference, 3);
}

TEST(RecordingRendererTest, TextureUnitStatesAreRecordedPerUnit)
{
    auto renderer = CreateRecordingRenderer();
    TextureUnit3State unit3;
    unit3.enabled = true;
    unit3.reservedCode = 42;
    // Each texture unit has its own setter, and only that unit's entry in the state block changes.
    renderer->SetTextureUnit3State(unit3);
    EXPECT_TRUE(renderer->GetStateBlock().textureUnit3->enabled);
    EXPECT_EQ(renderer->GetStateBlock().textureUnit3->reservedCode, 42);
    EXPECT_FALSE(renderer->GetStateBlock().textureUnit0->enabled);
    TextureUnit3State back;
    renderer->GetTextureUnit3State(back);
    // The read-back copy must compare equal by value to what was set.
    EXPECT_EQ(back, unit3);
}

TEST(RecordingRendererTest, KeepsTheOtherValuesItWasGiven)
{
    auto renderer = CreateRecordingRenderer(640, 480);
    // The texture's reference count is expected to be 2 afterwards: the local handle plus slot 1.
    // The call for index 32 took no lasting reference.
    Core::ObjectHandle<ITexture> texture(CORE_NEW Testing::FakeTexture("a.png", 32, 16, true));
    renderer->SetTexture(1, texture);
    renderer->SetTexture(32, texture); // outside the units: logged, not kept
    EXPECT_EQ(renderer->GetTexture(1).Get(), texture.Get());
    EXPECT_FALSE(renderer->GetTexture(32));
    EXPECT_EQ(texture->GetReferenceCount(), 2);

    LightHandle light(CORE_NEW PointLight());
    renderer->SetLight(7, light);
    // Index 8 is passed as well; only index 7 is read back.
    renderer->SetLight(8, light);
    EXPECT_EQ(renderer->GetLight(7).Get(), light.Get());

    Math::Matrix4x4 matrix;
    // Element 12 is used as a marker, so a kept matrix reads 5 and an unset one reads 0.
    matrix.m[12] = 5;
    renderer->SetWorldMatrix(matrix);
    renderer->SetTextureMatrix(7, matrix);
    renderer->SetTextureMatrix(8, matrix);
    EXPECT_EQ(renderer->GetWorldMatrix().m[12], 5);
    EXPECT_EQ(renderer->GetTextureMatrix(7).m[12], 5);
    // Texture matrix 8 was not kept and reads the default, as does the never-set view matrix.
    EXPECT_EQ(renderer->GetTextureMatrix(8).m[12], 0);
    EXPECT_EQ(renderer->GetViewMatrix().m[12], 0);

    const float vertices[] = {0, 0, 0};
    const std::uint16_t indices[] = {0};
    // Arrays are held by pointer, so the checks below compare addresses and not contents.
    renderer->SetVertexArray(vertices);
    renderer->SetIndexArray16(indices);
    renderer->SetTexCoordArray(0, vertices);
    EXPECT_EQ(renderer->GetVertexArray(), vertices);
    EXPECT_EQ(renderer->GetTexCoordArray(0), vertices);
    EXPECT_TRUE(renderer->HasIndices16());
    EXPECT_EQ(renderer->FindCall("SetVertexArray")->object, vertices);

    renderer->SetCurrentColor(Color(0.5f, 0.25f, 1, 1));
    EXPECT_EQ(renderer->GetCurrentColor(), Color(0.5f, 0.25f, 1, 1));

    ViewportRecord viewport{10, 20, 30, 40, 0.25f, 0.75f};
    renderer->SetViewport(viewport);
    EXPECT_EQ(renderer->GetViewport(), viewport);

    // The buffer starts with 5 bytes and is expected to be resized to width times height times 3,
    // that is 640 * 480 * 3 = 921600 bytes.
    std::vector<std::uint8_t> pixels(5, 7);
    renderer->ReadPixels(pixels);
    EXPECT_EQ(pixels.size(), 640u * 480u * 3u);

    std::int32_t a = -1, b = -1, c = -1;
    // Each output starts at -1, so the expected 0, 1, 0 can only come from GetInfo.
    renderer->GetInfo(a, b, c);
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{0, 1, 0}));

    EXPECT_FALSE(renderer->IsVSyncEnabled());
    renderer->EnableVSync(true);
    EXPECT_TRUE(renderer->IsVSyncEnabled());
    EXPECT_TRUE(renderer->GetContextSettings().verticalSync);
    // Each SetFullScreen call flips the flag, so two calls bring it back to false.
    renderer->SetFullScreen();
    EXPECT_TRUE(renderer->GetContextSettings().fullScreen);
    renderer->SetFullScreen();
    EXPECT_FALSE(renderer->GetContextSettings().fullScreen);
}

TEST(RecordingRendererTest, LogQueries)
{
    auto renderer = CreateRecordingRenderer();
    // The full log becomes 0 SetPrimitiveType(1), 1 Draw(6), 2 GetPrimitiveType, 3
    // SetPrimitiveType(0), 4 DrawRange, 5 ClearAll.
    renderer->SetPrimitiveType(1);
    renderer->Draw(6);
    renderer->GetPrimitiveType();
    renderer->SetPrimitiveType(0);
    renderer->DrawRange(2, 5);
    renderer->ClearAll(Color(1, 0, 0, 1), 1.0f, 0);

    // Passing false leaves out the getter call, giving five names; the default includes it, giving
    // six.
    EXPECT_EQ(
        renderer->GetCallNames(false),
        (std::vector<std::string>{"SetPrimitiveType", "Draw", "SetPrimitiveType", "DrawRange", "ClearAll"}));
    EXPECT_EQ(renderer->GetCallNames().size(), 6u);
    // The occurrence index counts from zero, so 1 picks the second SetPrimitiveType and 2 finds
    // nothing.
    EXPECT_EQ(renderer->FindCall("SetPrimitiveType", 1)->values, std::vector<double>{0});
    EXPECT_EQ(renderer->FindCall("SetPrimitiveType", 2), nullptr);
    EXPECT_EQ(renderer->FindLastCall("SetPrimitiveType")->values, std::vector<double>{0});
    EXPECT_EQ(renderer->FindCalls("SetPrimitiveType").size(), 2u);
    // The index is taken in the full log, getter included, so the second SetPrimitiveType sits at
    // 3.
    EXPECT_EQ(renderer->IndexOfCall("SetPrimitiveType", 1), 3);
    EXPECT_EQ(renderer->IndexOfCall("Present"), -1);
    EXPECT_EQ(renderer->FindCall("DrawRange")->ToString(), "DrawRange(2, 5)");
    // ClearAll logs the four colour components, then the depth value and the stencil value.
    EXPECT_EQ(renderer->FindCall("ClearAll")->ToString(), "ClearAll(1, 0, 0, 1, 1, 0)");
    // Each dumped line is prefixed by the call's log index.
    EXPECT_NE(renderer->DumpLog().find("3: SetPrimitiveType(0)"), std::string::npos);

    renderer->ClearLog();
    EXPECT_TRUE(renderer->GetLog().empty());
}

// --- The current renderer ---

IRenderer* FailingFactory(const RenderingContextSettings&)
{
    // Always reports failure, so the test can tell a failed factory apart from having no factory
    // at all.
    return nullptr;
}

TEST(CurrentRendererTest, CreatedRendererIsCurrentUntilItIsDestroyed)
{
    EXPECT_FALSE(GetRenderer());
    {
        auto renderer = CreateRecordingRenderer();
        EXPECT_EQ(GetRenderer().Get(), renderer.Get());
        // Being current is expected to add no reference, so the local handle alone keeps the
        // renderer alive.
        EXPECT_EQ(renderer->GetReferenceCount(), 1); // the pointer holds no reference
        auto second = CreateRecordingRenderer();
        // The most recently created renderer replaces the previous one as current.
        EXPECT_EQ(GetRenderer().Get(), second.Get());
    }
    // Once both renderers have been destroyed, nothing is current.
    EXPECT_FALSE(GetRenderer());
}

TEST(CurrentRendererTest, WithoutAWorkingFactoryNothingIsCreated)
{
    // SetRendererFactory returns the previous factory, which is expected to be null here.
    EXPECT_EQ(SetRendererFactory(nullptr), nullptr); // the recording helper put back what it found
    auto current = CreateRecordingRenderer();
    EXPECT_FALSE(CreateRenderer(RenderingContextSettings(800, 600)));
    SetRendererFactory(FailingFactory);
    EXPECT_FALSE(CreateRenderer(RenderingContextSettings(800, 600)));
    // Failed creations leave the current renderer untouched.
    EXPECT_EQ(GetRenderer().Get(), current.Get());
    // The factory is cleared so later tests start without one.
    SetRendererFactory(nullptr);
}

void ReportDisplayMode(std::int32_t& refreshRate, std::int32_t& colorBits)
{
    // Fixed values let the test tell that the settings took them from the query.
    refreshRate = 75;
    colorBits = 16;
}

TEST(RenderingContextSettingsTest, SizeConstructorTakesTheDisplayModeAndFixedBufferSizes)
{
    // Without a query installed, only the size, the fixed buffer sizes and the flags are checked.
    RenderingContextSettings settings(800, 600);
    EXPECT_EQ(settings.width, 800);
    EXPECT_EQ(settings.height, 600);
    EXPECT_EQ(settings.sampleCount, 0);
    EXPECT_EQ(settings.depthBits, 24);
    EXPECT_EQ(settings.stencilBits, 8);
    EXPECT_EQ(settings.window, nullptr);
    EXPECT_FALSE(settings.fullScreen);
    EXPECT_FALSE(settings.verticalSync);

    SetCurrentDisplayModeQuery(ReportDisplayMode);
    RenderingContextSettings fromDisplay(1024, 768);
    EXPECT_EQ(fromDisplay.refreshRate, 75);
    EXPECT_EQ(fromDisplay.colorBits, 16);
    // The query is removed so later settings do not pick up these values.
    SetCurrentDisplayModeQuery(nullptr);
}

} // namespace
