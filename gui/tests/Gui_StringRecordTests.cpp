/*
 * Checks that a string render record, once its public fields are filled and Reset is called,
 * answers every getter exactly as a newly built record does. ExpectFresh holds the fresh answers,
 * and the test calls it both before filling and after Reset. Between the two, the getters are read
 * back to show that the filled values really reach them. HasEffect turns true only once both an
 * effect and a texture are set.
 */
#include "gui/Engine_StringRenderContext.h"

#include "renderer/Renderer_Effect.h"
#include "renderer/Renderer_TextureOGL.h"
#include "renderer/testing/Renderer_RecordingRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

void ExpectFresh(const Engine::StringRenderContext& record)
{
    EXPECT_EQ(record.GetKind(), Engine::ScreenObject::KindString);
    EXPECT_EQ(record.GetVertices(), nullptr);
    EXPECT_EQ(record.GetTexCoords(), nullptr);
    EXPECT_EQ(record.GetIndices(), nullptr);
    EXPECT_EQ(record.GetIndexCount(), 0);
    EXPECT_FALSE(record.HasEffect());
    EXPECT_FALSE(record.GetEffect());
    EXPECT_FALSE(record.GetTexture());
    EXPECT_EQ(record.GetColor(), Color(0, 0, 0, 1));
    EXPECT_EQ(record.GetOrder(), 0.0f);
    EXPECT_TRUE(record.IsVisible());
    EXPECT_EQ(record.GetPrimitiveType(), 4);
    const Math::Matrix4x4 identity;
    // A default-built matrix stands in as the identity; all 16 floats of both record matrices must
    // match it.
    EXPECT_TRUE(std::equal(identity.m, identity.m + 16, record.GetWorldMatrix()->m));
    EXPECT_TRUE(std::equal(identity.m, identity.m + 16, record.GetTextureMatrix()->m));
}

TEST(StringRenderContext, FilledThenResetAnswersLikeAFreshRecord)
{
    // Declared before the record, so it is destroyed after it and outlives the texture the record
    // holds.
    Renderer::Testing::FakeTextureScope textures;
    Core::ObjectHandle<Engine::StringRenderContext> record(new Engine::StringRenderContext());
    ExpectFresh(*record);

    record->effect = Renderer::CreateTexturedAlphaEffect();
    EXPECT_FALSE(record->HasEffect()); // an effect alone is not enough
    record->texture = Renderer::CreateTexture("font.png", false);
    EXPECT_TRUE(record->HasEffect());
    record->vertices = {{1, 2, 0}, {3, 4, 0}, {5, 6, 0}, {7, 8, 0}};
    record->texCoords = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}};
    record->indices = {0, 1, 2, 0, 2, 3};
    record->color = Color(1, 0.5f, 0.25f, 0.5f);
    record->order = 7.5f;
    record->visible = false;
    record->worldMatrix.MakeTranslation(1, 2, 3);
    // The arrays are flat, three floats per vertex and two per texture coordinate: [4] is the
    // second vertex's y (4) and [7] the fourth pair's v (0.8).
    EXPECT_EQ(record->GetVertices()[4], 4.0f);
    EXPECT_EQ(record->GetTexCoords()[7], 0.8f);
    EXPECT_EQ(record->GetIndices()[5], 3);
    EXPECT_EQ(record->GetIndexCount(), 6);
    EXPECT_EQ(record->GetOrder(), 7.5f);
    EXPECT_EQ(record->GetColor(), Color(1, 0.5f, 0.25f, 0.5f));

    record->Reset();
    ExpectFresh(*record);
}

} // namespace
