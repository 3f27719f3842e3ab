// The game's application until the game itself is built: the rendering application with
// the game's window settings and frame rate.

#include "app/Engine_Main.h"
#include "app/Engine_RenderingApplication.h"

Engine::ApplicationHandle CreateApplication(const char*)
{
    Engine::RenderingSettings settings(800, 600);
    settings.refreshRate = 150;
    settings.samples = 0;
    settings.fullScreen = true;
    settings.verticalSync = true;
    Engine::RenderingApplication* application = CORE_NEW Engine::RenderingApplication(settings);
    Engine::ApplicationHandle handle(application);
    application->SetDesiredFrameRate(60.0);
    application->LockFrameRate(true);
    application->GetWindow().SetTitle("Emberhold");
    return handle;
}
