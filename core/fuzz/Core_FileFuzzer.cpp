// Reads objects from arbitrary bytes through a memory file.

#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace
{

class FuzzNode;
// Every FuzzNode alive, added by the constructor and removed by the destructor; the entry point
// uses it to reach nodes that only a cycle keeps alive.
std::set<FuzzNode*> g_liveNodes;

class FuzzNode : public Core::Object
{
    CORE_DECLARE_CLASS(FuzzNode)
public:
    FuzzNode() { g_liveNodes.insert(this); }
    ~FuzzNode() override { g_liveNodes.erase(this); }
    void Load(Core::File& file) override
    {
        Core::ReadInt32(file, value);
        file >> name;
        Core::ReadHandle(file, next);
        Core::ReadHandleVector(file, children);
        double d = 0;
        // The double is read and dropped, only to run its reader over the input.
        Core::ReadDouble(file, d);
    }
    std::int32_t value = 0;
    Core::String name;
    Core::ObjectHandle<FuzzNode> next;
    std::vector<Core::ObjectHandle<Core::Object>> children;
};
CORE_IMPLEMENT_CLASS(FuzzNode, "Fuzz::Node")

class FuzzLeaf : public Core::Object
{
    CORE_DECLARE_CLASS(FuzzLeaf)
public:
    void Load(Core::File& file) override { Core::ReadBool(file, flag); }
    bool flag = false;
};
CORE_IMPLEMENT_CLASS(FuzzLeaf, "Fuzz::Leaf")

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Core::MemoryFile file(data, size);
    std::vector<Core::ObjectHandle<Core::Object>> roots;
    Core::ReadHandleVector(file, roots);
    Core::ObjectHandle<FuzzNode> node;
    Core::ReadHandle(file, node);
    roots.clear();
    node = nullptr;
    // Handle cycles in the input keep nodes alive: cut them so every object is freed.
    std::vector<FuzzNode*> snapshot(g_liveNodes.begin(), g_liveNodes.end());
    for (FuzzNode* live : snapshot)
    {
        // A node freed by cutting an earlier one is skipped.
        if (!g_liveNodes.count(live))
            continue;
        // The handle keeps the node alive while its own links are cleared, so a node linked to
        // itself is freed when the handle goes at the end of the iteration, not inside the
        // assignment.
        Core::ObjectHandle<FuzzNode> keep(live);
        live->next = nullptr;
        live->children.clear();
    }
    return 0;
}
