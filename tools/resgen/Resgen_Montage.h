#pragma once
// One picture for looking the resources over: every sheet and map tile scaled into a tile of
// its own, each frame's cell (its actor's rectangle) outlined, the name beneath; then a line of
// each font.

#include <string>

namespace Resgen
{

bool WriteMontage(const std::string& path, std::string& error);

} // namespace Resgen
