#include "framework/Marrowbeck_Level.h"

namespace Marrowbeck
{

CORE_IMPLEMENT_CLASS(Level, "Marrowbeck::Level")

Level::~Level()
{
    End();
}

void Level::PushToScript(lua_State* state)
{
    PushPointerToScript(state, this, "Level");
}

void Level::OnStart()
{
}

void Level::Update(float)
{
}

void Level::End()
{
    if (ended)
        return;
    ended = true;
}

} // namespace Marrowbeck
