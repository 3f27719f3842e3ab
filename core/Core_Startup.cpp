#include "core/Core_Startup.h"

namespace Core
{

namespace
{
int g_initializeCount = 0;
}

void Initialize()
{
    if (g_initializeCount++ != 0)
        return;
}

void Shutdown()
{
    if (g_initializeCount <= 0)
        return;
    if (g_initializeCount-- != 1)
        return;
}

int GetInitializeCount()
{
    return g_initializeCount;
}

} // namespace Core
