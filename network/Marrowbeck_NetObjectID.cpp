/*
 * Draws a fresh object id from an atomic counter each time the drawing constructor runs.
 */
#include "network/Marrowbeck_NetObjectID.h"

#include <atomic>

namespace Marrowbeck
{
namespace
{
std::atomic<std::uint32_t> objectIdCounter{0};
} // namespace

NetObjectID::NetObjectID(std::uint32_t ownerId, bool here)
    : id(++objectIdCounter), owner(ownerId), createdHere(here ? 1 : 0)
{
}

} // namespace Marrowbeck
