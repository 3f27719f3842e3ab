// The game's application factory: the program is prepared (the game's classes, the Game's
// creation hooks, every module's script tables), then the game's level factory and the game,
// starting on the start screen.

#include "app/Engine_Main.h"
#include "app/GameProgram.h"
#include "game/MyGame.h"
#include "game/levels/MyLevelFactory.h"

#include <new>

Engine::ApplicationHandle CreateApplication(const char*)
{
    // Before the Game starts the script host.
    PrepareGameProgram();
    Engine::RenderingSettings settings(800, 600);
    settings.refreshRate = 150;
    settings.samples = 0;
    settings.fullScreen = true;
    settings.verticalSync = true;
    try
    {
        // The game holds the factory from its construction on.
        Marrowbeck::LevelFactoryHandle levelFactory(CORE_NEW MyLevelFactory());
        return Engine::ApplicationHandle(CORE_NEW MyGame(levelFactory.Get(), settings, MyGame::kStartScreenLevel));
    }
    catch (const std::bad_alloc&)
    {
        return Engine::ApplicationHandle();
    }
}
