#pragma once
// The identity of a networked game object: the controlling player's id and an object id the host
// draws from a process-wide counter (first id 1, never reset). Replaced, never changed.

#include "core/Core_Object.h"

#include <cstdint>

namespace Marrowbeck
{

class NetObjectID : public Core::Object
{
public:
    // Draws a new object id.
    NetObjectID(std::uint32_t ownerId, bool createdHere);
    // Takes both ids; not created here.
    NetObjectID(std::uint32_t ownerId, std::uint32_t objectId) : id(objectId), owner(ownerId) {}

    std::uint32_t GetID() const { return id; }
    std::uint32_t GetOwnerID() const { return owner; }
    bool IsCreatedHere() const { return createdHere != 0; }

private:
    std::uint32_t id;
    std::uint32_t owner;
    std::uint8_t createdHere = 0;
};

} // namespace Marrowbeck
