// The game's application factory: the GUI manager and the multiplayer layer are installed as
// the Game's creation hooks and the framework's script tables registered, then the game's level
// factory and the game, starting on the start screen.

#include "app/Engine_Main.h"
#include "framework/script/Marrowbeck_FrameworkScript.h"
#include "game/GameClasses.h"
#include "game/MyGame.h"
#include "game/levels/MyLevelFactory.h"
#include "gui/Gui_HUD.h"
#include "multiplayer/Marrowbeck_BeckNet.h"

#include <new>

Engine::ApplicationHandle CreateApplication(const char*)
{
    RegisterGameClasses();
    GUI::HUD::InstallGameHook();
    Marrowbeck::InstallBeckNetFactory();
    // Before the Game starts the script host.
    Marrowbeck::RegisterFrameworkScriptClasses();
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
