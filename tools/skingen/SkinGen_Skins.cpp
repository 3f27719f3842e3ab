/*
 * Generates the GUI's resource files: every skin in the table becomes a picture of shaded regions
 * plus a states file, and fixed pictures supply the flat colours, combo overlays, cursors and the
 * name-entry form's panel. GetGuiFiles lists every relative path. WriteGuiResources walks that
 * list and calls WriteGuiFile, which makes the folder and matches the name against the skin table
 * first, then against its table of picture functions. A skin's ".png" and ".gui" each call
 * DrawSkin separately, and the bitmap and the states agree because DrawSkin depends only on the
 * spec. Colours come from GetStateShades and HueColor.
 */
#include "tools/skingen/SkinGen_Skins.h"

#include "core/Core_File.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

namespace SkinGen
{
namespace
{

// Smallest power of two not below value, found by doubling from 1. A value of 1 or less gives 1,
// and 381 gives 512.
int PowerOfTwoAtLeast(int value)
{
    int size = 1;
    while (size < value)
        size *= 2;
    return size;
}

void Put(PAL::Bitmap& bitmap, int x, int yFromBottom, const std::uint8_t rgba[4])
{
    // Rows are counted from the bottom here, so with a height of 32 a yFromBottom of 0 writes
    // bitmap row 31.
    std::uint8_t* pixel = bitmap.Pixel(x, bitmap.height - 1 - yFromBottom);
    std::copy(rgba, rgba + 4, pixel);
}

// HSV (value and saturation fixed) to RGB bytes, times `scale`.
void HueColor(int hue, float scale, std::uint8_t out[4])
{
    // Wraps negative hues into 0..359 before dividing by 60, so -30 becomes 330 and h becomes 5.5,
    // which falls to the default case.
    const float h = static_cast<float>(((hue % 360) + 360) % 360) / 60.0f;
    const float s = 0.6f, v = 0.95f;
    const float c = v * s;
    const float x = c * (1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f));
    const float m = v - c;
    float r = 0, g = 0, b = 0;
    // The integer part of h picks the 60-degree sector. For hue 210, h is 3.5, c is 0.57, x is
    // 0.285 and m is 0.38. Case 3 then gives RGB 0.38, 0.665, 0.95, which at scale 1 is bytes 97,
    // 170, 242.
    switch (static_cast<int>(h))
    {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    const float channels[3] = {r + m, g + m, b + m};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(channels[i] * scale, 0.0f, 1.0f) * 255.0f));
    out[3] = 255;
}

// True when (x, y) of a region lies outside the rounding of its corners.
bool OutsideRoundedCorner(const RegionSpec& region, int x, int y)
{
    const int r = region.radius;
    if (r <= 0)
        return false;
    // A corner circle's centre exists only where x and y both fall in a corner square. The value
    // -1 marks pixels in the straight edges, which are never cut.
    const float cx = x < r ? static_cast<float>(r) : (x >= region.width - r ? static_cast<float>(region.width - r) : -1.0f);
    const float cy = y < r ? static_cast<float>(r) : (y >= region.height - r ? static_cast<float>(region.height - r) : -1.0f);
    if (cx < 0.0f || cy < 0.0f)
        return false;
    // Measures from the pixel's centre. With a radius of 4, pixel (0, 0) gives dx = dy = -3.5, and
    // 24.5 exceeds 16, so it is cut.
    const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
    return dx * dx + dy * dy > static_cast<float>(r * r);
}

bool Save(const std::string& path, const PAL::Bitmap& bitmap, std::string& error)
{
    // The error text is set only on failure.
    if (PAL::SavePng(path, bitmap))
        return true;
    error = "cannot write " + path;
    return false;
}

} // namespace

const std::vector<SkinSpec>& GetSkinTable()
{
    // Sizes follow the widgets: the form's caption bar is drawn 32 high with 8-pixel side and
    // bottom borders and 20 x 20 close buttons; buttons 75 x 25; radio buttons 13 x 13; a text
    // box is one line of its font high. The skins ending in a digit are the name-entry form's:
    // its OK button is 58 x 20 and its text box one DefaultFont0 line high.
    const std::vector<RegionSpec> form = {
        {32, 32, 6, 6, 4, 4, 4}, // caption bar
        {8, 16, 2, 2, 0, 0, 0},  // left border
        {8, 16, 2, 2, 0, 0, 0},  // right border
        {16, 8, 0, 0, 2, 2, 0},  // bottom border
        {20, 20, 3, 3, 3, 3, 2}, // close button, normal
        {20, 20, 3, 3, 3, 3, 2}, // pressed
        {20, 20, 3, 3, 3, 3, 2}, // hover
    };
    // normal, pressed, hover, focused, disabled
    const std::vector<RegionSpec> button(5, RegionSpec{75, 25, 3, 3, 3, 3, 3});
    // Field order is width, height, left, right, bottom, top, radius, then mark.
    const std::vector<RegionSpec> smallButton(5, RegionSpec{58, 20, 2, 2, 2, 2, 2});
    std::vector<RegionSpec> radio(5, RegionSpec{13, 13, 6, 6, 6, 6, 6});
    // unchecked: focused, normal, disabled, hover, pressed; then the same checked
    radio.resize(10, RegionSpec{13, 13, 6, 6, 6, 6, 6, 3});
    // Built on the first call only. Skins without a brightness use 1.
    static const std::vector<SkinSpec> table = {
        {"DefaultFormSkin", 210, form},
        {"DefaultButtonSkin", 30, button},
        {"DefaultLabelSkin", 120, {{16, 16, 2, 2, 2, 2, 0}}},
        {"DefaultTextBoxSkin", 0, {{32, DefaultFontLineHeight, 1, 1, 1, 1, 0}}},
        {"DefaultRadioButtonSkin", 90, radio},
        // The name-entry form's skins carry white text and take the form's strong blue tint:
        // drawn dark, so the text reads and the tint stays a deep shade; the frame's green
        // balances the tint's blue into a slate.
        {"DefaultFormSkin1", 115, form, 0.4f},
        {"DefaultButtonSkin1", 200, smallButton, 0.4f},
        {"DefaultLabelSkin1", 150, {{16, 16, 2, 2, 2, 2, 0}}},
        {"DefaultLabelSkin00", 170, {{16, 16, 2, 2, 2, 2, 0}}},
        {"DefaultTextBoxSkin1", 40, {{32, DefaultFont0LineHeight, 1, 1, 1, 1, 0}}, 0.25f},
    };
    return table;
}

Shades GetStateShades(const SkinSpec& spec, int state)
{
    Shades shades{};
    // Each state turns the hue a further 37 degrees, so the button's third state (index 2) has hue
    // 30 + 74 = 104. The three shades use 0.45, 0.7 and 1.0 of the skin's brightness.
    const int hue = spec.hue + state * 37;
    HueColor(hue, 0.45f * spec.brightness, shades.rgba[0]);
    HueColor(hue, 0.7f * spec.brightness, shades.rgba[1]);
    HueColor(hue, 1.0f * spec.brightness, shades.rgba[2]);
    return shades;
}

SkinPicture DrawSkin(const SkinSpec& spec)
{
    // One transparent pixel on the left and one after each region. Five 75 x 25 button states give
    // 1 + 5 * 76 = 381 wide, which rounds up to 512, and 25 + 2 = 27 high, which rounds up to 32.
    int totalWidth = 1, tallest = 0;
    for (const RegionSpec& region : spec.regions)
    {
        totalWidth += region.width + 1;
        tallest = std::max(tallest, region.height);
    }
    SkinPicture picture;
    picture.bitmap.width = PowerOfTwoAtLeast(totalWidth);
    picture.bitmap.height = PowerOfTwoAtLeast(tallest + 2);
    // Zeroed pixels leave the gaps and cut corners with alpha 0.
    picture.bitmap.pixels.assign(static_cast<std::size_t>(picture.bitmap.width) * picture.bitmap.height * 4, 0);

    int x0 = 1;
    // Every region sits one pixel above the bottom edge, so shorter regions leave transparent rows
    // above them.
    const int y0 = 1;
    for (std::size_t index = 0; index < spec.regions.size(); ++index)
    {
        const RegionSpec& region = spec.regions[index];
        const Shades shades = GetStateShades(spec, static_cast<int>(index));
        for (int y = 0; y < region.height; ++y)
            for (int x = 0; x < region.width; ++x)
            {
                if (OutsideRoundedCorner(region, x, y))
                    continue;
                // For the button, pixel (1, 1) lies in both the left and bottom borders. It
                // survives the radius-3 cut (4.5 <= 9) and takes corner shade 0.
                const bool inLeft = x < region.left, inRight = x >= region.width - region.right;
                const bool inBottom = y < region.bottom, inTop = y >= region.height - region.top;
                const int horizontal = (inLeft || inRight) ? 1 : 0;
                const int vertical = (inBottom || inTop) ? 1 : 0;
                // Corners darkest, borders middle, centre lightest.
                const int shade = horizontal + vertical == 2 ? 0 : (horizontal + vertical == 1 ? 1 : 2);
                std::uint8_t rgba[4];
                std::copy(shades.rgba[shade], shades.rgba[shade] + 4, rgba);
                // The mark darkens every shade alike, so the pieces stay told apart under it.
                const int dx = 2 * x + 1 - region.width, dy = 2 * y + 1 - region.height;
                if (region.mark > 0 && dx * dx + dy * dy <= 4 * region.mark * region.mark)
                    for (int channel = 0; channel < 3; ++channel)
                        rgba[channel] = static_cast<std::uint8_t>(rgba[channel] / 2);
                Put(picture.bitmap, x0 + x, y0 + y, rgba);
            }
        // The state records the region's place in pixels, with y from the bottom. The right and
        // top cuts are stored as positions, not widths: a width of 75 with a right border of 3
        // gives 72.
        GUI::SkinState state;
        state.x = static_cast<float>(x0);
        state.y = static_cast<float>(y0);
        state.width = static_cast<float>(region.width);
        state.height = static_cast<float>(region.height);
        state.leftCut = static_cast<float>(region.left);
        state.rightCut = static_cast<float>(region.width - region.right);
        state.bottomCut = static_cast<float>(region.bottom);
        state.topCut = static_cast<float>(region.height - region.top);
        picture.states.push_back(state);
        // Steps past the region and its one-pixel gap, matching the width summed above.
        x0 += region.width + 1;
    }
    return picture;
}

// An opaque 8 x 8 picture of one colour.
PAL::Bitmap DrawFlat(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    PAL::Bitmap bitmap;
    bitmap.width = 8;
    bitmap.height = 8;
    bitmap.pixels.resize(8 * 8 * 4);
    for (std::size_t i = 0; i < bitmap.pixels.size(); i += 4)
    {
        bitmap.pixels[i] = r;
        bitmap.pixels[i + 1] = g;
        bitmap.pixels[i + 2] = b;
        bitmap.pixels[i + 3] = 255;
    }
    return bitmap;
}

namespace
{

// Transparent black, so only drawn pixels show.
PAL::Bitmap Blank(int width, int height)
{
    PAL::Bitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return bitmap;
}

void SetTop(PAL::Bitmap& bitmap, int x, int yFromTop, std::uint8_t grey)
{
    // Unlike Put, rows here count from the top.
    std::uint8_t* pixel = bitmap.Pixel(x, yFromTop);
    pixel[0] = pixel[1] = pixel[2] = grey;
    pixel[3] = 255;
}

} // namespace

PAL::Bitmap DrawArrow()
{
    // A black-edged white arrow pointing up-left, its tip the top-left pixel.
    PAL::Bitmap bitmap = Blank(32, 32);
    // Row r fills columns 0..r, capped at 13, so the right side turns vertical from row 13. Edges
    // are the left column, the diagonal, column 13 and row 19.
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column <= row && column < 14; ++column)
        {
            const bool edge = column == 0 || column == row || row == 19 || column == 13;
            SetTop(bitmap, column, row, edge ? 0 : 255);
        }
    return bitmap;
}

PAL::Bitmap DrawEditCursor()
{
    // An I-beam centred in the picture.
    PAL::Bitmap bitmap = Blank(32, 32);
    // A stem in column 15 from row 6 to row 25, with seven-pixel bars on both end rows.
    for (int row = 6; row < 26; ++row)
        SetTop(bitmap, 15, row, 0);
    for (int column = 12; column <= 18; ++column)
    {
        SetTop(bitmap, column, 6, 0);
        SetTop(bitmap, column, 25, 0);
    }
    return bitmap;
}

PAL::Bitmap DrawCaret()
{
    // A solid black 2 x 16 bar.
    PAL::Bitmap bitmap = Blank(2, 16);
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 2; ++column)
            SetTop(bitmap, column, row, 0);
    return bitmap;
}

PAL::Bitmap DrawComboArrow(bool enabled)
{
    // A triangle pointing down.
    PAL::Bitmap bitmap = Blank(16, 16);
    const std::uint8_t grey = enabled ? 32 : 160;
    // Row r spans columns 3+r to 12-r: ten pixels on the first row, two on the fifth, and none on
    // the sixth, so the triangle covers picture rows 5 to 9.
    for (int row = 0; row < 6; ++row)
        for (int column = 3 + row; column <= 12 - row; ++column)
            SetTop(bitmap, column, 5 + row, grey);
    return bitmap;
}

PAL::Bitmap DrawFormPicture()
{
    // The name-entry form's client area, stretched over the form: a dark slate panel under its
    // light texts, with a bronze inner frame like the other screens' panels.
    PAL::Bitmap bitmap = Blank(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            std::uint8_t* pixel = bitmap.Pixel(x, y);
            // The frame lines are 6 pixels in from each side, since 255 - 249 = 6.
            const bool frame = x == 6 || y == 6 || x == 249 || y == 249;
            // y / 32 runs 0 to 7, so the panel lightens slightly toward the bottom.
            const int shade = y / 32;
            pixel[0] = static_cast<std::uint8_t>(frame ? 150 : 26 + shade);
            pixel[1] = static_cast<std::uint8_t>(frame ? 115 : 30 + shade);
            pixel[2] = static_cast<std::uint8_t>(frame ? 60 : 60 + shade);
            pixel[3] = 255;
        }
    return bitmap;
}

const std::vector<std::string>& GetGuiFiles()
{
    // Built once. Each skin's ".png" then its ".gui" in table order, then the fixed pictures.
    static const std::vector<std::string> files = [] {
        std::vector<std::string> list;
        for (const SkinSpec& spec : GetSkinTable())
        {
            const std::string base = std::string("Skins/") + spec.name + "/" + spec.name;
            list.push_back(base + ".png");
            list.push_back(base + ".gui");
        }
        // These names must match the picture table in WriteGuiFile exactly; otherwise writing them
        // fails with "no GUI file".
        for (const char* file : {"Skins/Gray.png", "Skins/White.png", "Skins/Overlays/ComboDown.png",
                                 "Skins/Overlays/ComboDownDisabled.png", "Cursors/Arrow.png", "Cursors/EditCursor.png",
                                 "Cursors/Caret.png", "Forms/HighScoreForm/HighScoreForm.png"})
            list.push_back(file);
        return list;
    }();
    return files;
}

bool WriteGuiFile(const std::string& resources, const std::string& file, std::string& error)
{
    const std::filesystem::path path = std::filesystem::path(resources) / file;
    std::error_code failure;
    // The error_code overload reports failure instead of throwing, and a folder that already
    // exists is not a failure.
    std::filesystem::create_directories(path.parent_path(), failure);
    if (failure)
    {
        error = "cannot create " + path.parent_path().string() + " (" + failure.message() + ")";
        return false;
    }
    const std::string target = path.string();
    for (const SkinSpec& spec : GetSkinTable())
    {
        const std::string base = std::string("Skins/") + spec.name + "/" + spec.name;
        // The name is tested against each skin's ".png" before its ".gui". A name matching neither
        // moves on to the next skin.
        if (file == base + ".png")
            return Save(target, DrawSkin(spec).bitmap, error);
        if (file != base + ".gui")
            continue;
        // Writes the states from a fresh DrawSkin of the same spec. It counts as failed if the
        // file records a failure or closing reports one.
        Core::DiskFile out(Core::String(target), Core::DiskFile::WriteMode);
        GUI::WriteSkinStates(out, DrawSkin(spec).states);
        if (out.HasFailed() || !out.Close())
        {
            error = "cannot write " + target;
            return false;
        }
        return true;
    }
    // Captureless lambdas convert to plain function pointers, so the table can mix them with the
    // drawing functions.
    const std::pair<const char*, PAL::Bitmap (*)()> pictures[] = {
        {"Skins/Gray.png", [] { return DrawFlat(128, 128, 128); }},
        {"Skins/White.png", [] { return DrawFlat(255, 255, 255); }},
        {"Skins/Overlays/ComboDown.png", [] { return DrawComboArrow(true); }},
        {"Skins/Overlays/ComboDownDisabled.png", [] { return DrawComboArrow(false); }},
        {"Cursors/Arrow.png", DrawArrow},
        {"Cursors/EditCursor.png", DrawEditCursor},
        {"Cursors/Caret.png", DrawCaret},
        {"Forms/HighScoreForm/HighScoreForm.png", DrawFormPicture},
    };
    for (const auto& [name, draw] : pictures)
        if (file == name)
            return Save(target, draw(), error);
    // Reached only by names that are neither a skin file nor a fixed picture.
    error = "no GUI file " + file;
    return false;
}

bool WriteGuiResources(const std::string& resources, std::string& error)
{
    // Writes in list order and stops at the first failure, leaving earlier files in place.
    for (const std::string& file : GetGuiFiles())
        if (!WriteGuiFile(resources, file, error))
            return false;
    return true;
}

} // namespace SkinGen
