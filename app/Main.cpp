// Program entry of the game.

#include "app/Engine_Main.h"
#include "pal/PAL_Paths.h"

#include <cstdio>

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call; Mesa's software rasteriser keeps blocks it never frees, found
// as leaks at exit now and then on a loaded machine (status 1 from a sound run).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

int main(int argc, char** argv)
{
    // The game reads its files from its working directory ("Saves/highscores.txt" among them)
    // and installs them beside itself: however it was started, it runs from its own folder.
    // An empty folder is one the system did not tell.
    const char* folder = PAL::GetExecutableDirectory();
    if (*folder && !PAL::SetWorkingDirectory(folder))
        std::fprintf(stderr,
                     "%s: cannot enter the program's folder \"%s\"; staying in the working directory\n",
                     argc > 0 ? argv[0] : "emberhold", folder);
    return Engine::RunProgram(argc, argv);
}
