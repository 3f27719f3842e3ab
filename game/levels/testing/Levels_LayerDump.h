#pragma once
// A layer's build as text: the layer builder runs over its table with the recording steps and
// the game's 101 collision actors in the actor slots, and every object becomes one line of its
// steps in creation order (kind and class, name, every recipe value, the animations with their
// grids and durations, the collision body with its settings, the rigid body, velocity, force,
// HUD flag and colour), followed by one line for the layer's guard, joints and loader. Pointers
// are written as "actor<i>", objects and bodies by the recorder's labels, so the text is the
// same in every run and can be compared with a checked-in golden file.

#include "game/levels/Levels_Rows.h"

#include <string>
#include <vector>

namespace Levels::Testing
{

enum class NetworkSide
{
    None,   // not a network game
    Server, // the host of a network game
    Client  // a client of a network game
};

std::vector<std::string> DumpLayer(const LayerTable& table, NetworkSide side = NetworkSide::None);

// The golden file's lines, one per line of the file (none when it cannot be read).
std::vector<std::string> ReadGolden(const std::string& path);
// Writes the lines as the golden file; false when it cannot be written.
bool WriteGolden(const std::string& path, const std::vector<std::string>& lines);
// Empty when the dump equals the golden file; otherwise the first differing line of each side
// with its number. With EMBERHOLD_UPDATE_GOLDEN=1 in the environment the golden file is
// rewritten from the dump first (for a change made on purpose and reviewed).
std::string CompareWithGolden(const std::vector<std::string>& dump, const std::string& path);

} // namespace Levels::Testing
