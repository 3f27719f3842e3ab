#include "framework/Marrowbeck_Layer.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Layer, "Marrowbeck::Layer")

void Layer::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Layer");
}

} // namespace Marrowbeck
