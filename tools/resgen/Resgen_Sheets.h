#pragma once
// Sprite sheets: every frame drawn in code in its actor's coordinates and laid out in the
// sheet's grid, frame 0 at the bottom left.

#include "pal/PAL_Image.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <string>

namespace Resgen
{

// The whole sheet, columns x frame width by rows x frame height.
PAL::Bitmap DrawSheet(const ResourceRecord& record);
bool WriteSheet(const ResourceRecord& record, const std::string& path);

} // namespace Resgen
