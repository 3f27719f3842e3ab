#pragma once
// Writes every file of the manifest below an output folder: "Resources/..." and the
// high-score file "Saves/highscores.txt".

#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/resgen/Resgen_Manifest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Resgen
{

struct GenerateResult
{
    int filesWritten = 0;
    std::vector<std::string> errors; // one line each: the file and the reason
};

// The file's place below the output folder, with forward slashes.
std::string GetOutputPath(const ResourceRecord& record);

bool WriteResource(const ResourceRecord& record, const std::string& outputFolder, std::string& error);
GenerateResult GenerateAll(const std::string& outputFolder);
// Only the fonts and the GUI files, for programs that draw GUI text and skins.
GenerateResult GenerateGui(const std::string& outputFolder);

// The bitmap font a font record's picture and metrics come from.
bool MakeGameFont(const ResourceRecord& record, Tools::GeneratedFont& font, std::string& error);

// The icon file: PNG images of 16, 32, 48 and 256 pixels.
std::vector<std::uint8_t> MakeIconFile();
// Ten lines, five name and score pairs from the lowest score to the best.
std::string MakeHighScores();

} // namespace Resgen
