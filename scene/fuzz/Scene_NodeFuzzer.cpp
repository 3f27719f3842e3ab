// Reads scene nodes from arbitrary bytes through a memory file, then updates, copies and
// saves what was read.

#include "core/Core_File.h"
#include "scene/Engine_Group.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Engine::NodeHandle> nodes;
    while (file.GetBytesLeft() > 0 && !file.HasFailed() && nodes.size() < 64)
    {
        Engine::NodeHandle node;
        Core::ReadHandle(file, node);
        if (!node)
            break;
        nodes.push_back(node);
    }
    if (file.HasFailed())
        return 0;
    for (const auto& node : nodes)
    {
        if (node->GetParent())
            continue;
        node->Update(0.016f);
        Engine::NodeHandle copy(node->Create());
        copy->FindByName("x");
        Core::MemoryFile out;
        out.WriteObject(copy.Get());
    }
    return 0;
}
