#include "tools/resgen/Resgen_Generator.h"

#include "pal/PAL_Image.h"
#include "tools/resgen/Resgen_Art.h"
#include "tools/resgen/Resgen_LevelFiles.h"
#include "tools/resgen/Resgen_Music.h"
#include "tools/resgen/Resgen_Sheets.h"
#include "tools/resgen/Resgen_Sounds.h"
#include "tools/fontgen/Tools_FontGenerator.h"
#include "tools/skingen/SkinGen_Skins.h"

#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace Resgen
{
namespace
{

bool WriteBytes(const std::string& path, const void* data, std::size_t size)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

// The emblem: an ember glowing in a dark round shield.
PAL::Bitmap DrawIconImage(int size)
{
    PAL::Bitmap image;
    image.width = size;
    image.height = size;
    image.pixels.assign(static_cast<std::size_t>(size) * size * 4, 0);
    const float half = static_cast<float>(size) / 2.0f;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r = std::sqrt(dx * dx + dy * dy);
            std::uint8_t* p = image.Pixel(x, y);
            if (r > 1.0f)
            {
                continue;
            }
            // Flame: a teardrop pointing up, brighter at its heart.
            const float fy = dy + 0.15f;
            const float width = 0.55f * std::clamp((fy + 0.75f) / 1.3f, 0.0f, 1.0f) *
                                std::sqrt(std::max(0.0f, 1.0f - std::pow(std::max(0.0f, fy) / 0.6f, 2.0f)));
            const float flame = std::abs(dx) < width ? 1.0f - std::abs(dx) / std::max(width, 0.01f) : 0.0f;
            const float rim = r > 0.9f ? 1.0f : 0.0f;
            const float red = 40.0f + 215.0f * flame + 100.0f * rim;
            const float green = 25.0f + 170.0f * flame * flame + 70.0f * rim;
            const float blue = 30.0f + 40.0f * flame * flame * flame + 20.0f * rim;
            p[0] = static_cast<std::uint8_t>(std::min(255.0f, red));
            p[1] = static_cast<std::uint8_t>(std::min(255.0f, green));
            p[2] = static_cast<std::uint8_t>(std::min(255.0f, blue));
            p[3] = 255;
        }
    }
    return image;
}

std::vector<std::uint8_t> EncodePng(const PAL::Bitmap& image)
{
    std::vector<std::uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, image.width, image.height, 4, image.pixels.data(), image.width * 4);
    return out;
}

void PutLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Fonts in DejaVu Sans: pixel size and cell by where their texts stand. The GUI's fonts keep
// their ink two rows above the bottom of a line, because a text box's first line stands two rows
// below its centre piece (1-pixel borders); their line heights are the ones the text-box skins
// are drawn for.
struct FontSize
{
    std::string_view name;
    int pixels;
    int cell;
    std::array<std::uint8_t, 3> colour; // the GUI's and the default font stay white for tinting
    int outline;
    int lineHeight = 0; // 0: the face's
    int baseline = -1;  // rows from the cell's bottom to the baseline; -1: the face's descender
    double widthScale = 1.0;
    bool bold = false; // the bold face beside the default one
};
constexpr std::array<FontSize, 9> kFontSizes = {{
    // Buttons 75 x 25 (centre 19 high), captions, labels and text boxes one line high.
    {"DefaultFont", 16, 24, {255, 255, 255}, 0, SkinGen::DefaultFontLineHeight, 6},
    // Every text's capitals stand at least 10 pixels high on the 800 x 600 screen at the scale
    // its row gives it.
    {"FPS font", 15, 22, {255, 255, 255}, 1},      // a corner of the black HUD band
    {"Help_font", 18, 26, {255, 255, 255}, 1},     // help texts inside the 800-pixel screen, the credits
    // Pop-ups, the high-score table, the options' legend at half scale (capitals 10 pixels
    // high), and "Back" and "Play" inside their cursors' boxes (about 60 x 30 pixels): the bold
    // face narrowed, so its strokes keep a core of full colour at half scale. White in a dark
    // halo three texels wide (over a pixel at the table's 0.6 scale): its texts stand on the
    // black HUD band, the loading screens' dimmed picture and the panels' grey alike. The
    // baseline where it stands without the halo (8 rows: "Back" and "Play" keep inside their
    // cursors' boxes), the halo under descenders cut; an even line height and baseline, so a
    // text at half scale has its capitals on whole pixels on every line.
    {"HIT_FONT", 27, 40, {255, 255, 255}, 3, 32, 8, 0.8, true},
    {"HEALTH_FONT", 20, 28, {110, 255, 120}, 1},
    {"COMBO_FONT", 20, 28, {255, 220, 70}, 1},
    {"IMMUNE_FONT", 15, 22, {160, 210, 255}, 1, 20},   // also the name-entry form's one-line labels
    {"Tutorial font", 14, 20, {255, 255, 255}, 1}, // intro lines inside the HUD band
    // The name-entry form's 120 x 17 text box and 58 x 20 OK button (centre 16 high).
    {"DefaultFont0", 14, 20, {255, 255, 255}, 0, SkinGen::DefaultFont0LineHeight, 5},
}};

bool MakeFont(const ResourceRecord& record, Tools::GeneratedFont& font, std::string& error)
{
    const std::string_view file = record.path.substr(record.path.find_last_of('\\') + 1);
    const std::string_view name = file.substr(0, file.size() - 4);
    const auto size = std::find_if(kFontSizes.begin(), kFontSizes.end(),
                                   [&](const FontSize& s) { return s.name == name; });
    if (size == kFontSizes.end())
    {
        error = "no size for the font";
        return false;
    }
    Tools::FontSettings settings;
    settings.faceFile = RESGEN_DEFAULT_FACE;
    settings.widthScale = size->widthScale;
    if (size->bold)
        settings.faceFile = (std::filesystem::path(RESGEN_DEFAULT_FACE).parent_path() / "DejaVuSans-Bold.ttf").string();
    settings.pixelSize = size->pixels;
    settings.cellSize = size->cell;
    settings.name = std::string(name);
    settings.red = size->colour[0];
    settings.green = size->colour[1];
    settings.blue = size->colour[2];
    settings.outline = size->outline;
    settings.lineHeight = size->lineHeight;
    settings.baseline = size->baseline;
    return Tools::GenerateFont(settings, font, &error);
}

bool WriteFontFile(const ResourceRecord& record, const std::string& path, std::string& error)
{
    Tools::GeneratedFont font;
    if (!MakeFont(record, font, error))
    {
        error = path + ": " + error;
        return false;
    }
    if (record.path.ends_with(".png"))
    {
        return PAL::SavePng(path, font.picture);
    }
    const std::vector<std::uint8_t> bytes = Tools::SerializeMetrics(font.metrics, font.name);
    return WriteBytes(path, bytes.data(), bytes.size());
}

} // namespace

std::string GetOutputPath(const ResourceRecord& record)
{
    std::string path(record.path);
    std::replace(path.begin(), path.end(), '\\', '/');
    return record.kind == ResourceKind::HighScores ? path : "Resources/" + path;
}

bool MakeGameFont(const ResourceRecord& record, Tools::GeneratedFont& font, std::string& error)
{
    return record.kind == ResourceKind::Font && MakeFont(record, font, error);
}

std::vector<std::uint8_t> MakeIconFile()
{
    constexpr std::array<int, 4> sizes = {16, 32, 48, 256};
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : sizes)
    {
        images.push_back(EncodePng(DrawIconImage(size)));
    }
    std::vector<std::uint8_t> out;
    PutLittle(out, 0, 2);
    PutLittle(out, 1, 2); // icon
    PutLittle(out, static_cast<std::uint32_t>(sizes.size()), 2);
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i])); // 0 means 256
        out.push_back(static_cast<std::uint8_t>(sizes[i] >= 256 ? 0 : sizes[i]));
        out.push_back(0); // no palette
        out.push_back(0);
        PutLittle(out, 1, 2);  // planes
        PutLittle(out, 32, 2); // bits per pixel
        PutLittle(out, static_cast<std::uint32_t>(images[i].size()), 4);
        PutLittle(out, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
    {
        out.insert(out.end(), image.begin(), image.end());
    }
    return out;
}

std::string MakeHighScores()
{
    constexpr std::array<std::pair<std::string_view, int>, 5> pairs = {{
        {"Pip", 150}, {"Wren", 400}, {"Bramble", 900}, {"Cinder", 1500}, {"Ashwarden", 2500},
    }};
    std::string out;
    for (const auto& [name, score] : pairs)
    {
        out += std::string(name) + "\n" + std::to_string(score) + "\n";
    }
    return out;
}

bool WriteResource(const ResourceRecord& record, const std::string& outputFolder, std::string& error)
{
    const std::filesystem::path target = std::filesystem::path(outputFolder) / GetOutputPath(record);
    std::error_code code;
    std::filesystem::create_directories(target.parent_path(), code);
    if (code)
    {
        error = target.parent_path().string() + ": cannot create the folder (" + code.message() + ")";
        return false;
    }
    const std::string path = target.string();
    bool ok = false;
    switch (record.kind)
    {
    case ResourceKind::Sheet:
    case ResourceKind::MapTile: // painted from the level plans
        ok = WriteSheet(record, path);
        break;
    case ResourceKind::LayerCollision:
    {
        int level = -1, layer = -1;
        if (std::sscanf(std::string(record.path).c_str(), "Layers Collisions\\level%d_layer%d.txt", &level, &layer) != 2)
        {
            error = path + ": no level and layer in the name";
            return false;
        }
        const std::string text = MakeLayerCollisionText(level, layer);
        ok = WriteBytes(path, text.data(), text.size());
        break;
    }
    case ResourceKind::Sound:
    {
        const Samples samples = RenderEffect(GetEffectEvent(record.path));
        ok = !samples.empty() && WriteWav(path, samples, kEffectRate);
        break;
    }
    case ResourceKind::Music:
    {
        const Samples samples = RenderTrack(record.path);
        ok = !samples.empty() && WriteWav(path, samples, kMusicRate);
        break;
    }
    case ResourceKind::Icon:
    {
        const std::vector<std::uint8_t> bytes = MakeIconFile();
        ok = WriteBytes(path, bytes.data(), bytes.size());
        break;
    }
    case ResourceKind::Font:
        ok = WriteFontFile(record, path, error);
        if (!ok && !error.empty())
        {
            return false;
        }
        break;
    case ResourceKind::Gui:
    {
        std::string relative(record.path);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        if (!SkinGen::WriteGuiFile((std::filesystem::path(outputFolder) / "Resources").string(), relative, error))
        {
            return false;
        }
        ok = true;
        break;
    }
    case ResourceKind::HighScores:
    {
        // The game rewrites this file with the players' scores: never replace one that exists.
        if (std::filesystem::exists(target, code))
        {
            ok = true;
            break;
        }
        const std::string text = MakeHighScores();
        ok = WriteBytes(path, text.data(), text.size());
        break;
    }
    }
    if (!ok)
    {
        error = path + ": cannot write the " + GetKindName(record.kind);
    }
    return ok;
}

namespace
{

// Pictures of the play levels' geometry for people to look at, beside Resources (which holds
// only the listed files).
void WriteLevelReviews(const std::string& outputFolder, GenerateResult& result)
{
    const std::filesystem::path folder = std::filesystem::path(outputFolder) / "LevelReview";
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    for (int level : Plans::GetPlayLevels())
    {
        const std::string path = (folder / ("level" + std::to_string(level) + ".png")).string();
        if (code || !PAL::SavePng(path, PaintLevelReview(*Plans::GetPlan(level))))
        {
            result.errors.push_back(path + ": cannot write the level review picture");
        }
    }
}

GenerateResult Generate(const std::string& outputFolder, bool guiOnly)
{
    GenerateResult result;
    // A clean Resources folder: nothing but the listed files.
    std::error_code code;
    std::filesystem::remove_all(std::filesystem::path(outputFolder) / "Resources", code);
    for (const ResourceRecord& record : GetManifest())
    {
        if (guiOnly && record.kind != ResourceKind::Font && record.kind != ResourceKind::Gui)
        {
            continue;
        }
        std::string error;
        if (WriteResource(record, outputFolder, error))
        {
            ++result.filesWritten;
        }
        else
        {
            result.errors.push_back(error);
        }
    }
    if (!guiOnly)
    {
        WriteLevelReviews(outputFolder, result);
    }
    Art::ReleaseDrawingCaches();
    return result;
}

} // namespace

GenerateResult GenerateAll(const std::string& outputFolder)
{
    return Generate(outputFolder, false);
}

GenerateResult GenerateGui(const std::string& outputFolder)
{
    return Generate(outputFolder, true);
}

} // namespace Resgen
