#pragma once
// How the Game obtains its levels: the game's factory knows them by index and by name.

#include "core/Core_Object.h"
#include "core/Core_ObjectHandle.h"
#include "core/Core_String.h"
#include "framework/Marrowbeck_Level.h"

#include <cstdint>

namespace Marrowbeck
{

class LevelFactory : public Core::Object
{
public:
    // The number of levels, indexed from 0.
    virtual std::uint32_t GetLevelsCount() const = 0;
    // A new, fully built level, or none.
    virtual LevelHandle CreateLevel(std::uint32_t index) = 0;
    // Called by the factory's own builders at the end of each build.
    virtual void OnLevelCreated(std::uint32_t index) = 0;
    // Called by the Game on every level switch and before every load.
    virtual void Reset() = 0;
    // True, with the index, when a level of that name exists.
    virtual bool GetLevelIndexByName(const Core::String& name, std::uint32_t& index) const = 0;
};

using LevelFactoryHandle = Core::ObjectHandle<LevelFactory>;

} // namespace Marrowbeck
