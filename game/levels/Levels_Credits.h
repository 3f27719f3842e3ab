#pragma once
// The credits of level 7: the people and the group they name are the game's own, invented for it.
// The text is composed once, at compile time, from its line layout: runs of tabs and blanks place
// each line on the panel, and every line, the last included, ends with a line feed. The tabs are
// kept: how far one advances is the text renderer's business.

#include <string_view>

namespace Levels::Credits
{

inline constexpr std::string_view kMakersGroup = "Emberwright";
inline constexpr std::string_view kMakers[3] = {"Tamsin Vey", "Corwin Ashdale", "Liora Penhallow"};
inline constexpr std::string_view kPresident = "Edric Fallowmere";
inline constexpr std::string_view kInstructors[2] = {"Maren Holtsby", "Joss Wyndcombe"};
inline constexpr std::string_view kThanked[3] = {"Perrin Ostrowe", "Ysolde Ketteridge", "Brannoc Hale"};
inline constexpr std::string_view kAssistants[3] = {"Ilse Moravane", "Tobiah Quenby", "Saffi Drummerlee"};
inline constexpr std::string_view kCopyright = "Copyright (C) 2026 Team Emberwright. All rights reserved.";

// The content of the "credits" text.
std::string_view Text();

} // namespace Levels::Credits
