#include "core/Core_FollowedPointer.h"

#include <mutex>
#include <unordered_map>

namespace Core
{
namespace
{

struct FollowedPointerRegistry
{
    std::mutex lock;
    std::unordered_multimap<const void*, FollowedPointerBase*> following;
};

// Never destroyed: objects may end during static destruction.
FollowedPointerRegistry& TheFollowedPointerRegistry()
{
    static FollowedPointerRegistry* registry = new FollowedPointerRegistry();
    return *registry;
}

} // namespace

void FollowedPointerBase::Reset(const void* newKey, void* newTarget, bool kept)
{
    if (!key && (!newTarget || kept))
    {
        target = newTarget;
        return;
    }
    FollowedPointerRegistry& registry = TheFollowedPointerRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (key)
    {
        auto [first, last] = registry.following.equal_range(key);
        for (auto entry = first; entry != last; ++entry)
            if (entry->second == this)
            {
                registry.following.erase(entry);
                break;
            }
    }
    target = newTarget;
    key = newTarget && !kept ? newKey : nullptr;
    if (key)
        registry.following.emplace(key, this);
}

void FollowedPointerBase::EndAll(const void* gone)
{
    FollowedPointerRegistry& registry = TheFollowedPointerRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    auto [first, last] = registry.following.equal_range(gone);
    for (auto entry = first; entry != last; ++entry)
    {
        FollowedPointerBase* pointer = entry->second;
        pointer->target = nullptr;
        pointer->key = nullptr;
    }
    registry.following.erase(first, last);
}

int FollowedPointerBase::GetFollowingCount()
{
    FollowedPointerRegistry& registry = TheFollowedPointerRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return static_cast<int>(registry.following.size());
}

} // namespace Core
