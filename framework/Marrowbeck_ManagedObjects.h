#pragma once

#include "core/Core_File.h"
#include "core/Core_Object.h"

#include <vector>

namespace Marrowbeck
{

// The blocks of the objects a script made carry no header of their own: a presence byte and
// their count let the loader tell whether its new script made the same objects. `present`
// false writes only the byte.
void SaveManagedObjects(Core::File& file, bool present, LuaScript* script,
                        const std::vector<Core::Object*>& managedObjects);

// Reads what SaveManagedObjects wrote; a count that differs from the objects the new script
// made, or a script that cannot run its hooks, marks the file failed.
void LoadManagedObjects(Core::File& file, LuaScript* script, const std::vector<Core::Object*>& managedObjects);

} // namespace Marrowbeck
