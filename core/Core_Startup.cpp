#include "core/Core_Startup.h"

#include "core/Core_String.h"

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
    CreateWhitespaceSet();
}

void Shutdown()
{
    if (g_initializeCount <= 0)
        return;
    if (g_initializeCount-- != 1)
        return;
    DestroyWhitespaceSet();
}

int GetInitializeCount()
{
    return g_initializeCount;
}

} // namespace Core
