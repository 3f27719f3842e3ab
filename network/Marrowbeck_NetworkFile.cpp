/*
 * Writes object references as a presence byte, the class name and the object's own network data,
 * and reads them back by creating the class by name and letting it load itself. The read counts
 * how deeply loads are nested, so objects that contain objects cannot recurse without bound.
 */
#include "network/Marrowbeck_NetworkFile.h"

#include "core/Core_ClassRegistry.h"

namespace Marrowbeck
{

void NetworkFile::WriteNetworkObject(Core::Object* object)
{
    if (!object)
    {
        Write8(0);
        return;
    }
    auto* networked = dynamic_cast<INetworkObject*>(object);
    if (!networked)
    {
        MarkFailed();
        return;
    }
    Write8(1);
    Core::String::WriteToFile(*this, Core::String(object->GetClassName()));
    networked->NetworkSave(*this);
}

Core::Object* NetworkFile::ReadObject(Core::ObjectTypeCheck accepts)
{
    std::uint8_t presence = 0;
    Read8(presence);
    if (HasFailed() || presence == 0)
        return nullptr;
    Core::String name;
    Core::String::ReadFromFile(*this, name);
    // A presence byte other than 0 or 1 fails only after the name is read. A load that is already
    // 64 levels deep is refused here.
    if (presence != 1 || HasFailed() || nesting >= kMaximumObjectNesting)
    {
        MarkFailed();
        return nullptr;
    }
    // Data of an unknown class cannot be skipped: what follows would be misread.
    Core::Object* object = Core::ClassRegistry::CreateObject(name);
    auto* networked = dynamic_cast<INetworkObject*>(object);
    if (!networked || (accepts && !accepts(object)))
    {
        // Also covers a name that the registry does not know, where the object is null.
        delete object;
        MarkFailed();
        return nullptr;
    }
    ++nesting;
    networked->NetworkLoad(*this);
    // Lowered even when the load fails, so the count keeps matching the depth of the loads.
    --nesting;
    if (HasFailed())
    {
        delete object;
        return nullptr;
    }
    return object;
}

} // namespace Marrowbeck
