#pragma once
// The game's sound effects: one recipe per event, shared by the event's numbered copies.

#include "tools/resgen/Resgen_Synth.h"

#include <span>
#include <string_view>

namespace Resgen
{

constexpr int kEffectRate = 22050;

// The sixteen events the play levels name, then the menu cursor's.
std::span<const std::string_view> GetEffectEvents();

// "Sounds\jogging1.wav" -> "jogging": the file's name without folder, extension and copy digit.
std::string_view GetEffectEvent(std::string_view path);

// Peak-normalised samples at kEffectRate; empty for an unknown event.
Samples RenderEffect(std::string_view event);

} // namespace Resgen
