// resgen <output folder>: writes the game's resources below the folder ("Resources/..." and
// "Saves/highscores.txt") and says how long it took.
// resgen --gui <output folder>: only the fonts and the GUI files, below "Resources".
// resgen --montage <picture.png>: one picture of every sheet, its frames' rectangles outlined,
// and a line of each font.

#include "tools/resgen/Resgen_Generator.h"
#include "tools/resgen/Resgen_Montage.h"

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--montage") == 0)
    {
        std::string error;
        if (!Resgen::WriteMontage(argv[2], error))
        {
            std::fprintf(stderr, "resgen: %s\n", error.c_str());
            return 1;
        }
        return 0;
    }
    const bool guiOnly = argc == 3 && std::strcmp(argv[1], "--gui") == 0;
    if (argc != 2 && !guiOnly)
    {
        std::fprintf(stderr, "usage: resgen <output folder> | resgen --gui <output folder> | "
                             "resgen --montage <picture.png>\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const Resgen::GenerateResult result = guiOnly ? Resgen::GenerateGui(argv[2]) : Resgen::GenerateAll(argv[1]);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    for (const std::string& error : result.errors)
    {
        std::fprintf(stderr, "resgen: %s\n", error.c_str());
    }
    std::printf("resgen: %d files in %.2f s\n", result.filesWritten, seconds.count());
    return result.errors.empty() ? 0 : 1;
}
