// skingen <Resources folder>: draws the GUI's skins, pictures and cursors into it.

#include "tools/skingen/SkinGen_Skins.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: skingen <Resources folder>\n");
        return 2;
    }
    const std::filesystem::path root(argv[1]);
    std::error_code failure;
    for (const SkinGen::SkinSpec& spec : SkinGen::GetSkinTable())
        std::filesystem::create_directories(root / "Skins" / spec.name, failure);
    std::filesystem::create_directories(root / "Skins" / "Overlays", failure);
    std::filesystem::create_directories(root / "Cursors", failure);
    std::string error;
    if (!SkinGen::WriteGuiResources(root.string(), error))
    {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
