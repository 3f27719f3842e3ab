// skingen <Resources folder>: draws the GUI's skins, pictures and cursors into it.

#include "tools/skingen/SkinGen_Skins.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: skingen <Resources folder>\n");
        return 2;
    }
    std::string error;
    if (!SkinGen::WriteGuiResources(argv[1], error))
    {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
