/*
 * Walks one object's list of followers: EndAll nulls each pointer and clears its links so that its
 * later destructor skips unlinking, and CountFollowers counts the entries.
 */
#include "core/Core_FollowedPointer.h"

namespace Core
{

void FollowedPointerBase::EndAll(FollowedPointerBase* first)
{
    while (first)
    {
        FollowedPointerBase* following = first->next;
        first->target = nullptr;
        first->next = nullptr;
        first->previous = nullptr;
        first = following;
    }
}

int FollowedPointerBase::CountFollowers(const FollowedPointerBase* first)
{
    int count = 0;
    for (; first; first = first->next)
        ++count;
    return count;
}

} // namespace Core
