#pragma once
// Settings of one texture unit. Each unit has a class of its own, so a pass can hold
// one state per unit and a technique restores each unit separately.

#include "renderer/Renderer_State.h"

#include <cstdint>

namespace Renderer
{

class TexturingState : public State
{
public:
    // Keeps texture generation and the one-dimensional flag: they describe how the
    // unit is used rather than a setting to fall back to.
    void Reset() override;
    std::size_t GetSize() const override { return sizeof(TexturingState); }

    bool HasSameValues(const TexturingState& other) const;

    std::int32_t environmentMode;
    std::int32_t filter;
    std::int32_t wrapS;
    std::int32_t wrapT;
    std::int32_t reservedCode; // stored, copied and read back; nothing applies it
    bool enabled;
    bool textureGeneration;
    bool oneDimensional;

protected:
    TexturingState();
    TexturingState(const TexturingState&) = default;
    TexturingState& operator=(const TexturingState&) = default;
};

#define RENDERER_DECLARE_TEXTURE_UNIT_STATE(ClassName)                                                       \
    class ClassName final : public TexturingState                                                            \
    {                                                                                                        \
        RENDERER_DECLARE_STATE(ClassName)                                                                    \
    public:                                                                                                  \
        ClassName() = default;                                                                               \
        ClassName(const ClassName&) = default;                                                               \
        ClassName& operator=(const ClassName&) = default;                                                    \
        bool operator==(const ClassName& other) const { return HasSameValues(other); }                       \
    };

RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit0State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit1State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit2State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit3State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit4State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit5State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit6State)
RENDERER_DECLARE_TEXTURE_UNIT_STATE(TextureUnit7State)

#undef RENDERER_DECLARE_TEXTURE_UNIT_STATE

inline constexpr int TextureUnitStateCount = 8;

} // namespace Renderer
