/*
 * Resets the string record to the same values its member initialisers give, so a reused record
 * draws like a fresh one until it is refilled.
 */
#include "gui/Engine_StringRenderContext.h"

namespace Engine
{

void StringRenderContext::Reset()
{
    indices.clear();
    effect = Renderer::EffectHandle();
    texture = Renderer::TextureHandle();
    order = 0.0f;
    worldMatrix = Math::Matrix4x4();
    textureMatrix = Math::Matrix4x4();
    vertices.clear();
    texCoords.clear();
    color = Color(0.0f, 0.0f, 0.0f, 1.0f);
    visible = true;
}

} // namespace Engine
