/*
 * Writes and reads the block of a script's managed objects: a presence byte, the count, each
 * object's own block in list order, then the script's "Save" or "Load" hook. Loading checks the
 * count against the objects the new script already made before it reads any of them.
 */
#include "framework/Marrowbeck_ManagedObjects.h"

#include "script/Script_LuaScript.h"

#include <cstdint>

namespace Marrowbeck
{

void SaveManagedObjects(Core::File& file, bool present, LuaScript* script,
                        const std::vector<Core::Object*>& managedObjects)
{
    file.Write8(present ? 1 : 0);
    if (!present)
        return;
    Core::WriteUInt32(file, static_cast<std::uint32_t>(managedObjects.size()));
    for (Core::Object* object : managedObjects)
        object->Save(file);
    script->CallHook("Save");
}

void LoadManagedObjects(Core::File& file, LuaScript* script, const std::vector<Core::Object*>& managedObjects)
{
    std::uint8_t present = 0;
    file.Read8(present);
    if (file.HasFailed() || present == 0)
        return;
    std::uint32_t count = 0;
    Core::ReadUInt32(file, count);
    // For example, 3 objects saved but 2 made fails here rather than reading blocks into the wrong
    // objects.
    if (file.HasFailed() || !script || script->IsSuspended() || count != managedObjects.size())
    {
        file.MarkFailed();
        return;
    }
    for (Core::Object* object : managedObjects)
    {
        object->Load(file);
        // Loading stops at the first object that fails, and the "Load" hook then does not run.
        if (file.HasFailed())
            return;
    }
    script->CallHook("Load");
}

} // namespace Marrowbeck
