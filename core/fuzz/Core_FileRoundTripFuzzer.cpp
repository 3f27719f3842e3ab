// Builds an object graph from arbitrary bytes (links to any node, itself, or none; shared
// children; cycles), writes it through a memory file and reads it back: the read graph
// must have the same shape and values, every shared object read back as one object.

#include "core/Core_File.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace
{

class TripNode : public Core::Object
{
    CORE_DECLARE_CLASS(TripNode)
public:
    void Save(Core::File& file) override
    {
        Core::WriteInt32(file, value);
        Core::WriteFloat(file, weight);
        file << name;
        Core::WriteHandle(file, next);
        Core::WriteHandleVector(file, children);
    }
    void Load(Core::File& file) override
    {
        Core::ReadInt32(file, value);
        Core::ReadFloat(file, weight);
        file >> name;
        Core::ReadHandle(file, next);
        Core::ReadHandleVector(file, children);
    }
    std::int32_t value = 0;
    float weight = 0;
    Core::String name;
    Core::ObjectHandle<TripNode> next;
    std::vector<Core::ObjectHandle<TripNode>> children;
};
CORE_IMPLEMENT_CLASS(TripNode, "Fuzz::TripNode")

void Check(bool condition)
{
    // __builtin_trap ends the run abnormally, which the fuzzing engine reports as a failing input.
    if (!condition)
        __builtin_trap();
}

// Walks both graphs together; `seen` maps each written node to the one read for it.
void Compare(TripNode* written, TripNode* read, std::map<TripNode*, TripNode*>& seen)
{
    Check((written == nullptr) == (read == nullptr));
    if (!written)
        return;
    // A written node met before must map to the same read node it mapped to then, so a shared or
    // cyclic object must come back as one object; this also ends recursion on cycles.
    auto found = seen.find(written);
    if (found != seen.end())
    {
        Check(found->second == read);
        return;
    }
    // Recorded before recursing so a cycle back to this node stops at the lookup above.
    seen.emplace(written, read);
    Check(read->value == written->value);
    Check(read->name == written->name);
    Check(read->children.size() == written->children.size());
    Compare(written->next.Get(), read->next.Get(), seen);
    for (std::size_t i = 0; i < written->children.size(); ++i)
        Compare(written->children[i].Get(), read->children[i].Get(), seen);
}

// Cuts every link so that cycles free their nodes.
void Cut(std::vector<Core::ObjectHandle<TripNode>>& nodes)
{
    for (auto& node : nodes)
    {
        if (!node)
            continue;
        node->next = nullptr;
        node->children.clear();
    }
}

// Gathers every read node reachable from the roots, the map doubling as the visited set so cycles
// end.
void Collect(TripNode* node, std::map<TripNode*, bool>& all)
{
    if (!node || all.count(node))
        return;
    all[node] = true;
    Collect(node->next.Get(), all);
    for (auto& child : node->children)
        Collect(child.Get(), all);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::size_t at = 0;
    // Past the end of the input every byte reads as 0, so even a one-byte input builds a full
    // graph.
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    // 1 to 12 nodes.
    const std::size_t count = next() % 12 + 1;
    std::vector<Core::ObjectHandle<TripNode>> nodes;
    for (std::size_t i = 0; i < count; ++i)
        nodes.emplace_back(CORE_NEW TripNode());
    // Index `count` stands for no node.
    auto pick = [&]() -> TripNode* {
        // count + 1 choices: with 3 nodes, byte 5 picks nodes[1] and byte 7 gives 7 % 4 = 3, no
        // node.
        std::size_t index = next() % (count + 1);
        return index < count ? nodes[index].Get() : nullptr;
    };
    for (auto& node : nodes)
    {
        // Two bytes, low then high, give values 0 to 65535.
        node->value = static_cast<std::int32_t>(next() | next() << 8);
        node->weight = static_cast<float>(next()) / 7.0f;
        const std::size_t nameLength = next() % 6;
        for (std::size_t c = 0; c < nameLength; ++c)
            node->name.push_back(static_cast<char>(next() % 64 + ' ' + 1));
        node->next = pick();
        const std::size_t children = next() % 4;
        for (std::size_t c = 0; c < children; ++c)
            node->children.emplace_back(pick());
    }
    std::vector<Core::ObjectHandle<TripNode>> roots;
    // 1 to 4 roots, which may repeat or be null.
    const std::size_t rootCount = next() % 4 + 1;
    for (std::size_t i = 0; i < rootCount; ++i)
        roots.emplace_back(pick());

    Core::MemoryFile out;
    Core::WriteHandleVector(out, roots);
    Check(!out.HasFailed());
    const Core::MemoryBuffer& buffer = out.GetBuffer();

    std::vector<Core::ObjectHandle<TripNode>> read;
    {
        Core::MemoryFile in(buffer.GetData(), buffer.GetSize());
        Core::ReadHandleVector(in, read);
        Check(!in.HasFailed());
        // The reader must consume exactly the bytes that were written.
        Check(in.GetBytesLeft() == 0);
    }
    Check(read.size() == roots.size());
    std::map<TripNode*, TripNode*> seen;
    for (std::size_t i = 0; i < roots.size(); ++i)
        Compare(roots[i].Get(), read[i].Get(), seen);

    std::map<TripNode*, bool> all;
    for (auto& root : read)
        Collect(root.Get(), all);
    // These handles keep each read node alive while Cut clears links, so no node frees itself
    // mid-cut; all go when readNodes is destroyed.
    std::vector<Core::ObjectHandle<TripNode>> readNodes;
    for (auto& [node, unused] : all)
        readNodes.emplace_back(node);
    Cut(readNodes);
    // The written nodes are cut too and are freed when `nodes` goes.
    Cut(nodes);
    return 0;
}
