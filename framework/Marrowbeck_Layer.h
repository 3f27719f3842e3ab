#pragma once
// A level's layer: holds game objects and gives them their place in the scene and the
// collision world.

#include "core/Core_Object.h"

namespace Marrowbeck
{

class Layer : public Core::Object
{
    CORE_DECLARE_CLASS(Layer)

public:
    void PushToScript(lua_State* state) override;
};

} // namespace Marrowbeck
