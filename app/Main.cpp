// Program entry of the game.

#include "core/Core_Startup.h"

#include <cstdio>

int main(int, char**)
{
    Core::Initialize();
    std::puts("Emberhold: the engine starts and stops; the game window is not built yet.");
    Core::Shutdown();
    return 0;
}
