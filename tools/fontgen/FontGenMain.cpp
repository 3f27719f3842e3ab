// fontgen <face.ttf> <pixel size> <cell size> <output path without extension>
//         [<line height> [<baseline rows above the cell's bottom>]]
// Writes <output>.png and <output>.fbf; the font's name is the output's last component.

#include "tools/fontgen/Tools_FontGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5 || argc > 7)
    {
        std::fprintf(stderr, "usage: fontgen <face.ttf> <pixel size> <cell size> <output without extension> "
                             "[<line height> [<baseline>]]\n");
        return 2;
    }
    Tools::FontSettings settings;
    settings.faceFile = argv[1];
    settings.pixelSize = std::atoi(argv[2]);
    settings.cellSize = std::atoi(argv[3]);
    if (argc > 5)
        settings.lineHeight = std::atoi(argv[5]);
    if (argc > 6)
        settings.baseline = std::atoi(argv[6]);
    const std::string output = argv[4];
    const std::size_t slash = output.find_last_of("/\\");
    settings.name = slash == std::string::npos ? output : output.substr(slash + 1);
    Tools::GeneratedFont font;
    std::string reason;
    if (!Tools::GenerateFont(settings, font, &reason) || !Tools::WriteFont(font, output, &reason))
    {
        std::fprintf(stderr, "fontgen: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}
