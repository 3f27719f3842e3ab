/*
 * Sets the defaults of every texture-unit state and compares two states field by field. The usage
 * flags are set once in the constructor because Reset keeps them. Each of the eight unit classes
 * is passed to RENDERER_IMPLEMENT_STATE with its own Set and Get pair.
 */
#include "renderer/Renderer_TexturingState.h"

#include "renderer/Renderer_IRenderer.h"
#include "renderer/Renderer_StateCodes.h"

namespace Renderer
{

// These two flags get their only initial value here, since Reset leaves them unset.
TexturingState::TexturingState() : textureGeneration(false), oneDimensional(false)
{
    Reset();
}

void TexturingState::Reset()
{
    // These are the values BuildRestoreStates gives a unit's restore state: decal mode, nearest
    // filtering, repeat on both axes, and texturing off.
    environmentMode = TextureEnvironmentDecal;
    filter = TextureFilterNearest;
    wrapS = TextureWrapRepeat;
    wrapT = TextureWrapRepeat;
    reservedCode = 0;
    enabled = false;
}

bool TexturingState::HasSameValues(const TexturingState& other) const
{
    // The usage flags count too, so equal settings with different usage are not the same.
    return environmentMode == other.environmentMode && filter == other.filter && wrapS == other.wrapS &&
           wrapT == other.wrapT && reservedCode == other.reservedCode && enabled == other.enabled &&
           textureGeneration == other.textureGeneration && oneDimensional == other.oneDimensional;
}

RENDERER_IMPLEMENT_STATE(TextureUnit0State, SetTextureUnit0State, GetTextureUnit0State)
RENDERER_IMPLEMENT_STATE(TextureUnit1State, SetTextureUnit1State, GetTextureUnit1State)
RENDERER_IMPLEMENT_STATE(TextureUnit2State, SetTextureUnit2State, GetTextureUnit2State)
RENDERER_IMPLEMENT_STATE(TextureUnit3State, SetTextureUnit3State, GetTextureUnit3State)
RENDERER_IMPLEMENT_STATE(TextureUnit4State, SetTextureUnit4State, GetTextureUnit4State)
RENDERER_IMPLEMENT_STATE(TextureUnit5State, SetTextureUnit5State, GetTextureUnit5State)
RENDERER_IMPLEMENT_STATE(TextureUnit6State, SetTextureUnit6State, GetTextureUnit6State)
RENDERER_IMPLEMENT_STATE(TextureUnit7State, SetTextureUnit7State, GetTextureUnit7State)

} // namespace Renderer
