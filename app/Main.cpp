// Program entry of the game.

#include "app/Engine_Main.h"

// In sanitizer builds: D-Bus keeps process-wide data that only its own shutdown call frees,
// and SDL never makes that call.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

int main(int argc, char** argv)
{
    return Engine::RunProgram(argc, argv);
}
